/*
 * Drives the dialogs of a sale as a user would: the numeric keypad, the exchange rate, the card
 * instalments and the card data. Key and mouse events are built by hand and sent synchronously, so
 * their effect can be checked on the next line. A test loads a dialog if it needs loading, shows
 * it without blocking, fills its boxes, presses a key or button, and then reads the public fields
 * the dialog leaves behind. Message boxes are answered from a queue in dialogos, which has to be
 * filled before the action that raises them. Currencies, plans and settings come from rows
 * inserted in the family database.
 */
#include "common/ConfiguracionFixture.h"
#include "common/ui/TemaCaptura.h"
#include "platform/koranet/ValueFormats.h"
#include "sales/TotalesFixture.h"
#include "sales/ui/FrmCotiz.h"
#include "sales/ui/FrmCuotas.h"
#include "sales/ui/FrmDatosTarjeta.h"
#include "sales/ui/UCTecladoNum.h"
#include "support/TextosNumero.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

// Keyboard and mouse as the user drives them, sent to the widget as its events.
namespace QTest {
// Digits carry their character, for example Key_7 gives '0' + 7, that is "7", because a line edit
// inserts the event's text and not its key code. Other keys, such as Return or Backspace, carry no
// text.
inline QString textoTecla(Qt::Key k)
{
    return k >= Qt::Key_0 && k <= Qt::Key_9 ? QString(QChar('0' + (k - Qt::Key_0))) : QString();
}
// sendEvent handles the event before returning, so it can live on the stack. It goes to w
// directly, whether or not w has the focus.
inline void keyPress(QWidget* w, Qt::Key k, Qt::KeyboardModifiers mod = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, k, mod, textoTecla(k));
    QApplication::sendEvent(w, &e);
}
inline void keyRelease(QWidget* w, Qt::Key k, Qt::KeyboardModifiers mod = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyRelease, k, mod, textoTecla(k));
    QApplication::sendEvent(w, &e);
}
inline void keyClick(QWidget* w, Qt::Key k)
{
    keyPress(w, k);
    keyRelease(w, k);
}
// The character travels as text with an unknown key code, so this suits letters and separators as
// well as digits, but not code that looks at the key itself. The box can accept or refuse one
// character at a time, as with real typing.
inline void keyClicks(QWidget* w, const QString& texto)
{
    for (QChar c : texto) {
        QKeyEvent abajo(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &abajo);
        QKeyEvent arriba(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &arriba);
    }
}
// A button reports a click when it is released with the pointer still inside, so both events use
// the centre of the widget.
inline void mouseClick(QWidget* w, Qt::MouseButton b)
{
    const QPointF centro = QRectF(w->rect()).center();
    QMouseEvent abajo(QEvent::MouseButtonPress, centro, w->mapToGlobal(centro), b, b, Qt::NoModifier);
    QApplication::sendEvent(w, &abajo);
    // On release the button is named as the one that changed but is no longer among those held
    // down, hence NoButton where the press had b.
    QMouseEvent arriba(QEvent::MouseButtonRelease, centro, w->mapToGlobal(centro), b, Qt::NoButton,
                       Qt::NoModifier);
    QApplication::sendEvent(w, &arriba);
}
} // namespace QTest

namespace corvina::test {
namespace {

using namespace corvina::sales;

// Computed amounts are expected with two decimals, as in "2500,00", so the number of decimals is
// fixed before a dialog is made.
class DialogosVentasTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        FijarCantidadDecimales(QStringLiteral("2"));
    }
    // A box takes the keyboard focus only in an active window, and showing and activating are
    // carried out through events, which must be processed before a test relies on the focus.
    static void mostrar(QWidget& w)
    {
        w.show();
        w.activateWindow();
        QApplication::processEvents();
    }
    static void enter(QWidget* caja) { QTest::keyClick(caja, Qt::Key_Return); }
    // The instalment tests recognise the selected plan by this pure yellow background.
    static bool amarillo(QLineEdit* c) { return c->palette().color(QPalette::Base) == QColor(255, 255, 0); }
};

// ---- Keypad ----

class TecladoTest : public DialogosVentasTest {
protected:
    UCTecladoNum teclado;
    // Keeps the reported texts in order, so a test can see the intermediate ones, such as the
    // empty text sent before a new entry.
    QStringList reportes;
    int confirmados = 0;
    void SetUp() override
    {
        DialogosVentasTest::SetUp();
        QObject::connect(&teclado, &UCTecladoNum::ImporteCambiado,
                         [this](const QString& v) { reportes << v; });
        QObject::connect(&teclado, &UCTecladoNum::ImporteConfirmado, [this] { ++confirmados; });
        mostrar(teclado);
    }
    // Indexes used here up to 9 are the digits and 10 is the decimal point.
    void tecla(int i) { QTest::mouseClick(teclado.CmbBoton(i), Qt::LeftButton); }
};

// Once OK has been pressed the next key starts over, which reaches the host as two reports: an
// empty text first, then the new digit.
TEST_F(TecladoTest, KeysBuildTheAmountAndOkConfirmsItsConvertedText)
{
    for (int i : {1, 2, 10, 5})
        tecla(i);
    EXPECT_EQ(reportes, (QStringList{QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("12."),
                                     QStringLiteral("12.5")}))
        << "an empty text needs no clearing";
    tecla(10);
    EXPECT_EQ(teclado.Importe(), QStringLiteral("12.5")) << "a second point changes nothing";
    QTest::mouseClick(teclado.CmdAceptar(), Qt::LeftButton);
    EXPECT_EQ(confirmados, 1);
    reportes.clear();
    tecla(7);
    EXPECT_EQ(reportes, (QStringList{QString(), QStringLiteral("7")})) << "after OK a new entry begins";

    // OK writes the converted number back, so the leading zeros of "007" are dropped. It also ends
    // the entry, which is why the point pressed below replaces "12," instead of being added to it.
    teclado.setImporte(QStringLiteral("007"));
    QTest::mouseClick(teclado.CmdAceptar(), Qt::LeftButton);
    EXPECT_EQ(teclado.Importe(), QStringLiteral("7"));
    teclado.setImporte(QStringLiteral("12,"));
    tecla(10);
    EXPECT_EQ(teclado.Importe(), QStringLiteral("."))
        << "a value set by the host is replaced by the first key of an entry";
}

TEST_F(TecladoTest, ValueSetByTheHostIsReplacedOrExtendedAndSuprDeletes)
{
    teclado.setImporte(QStringLiteral("300"));
    tecla(5);
    EXPECT_EQ(teclado.Importe(), QStringLiteral("5"));
    // Setting a value does not end an entry already begun. The 5 pressed above started one, so the
    // same key now extends 300 to 3005 where before it replaced it.
    teclado.setImporte(QStringLiteral("300"));
    tecla(5);
    EXPECT_EQ(teclado.Importe(), QStringLiteral("3005")) << "an entry has begun";
    teclado.setImporte(QStringLiteral("125"));
    QTest::mouseClick(teclado.CmdBorrar(), Qt::LeftButton);
    EXPECT_EQ(teclado.Importe(), QStringLiteral("12"));
    // Deleting takes off the last character, and on an empty text it changes nothing.
    teclado.setImporte(QString());
    QTest::mouseClick(teclado.CmdBorrar(), Qt::LeftButton);
    EXPECT_EQ(teclado.Importe(), QString());
}

TEST_F(TecladoTest, OkOnTextThatIsNoAmountConfirmsNothing)
{
    for (const char* texto : {"", ".", "abc"}) {
        teclado.setImporte(QString::fromLatin1(texto));
        QTest::mouseClick(teclado.CmdAceptar(), Qt::LeftButton);
        EXPECT_EQ(teclado.Importe(), QString::fromLatin1(texto));
    }
    // Checked once after the loop because the counter adds up over the three texts.
    EXPECT_EQ(confirmados, 0);
}

TEST_F(TecladoTest, KeyboardKeysHeldDownPaintTheirOnScreenKey)
{
    const auto color = [](QPushButton* b) { return b->palette().color(QPalette::Button); };
    // Read before any key is pressed, since the resting colour depends on the style in use and
    // cannot be written as a constant.
    const QColor normal = color(teclado.CmbBoton(7));
    QTest::keyPress(teclado.TxtImporte(), Qt::Key_7);
    EXPECT_EQ(color(teclado.CmbBoton(7)), teclado.colorPresionada());
    QTest::keyRelease(teclado.TxtImporte(), Qt::Key_7);
    EXPECT_EQ(color(teclado.CmbBoton(7)), normal);
    // The same digit typed on the number pad carries KeypadModifier and must still light its
    // on-screen key.
    QTest::keyPress(teclado.TxtImporte(), Qt::Key_3, Qt::KeypadModifier);
    EXPECT_EQ(color(teclado.CmbBoton(3)), teclado.colorPresionada());
    QTest::keyRelease(teclado.TxtImporte(), Qt::Key_3, Qt::KeypadModifier);
    QTest::keyPress(teclado.TxtImporte(), Qt::Key_Backspace);
    EXPECT_EQ(color(teclado.CmdBorrar()), teclado.colorPresionada());
    QTest::keyRelease(teclado.TxtImporte(), Qt::Key_Backspace);
    EXPECT_EQ(color(teclado.CmdBorrar()), normal);
    // The typed keys took the text from "7" to "73", and the backspace brought it back to "7".
    EXPECT_EQ(teclado.Importe(), QStringLiteral("7")) << "typed keys go into the keypad's text";
    EXPECT_EQ(reportes.last(), QStringLiteral("7"));
}

// ---- Exchange rate ----

class CotizTest : public DialogosVentasTest {
protected:
    void SetUp() override
    {
        DialogosVentasTest::SetUp();
        // Inserted out of order and with blanks around one name, so "Yenes" in the third place of
        // the list shows both sorting and trimming.
        base.exec(QStringLiteral("INSERT INTO TA_MONEDAS (CODIGO, DESCRIPCION) VALUES ('9', ' Yenes '), "
                                 "('2', 'Dolares'), ('5', 'Euros')"));
    }
};

TEST_F(CotizTest, AmountFollowsRateAndQuantityAndAcceptReturnsThePosition)
{
    FrmCotiz f;
    mostrar(f);
    ASSERT_EQ(f.CmbMoneda->count(), 3);
    EXPECT_EQ(f.CmbMoneda->itemText(2), QStringLiteral("Yenes"));
    EXPECT_FALSE(f.Cancelar);
    // 2.5 at a rate of 1000 gives the expected 2500,00; the quantity is set first so that the
    // typing of the rate drives the calculation.
    f.TxtCantidad->setText(QStringLiteral("2.5"));
    f.TxtCotiz->setFocus();
    QTest::keyClicks(f.TxtCotiz, QStringLiteral("1000"));
    EXPECT_EQ(f.TxtImporte->text(), QStringLiteral("2500,00")) << "the amount follows every keystroke";
    GuardarCaptura(f, QStringLiteral("FrmCotiz"));
    f.CmbMoneda->setCurrentIndex(2);
    f.CmdOK->click();
    // The result is the position counted from one, so index 2 gives "3" and not the stored code 9.
    EXPECT_EQ(f.Moneda, QStringLiteral("3"));
    EXPECT_EQ(f.Cotizacion, m("1000"));
    EXPECT_FALSE(f.isVisible());
}

TEST_F(CotizTest, KeypadWritesIntoTheActiveBoxButNotOverTheComputedAmount)
{
    FrmCotiz f;
    mostrar(f);
    f.TxtCantidad->setText(QStringLiteral("2"));
    f.TxtCotiz->setFocus();
    // The keypad writes into the box that has the focus, so the change of focus is processed
    // before its keys are clicked. 2 at a rate of 15 gives 30,00.
    QApplication::processEvents();
    for (int i : {1, 5})
        QTest::mouseClick(f.UCTecladoNum1->CmbBoton(i), Qt::LeftButton);
    EXPECT_EQ(f.TxtCotiz->text(), QStringLiteral("15"));
    EXPECT_EQ(f.TxtImporte->text(), QStringLiteral("30,00"));
    // With the computed amount as the active box, a keypad digit has to be ignored, or it would
    // contradict the rate and the quantity.
    f.TxtImporte->setFocus();
    QApplication::processEvents();
    QTest::mouseClick(f.UCTecladoNum1->CmbBoton(9), Qt::LeftButton);
    EXPECT_EQ(f.TxtImporte->text(), QStringLiteral("30,00"));
}

TEST_F(CotizTest, RateMustBeANumberOtherThanZeroAndCancelKeepsThePreviousChoice)
{
    FrmCotiz f;
    // Values from an earlier choice, set so that the end of the test can tell "kept" from
    // "cleared".
    f.Moneda = QStringLiteral("1");
    f.Cotizacion = m("5");
    mostrar(f);
    const struct {
        const char* tasa;
        const char* mensaje;
    } casos[] = {{"abc", "debe ser numérico"}, {"", "debe ser numérico"}, {" 0 ", "no puede ser un Cero"}};
    // After a refusal the dialog stays open, so one instance can go through the three rates in
    // turn.
    for (const auto& c : casos) {
        f.TxtCotiz->setText(QString::fromLatin1(c.tasa));
        dialogos->expectMessage(AnswerOK, QString::fromUtf8(c.mensaje));
        f.CmdOK->click();
        EXPECT_TRUE(f.isVisible()) << c.tasa;
    }
    f.TxtCotiz->setText(QStringLiteral("-3"));
    // Multiplied by -3 this is about -3E16, too large for an amount, so the result box is left
    // empty. The negative rate itself is not what empties it.
    f.TxtCantidad->setText(QStringLiteral("9999999999999999"));
    f.ObtieneTxtImporte();
    EXPECT_TRUE(f.TxtImporte->text().isEmpty()) << "an amount out of range shows nothing";
    f.CmdCancelar->click();
    EXPECT_TRUE(f.Cancelar);
    EXPECT_EQ(f.Moneda, QStringLiteral("1"));
    EXPECT_EQ(f.Cotizacion, m("5"));
}

TEST_F(CotizTest, RegionalAmountsAreTakenAndTheBoxesFilterTheirKeys)
{
    FrmCotiz f;
    mostrar(f);
    // The point groups thousands and the comma marks the decimals, so this text is read as 1234.5.
    f.TxtCotiz->setText(QStringLiteral("1.234,5"));
    f.CmdOK->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.Cotizacion, m("1234.5"));

    // Typed: letters refused, separators as typed and read as pasted text is; one that cannot
    // stand is refused.
    FrmCotiz g;
    mostrar(g);
    g.TxtCantidad->setFocus();
    // Of "1a2.5.x" the letters are dropped and so is the second point, since "12.5." could not be
    // a number. What remains is "12.5".
    QTest::keyClicks(g.TxtCantidad, QStringLiteral("1a2.5.x"));
    EXPECT_EQ(g.TxtCantidad->text(), QStringLiteral("12.5"));
    g.TxtCotiz->setFocus();
    QTest::keyClicks(g.TxtCotiz, QStringLiteral("-3b"));
    EXPECT_EQ(g.TxtCotiz->text(), QStringLiteral("-3"));

    // Key by key "1.234,5" is the rate 1234.5, as pasted; the keypad's "." alone is the decimal
    // point.
    for (const auto& [teclas, tasa] : {std::pair{"1.234,5", "1234.5"}, std::pair{"12.5", "12.5"}}) {
        // The two texts use the point differently: with a comma after it, it groups thousands;
        // alone, it is the decimal mark. A new dialog for each pair keeps the rate of the first
        // from passing for that of the second.
        FrmCotiz h;
        mostrar(h);
        h.TxtCotiz->setFocus();
        QTest::keyClicks(h.TxtCotiz, QString::fromLatin1(teclas));
        // The box keeps the text as typed; turning it into a rate is left to OK.
        EXPECT_EQ(h.TxtCotiz->text(), QString::fromLatin1(teclas));
        h.CmdOK->click();
        EXPECT_EQ(h.Cotizacion, m(tasa)) << teclas;
    }
}

// A rate with a separator out of place is refused as "abc" is, never read as another number.
TEST_F(CotizTest, ARateWithASeparatorOutOfPlaceIsNoNumber)
{
    // An entry without valor is a text that has to be refused. The trace names the text, as a
    // failure inside the loop would otherwise not say which one it was.
    for (const TextoNumero& c : kTextosNumero) {
        SCOPED_TRACE(c.texto);
        FrmCotiz f;
        // A rate of 5 beforehand shows that a refused text leaves the previous value alone.
        f.Cotizacion = m("5");
        mostrar(f);
        f.TxtCotiz->setText(QString::fromUtf8(c.texto));
        if (!c.valor)
            dialogos->expectMessage(AnswerOK, QStringLiteral("El campo cotización debe ser numérico"));
        f.CmdOK->click();
        // An empty queue proves that the expected message really came up. For a valid text nothing
        // was queued, and the dialog must then be closed.
        EXPECT_EQ(dialogos->pending(), 0u);
        EXPECT_EQ(f.isVisible(), c.valor == nullptr);
        EXPECT_EQ(f.Cotizacion, m(c.valor ? c.valor : "5"));
    }
}

// ---- Card instalments ----

class CuotasTest : public DialogosVentasTest {
protected:
    // The card accounts stored trimmed, or right-aligned in their 15 characters (cuentasAlineadas).
    void planes(const QString& cuenta, std::initializer_list<std::pair<int, const char*>> filas)
    {
        // The first number of a pair is the count of instalments, the second the surcharge in per
        // cent.
        for (const auto& [cuotas, recargo] : filas)
            base.exec(
                QStringLiteral(
                    "INSERT INTO TA_MONEDAS_BILLETE (CUENTA, DENOMINACION, Recargo) VALUES (%1, %2, %3)")
                    .arg(texto(cuentasAlineadas ? cuenta.rightJustified(15, QLatin1Char(' ')) : cuenta))
                    .arg(cuotas)
                    .arg(QString::fromLatin1(recargo)));
    }
    static void abrir(FrmCuotas& f, const char* total = "1000", const char* percepciones = "100")
    {
        // The account and the two totals are set before Cargar, which loads the card's plans and
        // fills the boxes from them.
        f.pCuenta = QStringLiteral("VISA");
        f.pTotalTjt = m(total);
        f.pTotalPer = m(percepciones);
        f.Cargar();
        mostrar(f);
    }
    static void cuotas(FrmCuotas& f, const QString& n)
    {
        f.txtFields[0]->setText(n);
        // Setting the text does not start the check; pressing Enter in the box does.
        enter(f.txtFields[0]);
    }
    // Read by planes when it writes the rows, so it has to be set before the first call.
    bool cuentasAlineadas = false;
};

// Runs the same test with account codes stored trimmed and right-aligned, where "VISA" is preceded
// by 11 blanks to fill 15 characters.
class CuotasDisposicionTest : public CuotasTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        cuentasAlineadas = GetParam();
        CuotasTest::SetUp();
    }
};

// The plans are inserted as 12 and 6 but expected as 6 and 12, so they are sorted by instalments
// as well as found.
TEST_P(CuotasDisposicionTest, TheCardsPlansAreFoundInEitherStoredLayout)
{
    planes(QStringLiteral("VISA"), {{12, "25"}, {6, "10"}});
    FrmCuotas f;
    abrir(f);
    EXPECT_EQ(f.TxtBilletes[0]->text(), QStringLiteral("6"));
    EXPECT_EQ(f.TxtBilletes[1]->text(), QStringLiteral("12"));
}

INSTANTIATE_TEST_SUITE_P(Disposiciones, CuotasDisposicionTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             // Gives the two runs readable names instead of the bare parameter
                             // number.
                             return i.param ? std::string("Alineadas") : std::string("Recortadas");
                         });

TEST_F(CuotasTest, RequestSelectsTheFirstPlanWithEnoughInstalmentsAndComputesTheSurcharge)
{
    planes(QStringLiteral("VISA"), {{12, "25"}, {1, "0"}, {6, "10"}, {3, "5"}});
    // A plan for 2 instalments on another card; if it got in, it would push the plan for 6 out of
    // the third place.
    planes(QStringLiteral("OTRA"), {{2, "99"}});
    FrmCuotas f;
    abrir(f);
    EXPECT_EQ(f.lblTarjeta->text(), QStringLiteral("TARJETA DE CREDITO VISA"));
    EXPECT_EQ(f.txtFields[3]->text(), QStringLiteral("1000"));
    EXPECT_EQ(f.TxtBilletes[2]->text(), QStringLiteral("6"));
    EXPECT_TRUE(f.TxtBilletes[4]->text().isEmpty());
    // Sorted, the plans are 1, 3, 6 and 12. The first that covers 4 instalments is the one for 6,
    // at 10 per cent: 100 on 1000, so 1100 to pay.
    cuotas(f, QStringLiteral("4"));
    EXPECT_FALSE(f.hayError());
    EXPECT_TRUE(amarillo(f.TxtBilletes[2]) && amarillo(f.TxtCantidad[2]));
    EXPECT_EQ(f.txtFields[2]->text(), QStringLiteral("100,00"));
    EXPECT_EQ(f.txtFields[1]->text(), QStringLiteral("1100"));
    GuardarCaptura(f, QStringLiteral("FrmCuotas"));

    dialogos->expectMessage(AnswerOK, QStringLiteral("Cantidad de Cuotas incorrecto"));
    // More than the largest plan, 12, so no plan can cover it. The earlier selection has to lose
    // its highlight too.
    cuotas(f, QStringLiteral("13"));
    EXPECT_TRUE(f.hayError());
    EXPECT_FALSE(amarillo(f.TxtBilletes[2]));
    // 0.4 is refused with the same message as zero and a negative count.
    for (const char* n : {"0", "-2", "0.4"}) {
        dialogos->expectMessage(AnswerOK, QStringLiteral("Debe ingresar un valor mayor a cero!!!"));
        cuotas(f, QString::fromLatin1(n));
        EXPECT_TRUE(f.hayError()) << n;
    }
    // A valid count after several errors selects a plan again: 25 per cent of 1000 is 250.
    cuotas(f, QStringLiteral("12"));
    EXPECT_TRUE(amarillo(f.TxtBilletes[3]));
    EXPECT_EQ(f.txtFields[2]->text(), QStringLiteral("250,00"));
}

TEST_F(CuotasTest, AmountToPayIsCheckedAgainstTotalAndSurcharge)
{
    planes(QStringLiteral("VISA"), {{6, "10"}});
    FrmCuotas f;
    abrir(f);
    // Selects the plan for 6 at 10 per cent, which makes 1000 plus 100 the most that may be paid.
    // 1200 is refused, while 1100 is exactly at the limit and passes.
    cuotas(f, QStringLiteral("3"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("no puede superar el total mas recargos"));
    f.txtFields[1]->setText(QStringLiteral("1200"));
    enter(f.txtFields[1]);
    EXPECT_TRUE(f.hayError());
    f.txtFields[1]->setText(QStringLiteral("1100"));
    enter(f.txtFields[1]);
    EXPECT_EQ(f.txtFields[2]->text(), QStringLiteral("100,00"));
    // For a part payment the surcharge is worked out on the amount itself, 10 per cent of 500, and
    // the amount stays as typed.
    f.txtFields[1]->setText(QStringLiteral("500"));
    enter(f.txtFields[1]);
    EXPECT_EQ(f.txtFields[2]->text(), QStringLiteral("50"));
    EXPECT_EQ(f.txtFields[1]->text(), QStringLiteral("500"));
    // F2 accepts from within a box, as the accept button does.
    QTest::keyClick(f.txtFields[4], Qt::Key_F2);
    EXPECT_TRUE(f.pAceptar);
    EXPECT_EQ(f.pRecargoTjt, m("50"));
    EXPECT_FALSE(f.isVisible());
}

TEST_F(CuotasTest, PerceptionsLeftOutOfTheBaseWhenTheSettingSaysSo)
{
    // The perceptions of 100 are taken out of the base: 10 per cent of 900 is 90. They are still
    // paid, so the total is 1000 plus 90.
    fila(QStringLiteral("NoIncluirPercepcionEnCoefTJT"), QStringLiteral("si"));
    planes(QStringLiteral("VISA"), {{6, "10"}});
    FrmCuotas f;
    abrir(f);
    cuotas(f, QStringLiteral("6"));
    EXPECT_EQ(f.txtFields[2]->text(), QStringLiteral("90,00"));
    EXPECT_EQ(f.txtFields[1]->text(), QStringLiteral("1090"));
}

TEST_F(CuotasTest, CardWithoutPlansRefusesEveryCountAndEscCancels)
{
    FrmCuotas f;
    abrir(f);
    for (int i = 0; i < FrmCuotas::kPlanes; ++i)
        EXPECT_TRUE(f.TxtBilletes[i]->text().isEmpty() && f.TxtCantidad[i]->text().isEmpty());
    dialogos->expectMessage(AnswerOK, QStringLiteral("Cantidad de Cuotas incorrecto"));
    cuotas(f, QStringLiteral("1"));
    // Sent to the dialog itself, so cancelling does not depend on which box is active. The
    // surcharge is left at zero.
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.pAceptar);
    EXPECT_TRUE(f.pRecargoTjt.isZero());
    EXPECT_FALSE(f.isVisible());
}

TEST_F(CuotasTest, OnlyTheFirstTwentyFourPlansAreShown)
{
    // Plans for 1 to 25 instalments, one more than there is room for. The one for 25 is left out,
    // so asking for 25 finds no plan that covers it.
    for (int n = 1; n <= 25; ++n)
        planes(QStringLiteral("VISA"), {{n, "1"}});
    FrmCuotas f;
    abrir(f);
    EXPECT_EQ(f.TxtBilletes[23]->text(), QStringLiteral("24"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("Cantidad de Cuotas incorrecto"));
    cuotas(f, QStringLiteral("25"));
    // The failed count does not block accepting; the dialog closes as accepted, with no surcharge.
    f.CmdAceptar->click();
    EXPECT_TRUE(f.pAceptar);
    EXPECT_TRUE(f.pRecargoTjt.isZero()) << "no plan chosen: no surcharge";
}

// ---- Card data ----

TEST_F(DialogosVentasTest, CardSwipeSplitsNumberAndHolder)
{
    for (const char* inicio : {"%B", "%b"}) {
        FrmDatosTarjeta f;
        f.pCodigoCta = QStringLiteral("11105");
        f.pDescripcionCta = QStringLiteral("VISA");
        f.Cargar();
        mostrar(f);
        auto* socio = f.txtFields[1];
        // The focus starts in the number box so that its move to the coupon box after Enter can be
        // seen.
        socio->setFocus();
        // The start mark is dropped, the number runs up to the first "&" and the holder up to the
        // second; the digits after that are not kept.
        socio->setText(QString::fromLatin1(inicio) + QStringLiteral("4509123412341234&PEREZ/JUAN&2705101"));
        enter(socio);
        EXPECT_EQ(socio->text(), QStringLiteral("4509123412341234"));
        EXPECT_EQ(f.txtObservaciones->toPlainText(), QStringLiteral("PEREZ/JUAN"));
        EXPECT_EQ(QApplication::focusWidget(), f.txtFields[0]) << "the coupon box is next";
        if (inicio[1] == 'B') {
            EXPECT_EQ(f.lblTarjeta->text(), QStringLiteral("11105 - VISA"));
            GuardarCaptura(f, QStringLiteral("FrmDatosTarjeta"));
        }
    }
    FrmDatosTarjeta f;
    f.Cargar();
    mostrar(f);
    // A swipe cut short before the first "&" is left as it stands, start mark included, and the
    // box keeps its limit of 200 characters.
    f.txtFields[1]->setText(QStringLiteral("%B4509123412341234"));
    enter(f.txtFields[1]);
    EXPECT_EQ(f.txtFields[1]->text(), QStringLiteral("%B4509123412341234")) << "no \"&\": nothing happens";
    EXPECT_EQ(f.txtFields[1]->maxLength(), 200);
}

TEST_F(DialogosVentasTest, TypedCardNumberAndAcceptOrCancel)
{
    FrmDatosTarjeta f;
    f.SocioNro = QStringLiteral(" 111 ");
    f.CuponNro = QStringLiteral("22");
    f.Cuotas = QStringLiteral("3");
    f.Autorizacion = QStringLiteral("A1");
    f.Cargar();
    mostrar(f);
    EXPECT_EQ(f.txtFields[1]->text(), QStringLiteral("111"));
    // Typed, not swiped: these 14 characters are cut to 10 when Enter is pressed, and accepting
    // returns the shortened text.
    f.txtFields[1]->setText(QStringLiteral("45091234 12345"));
    enter(f.txtFields[1]);
    EXPECT_EQ(f.txtFields[1]->text().size(), 10);
    f.CmdAceptar->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.Cuotas, QStringLiteral("3"));
    EXPECT_EQ(f.SocioNro, f.txtFields[1]->text());

    // With its data empty the dialog asks whether to complete it now: Yes keeps it open, No closes
    // it. The two answers are queued one at a time, each just before its click.
    FrmDatosTarjeta vacio;
    vacio.Cargar();
    mostrar(vacio);
    dialogos->expectMessage(AnswerYes, QStringLiteral("Desea completarlos ahora?"));
    vacio.CmdAceptar->click();
    EXPECT_TRUE(vacio.isVisible());
    dialogos->expectMessage(AnswerNo, QStringLiteral("Desea completarlos ahora?"));
    vacio.CmdAceptar->click();
    EXPECT_FALSE(vacio.isVisible());

    FrmDatosTarjeta cancelado;
    cancelado.SocioNro = QStringLiteral("1");
    cancelado.Observaciones = QStringLiteral("x");
    cancelado.Cargar();
    mostrar(cancelado);
    // Cancelling clears even what the host had put in, unlike the exchange rate dialog, which
    // keeps the previous values.
    QTest::keyClick(&cancelado, Qt::Key_Escape);
    EXPECT_TRUE(cancelado.SocioNro.isEmpty() && cancelado.Observaciones.isEmpty());
}

} // namespace
} // namespace corvina::test

/*
 * Drives the `FrmCliEventual` dialog with simulated keys and clicks and checks the lookup that
 * opens over its coded boxes. A letter typed in such a box opens the lookup, whose search box
 * takes the focus and the keys that follow; choosing a row writes its code back into the box. The
 * lists come from the rows `CuentasTest` inserts, so the expected counts change with them. The
 * quick add depends on the signed-in user's task, which the fixture grants to ANA.
 */
#include "accounts/CuentasFixture.h"

#include "accounts/ui/FrmCliEventual.h"
#include "controls/ui/BusquedaCodigoControl.h"
#include "data/Sesion.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

namespace corvina::test {
namespace {

class BusquedaEnCliEventualTest : public CuentasTest {
protected:
    void SetUp() override
    {
        CuentasTest::SetUp();
        // The signed-in user, who holds the task of the small tables' quick add.
        gUsuarioSistema = QStringLiteral("ANA");
        base.exec(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('ANA', 'D010301')"));
        // Built after the base SetUp, so that the database, the titles and the level widths are in
        // place when the dialog starts.
        ventana = std::make_unique<FrmCliEventual>();
        ventana->show();
        // The focus checks need an active window: without one, QApplication::focusWidget returns
        // null.
        QApplication::setActiveWindow(ventana.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
    }
    void TearDown() override
    {
        // The dialog goes first, while the connections and settings it was built on still exist.
        ventana.reset();
        gUsuarioSistema.clear();
        CuentasTest::TearDown();
    }
    // Finds a box by its field name, the same name the dialog uses for it.
    QLineEdit* caja(const char* campo) const { return ventana->campo(QLatin1String(campo)); }
    BusquedaCodigoControl& popup() const { return *ventana->BusquedaCodigo1(); }

    std::unique_ptr<FrmCliEventual> ventana;
};

TEST_F(BusquedaEnCliEventualTest, TypingInACodedBoxOpensTheLookupAndTheChosenCodeIsChecked)
{
    QLineEdit* provincia = caja("PROVINCIA");
    provincia->setFocus();
    // A key click without Shift types a small letter, which is why the search below starts with a
    // lower-case s.
    QTest::keyClick(provincia, Qt::Key_S);
    ASSERT_TRUE(popup().isVisible());
    // Over the box, with the box's text as its search.
    EXPECT_EQ(popup().mapTo(ventana.get(), QPoint(0, 0)).x(),
              provincia->mapTo(ventana.get(), QPoint(0, 0)).x());
    EXPECT_EQ(popup().TxtBusqueda()->text(), QStringLiteral("s"));
    EXPECT_EQ(QApplication::focusWidget(), popup().TxtBusqueda());
    // Added to the first letter this makes "santa", which only SANTA FE contains; the search
    // ignores case.
    QTest::keyClicks(popup().TxtBusqueda(), QStringLiteral("anta"));
    ASSERT_EQ(popup().LstBusqueda()->count(), 1);
    EXPECT_EQ(popup().LstBusqueda()->item(0)->text(), QStringLiteral("SANTA FE"));
    // Down moves from the search into the list, and Return there takes the row.
    QTest::keyClick(popup().TxtBusqueda(), Qt::Key_Down);
    QTest::keyClick(popup().LstBusqueda(), Qt::Key_Return);
    EXPECT_FALSE(popup().isVisible());
    // Stored as 21 with two leading spaces, the code reaches the box trimmed. The description
    // label is filled and the focus moves on to the next box.
    EXPECT_EQ(provincia->text(), QStringLiteral("21"));
    EXPECT_EQ(ventana->lblDetalle(1)->text(), QStringLiteral("SANTA FE"));
    EXPECT_EQ(QApplication::focusWidget(), caja("IVA"));
}

TEST_F(BusquedaEnCliEventualTest, EscapeClosesTheLookupAndGivesTheBoxBackItsText)
{
    QLineEdit* iva = caja("IVA");
    iva->setFocus();
    // Emptied first so that the text found after Escape can only be the letter typed here.
    iva->clear();
    QTest::keyClick(iva, Qt::Key_R);
    ASSERT_TRUE(popup().isVisible());
    // The search matches anywhere in the description: four of the five VAT conditions contain an
    // R, and EXENTO does not.
    EXPECT_EQ(popup().LstBusqueda()->count(), 4);
    QTest::keyClicks(popup().TxtBusqueda(), QStringLiteral("xyz"));
    QTest::keyClick(popup().TxtBusqueda(), Qt::Key_Escape);
    EXPECT_FALSE(popup().isVisible());
    EXPECT_TRUE(ventana->isVisible()) << "Esc in the lookup does not cancel the dialog";
    // The box keeps the letter that opened the lookup; the xyz typed in the search is dropped.
    EXPECT_EQ(iva->text(), QStringLiteral("r"));
    EXPECT_EQ(QApplication::focusWidget(), iva);

    // The postal code and free-text boxes never get the lookup; arrows and Enter do not open it.
    QTest::keyClick(caja("CPOSTAL"), Qt::Key_2);
    EXPECT_FALSE(popup().isVisible());
    QTest::keyClick(caja("RAZON_SOCIAL"), Qt::Key_A);
    EXPECT_FALSE(popup().isVisible());
    caja("DOCUMENTOTIPO")->setFocus();
    QTest::keyClick(caja("DOCUMENTOTIPO"), Qt::Key_Left);
    EXPECT_FALSE(popup().isVisible());

    // Saves a picture only when the variable names a folder. It checks nothing, so an ordinary run
    // is not affected.
    if (const QByteArray carpeta = qgetenv("CORVINA_SCREENSHOTS"); !carpeta.isEmpty()) {
        caja("PROVINCIA")->setFocus();
        QTest::keyClick(caja("PROVINCIA"), Qt::Key_A);
        ventana->grab().save(QString::fromLocal8Bit(carpeta) + QStringLiteral("/BusquedaCodigo.png"));
    }
}

TEST_F(BusquedaEnCliEventualTest, AClickOnARowWritesItsDescriptionIntoTheSearchAndKeepsTheList)
{
    QLineEdit* provincia = caja("PROVINCIA");
    provincia->setFocus();
    QTest::keyClick(provincia, Qt::Key_C);
    ASSERT_TRUE(popup().isVisible());
    ASSERT_EQ(popup().LstBusqueda()->count(), 2); // CORDOBA, CORRIENTES
    QListWidget* lista = popup().LstBusqueda();
    // Mouse events for rows go to the viewport, and visualItemRect gives its rectangle in the
    // viewport's coordinates.
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualItemRect(lista->item(1)).center());
    EXPECT_EQ(popup().TxtBusqueda()->text(), QStringLiteral("CORRIENTES"));
    // Searching again for CORRIENTES would leave one row; two rows show that the click only fills
    // in the text.
    EXPECT_EQ(lista->count(), 2) << "the list keeps its rows";
    EXPECT_EQ(lista->currentRow(), 1);
    // The double click is what chooses. The code arrives with its leading zero, so it is handled
    // as text and not as a number.
    QTest::mouseDClick(lista->viewport(), Qt::LeftButton, {}, lista->visualItemRect(lista->item(1)).center());
    EXPECT_FALSE(popup().isVisible());
    EXPECT_EQ(provincia->text(), QStringLiteral("05"));
}

TEST_F(BusquedaEnCliEventualTest, QuickAddIsForTheSignedInUserAndAsksShowingCodeAndDescription)
{
    QLineEdit* provincia = caja("PROVINCIA");
    provincia->setFocus();
    // keyClicks sends the capital as given, so the search reads "Misiones" once the rest is typed.
    QTest::keyClicks(provincia, QStringLiteral("M"));
    ASSERT_TRUE(popup().isVisible());
    ASSERT_TRUE(popup().imgMas()->isVisible()) << "the host handed over the signed-in user";
    QTest::keyClicks(popup().TxtBusqueda(), QStringLiteral("isiones"));
    // "No" writes nothing; "Yes" adds the province with the code it showed.
    dialogos->expectMessage(AnswerNo, QStringLiteral("el código 22 con la descripción \"Misiones\""));
    // The new code is 22, one above 21, the highest on file; the 05 counts as 5.
    QTest::mouseClick(popup().imgMas(), Qt::LeftButton);
    EXPECT_EQ(base.count(QStringLiteral("TA_ESTADOS")), 4);
    dialogos->expectMessage(AnswerYes, QStringLiteral("TA_ESTADOS el código 22"));
    QTest::mouseClick(popup().imgMas(), Qt::LeftButton);
    // The table gets the code right-aligned in four characters, while the box shows it trimmed.
    EXPECT_EQ(leer(QStringLiteral("SELECT CODIGO FROM TA_ESTADOS WHERE DESCRIPCION = 'Misiones'")),
              QStringLiteral("  22"));
    EXPECT_EQ(provincia->text(), QStringLiteral("22"));

    // A user without the task, or none, gets no quick add.
    gUsuarioSistema = QStringLiteral("DESCONOCIDO");
    // The dialog is the same one as before, so the right is judged when the lookup opens and not
    // when the dialog is built.
    caja("DOCUMENTOTIPO")->setFocus();
    QTest::keyClick(caja("DOCUMENTOTIPO"), Qt::Key_D);
    ASSERT_TRUE(popup().isVisible());
    EXPECT_FALSE(popup().imgMas()->isVisible());
}

// A description on file, as the quick add would store it, is said at once: the add is not
// offered first and refused after the operator confirmed it.
TEST_F(BusquedaEnCliEventualTest, QuickAddOfADescriptionOnFileIsRefusedBeforeItIsOffered)
{
    QLineEdit* provincia = caja("PROVINCIA");
    provincia->setFocus();
    QTest::keyClicks(provincia, QStringLiteral("S"));
    ASSERT_TRUE(popup().isVisible());
    ASSERT_TRUE(popup().imgMas()->isVisible());
    // A trailing comma, an apostrophe inside and outer spaces all reduce to SANTA FE, in any case
    // of letters.
    for (const char* texto : {"Santa Fe,", "Sant'a fe", "  santa fe  "}) {
        popup().TxtBusqueda()->setText(QLatin1String(texto));
        dialogos->expectMessage(AnswerOK, QStringLiteral("El detalle ingresado ya existe"));
        QTest::mouseClick(popup().imgMas(), Qt::LeftButton);
        // Nothing pending means the refusal really was shown; the next check rules out that it was
        // the confirmation question.
        EXPECT_EQ(dialogos->pending(), 0u) << texto;
        EXPECT_FALSE(dialogos->prompts().back().text.contains(QStringLiteral("Confirma"))) << texto;
    }
    EXPECT_EQ(base.count(QStringLiteral("TA_ESTADOS")), 4);
}

// The signed-in user reaches the lookup for the quick add's rights only: a user tied to a
// salesman is still offered every supplier in the account dialog.
TEST_F(BusquedaEnCliEventualTest, TheSignedInUsersSalesmanDoesNotNarrowTheSuppliersOffered)
{
    // ANA and the new supplier share salesman 7, while Ferreteria Norte has none. Narrowing by
    // salesman would therefore drop Norte and keep Sur.
    base.exec(QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, IdVendedor) VALUES ('ANA', '   7')"));
    base.exec(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TIPOVISTA, TITULO, DADA_DE_BAJA) "
                             "VALUES ('211000003', 'Ferreteria Sur', 'PR', 0, 0)"));
    base.exec(QStringLiteral("INSERT INTO MA_CUENTASADIC (CODIGO, IDVENDEDOR) VALUES ('211000003', '   7')"));
    QLineEdit* cuenta = caja("CUENTA");
    cuenta->setFocus();
    QTest::keyClick(cuenta, Qt::Key_F);
    ASSERT_TRUE(popup().isVisible());
    QStringList ofrecidos;
    for (int i = 0; i < popup().LstBusqueda()->count(); ++i)
        ofrecidos << popup().LstBusqueda()->item(i)->text();
    // This is the check that matters: Sur would be offered either way.
    EXPECT_TRUE(ofrecidos.contains(QStringLiteral("Ferreteria Norte"))) << ofrecidos.join(u'|').toStdString();
    EXPECT_TRUE(ofrecidos.contains(QStringLiteral("Ferreteria Sur"))) << ofrecidos.join(u'|').toStdString();
}

} // namespace
} // namespace corvina::test

/*
 * Drives the lookup dialogs with key events and button clicks and checks what the engine hands
 * back. A test sets the engine's fields, queues a step with cuandoAparezca and then makes the
 * search call, which stays inside the modal dialog until the step accepts or cancels it. The step
 * therefore has to be queued before the call, and results are checked after it. Dialog state is
 * checked inside the step, while the dialog is still on screen.
 */
#include "masterdata/ui/Lib_FrmCons3.h"
#include "common/ui/TemaCaptura.h"
#include "masterdata/ConsultaFixture.h"
#include "masterdata/ui/Lib_FrmCons3Tree.h"
#include "masterdata/ui/PresentadorConsultaQt.h"
#include "support/NextModal.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>
#include <functional>

namespace corvina::test {
namespace {

// sendEvent delivers synchronously, so the handlers have finished when this returns and the next
// line can check their effect. The release is sent even if the press closed the dialog, so `w`
// must outlive the press.
void tecla(QWidget* w, int key, const QString& texto = QString(), Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QKeyEvent presion(QEvent::KeyPress, key, m, texto);
    QApplication::sendEvent(w, &presion);
    QKeyEvent suelta(QEvent::KeyRelease, key, m, texto);
    QApplication::sendEvent(w, &suelta);
}

void escribir(QWidget* w, const QString& texto)
{
    // Qt's codes for letter keys are those of the capitals, while the text keeps the case given:
    // 'c' goes out as key 0x43 with the text "c".
    for (QChar c : texto)
        tecla(w, c.toUpper().unicode(), QString(c));
}

// Runs `paso` on the modal dialog once it is on screen (the engine's exec() is running).
template <typename Dialogo> void cuandoAparezca(std::function<void(Dialogo&)> paso)
{
    onNextModal<Dialogo>(std::move(paso));
}

// Reads through the view's own model, so the texts come in the order and with the filter the
// operator sees.
QStringList columnaVista(QTreeView* vista, int c)
{
    QStringList r;
    for (int i = 0; i < vista->model()->rowCount(); ++i)
        r << vista->model()->index(i, c).data().toString();
    return r;
}

class VentanaConsultaTest : public ConsultaTest {
protected:
    void SetUp() override
    {
        ConsultaTest::SetUp();
        // Set after the base setup, so that this presenter is the one in force when the test body
        // runs.
        setPresentadorConsulta(std::make_shared<PresentadorConsultaQt>());
    }
};

TEST_F(VentanaConsultaTest, MaskRoadRowIsFoundByTypingAndAcceptedWithEnter)
{
    Lib_ClsCons3& motor = gConsulta();
    motor.CampoDevuelto = QStringLiteral("IDARTICULO");
    cuandoAparezca<Lib_FrmCons3>([](Lib_FrmCons3& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Consulta..."));
        EXPECT_EQ(d.consulta().rowCount(), 4); // the suspended article is left out
        // Keys typed on the list collect in the first search box and move the current row to a
        // match, whatever the case: "CAJ" finds "Caja grande de carton". The Down that follows
        // steps past the match, so A004 is the row below it.
        escribir(d.ListView1(), QStringLiteral("CAJ"));
        EXPECT_EQ(d.CmbSearch(0)->currentText(), QStringLiteral("CAJ"));
        EXPECT_EQ(d.ListView1()->currentIndex().data().toString(), QStringLiteral("Caja grande de carton"));
        tecla(d.ListView1(), Qt::Key_Down);
        GuardarCaptura(d, QStringLiteral("lookup_lista"));
        tecla(d.ListView1(), Qt::Key_Return);
    });
    motor.ConsultaSearch(QStringLiteral("V_MA_ARTICULOS"));
    EXPECT_EQ(motor.ValorDevuelto.toString(), QStringLiteral("A004"));
}

TEST_F(VentanaConsultaTest, TableRoadAndStatementRoadShowTheirColumns)
{
    Lib_ClsCons3& motor = gConsulta();
    // With masks off, the same view name is resolved from the table's own columns. The second
    // search below passes a whole select instead, and its columns keep the order written there.
    motor.gUsarMascarasConsultas = false;
    motor.CampoDevuelto = QStringLiteral("IDARTICULO");
    cuandoAparezca<Lib_FrmCons3>([](Lib_FrmCons3& d) {
        // The probe lists the columns in reverse order, DESCRIPCION being the search field.
        EXPECT_EQ(d.consulta().columnas().front().campo, QStringLiteral("RutaImagen"));
        EXPECT_TRUE(d.consulta().sql.contains(QStringLiteral("ORDER BY DESCRIPCION")));
        d.ListView1()->setCurrentIndex(d.ListView1()->model()->index(0, 0));
        d.CmdAceptar()->click();
    });
    motor.ConsultaSearch(QStringLiteral("V_MA_ARTICULOS"));
    EXPECT_EQ(motor.ValorDevuelto.toString(), QStringLiteral("A002"));

    motor.CampoDevuelto = QStringLiteral("IDARTICULO");
    cuandoAparezca<Lib_FrmCons3>([](Lib_FrmCons3& d) {
        const QFontMetrics medida(d.font());
        // Widths are expressed in X's of the dialog's font, so the check holds whatever font the
        // platform gives. With an X of 8 pixels, column 0 is 200 wide and column 2 is 96.
        const int x = medida.horizontalAdvance(QLatin1Char('X'));
        QHeaderView* encabezado = d.ListView1()->header();
        EXPECT_EQ(encabezado->sectionSize(0), 25 * x);
        EXPECT_EQ(encabezado->sectionSize(2), 12 * x);
        const QModelIndex precio = d.ListView1()->model()->index(0, 2);
        EXPECT_EQ(precio.data().toString(), QStringLiteral("10.5"));
        // Tested as a bit, since the alignment may carry a vertical flag too.
        EXPECT_TRUE(precio.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
        EXPECT_EQ(d.cantidadCmbSearch(), 3);
        // The list opens on its first row, A001, so one Down gives A002. Key_Enter is the keypad
        // key and must accept just as Key_Return does.
        tecla(d.ListView1(), Qt::Key_Down);
        tecla(d.ListView1(), Qt::Key_Enter);
    });
    motor.ConsultaSearch(
        QStringLiteral("select IDARTICULO, DESCRIPCION, PRECIO1 from V_MA_ARTICULOS order by IDARTICULO"));
    EXPECT_EQ(motor.ValorDevuelto.toString(), QStringLiteral("A002"));
}

TEST_F(VentanaConsultaTest, F5FiltersWithAnApostropheAndEscCancels)
{
    Lib_ClsCons3& motor = gConsulta();
    // A leftover value is planted to show that cancelling empties the result instead of keeping
    // the old one.
    motor.ValorDevuelto = QStringLiteral("anterior");
    motor.CampoDevuelto = QStringLiteral("IDARTICULO");
    cuandoAparezca<Lib_FrmCons3>([](Lib_FrmCons3& d) {
        QWidget* caja = d.CmbSearch(0)->lineEdit();
        // The leading asterisk lets the text match inside the description, and the apostrophe must
        // reach the filter without breaking it: "*d'ang" leaves just "Tornillo D'Angelo 8mm".
        d.CmbSearch(0)->setEditText(QStringLiteral("*d'ang"));
        tecla(caja, Qt::Key_F5);
        EXPECT_EQ(columnaVista(d.ListView1(), 0), QStringList{QStringLiteral("Tornillo D'Angelo 8mm")});
        EXPECT_EQ(d.CmbSearch(0)->currentText(), QString());
        d.CmdNueva()->click();
        EXPECT_EQ(d.ListView1()->model()->rowCount(), 4);
        // A row is made current first, so the empty result comes from Esc and not from a lack of
        // selection.
        d.ListView1()->setCurrentIndex(d.ListView1()->model()->index(1, 0));
        tecla(d.ListView1(), Qt::Key_Escape);
    });
    motor.ConsultaSearch(QStringLiteral("V_MA_ARTICULOS"));
    EXPECT_EQ(motor.ValorDevuelto.toString(), QString());
    EXPECT_TRUE(motor.Valores.isEmpty());
}

TEST_F(VentanaConsultaTest, HeaderClicksSortTheListAndDateHeadersAskTheDatabase)
{
    Lib_ClsCons3& motor = gConsulta();
    motor.CampoDevuelto = QStringLiteral("IDARTICULO");
    cuandoAparezca<Lib_FrmCons3>([](Lib_FrmCons3& d) {
        QHeaderView* encabezado = d.ListView1()->header();
        // No ORDER BY: the list keeps itself sorted by the first column.
        EXPECT_EQ(columnaVista(d.ListView1(), 0), (QStringList{"A001", "A002", "A003", "A004", "A005"}));
        // Emitting the signal stands in for a mouse click on the header. Column 0 is already
        // ascending, so its first click turns it to descending.
        emit encabezado->sectionClicked(0);
        EXPECT_EQ(columnaVista(d.ListView1(), 0), (QStringList{"A005", "A004", "A003", "A002", "A001"}));
        EXPECT_EQ(encabezado->sortIndicatorOrder(), Qt::DescendingOrder);
        emit encabezado->sectionClicked(1);
        EXPECT_EQ(columnaVista(d.ListView1(), 0), (QStringList{"A004", "A002", "A005", "A001", "A003"}));
        GuardarCaptura(d, QStringLiteral("lookup_lista_fechas"));
        d.CmdCancelar()->click();
    });
    // With no WHERE the suspended article is listed too, hence five ids here and four rows in the
    // mask search.
    motor.ConsultaSearch(
        QStringLiteral("select IDARTICULO, fhalta as FechaAlta, PRECIO1 from V_MA_ARTICULOS"));
}

TEST_F(VentanaConsultaTest, QuantityMarkAndOutOfStockKeysWorkInTheList)
{
    Lib_ClsCons3& motor = gConsulta();
    motor.CampoDevuelto = QStringLiteral("**Cantidad**");
    motor.UsaCantidades = true;
    motor.Checks = true;
    // Both answers are queued beforehand because the prompts come up while the dialog is running:
    // the input for Shift+Insert, the No for F12.
    dialogos->expectInput(QStringLiteral("3"), QStringLiteral("Ingrese la Cantidad del Articulo..."));
    dialogos->expectMessage(AnswerNo, QStringLiteral("como un faltante de stock?"));
    cuandoAparezca<Lib_FrmCons3>([](Lib_FrmCons3& d) {
        QTreeView* lista = d.ListView1();
        tecla(lista, Qt::Key_Insert, QString(), Qt::ShiftModifier); // row 1: 3,00 and marked
        tecla(lista, Qt::Key_Down);
        tecla(lista, Qt::Key_Insert); // row 2: 1,0 and marked
        tecla(lista, Qt::Key_Down);
        tecla(lista, Qt::Key_Space); // row 3 marked by hand
        tecla(lista, Qt::Key_F12);   // answered No: nothing written
        GuardarCaptura(d, QStringLiteral("lookup_cantidades"));
        tecla(lista, Qt::Key_Return);
    });
    motor.ConsultaSearch(
        QStringLiteral("select IDARTICULO as idarticulo, DESCRIPCION as Descripcion, '' as [**Cantidad**] "
                       "from V_MA_ARTICULOS where SUSPENDIDO = 0 order by IDARTICULO"));
    // One value per marked row, in list order: the "3" typed in became "3,00", plain Insert wrote
    // "1,0" without asking, and the row marked with Space has no quantity. The fourth row is
    // unmarked and absent.
    EXPECT_EQ(motor.Valores, (QVariantList{QStringLiteral("3,00"), QStringLiteral("1,0"), QString()}));
    EXPECT_EQ(base.count(QStringLiteral("V_MV_FALTANTES")), 0);
}

TEST_F(VentanaConsultaTest, InitialFilterShowsInTheFirstSearchBox)
{
    Lib_ClsCons3& motor = gConsulta();
    motor.CampoDevuelto = QStringLiteral("IDARTICULO");
    QStringList cmps;
    // `clave` seeds the first search box. `arbol` picks the dialog: false gives the list, true the
    // tree.
    QString clave = QStringLiteral("torn"), busqueda, where, opcional, defecto;
    bool arbol = false;
    cuandoAparezca<Lib_FrmCons3>([](Lib_FrmCons3& d) {
        EXPECT_EQ(d.CmbSearch(0)->currentText(), QStringLiteral("torn"));
        tecla(d.CmbSearch(0)->lineEdit(), Qt::Key_Return);
    });
    motor.ConsultaSearch(QStringLiteral("V_MA_ARTICULOS"), cmps, clave, busqueda, where, opcional, arbol,
                         defecto);
    EXPECT_EQ(motor.ValorDevuelto.toString(), QStringLiteral("A001"));
}

TEST_F(VentanaConsultaTest, OptionListIsTitledAndSizedByItsTexts)
{
    cuandoAparezca<Lib_FrmCons3>([](Lib_FrmCons3& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Elija el formato de exportación"));
        // isVisible() is also false for children of a window not yet shown, so this check means
        // something only while the dialog is up.
        EXPECT_FALSE(d.CmdNueva()->isVisible());
        tecla(d.ListView1(), Qt::Key_Down);
        GuardarCaptura(d, QStringLiteral("lookup_opciones"));
        tecla(d.ListView1(), Qt::Key_Return);
    });
    EXPECT_EQ(gConsulta().MenuOpciones(QStringLiteral("Elija el formato de exportación"),
                                       {QStringLiteral("Planilla de cálculo"),
                                        QStringLiteral("Texto separado por comas"),
                                        QStringLiteral("Documento PDF")}),
              QStringLiteral("Texto separado por comas"));
}

TEST_F(VentanaConsultaTest, TreeDialogTicksAFamilyAndItsSubfamilies)
{
    Lib_ClsCons3& motor = gConsulta();
    motor.CampoDevuelto = QStringLiteral("IDFAMILIA");
    motor.Checks = true;
    QStringList cmps;
    QString clave, busqueda, where, opcional, defecto;
    bool arbol = true;
    cuandoAparezca<Lib_FrmCons3Tree>([](Lib_FrmCons3Tree& d) {
        d.TreeV()->expandAll();
        ASSERT_EQ(d.TreeV()->topLevelItemCount(), 1);
        // Ticking a family ticks its descendants, items 2 to 4, and leaves item 5, which is
        // outside it. Unticking item 4 afterwards does not untick the family above, so "01" is
        // still returned.
        d.item(1)->setCheckState(0, Qt::Checked); // the operator ticks "01 - Ferreteria"
        EXPECT_EQ(d.item(2)->checkState(0), Qt::Checked);
        EXPECT_EQ(d.item(3)->checkState(0), Qt::Checked);
        EXPECT_EQ(d.item(4)->checkState(0), Qt::Checked);
        EXPECT_EQ(d.item(5)->checkState(0), Qt::Unchecked);
        d.item(4)->setCheckState(0, Qt::Unchecked);
        escribir(d.CmbSearch()->lineEdit(), QStringLiteral("PINT"));
        d.CmbSearch()->setEditText(QStringLiteral("pint"));
        // The search moves the current item without ticking it, so item 5 does not appear in the
        // returned values.
        EXPECT_EQ(d.TreeV()->currentItem(), d.item(5));
        GuardarCaptura(d, QStringLiteral("lookup_arbol"));
        d.TreeV()->setFocus();
        tecla(&d, Qt::Key_Return);
    });
    motor.ConsultaSearch(QStringLiteral("select idfamilia, descripcion from v_ta_familias"), cmps, clave,
                         busqueda, where, opcional, arbol, defecto);
    EXPECT_EQ(motor.Valores,
              (QVariantList{QStringLiteral("01"), QStringLiteral("0101"), QStringLiteral("010101")}));
    // The search has switched Checks off by the time it returns, so a caller wanting check boxes
    // sets it again before the next one.
    EXPECT_FALSE(motor.Checks);
}

} // namespace
} // namespace corvina::test

namespace corvina::test {
namespace {

// The mapping grid's pick list: a list with check boxes whose search box leads to the list.
TEST_F(VentanaConsultaTest, CheckListTakesTheHighlightedRowWhenNoneIsTickedAndTabReachesTheListFirst)
{
    Lib_ClsCons3& motor = gConsulta();
    motor.CampoDevuelto = QStringLiteral("IDARTICULO");
    motor.Checks = true;
    cuandoAparezca<Lib_FrmCons3>([](Lib_FrmCons3& d) {
        d.CmbSearch(0)->setFocus();
        QWidget* siguiente = d.CmbSearch(0);
        // Follows the focus chain as Tab would, passing over widgets that are hidden, disabled or
        // closed to Tab, and over the combo's own line edit.
        do
            siguiente = siguiente->nextInFocusChain();
        while (siguiente &&
               !(siguiente->isVisible() && siguiente->isEnabled() &&
                 (siguiente->focusPolicy() & Qt::TabFocus) && !d.CmbSearch(0)->isAncestorOf(siguiente)));
        siguiente->setFocus();
        // The dialog's focusWidget() answers even when its window is not the active one, which
        // suits unattended runs.
        EXPECT_EQ(d.focusWidget(), d.ListView1()) << "Tab from the search box lands on the list";
        d.ListView1()->setCurrentIndex(d.ListView1()->model()->index(0, 0));
        tecla(d.ListView1(), Qt::Key_Down);
        tecla(d.ListView1(), Qt::Key_Return);
    });
    // One column, as the pick list's: one search box.
    motor.ConsultaSearch(QStringLiteral("select IDARTICULO from V_MA_ARTICULOS order by IDARTICULO"));
    // No box was ticked, so the current row, one Down from A001, is returned as the single value.
    EXPECT_EQ(motor.Valores, QVariantList{QStringLiteral("A002")});
}

} // namespace
} // namespace corvina::test

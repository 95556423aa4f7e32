/*
 * Drives the data sheet window and the grid inside it against the fixture's database, covering
 * paging, search, sorting, column choice, Excel export, forwarded events and window placement.
 * Tests usually open the window through abrir(), take the grid from BxDbGrid1(), act on its
 * widgets and read the outcome back from the table model, the labels and the status bar. Anything
 * that blocks must be prepared first: message answers are queued on dialogos, and the modal column
 * chooser is handled by a timer started before the click. Column choices and window size outlive a
 * window, so some tests open a second one to see what was kept.
 */
#include "grid/ui/frmPlanillaDatos.h"

#include "common/ui/TemaCaptura.h"
#include "grid/GrillaFixture.h"
#include "grid/ui/BxDbGrid.h"
#include "grid/ui/FrmCampos.h"
#include "platform/koranet/Regional.h"
#include "platform/system/DesktopOpener.h"
#include "support/FailingDesktopOpener.h"
#include "support/Waiting.h"

#include <QProcess>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaMethod>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace corvina::test {
namespace {

const QString kRecepcion =
    QStringLiteral("SELECT * FROM Vt_CambiosPreciosProv WHERE Transmision >= 1 ORDER BY FechaHora DESC");

class frmPlanillaDatosTest : public GrillaFixture {
protected:
    // The key and the statement are set before show(), because the tests read rows and labels as
    // soon as this returns, with no separate load call. Dialogs raised by the first load must
    // therefore be queued before calling it.
    std::unique_ptr<frmPlanillaDatos> abrir(const QString& sql = kRecepcion)
    {
        auto v = std::make_unique<frmPlanillaDatos>();
        v->PrimaryKey = QStringLiteral("IDArticulo");
        v->sql = sql;
        v->show();
        return v;
    }
    // Reads the shown text of one column, but only for the rows the model holds now, that is the
    // loaded page. The title is looked up on each call because a column choice moves positions.
    static QStringList columna(BxDbGrid& g, const QString& titulo)
    {
        QStringList v;
        auto* t = g.MsFlexGrid();
        const int c = g.modelo().IndexColGrid(titulo);
        for (int r = 0; r < t->model()->rowCount(); ++r)
            v << t->model()->index(r, c).data().toString();
        return v;
    }
    // Finds the button by object name at any depth under `padre`. ASSERT_NE leaves only this
    // helper, so after a missing button the calling test is marked failed but goes on.
    static void pulsar(QWidget& padre, const QString& nombre)
    {
        auto* b = padre.findChild<QAbstractButton*>(nombre);
        ASSERT_NE(b, nullptr) << nombre.toStdString();
        b->click();
    }
    // Runs `accion` on the chooser as soon as it is shown modally (if it never shows, the
    // chooser is closed at a generous deadline so the test cannot hang).
    static void alMostrarElector(std::function<void(FrmCampos&)> accion,
                                 std::shared_ptr<QDeadlineTimer> limite = nullptr)
    {
        // The deadline is created on the first call only and handed on by each retry, so all the
        // retries together share one time limit instead of each starting a new one.
        if (!limite)
            limite = std::make_shared<QDeadlineTimer>(kGenerousWaitMs);
        // Call this before the click that opens the chooser: the timer fires inside the modal
        // event loop, while the caller is still blocked. The action is captured by value because
        // this function has returned by then; whatever the action itself captures by reference
        // must live until the blocking click returns.
        QTimer::singleShot(10, [accion, limite] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* f = qobject_cast<FrmCampos*>(w); f && f->isVisible()) {
                    accion(*f);
                    return;
                }
            }
            // A single-shot timer fires once, so a chooser that is not visible yet needs a new 10
            // ms shot.
            if (!limite->hasExpired()) {
                alMostrarElector(accion, limite);
                return;
            }
            ADD_FAILURE() << "no se mostró el elector de columnas";
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* f = qobject_cast<FrmCampos*>(w))
                    f->hide();
            }
        });
    }
};

// The first page is full with 2000 rows and the rest of the history goes on the second, so
// kFilasHistoria must lie between 2001 and 4000 for these labels to hold.
TEST_F(frmPlanillaDatosTest, OpensOnTheFirstPageAndPagesThroughEveryRowOnce)
{
    auto v = abrir();
    auto& g = *v->BxDbGrid1();
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Planilla de Datos"));
    EXPECT_EQ(g.MsFlexGrid()->model()->rowCount(), 2000);
    EXPECT_EQ(g.lblPaginas()->text(), QStringLiteral(" Página 1 de 2"));
    EXPECT_EQ(g.cboPagSelect()->count(), 2);
    // The label is expected to give the 2000 rows loaded, although the whole history runs on to a
    // second page.
    EXPECT_EQ(g.LblTotalReg()->text(), QStringLiteral("Total Reg: 2000"));
    EXPECT_TRUE(g.cmdColumnas()->isVisible());
    GuardarCaptura(*v, QStringLiteral("grid_planilla"));

    // The ids of page one are copied before moving on, since the model shows only one page at a
    // time.
    QStringList ids = columna(g, QStringLiteral("ID"));
    pulsar(g, QStringLiteral("cmdSiguiente"));
    EXPECT_EQ(g.lblPaginas()->text(), QStringLiteral(" Página 2 de 2"));
    EXPECT_EQ(g.MsFlexGrid()->model()->index(0, 0).data().toString(), QStringLiteral("2001"));
    ids << columna(g, QStringLiteral("ID"));
    // A set drops repeats, so a row shown on both pages, or one skipped between them, would leave
    // fewer distinct ids than kFilasHistoria.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), kFilasHistoria);
    pulsar(g, QStringLiteral("cmdSiguiente")); // on the last page: nothing
    EXPECT_EQ(g.lblPaginas()->text(), QStringLiteral(" Página 2 de 2"));
}

TEST_F(frmPlanillaDatosTest, AStatementNamingAMissingColumnIsReportedInSpanish)
{
    // The count, then the page (twice): each error dialog leads with a Spanish sentence, and the
    // engine's words follow as the detail.
    dialogos->expectMessage(AnswerAbort).expectMessage(AnswerAbort).expectMessage(AnswerAbort);
    auto v = abrir(QStringLiteral("SELECT NoExiste FROM Vt_CambiosPreciosProv ORDER BY FechaHora DESC"));
    // Fatal on purpose: prompts()[0] is read next and needs at least one entry.
    ASSERT_EQ(dialogos->prompts().size(), 3u);
    EXPECT_TRUE(dialogos->prompts()[0].text.contains(
        QStringLiteral("\nDetalle: Invalid column name (no such column: NoExiste).")));
    for (const auto& p : dialogos->prompts()) {
        EXPECT_TRUE(p.text.startsWith(QStringLiteral(
            "Ha ocurrido el Siguiente Error (-2147217900) La instrucción SQL tiene un error de sintaxis "
            "o nombra una tabla o un campo que no existe.\nDetalle: ")))
            << p.text.toStdString();
    }
}

// Return in the search box starts the search over the field selected in the combo, so the field
// and the text are set first. The expected count, kFilasHistoria / kArticulos, holds because the
// history is spread evenly over the articles; it fits on one page, which lets the loop check every
// match.
TEST_F(frmPlanillaDatosTest, TypedSearchFiltersRecountsAndRefreshRestores)
{
    auto v = abrir();
    auto& g = *v->BxDbGrid1();
    g.CboFiltroCampo()->setCurrentIndex(g.CboFiltroCampo()->findText(QStringLiteral("DESCRIPCION")));
    g.txtBuscar()->setText(QStringLiteral("Articulo 12"));
    QTest::keyClick(g.txtBuscar(), Qt::Key_Return);
    EXPECT_EQ(g.MsFlexGrid()->model()->rowCount(), kFilasHistoria / kArticulos);
    EXPECT_EQ(g.lblPaginas()->text(), QStringLiteral(" Página 1 de 1"));
    for (const auto& d : columna(g, QStringLiteral("DESCRIPCION")))
        EXPECT_EQ(d, QStringLiteral("Articulo 12"));
    GuardarCaptura(*v, QStringLiteral("grid_filtrada"));
    // The refresh drops the filter as well as reloading, so the grid is back to two pages.
    pulsar(g, QStringLiteral("ACTUALIZAR"));
    EXPECT_EQ(g.lblPaginas()->text(), QStringLiteral(" Página 1 de 2"));
}

TEST_F(frmPlanillaDatosTest, SortsByTheCurrentHeaderAndByTheDateColumn)
{
    auto v = abrir();
    auto& g = *v->BxDbGrid1();
    auto* t = g.MsFlexGrid();
    const int articulo = g.modelo().IndexColGrid(QStringLiteral("IDArticulo"));
    // The sort buttons act on the column of the current cell, so a cell of the wanted column is
    // made current before the click.
    t->setCurrentIndex(t->model()->index(0, articulo));
    pulsar(g, QStringLiteral("ImgOrdenAsc"));
    // IDArticulo is char(25): the database returns it padded, as the server does.
    EXPECT_EQ(columna(g, QStringLiteral("IDArticulo")).first().trimmed(), QStringLiteral("ART1"));
    // The header of the sorted column is marked by its background colour.
    EXPECT_EQ(t->model()->headerData(articulo, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>().color(),
              QColor(217, 246, 210));

    const int fecha = g.modelo().IndexColGrid(QStringLiteral("FechaHora"));
    // The current cell is set again through a fresh index, because sorting reloaded the rows and
    // the next sort is for another column.
    t->setCurrentIndex(t->model()->index(0, fecha));
    pulsar(g, QStringLiteral("ImgOrdenAsc"));
    EXPECT_EQ(columna(g, QStringLiteral("FechaHora")).first(), QStringLiteral("01/03/2026"));
    // Descending order tells dates from text. Sorted as shown, 13/03/2026 would rank above
    // 12/04/2026 because 13 is greater than 12; sorted as dates, the April day comes first.
    pulsar(g, QStringLiteral("ImgOrdenDesc"));
    EXPECT_EQ(columna(g, QStringLiteral("FechaHora")).first(), QStringLiteral("12/04/2026"));
    EXPECT_TRUE(g.StatusBar1()->currentMessage().contains(QStringLiteral("[FechaHora] Desc")));
}

// The first window lives in its own block and is destroyed before the second opens, so the second
// can only get the choice from what was saved.
TEST_F(frmPlanillaDatosTest, AColumnChoiceIsShownSavedAndRestoredInTheNextWindow)
{
    {
        auto v = abrir();
        auto& g = *v->BxDbGrid1();
        // Set up before cmdColumnas_Click(), which does not return until the chooser closes.
        alMostrarElector([](FrmCampos& f) {
            auto* lista = f.LstLista();
            // With more than five columns on offer, the four expected afterwards prove that the
            // grid was really reduced.
            EXPECT_GT(lista->count(), 5);
            for (int i = 0; i < lista->count(); ++i) {
                const QString t = lista->item(i)->text();
                if (t == QStringLiteral("DESCRIPCION") || t == QStringLiteral("FechaHora"))
                    lista->item(i)->setCheckState(Qt::Checked);
            }
            GuardarCaptura(f, QStringLiteral("grid_columnas"));
            f.CmdAplica()->click();
        });
        g.cmdColumnas_Click();
        // Two checked boxes give four columns: FechaHora is at 1 and DESCRIPCION at 2, so
        // positions 0 and 3 are columns the grid shows without their being checked here.
        EXPECT_EQ(g.MsFlexGrid()->model()->columnCount(), 4);
        EXPECT_EQ(g.MsFlexGrid()->model()->headerData(1, Qt::Horizontal).toString(),
                  QStringLiteral("FechaHora"));
    }
    auto v = abrir();
    auto& g = *v->BxDbGrid1();
    EXPECT_EQ(g.MsFlexGrid()->model()->columnCount(), 4);
    EXPECT_EQ(g.MsFlexGrid()->model()->headerData(2, Qt::Horizontal).toString(),
              QStringLiteral("DESCRIPCION"));
    // The narrower column list must not change the rows: the first page is still full.
    EXPECT_EQ(g.MsFlexGrid()->model()->rowCount(), 2000);

    // Closing the chooser changes nothing.
    alMostrarElector([](FrmCampos& f) { f.ImgCancelar()->click(); });
    g.cmdColumnas_Click();
    EXPECT_EQ(g.MsFlexGrid()->model()->columnCount(), 4);
}

// Unlike kRecepcion, this statement has two spaces after SELECT, a lowercase from, a parenthesised
// where and no ORDER BY, so the column choice has to work on that shape too. Its dates run from
// 2000 to 2100 to take in the whole history.
TEST_F(frmPlanillaDatosTest, AppliedChoiceOfTheDaysChangesShowsOnlyItAndTheChooserReopensWithIt)
{
    // The statement of the main window's "Cambios por fecha", as it builds it.
    auto v =
        abrir(QStringLiteral("SELECT  * from Vt_CambiosPreciosProv where (FechaHora >= '2000-01-01 00:00:00' "
                             "and FechaHora <= '2100-12-31 23:59:59') "));
    auto& g = *v->BxDbGrid1();
    // Taken before the choice, as the measure of what showing every column means.
    const int todas = g.MsFlexGrid()->model()->columnCount();
    alMostrarElector([](FrmCampos& f) {
        auto* lista = f.LstLista();
        for (int i = 0; i < lista->count(); ++i) {
            const QString t = lista->item(i)->text();
            if (t == QStringLiteral("DESCRIPCION") || t == QStringLiteral("FechaHora"))
                lista->item(i)->setCheckState(Qt::Checked);
        }
        f.CmdAplica()->click();
    });
    g.cmdColumnas_Click();
    EXPECT_LT(g.MsFlexGrid()->model()->columnCount(), todas);
    EXPECT_EQ(g.MsFlexGrid()->model()->columnCount(), 4);
    QStringList marcadas;
    // `marcadas` is filled by reference while the second cmdColumnas_Click() is blocked, so it is
    // complete when that call returns. The chooser is then cancelled, which leaves the saved
    // choice alone.
    alMostrarElector([&marcadas](FrmCampos& f) {
        auto* lista = f.LstLista();
        for (int i = 0; i < lista->count(); ++i)
            if (lista->item(i)->checkState() == Qt::Checked)
                marcadas << lista->item(i)->text();
        GuardarCaptura(f, QStringLiteral("corvina_columnas"));
        f.ImgCancelar()->click();
    });
    g.cmdColumnas_Click();
    // Sorted so that the comparison depends on which boxes are checked and not on the order of the
    // list.
    marcadas.sort();
    EXPECT_EQ(marcadas, (QStringList{QStringLiteral("DESCRIPCION"), QStringLiteral("FechaHora")}));
}

TEST_F(frmPlanillaDatosTest, ASavedColumnThatNoLongerExistsShowsEveryColumn)
{
    std::unique_ptr<frmPlanillaDatos> v = abrir();
    const int todas = v->BxDbGrid1()->MsFlexGrid()->model()->columnCount();
    // The reference belongs to the first window and is used only to build the INSERT; it must not
    // be read once `v` is replaced below.
    const auto& m = v->BxDbGrid1()->modelo();
    // The saved value names one column that is gone and one that exists, IDArticulo. The expected
    // result is the full set of columns, not a grid cut down to the one name still valid. The form
    // and user keys come from the open grid, so the row is the one the next window looks up.
    m_base.exec(
        QStringLiteral("INSERT INTO TA_CONFIG_FORM (FORMULARIO,USUARIO,TIPOOBJETO,NOMBRE,PROPIEDAD,DATAFIELD,"
                       "VALOR) VALUES ('%1','%2','@BxDbGrid','@BXDBGRID','CamposSel','@BxDbGrid',"
                       "'[Borrada]|IDArticulo')")
            .arg(m.claveFormulario(), m.claveUsuario()));
    // The new window is built and loaded before the assignment destroys the old one, so for a
    // moment both exist.
    v = abrir();
    EXPECT_EQ(v->BxDbGrid1()->MsFlexGrid()->model()->columnCount(), todas);
    // The fallback is not silent: the status bar must carry some text.
    EXPECT_FALSE(v->BxDbGrid1()->StatusBar1()->currentMessage().isEmpty());
}

// Works on the chooser alone, with no grid behind it: the model gets its field list by hand and
// cargar() turns it into list entries, so the assignment must come before that call.
TEST_F(frmPlanillaDatosTest, TheChoosersAltAIsTheVisibleApplyButton)
{
    FrmCampos f;
    f.modelo().gCampos = QStringLiteral("[A]|[B]|K|");
    f.cargar();
    f.show();
    // Only the visible "Aplicar" answers Alt+A; no hidden button applies an empty choice.
    const auto botones = f.findChildren<QAbstractButton*>();
    int conAltA = 0;
    for (auto* b : botones) {
        if (b->shortcut() == QKeySequence(QStringLiteral("Alt+A"))) {
            ++conAltA;
            EXPECT_EQ(b, f.CmdAplica());
            EXPECT_TRUE(b->isVisible());
        }
    }
    // Exactly one button may hold the shortcut: Qt treats a key shared by two active widgets as
    // ambiguous and then clicks neither.
    EXPECT_EQ(conAltA, 1);
    // Item 1 is [B], the second of the three fields in gCampos. K, the last one and written
    // without brackets, comes back bracketed after it although only [B] was checked here, which
    // gives "[B], [K]".
    f.LstLista()->item(1)->setCheckState(Qt::Checked);
    f.CmdAplica()->click();
    // Cancelar is what tells an applied choice from a closed chooser.
    EXPECT_FALSE(f.modelo().Cancelar);
    EXPECT_EQ(f.modelo().gCamposSel, QStringLiteral("[B], [K]"));
    EXPECT_FALSE(f.isVisible());
}

// Stands in for the desktop: it records each path and reports success, so an export follows its
// normal course without starting a program.
class AbridorGrabado : public DesktopOpener {
public:
    bool open(const QString& f) override
    {
        abiertos << f;
        return true;
    }
    QStringList abiertos;
};

// Counts the rows of the first sheet with openpyxl, header included, so that the file is read by
// something other than the code that wrote it. The path travels as an argument and needs no
// quoting inside the script. If Python or the module is absent, or the wait runs out, the output
// is empty and toInt() gives 0, which fails the caller's comparison.
int filasDelLibro(const QString& archivo)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys; from openpyxl import load_workbook; "
                            "print(load_workbook(sys.argv[1]).worksheets[0].max_row)"),
             archivo});
    p.waitForFinished(kGenerousWaitMs);
    return p.readAllStandardOutput().trimmed().toInt();
}

TEST_F(frmPlanillaDatosTest, TheExcelButtonExportsTheFilteredRowsAndOpensThePreview)
{
    auto abridor = std::make_shared<AbridorGrabado>();
    // The previous opener is kept so that it can be put back at the end. `abridor` stays shared
    // with the test, which reads the recorded path from it.
    auto previo = setDesktopOpener(abridor);
    auto v = abrir();
    auto& g = *v->BxDbGrid1();
    g.CboFiltroCampo()->setCurrentIndex(g.CboFiltroCampo()->findText(QStringLiteral("DESCRIPCION")));
    g.txtBuscar()->setText(QStringLiteral("Articulo 12"));
    QTest::keyClick(g.txtBuscar(), Qt::Key_Return);
    pulsar(g, QStringLiteral("Excel"));
    ASSERT_EQ(abridor->abiertos.size(), 1);
    // One header row plus the filtered rows. Exporting the whole history in spite of the search
    // would give 1 + kFilasHistoria.
    EXPECT_EQ(filasDelLibro(abridor->abiertos.first()), 1 + kFilasHistoria / kArticulos);
    setDesktopOpener(previo);
}

TEST_F(frmPlanillaDatosTest, TheExcelButtonNamesTheWorkbookWhenNothingOpensIt)
{
    FailingDesktopOpener sinPrograma;
    auto v = abrir();
    // The quotation mark ends the expected beginning because the path, which changes from run to
    // run, starts right after it.
    dialogos->expectMessage(AnswerOK, QStringLiteral("El libro se genero en \""));
    pulsar(*v->BxDbGrid1(), QStringLiteral("Excel"));
    // Nothing pending means the message was shown, so prompts() has a last entry to read.
    ASSERT_EQ(dialogos->pending(), 0u);
    const QString texto = dialogos->prompts().back().text;
    // Section 1 is what lies between the first and the second quotation mark, that is the path
    // alone.
    const QString libro = texto.section(u'"', 1, 1);
    EXPECT_TRUE(texto.endsWith(QStringLiteral("; no hay un programa para abrirlo."))) << texto.toStdString();
    EXPECT_TRUE(QFile::exists(libro)) << texto.toStdString();
    // Lets the window repaint after the dialog before its picture is taken.
    QApplication::processEvents();
    GuardarCaptura(*v, QStringLiteral("grid_sin_programa"));
}

TEST_F(frmPlanillaDatosTest, TheGridsOwnExportStopsAtCancelAndSaysSo)
{
    auto v = abrir();
    auto& g = *v->BxDbGrid1();
    // Queued before the export starts. The click can only arrive if the export lets events through
    // while it works, so this also checks that the button responds during a long run.
    QTimer::singleShot(0, g.CmdCancel(), &QPushButton::click);
    const QString archivo = m_log.filePath(QStringLiteral("propio.xlsx"));
    const auto r = g.ExportarExcelPorRsOSCX(QStringLiteral("SELECT * FROM Vt_CambiosPreciosProv"), false,
                                            QStringLiteral("Cambios"), QString(), archivo, 0, QString());
    EXPECT_TRUE(r.cancelado);
    // A cancelled export leaves no workbook behind, not even a partial one.
    EXPECT_FALSE(QFile::exists(archivo));
    // The button goes away but its message panel stays, since that is where the user is told of
    // the cancellation.
    EXPECT_FALSE(g.CmdCancel()->isVisible());
    EXPECT_TRUE(g.PicMsg()->isVisible());
    GuardarCaptura(*g.PicMsg(), QStringLiteral("grid_cancelado"));
}

TEST_F(frmPlanillaDatosTest, ASecondDownOnTheLastRowAndPageKeysTurnPages)
{
    auto v = abrir();
    auto& g = *v->BxDbGrid1();
    auto* t = g.MsFlexGrid();
    t->setFocus();
    // Starts on the last row of page one. The first Down has nowhere to go and keeps the page; the
    // second turns it.
    t->setCurrentIndex(t->model()->index(t->model()->rowCount() - 1, 2));
    QTest::keyClick(t, Qt::Key_Down);
    EXPECT_EQ(g.lblPaginas()->text(), QStringLiteral(" Página 1 de 2"));
    QTest::keyClick(t, Qt::Key_Down);
    EXPECT_EQ(g.lblPaginas()->text(), QStringLiteral(" Página 2 de 2"));
    QTest::keyClick(t, Qt::Key_PageUp);
    EXPECT_EQ(g.lblPaginas()->text(), QStringLiteral(" Página 1 de 2"));
    QTest::keyClick(t, Qt::Key_PageDown);
    EXPECT_EQ(g.lblPaginas()->text(), QStringLiteral(" Página 2 de 2"));
}

// Two things are fixed here: the set and order of the signals, and what a host sees and can change
// through them. Handlers receive references, so a value they write back steers the grid.
TEST_F(frmPlanillaDatosTest, EveryEventOfTheTableAndTheEditBoxReachesTheHostInItsOrder)
{
    QStringList senales;
    const QMetaObject& meta = BxDbGrid::staticMetaObject;
    // Starting at methodOffset() leaves out the signals inherited from Qt. The rest come in
    // declaration order, so adding, renaming or moving a signal in BxDbGrid requires changing this
    // list.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            senales << QString::fromLatin1(meta.method(i).name());
    }
    EXPECT_EQ(senales, (QStringList{"PaginaCargada",       "ColumnasAjustadas",   "MsFlexGridClick",
                                    "MsFlexGridDblClick",  "MsFlexGridGotFocus",  "MsFlexGridLostFocus",
                                    "MsFlexGridEnterCell", "MSFlexGridKeyDown",   "MSFlexGridKeyPress",
                                    "MSFlexGridLeaveCell", "MSFlexGridMouseDown", "MSFlexGridRowColChange",
                                    "MSFlexGridKeyUp",     "txtEditChange",       "txtEditClick",
                                    "txtEditDblClick",     "txtEditGotFocus",     "txtEditLostFocus",
                                    "txtEditKeyDown",      "txtEditKeyPress",     "txtEditMouseDown"}));

    auto v = abrir();
    auto& g = *v->BxDbGrid1();
    auto* t = g.MsFlexGrid();
    QStringList vistos;
    QObject::connect(&g, &BxDbGrid::MSFlexGridKeyDown, [&](int& codigo, int& shift) {
        vistos << QStringLiteral("KeyDown %1 %2").arg(codigo).arg(shift);
        if (codigo == 34)
            codigo = 0; // the host keeps PageDown for itself
    });
    QObject::connect(&g, &BxDbGrid::MSFlexGridKeyPress,
                     [&](int& c) { vistos << QStringLiteral("KeyPress %1").arg(c); });
    QObject::connect(&g, &BxDbGrid::MSFlexGridKeyUp,
                     [&](int& c, int&) { vistos << QStringLiteral("KeyUp %1").arg(c); });
    QObject::connect(&g, &BxDbGrid::MSFlexGridLeaveCell, [&] { vistos << QStringLiteral("LeaveCell"); });
    QObject::connect(&g, &BxDbGrid::MsFlexGridEnterCell, [&] { vistos << QStringLiteral("EnterCell"); });
    QObject::connect(&g, &BxDbGrid::MSFlexGridMouseDown,
                     [&](int& b, int&, float&, float&) { vistos << QStringLiteral("MouseDown %1").arg(b); });
    t->setFocus();
    t->setCurrentIndex(t->model()->index(0, 1));
    // Drops the events caused by setting the focus and the current cell, so that only the keys
    // below are counted.
    vistos.clear();
    QTest::keyClick(t, Qt::Key_PageDown);
    EXPECT_EQ(g.lblPaginas()->text(), QStringLiteral(" Página 1 de 2"))
        << "the host's 0 stops the page change";
    QTest::keyClick(t, Qt::Key_A);
    QTest::keyClick(t, Qt::Key_Right);
    // PageDown gives KeyDown and KeyUp but no KeyPress, and KeyUp still reports 34 because the
    // host's 0 changed only the KeyDown argument. A gives key code 65 but character 97, a
    // lowercase a. Right changes cell between its KeyDown and KeyUp, leaving the old cell before
    // entering the new one.
    EXPECT_EQ(vistos, (QStringList{"KeyDown 34 0", "KeyUp 34", "KeyDown 65 0", "KeyPress 97", "KeyUp 65",
                                   "KeyDown 39 0", "LeaveCell", "EnterCell", "KeyUp 39"}));
    vistos.clear();
    // The click goes to the viewport, where a Qt table receives the mouse and whose coordinates
    // visualRect() uses. Only the first event is compared, as cell changes may follow it; value(0)
    // gives an empty string if nothing arrived.
    QTest::mouseClick(t->viewport(), Qt::RightButton, {}, t->visualRect(t->model()->index(0, 1)).center());
    EXPECT_EQ(vistos.value(0), QStringLiteral("MouseDown 2"));

    // The edit box: a character the host sets to 0 is not typed.
    QLineEdit* editor = g.txtEdit();
    editor->show();
    editor->setFocus();
    QObject::connect(&g, &BxDbGrid::txtEditKeyPress, [](int& c) {
        if (c == 'x')
            c = 0;
    });
    int clics = 0;
    QObject::connect(&g, &BxDbGrid::txtEditClick, [&] { ++clics; });
    QTest::keyClicks(editor, QStringLiteral("axb"));
    EXPECT_EQ(editor->text(), QStringLiteral("ab"));
    // The counter also covers the typing above, so a total of 1 shows that keys raise no click.
    QTest::mouseClick(editor, Qt::LeftButton);
    EXPECT_EQ(clics, 1);
}

// The marked entry starts with "» " and the other with two spaces, so the mark is part of the
// text. The grid opens set to search all pages; choosing the first entry sets Find to 1 and moves
// the mark.
TEST_F(frmPlanillaDatosTest, ModeMenusMarkTheChosenEntry)
{
    auto v = abrir();
    auto& g = *v->BxDbGrid1();
    auto* buscar = g.findChild<QToolButton*>(QStringLiteral("BUSCAR"));
    ASSERT_NE(buscar, nullptr);
    const auto entradas = buscar->menu()->actions();
    ASSERT_EQ(entradas.size(), 2);
    EXPECT_EQ(entradas[0]->text(), QStringLiteral("  Buscar en Página Actual"));
    EXPECT_EQ(entradas[1]->text(), QStringLiteral("» Buscar en todas las Páginas"));
    entradas[0]->trigger();
    EXPECT_EQ(g.modelo().Find, 1);
    EXPECT_EQ(entradas[0]->text(), QStringLiteral("» Buscar en Página Actual"));
    EXPECT_EQ(entradas[1]->text(), QStringLiteral("  Buscar en todas las Páginas"));
    entradas[0]->trigger(); // the marked entry: nothing changes
    EXPECT_EQ(g.modelo().Find, 1);
}

} // namespace
} // namespace corvina::test

namespace corvina::test {
namespace {

TEST_F(frmPlanillaDatosTest, AmountsShowRegionalAndRightAlignedAndNoTextIsCutWhileThereIsRoom)
{
    // Set before the window loads its rows and in force until the test ends. With it 2200.5 is
    // shown as 2.200,50: a point for thousands, a comma for decimals, always two places.
    Regional::ScopedLocale regional(QLocale(QLocale::Spanish, QLocale::Argentina));
    // Both updates have no WHERE, so row 0 holds the expected values whichever record the order
    // puts there.
    m_base.connection().executeNative(QStringLiteral("UPDATE V_AV_AzeciosProvHis SET PrecioProv = 2200.5"));
    m_base.connection().executeNative(
        QStringLiteral("UPDATE V_MA_ARTICULOS SET DESCRIPCION = 'LLAVE FRANCESA 10 PULGADAS CROMADA'"));
    auto v = abrir();
    auto& g = *v->BxDbGrid1();
    QTableView* tabla = g.MsFlexGrid();
    const int precio = g.modelo().IndexColGrid(QStringLiteral("PrecioProv"));
    ASSERT_GT(precio, 0);
    const QModelIndex celda = tabla->model()->index(0, precio);
    EXPECT_EQ(celda.data().toString(), QStringLiteral("2.200,50"));
    // Tested as a bit, since the alignment may also carry a vertical flag.
    EXPECT_TRUE(celda.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    const int descripcion = g.modelo().IndexColGrid(QStringLiteral("DESCRIPCION"));
    ASSERT_GT(descripcion, 0);
    const QString texto = tabla->model()->index(0, descripcion).data().toString();
    // The width is measured in the table's own font, and the column must hold the whole
    // description.
    EXPECT_GE(tabla->columnWidth(descripcion), tabla->fontMetrics().horizontalAdvance(texto))
        << texto.toStdString();
}

} // namespace
} // namespace corvina::test

namespace corvina::test {
namespace {

// Kept larger than this screen (a larger screen's size, or one the frame made grow): the data sheet
// opens with its whole frame on the screen, fitted as it shows and again once a window manager has
// framed it, so that its last line is in sight. On a real display (CORVINA_CAPTURA) the screen as
// the user sees it.
TEST_F(frmPlanillaDatosTest, AKeptSizeLargerThanTheScreenOpensWithItsWholeFrameOnIt)
{
    // The available area leaves out panels and docks, so it can be smaller than the screen itself.
    const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
    {
        auto v = abrir();
        QApplication::processEvents();
        v->resize(pantalla.width() + 300, pantalla.height() + 200);
        v->move(pantalla.left() + 40, pantalla.top() + 30);
        v->accept(); // keeps its place and size
    }
    auto v = abrir();
    // A window manager frames it within moments (none running: its frame is none).
    QWindow* ventana = v->windowHandle();
    ASSERT_NE(ventana, nullptr);
    // The result is ignored on purpose: with no window manager the margins stay null and the wait
    // just runs its two seconds.
    waitUntil(
        [&] {
            QApplication::processEvents();
            return !ventana->frameMargins().isNull();
        },
        2000);
    // Time for the second fit, which comes after the frame is known.
    QTest::qWait(600);
    EXPECT_TRUE(pantalla.contains(v->frameGeometry()))
        << v->frameGeometry().x() << "," << v->frameGeometry().y() << " " << v->frameGeometry().width() << "x"
        << v->frameGeometry().height() << " on " << pantalla.width() << "x" << pantalla.height();
    // The lower bound keeps the fit from passing by shrinking the window far too much: up to 50
    // pixels of width may be lost.
    EXPECT_GE(v->frameGeometry().width(), pantalla.width() - 50) << "it was made smaller than the screen";
    if (QGuiApplication::platformName() == QLatin1String("xcb") &&
        !qEnvironmentVariableIsEmpty("CORVINA_CAPTURA"))
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            qEnvironmentVariable("CORVINA_CAPTURA") + QStringLiteral("/planilla_ajustada_a_la_pantalla.png"));
}

} // namespace
} // namespace corvina::test

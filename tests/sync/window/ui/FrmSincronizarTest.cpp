/*
 * Drives the price synchronisation window as a user would, by mouse, keys and direct calls to its
 * handlers, and checks its labels, its items and the rows left in the test database. The fixture
 * stores two lists, builds the window on top of them and records each data-sheet window it asks
 * for. Dialogs are scripted: an answer is queued before the action that asks for it, and tests
 * then check that the queue is empty or read the prompts that were shown. File openers and lookup
 * presenters are swapped for small doubles while a step runs.
 */
#include "sync/window/ui/FrmSincronizar.h"
#include "common/ui/Tema.h"
#include "masterdata/ConsultaLista.h"
#include "platform/ado/Recordset.h"
#include "platform/system/DesktopOpener.h"
#include "support/FailingDesktopOpener.h"
#include "support/RecordingDesktopOpener.h"
#include "support/XlsReaderStandIn.h"
#include "support/XlsWorkbook.h"
#include "sync/run/PlanillaPrueba.h"
#include "sync/window/BaseVentana.h"
#include "sync/window/ListasVentana.h"
#include "sync/window/RegistroLista.h"

#include "controls/ui/VozuDiv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace corvina::test {
namespace {

using sync::FrmSincronizar;
using sync::RegistroLista;

// The window sits behind a pointer because its life has to fit inside that of the base fixture: it
// is built after the lists are stored and destroyed before the base tears down.
class FrmSincronizarTest : public BaseVentanaTest {
protected:
    // The order matters: the file and the list rows must exist before Form_Load reads them, and
    // the hook must be in place before the window can use it. A fatal failure here makes the test
    // framework skip the test body.
    void SetUp() override
    {
        BaseVentanaTest::SetUp();
        archivo = carpetaDatos.filePath(QStringLiteral("ferreteria.xls"));
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte is enough: the tests that use this file as it stands need it to exist, not to
        // be a readable workbook. Those that import rows write their own files.
        f.write("x");
        f.close();
        // Both lists carry the same date of 2001. This one has a file written just now and is
        // expected as pending; the next one points to a path that does not exist and is expected
        // as up to date.
        lista(QStringLiteral("Ferreteria"), archivo, QStringLiteral("2001-01-01 10:00:00"),
              QStringLiteral("211000002"));
        lista(QStringLiteral("Al dia"), QStringLiteral("/no/existe.xls"),
              QStringLiteral("2001-01-01 10:00:00"));
        ventana = std::make_unique<FrmSincronizar>();
        // Replaces the opening of a real data-sheet window. The status bar is read inside the call
        // because its message is expected to be gone once the call returns.
        ventana->abrirPlanilla = [this](const QString& sql, const QString& clave) {
            planillas.push_back(clave + QLatin1Char('|') + sql);
            barraConPlanilla = ventana->sbStatusBar->currentMessage();
        };
        ventana->Form_Load();
        // The window is really shown and its events run, since later checks use isVisible and send
        // mouse clicks to positions that depend on the layout.
        ventana->show();
        QApplication::processEvents();
    }
    QStringList planillas;    // "key|statement" of each data-sheet window opened
    QString barraConPlanilla; // the status bar's message while the last one was open
    // Clicks the side bar's item of a key with the mouse, on the editor's tab where the bar is.
    void pulsar(const char* clave)
    {
        // The bar's tab must be current and laid out before the centre of an item is asked for, or
        // the click could land somewhere else.
        ventana->SSTab1->setCurrentIndex(1);
        QApplication::processEvents();
        const QPoint centro = ventana->VozuDiv1->CentroItem(QString::fromLatin1(clave));
        // A null point means there is no place to click for this key. The assertion leaves this
        // helper but not the calling test, so the key is printed to tell which click failed.
        ASSERT_FALSE(centro.isNull()) << clave;
        QTest::mouseClick(ventana->VozuDiv1, Qt::LeftButton, Qt::NoModifier, centro);
    }
    void TearDown() override
    {
        // The window goes first, so that nothing of it is left when the base fixture takes down
        // what it set up.
        ventana.reset();
        BaseVentanaTest::TearDown();
    }
    // Matches the whole name in column 0 and gives the first hit, or null if there is none. Most
    // callers use the result without checking it, so the name must exist. The item is looked up
    // again at each use because the rows may be rebuilt when the lists are reloaded.
    QTreeWidgetItem* fila(const QString& nombre)
    {
        const auto encontrados = ventana->LvwDiario->findItems(nombre, Qt::MatchExactly, 0);
        return encontrados.isEmpty() ? nullptr : encontrados.front();
    }

    // Runs the default list from the panel over `libro`, its sheet chosen there (the list names
    // none), with new articles allowed.
    void correrListaDefault(const QString& libro)
    {
        class Abridor : public DesktopOpener {
        public:
            // Reports success without starting a program, so a report opened by the run does not
            // reach the desktop.
            bool open(const QString&) override { return true; }
        };
        // The setter hands back the opener that was in place, which is kept to be put back after
        // the run.
        const auto previo = setDesktopOpener(std::make_shared<Abridor>());
        base.exec(QStringLiteral("UPDATE V_TA_TREVALO SET Hoja = NULL WHERE Proveedor = 'Lista Default'"));
        // The tick and the selection are separate: the tick decides which lists run, while the
        // current item and the click decide which list the panel edits. ItemClick is called by
        // hand because setting the current item in code does not send a click.
        fila(QStringLiteral("Lista Default"))->setCheckState(0, Qt::Checked);
        ventana->LvwDiario->setCurrentItem(fila(QStringLiteral("Lista Default")));
        ventana->LvwDiario_ItemClick(fila(QStringLiteral("Lista Default")));
        // The answer has to be queued before the handler runs, since the dialog is asked for
        // inside that call.
        dialogos->expectOpenFile(libro, QStringLiteral("Seleccion del Archivo "));
        ventana->lblCambiarDirectorio_Click();
        // The sheet is offered with a trailing "$", so Hoja1 appears as "Hoja1$". Position 0 also
        // proves it is the first entry; findText would give -1 if it were absent.
        ASSERT_EQ(ventana->cmbHojas->findText(QStringLiteral("Hoja1$")), 0);
        ventana->cmbHojas->setCurrentIndex(0);
        ventana->chkAltas->setChecked(false); // the list blocks new articles until then
        // The run ends before click() returns, which is why callers can check the database
        // straight after this helper.
        ventana->CmdIniciar->click();
        setDesktopOpener(previo);
    }

    // Path of the file that exists, stored with "Ferreteria". Other tests also give it to "Al
    // dia", whose own path leads nowhere.
    QString archivo;
    std::unique_ptr<FrmSincronizar> ventana;
};

TEST_F(FrmSincronizarTest, StartUpShowsEveryListWithItsIconAndNoTickAndCreatesTheDefaultListOnce)
{
    EXPECT_EQ(ventana->windowTitle(), QStringLiteral("Sincronizacion de Precios"));
    EXPECT_EQ(ventana->LvwDiario->topLevelItemCount(), 4); // two lists, the demo list and "Lista Default"
    ASSERT_TRUE(fila(QStringLiteral("Lista Default")));
    // The icon's number is kept in the item's user data, so it can be compared without looking at
    // a picture.
    EXPECT_EQ(fila(QStringLiteral("Ferreteria"))->data(0, Qt::UserRole).toInt(), sync::IconoPendiente);
    EXPECT_EQ(fila(QStringLiteral("Al dia"))->data(0, Qt::UserRole).toInt(), sync::IconoAlDia);
    for (int i = 0; i < ventana->LvwDiario->topLevelItemCount(); ++i)
        EXPECT_EQ(ventana->LvwDiario->topLevelItem(i)->checkState(0), Qt::Unchecked);
    // A second window loads over the same database, where the first one has already stored "Lista
    // Default". The count must stay at 1, which shows that start-up looks for the row before
    // adding it.
    FrmSincronizar segunda;
    segunda.Form_Load();
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TREVALO"), QStringLiteral("Proveedor = 'Lista Default'")), 1);
    EXPECT_EQ(ventana->lblTitulo->text(), QStringLiteral("Seleccione una lista"));
    EXPECT_FALSE(ventana->lblMensaje->isVisible());
    // The assistant item starts disabled; the side bar test expects it enabled once editing is on.
    EXPECT_FALSE(ventana->VozuDiv1->modelo().ItemEnabled(QStringLiteral("PROCESARIA")));
}

TEST_F(FrmSincronizarTest, ClickingAListFillsThePanel)
{
    ventana->LvwDiario_ItemClick(fila(QStringLiteral("Ferreteria")));
    EXPECT_EQ(ventana->lblTitulo->text(), QStringLiteral("Ferreteria"));
    EXPECT_EQ(ventana->lblDirectorio->text(), archivo);
    EXPECT_EQ(ventana->lblMensaje->text(), QStringLiteral("ARCHIVO CORRECTO"));
    EXPECT_EQ(ventana->lblMensaje->palette().color(QPalette::Window), QColor(0x80, 0xFF, 0x80));
    // Box 11 holds the supplier account, here the one SetUp stored with this list.
    EXPECT_EQ(ventana->textoCampo(11), QStringLiteral("211000002"));
    EXPECT_FALSE(ventana->Label13->text().isEmpty()); // the supplier's name
    // This text is kept for the default list, so it must be empty here and filled after the next
    // click.
    EXPECT_TRUE(ventana->lblDatos->text().isEmpty());

    ventana->LvwDiario_ItemClick(fila(QStringLiteral("Lista Default")));
    EXPECT_EQ(ventana->lblMensaje->text(), QStringLiteral("EL ARCHIVO NO EXISTE"));
    EXPECT_EQ(ventana->lblMensaje->palette().color(QPalette::Window), QColor(0xFF, 0, 0));
    EXPECT_TRUE(
        ventana->lblDatos->text().startsWith(QStringLiteral("Esta es la Lista Default del sistema.")));
    // Ticked means that new articles are blocked; correrListaDefault clears it before its run for
    // that reason.
    EXPECT_TRUE(ventana->chkAltas->isChecked());
    // No sheet is offered while the file is missing. The combo fills once a workbook has been
    // chosen, as correrListaDefault relies on.
    EXPECT_EQ(ventana->cmbHojas->count(), 0);
}

TEST_F(FrmSincronizarTest, MarkTicksOnlyPendingListsAndUnmarkClearsAll)
{
    // Ticked beforehand on purpose: "Marcar" must set the state of each list anew and clear this
    // one, not just add ticks to the pending ones.
    fila(QStringLiteral("Al dia"))->setCheckState(0, Qt::Checked);
    ventana->TBarTareas_ButtonClick(QStringLiteral("Marcar"));
    EXPECT_EQ(fila(QStringLiteral("Ferreteria"))->checkState(0), Qt::Checked);
    EXPECT_EQ(fila(QStringLiteral("Lista Default"))->checkState(0), Qt::Checked); // never run
    EXPECT_EQ(fila(QStringLiteral("Al dia"))->checkState(0), Qt::Unchecked);
    ventana->TBarTareas_ButtonClick(QStringLiteral("Desmarcar"));
    EXPECT_EQ(fila(QStringLiteral("Ferreteria"))->checkState(0), Qt::Unchecked);
}

TEST_F(FrmSincronizarTest, ToolbarCommandsNeedingASelectedListSaySoWithoutOne)
{
    // SetUp selects no list, so each command has to stop at the message. Without that stop,
    // "BorrarLista" would go on to ask for confirmation, which is not queued here.
    for (const char* clave : {"AbrirLista", "VerHistorialLista", "BorrarLista"}) {
        dialogos->expectMessage(AnswerOK, QStringLiteral("Debe seleccionar una lista"));
        ventana->TBarTareas_ButtonClick(QString::fromLatin1(clave));
    }
}

TEST_F(FrmSincronizarTest, FunctionKeysActOnlyThroughEnabledItems)
{
    // Browsing: F2 (save) does nothing; F3 starts a new list on the editor's tab.
    EXPECT_FALSE(ventana->KeyAnalisis(Qt::Key_F2));
    // KeyAnalisis tells whether the key was acted on, so false here means that it was left alone.
    EXPECT_FALSE(ventana->KeyAnalisis(Qt::Key_F6)); // the sheet item is not shown
    // The report item is shown: its key reaches the window, which has no report command.
    EXPECT_TRUE(ventana->KeyAnalisis(Qt::Key_F4));
    EXPECT_EQ(ventana->SSTab1->currentIndex(), 0);
    QTest::keyClick(ventana.get(), Qt::Key_F3);
    EXPECT_TRUE(ventana->registro().mAgregando);
    EXPECT_EQ(ventana->SSTab1->currentIndex(), 1);
    EXPECT_TRUE(ventana->campo(0)->isEnabled());
    // A new list starts with box 0 open and box 1 still closed. The tests call
    // HabilitarEdicion(true) themselves to reach the full editing state without filling in that
    // first box.
    EXPECT_FALSE(ventana->campo(1)->isEnabled());
    // Editing: F3 is disabled and Esc cancels instead of closing.
    ventana->HabilitarEdicion(true);
    EXPECT_FALSE(ventana->KeyAnalisis(Qt::Key_F3));
    QTest::keyClick(ventana.get(), Qt::Key_Escape);
    EXPECT_FALSE(ventana->registro().mAgregando);
    EXPECT_TRUE(ventana->isVisible());
    // Browsing: Esc closes the window.
    QTest::keyClick(ventana.get(), Qt::Key_Escape);
    EXPECT_FALSE(ventana->isVisible());
}

TEST_F(FrmSincronizarTest, SideBarShowsTheWindowsItemsAndRunsEveryCommandByMouse)
{
    // A reference, not a copy: the later ItemEnabled checks read the bar's state as it is after
    // each click.
    VozuDivModelo& barra = ventana->VozuDiv1->modelo();
    QStringList mostrados;
    for (int i = 0; i < barra.ItemCount(); ++i)
        if (barra.Item(i).Visible)
            mostrados << barra.Item(i).Caption;
    // The comparison covers the captions and their order, with hidden items left out, so showing,
    // hiding or moving an item means changing this list too.
    EXPECT_EQ(mostrados,
              (QStringList{"Nuevo", "Borrar", "Reporte", "Consultar", "Cancelar", "Grabar", "Cerrar", "IA"}));
    EXPECT_EQ(barra.Item(barra.FindItem(QStringLiteral("PROCESARIA"))).ToolTip,
              QStringLiteral("Abrir asistente para escribir el prompt"));
    EXPECT_FALSE(ventana->VozuDiv1->disposicion().EnFila);
    // The window's theme gave the bar its style.
    EXPECT_EQ(barra.Estilo(), EstiloBarraSegunTema(TemaActual()));

    // Browsing: Save, Delete and Cancel are disabled and a click on them does nothing.
    pulsar("GRABAR");
    pulsar("BORRAR");
    EXPECT_FALSE(ventana->registro().mAgregando);
    pulsar("NUEVO");
    EXPECT_TRUE(ventana->registro().mAgregando);
    EXPECT_EQ(ventana->SSTab1->currentIndex(), 1);
    // Turns on the editing state, in which "Nuevo" is disabled and "Borrar" can be clicked.
    ventana->HabilitarEdicion(true);
    EXPECT_FALSE(barra.ItemEnabled(QStringLiteral("NUEVO")));
    EXPECT_TRUE(barra.ItemEnabled(QStringLiteral("PROCESARIA")));
    // Answering no keeps the record in editing, so the lookup and cancel steps below still have
    // something to work on.
    dialogos->expectMessage(AnswerNo, QStringLiteral("Confirma la baja de este registro?"));
    pulsar("BORRAR");
    EXPECT_FALSE(ventana->registro().mBorrando);
    // The lookup item looks up the focused field: the supplier account takes the first row.
    class Primera : public PresentadorConsulta {
    public:
        void mostrarLista(ConsultaLista& l) override
        {
            l.setFilaActual(0);
            l.Aceptar();
        }
        // The interface asks for this method, but the lookup in this test is shown as a list, so
        // there is nothing to do here.
        void mostrarArbol(ConsultaArbol&) override {}
    };
    const auto previo = setPresentadorConsulta(std::make_shared<Primera>());
    // Focus comes before the click because the lookup works on the focused box, and its item has
    // to be enabled by then.
    ventana->campo(RegistroLista::CuentaProveedor)->setFocus();
    EXPECT_TRUE(barra.ItemEnabled(QStringLiteral("CONSULTAR")));
    pulsar("CONSULTAR");
    setPresentadorConsulta(previo);
    EXPECT_FALSE(ventana->textoCampo(RegistroLista::CuentaProveedor).trimmed().isEmpty());
    pulsar("CANCELAR");
    EXPECT_FALSE(ventana->registro().mAgregando);
    EXPECT_TRUE(barra.ItemEnabled(QStringLiteral("NUEVO")));
    EXPECT_TRUE(ventana->isVisible());
    pulsar("CERRAR");
    EXPECT_FALSE(ventana->isVisible());
}

TEST_F(FrmSincronizarTest, DeleteAnsweredNoChangesNothing)
{
    // Delete is disabled while browsing, so without this F10 would ask nothing and the queued
    // answer would stay unused.
    ventana->HabilitarEdicion(true);
    dialogos->expectMessage(AnswerNo, QStringLiteral("Confirma la baja de este registro?"));
    QTest::keyClick(ventana.get(), Qt::Key_F10);
    EXPECT_FALSE(ventana->registro().mBorrando);
    // Save still being enabled shows that the window stayed in editing after the refusal.
    EXPECT_TRUE(ventana->VozuDiv1->modelo().ItemEnabled(QStringLiteral("GRABAR")));
}

TEST_F(FrmSincronizarTest, ConsultButtonFillsTheSupplierAccountAndShowsItsName)
{
    class Elegir : public PresentadorConsulta {
    public:
        void mostrarLista(ConsultaLista& l) override
        {
            sentencia = l.sql;
            // Searches the first four columns of each row, so the test does not depend on which of
            // them holds the account. If no cell matches, the current row is left as it was and
            // the account check below decides.
            for (int i = 0; i < l.rowCount(); ++i)
                for (int c = 0; c < 4; ++c)
                    if (l.celda(i, c).trimmed() == QStringLiteral("211000001"))
                        l.setFilaActual(i);
            l.Aceptar();
        }
        QString sentencia;
        void mostrarArbol(ConsultaArbol&) override {}
    };
    const auto previo = setPresentadorConsulta(std::make_shared<Elegir>());
    // Starts from the account 211000002, so that finding 211000001 afterwards can only come from
    // the lookup.
    ventana->LvwDiario_ItemClick(fila(QStringLiteral("Ferreteria")));
    ventana->cmdCons->click();
    setPresentadorConsulta(previo);
    EXPECT_EQ(ventana->textoCampo(11), QStringLiteral("211000001"));
    // The expected name is read from the suppliers view by account, which keeps the test free of a
    // fixed name.
    EXPECT_EQ(ventana->Label13->text(),
              gDB().DatosTabla(QStringLiteral("VT_PROVEEDORES"), QStringLiteral("211000001"),
                               QStringLiteral("razon_social")));
}

TEST_F(FrmSincronizarTest, DeletingTheArticlesOfTheSelectedListShowsProgressAndEndsEmpty)
{
    ventana->LvwDiario->setCurrentItem(fila(QStringLiteral("Ferreteria")));
    // The delete asks for confirmation twice, and both answers must be yes for it to go on.
    dialogos->expectMessage(AnswerYes).expectMessage(AnswerYes);
    ventana->TBarTareas_ButtonClick(QStringLiteral("BorrarLista"));
    // The articles are matched by supplier account, the one SetUp gave to "Ferreteria".
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("CUENTAPROVEEDOR = '211000002'")),
              0);
    EXPECT_TRUE(ventana->lblDetalle->text().isEmpty());
}

TEST_F(FrmSincronizarTest, ADeleteTheDatabaseRefusesSaysInSpanishWhichArticleFailedAndWhy)
{
    // Counted beforehand because each article whose delete fails brings a message of its own, so
    // the number of answers to queue depends on it.
    const long articulos =
        base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("CUENTAPROVEEDOR = '211000002'"));
    // With no articles the loops below would check nothing and the test would pass without a
    // single failed delete.
    ASSERT_GT(articulos, 0);
    // A table the delete goes through is not there (an older database of the family).
    base.execNative(QStringLiteral("ALTER TABLE S_TA_EQUIV RENAME TO S_TA_EQUIV_ANTERIOR"));
    ventana->LvwDiario->setCurrentItem(fila(QStringLiteral("Ferreteria")));
    dialogos->expectMessage(AnswerYes).expectMessage(AnswerYes);
    for (long i = 0; i < articulos; ++i)
        dialogos->expectMessage(AnswerOK);
    ventana->TBarTareas_ButtonClick(QStringLiteral("BorrarLista"));
    EXPECT_EQ(dialogos->pending(), 0u);
    // Two confirmations plus one message for each article: with 3 articles there are 5 prompts,
    // and those at positions 2 to 4 are the failures read below.
    ASSERT_EQ(dialogos->prompts().size(), static_cast<std::size_t>(articulos) + 2);
    for (std::size_t i = 2; i < dialogos->prompts().size(); ++i) {
        const QString& texto = dialogos->prompts()[i].text;
        EXPECT_TRUE(
            texto.startsWith(QStringLiteral("No se pudo borrar el articulo ")) &&
            texto.contains(QStringLiteral(": la instrucción nombra una tabla o vista que no existe en la "
                                          "base de datos.\nDetalle: Invalid object name")))
            << texto.toStdString();
    }
    // Nothing was deleted: each article's delete is one transaction.
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("CUENTAPROVEEDOR = '211000002'")),
              articulos);
}

TEST_F(FrmSincronizarTest, ChangingTheSourceFileStoresItAndOpenShowsIt)
{
    class Abridor : public DesktopOpener {
    public:
        QStringList abiertos;
        bool open(const QString& f) override
        {
            abiertos << f;
            return true;
        }
    };
    // Kept under its own type as well as handed over, so that its record can still be read after
    // the previous opener is back.
    auto abridor = std::make_shared<Abridor>();
    const auto previo = setDesktopOpener(abridor);
    ventana->LvwDiario->setCurrentItem(fila(QStringLiteral("Al dia")));
    ventana->LvwDiario_ItemClick(fila(QStringLiteral("Al dia")));
    EXPECT_EQ(ventana->lblMensaje->text(), QStringLiteral("EL ARCHIVO NO EXISTE"));
    dialogos->expectOpenFile(archivo, QStringLiteral("Seleccion del Archivo "));
    ventana->lblCambiarDirectorio_Click();
    EXPECT_EQ(ventana->lblDirectorio->text(), archivo);
    EXPECT_EQ(ventana->lblMensaje->text(), QStringLiteral("ARCHIVO CORRECTO"));
    // Both markers are replaced by the path, and the extra "%" stays as the LIKE wildcard: for
    // /d/a.xls the condition reads odbc LIKE '%/d/a.xls'. It checks that the stored connection
    // ends in the new path too, not just the Tabla column.
    EXPECT_EQ(
        base.count(QStringLiteral("V_TA_TREVALO"),
                   QStringLiteral("Proveedor = 'Al dia' AND Tabla = '%1' AND odbc LIKE '%%1'").arg(archivo)),
        1);
    // Opens the path shown in the panel, which is already the new one.
    ventana->lblAbrir_Click();
    // The list of lists keeps the old path until it is read again.
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se ha encontrado el archivo"));
    ventana->TBarTareas_ButtonClick(QStringLiteral("AbrirLista"));
    setDesktopOpener(previo);
    // One entry, not two: the toolbar command still had the missing path and stopped at its
    // message before reaching the opener.
    EXPECT_EQ(abridor->abiertos, QStringList{archivo});
}

TEST_F(FrmSincronizarTest, OpeningAListsFileThatNothingOpensSaysWhereTheFileIs)
{
    QFile f(archivo);
    // SetUp has already written this file, so the block is a fallback for when it is not there.
    if (!f.exists()) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("CODIGO;PRECIO\r\n");
        f.close();
    }
    // Declaring it is enough; it is not passed to any call, and it must live until the last
    // opening of the test.
    FailingDesktopOpener sinPrograma;
    ventana->LvwDiario->setCurrentItem(fila(QStringLiteral("Al dia")));
    ventana->LvwDiario_ItemClick(fila(QStringLiteral("Al dia")));
    dialogos->expectOpenFile(archivo, QStringLiteral("Seleccion del Archivo "));
    ventana->lblCambiarDirectorio_Click();
    // A list whose file's folder is gone: the user's documents.
    EXPECT_EQ(dialogos->prompts().back().defaultText,
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialogos->expectMessage(
        AnswerOK,
        QStringLiteral("El archivo no se pudo abrir: no hay un programa para abrirlo. Esta en:\n") + archivo);
    ventana->lblAbrir_Click();
    // An empty queue proves that the message was really shown, not just expected.
    EXPECT_EQ(dialogos->pending(), 0u);
    EXPECT_EQ(dialogos->prompts().back().text,
              QStringLiteral("El archivo no se pudo abrir: no hay un programa para abrirlo. Esta en:\n") +
                  archivo);
    // "Cambiar" starts in the folder of the list's file.
    dialogos->expectOpenFile(QString(), QStringLiteral("Seleccion del Archivo "));
    // The dialog gets an empty path back because this step is about the folder it starts in.
    ventana->lblCambiarDirectorio_Click();
    // The file lies directly in carpetaDatos, so the dialog starts there now that the list has a
    // path that exists.
    EXPECT_EQ(dialogos->prompts().back().defaultText, carpetaDatos.path());
}

TEST_F(FrmSincronizarTest, RunOfTheDefaultListBuildsItsStatementFromTheSheetChosenInThePanel)
{
    const QString libro = carpetaDatos.filePath(QStringLiteral("proveedor.xlsx"));
    // The headings are not the ART_ names the import uses, so the run has to pair them up itself.
    // The single row has a code, a text and a numeric price.
    escribirXlsx(libro,
                 {{QStringLiteral("Codigo"), QStringLiteral("Detalle"), QStringLiteral("Costo")},
                  {QStringLiteral("N-9"), QStringLiteral("Nuevo de la planilla"), QStringLiteral("12")}});
    correrListaDefault(libro);
    // The statement is compared letter by letter, spaces included. The doubled quotes are SQL's
    // way to write one quote inside a literal, so the stored text has 'Lista Default' as a
    // constant for the presentation, which the sheet has no column for.
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TREVALO"),
                         QStringLiteral(
                             "Proveedor = 'Lista Default' AND Hoja = 'Hoja1$' AND Sentencia = 'SELECT "
                             "[Codigo] as ART_CODIGOPROV,   [Detalle] as ART_DESCRIPCION, ''Lista "
                             "Default'' as ART_PRESENTACION,   [Costo] as ART_PRECIOPROV from [Hoja1$]'")),
              1);
    // The article itself shows that the stored statement was also run and not merely saved.
    EXPECT_EQ(
        base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("DESCRIPCION = 'Nuevo de la planilla'")),
        1);
}

// The default list's preparation reads the sheet's header and the run its rows, from one reading of
// the workbook by the reader process.
TEST_F(FrmSincronizarTest, RunOfTheDefaultListReadsItsWorkbookOnce)
{
    const QString libro = carpetaDatos.filePath(QStringLiteral("proveedor.xls"));
    {
        // The inner block closes the file, so its content is all on disk before the window reads
        // it.
        QFile f(libro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xls::workbookFile({xls::priceList(QStringLiteral("Hoja1"), 5, QStringLiteral("D"))}));
    }
    // Created before the helper is called, so the count covers choosing the file and filling the
    // sheet combo as well as the run itself.
    const XlsReaderStandIn contado(XlsReaderStandIn::real());
    correrListaDefault(libro);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("CODIGOARTPROVEEDOR LIKE 'D-%'")),
              5);
    EXPECT_EQ(contado.readings(), 1);
}

// A list saved without its statement cannot start: the run says only why. It shows no counters
// or minutes of a run and opens no report; with a list before it that ran, what shows is that
// list's run and its report.
TEST_F(FrmSincronizarTest, AListThatCannotStartShowsNoCountersMinutesOrReportOfARun)
{
    const RecordingDesktopOpener abridor;
    const QString carpeta = carpetaDatos.filePath(QStringLiteral("origenes"));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    // The folder serves as the database of the connection and the file name as its table, hence
    // [precios.csv] in the statement.
    escribirCsv(carpeta + QStringLiteral("/precios.csv"),
                {{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO")},
                 {QStringLiteral("SV-1"), QStringLiteral("Articulo sin sentencia"), QStringLiteral("12")}});
    // The statement goes in without quotes around its marker, so the caller passes either a quoted
    // literal or the bare word NULL. One arg() call fills the four markers together, so a "%"
    // inside a value is not taken for another marker.
    const auto agregar = [&](const QString& nombre, const QString& sentencia) {
        base.exec(
            QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, Lista, Tabla, Hoja, "
                           "SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, "
                           "CamposClave, PreProcesoGeneraArchivo) VALUES ('%1', '%2', %3, '  10', '%4', "
                           "'precios.csv', 0, 0, 1, 0, 0, '', 0)")
                .arg(nombre, conexionCsv(carpeta), sentencia, carpeta + QStringLiteral("/precios.csv")));
    };
    agregar(QStringLiteral("AConSentencia"),
            QStringLiteral("'Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] "
                           "as ART_PRECIOPROV from [precios.csv]'"));
    agregar(QStringLiteral("BSinSentencia"), QStringLiteral("NULL"));
    // The rows are stored after Form_Load has run, so the window must be refreshed before fila can
    // find them. Each use includes the list with no statement, and so one message is queued per
    // run.
    const auto correr = [&](const QStringList& listas) {
        ventana->InicializarFormulario();
        for (const QString& nombre : listas) {
            ASSERT_NE(fila(nombre), nullptr) << nombre.toStdString();
            fila(nombre)->setCheckState(0, Qt::Checked);
        }
        dialogos->expectMessage(AnswerOK, QStringLiteral("la sentencia esta vacia"));
        ventana->CmdIniciar->click();
    };

    correr({QStringLiteral("BSinSentencia")});
    EXPECT_EQ(ventana->lblContadores->text(), QString());
    EXPECT_EQ(ventana->lblDetalle->text(), QString());
    EXPECT_TRUE(abridor.opened().isEmpty()) << abridor.opened().join(u' ').toStdString();
    // The CSV has a valid row, but the list that would import it was not ticked, so the article
    // must still be missing. The second run depends on this to count it as new.
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("CODIGOARTPROVEEDOR = 'SV-1'")), 0);

    correr({QStringLiteral("AConSentencia"), QStringLiteral("BSinSentencia")});
    // The file has one data row, SV-1, not yet in the database: one row read and one article
    // added. The counters survive the failed start of the list that follows.
    EXPECT_TRUE(ventana->lblContadores->text().startsWith(QStringLiteral("Leidos: 1   Altas: 1")))
        << ventana->lblContadores->text().toStdString();
    // The list that ran rejected no row: it has no report to show.
    EXPECT_TRUE(abridor.opened().isEmpty()) << abridor.opened().join(u' ').toStdString();
}

// A run opens the report of each list that rejected rows, once, as the list ends; the end of the
// run opens none again, and a run that rejected nothing opens none.
TEST_F(FrmSincronizarTest, EachReportOfRejectedRowsOpensOnceAndARunWithoutOneOpensNone)
{
    const RecordingDesktopOpener abridor;
    const QString carpeta = carpetaDatos.filePath(QStringLiteral("origenes"));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    // Here the statement is built in: the file name fills both the [table] and the Hoja column,
    // since its marker appears twice.
    const auto agregar = [&](const QString& nombre, const QString& archivo,
                             const std::vector<QStringList>& filas) {
        // The function is called on the spot to put the heading row in front of the given rows, so
        // that callers list just the data.
        escribirCsv(carpeta + QLatin1Char('/') + archivo, [&] {
            std::vector<QStringList> todas{
                {QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO")}};
            todas.insert(todas.end(), filas.begin(), filas.end());
            return todas;
        }());
        base.exec(
            QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, Lista, Tabla, Hoja, "
                           "SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, "
                           "CamposClave, PreProcesoGeneraArchivo) VALUES ('%1', '%2', 'Select [CODIGO] as "
                           "ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV "
                           "from [%3]', '  10', '%4', '%3', 0, 0, 1, 0, 0, '', 0)")
                .arg(nombre, conexionCsv(carpeta), archivo, carpeta + QLatin1Char('/') + archivo));
    };
    // The second row has a word where the price should be, so it is the one rejected; the first is
    // good. That gives this list a report.
    agregar(QStringLiteral("AConRechazos"), QStringLiteral("rechazos.csv"),
            {{QStringLiteral("RE-1"), QStringLiteral("Articulo bueno"), QStringLiteral("12")},
             {QStringLiteral("RE-2"), QStringLiteral("Articulo sin precio"), QStringLiteral("consultar")}});
    agregar(QStringLiteral("BSinRechazos"), QStringLiteral("buenos.csv"),
            {{QStringLiteral("BU-1"), QStringLiteral("Otro articulo"), QStringLiteral("15")}});
    const auto correr = [&](const QStringList& listas) {
        // The refresh must also drop the ticks of the run before. Were AConRechazos still ticked
        // in the second run, its report would open again and the final count would be 2.
        ventana->InicializarFormulario();
        ventana->CargarLst();
        for (const QString& nombre : listas) {
            ASSERT_NE(fila(nombre), nullptr) << nombre.toStdString();
            fila(nombre)->setCheckState(0, Qt::Checked);
        }
        ventana->CmdIniciar->click();
        EXPECT_EQ(dialogos->pending(), 0u);
    };

    correr({QStringLiteral("AConRechazos"), QStringLiteral("BSinRechazos")});
    // The second list must still be imported after one that rejected a row.
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("CODIGOARTPROVEEDOR = 'BU-1'")), 1);
    ASSERT_EQ(abridor.opened().size(), 1) << abridor.opened().join(u' ').toStdString();
    // The report takes its file name from the list, which tells whose report was opened.
    EXPECT_EQ(QFileInfo(abridor.opened().front()).fileName(), QStringLiteral("AConRechazos.TXT"));
    QFile reporte(abridor.opened().front());
    ASSERT_TRUE(reporte.open(QIODevice::ReadOnly));
    // The report must quote the value that caused the rejection, not just count it.
    EXPECT_TRUE(reporte.readAll().contains("consultar"));

    correr({QStringLiteral("BSinRechazos")});
    // The record adds up over both runs, so a size that stays at 1 means the second run opened
    // nothing.
    EXPECT_EQ(abridor.opened().size(), 1) << abridor.opened().join(u' ').toStdString();
}

TEST_F(FrmSincronizarTest, F5LooksUpByTheTagOfTheFocusedBox)
{
    // Notes each lookup's statement and accepts the first row, so the lookup ends by itself and
    // the number of entries tells whether one was opened.
    class Registrar : public PresentadorConsulta {
    public:
        QStringList sentencias;
        void mostrarLista(ConsultaLista& l) override
        {
            sentencias << l.sql;
            l.setFilaActual(0);
            l.Aceptar();
        }
        void mostrarArbol(ConsultaArbol&) override {}
    };
    auto registrar = std::make_shared<Registrar>();
    const auto previo = setPresentadorConsulta(registrar);
    QTest::keyClick(ventana.get(), Qt::Key_F3);
    ventana->HabilitarEdicion(true);
    struct Caso {
        int caja;
        bool abre;
    };
    // The first two boxes must open no lookup and the last two exactly one each.
    for (const Caso& c : {Caso{RegistroLista::Tabla, false}, Caso{RegistroLista::Lista, false},
                          Caso{RegistroLista::PoliticaPrecios, true}, Caso{RegistroLista::Condicion, true}}) {
        // Cleared on each pass so that the count belongs to the current box alone.
        registrar->sentencias.clear();
        QApplication::setActiveWindow(ventana.get());
        ventana->campo(c.caja)->setFocus();
        // The event is sent by hand as well, because setFocus may deliver none when the platform
        // does not make the window active.
        QFocusEvent foco(QEvent::FocusIn);
        QApplication::sendEvent(ventana->campo(c.caja), &foco);
        ventana->cmdConsultar();
        EXPECT_EQ(registrar->sentencias.size(), c.abre ? 1 : 0) << c.caja;
    }
    setPresentadorConsulta(previo);
}

TEST_F(FrmSincronizarTest, HistoryOfADayAsksTheDateEvenWhenCancelled)
{
    // The answer is read as day, month, year: 05/03/2025 is 5 March and becomes 2025-03-05 in the
    // statement.
    dialogos->expectInput(QStringLiteral("05/03/2025"), QStringLiteral("Ingrese la Fecha buscada"));
    ventana->TBarTareas_ButtonClick(QStringLiteral("VerHistorialFH"));
    EXPECT_TRUE(
        ventana->property("SentenciaHistorial").toString().contains(QStringLiteral("'2025-03-05 00:00:00'")));
    // The day's changes open in the data-sheet window, keyed by article.
    ASSERT_EQ(planillas.size(), 1u);
    EXPECT_TRUE(planillas[0].startsWith(QStringLiteral("IDArticulo|SELECT  * from Vt_CambiosPreciosProv")))
        << planillas[0].toStdString();
    // The day is in the status bar while the window is open; its panels come back when it closes.
    EXPECT_EQ(barraConPlanilla, QStringLiteral("Cambios de precios: 05/03/2025"));
    EXPECT_TRUE(ventana->sbStatusBar->currentMessage().isEmpty());
    // No value stands for a cancelled question. The statement is built all the same, with an empty
    // date before the time, which leaves the leading space seen in ' 00:00:00'.
    dialogos->expectInput(std::nullopt);
    ventana->TBarTareas_ButtonClick(QStringLiteral("VerHistorialFH"));
    const QString cancelada = ventana->property("SentenciaHistorial").toString();
    EXPECT_TRUE(cancelada.contains(QStringLiteral("FechaHora >= ' 00:00:00'")));
    // With changes in the history the time alone is read as the server reads it: a time of
    // 1900-01-01, so the day is empty and no error comes back.
    base.exec(
        QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Transmision, FechaHora, IdArticulo, Tipo, "
                       "PrecioProvAnt, PrecioProv) VALUES (1, '2025-03-05 10:00:00', 'X', 'A', 0, 10)"));
    // Emptied first so that a failure message shows the errors of this statement and none from
    // earlier ones.
    gDB().gCnn.errors().clear();
    ado::Recordset rs;
    // The statement is really run, since text that looks right could still be refused by the
    // database.
    ASSERT_TRUE(rs.open(cancelada, gDB().gCnn)) << gDB().gCnn.errors().descriptions().toStdString();
    EXPECT_TRUE(rs.eof());

    // An answer that is not a date is asked again, in Spanish.
    dialogos->expectInput(QStringLiteral("ayer"))
        .expectMessage(AnswerOK,
                       QStringLiteral("\"ayer\" no es una fecha. Ingrese la fecha como dd/mm/aaaa."))
        .expectInput(QStringLiteral("32/13/2025"))
        .expectMessage(AnswerOK, QStringLiteral("\"32/13/2025\" no es una fecha."))
        .expectInput(QStringLiteral("05/03/2025"));
    // One click goes through the whole queue: a word, its message, a date in the right form with
    // no such day or month, its message, and at last a valid date.
    ventana->TBarTareas_ButtonClick(QStringLiteral("VerHistorialFH"));
    EXPECT_EQ(dialogos->pending(), 0u);
    const QString dia = ventana->property("SentenciaHistorial").toString();
    EXPECT_TRUE(dia.contains(QStringLiteral("'2025-03-05 00:00:00'"))) << dia.toStdString();
    gDB().gCnn.errors().clear();
    ado::Recordset delDia;
    ASSERT_TRUE(delDia.open(dia, gDB().gCnn)) << gDB().gCnn.errors().descriptions().toStdString();
    // The row stored above is at 10:00 that day and must be found, so the statement has to cover
    // the day and not just its midnight.
    EXPECT_FALSE(delDia.eof());
}

TEST_F(FrmSincronizarTest, TheToolbarTheAssistantMenuAndTheButtonsAnswerTheKeyboard)
{
    // With two lists ticked the assistant stops at this message, which makes it a cheap sign that
    // a key reached the command without going through the assistant itself.
    const QString dosMarcadas =
        QStringLiteral("Para usar una configuracion existente, deje marcada una sola lista.\r\n"
                       "Si no marca ninguna, el asistente intentara detectarla.");
    auto marcarDos = [this] {
        fila(QStringLiteral("Ferreteria"))->setCheckState(0, Qt::Checked);
        fila(QStringLiteral("Al dia"))->setCheckState(0, Qt::Checked);
    };
    // Shortcuts and keyboard focus depend on an active window, so its activation is processed
    // before the first key is sent.
    ventana->activateWindow();
    QApplication::processEvents();

    // Alt+A opens the menu command "Asistente".
    marcarDos();
    dialogos->expectMessage(AnswerOK, dosMarcadas);
    QTest::keyClick(ventana.get(), Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(dialogos->pending(), 0u) << "Alt+A did not reach the menu";

    // Tab reaches the toolbar's buttons, and Enter presses the focused one.
    ventana->LvwDiario->setFocus();
    // The action is found by its object name, the same key TBarTareas_ButtonClick takes, and then
    // turned into the button that can hold the focus.
    QWidget* desmarcar = ventana->TBarTareas->widgetForAction(
        ventana->TBarTareas->findChild<QAction*>(QStringLiteral("Desmarcar")));
    ASSERT_NE(desmarcar, nullptr);
    // Each Tab goes to whichever widget has the focus at that moment. The limit of 40 turns a
    // button that cannot be reached into a failure instead of an endless loop.
    for (int i = 0; i < 40 && QApplication::focusWidget() != desmarcar; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), desmarcar) << "Tab never reached the toolbar";
    QTest::keyClick(desmarcar, Qt::Key_Return);
    // Both ticks were set by marcarDos, so finding them cleared proves that Enter ran "Desmarcar".
    // They have to be set again before the assistant button is tried.
    EXPECT_EQ(fila(QStringLiteral("Ferreteria"))->checkState(0), Qt::Unchecked);
    EXPECT_EQ(fila(QStringLiteral("Al dia"))->checkState(0), Qt::Unchecked);

    // Enter on a focused push button presses it.
    marcarDos();
    ventana->cmdAsistenteImportar->setFocus();
    dialogos->expectMessage(AnswerOK, dosMarcadas);
    QTest::keyClick(ventana->cmdAsistenteImportar, Qt::Key_Return);
    EXPECT_EQ(dialogos->pending(), 0u) << "Enter did not press the focused button";
}

} // namespace
} // namespace corvina::test

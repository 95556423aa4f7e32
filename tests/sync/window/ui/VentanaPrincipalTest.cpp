// The main window as a user works it: start-up check, script and task commands, the source's
// connection, tabs, keyboard, the mapping grid's pick list, the preview, the look of disabled
// boxes and focused buttons, Qt's own texts and the window's kept size and position.

#include "common/ui/TemaCaptura.h"
#include "common/ui/TraduccionQt.h"
#include "data/DB_Dll.h"
#include "grid/ui/BxDbGrid.h"
#include "grid/ui/FrmCampos.h"
#include "grid/ui/frmPlanillaDatos.h"
#include "masterdata/ConsultaLista.h"
#include "platform/system/ui/QtDialogs.h"
#include "support/NextModal.h"
#include "support/Waiting.h"
#include "support/XlsReaderStandIn.h"
#include "support/XlsWorkbook.h"
#include "sync/window/ui/FrmSincronizar.h"
#include "sync/window/ui/VentanaAbierta.h"
#include "unattended/LogSincronizacion.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace corvina::test {
namespace {

using sync::FrmSincronizar;
using sync::RegistroLista;

// Takes the place of the pick list a user would see: it counts the request and cancels it at once,
// so a lookup under test ends with nothing chosen and without a window.
class Contar : public PresentadorConsulta {
public:
    int mostradas = 0;
    void mostrarLista(ConsultaLista& l) override
    {
        ++mostradas;
        l.Cancelar();
    }
    // Tree lookups are neither counted nor cancelled, so `mostradas` speaks of plain lists alone.
    void mostrarArbol(ConsultaArbol&) override {}
};

// Runs `accion` on the first visible top-level window of type T as soon as it shows (modal
// windows); at the generous bound the test fails instead of hanging.
template <typename T>
void cuandoAparezca(std::function<void(T&)> accion, std::shared_ptr<QDeadlineTimer> limite = nullptr)
{
    // The first call creates the deadline and each retry hands the same one on. A fresh one per
    // retry would start the bound again every 10 ms and the wait would never end.
    if (!limite)
        limite = std::make_shared<QDeadlineTimer>(kGenerousWaitMs);
    // Arm this before the call that opens the modal window: that call blocks, and its own event
    // loop is what fires the timer. The captures are by value because the arming frame may have
    // returned by then.
    QTimer::singleShot(10, [accion, limite] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<T*>(w); v && v->isVisible()) {
                // The action runs once and polling stops with it, so the action itself has to
                // close the window; otherwise the modal call that opened it does not return.
                accion(*v);
                return;
            }
        if (!limite->hasExpired())
            cuandoAparezca<T>(accion, limite);
        else
            ADD_FAILURE() << "la ventana esperada no se mostro";
    });
}

// Adds to the open-window fixture a counting pick list and helpers that register a text list or
// fill a box as a user would. The window, database, scripted dialogs and data folder come from the
// base fixtures.
class VentanaPrincipalTest : public VentanaAbiertaTest {
protected:
    void SetUp() override
    {
        // Calls the set-up of BaseVentanaTest directly, not that of VentanaAbiertaTest, though the
        // tear-down goes through the latter. Tests call abrir() themselves once their lists, files
        // and expected messages are ready.
        BaseVentanaTest::SetUp();
        // The call returns the presenter that was in force, which TearDown puts back so that the
        // next test does not count into this one.
        previoPresentador = setPresentadorConsulta(contar);
    }
    void TearDown() override
    {
        // The window goes first, while the counting presenter is still installed; only then are
        // the presenter and the base fixture's state undone.
        ventana.reset();
        setPresentadorConsulta(previoPresentador);
        VentanaAbiertaTest::TearDown();
    }

    // A delimited-text list over `archivo` in the data folder, with its rows.
    QString listaTexto(const QString& nombre, const QString& archivo, const QByteArray& contenido)
    {
        const QString ruta = carpetaDatos.filePath(archivo);
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenido);
        f.close();
        // For `uno.csv` the data source is the folder, Tabla the full path, Hoja `uno.csv` and
        // SqlPrevio `SELECT * FROM [uno.csv]`: the text driver treats a folder as the database and
        // a file as a table. One arg() call with all four values fills them in a single pass, so a
        // percent sign inside a path is not taken for a placeholder.
        base.exec(
            QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor, odbc, Tabla, Hoja, CuentaProveedor, "
                           "SqlPrevio) VALUES ('%1', 'Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%2\";"
                           "Extended Properties=\"text;HDR=Yes;FMT=Delimited\"', '%3', '%4', '211000001', "
                           "'SELECT * FROM [%4]')")
                .arg(nombre, carpetaDatos.path(), ruta, archivo));
        return ruta;
    }

    // Focus, text, then Return, in the order a user would cause them. The key goes to the box
    // itself, so the window sees the entry confirmed and not just a changed text.
    void escribirEn(int indice, const QString& texto)
    {
        QWidget* caja = ventana->campo(indice);
        caja->setFocus();
        ventana->fijarCampo(indice, texto);
        QTest::keyClick(caja, Qt::Key_Return);
    }

    std::shared_ptr<Contar> contar = std::make_shared<Contar>();
    std::shared_ptr<PresentadorConsulta> previoPresentador;
};

TEST_F(VentanaPrincipalTest, StartUpAddsThePreProcessColumnAndTellsWhatIsMissing)
{
    // Puts the table in the state of a database without the column. The assertion after it proves
    // that the drop worked, as otherwise the last check would pass without the start-up having
    // done anything.
    base.connection().executeNative(
        QStringLiteral("ALTER TABLE V_TA_TREVALO DROP COLUMN PreProcesoGeneraArchivo"));
    ASSERT_FALSE(
        gDB().ExisteCampoDB(QStringLiteral("V_TA_TREVALO"), QStringLiteral("PreProcesoGeneraArchivo")));
    QDir(carpetaDatos.filePath(QStringLiteral("scripts_preproceso"))).removeRecursively();
    // Queued before abrir() because the message comes up inside the start-up itself and has to
    // find its answer waiting.
    dialogos->expectMessage(AnswerOK, QStringLiteral("El entorno de Pre-Proceso esta incompleto"));
    abrir();
    EXPECT_TRUE(
        gDB().ExisteCampoDB(QStringLiteral("V_TA_TREVALO"), QStringLiteral("PreProcesoGeneraArchivo")));
}

TEST_F(VentanaPrincipalTest, UnattendedStartLogsTheEnvironmentWarningFirstWithAnErrorRow)
{
    QDir(carpetaDatos.filePath(QStringLiteral("scripts_preproceso"))).removeRecursively();
    // Emptied before the run so that the first line read below belongs to this start, and again at
    // the end so that nothing is left for another test.
    ReiniciarLogSyncParaPruebas();
    // The unattended dialogs replace the scripted ones just for the life of the window; the inner
    // block destroys it before the earlier ones come back.
    auto anteriores = setDialogs(makeDialogosDesatendidos());
    {
        FrmSincronizar v;
        // Form_Load with a list name is the start without a user, in contrast to abrir(), which
        // the attended tests use.
        v.Form_Load(QStringLiteral("Lista A"));
    }
    setDialogs(anteriores);
    QFile log(RutaLogSync());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << RutaLogSync().toStdString();
    // readLine() takes the first line only, so the check fails if anything else is logged ahead of
    // the warning.
    EXPECT_TRUE(
        QString::fromUtf8(log.readLine()).contains(QStringLiteral("Entorno de PreProceso incompleto")));
    // Exactly one row: the warning must leave its error in the table, and must not leave it twice.
    EXPECT_EQ(base.count(QStringLiteral("V_MV_CPTEACCIONES"), QStringLiteral("Tipo_accion = 'ER'")), 1);
    ReiniciarLogSyncParaPruebas();
}

TEST_F(VentanaPrincipalTest, ScriptSourceAndTaskButtonsWorkOnTheEditorsList)
{
    abrir();
    // F3 puts the editor on a new list; the name typed next gives the following buttons something
    // to work on.
    QTest::keyClick(ventana.get(), Qt::Key_F3);
    escribirEn(RegistroLista::Proveedor, QStringLiteral("Lista Nueva"));
    const int script = RegistroLista::PreProceso;

    // Only scripts inside the scripts folder are taken.
    dialogos->expectOpenFile(QStringLiteral("/tmp/otro.py"), QStringLiteral("Script de Pre-Proceso"))
        .expectMessage(AnswerOK, QStringLiteral("deben estar dentro de la carpeta"));
    // The path lies outside the scripts folder, so the message appears and the script box stays as
    // it was, empty.
    ventana->CmdBuscarScript->click();
    EXPECT_TRUE(ventana->textoCampo(script).isEmpty());
    const QString propio = carpetaDatos.filePath(QStringLiteral("scripts_preproceso/limpiar.py"));
    // The temporary QFile creates an empty file and closes it when the statement ends. Its content
    // does not matter here, only that it exists inside the scripts folder.
    QFile(propio).open(QIODevice::WriteOnly);
    dialogos->expectOpenFile(propio, QStringLiteral("Script de Pre-Proceso"));
    ventana->CmdBuscarScript->click();
    EXPECT_EQ(ventana->textoCampo(script), propio);
    EXPECT_EQ(ventana->CmdEditarScript->text(), QStringLiteral("Editar"));
    EXPECT_EQ(ventana->CmdProcesarScript->text(), QStringLiteral("Probar"));

    // Cancelling the source's dialog empties the box.
    ventana->fijarCampo(RegistroLista::Tabla, QStringLiteral("/tmp/vieja.xls"));
    // A null path is how the scripted dialog answers when the user cancels.
    dialogos->expectOpenFile(QString(), QStringLiteral("Seleccion del Archivo"));
    ventana->CmdBuscar->click();
    EXPECT_TRUE(ventana->textoCampo(RegistroLista::Tabla).isEmpty());

    // "Tarea Programada" schedules the list in the editor.
    dialogos->expectMessage(AnswerOK, QStringLiteral("creada deshabilitada"));
    ventana->CmdProgramar->click();
    // The list name sits between "=" and ";" in the stored parameters. With `Lista;B` the text
    // would read `@ParametroAdicional=Lista;B;` and a reader that stops at the first ";" would get
    // `Lista`, which is why the next step expects a refusal.
    EXPECT_EQ(base.count(QStringLiteral("TA_TAREAS_AUTOMATICAS"),
                         QStringLiteral("PARAMETROS = '@ParametroAdicional=Lista Nueva;'")),
              1);

    // A name the start-up parameters would cut is refused.
    dialogos->expectMessage(AnswerOK, QStringLiteral("no puede contener \";\""));
    // Escape leaves the list just scheduled, and F3 then starts another, so the refused name is
    // tried on a new record and not as a rename.
    QTest::keyClick(ventana.get(), Qt::Key_Escape);
    QTest::keyClick(ventana.get(), Qt::Key_F3);
    escribirEn(RegistroLista::Proveedor, QStringLiteral("Lista;B"));
    EXPECT_TRUE(ventana->registro().mConfigInvalida);
}

TEST_F(VentanaPrincipalTest, NewSourcePathGetsItsOwnConnectionString)
{
    listaTexto(QStringLiteral("Texto"), QStringLiteral("uno.csv"), "CODIGO;PRECIO\r\nA;1\r\n");
    // The second file needs a folder of its own: a text connection string names the folder and not
    // the file, so two files side by side would share one string and the test would show nothing.
    QDir().mkpath(carpetaDatos.filePath(QStringLiteral("otra")));
    const QString otra = carpetaDatos.filePath(QStringLiteral("otra/dos.csv"));
    QFile f(otra);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CODIGO;PRECIO\r\nB;2\r\n");
    f.close();
    abrir();
    ventana->SSTab1->setCurrentIndex(1);
    escribirEn(RegistroLista::Proveedor, QStringLiteral("Texto"));
    ASSERT_TRUE(ventana->registro().mEditando);
    ventana->fijarCampo(RegistroLista::Tabla, otra);
    // fijarCampo fills the box; this carries the text into the record before ConectarProveedor is
    // called directly, with no key or click in between to do it.
    ventana->vistaAModelo();
    ASSERT_TRUE(ventana->ConectarProveedor(false));
    // The check has to include `otra`: the data folder alone is a prefix of the new path, so the
    // old string would match it as well.
    EXPECT_TRUE(
        ventana->textoCampo(RegistroLista::Odbc).contains(carpetaDatos.filePath(QStringLiteral("otra"))))
        << ventana->textoCampo(RegistroLista::Odbc).toStdString();
}

TEST_F(VentanaPrincipalTest, OtherConnectionOptionIsSavedAndTheListReloaded)
{
    const QString libro = carpetaDatos.filePath(QStringLiteral("viejo.xls"));
    QProcess python;
    // xlwt writes a true .xls with one heading and one row. The path travels as an argument, which
    // spares quoting it inside the script.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import xlwt,sys\nb=xlwt.Workbook(); h=b.add_sheet('Hoja1')\n"
                                 "h.write(0,0,'CODIGO'); h.write(1,0,'A')\nb.save(sys.argv[1])\n"),
                  libro});
    // False also when the interpreter could not be started, so the exit code is read only after a
    // process that really ran.
    ASSERT_TRUE(python.waitForFinished(kGenerousWaitMs));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    lista(QStringLiteral("Viejo"), libro);
    abrir();
    ventana->SSTab1->setCurrentIndex(1);
    escribirEn(RegistroLista::Proveedor, QStringLiteral("Viejo"));
    // Reads the stored string from the database at each call, which tells a saved change from one
    // that is only on screen. A missing row gives a null string, so the comparison of before and
    // after would fail instead of passing by chance.
    const auto odbc = [&] {
        ado::Recordset r;
        r.open(QStringLiteral("SELECT odbc FROM V_TA_TREVALO WHERE Proveedor = 'Viejo'"), base.connection());
        return r.eof() ? QString() : TextoCampo(r.value(0));
    };
    const QString antes = odbc();
    ventana->CmdCambiarODBC->click();
    const QString despues = odbc();
    EXPECT_NE(despues, antes);
    // Database and box must agree: the new string was saved and the list was loaded again with it.
    EXPECT_EQ(despues, ventana->textoCampo(RegistroLista::Odbc));
    EXPECT_TRUE(ventana->registro().mEditando);
}

TEST_F(VentanaPrincipalTest, EditorTakesTheSelectedListKeepsTypedTextAndTheTicks)
{
    listaTexto(QStringLiteral("Texto"), QStringLiteral("uno.csv"), "CODIGO;PRECIO\r\nA;1\r\n");
    abrir();
    QTreeWidgetItem* texto = fila(QStringLiteral("Texto"));
    ASSERT_TRUE(texto);
    // The tick is set before anything else, so it has to live through the tab changes and whatever
    // refreshes the tree on the way.
    texto->setCheckState(0, Qt::Checked);
    ventana->LvwDiario->setCurrentItem(texto);
    // Selecting the item in code is not a click, so the click handler is called by hand after it.
    ventana->LvwDiario_ItemClick(texto);

    ventana->SSTab1->setCurrentIndex(1);
    // Opening the editor tab brings in the list selected on the first tab, without its name being
    // typed.
    EXPECT_EQ(ventana->textoCampo(RegistroLista::Proveedor), QStringLiteral("Texto"));
    EXPECT_TRUE(ventana->campo(RegistroLista::Notas)->isEnabled());
    ventana->fijarCampo(RegistroLista::Notas, QStringLiteral("revisar precios"));
    GuardarCaptura(*ventana, QStringLiteral("corvina_editor"));

    QTest::keyClick(ventana->SSTab1, Qt::Key_Tab, Qt::ControlModifier);
    // Leaves the editor and returns with the same list selected. Loading that list again would
    // overwrite the note, which has been typed but not saved.
    ventana->SSTab1->setCurrentIndex(0);
    ventana->SSTab1->setCurrentIndex(1);
    EXPECT_EQ(ventana->textoCampo(RegistroLista::Notas), QStringLiteral("revisar precios"));
    // The row is looked up again because the tree may have been rebuilt since, which would leave
    // the earlier item pointer dangling.
    ASSERT_TRUE(fila(QStringLiteral("Texto")));
    EXPECT_EQ(fila(QStringLiteral("Texto"))->checkState(0), Qt::Checked);
}

TEST_F(VentanaPrincipalTest, ArrowKeysMoveThePanelWithTheSelection)
{
    abrir();
    QTreeWidget* lista = ventana->LvwDiario;
    lista->setFocus();
    lista->setCurrentItem(lista->topLevelItem(0));
    // The name is read before the key is pressed, so the title is compared with the row that Down
    // must reach from row 0, not with whatever row is current afterwards.
    const QString segunda = lista->topLevelItem(1)->text(0);
    QTest::keyClick(lista, Qt::Key_Down);
    EXPECT_EQ(ventana->lblTitulo->text(), segunda);
}

TEST_F(VentanaPrincipalTest, LookupInTheMappingGridReadsTheSourceFieldsFirst)
{
    listaTexto(QStringLiteral("Texto"), QStringLiteral("uno.csv"), "CODIGO;PRECIO\r\nA;1\r\n");
    abrir();
    ventana->SSTab1->setCurrentIndex(1);
    escribirEn(RegistroLista::Proveedor, QStringLiteral("Texto"));
    ventana->SSTab2->setCurrentIndex(2);
    ventana->MSFlexGrid1->setFocus();
    // The lookup depends on the current cell, so the cell is chosen before F5 is sent to the
    // window.
    ventana->MSFlexGrid1->setCurrentCell(0, 2);
    QTest::keyClick(ventana.get(), Qt::Key_F5);
    GuardarCaptura(*ventana, QStringLiteral("corvina_mapeo"));
    // One list shown proves that the key reached the lookup and that it opened a single time. The
    // error count after it proves that reading the source's fields beforehand left no error on the
    // connection.
    EXPECT_EQ(contar->mostradas, 1);
    EXPECT_EQ(gDB().gCnn.errors().count(), 0);
}

TEST_F(VentanaPrincipalTest, PreviewShowsBarCodesAsWritten)
{
    // A workbook keeps the bar code as a number.
    const QString libro = carpetaDatos.filePath(QStringLiteral("barras.xlsx"));
    QProcess python;
    // openpyxl stores 7790001000017 as a numeric cell. Thirteen digits are enough for a default
    // conversion from a floating-point number to fall into exponent form, which the preview must
    // not do.
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import openpyxl,sys\nb=openpyxl.Workbook(); h=b.active; h.title='Hoja1'\n"
                        "h.append(['CODIGO','BARRAS','PRECIO']); h.append(['A', 7790001000017, 1234.5])\n"
                        "b.save(sys.argv[1])\n"),
         libro});
    ASSERT_TRUE(python.waitForFinished(kGenerousWaitMs));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The row carries no odbc value, so the preview starts from the path and the sheet name alone.
    base.exec(
        QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor, Tabla, Hoja, CuentaProveedor) VALUES ('Texto', "
                       "'%1', 'Hoja1$', '211000001')")
            .arg(libro));
    abrir();
    ventana->SSTab1->setCurrentIndex(1);
    escribirEn(RegistroLista::Proveedor, QStringLiteral("Texto"));
    ventana->SSTab2->setCurrentIndex(1);
    // The trailing "$" is how the Jet driver names a whole sheet, so the box holds `Hoja1$` where
    // the workbook says `Hoja1`.
    ventana->cmbTabla->setCurrentText(QStringLiteral("Hoja1$"));
    ventana->CmdProbarLectura->click();
    ASSERT_EQ(ventana->MSFlexGrid2->rowCount(), 1);
    // The heading is not counted as a row: row 0 is the line with code A. The bar code keeps all
    // its digits, while the price 1234.5 gets a decimal comma and no thousands mark.
    EXPECT_EQ(ventana->MSFlexGrid2->item(0, 1)->text(), QStringLiteral("7790001000017"));
    EXPECT_EQ(ventana->MSFlexGrid2->item(0, 2)->text(), QStringLiteral("1234,5"));
}

// The preview of an .xls list reads the workbook in the reader process: a last row past the declared
// area (as some writers leave it) is shown whole, and a reader process that dies on a file is
// a message that the file is damaged, with the window still there.
TEST_F(VentanaPrincipalTest, PreviewOfAWorkbookShowsItWholeOrSaysWhatWentWrongReadingIt)
{
    // Within this test the lambda hides the fixture's helper of the same name. It writes the given
    // bytes as `<nombre>.xls` and registers a list of that name on sheet `Hoja1$`.
    auto lista = [&](const QString& nombre, const QByteArray& bytes) {
        const QString libro = carpetaDatos.filePath(nombre + QStringLiteral(".xls"));
        QFile f(libro);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        base.exec(QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor, Tabla, Hoja, CuentaProveedor) VALUES "
                                 "('%1', '%2', 'Hoja1$', '211000001')")
                      .arg(nombre, libro));
    };
    xls::Sheet corta = xls::priceList(QStringLiteral("Hoja1"), 3);
    // The sheet holds three rows, but its declared area stops one short. A reader that trusted the
    // declaration would show two.
    corta.dimensions = xls::Sheet::OneRowShort;
    lista(QStringLiteral("Corta"), xls::workbookFile({corta}));
    lista(QStringLiteral("Rompe"), xls::workbookFile({xls::priceList(QStringLiteral("Hoja1"), 2)}));
    abrir();
    ventana->SSTab1->setCurrentIndex(1);
    escribirEn(RegistroLista::Proveedor, QStringLiteral("Corta"));
    ventana->SSTab2->setCurrentIndex(1);
    ventana->cmbTabla->setCurrentText(QStringLiteral("Hoja1$"));
    ventana->CmdProbarLectura->click();
    // All three rows have to arrive; the row at index 2 is the one outside the declared area, so
    // its code and price are the ones compared.
    ASSERT_EQ(ventana->MSFlexGrid2->rowCount(), 3);
    EXPECT_EQ(ventana->MSFlexGrid2->item(2, 0)->text(), QStringLiteral("P-3"));
    EXPECT_EQ(ventana->MSFlexGrid2->item(2, 2)->text(), QStringLiteral("13"));

    const XlsReaderStandIn rompe("kill -SEGV $$");
    escribirEn(RegistroLista::Proveedor, QStringLiteral("Rompe"));
    ventana->cmbTabla->setCurrentText(QStringLiteral("Hoja1$"));
    // The workbook `Rompe` is a well-formed one; the message comes from the reader's death alone.
    // It names the file without its folder.
    dialogos->expectMessage(AnswerOK,
                            QStringLiteral("No se puede leer la planilla Rompe.xls: el archivo esta danado: "
                                           "el lector de planillas Excel 97-2003 se detuvo al leerlo."));
    ventana->CmdProbarLectura->click();
    if (!qEnvironmentVariableIsEmpty("CORVINA_CAPTURA"))
        GuardarCaptura(*ventana, QStringLiteral("corvina_vista_xls"));
    EXPECT_TRUE(ventana->isVisible());
    EXPECT_EQ(ventana->MSFlexGrid2->rowCount(), 3); // the preview before it stays
}

TEST_F(VentanaPrincipalTest, DisabledBoxesLookDisabledAndFlatButtonsShowTheFocus)
{
    abrir();
    QWidget* caja = ventana->campo(RegistroLista::Tabla);
    ASSERT_FALSE(caja->isEnabled());
    // Compares the colours in the palette and not a picture, so the result does not hang on how a
    // style paints the frame.
    EXPECT_NE(caja->palette().color(QPalette::Disabled, QPalette::Base),
              caja->palette().color(QPalette::Active, QPalette::Base));

    // Typing after a click on a box that cannot be edited changes no other box.
    ventana->SSTab1->setCurrentIndex(1);
    ASSERT_FALSE(caja->isEnabled()) << "with no list chosen the editor is browsing";
    GuardarCaptura(*ventana, QStringLiteral("corvina_deshabilitados"));
    QWidget* nombre = ventana->campo(RegistroLista::Proveedor);
    nombre->setFocus();
    ASSERT_TRUE(nombre->hasFocus());
    // The name box has the focus when the disabled box is clicked, which makes it the box stray
    // keys would fall into.
    QTest::mouseClick(caja, Qt::LeftButton);
    // The click may leave the focus anywhere or nowhere. The keys go to whichever widget holds it,
    // or else to the window, as those of a real keyboard would.
    QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : ventana.get(),
                     QStringLiteral("xyz"));
    EXPECT_TRUE(ventana->textoCampo(RegistroLista::Proveedor).isEmpty());
    ventana->SSTab1->setCurrentIndex(0);

    QPushButton* boton = ventana->CmdIniciar;
    ASSERT_TRUE(boton->isFlat());
    ventana->activateWindow();
    ventana->LvwDiario->setFocus();
    // The focus was moved to the list first, so this picture shows the button without it. The
    // second one is taken after a change of focus alone, and a difference between them is the
    // focus mark.
    const QImage sinFoco = boton->grab().toImage();
    // The reason given is the Tab key, since some styles draw the mark only for focus that comes
    // from the keyboard.
    boton->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(boton->hasFocus());
    const QImage conFoco = boton->grab().toImage();
    GuardarCaptura(*boton, QStringLiteral("corvina_foco"));
    EXPECT_NE(conFoco, sinFoco);
}

TEST_F(VentanaPrincipalTest, ColumnChoiceInTheDaysChangesIsAppliedAndOfferedAgain)
{
    abrir();
    // Replaces the window's way of opening a data sheet. The sheet's SQL and key are known only at
    // this point, so the checks run in here, while the button's handler is still on the stack.
    ventana->abrirPlanilla = [this](const QString& sql, const QString& clave) {
        frmPlanillaDatos planilla(ventana.get());
        planilla.sql = sql;
        planilla.PrimaryKey = clave;
        planilla.show();
        BxDbGrid& g = *planilla.BxDbGrid1();
        const int todas = g.MsFlexGrid()->model()->columnCount();
        // Armed before the click because cmdColumnas_Click shows the column choice modally and
        // returns only when it is closed.
        cuandoAparezca<FrmCampos>([](FrmCampos& f) {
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
        QStringList marcadas;
        // `marcadas` can be captured by reference: the modal call below ends before the variable
        // goes out of scope.
        cuandoAparezca<FrmCampos>([&marcadas](FrmCampos& f) {
            for (int i = 0; i < f.LstLista()->count(); ++i)
                if (f.LstLista()->item(i)->checkState() == Qt::Checked)
                    marcadas << f.LstLista()->item(i)->text();
            GuardarCaptura(f, QStringLiteral("corvina_columnas"));
            // Cancelled, so the second opening only reads back the ticks and changes nothing.
            f.ImgCancelar()->click();
        });
        g.cmdColumnas_Click();
        // The order of the columns in the window is no concern here; sorted, `DESCRIPCION` comes
        // before `FechaHora`.
        marcadas.sort();
        EXPECT_EQ(marcadas, (QStringList{QStringLiteral("DESCRIPCION"), QStringLiteral("FechaHora")}));
    };
    dialogos->expectInput(QStringLiteral("13/12/2026"), QStringLiteral("Fecha buscada"));
    // The handler asks for a date first, answered by the input queued above, and then opens the
    // day's changes through the hook.
    ventana->TBarTareas_ButtonClick(QStringLiteral("VerHistorialFH"));
}

TEST_F(VentanaPrincipalTest, QtsOwnButtonsSpeakSpanish)
{
    ASSERT_TRUE(InstalarTraduccionQt());
    QDialogButtonBox botones(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
    // Qt marks a shortcut with "&", so a caption may read `&Cancelar`. The mark is taken out to
    // leave the word alone.
    EXPECT_EQ(botones.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
              QStringLiteral("Cancelar"));
    EXPECT_EQ(botones.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Sí"));
    QMessageBox caja(QMessageBox::Question, QStringLiteral("Atencion!"),
                     QStringLiteral("Confirma la baja de este registro?"),
                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // show() and not exec(): the picture is taken without waiting for an answer.
    caja.show();
    GuardarCaptura(caja, QStringLiteral("corvina_mensaje"));
}

// "Cambiar" opens Qt's own file dialog: its labels, buttons, tips, columns and the type and date
// of a folder and of a program are all in Spanish, whatever the desktop's language is.
TEST_F(VentanaPrincipalTest, TheFileDialogOfCambiarShowsNoEnglish)
{
    ASSERT_TRUE(InstalarTraduccionQt());
    listaTexto(QStringLiteral("Lista texto"), QStringLiteral("lista.csv"), "CODIGO;PRECIO\r\n");
    ASSERT_TRUE(QDir(carpetaDatos.path()).mkdir(QStringLiteral("viejas")));
    // A program: the start of this test's own executable is enough for its type.
    QFile propio(QCoreApplication::applicationFilePath());
    QFile programa(carpetaDatos.filePath(QStringLiteral("actualizar")));
    ASSERT_TRUE(propio.open(QIODevice::ReadOnly) && programa.open(QIODevice::WriteOnly));
    programa.write(propio.read(64));
    programa.close();
    programa.setPermissions(programa.permissions() | QFile::ExeOwner);
    abrir();
    ventana->LvwDiario->setCurrentItem(fila(QStringLiteral("Lista texto")));
    ventana->LvwDiario_ItemClick(fila(QStringLiteral("Lista texto")));

    QStringList textos;
    QString tipoCarpeta, tipoPrograma, fechaPrograma;
    int anchoTipo = 0, anchoTextoTipo = 0;
    // Registered before the key that opens the dialog, and run while the dialog blocks the test.
    // The results go into variables outside, because the checks on them come after it has closed;
    // `tipoPrograma` staying empty tells that it never got this far.
    onNextModal([&](QWidget& modal) {
        auto* dialogo = qobject_cast<QFileDialog*>(&modal);
        ASSERT_NE(dialogo, nullptr);
        // "treeView" is the name Qt gives the detailed list inside its own dialog. A native dialog
        // has no such child, so the search also confirms which kind was opened.
        auto* vista = dialogo->findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* archivos = dialogo->findChild<QFileSystemModel*>();
        ASSERT_TRUE(vista && archivos);
        // What the view shows of a file, once the dialog has read the folder.
        const auto mostrado = [&](const QString& nombre, int columna) {
            // The index belongs to the file model, while the view may show a proxy over it. It has
            // to be mapped first, because a model must not be asked about another model's index.
            QModelIndex i = archivos->index(carpetaDatos.filePath(nombre), columna);
            if (auto* proxy = qobject_cast<QAbstractProxyModel*>(vista->model()))
                i = proxy->mapFromSource(i);
            return vista->model()->data(i).toString();
        };
        // The file model lists names first and fills in the type from a background thread, so the
        // wait is for column 2 of both entries. The columns are name, size, type and date, from 0
        // to 3.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return !mostrado(QStringLiteral("viejas"), 2).isEmpty() &&
                       !mostrado(QStringLiteral("actualizar"), 2).isEmpty();
            },
            kGenerousWaitMs));
        tipoCarpeta = mostrado(QStringLiteral("viejas"), 2);
        tipoPrograma = mostrado(QStringLiteral("actualizar"), 2);
        fechaPrograma = mostrado(QStringLiteral("actualizar"), 3);
        // Measured in the view's own font, so it can be compared with the width of the type column
        // to see whether the text is cut.
        anchoTextoTipo = vista->fontMetrics().horizontalAdvance(tipoPrograma);
        // The view fits its columns once it has laid out the rows that arrived (the file model
        // reads the folder in a thread of its own, and the view lays rows out a moment later).
        EXPECT_TRUE(QTest::qWaitFor([&] { return vista->header()->sectionSize(2) >= anchoTextoTipo; },
                                    kGenerousWaitMs));
        anchoTipo = vista->header()->sectionSize(2);
        textos << dialogo->windowTitle() << tipoCarpeta << tipoPrograma << fechaPrograma
               << mostrado(QStringLiteral("actualizar"), 1);
        for (int c = 0; c < vista->model()->columnCount(); ++c)
            textos << vista->model()->headerData(c, Qt::Horizontal).toString();
        // Covers hidden children as well, so texts that show only on hover or to a screen reader
        // are collected along with the visible ones.
        for (QWidget* w : dialogo->findChildren<QWidget*>()) {
            textos << w->toolTip() << w->whatsThis() << w->accessibleName();
            if (auto* l = qobject_cast<QLabel*>(w))
                textos << l->text();
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                textos << b->text();
            if (auto* e = qobject_cast<QLineEdit*>(w))
                textos << e->placeholderText();
            if (auto* c = qobject_cast<QComboBox*>(w))
                for (int i = 0; i < c->count(); ++i)
                    textos << c->itemText(i);
        }
        // Actions are not widgets, so the search above misses the entries of the dialog's context
        // menu.
        for (QAction* a : dialogo->findChildren<QAction*>())
            textos << a->text() << a->toolTip();
        GuardarCaptura(*dialogo, QStringLiteral("corvina_dialogo_archivo"));
        // Ends the modal dialog, which lets the key press that opened it return.
        dialogo->reject();
    });
    ventana->lblCambiarDirectorio->setFocus(Qt::TabFocusReason);
    {
        // The real dialogs are in force for this one key press; the scripted ones would answer
        // without showing a window.
        const auto anteriores = setDialogs(makeQtDialogs());
        QTest::keyClick(ventana->lblCambiarDirectorio, Qt::Key_Return);
        setDialogs(anteriores);
    }
    ASSERT_FALSE(tipoPrograma.isEmpty()) << "el dialogo de archivos no se mostro";
    EXPECT_EQ(tipoCarpeta, QStringLiteral("Carpeta"));
    EXPECT_EQ(tipoPrograma, QStringLiteral("ejecutable"));
    EXPECT_GE(anchoTipo, anchoTextoTipo) << "el tipo se ve cortado";
    // Day, month and year in figures: no month's name in English.
    EXPECT_FALSE(fechaPrograma.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
        << fechaPrograma.toStdString();
    // Whole words and exact case: `List` does not match `Lista`, nor `executable` the Spanish
    // `ejecutable`. That lets Spanish words through that merely begin like an English one.
    static const QRegularExpression ingles(QStringLiteral(
        "\\b(Folder|File|Files|executable|Look|Cancel|Open|Save|Back|Forward|Parent|Create|New|"
        "List|Detail|View|Name|Size|Type|Date|Modified|Computer|Drive|unknown|document|"
        "Rename|Delete|Show|hidden|Directory|Recent|Places|Sidebar)\\b"));
    // The shortcut mark is removed first, since a caption such as `F&ile` would otherwise split
    // the word and slip past the pattern.
    for (const QString& texto : textos)
        EXPECT_FALSE(QString(texto).remove(QLatin1Char('&')).contains(ingles)) << texto.toStdString();
}

TEST_F(VentanaPrincipalTest, MainWindowAndDataSheetKeepTheirSizeAndPosition)
{
    abrir();
    // Built on the minimum size hint so that the layout has no reason to enlarge it, which would
    // make the size read back differ from the one set.
    const QSize tamano = ventana->minimumSizeHint() + QSize(160, 120);
    ventana->resize(tamano);
    ventana->move(40, 30);
    // Lets the resize and the move reach the window before Form_Unload records them.
    QApplication::processEvents();
    ventana->Form_Unload();
    ventana.reset();
    abrir();
    EXPECT_EQ(ventana->size(), tamano);
    // move() places the outer frame, so the frame's corner is compared. geometry() leaves the
    // frame out and would differ by its width and title bar.
    EXPECT_EQ(ventana->frameGeometry().topLeft(), QPoint(40, 30));

    {
        frmPlanillaDatos planilla;
        planilla.sql = QStringLiteral("SELECT * FROM V_TA_TREVALO");
        planilla.show();
        planilla.resize(planilla.minimumSizeHint() + QSize(70, 50));
        // done() closes the sheet, and the block then destroys it, so the second one can get its
        // size only from what was kept.
        planilla.done(0);
    }
    frmPlanillaDatos otra;
    otra.sql = QStringLiteral("SELECT * FROM V_TA_TREVALO");
    otra.show();
    // Both sheets run the same query, so their size hints agree, and the extra 70 by 50 must come
    // from the first sheet.
    EXPECT_EQ(otra.size(), otra.minimumSizeHint() + QSize(70, 50));
}

// The unattended road loads and unloads the main window without showing it: the place and size
// the user left stay, and with none kept it writes none (its size is that of a screen nobody saw).
TEST_F(VentanaPrincipalTest, AWindowNeverOnScreenKeepsThePlaceAndSizeTheUserLeft)
{
    // Loads, resizes and unloads without a show(). The 300 by 200 stands out from the user's size,
    // so a value written by mistake would be noticed.
    const auto desatendida = [] {
        sync::FrmSincronizar oculta;
        oculta.Form_Load();
        oculta.resize(300, 200);
        oculta.Form_Unload();
    };
    const QString geometria = QStringLiteral("PROPIEDAD IN ('Top', 'Left', 'Width', 'Height')");
    desatendida();
    // With nothing kept beforehand, the hidden window must not leave even one of the four
    // properties behind.
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIG_FORM"), geometria), 0);

    abrir();
    const QSize tamano = ventana->minimumSizeHint() + QSize(160, 120);
    ventana->resize(tamano);
    ventana->move(40, 30);
    QApplication::processEvents();
    ventana->Form_Unload();
    ventana.reset();
    desatendida();
    // Four rows are the user's own top, left, width and height. The count shows that none was lost
    // or doubled, and the reopened window below shows that their values are still the user's.
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIG_FORM"), geometria), 4);
    abrir();
    EXPECT_EQ(ventana->size(), tamano);
    EXPECT_EQ(ventana->frameGeometry().topLeft(), QPoint(40, 30));
}

} // namespace
} // namespace corvina::test

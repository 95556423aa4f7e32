/*
 * Exercises the list editor window, FrmSincronizar, as a user would: keys and clicks go in, and
 * the checks read its widgets, the dialogs it raised and the rows left in the test database. The
 * fixture writes a small workbook, swaps in two doubles, one that ticks fields in the pick list
 * and one that records files sent to the desktop, and only then builds the window. Dialogs are
 * answered from the queue in dialogos, so an expected answer has to be queued before the action
 * that raises it. Most tests then enter a supplier name, which puts the register in mAgregando or
 * mEditando, and go on from that state.
 */
#include "common/ui/TemaCaptura.h"
#include "masterdata/ConsultaLista.h"
#include "platform/system/DesktopOpener.h"
#include "platform/system/Files.h"
#include "support/Waiting.h"
#include "sync/window/BaseVentana.h"
#include "sync/window/ui/FrmSincronizar.h"

#include "controls/ui/VozuDiv.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace corvina::test {
namespace {

using sync::FrmSincronizar;
using sync::RegistroLista;

// Ticks, in the pick list, the source fields a test names.
class Marcar : public PresentadorConsulta {
public:
    // Compared whole and case-sensitively with the trimmed first column. The names stay set from
    // one showing to the next, so a test assigns them before each pick.
    QStringList campos;
    // Lets a test prove that an action opened no list, by finding the count unchanged.
    int mostradas = 0;
    // Plays the user's whole visit in one call: it ticks the matching rows and accepts before
    // returning, so cmdConsultar() can be checked on the very next line.
    void mostrarLista(ConsultaLista& l) override
    {
        ++mostradas;
        for (int i = 0; i < l.rowCount(); ++i)
            if (campos.contains(l.celda(i, 0).trimmed()))
                l.setMarcada(i, true);
        // Accepted even when no row matched, so a misspelt name in campos shows up as a wrong
        // source in the grid and not as a test that hangs.
        l.Aceptar();
    }
    void mostrarArbol(ConsultaArbol&) override {}
};

// Stands in for the desktop so that no external program starts during a run. It reports success
// for every path, so the window carries on as if the file had been opened.
class Abridor : public DesktopOpener {
public:
    QStringList abiertos;
    bool open(const QString& f) override
    {
        abiertos << f;
        return true;
    }
};

class EditorListaTest : public BaseVentanaTest {
protected:
    // A fatal failure here keeps the test body from running, so the tests can count on the
    // workbook and on a window that is loaded and shown.
    void SetUp() override
    {
        BaseVentanaTest::SetUp();
        libro = carpetaDatos.filePath(QStringLiteral("herramientas_sur.xlsx"));
        QProcess python;
        // The script gets the path as sys.argv[1], which spares quoting it inside the Python text.
        // Row i has code HS-00i, size i+5 and brand Bahco when i is odd: i=1 gives HS-001, "Llave
        // combinada 6 mm", Bahco, 1260.5. There are 30 data rows under one header, and the second
        // sheet, Ofertas, has a header only.
        python.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import openpyxl,sys\n"
                            "b=openpyxl.Workbook(); h=b.active; h.title='Hoja1'\n"
                            "h.append(['CODIGO','DESCRIPCION','MARCA','PRECIO'])\n"
                            "for i in range(1,31): h.append(['HS-%03d'%i,'Llave combinada %d mm'%(i+5),"
                            "'Bahco' if i%2 else 'Stanley', 1250.5+i*10])\n"
                            "b.create_sheet('Ofertas').append(['CODIGO','PRECIO'])\n"
                            "b.save(sys.argv[1])\n"),
             libro});
        // The exit code means something only once the process has ended, so the wait comes before
        // it is read.
        ASSERT_TRUE(python.waitForFinished(kGenerousWaitMs));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        // Each setter hands back what was installed before; both are kept so that TearDown can put
        // them back for the tests that follow.
        previoAbridor = setDesktopOpener(abridor);
        previoPresentador = setPresentadorConsulta(marcar);
        // Built after the doubles are in place. Form_Load() is called by hand before the window is
        // shown, and the pending events are then delivered so that a test starts from a settled
        // window.
        ventana = std::make_unique<FrmSincronizar>();
        ventana->Form_Load();
        ventana->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The window goes first, while the doubles it may call are still installed; then the setup
        // is undone in reverse order, the base fixture last.
        ventana.reset();
        setPresentadorConsulta(previoPresentador);
        setDesktopOpener(previoAbridor);
        BaseVentanaTest::TearDown();
    }
    // Finds a mapping row by the alias in column 0, so the tests don't depend on the order of the
    // rows. Cells without an item are passed over, and -1 means that no row has the alias.
    int filaDe(const QString& alias)
    {
        for (int f = 0; f < ventana->MSFlexGrid1->rowCount(); ++f)
            if (ventana->MSFlexGrid1->item(f, 0) && ventana->MSFlexGrid1->item(f, 0)->text() == alias)
                return f;
        return -1;
    }
    // Column 2 holds the source expression of a row. The alias has to be in the grid, with an item
    // in that column, since the result of the search is used directly.
    QString origen(const QString& alias) { return ventana->MSFlexGrid1->item(filaDe(alias), 2)->text(); }
    // Puts the whole text in at once through fijarCampo() and then presses Return, the key that
    // makes the window act on it. In the supplier field Return decides the mode: a new name after
    // F3 starts an addition, the name of a stored list opens it for editing.
    void escribirEn(int indice, const QString& texto)
    {
        QWidget* caja = ventana->campo(indice);
        caja->setFocus();
        ventana->fijarCampo(indice, texto);
        QTest::keyClick(caja, Qt::Key_Return);
    }

    // The list "Herramientas Sur" open in the editor with its discount box in sight: every tab that
    // holds the box shows it, the outer one first (leaving the first outer tab sends the inner
    // tabs back to their first).
    void editarDescuento()
    {
        // Leaving a box is what sets off the discount check, and Qt moves the keyboard focus
        // properly only in an active window.
        ventana->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
        // The list has to exist before its name is entered; otherwise there would be nothing to
        // open and mEditando would not be set.
        lista(QStringLiteral("Herramientas Sur"), libro);
        escribirEn(RegistroLista::Proveedor, QStringLiteral("Herramientas Sur"));
        ASSERT_TRUE(ventana->registro().mEditando);
        std::vector<std::pair<QTabWidget*, QWidget*>> paginas;
        // Climbs from the box to the top of the window. QTabWidget keeps its pages in an internal
        // stacked widget, so a page's tab widget is its grandparent, not its parent; indexOf()
        // confirms that w really is one of its pages and not some other descendant.
        for (QWidget* w = ventana->TxtDescuento; w && w->parentWidget(); w = w->parentWidget())
            if (auto* pestanas = qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget());
                pestanas && pestanas->indexOf(w) >= 0)
                paginas.emplace_back(pestanas, w);
        // The climb collected the innermost tab widget first, so the walk goes backwards to reach
        // the outer one first.
        for (auto p = paginas.rbegin(); p != paginas.rend(); ++p)
            p->first->setCurrentWidget(p->second);
    }

    // Replaces whatever the box holds with real key presses, but doesn't leave it. The caller
    // chooses what comes next, Tab to leave or F2 to save, because the two paths are checked
    // separately.
    void escribirDescuento(const QString& texto)
    {
        ventana->TxtDescuento->setFocus();
        ventana->TxtDescuento->selectAll();
        QTest::keyClicks(ventana->TxtDescuento, texto);
    }

    QString libro;
    // Held by their concrete types as well as installed, so that a test can set the fields to tick
    // and read what was recorded.
    std::shared_ptr<Abridor> abridor = std::make_shared<Abridor>();
    std::shared_ptr<Marcar> marcar = std::make_shared<Marcar>();
    std::shared_ptr<DesktopOpener> previoAbridor;
    std::shared_ptr<PresentadorConsulta> previoPresentador;
    // Owned by pointer because it must be built after the doubles are installed and destroyed
    // before they are removed.
    std::unique_ptr<FrmSincronizar> ventana;
};

// One long pass in which each stage builds on the last: the mapping needs the source, the
// statement needs the mapping, the save needs the statement and the run needs the saved list.
// Stages can't be reordered or taken out alone.
TEST_F(EditorListaTest, ListIsCreatedFromAWorkbookMappedGeneratedTestedSavedAndTicked)
{
    // A new list by its name.
    QTest::keyClick(ventana.get(), Qt::Key_F3);
    // F3 has to bring the editor tab forward, as the fields used next are on it.
    ASSERT_EQ(ventana->SSTab1->currentIndex(), 1);
    escribirEn(RegistroLista::Proveedor, QStringLiteral("Herramientas Sur"));
    EXPECT_TRUE(ventana->registro().mAgregando);
    EXPECT_TRUE(ventana->campo(RegistroLista::Tabla)->isEnabled());
    EXPECT_TRUE(ventana->VozuDiv1->modelo().ItemEnabled(QStringLiteral("GRABAR")));

    // Its source: the workbook's sheets, then the preview of the first.
    dialogos->expectOpenFile(libro, QStringLiteral("Seleccion del Archivo"))
        .expectMessage(AnswerOK, QStringLiteral("Se ha conectado con exito"));
    // Both answers are already queued, because the file dialog and the message are gone through
    // inside this click.
    ventana->CmdBuscar->click();
    QStringList hojas;
    for (int i = 0; i < ventana->cmbTabla->count(); ++i)
        hojas << ventana->cmbTabla->itemText(i);
    // Sheets are offered under their table names, with a $ at the end: Hoja1 becomes Hoja1$, which
    // the preview then puts in brackets in its SELECT. The order is that of the workbook.
    EXPECT_EQ(hojas, (QStringList{QStringLiteral("Hoja1$"), QStringLiteral("Ofertas$")}));
    EXPECT_TRUE(ventana->textoCampo(RegistroLista::Odbc).contains(libro));
    ventana->SSTab2->setCurrentIndex(1);
    ventana->CmdProbarLectura->click();
    EXPECT_EQ(ventana->textoCampo(RegistroLista::SqlPrevio), QStringLiteral("SELECT * FROM [Hoja1$]"));
    // The sheet has 31 rows; the first gives the column headings and the other 30 the data.
    ASSERT_EQ(ventana->MSFlexGrid2->rowCount(), 30);
    EXPECT_EQ(ventana->MSFlexGrid2->horizontalHeaderItem(3)->text(), QStringLiteral("PRECIO"));
    EXPECT_EQ(ventana->MSFlexGrid2->item(0, 0)->text(), QStringLiteral("HS-001"));
    GuardarCaptura(*ventana, QStringLiteral("corvina_previa"));

    // The pick list, then the mapping: F5 ticks, a typed source, and the fixed provider row.
    ventana->SSTab2->setCurrentIndex(2);
    ventana->CmdCampos->click();
    // Reading the field names must leave nothing behind in the connection's error collection.
    EXPECT_EQ(base.connection().errors().count(), 0);
    ventana->MSFlexGrid1->setFocus();
    // The pick goes into the current row, so the cell is chosen before cmdConsultar() is called.
    ventana->MSFlexGrid1->setCurrentCell(filaDe(QStringLiteral("ART_CODIGOPROV")), 2);
    marcar->campos = QStringList{QStringLiteral("CODIGO")};
    ventana->cmdConsultar();
    EXPECT_EQ(origen(QStringLiteral("ART_CODIGOPROV")), QStringLiteral("CODIGO"));
    ventana->MSFlexGrid1->setCurrentCell(filaDe(QStringLiteral("ART_DESCRIPCION")), 2);
    marcar->campos = QStringList{QStringLiteral("DESCRIPCION"), QStringLiteral("MARCA")};
    ventana->cmdConsultar();
    // Several ticked fields are joined by commas, with no space, in the order in which the list
    // shows them.
    EXPECT_EQ(origen(QStringLiteral("ART_DESCRIPCION")), QStringLiteral("DESCRIPCION,MARCA"));
    ventana->MSFlexGrid1->setCurrentCell(filaDe(QStringLiteral("ART_PRECIOPROV")), 2);
    // The first key pressed on the grid opens txtEdit and is already in it; the rest is typed into
    // the editor itself. "P" and then "RECIO" therefore make PRECIO, and sending the whole word to
    // the grid would not test this hand-over.
    QTest::keyClicks(ventana->MSFlexGrid1, QStringLiteral("P"));
    ASSERT_TRUE(ventana->txtEdit->isVisible());
    QTest::keyClicks(ventana->txtEdit, QStringLiteral("RECIO"));
    QTest::keyClick(ventana->txtEdit, Qt::Key_Return);
    EXPECT_EQ(origen(QStringLiteral("ART_PRECIOPROV")), QStringLiteral("PRECIO"));
    EXPECT_FALSE(ventana->txtEdit->isVisible());
    // A field the source does not have is refused, and stays in the editor to be mended.
    ventana->MSFlexGrid1->setCurrentCell(filaDe(QStringLiteral("ART_RUBRO")), 2);
    QTest::keyClicks(ventana->MSFlexGrid1, QStringLiteral("R"));
    QTest::keyClicks(ventana->txtEdit, QStringLiteral("UBRO"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("El campo RUBRO no existe en el origen"));
    QTest::keyClick(ventana->txtEdit, Qt::Key_Return);
    // The typed name reaches the grid only once it is accepted, so the cell is still empty while
    // the editor holds RUBRO.
    EXPECT_TRUE(origen(QStringLiteral("ART_RUBRO")).isEmpty());
    EXPECT_TRUE(ventana->txtEdit->isVisible());
    EXPECT_EQ(ventana->txtEdit->text(), QStringLiteral("RUBRO"));
    QTest::keyClick(ventana->txtEdit, Qt::Key_Escape);
    EXPECT_TRUE(origen(QStringLiteral("ART_RUBRO")).isEmpty());
    ventana->MSFlexGrid1->setCurrentCell(filaDe(QStringLiteral("ART_PRESENTACION")), 2);
    dialogos->expectMessage(AnswerOK, QStringLiteral("El valor de este campo es fijo"));
    ventana->cmdConsultar();
    // Two picks were made above, for the code and for the description. A count still at 2 shows
    // that the fixed row gave its message without opening the list.
    EXPECT_EQ(marcar->mostradas, 2);
    ventana->MSFlexGrid1->setCurrentCell(filaDe(QStringLiteral("ART_CODIGOPROV")), 2);
    GuardarCaptura(*ventana, QStringLiteral("corvina_mapeo"));

    // The statement and its test.
    ventana->SSTab2->setCurrentIndex(3);
    // Generating also rewrites the grid: the comma form DESCRIPCION,MARCA turns into DESCRIPCION &
    // ' ' & MARCA there, while the statement has the same expression with each field in brackets,
    // followed by its alias.
    ventana->CmdGenerarSQL->click();
    const QString sentencia = ventana->textoCampo(RegistroLista::Sentencia);
    EXPECT_TRUE(sentencia.contains(QStringLiteral("[CODIGO] as ART_CODIGOPROV"))) << sentencia.toStdString();
    EXPECT_TRUE(sentencia.contains(QStringLiteral("[DESCRIPCION] & ' ' & [MARCA] as ART_DESCRIPCION")));
    EXPECT_TRUE(sentencia.contains(QStringLiteral("from [Hoja1$]")));
    EXPECT_EQ(origen(QStringLiteral("ART_DESCRIPCION")), QStringLiteral("DESCRIPCION & ' ' & MARCA"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("Finalizado, verifique el archivo de texto generado"));
    ventana->cmdProbar->click();
    // A fatal check, since the path recorded here is used by everything down to the removal of the
    // file.
    ASSERT_EQ(abridor->abiertos.size(), 1);
    // Written in the user's temporary folder, and the message says where.
    EXPECT_TRUE(abridor->abiertos.front().startsWith(Files::tempFolder() + u'/'))
        << abridor->abiertos.front().toStdString();
    // The latest prompt is the last one in the list, here the message raised by the test of the
    // statement.
    EXPECT_TRUE(dialogos->prompts().back().text.contains(abridor->abiertos.front()));
    QFile prueba(abridor->abiertos.front());
    ASSERT_TRUE(prueba.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(prueba.readAll());
    EXPECT_TRUE(texto.contains(QStringLiteral("ART_CODIGOPROV"))) << texto.left(200).toStdString();
    // Row 1 traced through the mapping: size 1+5 is 6, the odd row has Bahco, and the
    // concatenation puts one space between description and brand.
    EXPECT_TRUE(texto.contains(QStringLiteral("Llave combinada 6 mm Bahco")));
    // The file lies outside the test's own data folder, so the test removes it itself.
    QFile::remove(abridor->abiertos.front());

    // Saved with a supplier account, the list shows among the lists and can be ticked.
    ventana->fijarCampo(RegistroLista::CuentaProveedor, QStringLiteral("211000001"));
    QTest::keyClick(ventana.get(), Qt::Key_F2);
    EXPECT_FALSE(ventana->registro().mConfigInvalida);
    // LTRIM keeps the check independent of blanks stored in front of the account; the reloaded
    // field is trimmed further down for the same reason.
    EXPECT_EQ(
        base.count(
            QStringLiteral("V_TA_TREVALO"),
            QStringLiteral("Proveedor = 'Herramientas Sur' AND Hoja = 'Hoja1$' AND LTRIM(CuentaProveedor) = "
                           "'211000001' AND Sentencia LIKE '%ART_CODIGOPROV%'")),
        1);
    // The mapping is stored under the list's name with an @ in front. Only three sources were
    // filled in here, so the 38 rows include the ones that were left alone.
    EXPECT_EQ(base.count(QStringLiteral("V_TA_INTERFACES_ASIGNACIONCAMPOS"),
                         QStringLiteral("INTERFACE = '@Herramientas Sur'")),
              38);
    ventana->SSTab1->setCurrentIndex(0);
    const auto filas = ventana->LvwDiario->findItems(QStringLiteral("Herramientas Sur"), Qt::MatchExactly, 0);
    ASSERT_EQ(filas.size(), 1);
    // Ticking is enough to make the window check the list's file: the title, the verdict and the
    // sheet to be read follow without another click.
    filas.front()->setCheckState(0, Qt::Checked);
    EXPECT_EQ(ventana->lblTitulo->text(), QStringLiteral("Herramientas Sur"));
    EXPECT_EQ(ventana->lblMensaje->text(), QStringLiteral("ARCHIVO CORRECTO"));
    EXPECT_EQ(ventana->cmbHojas->currentText(), QStringLiteral("Hoja1$"));

    // Run: the ticked list's 30 rows become new articles of the supplier; the counters show.
    ventana->LvwDiario->setCurrentItem(filas.front());
    ventana->CmdIniciar->click();
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("CODIGOARTPROVEEDOR LIKE 'HS-%'")),
              30);
    EXPECT_TRUE(ventana->lblContadores->text().contains(QStringLiteral("Altas: 30")))
        << ventana->lblContadores->text().toStdString();
    // The run clears the selection, so the title is back to its prompt.
    EXPECT_EQ(ventana->lblTitulo->text(), QStringLiteral("Seleccione una lista"));
    const auto corrida =
        ventana->LvwDiario->findItems(QStringLiteral("Herramientas Sur"), Qt::MatchExactly, 0);
    // The row is looked up again and not taken from filas, because the run may have filled the
    // tree anew and left the earlier pointers without an item.
    ASSERT_EQ(corrida.size(), 1);
    EXPECT_EQ(corrida.front()->text(5), QStringLiteral("30"));
    EXPECT_FALSE(corrida.front()->text(2).isEmpty());
    // A list that has been run loses its tick, so pressing the button again would not import it a
    // second time.
    EXPECT_EQ(corrida.front()->checkState(0), Qt::Unchecked);
    ventana->LvwDiario->setCurrentItem(corrida.front());
    // Called directly because setCurrentItem() doesn't emit Qt's click signal; the supplier's name
    // appears as a result of the click handler.
    ventana->LvwDiario_ItemClick(corrida.front());
    EXPECT_EQ(ventana->Label13->text(), QStringLiteral("Distribuidora del Litoral S.R.L."));
    QApplication::processEvents();
    GuardarCaptura(*ventana, QStringLiteral("corvina_principal"));
    ventana->SSTab1->setCurrentIndex(3);
    // One run leaves one entry in the list of receptions.
    ASSERT_EQ(ventana->LstImportacion->count(), 1);
    EXPECT_TRUE(ventana->LstImportacion->item(0)->text().contains(QStringLiteral(" Herramientas Sur / ")))
        << ventana->LstImportacion->item(0)->text().toStdString();
    QApplication::processEvents();
    GuardarCaptura(*ventana, QStringLiteral("corvina_recepciones"));

    // Loaded again by its name, the editor shows the saved mapping.
    ventana->SSTab1->setCurrentIndex(1);
    escribirEn(RegistroLista::Proveedor, QStringLiteral("Herramientas Sur"));
    // No F3 this time: the name now belongs to a stored list, so the same key press opens it for
    // editing and not for adding.
    EXPECT_TRUE(ventana->registro().mEditando);
    EXPECT_EQ(origen(QStringLiteral("ART_PRECIOPROV")), QStringLiteral("PRECIO"));
    // This row was never touched by the test, so its text shows that a source the window supplies
    // by itself also survives saving and loading.
    EXPECT_EQ(origen(QStringLiteral("ART_CODIGO")), QStringLiteral("* Numero automaticamente"));
    EXPECT_EQ(ventana->textoCampo(RegistroLista::CuentaProveedor).trimmed(), QStringLiteral("211000001"));

    // And deleted: two questions.
    dialogos->expectMessage(AnswerYes, QStringLiteral("Confirma la baja")).expectMessage(AnswerYes);
    // One key raises both questions. The second was queued without a text, so it is only required
    // to appear and be answered with yes.
    QTest::keyClick(ventana.get(), Qt::Key_F10);
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TREVALO"), QStringLiteral("Proveedor = 'Herramientas Sur'")),
              0);
    EXPECT_FALSE(ventana->registro().mBorrando);
}

// Esc has two possible takers, the cell editor and the window. While the editor is open it must
// take the key for itself, or the addition under way would be lost.
TEST_F(EditorListaTest, SourcePasswordIsMaskedAndEscInTheCellEditorKeepsTheEditing)
{
    auto* clave = qobject_cast<QLineEdit*>(ventana->campo(RegistroLista::Pasword));
    ASSERT_TRUE(clave);
    EXPECT_EQ(clave->echoMode(), QLineEdit::Password);
    QTest::keyClick(ventana.get(), Qt::Key_F3);
    escribirEn(RegistroLista::Proveedor, QStringLiteral("Otra"));
    ventana->SSTab2->setCurrentIndex(2);
    ventana->MSFlexGrid1->setFocus();
    ventana->MSFlexGrid1->setCurrentCell(filaDe(QStringLiteral("ART_RUBRO")), 2);
    QTest::keyClicks(ventana->MSFlexGrid1, QStringLiteral("X"));
    ASSERT_TRUE(ventana->txtEdit->isVisible());
    QTest::keyClick(ventana->txtEdit, Qt::Key_Escape);
    EXPECT_FALSE(ventana->txtEdit->isVisible());
    EXPECT_EQ(origen(QStringLiteral("ART_RUBRO")), QString());
    // Still adding: Esc closed the cell editor and dropped the X, and went no further.
    EXPECT_TRUE(ventana->registro().mAgregando);
    ventana->SSTab2->setCurrentIndex(4);
    QApplication::processEvents();
    GuardarCaptura(*ventana, QStringLiteral("corvina_opciones"));
    ventana->SSTab2->setCurrentIndex(3);
    QApplication::processEvents();
    GuardarCaptura(*ventana, QStringLiteral("corvina_sentencia"));
}

// Guards the link between the open editor and its row: a message box takes the focus away in the
// middle of the check, and the text must still belong to the row where it was typed.
TEST_F(EditorListaTest, RefusedFieldStaysOnItsRowAndNoOtherRowChanges)
{
    // The window as a user has it: active, the cell editor taking the focus.
    ventana->activateWindow();
    // hasFocus() is true only in an active window, so the focus checks below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
    QTest::keyClick(ventana.get(), Qt::Key_F3);
    escribirEn(RegistroLista::Proveedor, QStringLiteral("Herramientas Sur"));
    dialogos->expectOpenFile(libro, QStringLiteral("Seleccion del Archivo"))
        .expectMessage(AnswerOK, QStringLiteral("Se ha conectado con exito"));
    ventana->CmdBuscar->click();
    ventana->SSTab2->setCurrentIndex(2);
    // "Obtener el Nombre de los campos" is not pressed: the check reads the fields itself.
    const int linea = filaDe(QStringLiteral("ART_LINEA"));
    ASSERT_GE(linea, 0);
    // The row below is read next, so it has to exist.
    ASSERT_LT(linea + 1, ventana->MSFlexGrid1->rowCount());
    // The row below is the one that would show damage if the current cell had moved on before the
    // text was written. Its source is noted now, to be compared after each step.
    const QString siguiente = ventana->MSFlexGrid1->item(linea + 1, 0)->text();
    const QString siguienteAntes = ventana->MSFlexGrid1->item(linea + 1, 2)->text();
    ventana->MSFlexGrid1->setFocus();
    ventana->MSFlexGrid1->setCurrentCell(linea, 2);
    QTest::keyClicks(ventana->MSFlexGrid1, QStringLiteral("R"));
    ASSERT_TRUE(ventana->txtEdit->hasFocus());
    QTest::keyClicks(ventana->txtEdit, QStringLiteral("UBRO"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("El campo RUBRO no existe en el origen."));
    QTest::keyClick(ventana->txtEdit, Qt::Key_Return);
    // Nothing pending means that the refusal was really shown; it is fatal because the next line
    // reads the last prompt.
    ASSERT_EQ(dialogos->pending(), 0u);
    EXPECT_TRUE(dialogos->prompts().back().text.endsWith(u'.'));
    EXPECT_EQ(ventana->MSFlexGrid1->currentRow(), linea);
    ASSERT_TRUE(ventana->txtEdit->isVisible());
    EXPECT_EQ(ventana->txtEdit->text(), QStringLiteral("RUBRO"));
    QApplication::processEvents();
    GuardarCaptura(*ventana, QStringLiteral("corvina_campo_rechazado"));

    // Mended, the name goes into the refused row and nowhere else.
    ventana->txtEdit->selectAll();
    // The refused name is selected in full beforehand, so MARCA replaces RUBRO and isn't added to
    // it.
    QTest::keyClicks(ventana->txtEdit, QStringLiteral("MARCA"));
    QTest::keyClick(ventana->txtEdit, Qt::Key_Return);
    EXPECT_EQ(origen(QStringLiteral("ART_LINEA")), QStringLiteral("MARCA"));
    EXPECT_EQ(origen(siguiente), siguienteAntes);

    // Esc leaves the current cell where it was.
    ventana->MSFlexGrid1->setCurrentCell(linea, 2);
    QTest::keyClicks(ventana->MSFlexGrid1, QStringLiteral("X"));
    ASSERT_TRUE(ventana->txtEdit->hasFocus());
    QTest::keyClick(ventana->txtEdit, Qt::Key_Escape);
    EXPECT_FALSE(ventana->txtEdit->isVisible());
    EXPECT_EQ(ventana->MSFlexGrid1->currentRow(), linea);
    // The X typed over the cell is gone and the source accepted before it is back in view: Esc
    // undoes only the open edit.
    EXPECT_EQ(origen(QStringLiteral("ART_LINEA")), QStringLiteral("MARCA"));
    EXPECT_EQ(origen(siguiente), siguienteAntes);
}

TEST_F(EditorListaTest, DiscountIsReadAsAPercentageAndTextThatIsNoNumberIsNotSaved)
{
    // An ASSERT inside a helper leaves only that helper. The wrapper stops the test as well, which
    // would otherwise type into a box that is not ready.
    ASSERT_NO_FATAL_FAILURE(editarDescuento());
    escribirDescuento(QStringLiteral("10%"));
    QTest::keyClick(ventana->TxtDescuento, Qt::Key_Tab);
    // The percent sign is dropped and the number is written back with a decimal comma and two
    // decimals.
    EXPECT_EQ(ventana->TxtDescuento->text(), QStringLiteral("10,00"));

    // Text that is no number (a separator out of place included), and a discount of 100 or more,
    // are refused when the box is left and when the list is saved, with the reason.
    const std::pair<QString, QString> refusados[] = {
        {QStringLiteral("abc"), QStringLiteral("no es un numero: 'abc'.")},
        {QStringLiteral("1,5,5"), QStringLiteral("no es un numero: '1,5,5'.")},
        {QStringLiteral("150"),
         QStringLiteral("no es valido ('150'): el descuento debe ser menor que 100.")}};
    // Each text fails for its own reason: abc has no digits, 1,5,5 has a second comma, and 150 is
    // a good number but not below 100. The ending of the message tells the cases apart.
    for (const auto& [texto, motivo] : refusados) {
        SCOPED_TRACE(texto.toStdString());
        const QString mensaje = QStringLiteral("El descuento de la lista 'Herramientas Sur' ") + motivo;
        escribirDescuento(texto);
        // Every attempt needs an answer of its own: one for leaving the box, and the same message
        // again for saving.
        dialogos->expectMessage(AnswerOK, mensaje);
        QTest::keyClick(ventana->TxtDescuento, Qt::Key_Tab);
        // A refusal brings the focus back, so the user can't move on with a bad value in the box.
        EXPECT_TRUE(ventana->TxtDescuento->hasFocus());
        EXPECT_EQ(ventana->TxtDescuento->text(), texto) << "the box keeps what was typed, to be mended";
        dialogos->expectMessage(AnswerOK, mensaje);
        QTest::keyClick(ventana.get(), Qt::Key_F2);
        EXPECT_EQ(dialogos->pending(), 0u);
        // The refused save leaves the list open for editing, and nothing is written under the
        // discount's key, which is TxtDescuento_ followed by the list's name.
        EXPECT_TRUE(ventana->registro().mEditando);
        EXPECT_EQ(base.count(QStringLiteral("TA_CONFIGURACION"),
                             QStringLiteral("CLAVE = 'TxtDescuento_Herramientas Sur'")),
                  0);
    }

    // Saved straight from the box, without leaving it first, so the save has to put the text in
    // its stored form by itself: "12,5 %", space included, becomes 12,50.
    escribirDescuento(QStringLiteral("12,5 %"));
    QTest::keyClick(ventana.get(), Qt::Key_F2);
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIGURACION"),
                         QStringLiteral("CLAVE = 'TxtDescuento_Herramientas Sur' AND VALOR = '12,50'")),
              1);
}

// A discount just below 100 keeps its typed decimals ("99,999" is not shown as "100,00", which the
// list would then refuse); one that only four decimals make 100 is refused at once, saying why.
TEST_F(EditorListaTest, DiscountKeepsItsDecimalsAndOneThatRoundsTo100IsRefusedWithTheReason)
{
    ASSERT_NO_FATAL_FAILURE(editarDescuento());
    // At least two decimals are shown and up to four are kept: 12,3 is filled up to 12,30, while
    // 99,999 keeps its third decimal, since two would turn it into 100,00.
    const std::pair<QString, QString> guardados[] = {{QStringLiteral("99,999"), QStringLiteral("99,999")},
                                                     {QStringLiteral("99,9999"), QStringLiteral("99,9999")},
                                                     {QStringLiteral("12,3"), QStringLiteral("12,30")}};
    for (const auto& [texto, mostrado] : guardados) {
        SCOPED_TRACE(texto.toStdString());
        escribirDescuento(texto);
        QTest::keyClick(ventana->TxtDescuento, Qt::Key_Tab);
        EXPECT_EQ(ventana->TxtDescuento->text(), mostrado);
        EXPECT_FALSE(ventana->TxtDescuento->hasFocus());
    }

    // 99,9999 is the largest value below 100 that four decimals can hold. The fifth decimal of
    // 99,99995 rounds it up to 100,0000, so the number typed is below the limit but the one to be
    // stored is not.
    const QString mensaje = QStringLiteral(
        "El descuento de la lista 'Herramientas Sur' no es valido ('99,99995'): el descuento se guarda con "
        "cuatro decimales como maximo, y con cuatro decimales es 100; el descuento debe ser menor que 100.");
    escribirDescuento(QStringLiteral("99,99995"));
    dialogos->expectMessage(AnswerOK, mensaje);
    QTest::keyClick(ventana->TxtDescuento, Qt::Key_Tab);
    EXPECT_EQ(dialogos->pending(), 0u);
    EXPECT_TRUE(ventana->TxtDescuento->hasFocus());
    EXPECT_EQ(ventana->TxtDescuento->text(), QStringLiteral("99,99995")) << "kept to be mended";
    QApplication::processEvents();
    GuardarCaptura(*ventana, QStringLiteral("corvina_descuento_rechazado"));

    // The stored value has the same three decimals as the one shown, neither cut to two nor filled
    // up to four.
    escribirDescuento(QStringLiteral("99,999"));
    QTest::keyClick(ventana.get(), Qt::Key_F2);
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIGURACION"),
                         QStringLiteral("CLAVE = 'TxtDescuento_Herramientas Sur' AND VALOR = '99,999'")),
              1);
}

TEST_F(EditorListaTest, ASaveTheDatabaseRefusesSaysInSpanishWhatFailed)
{
    ventana->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
    lista(QStringLiteral("Herramientas Sur"), libro);
    escribirEn(RegistroLista::Proveedor, QStringLiteral("Herramientas Sur"));
    ASSERT_TRUE(ventana->registro().mEditando);
    // Another program of the family took the mapping rows' table away meanwhile.
    base.execNative(QStringLiteral("ALTER TABLE V_TA_INTERFACES_ASIGNACIONCAMPOS RENAME TO OTRO_NOMBRE"));
    // No text is given here; the message is compared in full detail below, where a mismatch prints
    // it.
    dialogos->expectMessage(AnswerOK);
    QTest::keyClick(ventana.get(), Qt::Key_F2);
    EXPECT_EQ(dialogos->pending(), 0u);
    ASSERT_EQ(dialogos->prompts().size(), 1u);
    // Only the beginning is compared: the explanation comes first and the database's own words
    // follow after "Detalle:", ending in text that is left open here.
    EXPECT_TRUE(dialogos->prompts()[0].text.startsWith(QStringLiteral(
        "No se pudo guardar la lista: la instrucción nombra una tabla o vista que no existe en la "
        "base de datos.\nDetalle: Invalid object name")))
        << dialogos->prompts()[0].text.toStdString();
}

TEST_F(EditorListaTest, ConnectionTestOfAFileThatIsNotThereFails)
{
    QTest::keyClick(ventana.get(), Qt::Key_F3);
    escribirEn(RegistroLista::Proveedor, QStringLiteral("Sin Archivo"));
    // Two kinds of file, so that neither way of reading takes a missing file for an empty source.
    for (const char* nombre : {"no_esta.csv", "no_esta.dbf"}) {
        ventana->fijarCampo(RegistroLista::Tabla, carpetaDatos.filePath(QLatin1String(nombre)));
        dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo leer el origen: "));
        ventana->CmdProbarConexion->click();
        EXPECT_EQ(dialogos->pending(), 0u) << nombre;
        // Goes through all the prompts so far, those of the first file included, so a success
        // message can't hide behind the expected failure.
        for (const auto& p : dialogos->prompts())
            EXPECT_FALSE(p.text.contains(QStringLiteral("Se ha conectado"))) << nombre;
    }
    // The same test of a file that is there succeeds.
    const QString csv = carpetaDatos.filePath(QStringLiteral("esta.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CODIGO;PRECIO\r\nA-1;10\r\n");
    // Closed before the window reads it, so that the buffered content is on disk.
    f.close();
    ventana->fijarCampo(RegistroLista::Tabla, csv);
    dialogos->expectMessage(AnswerOK, QStringLiteral("Se ha conectado con exito"));
    ventana->CmdProbarConexion->click();
    EXPECT_EQ(dialogos->pending(), 0u);
}

// A file in the DOS code page its folder's schema.ini names: the connection test says what the
// reading had to say (a setting the program does not use, a line with a field more than its
// header) and the preview shows its texts as written and says why that line is not in its grid.
TEST_F(EditorListaTest, TheConnectionTestSaysWhatTheReadingHadToSayAndThePreviewReadsTheCodePage)
{
    // A folder of its own, because a schema.ini governs the files that lie beside it.
    const QString carpeta = carpetaDatos.filePath(QStringLiteral("oem"));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    const QString csv = carpeta + QStringLiteral("/lista.csv");
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The literal is split after \xA5 because a hex escape takes in every hex digit that follows,
    // and the A of "AND" is one. The A-2 line has a stray separator before M6: it splits into A-2,
    // Tuerca, M6 and 3,75, four fields under a header of three.
    f.write("CODIGO;DESCRIPCION;PRECIO\r\nA-1;Tornillo \xA5"
            "AND\xE9 ca\xA4o;12,50\r\nA-2;Tuerca; M6;3,75\r\n"
            "A-3;Arandela;1,5\r\n");
    f.close();
    QFile ini(carpeta + QStringLiteral("/schema.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The section bears the file's name, which ties its settings to lista.csv. CurrencySymbol is
    // there to draw the remark about a setting that isn't used.
    ini.write("[lista.csv]\r\nFormat=Delimited(;)\r\nCharacterSet=OEM\r\nCurrencySymbol=$\r\n");
    ini.close();
    QTest::keyClick(ventana.get(), Qt::Key_F3);
    escribirEn(RegistroLista::Proveedor, QStringLiteral("Oem"));
    ventana->fijarCampo(RegistroLista::Tabla, csv);
    dialogos->expectMessage(AnswerOK, QStringLiteral("Se ha conectado con exito"));
    ventana->CmdProbarConexion->click();
    // The remarks are part of the success message and don't come as dialogs of their own.
    ASSERT_EQ(dialogos->prompts().size(), 1u);
    EXPECT_EQ(dialogos->prompts()[0].text,
              QStringLiteral(
                  "Se ha conectado con exito\r\n\r\nAl leer el origen:\r\nEl schema.ini de la carpeta dice "
                  "para lista.csv \"CurrencySymbol=$\" (el programa no lo usa).\r\nLa linea 3 del archivo "
                  "lista.csv tiene datos en el campo 4, mas alla de los 3 del encabezado; revise los "
                  "separadores o las comillas de esa linea."));
    ventana->SSTab2->setCurrentIndex(1);
    dialogos->expectMessage(AnswerOK, QStringLiteral("Lectura previa de lista.csv"));
    ventana->CmdProbarLectura->click();
    // Prompts add up over the test, so the preview's message is the second one, at index 1.
    ASSERT_EQ(dialogos->prompts().size(), 2u);
    EXPECT_TRUE(dialogos->prompts()[1].text.contains(
        QStringLiteral("La linea 3 del archivo lista.csv tiene datos en el campo 4")));
    EXPECT_EQ(dialogos->pending(), 0u);
    // Three data lines less the one left out. Arandela, from the last line of the file, therefore
    // stands in grid row 1.
    ASSERT_EQ(ventana->MSFlexGrid2->rowCount(), 2);
    EXPECT_EQ(ventana->MSFlexGrid2->item(0, 1)->text(), QStringLiteral("Tornillo ÑANDÚ caño"));
    EXPECT_EQ(ventana->MSFlexGrid2->item(1, 1)->text(), QStringLiteral("Arandela"));
    GuardarCaptura(*ventana, QStringLiteral("previa_oem"));
}

// The preview shows a workbook's number cells as numbers beside a text of their column (a code of
// 16 digits whole, as the run reads it), and says which price is a formula whose workbook keeps no
// value (xlwt stores none), as the run rejects it.
TEST_F(EditorListaTest, ThePreviewShowsNumbersAsNumbersAndAFormulaWithoutItsValueSaysSo)
{
    const QString formulas = carpetaDatos.filePath(QStringLiteral("formulas.xls"));
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import xlwt,sys\n"
                        "b=xlwt.Workbook(); h=b.add_sheet('Hoja1')\n"
                        "for c,t in enumerate(['CODIGO','DESCRIPCION','PRECIO']): h.write(0,c,t)\n"
                        "h.write(1,0,'F-1'); h.write(1,1,'Mil'); h.write(1,2,1.234)\n"
                        "h.write(2,0,'F-2'); h.write(2,1,'Consulta'); h.write(2,2,'consultar')\n"
                        "h.write(3,0,'F-3'); h.write(3,1,'Calculado'); h.write(3,2,xlwt.Formula('2*5'))\n"
                        "h.write(4,0,1234567890123456.0); h.write(4,1,'Largo'); h.write(4,2,2.5)\n"
                        "b.save(sys.argv[1])\n"),
         formulas});
    // Sheet rows 1 to 4 end up in grid rows 0 to 3, as row 0 of the sheet is the header.
    ASSERT_TRUE(python.waitForFinished(kGenerousWaitMs));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QTest::keyClick(ventana.get(), Qt::Key_F3);
    escribirEn(RegistroLista::Proveedor, QStringLiteral("Formulas"));
    dialogos->expectOpenFile(formulas, QStringLiteral("Seleccion del Archivo"))
        .expectMessage(AnswerOK, QStringLiteral("Se ha conectado con exito"));
    ventana->CmdBuscar->click();
    ventana->SSTab2->setCurrentIndex(1);
    ventana->CmdProbarLectura->click();
    ASSERT_EQ(ventana->MSFlexGrid2->rowCount(), 4);
    // The cell holds the number 1.234, shown with a decimal comma; it is not one thousand two
    // hundred and thirty-four.
    EXPECT_EQ(ventana->MSFlexGrid2->item(0, 2)->text(), QStringLiteral("1,234"));
    // All 16 digits, with no exponent, decimals or grouping, although the cell is a number in a
    // column whose other codes are texts.
    EXPECT_EQ(ventana->MSFlexGrid2->item(3, 0)->text(), QStringLiteral("1234567890123456"));
    EXPECT_EQ(ventana->MSFlexGrid2->item(3, 2)->text(), QStringLiteral("2,5"));
    EXPECT_EQ(ventana->MSFlexGrid2->item(1, 2)->text(), QStringLiteral("consultar"));
    // The formula 2*5 is not worked out: the cell says that its value is missing, and the tooltip
    // gives the reason.
    EXPECT_EQ(ventana->MSFlexGrid2->item(2, 2)->text(), QStringLiteral("(formula sin valor)"));
    EXPECT_TRUE(ventana->MSFlexGrid2->item(2, 2)->toolTip().contains(QStringLiteral("no su valor")));
    GuardarCaptura(*ventana, QStringLiteral("previa_formula_sin_valor"));
    // On a real display (CORVINA_CAPTURA), the whole screen as the user sees it too.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Gives the window system time to draw before the screen is captured, and again after the
        // tabs are set.
        QTest::qWait(500);
        EXPECT_EQ(ventana->MSFlexGrid2->rowCount(), 4);
        ventana->SSTab1->setCurrentIndex(1);
        ventana->SSTab2->setCurrentIndex(1);
        QTest::qWait(500);
        // Waits for the capture command to end. Its result isn't checked, so a machine without
        // that command still passes the test.
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"),
                           qEnvironmentVariable("CORVINA_CAPTURA") +
                               QStringLiteral("/previa_formula_sin_valor_pantalla.png")});
    }
}

// Closing stores the form's fields for the next time, and the password has to be left out of them.
TEST_F(EditorListaTest, ClosingTheWindowNeverStoresTheSourcePassword)
{
    QTest::keyClick(ventana.get(), Qt::Key_F3);
    escribirEn(RegistroLista::Proveedor, QStringLiteral("Con Clave"));
    auto* clave = qobject_cast<QLineEdit*>(ventana->campo(RegistroLista::Pasword));
    ASSERT_TRUE(clave);
    clave->setFocus();
    QTest::keyClicks(clave, QStringLiteral("s3creto"));
    ventana->fijarCampo(RegistroLista::Notas, QStringLiteral("nota de prueba"));
    ventana->close();
    // Shows that closing did store something; without it, the zero expected below would also hold
    // if nothing at all had been saved.
    EXPECT_GT(base.count(QStringLiteral("TA_CONFIG_FORM"), QStringLiteral("FORMULARIO = 'FrmSincronizar'")),
              0);
    // Searches the values of every form and field, so the password would be found under any name
    // it was stored with.
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIG_FORM"), QStringLiteral("VALOR LIKE '%s3creto%'")), 0);
}

} // namespace
} // namespace corvina::test

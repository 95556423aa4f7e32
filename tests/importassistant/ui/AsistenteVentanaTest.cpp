/*
 * Drives the window of price lists and the import assistant through their controls, then checks
 * the grid, the messages and the database. Tests that begin at the window put a callback in
 * mostrarAsistente, which receives the assistant's form in place of a user; if the callback hands
 * back a draft, the list has been run by the time the window's click returns. Other tests build
 * the form directly, fill the model's grid, close the step screen and call AplicarFiltro to bring
 * the rows into the visible table. Expected messages and modal handlers have to be queued before
 * the action that raises them.
 */
#include "sync/window/BaseVentana.h"

#include "support/NextModal.h"
#include "support/XlsWorkbook.h"

#include "accounts/ui/FrmCliEventual.h"
#include "common/CfgMasUsadas.h"
#include "importassistant/BorradorAsistente.h"
#include "importassistant/ui/FichaProveedorAsistente.h"
#include "importassistant/ui/FrmAsistenteImportarPrecios.h"
#include "masterdata/ConsultaLista.h"
#include "masterdata/Lib_ClsCons3.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/system/ui/QtDialogs.h"
#include "sync/window/ui/FrmSincronizar.h"

#include "platform/ado/Recordset.h"
#include "platform/sources/SourceDatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

namespace corvina::test {
namespace {

using importassistant::FrmAsistenteImportarPrecios;
using importassistant::GrillaPrecios;
using sync::FrmSincronizar;

// Keeps one window of lists open for the length of a test, on top of the database, data folder and
// dialog double of the base fixture. The helpers insert lists, tick them and hand back drafts.
class AsistenteVentanaTest : public BaseVentanaTest {
protected:
    void SetUp() override
    {
        // The base part is set up first and torn down last, so the window exists only while the
        // database it loads from does.
        BaseVentanaTest::SetUp();
        ventana = std::make_unique<FrmSincronizar>();
        ventana->Form_Load();
        ventana->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The window goes before the base fixture takes its parts down. Left to the member's
        // destructor, it would outlive them.
        ventana.reset();
        BaseVentanaTest::TearDown();
    }
    // Gives the text as a quoted SQL literal, ready to be placed in a statement without further
    // quotes around it.
    static QString texto(const QString& t) { return SQLValue(ado::Value(t), QStringLiteral("'")); }
    // Returns the first field of the first row. No row and a failed query both give an empty text,
    // but the failure is also recorded, so a check that expects an empty text cannot pass on a
    // broken statement.
    QString leer(const QString& sql)
    {
        ado::Recordset rs;
        if (!rs.open(sql, base.connection())) {
            ADD_FAILURE() << sql.toStdString();
            return QString();
        }
        return rs.eof() ? QString() : TextoCampo(rs.value(0));
    }
    // Inserts a list whose source file does not exist. A run of it can therefore succeed only when
    // the assistant supplies another connection and statement, which is what the draft tests rely
    // on.
    void configuracion(const QString& nombre, const QString& cuenta, int soloModificacion,
                       const QString& script = QString())
    {
        base.exec(QStringLiteral(
                      "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Tabla, "
                      "Hoja, SoloModificacion, PreProceso, PreProcesoGeneraArchivo, GeneraListaC) VALUES "
                      "(%1, 'Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/no/existe.xlsx', 'SELECT * "
                      "FROM [Hoja1$]', %2, '/no/existe.xlsx', 'Hoja1$', %3, %4, 0, 0)")
                      .arg(texto(nombre), texto(cuenta))
                      .arg(soloModificacion)
                      .arg(texto(script)));
    }
    // Reloads the window first, so lists inserted since it was opened are there to tick. Each item
    // is set one way or the other, so an empty argument clears the earlier ticks.
    void marcar(const QStringList& nombres)
    {
        ventana->CargarLst();
        for (int i = 0; i < ventana->LvwDiario->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = ventana->LvwDiario->topLevelItem(i);
            item->setCheckState(0, nombres.contains(item->text(0).trimmed()) ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Names of the ticked lists in the order of the window, used to see whether an action changed
    // the user's selection.
    QStringList marcadas() const
    {
        QStringList r;
        for (int i = 0; i < ventana->LvwDiario->topLevelItemCount(); ++i)
            if (ventana->LvwDiario->topLevelItem(i)->checkState(0) == Qt::Checked)
                r << ventana->LvwDiario->topLevelItem(i)->text(0);
        return r;
    }
    // What an assistant run sets applies to that run alone. A flag or text left behind would carry
    // over into the next ordinary run, so the window, and the source check flag of its registro(),
    // must be back at their defaults.
    void banderasLimpias()
    {
        EXPECT_FALSE(ventana->mUsarAsistente);
        EXPECT_FALSE(ventana->mOmitirPreProceso);
        EXPECT_FALSE(ventana->mSinMensajesOrigen);
        EXPECT_FALSE(ventana->mSinVerificarOrigen);
        EXPECT_FALSE(ventana->registro().mSinVerificarOrigen);
        EXPECT_TRUE(ventana->mListaAsistente.isEmpty());
        EXPECT_TRUE(ventana->mConexionAsistente.isEmpty());
        EXPECT_TRUE(ventana->mSentenciaAsistente.isEmpty());
    }
    // A draft of one existing article at a new price, handed back under `nombre`.
    void entregarBorrador(FrmAsistenteImportarPrecios& a, const QString& lista, const QString& nombre)
    {
        // The grid is emptied before the row is added, so the draft holds this row and nothing the
        // form had before.
        GrillaPrecios& g = a.modelo().grdPrecios;
        g.InicializarGrilla();
        const int f = g.NuevaFila();
        g.setTextMatrix(f, GrillaPrecios::Aplicar, QStringLiteral("SI"));
        g.setTextMatrix(f, GrillaPrecios::IdArticulo, QStringLiteral("700"));
        g.setTextMatrix(f, GrillaPrecios::CodigoProveedor, QStringLiteral("0012"));
        g.setTextMatrix(f, GrillaPrecios::DescripcionRecibida, QStringLiteral("Yerba"));
        g.setTextMatrix(f, GrillaPrecios::PrecioNuevo, QStringLiteral("100,00"));
        const QString ruta = importassistant::RutaBorrador(lista);
        // The return value is the number of rows written, here the one marked "SI". If it differs,
        // the assertion leaves this helper before anything is handed back to the window.
        ASSERT_EQ(importassistant::GenerarBorrador(ruta, lista, g, false), 1);
        ventana->PrepararSincronizacionAsistente(nombre, importassistant::ConexionBorrador(ruta),
                                                 importassistant::SentenciaBorrador(lista));
    }

    // Screenshots for the record (CORVINA_CAPTURA names the folder): the window's own picture and,
    // on a real display, the whole screen as the user sees it.
    static void capturar(QWidget& w, const QString& nombre)
    {
        // Pending layout and paint events are handled first, otherwise the picture could show the
        // state before the last change.
        QApplication::processEvents();
        const QString carpeta = qEnvironmentVariable("CORVINA_CAPTURA");
        w.grab().save(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".png"));
        // Only an X11 display has a root window to grab. On other platforms the widget's own
        // picture is the whole result.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            QProcess::execute(QStringLiteral("import"),
                              {QStringLiteral("-window"), QStringLiteral("root"),
                               carpeta + QLatin1Char('/') + nombre + QStringLiteral("_pantalla.png")});
    }
    // The confirmation as the interactive message service shows it, answered No.
    static void capturarConfirmacion(FrmAsistenteImportarPrecios& a)
    {
        // The dialog double is swapped for the real message boxes during the capture and put back
        // at the end, because the caller goes on to queue an expected message on the double.
        auto anterior = setDialogs(makeQtDialogs());
        // The handler has to be in place before the click: the box is modal, so the click does not
        // return until something closes it.
        onNextModal([](QWidget& caja) {
            capturar(caja, QStringLiteral("asistente_confirmacion"));
            auto* mensaje = qobject_cast<QMessageBox*>(&caja);
            // Answering No leaves the synchronisation undone, so the caller can still confirm it
            // with Yes afterwards. Any other dialog is simply closed, which keeps the test from
            // hanging.
            if (mensaje && mensaje->button(QMessageBox::No))
                mensaje->button(QMessageBox::No)->click();
            else
                caja.close();
        });
        a.show();
        a.cmdAsistenteCerrar_Click();
        a.resize(988, 518);
        a.cmdSincronizarAhora_Click();
        setDialogs(anterior);
    }

    // Created in SetUp and released in TearDown, so each test starts with a window that has no
    // flags or ticks from another one.
    std::unique_ptr<FrmSincronizar> ventana;
};

// The number of ticks decides the path: one opens the assistant with that list's supplier, two
// give a message and open nothing, none starts a new import.
TEST_F(AsistenteVentanaTest, OneTickedListOpensTheAssistantWithItsSupplierAndTwoGiveTheMessage)
{
    configuracion(QStringLiteral("Lista Sur"), QStringLiteral("211000001"), 1);
    configuracion(QStringLiteral("Lista Norte"), QStringLiteral("211000002"), 0);
    // The stored value is untidy on purpose: blanks, an empty entry, the supplier's own account
    // and a repeated 300. The model must end up with "300,400".
    base.exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS', "
                             "'ProveedoresAsociados_211000001', ' 300,, 211000001, 300,400')"));
    int abiertas = 0;
    importassistant::AsistenteImportarPrecios* visto = nullptr;
    ventana->mostrarAsistente = [&](FrmAsistenteImportarPrecios& a) {
        // Counts the openings, so that the later steps can tell a click that opened the assistant
        // from one that only gave a message.
        ++abiertas;
        visto = &a.modelo();
        EXPECT_EQ(a.txtLista->text(), QStringLiteral("Lista Sur"));
        EXPECT_EQ(a.txtProveedor->text(), QStringLiteral("211000001"));
        EXPECT_TRUE(a.fraAsistente->isVisibleTo(&a));
        EXPECT_FALSE(a.chkBloquearAltas->isEnabled()); // only modifications: the block cannot be lifted
        // This branch only fills the form for the pictures. The checks after the click do not
        // depend on the rows added here.
        if (qEnvironmentVariableIsSet("CORVINA_CAPTURA")) {
            a.show();
            a.resize(1100, 640);
            QApplication::processEvents();
            a.grab().save(qEnvironmentVariable("CORVINA_CAPTURA") + QStringLiteral("/asistente_paso1.png"));
            a.cmdAsistenteCerrar_Click();
            GrillaPrecios& g = a.modelo().grdPrecios;
            const char* filas[][4] = {{"Yerba mate 1kg", "700", "5,00%", "Codigo proveedor"},
                                      {"Azucar 1kg", "701", "18,00%", "Codigo de barra"},
                                      {"Harina 000", "702", "40,00%", "Descripcion exacta"},
                                      {"Aceite 1,5 LT X 12", "", "0,00%", "Alta a revisar"}};
            for (const auto& d : filas) {
                const int f = g.NuevaFila();
                // The row without an article id is left unmarked, like an article still to be
                // created; the other three are marked.
                g.setTextMatrix(f, GrillaPrecios::Aplicar, QLatin1String(d[1]).isEmpty() ? "NO" : "SI");
                g.setTextMatrix(f, GrillaPrecios::Estado, QLatin1String(d[3]));
                g.setTextMatrix(f, GrillaPrecios::DescripcionRecibida, QLatin1String(d[0]));
                g.setTextMatrix(f, GrillaPrecios::IdArticulo, QLatin1String(d[1]));
                g.setTextMatrix(f, GrillaPrecios::UdsXBl, QStringLiteral("12"));
                g.setTextMatrix(f, GrillaPrecios::DiferenciaPct, QLatin1String(d[2]));
                g.setRowData(f, f == 2 ? 1 : 0);
            }
            a.AplicarFiltro();
            QApplication::processEvents();
            a.grab().save(qEnvironmentVariable("CORVINA_CAPTURA") + QStringLiteral("/asistente_panel.png"));
            a.hide();
        }
    };
    marcar({QStringLiteral("Lista Sur")});
    ventana->cmdAsistenteImportar_Click();
    // Stops the test here if the callback did not run, because visto would still be null in the
    // lines below.
    ASSERT_EQ(abiertas, 1);
    EXPECT_EQ(visto->mCuentaProveedor, QStringLiteral("211000001"));
    EXPECT_EQ(visto->mProveedoresAsociados, QStringLiteral("300,400"));
    // Follows from the list having been inserted with SoloModificacion set to 1.
    EXPECT_TRUE(visto->mBloquearAltas);

    // With two ticks the assistant cannot know which list is meant. It says so, the count of
    // openings stays at 1 and both ticks are kept for the user to correct.
    marcar({QStringLiteral("Lista Sur"), QStringLiteral("Lista Norte")});
    dialogos->expectMessage(AnswerOK,
                            QStringLiteral("Para usar una configuracion existente, deje marcada una sola "
                                           "lista.\r\nSi no marca ninguna, el asistente intentara "
                                           "detectarla."));
    ventana->cmdAsistenteImportar_Click();
    EXPECT_EQ(abiertas, 1);
    EXPECT_EQ(marcadas().size(), 2);

    // Without a tick the model starts with a placeholder name, no supplier and new articles
    // allowed, since there is no list to take a restriction from.
    marcar({});
    ventana->mostrarAsistente = [&](FrmAsistenteImportarPrecios& a) {
        ++abiertas;
        EXPECT_EQ(a.modelo().txtLista, QStringLiteral("Nueva importacion"));
        EXPECT_TRUE(a.modelo().mCuentaProveedor.isEmpty());
        EXPECT_FALSE(a.modelo().mBloquearAltas);
    };
    ventana->cmdAsistenteImportar_Click();
    EXPECT_EQ(abiertas, 2);
}

// The draft's connection replaces the list's own for one run: the price comes from the draft, the
// preparation script is skipped, and the list that happened to be ticked is not run in place of
// the one handed back.
TEST_F(AsistenteVentanaTest, AHandedBackListRunsAloneFromTheDraftWithoutItsScript)
{
    // The list's script would leave a mark if it ran.
    const QString marca = carpetaDatos.filePath(QStringLiteral("script_corrio"));
    const QString script = carpetaDatos.filePath(QStringLiteral("prepara.py"));
    QFile s(script);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    // The script writes its mark into the data folder, so the existence of that file tells
    // afterwards whether it ran.
    s.write(QStringLiteral("open(%1,'w').write('x')\n").arg(texto(marca)).toUtf8());
    s.close();
    configuracion(QStringLiteral("Lista Sur"), QStringLiteral("211000001"), 0, script);
    configuracion(QStringLiteral("Otra"), QStringLiteral("211000002"), 0);
    // The article is stored with codes laid out to 25 characters, while the draft carries the bare
    // "700" and "0012". The run has to bring both forms together to find it.
    base.exec(
        QStringLiteral(
            "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, COSTO, IDUNIDAD) "
            "VALUES (%1, 'Yerba', %2, 50, '   1')")
            .arg(texto(FmtCodigo(QStringLiteral("700"), 25)), texto(FmtCodigo(QStringLiteral("0012"), 25))));
    // The name comes back with other capitals and blanks around it and must still find "Lista
    // Sur".
    ventana->mostrarAsistente = [&](FrmAsistenteImportarPrecios& a) {
        entregarBorrador(a, QStringLiteral("Lista Sur"), QStringLiteral("  LISTA sur "));
    };
    // Another list is ticked before the assistant opens. It shows that the run follows the name
    // handed back and not the ticks.
    marcar({QStringLiteral("Otra")});
    ventana->cmdAsistenteImportar_Click();

    // The cost went from 50 to the draft's 100. LTRIM is needed because the id is stored with
    // leading blanks.
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE LTRIM(IDARTICULO) = '700'")),
              QStringLiteral("100"));
    EXPECT_FALSE(QFile::exists(marca)) << "the list's script ran";
    EXPECT_EQ(leer(QStringLiteral("SELECT Actualizados FROM V_TA_TREVALO WHERE Proveedor = 'Lista Sur'")),
              QStringLiteral("1"));
    // An empty update time means the ticked list was never run.
    EXPECT_EQ(leer(QStringLiteral("SELECT FHACTUALIZACION FROM V_TA_TREVALO WHERE Proveedor = 'Otra'")),
              QString());
    banderasLimpias();
}

// A run can end in an exception as well as normally, and the assistant's settings must be gone in
// both cases.
TEST_F(AsistenteVentanaTest, FlagsClearAlsoWhenTheRunFails)
{
    configuracion(QStringLiteral("Lista Sur"), QStringLiteral("211000001"), 0);
    ventana->mostrarAsistente = [&](FrmAsistenteImportarPrecios&) {
        // A source that cannot be opened: the run's message is not expected and raises.
        ventana->PrepararSincronizacionAsistente(
            QStringLiteral("Lista Sur"),
            QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/no/existe.xlsx;Extended "
                           "Properties='Excel 12.0 Xml;HDR=Yes';"),
            QStringLiteral("SELECT * FROM [Borrador$]"));
    };
    marcar({QStringLiteral("Lista Sur")});
    // The dialog double throws on a message nobody announced, and the exception passes through the
    // click. The flags are checked after that, so clearing them cannot depend on the run reaching
    // its last line.
    EXPECT_THROW(ventana->cmdAsistenteImportar_Click(), UnexpectedPrompt);
    banderasLimpias();

    // A handed-back name that is no list: the message, no run, nothing ticked.
    ventana->mostrarAsistente = [&](FrmAsistenteImportarPrecios&) {
        // The connection and statement are dummies, because the name is looked up before either is
        // used: the message about the unknown list is the only one expected.
        ventana->PrepararSincronizacionAsistente(QStringLiteral("Ninguna"), QStringLiteral("x"),
                                                 QStringLiteral("y"));
    };
    dialogos->expectMessage(AnswerOK,
                            QStringLiteral("No se encontro la configuracion 'Ninguna' para sincronizar."));
    ventana->cmdAsistenteImportar_Click();
    // The earlier tick on "Lista Sur" is gone too, so a name that was not found leaves no other
    // list selected to be run by mistake.
    EXPECT_TRUE(marcadas().isEmpty());
    EXPECT_FALSE(ventana->mUsarAsistente);
}

// Works a single row with the keyboard and by double click, checking both the model's grid and the
// table on screen.
TEST_F(AsistenteVentanaTest, GridKeysEditUnitsAndToggleMarks)
{
    FrmAsistenteImportarPrecios a;
    a.show();
    GrillaPrecios& g = a.modelo().grdPrecios;
    // The model counts data rows from 1 and the table widget from 0, so this row is 1 in
    // TextMatrix and 0 in item() and setCurrentCell.
    const int f = g.NuevaFila();
    g.setTextMatrix(f, GrillaPrecios::Aplicar, QStringLiteral("SI"));
    g.setTextMatrix(f, GrillaPrecios::IdArticulo, QStringLiteral("700"));
    g.setTextMatrix(f, GrillaPrecios::PrecioActual, QStringLiteral("10,00"));
    g.setTextMatrix(f, GrillaPrecios::PrecioRecibido, QStringLiteral("120,00"));
    g.setTextMatrix(f, GrillaPrecios::UdsXBl, QStringLiteral("1"));
    // The step screen is closed and the filter applied before any key is sent, because the table
    // shows the model's rows only after AplicarFiltro.
    a.cmdAsistenteCerrar_Click();
    a.AplicarFiltro();
    a.grdPrecios->setFocus();
    a.grdPrecios->setCurrentCell(0, GrillaPrecios::UdsXBl);
    // Enter on the units column opens an input box; the answer 12 is queued beforehand under the
    // prompt it must show.
    dialogos->expectInput(QStringLiteral("12"), QStringLiteral("Unidades por bulto para:"));
    QTest::keyClick(a.grdPrecios, Qt::Key_Return);
    EXPECT_EQ(a.grdPrecios->item(0, GrillaPrecios::UdsXBl)->text(), QStringLiteral("12"));
    // The received price is for the pack: 120,00 divided by 12 units gives 10,00 each. That equals
    // the current price, so the difference is 0 %.
    EXPECT_EQ(a.grdPrecios->item(0, GrillaPrecios::PrecioNuevo)->text(), QStringLiteral("10,00"));
    EXPECT_EQ(a.grdPrecios->item(0, 0)->background().color(), QColor(220, 242, 224)); // 0 %: green

    // A double click on the mark turns "SI" into "NO". As this was the only marked row, there is
    // nothing left to synchronise and the button goes grey until the second double click marks it
    // again.
    a.grdPrecios_DblClick(1, GrillaPrecios::Aplicar);
    EXPECT_EQ(g.TextMatrix(1, GrillaPrecios::Aplicar), QStringLiteral("NO"));
    EXPECT_FALSE(a.cmdSincronizarAhora->isEnabled());
    a.grdPrecios_DblClick(1, GrillaPrecios::Aplicar);
    EXPECT_TRUE(a.cmdSincronizarAhora->isEnabled());
}

// Follows the highlight from row to row and checks that a row which loses it gets back the colour
// of its own price difference, not a plain background.
TEST_F(AsistenteVentanaTest, TheRowShownInThePanelIsHighlightedAndFollowsTheCurrentRow)
{
    FrmAsistenteImportarPrecios a;
    a.show();
    GrillaPrecios& g = a.modelo().grdPrecios;
    // The three differences give rows in different colour bands, which the later checks need to
    // recognise a restored background. The rows get articles 701, 702 and 703.
    for (const char* pct : {"5,00%", "40,00%", "0,00%"}) {
        const int f = g.NuevaFila();
        g.setTextMatrix(f, GrillaPrecios::IdArticulo, QString::number(700 + f));
        g.setTextMatrix(f, GrillaPrecios::DescripcionKora, QStringLiteral("Articulo %1").arg(f));
        g.setTextMatrix(f, GrillaPrecios::DiferenciaPct, QLatin1String(pct));
    }
    a.AplicarFiltro();
    // Both helpers take the model's row number and subtract 1 for the table. Column 3 stands for
    // the whole row.
    const auto fondo = [&](int fila) { return a.grdPrecios->item(fila - 1, 3)->background().color(); };
    const auto negrita = [&](int fila) { return a.grdPrecios->item(fila - 1, 3)->font().bold(); };

    // While the wizard is on screen the delay loads nothing.
    a.grdPrecios->setCurrentCell(0, 3);
    // Changing the current cell only starts the timer. The article is loaded when it ends, so
    // moving quickly through the grid does not load each row passed.
    ASSERT_TRUE(a.tmrArtPanel->isActive());
    EXPECT_EQ(a.tmrArtPanel->interval(), 150);
    // The handler is called directly instead of waiting the 150 ms. With the step screen still up
    // it has to leave the panel empty, which is what row 0 means.
    a.tmrArtPanel_Timer();
    EXPECT_EQ(a.mFilaPanel, 0);

    a.cmdAsistenteCerrar_Click();
    // A click shows the row at once, without the delay. The second argument says whether a row
    // hidden by the filter may be shown as well.
    a.MostrarFilaEnPanel(1, false); // a click
    EXPECT_EQ(fondo(1), QColor(255, 214, 102));
    EXPECT_TRUE(negrita(1));
    EXPECT_TRUE(a.lblArtFila->text().startsWith(QLatin1String("Fila 1: ")))
        << a.lblArtFila->text().toStdString();

    // Another current cell: the panel follows once the delay ends; the old row gets its band back.
    a.grdPrecios->setCurrentCell(1, 3);
    // Until the timer ends the panel still belongs to row 1, although the current cell is already
    // in row 2.
    EXPECT_EQ(a.mFilaPanel, 1);
    EXPECT_TRUE(a.tmrArtPanel->isActive());
    a.tmrArtPanel_Timer();
    // The timer fires once per move: its handler stops it, otherwise the same article would be
    // loaded again at each interval.
    EXPECT_FALSE(a.tmrArtPanel->isActive());
    EXPECT_EQ(a.mFilaPanel, 2);
    EXPECT_EQ(fondo(2), QColor(255, 214, 102));
    // Row 1 has a difference of 5 %, so without the highlight it returns to the green band and the
    // normal font.
    EXPECT_EQ(fondo(1), QColor(220, 242, 224));
    EXPECT_FALSE(negrita(1));
    EXPECT_EQ(a.grdPrecios->currentRow(), 1); // the user's position stays

    // A refilter repaints the rows and keeps the highlight; a hidden row is not shown.
    a.modelo().filtroTexto = QStringLiteral("702");
    // The text 702 matches the article of row 2 alone, so rows 1 and 3 are hidden while the
    // panel's row stays visible.
    a.AplicarFiltro();
    EXPECT_EQ(fondo(2), QColor(255, 214, 102));
    a.MostrarFilaEnPanel(3, false);
    // Asking for hidden row 3 empties the panel and does not keep the former row. Row 2 loses the
    // highlight and shows the red band of its 40 %.
    EXPECT_EQ(a.mFilaPanel, 0);
    EXPECT_EQ(fondo(2), QColor(250, 218, 218));
    // With true the same hidden row is accepted, for callers that need the panel on a row whatever
    // the filter says.
    a.MostrarFilaEnPanel(3, true);
    EXPECT_EQ(a.mFilaPanel, 3);
}

// Covers both kinds of row in the article panel: one linked to an article, which can be modified,
// and one without, which can be created.
TEST_F(AsistenteVentanaTest, ThePanelShowsTheRowsArticleAndF2SavesItsEdits)
{
    base.exec(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO, IDUNIDAD) VALUES (%1, "
                       "'Yerba', 100, '   1')")
            .arg(texto(FmtCodigo(QStringLiteral("700"), 25))));
    FrmAsistenteImportarPrecios a;
    a.show();
    GrillaPrecios& g = a.modelo().grdPrecios;
    const int f = g.NuevaFila();
    g.setTextMatrix(f, GrillaPrecios::IdArticulo, QStringLiteral("700"));
    g.setTextMatrix(f, GrillaPrecios::DescripcionRecibida, QStringLiteral("YERBA 1KG"));
    // This row has no article id, which is what makes the panel offer creation for it later.
    const int nueva = g.NuevaFila();
    g.setTextMatrix(nueva, GrillaPrecios::DescripcionRecibida, QStringLiteral("Fideos"));
    a.cmdAsistenteCerrar_Click();
    a.AplicarFiltro();
    a.MostrarFilaEnPanel(f, false);
    // The boxes are addressed by position: 10 holds the description and 9 the cost, both read from
    // the database and not from the text received in the row.
    EXPECT_EQ(a.txtArt[10]->text(), QStringLiteral("Yerba"));
    EXPECT_EQ(a.txtArt[9]->text(), QStringLiteral("100"));
    // The buttons follow the row: modifying needs an existing article, creating needs a row
    // without one. The command for creating all stays enabled because the other row still lacks
    // its article.
    EXPECT_TRUE(a.cmdArtModificar->isEnabled());
    EXPECT_FALSE(a.cmdArtAlta->isEnabled());
    EXPECT_TRUE(a.cmdArtAltaTodo->isEnabled());

    // The margin typed gives the sale price; F2 saves without asking.
    QTest::keyClicks(a.txtArt[17], QStringLiteral("30"));
    // Cost 100 with a margin of 30 gives 100 x 1.30 = 130, worked out while typing. No VAT is
    // added with this test's settings.
    EXPECT_EQ(a.txtArt[16]->text(), QStringLiteral("130"));
    a.txtArt[10]->setText(QStringLiteral("Yerba Mate"));
    // The key goes to the grid although the edits are in the panel's boxes, so F2 has to save from
    // there too.
    QTest::keyClick(a.grdPrecios, Qt::Key_F2);
    const QString donde = QStringLiteral(" FROM V_MA_ARTICULOS WHERE IDARTICULO = ") +
                          texto(FmtCodigo(QStringLiteral("700"), 25));
    EXPECT_EQ(leer(QStringLiteral("SELECT DESCRIPCION") + donde), QStringLiteral("Yerba Mate"));
    // Compared as a number, because the text of the stored price may carry decimals.
    EXPECT_EQ(TextoADouble(leer(QStringLiteral("SELECT PRECIO1") + donde)), 130);
    // Saving also renews the description in the model's row; without that the grid would go on
    // showing the old name next to the changed article.
    EXPECT_EQ(g.TextMatrix(f, GrillaPrecios::DescripcionKora), QStringLiteral("Yerba Mate"));
    EXPECT_EQ(a.lblEstado->text(), QStringLiteral("Articulo 700 modificado."));

    // A row without article proposes its data and enables the creation.
    a.MostrarFilaEnPanel(nueva, false);
    // With nothing in the database to show, the received description is proposed as the name of
    // the new article.
    EXPECT_EQ(a.txtArt[10]->text(), QStringLiteral("Fideos"));
    EXPECT_TRUE(a.cmdArtAlta->isEnabled());
    EXPECT_FALSE(a.cmdArtModificar->isEnabled());
}

// Follows a price through the full circle: received 100, shown as 90 after the list's 10 %
// discount, written to the draft as 100 again, and stored as cost 90 once the run applies the
// discount. Storing 90 in the draft would take the discount off twice and leave 81.
TEST_F(AsistenteVentanaTest, SincronizarWritesTheDraftCreatesTheListAndTheRunReadsTheMarkedRows)
{
    base.exec(QStringLiteral(
        "INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TIPOVISTA) VALUES ('211009', 'Distribuidora "
        "Oeste', 'PR')"));
    // The run reads its discount from this setting, whose key is built with the list's name. It
    // has to agree with the 10 put in the model below.
    base.exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS', "
                             "'TxtDescuento_Distribuidora Oeste', '10')"));
    // Two articles with the same cost of 50 and the same supplier, so a difference between them at
    // the end can only come from the mark in the grid.
    for (const auto& [id, codigo] : {std::pair{"700", "0012"}, std::pair{"701", "0013"}})
        base.exec(
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, COSTO, "
                           "IDUNIDAD, CUENTAPROVEEDOR) VALUES (%1, 'Articulo %2', %3, 50, '   1', '211009')")
                .arg(texto(FmtCodigo(QLatin1String(id), 25)), QLatin1String(id),
                     texto(FmtCodigo(QLatin1String(codigo), 25))));
    QString borrador;
    ventana->mostrarAsistente = [&](FrmAsistenteImportarPrecios& a) {
        importassistant::AsistenteImportarPrecios& m = a.modelo();
        // The account is put both in the form's box and in the model, because ResolverProveedor is
        // called on the model directly here and not through an event of the box.
        a.txtProveedor->setText(QStringLiteral("211009"));
        m.txtProveedor = QStringLiteral("211009");
        m.ResolverProveedor(false);
        m.mDescuentoLista = 10;
        // Two rows as the matching wrote them: the first marked, the second not.
        for (const char* codigo : {"0012", "0013"})
            m.comparador->CompararArticulo(m.grdPrecios, m.contexto(), QLatin1String(codigo), QString(),
                                           QStringLiteral("Articulo"), Money::fromInt(100), 0);
        // The comparison marked both rows; this one is unmarked to show that it stays out of the
        // draft.
        m.grdPrecios.setTextMatrix(2, GrillaPrecios::Aplicar, QStringLiteral("NO"));
        EXPECT_EQ(m.grdPrecios.TextMatrix(1, GrillaPrecios::PrecioNuevo), QStringLiteral("90,00"));
        const QString confirmacion = QStringLiteral(
            "Se van a actualizar 1 articulos.\r\n\r\nProveedor: Distribuidora Oeste\r\nLista: "
            "Distribuidora Oeste (se crea, es la primera vez)\r\n\r\nConfirma la sincronizacion?");
        if (qEnvironmentVariableIsSet("CORVINA_CAPTURA"))
            capturarConfirmacion(a);
        // Yes lets the form write the draft and close itself as accepted. The queue is filled
        // after the optional capture, which answers its own box with No.
        dialogos->expectMessage(AnswerYes, confirmacion);
        a.cmdSincronizarAhora_Click();
        // expectMessage also accepts part of a text, as other tests here use it, so the full
        // wording is compared separately.
        EXPECT_EQ(dialogos->prompts().back().text, confirmacion);
        EXPECT_EQ(a.result(), QDialog::Accepted);
        // Only the path is worked out here. The file is opened after the click, when the run has
        // finished with it.
        borrador = importassistant::RutaBorrador(QStringLiteral("Distribuidora Oeste"));
    };
    marcar({});
    ventana->cmdAsistenteImportar_Click();

    ASSERT_TRUE(QFile::exists(borrador));
    // The list created on this first import stores the draft's statement as its own, so there is
    // something to run under the new name.
    EXPECT_EQ(
        leer(QStringLiteral("SELECT Sentencia FROM V_TA_TREVALO WHERE Proveedor = 'Distribuidora Oeste'")),
        importassistant::SentenciaBorrador(QStringLiteral("Distribuidora Oeste")));
    // The new list keeps its supplier, so that it is found by it again.
    EXPECT_EQ(leer(QStringLiteral("SELECT CuentaProveedor || '|' || SoloModificacion FROM V_TA_TREVALO WHERE "
                                  "Proveedor = 'Distribuidora Oeste'")),
              QStringLiteral("211009|0"));
    // The draft is opened through the same connection text and statement that the run uses, so
    // this reads what the run read.
    sources::SourceDatabase origen;
    ASSERT_TRUE(origen.openConnectionString(importassistant::ConexionBorrador(borrador)));
    sources::SourceResult r;
    ASSERT_TRUE(origen.query(importassistant::SentenciaBorrador(QStringLiteral("Distribuidora Oeste")), &r));
    // The unmarked article 701 is not in the draft at all.
    ASSERT_EQ(r.rows.size(), 1u);
    // As a number the code would come back as 12 and no longer match the article's supplier code.
    EXPECT_EQ(r.rows[0][1].toString(), QStringLiteral("0012")); // stays text
    // 90 divided by 0.9 is 100: the discount is undone on writing, because the run takes it off
    // again.
    EXPECT_DOUBLE_EQ(r.rows[0][4].toDouble(), 100);             // 90 before the list's discount
    // The run took the list's discount off again: the marked article costs 90, the other one is untouched.
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE LTRIM(IDARTICULO) = '700'")),
              QStringLiteral("90"));
    // The article left out of the draft keeps its cost of 50, even though it belongs to the same
    // supplier and list.
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE LTRIM(IDARTICULO) = '701'")),
              QStringLiteral("50"));
    banderasLimpias();
}

// Measures the layout instead of comparing pictures, first at the default size with a short and a
// long status text, then in a larger window.
TEST_F(AsistenteVentanaTest, StepThreeFitsTheDefaultSizeAndGrowsWithTheWindow)
{
    FrmAsistenteImportarPrecios a;
    a.show();
    EXPECT_EQ(a.size(), QSize(988, 518)); // the default size
    GrillaPrecios& g = a.modelo().grdPrecios;
    // Thirty rows are more than the default size has room for, and they give each checked column a
    // real text to measure.
    for (int i = 0; i < 30; ++i) {
        const int f = g.NuevaFila();
        g.setTextMatrix(f, GrillaPrecios::Aplicar, QStringLiteral("SI"));
        g.setTextMatrix(f, GrillaPrecios::Estado, QStringLiteral("Codigo proveedor"));
        g.setTextMatrix(f, GrillaPrecios::DescripcionRecibida, QStringLiteral("Articulo %1").arg(f));
        g.setTextMatrix(f, GrillaPrecios::IdArticulo, QString::number(700 + f));
        g.setTextMatrix(f, GrillaPrecios::DiferenciaPct, QStringLiteral("5,00%"));
    }
    a.cmdAsistenteCerrar_Click();
    a.AplicarFiltro();
    a.modelo().MostrarEstado(QStringLiteral("Comparando articulos... 20 leidos"));
    // What was detected of the supplier, laid out anew as the view does when it changes.
    a.lblProveedorDetectado->setText(
        QStringLiteral("Proveedor detectado: Distribuidora del Litoral S.R.L. (3 coincidencias)"));
    // Setting the size a window already has sends no resize event. One pixel more and back forces
    // the layout to run again with the new supplier text.
    a.resize(989, 518);
    a.resize(988, 518);
    a.MostrarFilaEnPanel(1, false);

    // Within each container: inside it, no caption cut, no two controls on top of each other.
    const auto revisarEn = [](QWidget* padre, const QList<QWidget*>& aparte = {}) {
        QList<QWidget*> vistos;
        for (QWidget* w : padre->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisibleTo(padre) || aparte.contains(w))
                continue;
            SCOPED_TRACE(padre->objectName().toStdString() + " / " + w->objectName().toStdString());
            EXPECT_TRUE(padre->rect().contains(w->geometry())) << "outside its container";
            // The caption check covers buttons, check boxes, radio buttons and labels without word
            // wrap. A wrapping label may be narrower than its hint, because its text goes on to
            // the next line.
            if (qobject_cast<QPushButton*>(w) || qobject_cast<QCheckBox*>(w) ||
                qobject_cast<QRadioButton*>(w) ||
                (qobject_cast<QLabel*>(w) && !static_cast<QLabel*>(w)->wordWrap())) {
                EXPECT_GE(w->width(), w->sizeHint().width()) << "caption cut";
            }
            // Each control is compared with those already visited, so a pair is tested once and no
            // control is tested against itself.
            for (QWidget* otro : vistos)
                EXPECT_FALSE(w->geometry().intersects(otro->geometry()))
                    << "overlaps " << otro->objectName().toStdString();
            vistos << w;
        }
    };
    const auto revisar = [&] {
        QApplication::processEvents();
        revisarEn(&a, QList<QWidget*>{a.fraAsistente, a.cmdConfirmar});
        // No header and no code or figure of the grid is cut, in the bold of the highlighted row.
        QFont negrita = a.grdPrecios->font();
        // Bold text is wider than normal text, and a row turns bold when the panel shows it.
        // Measured in the normal font, a column could pass and still cut the highlighted row.
        negrita.setBold(true);
        for (int c = 0; c < GrillaPrecios::kColumnas; ++c) {
            if (a.grdPrecios->isColumnHidden(c))
                continue;
            SCOPED_TRACE(GrillaPrecios::Titulos().at(c).toStdString());
            EXPECT_GE(a.grdPrecios->columnWidth(c), a.grdPrecios->horizontalHeader()->sectionSizeHint(c));
            const QTableWidgetItem* celda = a.grdPrecios->item(0, c);
            // The two description columns are exempt: their texts can be of any length and may be
            // shortened on screen, while a shortened code or price would mislead.
            if (celda && c != GrillaPrecios::DescripcionRecibida && c != GrillaPrecios::DescripcionKora) {
                EXPECT_GT(a.grdPrecios->columnWidth(c),
                          QFontMetrics(negrita).horizontalAdvance(celda->text()));
            }
        }
        revisarEn(a.fraFiltros, QList<QWidget*>());
        revisarEn(a.fraArticulo, QList<QWidget*>());
        // The article panel gets what its rows need.
        EXPECT_GE(a.panelCampos->height(), a.panelCampos->minimumSizeHint().height());
        EXPECT_GE(a.panelCampos->width(), a.panelCampos->minimumSizeHint().width());
        // Whole rows that fit in the visible part of the grid: the viewport's height divided by
        // the row height, rounded down.
        return a.grdPrecios->viewport()->height() / a.grdPrecios->verticalHeader()->defaultSectionSize();
    };
    // The count at the default size also serves as the starting point for the enlarged window
    // further down.
    const int filas = revisar();
    EXPECT_GE(filas, 6) << "rows of the grid on screen";
    EXPECT_EQ(a.lblEstado->y(), a.cmdCerrar->y()) << "a short status beside the buttons";

    // A status too long to go beside the buttons gets a line of its own, whole.
    a.modelo().MostrarEstado(QStringLiteral(
        "30 precios leidos de la hoja 'Precios de marzo'. Revise las coincidencias antes de confirmar."));
    // The label must end above the buttons now. The grid may give up height for the extra line but
    // still has to show five rows.
    EXPECT_LT(a.lblEstado->geometry().bottom(), a.cmdCerrar->y());
    EXPECT_GE(revisar(), 5);
    if (qEnvironmentVariableIsSet("CORVINA_CAPTURA"))
        capturar(a, QStringLiteral("asistente_paso3"));

    a.resize(1300, 800);
    // The window is 282 pixels taller than before, and most of that has to reach the grid: more
    // than eight further rows, not wider gaps around it.
    EXPECT_GT(revisar(), filas + 8); // the grid takes what the window gains
}

// The step screen covers the review form: while it is up, what is typed on opening goes into
// the step's path box and every Tab stop is one of its controls the user sees; once it is closed
// the review form's controls take the focus again.
TEST_F(AsistenteVentanaTest, WhileTheStepScreenIsUpEveryTabStopIsOneOfItsVisibleControls)
{
    FrmAsistenteImportarPrecios a;
    // Both the list and the supplier are given, so the form opens on its first step with the
    // supplier already known.
    a.InicializarDesdeLista(QStringLiteral("Lista Sur"), QStringLiteral("211000001"), false, QString());
    a.show();
    // Keyboard focus exists only in an active window. Without waiting for it, focusWidget() could
    // still be null.
    QApplication::setActiveWindow(&a);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&a));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), a.txtArchivoAsistente);
    // The box may open with a text in it, so the typed letters are expected after whatever was
    // there.
    const QString antes = a.txtArchivoAsistente->text();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xyz"));
    EXPECT_EQ(a.txtArchivoAsistente->text(), antes + QStringLiteral("xyz"));
    // Sends the given number of Tab keys to whatever has the focus and returns the set of widgets
    // reached. If the focus is lost it records the failure and stops, because the next key would
    // have no receiver.
    const auto recorrer = [&](int paradas) {
        QSet<QWidget*> vistos;
        for (int i = 0; i < paradas; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* w = QApplication::focusWidget();
            if (!w) {
                ADD_FAILURE() << "no focus after Tab " << i;
                break;
            }
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_TRUE(w->isVisible());
            // A widget reached a second time gets no further picture, since the round of Tab stops
            // may repeat.
            if (qEnvironmentVariableIsSet("CORVINA_CAPTURA") && !vistos.contains(w))
                capturar(a, QStringLiteral("asistente_tab_%1").arg(i, 2, 10, QLatin1Char('0')));
            vistos << w;
        }
        return vistos;
    };
    // After each walk the widgets must lie inside the step's frame. One outside would be a control
    // hidden under it, where typing has no visible effect.
    for (QWidget* w : recorrer(12))
        EXPECT_TRUE(a.fraAsistente->isAncestorOf(w))
            << w->objectName().toStdString() << " under the step screen";

    a.cmdAsistenteCerrar_Click();
    // Closing the step screen has to move the focus somewhere useful, because the box that had it
    // is no longer visible.
    EXPECT_EQ(QApplication::focusWidget(), a.grdPrecios);
    // The controls behind must accept the focus again by Tab and by click. If they stayed
    // excluded, the form could not be worked with the keyboard after the steps.
    EXPECT_EQ(a.txtArchivo->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(a.cmdProcesar->focusPolicy(), Qt::StrongFocus);
}

// Enter in the path box does the same as the button to continue: with no file it gives the message
// and stays on step 1, with a readable file it goes to step 2.
TEST_F(AsistenteVentanaTest, EnterInThePathBoxGoesOnToTheNextStep)
{
    FrmAsistenteImportarPrecios a;
    a.InicializarDesdeLista(QStringLiteral("Lista Sur"), QStringLiteral("211000001"), false, QString());
    a.show();
    dialogos->expectMessage(AnswerOK, QStringLiteral("Adjunte un archivo para continuar."));
    QTest::keyClick(a.txtArchivoAsistente, Qt::Key_Return);
    EXPECT_EQ(a.modelo().mPaso, 1);
    QFile lista(carpetaDatos.filePath(QStringLiteral("lista.csv")));
    ASSERT_TRUE(lista.open(QIODevice::WriteOnly));
    lista.write("Codigo;Descripcion;Precio\nDL-1001;Martillo;10\n");
    // The file is closed before its path is typed, so the contents are on disk when the assistant
    // reads them.
    lista.close();
    QTest::keyClicks(a.txtArchivoAsistente, lista.fileName());
    QTest::keyClick(a.txtArchivoAsistente, Qt::Key_Return);
    EXPECT_EQ(a.modelo().mPaso, 2);
    // The title and the frame are checked besides the step number, since the model could advance
    // without the view following.
    EXPECT_TRUE(a.lblAsistenteTitulo->text().startsWith(QLatin1String("2. ")));
    EXPECT_TRUE(a.fraAsistente->isVisible());
    if (qEnvironmentVariableIsSet("CORVINA_CAPTURA"))
        capturar(a, QStringLiteral("asistente_paso2"));
}

// Two lists of the demo supplier read two files: "Lista Precios" a workbook (its PRICE column),
// "Lista IVA" a ";" text run more recently. Given the workbook, step 2 proposes the list whose
// source it is and reads the file with it: the list price, and the row priced "consultar" listed.
// Given a copy saved under another name, the current "Lista IVA" does not fit: step 2 says so,
// names the heading it takes as the price (COSTO, the leftmost), and lets the user take PRECIO
// before processing. Each text fits its box. In the review the price column can be changed again,
// and the panel shows what the new reading put in its row.
TEST_F(AsistenteVentanaTest, TwoListsOfOneSupplierOnTwoFilesTheRightOneIsProposedAndTheFallbackIsSaid)
{
    // The supplier dialog is installed outside the fixture, so the test takes it out again at its
    // end. Otherwise it would still be set for the tests that follow.
    importassistant::InstalarFichaProveedorAsistente();
    xls::Sheet hoja{QStringLiteral("Lista"), {}, xls::Sheet::Exact};
    const QStringList titulos{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"),
                              QStringLiteral("COSTO"), QStringLiteral("PRECIO")};
    for (int c = 0; c < titulos.size(); ++c)
        hoja.cells.push_back(xls::text(0, c, titulos.at(c)));
    struct Fila {
        const char* codigo;
        const char* descripcion;
        double costo;
        const char* precio; // a number, or a text
    };
    const Fila filas[] = {{"DL-1001", "MARTILLO CARPINTERO 500 G", 1500, "1815"},
                          {"DL-1002", "DESTORNILLADOR PHILLIPS 2", 800, "consultar"},
                          {"DL-1003", "CINTA METRICA 5 M", 2200.5, "2662.6"}};
    // Data starts at row 1, below the headings in row 0.
    int r = 1;
    for (const Fila& f : filas) {
        hoja.cells.push_back(xls::text(r, 0, QString::fromLatin1(f.codigo)));
        hoja.cells.push_back(xls::text(r, 1, QString::fromLatin1(f.descripcion)));
        hoja.cells.push_back(xls::number(r, 2, f.costo));
        bool numero = false;
        const double precio = QString::fromLatin1(f.precio).toDouble(&numero);
        // A price that reads as a number becomes a numeric cell and any other text a text cell.
        // "consultar" thus gives one row without a price in the PRECIO column, while its COSTO of
        // 800 is a number.
        hoja.cells.push_back(numero ? xls::number(r, 3, precio)
                                    : xls::text(r, 3, QString::fromLatin1(f.precio)));
        ++r;
    }
    const QString libro = carpetaDatos.filePath(QStringLiteral("precios.xls"));
    ASSERT_TRUE(QDir(carpetaDatos.path()).mkpath(QStringLiteral("descargas")));
    const QString copia = carpetaDatos.filePath(QStringLiteral("descargas/lista marzo.xls"));
    // Both files have the same contents and differ in path alone, so a different reading can only
    // come from whether a list's source matches the path.
    for (const QString& ruta : {libro, copia}) {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xls::workbookFile({hoja}));
    }
    const auto lista = [&](const QString& nombre, const QString& odbc, const QString& sentencia,
                           const QString& tabla, const QString& fecha) {
        base.exec(
            QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Tabla, "
                           "SoloModificacion, FHACTUALIZACION) VALUES (%1, %2, %3, '211000001', %4, 0, %5)")
                .arg(texto(nombre), texto(odbc), texto(sentencia), texto(tabla), texto(fecha)));
    };
    // Here the connection names the workbook itself, and the statement takes PRECIO explicitly as
    // the price.
    lista(QStringLiteral("Lista Precios"),
          QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + libro +
              QStringLiteral(";Extended Properties='Excel 8.0;HDR=Yes;IMEX=1;MaxScanRows=0';"),
          QStringLiteral("SELECT [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as "
                         "ART_PRECIOPROV FROM [Lista$]"),
          libro, QStringLiteral("2025-01-10 10:00:00"));
    // For delimited text the connection names the folder and the statement names the file. Applied
    // to a workbook, this statement finds no table iva.csv, which is the reason the message quotes
    // later.
    lista(QStringLiteral("Lista IVA"),
          QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + carpetaDatos.path() +
              QStringLiteral(";Extended Properties='text;HDR=Yes;FMT=Delimited'"),
          QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as "
                         "ART_PRECIOPROV from [iva.csv]"),
          carpetaDatos.filePath(QStringLiteral("iva.csv")), QStringLiteral("2025-06-01 10:00:00"));

    // The step's summary shows whole, and what stands below it is not covered.
    const auto resumenEntero = [](FrmAsistenteImportarPrecios& a) {
        QApplication::processEvents();
        // The label wraps, so the height it needs depends on its width; heightForWidth gives that
        // height for the text now shown.
        QLabel* resumen = a.lblAsistenteProveedor;
        EXPECT_GE(resumen->height(), resumen->heightForWidth(resumen->width())) << "the summary is cut";
        // What lies directly below the summary varies: the price column box when there is a choice
        // to make, otherwise the button to change the supplier.
        QWidget* debajo = a.cmbAsistentePrecio->isVisible() ? static_cast<QWidget*>(a.cmbAsistentePrecio)
                                                            : a.cmdAsistenteCambiarProveedor;
        EXPECT_LE(resumen->geometry().bottom(), debajo->y()) << "the summary covers what is below it";
        for (QWidget* w : std::initializer_list<QWidget*>{a.cmdAsistenteCambiarProveedor,
                                                          a.cmdAsistenteContinuar, a.lblPaso[2]})
            EXPECT_TRUE(a.fraAsistente->rect().contains(w->geometry())) << w->objectName().toStdString();
        if (a.cmbAsistentePrecio->isVisible()) {
            EXPECT_LE(a.cmbAsistentePrecio->geometry().bottom(), a.cmdAsistenteCambiarProveedor->y());
        }
    };
    const auto recibido = [](FrmAsistenteImportarPrecios& a, int fila) {
        // Read back through ValorPrecio, so the comparison is of amounts and does not depend on
        // how the grid formats them.
        return importassistant::ValorPrecio(
            a.modelo().grdPrecios.TextMatrix(fila, GrillaPrecios::PrecioRecibido));
    };
    // Takes the first step as a user would: the form is shown, the path typed and Enter pressed.
    const auto paso1 = [](FrmAsistenteImportarPrecios& a, const QString& ruta) {
        a.show();
        QApplication::processEvents();
        QTest::keyClicks(a.txtArchivoAsistente, ruta);
        QTest::keyClick(a.txtArchivoAsistente, Qt::Key_Return);
    };

    {
        // The block ends the first form before the second one is created, so the two readings
        // share no state.
        FrmAsistenteImportarPrecios a;
        // No supplier is given, so both the supplier and its list have to be found from the file.
        a.InicializarDesdeLista(QStringLiteral("Nueva importacion"), QString(), false, QString());
        paso1(a, libro);
        ASSERT_EQ(a.modelo().mPaso, 2);
        EXPECT_EQ(a.modelo().txtLista, QStringLiteral("Lista Precios"));
        const QString paso2 = a.lblAsistenteProveedor->text();
        EXPECT_TRUE(paso2.contains(QStringLiteral("Configuracion: Lista Precios"))) << paso2.toStdString();
        EXPECT_TRUE(paso2.contains(QStringLiteral("Otras configuraciones de este proveedor: Lista IVA")))
            << paso2.toStdString();
        EXPECT_TRUE(paso2.endsWith(QStringLiteral("El archivo se lee con la configuracion 'Lista Precios'.")))
            << paso2.toStdString();
        // The list's statement already says which column is the price, so there is nothing to
        // choose.
        EXPECT_FALSE(a.cmbAsistentePrecio->isVisible());
        resumenEntero(a);
        if (qEnvironmentVariableIsSet("CORVINA_CAPTURA"))
            capturar(a, QStringLiteral("asistente_paso2_configuracion"));
        dialogos->expectMessage(AnswerOK,
                                QStringLiteral("- DL-1002 DESTORNILLADOR PHILLIPS 2 (precio consultar): "
                                               "el precio no es un número"));
        a.cmdAsistenteContinuar_Click();
        // Zero pending proves the message was really shown. An expected message that never came
        // would otherwise go unnoticed.
        EXPECT_EQ(dialogos->pending(), 0u);
        // Three rows were in the file and the one priced "consultar" is left out.
        ASSERT_EQ(a.modelo().grdPrecios.FilasDatos(), 2);
        // 1815 is the PRECIO of the first row. A reading that took the COSTO column would give
        // 1500.
        EXPECT_EQ(recibido(a, 1), Money::fromInt(1815));
        EXPECT_TRUE(a.modelo().lblEstado.startsWith(
            QStringLiteral("2 precios leidos con la configuracion 'Lista Precios'")))
            << a.modelo().lblEstado.toStdString();
        EXPECT_FALSE(a.cmbColumnaPrecio->isVisible());
    }

    FrmAsistenteImportarPrecios a;
    // This time the list is chosen by the user, so the assistant keeps it and explains why it
    // cannot read the file, without switching to another list.
    a.InicializarDesdeLista(QStringLiteral("Lista IVA"), QStringLiteral("211000001"), false, QString());
    paso1(a, copia);
    ASSERT_EQ(a.modelo().mPaso, 2);
    EXPECT_EQ(a.modelo().txtLista, QStringLiteral("Lista IVA"));
    QString paso2 = a.lblAsistenteProveedor->text();
    EXPECT_TRUE(
        paso2.contains(QStringLiteral("La configuracion 'Lista IVA' no sirve para este archivo. La "
                                      "sentencia de la lista no se puede ejecutar sobre el origen: la "
                                      "tabla iva.csv")))
        << paso2.toStdString();
    // The SQL text is of no use to the user and must not appear in the summary.
    EXPECT_FALSE(paso2.contains(QStringLiteral("Sentencia:"))) << paso2.toStdString();
    EXPECT_TRUE(
        paso2.contains(QStringLiteral("Se leen las columnas por sus titulos, con el precio de la columna "
                                      "'COSTO'. Hay otra columna que puede ser el precio")))
        << paso2.toStdString();
    ASSERT_TRUE(a.cmbAsistentePrecio->isVisible());
    // The candidates are the headings COSTO and PRECIO, in the order of the sheet, with the
    // leftmost one preselected.
    EXPECT_EQ(a.cmbAsistentePrecio->count(), 2);
    EXPECT_EQ(a.cmbAsistentePrecio->currentText(), QStringLiteral("COSTO"));
    resumenEntero(a);
    if (qEnvironmentVariableIsSet("CORVINA_CAPTURA"))
        capturar(a, QStringLiteral("asistente_paso2_precio"));
    // The user takes PRECIO with the keyboard before processing.
    a.cmbAsistentePrecio->setFocus();
    QTest::keyClick(a.cmbAsistentePrecio, Qt::Key_Down);
    EXPECT_EQ(a.cmbAsistentePrecio->currentText(), QStringLiteral("PRECIO"));
    // The summary is read again because it names the chosen column and has to change together with
    // the box. Its new text may wrap differently, so the layout is checked again as well.
    paso2 = a.lblAsistenteProveedor->text();
    EXPECT_TRUE(paso2.contains(QStringLiteral("con el precio de la columna 'PRECIO'")))
        << paso2.toStdString();
    resumenEntero(a);
    dialogos->expectMessage(AnswerOK, QStringLiteral("(precio consultar): el precio no es un número"));
    a.cmdAsistenteContinuar_Click();
    EXPECT_EQ(dialogos->pending(), 0u);
    ASSERT_EQ(a.modelo().grdPrecios.FilasDatos(), 2);
    // The same 1815 as with the fitting list, now obtained from the headings and the user's
    // choice.
    EXPECT_EQ(recibido(a, 1), Money::fromInt(1815));
    EXPECT_TRUE(a.modelo().lblEstado.startsWith(
        QStringLiteral("2 precios leidos de la hoja 'Lista' por sus titulos (precio: columna 'PRECIO'): la "
                       "configuracion 'Lista IVA' no sirve para este archivo.")))
        << a.modelo().lblEstado.toStdString();

    // In the review: the row in the panel, another price column, processed again.
    ASSERT_TRUE(a.cmbColumnaPrecio->isVisible());
    EXPECT_EQ(a.cmbColumnaPrecio->currentText(), QStringLiteral("PRECIO"));
    // Setting the cell and then clicking it loads the row into the panel at once, so there is a
    // text on display that can become outdated.
    a.grdPrecios->setCurrentCell(0, GrillaPrecios::DescripcionRecibida);
    QTest::mouseClick(
        a.grdPrecios->viewport(), Qt::LeftButton, Qt::NoModifier,
        a.grdPrecios->visualItemRect(a.grdPrecios->item(0, GrillaPrecios::DescripcionRecibida)).center());
    EXPECT_TRUE(a.lblArtFila->text().contains(
        QStringLiteral("Recibido: ") + a.modelo().grdPrecios.TextMatrix(1, GrillaPrecios::PrecioRecibido)))
        << a.lblArtFila->text().toStdString();
    // Kept to prove later that the panel was refreshed and not merely left on the same row.
    const QString con1815 = a.lblArtFila->text();
    a.cmbColumnaPrecio->setFocus();
    QTest::keyClick(a.cmbColumnaPrecio, Qt::Key_Up);
    EXPECT_EQ(a.cmbColumnaPrecio->currentText(), QStringLiteral("COSTO"));
    // Changing the column does not read the file again by itself. The status tells the user to
    // process, and until then the grid still holds the earlier prices.
    EXPECT_TRUE(a.modelo().lblEstado.contains(QStringLiteral("presione Procesar y comparar")));
    a.cmdProcesar->click();
    // With COSTO as the price no row drops out, since "consultar" was in the other column: three
    // rows in place of two.
    ASSERT_EQ(a.modelo().grdPrecios.FilasDatos(), 3);
    EXPECT_EQ(recibido(a, 1), Money::fromInt(1500));
    EXPECT_NE(a.lblArtFila->text(), con1815);
    // The panel stays on its row but must show the price just read, otherwise it would contradict
    // the grid beside it.
    EXPECT_TRUE(a.lblArtFila->text().contains(
        QStringLiteral("Recibido: ") + a.modelo().grdPrecios.TextMatrix(1, GrillaPrecios::PrecioRecibido)))
        << a.lblArtFila->text().toStdString();
    if (qEnvironmentVariableIsSet("CORVINA_CAPTURA"))
        capturar(a, QStringLiteral("asistente_revision_precio"));
    importassistant::setDialogoCuentaProveedor(nullptr);
}

// A workbook whose codes were typed as numbers of 17 digits holds them in 15 (an .xls keeps
// 12345678901234500 and 12345678901234501 as one double): through the window, with the list's
// configuration, both rows are left out of the review and listed saying to write the code as text,
// never matched to the article an earlier reading stored under the rounded digits, and the draft
// handed back to the run holds the other row only.
TEST_F(AsistenteVentanaTest, ANumberCodeOfMoreThanFifteenDigitsIsListedOutOfTheReviewAndNeverReachesTheDraft)
{
    importassistant::InstalarFichaProveedorAsistente();
    // This article already has the rounded code as its supplier code. If the assistant trusted the
    // digits in the file, both TORNILLO rows would match it and overwrite its cost of 50.
    base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CUENTAPROVEEDOR, "
                             "CODIGOARTPROVEEDOR, COSTO, IDUNIDAD) VALUES (%1, 'TORNILLO', '211000001', "
                             "'12345678901234500', 50, '   1')")
                  .arg(texto(FmtCodigo(QStringLiteral("900"), 25))));
    xls::Sheet hoja{QStringLiteral("Lista"), {}, xls::Sheet::Exact};
    const QStringList titulos{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"),
                              QStringLiteral("PRECIO")};
    for (int c = 0; c < titulos.size(); ++c)
        hoja.cells.push_back(xls::text(0, c, titulos.at(c)));
    hoja.cells.push_back(xls::text(1, 0, QStringLiteral("DL-1001")));
    hoja.cells.push_back(xls::text(1, 1, QStringLiteral("MARTILLO CARPINTERO 500 G")));
    hoja.cells.push_back(xls::number(1, 2, 1815));
    // Both rows hold the same number on purpose, as two different codes would after rounding.
    // Prices 100 and 110 and the letters A and B keep them apart in the message.
    for (int r = 2; r <= 3; ++r) {
        hoja.cells.push_back(xls::number(r, 0, 12345678901234500.0));
        hoja.cells.push_back(
            xls::text(r, 1, r == 2 ? QStringLiteral("TORNILLO A") : QStringLiteral("TORNILLO B")));
        hoja.cells.push_back(xls::number(r, 2, 100 + 10 * (r - 2)));
    }
    const QString libro = carpetaDatos.filePath(QStringLiteral("largos.xls"));
    {
        // The inner block closes the file by the end of its scope, before the assistant opens it.
        QFile f(libro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xls::workbookFile({hoja}));
    }
    base.exec(
        QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Tabla, "
                       "SoloModificacion) VALUES ('Lista Larga', %1, 'SELECT [CODIGO] as ART_CODIGOPROV, "
                       "[DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV FROM [Lista$]', "
                       "'211000001', %2, 0)")
            .arg(texto(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + libro +
                       QStringLiteral(";Extended Properties='Excel 8.0;HDR=Yes;IMEX=1;MaxScanRows=0';")),
                 texto(libro)));
    // The placeholder takes the price, so one text serves for both rows of the expected message.
    const QString motivo = QStringLiteral(
        "(precio %1): el código 12345678901234500: el archivo lo guarda como un número de más de 15 cifras, "
        "que no las conserva todas (escriba el código como texto)");
    ventana->mostrarAsistente = [&](FrmAsistenteImportarPrecios& a) {
        a.show();
        QApplication::processEvents();
        QTest::keyClicks(a.txtArchivoAsistente, libro);
        QTest::keyClick(a.txtArchivoAsistente, Qt::Key_Return);
        ASSERT_EQ(a.modelo().mPaso, 2);
        dialogos->expectMessage(AnswerOK,
                                QStringLiteral("2 filas no se pudieron comparar y quedaron fuera de la "
                                               "revision:\r\n- 12345678901234500 TORNILLO A ") +
                                    motivo.arg(100) + QStringLiteral("\r\n- 12345678901234500 TORNILLO B ") +
                                    motivo.arg(110));
        a.cmdAsistenteContinuar_Click();
        EXPECT_EQ(dialogos->pending(), 0u);
        const GrillaPrecios& g = a.modelo().grdPrecios;
        // Of three rows one is left, the code stored as text.
        ASSERT_EQ(g.FilasDatos(), 1);
        EXPECT_EQ(g.TextMatrix(1, GrillaPrecios::CodigoProveedor), QStringLiteral("DL-1001"));
        // The article with this supplier code is not inserted here, it comes from the fixture's
        // data. A match shows that the good row is compared normally beside the two left out.
        EXPECT_EQ(g.TextMatrix(1, GrillaPrecios::IdArticulo).trimmed(), QStringLiteral("101"));
        if (qEnvironmentVariableIsSet("CORVINA_CAPTURA")) {
            // The same list as the interactive message service shows it, over the review.
            auto anterior = setDialogs(makeQtDialogs());
            onNextModal([](QWidget& caja) {
                capturar(caja, QStringLiteral("asistente_codigo_largo_aviso"));
                caja.close();
            });
            // Repeats the last recorded prompt through the real message boxes for the picture. The
            // double comes back right after, because the next expected message is queued on it.
            dialogs().message(dialogos->prompts().back().text, dialogos->prompts().back().style,
                              dialogos->prompts().back().title);
            setDialogs(anterior);
            capturar(a, QStringLiteral("asistente_codigo_largo_revision"));
        }
        // A single article in the confirmation means the two rows left out are not counted either.
        dialogos->expectMessage(AnswerYes, QStringLiteral("Se van a actualizar 1 articulos."));
        a.cmdSincronizarAhora_Click();
    };
    marcar({QStringLiteral("Lista Larga")});
    ventana->cmdAsistenteImportar_Click();

    sources::SourceDatabase origen;
    const QString borrador = importassistant::RutaBorrador(QStringLiteral("Lista Larga"));
    ASSERT_TRUE(origen.openConnectionString(importassistant::ConexionBorrador(borrador)));
    sources::SourceResult r;
    ASSERT_TRUE(origen.query(importassistant::SentenciaBorrador(QStringLiteral("Lista Larga")), &r));
    // The draft is what the run reads, so one row here means the rounded codes had no way to reach
    // the articles.
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][1].toString(), QStringLiteral("DL-1001"));
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE LTRIM(IDARTICULO) = '101'")),
              QStringLiteral("1815"));
    // Still 50: neither 100 nor 110 was written to the article that has the rounded code.
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE LTRIM(IDARTICULO) = '900'")),
              QStringLiteral("50"));
    // The rows were not taken as new articles either; the one inserted at the start is the only
    // TORNILLO.
    EXPECT_EQ(leer(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE DESCRIPCION LIKE 'TORNILLO%'")),
              QStringLiteral("1"));
    banderasLimpias();
    importassistant::setDialogoCuentaProveedor(nullptr);
}

// A path that names no file is said as such at the first step, not as a supplier not found.
TEST_F(AsistenteVentanaTest, AMissingFileIsNamedAtTheFirstStep)
{
    FrmAsistenteImportarPrecios a;
    a.InicializarDesdeLista(QStringLiteral("Nueva importacion"), QString(), false, QString());
    const QString ruta = carpetaDatos.filePath(QStringLiteral("no_esta.xlsx"));
    // The text is set without typing, so the path is first examined when the button to continue is
    // pressed.
    a.txtArchivoAsistente->setText(ruta);
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se encontro el archivo seleccionado:\r\n") + ruta);
    a.cmdAsistenteContinuar_Click();
    EXPECT_EQ(dialogos->pending(), 0u);
    // The wizard stays on step 1, where the path can be corrected.
    EXPECT_EQ(a.modelo().mPaso, 1);
}

// Esc has to close the supplier's dialog alone. If the key reached the assistant behind it, the
// user would lose the step or the whole form.
TEST_F(AsistenteVentanaTest, EscapeFromTheSuppliersDialogStaysOnTheWizardStep)
{
    importassistant::InstalarFichaProveedorAsistente();
    const QString ruta = carpetaDatos.filePath(QStringLiteral("sin_proveedor.csv"));
    QFile archivo(ruta);
    ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
    // The code and the description match no supplier, which forces the assistant to ask for one.
    archivo.write("Codigo;Descripcion;Precio\nZZ-1;Nada conocido;10\n");
    archivo.close();
    FrmAsistenteImportarPrecios a;
    a.InicializarDesdeLista(QStringLiteral("Nueva importacion"), QString(), false, QString());
    a.show();
    QApplication::processEvents();
    int escapes = 0;
    // Arms a handler for one dialog of the named class. It has to be called again before each
    // action that opens the dialog.
    const auto escapar = [&escapes] {
        onNextModal(
            [&escapes](QWidget& dialogo) {
                ++escapes;
                // As the user does: to the box that has the focus.
                QWidget* foco = dialogo.focusWidget();
                QTest::keyClick(foco ? foco : &dialogo, Qt::Key_Escape);
            },
            "corvina::FrmCliEventual");
    };
    a.txtArchivoAsistente->setText(ruta);
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo detectar el proveedor del archivo."));
    escapar();
    // Two things happen in this click: first the message that no supplier was detected, then the
    // dialog, which the handler leaves with Esc.
    a.cmdAsistenteContinuar_Click();
    // Confirms that the dialog did open; without this the checks below would also pass if it had
    // never appeared.
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(a.modelo().mPaso, 1);
    EXPECT_TRUE(a.fraAsistente->isVisible());
    EXPECT_TRUE(a.isVisible());

    // In step 2, "Ver / cambiar proveedor..." closed with Esc keeps the supplier and the step.
    a.modelo().txtProveedor = QStringLiteral("211000001");
    // Supplier and step are set on the model directly, which reaches step 2 without needing a file
    // whose supplier can be detected.
    a.modelo().ResolverProveedor(false);
    a.modelo().mPaso = 2;
    escapar();
    a.cmdAsistenteCambiarProveedor_Click();
    // Lets queued events run, so that a delayed close of the assistant would be seen by the
    // checks.
    QApplication::processEvents();
    EXPECT_EQ(escapes, 2);
    EXPECT_EQ(a.modelo().mPaso, 2);
    EXPECT_TRUE(a.fraAsistente->isVisible());
    EXPECT_TRUE(a.isVisible());
    EXPECT_EQ(a.modelo().mCuentaProveedor, QStringLiteral("211000001"));
    importassistant::setDialogoCuentaProveedor(nullptr);
}

// A new user of the demo, from the main window's assistant for the demo list: the file attached at
// step 1; at step 2 the supplier's dialog takes the demo's own supplier typed in and "ACEPTAR", and
// "Nuevo Proveedor" proposes the next free account; "Procesar y revisar" leads to the review.
TEST_F(AsistenteVentanaTest, OnTheDemoTheSuppliersDialogOfStepTwoTakesTheDemoSupplierAndTheNextAccount)
{
    // The titles of the chart of accounts, as start-up loads them.
    CfgMasUsadas(carpetaDatos.path() + QLatin1Char('/'));
    importassistant::InstalarFichaProveedorAsistente();
    // The file goes into a folder of its own, apart from the other files of the data folder.
    QDir(carpetaDatos.path()).mkdir(QStringLiteral("adjunto"));
    const QString archivo = carpetaDatos.filePath(QStringLiteral("adjunto/lista_demo.csv"));
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CODIGO;DESCRIPCION;PRECIO;CODBARRA;UNIDAD\r\nDL-1001;MARTILLO CARPINTERO 500 G;1700;"
            "7790001000017;UNIDAD\r\nDL-1002;DESTORNILLADOR PHILLIPS 2;820;7790001000024;UNIDAD\r\n");
    f.close();

    FrmAsistenteImportarPrecios a;
    a.InicializarDesdeLista(QStringLiteral("Proveedor Demo"), QStringLiteral("211000001"), false, QString());
    a.show();
    QApplication::setActiveWindow(&a);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&a));
    QTest::keyClicks(a.txtArchivoAsistente, archivo);
    QTest::keyClick(a.txtArchivoAsistente, Qt::Key_Return);
    ASSERT_EQ(a.modelo().mPaso, 2);

    // The dialog, worked with the keyboard; what it showed when it was left.
    struct Visto {
        bool aceptado = false;
        QString cuenta;
        QString estado;
    };
    // Arms the handler that works the next supplier dialog and notes its outcome. The key strokes
    // are copied into the handler because it runs later, while visto is held by reference and has
    // to live until the dialog has closed.
    const auto enElDialogo = [](Visto& visto, std::function<void(FrmCliEventual&)> teclas) {
        onNextModal(
            [&visto, teclas](QWidget& w) {
                // The class name given to onNextModal is what makes this cast valid: no other kind
                // of dialog is passed to the handler.
                auto& d = static_cast<FrmCliEventual&>(w);
                teclas(d);
                if (qEnvironmentVariableIsSet("CORVINA_CAPTURA") && d.isVisible())
                    capturar(d, QStringLiteral("asistente_ficha_proveedor"));
                // Accepted means that the dialog closed itself with that result. One still open
                // was refused or is waiting, and the state text then tells why.
                visto.aceptado = !d.isVisible() && d.result() == QDialog::Accepted;
                visto.cuenta = d.campo(QStringLiteral("CUENTA"))->text();
                visto.estado = d.LblProceso()->text();
                // A dialog still open is left with Esc, as otherwise the click that opened it
                // would never return.
                if (d.isVisible())
                    QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape);
            },
            "corvina::FrmCliEventual");
    };
    // Presses a button from the keyboard: focus first, then Space. A button that cannot take the
    // focus or is disabled would not react, as for a user.
    const auto pulsar = [](QWidget* boton) {
        boton->setFocus();
        QTest::keyClick(boton, Qt::Key_Space);
    };

    Visto tipeada;
    enElDialogo(tipeada, [&](FrmCliEventual& d) {
        QLineEdit* cuenta = d.campo(QStringLiteral("CUENTA"));
        cuenta->setFocus();
        // What the dialog opened with is erased as a person does it, then the account typed.
        QTest::keyClick(cuenta, Qt::Key_End);
        // One Backspace per character until the box is empty, starting from the end, where the
        // cursor was just put.
        while (!cuenta->text().isEmpty())
            QTest::keyClick(cuenta, Qt::Key_Backspace);
        QTest::keyClicks(cuenta, QStringLiteral("211000001"));
        // Enter confirms the account, so the dialog can look it up before the accept button is
        // pressed.
        QTest::keyClick(cuenta, Qt::Key_Return);
        pulsar(d.boton(QStringLiteral("CmdSoloAceptar")));
    });
    pulsar(a.cmdAsistenteCambiarProveedor);
    // On failure the dialog's own status text is printed, which names the reason it refused the
    // account.
    EXPECT_TRUE(tipeada.aceptado) << tipeada.estado.toStdString();
    EXPECT_EQ(a.modelo().mPaso, 2);
    EXPECT_EQ(a.modelo().mCuentaProveedor, QStringLiteral("211000001"));
    if (qEnvironmentVariableIsSet("CORVINA_CAPTURA"))
        capturar(a, QStringLiteral("asistente_paso2_demo"));
    EXPECT_TRUE(a.lblAsistenteProveedor->text().contains(
        QStringLiteral("Proveedor principal: Distribuidora del Litoral S.R.L. (211000001)")))
        << a.lblAsistenteProveedor->text().toStdString();

    Visto nuevo;
    // This button proposes an account for a new supplier and leaves the dialog open, so the
    // handler reads the number and then goes out with Esc.
    enElDialogo(nuevo, [&](FrmCliEventual& d) { pulsar(d.boton(QStringLiteral("CmdAceptar"))); });
    pulsar(a.cmdAsistenteCambiarProveedor);
    // The proposed number is read from the box while the dialog is open, since cancelling discards
    // it.
    EXPECT_EQ(nuevo.cuenta, QStringLiteral("211000003")) << nuevo.estado.toStdString();
    EXPECT_FALSE(nuevo.aceptado);
    // The proposal was not accepted, so the supplier chosen before stays in force.
    EXPECT_EQ(a.modelo().mCuentaProveedor, QStringLiteral("211000001"));

    // On to the review of the file's rows, without leaving the assistant.
    pulsar(a.cmdAsistenteContinuar);
    // Step 3 has no frame of its own: the step screen disappears and the grid with the file's two
    // rows is what the user sees.
    EXPECT_EQ(a.modelo().mPaso, 3);
    EXPECT_FALSE(a.fraAsistente->isVisible());
    EXPECT_EQ(a.grdPrecios->rowCount(), 2);
    importassistant::setDialogoCuentaProveedor(nullptr);
}

// A lookup dialog that chooses a code and remembers what it was opened with.
class ConsultaElegida : public PresentadorConsulta {
public:
    // The first field is the answer to give and is set by the test; the other two record how the
    // lookup was opened.
    QString elegido, valoresDefault, sql;
    // Answers at once instead of showing a list, so the code that opened the lookup goes on as if
    // the user had picked that line.
    void mostrarLista(ConsultaLista& consulta) override
    {
        valoresDefault = consulta.ValoresDefault;
        sql = consulta.sql;
        consulta.ValorDevuelto = elegido;
    }
    void mostrarArbol(ConsultaArbol&) override {}
};

// Opens the assistant twice from the menu to show that nothing carries over, then chooses an
// article by hand for a row that had none.
TEST_F(AsistenteVentanaTest, TheMenuOpensTheAssistantAndTheLookupStartsFromTheRowsDescription)
{
    int abiertas = 0;
    ventana->mostrarAsistente = [&](FrmAsistenteImportarPrecios& a) {
        ++abiertas;
        // The first opening leaves a row and closes the steps on purpose; the second must show
        // neither of these.
        if (abiertas == 2) {
            // The next opening starts afresh: no rows of the last one, the wizard on step 1.
            EXPECT_EQ(a.grdPrecios->rowCount(), 0);
            EXPECT_TRUE(a.fraAsistente->isVisibleTo(&a));
            EXPECT_EQ(a.modelo().mPaso, 1);
            return;
        }
        GrillaPrecios& g = a.modelo().grdPrecios;
        // A row is added, the steps are closed and the filter applied, so the model, the view and
        // the table all hold something that a reused form would still show.
        g.setTextMatrix(g.NuevaFila(), GrillaPrecios::DescripcionRecibida, QStringLiteral("De antes"));
        a.cmdAsistenteCerrar_Click();
        a.AplicarFiltro();
        EXPECT_EQ(a.grdPrecios->rowCount(), 1);
    };
    marcar({});
    ASSERT_NE(ventana->MnuAsistente, nullptr);
    EXPECT_EQ(ventana->MnuAsistente->text(), QStringLiteral("&Asistente"));
    ventana->MnuAsistente->trigger();
    EXPECT_EQ(abiertas, 1);
    ventana->MnuAsistente->trigger();
    EXPECT_EQ(abiertas, 2);

    // The same code in both layouts: the choice is the row the lookup's line holds.
    const QString alineado = QStringLiteral("12B").rightJustified(25);
    base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO, IDUNIDAD) VALUES "
                             "('12B', 'Recortado', 1, '   1'), (%1, 'Alineado', 2, '   1')")
                  .arg(texto(alineado)));
    auto consulta = std::make_shared<ConsultaElegida>();
    // The lookup returns its line with blanks after the code. Those may be cut, but the leading
    // ones belong to the id.
    consulta->elegido = alineado + QStringLiteral("  ");
    // The previous presenter is kept and put back after the choice, because it is set for the
    // whole program and not for this form.
    auto anterior = setPresentadorConsulta(consulta);
    FrmAsistenteImportarPrecios a;
    a.show();
    GrillaPrecios& g = a.modelo().grdPrecios;
    const int f = g.NuevaFila();
    g.setTextMatrix(f, GrillaPrecios::DescripcionRecibida, QStringLiteral("CHICLE MENTA X 20"));
    a.cmdAsistenteCerrar_Click();
    a.AplicarFiltro();
    a.grdPrecios->setCurrentCell(0, 1);
    a.cmdElegirArticulo_Click();
    setPresentadorConsulta(anterior);
    // The received description is passed on as the starting text, so the user begins with similar
    // articles and not with an empty search.
    EXPECT_EQ(consulta->valoresDefault, QStringLiteral("CHICLE MENTA X 20"));
    EXPECT_EQ(g.TextMatrix(f, GrillaPrecios::Estado), QStringLiteral("Elegido manualmente"));
    // Taking the trimmed code would have found "Recortado" instead.
    EXPECT_EQ(g.TextMatrix(f, GrillaPrecios::DescripcionKora), QStringLiteral("Alineado"));
    // The row keeps the id exactly as stored, so later steps address the same article and not its
    // trimmed twin.
    EXPECT_EQ(g.ClaveArticulo(f), alineado);
}

} // namespace
} // namespace corvina::test

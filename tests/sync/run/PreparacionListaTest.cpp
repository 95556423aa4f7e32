// What the run does with a list before it opens the source: the list's pre-process (through a
// stand-in runner; the real scripts run in tests/unattended) and the set-up of "Lista Default"
// from the panel's file and sheet.

#include "sync/run/PreProcesoLista.h"
#include "sync/run/Sincronizacion.h"

#include "common/ConfiguracionFixture.h"
#include "platform/system/DesktopOpener.h"
#include "support/RecordingDesktopOpener.h"
#include "sync/run/CorridaPrueba.h"
#include "sync/run/PlanillaPrueba.h"
#include "sync/window/ListasVentana.h"

#include <QDir>
#include <QFile>

namespace corvina::test {
namespace {

using namespace corvina::sync;

struct LlamadaPreProceso {
    QString script;
    QString origen;
    bool origenPuedeNoExistir = false;
    bool visible = false;
    QString usuario;
};

// Runs nothing: it records each request and answers with whatever the test put in codigo and
// producido. A test keeps its own shared_ptr to it, so it can change the answers between runs and
// inspect the calls afterwards.
class PreProcesoDePrueba : public PreProcesoLista {
public:
    QString EjecutarPreProceso(const QString& script, const QString& origen, int& codigoSalida,
                               bool origenPuedeNoExistir, bool visible, const QString& usuario,
                               const QString&, const std::function<bool()>&) override
    {
        // The two unnamed arguments are not recorded, and the callback is never invoked.
        llamadas.push_back({script, origen, origenPuedeNoExistir, visible, usuario});
        codigoSalida = codigo;
        return producido;
    }
    QString RutaAnclaLista(const QString& nombreLista, bool) override { return nombreLista; }

    std::vector<LlamadaPreProceso> llamadas;
    int codigo = 0;
    // Path handed back as the file to read. The failure test leaves it empty; the success test
    // points it at a second csv.
    QString producido;
};

// These names must match the bracketed columns in the statement that listaCsv stores, because the
// connection text declares a header row (HDR=Yes).
const QStringList kEncabezado{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"),
                              QStringLiteral("PRECIO")};

class PreparacionListaTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        // Leaves the slot empty and keeps the previous runner for TearDown. A test that installs
        // nothing therefore runs without any runner.
        m_preProceso = setPreProcesoLista(nullptr);
        // Known article with supplier code E-1 and cost 15. The csv rows use the same code, so
        // they update this article instead of adding one.
        base.exec(
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, "
                           "COSTO, IDUNIDAD) VALUES (%1, 'Existente', %2, 15, '   1')")
                .arg(texto(FmtCodigo(QStringLiteral("1"), 25)), texto(FmtCodigo(QStringLiteral("E-1"), 25))));
    }
    void TearDown() override
    {
        setPreProcesoLista(m_preProceso);
        BaseFamiliaTest::TearDown();
    }

    // A csv list in the stored format reading `archivo` of the test folder, with its script.
    void listaCsv(const QString& nombre, const QString& archivo, const QString& script)
    {
        // The file appears twice: the connection names only the folder and the statement uses the
        // file name as its table, while Tabla holds the full path. The script text is stored
        // exactly as given, surrounding spaces included.
        base.exec(QStringLiteral(
                      "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, Tabla, Usuario, PreProceso, "
                      "PreProcesoGeneraArchivo) VALUES (%1, %2, %3, %4, 'ana', %5, 0)")
                      .arg(texto(nombre), texto(conexionCsv(carpeta.path())),
                           texto(QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as "
                                                "ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV from [%1]")
                                     .arg(archivo)),
                           texto(carpeta.filePath(archivo)), texto(script)));
    }
    // Writes the header and a single row for E-1; only the price varies, which makes it the mark
    // of the file.
    void csv(const QString& archivo, const QString& precio)
    {
        escribirCsv(carpeta.filePath(archivo),
                    {kEncabezado, {QStringLiteral("E-1"), QStringLiteral("Existente"), precio}});
    }
    QString script()
    {
        const QString ruta = carpeta.filePath(QStringLiteral("preparar.py"));
        QFile f(ruta);
        // EXPECT and not ASSERT, since the fatal form needs a function returning void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return ruta;
    }

    // Builds a new registry and run object each time, so consecutive calls in one test share only
    // the database, the folder and the installed runner. Reports go inside the temporary folder
    // and disappear with it.
    ResultadoSincronizacion correr(PedidoSincronizacion pedido)
    {
        RegistroLista registro;
        registro.InicializarFormulario();
        Sincronizacion run(registro);
        run.setCarpetaReportes(carpeta.filePath(QStringLiteral("reportes")));
        return run.CmdIniciar_Click(pedido);
    }
    ResultadoSincronizacion correr(const QStringList& listas, bool omitirPreProceso = false)
    {
        PedidoSincronizacion pedido;
        pedido.listas = listas;
        pedido.omitirPreProceso = omitirPreProceso;
        return correr(pedido);
    }
    // The code is padded with the same width, 25, as in SetUp; another width could miss the seeded
    // row.
    QString costo()
    {
        return leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR = %1")
                        .arg(texto(FmtCodigo(QStringLiteral("E-1"), 25))));
    }

    QTemporaryDir carpeta;

private:
    RecordingDesktopOpener escritorio; // opens nothing
    std::shared_ptr<PreProcesoLista> m_preProceso;
};

// Two lists with scripts but only one expected message, naming the first. Both are still read in
// order, so the cost goes from 15 to 21 and ends at 22.
TEST_F(PreparacionListaTest, WithoutARunnerTheRunSaysSoOnceAndReadsEveryListUnprocessed)
{
    csv(QStringLiteral("uno.csv"), QStringLiteral("21"));
    csv(QStringLiteral("dos.csv"), QStringLiteral("22"));
    listaCsv(QStringLiteral("Uno"), QStringLiteral("uno.csv"), script());
    listaCsv(QStringLiteral("Dos"), QStringLiteral("dos.csv"), script());
    dialogos->expectMessage(AnswerOK, QStringLiteral("No esta disponible el pre-proceso de listas: 'Uno'"));
    const ResultadoSincronizacion r = correr({QStringLiteral("Uno"), QStringLiteral("Dos")});
    ASSERT_EQ(r.listas.size(), 2u);
    EXPECT_EQ(r.listas[1].contadores.Actualizados, 1);
    EXPECT_EQ(costo(), QStringLiteral("22"));
}

TEST_F(PreparacionListaTest, ProducedFileIsReadAndTheListKeepsItsStoredSource)
{
    auto corredor = std::make_shared<PreProcesoDePrueba>();
    setPreProcesoLista(corredor);
    csv(QStringLiteral("lista.csv"), QStringLiteral("21"));
    csv(QStringLiteral("lista_procesado.csv"), QStringLiteral("77"));
    const QString guion = script();
    // Stored with spaces around the path; the recorded call below must carry it trimmed.
    listaCsv(QStringLiteral("Pre"), QStringLiteral("lista.csv"),
             QStringLiteral("  ") + guion + QStringLiteral(" "));
    // Set before the first run on purpose: if the skipped pre-process were used anyway, the cost
    // would already be 77 and not 21.
    corredor->producido = carpeta.filePath(QStringLiteral("lista_procesado.csv"));

    // The import assistant's hand-back has prepared the file itself: no script runs.
    correr({QStringLiteral("Pre")}, true);
    EXPECT_TRUE(corredor->llamadas.empty());
    EXPECT_EQ(costo(), QStringLiteral("21"));

    correr({QStringLiteral("Pre")});
    ASSERT_EQ(corredor->llamadas.size(), 1u);
    const LlamadaPreProceso& l = corredor->llamadas[0];
    EXPECT_EQ(l.script, guion);
    EXPECT_EQ(l.origen, carpeta.filePath(QStringLiteral("lista.csv")));
    EXPECT_FALSE(l.origenPuedeNoExistir);
    EXPECT_TRUE(l.visible) << "an interactive run shows the script";
    EXPECT_EQ(l.usuario, QStringLiteral("ana"));
    EXPECT_EQ(costo(), QStringLiteral("77"));
    // Reading the produced file must not rewrite the stored statement, which still names
    // lista.csv.
    EXPECT_EQ(
        leer(QStringLiteral("SELECT Sentencia FROM V_TA_TREVALO WHERE Proveedor = 'Pre'")),
        QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as "
                       "ART_PRECIOPROV from [lista.csv]"));
}

// Covers an ordinary exit code and the timeout code, which has its own wording. In both, the price
// of the original file, 21, is what reaches the article.
TEST_F(PreparacionListaTest, FailedScriptIsToldAsAWarningAndTheSourceIsReadUnprocessed)
{
    auto corredor = std::make_shared<PreProcesoDePrueba>();
    setPreProcesoLista(corredor);
    csv(QStringLiteral("lista.csv"), QStringLiteral("21"));
    listaCsv(QStringLiteral("Pre"), QStringLiteral("lista.csv"), script());
    const struct {
        int codigo;
        QString texto;
    } casos[] = {
        {3,
         QStringLiteral("El pre-proceso de 'Pre' fallo (codigo 3).\r\nSe continua la sincronizacion con el "
                        "archivo original sin procesar.")},
        {kPreProcesoTiempoAgotado,
         QStringLiteral("El pre-proceso de 'Pre' se excedio del tiempo maximo permitido (10 minutos) y se "
                        "cancelo.\r\nSe continua la sincronizacion con el archivo original sin procesar.")},
    };
    for (const auto& c : casos) {
        corredor->codigo = c.codigo;
        dialogos->expectMessage(AnswerOK, c.texto);
        correr({QStringLiteral("Pre")});
        const Prompt& p = dialogos->prompts().back();
        EXPECT_EQ(p.text, c.texto);
        // Style 48 separates this notice, after which the run goes on, from the style 16 of the
        // messages that end a run in the default list tests.
        EXPECT_EQ(p.style, 48);
        EXPECT_EQ(p.title, QStringLiteral("Aviso al Operador"));
        EXPECT_EQ(costo(), QStringLiteral("21"));
    }
}

// --- Lista Default ---------------------------------------------------------------------------

class ListaDefaultTest : public PreparacionListaTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because creating the default list needs the open database.
        // Only the workbook's path is fixed here; each test writes its own content.
        PreparacionListaTest::SetUp();
        ASSERT_TRUE(CrearListaDefault(gDB()));
        libro = carpeta.filePath(QStringLiteral("proveedor.xlsx"));
    }
    // Names the default list both as the list to run and as the selected one. The sheet text is
    // passed on untouched, so a test can supply blanks or nothing.
    PedidoSincronizacion panel(const QString& hoja)
    {
        PedidoSincronizacion pedido;
        pedido.listas = {NombreListaDefault};
        pedido.ListaSeleccionada = NombreListaDefault;
        pedido.lblDirectorio = libro;
        pedido.cmbHojas = hoja;
        return pedido;
    }
    // The name goes into the SQL as an identifier, without quoting, so pass only literal column
    // names.
    QString columna(const char* nombre)
    {
        return leer(QStringLiteral("SELECT %1 FROM V_TA_TREVALO WHERE Proveedor = 'Lista Default'")
                        .arg(QString::fromLatin1(nombre)));
    }
    QString libro;
};

// Columns are taken by position, not by name: Codigo, Detalle and Costo become code, description
// and price, and the fourth, Otra, stays out of the statement. E-1 matches the seeded article and
// counts as an update; N-1 is new and counts as an addition.
TEST_F(ListaDefaultTest, SheetOfThePanelGivesTheDefaultStatementAndItsRowsAreSynchronized)
{
    escribirXlsx(libro, {{QStringLiteral("Codigo"), QStringLiteral("Detalle"), QStringLiteral("Costo"),
                          QStringLiteral("Otra")},
                         {QStringLiteral("E-1"), QStringLiteral("Existente"), QStringLiteral("33"),
                          QStringLiteral("x")},
                         {QStringLiteral("N-1"), QStringLiteral("Nuevo"), QStringLiteral("5")}});
    // The blanks around the sheet name must be gone from the stored Hoja and from both statements.
    const ResultadoSincronizacion r = correr(panel(QStringLiteral(" Hoja1$ ")));
    ASSERT_TRUE(r.completa);
    ASSERT_EQ(r.listas.size(), 1u);
    EXPECT_EQ(r.listas[0].contadores.Actualizados, 1);
    EXPECT_EQ(r.listas[0].contadores.Altas, 1);
    EXPECT_EQ(costo(), QStringLiteral("33"));
    EXPECT_EQ(columna("Sentencia"),
              QStringLiteral(
                  "SELECT [Codigo] as ART_CODIGOPROV,   [Detalle] as ART_DESCRIPCION, 'Lista Default' as "
                  "ART_PRESENTACION,   [Costo] as ART_PRECIOPROV from [Hoja1$]"));
    EXPECT_EQ(columna("Hoja"), QStringLiteral("Hoja1$"));
    EXPECT_EQ(columna("SqlPrevio"), QStringLiteral("SELECT * FROM [Hoja1$]"));
    EXPECT_EQ(columna("Tabla"), libro);
    EXPECT_TRUE(columna("odbc").contains(QStringLiteral("Data Source=") + libro + QLatin1Char(';')))
        << columna("odbc").toStdString();
}

TEST_F(ListaDefaultTest, WithoutASheetOrWithTooFewColumnsTheRunEndsAndTheListIsLeftAsItWas)
{
    const struct {
        QString hojaPanel;
        // An empty string still counts as a value, so the first case overwrites the stored sheet
        // and leaves neither the panel nor the row with one; nullopt skips the update.
        std::optional<QString> hojaFila; // nullopt: the row's stored sheet stays
        std::vector<QStringList> filas;
        QString mensaje;
    } casos[] = {
        {QString(),
         QString(),
         {kEncabezado, {QStringLiteral("E-1"), QStringLiteral("A"), QStringLiteral("1")}},
         QStringLiteral("Debe informar una hoja para continuar!")},
        {QStringLiteral("Hoja1$"),
         std::nullopt,
         {{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION")},
          {QStringLiteral("E-1"), QStringLiteral("A")}},
         QStringLiteral(
             "La hoja Hoja1$ debe tener al menos tres columnas (codigo, descripcion y precio) para "
             "continuar!")},
    };
    // Taken before any case runs, so each rejected run is compared with the statement the list was
    // created with.
    const QString sentencia = columna("Sentencia");
    for (const auto& c : casos) {
        if (c.hojaFila)
            base.exec(QStringLiteral("UPDATE V_TA_TREVALO SET Hoja = %1 WHERE Proveedor = 'Lista Default'")
                          .arg(texto(*c.hojaFila)));
        escribirXlsx(libro, c.filas);
        dialogos->expectMessage(AnswerOK, c.mensaje);
        EXPECT_FALSE(correr(panel(c.hojaPanel)).iniciada) << c.mensaje.toStdString();
        EXPECT_EQ(dialogos->prompts().back().style, 16);
        // A rejected run must leave no transmission row, and Tabla must keep its initial text
        // although the panel supplied a workbook path.
        EXPECT_EQ(base.count(QStringLiteral("MV_TRANSMISIONES")), 0);
        EXPECT_EQ(columna("Sentencia"), sentencia);
        EXPECT_EQ(columna("Tabla"), QStringLiteral("Seleccione un Archivo"));
    }
}

// Three column names would be enough for the mapped statement, so the false flag alone selects the
// plain one. No fixture is needed, as the function works only on its arguments.
TEST(SentenciaListaDefault, IsTheSheetItselfWhenItHasNoRows)
{
    EXPECT_EQ(SentenciaListaDefault({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, false,
                                    QStringLiteral("Hoja1$"), QStringLiteral("Lista Default")),
              QStringLiteral("SELECT * FROM [Hoja1$]"));
}

} // namespace
} // namespace corvina::test

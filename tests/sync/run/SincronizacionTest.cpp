/*
 * Runs list synchronizations end to end against a test database and checks what they leave behind.
 * A test writes a supplier source (workbook, delimited text or ODBC database), stores a list row
 * in V_TA_TREVALO that points at it, runs the list, and then compares the returned counters with
 * the articles, receptions, history and report file. The source and the list row must both exist
 * before the run, because the run finds the source through that row. The fixture seeds three
 * articles whose costs are chosen to fit the shared supplier rows, so a changed seed moves many
 * expected numbers. The demo tests at the end work on a database and a data folder of their own,
 * reached through the shared gDB() and an environment variable that they put back.
 */
#include "sync/run/Sincronizacion.h"

#include "common/CartelCancelado.h"
#include "common/ConfiguracionFixture.h"
#include "common/Dll_Display.h"
#include "platform/schema/FamilySchema.h"
#include "platform/system/DesktopOpener.h"
#include "support/OdbcDrivers.h"
#include "support/RecordingDesktopOpener.h"
#include "sync/run/CorridaPrueba.h"
#include "sync/run/PlanillaPrueba.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace corvina::test {
namespace {

using namespace corvina::sync;

// Gives each test three stored articles, a temporary folder for sources and reports, and helpers
// to add articles, add lists and run them. Tests that need a registry option, a progress callback
// or a banner build the Sincronizacion themselves, since correr() takes only the list name and the
// silent flag.
class SincronizacionTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        // Comes before the inserts below, which need the database that the base fixture prepares.
        BaseFamiliaTest::SetUp();
        // The costs are matched to filasProveedor(): E-1 goes from 15 to 20, E-2 is offered at its
        // stored 30, and E-3 must keep 40 because its new price is not a number. Articles 1 to 3
        // also fix the first new number at 4.
        articulo(QStringLiteral("1"), QStringLiteral("E-1"), QStringLiteral("Cambia de precio"), 15);
        articulo(QStringLiteral("2"), QStringLiteral("E-2"), QStringLiteral("Sin cambio"), 30);
        articulo(QStringLiteral("3"), QStringLiteral("E-3"), QStringLiteral("Precio malo"), 40);
    }

    // Stores both codes through FmtCodigo at width 25, the form in which the run looks them up and
    // in which the checks compare them. A test that wants a code stored in another form has to
    // insert the row itself.
    void articulo(const QString& id, const QString& codProv, const QString& descripcion, int costo)
    {
        base.exec(
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, COSTO, "
                           "IDUNIDAD) VALUES (%1, %2, %3, %4, '   1')")
                .arg(texto(FmtCodigo(id, 25)), texto(descripcion), texto(FmtCodigo(codProv, 25)))
                .arg(costo));
    }

    // Adds the list row a run works from. SoloAlta and SoloModificacion are both 0, so the list
    // may add and change articles; GeneraListaC is 1 and Lista is '  10', which is why the shared
    // checks look for price rows of type 'C' in list '  10'.
    void lista(const QString& nombre, const QString& odbc, const QString& sentencia, const QString& tabla)
    {
        // The four texts go into one arg() call, which fills all the places in a single pass. With
        // chained calls a percent sign and digit inside a path or a statement could be taken for a
        // later place.
        base.exec(QStringLiteral(
                      "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, "
                      "Hoja, SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, "
                      "CamposClave, PreProcesoGeneraArchivo) VALUES (%1, %2, %3, NULL, '  10', %4, "
                      "'Hoja1$', 0, 0, 1, 0, 0, '', 0)")
                      .arg(texto(nombre), texto(odbc), texto(sentencia), texto(tabla)));
    }

    // Runs one stored list and writes its report under the temporary folder, so the report goes
    // away with the test. The run is unattended unless the caller says otherwise.
    ResultadoSincronizacion correr(const QString& nombre, bool silencioso = true)
    {
        return correrLista(nombre, carpeta.filePath(QStringLiteral("reportes")), silencioso);
    }

    // Runs the lists "Uno" and "Dos" unattended with the banner `cartel` makes; `cancelarHabilitado`
    // gets the state the run leaves its "Cancelar" in.
    ResultadoSincronizacion correrConCartel(FabricaVistaCartel cartel, bool& cancelarHabilitado)
    {
        // The factory is set outside the run object and outlives this call, so it is replaced by
        // an empty one as soon as the run returns. Otherwise the next run would be shown this
        // test's banner.
        setFabricaVistaCartel(std::move(cartel));
        RegistroLista registro;
        // The tests here that start a run on a registry of their own call this first. The report
        // name test leaves it out, as it only asks for a path.
        registro.InicializarFormulario();
        Sincronizacion run(registro);
        run.setCarpetaReportes(carpeta.filePath(QStringLiteral("reportes")));
        PedidoSincronizacion pedido;
        pedido.listas = {QStringLiteral("Uno"), QStringLiteral("Dos")};
        pedido.silencioso = true;
        const ResultadoSincronizacion r = run.CmdIniciar_Click(pedido);
        setFabricaVistaCartel({});
        // Read after the run has ended and while the object still lives: the tests want the state
        // in which the run leaves the button, not the one it has during the work.
        cancelarHabilitado = run.CmdCancelarHabilitado();
        return r;
    }

    // Gives the stored cost as text, so the checks compare strings: 10.5 reads "10.5" and 20 reads
    // "20", with no trailing zeros. The supplier code is padded just as articulo() pads it, or the
    // lookup would find no row.
    QString costo(const QString& codProv)
    {
        return leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR = %1")
                        .arg(texto(FmtCodigo(codProv, 25))));
    }

    // A header and one row for each outcome: N-1 is new, E-1 has a new price, E-2 has the stored
    // price, E-3 has a price that is no number, then an empty row and a row with a price but no
    // code. The expected counters of several tests rest on these rows, so a row added here changes
    // them all.
    static std::vector<QStringList> filasProveedor()
    {
        return {{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO")},
                {QStringLiteral("N-1"), QStringLiteral("Articulo nuevo"), QStringLiteral("10.5")},
                {QStringLiteral("E-1"), QStringLiteral("Cambia de precio"), QStringLiteral("20")},
                {QStringLiteral("E-2"), QStringLiteral("Sin cambio"), QStringLiteral("30")},
                {QStringLiteral("E-3"), QStringLiteral("Precio malo"), QStringLiteral("abc")},
                {},
                {QString(), QString(), QStringLiteral("99")}};
    }

    // Runs the same list twice and checks everything the first run writes, then that the second
    // finds nothing to do. The error count is a parameter because it depends on the reader. An
    // ASSERT that fails leaves only this helper and not the calling test, so the callers make it
    // their last statement.
    void comprobarPrimeraYSegundaCorrida(const QString& nombre, int errores)
    {
        const ResultadoSincronizacion r = correr(nombre);
        ASSERT_TRUE(r.completa);
        ASSERT_EQ(r.listas.size(), 1u);
        // Refers into r, which therefore has to stay alive until the last check on c.
        const ContadoresLista& c = r.listas[0].contadores;
        EXPECT_EQ(c.Altas, 1);
        EXPECT_EQ(c.Actualizados, 1);
        EXPECT_EQ(c.SinCambios, 1);
        // The bad price, the row with only a price and, when the reader gives it (a gap in a
        // sheet does, a blank line of a text file does not), the empty row.
        EXPECT_EQ(c.Errores, errores);

        EXPECT_EQ(costo(QStringLiteral("N-1")), QStringLiteral("10.5"));
        EXPECT_EQ(costo(QStringLiteral("E-1")), QStringLiteral("20"));
        EXPECT_EQ(costo(QStringLiteral("E-3")), QStringLiteral("40")) << "a bad price is never taken as 0";
        // The seeded articles hold numbers 1 to 3, so the new one must get 4, stored padded to 25
        // like the others.
        EXPECT_EQ(leer(QStringLiteral(
                      "SELECT IDARTICULO FROM V_MA_ARTICULOS WHERE DESCRIPCION = 'Articulo nuevo'")),
                  FmtCodigo(QStringLiteral("4"), 25));
        // One reception of type 'P' covers the run; its number ties the snapshot rows below to
        // this run.
        EXPECT_EQ(base.count(QStringLiteral("MV_TRANSMISIONES"), QStringLiteral("Tipo = 'P'")), 1);
        const QString nro = QString::number(r.NroTransmision);
        // The snapshot holds the cost as it was before the change: article 1 shows 15 under this
        // run's number, although its article row already holds 20.
        EXPECT_GE(base.count(QStringLiteral("V_AV_AzeciosSnapshot"),
                             QStringLiteral("Transmision = %1 AND IdArticulo = '%2' AND COSTO = 15")
                                 .arg(nro, FmtCodigo(QStringLiteral("1"), 25))),
                  1);
        // The history row of a change carries both prices, the new 20 and the previous 15. Only
        // one row may match, since E-1 is the one article whose price moves.
        EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosProvHis"),
                             QStringLiteral("Tipo = 'M' AND PrecioProv = 20 AND PrecioProvAnt = 15")),
                  1);
        // The history marks an addition with 'A', and N-1 is the one row added.
        EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosProvHis"), QStringLiteral("Tipo = 'A'")), 1);
        // Moments are bound as dates and stored as the literals stored them: whole seconds.
        EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosProvHis"),
                             QStringLiteral("FechaHora GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] "
                                            "[0-9][0-9]:[0-9][0-9]:[0-9][0-9]'")),
                  base.count(QStringLiteral("V_AV_AzeciosProvHis")));
        // The three accepted rows N-1, E-1 and E-2 have a price row, so an article counted as
        // unchanged gets one too. The rejected E-3 has none, which is why the count is 3 and not
        // the 4 stored articles.
        EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"),
                             QStringLiteral("TIPOLISTA = 'C' AND IDLISTA = '  10'")),
                  3);
        // The three price rows share one heading row for the list.
        EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOSCAB"),
                             QStringLiteral("TIPOLISTA = 'C' AND IDLISTA = '  10'")),
                  1);
        EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE IDARTICULO = '%1'")
                           .arg(FmtCodigo(QStringLiteral("1"), 25))),
                  QStringLiteral("20"));
        // The counters are also written back to the list row, where they can be read after the
        // run's result is gone.
        EXPECT_EQ(
            leer(QStringLiteral("SELECT Altas FROM V_TA_TREVALO WHERE Proveedor = %1").arg(texto(nombre))),
            QStringLiteral("1"));

        QFile reporte(r.listas[0].reporte);
        ASSERT_TRUE(reporte.open(QIODevice::ReadOnly));
        // The report is written in Windows-1252, but the text looked for is plain ASCII and has
        // the same bytes in UTF-8, so this decoding finds it. A check on accented text has to
        // compare bytes, as the reception test further down does.
        const QString lineas = QString::fromUtf8(reporte.readAll());
        // Each line as the program's text-file writer writes it: an added CR before the line end.
        EXPECT_TRUE(lineas.contains(QStringLiteral("\tPrecio malo\tPrecio no numerico: abc\r\r\n")))
            << lineas.toStdString();
        EXPECT_TRUE(abridor.opened().isEmpty()) << "an unattended run opens nothing";

        // Nothing is reset between the runs. N-1 now exists at 10.5 and E-1 already costs 20, so
        // together with E-2 they make three unchanged rows.
        const ResultadoSincronizacion r2 = correr(nombre);
        const ContadoresLista& c2 = r2.listas.at(0).contadores;
        EXPECT_EQ(c2.Altas, 0);
        EXPECT_EQ(c2.Actualizados, 0);
        EXPECT_EQ(c2.SinCambios, 3);
        EXPECT_EQ(costo(QStringLiteral("E-1")), QStringLiteral("20"));
        // Three seeded articles and one addition. A fifth would mean that the second run did not
        // recognise N-1 by its supplier code and added it again.
        EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 4);
    }

    RecordingDesktopOpener abridor;
    // Holds the sources and the reports, and is removed with everything in it when the fixture is
    // destroyed.
    QTemporaryDir carpeta;
};

// Covers the workbook reader. HDR=Yes makes the first row the column names, which is what lets the
// statement ask for [CODIGO], [DESCRIPCION] and [PRECIO].
TEST_F(SincronizacionTest, SupplierWorkbookCreatesUpdatesAndReportsThenASecondRunChangesNothing)
{
    const QString ruta = carpeta.filePath(QStringLiteral("proveedor.xlsx"));
    escribirXlsx(ruta, filasProveedor());
    lista(QStringLiteral("Planilla"),
          QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=%1;Extended Properties='Excel 12.0 "
                         "Xml;HDR=Yes'")
              .arg(ruta),
          QStringLiteral("SELECT [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as "
                         "ART_PRECIOPROV FROM [Hoja1$]"),
          ruta);
    // Three errors: the price "abc", the row with only a price, and the empty row, which a
    // worksheet still delivers as a row.
    comprobarPrimeraYSegundaCorrida(QStringLiteral("Planilla"), 3);
}

// Covers the text reader with a statement that also selects a constant, 'Texto', as a column; the
// counts must come out as they do without it.
TEST_F(SincronizacionTest, DelimitedTextListInTheStoredFormatRunsTheSame)
{
    const QString ruta = carpeta.filePath(QStringLiteral("lista.csv"));
    escribirCsv(ruta, filasProveedor());
    lista(QStringLiteral("Texto"), conexionCsv(carpeta.path()),
          QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, 'Texto' as "
                         "ART_PRESENTACION, [PRECIO] as ART_PRECIOPROV from [lista.csv]"),
          ruta);
    // One error fewer than the workbook gives, because the blank line of the text file does not
    // arrive as a row.
    comprobarPrimeraYSegundaCorrida(QStringLiteral("Texto"), 2);
}

// Covers a list whose statement the driver runs itself, so it is written in the driver's SQL. The
// rows and the expected results are those of the text list.
TEST_F(SincronizacionTest, OdbcDataSourceListRunsItsStatementThroughTheDriver)
{
    const QString driver = sqliteOdbcDriver();
    // Without the driver the test is skipped and not failed. The macro returns from the test here,
    // so nothing below runs with an empty driver name.
    if (driver.isEmpty())
        GTEST_SKIP() << "the SQLite ODBC driver (Debian package libsqliteodbc) is not installed";
    const QString ruta = carpeta.filePath(QStringLiteral("proveedor.db"));
    {
        // The inner block ends this connection once the rows are in, so the writer is gone before
        // the run opens the same file through the driver.
        ado::Connection origen;
        ASSERT_TRUE(origen.open(QStringLiteral("Provider=SQLite;Data Source=") + ruta));
        origen.executeNative(
            QStringLiteral("CREATE TABLE precios (CODIGO TEXT, DESCRIPCION TEXT, PRECIO TEXT)"));
        for (const QStringList& fila : filasProveedor()) {
            // The header is no data and the empty list has no fields to bind, which leaves five
            // rows. Emptiness is tested first because first() needs at least one element.
            if (!fila.isEmpty() && fila.first() != QLatin1String("CODIGO"))
                origen.executeNative(QStringLiteral("INSERT INTO precios VALUES (?, ?, ?)"),
                                     {ado::Value(fila[0]), ado::Value(fila[1]), ado::Value(fila[2])});
        }
        // The inserts above are not checked one by one; a failure in any of them shows here,
        // before the run could give puzzling counts from a half-filled table.
        ASSERT_TRUE(origen.errors().empty());
    }
    // Prices kept as text, as "abc" could not be in a typed number column (the driver reads such a
    // column's values as numbers). The statement is in the driver's own SQL: no brackets, "||".
    lista(QStringLiteral("Odbc"), QStringLiteral("DRIVER={%1};Database=%2").arg(driver, ruta),
          QStringLiteral("SELECT CODIGO AS ART_CODIGOPROV, DESCRIPCION || '' AS ART_DESCRIPCION, PRECIO AS "
                         "ART_PRECIOPROV FROM precios"),
          ruta);
    // Two errors, "abc" and the row with only a price: the empty row was not inserted into the
    // table.
    comprobarPrimeraYSegundaCorrida(QStringLiteral("Odbc"), 2);
}

// A csv list "name" reading `archivo` in the test folder.
#define LISTA_CSV(nombre, archivo)                                                                           \
    lista(QStringLiteral(nombre),                                                                            \
          QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Extended "                     \
                         "Properties=\"text;HDR=Yes;FMT=Delimited;CharacterSet=ANSI\"")                      \
              .arg(carpeta.path()),                                                                          \
          QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as " \
                         "ART_PRECIOPROV from [" archivo "]"),                                               \
          carpeta.filePath(QStringLiteral(archivo)))

// The column names that the statement built by LISTA_CSV asks for. A source with other columns
// needs its own header and its own lista() call, as the price class and brand tests have.
const QStringList kEncabezado{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"),
                              QStringLiteral("PRECIO")};

// The next number has to come from the codes that are whole numbers, compared as numbers. With 1,
// 2, 3, 9, 10 and 9A stored the highest is 10, so the two new rows get 11 and 12.
TEST_F(SincronizacionTest, NewArticleNumbersIgnoreCodesWithLetters)
{
    // 9 and 10 together catch a comparison of trimmed text, in which "9" comes after "10" and the
    // next number would be 10, already in use.
    articulo(QStringLiteral("9"), QStringLiteral("E-9"), QStringLiteral("Nueve"), 1);
    articulo(QStringLiteral("10"), QStringLiteral("E-10"), QStringLiteral("Diez"), 1);
    articulo(QStringLiteral("9A"), QStringLiteral("E-9A"), QStringLiteral("Nueve A"), 1);
    escribirCsv(carpeta.filePath(QStringLiteral("nuevos.csv")),
                {kEncabezado,
                 {QStringLiteral("N-1"), QStringLiteral("Primero"), QStringLiteral("5")},
                 {QStringLiteral("N-2"), QStringLiteral("Segundo"), QStringLiteral("6")}});
    // Both arguments must be string literals: the macro wraps the list name in QStringLiteral and
    // joins the file name into the statement by placing the literals side by side. It also uses
    // carpeta and lista(), so it works only inside tests of this fixture.
    LISTA_CSV("Nuevos", "nuevos.csv");
    const ResultadoSincronizacion r = correr(QStringLiteral("Nuevos"));
    EXPECT_EQ(r.listas.at(0).contadores.Altas, 2);
    EXPECT_EQ(r.listas.at(0).contadores.Errores, 0);
    EXPECT_EQ(leer(QStringLiteral("SELECT DESCRIPCION FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'")
                       .arg(FmtCodigo(QStringLiteral("11"), 25))),
              QStringLiteral("Primero"));
    // The second new row takes 12: the number moves on within a run, so two additions of one list
    // do not collide.
    EXPECT_EQ(leer(QStringLiteral("SELECT DESCRIPCION FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'")
                       .arg(FmtCodigo(QStringLiteral("12"), 25))),
              QStringLiteral("Segundo"));
}

TEST_F(SincronizacionTest, NewArticleNumbersFollowTheHighestPlainNumberOfEveryStoredCode)
{
    // Thousands of numbered codes, so the highest lies past the first pages of the read, and
    // beside them codes that must not count: each would give a higher number if it did.
    base.execNative(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
                       "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD) "
                       "SELECT printf('%25d', i), 'Numerado', '   1' FROM n"));
    // Each of these is stored exactly as written, without FmtCodigo, because the odd form is the
    // point. They share the description 'Raro', so the lookup by 'Primero' below cannot hit them.
    for (const char* codigo : {
             "                 0999999",  // leading zero
             "                 99999A",   // letters
             "                 5 99999",  // a blank inside
             "   99999999999999999999",   // 20 digits: does not fit a 64-bit number
             "    9223372036854775808",   // 19 digits, one past the largest 64-bit number
             "                         ", // blank
         })
        base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD) "
                                 "VALUES (%1, 'Raro', '   1')")
                      .arg(texto(QString::fromLatin1(codigo))));
    escribirCsv(carpeta.filePath(QStringLiteral("nuevos.csv")),
                {kEncabezado, {QStringLiteral("N-1"), QStringLiteral("Primero"), QStringLiteral("5")}});
    LISTA_CSV("Nuevos", "nuevos.csv");
    const ResultadoSincronizacion r = correr(QStringLiteral("Nuevos"));
    EXPECT_EQ(r.listas.at(0).contadores.Altas, 1);
    // The plain numbers run from 1 to 12000, the first three of them from the fixture, so the new
    // article must be 12001.
    EXPECT_EQ(leer(QStringLiteral("SELECT IDARTICULO FROM V_MA_ARTICULOS WHERE DESCRIPCION = 'Primero'")),
              FmtCodigo(QStringLiteral("12001"), 25));
}

TEST_F(SincronizacionTest, NewArticleNumbersCountCodesStoredTrimmedToo)
{
    // "500" is the number 500 stored trimmed: counted over right-aligned codes alone the next
    // number would be 100, and the run would reach a second code 500 a few hundred articles on.
    articulo(QStringLiteral("99"), QStringLiteral("E-99"), QStringLiteral("Noventa y nueve"), 1);
    // Inserted directly, since articulo() would pad the code and lose the trimmed form this test
    // is about.
    base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD) "
                             "VALUES ('500', 'Quinientos recortado', '   1')"));
    escribirCsv(carpeta.filePath(QStringLiteral("nuevos.csv")),
                {kEncabezado, {QStringLiteral("N-1"), QStringLiteral("Primero"), QStringLiteral("5")}});
    LISTA_CSV("Nuevos", "nuevos.csv");
    const ResultadoSincronizacion r = correr(QStringLiteral("Nuevos"));
    EXPECT_EQ(r.listas.at(0).contadores.Altas, 1);
    // The trimmed 500 counts as the highest number, above the padded 99, so the new article gets
    // 501.
    EXPECT_EQ(leer(QStringLiteral("SELECT IDARTICULO FROM V_MA_ARTICULOS WHERE DESCRIPCION = 'Primero'")),
              FmtCodigo(QStringLiteral("501"), 25));
}

// The price policy of a list reaches articles in two ways: a new article gets it on being added,
// and an existing one when the run rewrites whole articles. The file has one row for each way.
TEST_F(SincronizacionTest, ListPricePolicyIsGivenToNewAndFullyRewrittenArticles)
{
    escribirCsv(carpeta.filePath(QStringLiteral("politica.csv")),
                {kEncabezado,
                 {QStringLiteral("N-1"), QStringLiteral("Nuevo"), QStringLiteral("5")},
                 {QStringLiteral("E-1"), QStringLiteral("Cambia de precio"), QStringLiteral("20")}});
    LISTA_CSV("Politica", "politica.csv");
    // The policy is stored with its code padded to four places while the list row names it as
    // '12'. The articles must end up with the padded form, which is what matches the policy table.
    base.exec(
        QStringLiteral("INSERT INTO V_TA_POLITICAPRECIOS (CODIGO, DESCRIPCION) VALUES ('  12', 'Doce')"));
    base.exec(QStringLiteral("UPDATE V_TA_TREVALO SET PoliticaPrecios = '12' WHERE Proveedor = 'Politica'"));
    RegistroLista registro;
    registro.InicializarFormulario();
    // Asks for existing articles to be rewritten in full, which is how E-1 comes to receive the
    // policy. This option is the reason the test builds its own registry and does not use
    // correr().
    registro.ChkTodo = true;
    Sincronizacion run(registro);
    run.setCarpetaReportes(carpeta.filePath(QStringLiteral("reportes")));
    PedidoSincronizacion pedido;
    pedido.listas = {QStringLiteral("Politica")};
    pedido.silencioso = true;
    const ResultadoSincronizacion r = run.CmdIniciar_Click(pedido);
    EXPECT_EQ(r.listas.at(0).contadores.Errores, 0);
    EXPECT_EQ(r.listas.at(0).contadores.Altas, 1);
    EXPECT_EQ(r.listas.at(0).contadores.Actualizados, 1);
    // N-1 covers the addition and E-1 the rewrite; the code is added to the failure message
    // because both go through the same check.
    for (const QString& codProv : {QStringLiteral("N-1"), QStringLiteral("E-1")})
        EXPECT_EQ(
            leer(QStringLiteral("SELECT POLITICAPRECIOS FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR = %1")
                     .arg(texto(FmtCodigo(codProv, 25)))),
            QStringLiteral("  12"))
            << codProv.toStdString();
}

// Counterpart of the test above: with no policy on the list the column of a new article stays
// NULL, and is not filled with a blank or a zero code.
TEST_F(SincronizacionTest, ListWithoutPricePolicyLeavesNewArticlesWithout)
{
    escribirCsv(carpeta.filePath(QStringLiteral("sinpolitica.csv")),
                {kEncabezado, {QStringLiteral("N-1"), QStringLiteral("Nuevo"), QStringLiteral("5")}});
    LISTA_CSV("SinPolitica", "sinpolitica.csv");
    const ResultadoSincronizacion r = correr(QStringLiteral("SinPolitica"));
    EXPECT_EQ(r.listas.at(0).contadores.Altas, 1);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"),
                         QStringLiteral("CODIGOARTPROVEEDOR = %1 AND POLITICAPRECIOS IS NULL")
                             .arg(texto(FmtCodigo(QStringLiteral("N-1"), 25)))),
              1);
}

// The statement selects no ART_PRECIOPROV at all. A price column that is absent is no error,
// unlike one that holds "abc": the row is applied, and the cost is left as it was.
TEST_F(SincronizacionTest, ListWithoutSupplierPriceKeepsTheArticlesCost)
{
    escribirCsv(carpeta.filePath(QStringLiteral("venta.csv")),
                {{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("VENTA")},
                 {QStringLiteral("E-1"), QStringLiteral("Cambia de precio"), QStringLiteral("50")}});
    lista(QStringLiteral("Venta"), conexionCsv(carpeta.path()),
          QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [VENTA] as "
                         "ART_PRECIO1 from [venta.csv]"),
          carpeta.filePath(QStringLiteral("venta.csv")));
    const ResultadoSincronizacion r = correr(QStringLiteral("Venta"));
    EXPECT_EQ(r.listas.at(0).contadores.Errores, 0);
    // Counted as updated though the cost does not move, because the row brings a sale price.
    EXPECT_EQ(r.listas.at(0).contadores.Actualizados, 1);
    EXPECT_EQ(costo(QStringLiteral("E-1")), QStringLiteral("15")) << "no supplier price is not a price of -1";
    EXPECT_EQ(leer(QStringLiteral("SELECT PRECIO1 FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR = '%1'")
                       .arg(FmtCodigo(QStringLiteral("E-1"), 25))),
              QStringLiteral("50"));
}

// Names are matched without regard to case or trailing blanks: "Acme", "ACME " and "Acme" again
// must share one code, and "Otra" gets a second. The rows are all new, so the code created for the
// first has to be found again within the same run.
TEST_F(SincronizacionTest, RowsNamingTheSameRubroShareTheCodeCreatedForTheFirst)
{
    escribirCsv(
        carpeta.filePath(QStringLiteral("marcas.csv")),
        {{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO"),
          QStringLiteral("MARCA")},
         {QStringLiteral("N-1"), QStringLiteral("Uno"), QStringLiteral("5"), QStringLiteral("Acme")},
         {QStringLiteral("N-2"), QStringLiteral("Dos"), QStringLiteral("6"), QStringLiteral("ACME ")},
         {QStringLiteral("N-3"), QStringLiteral("Tres"), QStringLiteral("7"), QStringLiteral("Otra")},
         {QStringLiteral("N-4"), QStringLiteral("Cuatro"), QStringLiteral("8"), QStringLiteral("Acme")}});
    lista(QStringLiteral("Marcas"), conexionCsv(carpeta.path()),
          QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as "
                         "ART_PRECIOPROV, [MARCA] as ART_MARCA from [marcas.csv]"),
          carpeta.filePath(QStringLiteral("marcas.csv")));
    const ResultadoSincronizacion r = correr(QStringLiteral("Marcas"));
    EXPECT_EQ(r.listas.at(0).contadores.Altas, 4);
    // Four rows and three spellings, but two names, and so two stored entries.
    EXPECT_EQ(base.count(QStringLiteral("v_ta_rubros")), 2);
    const auto rubro = [&](const char* codProv) {
        return leer(QStringLiteral("SELECT IdRUBRO FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR = %1")
                        .arg(texto(FmtCodigo(QString::fromLatin1(codProv), 25))));
    };
    // Must be checked before the equalities below, which would also hold if every article had been
    // left with a blank code.
    EXPECT_FALSE(rubro("N-1").trimmed().isEmpty());
    EXPECT_EQ(rubro("N-2"), rubro("N-1"));
    EXPECT_EQ(rubro("N-4"), rubro("N-1"));
    EXPECT_NE(rubro("N-3"), rubro("N-1"));
    // The entry keeps the name as the supplier wrote it, although names are compared without
    // regard to case.
    EXPECT_EQ(leer(QStringLiteral("SELECT descripcion FROM v_ta_rubros WHERE idrubro = %1")
                       .arg(texto(rubro("N-3")))),
              QStringLiteral("Otra"));
}

// Makes the database refuse one insert and one update, to show that a counter moves only after a
// write has succeeded. The two rows must appear as errors and nowhere else in the totals.
TEST_F(SincronizacionTest, RejectedWritesAreReportedAndNeitherCountedAsDoneNorGivenPriceRows)
{
    // RAISE(ABORT) undoes the refused statement alone and leaves the transaction open, so the run
    // can go on to its next row. The condition on the description keeps the trigger away from
    // other inserts.
    base.connection().executeNative(
        QStringLiteral("CREATE TRIGGER rechazo_alta BEFORE INSERT ON V_MA_ARTICULOS WHEN NEW.DESCRIPCION = "
                       "'Rechazado' BEGIN SELECT RAISE(ABORT, 'alta rechazada'); END"));
    // Tests the description before the update, so it hits E-1 whatever the run tries to write to
    // it.
    base.connection().executeNative(
        QStringLiteral("CREATE TRIGGER rechazo_cambio BEFORE UPDATE ON V_MA_ARTICULOS WHEN OLD.DESCRIPCION = "
                       "'Cambia de precio' BEGIN SELECT RAISE(ABORT, 'cambio rechazado'); END"));
    escribirCsv(carpeta.filePath(QStringLiteral("rechazos.csv")),
                {kEncabezado,
                 {QStringLiteral("N-1"), QStringLiteral("Rechazado"), QStringLiteral("5")},
                 {QStringLiteral("E-1"), QStringLiteral("Cambia de precio"), QStringLiteral("25")}});
    LISTA_CSV("Rechazos", "rechazos.csv");
    const ResultadoSincronizacion r = correr(QStringLiteral("Rechazos"));
    const ContadoresLista& c = r.listas.at(0).contadores;
    EXPECT_EQ(c.Altas, 0);
    EXPECT_EQ(c.Actualizados, 0);
    EXPECT_EQ(c.SinCambios, 0);
    EXPECT_EQ(c.Errores, 2);
    // A refused article must not leave a price row behind, which would point at an article that
    // does not exist.
    EXPECT_EQ(
        base.count(QStringLiteral("V_MA_PRECIOS"),
                   QStringLiteral("IDARTICULOPROVEEDOR = '%1'").arg(FmtCodigo(QStringLiteral("N-1"), 25))),
        0);
    // Covers both rows at once: neither the refused addition nor the refused change may enter the
    // history.
    EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosProvHis")), 0);
    QFile reporte(r.listas.at(0).reporte);
    ASSERT_TRUE(reporte.open(QIODevice::ReadOnly));
    const QString lineas = QString::fromUtf8(reporte.readAll());
    // The trigger's own message has to reach the report, or the user could not tell why the row
    // was refused.
    EXPECT_TRUE(lineas.contains(QStringLiteral("alta rechazada"))) << lineas.toStdString();
    EXPECT_TRUE(lineas.contains(QStringLiteral("cambio rechazado"))) << lineas.toStdString();
}

TEST_F(SincronizacionTest, ARowTheDatabaseRefusesIsReportedWithASpanishSentenceBeforeTheEnginesText)
{
    // The company's database keeps descriptions unique (as some of the family's do).
    base.connection().executeNative(
        QStringLiteral("CREATE UNIQUE INDEX UX_DESCRIPCION_REPETIDA ON V_MA_ARTICULOS (DESCRIPCION) WHERE "
                       "DESCRIPCION = 'Repetida'"));
    escribirCsv(carpeta.filePath(QStringLiteral("repetidas.csv")),
                {kEncabezado,
                 {QStringLiteral("N-1"), QStringLiteral("Repetida"), QStringLiteral("5")},
                 {QStringLiteral("N-2"), QStringLiteral("Repetida"), QStringLiteral("6")}});
    LISTA_CSV("Repetidas", "repetidas.csv");
    const ResultadoSincronizacion r = correr(QStringLiteral("Repetidas"));
    // The first 'Repetida' is stored and the second is refused, so one row is added and one is an
    // error: a refusal costs its own row and not the one before it.
    EXPECT_EQ(r.listas.at(0).contadores.Altas, 1);
    EXPECT_EQ(r.listas.at(0).contadores.Errores, 1);
    QFile reporte(r.listas.at(0).reporte);
    ASSERT_TRUE(reporte.open(QIODevice::ReadOnly));
    const QString lineas = QString::fromUtf8(reporte.readAll());
    // Matched as one string, so the check covers the order as well: the Spanish sentence, then
    // "Detalle:" and the technical text.
    EXPECT_TRUE(
        lineas.contains(QStringLiteral("Ya existe un registro con el mismo valor, que no puede repetirse. "
                                       "Detalle: Violation of PRIMARY KEY or UNIQUE constraint.")))
        << lineas.toStdString();
}

TEST_F(SincronizacionTest, ATransactionTheDatabaseUndoesEndsTheListUnfinished)
{
    // The database itself undoes the open transaction (as a statement time-out or a full disk
    // does): the list ends there, every row is either stored and counted or undone, and the next
    // run applies the rest.
    base.connection().executeNative(
        QStringLiteral("CREATE TRIGGER deshace_alta BEFORE INSERT ON V_MA_ARTICULOS WHEN NEW.DESCRIPCION = "
                       "'Deshace' BEGIN SELECT RAISE(ROLLBACK, 'transaccion deshecha'); END"));
    escribirCsv(carpeta.filePath(QStringLiteral("deshace.csv")),
                {kEncabezado,
                 {QStringLiteral("N-1"), QStringLiteral("Primero"), QStringLiteral("5")},
                 {QStringLiteral("E-1"), QStringLiteral("Cambia de precio"), QStringLiteral("25")},
                 {QStringLiteral("N-3"), QStringLiteral("Deshace"), QStringLiteral("7")},
                 {QStringLiteral("N-4"), QStringLiteral("Despues"), QStringLiteral("8")}});
    LISTA_CSV("Deshace", "deshace.csv");
    const ResultadoSincronizacion r = correr(QStringLiteral("Deshace"));
    const ResultadoLista& l = r.listas.at(0);
    EXPECT_FALSE(l.completa);
    EXPECT_TRUE(l.falla.contains(QLatin1String("deshizo"))) << l.falla.toStdString();
    // Counts the articles numbered above 3, which are the additions still stored. The comparison
    // of texts works because the padded codes are right-aligned.
    const long nuevos =
        base.count(QStringLiteral("V_MA_ARTICULOS"),
                   QStringLiteral("IDARTICULO > '%1'").arg(FmtCodigo(QStringLiteral("3"), 25)));
    // How many earlier rows survive depends on where the run's transactions begin and end, so the
    // test fixes no number. It asks that the counters agree with what is really stored.
    const bool cambiado = costo(QStringLiteral("E-1")) == QStringLiteral("25");
    EXPECT_EQ(l.contadores.Altas, nuevos);
    EXPECT_EQ(l.contadores.Actualizados, cambiado ? 1 : 0);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("DESCRIPCION = 'Deshace'")), 0);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("DESCRIPCION = 'Despues'")), 0)
        << "no row is read after the database failed";
    QFile reporte(l.reporte);
    ASSERT_TRUE(reporte.open(QIODevice::ReadOnly));
    // No row is rejected or named for it: the report says the list stopped, and what stays.
    EXPECT_EQ(l.contadores.Errores, 0);
    EXPECT_TRUE(QString::fromUtf8(reporte.readAll())
                    .contains(QStringLiteral("\t\tLista interrumpida por un error de la base de datos: ")));

    // The cause has to go before the second run, or the list would stop at the same row again.
    base.connection().executeNative(QStringLiteral("DROP TRIGGER deshace_alta"));
    EXPECT_TRUE(correr(QStringLiteral("Deshace")).listas.at(0).completa);
    // Exactly one of each: rows that had survived the first run are not added twice, and those
    // that were undone are now stored.
    for (const char* descripcion : {"Primero", "Deshace", "Despues"})
        EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"),
                             QStringLiteral("DESCRIPCION = '%1'").arg(QLatin1String(descripcion))),
                  1)
            << descripcion;
    EXPECT_EQ(costo(QStringLiteral("E-1")), QStringLiteral("25"));
}

// Two lists in one run share one reception, whose totals cover both. The row of type 'X' stands
// for receptions of other kinds, which must neither affect the numbering nor be changed.
TEST_F(SincronizacionTest, ReceptionHoldsTheRunTotalsAndLeavesOtherTypesAlone)
{
    base.exec(QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision) VALUES ('X', 1)"));
    escribirCsv(
        carpeta.filePath(QStringLiteral("uno.csv")),
        {kEncabezado, {QStringLiteral("E-1"), QStringLiteral("Cambia de precio"), QStringLiteral("21")}});
    escribirCsv(carpeta.filePath(QStringLiteral("dos.csv")),
                {kEncabezado,
                 {QStringLiteral("E-2"), QStringLiteral("Sin cambio"), QStringLiteral("31")},
                 {QStringLiteral("E-3"), QStringLiteral("Precio malo"), QStringLiteral("40")}});
    LISTA_CSV("Uno", "uno.csv");
    LISTA_CSV("Dos", "dos.csv");
    const ResultadoSincronizacion r = correrListas({QStringLiteral("Uno"), QStringLiteral("Dos")},
                                                   carpeta.filePath(QStringLiteral("reportes")));
    // Number 1 is already used by type 'X'. The run still gets 1, so numbers are counted within a
    // type and not over the whole table.
    ASSERT_EQ(r.NroTransmision, 1);
    EXPECT_EQ(r.Leidos, 3);
    // Holds the rows applied and not the rows read: E-1 goes from 15 to 21 and E-2 from 30 to 31,
    // while E-3 arrives with its stored 40.
    EXPECT_EQ(leer(QStringLiteral("SELECT registros_recibidos FROM MV_TRANSMISIONES WHERE Tipo = 'P'")),
              QStringLiteral("2"));
    // Holds the rows read: one from the first list and two from the second.
    EXPECT_EQ(leer(QStringLiteral("SELECT registros_enviados FROM MV_TRANSMISIONES WHERE Tipo = 'P'")),
              QStringLiteral("3"));
    // Still without a value, so the totals were written to the run's own reception and not to
    // every row with number 1.
    EXPECT_EQ(leer(QStringLiteral("SELECT registros_recibidos FROM MV_TRANSMISIONES WHERE Tipo = 'X'")),
              QString());
    EXPECT_EQ(leer(QStringLiteral("SELECT SinCambios FROM V_TA_TREVALO WHERE Proveedor = 'Dos'")),
              QStringLiteral("1"));
}

// Two settings choose the price columns: class 3 takes the supplier's price and class 1 the sale
// price worked out from the margin. One row is new and one exists, as the two are written in
// different ways.
TEST_F(SincronizacionTest, SupplierClassAndMarginSetTheSalePrices)
{
    // These settings must be stored before the run, which takes the price classes from them.
    fila(QStringLiteral("ClasePrecioListaProv"), QStringLiteral("3"));
    fila(QStringLiteral("ClasePrecioVenta"), QStringLiteral("1"));
    fila(QStringLiteral("MaestroArticuloConIVA"), QStringLiteral("NO"));
    escribirCsv(carpeta.filePath(QStringLiteral("margen.csv")),
                {{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO"),
                  QStringLiteral("MARGEN")},
                 {QStringLiteral("N-5"), QStringLiteral("Nuevo"), QStringLiteral("50"), QStringLiteral("10")},
                 {QStringLiteral("E-1"), QStringLiteral("Cambia de precio"), QStringLiteral("100"),
                  QStringLiteral("30")}});
    lista(QStringLiteral("Margen"), conexionCsv(carpeta.path()),
          QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as "
                         "ART_PRECIOPROV, [MARGEN] as ART_UTILIDAD from [margen.csv]"),
          carpeta.filePath(QStringLiteral("margen.csv")));
    const ResultadoSincronizacion r = correr(QStringLiteral("Margen"));
    EXPECT_EQ(r.listas.at(0).contadores.Altas, 1);
    EXPECT_EQ(r.listas.at(0).contadores.Actualizados, 1);
    // Reads one column of one article. The column name goes in as it stands, being fixed text of
    // this test, and the code goes through texto() as a quoted value.
    const auto columna = [&](const char* col, const char* codProv) {
        return leer(QStringLiteral("SELECT %1 FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR = %2")
                        .arg(QString::fromLatin1(col), texto(FmtCodigo(QString::fromLatin1(codProv), 25))));
    };
    // The supplier's class and the cost both take the supplier price of a new article.
    EXPECT_EQ(columna("PRECIO3", "N-5"), QStringLiteral("50"));
    EXPECT_EQ(columna("COSTO", "N-5"), QStringLiteral("50"));
    // An existing article: supplier class from the row, sale class from the margin (100 + 30 %).
    EXPECT_EQ(columna("PRECIO3", "E-1"), QStringLiteral("100"));
    EXPECT_EQ(columna("PRECIO1", "E-1"), QStringLiteral("130"));
    EXPECT_EQ(columna("UTILIDAD", "E-1"), QStringLiteral("30"));
}

// The list is named as the one selected on screen and not in `listas`, so the file, account and
// options of the panel apply to it. They must be stored in the list row before the run reads it,
// and a missing file must stop the run before anything is written.
TEST_F(SincronizacionTest, SelectedListGetsThePanelsFileAccountAndBlocksBeforeTheRun)
{
    // Both files hold a header and no rows, so the runs change no articles and the test can look
    // at the list row alone.
    escribirCsv(carpeta.filePath(QStringLiteral("uno.csv")), {kEncabezado});
    escribirCsv(carpeta.filePath(QStringLiteral("otro.csv")), {kEncabezado});
    LISTA_CSV("Uno", "uno.csv");
    RegistroLista registro;
    registro.InicializarFormulario();
    Sincronizacion run(registro);
    run.setCarpetaReportes(carpeta.filePath(QStringLiteral("reportes")));
    PedidoSincronizacion pedido;
    pedido.ListaSeleccionada = QStringLiteral("Uno");
    pedido.lblDirectorio = carpeta.filePath(QStringLiteral("no-existe.csv"));
    // The expected message and its answer are set up before the click, as this run is not silent
    // and stops to show it.
    dialogos->expectMessage(AnswerOK, QStringLiteral("El archivo seleccionado no existe!"));
    EXPECT_FALSE(run.CmdIniciar_Click(pedido).iniciada);
    // A refused start leaves no reception.
    EXPECT_EQ(base.count(QStringLiteral("MV_TRANSMISIONES")), 0);

    // The same run and request are used again after the refusal, so a failed start must not
    // prevent a later one.
    pedido.lblDirectorio = carpeta.filePath(QStringLiteral("otro.csv"));
    pedido.cuentaPanel = QStringLiteral("211001");
    pedido.chkAltas = 1;
    EXPECT_TRUE(run.CmdIniciar_Click(pedido).iniciada);
    EXPECT_EQ(leer(QStringLiteral("SELECT Tabla FROM V_TA_TREVALO WHERE Proveedor = 'Uno'")),
              carpeta.filePath(QStringLiteral("otro.csv")));
    EXPECT_EQ(leer(QStringLiteral("SELECT CuentaProveedor FROM V_TA_TREVALO WHERE Proveedor = 'Uno'")),
              QStringLiteral("211001"));
    // Mind the crossing of names: chkAltas set to 1 on the panel is stored as SoloModificacion =
    // 1, since blocking additions leaves only changes.
    EXPECT_EQ(leer(QStringLiteral("SELECT SoloModificacion FROM V_TA_TREVALO WHERE Proveedor = 'Uno'")),
              QStringLiteral("1"));
}

// With ChkTodo the run writes every article it finds, yet still sorts the rows into updated and
// unchanged by the supplier price: E-1 moves from 15 to 20, and E-2 stays at 30 although it is
// written again.
TEST_F(SincronizacionTest, FullUpdateRewritesTheArticleAndCountsByTheSupplierPrice)
{
    escribirCsv(carpeta.filePath(QStringLiteral("todo.csv")),
                {kEncabezado,
                 {QStringLiteral("E-1"), QStringLiteral("Nueva descripcion"), QStringLiteral("20")},
                 {QStringLiteral("E-2"), QString(), QStringLiteral("30")}});
    LISTA_CSV("Todo", "todo.csv");
    RegistroLista registro;
    registro.InicializarFormulario();
    registro.ChkTodo = true;
    Sincronizacion run(registro);
    run.setCarpetaReportes(carpeta.filePath(QStringLiteral("reportes")));
    PedidoSincronizacion pedido;
    pedido.listas = {QStringLiteral("Todo")};
    pedido.silencioso = true;
    const ResultadoSincronizacion r = run.CmdIniciar_Click(pedido);
    const ContadoresLista& c = r.listas.at(0).contadores;
    EXPECT_EQ(c.Errores, 0);
    EXPECT_EQ(c.Actualizados, 1);
    EXPECT_EQ(c.SinCambios, 1);
    // Counts both articles, so this number overlaps the other counters: one updated and one
    // unchanged row make two rewritten ones. Adding it to them would count rows twice.
    EXPECT_EQ(c.Regrabados, 2);
    EXPECT_EQ(costo(QStringLiteral("E-1")), QStringLiteral("20"));
    EXPECT_EQ(leer(QStringLiteral("SELECT DESCRIPCION FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR = %1")
                       .arg(texto(FmtCodigo(QStringLiteral("E-1"), 25)))),
              QStringLiteral("Nueva descripcion"));
    // An empty cell keeps the stored value.
    EXPECT_EQ(leer(QStringLiteral("SELECT DESCRIPCION FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR = %1")
                       .arg(texto(FmtCodigo(QStringLiteral("E-2"), 25)))),
              QStringLiteral("Sin cambio"));
}

// The banner reports the cancel from the start, so the run must stop before it opens a list. Both
// lists read the same file, which would set E-1 to 21 if either ran.
TEST_F(SincronizacionTest, CancelEndsTheRunAndLeavesLaterListsUnstamped)
{
    escribirCsv(
        carpeta.filePath(QStringLiteral("uno.csv")),
        {kEncabezado, {QStringLiteral("E-1"), QStringLiteral("Cambia de precio"), QStringLiteral("21")}});
    LISTA_CSV("Uno", "uno.csv");
    LISTA_CSV("Dos", "uno.csv");
    // Starts as true so that the false expected below can only come from the run.
    bool cancelarHabilitado = true;
    const ResultadoSincronizacion r =
        correrConCartel([] { return std::make_unique<CartelCancelado>(); }, cancelarHabilitado);
    // Pressed before the first list: no list is opened.
    EXPECT_TRUE(r.cancelada);
    EXPECT_FALSE(cancelarHabilitado);
    EXPECT_TRUE(r.listas.empty());
    // No reception was opened, and 0 is the number that says so.
    EXPECT_EQ(r.NroTransmision, 0);
    EXPECT_EQ(costo(QStringLiteral("E-1")), QStringLiteral("15"));
    // Compares the rows without a stamp with all the rows, so it covers each stored list without
    // naming them.
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TREVALO"), QStringLiteral("FHACTUALIZACION IS NULL")),
              base.count(QStringLiteral("V_TA_TREVALO")));
}

// The banner's "Cancelar", pressed while the run lets the window's events in (the press comes as
// the banner shows a count of rows read): the run takes it before its next row, whatever the
// rows cost. A list stopped part way keeps what it applied and is not stamped, so that it shows
// as still to synchronize; a list that ended before the press is stamped; a press taken while a
// list ends opens no other.
TEST_F(SincronizacionTest, APressOfCancelarIsTakenBeforeTheNextRowAndAListStoppedPartWayIsNotStamped)
{
    // A banner whose "Cancelar" is clicked, in the events the run lets in, once it shows the
    // given list with at least the given rows read; it notes the rows it showed then.
    class CartelPulsado : public VistaCartel {
    public:
        // The row count goes out by reference because the run owns the banner and the test keeps
        // no pointer to it. The variable has to outlive the run.
        CartelPulsado(QString lista, long desde, long& leidos)
            : m_lista(std::move(lista)), m_desde(desde), m_leidos(leidos)
        {
        }
        void mostrar(const QString&, bool) override {}
        void ponerLinea(int i, const QString& texto) override
        {
            if (i == 0)
                m_linea = texto;
            // Takes the number after the first blank, so a label, a blank and 160 give 160.
            // Without a blank the whole text is tried, and a text that is no number gives 0.
            const long leidos = texto.mid(texto.indexOf(QLatin1Char(' ')) + 1).toLong();
            if (i != 1 || m_pulsado || m_linea != m_lista || leidos < m_desde)
                return;
            m_pulsado = true;
            m_leidos = leidos;
            // The press is queued and not made here, so abortado() turns true only when the run
            // lets events in, as with a real click. With m_eventos as its context, the call is
            // dropped if the banner is destroyed first.
            QTimer::singleShot(0, &m_eventos, [this] { m_abortado = true; });
        }
        bool abortado() const override { return m_abortado; }
        void siempreVisible(bool) override {}
        void cerrar() override {}

    private:
        QString m_lista;
        long m_desde;
        long& m_leidos;
        QString m_linea;
        bool m_pulsado = false;
        bool m_abortado = false;
        QObject m_eventos;
    };
    // Builds a header and `cuantas` rows with codes such as U-1 and U-2 and prices from 11 upward.
    // None of the codes is stored yet, so each row read becomes an addition and the number of
    // articles shows how far the run came.
    const auto filas = [](const QString& prefijo, int cuantas) {
        std::vector<QStringList> f{kEncabezado};
        for (int i = 1; i <= cuantas; ++i)
            f.push_back({QStringLiteral("%1-%2").arg(prefijo).arg(i), QStringLiteral("Articulo %1").arg(i),
                         QString::number(10 + i)});
        return f;
    };
    escribirCsv(carpeta.filePath(QStringLiteral("uno.csv")), filas(QStringLiteral("U"), 60));
    escribirCsv(carpeta.filePath(QStringLiteral("dos.csv")), filas(QStringLiteral("D"), 400));
    LISTA_CSV("Uno", "uno.csv");
    LISTA_CSV("Dos", "dos.csv");
    // An old stamp and a count of 7 that no case can produce, so that any write to this row by a
    // cancelled run is seen.
    base.exec(QStringLiteral(
        "UPDATE V_TA_TREVALO SET FHACTUALIZACION = '20200101', Altas = 7 WHERE Proveedor = 'Dos'"));
    const struct {
        const char* caso;
        const char* lista;    // the list the banner shows when the press comes
        long desde;           // and the rows read by then
        std::size_t abiertas; // the lists opened
    } casos[] = {
        {"while the second list runs", "Dos", 160, 2},
        // The first list has read its 60 rows: the banner shows it once more, at the next list's head.
        {"while the first list ends", "Uno", 60, 1},
        // While the first list's source was read: nothing of the run is written, no reception.
        {"before the first list's first row", "Uno", 0, 1},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        // Removes the articles of the case before, so that the same rows are additions again. The
        // seeded articles have other descriptions and stay.
        base.execNative(QStringLiteral("DELETE FROM V_MA_ARTICULOS WHERE DESCRIPCION LIKE 'Articulo %'"));
        // 'Uno' is stamped in the cases where it ends, so its stamp is cleared each time. 'Dos' is
        // not reset, as no case may change it.
        base.exec(QStringLiteral("UPDATE V_TA_TREVALO SET FHACTUALIZACION = NULL WHERE Proveedor = 'Uno'"));
        // Receptions pile up over the cases, so each case looks at the increase.
        const long recepciones = base.count(QStringLiteral("MV_TRANSMISIONES"));
        // Stays -1 if the press never comes. That fails the check after the run even in the case
        // that waits for 0 rows.
        long leidos = -1;
        bool cancelarHabilitado = true;
        const ResultadoSincronizacion r = correrConCartel(
            [&] { return std::make_unique<CartelPulsado>(QString::fromLatin1(k.lista), k.desde, leidos); },
            cancelarHabilitado);
        ASSERT_GE(leidos, k.desde) << "the banner never showed the rows the press waited for";
        EXPECT_TRUE(r.cancelada);
        EXPECT_FALSE(cancelarHabilitado);
        ASSERT_EQ(r.listas.size(), k.abiertas);
        // The total read equals the count shown at the press, so no further row was read after it.
        EXPECT_EQ(r.Leidos, leidos);
        // Not one row after the press, in either list.
        const long deUno = std::min(leidos, 60L);
        const long deDos = leidos - deUno;
        // The leading percent sign skips the blanks that pad the code on the left.
        EXPECT_EQ(
            base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("CODIGOARTPROVEEDOR LIKE '%U-%'")),
            deUno);
        EXPECT_EQ(
            base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("CODIGOARTPROVEEDOR LIKE '%D-%'")),
            deDos);
        // The reception appears with the first row read: a press at 0 rows adds none, and the
        // other cases add one.
        EXPECT_EQ(base.count(QStringLiteral("MV_TRANSMISIONES")), recepciones + (leidos > 0 ? 1 : 0));
        // The list that ended is stamped; one stopped part way (or before its first row) is not.
        const bool unoEntera = deUno == 60;
        EXPECT_EQ(r.listas[0].completa, unoEntera);
        EXPECT_EQ(base.count(
                      QStringLiteral("V_TA_TREVALO"),
                      unoEntera
                          ? QStringLiteral("Proveedor = 'Uno' AND FHACTUALIZACION IS NOT NULL AND Altas = 60")
                          : QStringLiteral("Proveedor = 'Uno' AND FHACTUALIZACION IS NULL")),
                  1);
        if (k.abiertas == 2) {
            EXPECT_FALSE(r.listas[1].completa);
            EXPECT_EQ(r.listas[1].filas, deDos);
            EXPECT_EQ(r.listas[1].contadores.Altas, deDos);
        }
        // The second list keeps the stamp and counters of its last whole synchronization.
        EXPECT_EQ(
            base.count(QStringLiteral("V_TA_TREVALO"),
                       QStringLiteral("Proveedor = 'Dos' AND FHACTUALIZACION = '20200101' AND Altas = 7")),
            1);
    }
}

// Characters that a file name cannot hold become underscores, and so does a leading dot: the first
// ".." turns into "_.", each "/" into "_", and the ":" and "*" likewise. Inner dots and the blank
// stay.
TEST_F(SincronizacionTest, ReportNameIsSafeInsideTheReportsFolder)
{
    RegistroLista registro;
    Sincronizacion run(registro);
    // The folder does not exist and need not, since only the path is worked out.
    run.setCarpetaReportes(QStringLiteral("/datos/reportes"));
    // No folder separator survives, so the report stays in the reports folder.
    EXPECT_EQ(run.rutaReporte(QStringLiteral("../../etc/Lista: A*")),
              QStringLiteral("/datos/reportes/_._.._etc_Lista_ A_.TXT"));
}

} // namespace
} // namespace corvina::test

namespace corvina::test {
namespace {

// The demo database and its files in a folder of the test's own, which is the data folder (the
// reports go there) while it lives.
class DemoEnCarpeta {
public:
    // Builds the demo database in the temporary folder and connects gDB() to it. The old value of
    // CORVINA_HOME is saved before it is replaced; `carpeta` is declared above m_homeAnterior and
    // so already exists when the body uses it.
    DemoEnCarpeta() : m_homeAnterior(qgetenv("CORVINA_HOME"))
    {
        // Set before the database and the demo files are made, so that whatever asks for the data
        // folder from here on gets the temporary one.
        qputenv("CORVINA_HOME", carpeta.path().toUtf8());
        const QString ruta = carpeta.filePath(QStringLiteral("corvina-demo.db"));
        QString error;
        EXPECT_TRUE(createFamilyDatabase(ruta, true, &error)) << error.toStdString();
        installDemoFiles(carpeta.path(), &error);
        DB_Dll& db = gDB();
        // gDB() is shared with the other tests of the process, so errors left by an earlier one
        // are dropped before the connection is opened.
        db.gCnn.errors().clear();
        db.OpenServerADODB(false, 3, QStringLiteral("Provider=SQLite;Data Source=") + ruta);
        EXPECT_TRUE(db.gOpenFlag);
    }
    // Closes the connection while the folder still exists: the members, the temporary folder among
    // them, are destroyed after this body has run.
    ~DemoEnCarpeta()
    {
        DB_Dll& db = gDB();
        db.gCnn.close();
        db.gOpenFlag = false;
        // A null value means that the variable was not set before, so it is removed. Putting an
        // empty text back would leave it set.
        if (m_homeAnterior.isNull())
            qunsetenv("CORVINA_HOME");
        else
            qputenv("CORVINA_HOME", m_homeAnterior);
    }
    // A copy would close the shared connection and restore the variable a second time, possibly
    // while the first was still in use.
    DemoEnCarpeta(const DemoEnCarpeta&) = delete;
    DemoEnCarpeta& operator=(const DemoEnCarpeta&) = delete;

    // The demo list run unattended: its exit code, and what it printed into `texto`.
    int sincronizar(QString* texto)
    {
        QTextStream salida(texto);
        return SincronizarDemo(salida);
    }
    // An empty result means no row or an empty value. A statement that fails also gives empty
    // text, but marks the test as failed, so the two cannot be confused.
    QString leer(const QString& sql)
    {
        ado::Recordset rs;
        if (!rs.open(sql, gDB().gCnn)) {
            ADD_FAILURE() << sql.toStdString();
            return QString();
        }
        return rs.eof() ? QString() : TextoCampo(rs.value(0));
    }

    QTemporaryDir carpeta;
    ScopedScriptedDialogs dialogos;

private:
    QByteArray m_homeAnterior;
};

// Follows the demo as a user would start it: exit code 0, statistics printed without errors, and a
// report path that lies in the folder CORVINA_HOME names.
TEST(SincronizarDemo, SynchronizesTheDemoListIntoTheDemoDatabaseAndPrintsItsStatistics)
{
    DemoEnCarpeta demo;
    QString texto;
    const int codigo = demo.sincronizar(&texto);
    EXPECT_TRUE(texto.contains(demo.carpeta.path() + QStringLiteral("/reportes/Proveedor Demo.TXT")))
        << texto.toStdString();
    EXPECT_EQ(codigo, 0) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Lista: Proveedor Demo"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Errores: 0"))) << texto.toStdString();
}

TEST(SincronizarDemo, TheDemoListReadFromAnXlsWhosePricesAreFormulasWritesThemAndRejectsAnErrorPrice)
{
    // The demo list's rows saved by LibreOffice as .xls with every price a formula
    // (data/lista_demo_formulas.fods): "=1650*1", "=400*2", "=[.C3]*10-0.5", ... and "=NA()" for
    // the last article.
    DemoEnCarpeta demo;
    // Quotes a text for use inside a statement, as this test has no fixture helper for it.
    const auto literal = [](const QString& t) { return SQLValue(ado::Value(t), QStringLiteral("'")); };
    const QString libro = demo.carpeta.filePath(QStringLiteral("lista_demo.xls"));
    // Works on a copy, so the workbook kept with the test data is not touched. The folder macro is
    // joined to the file name as a literal and must itself be one.
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVINA_DATOS_PRUEBA "/lista_demo_formulas.xls"), libro));
    // Points the stored demo list at the workbook before it is run. The doubled quotes around
    // Proveedor Demo are needed because that statement is itself a quoted value here.
    gDB().EjecutaConsultaSQL(
        QStringLiteral("UPDATE V_TA_TREVALO SET odbc = %1, Tabla = %2, Hoja = 'Hoja1$', "
                       "Sentencia = 'Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, "
                       "''Proveedor Demo'' as ART_PRESENTACION, [PRECIO] as ART_PRECIOPROV, [CODBARRA] as "
                       "ART_CODIGODEBARRA, [UNIDAD] as ART_UNIDADMEDIDA from [Hoja1$]', "
                       "SqlPrevio = 'Select * from [Hoja1$]' WHERE Proveedor = 'Proveedor Demo'")
            .arg(literal(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;"
                                        "Extended Properties='Excel 8.0;HDR=Yes'")
                             .arg(libro)),
                 literal(libro)));
    QString texto;
    demo.sincronizar(&texto);
    // The one error is DL-1006, whose price is the formula that yields an error.
    EXPECT_TRUE(texto.contains(QStringLiteral("Errores: 1"))) << texto.toStdString();
    const struct {
        const char* codigo;
        // The prices must be the results of the formulas: 400 * 2 gives 800 for DL-1002, and
        // DL-1005 builds on that cell, 800 * 10 - 0.5 = 7999.5.
        const char* costo; // "" when the article was not written
    } articulos[] = {{"DL-1001", "1650"}, {"DL-1002", "800"},    {"DL-1003", "2310.75"},
                     {"DL-1004", "4520"}, {"DL-1005", "7999.5"}, {"DL-1006", ""}};
    // For DL-1006 the empty text is what leer() gives when no row matches, so the loop also checks
    // that the rejected article was not added.
    for (const auto& a : articulos) {
        EXPECT_EQ(demo.leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR = %1")
                                .arg(literal(FmtCodigo(QString::fromLatin1(a.codigo), 25)))),
                  QString::fromLatin1(a.costo))
            << a.codigo;
    }
    // The price that holds an error reaches the run as Excel's text for it, and rejects its row.
    QFile reporte(demo.carpeta.filePath(QStringLiteral("reportes/Proveedor Demo.TXT")));
    ASSERT_TRUE(reporte.open(QIODevice::ReadOnly));
    const QString lineas = QString::fromUtf8(reporte.readAll());
    EXPECT_TRUE(lineas.contains(QStringLiteral("Precio no numerico: #N/A"))) << lineas.toStdString();
}

// The file has no RUBRO column. This fails the whole list and not row by row, so even N-1, which
// would be accepted by itself, is not added.
TEST_F(SincronizacionTest, StatementNamingAFieldTheSourceDoesNotHaveEndsTheListAndWritesNothing)
{
    const QString ruta = carpeta.filePath(QStringLiteral("lista.csv"));
    escribirCsv(ruta, filasProveedor());
    lista(QStringLiteral("Con Rubro"), conexionCsv(carpeta.path()),
          QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [RUBRO] as "
                         "ART_RUBRO, [PRECIO] as ART_PRECIOPROV from [lista.csv]"),
          ruta);
    const ResultadoSincronizacion r = correr(QStringLiteral("Con Rubro"));
    // The failed list is still in the result, with its reason in `falla`; a caller has to look at
    // `completa` and cannot rely on the list being absent.
    ASSERT_EQ(r.listas.size(), 1u);
    EXPECT_FALSE(r.listas[0].completa);
    EXPECT_TRUE(r.listas[0].falla.startsWith(QStringLiteral("El campo RUBRO no existe en el origen")))
        << r.listas[0].falla.toStdString();
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 3);
    EXPECT_EQ(costo(QStringLiteral("E-1")), QStringLiteral("15"));
}

TEST_F(SincronizacionTest, ListDiscountWithAPercentSignIsTakenAndOneThatIsNoNumberStopsTheList)
{
    const QString ruta = carpeta.filePath(QStringLiteral("lista.csv"));
    escribirCsv(ruta, filasProveedor());
    lista(QStringLiteral("Con Descuento"), conexionCsv(carpeta.path()),
          QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as "
                         "ART_PRECIOPROV from [lista.csv]"),
          ruta);
    // None is taken as no discount, nor as another number: nothing is written and the list says
    // why. A discount of 100 or more would make every cost 0 or negative.
    const std::pair<const char*, const char*> refusados[] = {{"abc", "no es un numero"},
                                                             {"diez", "no es un numero"},
                                                             {"-", "no es un numero"},
                                                             {"1,5,5", "no es un numero"},
                                                             {"150", "el descuento debe ser menor que 100"},
                                                             {"100%", "el descuento debe ser menor que 100"}};
    for (const auto& [texto, motivo] : refusados) {
        // The setting's key is "TxtDescuento_" followed by the list name, so it belongs to this
        // list alone.
        fila(QStringLiteral("TxtDescuento_Con Descuento"), QLatin1String(texto));
        const ResultadoSincronizacion r = correr(QStringLiteral("Con Descuento"));
        ASSERT_EQ(r.listas.size(), 1u) << texto;
        EXPECT_FALSE(r.listas[0].completa) << texto;
        EXPECT_TRUE(r.listas[0].falla.startsWith(QStringLiteral("El descuento de la lista 'Con Descuento'")))
            << r.listas[0].falla.toStdString();
        EXPECT_TRUE(r.listas[0].falla.contains(QLatin1String(motivo))) << r.listas[0].falla.toStdString();
        EXPECT_EQ(costo(QStringLiteral("E-1")), QStringLiteral("15")) << texto;
        EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 3) << texto;
        // The discount is checked before the reception is opened, so a refused one leaves no trace
        // there.
        EXPECT_EQ(base.count(QStringLiteral("MV_TRANSMISIONES"), QStringLiteral("Tipo = 'P'")), 0) << texto;
        // Removed after each case, so that the next one does not find two rows under the same key.
        base.exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'TxtDescuento_Con Descuento'"));
    }
    fila(QStringLiteral("TxtDescuento_Con Descuento"), QStringLiteral("10%"));
    const ResultadoSincronizacion r = correr(QStringLiteral("Con Descuento"));
    ASSERT_EQ(r.listas.size(), 1u);
    EXPECT_TRUE(r.listas[0].falla.isEmpty()) << r.listas[0].falla.toStdString();
    // The discount comes off the supplier price before it becomes the cost: 20 less 10 % is 18,
    // and 10.5 less 10 % is 9.45.
    EXPECT_EQ(costo(QStringLiteral("E-1")), QStringLiteral("18"));
    EXPECT_EQ(costo(QStringLiteral("N-1")), QStringLiteral("9.45"));
}

// Checks the exact form of what a run writes for others to read: the padded texts of the
// reception, the bytes of the report and the wording of the progress caption.
TEST_F(SincronizacionTest, ReceptionReportAndProgressAreWrittenAsTheProgramWritesThem)
{
    const QString ruta = carpeta.filePath(QStringLiteral("proveedor.xlsx"));
    std::vector<QStringList> filas = filasProveedor();
    // A further rejected row, whose description has letters outside ASCII; without it the encoding
    // of the report could not be told.
    filas.push_back({QStringLiteral("E-9"), QStringLiteral("Ñandú"), QStringLiteral("consultar")});
    escribirXlsx(ruta, filas);
    lista(QStringLiteral("Planilla"),
          QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=%1;Extended Properties='Excel 12.0 "
                         "Xml;HDR=Yes'")
              .arg(ruta),
          QStringLiteral("SELECT [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as "
                         "ART_PRECIOPROV FROM [Hoja1$]"),
          ruta);
    RegistroLista registro;
    registro.InicializarFormulario();
    Sincronizacion run(registro);
    run.setCarpetaReportes(carpeta.filePath(QStringLiteral("reportes")));
    QString detalle, cantidad;
    // Each call overwrites the two texts, so after the run they hold the last progress shown, with
    // the final counters.
    run.setProgreso([&](const QString& d, const QString& c) {
        detalle = d;
        cantidad = c;
    });
    PedidoSincronizacion pedido;
    pedido.listas = {QStringLiteral("Planilla")};
    pedido.silencioso = true;
    const ResultadoSincronizacion r = run.CmdIniciar_Click(pedido);
    ASSERT_EQ(r.listas.size(), 1u);

    // The reception keeps the source path and the list name filled with blanks (or cut) to 100 and
    // 50.
    EXPECT_EQ(
        base.countNative(QStringLiteral("MV_TRANSMISIONES"),
                         QStringLiteral("Tipo = 'P' AND length(Ubicacion_Archivo) = 100 AND "
                                        "rtrim(Ubicacion_Archivo) = '%1' AND length(observaciones) = 50 "
                                        "AND rtrim(observaciones) = 'Planilla'")
                             .arg(ruta.left(100))),
        1);

    // The rejected rows go through the program's one text-file writer: Windows-1252, CR CR LF.
    QFile reporte(r.listas[0].reporte);
    ASSERT_TRUE(reporte.open(QIODevice::ReadOnly));
    const QByteArray bytes = reporte.readAll();
    // D1 and FA are the Windows-1252 codes of the two accented letters. The literal is split
    // because a hex escape takes in all the hex digits that follow, and the "a" of "and" is one.
    EXPECT_TRUE(bytes.contains(QByteArray("\t\xD1"
                                          "and\xFA"
                                          "\t")))
        << "the description in Windows-1252: " << bytes.toStdString();
    EXPECT_TRUE(bytes.endsWith("\r\r\n"));

    // The progress caption shows every counter, the rewritten articles included.
    const ContadoresLista& c = r.listas[0].contadores;
    // Makes sure that the caption is compared with a real number; at 0 it would also match a
    // caption that never filled it in.
    ASSERT_GT(c.Regrabados, 0);
    EXPECT_TRUE(detalle.startsWith(QStringLiteral("Inicio: "))) << detalle.toStdString();
    EXPECT_TRUE(detalle.contains(
        QStringLiteral("Lista 'Planilla': Altas:1 Actualizados:1 Sin Cambios:1, Regrabados = %1 "
                       "Errores:%2 Leidos: %3")
            .arg(c.Regrabados)
            .arg(c.Errores)
            .arg(r.Leidos)))
        << detalle.toStdString();
    EXPECT_EQ(cantidad, QStringLiteral("Actualizando lista Planilla"));
}

} // namespace
} // namespace corvina::test

/*
 * Checks how the mapping grid becomes the Select statement that reads a source. A grid with one
 * row per catalogue field goes into GenerarSentencia with a DatosSentencia; the statement comes
 * back as text, and cells of the grid may be rewritten on the way. The texts are compared exactly,
 * and some are then run over fixture workbooks to show that the source accepts them. The last
 * tests cover the steps around generation: the trial run's text and error, and the search for a
 * field the source lacks.
 */
#include "sync/window/GeneradorSentencia.h"
#include "platform/sources/SourceFixtures.h"
#include "sync/window/CatalogoCampos.h"
#include "sync/window/ConexionOrigen.h"

#include <gtest/gtest.h>

using namespace corvina::sync;
using namespace corvina::sources;
using namespace corvina::sources::test;

namespace {

// The mapping grid as a new list shows it, with the given sources set by alias.
std::vector<FilaAsignacion> grid(const std::vector<std::pair<QString, QString>>& sources)
{
    std::vector<FilaAsignacion> filas;
    for (const CampoDestino& c : catalogoCampos()) {
        // Cells start empty: the catalogue's default sources are not filled in, so a test that
        // wants one must pass it. An alias the catalogue lacks is dropped in silence.
        FilaAsignacion f{c.alias, QString()};
        for (const auto& [alias, origen] : sources) {
            if (alias == c.alias)
                f.origen = origen;
        }
        filas.push_back(f);
    }
    return filas;
}

// Fields come in brackets and constants in single quotes, a comma and CR LF part the items, and
// two spaces stand before WHERE. The condition is given as precio and comes out as PRECIO.
const QString kWorkedExample = QStringLiteral("Select [CODIGO] as ART_CODIGOPROV,\r\n"
                                              "[DESC] & ' ' & [MARCA] as ART_DESCRIPCION,\r\n"
                                              "[PRECIO] as ART_PRECIOPROV,\r\n"
                                              "'DOLARES' as ART_MONEDA\r\n"
                                              " from [Hoja1$A1:G100]  WHERE PRECIO > 0");

std::vector<FilaAsignacion> workedExampleGrid()
{
    // The automatic number adds no item to the statement, which is why the expected Select begins
    // at ART_CODIGOPROV.
    return grid({{"ART_CODIGO", PseudoOrigen::NumeroAutomatico},
                 {"ART_CODIGOPROV", "CODIGO"},
                 {"ART_DESCRIPCION", "DESC,MARCA"},
                 {"ART_PRECIOPROV", "PRECIO"},
                 {"ART_MONEDA", PseudoOrigen::MonedaDolares}});
}

TEST(GenerarSentencia, WorkedExampleIsByteExactAndRewritesTheCommaInTheGrid)
{
    auto filas = workedExampleGrid();
    DatosSentencia datos;
    datos.tabla = QStringLiteral("Hoja1$");
    datos.rango = Rango(QStringLiteral("A1"), QStringLiteral("G100"));
    datos.condicion = QStringLiteral("precio > 0");
    EXPECT_EQ(GenerarSentencia(filas, datos), kWorkedExample);
    // Row 2 is ART_DESCRIPCION. Its cell is rewritten without brackets, so the second generation
    // has to bracket the fields of an already joined cell.
    EXPECT_EQ(filas[2].origen, QStringLiteral("DESC & ' ' & MARCA"));
    // Generating again from the rewritten grid gives the same statement.
    EXPECT_EQ(GenerarSentencia(filas, datos), kWorkedExample);
}

class WorkedExampleOverWorkbook : public ::testing::TestWithParam<const char*> {};

TEST_P(WorkedExampleOverWorkbook, RunsAndGivesTheExpectedRows)
{
    const QString path = fixture(QString::fromLatin1(GetParam()));
    // The stored string of an xls or xlsx list: Jet "Excel 8.0" naming the file itself.
    const QString cadena = cadenasConexion(path, QString(), palabraEncabezado(false)).primera;
    QString texto, error;
    ASSERT_TRUE(probarSentencia(cadena, kWorkedExample, &texto, &error)) << error.toStdString();
    SourceDatabase db;
    ASSERT_TRUE(db.openConnectionString(cadena));
    SourceResult r;
    // The trial run hands back only text, so the statement is run again here to compare its
    // columns and rows.
    ASSERT_TRUE(db.query(kWorkedExample, &r)) << db.lastError().toStdString();
    EXPECT_EQ(r.columns, (QStringList{"ART_CODIGOPROV", "ART_DESCRIPCION", "ART_PRECIOPROV", "ART_MONEDA"}));
    // MARCA adds nothing for A002, yet the joining space stays, hence the blank after Tuerca.
    EXPECT_EQ(rowsOf(r), (QStringList{"A001|Tornillo Acme|10.5|DOLARES", "A002|Tuerca |3|DOLARES",
                                      "A004|Piñón Núñez|1250.75|DOLARES"}));
    EXPECT_TRUE(texto.startsWith(
        QStringLiteral(" ART_CODIGOPROV, ART_DESCRIPCION, ART_PRECIOPROV, ART_MONEDA,\r\n")));
}

INSTANTIATE_TEST_SUITE_P(Workbooks, WorkedExampleOverWorkbook, ::testing::Values("lista.xls", "lista.xlsx"));

struct Caso {
    const char* nombre;
    std::vector<std::pair<QString, QString>> origenes;
    // Its provider sets the syntax: the VFPOLEDB string gives bare names joined with + and " ", an
    // empty one gives brackets and &.
    QString cadena;
    QString tabla;
    QString rango;
    QString condicion;
    QString lista;
    QString esperada;
};

TEST(GenerarSentencia, ItemsByKindOfSource)
{
    // The line break goes after commas inside a constant too, so the list name Perez, Hnos is
    // split over two lines. The sheet constant loses its quotes and $ but takes the range along:
    // Hoja1$ with A1:G100 gives Hoja1A1:G100. Pseudo-sources are recognised without regard to
    // case.
    const std::vector<Caso> casos = {
        {"auto number anywhere leaves no stray comma",
         {{"ART_CODIGO", ""},
          {"ART_DESCRIPCION", "NOMBRE"},
          {"ART_IMPUESTOS", PseudoOrigen::NumeroAutomatico}},
         "",
         "Hoja1$",
         "",
         "",
         "L",
         "Select [NOMBRE] as ART_DESCRIPCION\r\n from [Hoja1$]"},
        {"three fields joined",
         {{"ART_DESCRIPCION", "A,B,C"}},
         "",
         "T",
         "",
         "",
         "L",
         "Select [A] & ' ' & [B] & ' ' & [C] as ART_DESCRIPCION\r\n from [T]"},
        {"FoxPro provider without brackets",
         {{"ART_DESCRIPCION", "A,B"}},
         "Provider=VFPOLEDB.1;Data Source=/x/",
         "articulos",
         "",
         "",
         "L",
         "Select A + \" \" + B as ART_DESCRIPCION\r\n from articulos"},
        {"blank condition adds nothing",
         {{"ART_CODIGOPROV", "COD"}},
         "",
         "T",
         "",
         "   ",
         "L",
         "Select [COD] as ART_CODIGOPROV\r\n from [T]"},
        {"sheet-name constant with a range",
         {{"ART_RUBRO", PseudoOrigen::NombreHoja}},
         "",
         "Hoja1$",
         "A1:G100",
         "",
         "L",
         "Select 'Hoja1A1:G100' as ART_RUBRO\r\n from [Hoja1$A1:G100]"},
        {"sheet-name constant of a quoted sheet",
         {{"ART_RUBRO", "* nombre de la hoja o tabla"}},
         "",
         "'Lista 1$'",
         "",
         "",
         "L",
         "Select 'Lista 1' as ART_RUBRO\r\n from [Lista 1$]"},
        {"list name with a comma breaks the line",
         {{"ART_PRESENTACION", PseudoOrigen::NombreProveedor}, {"ART_MONEDA", PseudoOrigen::MonedaPesos}},
         "",
         "T",
         "",
         "",
         "Perez, Hnos",
         "Select 'Perez,\r\n Hnos' as ART_PRESENTACION,\r\n'PESOS' as ART_MONEDA\r\n from [T]"},
        {"empty mapping", {}, "", "T", "", "", "L", "Select \r\n from [T]"},
    };
    for (const Caso& c : casos) {
        // The grid is built anew for each case, because generation may rewrite its cells.
        auto filas = grid(c.origenes);
        DatosSentencia datos;
        datos.cadenaConexion = c.cadena;
        datos.tabla = c.tabla;
        datos.rango = c.rango;
        datos.condicion = c.condicion;
        datos.nombreLista = c.lista;
        EXPECT_EQ(GenerarSentencia(filas, datos), c.esperada) << c.nombre;
    }
}

TEST(GenerarSentencia, OneSelectPerSheetJoinedByUnionRunsOverTheWorkbook)
{
    auto filas = grid({{"ART_CODIGOPROV", "CODIGO"}, {"ART_RUBRO", PseudoOrigen::NombreHoja}});
    DatosSentencia datos;
    datos.unaPorHoja = true;
    // Hoja1$ stands twice and is not filtered out, so three Selects are joined by two UNIONs. The
    // repeated rows disappear only when the source runs the UNION.
    datos.tablas = {"Hoja1$", "'Lista 1$'", "Hoja1$"};
    datos.condicion = QStringLiteral("codigo <> 'A003'");
    const QString sql = GenerarSentencia(filas, datos);
    EXPECT_EQ(sql.count(QStringLiteral("\r\nUNION \r\n")), 2);
    EXPECT_EQ(sql.count(QStringLiteral("  WHERE CODIGO <> 'A003'")), 3);
    EXPECT_TRUE(sql.contains(QStringLiteral("'Lista 1' as ART_RUBRO\r\n from [Lista 1$]")));

    SourceDatabase db;
    ASSERT_TRUE(db.openFile(fixture(QStringLiteral("lista.xlsx"))));
    SourceResult r;
    ASSERT_TRUE(db.query(sql, &r)) << db.lastError().toStdString();
    EXPECT_EQ(r.rows.size(), 4u); // A001, A002, A004 from Hoja1 (once: UNION) and B1 from Lista 1

    // With no sheets there is no Select to write, and the whole result is empty.
    datos.tablas.clear();
    EXPECT_EQ(GenerarSentencia(filas, datos), QString());
}

TEST(ProbarSentencia, TestTextHasAHeaderAndAtMost150Lines)
{
    SourceResult r;
    r.columns = {"A", "B"};
    // 1000 rows go well past the limit of 150 value lines. The second column is null and prints as
    // nothing, so row 0 reads " 0, ,".
    for (int i = 0; i < 1000; ++i)
        r.rows.push_back({QVariant(qint64(i)), QVariant()});
    const QString texto = textoPruebaSentencia(r);
    const QStringList lineas = texto.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lineas.size(), 152); // header, 150 values, and the empty text after the last CR LF
    EXPECT_EQ(lineas[0], QStringLiteral(" A, B,"));
    EXPECT_EQ(lineas[1], QStringLiteral(" 0, ,"));
    // With columns but no rows, not even the header is written.
    EXPECT_EQ(textoPruebaSentencia(SourceResult{{"A"}, {}}), QString());
}

TEST(ProbarSentencia, StatementTheSourceCannotRunIsReportedByText)
{
    const QString cadena = cadenasConexion(fixture("lista.xls"), QString(), "Yes").primera;
    QString texto, error;
    EXPECT_FALSE(probarSentencia(
        cadena, QStringLiteral("Select [CODIGO] from [Hoja1$] WHERE Format(PRECIO) > 0"), &texto, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no se puede ejecutar sobre el origen")))
        << error.toStdString();
    // The error names the function in capitals, although the statement says Format.
    EXPECT_TRUE(error.contains(QStringLiteral("FORMAT")));
    EXPECT_TRUE(texto.isEmpty());
}

TEST(CampoDesconocido, FirstFieldOfACellTheSourceLacks)
{
    const QStringList campos = {QStringLiteral("CODIGO"), QStringLiteral("Descripcion"),
                                QStringLiteral("MARCA")};
    // Only the first missing field is returned, without its brackets: CODIGO,RUBRO,COLOR gives
    // RUBRO and says nothing of COLOR. In a joined cell the ' ' between the fields is not taken
    // for a field. Pseudo-sources and empty cells name no field, so they give an empty text.
    const struct {
        const char* celda;
        const char* desconocido;
    } casos[] = {
        {"CODIGO", ""},
        {"descripcion", ""}, // without regard to case
        {"RUBRO", "RUBRO"},
        {"[RUBRO]", "RUBRO"},
        {"CODIGO,RUBRO,COLOR", "RUBRO"},
        {"[DESCRIPCION] & ' ' & [MARCA]", ""}, // as the statement's generation leaves the cell
        {"[DESCRIPCION] & ' ' & [TALLE]", "TALLE"},
        {"* Nombre del Proveedor", ""},
        {"", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(CampoDesconocido(QString::fromUtf8(c.celda), campos), QString::fromUtf8(c.desconocido))
            << c.celda;
}

} // namespace

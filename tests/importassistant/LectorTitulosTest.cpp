/*
 * Exercises the reading of price lists by their headings, from a workbook on disk to the rows a
 * matcher receives. The early tests follow the chain by hand: LeerLibro gives the sheets' values,
 * ElegirHoja picks a sheet, DetectarColumnas finds its heading row and columns, and
 * ElegirColumnaPrecio may swap the price column. Others run AsistenteImportarPrecios whole, with a
 * recording matcher set before the read, and compare what it recorded with the grid, the status
 * text and the dialogs. Sheets count from 0, rows and columns from 1. The fixture's Argentine
 * locale decides how ambiguous price texts read.
 */
#include "ComparadorGrabador.h"
#include "LibroPrueba.h"

#include "importassistant/AsistenteImportarPrecios.h"
#include "importassistant/LectorTitulos.h"

#include "platform/koranet/NumberedError.h"
#include "platform/koranet/Regional.h"
#include "support/ScriptedDialogs.h"
#include "support/TextosNumero.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string_view>

namespace corvina::test {
namespace {

using namespace importassistant;

class LectorTitulosTest : public ::testing::Test {
protected:
    // Goes through a real file so that the functions under test get values as LeerLibro delivers
    // them, not values built by hand. The checks are EXPECT because a gtest ASSERT cannot return
    // from a function that gives a value; after a failed read the test goes on with whatever the
    // book holds.
    LibroValores leer(const std::vector<HojaPrueba>& hojas)
    {
        // The counter is raised before it is used, so the first book is libro1.xlsx and the next
        // libro2.xlsx: a test that reads several books does not write over its own files.
        const QString ruta = carpeta.filePath(QStringLiteral("libro%1.xlsx").arg(++m_libros));
        EXPECT_TRUE(escribirLibro(ruta, hojas));
        LibroValores libro;
        QString error;
        EXPECT_TRUE(LeerLibro(ruta, libro, error)) << error.toStdString();
        return libro;
    }
    // The directory and its files go when the fixture is destroyed, so nothing passes from one
    // test to the next.
    QTemporaryDir carpeta;
    Regional::ScopedLocale regional{QLocale(QLocale::Spanish, QLocale::Argentina)};
    int m_libros = 0;
};

TEST_F(LectorTitulosTest, TheSheetThatLooksLikeAPriceListIsChosen)
{
    const QStringList titulos{"COD ART", "DESCRIPCION", "EAN", "PRECIO", "MARCA", "RUBRO"};
    // A narrow visible sheet without keywords scores 20 and is taken.
    EXPECT_EQ(ElegirHoja(leer({{QStringLiteral("Hoja1"), {{"a", "b"}, {"c", "d"}}}})), 0);
    // Equal scores: the first sheet stays.
    EXPECT_EQ(
        ElegirHoja(leer({{QStringLiteral("Uno"), {{"a", "b"}}}, {QStringLiteral("Dos"), {{"c", "d"}}}})), 0);
    // A hidden sheet wins with its width and its headers (0 + 10 + 10 + 8 + 6 + 6 + 4).
    const LibroValores libro =
        leer({{QStringLiteral("Notas"), {{"a", "b"}}},
              {QStringLiteral("Oculta"), {titulos, {"1", "x", "2", "3", "m", "r"}}, true}});
    // ASSERT, not EXPECT: the lines below index the second sheet and must not run without it.
    ASSERT_EQ(libro.hojas.size(), 2u);
    EXPECT_TRUE(libro.hojas[1].oculta);
    // 44 against the 20 of the narrow visible "Notas": being hidden does not rule a sheet out when
    // its headings and width make up for it.
    EXPECT_EQ(PuntuarHoja(libro.hojas[1]), 44);
    EXPECT_EQ(ElegirHoja(libro), 1);
    // Only hidden, narrow sheets without keywords: none is taken.
    LibroValores soloOcultas;
    // The same kind of sheet is taken while visible, as the cases above show. Just the flag
    // changes here, so the -1 comes from hiding it and not from its cells.
    soloOcultas.hojas.push_back(libro.hojas[0]);
    soloOcultas.hojas[0].oculta = true;
    EXPECT_EQ(ElegirHoja(soloOcultas), -1);
}

TEST_F(LectorTitulosTest, HeaderKeywordsGiveTheColumns)
{
    // Positions count from 1, and 0 stands for a column that was not found. {1, 1, 0, 2, 4} reads:
    // headings in row 1, code in column 1, no bar code, description in column 2, price in column
    // 4.
    struct Columnas {
        int filaTitulos, codigo, barra, descripcion, precio;
    };
    struct Caso {
        const char* nombre;
        QStringList titulos;
        Columnas esperado;
    };
    // The first three cases fix the rank of the price headings: final, then net, then list,
    // whatever their order. In the third, "Precio Final" is column 3 and "Precio Neto" column 4,
    // so a search where the last match wins would give 4. Position decides between headings of
    // equal rank, as in the last case, where "Costo" in column 2 is taken before "Precio" in
    // column 3.
    const std::vector<Caso> casos{
        {"net price beats list price",
         {"Codigo", "Descripcion", "Precio Lista", "Precio Neto"},
         {1, 1, 0, 2, 4}},
        {"final price beats both",
         {"Codigo", "Descripcion", "Precio Lista", "Precio Neto", "Precio Final"},
         {1, 1, 0, 2, 5}},
        {"net price right of final does not replace it",
         {"Codigo", "Descripcion", "Precio Final", "Precio Neto"},
         {1, 1, 0, 2, 3}},
        {"abbreviated code and amount", {"Cod.", "Detalle", "Importe"}, {1, 1, 0, 0, 3}},
        {"barcode is never the code", {"Codigo de barras", "Descripción", "Precio"}, {1, 0, 1, 2, 3}},
        {"leftmost plain price", {"SKU", "Costo", "Precio"}, {1, 1, 0, 0, 2}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The data row has five values even where the sheet has three or four headings, so the
        // columns past the last heading are there to be wrongly picked.
        const LibroValores libro = leer({{QStringLiteral("Hoja1"), {c.titulos, {"1", "x", "2", "3", "4"}}}});
        // Declared inside the loop so that a column found for one case cannot stand in for one
        // missed in the next.
        ColumnasHoja r;
        ASSERT_TRUE(DetectarColumnas(libro.hojas[0], r));
        EXPECT_EQ(r.filaTitulos, c.esperado.filaTitulos);
        EXPECT_EQ(r.codigo, c.esperado.codigo);
        EXPECT_EQ(r.barra, c.esperado.barra);
        EXPECT_EQ(r.descripcion, c.esperado.descripcion);
        EXPECT_EQ(r.precio, c.esperado.precio);
    }
}

TEST_F(LectorTitulosTest, HeaderRowIsCountedFromTheUsedRangeAndSoughtIn25Rows)
{
    // The used range starts at C4: its first row is row 1 of the values.
    HojaPrueba desplazada{QStringLiteral("Hoja1"),
                          {{"Titulo de la lista"}, {}, {"Codigo", "Descripcion", "Precio"}}};
    // The offsets count from 0: row 3 and column 2 put the first value at C4.
    desplazada.primeraFila = 3;
    desplazada.primeraColumna = 2;
    LibroValores libro = leer({desplazada});
    ColumnasHoja r;
    ASSERT_TRUE(DetectarColumnas(libro.hojas[0], r));
    // The third row of the used range, which is row 6 of the sheet. The empty row between the
    // title and the headings counts too; dropping it would give 2 and shift every row read
    // afterwards.
    EXPECT_EQ(r.filaTitulos, 3);
    EXPECT_EQ(r.codigo, 1);
    EXPECT_EQ(TextoCelda(libro.hojas[0], 3, 2), QStringLiteral("Descripcion"));

    // Twenty-five rows without a keyword push the headings to row 26, the first one past the rows
    // that are searched.
    std::vector<QStringList> filas(25, QStringList{"relleno"});
    filas.push_back({"Codigo", "Descripcion", "Precio"});
    libro = leer({{QStringLiteral("Hoja1"), filas}});
    EXPECT_FALSE(DetectarColumnas(libro.hojas[0], r));
}

TEST_F(LectorTitulosTest, ReadingByHeadersHandsEveryPricedRowToTheMatcher)
{
    const QString ruta = carpeta.filePath(QStringLiteral("lista.xlsx"));
    // Three of the seven rows under the headings are expected to pass: A-1, A-5, and the row that
    // has no code but does have the bar code 779002. Prices of 0 and -4 and the text "consultar"
    // drop their rows, and so does a price of 99 with no code, bar code or description to match it
    // by.
    ASSERT_TRUE(escribirLibro(ruta, {{QStringLiteral("Precios"),
                                      {{"Lista de precios de marzo"},
                                       {"Cod. Art", "Descripcion", "EAN", "Precio Neto"},
                                       {"A-1", "Tornillo 3mm", "779001", "12.5"},
                                       {"A-2", "Tuerca", "", "0"},
                                       {"A-3", "Arandela", "", "-4"},
                                       {"", "", "", "99"},
                                       {"", "", "779002", "$ 1.234,50"},
                                       {"A-4", "Clavo", "", "consultar"},
                                       {"A-5", "Bulon", "", "7"}}}}));
    AsistenteImportarPrecios a;
    auto grabador = std::make_shared<ComparadorGrabador>();
    a.comparador = grabador;
    a.mCuentaProveedor = QStringLiteral("211001"); // no detection
    // Set to a value other than 0 beforehand, so that the 0 checked below shows that reading by
    // headings clears a discount left from an earlier list.
    a.mDescuentoLista = 10;
    ASSERT_TRUE(a.LeerPorTitulos(ruta));
    ASSERT_EQ(grabador->filas.size(), 3u);
    EXPECT_EQ(grabador->filas[0].codigo, QStringLiteral("A-1"));
    EXPECT_EQ(grabador->filas[0].barra, QStringLiteral("779001"));
    EXPECT_EQ(grabador->filas[0].precio.toString(), QStringLiteral("12.5"));
    EXPECT_EQ(grabador->filas[1].barra, QStringLiteral("779002"));
    EXPECT_EQ(grabador->filas[1].precio.toString(), QStringLiteral("1234.5"));
    EXPECT_EQ(grabador->filas[2].codigo, QStringLiteral("A-5"));
    // The three compared rows and the heading row of the grid.
    EXPECT_EQ(a.grdPrecios.Rows(), 4);
    EXPECT_EQ(a.mDescuentoLista, 0);
    EXPECT_EQ(a.lblEstado, QStringLiteral("3 precios leidos de la hoja 'Precios' por sus titulos (precio: "
                                          "columna 'Precio Neto'). Revise las coincidencias antes de "
                                          "confirmar."));
}

// Every heading a price rule takes is offered, left to right, as the file writes it; the user's
// choice is read while the sheet has that heading, and the rules' own choice stands otherwise.
TEST_F(LectorTitulosTest, EveryHeadingThatCouldBeThePriceIsOfferedAndAChosenOneIsRead)
{
    const QString ruta = carpeta.filePath(QStringLiteral("dos_precios.xlsx"));
    ASSERT_TRUE(escribirLibro(ruta, {{QStringLiteral("Lista"),
                                      {{"Codigo", "Descripcion", "Costo", "Marca", "Precio Lista", "Neto"},
                                       {"A-1", "Tornillo", "10", "X", "12.1", "11"},
                                       {"A-2", "Tuerca", "20", "X", "consultar", "21"}}}}));
    LibroValores libro;
    QString error;
    ASSERT_TRUE(LeerLibro(ruta, libro, error));
    ColumnasHoja c;
    ASSERT_TRUE(DetectarColumnas(libro.hojas[0], c));
    ASSERT_EQ(c.preciosPosibles.size(), 3u);
    // "Marca" in column 4 is no price heading and is skipped, so a position in this list is not a
    // column number: entries 0, 1 and 2 are columns 3, 5 and 6.
    EXPECT_EQ(c.preciosPosibles[0].columna, 3);
    EXPECT_EQ(c.preciosPosibles[1].titulo, QStringLiteral("Precio Lista"));
    EXPECT_EQ(c.preciosPosibles[2].columna, 6);
    EXPECT_EQ(c.precio, 6); // "NETO" beats the plain ones
    EXPECT_EQ(ColumnaPrecioDe(c).titulo, QStringLiteral("Neto"));
    // "Marca" does stand in column 4, but a choice has to name one of the offered headings. A
    // refused choice, like an empty one, returns false and leaves the column picked by the rules
    // in place.
    EXPECT_FALSE(ElegirColumnaPrecio(c, {4, QStringLiteral("Marca")}));
    EXPECT_FALSE(ElegirColumnaPrecio(c, {}));
    EXPECT_EQ(c.precio, 6);
    // The heading moved to another column in this file: the same heading is taken.
    EXPECT_TRUE(ElegirColumnaPrecio(c, {2, QStringLiteral("PRECIO LISTA")}));
    // The heading is what counts, compared without regard to case: the stored column 2 is out of
    // date and gives way to 5, where "Precio Lista" stands in this sheet.
    EXPECT_EQ(c.precio, 5);

    ScopedScriptedDialogs dialogos;
    AsistenteImportarPrecios a;
    auto grabador = std::make_shared<ComparadorGrabador>();
    a.comparador = grabador;
    a.mCuentaProveedor = QStringLiteral("211001");
    // Must be set before the read. Left to the rules, "Neto" would give two rows, priced 11 and
    // 21. With "Precio Lista", A-1 costs 12.1 and A-2 says "consultar", so a single row reaches
    // the matcher.
    a.mPrecioElegido = {5, QStringLiteral("Precio Lista")};
    ASSERT_TRUE(a.LeerPorTitulos(ruta));
    ASSERT_EQ(grabador->filas.size(), 1u);
    EXPECT_EQ(grabador->filas[0].precio.toString(), QStringLiteral("12.1"));
    EXPECT_TRUE(a.PuedeElegirPrecio());
    EXPECT_EQ(a.mPrecioTitulos.columna, 5);
    EXPECT_TRUE(a.lblEstado.contains(QStringLiteral("(precio: columna 'Precio Lista')")))
        << a.lblEstado.toStdString();
}

// A matcher whose figures overflow for one code, as a bar code read in the price column did.
class ComparadorDesborde : public ComparadorGrabador {
public:
    // The row is recorded first and the error raised after, so the assistant meets the failure
    // with the comparison of that row already begun, and has to undo what the grid got from it.
    void CompararArticulo(GrillaPrecios& g, const ContextoComparacion& ctx, const QString& codigo,
                          const QString& barra, const QString& descripcion, Money precio,
                          double udsXBl) override
    {
        ComparadorGrabador::CompararArticulo(g, ctx, codigo, barra, descripcion, precio, udsXBl);
        if (codigo == QLatin1String("A-2"))
            raiseError(ErrorNumber::Overflow);
    }
};

TEST_F(LectorTitulosTest, ARowWhoseFiguresOverflowIsLeftOutAndSaidAndTheRestIsRead)
{
    ScopedScriptedDialogs dialogos;
    const QString ruta = carpeta.filePath(QStringLiteral("desborde.xlsx"));
    ASSERT_TRUE(escribirLibro(ruta, {{QStringLiteral("Precios"),
                                      {{"Codigo", "Descripcion", "Precio"},
                                       {"A-1", "Tornillo", "12.5"},
                                       {"A-2", "Chicle", "7790001234567"},
                                       {"A-3", "Tuerca", "3"}}}}));
    AsistenteImportarPrecios a;
    auto comparador = std::make_shared<ComparadorDesborde>();
    a.comparador = comparador;
    a.mCuentaProveedor = QStringLiteral("211001");
    a.txtArchivo = ruta;
    // Queued before Procesar, because the dialog opens and is answered inside that call. The line
    // for the row gives its code, description and price, then the error that stopped it.
    dialogos->expectMessage(AnswerOK, QStringLiteral("1 filas no se pudieron comparar y quedaron fuera de la "
                                                     "revision:\r\n- A-2 Chicle (precio 7790001234567): "
                                                     "Error 6: Desbordamiento"));
    a.Procesar();
    // The matcher was called for the three rows, A-2 included; the grid keeps two. One failing row
    // does not stop the ones after it.
    EXPECT_EQ(comparador->filas.size(), 3u);
    ASSERT_EQ(a.grdPrecios.FilasDatos(), 2); // the overflowing row is not left half written
    EXPECT_EQ(a.grdPrecios.TextMatrix(1, GrillaPrecios::CodigoProveedor), QStringLiteral("A-1"));
    EXPECT_EQ(a.grdPrecios.TextMatrix(2, GrillaPrecios::CodigoProveedor), QStringLiteral("A-3"));
    EXPECT_TRUE(a.lblEstado.startsWith(QLatin1String("2 precios leidos"))) << a.lblEstado.toStdString();

    // The only row overflowing: the blank row of the reset is back, nothing else.
    ASSERT_TRUE(
        escribirLibro(ruta, {{QStringLiteral("Precios"),
                              {{"Codigo", "Descripcion", "Precio"}, {"A-2", "Chicle", "7790001234567"}}}}));
    // The same assistant reads the same path again with new contents, so the two rows of the first
    // run must be gone as well. The start of the message is enough here, since its detail was
    // checked above.
    dialogos->expectMessage(AnswerOK, QStringLiteral("1 filas no se pudieron comparar"));
    a.Procesar();
    EXPECT_EQ(a.grdPrecios.FilasDatos(), 0);
    // The heading row and the blank one, which FilasDatos does not count as data.
    EXPECT_EQ(a.grdPrecios.Rows(), 2);
}

// Every priced row of the file reaches the grid or the list shown at the end, with its reason:
// numbers and texts beyond what a price holds (a bar code in the price column), texts that are
// no amount, prices of 0 or less. A row without a price is a heading and is passed over.
TEST_F(LectorTitulosTest, EveryRowWhosePriceIsNotTakenIsListedWithTheReason)
{
    ScopedScriptedDialogs dialogos;
    const QString ruta = carpeta.filePath(QStringLiteral("rango.xlsx"));
    ASSERT_TRUE(escribirLibro(ruta, {{QStringLiteral("Precios"),
                                      {{"Codigo", "Descripcion", "Precio"},
                                       {"A-1", "Tornillo", "12.5"},
                                       {"A-2", "Numero enorme", "1e+300"},
                                       {"A-3", "Numero grande", "1e+16"},
                                       {"A-4", "Texto grande", "9999999999999999"},
                                       {"", "Barra en el precio", "7790001234567890"},
                                       {"A-6", "Consultar", "consultar"},
                                       {"A-7", "Sin cargo", "0"},
                                       {"", "HERRAMIENTAS", ""},
                                       {"A-8", "Tuerca", "3"}}}}));
    AsistenteImportarPrecios a;
    auto grabador = std::make_shared<ComparadorGrabador>();
    a.comparador = grabador;
    a.mCuentaProveedor = QStringLiteral("211001");
    a.txtArchivo = ruta;
    // One reason serves number cells and texts alike. The 13 digits of 7790001234567 still fitted
    // in the test above; the 16 digits used here do not.
    const QString fuera = QStringLiteral("el precio excede el máximo admitido");
    // Nine rows follow the headings: A-1 and A-8 are read, "HERRAMIENTAS" has no price and is
    // passed over, and the other six are listed. The expected text covers the first of them; the
    // rest are looked for in the full message below.
    dialogos->expectMessage(AnswerOK, QStringLiteral("6 filas no se pudieron comparar y quedaron fuera de la "
                                                     "revision:\r\n- A-2 Numero enorme (precio 1e+300): ") +
                                          fuera);
    a.Procesar();
    EXPECT_EQ(dialogos->pending(), 0u);
    ASSERT_FALSE(dialogos->prompts().empty());
    const QString aviso = dialogos->prompts().back().text;
    // Shows how a row is named: without a code the line starts at the description. The price
    // appears as text, where 1e+16 is written out with all its digits while 1e+300 above keeps its
    // exponent.
    for (const QString& linea :
         {QStringLiteral("- A-3 Numero grande (precio 10000000000000000): ") + fuera,
          QStringLiteral("- A-4 Texto grande (precio 9999999999999999): ") + fuera,
          QStringLiteral("- Barra en el precio (precio 7790001234567890): ") + fuera,
          QStringLiteral("- A-6 Consultar (precio consultar): el precio no es un número"),
          QStringLiteral("- A-7 Sin cargo (precio 0): el precio no es mayor que 0")})
        EXPECT_TRUE(aviso.contains(linea)) << linea.toStdString() << "\n" << aviso.toStdString();
    EXPECT_FALSE(aviso.contains(QStringLiteral("HERRAMIENTAS")));
    ASSERT_EQ(grabador->filas.size(), 2u);
    EXPECT_EQ(grabador->filas[0].codigo, QStringLiteral("A-1"));
    EXPECT_EQ(grabador->filas[1].codigo, QStringLiteral("A-8"));
    EXPECT_TRUE(a.lblEstado.startsWith(QLatin1String("2 precios leidos"))) << a.lblEstado.toStdString();
}

// A price written as text reads with its column's decimal mark: the one its cells show, else the
// regional settings'. Each text here stands alone in its column.
TEST_F(LectorTitulosTest, APriceTextReadsWithItsColumnsMarkElseTheRegionalSettings)
{
    struct Caso {
        const char* texto;
        const char* esAR; // nullptr: no amount
        const char* enUS;
    };
    // "1.234" alone in its column is ambiguous, so the locale decides: 1234 in es-AR, 1.234 in
    // en-US. "1.234,5" shows both marks, the last being the decimal one, and "12.5" cannot be a
    // thousands group, so these read alike in both locales. Parentheses make an amount negative.
    const Caso casos[] = {{"1.234", "1234", "1.234"},
                          {"1,234", "1.234", "1234"},
                          {"1.234,5", "1234.5", "1234.5"},
                          {"1,234.5", "1234.5", "1234.5"},
                          {"12.5", "12.5", "12.5"},
                          {"0.125", "0.125", "0.125"},
                          {"$ 1.234,50", "1234.5", "1234.5"},
                          {"1.234.567", "1234567", "1234567"},
                          {"-1.234", "-1234", "-1.234"},
                          {"(1.234)", "-1234", "-1.234"},
                          {"1\u2009234,5", "1234.5", "1234.5"},
                          // A sheet's price takes no "%", as the run takes none.
                          {"10%", nullptr, nullptr}};
    // A sheet of one cell, built without a file, so that the column's decimal mark can come from
    // that text alone. The cells are indexed from 0 here, while LeerPrecioCelda takes row 1 and
    // column 1.
    HojaValores hoja;
    hoja.filas = 1;
    hoja.columnas = 1;
    hoja.celdas.assign(1, std::vector<QVariant>(1));
    // The marks are assigned again after each change of the cell; otherwise a text would be read
    // with the mark found for the one before it. The separator is asked for on each call, so it
    // follows the locale of the current pass.
    const auto leer = [&](const char* texto) {
        hoja.celdas[0][0] = QString::fromUtf8(texto);
        AsignarMarcasDecimales(hoja, Regional::decimalSeparator(), false);
        return LeerPrecioCelda(hoja, 1, 1);
    };
    for (const bool argentina : {true, false}) {
        // Takes the place of the fixture's locale for one pass of the loop.
        Regional::ScopedLocale fijo{argentina ? QLocale(QLocale::Spanish, QLocale::Argentina)
                                              : QLocale(QLocale::English, QLocale::UnitedStates)};
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.texto) + (argentina ? " es-AR" : " en-US"));
            const char* valor = argentina ? c.esAR : c.enUS;
            const LecturaPrecio p = leer(c.texto);
            EXPECT_EQ(p.estado, valor ? EstadoPrecio::Leido : EstadoPrecio::NoEsImporte);
            if (valor) {
                EXPECT_EQ(p.valor.toString(), QLatin1String(valor));
            }
        }
        // A "$" inside the text is no sign of a price.
        for (const char* texto : {"12$34", "$1$2$3", "1%5"})
            EXPECT_EQ(leer(texto).estado, EstadoPrecio::NoEsImporte) << texto;
        // No reading takes a separator out of place ("1.5.2024" is no price, not 152024).
        for (const TextoNumero& c : kTextosNumero) {
            // Compared as string_view because == on two char pointers would compare addresses. The
            // text is skipped since the shared table has one value per text, and this one has a
            // different value in each locale.
            if (std::string_view(c.texto) == "1.234")
                continue; // read the regional way above
            SCOPED_TRACE(std::string(c.texto) + (argentina ? " es-AR" : " en-US"));
            const LecturaPrecio p = leer(c.texto);
            EXPECT_EQ(p.estado, c.valor ? EstadoPrecio::Leido : EstadoPrecio::NoEsImporte);
            if (c.valor) {
                EXPECT_EQ(p.valor.toString(), QLatin1String(c.valor));
            }
        }
    }
}

// A column that schema.ini declares Double, with no DecimalSymbol, reads with the mark its cells
// show, as the run and the list's preview read it.
TEST_F(LectorTitulosTest, AColumnSchemaIniDeclaresANumberReadsAsTheRunReadsIt)
{
    // The file is closed when f goes out of scope, so its bytes are on disk before LeerLibro opens
    // it. A failed ASSERT in here leaves the lambda, not the test.
    const auto escribir = [&](const QString& nombre, const QByteArray& texto) {
        QFile f(carpeta.filePath(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    };
    // The locale is es-AR, yet "12.50" and "3.75" show that this column uses "." as its decimal
    // mark. That settles "1.234" and "2.500", which the regional mark would turn into 1234 and
    // 2500.
    escribir(
        QStringLiteral("lista.csv"),
        "CODIGO;DESCRIPCION;PRECIO\r\nA;Doce;12.50\r\nB;Tres;3.75\r\nC;Mil;1.234\r\nD;Dos mil;2.500\r\n");
    // Has to lie in the same directory as the list, with a section named after the file, to apply
    // to it.
    escribir(QStringLiteral("schema.ini"),
             "[lista.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\nCol1=CODIGO "
             "Text\r\nCol2=DESCRIPCION Text\r\nCol3=PRECIO Double\r\n");
    LibroValores libro;
    QString error;
    ASSERT_TRUE(LeerLibro(carpeta.filePath(QStringLiteral("lista.csv")), libro, error))
        << error.toStdString();
    ASSERT_EQ(libro.hojas.size(), 1u);
    QStringList precios;
    // Row 1 holds the headings, so the four prices are in rows 2 to 5.
    for (int fila = 2; fila <= 5; ++fila)
        precios << PrecioCelda(libro.hojas[0], fila, 3).toString();
    EXPECT_EQ(precios, (QStringList{"12.5", "3.75", "1.234", "2.5"}));
}

TEST_F(LectorTitulosTest, AWorkbookWithoutHeadersIsReportedAndLeavesTheGrid)
{
    ScopedScriptedDialogs dialogos;
    const QString ruta = carpeta.filePath(QStringLiteral("sin_titulos.xlsx"));
    ASSERT_TRUE(escribirLibro(ruta, {{QStringLiteral("Hoja1"), {{"uno", "dos"}, {"tres", "cuatro"}}}}));
    AsistenteImportarPrecios a;
    a.mCuentaProveedor = QStringLiteral("1");
    // A marker from an earlier read. Failing to find the columns must come before the grid is
    // cleared, or the user would lose what was there.
    a.grdPrecios.setTextMatrix(a.grdPrecios.NuevaFila(), 2, QStringLiteral("anterior"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudieron detectar las columnas"));
    EXPECT_FALSE(a.LeerPorTitulos(ruta));
    EXPECT_EQ(a.grdPrecios.TextMatrix(1, 2), QStringLiteral("anterior"));
    // A file that cannot be read fails before its columns are looked for and has a message of its
    // own.
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo leer el archivo."));
    EXPECT_FALSE(a.LeerPorTitulos(carpeta.filePath(QStringLiteral("no_existe.xlsx"))));
}

} // namespace
} // namespace corvina::test

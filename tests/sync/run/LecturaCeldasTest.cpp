// What the run writes for a source's amount and code cells, through the real run: a workbook's
// number cell stays its number beside a text, a code keeps its text and every digit, one column is
// read with one decimal mark that a few cells never change, a statement computes with the numbers
// its cells mean, two codes written otherwise are never one article, and a formula whose workbook
// keeps no value rejects its row. One table of supplier files, each with what it must write, run
// on a fresh database and on one where the list ran before.

#include "sync/run/Sincronizacion.h"

#include "common/ConfiguracionFixture.h"
#include "support/RecordingDesktopOpener.h"
#include "support/XlsWorkbook.h"
#include "sync/run/CorridaPrueba.h"
#include "sync/run/PlanillaPrueba.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <list>
#include <string>
#include <utility>
#include <vector>
#include <xlsxwriter.h>

namespace corvina::test {
namespace {

using namespace corvina::sync;

// The text "no value" rejection of a price, as the report writes it.
const char* const kSinValor =
    "Precio: la planilla no guarda el valor de su formula (abrala y guardela con Excel o LibreOffice)";

struct Archivo {
    const char* nombre;
    // A csv's text. A .dbf or .xlsx is written with its rows as character fields or text cells;
    // empty: the workbook of that name in the sources' test data.
    QByteArray texto;
};

struct Esperado {
    const char* descripcion;
    const char* costo;            // the article's cost after the run
    const char* rechazo;          // the report's line for the row, when it is rejected
    const char* codigo = nullptr; // the supplier's code it is stored with, when it is checked
};

const char* const kColumnas =
    "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV";

struct Caso {
    const char* lista;
    std::vector<Archivo> archivos;
    const char* desde; // the statement's tables: "[lista.csv]", "[Hoja1$]", a UNION ...
    // Articles the list finds, by supplier code, with their description and cost before the run.
    std::vector<std::pair<const char*, const char*>> articulos;
    std::vector<Esperado> esperados;
    ContadoresLista contadores;
    const char* columnas = kColumnas; // the statement's columns
    // The files of the list's run before, where it differs ("ran before" also runs them first).
    std::vector<Archivo> antes = {};
    const char* nota = nullptr; // a line the report holds besides the rejected rows
};

QByteArray csv(const std::vector<const char*>& filas, char separador = ';')
{
    QByteArray texto = QByteArray("CODIGO") + separador + "DESCRIPCION" + separador + "PRECIO\r\n";
    for (const char* fila : filas)
        texto += QByteArray(fila).replace('|', separador) + "\r\n";
    return texto;
}

// A csv's rows (after its header) as fields.
std::vector<QList<QByteArray>> filasDe(const QByteArray& texto)
{
    std::vector<QList<QByteArray>> filas;
    for (const QByteArray& linea : texto.split('\n')) {
        if (!linea.trimmed().isEmpty())
            filas.push_back(linea.trimmed().split(';'));
    }
    return filas;
}

// A dBase III table of character fields of the given names and widths, one record for each row.
QByteArray dbf(const std::vector<std::pair<const char*, int>>& campos,
               const std::vector<QList<QByteArray>>& filas)
{
    return tablaDbf(campos, filas);
}

// The same with fields CODIGO, DESCRIP and PRECIO from a ";" csv's rows.
QByteArray dbf(const QByteArray& texto)
{
    std::vector<QList<QByteArray>> filas = filasDe(texto);
    filas.erase(filas.begin());
    return dbf({{"CODIGO", 10}, {"DESCRIP", 20}, {"PRECIO", 12}}, filas);
}

// An .xlsx whose sheet Hoja1 holds the cells: a number as a number cell, anything else as a text.
void xlsx(const QString& ruta, const std::vector<std::vector<QVariant>>& filas)
{
    lxw_workbook* libro = workbook_new(ruta.toUtf8().constData());
    lxw_worksheet* hoja = workbook_add_worksheet(libro, "Hoja1");
    for (std::size_t f = 0; f < filas.size(); ++f) {
        for (std::size_t c = 0; c < filas[f].size(); ++c) {
            const QVariant& v = filas[f][c];
            if (v.typeId() == QMetaType::Double)
                worksheet_write_number(hoja, lxw_row_t(f), lxw_col_t(c), v.toDouble(), nullptr);
            else if (!v.toString().isEmpty())
                worksheet_write_string(hoja, lxw_row_t(f), lxw_col_t(c), v.toString().toUtf8().constData(),
                                       nullptr);
        }
    }
    EXPECT_EQ(workbook_close(libro), LXW_NO_ERROR);
}

// The same with a ";" csv's cells as text cells.
void xlsx(const QString& ruta, const QByteArray& texto)
{
    std::vector<std::vector<QVariant>> filas;
    for (const QList<QByteArray>& fila : filasDe(texto)) {
        filas.emplace_back();
        for (const QByteArray& celda : fila)
            filas.back().push_back(QString::fromUtf8(celda));
    }
    xlsx(ruta, filas);
}

ContadoresLista cuentas(double altas, double actualizados, double sinCambios, double errores)
{
    ContadoresLista c;
    c.Altas = altas;
    c.Actualizados = actualizados;
    c.SinCambios = sinCambios;
    c.Errores = errores;
    return c;
}

const std::vector<Esperado> kMixtos = {{"Mixta uno", "1.234", nullptr},
                                       {"Mixta dos", "0.125", nullptr},
                                       {"Mixta tres", "12.375", nullptr},
                                       {"Mixta cuatro", "1234.5", nullptr},
                                       {"Mixta cinco", nullptr, "Precio no numerico: consultar"}};

std::vector<Caso> casos()
{
    std::vector<Caso> c;
    // A workbook's number cells 1.234, 0.125 ... beside the text "consultar", as LibreOffice writes
    // them (and reads them: data/xls and data/celdas hold its reading).
    c.push_back({"MixtaXls", {{"precios_mixtos_lo.xls", {}}}, "[Hoja1$]", {}, kMixtos, cuentas(4, 0, 0, 1)});
    c.push_back(
        {"MixtaXlsx", {{"precios_mixtos_lo.xlsx", {}}}, "[Hoja1$]", {}, kMixtos, cuentas(4, 0, 0, 1)});
    // Codes with a "." in a ";" file stay texts: each row finds its own article.
    c.push_back(
        {"Codigos",
         {{"lista.csv", csv({"10.10|Diez diez|11", "10.20|Diez veinte|12", "105.30|Ciento cinco|13"})}},
         "[lista.csv]",
         {{"10.10", "Articulo 10.10"}, {"10.20", "Articulo 10.20"}, {"105.30", "Articulo 105.30"}},
         {{"Articulo 10.10", "11", nullptr},
          {"Articulo 10.20", "12", nullptr},
          {"Articulo 105.30", "13", nullptr}},
         cuentas(0, 3, 0, 0)});
    c.push_back({"CodigosCortos",
                 {{"lista.csv", csv({"10.1|Diez uno|21", "10.10|Diez diez|22", "7.5|Siete|23"})}},
                 "[lista.csv]",
                 {{"10.1", "Articulo 10.1"}, {"10.10", "Articulo 10.10"}, {"7.5", "Articulo 7.5"}},
                 {{"Articulo 10.1", "21", nullptr},
                  {"Articulo 10.10", "22", nullptr},
                  {"Articulo 7.5", "23", nullptr}},
                 cuentas(0, 3, 0, 0)});
    // A tab file whose column plainly writes "." as its decimal point: its cells that show it
    // outnumber those it changes, and the report says so.
    c.push_back(
        {"Tabulado",
         {{"lista.txt", csv({"T1|Tab uno|12.5", "T2|Tab dos|0.75", "T3|Tab tres|1.250", "T4|Tab cuatro|2.500",
                             "T5|Tab cinco|0.125"},
                            '\t')}},
         "[lista.txt]",
         {},
         {{"Tab uno", "12.5", nullptr},
          {"Tab dos", "0.75", nullptr},
          {"Tab tres", "1.25", nullptr},
          {"Tab cuatro", "2.5", nullptr},
          {"Tab cinco", "0.125", nullptr}},
         cuentas(5, 0, 0, 0),
         kColumnas,
         {},
         "La columna PRECIO de lista.txt se lee con \".\" como separador decimal y no con \",\", el habitual "
         "del origen: 3 de sus celdas solo son importes asi (como \"12.5\") y son al menos tantas como las 2 "
         "que cambian de valor con ese separador (como \"1.250\")."});
    // "1.234" in a ";" file, its column showing no "." decimals: 1234 whatever stands beside it.
    for (const char* vecino : {"5", "12,50", "consultar", "1.5.2024"}) {
        const bool numero = vecino[0] != 'c' && QByteArrayView(vecino) != "1.5.2024";
        c.push_back({"Vecino",
                     {{"lista.csv", csv({"V1|Mil|1.234", (QByteArray("V2|Otro|") + vecino).constData()})}},
                     "[lista.csv]",
                     {},
                     {{"Mil", "1234", nullptr}},
                     cuentas(numero ? 2 : 1, 0, 0, numero ? 0 : 1)});
    }
    // Beside "12.50" the column writes "." decimals: 1.234 and 12.5.
    c.push_back({"Punto",
                 {{"lista.csv", csv({"P1|Punto mil|1.234", "P2|Punto doce|12.50"})}},
                 "[lista.csv]",
                 {},
                 {{"Punto mil", "1.234", nullptr}, {"Punto doce", "12.5", nullptr}},
                 cuentas(2, 0, 0, 0)});
    // A column that shows both marks is read with its file's own: "12.50" is no number there.
    c.push_back({"Ambas",
                 {{"lista.csv", csv({"A1|Ambas mil|1.234", "A2|Ambas coma|12,50", "A3|Ambas punto|12.50"})}},
                 "[lista.csv]",
                 {},
                 {{"Ambas mil", "1234", nullptr},
                  {"Ambas coma", "12.5", nullptr},
                  {"Ambas punto", nullptr, "Precio no numerico: 12.50"}},
                 cuentas(2, 0, 0, 1)});
    // "$" at either end, blanks, no-break and thin spaces between groups of three.
    c.push_back({"Signos",
                 {{"lista.csv", csv({"S1|Signo pesos|$ 1.234,50", "S2|Signo final|1.234,50 $",
                                     "S3|Signo blanco|1 234,50", "S4|Signo duro|1\u00a0234,50",
                                     "S5|Signo fino|1\u2009234,50", "S6|Signo angosto|1\u202f234,50"})}},
                 "[lista.csv]",
                 {},
                 {{"Signo pesos", "1234.5", nullptr},
                  {"Signo final", "1234.5", nullptr},
                  {"Signo blanco", "1234.5", nullptr},
                  {"Signo duro", "1234.5", nullptr},
                  {"Signo fino", "1234.5", nullptr},
                  {"Signo angosto", "1234.5", nullptr}},
                 cuentas(6, 0, 0, 0)});
    // Each file of a UNION keeps its own mark: a ";" file's "1.234" beside a "," file's "12.50".
    c.push_back({"Union",
                 {{"a.csv", csv({"U1|Union mil|1.234", "U2|Union consultar|consultar"})},
                  {"b.csv", csv({"U3|Union doce|12.50", "U4|Union tres|3.5"}, ',')}},
                 "[a.csv] UNION ALL SELECT [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, "
                 "[PRECIO] as ART_PRECIOPROV FROM [b.csv]",
                 {},
                 {{"Union mil", "1234", nullptr},
                  {"Union consultar", nullptr, "Precio no numerico: consultar"},
                  {"Union doce", "12.5", nullptr},
                  {"Union tres", "3.5", nullptr}},
                 cuentas(3, 0, 0, 1)});
    // A UNION in FROM of files of other marks: each row read with its file's, also where the
    // statement computes with it.
    for (const char* precio : {"P", "P * 2"}) {
        const bool doble = QByteArrayView(precio) != "P";
        static std::list<QByteArray> textos; // (the cases outlive this loop)
        textos.push_back(QByteArray("C as ART_CODIGOPROV, D as ART_DESCRIPCION, ") + precio +
                         " as ART_PRECIOPROV");
        c.push_back({"UnionEnSubconsulta",
                     {{"a.csv", csv({"U1|Union mil|1.234", "U2|Union consultar|consultar"})},
                      {"b.csv", csv({"U3|Union doce|12.50", "U4|Union tres|3.5"}, ',')}},
                     "(Select [CODIGO] as C, [DESCRIPCION] as D, [PRECIO] as P from [a.csv] UNION ALL Select "
                     "[CODIGO], "
                     "[DESCRIPCION], [PRECIO] from [b.csv])",
                     {},
                     {{"Union mil", doble ? "2468" : "1234", nullptr},
                      {"Union consultar", nullptr, "Precio no numerico: consultar"},
                      {"Union doce", doble ? "25" : "12.5", nullptr},
                      {"Union tres", doble ? "7" : "3.5", nullptr}},
                     cuentas(3, 0, 0, 1),
                     textos.back().constData()});
    }
    // xlwt's prices are formulas whose results it does not store: every row is rejected, none
    // created at cost 0 nor left "sin cambios".
    c.push_back({"FormulasXlwt",
                 {{"formulas_xlwt.xls", {}}},
                 "[Hoja1$]",
                 {{"F1", "Formula uno"}},
                 {{"Formula uno", "7", kSinValor},
                  {"Formula dos", nullptr, kSinValor},
                  {"Formula tres", nullptr, kSinValor}},
                 cuentas(0, 0, 0, 3)});
    // A few cells that show "." never rescale the column: the file's usual "," holds, and they
    // are rejected. Also when the list ran before without them.
    const std::vector<const char*> minoria = {"A1|Uno|1.234", "A2|Dos|2.500", "A3|Tres|12.50", "A4|Cuatro|7"};
    c.push_back({"Minoria",
                 {{"lista.csv", csv(minoria)}},
                 "[lista.csv]",
                 {},
                 {{"Uno", "1234", nullptr},
                  {"Dos", "2500", nullptr},
                  {"Tres", nullptr, "Precio no numerico: 12.50"},
                  {"Cuatro", "7", nullptr}},
                 cuentas(3, 0, 0, 1),
                 kColumnas,
                 {{"lista.csv", csv({minoria[0], minoria[1], minoria[3]})}}});
    // 150 prices written "1.234" and one "1.5": in a csv, a dBase character field and .xlsx text
    // cells alike.
    std::vector<QByteArray> miles;
    for (int k = 1; k <= 150; ++k)
        miles.push_back(QStringLiteral("M%1|Mil %1|1.%2").arg(k).arg(k, 3, 10, QLatin1Char('0')).toUtf8());
    miles.push_back("M151|Uno y medio|1.5");
    std::vector<const char*> lineas;
    for (const QByteArray& m : miles)
        lineas.push_back(m.constData());
    const std::vector<Esperado> kMiles = {{"Mil 1", "1001", nullptr},
                                          {"Mil 150", "1150", nullptr},
                                          {"Uno y medio", nullptr, "Precio no numerico: 1.5"}};
    c.push_back({"MilesCsv", {{"lista.csv", csv(lineas)}}, "[lista.csv]", {}, kMiles, cuentas(150, 0, 0, 1)});
    c.push_back({"MilesDbf",
                 {{"lista.dbf", csv(lineas)}},
                 "[lista]",
                 {},
                 kMiles,
                 cuentas(150, 0, 0, 1),
                 "[CODIGO] as ART_CODIGOPROV, [DESCRIP] as ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV"});
    c.push_back({"MilesXlsx", {{"lista.xlsx", csv(lineas)}}, "[Hoja1$]", {}, kMiles, cuentas(150, 0, 0, 1)});
    // A statement computes with the numbers its cells mean; a cell that holds none rejects its row.
    c.push_back(
        {"Por121",
         {{"lista.csv", csv({"E1|Mil|1.234,50", "E2|Doce|12,5", "E3|Consultar|consultar"})}},
         "[lista.csv]",
         {},
         {{"Mil", "1493.745", nullptr},
          {"Doce", "15.125", nullptr},
          {"Consultar", nullptr, "Precio no numerico: consultar"}},
         cuentas(2, 0, 0, 1),
         "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO]*1.21 as ART_PRECIOPROV"});
    // The list ran before on a column of numbers; a text row beside them changes none.
    c.push_back(
        {"Por121Texto",
         {{"lista.csv", csv({"B1|Mil|1.234", "B2|Dos mil|2.500", "B3|Consultar|consultar"})}},
         "[lista.csv]",
         {},
         {{"Mil", "1493.14", nullptr},
          {"Dos mil", "3025", nullptr},
          {"Consultar", nullptr, "Precio no numerico: consultar"}},
         cuentas(2, 0, 0, 1),
         "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO]*1.21 as ART_PRECIOPROV",
         {{"lista.csv", csv({"B1|Mil|1.234", "B2|Dos mil|2.500"})}}});
    c.push_back(
        {"PorDos",
         {{"lista.csv", csv({"N1|Numero|10", "N2|Nd|n/d"})}},
         "[lista.csv]",
         {},
         {{"Numero", "20", nullptr}, {"Nd", nullptr, "Precio no numerico: n/d"}},
         cuentas(1, 0, 0, 1),
         "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO]*2 as ART_PRECIOPROV"});
    // A column made by CStr or Trim keeps its column's mark.
    for (const char* funcion : {"CStr", "Trim"}) {
        const QByteArray columnas =
            QByteArray("[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, ") + funcion +
            "([PRECIO]) as ART_PRECIOPROV";
        static std::list<QByteArray> textos; // (the cases outlive this loop)
        textos.push_back(columnas);
        c.push_back({funcion,
                     {{"lista.csv", csv({"S1|Mil|1.234,5", "S2|Doce|12,5", "S3|Siete|7"})}},
                     "[lista.csv]",
                     {},
                     {{"Mil", "1234.5", nullptr}, {"Doce", "12.5", nullptr}, {"Siete", "7", nullptr}},
                     cuentas(3, 0, 0, 0),
                     textos.back().constData()});
        c.push_back(
            {funcion,
             {{"lista.csv", csv({"S1|Doce|12.5", "S2|Tres cuartos|0.75", "S3|Siete|7"})}},
             "[lista.csv]",
             {},
             {{"Doce", "12.5", nullptr}, {"Tres cuartos", "0.75", nullptr}, {"Siete", "7", nullptr}},
             cuentas(3, 0, 0, 0),
             textos.back().constData(),
             {},
             "La columna PRECIO de lista.csv se lee con \".\" como separador decimal y no con \",\", el "
             "habitual del origen: 2 de sus celdas solo son importes asi (como \"12.5\") y ninguna cambia de "
             "valor con ese separador."});
    }
    // A code keeps every digit the file wrote, and is never written with an exponent.
    c.push_back(
        {"CodigosLargos",
         {{"lista.csv", csv({"9999999999999999|Largo uno|10", "9007199254740993|Largo dos|20",
                             "123456789012345678|Largo tres|30", "9007199254740992|Largo cuatro|40"})}},
         "[lista.csv]",
         {},
         {{"Largo uno", "10", nullptr, "9999999999999999"},
          {"Largo dos", "20", nullptr, "9007199254740993"},
          {"Largo tres", "30", nullptr, "123456789012345678"},
          {"Largo cuatro", "40", nullptr, "9007199254740992"}},
         cuentas(4, 0, 0, 0)});
    // Two codes written otherwise that read as one are never one article: the later row is
    // rejected naming both; a code stored by an earlier run still finds its article.
    c.push_back(
        {"CodigosEscritos",
         {{"lista.csv", csv({"10,1|Diez uno|11", "10,10|Diez diez|12", "7|Siete|13", "007|Siete ceros|14"})}},
         "[lista.csv]",
         {},
         {{"Diez uno", "11", nullptr, "10.1"},
          {"Diez diez", nullptr,
           "Codigo de proveedor 10,10: se lee igual que 10,1, de una fila anterior; no se toma como el "
           "mismo articulo"},
          {"Siete", "13", nullptr, "7"},
          {"Siete ceros", nullptr,
           "Codigo de proveedor 007: se lee igual que 7, de una fila anterior; no se toma como el mismo "
           "articulo"}},
         cuentas(2, 0, 0, 2)});
    // A code longer than its field is never cut: two that begin alike are never one article.
    c.push_back(
        {"CodigosDeMas",
         {{"lista.csv",
           csv({"12345678901234567890123456|Largo uno|10", "12345678901234567890123457|Largo dos|20"})}},
         "[lista.csv]",
         {},
         {{"Largo uno", nullptr,
           "Codigo de proveedor 12345678901234567890123456: tiene 26 caracteres y el codigo guarda hasta 25"},
          {"Largo dos", nullptr,
           "Codigo de proveedor 12345678901234567890123457: tiene 26 caracteres y el codigo guarda hasta "
           "25"}},
         cuentas(0, 0, 0, 2)});
    // A code an earlier version stored with an exponent is found by the number it stands for when
    // it says every digit; otherwise the row is rejected naming the stored one.
    c.push_back({"CodigosExponente",
                 {{"lista.csv", csv({"10000000000000000|Exponente|10", "123456789012345678|Redondeado|20"})}},
                 "[lista.csv]",
                 {{"1e+16", "Articulo exponente"}, {"1.23456789012346e+17", "Articulo redondeado"}},
                 {{"Articulo exponente", "10", nullptr, "1e+16"},
                  {"Articulo redondeado", "1", nullptr, "1.23456789012346e+17"},
                  {"Redondeado", nullptr,
                   "Codigo de proveedor 123456789012345678: una version anterior del programa guardo el "
                   "articulo K-2 con el "
                   "codigo 1.23456789012346e+17, que no dice todos sus digitos"}},
                 cuentas(0, 1, 0, 1)});
    // A text the statement rewrites is read with the mark it shows: "12.50" made "12,50" by a ";"
    // file's statement is 12.5.
    c.push_back(
        {"ReplacePunto",
         {{"lista.csv", csv({"P1|Doce|12.50", "P2|Tres|3.75"})}},
         "[lista.csv]",
         {},
         {{"Doce", "12.5", nullptr}, {"Tres", "3.75", nullptr}},
         cuentas(2, 0, 0, 0),
         "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, Replace([PRECIO], '.', ',') as "
         "ART_PRECIOPROV"});
    // A column its schema.ini declares Double with no DecimalSymbol has one reading: the mark its
    // cells show, as the note says, for its cells typed as numbers too.
    c.push_back(
        {"SchemaDouble",
         {{"lista.csv", csv({"S1|Doce|12.50", "S2|Tres|3.75", "S3|Mil|1.234", "S4|Dos mil|2.500"})},
          {"schema.ini", "[lista.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\nCol1=CODIGO Text\r\n"
                         "Col2=DESCRIPCION Text\r\nCol3=PRECIO Double\r\n"}},
         "[lista.csv]",
         {},
         {{"Doce", "12.5", nullptr},
          {"Tres", "3.75", nullptr},
          {"Mil", "1.234", nullptr},
          {"Dos mil", "2.5", nullptr}},
         cuentas(4, 0, 0, 0),
         kColumnas,
         {},
         "La columna PRECIO de lista.csv se lee con \".\" como separador decimal y no con \",\", el habitual "
         "del origen: 2 de sus celdas solo son importes asi (como \"12.50\") y son al menos tantas como las "
         "2 "
         "que cambian de valor con ese separador (como \"1.234\")."});
    c.push_back(
        {"CodigoGuardado",
         {{"lista.csv", csv({"007|Siete ceros|15", "12|Doce|16"})}},
         "[lista.csv]",
         {{"7", "Articulo siete"}},
         {{"Articulo siete", "15", nullptr, "7"}, {"Siete ceros", nullptr, nullptr}, {"Doce", "16", nullptr}},
         cuentas(1, 1, 0, 0)});
    return c;
}

std::string nombreCaso(const ::testing::TestParamInfo<std::tuple<Caso, bool>>& info)
{
    return std::string(std::get<0>(info.param).lista) + std::to_string(info.index) +
           (std::get<1>(info.param) ? "CorridaAntes" : "BaseNueva");
}

// A list's run over files written into its folder, checked against what each row's supplier meant.
class CorridaArchivos : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        base.exec(
            QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION) VALUES ('211001', 'Proveedor')"));
    }

    // The list's files, written into its folder; the path of the first.
    QString escribir(const std::vector<Archivo>& archivos)
    {
        QString primero;
        for (const Archivo& a : archivos) {
            const QString ruta = carpeta.filePath(QLatin1String(a.nombre));
            QFile::remove(ruta);
            if (primero.isEmpty())
                primero = ruta;
            if (a.texto.isEmpty()) {
                const QString dato = QStringLiteral(CORVINA_SOURCE_TEST_DATA "/%1/%2")
                                         .arg(QLatin1String(a.nombre).endsWith(QLatin1String("_lo.xls"))
                                                  ? QStringLiteral("xls")
                                                  : QStringLiteral("celdas"),
                                              QLatin1String(a.nombre));
                EXPECT_TRUE(QFile::copy(dato, ruta)) << dato.toStdString();
            } else if (ruta.endsWith(QLatin1String(".xlsx"))) {
                xlsx(ruta, a.texto);
            } else {
                QFile f(ruta);
                EXPECT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(ruta.endsWith(QLatin1String(".dbf")) ? dbf(a.texto) : a.texto);
            }
        }
        return primero;
    }

    // The connection text of a list whose source is the file at `ruta` (a text or dBase file: its
    // folder).
    QString conexion(const QString& ruta) const
    {
        if (ruta.endsWith(QLatin1String(".dbf")))
            return QStringLiteral("Provider=VFPOLEDB.1;Data Source=%1;").arg(carpeta.path());
        if (ruta.endsWith(QLatin1String(".xlsx")))
            return QStringLiteral(
                       "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=%1;Extended Properties='Excel 12.0 "
                       "Xml;HDR=Yes;IMEX=1;MaxScanRows=0';")
                .arg(ruta);
        if (ruta.endsWith(QLatin1String(".xls")))
            return QStringLiteral(
                       "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Extended Properties='Excel "
                       "8.0;HDR=Yes;IMEX=1;MaxScanRows=0';")
                .arg(ruta);
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Extended "
                              "Properties=\"text;HDR=Yes;FMT=Delimited;CharacterSet=ANSI\"")
            .arg(carpeta.path());
    }

    // The list `lista`, reading the file at `ruta` with `sentencia`.
    void registrar(const QString& lista, const QString& ruta, const QString& sentencia)
    {
        base.exec(QStringLiteral(
                      "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, "
                      "Hoja, SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, "
                      "CamposClave, PreProcesoGeneraArchivo) VALUES (%1, %2, %3, '211001', NULL, %4, "
                      "'Hoja1$', 0, 0, 1, 1, 0, '', 0)")
                      .arg(texto(lista), texto(conexion(ruta)), texto(sentencia), texto(ruta)));
    }

    // An article the list finds by its supplier's code.
    void articulo(const QString& lista, int n, const QString& codigo, const QString& descripcion,
                  const QString& costo = QStringLiteral("1"))
    {
        base.exec(
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, COSTO, "
                           "IDUNIDAD, CUENTAPROVEEDOR, PRESENTACION) VALUES ('K-%1', %2, %3, %4, '   1', "
                           "'211001', %5)")
                .arg(n)
                .arg(texto(descripcion), texto(codigo), costo, texto(lista)));
    }

    // What the run wrote for each row: the article's cost (and code), or the report's line.
    void verificar(const ResultadoSincronizacion& r, const std::vector<Esperado>& esperados,
                   const ContadoresLista& contadores, bool corridaAntes, const char* nota = nullptr)
    {
        ASSERT_EQ(r.listas.size(), 1u);
        const ContadoresLista& c = r.listas[0].contadores;
        EXPECT_EQ(c.Errores, contadores.Errores);
        if (corridaAntes) {
            EXPECT_EQ(c.Altas, 0); // every article the file names was there already
        } else {
            EXPECT_EQ(c.Altas, contadores.Altas);
            EXPECT_EQ(c.Actualizados, contadores.Actualizados);
            EXPECT_EQ(c.SinCambios, contadores.SinCambios);
        }
        QFile f(r.listas[0].reporte);
        const QString reporte = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        for (const Esperado& e : esperados) {
            SCOPED_TRACE(e.descripcion);
            EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE DESCRIPCION = %1")
                               .arg(texto(QString::fromUtf8(e.descripcion)))),
                      e.costo ? QString::fromUtf8(e.costo) : QString())
                << reporte.toStdString();
            if (e.codigo) {
                EXPECT_EQ(leer(QStringLiteral("SELECT ltrim(CODIGOARTPROVEEDOR) FROM V_MA_ARTICULOS WHERE "
                                              "DESCRIPCION = %1")
                                   .arg(texto(QString::fromUtf8(e.descripcion)))),
                          QString::fromUtf8(e.codigo));
            }
            if (e.rechazo) {
                EXPECT_TRUE(reporte.contains(
                    QStringLiteral("\t%1\t%2")
                        .arg(QString::fromUtf8(e.descripcion), QString::fromUtf8(e.rechazo))))
                    << reporte.toStdString();
            }
        }
        if (nota) {
            EXPECT_EQ(reporte.count(QString::fromUtf8(nota)), 1) << reporte.toStdString();
        }
    }

    RecordingDesktopOpener escritorio; // opens nothing
    QTemporaryDir carpeta;
};

class LecturaCeldasTest : public CorridaArchivos,
                          public ::testing::WithParamInterface<std::tuple<Caso, bool>> {};

TEST_P(LecturaCeldasTest, EachCellReadsAsItsSourceMeansIt)
{
    const auto& [caso, corridaAntes] = GetParam();
    const QString lista = QLatin1String(caso.lista);
    const QString primero = escribir(corridaAntes && !caso.antes.empty() ? caso.antes : caso.archivos);
    registrar(lista, primero,
              QStringLiteral("Select %1 from %2")
                  .arg(QString::fromUtf8(caso.columnas), QString::fromUtf8(caso.desde)));
    int n = 0;
    for (const auto& [codigo, descripcion] : caso.articulos)
        articulo(lista, ++n, QLatin1String(codigo), QLatin1String(descripcion),
                 QLatin1String(caso.lista) == QLatin1String("FormulasXlwt") ? QStringLiteral("7")
                                                                            : QStringLiteral("1"));
    const QString reportes = carpeta.filePath(QStringLiteral("reportes"));
    if (corridaAntes) {
        // The list ran before: the run then finds what that run wrote.
        ASSERT_EQ(correrLista(lista, reportes).listas.size(), 1u);
        escribir(caso.archivos);
    }
    verificar(correrLista(lista, reportes), caso.esperados, caso.contadores, corridaAntes, caso.nota);
}

INSTANTIATE_TEST_SUITE_P(Fuentes, LecturaCeldasTest,
                         ::testing::Combine(::testing::ValuesIn(casos()), ::testing::Bool()), nombreCaso);

} // namespace
} // namespace corvina::test

namespace corvina::test {
namespace {

using namespace corvina::sync;

// --- A list's statement, as its author wrote it for the text driver, over every kind of file ---

// How a supplier's file writes its amounts: a text file in its usual form (";" and TAB files with
// ",", "," files with "."), a text file its schema.ini declares, workbook number or text cells,
// dBase character fields.
enum class Formato {
    PuntoYComa,
    Coma,
    Tabulado,
    SchemaIni,
    XlsNumeros,
    XlsTextos,
    XlsxNumeros,
    XlsxTextos,
    Dbf
};

struct FormatoArchivo {
    Formato formato;
    const char* nombre;
    const char* archivo;
    const char* tabla; // as the statement names it
};

const FormatoArchivo kFormatos[] = {
    {Formato::PuntoYComa, "PuntoYComa", "lista.csv", "[lista.csv]"},
    {Formato::Coma, "Coma", "lista.csv", "lista#csv"},
    {Formato::Tabulado, "Tabulado", "lista.txt", "[lista.txt]"},
    {Formato::SchemaIni, "SchemaIni", "lista.txt", "[lista.txt]"},
    {Formato::XlsNumeros, "XlsNumeros", "lista.xls", "[Hoja1$]"},
    {Formato::XlsTextos, "XlsTextos", "lista.xls", "[Hoja1$]"},
    {Formato::XlsxNumeros, "XlsxNumeros", "lista.xlsx", "[Hoja1$]"},
    {Formato::XlsxTextos, "XlsxTextos", "lista.xlsx", "[Hoja1$]"},
    {Formato::Dbf, "Dbf", "lista.dbf", "[lista]"},
};

// An amount cell: the amount its supplier meant, written as the file writes amounts; or a text
// written as it stands ("consultar").
struct Importe {
    double valor = 0;
    const char* texto = nullptr;
    bool vacio = false;
};
Importe importe(double valor)
{
    return Importe{valor};
}
Importe escrito(const char* t)
{
    return Importe{0, t};
}

struct FilaLista {
    const char* codigo;
    const char* descripcion;
    Importe precio;
    Importe p2 = Importe{0, nullptr, true};
    Importe p3 = Importe{0, nullptr, true};
};

// A statement (its table written "{T}") over rows of the columns CODIGO, DESCRIP, PRECIO, P2 and
// P3, with what each row's supplier meant.
struct Forma {
    const char* nombre;
    const char* sentencia;
    std::vector<FilaLista> filas;
    std::vector<Esperado> esperados;
    ContadoresLista contadores;
};

// The usual columns of the statements, and the amount in each.
QString sentencia(const char* precio, const char* resto = "")
{
    return QStringLiteral(
               "Select [CODIGO] as ART_CODIGOPROV, [DESCRIP] as ART_DESCRIPCION, %1 as ART_PRECIOPROV "
               "from {T}%2")
        .arg(QLatin1String(precio), QLatin1String(resto));
}

std::vector<Forma> formas()
{
    static std::list<QByteArray> textos; // (the forms outlive this function's texts)
    const auto guardar = [](const QString& t) {
        textos.push_back(t.toUtf8());
        return textos.back().constData();
    };
    std::vector<Forma> f;
    // The usual idiom for a supplier's marks: the text the statement rewrites is read with "." by
    // Val, and with the mark it shows by CDbl and arithmetic.
    const std::vector<FilaLista> doceSiete = {{"R1", "Doce y medio", importe(12.5)},
                                              {"R2", "Siete", importe(7.25)}};
    const std::vector<Esperado> doceSieteLeidos = {{"Doce y medio", "12.5", nullptr},
                                                   {"Siete", "7.25", nullptr}};
    f.push_back({"ValReplace", guardar(sentencia("Val(Replace([PRECIO], ',', '.'))")), doceSiete,
                 doceSieteLeidos, cuentas(2, 0, 0, 0)});
    f.push_back({"CDblReplace", guardar(sentencia("CDbl(Replace([PRECIO], ',', '.'))")), doceSiete,
                 doceSieteLeidos, cuentas(2, 0, 0, 0)});
    f.push_back({"ReplacePor121",
                 guardar(sentencia("Replace([PRECIO], ',', '.')*1.21")),
                 doceSiete,
                 {{"Doce y medio", "15.125", nullptr}, {"Siete", "8.7725", nullptr}},
                 cuentas(2, 0, 0, 0)});
    f.push_back({"ReplaceComa", guardar(sentencia("Replace([PRECIO], '.', ',')")), doceSiete, doceSieteLeidos,
                 cuentas(2, 0, 0, 0)});
    f.push_back(
        {"ValColumna", guardar(sentencia("Val([PRECIO])")), doceSiete, doceSieteLeidos, cuentas(2, 0, 0, 0)});
    // BETWEEN, IN, two columns and an expression of a column compare numbers.
    f.push_back({"Between",
                 guardar(sentencia("IIf([PRECIO] BETWEEN 0 AND 100, [PRECIO]*1.3, [PRECIO]*1.2)")),
                 {{"B1", "Ochenta", importe(80)},
                  {"B2", "Mil quinientos", importe(1500)},
                  {"B3", "Consultar", escrito("consultar")}},
                 {{"Ochenta", "104", nullptr},
                  {"Mil quinientos", "1800", nullptr},
                  {"Consultar", nullptr, "Precio no numerico: consultar"}},
                 cuentas(2, 0, 0, 1)});
    f.push_back({"BetweenDecimales",
                 guardar(sentencia("IIf([PRECIO] BETWEEN 0 AND 100, [PRECIO]*1.3, [PRECIO]*1.2)")),
                 {{"B1", "Mil y pico", importe(1234.5)}, {"B2", "Doce y medio", importe(12.5)}},
                 {{"Mil y pico", "1481.4", nullptr}, {"Doce y medio", "16.25", nullptr}},
                 cuentas(2, 0, 0, 0)});
    f.push_back({"In",
                 guardar(sentencia("IIf([PRECIO] IN (12.5, 99), [PRECIO]*2, [PRECIO])")),
                 {{"I1", "Doce y medio", importe(12.5)}, {"I2", "Siete", importe(7)}},
                 {{"Doce y medio", "25", nullptr}, {"Siete", "7", nullptr}},
                 cuentas(2, 0, 0, 0)});
    f.push_back({"WhereBetween",
                 guardar(sentencia("[PRECIO]", " WHERE [PRECIO] BETWEEN 10 AND 2000")),
                 {{"W1", "Doce y medio", importe(12.5)},
                  {"W2", "Mil quinientos", importe(1500)},
                  {"W3", "Cinco", importe(5)}},
                 {{"Doce y medio", "12.5", nullptr},
                  {"Mil quinientos", "1500", nullptr},
                  {"Cinco", nullptr, nullptr}},
                 cuentas(2, 0, 0, 0)});
    f.push_back(
        {"DosColumnas",
         guardar(sentencia("IIf([PRECIO] > [P2], [PRECIO], [P2])")),
         {{"D1", "Veinte", importe(12.5), importe(20)}, {"D2", "Mil quinientos", importe(1500), importe(7)}},
         {{"Veinte", "20", nullptr}, {"Mil quinientos", "1500", nullptr}},
         cuentas(2, 0, 0, 0)});
    f.push_back({"ExpresionDeColumna",
                 guardar(sentencia("IIf(Trim([PRECIO]) > 100, [PRECIO]*0.9, [PRECIO])")),
                 {{"E1", "Doce y medio", importe(12.5)}, {"E2", "Mil", importe(1000)}},
                 {{"Doce y medio", "12.5", nullptr}, {"Mil", "900", nullptr}},
                 cuentas(2, 0, 0, 0)});
    f.push_back({"CodigoMayor",
                 guardar(sentencia("[PRECIO]", " WHERE [CODIGO] > 5")),
                 {{"A-1", "Letra", importe(10)}, {"7", "Siete", importe(20)}, {"3", "Tres", importe(30)}},
                 {{"Letra", nullptr, nullptr}, {"Siete", "20", nullptr}, {"Tres", nullptr, nullptr}},
                 cuentas(1, 0, 0, 0)});
    // A cell with no number rejects its row through a subquery, an aggregate and a UNION.
    f.push_back(
        {"Subconsulta",
         "Select C as ART_CODIGOPROV, D as ART_DESCRIPCION, P as ART_PRECIOPROV from (Select [CODIGO] as C, "
         "[DESCRIP] as D, [PRECIO]*1.21 as P from {T})",
         {{"S1", "Mil", importe(1000)}, {"S2", "Consultar", escrito("consultar")}},
         {{"Mil", "1210", nullptr}, {"Consultar", nullptr, "Precio no numerico: consultar"}},
         cuentas(1, 0, 0, 1)});
    f.push_back({"Suma",
                 "Select [CODIGO] as ART_CODIGOPROV, Max([DESCRIP]) as ART_DESCRIPCION, Sum([PRECIO]) as "
                 "ART_PRECIOPROV from {T} group by [CODIGO]",
                 {{"G1", "Grupo uno", importe(1000)},
                  {"G1", "Grupo uno", escrito("consultar")},
                  {"G1", "Grupo uno", importe(2)},
                  {"G2", "Grupo dos", importe(1000)},
                  {"G2", "Grupo dos", importe(500)}},
                 {{"Grupo uno", nullptr, "Precio no numerico: consultar"}, {"Grupo dos", "1500", nullptr}},
                 cuentas(1, 0, 0, 1)});
    f.push_back({"Union",
                 guardar(sentencia("[PRECIO]*2", " WHERE [CODIGO] = 'U1' UNION ALL ") +
                         sentencia("[PRECIO]*3", " WHERE [CODIGO] <> 'U1'")),
                 {{"U1", "Diez", importe(10)},
                  {"U2", "Consultar", escrito("consultar")},
                  {"U3", "Cinco", importe(5)}},
                 {{"Diez", "20", nullptr},
                  {"Consultar", nullptr, "Precio no numerico: consultar"},
                  {"Cinco", "15", nullptr}},
                 cuentas(2, 0, 0, 1)});
    // The text driver's numeric functions convert and round as it does: halves to even.
    f.push_back({"CCur",
                 guardar(sentencia("CCur([PRECIO])")),
                 {{"F1", "Mil y pico", importe(1234.5)}},
                 {{"Mil y pico", "1234.5", nullptr}},
                 cuentas(1, 0, 0, 0)});
    f.push_back({"Int",
                 guardar(sentencia("Int([PRECIO])")),
                 {{"F1", "Mil y pico", importe(1234.5)}},
                 {{"Mil y pico", "1234", nullptr}},
                 cuentas(1, 0, 0, 0)});
    f.push_back(
        {"CLng",
         guardar(sentencia("CLng([PRECIO])")),
         {{"F1", "Mil y pico", importe(1234.5)},
          {"F2", "Dos y medio", importe(2.5)},
          {"F3", "Tres y medio", importe(3.5)}},
         {{"Mil y pico", "1234", nullptr}, {"Dos y medio", "2", nullptr}, {"Tres y medio", "4", nullptr}},
         cuentas(3, 0, 0, 0)});
    f.push_back({"Round",
                 guardar(sentencia("Round([PRECIO]*1.21, 2)")),
                 {{"F1", "Mil y pico", importe(1234.5)}},
                 {{"Mil y pico", "1493.74", nullptr}},
                 cuentas(1, 0, 0, 0)});
    f.push_back({"RoundMitades",
                 guardar(sentencia("Round([PRECIO], 2)")),
                 {{"F1", "Octavo", importe(0.125)}, {"F2", "Tres octavos", importe(0.375)}},
                 {{"Octavo", "0.12", nullptr}, {"Tres octavos", "0.38", nullptr}},
                 cuentas(2, 0, 0, 0)});
    return f;
}

// An amount as a file writes it: "." alone, or "," with "." between thousands.
QString enForma(double valor, char marca)
{
    QString t = QString::number(valor, 'f', 6);
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.'))
        t.chop(1);
    if (marca == '.')
        return t;
    const qsizetype punto = t.indexOf(u'.');
    QString entero = punto < 0 ? t : t.left(punto);
    for (qsizetype k = entero.size() - 3; k > 0; k -= 3)
        entero.insert(k, u'.');
    return punto < 0 ? entero : entero + u',' + t.mid(punto + 1);
}

std::string nombreForma(const ::testing::TestParamInfo<std::tuple<Forma, FormatoArchivo>>& info)
{
    return std::string(std::get<0>(info.param).nombre) + std::get<1>(info.param).nombre;
}

class SentenciaListaTest : public CorridaArchivos,
                           public ::testing::WithParamInterface<std::tuple<Forma, FormatoArchivo>> {
protected:
    // The rows written in the file's form; its path.
    QString escribirLista(const FormatoArchivo& formato, const std::vector<FilaLista>& filas)
    {
        const Formato f = formato.formato;
        const bool numeros = f == Formato::XlsNumeros || f == Formato::XlsxNumeros;
        const char marca = f == Formato::Coma || f == Formato::SchemaIni ? '.' : ',';
        const auto celda = [&](const Importe& i) -> QVariant {
            if (i.vacio)
                return QVariant();
            if (i.texto)
                return QString::fromUtf8(i.texto);
            return numeros ? QVariant(i.valor) : QVariant(enForma(i.valor, marca));
        };
        std::vector<std::vector<QVariant>> celdas = {{QStringLiteral("CODIGO"), QStringLiteral("DESCRIP"),
                                                      QStringLiteral("PRECIO"), QStringLiteral("P2"),
                                                      QStringLiteral("P3")}};
        for (const FilaLista& fila : filas)
            celdas.push_back({QString::fromUtf8(fila.codigo), QString::fromUtf8(fila.descripcion),
                              celda(fila.precio), celda(fila.p2), celda(fila.p3)});
        const QString ruta = carpeta.filePath(QLatin1String(formato.archivo));
        if (f == Formato::XlsxNumeros || f == Formato::XlsxTextos) {
            xlsx(ruta, celdas);
        } else if (f == Formato::XlsNumeros || f == Formato::XlsTextos) {
            xls::Sheet hoja{QStringLiteral("Hoja1"), {}, xls::Sheet::Exact};
            for (std::size_t r = 0; r < celdas.size(); ++r) {
                for (std::size_t c = 0; c < celdas[r].size(); ++c) {
                    const QVariant& v = celdas[r][c];
                    if (v.typeId() == QMetaType::Double)
                        hoja.cells.push_back(xls::number(int(r), int(c), v.toDouble()));
                    else if (!v.toString().isEmpty())
                        hoja.cells.push_back(xls::text(int(r), int(c), v.toString()));
                }
            }
            QFile libro(ruta);
            EXPECT_TRUE(libro.open(QIODevice::WriteOnly));
            libro.write(xls::workbookFile({hoja}));
        } else {
            std::vector<QList<QByteArray>> campos;
            for (const auto& fila : celdas) {
                campos.emplace_back();
                for (const QVariant& v : fila)
                    campos.back() << v.toString().toUtf8();
            }
            QFile archivo(ruta);
            EXPECT_TRUE(archivo.open(QIODevice::WriteOnly));
            if (f == Formato::Dbf) {
                campos.erase(campos.begin());
                archivo.write(
                    dbf({{"CODIGO", 10}, {"DESCRIP", 20}, {"PRECIO", 12}, {"P2", 12}, {"P3", 12}}, campos));
            } else {
                const char separador = f == Formato::Coma ? ',' : f == Formato::Tabulado ? '\t' : ';';
                for (const QList<QByteArray>& fila : campos)
                    archivo.write(fila.join(separador) + "\r\n");
            }
            if (f == Formato::SchemaIni) {
                QFile ini(carpeta.filePath(QStringLiteral("schema.ini")));
                EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
                ini.write("[lista.txt]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\nDecimalSymbol=.\r\n"
                          "Col1=CODIGO Text\r\nCol2=DESCRIP Text\r\nCol3=PRECIO Double\r\nCol4=P2 Double\r\n"
                          "Col5=P3 Double\r\n");
            }
        }
        return ruta;
    }
};

// Each statement gives the amounts its author meant over every kind of file, or rejects the row
// naming the cell: the same values whatever the file's form.
TEST_P(SentenciaListaTest, GivesTheNumbersItsAuthorMeantOverEveryFile)
{
    const auto& [forma, formato] = GetParam();
    const QString lista = QStringLiteral("Sentencia");
    const QString ruta = escribirLista(formato, forma.filas);
    registrar(
        lista, ruta,
        QString::fromUtf8(forma.sentencia).replace(QStringLiteral("{T}"), QLatin1String(formato.tabla)));
    verificar(correrLista(lista, carpeta.filePath(QStringLiteral("reportes"))), forma.esperados,
              forma.contadores, false);
}

INSTANTIATE_TEST_SUITE_P(Formas, SentenciaListaTest,
                         ::testing::Combine(::testing::ValuesIn(formas()), ::testing::ValuesIn(kFormatos)),
                         nombreForma);

} // namespace
} // namespace corvina::test

namespace corvina::test {
namespace {

// --- What a SELECT in FROM, CASE, IIf's branches, two columns, ORDER BY and Val compute with ---

// The same statement columns read from a SELECT in FROM that rewrites the price as text.
const char* const kDesdeTexto = "from (Select [CODIGO] as C, [DESCRIP] as D, Mid([PRECIO], 1) as P from {T})";

std::vector<Forma> formasAnidadas()
{
    static std::list<QByteArray> textos;
    const auto guardar = [](const QString& t) {
        textos.push_back(t.toUtf8());
        return textos.back().constData();
    };
    const auto desdeTexto = [&](const char* columnas, const char* resto = "") {
        return guardar(QStringLiteral("Select %1 %2%3")
                           .arg(QLatin1String(columnas), QLatin1String(kDesdeTexto), QLatin1String(resto)));
    };
    const std::vector<FilaLista> milDoceConsultar = {{"S1", "Mil y pico", importe(1234.5)},
                                                     {"S2", "Doce y medio", importe(12.5)},
                                                     {"S3", "Consultar", escrito("consultar")}};
    const Esperado consultarRechazado = {"Consultar", nullptr, "Precio no numerico: consultar"};
    std::vector<Forma> f;
    // A text a SELECT in FROM rewrote is computed with, compared and rejected as if the expression
    // stood in the statement around it, at every depth.
    f.push_back({"SubconsultaTexto",
                 desdeTexto("C as ART_CODIGOPROV, D as ART_DESCRIPCION, P*2 as ART_PRECIOPROV"),
                 milDoceConsultar,
                 {{"Mil y pico", "2469", nullptr}, {"Doce y medio", "25", nullptr}, consultarRechazado},
                 cuentas(2, 0, 0, 1)});
    f.push_back(
        {"SubconsultaWhere",
         desdeTexto("C as ART_CODIGOPROV, D as ART_DESCRIPCION, P as ART_PRECIOPROV", " WHERE P > 100"),
         milDoceConsultar,
         {{"Mil y pico", "1234.5", nullptr},
          {"Doce y medio", nullptr, nullptr},
          {"Consultar", nullptr, nullptr}},
         cuentas(1, 0, 0, 0)});
    f.push_back({"SubconsultaIIf",
                 desdeTexto("C as ART_CODIGOPROV, D as ART_DESCRIPCION, IIf(P BETWEEN 0 AND 100, P*2, P) as "
                            "ART_PRECIOPROV"),
                 milDoceConsultar,
                 {{"Mil y pico", "1234.5", nullptr}, {"Doce y medio", "25", nullptr}, consultarRechazado},
                 cuentas(2, 0, 0, 1)});
    f.push_back({"SubconsultaSuma",
                 desdeTexto("C as ART_CODIGOPROV, Max(D) as ART_DESCRIPCION, Sum(P) as ART_PRECIOPROV",
                            " group by C"),
                 {{"G1", "Grupo uno", importe(1234.5)},
                  {"G1", "Grupo uno", importe(10.5)},
                  {"G2", "Grupo dos", importe(5)},
                  {"G2", "Grupo dos", escrito("consultar")}},
                 {{"Grupo uno", "1245", nullptr}, {"Grupo dos", nullptr, "Precio no numerico: consultar"}},
                 cuentas(1, 0, 0, 1)});
    f.push_back(
        {"SubconsultaDosNiveles",
         guardar(QStringLiteral("Select C as ART_CODIGOPROV, D as ART_DESCRIPCION, Q*2 as ART_PRECIOPROV "
                                "from (Select C, D, P as Q %1)")
                     .arg(QLatin1String(kDesdeTexto))),
         milDoceConsultar,
         {{"Mil y pico", "2469", nullptr}, {"Doce y medio", "25", nullptr}, consultarRechazado},
         cuentas(2, 0, 0, 1)});
    // CASE with an operand compares it with each value as "=" does.
    f.push_back(
        {"CaseOperando",
         guardar(
             sentencia("CASE [PRECIO] WHEN 80 THEN [PRECIO]*2 WHEN 12.5 THEN [PRECIO]*2 ELSE [PRECIO] END")),
         {{"C1", "Ochenta", importe(80)}, {"C2", "Doce y medio", importe(12.5)}, {"C3", "Siete", importe(7)}},
         {{"Ochenta", "160", nullptr}, {"Doce y medio", "25", nullptr}, {"Siete", "7", nullptr}},
         cuentas(3, 0, 0, 0)});
    // Only the branch IIf takes decides: a cell with no number in the other never rejects the row.
    f.push_back({"IIfRamaNoTomada",
                 guardar(sentencia("IIf(Left([CODIGO], 1) = 'A', [PRECIO]*2, [P2])")),
                 {{"A1", "Con precio", importe(10), importe(3)},
                  {"B1", "Con P2", escrito("consultar"), importe(7)},
                  {"B2", "Sin P2", importe(5), escrito("n/d")}},
                 {{"Con precio", "20", nullptr},
                  {"Con P2", "7", nullptr},
                  {"Sin P2", nullptr, "Precio no numerico: n/d"}},
                 cuentas(2, 0, 0, 1)});
    f.push_back(
        {"SumaIIfRamaNoTomada",
         "Select [CODIGO] as ART_CODIGOPROV, Max([DESCRIP]) as ART_DESCRIPCION, Sum(IIf(Left([DESCRIP], 4) "
         "= 'Tipo', [PRECIO], 0)) as ART_PRECIOPROV from {T} group by [CODIGO]",
         {{"G1", "Tipo uno", importe(100)},
          {"G1", "Otro uno", escrito("consultar")},
          {"G1", "Tipo uno", importe(5)},
          {"G2", "Tipo dos", escrito("consultar")}},
         {{"Tipo uno", "105", nullptr}, {"Tipo dos", nullptr, "Precio no numerico: consultar"}},
         cuentas(1, 0, 0, 1)});
    // Two columns each with a cell that holds no number rank the others as numbers; a row whose
    // cell holds none cannot be decided, and is rejected with it.
    f.push_back({"DosColumnasSinNumero",
                 guardar(sentencia("IIf([PRECIO] > [P2], [PRECIO], [P2])")),
                 {{"D1", "Nueve", importe(9), importe(10)},
                  {"D2", "Mil y pico", importe(1234.5), importe(200)},
                  {"D3", "Consultar", escrito("consultar"), importe(5)},
                  {"D4", "Sin P2", importe(7), escrito("n/d")}},
                 {{"Nueve", "10", nullptr},
                  {"Mil y pico", "1234.5", nullptr},
                  {"Consultar", nullptr, "Precio no numerico: consultar"},
                  {"Sin P2", nullptr, "Precio no numerico: n/d"}},
                 cuentas(2, 0, 0, 2)});
    // ORDER BY over a column of amounts sorts by number, so TOP takes the rows meant.
    f.push_back(
        {"TopOrdenImportes",
         "Select TOP 1 [CODIGO] as ART_CODIGOPROV, [DESCRIP] as ART_DESCRIPCION, [PRECIO] as "
         "ART_PRECIOPROV from {T} ORDER BY [PRECIO] DESC",
         {{"O1", "Doce y medio", escrito("12.50")},
          {"O2", "Siete", escrito("7.25")},
          {"O3", "Cien", escrito("100.00")},
          {"O4", "Casi diez", escrito("9.99")}},
         {{"Cien", "100", nullptr}, {"Doce y medio", nullptr, nullptr}, {"Casi diez", nullptr, nullptr}},
         cuentas(1, 0, 0, 0)});
    f.push_back({"TopWhereOrden",
                 "Select TOP 2 [CODIGO] as ART_CODIGOPROV, [DESCRIP] as ART_DESCRIPCION, [PRECIO] as "
                 "ART_PRECIOPROV from {T} WHERE [PRECIO] > 0 ORDER BY [PRECIO] DESC",
                 {{"T1", "Mil y pico", importe(1234.5)},
                  {"T2", "Doce y medio", importe(12.5)},
                  {"T3", "Ochenta", importe(80)},
                  {"T4", "Consultar", escrito("consultar")}},
                 {{"Mil y pico", "1234.5", nullptr},
                  {"Ochenta", "80", nullptr},
                  {"Doce y medio", nullptr, nullptr},
                  {"Consultar", nullptr, nullptr}},
                 cuentas(2, 0, 0, 0)});
    // Val reads the number a text begins with; one that begins with none is rejected, never 0.
    f.push_back({"ValPrincipio",
                 guardar(sentencia("Val([PRECIO])")),
                 {{"V1", "Doce y medio", escrito("12.5abc")},
                  {"V2", "Trescientos", escrito("3e2")},
                  {"V3", "Letras", escrito("abc")}},
                 {{"Doce y medio", "12.5", nullptr},
                  {"Trescientos", "300", nullptr},
                  {"Letras", nullptr, "Precio no numerico: abc"}},
                 cuentas(2, 0, 0, 1)});
    f.push_back({"ValIva",
                 guardar(sentencia("[PRECIO] * (1 + Val([P2]) / 100)")),
                 {{"I1", "Con IVA", importe(100), escrito("21%")}},
                 {{"Con IVA", "121", nullptr}},
                 cuentas(1, 0, 0, 0)});
    return f;
}

INSTANTIATE_TEST_SUITE_P(FormasAnidadas, SentenciaListaTest,
                         ::testing::Combine(::testing::ValuesIn(formasAnidadas()),
                                            ::testing::ValuesIn(kFormatos)),
                         nombreForma);

} // namespace
} // namespace corvina::test

namespace corvina::test {
namespace {

// --- A condition that cannot be decided, ORDER BY of codes, BETWEEN, Min and Max, TOP PERCENT ---

// A price made of 64 choices, each taken by one description ("T1" ... "T64").
QString sesentaYCuatroIIf()
{
    QStringList terminos;
    for (int k = 1; k <= 64; ++k)
        terminos << QStringLiteral("IIf([DESCRIP] = 'T%1', [PRECIO], 0)").arg(k);
    return sentencia(terminos.join(QStringLiteral(" + ")).toUtf8().constData());
}

std::vector<Forma> formasCondiciones()
{
    static std::list<QByteArray> textos;
    const auto guardar = [](const QString& t) {
        textos.push_back(t.toUtf8());
        return textos.back().constData();
    };
    const Esperado consultarRechazado = {"Consultar", nullptr, "Precio no numerico: consultar"};
    // Groups of two rows: the first's second price holds no number.
    const std::vector<FilaLista> gruposConsultar = {{"G1", "Grupo uno", importe(1000), importe(1)},
                                                    {"G1", "Grupo uno", escrito("consultar"), importe(2)},
                                                    {"G2", "Grupo dos", importe(1000), importe(3)},
                                                    {"G2", "Grupo dos", importe(500), importe(4)}};
    std::vector<Forma> f;
    // A condition that compares a cell with no number as a number decides no value: the row, or
    // the group, is rejected naming the cell, whatever branch a Null would have taken.
    f.push_back({"CaseSinElse",
                 guardar(sentencia("CASE WHEN [PRECIO] > 100 THEN [PRECIO]*0.9 END")),
                 {{"K1", "Mil", importe(1000)}, {"K2", "Consultar", escrito("consultar")}},
                 {{"Mil", "900", nullptr}, consultarRechazado},
                 cuentas(1, 0, 0, 1)});
    f.push_back({"IIfCondicionSinNumero",
                 guardar(sentencia("IIf([PRECIO] > 100, [PRECIO]*0.9, [P2])")),
                 {{"I1", "Mil", importe(1000), importe(5)},
                  {"I2", "Cincuenta", importe(50), importe(7)},
                  {"I3", "Consultar", escrito("consultar"), importe(8)}},
                 {{"Mil", "900", nullptr}, {"Cincuenta", "7", nullptr}, consultarRechazado},
                 cuentas(2, 0, 0, 1)});
    f.push_back({"SumaCaseCondicion",
                 "Select [CODIGO] as ART_CODIGOPROV, Max([DESCRIP]) as ART_DESCRIPCION, Sum(CASE WHEN "
                 "[PRECIO] > 0 THEN [PRECIO] END) as ART_PRECIOPROV from {T} group by [CODIGO]",
                 gruposConsultar,
                 {{"Grupo uno", nullptr, "Precio no numerico: consultar"}, {"Grupo dos", "1500", nullptr}},
                 cuentas(1, 0, 0, 1)});
    f.push_back(
        {"SumaIIfCondicion",
         "Select [CODIGO] as ART_CODIGOPROV, Max([DESCRIP]) as ART_DESCRIPCION, Sum(IIf([PRECIO] > 0, "
         "[PRECIO], 0)) as ART_PRECIOPROV from {T} group by [CODIGO]",
         gruposConsultar,
         {{"Grupo uno", nullptr, "Precio no numerico: consultar"}, {"Grupo dos", "1500", nullptr}},
         cuentas(1, 0, 0, 1)});
    f.push_back({"Having",
                 "Select [CODIGO] as ART_CODIGOPROV, Max([DESCRIP]) as ART_DESCRIPCION, Sum([P2]) as "
                 "ART_PRECIOPROV from {T} group by [CODIGO] having Sum([PRECIO]) > 0",
                 gruposConsultar,
                 {{"Grupo uno", nullptr, "Precio no numerico: consultar"}, {"Grupo dos", "7", nullptr}},
                 cuentas(1, 0, 0, 1)});
    f.push_back(
        {"WhereEnSubconsultaAgrupada",
         "Select C as ART_CODIGOPROV, Max(D) as ART_DESCRIPCION, Sum(Q) as ART_PRECIOPROV from (Select "
         "[CODIGO] as C, [DESCRIP] as D, [P2] as Q from {T} where [PRECIO] > 0) group by C",
         gruposConsultar,
         {{"Grupo uno", nullptr, "Precio no numerico: consultar"}, {"Grupo dos", "7", nullptr}},
         cuentas(1, 0, 0, 1)});
    f.push_back(
        {"WhereEnSubconsulta",
         "Select C as ART_CODIGOPROV, D as ART_DESCRIPCION, Q*2 as ART_PRECIOPROV from (Select [CODIGO] "
         "as C, [DESCRIP] as D, [P2] as Q from {T} where [PRECIO] > 100)",
         {{"W1", "Mil", importe(1000), importe(5)},
          {"W2", "Cincuenta", importe(50), importe(7)},
          {"W3", "Consultar", escrito("consultar"), importe(8)}},
         {{"Mil", "10", nullptr}, {"Cincuenta", nullptr, nullptr}, consultarRechazado},
         cuentas(1, 0, 0, 1)});
    // A condition that asks about the text itself decides as it reads; so does one that a cell
    // with no number leaves decided all the same.
    f.push_back(
        {"CondicionSobreElTexto",
         guardar(sentencia("IIf([PRECIO] = 'consultar' Or IsNull([PRECIO]), [P2], IIf(Len([PRECIO]) > "
                           "0 And [PRECIO] <> 'consultar' And [PRECIO] > 100, [PRECIO]*0.9, [PRECIO]))")),
         {{"T1", "Mil", importe(1000), importe(5)},
          {"T2", "Cincuenta", importe(50), importe(7)},
          {"T3", "Consultar", escrito("consultar"), importe(8)}},
         {{"Mil", "900", nullptr}, {"Cincuenta", "50", nullptr}, {"Consultar", "8", nullptr}},
         cuentas(3, 0, 0, 0)});
    f.push_back({"CondicionIsNumericNz",
                 guardar(sentencia("IIf(IsNumeric([PRECIO]), [PRECIO]*2, IIf(Nz([P2], 'sin') = 'sin', [P3], "
                                   "[P2]))")),
                 {{"N1", "Mil y pico", importe(1234.5), importe(5)},
                  {"N2", "Consultar", escrito("consultar"), importe(8)},
                  {"N3", "Sin P2", escrito("consultar"), Importe{0, nullptr, true}, importe(9)}},
                 {{"Mil y pico", "2469", nullptr}, {"Consultar", "8", nullptr}, {"Sin P2", "9", nullptr}},
                 cuentas(3, 0, 0, 0)});
    // A limit of the statement's checks leaves none out: the 61st choice's cell is checked as the
    // first's.
    f.push_back({"SesentaYCuatroIIf",
                 guardar(sesentaYCuatroIIf()),
                 {{"S1", "T1", escrito("consultar")},
                  {"S60", "T60", escrito("consultar")},
                  {"S61", "T61", escrito("consultar")},
                  {"S64", "T64", importe(12.5)}},
                 {{"T1", nullptr, "Precio no numerico: consultar"},
                  {"T60", nullptr, "Precio no numerico: consultar"},
                  {"T61", nullptr, "Precio no numerico: consultar"},
                  {"T64", "12.5", nullptr}},
                 cuentas(1, 0, 0, 3)});
    // ORDER BY sorts codes as text, as the drivers do, unless every code is a number.
    f.push_back({"TopOrdenCodigos",
                 "Select TOP 2 [CODIGO] as ART_CODIGOPROV, [DESCRIP] as ART_DESCRIPCION, [PRECIO] as "
                 "ART_PRECIOPROV from {T} ORDER BY [CODIGO]",
                 {{"10", "Diez", importe(1)},
                  {"9", "Nueve", importe(2)},
                  {"100", "Cien", importe(3)},
                  {"A-1", "A uno", importe(4)},
                  {"B-2", "B dos", importe(5)}},
                 {{"Diez", "1", nullptr, "10"},
                  {"Cien", "3", nullptr, "100"},
                  {"Nueve", nullptr, nullptr},
                  {"A uno", nullptr, nullptr},
                  {"B dos", nullptr, nullptr}},
                 cuentas(2, 0, 0, 0)});
    f.push_back({"TopOrdenCodigosNumeros",
                 "Select TOP 2 [CODIGO] as ART_CODIGOPROV, [DESCRIP] as ART_DESCRIPCION, [PRECIO] as "
                 "ART_PRECIOPROV from {T} ORDER BY [CODIGO]",
                 {{"10", "Diez", importe(1)}, {"9", "Nueve", importe(2)}, {"100", "Cien", importe(3)}},
                 {{"Nueve", "2", nullptr}, {"Diez", "1", nullptr}, {"Cien", nullptr, nullptr}},
                 cuentas(2, 0, 0, 0)});
    // BETWEEN two columns compares as ">= AND <=" does, with numbers, in IIf and in WHERE.
    const std::vector<FilaLista> entreColumnas = {
        {"E1", "Ciento cincuenta", importe(150), importe(20), importe(200)},
        {"E2", "Mil y pico", importe(1234.5), importe(900), importe(2000)},
        {"E3", "Tres mil", importe(3000), importe(100), importe(2000)},
        {"E4", "Consultar", escrito("consultar"), escrito("n/d"), escrito("n/d")}};
    f.push_back({"BetweenColumnas",
                 guardar(sentencia("IIf([PRECIO] BETWEEN [P2] AND [P3], [PRECIO], [P3])")),
                 entreColumnas,
                 {{"Ciento cincuenta", "150", nullptr},
                  {"Mil y pico", "1234.5", nullptr},
                  {"Tres mil", "2000", nullptr},
                  consultarRechazado},
                 cuentas(3, 0, 0, 1)});
    f.push_back({"WhereBetweenColumnas",
                 guardar(sentencia("[PRECIO]", " WHERE [PRECIO] BETWEEN [P2] AND [P3]")),
                 entreColumnas,
                 {{"Ciento cincuenta", "150", nullptr},
                  {"Mil y pico", "1234.5", nullptr},
                  {"Tres mil", nullptr, nullptr},
                  {"Consultar", nullptr, nullptr}},
                 cuentas(2, 0, 0, 0)});
    // Min and Max of codes give a code as it is written, compared as numbers where they are (as
    // texts where none is). Where most codes are numbers a group of both is rejected, as a group of
    // prices with "consultar" is.
    const std::vector<FilaLista> codigos = {
        {"007", "Grupo uno", importe(10)},    {"0500", "Grupo uno", importe(20)},
        {"0600", "Grupo dos", importe(5)},    {"A-1", "Grupo tres", importe(7)},
        {"0900", "Grupo cuatro", importe(1)}, {"B-9", "Grupo cuatro", importe(2)}};
    const Esperado codigoLetras = {"Grupo tres", "7", nullptr, "A-1"};
    const Esperado codigosDeAmbos = {
        "Grupo cuatro", nullptr,
        "Codigo de proveedor, que la sentencia calcula con una celda no numerica: B-9"};
    f.push_back({"MinCodigos",
                 "Select Min([CODIGO]) as ART_CODIGOPROV, [DESCRIP] as ART_DESCRIPCION, Max([PRECIO]) as "
                 "ART_PRECIOPROV from {T} group by [DESCRIP]",
                 codigos,
                 {{"Grupo uno", "20", nullptr, "007"},
                  {"Grupo dos", "5", nullptr, "0600"},
                  codigoLetras,
                  codigosDeAmbos},
                 cuentas(3, 0, 0, 1)});
    f.push_back({"MaxCodigos",
                 "Select Max([CODIGO]) as ART_CODIGOPROV, [DESCRIP] as ART_DESCRIPCION, Min([PRECIO]) as "
                 "ART_PRECIOPROV from {T} group by [DESCRIP]",
                 codigos,
                 {{"Grupo uno", "10", nullptr, "0500"},
                  {"Grupo dos", "5", nullptr, "0600"},
                  codigoLetras,
                  codigosDeAmbos},
                 cuentas(3, 0, 0, 1)});
    // TOP n PERCENT takes n hundredths of the rows, a part of one taken whole.
    f.push_back(
        {"TopPorcentaje",
         "Select TOP 50 PERCENT [CODIGO] as ART_CODIGOPROV, [DESCRIP] as ART_DESCRIPCION, [PRECIO] as "
         "ART_PRECIOPROV from {T} ORDER BY [PRECIO] DESC",
         {{"P1", "Diez", importe(10)},
          {"P2", "Cuarenta", importe(40)},
          {"P3", "Treinta", importe(30.5)},
          {"P4", "Cincuenta", importe(50)},
          {"P5", "Veinte", importe(20)}},
         {{"Cincuenta", "50", nullptr},
          {"Cuarenta", "40", nullptr},
          {"Treinta", "30.5", nullptr},
          {"Veinte", nullptr, nullptr},
          {"Diez", nullptr, nullptr}},
         cuentas(3, 0, 0, 0)});
    return f;
}

INSTANTIATE_TEST_SUITE_P(FormasCondiciones, SentenciaListaTest,
                         ::testing::Combine(::testing::ValuesIn(formasCondiciones()),
                                            ::testing::ValuesIn(kFormatos)),
                         nombreForma);

} // namespace
} // namespace corvina::test

namespace corvina::test {
namespace {

// The same statements over a ";" text file whose schema.ini declares the amounts numbers and names
// no DecimalSymbol: they are typed with the file's usual mark, ",".
class SentenciaSchemaIniSinDecimalTest : public SentenciaListaTest {};

TEST_P(SentenciaSchemaIniSinDecimalTest, GivesTheNumbersItsAuthorMeant)
{
    const Forma& forma = std::get<0>(GetParam());
    const FormatoArchivo formato{Formato::PuntoYComa, "SchemaIniSinDecimal", "lista.txt", "[lista.txt]"};
    const QString ruta = escribirLista(formato, forma.filas);
    QFile ini(carpeta.filePath(QStringLiteral("schema.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[lista.txt]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\nCol1=CODIGO Text\r\n"
              "Col2=DESCRIP Text\r\nCol3=PRECIO Double\r\nCol4=P2 Double\r\nCol5=P3 Double\r\n");
    ini.close();
    const QString lista = QStringLiteral("Sentencia");
    registrar(
        lista, ruta,
        QString::fromUtf8(forma.sentencia).replace(QStringLiteral("{T}"), QLatin1String(formato.tabla)));
    verificar(correrLista(lista, carpeta.filePath(QStringLiteral("reportes"))), forma.esperados,
              forma.contadores, false);
}

std::vector<Forma> todasLasFormas()
{
    std::vector<Forma> todas = formas();
    for (Forma& f : formasAnidadas())
        todas.push_back(std::move(f));
    for (Forma& f : formasCondiciones())
        todas.push_back(std::move(f));
    return todas;
}

INSTANTIATE_TEST_SUITE_P(Formas, SentenciaSchemaIniSinDecimalTest,
                         ::testing::Combine(::testing::ValuesIn(todasLasFormas()),
                                            ::testing::Values(kFormatos[0])),
                         [](const ::testing::TestParamInfo<std::tuple<Forma, FormatoArchivo>>& info) {
                             return std::string(std::get<0>(info.param).nombre);
                         });

} // namespace
} // namespace corvina::test

// What the run writes for a source's amount and code cells, through the real run: a workbook's
// number cell stays its number beside a text, a code keeps its text and every digit, one column is
// read with one decimal mark that a few cells never change, a statement computes with the numbers
// its cells mean, two codes written otherwise are never one article, and a formula whose workbook
// keeps no value rejects its row. One table of supplier files, each with what it must write, run
// on a fresh database and on one where the list ran before.

#include "sync/run/Sincronizacion.h"

#include "common/ConfiguracionFixture.h"
#include "support/RecordingDesktopOpener.h"
#include "sync/run/CorridaPrueba.h"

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

// A dBase III table of character fields CODIGO, DESCRIP and PRECIO from a ";" csv's rows.
QByteArray dbf(const QByteArray& texto)
{
    const std::vector<QList<QByteArray>> filas = filasDe(texto);
    const std::pair<const char*, int> campos[] = {{"CODIGO", 10}, {"DESCRIP", 20}, {"PRECIO", 12}};
    const auto numero = [](QByteArray& b, qsizetype at, auto v) { qToLittleEndian(v, b.data() + at); };
    QByteArray b(32, '\0');
    b[0] = 3;
    numero(b, 4, quint32(filas.size() - 1));
    numero(b, 8, quint16(32 + 32 * 3 + 1));
    numero(b, 10, quint16(1 + 10 + 20 + 12));
    for (const auto& [nombre, ancho] : campos) {
        QByteArray campo(32, '\0');
        campo.replace(0, qsizetype(qstrlen(nombre)), nombre);
        campo[11] = 'C';
        campo[16] = char(ancho);
        b += campo;
    }
    b += '\r';
    for (std::size_t f = 1; f < filas.size(); ++f) {
        b += ' ';
        for (int k = 0; k < 3; ++k)
            b += filas[f].value(k).leftJustified(campos[k].second, ' ', true);
    }
    return b + '\x1a';
}

// An .xlsx whose sheet Hoja1 holds a ";" csv's cells as text cells.
void xlsx(const QString& ruta, const QByteArray& texto)
{
    lxw_workbook* libro = workbook_new(ruta.toUtf8().constData());
    lxw_worksheet* hoja = workbook_add_worksheet(libro, "Hoja1");
    const std::vector<QList<QByteArray>> filas = filasDe(texto);
    for (std::size_t f = 0; f < filas.size(); ++f) {
        for (qsizetype c = 0; c < filas[f].size(); ++c)
            worksheet_write_string(hoja, lxw_row_t(f), lxw_col_t(c), filas[f][c].constData(), nullptr);
    }
    EXPECT_EQ(workbook_close(libro), LXW_NO_ERROR);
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

class LecturaCeldasTest : public BaseFamiliaTest,
                          public ::testing::WithParamInterface<std::tuple<Caso, bool>> {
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

    RecordingDesktopOpener escritorio; // opens nothing
    QTemporaryDir carpeta;
};

TEST_P(LecturaCeldasTest, EachCellReadsAsItsSourceMeansIt)
{
    const auto& [caso, corridaAntes] = GetParam();
    const QString lista = QLatin1String(caso.lista);
    const QString primero = escribir(corridaAntes && !caso.antes.empty() ? caso.antes : caso.archivos);
    const QString conexion =
        primero.endsWith(QLatin1String(".dbf"))
            ? QStringLiteral("Provider=VFPOLEDB.1;Data Source=%1;").arg(carpeta.path())
        : primero.endsWith(QLatin1String(".xlsx"))
            ? QStringLiteral(
                  "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=%1;Extended Properties='Excel 12.0 "
                  "Xml;HDR=Yes;IMEX=1;MaxScanRows=0';")
                  .arg(primero)
        : primero.endsWith(QLatin1String(".xls"))
            ? QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Extended Properties='Excel "
                             "8.0;HDR=Yes;IMEX=1;MaxScanRows=0';")
                  .arg(primero)
            : QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Extended "
                             "Properties=\"text;HDR=Yes;FMT=Delimited;CharacterSet=ANSI\"")
                  .arg(carpeta.path());
    base.exec(
        QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, "
                       "Hoja, SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, "
                       "CamposClave, PreProcesoGeneraArchivo) VALUES (%1, %2, %3, '211001', NULL, %4, "
                       "'Hoja1$', 0, 0, 1, 1, 0, '', 0)")
            .arg(texto(lista), texto(conexion),
                 texto(QStringLiteral("Select %1 from %2")
                           .arg(QString::fromUtf8(caso.columnas), QString::fromUtf8(caso.desde))),
                 texto(primero)));
    int n = 0;
    for (const auto& [codigo, descripcion] : caso.articulos)
        base.exec(
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, COSTO, "
                           "IDUNIDAD, CUENTAPROVEEDOR, PRESENTACION) VALUES ('K-%1', %2, %3, %4, '   1', "
                           "'211001', %5)")
                .arg(++n)
                .arg(texto(QLatin1String(descripcion)), texto(QLatin1String(codigo)),
                     QLatin1String(caso.lista) == QLatin1String("FormulasXlwt") ? QStringLiteral("7")
                                                                                : QStringLiteral("1"),
                     texto(lista)));

    const QString reportes = carpeta.filePath(QStringLiteral("reportes"));
    if (corridaAntes) {
        // The list ran before: the run then finds what that run wrote.
        ASSERT_EQ(correrLista(lista, reportes).listas.size(), 1u);
        escribir(caso.archivos);
    }
    const ResultadoSincronizacion r = correrLista(lista, reportes);
    ASSERT_EQ(r.listas.size(), 1u);
    const ContadoresLista& c = r.listas[0].contadores;
    EXPECT_EQ(c.Errores, caso.contadores.Errores);
    if (corridaAntes) {
        EXPECT_EQ(c.Altas, 0); // every article the file names was there already
    } else {
        EXPECT_EQ(c.Altas, caso.contadores.Altas);
        EXPECT_EQ(c.Actualizados, caso.contadores.Actualizados);
        EXPECT_EQ(c.SinCambios, caso.contadores.SinCambios);
    }
    QFile f(r.listas[0].reporte);
    const QString reporte = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    for (const Esperado& e : caso.esperados) {
        SCOPED_TRACE(e.descripcion);
        EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE DESCRIPCION = %1")
                           .arg(texto(QString::fromUtf8(e.descripcion)))),
                  e.costo ? QString::fromUtf8(e.costo) : QString());
        if (e.codigo) {
            EXPECT_EQ(
                leer(QStringLiteral("SELECT ltrim(CODIGOARTPROVEEDOR) FROM V_MA_ARTICULOS WHERE DESCRIPCION "
                                    "= %1")
                         .arg(texto(QString::fromUtf8(e.descripcion)))),
                QString::fromUtf8(e.codigo));
        }
        if (e.rechazo) {
            EXPECT_TRUE(
                reporte.contains(QStringLiteral("\t%1\t%2")
                                     .arg(QString::fromUtf8(e.descripcion), QString::fromUtf8(e.rechazo))))
                << reporte.toStdString();
        }
    }
    if (caso.nota) {
        EXPECT_EQ(reporte.count(QString::fromUtf8(caso.nota)), 1) << reporte.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Fuentes, LecturaCeldasTest,
                         ::testing::Combine(::testing::ValuesIn(casos()), ::testing::Bool()), nombreCaso);

} // namespace
} // namespace corvina::test

// What the run writes for a source's amount and code cells, through the real run: a workbook's
// number cell stays its number beside a text, a code keeps its text, one column is read with one
// decimal mark, and a formula whose workbook keeps no value rejects its row. One table of supplier
// files, each with what it must write.

#include "sync/run/Sincronizacion.h"

#include "common/ConfiguracionFixture.h"
#include "support/RecordingDesktopOpener.h"
#include "sync/run/CorridaPrueba.h"

#include <QDir>
#include <QFile>
#include <string>
#include <utility>
#include <vector>

namespace corvina::test {
namespace {

using namespace corvina::sync;

// The text "no value" rejection of a price, as the report writes it.
const char* const kSinValor =
    "Precio: la planilla no guarda el valor de su formula (abrala y guardela con Excel o LibreOffice)";

struct Archivo {
    const char* nombre;
    QByteArray texto; // empty: the workbook of that name in the sources' test data
};

struct Esperado {
    const char* descripcion;
    const char* costo;   // the article's cost after the run
    const char* rechazo; // the report's line for the row, when it is rejected
};

struct Caso {
    const char* lista;
    std::vector<Archivo> archivos;
    const char* desde; // the statement's tables: "[lista.csv]", "[Hoja1$]", a UNION ...
    // Articles the list finds, by supplier code, with their description and cost before the run.
    std::vector<std::pair<const char*, const char*>> articulos;
    std::vector<Esperado> esperados;
    ContadoresLista contadores;
};

const char* const kColumnas =
    "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV";

QByteArray csv(const std::vector<const char*>& filas, char separador = ';')
{
    QByteArray texto = QByteArray("CODIGO") + separador + "DESCRIPCION" + separador + "PRECIO\r\n";
    for (const char* fila : filas)
        texto += QByteArray(fila).replace('|', separador) + "\r\n";
    return texto;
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
    // A tab file whose column plainly writes "." as its decimal point.
    c.push_back({"Tabulado",
                 {{"lista.txt", csv({"T1|Tab uno|12.5", "T2|Tab dos|0.75", "T3|Tab tres|1.250",
                                     "T4|Tab cuatro|2.500", "T5|Tab cinco|0.125"},
                                    '\t')}},
                 "[lista.txt]",
                 {},
                 {{"Tab uno", "12.5", nullptr},
                  {"Tab dos", "0.75", nullptr},
                  {"Tab tres", "1.25", nullptr},
                  {"Tab cuatro", "2.5", nullptr},
                  {"Tab cinco", "0.125", nullptr}},
                 cuentas(5, 0, 0, 0)});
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
    return c;
}

std::string nombreCaso(const ::testing::TestParamInfo<Caso>& info)
{
    return std::string(info.param.lista) + std::to_string(info.index);
}

class LecturaCeldasTest : public BaseFamiliaTest, public ::testing::WithParamInterface<Caso> {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        base.exec(
            QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION) VALUES ('211001', 'Proveedor')"));
    }

    RecordingDesktopOpener escritorio; // opens nothing
    QTemporaryDir carpeta;
};

TEST_P(LecturaCeldasTest, EachCellReadsAsItsSourceMeansIt)
{
    const Caso& caso = GetParam();
    const QString lista = QLatin1String(caso.lista);
    QString primero;
    bool libro = false;
    for (const Archivo& a : caso.archivos) {
        const QString ruta = carpeta.filePath(QLatin1String(a.nombre));
        if (primero.isEmpty())
            primero = ruta;
        if (a.texto.isEmpty()) {
            libro = true;
            const QString dato = QStringLiteral(CORVINA_SOURCE_TEST_DATA "/%1/%2")
                                     .arg(QLatin1String(a.nombre).endsWith(QLatin1String("_lo.xls"))
                                              ? QStringLiteral("xls")
                                              : QStringLiteral("celdas"),
                                          QLatin1String(a.nombre));
            ASSERT_TRUE(QFile::copy(dato, ruta)) << dato.toStdString();
        } else {
            QFile f(ruta);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(a.texto);
        }
    }
    const QString conexion =
        !libro ? QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Extended "
                                "Properties=\"text;HDR=Yes;FMT=Delimited;CharacterSet=ANSI\"")
                     .arg(carpeta.path())
        : primero.endsWith(QLatin1String(".xlsx"))
            ? QStringLiteral(
                  "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=%1;Extended Properties='Excel 12.0 "
                  "Xml;HDR=Yes;IMEX=1;MaxScanRows=0';")
                  .arg(primero)
            : QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Extended Properties='Excel "
                             "8.0;HDR=Yes;IMEX=1;MaxScanRows=0';")
                  .arg(primero);
    base.exec(
        QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, "
                       "Hoja, SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, "
                       "CamposClave, PreProcesoGeneraArchivo) VALUES (%1, %2, %3, '211001', NULL, %4, "
                       "'Hoja1$', 0, 0, 1, 1, 0, '', 0)")
            .arg(texto(lista), texto(conexion),
                 texto(QStringLiteral("Select %1 from %2")
                           .arg(QLatin1String(kColumnas), QString::fromUtf8(caso.desde))),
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

    const ResultadoSincronizacion r = correrLista(lista, carpeta.filePath(QStringLiteral("reportes")));
    ASSERT_EQ(r.listas.size(), 1u);
    const ContadoresLista& c = r.listas[0].contadores;
    EXPECT_EQ(c.Altas, caso.contadores.Altas);
    EXPECT_EQ(c.Actualizados, caso.contadores.Actualizados);
    EXPECT_EQ(c.SinCambios, caso.contadores.SinCambios);
    EXPECT_EQ(c.Errores, caso.contadores.Errores);
    QFile f(r.listas[0].reporte);
    const QString reporte = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    for (const Esperado& e : caso.esperados) {
        SCOPED_TRACE(e.descripcion);
        EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE DESCRIPCION = %1")
                           .arg(texto(QString::fromUtf8(e.descripcion)))),
                  e.costo ? QString::fromUtf8(e.costo) : QString());
        if (e.rechazo) {
            EXPECT_TRUE(
                reporte.contains(QStringLiteral("\t%1\t%2")
                                     .arg(QString::fromUtf8(e.descripcion), QString::fromUtf8(e.rechazo))))
                << reporte.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fuentes, LecturaCeldasTest, ::testing::ValuesIn(casos()), nombreCaso);

} // namespace
} // namespace corvina::test

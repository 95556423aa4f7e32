// One table of a supplier's price cells read by the run and by both roads of the import assistant
// (the list's statement, and the sheet's headers): each cell reads alike on the three, a number
// cell as its number and a text with its column's decimal mark, or is refused by the three.

#include "ComparadorGrabador.h"

#include "common/ConfiguracionFixture.h"
#include "importassistant/AsistenteImportarPrecios.h"
#include "platform/sources/SourceText.h"
#include "support/RecordingDesktopOpener.h"
#include "sync/run/CorridaPrueba.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <xlsxwriter.h>

namespace corvina::test {
namespace {

using namespace importassistant;

struct Celda {
    QVariant precio;   // a QString is written as a text cell, a double as a number cell
    const char* valor; // what it reads as; nullptr: no price
};

class LecturaMontosTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        base.exec(
            QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION) VALUES ('211001', 'Proveedor')"));
    }

    // The workbook of a price list whose price column holds the cells, each on a row "<nombre>-n" described
    // "<nombre> n" (or coded as `codigos` gives, a double as a number cell), and the list that reads it;
    // with `barras`, a column "EAN" of bar codes too (a double as a number cell, a null one empty).
    QString libro(const QString& nombre, const std::vector<Celda>& celdas,
                  const std::vector<QVariant>& codigos = {}, const std::vector<QVariant>& barras = {})
    {
        const QString ruta = carpeta.filePath(nombre + QStringLiteral(".xlsx"));
        lxw_workbook* libro = workbook_new(ruta.toUtf8().constData());
        lxw_worksheet* hoja = workbook_add_worksheet(libro, "Hoja1");
        worksheet_write_string(hoja, 0, 0, "CODIGO", nullptr);
        worksheet_write_string(hoja, 0, 1, "DESCRIPCION", nullptr);
        worksheet_write_string(hoja, 0, 2, "PRECIO", nullptr);
        for (std::size_t i = 0; i < celdas.size(); ++i) {
            const auto fila = static_cast<lxw_row_t>(i + 1);
            if (i < codigos.size() && codigos[i].typeId() == QMetaType::Double)
                worksheet_write_number(hoja, fila, 0, codigos[i].toDouble(), nullptr);
            else
                worksheet_write_string(hoja, fila, 0,
                                       (i < codigos.size() ? codigos[i].toString()
                                                           : QStringLiteral("%1-%2").arg(nombre).arg(i + 1))
                                           .toUtf8()
                                           .constData(),
                                       nullptr);
            worksheet_write_string(
                hoja, fila, 1, QStringLiteral("%1 %2").arg(nombre).arg(i + 1).toUtf8().constData(), nullptr);
            const QVariant& v = celdas[i].precio;
            if (v.typeId() == QMetaType::Double)
                worksheet_write_number(hoja, fila, 2, v.toDouble(), nullptr);
            else
                worksheet_write_string(hoja, fila, 2, v.toString().toUtf8().constData(), nullptr);
            if (i < barras.size() && barras[i].typeId() == QMetaType::Double)
                worksheet_write_number(hoja, fila, 3, barras[i].toDouble(), nullptr);
            else if (i < barras.size() && !barras[i].isNull())
                worksheet_write_string(hoja, fila, 3, barras[i].toString().toUtf8().constData(), nullptr);
        }
        if (!barras.empty())
            worksheet_write_string(hoja, 0, 3, "EAN", nullptr);
        EXPECT_EQ(workbook_close(libro), LXW_NO_ERROR);
        lista(nombre, ruta,
              QStringLiteral("[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, "
                             "[PRECIO] as ART_PRECIOPROV") +
                  (barras.empty() ? QString() : QStringLiteral(", [EAN] as ART_CODIGODEBARRA")));
        return ruta;
    }

    // The list `nombre` that reads the sheet Hoja1 of the workbook (.xls or .xlsx) with the columns.
    void lista(const QString& nombre, const QString& ruta, const QString& columnas)
    {
        const QString conexion =
            ruta.endsWith(QLatin1String(".xls"))
                ? QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Extended Properties='Excel "
                                 "8.0;HDR=Yes;IMEX=1;MaxScanRows=0';")
                : QStringLiteral(
                      "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=%1;Extended Properties='Excel "
                      "12.0 Xml;HDR=Yes;IMEX=1;MaxScanRows=0';");
        base.exec(
            QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Tabla, "
                           "Hoja, SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, "
                           "CamposClave, PreProcesoGeneraArchivo) VALUES (%1, %2, %3, '211001', %4, "
                           "'Hoja1$', 0, 0, 1, 1, 0, '', 0)")
                .arg(texto(nombre), texto(conexion.arg(ruta)),
                     texto(QStringLiteral("Select %1 from [Hoja1$]").arg(columnas)), texto(ruta)));
    }

    // Each road's reading, by row code: the price it read, or "" for a row it refused.
    std::map<QString, QString> porLaCorrida(const QString& lista, std::size_t filas)
    {
        correrLista(lista, carpeta.filePath(QStringLiteral("reportes")));
        std::map<QString, QString> leido;
        for (std::size_t i = 1; i <= filas; ++i)
            leido[QStringLiteral("%1-%2").arg(lista).arg(i)] =
                leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE DESCRIPCION = '%1 %2'")
                         .arg(lista)
                         .arg(i));
        return leido;
    }

    std::map<QString, QString> porElAsistente(const QString& lista, const QString& ruta, bool configuracion,
                                              std::size_t filas)
    {
        AsistenteImportarPrecios a;
        auto grabador = std::make_shared<ComparadorGrabador>();
        a.comparador = grabador;
        a.mCuentaProveedor = QStringLiteral("211001"); // no detection
        a.txtLista = lista;
        EXPECT_TRUE(configuracion ? a.LeerConConfiguracion(ruta) : a.LeerPorTitulos(ruta))
            << a.lblEstado.toStdString();
        std::map<QString, QString> leido;
        for (std::size_t i = 1; i <= filas; ++i)
            leido[QStringLiteral("%1-%2").arg(lista).arg(i)] = QString();
        for (const FilaRecibida& f : grabador->filas)
            leido[f.codigo] = f.precio.toString();
        // Each refused row is listed with its reason.
        EXPECT_EQ(a.mFilasRechazadas.size() + grabador->filas.size(), filas)
            << a.mFilasRechazadas.join(u'\n').toStdString();
        return leido;
    }

    RecordingDesktopOpener escritorio; // opens nothing
    QTemporaryDir carpeta;
};

TEST_F(LecturaMontosTest, TheRunAndBothRoadsOfTheAssistantReadAPriceCellAlike)
{
    // A column whose texts show both marks: read with the regional one (es-AR, ","), where "12.50"
    // is no number; the number cells are their numbers.
    const std::vector<Celda> regional = {
        {QStringLiteral("1.234"), "1234"},
        {QStringLiteral("12,50"), "12.5"},
        {QStringLiteral("12.50"), nullptr},
        {QStringLiteral("$ 1.234,50"), "1234.5"},
        {QStringLiteral("1.234,50 $"), "1234.5"},
        {QStringLiteral("1 234,50"), "1234.5"},
        {QStringLiteral("1\u00a0234,50"), "1234.5"},
        {QStringLiteral("1\u2009234,50"), "1234.5"},
        {QStringLiteral("1\u202f234,50"), "1234.5"},
        {QStringLiteral("consultar"), nullptr},
        {QStringLiteral("1.5.2024"), nullptr},
        {QStringLiteral("10%"), nullptr},
        {QStringLiteral("12$34"), nullptr},
        {1.234, "1.234"},
        {0.125, "0.125"},
        {12.375, "12.375"},
    };
    // A column that writes "." as its decimal point.
    const std::vector<Celda> punto = {
        {QStringLiteral("12.5"), "12.5"},
        {QStringLiteral("0.75"), "0.75"},
        {QStringLiteral("1.250"), "1.25"},
        {QStringLiteral("2.500"), "2.5"},
        {QStringLiteral("0.125"), "0.125"},
        {QStringLiteral("1,234.5"), "1234.5"},
        {QStringLiteral("$ 12.50"), "12.5"},
        {QStringLiteral("12.5.1"), nullptr},
        {1234.5, "1234.5"},
    };
    // A few cells that show "." never rescale a column of "1.234"s: they are refused.
    const std::vector<Celda> minoria = {
        {QStringLiteral("1.234"), "1234"},
        {QStringLiteral("2.500"), "2500"},
        {QStringLiteral("12.50"), nullptr},
        {QStringLiteral("7"), "7"},
    };
    for (const auto& [nombre, celdas] :
         {std::pair{QStringLiteral("Regional"), regional}, std::pair{QStringLiteral("Punto"), punto},
          std::pair{QStringLiteral("Minoria"), minoria}}) {
        SCOPED_TRACE(nombre.toStdString());
        const QString ruta = libro(nombre, celdas);
        const auto corrida = porLaCorrida(nombre, celdas.size());
        const auto configuracion = porElAsistente(nombre, ruta, true, celdas.size());
        const auto titulos = porElAsistente(nombre, ruta, false, celdas.size());
        for (std::size_t i = 0; i < celdas.size(); ++i) {
            const QString codigo = QStringLiteral("%1-%2").arg(nombre).arg(i + 1);
            const QString esperado = celdas[i].valor ? QString::fromUtf8(celdas[i].valor) : QString();
            SCOPED_TRACE(celdas[i].precio.toString().toStdString());
            EXPECT_EQ(corrida.at(codigo), esperado);
            EXPECT_EQ(configuracion.at(codigo), esperado);
            EXPECT_EQ(titulos.at(codigo), esperado);
        }
    }
}

// A code or bar code kept as text reaches the run and both roads of the assistant whole, and so
// does a number cell of up to 15 digits below 10^15. A number cell of more than 15 significant
// digits, or of 10^15 or more, holds no code its author typed (a spreadsheet's number keeps 15
// digits; 12345678901234500 and 12345678901234501 are one double): the run refuses its row, and
// both roads of the assistant leave it out of the review naming the field and the number, so that
// it is matched to no article and never reaches the draft.
TEST_F(LecturaMontosTest, ANumberCodeOfMoreThanFifteenDigitsIsRefusedByTheRunAndBothRoadsOfTheAssistant)
{
    const auto texto = [](const char* t) { return QVariant(QString::fromLatin1(t)); };
    const struct {
        QVariant codigo, barra;
        const char* leido;  // the supplier code the three read ("" for the row's own "Largos-n")
        const char* motivo; // why the assistant leaves the row out; nullptr: read
    } filas[] = {
        {999999999999999.0, {}, "999999999999999", nullptr},
        {1000000000000000.0, {}, nullptr, "el código 1000000000000000"},
        {1234567890123456.0, {}, nullptr, "el código 1234567890123456"},
        {9007199254740992.0, {}, nullptr, "el código 9007199254740992"},
        {12345678901234500.0, {}, nullptr, "el código 12345678901234500"},
        {12345678901234501.0, {}, nullptr, "el código 12345678901234500"},
        {texto("9007199254740993"), {}, "9007199254740993", nullptr},
        {texto("12345678901234501"), {}, "12345678901234501", nullptr},
        {{}, 7790000000079.0, "", nullptr},
        {{}, 7790000000000123.0, nullptr, "el código de barras 7790000000000123"},
        {{}, texto("12345678901234567"), "", nullptr},
    };
    const QString motivo = QStringLiteral(
        ": el archivo lo guarda como un número de más de 15 cifras, que no las conserva todas (escriba "
        "el código como texto)");
    std::vector<Celda> precios;
    std::vector<QVariant> codigos, barras;
    for (std::size_t i = 0; i < std::size(filas); ++i) {
        precios.push_back({QString::number(10 * (i + 1)), nullptr});
        codigos.push_back(filas[i].codigo.isNull() ? QVariant(QStringLiteral("Largos-%1").arg(i + 1))
                                                   : filas[i].codigo);
        barras.push_back(filas[i].barra);
    }
    const QString ruta = libro(QStringLiteral("Largos"), precios, codigos, barras);
    const auto codigoLeido = [&](std::size_t i) {
        return *filas[i].leido ? QString::fromLatin1(filas[i].leido) : codigos[i].toString();
    };
    const auto barraLeida = [&](std::size_t i) { return sources::codeText(filas[i].barra); };

    correrLista(QStringLiteral("Largos"), carpeta.filePath(QStringLiteral("reportes")));
    for (std::size_t i = 0; i < std::size(filas); ++i) {
        SCOPED_TRACE(i + 1);
        const QString articulo = leer(QStringLiteral("SELECT ltrim(CODIGOARTPROVEEDOR) || '|' || "
                                                     "ISNULL(ltrim(CODIGOBARRA), '') FROM V_MA_ARTICULOS "
                                                     "WHERE DESCRIPCION = 'Largos %1'")
                                          .arg(i + 1));
        EXPECT_EQ(articulo, filas[i].leido ? codigoLeido(i) + u'|' + barraLeida(i) : QString());
    }

    for (const bool configuracion : {true, false}) {
        SCOPED_TRACE(configuracion ? "configuracion" : "titulos");
        AsistenteImportarPrecios a;
        auto grabador = std::make_shared<ComparadorGrabador>();
        a.comparador = grabador;
        a.mCuentaProveedor = QStringLiteral("211001");
        a.txtLista = QStringLiteral("Largos");
        ASSERT_TRUE(configuracion ? a.LeerConConfiguracion(ruta) : a.LeerPorTitulos(ruta));
        QStringList leidos, esperados, rechazadas;
        for (const FilaRecibida& f : grabador->filas)
            leidos << f.codigo + u'|' + f.barra;
        for (std::size_t i = 0; i < std::size(filas); ++i) {
            if (filas[i].leido)
                esperados << codigoLeido(i) + u'|' + barraLeida(i);
            else
                rechazadas << QStringLiteral("%1 Largos %2 (precio %3): %4")
                                  .arg(sources::codeText(codigos[i]))
                                  .arg(i + 1)
                                  .arg(10 * (i + 1))
                                  .arg(QString::fromUtf8(filas[i].motivo) + motivo);
        }
        EXPECT_EQ(leidos, esperados);
        EXPECT_EQ(a.mFilasRechazadas, rechazadas);
    }
}

// Codes, descriptions and bar codes holding error values (#N/A, #REF!, #DIV/0!), as LibreOffice
// saves them in .xlsx and .xls and as openpyxl writes them: neither road of the assistant takes an
// error for a code or a description. Each such row is left out and listed naming the field and the
// error, and so is openpyxl's code formula that keeps no value; the row without errors is compared.
TEST_F(LecturaMontosTest, AnErrorValueInACodeBarCodeOrDescriptionLeavesItsRowOutOnBothRoads)
{
    const std::vector<std::pair<const char*, const char*>> rechazadas = {
        {"Codigo no disponible", "el código tiene el error #N/A de la planilla"},
        {"Otro codigo no disponible", "el código tiene el error #N/A de la planilla"},
        {"Codigo de fila borrada", "el código tiene el error #REF! de la planilla"},
        {"E-004", "la descripción tiene el error #N/A de la planilla"},
        {"E-005", "la descripción tiene el error #DIV/0! de la planilla"},
        {"E-006 Barra no disponible", "el código de barras tiene el error #N/A de la planilla"},
    };
    std::vector<std::pair<const char*, const char*>> conFormula = rechazadas;
    conFormula.push_back({"Codigo de formula",
                          "la planilla no guarda el valor de la fórmula del código (ábrala y guárdela "
                          "con Excel o LibreOffice)"});
    const struct {
        const char* carpeta;
        const char* archivo;
        const std::vector<std::pair<const char*, const char*>>& rechazadas;
    } casos[] = {
        {"xlsx_errores_codigo_lo", "lista.xlsx", rechazadas},
        {"xls_errores_codigo_lo", "lista.xls", rechazadas},
        {"xlsx_errores_codigo_openpyxl", "lista.xlsx", conFormula},
    };
    for (const auto& caso : casos) {
        const QString nombre = QString::fromLatin1(caso.carpeta);
        const QString ruta = carpeta.filePath(nombre + QLatin1Char('-') + QLatin1String(caso.archivo));
        ASSERT_TRUE(QFile::copy(QStringLiteral(CORVINA_SOURCE_TEST_DATA "/escritores/%1/%2")
                                    .arg(nombre, QLatin1String(caso.archivo)),
                                ruta));
        lista(nombre, ruta,
              QStringLiteral("[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as "
                             "ART_PRECIOPROV, [EAN] as ART_CODIGODEBARRA"));
        for (const bool configuracion : {true, false}) {
            SCOPED_TRACE(nombre.toStdString() + (configuracion ? " configuracion" : " titulos"));
            AsistenteImportarPrecios a;
            auto grabador = std::make_shared<ComparadorGrabador>();
            a.comparador = grabador;
            a.mCuentaProveedor = QStringLiteral("211001");
            a.txtLista = nombre;
            ASSERT_TRUE(configuracion ? a.LeerConConfiguracion(ruta) : a.LeerPorTitulos(ruta))
                << a.lblEstado.toStdString();
            ASSERT_EQ(grabador->filas.size(), 1u);
            EXPECT_EQ(grabador->filas[0].codigo, QStringLiteral("E-007"));
            EXPECT_EQ(grabador->filas[0].descripcion, QStringLiteral("Sin errores"));
            EXPECT_EQ(grabador->filas[0].barra, QStringLiteral("7790000000079"));
            EXPECT_EQ(grabador->filas[0].precio.toString(), QStringLiteral("16.5"));
            ASSERT_EQ(a.mFilasRechazadas.size(), static_cast<qsizetype>(caso.rechazadas.size()))
                << a.mFilasRechazadas.join(u'\n').toStdString();
            for (std::size_t i = 0; i < caso.rechazadas.size(); ++i) {
                const QString& linea = a.mFilasRechazadas.at(static_cast<qsizetype>(i));
                EXPECT_TRUE(
                    linea.contains(QString::fromUtf8(caso.rechazadas[i].first) + QLatin1String(" (precio ")))
                    << linea.toStdString();
                EXPECT_TRUE(
                    linea.endsWith(QStringLiteral("): ") + QString::fromUtf8(caso.rechazadas[i].second)))
                    << linea.toStdString();
            }
        }
    }
}

// xlwt's formulas keep no result, also where every one of them could give a text (a price
// IF(C2>0,C2*2,""), a code "XL-002"&"", a description of an IF): neither road of the assistant takes
// one for an empty price, code or description. Each such row is left out saying the workbook keeps
// no value of its formula; the rows of constants are compared (by its headings the assistant takes
// the cost column for the price).
TEST_F(LecturaMontosTest, FormulasOfAWorkbookThatKeepsNoResultsLeaveTheirRowsOutOnBothRoads)
{
    const QString ruta = carpeta.filePath(QStringLiteral("xlwt.xls"));
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(CORVINA_SOURCE_TEST_DATA "/escritores/xls_formulas_texto_xlwt/lista.xls"), ruta));
    lista(QStringLiteral("Xlwt"), ruta,
          QStringLiteral(
              "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV"));
    const QString sinValor = QStringLiteral(
        ": la planilla no guarda el valor de la fórmula %1 (ábrala y guárdela con Excel o LibreOffice)");
    const QString codigo =
        QStringLiteral("Codigo de formula (precio %1)") + sinValor.arg(QStringLiteral("del código"));
    const QString descripcion =
        QStringLiteral("XL-003 (precio %1)") + sinValor.arg(QStringLiteral("de la descripción"));
    const struct {
        bool configuracion;
        QStringList leidos;
        QStringList rechazadas;
    } caminos[] = {
        {true,
         {QStringLiteral("XL-004 10")},
         {QStringLiteral("XL-001 Precio de formula (precio )") + sinValor.arg(QStringLiteral("del precio")),
          codigo.arg(QString()), descripcion.arg(14)}},
        {false,
         {QStringLiteral("XL-001 100"), QStringLiteral("XL-004 5")},
         {codigo.arg(QStringLiteral("10,5")), descripcion.arg(7)}},
    };
    for (const auto& camino : caminos) {
        SCOPED_TRACE(camino.configuracion ? "configuracion" : "titulos");
        AsistenteImportarPrecios a;
        auto grabador = std::make_shared<ComparadorGrabador>();
        a.comparador = grabador;
        a.mCuentaProveedor = QStringLiteral("211001");
        a.txtLista = QStringLiteral("Xlwt");
        ASSERT_TRUE(camino.configuracion ? a.LeerConConfiguracion(ruta) : a.LeerPorTitulos(ruta))
            << a.lblEstado.toStdString();
        QStringList leidos;
        for (const FilaRecibida& f : grabador->filas)
            leidos << f.codigo + u' ' + f.precio.toString();
        EXPECT_EQ(leidos, camino.leidos);
        EXPECT_EQ(a.mFilasRechazadas, camino.rechazadas);
    }
}

} // namespace
} // namespace corvina::test

namespace corvina::test {
namespace {

// The list's statement computes alike on the run and on the assistant's configuration road (which
// reads with it): a SELECT in FROM that rewrites the price as text, CASE with an operand, IIf's
// branch not taken and Val, each cell as its supplier meant it or refused by both.
TEST_F(LecturaMontosTest, TheListsStatementComputesAlikeOnTheRunAndTheConfigurationRoad)
{
    const struct {
        const char* nombre;
        const char* precio; // the price's expression, over the columns C, D and P of the SELECT in FROM
        std::vector<Celda> celdas;
    } formas[] = {
        {"Subconsulta",
         "P*2",
         {{QStringLiteral("1.234,50"), "2469"},
          {QStringLiteral("12,5"), "25"},
          {QStringLiteral("consultar"), nullptr},
          {7.5, "15"}}},
        {"Caso",
         "CASE P WHEN 80 THEN P*2 WHEN 12.5 THEN P*3 ELSE P END",
         {{QStringLiteral("80"), "160"}, {12.5, "37.5"}, {QStringLiteral("7"), "7"}}},
        {"Rama",
         "IIf(Right(C, 1) = '1', P*2, 5)",
         {{QStringLiteral("10"), "20"}, {QStringLiteral("consultar"), "5"}}},
        {"Val",
         "Val(P)",
         {{QStringLiteral("21%"), "21"},
          {QStringLiteral("12.5abc"), "12.5"},
          {QStringLiteral("abc"), nullptr}}},
    };
    for (const auto& forma : formas) {
        const QString nombre = QString::fromUtf8(forma.nombre);
        SCOPED_TRACE(nombre.toStdString());
        const QString ruta = libro(nombre, forma.celdas);
        base.exec(
            QStringLiteral("UPDATE V_TA_TREVALO SET Sentencia = %1 WHERE Proveedor = %2")
                .arg(texto(QStringLiteral("Select C as ART_CODIGOPROV, D as ART_DESCRIPCION, %1 as "
                                          "ART_PRECIOPROV from (Select [CODIGO] as C, [DESCRIPCION] as D, "
                                          "Mid([PRECIO], 1) as P from [Hoja1$])")
                               .arg(QString::fromUtf8(forma.precio))),
                     texto(nombre)));
        const auto corrida = porLaCorrida(nombre, forma.celdas.size());
        const auto configuracion = porElAsistente(nombre, ruta, true, forma.celdas.size());
        for (std::size_t i = 0; i < forma.celdas.size(); ++i) {
            const QString codigo = QStringLiteral("%1-%2").arg(nombre).arg(i + 1);
            const QString esperado =
                forma.celdas[i].valor ? QString::fromUtf8(forma.celdas[i].valor) : QString();
            SCOPED_TRACE(forma.celdas[i].precio.toString().toStdString());
            EXPECT_EQ(corrida.at(codigo), esperado);
            EXPECT_EQ(configuracion.at(codigo), esperado);
        }
    }
}

} // namespace
} // namespace corvina::test

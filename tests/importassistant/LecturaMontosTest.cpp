// One table of a supplier's price cells read by the run and by both roads of the import assistant
// (the list's statement, and the sheet's headers): each cell reads alike on the three, a number
// cell as its number and a text with its column's decimal mark, or is refused by the three.

#include "ComparadorGrabador.h"

#include "common/ConfiguracionFixture.h"
#include "importassistant/AsistenteImportarPrecios.h"
#include "support/RecordingDesktopOpener.h"
#include "sync/run/CorridaPrueba.h"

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
    // "<nombre> n" (or coded as `codigos` gives, a double as a number cell), and the list that reads it.
    QString libro(const QString& nombre, const std::vector<Celda>& celdas,
                  const std::vector<QVariant>& codigos = {})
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
        }
        EXPECT_EQ(workbook_close(libro), LXW_NO_ERROR);
        base.exec(
            QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Tabla, "
                           "Hoja, SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, "
                           "CamposClave, PreProcesoGeneraArchivo) VALUES (%1, %2, %3, '211001', %4, "
                           "'Hoja1$', 0, 0, 1, 1, 0, '', 0)")
                .arg(texto(nombre),
                     texto(QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=%1;Extended "
                                          "Properties='Excel 12.0 Xml;HDR=Yes;IMEX=1;MaxScanRows=0';")
                               .arg(ruta)),
                     texto(QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as "
                                          "ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV from [Hoja1$]")),
                     texto(ruta)));
        return ruta;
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

// A code of more digits than 15, as a number cell or a text, reaches the run and both roads of the
// assistant whole and without an exponent.
TEST_F(LecturaMontosTest, TheRunAndBothRoadsOfTheAssistantReadALongCodeWhole)
{
    const std::vector<QVariant> codigos = {1234567890123456.0, 9007199254740992.0,
                                           QStringLiteral("9007199254740993")};
    const std::vector<Celda> precios = {
        {QStringLiteral("10"), "10"}, {QStringLiteral("20"), "20"}, {QStringLiteral("30"), "30"}};
    const QString ruta = libro(QStringLiteral("Largos"), precios, codigos);
    correrLista(QStringLiteral("Largos"), carpeta.filePath(QStringLiteral("reportes")));
    const QStringList esperados = {QStringLiteral("1234567890123456"), QStringLiteral("9007199254740992"),
                                   QStringLiteral("9007199254740993")};
    for (qsizetype i = 0; i < esperados.size(); ++i)
        EXPECT_EQ(
            leer(QStringLiteral("SELECT ltrim(CODIGOARTPROVEEDOR) FROM V_MA_ARTICULOS WHERE DESCRIPCION = "
                                "'Largos %1'")
                     .arg(i + 1)),
            esperados[i]);
    for (const bool configuracion : {true, false}) {
        SCOPED_TRACE(configuracion ? "configuracion" : "titulos");
        AsistenteImportarPrecios a;
        auto grabador = std::make_shared<ComparadorGrabador>();
        a.comparador = grabador;
        a.mCuentaProveedor = QStringLiteral("211001");
        a.txtLista = QStringLiteral("Largos");
        ASSERT_TRUE(configuracion ? a.LeerConConfiguracion(ruta) : a.LeerPorTitulos(ruta));
        QStringList leidos;
        for (const FilaRecibida& f : grabador->filas)
            leidos << f.codigo;
        EXPECT_EQ(leidos, esperados);
    }
}

} // namespace
} // namespace corvina::test

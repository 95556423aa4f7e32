// The unattended road with the real synchronization run behind it.

#include "unattended/EntornoDesatendido.h"

#include "unattended/EjecutorCorrida.h"
#include "unattended/EjecutorSincronizacion.h"
#include "unattended/SincronizacionDesatendida.h"

#include "platform/koranet/KoraUtil.h"
#include "platform/system/DesktopOpener.h"
#include "support/TextosNumero.h"

#include <string_view>

namespace corvina::test {
namespace {

class Abridor : public DesktopOpener {
public:
    bool open(const QString& ruta) override
    {
        abiertos << ruta;
        return true;
    }
    QStringList abiertos;
};

class CorridaDesatendidaTest : public EntornoDesatendido {
protected:
    void SetUp() override
    {
        EntornoDesatendido::SetUp();
        m_dialogos = setDialogs(makeDialogosDesatendidos());
        m_ejecutor = setEjecutorSincronizacion(std::make_shared<EjecutorCorrida>());
        m_abridor = setDesktopOpener(abridor);
    }
    void TearDown() override
    {
        setDesktopOpener(m_abridor);
        setEjecutorSincronizacion(m_ejecutor);
        setDialogs(m_dialogos);
        EntornoDesatendido::TearDown();
    }

    // A csv list of the given rows (code, description, price) under the name "Lista A".
    void listaCsv(const QByteArray& filas)
    {
        const QString origen =
            escribir(enDatos(QStringLiteral("fuentes/precios.csv")), "CODIGO;DESCRIPCION;PRECIO\r\n" + filas);
        base.exec(
            QStringLiteral(
                "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, Tabla, Hoja, SoloAlta, "
                "SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, CamposClave, "
                "PreProcesoGeneraArchivo) VALUES ('Lista A', %1, %2, %3, 'Hoja1$', 0, 0, 0, 0, 0, '', 0)")
                .arg(texto(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Extended "
                                          "Properties=\"text;HDR=Yes;FMT=Delimited;CharacterSet=ANSI\"")
                               .arg(QFileInfo(origen).absolutePath())),
                     texto(QStringLiteral(
                         "Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, "
                         "[PRECIO] as ART_PRECIOPROV from [precios.csv]")),
                     texto(origen)));
    }

    // A list of two rows, one of them with a price that is no number.
    void listaConFilaRechazada() { listaCsv("N-1;Nuevo;5\r\nN-2;Malo;consultar\r\n"); }

    QString costo(const QString& codigoProv)
    {
        return leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR = %1")
                        .arg(texto(FmtCodigo(codigoProv, 25))));
    }

    std::shared_ptr<Abridor> abridor = std::make_shared<Abridor>();

private:
    std::shared_ptr<Dialogs> m_dialogos;
    std::shared_ptr<EjecutorSincronizacion> m_ejecutor;
    std::shared_ptr<DesktopOpener> m_abridor;
};

TEST_F(CorridaDesatendidaTest, ReportOfRejectedRowsGoesToTheLogAndIsNeverOpened)
{
    listaConFilaRechazada();
    EXPECT_EQ(SincronizarListaSilenciosa(QStringLiteral("Lista A")), SalidaDesatendida::Correcta);
    const QStringList lineas = lineasLog();
    const QString reporte = enDatos(QStringLiteral("reportes/Lista A.TXT"));
    EXPECT_TRUE(
        lineas.contains(QStringLiteral("Reporte de la lista: Filas rechazadas de 'Lista A': ") + reporte))
        << lineas.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFile::exists(reporte));
    EXPECT_TRUE(abridor->abiertos.isEmpty());
}

// A price cell with a separator out of place ("1.5.2024", a date typed in the price column) is no
// price: its row is rejected with a report line naming the value; the good rows are written. The
// column shows both marks ("1.234,50" and "12.5"): it is read with its ";" file's own ",", and the
// cells that are numbers only with "." are rejected too, as a column never has two readings; their
// lines say so. The log says what the run noticed: the rejections grouped by cause, counted.
TEST_F(CorridaDesatendidaTest, PriceCellsWithSeparatorsOutOfPlaceRejectTheirRowsAndTheRestIsWritten)
{
    QByteArray filas;
    int n = 0, malas = 0;
    for (const TextoNumero& c : kTextosNumero) {
        if (c.texto[0] == '-')
            continue; // a negative price is another rule's matter
        ++n;
        malas += c.valor ? 0 : 1;
        filas += QStringLiteral("T-%1;Fila %1;%2\r\n").arg(n).arg(QString::fromUtf8(c.texto)).toLatin1();
    }
    listaCsv(filas);
    EXPECT_EQ(SincronizarListaSilenciosa(QStringLiteral("Lista A")), SalidaDesatendida::Correcta);

    QFile reporte(enDatos(QStringLiteral("reportes/Lista A.TXT")));
    ASSERT_TRUE(reporte.open(QIODevice::ReadOnly));
    const QString lineas = QString::fromLatin1(reporte.readAll());
    n = 0;
    for (const TextoNumero& c : kTextosNumero) {
        if (c.texto[0] == '-')
            continue;
        const QString codigo = QStringLiteral("T-%1").arg(++n);
        SCOPED_TRACE(std::string(c.texto) + " " + codigo.toStdString());
        const std::string_view texto(c.texto);
        const bool conPunto = texto == "1,234.50" || texto == "1,234,567" || texto == "12.5";
        const QString linea =
            QStringLiteral("\tFila %1\tPrecio no numerico: %2%3\r")
                .arg(n)
                .arg(QString::fromUtf8(c.texto),
                     conPunto ? QStringLiteral(" (la columna se lee con \",\" como separador "
                                               "decimal)")
                              : QString());
        if (c.valor && !conPunto) {
            // The column's decimal mark is ",": there "1.234" groups thousands.
            EXPECT_EQ(costo(codigo),
                      texto == "1.234" ? QStringLiteral("1234") : QString::fromLatin1(c.valor));
            EXPECT_FALSE(lineas.contains(linea));
        } else {
            EXPECT_TRUE(costo(codigo).isEmpty()) << "no article for a row without a price";
            EXPECT_TRUE(lineas.contains(linea)) << lineas.toStdString();
        }
    }
    const QStringList log = lineasLog();
    const qsizetype cuentas =
        log.indexOf(QStringLiteral("Lista 'Lista A': altas %1, actualizados 0, sin cambios 0, errores %2")
                        .arg(n - malas - 3) // the cells written with "." decimals
                        .arg(malas + 3));
    ASSERT_GE(cuentas, 0) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(
        log.mid(cuentas + 1, 2),
        (QStringList{QStringLiteral("Lista 'Lista A': %1 filas rechazadas: Precio no numerico (1.5.2024, "
                                    "1,5,5, 1.2.3,4...)")
                         .arg(malas),
                     QStringLiteral("Lista 'Lista A': 3 filas rechazadas: Precio no numerico (1,234.50, "
                                    "1,234,567, 12.5; la columna se lee con \",\" como separador decimal)")}))
        << log.join(QLatin1Char('\n')).toStdString();
}

// The reports folder cannot be created (a file has its name): the log names no report, and says
// that none was written.
TEST_F(CorridaDesatendidaTest, ALogNamesNoReportThatCouldNotBeWritten)
{
    escribir(enDatos(QStringLiteral("reportes")), "no es una carpeta");
    listaConFilaRechazada();
    SincronizarListaSilenciosa(QStringLiteral("Lista A"));
    const QStringList lineas = lineasLog();
    EXPECT_TRUE(
        lineas.filter(QStringLiteral("Lista A.TXT")).filter(QStringLiteral("Filas rechazadas")).isEmpty())
        << lineas.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lineas.contains(QStringLiteral("Reporte de la lista: Filas rechazadas de 'Lista A': 1; no se "
                                               "pudo escribir su reporte.")))
        << lineas.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace corvina::test

// The unattended run of a list pointed at a hand-made .xls: a damaged or lying workbook ends the
// run with code 12 and a log line that says what is wrong with the file, having written nothing; a
// workbook whose data is whole (a last row past its declared area, a small stream kept without a
// mini FAT, a "Book" stream beside "Workbook", empty dimensions, dates past 9999) is synchronized
// whole. The workbook is read once by the reader process, and no file
// takes the program, or the reader process, past 300 MB.
#include "unattended/EntornoDesatendido.h"

#include "unattended/EjecutorCorrida.h"
#include "unattended/HashArchivo.h"
#include "unattended/SincronizacionDesatendida.h"

#include "platform/system/DesktopOpener.h"
#include "support/RecordingDesktopOpener.h"
#include "support/XlsReaderStandIn.h"
#include "support/XlsWorkbook.h"

#include <sys/resource.h>

namespace corvina::test {
namespace {

class PlanillasDanadasTest : public EntornoDesatendido {
protected:
    void SetUp() override
    {
        EntornoDesatendido::SetUp();
        m_dialogosAnteriores = setDialogs(makeDialogosDesatendidos());
        m_ejecutorAnterior = setEjecutorSincronizacion(std::make_shared<EjecutorCorrida>());
        gUsuarioSistema = QStringLiteral("ANA");
        QDir().mkpath(enDatos(QStringLiteral("origen")));
        listaDeArchivo(QStringLiteral("Lista X"),
                       QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Extended "
                                      "Properties='Excel 8.0;HDR=Yes';")
                           .arg(origen()),
                       QStringLiteral("Hoja1$"), origen());
    }
    void TearDown() override
    {
        setEjecutorSincronizacion(m_ejecutorAnterior);
        setDialogs(m_dialogosAnteriores);
        gUsuarioSistema.clear();
        EntornoDesatendido::TearDown();
    }

    QString origen() const { return enDatos(QStringLiteral("origen/lista.xls")); }
    int correr() { return SincronizarListaSilenciosa(QStringLiteral("Lista X")); }
    int articulos(const QString& prefijo)
    {
        return base.count(QStringLiteral("V_MA_ARTICULOS"),
                          QStringLiteral("CODIGOARTPROVEEDOR LIKE '%1-%'").arg(prefijo));
    }
    QString hash()
    {
        return leer(
            QStringLiteral("SELECT UltimoHashProcesado FROM V_TA_TREVALO WHERE Proveedor = 'Lista X'"));
    }

private:
    std::shared_ptr<Dialogs> m_dialogosAnteriores;
    std::shared_ptr<EjecutorSincronizacion> m_ejecutorAnterior;
    RecordingDesktopOpener m_escritorio; // opens nothing
};

std::vector<xls::Sheet> lista(int filas, const QString& prefijo = QStringLiteral("P"))
{
    return {xls::priceList(QStringLiteral("Hoja1"), filas, prefijo)};
}

TEST_F(PlanillasDanadasTest, ADamagedOrLyingWorkbookEndsTheRunWithItsCauseAndAWholeOneIsSynchronized)
{
    // Counts the reader process's reads of each run.
    const XlsReaderStandIn contado(XlsReaderStandIn::real());
    auto con = [](auto cambio) {
        xls::Container c;
        cambio(c);
        return c;
    };
    const QByteArray listaLarga = xls::workbookStream(lista(2000));
    xls::Sheet sinDimensiones = lista(20).front();
    sinDimensiones.dimensions = xls::Sheet::None;
    xls::Sheet dimensionesVacias = lista(20, QStringLiteral("D")).front();
    dimensionesVacias.dimensions = xls::Sheet::Empty;
    xls::Sheet filaDeMas = lista(50, QStringLiteral("M")).front();
    filaDeMas.dimensions = xls::Sheet::OneRowShort;
    xls::Sheet fechas = lista(20, QStringLiteral("F")).front();
    fechas.cells.push_back(xls::text(0, 3, QStringLiteral("ALTA")));
    for (int fila = 1; fila <= 20; ++fila)
        fechas.cells.push_back(xls::date(fila, 3, 2147483647.0));
    std::sort(fechas.cells.begin(), fechas.cells.end(), [](const xls::Cell& a, const xls::Cell& b) {
        return std::pair(a.row, a.column) < std::pair(b.row, b.column);
    });

    const struct {
        const char* nombre;
        QByteArray archivo;
        int salida;
        const char* enLog; // (for a whole one: the prefix of its codes)
        int filas = 0;
    } casos[] = {
        {"cadena cortada", xls::compoundFile(listaLarga, con([](auto& c) { c.chainSectors = 3; })),
         SalidaDesatendida::SincronizacionFallida,
         "la cadena de sectores del libro termina antes de su tamano declarado"},
        {"cadena ciclica", xls::compoundFile(listaLarga, con([](auto& c) { c.chainLoops = true; })),
         SalidaDesatendida::SincronizacionFallida, "la cadena de sectores del libro vuelve sobre si misma"},
        {"flujo mas corto que sus registros",
         xls::compoundFile(listaLarga, con([&](auto& c) {
                               // (Past the globals, whose shared texts take the first half.)
                               c.declaredSize = listaLarga.size() * 3 / 4;
                               c.chainSectors = int((listaLarga.size() * 3 / 4 + 511) / 512);
                           })),
         SalidaDesatendida::SincronizacionFallida, "el libro termina antes del fin de la hoja Hoja1"},
        {"sectores pequenos de 128 bytes",
         xls::workbookFile(lista(20), con([](auto& c) { c.miniShift = 7; })),
         SalidaDesatendida::SincronizacionFallida, "el tamano de sus sectores pequenos no es valido"},
        {"raiz de otro tipo", xls::workbookFile(lista(20), con([](auto& c) { c.rootType = 1; })),
         SalidaDesatendida::SincronizacionFallida, "su directorio no empieza por la entrada raiz"},
        {"sin dimensiones, celdas lejanas",
         xls::workbookFile({sinDimensiones, xls::farCells(QStringLiteral("S2"), xls::Sheet::None),
                            xls::farCells(QStringLiteral("S3"), xls::Sheet::None),
                            xls::farCells(QStringLiteral("S4"), xls::Sheet::None)}),
         SalidaDesatendida::SincronizacionFallida, "la hoja S4 ocupa 65536 filas por 256 columnas"},
        {"nombre de directorio largo", xls::workbookFile(lista(20), con([](auto& c) { c.longName = 28672; })),
         SalidaDesatendida::SincronizacionFallida,
         "una entrada de su directorio dice tener un nombre de 28672 bytes"},
        {"una fila despues de su area", xls::workbookFile({filaDeMas}), SalidaDesatendida::Correcta, "M", 50},
        // Sound workbooks that were once refused: a "Book" stream of far cells before "Workbook"
        // (the workbook is its "Workbook" stream), dimensions of length 0, dates past 9999-12-31
        // (numbers, as Excel keeps them).
        {"Book antes de Workbook",
         xls::workbookFile(lista(20, QStringLiteral("W")), con([](auto& c) {
                               c.bookBefore = xls::workbookStream(
                                   {xls::priceList(QStringLiteral("Hoja1"), 2),
                                    xls::farCells(QStringLiteral("S2"), xls::Sheet::Exact),
                                    xls::farCells(QStringLiteral("S3"), xls::Sheet::Exact),
                                    xls::farCells(QStringLiteral("S4"), xls::Sheet::Exact)});
                           })),
         SalidaDesatendida::Correcta, "W", 20},
        {"dimensiones de largo 0", xls::workbookFile({dimensionesVacias}), SalidaDesatendida::Correcta, "D",
         20},
        {"fechas posteriores a 9999", xls::workbookFile({fechas}), SalidaDesatendida::Correcta, "F", 20},
        {"flujo pequeno sin FAT pequena",
         xls::compoundFile(xls::workbookStream(lista(3, QStringLiteral("C"))),
                           con([](auto& c) { c.padTo4096 = false; })),
         SalidaDesatendida::Correcta, "C", 3},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const int lecturasAntes = contado.readings();
        escribir(origen(), caso.archivo);
        const qsizetype antes = lineasLog().size();
        EXPECT_EQ(correr(), caso.salida);
        const QString lineas = lineasLog().mid(antes).join(QLatin1Char('\n'));
        const int lecturasDelLector = contado.readings() - lecturasAntes;
        if (caso.salida == SalidaDesatendida::Correcta) {
            EXPECT_EQ(articulos(QString::fromLatin1(caso.enLog)), caso.filas) << lineas.toStdString();
            EXPECT_EQ(hash(), HashArchivo(origen()));
            EXPECT_EQ(lecturasDelLector, 1);
        } else {
            EXPECT_TRUE(lineas.contains(QStringLiteral("No se puede leer la planilla lista.xls: ")) &&
                        lineas.contains(QString::fromUtf8(caso.enLog)))
                << lineas.toStdString();
            EXPECT_FALSE(lineas.contains(QLatin1String("memoria"))) << lineas.toStdString();
            EXPECT_EQ(base.count(QStringLiteral("MV_TRANSMISIONES")), 0);
            EXPECT_EQ(hash(), QString());
            // Refused by the program's own check: the reader process never saw the file.
            EXPECT_EQ(lecturasDelLector, 0);
        }
    }

    // Neither this process nor any reader process it started went past 300 MB.
    rusage propio{}, hijos{};
    getrusage(RUSAGE_SELF, &propio);
    getrusage(RUSAGE_CHILDREN, &hijos);
    EXPECT_LT(propio.ru_maxrss, 300 * 1024);
    EXPECT_LT(hijos.ru_maxrss, 300 * 1024);
}

} // namespace
} // namespace corvina::test

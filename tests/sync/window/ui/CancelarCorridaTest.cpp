// The run's banner "Cancelar", pressed through the window system while the run writes: the run
// stops between two rows, the list it stopped keeps what it applied and shows as still to
// synchronize (not with the mark of a list that ended), and the window says which list stopped.

#include "common/Dll_Display.h"
#include "common/ui/Lbf_CtrlDisplay.h"
#include "common/ui/TemaCaptura.h"
#include "data/DB_Dll.h"
#include "support/RecordingDesktopOpener.h"
#include "sync/window/ListasVentana.h"
#include "sync/window/ui/FrmSincronizar.h"
#include "sync/window/ui/VentanaAbierta.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace corvina::test {
namespace {

class CancelarCorridaTest : public VentanaAbiertaTest {
protected:
    static constexpr int kFilasAlfa = 120;
    static constexpr int kFilasBeta = 3000;

    void SetUp() override
    {
        VentanaAbiertaTest::SetUp();
        instalarCartelQt();
        listaCsv(QStringLiteral("Alfa"), QStringLiteral("A"), kFilasAlfa);
        listaCsv(QStringLiteral("Beta"), QStringLiteral("B"), kFilasBeta);
        abrir();
        for (const char* nombre : {"Alfa", "Beta"}) {
            QTreeWidgetItem* item = fila(QString::fromLatin1(nombre));
            ASSERT_NE(item, nullptr) << nombre;
            item->setCheckState(0, Qt::Checked);
        }
    }
    void TearDown() override
    {
        ventana.reset();
        setFabricaVistaCartel(nullptr);
        VentanaAbiertaTest::TearDown();
    }

    // A csv list of `filas` new articles "<prefijo>-1".. written long ago, so that a list that
    // ends is shown up to date.
    void listaCsv(const QString& nombre, const QString& prefijo, int filas)
    {
        const QString archivo = carpetaDatos.filePath(nombre + QStringLiteral(".csv"));
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("CODIGO;DESCRIPCION;PRECIO\r\n");
        for (int i = 1; i <= filas; ++i)
            f.write(
                QStringLiteral("%1-%2;Articulo %1 %2;%3\r\n").arg(prefijo).arg(i).arg(10 + i % 90).toUtf8());
        ASSERT_TRUE(f.flush());
        ASSERT_TRUE(
            f.setFileTime(QDateTime(QDate(2024, 1, 2), QTime(10, 0)), QFileDevice::FileModificationTime));
        f.close();
        base.exec(
            QStringLiteral(
                "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, "
                "Hoja, SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, "
                "CamposClave, PreProcesoGeneraArchivo) VALUES ('%1', 'Provider=Microsoft.Jet.OLEDB.4.0;Data "
                "Source=\"%2\";Extended Properties=\"text;HDR=Yes;FMT=Delimited\"', 'Select [CODIGO] as "
                "ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV from "
                "[%1.csv]', NULL, '  10', '%3', '%1.csv', 0, 0, 1, 0, 0, '', 0)")
                .arg(nombre, carpetaDatos.path(), archivo));
    }

    // The articles of a list's rows, as the run's own connection sees them (its stretch included).
    static long articulos(const QString& prefijo)
    {
        ado::Recordset rs;
        gDB().gCnn.errors().clear();
        rs.open(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE DESCRIPCION LIKE 'Articulo %1 %'")
                    .arg(prefijo),
                gDB().gCnn);
        return rs.isOpen() && !rs.eof() ? static_cast<long>(rs.value(0).toInt64()) : -1;
    }

    // A click that goes through the window system, as the mouse's does.
    static void clic(QWidget* control)
    {
        QWidget* superior = control->window();
        QTest::mouseClick(superior->windowHandle(), Qt::LeftButton, Qt::KeyboardModifiers(),
                          control->mapTo(superior, control->rect().center()));
    }

    RecordingDesktopOpener abridor; // opens no report
};

TEST_F(CancelarCorridaTest, OnePressStopsTheRunBetweenTwoRowsAndTheStoppedListShowsAsStillToSynchronize)
{
    // Once the second list has written some of its rows, the banner's "Cancelar" is pressed from
    // within the events the run lets in, and what the second list had written by then is noted.
    long escritosAlPulsar = -1;
    QTimer prueba;
    prueba.setInterval(5);
    QObject::connect(&prueba, &QTimer::timeout, [&] {
        auto* cartel = dynamic_cast<Lbf_CtrlDisplay*>(gCartel().vista());
        if (escritosAlPulsar >= 0 || !cartel || cartel->LblCtrol[0]->text() != QLatin1String("Beta"))
            return;
        const long escritos = articulos(QStringLiteral("B"));
        if (escritos < 500)
            return;
        escritosAlPulsar = escritos;
        clic(cartel->CmdDisplayCancelar);
    });
    prueba.start();
    clic(ventana->CmdIniciar);
    prueba.stop();

    ASSERT_GE(escritosAlPulsar, 500) << "the press never came";
    // The first list ended whole before the press; of the second, the rows written when it came,
    // and at most the one under way then, which ends as a whole row.
    EXPECT_EQ(articulos(QStringLiteral("A")), kFilasAlfa);
    const long escritos = articulos(QStringLiteral("B"));
    EXPECT_GE(escritos, escritosAlPulsar);
    EXPECT_LE(escritos, escritosAlPulsar + 1) << "rows were written after the press";
    EXPECT_EQ(gCartel().vista(), nullptr) << "the banner stayed up";

    // The first list is stamped and shown up to date; the second keeps no stamp of this run and
    // shows as still to synchronize.
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TREVALO"),
                         QStringLiteral("Proveedor = 'Alfa' AND FHACTUALIZACION IS NOT NULL AND Altas = %1")
                             .arg(kFilasAlfa)),
              1);
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TREVALO"),
                         QStringLiteral("Proveedor = 'Beta' AND FHACTUALIZACION IS NULL")),
              1);
    ASSERT_NE(fila(QStringLiteral("Alfa")), nullptr);
    ASSERT_NE(fila(QStringLiteral("Beta")), nullptr);
    EXPECT_EQ(fila(QStringLiteral("Alfa"))->data(0, Qt::UserRole).toInt(), sync::IconoAlDia);
    EXPECT_EQ(fila(QStringLiteral("Beta"))->data(0, Qt::UserRole).toInt(), sync::IconoPendiente);
    EXPECT_TRUE(fila(QStringLiteral("Beta"))->text(2).isEmpty())
        << fila(QStringLiteral("Beta"))->text(2).toStdString();
    // The window says that the run was cancelled, what it applied, and which list stopped.
    const QString contadores = ventana->lblContadores->text();
    EXPECT_TRUE(contadores.startsWith(QStringLiteral("Leidos: %1   Altas: %1 ").arg(kFilasAlfa + escritos)))
        << contadores.toStdString();
    EXPECT_TRUE(
        contadores.contains(QStringLiteral("(cancelada)\n'Beta' se detuvo tras %1 filas y no queda como "
                                           "sincronizada: vuelva a sincronizarla para aplicar el resto.")
                                .arg(escritos)))
        << contadores.toStdString();
    GuardarCaptura(*ventana, QStringLiteral("corrida_cancelada"));
}

} // namespace
} // namespace corvina::test

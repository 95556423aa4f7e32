// "Sincronizar" while another program holds the database's write lock: the wait shows in the busy
// banner at once, the window takes no click but the banner's, "Cancelar" ends the run with nothing
// half-written, and a lock that goes lets the run go on.

#include "common/Dll_Display.h"
#include "common/ui/EsperaBloqueoQt.h"
#include "common/ui/Lbf_CtrlDisplay.h"
#include "common/ui/TemaCaptura.h"
#include "data/DB_Dll.h"
#include "platform/ado/Connection.h"
#include "support/RecordingDesktopOpener.h"
#include "sync/run/Sincronizacion.h"
#include "sync/window/ui/FrmSincronizar.h"
#include "sync/window/ui/VentanaAbierta.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

namespace corvina::test {
namespace {

// Counts the presses that reach a widget, and the times it was raised.
class ContarPulsaciones : public QObject {
public:
    int pulsaciones = 0;
    int alzadas = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress)
            ++pulsaciones;
        if (e->type() == QEvent::ZOrderChange)
            ++alzadas;
        return false;
    }
};

class BaseBloqueadaTest : public VentanaAbiertaTest {
protected:
    static constexpr int kFilas = 120;

    void SetUp() override
    {
        VentanaAbiertaTest::SetUp();
        instalarCartelQt();
        archivo = carpetaDatos.filePath(QStringLiteral("precios.csv"));
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("CODIGO;DESCRIPCION;PRECIO\r\n");
        for (int i = 1; i <= kFilas; ++i)
            f.write(QStringLiteral("P-%1;Articulo %1;%2\r\n")
                        .arg(i, 3, 10, QLatin1Char('0'))
                        .arg(10 + i)
                        .toUtf8());
        f.close();
        base.exec(
            QStringLiteral(
                "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, Hoja, "
                "SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, CamposClave, "
                "PreProcesoGeneraArchivo) VALUES ('Texto', 'Provider=Microsoft.Jet.OLEDB.4.0;Data "
                "Source=\"%1\";Extended Properties=\"text;HDR=Yes;FMT=Delimited\"', 'Select [CODIGO] as "
                "ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV from "
                "[precios.csv]', NULL, '  10', '%2', 'precios.csv', 0, 0, 1, 0, 0, '', 0)")
                .arg(carpetaDatos.path(), archivo));
        ASSERT_TRUE(otro.open(base.connectionString()));
        abrir();
        elegir();
        ventana->chkAltas->installEventFilter(&contar);
    }
    // The list ticked and chosen, as a run leaves none.
    void elegir(const QString& archivoPanel = QString())
    {
        QTreeWidgetItem* item = fila(QStringLiteral("Texto"));
        ASSERT_NE(item, nullptr);
        item->setCheckState(0, Qt::Checked);
        ventana->LvwDiario->setCurrentItem(item);
        ventana->LvwDiario_ItemClick(item);
        ventana->chkAltas->setChecked(false);
        if (!archivoPanel.isEmpty())
            ventana->lblDirectorio->setText(archivoPanel);
    }
    void TearDown() override
    {
        reloj.stop();
        if (bloqueada)
            soltar();
        otro.close();
        ventana.reset();
        // The next test of this process starts with no banner window and no wait observer.
        setFabricaVistaCartel(nullptr);
        ado::setLockWaitObserver(nullptr);
        VentanaAbiertaTest::TearDown();
    }

    // The other program takes the write lock, and lets it go.
    void bloquear()
    {
        ASSERT_EQ(otro.executeNative(QStringLiteral("BEGIN IMMEDIATE")).failedStatements, 0);
        bloqueada = true;
    }
    void soltar()
    {
        otro.executeNative(QStringLiteral("ROLLBACK"));
        bloqueada = false;
    }

    // While the run goes on, `paso` is called every few milliseconds from the banner's waits and
    // the run's own pauses, with the banner that shows a wait (or null).
    void mientrasCorre(std::function<void(Lbf_CtrlDisplay*)> paso)
    {
        reloj.setInterval(5);
        QObject::connect(&reloj, &QTimer::timeout, [this, paso] {
            QWidget* c = esperaBloqueoQt() ? esperaBloqueoQt()->cartel() : nullptr;
            paso(dynamic_cast<Lbf_CtrlDisplay*>(c));
        });
        reloj.start();
    }

    // A click that goes through the window system, as the mouse's does.
    static void clic(QWidget* ventanaDe, QWidget* control)
    {
        QWidget* superior = ventanaDe->window();
        QTest::mouseClick(superior->windowHandle(), Qt::LeftButton, Qt::KeyboardModifiers(),
                          control->mapTo(superior, control->rect().center()));
    }
    void sincronizar()
    {
        clic(ventana.get(), ventana->CmdIniciar);
        reloj.stop();
    }

    long contarBase(const QString& tabla, const QString& condicion = QString())
    {
        return base.count(tabla, condicion);
    }
    long articulosDeLaLista()
    {
        return contarBase(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("DESCRIPCION LIKE 'Articulo %'"));
    }
    QString leer(const QString& sql)
    {
        auto rs = otro.execute(sql);
        return rs->isOpen() && !rs->eof() ? rs->value(0).toString() : QString();
    }
    QString tablaGuardada()
    {
        return leer(QStringLiteral("SELECT Tabla FROM V_TA_TREVALO WHERE Proveedor = 'Texto'"));
    }

    ado::Connection otro;
    bool bloqueada = false;
    QTimer reloj;
    ContarPulsaciones contar;
    QString archivo;
    RecordingDesktopOpener abridor;
};

TEST_F(BaseBloqueadaTest, ALockBeforeTheRunShowsItsBannerAtOnceOnlyTheBannerTakesClicksAndCancelEndsIt)
{
    // The panel names another file: saving it is the first write of the run.
    const QString copia = carpetaDatos.filePath(QStringLiteral("copia.csv"));
    ASSERT_TRUE(QFile::copy(archivo, copia));
    ventana->lblDirectorio->setText(copia);
    bloquear();
    QString titulo;
    QStringList lineas;
    bool visible = false;
    mientrasCorre([&](Lbf_CtrlDisplay* cartel) {
        if (!cartel || !titulo.isEmpty())
            return;
        titulo = cartel->windowTitle();
        visible = cartel->isVisible();
        for (QLabel* l : cartel->LblCtrol)
            lineas << l->text();
        // A click on the main window is not taken while the database keeps it waiting.
        clic(ventana.get(), ventana->chkAltas);
        clic(cartel, cartel->CmdDisplayCancelar);
        // The other program is done soon after (the window then reloads its lists).
        soltar();
    });
    sincronizar();
    EXPECT_EQ(titulo, QString::fromLatin1(EsperaBloqueoQt::kTituloEspera));
    EXPECT_TRUE(visible);
    ASSERT_EQ(lineas.size(), 3);
    EXPECT_EQ(lineas[0], QStringLiteral("La base de datos está bloqueada por otra conexión."));
    EXPECT_TRUE(lineas[2].startsWith(QStringLiteral("Base de datos bloqueada por otra conexión: esperando")))
        << lineas[2].toStdString();
    EXPECT_EQ(contar.pulsaciones, 0);
    EXPECT_FALSE(ventana->chkAltas->isChecked());
    // Nothing ran: no reception, no article, the panel as it was; the banner is gone.
    EXPECT_EQ(contarBase(QStringLiteral("MV_TRANSMISIONES")), 0);
    EXPECT_EQ(articulosDeLaLista(), 0);
    EXPECT_EQ(tablaGuardada(), archivo);
    EXPECT_EQ(esperaBloqueoQt()->cartel(), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<Lbf_CtrlDisplay*>(w) && w->isVisible()) << "a banner was left open";

    // Once the other program is done, the same click runs the list.
    elegir(copia);
    sincronizar();
    EXPECT_EQ(articulosDeLaLista(), kFilas);
    EXPECT_EQ(tablaGuardada(), copia);
}

// The banner stands in front of the main window (its transient child, raised again by a click
// on the window), and the window's own "Cancelar", or Esc, is the banner's: one press ends the
// wait and the run, and the window says that nothing was synchronized.
TEST_F(BaseBloqueadaTest, TheMainWindowsCancelarOrEscEndsTheWaitWithOnePressAndSaysNothingWasDone)
{
    const QString copia = carpetaDatos.filePath(QStringLiteral("copia.csv"));
    ASSERT_TRUE(QFile::copy(archivo, copia));
    for (const bool conEscape : {false, true}) {
        SCOPED_TRACE(conEscape ? "Esc" : "Cancelar");
        elegir(copia);
        bloquear();
        ContarPulsaciones alzadas;
        bool visto = false;
        int cartelesDespues = 0;
        bool encima = false;
        mientrasCorre([&](Lbf_CtrlDisplay* cartel) {
            if (!cartel || !cartel->isVisible())
                return;
            if (visto) {
                ++cartelesDespues; // the wait given up ends its banner: any later one is a new wait
                return;
            }
            visto = true;
            encima = cartel->windowHandle()->transientParent() == ventana->windowHandle();
            cartel->installEventFilter(&alzadas);
            clic(ventana.get(), ventana->chkAltas);
            if (conEscape)
                QTest::keyClick(ventana->windowHandle(), Qt::Key_Escape);
            else
                clic(ventana.get(), ventana->CmdCancelar);
        });
        sincronizar();
        ASSERT_TRUE(visto);
        EXPECT_TRUE(encima) << "the banner is not the main window's transient child";
        EXPECT_GE(alzadas.alzadas, 1) << "a click on the main window did not raise the banner";
        EXPECT_EQ(cartelesDespues, 0) << "the run waited again after the press";
        EXPECT_EQ(contar.pulsaciones, 0);
        EXPECT_FALSE(ventana->chkAltas->isChecked());
        EXPECT_EQ(
            ventana->lblContadores->text(),
            QStringLiteral("Sincronizacion cancelada mientras esperaba a la base de datos, bloqueada por "
                           "otra conexion: no se sincronizo ninguna lista."));
        EXPECT_EQ(contarBase(QStringLiteral("MV_TRANSMISIONES")), 0);
        EXPECT_EQ(articulosDeLaLista(), 0);
        EXPECT_EQ(tablaGuardada(), archivo);
        GuardarCaptura(*ventana, QStringLiteral("espera_de_bloqueo_cancelada"));
        soltar();
        QObject::disconnect(&reloj, &QTimer::timeout, nullptr, nullptr);
    }
}

TEST_F(BaseBloqueadaTest, ALockThatGoesLetsTheRunGoOnAndThePanelIsSaved)
{
    const QString copia = carpetaDatos.filePath(QStringLiteral("copia.csv"));
    ASSERT_TRUE(QFile::copy(archivo, copia));
    ventana->lblDirectorio->setText(copia);
    bloquear();
    int vistas = 0;
    mientrasCorre([&](Lbf_CtrlDisplay* cartel) {
        if (cartel && bloqueada && ++vistas == 5)
            soltar();
    });
    sincronizar();
    EXPECT_GE(vistas, 5);
    EXPECT_EQ(tablaGuardada(), copia);
    EXPECT_EQ(articulosDeLaLista(), kFilas);
    EXPECT_EQ(contarBase(QStringLiteral("MV_TRANSMISIONES"), QStringLiteral("Tipo = 'P'")), 1);
    EXPECT_FALSE(ventana->lblContadores->text().contains(QLatin1String("cancelada")))
        << ventana->lblContadores->text().toStdString();
}

// A lock held past several of the statements' time-outs is no failure: the run waits in its banner
// for as long as the lock is held, its seconds going on and its "Cancelar" in front, and once the
// lock goes the run completes with its panel saved. No box says a time-out when the database is free.
TEST_F(BaseBloqueadaTest, ALockHeldPastSeveralTimeOutsIsWaitedForInTheBannerAndTheRunCompletes)
{
    const QString copia = carpetaDatos.filePath(QStringLiteral("copia.csv"));
    ASSERT_TRUE(QFile::copy(archivo, copia));
    ventana->lblDirectorio->setText(copia);
    // Each statement would wait 1 s at most; the lock is held for three of them.
    constexpr int kTiempoEspera = 1;
    constexpr int kSegundosBloqueada = 3 * kTiempoEspera;
    const int tiempoAnterior = gDB().gCnn.commandTimeout();
    gDB().gCnn.setCommandTimeout(kTiempoEspera);
    const auto restaurar = qScopeGuard([&] { gDB().gCnn.setCommandTimeout(tiempoAnterior); });
    bloquear();
    QElapsedTimer bloqueo;
    bloqueo.start();
    QString linea;
    bool cancelar = false;
    mientrasCorre([&](Lbf_CtrlDisplay* cartel) {
        if (!cartel || !bloqueada || bloqueo.elapsed() < kSegundosBloqueada * 1000)
            return;
        linea = cartel->LblCtrol[2]->text();
        cancelar = cartel->isVisible() && cartel->CmdDisplayCancelar->isVisible();
        GuardarCaptura(*cartel, QStringLiteral("bloqueo_esperado_de_nuevo"));
        soltar();
    });
    sincronizar();
    EXPECT_FALSE(linea.isEmpty()) << "the run never waited past the time-outs";
    EXPECT_TRUE(linea.startsWith(QStringLiteral("Base de datos bloqueada por otra conexión: esperando")))
        << linea.toStdString();
    EXPECT_TRUE(cancelar);
    // No box (the scripted message service fails the test on any), and the run is whole.
    EXPECT_TRUE(dialogos->prompts().empty());
    EXPECT_EQ(tablaGuardada(), copia);
    EXPECT_EQ(articulosDeLaLista(), kFilas);
    EXPECT_EQ(contarBase(QStringLiteral("MV_TRANSMISIONES"), QStringLiteral("Tipo = 'P'")), 1);
    EXPECT_FALSE(leer(QStringLiteral("SELECT observaciones FROM MV_TRANSMISIONES WHERE Tipo = 'P'"))
                     .endsWith(QLatin1String("(interrumpida)")));
    EXPECT_TRUE(
        ventana->lblContadores->text().startsWith(QStringLiteral("Leidos: %1   Altas: %1 ").arg(kFilas)))
        << ventana->lblContadores->text().toStdString();
    EXPECT_TRUE(ventana->lblContadores->text().contains(QLatin1String("Errores: 0")))
        << ventana->lblContadores->text().toStdString();
    GuardarCaptura(*ventana, QStringLiteral("bloqueo_pasado_el_tiempo"));
}

TEST_F(BaseBloqueadaTest, ALockTakenPartWayShowsInTheRunsBannerAndCancelLeavesOnlyWholeRows)
{
    sync::FijarFilasPorTramo(10);
    QString linea;
    bool enLaCorrida = false;
    mientrasCorre([&](Lbf_CtrlDisplay* cartel) {
        // The other program takes the lock between two stretches (the run lets events in within
        // a stretch too, whose lock it holds), once 50 rows are written.
        if (!bloqueada && linea.isEmpty() && gDB().gCnn.transactionLevel() == 0 &&
            articulosDeLaLista() >= 50) {
            bloquear();
            return;
        }
        if (cartel && linea.isEmpty()) {
            linea = cartel->LblCtrol[2]->text();
            enLaCorrida = cartel == gCartel().vista();
            clic(cartel, cartel->CmdDisplayCancelar);
            // The other program is done soon after.
            soltar();
        }
    });
    sincronizar();
    sync::FijarFilasPorTramo(0);
    EXPECT_TRUE(enLaCorrida) << "the wait shows in the run's own banner";
    EXPECT_TRUE(linea.startsWith(QStringLiteral("Base de datos bloqueada por otra conexión")))
        << linea.toStdString();
    // Whole stretches only: the rows before the lock, none after it.
    const long escritos = articulosDeLaLista();
    EXPECT_GE(escritos, 50);
    EXPECT_LT(escritos, kFilas);
    EXPECT_EQ(escritos % 10, 0);
    // The wait given up is a cancel, said in the window with what the list waited for: no row was
    // rejected, and no report is opened.
    const QString contadores = ventana->lblContadores->text();
    EXPECT_TRUE(contadores.contains(QLatin1String("Errores: 0   (cancelada)"))) << contadores.toStdString();
    EXPECT_TRUE(
        contadores.contains(QLatin1String(" filas mientras esperaba a la base de datos, bloqueada por otra "
                                          "conexion, y no queda como sincronizada")))
        << contadores.toStdString();
    EXPECT_TRUE(leer(QStringLiteral("SELECT observaciones FROM MV_TRANSMISIONES WHERE Tipo = 'P'"))
                    .endsWith(QLatin1String("(interrumpida)")));
    EXPECT_TRUE(abridor.opened().isEmpty());
    // The list's report keeps why it stopped.
    sync::Sincronizacion corrida(ventana->registro());
    QFile reporte(corrida.rutaReporte(QStringLiteral("Texto")));
    ASSERT_TRUE(reporte.open(QIODevice::ReadOnly)) << reporte.fileName().toStdString();
    EXPECT_TRUE(
        QString::fromUtf8(reporte.readAll())
            .contains(QLatin1String("Lista cancelada mientras esperaba a la base de datos, bloqueada por "
                                    "otra conexion.")));
    // The next run applies the rows that were not written.
    elegir();
    sincronizar();
    EXPECT_EQ(articulosDeLaLista(), kFilas);
}

// The database ends the list part way (here it undoes the transaction of the 55th row, as a full
// disk would): the box says so with the rows that stay, the counters are those of the rows written,
// no row is rejected for it nor named in the report, and the window says that a rerun completes it.
TEST_F(BaseBloqueadaTest, AListTheDatabaseEndsPartWayIsSaidAsInterruptedAndNoRowIsRejectedForIt)
{
    sync::FijarFilasPorTramo(10);
    const auto tramos = qScopeGuard([] { sync::FijarFilasPorTramo(0); });
    base.connection().executeNative(
        QStringLiteral("CREATE TRIGGER deshace_alta BEFORE INSERT ON V_MA_ARTICULOS WHEN NEW.DESCRIPCION = "
                       "'Articulo 055' BEGIN SELECT RAISE(ROLLBACK, 'transaccion deshecha'); END"));
    dialogos->expectMessage(
        AnswerOK, QStringLiteral("La sincronizacion de 'Texto' se interrumpio por un error de la base "
                                 "de datos: La base de datos deshizo la grabacion de la fila.\r\nLo que "
                                 "hizo con sus primeras 50 filas quedo grabado; la proxima "
                                 "sincronizacion de la lista aplica el resto."));
    sincronizar();
    EXPECT_EQ(dialogos->pending(), 0u);
    EXPECT_EQ(articulosDeLaLista(), 50);
    const QString contadores = ventana->lblContadores->text();
    EXPECT_TRUE(
        contadores.contains(QLatin1String("Altas: 50   Actualizados: 0   Sin Cambios: 0   Errores: 0")))
        << contadores.toStdString();
    EXPECT_TRUE(contadores.contains(QLatin1String(
        "'Texto' se interrumpio por un error tras grabar sus primeras 50 filas y no queda como sincronizada: "
        "vuelva a sincronizarla para aplicar el resto.")))
        << contadores.toStdString();
    EXPECT_EQ(ventana->lblAvisos->text(), QString()) << ventana->lblAvisos->text().toStdString();
    EXPECT_TRUE(abridor.opened().isEmpty()) << "a report of rejected rows was opened";
    sync::Sincronizacion corrida(ventana->registro());
    QFile reporte(corrida.rutaReporte(QStringLiteral("Texto")));
    ASSERT_TRUE(reporte.open(QIODevice::ReadOnly)) << reporte.fileName().toStdString();
    const QString lineas = QString::fromUtf8(reporte.readAll());
    EXPECT_TRUE(
        lineas.contains(QLatin1String("\t\tLista interrumpida por un error de la base de datos: La base "
                                      "de datos deshizo la grabacion de la fila. Lo que hizo con sus "
                                      "primeras 50 filas quedo grabado")))
        << lineas.toStdString();
    EXPECT_FALSE(lineas.contains(QLatin1String("fila 5"))) << lineas.toStdString();
    GuardarCaptura(*ventana, QStringLiteral("lista_interrumpida"));

    base.connection().executeNative(QStringLiteral("DROP TRIGGER deshace_alta"));
    elegir();
    sincronizar();
    EXPECT_EQ(articulosDeLaLista(), kFilas);
}

// Closing the window while a run writes (the operator's close box, or the session ending) stops the
// run as Cancelar does: the rows it ended stay, no box is shown and nothing is said that did not
// happen; the session's end is recorded once the run has stopped, and the window closes then.
TEST_F(BaseBloqueadaTest, ClosingTheWindowDuringARunStopsItAsCancelarDoesAndThenCloses)
{
    sync::FijarFilasPorTramo(10);
    const auto tramos = qScopeGuard([] { sync::FijarFilasPorTramo(0); });
    bool cerrada = false;
    bool abiertaAlDescargar = false;
    ventana->alDescargar = [&] {
        abiertaAlDescargar = gDB().gCnn.isOpen() && !ventana->CmdCancelar->isEnabled();
    };
    mientrasCorre([&](Lbf_CtrlDisplay*) {
        if (!cerrada && articulosDeLaLista() >= 30) {
            cerrada = true;
            ventana->close();
        }
    });
    sincronizar();
    ASSERT_TRUE(cerrada);
    QApplication::processEvents();
    EXPECT_FALSE(ventana->isVisible()) << "the window did not close once the run stopped";
    EXPECT_TRUE(abiertaAlDescargar) << "the session ended before the run had stopped";
    EXPECT_TRUE(dialogos->prompts().empty());
    // The rows it ended stay, as many as its counters say (the stretch in course is committed, as a
    // press of Cancelar leaves it).
    const long escritos = articulosDeLaLista();
    EXPECT_GE(escritos, 30);
    EXPECT_LT(escritos, kFilas);
    const QString contadores = ventana->lblContadores->text();
    EXPECT_TRUE(contadores.contains(QStringLiteral("Altas: %1 ").arg(escritos))) << contadores.toStdString();
    EXPECT_TRUE(contadores.contains(QLatin1String("Errores: 0   (cancelada)"))) << contadores.toStdString();
    QFile log(carpetaDatos.filePath(QStringLiteral("BXERR.LOG")));
    if (log.open(QIODevice::ReadOnly)) {
        const QString lineas = QString::fromUtf8(log.readAll());
        EXPECT_FALSE(lineas.contains(QLatin1String("deshizo"))) << lineas.toStdString();
        EXPECT_FALSE(lineas.contains(QLatin1String("interrumpio"))) << lineas.toStdString();
    }
    ventana->alDescargar = nullptr;
}

// "Grabar" while another program holds the lock: the save waits in the banner, and "Cancelar"
// leaves the stored list as it was, told with what failed; once the lock is gone the same save
// goes through whole.
TEST_F(BaseBloqueadaTest, ASaveCancelledWhileAnotherProgramHoldsTheLockLeavesTheStoredListAsItWas)
{
    ventana->SSTab1->setCurrentIndex(1);
    QWidget* nombre = ventana->campo(sync::RegistroLista::Proveedor);
    nombre->setFocus();
    ventana->fijarCampo(sync::RegistroLista::Proveedor, QStringLiteral("Texto"));
    QTest::keyClick(nombre, Qt::Key_Return);
    ASSERT_TRUE(ventana->registro().mEditando);
    ventana->fijarCampo(sync::RegistroLista::Notas, QStringLiteral("cambiada"));
    const auto notas = [this] {
        return leer(QStringLiteral("SELECT Notas FROM V_TA_TREVALO WHERE Proveedor = 'Texto'"));
    };
    const QString notasAntes = notas();
    const long mapeoAntes = contarBase(QStringLiteral("V_TA_INTERFACES_ASIGNACIONCAMPOS"));
    const long ajustesAntes = contarBase(QStringLiteral("TA_CONFIGURACION"));
    ASSERT_NE(notasAntes, QStringLiteral("cambiada"));

    bloquear();
    // Every wait the save meets shows its banner, and each is cancelled: the save is one, so one
    // press of "Cancelar" ends it.
    int esperas = 0;
    bool enEspera = false;
    mientrasCorre([&](Lbf_CtrlDisplay* cartel) {
        if (!cartel || !cartel->isVisible()) {
            enEspera = false;
            return;
        }
        if (enEspera)
            return;
        enEspera = true;
        ++esperas;
        clic(cartel, cartel->CmdDisplayCancelar);
    });
    dialogos->expectMessage(
        AnswerOK, QStringLiteral("No se pudo guardar la lista: Se dejó de esperar a la base de datos"));
    QTest::keyClick(ventana.get(), Qt::Key_F2);
    reloj.stop();
    soltar();
    EXPECT_EQ(esperas, 1) << "the save waited for the lock more than once, or never";
    EXPECT_EQ(dialogos->pending(), 0u);
    EXPECT_EQ(notas(), notasAntes);
    EXPECT_EQ(contarBase(QStringLiteral("V_TA_INTERFACES_ASIGNACIONCAMPOS")), mapeoAntes);
    EXPECT_EQ(contarBase(QStringLiteral("TA_CONFIGURACION")), ajustesAntes);
    // The editor keeps what was typed.
    EXPECT_TRUE(ventana->registro().mEditando);

    // The banner took the focus while it was up: the window has it back for its keys.
    QApplication::setActiveWindow(ventana.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
    QTest::keyClick(ventana.get(), Qt::Key_F2);
    EXPECT_EQ(notas(), QStringLiteral("cambiada"));
    EXPECT_GT(contarBase(QStringLiteral("V_TA_INTERFACES_ASIGNACIONCAMPOS")), mapeoAntes);
}

} // namespace
} // namespace corvina::test

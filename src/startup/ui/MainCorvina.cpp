#include "startup/ui/MainCorvina.h"

#include "common/CfgMasUsadas.h"
#include "common/Dll_Display.h"
#include "common/ui/CierreSinCuadros.h"
#include "common/ui/Lbf_CtrlDisplay.h"
#include "common/ui/Tema.h"
#include "data/DB_Dll.h"
#include "data/ui/frmReconectar.h"
#include "importassistant/ui/FichaProveedorAsistente.h"
#include "masterdata/ui/PresentadorConsultaQt.h"
#include "platform/ado/SqliteWriteTurns.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/ui/KoraCtrlUtil.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"
#include "platform/system/ProcessControl.h"
#include "platform/system/ui/QtDialogs.h"
#include "sales/ui/FrmMvVentasTotales.h"
#include "startup/Lanzador.h"
#include "startup/ServiciosInicio.h"
#include "startup/VerificaConexion.h"
#include "startup/ui/VentanaPrincipal.h"
#include "startup/ui/frmAcceso.h"
#include "unattended/EjecutorCorrida.h"
#include "unattended/LogSincronizacion.h"
#include "unattended/PreProcesoCorrida.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace corvina {

namespace {

Q_LOGGING_CATEGORY(lcMain, "corvina.inicio")

int gSenales[2] = {-1, -1};

void alRecibirSenal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto escritos = ::write(gSenales[0], &c, 1);
}

// A request to end (the session closing, the service manager stopping us) closes the main
// window as the operator would, so that the access log gets its exit time. Nobody is left to
// answer a box: one open now is closed as its Esc closes it, and later messages go to the error
// log. A run or an undo at work stops as its Cancelar stops it, and the window closes after it.
// (The close is queued: the boxes closed here return into the code that opened them first.)
void cerrarAlTerminar(QWidget& ventana)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSenales) != 0)
        return;
    auto* aviso = new QSocketNotifier(gSenales[1], QSocketNotifier::Read, &ventana);
    QObject::connect(aviso, &QSocketNotifier::activated, &ventana, [&ventana] {
        char c = 0;
        [[maybe_unused]] const auto leidos = ::read(gSenales[1], &c, 1);
        CerrarSinCuadros();
        QMetaObject::invokeMethod(&ventana, "close", Qt::QueuedConnection);
    });
    struct sigaction accion = {};
    accion.sa_handler = alRecibirSenal;
    sigemptyset(&accion.sa_mask);
    accion.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &accion, nullptr);
    sigaction(SIGINT, &accion, nullptr);
    sigaction(SIGHUP, &accion, nullptr);
}

} // namespace

void InstalarCartelInicio()
{
    ServiciosInicio& s = serviciosInicio();
    s.cartelAbrir = [](const QString& titulo, const QStringList& lineas) {
        gCartel().CartelInicio(titulo, false);
        bool cancelado = false;
        gCartel().CartelMostrar(cancelado, ado::Value(lineas.value(0)), ado::Value(lineas.value(1)),
                                ado::Value(lineas.value(2)));
    };
    s.cartelCerrar = [] { gCartel().CartelCerrar(); };
}

int Main()
{
    const bool desatendido = EsInicioDesatendido(AppInfo::commandLine());
    // The unattended road runs a named list through the synchronization run.
    setEjecutorSincronizacion(std::make_shared<EjecutorCorrida>());
    // The run prepares the lists that have a pre-process script through the scripts runner.
    sync::setPreProcesoLista(std::make_shared<PreProcesoCorrida>());
    // "N&uevo" of the lookup dialogs starts the family's maintenance programs.
    InstalarLanzadorMantenimiento();
    // A database whose turns file this user cannot use is said once, in the program's own log: the
    // day's log of an unattended run, the error log of the window's program.
    if (desatendido)
        ado::SqliteWriteTurns::setNoticeSink([](const QString& linea) { EscribirLogSync(linea); });
    else
        ado::SqliteWriteTurns::setNoticeSink(
            [](const QString& linea) { EscribirLogErrores(QStringLiteral("Base de datos"), linea, 0); });
    if (desatendido) {
        // Nothing ever waits for a person: every message becomes a line of the day's log.
        setDialogs(makeDialogosDesatendidos());
        setLoginPrompt(nullptr);
    } else {
        setDialogs(makeQtDialogs());
        // The windows of the lower layers: busy banner, reconnection, wait cursor, lookups.
        instalarCartelQt();
        instalarVistaReconexionQt();
        frmReconectar::setAplicarEstilo([](QWidget* ventana) { AplicarEstilo(*ventana); });
        instalarCursorEsperaQt();
        instalarPresentadorConsultaQt();
        setLoginPrompt(std::make_shared<PromptAcceso>());
        InstalarCartelInicio();
        // The price-import assistant confirms or creates the document's supplier in the account dialog.
        importassistant::InstalarFichaProveedorAsistente();
        // A document's totals are shown in the totals window.
        sales::InstalarFrmMvVentasTotales();
    }

    sync::FrmSincronizar ventana;
    CargarVentanaPrincipal(ventana);

    if (desatendido) {
        const int codigo = serviciosInicio().sincronizarListaSilenciosa(gParametroAdicional.trimmed());
        ventana.Form_Unload();
        return codigo;
    }
    cerrarAlTerminar(ventana);
    ventana.show();
    qCInfo(lcMain) << "Ventana principal abierta";
    QApplication::setQuitOnLastWindowClosed(true);
    const int codigo = QApplication::exec();
    ventana.Form_Unload();
    return codigo;
}

} // namespace corvina

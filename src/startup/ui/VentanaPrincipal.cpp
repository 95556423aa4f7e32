#include "startup/ui/VentanaPrincipal.h"

#include "common/AvisoError.h"
#include "common/CfgMasUsadas.h"
#include "common/ui/Tema.h"
#include "data/Sesion.h"
#include "platform/ado/LockWait.h"
#include "platform/koranet/KoraIni.h"
#include "platform/koranet/KoraUtil.h"
#include "startup/ControlAcceso.h"
#include "startup/VerificaConexion.h"
#include "startup/ui/BarraEstadoVista.h"

#include <QLayout>
#include <QStatusBar>

namespace corvina {

namespace {

// The exit time of the access log; Retry on a failure tries again.
void TerminarSesion()
{
    for (;;) {
        try {
            FinalizarSesion();
            return;
        } catch (const std::exception& e) {
            const int r = AvisoError(ErrorInfo{5, QString::fromUtf8(e.what()), QStringLiteral("Corvina")}, 18,
                                     QStringLiteral("Form_Unload"));
            if (r != 4)
                return;
        }
    }
}

} // namespace

void InstalarBarraEstado(sync::FrmSincronizar& ventana)
{
    QStatusBar* barra = CrearBarraEstado(&ventana);
    ventana.setStatusBar(barra); // the window's plain bar goes
    ventana.sbStatusBar = barra;
}

void CargarVentanaPrincipal(sync::FrmSincronizar& ventana)
{
    QString cadena;
    long cursor = 3;
    VerificaConexion(false, QString(), cadena, cursor);

    gFlatToolbars = static_cast<int>(Val(LeerIni(QStringLiteral("HX417pl.INI"), gSeccionIni,
                                                 QStringLiteral("FlatToolbars"), QStringLiteral("1"))));
    ventana.alDescargar = [] { TerminarSesion(); };
    ventana.Form_Load(gParametroAdicional);
    // The start's one wait for another program's lock is over: the operator's own commands wait
    // again, each under its banner with Cancelar. An unattended run keeps its bound to the end.
    if (gParametroAdicional.trimmed().isEmpty())
        ado::setLockWaitAllowance(std::nullopt);
    InstalarBarraEstado(ventana);

    // The window is not on screen yet: the bar gets the width it will have, from which the
    // panels' widths are taken once.
    if (ventana.layout())
        ventana.layout()->activate();
    QStatusBar& barra = *ventana.sbStatusBar;
    if (barra.width() < ventana.width())
        barra.resize(ventana.width(), barra.sizeHint().height());
    MostrarBarraEstado(barra, QString());
}

} // namespace corvina

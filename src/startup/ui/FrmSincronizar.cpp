/*
 * Builds the main window and ties the program's session to its life. The constructor only lays out
 * widgets; Form_Load must follow it, since that is where the connection is opened and the user
 * checked, and the later steps all work through the shared gDB(). Closing the window goes through
 * Form_Unload, which ends the session once however often it is called.
 */
#include "startup/ui/FrmSincronizar.h"

#include "common/AvisoError.h"
#include "common/CfgMasUsadas.h"
#include "common/ui/Tema.h"
#include "data/DB_Dll.h"
#include "platform/koranet/KoraIni.h"
#include "platform/koranet/KoraUtil.h"
#include "startup/ControlAcceso.h"
#include "startup/ServiciosInicio.h"
#include "startup/VerificaConexion.h"
#include "startup/ui/BarraEstadoVista.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QStatusBar>
#include <QVBoxLayout>

namespace corvina {

FrmSincronizar::FrmSincronizar(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmSincronizar"));
    setWindowTitle(QStringLiteral("Sincronizacion de Listas de Precios"));
    auto* centro = new QWidget(this);
    auto* layout = new QVBoxLayout(centro);
    layout->setContentsMargins(16, 14, 16, 10);
    auto* titulo = new QLabel(QStringLiteral("Listas configuradas"), centro);
    QFont f = titulo->font();
    f.setBold(true);
    titulo->setFont(f);
    lstListas = new QListWidget(centro);
    lstListas->setObjectName(QStringLiteral("lstListas"));
    layout->addWidget(titulo);
    layout->addWidget(lstListas, 1);
    setCentralWidget(centro);
    sbStatusBar = CrearBarraEstado(this);
    setStatusBar(sbStatusBar);
    resize(900, 560);
}

void FrmSincronizar::Form_Load()
{
    QString cadena;
    long cursor = 3;
    // The empty string makes the start-up read the command line, and false limits the INI fallback
    // to unattended starts. A refused start does not come back from here.
    VerificaConexion(false, QString(), cadena, cursor);

    // Has to come after VerificaConexion, which fills gSeccionIni.
    gFlatToolbars = static_cast<int>(Val(LeerIni(QStringLiteral("HX417pl.INI"), gSeccionIni,
                                                 QStringLiteral("FlatToolbars"), QStringLiteral("1"))));
    DB_Dll& db = gDB();
    db.EjecutaConsultaSQL(QStringLiteral("ALTER TABLE V_MA_ARTICULOS ENABLE TRIGGER ALL"));
    db.VerCampoDB(QStringLiteral("V_AV_AzeciosProvHis"), QStringLiteral("Transmision"), true,
                  QStringLiteral("int"));
    // Whatever the two schema statements left in the connection's error list is dropped, so later
    // code does not take it for its own.
    db.gCnn.errors().clear();
    AplicarEstilo(*this, true, -1);
    // The window is not on screen yet: the bar gets the width it will have, from which the
    // panels' widths are taken once.
    if (layout())
        layout()->activate();
    if (sbStatusBar->width() < width())
        sbStatusBar->resize(width(), sbStatusBar->sizeHint().height());
    // The first call also fills the sign-in texts, so it needs the session set up above.
    MostrarBarraEstado(*sbStatusBar, QString());
    CargarListas();
}

void FrmSincronizar::CargarListas()
{
    lstListas->clear();
    ado::Recordset rs;
    gDB().AbrirRecordset(QStringLiteral("SELECT Proveedor FROM V_TA_TREVALO with(nolock) ORDER BY Proveedor"),
                         rs);
    // A recordset that did not open leaves the list empty.
    while (rs.isOpen() && !rs.eof()) {
        lstListas->addItem(TextoCampo(rs, QStringLiteral("Proveedor")).trimmed());
        rs.moveNext();
    }
    gDB().CierraRecordset(rs);
}

int FrmSincronizar::SincronizarListaSilenciosa(const QString& nombreLista)
{
    return serviciosInicio().sincronizarListaSilenciosa(nombreLista.trimmed());
}

void FrmSincronizar::Form_Unload()
{
    if (m_descargada)
        return;
    // Set before the attempt, so a second call returns at once even if the first one failed.
    m_descargada = true;
    for (;;) {
        try {
            FinalizarSesion();
            return;
        } catch (const std::exception& e) {
            const int r = AvisoError(ErrorInfo{5, QString::fromUtf8(e.what()), QStringLiteral("Corvina")}, 18,
                                     QStringLiteral("Form_Unload"));
            // Answer 4 runs FinalizarSesion again; any other gives up and lets the window close.
            if (r != 4)
                return;
        }
    }
}

void FrmSincronizar::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}

} // namespace corvina

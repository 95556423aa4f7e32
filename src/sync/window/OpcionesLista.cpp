// The option check boxes of the list editor and the global options: the click handlers that
// store an option at once or keep two options consistent.

#include "sync/window/RegistroLista.h"

#include "common/Configuracion.h"
#include "data/DB_Dll.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/system/Dialogs.h"
#include "sync/window/ConexionOrigen.h"

namespace corvina::sync {

namespace {

void grabarGlobal(const QString& clave, bool valor)
{
    GrabaDfg(clave, ado::Value(valor ? QStringLiteral("SI") : QStringLiteral("NO")), QString(), false,
             QStringLiteral("DATOS"), true, false);
}

} // namespace

void RegistroLista::setChkBloquerTodasLasAltas(bool v)
{
    if (m_bloquearTodas == v)
        return;
    m_bloquearTodas = v;
    grabarGlobal(QStringLiteral("Corvina_BloquearTodasAltas"), v);
}

void RegistroLista::setChkActualizarInsumos(bool v)
{
    if (m_actualizarInsumos == v)
        return;
    m_actualizarInsumos = v;
    grabarGlobal(QStringLiteral("Corvina_ActualizarInsumos"), v);
}

void RegistroLista::setChkSoloUpdate(bool v)
{
    if (m_soloUpdate == v)
        return;
    m_soloUpdate = v;
    // New articles blocked for every list: the box stays ticked.
    if (!v && m_bloquearTodas) {
        MostrarMensaje(MensajesLista::BloqueoGeneral, MsgStyle::OKOnly | MsgStyle::Information,
                       QStringLiteral("Aviso al operador"));
        m_soloUpdate = true;
    }
}

void RegistroLista::setChkAltas(bool v)
{
    if (m_chkAltas == v)
        return;
    m_chkAltas = v;
    if (!v && m_bloquearTodas) {
        MostrarMensaje(MensajesLista::BloqueoGeneral, MsgStyle::OKOnly | MsgStyle::Information,
                       QStringLiteral("Aviso al operador"));
        m_chkAltas = true;
    }
}

void RegistroLista::setChkClave(int i, bool v)
{
    if (m_clave.at(i) == v)
        return;
    m_clave[i] = v;
    // The rubro and the brand keys exclude each other.
    if (v && i == 0)
        setChkClave(1, false);
    else if (v && i == 1)
        setChkClave(0, false);
}

void RegistroLista::setChkHDR(bool v)
{
    if (m_hdr == v)
        return;
    m_hdr = v;
    QString& cadena = txtFields[Odbc];
    if (v)
        cadena.replace(QStringLiteral("HDR=Yes"), QStringLiteral("HDR=No"), Qt::CaseInsensitive);
    else
        cadena.replace(QStringLiteral("HDR=No"), QStringLiteral("HDR=Yes"), Qt::CaseInsensitive);
}

void RegistroLista::setChkNombreAutomatico(bool v)
{
    if (m_nombreAutomatico == v)
        return;
    m_nombreAutomatico = v;
    // Stored at once; a list not saved yet has no row to change.
    DB_Dll& db = gDB();
    if (!db.gOpenFlag)
        return;
    db.EjecutaConsultaSQL(QStringLiteral("update V_Ta_TREVALO set PreProcesoGeneraArchivo =") +
                          (v ? QStringLiteral("1") : QStringLiteral("0")) +
                          QStringLiteral(" where proveedor = ") +
                          SQLValue(ado::Value(txtFields[Proveedor].trimmed()), QStringLiteral("'")));
    db.gCnn.errors().clear();
}

void RegistroLista::cmbTabla_Click()
{
    const QString hoja = QString(cmbTabla).remove(QLatin1Char('\''));
    txtFields[SqlPrevio] = QStringLiteral("SELECT * FROM [") + hoja +
                           Rango(txtFields[RangoDesde], txtFields[RangoHasta]) + QStringLiteral("]");
}

} // namespace corvina::sync

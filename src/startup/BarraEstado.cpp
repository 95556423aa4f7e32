/*
 * Collects the status bar's texts from the session globals and the main connection.
 * DatosBarraEstado settles the cash box first, looks up its description, tries to insert a row
 * when that is blank, and then reads the description again for display. Lookup and insert both
 * swallow standard exceptions, so their failure does not stop the other texts.
 */
#include "startup/BarraEstado.h"

#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/system/AppInfo.h"
#include "startup/VerificaConexion.h"

#include <QStringList>

namespace corvina {

namespace {

QString descripcionCaja(const QString& tabla)
{
    // A failed lookup gives the same blank as a missing row, so it also leads to the insert
    // attempt.
    try {
        return gDB().DatosTabla(tabla, gCaja.trimmed(), QStringLiteral("Descripcion"),
                                QStringLiteral("IdCajas"), 8, QString(), true, true);
    } catch (const std::exception&) {
        return QString();
    }
}

QString textoVersion()
{
    const QStringList partes = AppInfo::version().split(QLatin1Char('.'));
    const auto parte = [&](int i) {
        // Missing or non-numeric parts become 0 and leading zeros go: "3.07" gives "V.3.7.0".
        return i < partes.size() ? QString::number(partes[i].toInt()) : QStringLiteral("0");
    };
    return QStringLiteral("V.") + parte(0) + QLatin1Char('.') + parte(1) + QLatin1Char('.') + parte(2);
}

} // namespace

TextosBarraEstado DatosBarraEstado()
{
    DB_Dll& db = gDB();
    TextosBarraEstado t;
    t.servidor = QStringLiteral("Srv: ") + db.gServidor;
    t.usuario = QStringLiteral("Uid: ") + (gUsuarioSistema.isEmpty() ? db.gUsuario : gUsuarioSistema);
    t.baseDatos = QStringLiteral("Db: ") + db.gDBName;
    if (gCaja.isEmpty())
        gCaja = QStringLiteral("1");
    if (descripcionCaja(QStringLiteral("@Admin_V_TA_Cajas")).trimmed().isEmpty()) {
        try {
            db.EjecutaConsultaSQL(
                QStringLiteral("INSERT INTO @Admin_V_TA_Cajas (IDCAJAS,DESCRIPCION) VALUES(") +
                SQLValue(ado::Value(FmtCodigo(gCaja.trimmed(), 4)), QStringLiteral("'")) +
                QStringLiteral(",") +
                SQLValue(ado::Value(QStringLiteral("CAJA ") + gCaja), QStringLiteral("'")) +
                QStringLiteral(")"));
        } catch (const std::exception&) {
        }
    }
    // Read again so that a row just inserted can show its description; if this fails, only the
    // cash box and a space remain.
    t.caja = gCaja + QLatin1Char(' ') + descripcionCaja(QStringLiteral("V_TA_Cajas"));
    t.version = textoVersion();
    return t;
}

} // namespace corvina

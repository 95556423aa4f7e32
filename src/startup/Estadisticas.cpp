/*
 * Opens the optional statistics connection and supplies the timing helpers of the start-up log.
 * VerificaConexionBX closes an earlier connection, opens a new one from the local settings and
 * then reads the shared gTimeOut through CfgBX. The timing functions count seconds since midnight:
 * a caller keeps a start value, and RegistrarPerf turns it into an elapsed time and a logged line.
 */
#include "startup/Estadisticas.h"

#include "common/Configuracion.h"
#include "data/DB_Dll.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/system/AppInfo.h"
#include "startup/ConfiguracionLocal.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cmath>
#include <limits>

namespace corvina {

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

} // namespace

void VerificaConexionBX()
{
    // Set first, so the early returns below leave a usable time-out.
    gTimeOut = 45;
    DB_Dll& bx = gDBEstadisticas();
    DB_Dll& db = gDB();
    if (bx.gOpenFlag)
        bx.gCnn.close();
    bx.gOpenFlag = false;

    const DatosEstadisticas datos = LeerDatosEstadisticas();
    bx.SinMensajes = true;
    bx.gProveedor = db.pSQLOLEDB();
    bx.gServidor = db.gServidor;
    bx.gDBName = datos.baseDatos;
    bx.gUsuario = datos.usuario;
    bx.gUserPassWord = datos.clave;
    if (EsServidorSqlite(db.gServidor)) {
        // An embedded main database: the statistics file beside it, only when it is there.
        const QString principal = db.gServidor.trimmed().mid(7).trimmed();
        // For "sqlite:/datos/main.db", mid(7) leaves "/datos/main.db", and the default name gives
        // "/datos/BX_ESTADISTICAS.db".
        const QString archivo =
            QFileInfo(principal).absolutePath() + QLatin1Char('/') + datos.baseDatos + QStringLiteral(".db");
        if (datos.baseDatos.isEmpty() || !QFileInfo::exists(archivo))
            return;
        bx.gServidor = QStringLiteral("sqlite:") + archivo;
    } else if (datos.baseDatos.isEmpty() || datos.usuario.isEmpty()) {
        return;
    }
    bx.OpenServerADODB(false, 3, QString(), true, false);
    if (!bx.gOpenFlag)
        return;

    const double valor = std::nearbyint(Val(CfgBX(QStringLiteral("TimeOut"))));
    // Checked before the cast, which is undefined for a double outside the 16-bit range; such a
    // value keeps the 45.
    if (valor >= std::numeric_limits<std::int16_t>::min() &&
        valor <= std::numeric_limits<std::int16_t>::max())
        gTimeOut = static_cast<std::int16_t>(valor);
    // Zero is stored as "0" while the session itself works with 45, so this write must come before
    // the replacement below.
    if (gTimeOut == 0)
        GrabaCfgBX(QStringLiteral("TimeOut"), ado::Value(QStringLiteral("0")), QString(), false,
                   QStringLiteral("BaseDeDatos"), true);
    if (gTimeOut == 0)
        gTimeOut = 45;
}

float SegundosDesdeMedianoche()
{
    const QTime t = QTime::currentTime();
    return static_cast<float>(t.msecsSinceStartOfDay()) / 1000.0f;
}

float SegundosTranscurridos(float inicio, float ahora)
{
    if (ahora < 0.0f)
        ahora = SegundosDesdeMedianoche();
    const float transcurridos = ahora - inicio;
    // Also catches tiny negative differences, which would otherwise become almost a full day:
    // -0.004 would give about 86399.996.
    if (std::fabs(transcurridos) < 0.01f)
        return 0.0f;
    // Midnight passed in between: from 86390 to 5 is -86385, plus 86400 gives 15 seconds.
    if (transcurridos < 0.0f)
        return transcurridos + 86400.0f;
    return transcurridos;
}

QString LineaPerf(const QString& paso, float inicio, const QString& detalle, float transcurridos)
{
    QString linea = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                    QStringLiteral(" | PERF | ") + paso;
    // A negative start means the step has no duration, and the field is left out.
    if (inicio >= 0.0f) {
        QString segundos = QString::number(static_cast<double>(transcurridos), 'f', 3);
        segundos.replace(QLatin1Char('.'), SeparadorDecimal());
        linea += QStringLiteral(" | ") + segundos + QStringLiteral("s");
    }
    if (!detalle.trimmed().isEmpty())
        linea += QStringLiteral(" | ") + detalle;
    return linea;
}

void RegistrarPerf(const QString& paso, float inicio, const QString& detalle)
{
    if constexpr (!kLogTiemposInicio)
        return;
    QFile archivo(AppInfo::dataFolder() + QStringLiteral("/ZELMOR_startup_perf.log"));
    if (!archivo.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream(&archivo) << LineaPerf(paso, inicio, detalle,
                                       inicio >= 0 ? SegundosTranscurridos(inicio) : 0.0f)
                          << "\r\n";
}

} // namespace corvina

/*
 * Prepares a SQLite demo database under the data folder, opens it through the shared gDB()
 * connection and writes a plain-text report of what it reads. The order of the steps matters:
 * dialogs are redirected first so that later messages land in the output, the database file must
 * exist before the connection opens, and the connection must be open before configuration and
 * counts are read. Failing to create or open the database ends the run with 1, while trouble with
 * the demo files is just a warning.
 */
#include "app/DemoRun.h"

#include "common/CfgMasUsadas.h"
#include "common/Configuracion.h"
#include "data/DB_Dll.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/schema/FamilySchema.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace corvina {

namespace {

// A result of -1 means the count could not be read; 0 is a table without rows. `tabla` is joined
// into the statement as it stands, so pass fixed names, as the callers below do.
long contar(const QString& tabla)
{
    ado::Recordset rs;
    gDB().AbrirRecordset(
        QStringLiteral("SELECT COUNT(*) AS N FROM ") + tabla + QStringLiteral(" with(nolock)"), rs);
    const long n = rs.isOpen() && !rs.eof() ? static_cast<long>(rs.value(0).toInt64()) : -1;
    gDB().CierraRecordset(rs);
    return n;
}

} // namespace

int ejecutarDemo(QTextStream& out)
{
    // Nothing waits for a person: every message becomes a line of the output.
    setDialogs(makeUnattendedDialogs([&out](const QString& line) {
        // `out` is captured by reference, so the stream must outlive the installed dialogs.
        out << "  [mensaje] " << line << "\n";
        out.flush();
    }));

    const QString carpeta = AppInfo::dataFolder() + QStringLiteral("/demo");
    QDir().mkpath(carpeta);
    RutaLogErrores(AppInfo::dataFolder() + QStringLiteral("/BXERR.LOG"));
    const QString base = carpeta + QStringLiteral("/corvina-demo.db");

    out << "Corvina " << AppInfo::version() << "\n";
    out << "Carpeta de datos: " << AppInfo::dataFolder() << "\n";
    if (!QFileInfo::exists(base)) {
        QString error;
        if (!createFamilyDatabase(base, true, &error)) {
            out << "No se pudo crear la base de demostración: " << error << "\n";
            return 1;
        }
        out << "Base de demostración creada: " << base << "\n";
    } else {
        out << "Base de demostración existente: " << base << "\n";
    }
    QString error;
    // A false result without an error text prints nothing, and the run goes on in either case.
    if (!installDemoFiles(carpeta, &error) && !error.isEmpty()) {
        out << "Aviso: " << error << "\n";
    }

    DB_Dll& db = gDB();
    db.gServidor = QStringLiteral("sqlite:") + base;
    db.gDBName = base;
    db.OpenServerADODB(false, 3, QString(), false, true);
    if (!db.gOpenFlag) {
        out << "No se pudo abrir la base de demostración.\n";
        return 1;
    }
    out << "Conectado a la base SQLite.\n";

    CfgMasUsadas(AppInfo::programFolder() + QStringLiteral("/"));
    out << "Configuración cargada: decimales = " << gCantidadDecimales
        << ", empresa = " << Cfg(QStringLiteral("NOMBRE")).trimmed() << "\n";

    out << "Artículos: " << contar(QStringLiteral("V_MA_ARTICULOS")) << "\n";
    out << "Proveedores y clientes: " << contar(QStringLiteral("MA_CUENTAS")) << "\n";
    out << "Listas de precios configuradas: " << contar(QStringLiteral("V_TA_TREVALO")) << "\n";

    ado::Recordset rs;
    gDB().AbrirRecordset(
        QStringLiteral("SELECT Proveedor, Tabla FROM V_TA_TREVALO with(nolock) ORDER BY Proveedor"), rs);
    // A recordset that did not open skips the loop, so the report simply has no list lines.
    while (rs.isOpen() && !rs.eof()) {
        out << "  Lista \"" << rs.value(QStringLiteral("Proveedor")).toString().trimmed() << "\" lee "
            << rs.value(QStringLiteral("Tabla")).toString().trimmed() << "\n";
        rs.moveNext();
    }
    gDB().CierraRecordset(rs);
    out << "La sincronización de listas todavía no está disponible en esta versión.\n";
    db.gCnn.close();
    return 0;
}

} // namespace corvina

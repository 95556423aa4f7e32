/*
 * Reads the clock of the database server and, while no valid date has been obtained, falls through
 * to the operative date and then to the local clock.
 */
#include "common/FechaServidor.h"

#include "common/CfgMasUsadas.h"
#include "common/Configuracion.h"
#include "common/ErroresConexion.h"
#include "platform/system/Clock.h"

#include "data/DB_Dll.h"
#include "platform/koranet/Regional.h"

namespace corvina {

QDateTime FechaServidor()
{
    DB_Dll& db = gDB();
    QDateTime fecha;
    {
        // Declared before the recordset, so it is destroyed after it and also drops errors left by
        // closing. The block ends before the fallbacks run.
        DescartarErroresNuevos descartar(db.gCnn.errors());
        ado::Recordset rs;
        db.AbrirRecordset(QStringLiteral("select  getDate() as fecha"), rs, nullptr, 0, 1);
        if (rs.isOpen() && !rs.eof()) {
            // The value itself: a round trip through regional text would swap day and month
            // under month-first settings.
            const ado::Value valor = rs.value(QStringLiteral("Fecha"));
            if (!valor.isNull())
                fecha = valor.toDateTime();
        }
        db.CierraRecordset(rs);
    }
    // Still invalid when the recordset did not open, had no row or held Null.
    if (fecha.isValid())
        return fecha;

    if (gUtilizarFechaDia) {
        const std::optional<QDateTime> operativa = Regional::parseDateTime(
            Cfg(QStringLiteral("FECHAOPERHASTA"), nullptr, QStringLiteral("DATOS")).trimmed());
        if (operativa && operativa->isValid())
            return *operativa;
    }
    return currentDateTime();
}

} // namespace corvina

#pragma once
// What the main window's status bar shows: version, server, database, user and cash box. The
// first fill also makes sure the start-up cash box exists in V_TA_Cajas.

#include <QString>

namespace corvina {

struct TextosBarraEstado {
    QString version;   // "V." + major.minor.revision
    QString servidor;  // "Srv: " + server
    QString baseDatos; // "Db: " + database
    QString usuario;   // "Uid: " + application user (the database login when none)
    QString caja;      // cash box + " " + its description
};

// The panels' texts. An empty gCaja becomes "1"; a cash box without a row (or with a blank
// description) gets the row "CAJA " + cash box. Never raises.
TextosBarraEstado DatosBarraEstado();

// The share of the bar's width of each of the seven panels, in order.
inline constexpr double kAnchosBarraEstado[7] = {0.05, 0.15, 0.15, 0.15, 0.10, 0.10, 0.30};

} // namespace corvina

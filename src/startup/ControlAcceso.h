#pragma once
// The access log: each run of the program leaves one row in Control_Acceso, written when the
// application user has signed in and closed with the exit time when the program ends. The same
// step labels the row with the menu task under which the user runs the program (TA_TAREAS and
// TA_MENU); that lookup never refuses anyone.

#include <QString>
#include <cstdint>

namespace corvina {

// The ID of this run's sign-in row; 0 until a row has been written.
inline std::int32_t gIdControlAcceso = 0;

// Writes the sign-in row. An empty program name stands for the executable's own name. Never
// raises to its caller.
void RegistraIngresoTarea(const QString& programa);
// Fills the exit time of this run's row (only while it is still open).
void RegistrarEgreso();
// The last step before the program ends: the exit time, then the main connection is closed.
void FinalizarSesion();

// The statement of the rights lookup for a user and a program name (values as safe literals;
// the program name is a LIKE pattern with its wildcards escaped).
QString SentenciaDerechosTarea(const QString& usuario, const QString& programa);

} // namespace corvina

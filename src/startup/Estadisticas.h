#pragma once
// The statistics database, opened by start-up right after the main connection, whose setting
// "TimeOut" gives the main connection's command time-out; and the start-up timing hook, built
// with its log switched off.
//
// Its name, login and password are settings of the program's configuration file
// (ConfiguracionLocal.h, section "Estadisticas"); nothing is built in. On an embedded SQLite
// main database the statistics database is a file of that name (+ ".db") beside the main file,
// used only when it exists.

#include <QString>
#include <cstdint>

namespace corvina {

// The main connection's command time-out in seconds (45 unless the statistics database says).
inline std::int16_t gTimeOut = 45;

// Opens gDBEstadisticas() on the main server and reads "TimeOut" into gTimeOut. Never shows a
// message; a failing step is skipped.
void VerificaConexionBX();

// The build-time switch of the timing log: off.
inline constexpr bool kLogTiemposInicio = false;

// One line of "ZELMOR_startup_perf.log" in the program folder when the switch is on (it is
// not: nothing is written). A negative start time means the step is not timed.
void RegistrarPerf(const QString& paso, float inicio, const QString& detalle = QString());
// The line RegistrarPerf would write (time stamp, " | PERF | ", step, " | 0.000s", " | detail").
QString LineaPerf(const QString& paso, float inicio, const QString& detalle, float transcurridos);

// Seconds since midnight, as the timing hook takes them.
float SegundosDesdeMedianoche();
// Seconds elapsed since `inicio` (seconds since midnight); under 0.01 gives 0; across midnight
// the day is added.
float SegundosTranscurridos(float inicio, float ahora = -1.0f);

} // namespace corvina

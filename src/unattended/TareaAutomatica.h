#pragma once
// Scheduling a list for the family's task runner: one row of TA_TAREAS_AUTOMATICAS that starts
// this program with "@ParametroAdicional=<list>;", which leads into the unattended run. A new
// task is written disabled; an administrator enables it in the task runner.

#include <QString>

namespace corvina {

// The task code of a list: "CORVINA_SYNC_" + the trimmed, upper-cased name with every run of
// characters other than letters and digits as one "_", cut after its 21st character, without
// trailing "_"; "LISTA" when nothing is left.
QString CodigoTareaLista(const QString& nombreLista);

// The name of the desktop task that older installations made for a list:
// "Corvina_Sync_" + the name with \ / : * ? " < > | as "_".
QString NombreTareaAnterior(const QString& nombreLista);

struct DatosTarea {
    QString codigo;
    QString nombreLista; // trimmed
    QString ejecutable;  // this program
    QString carpeta;     // the program folder, without a trailing separator
    QString equipo;      // the computer the task was scheduled on
};

// The one statement that refreshes the task row when it exists and inserts it otherwise.
QString SentenciaTareaAutomatica(const DatosTarea& datos);

// Both tables of the task runner exist in the main database.
bool ExistenTablasTareas();
// A task row with that code exists.
bool ExisteTareaAutomatica(const QString& codigo);
// The start-up parameters of the task row with that code ("" when there is none).
QString ParametrosTarea(const QString& codigo);

// Outcome of scheduling, for callers and tests.
enum class ResultadoProgramacion {
    SinLista,
    NombreInvalido,
    SinEjecutable,
    SinTablas,
    Creada,
    Actualizada,
    Fallida
};

// The "Tarea Programada" command of the list editor for the list `nombreLista`: checks, writes
// the row and tells the user what happened (message service). A name with ";" is refused; when
// another list's task holds the list's code, the list gets the code with "_2", "_3", ... added.
ResultadoProgramacion ProgramarTareaLista(const QString& nombreLista);

} // namespace corvina

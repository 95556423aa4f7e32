#pragma once
// Price receptions: one row of MV_TRANSMISIONES per synchronization run, numbered per type.

#include <QString>
#include <memory>

class QLockFile;

namespace corvina::pricing {

// The next number of the type (1 when there is none), after inserting its row with the server's
// date ("DD/MM/YYYY") and time ("HH:MM"), the application user, the source path (100
// characters) and the list name (50 characters). 0 when the row could not be inserted (the
// connection keeps the database's error).
int ObtenerNroTransmision(const QString& Tipo, const QString& rutaArchivo, const QString& nombreLista);

// Stores the counts of the price reception with that number (type "P" only).
void ActualizaTransmision(int Nro, double grabados, double enviados);

// A price reception of type "P" numbered by ObtenerNroTransmision and marked as being written by
// this process while the object lives (a run holds it to its end): a run on this machine then
// does not take it for one that a killed run left behind.
class RecepcionEnCurso {
public:
    RecepcionEnCurso(const QString& rutaArchivo, const QString& nombreLista);
    ~RecepcionEnCurso();
    RecepcionEnCurso(const RecepcionEnCurso&) = delete;
    RecepcionEnCurso& operator=(const RecepcionEnCurso&) = delete;
    int numero() const { return m_numero; }

private:
    int m_numero = 0;
    std::unique_ptr<QLockFile> m_marca;
};

// Adds "(interrumpida)" to the observations of the reception of type "P" with that number (a
// run that a fault of the database ended).
void MarcarRecepcionInterrumpida(int Nro);

// Receptions of type "P" that a killed run left without counts get them from the history rows of
// their number (changed prices, and rows recorded), and "(interrumpida)" at the end of their
// observations, so that the list of receptions and the undo show them as they are. Receptions
// that a live run on this machine is writing are left alone. Returns how many were completed.
int CompletarRecepcionesInterrumpidas();

} // namespace corvina::pricing

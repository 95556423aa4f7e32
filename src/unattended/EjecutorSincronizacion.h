#pragma once
// "Run this list unattended": the synchronization run lives in a part of the program that is
// built before this folder and knows nothing of it, so the program installs the run here at
// start, and the unattended road calls it through this interface.

#include <QString>
#include <QStringList>
#include <memory>

namespace corvina {

struct ResultadoSincronizacion {
    // The list was synchronized whole: its source opened and read to its end, and every row
    // applied or rejected for a fault of its own data (counted in `errores`). A source error or a
    // fault of the database (disk full, I/O error, lock time-out) makes the run fail.
    bool correcto = false;
    long altas = 0;
    long actualizados = 0;
    long sinCambios = 0;
    long errores = 0;
    // Why the list could not be synchronized (Spanish, for the log), when not `correcto`.
    QString motivo;
    // The source gave no row (nothing was written, no reception numbered).
    bool sinFilas = false;
    // The rows are in, but a write after them failed (the reception's totals, the list's date and
    // counters, the changes owed to the points of sale): what, and why. The list is then not
    // synchronized whole either; the next start completes it.
    QString pendiente{};
    // What the run noticed about the list's file and rows (its code page, a column's decimal mark,
    // the causes of its rejected rows, counted), a few lines for the log.
    QStringList avisos{};
};

class EjecutorSincronizacion {
public:
    virtual ~EjecutorSincronizacion() = default;
    // Synchronizes the one list named as it is configured (the run with only that list
    // checked), with every message going through the installed message service.
    virtual ResultadoSincronizacion sincronizar(const QString& nombreLista) = 0;
};

// Installs the run and returns the previous one (tests restore it). None is installed at first.
std::shared_ptr<EjecutorSincronizacion>
setEjecutorSincronizacion(std::shared_ptr<EjecutorSincronizacion> ejecutor);
EjecutorSincronizacion* ejecutorSincronizacion();

} // namespace corvina

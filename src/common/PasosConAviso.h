#pragma once
// The steps of a routine under the operator error dialog: the one loop behind every routine that
// answers its errors with Retry (run the failed step again), Ignore (go on with the next step) or
// leave.

#include "common/AvisoError.h"
#include "platform/koranet/NumberedError.h"
#include "platform/system/Dialogs.h"

#include <QString>
#include <functional>
#include <utility>

namespace corvina {

// The operator answered a routine's error dialog with neither Retry nor Ignore: the routine leaves.
struct RutinaAbandonada {};

// Each step is one statement that can fail with a NumberedError. Retry runs the failed step again;
// Ignore goes on after it (the step answers false, and what it would have assigned stays as it
// was). Any other answer leaves the routine: by default it raises RutinaAbandonada; a routine
// whose own statements between steps still run after that (AlSalir::SaltarPasos) instead has
// every later step answer false without running.
//
// A routine passes over, without a new dialog, the steps that need what an ignored step would
// have given (a recordset that did not open, a number that did not convert): the operator has
// already been told, and running them would only fail again on the same cause.
class PasosConAviso {
public:
    enum class AlSalir { Lanzar, SaltarPasos };
    // The dialog that answers a failed step.
    using Aviso = std::function<int(const NumberedError&)>;

    // The dialog is AvisoError with Abort, Retry, Ignore titled with `rutina`.
    explicit PasosConAviso(const QString& rutina, AlSalir alSalir = AlSalir::Lanzar)
        : PasosConAviso([rutina](const NumberedError& e) { return AvisoError(e, 18, rutina); }, alSalir)
    {
    }
    explicit PasosConAviso(Aviso aviso, AlSalir alSalir = AlSalir::Lanzar)
        : mAviso(std::move(aviso)), mAlSalir(alSalir)
    {
    }

    template <class Paso> bool operator()(Paso&& paso)
    {
        if (mAbandonada)
            return false;
        for (;;) {
            try {
                paso();
                return true;
            } catch (const NumberedError& e) {
                const int respuesta = mAviso(e);
                if (respuesta == AnswerRetry)
                    continue;
                if (respuesta == AnswerIgnore)
                    return false;
                mAbandonada = true;
                if (mAlSalir == AlSalir::Lanzar)
                    throw RutinaAbandonada{};
                return false;
            }
        }
    }

    // The operator has left the routine.
    bool abandonada() const { return mAbandonada; }

    // `aviso`, except that unattended, where nobody can choose, the error (logged by the service)
    // is answered Ignore: one row's fault does not leave the rows after it undone.
    static Aviso IgnorarDesatendido(Aviso aviso)
    {
        return [aviso = std::move(aviso)](const NumberedError& e) {
            const int respuesta = aviso(e);
            return dialogs().unattended() ? int(AnswerIgnore) : respuesta;
        };
    }

private:
    Aviso mAviso;
    AlSalir mAlSalir;
    bool mAbandonada = false;
};

// Runs a routine's steps under AvisoError with its routine name; an abandoned routine returns
// with what it had assigned so far.
template <class Cuerpo> void conAvisoError(const QString& rutina, Cuerpo&& cuerpo)
{
    PasosConAviso paso(rutina);
    try {
        cuerpo(paso);
    } catch (const RutinaAbandonada&) {
    }
}

} // namespace corvina

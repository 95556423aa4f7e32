#pragma once
// Answering a modal window in a window test. The window opens inside the code under test, some
// time after the test asks for it: on a loaded machine that can be seconds, so the test polls for
// it rather than betting on a fixed delay (a modal window nobody answers would hang the test).

#include "support/Waiting.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace corvina::test {

// Calls `accion` with the active modal window as soon as there is one (of the class named by
// `clase`, when given: a busy banner or another box may come first on a slow machine); gives up
// silently after the generous bound (the test's own checks then say what did not happen).
inline void onNextModal(std::function<void(QWidget&)> accion, const char* clase = nullptr)
{
    auto* reloj = new QTimer;
    reloj->setInterval(20);
    const QDeadlineTimer limite(kGenerousWaitMs);
    // A dialog's exec() shows the window before it starts its own event loop, and the work done
    // on showing it may let this timer in: closing the window then would leave exec() waiting on
    // a loop nobody ends. So the window is answered only from inside a deeper event loop.
    const int nivel = QThread::currentThread()->loopLevel();
    QObject::connect(reloj, &QTimer::timeout, [reloj, limite, nivel, clase, accion = std::move(accion)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (QThread::currentThread()->loopLevel() <= nivel)
            modal = nullptr;
        if (modal && clase && !modal->inherits(clase))
            modal = nullptr;
        if (!modal && !limite.hasExpired())
            return;
        reloj->stop();
        reloj->deleteLater();
        if (modal)
            accion(*modal);
    });
    reloj->start();
}

// The same for the next modal window of class Dialogo, handed to `accion` as one.
template <typename Dialogo> void onNextModal(std::function<void(Dialogo&)> accion)
{
    onNextModal([accion = std::move(accion)](QWidget& w) { accion(*qobject_cast<Dialogo*>(&w)); },
                Dialogo::staticMetaObject.className());
}

} // namespace corvina::test

#pragma once
// What the windows do while a statement of theirs waits for another program's lock on the
// database (platform/ado/LockWait.h): after a moment the busy banner shows the wait (the banner
// already open, else one of its own with "Cancelar"), every window keeps repainting, and only the
// banner takes the mouse and the keyboard (Esc, or the window's own "Cancelar", act as the
// banner's). Its "Cancelar" gives the wait up; a banner that was cancelled before the wait gives it
// up after that moment. A close asked for meanwhile (the window's, or the session ending) gives the
// wait up too, and is done once the statement has ended. The other windows' timers wait with the
// database: what they run could need the waiting connection.

#include "platform/ado/LockWait.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QWidget;

namespace corvina {

class Lbf_CtrlDisplay;

class EsperaBloqueoQt final : public QObject, public ado::LockWaitObserver {
public:
    // How long a wait goes unseen: a lock held for a moment shows nothing.
    static constexpr int kMsAntesDelCartel = 150;
    static constexpr const char* kTituloEspera = "Esperando a la base de datos";
    // A wait that starts within this long of the last one's end is the same wait: its seconds go
    // on (another program that writes in stretches lets the lock go for a moment between them).
    static constexpr qint64 kMsEntreEsperas = 1000;

    EsperaBloqueoQt();
    ~EsperaBloqueoQt() override;

    bool waiting(std::chrono::milliseconds waited) override;
    void waitEnded() override;
    // Its waits show in a banner with Cancelar (a wait of the windows' thread, not one met while the
    // banner lets events in).
    bool showsWaits() const override;

    // The banner that shows the present wait (nullptr when none is shown).
    QWidget* cartel() const;
    // The operator starts something new (the program waits for them again, or they click or type):
    // a wait given up before no longer ends the next.
    void nuevaAccion();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    bool delCartel(const QObject* objeto) const;
    bool abandonar();
    void empezar();
    void terminar();

    bool m_enEspera = false;
    // The operator gave a wait up: the waits of the same action give up too.
    bool m_abandonada = false;
    // A window's close asked for during the wait: the wait is given up, and the close done after.
    bool m_cierrePedido = false;
    QPointer<QWidget> m_cierre;
    bool m_procesando = false;
    int m_segundos = -1;
    QElapsedTimer m_desde;     // the start of the wait, as its seconds count
    QElapsedTimer m_finEspera; // the end of the last wait
    QPointer<Lbf_CtrlDisplay> m_cartel;
    std::unique_ptr<Lbf_CtrlDisplay> m_propio;
    QString m_lineaAnterior;
    // The open banner's "Cancelar" was hidden (its work cannot stop) and shows for the wait only.
    bool m_cancelarPrestado = false;
};

// Makes the windows' thread show its waits for a locked database as above (the interactive
// program installs it at start, with the banner's window).
void instalarEsperaBloqueoQt();
// The installed one (nullptr before).
EsperaBloqueoQt* esperaBloqueoQt();

} // namespace corvina

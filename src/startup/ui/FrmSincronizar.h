#pragma once
// The program's main window, in the minimal form it has until the list editor arrives: loading
// it runs the start-up sequence and fills the status bar; closing it records the exit time in
// the access log. The unattended road asks it to synchronize one list without being shown.

#include <QMainWindow>

class QLabel;
class QListWidget;
class QStatusBar;

namespace corvina {

class FrmSincronizar : public QMainWindow {
    Q_OBJECT
public:
    explicit FrmSincronizar(QWidget* parent = nullptr);

    // The load handler: start-up (which may end the process), then the window's preparation.
    void Form_Load();
    // The unattended synchronization of one list; returns the process exit code.
    int SincronizarListaSilenciosa(const QString& nombreLista);
    // The unload handler: the exit time of the access log. Runs once.
    void Form_Unload();

    QStatusBar* sbStatusBar = nullptr;
    QListWidget* lstListas = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CargarListas();
    bool m_descargada = false;
};

} // namespace corvina

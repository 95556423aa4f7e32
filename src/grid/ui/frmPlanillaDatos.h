#pragma once
// "Planilla de Datos": any SELECT statement shown page by page in one data grid. The caller
// sets `sql` and `PrimaryKey` and shows the window modally; the grid does the rest.

#include <QDialog>
#include <QString>

namespace corvina {

class BxDbGrid;

class frmPlanillaDatos : public QDialog {
    Q_OBJECT
public:
    explicit frmPlanillaDatos(QWidget* parent = nullptr);

    QString sql;
    QString PrimaryKey;

    BxDbGrid* BxDbGrid1() const { return m_grilla; }
    // Sets up the grid and shows the first page (also run by the first showing).
    void Form_Load();
    // Closing keeps the window's position and size for the user; the next opening takes them.
    void done(int resultado) override;

    // The first showing loads the window before it is on screen: its kept size and place are then
    // applied as it shows, and fitted again with its frame once the window manager has framed it.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void MostrarGrilla();
    BxDbGrid* m_grilla = nullptr;
    bool m_cargado = false;
};

} // namespace corvina

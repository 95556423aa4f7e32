#pragma once
// The code lookup placed over a host text box: a search box with the confirm, quick-add and
// clear buttons, the list of matches (or the date panel for a date field), keyboard handling
// with the date mask, and the CodigoSeleccionado signal that hands the chosen code to the host.

#include "controls/BusquedaCodigo.h"
#include "controls/ui/SelectorFecha.h"

#include <QFrame>

class QKeyEvent;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;

namespace corvina {

class BusquedaCodigoControl : public QFrame {
    Q_OBJECT
public:
    explicit BusquedaCodigoControl(QWidget* parent = nullptr);

    BusquedaCodigo& modelo() { return m_modelo; }
    QLineEdit* TxtBusqueda() const { return m_txt; }
    QListWidget* LstBusqueda() const { return m_lista; }
    SelectorFecha* Calendar() const { return m_calendario; }
    QToolButton* imgMas() const { return m_mas; }

    // What the placing routine calls: prepare for a table, and search with the model's Buscar.
    bool BusquedaDisponible(QString& TB);
    void Busqueda();
    // Shows the date panel in line with the model's Buscar (a complete date lays its month).
    void CargarCalendario();
    // Ends the lookup: the typed text (DesdeTxt) or the selected row / picked date.
    void ObtieneCodigo(bool DesdeTxt);
    // The quick add with the typed description.
    void AgregarRegistro();
    // The "+" button: asks first, showing the code and the description the record will get.
    void confirmarAlta();

signals:
    void CodigoSeleccionado();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    void textoCambiado(const QString& texto);
    void filaElegida(QListWidgetItem* item);
    void enterEnBusqueda();
    void vaciarYTerminar();
    bool mascaraFecha(const QKeyEvent& tecla);

    BusquedaCodigo m_modelo;
    QLineEdit* m_txt = nullptr;
    QListWidget* m_lista = nullptr;
    SelectorFecha* m_calendario = nullptr;
    QToolButton* m_ok = nullptr;
    QToolButton* m_mas = nullptr;
    QToolButton* m_x = nullptr;
    bool m_escribiendo = false;
};

// The Windows virtual-key code of a key event (what the placing routine's key table speaks).
int CodigoVirtual(const QKeyEvent& evento);

// Decides from the key and the box's Tag whether the lookup opens over `caja`, refreshes its
// search or stays as it is ("0": placed from the box's position within its containers; "1": from
// the box alone).
void MostrarBusquedaCodigo(BusquedaCodigoControl& control, QLineEdit& caja, int codigoTecla,
                           const QString& modo);

} // namespace corvina

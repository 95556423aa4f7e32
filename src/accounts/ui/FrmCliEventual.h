#pragma once
// The account dialog: a modal window over CliEventual in which the operator confirms or creates
// the supplier or customer account a caller needs. Callers use AbrirCliEventual, or build the
// window, prepare it through modelo() and exec() it.

#include "accounts/CliEventual.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>
#include <array>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvina {

class BusquedaCodigoControl;

// How a caller opens the dialog.
struct AperturaCliEventual {
    bool esCliente = false;         // customer mode; false: supplier mode
    bool EsDesdeMaestro = false;    // opened from the account master file
    QString caption;                // empty keeps the mode's caption
    bool servicios = false;         // ChkServicios
    QMap<QString, QString> valores; // initial texts by DataField ("CUENTA", "RAZON_SOCIAL", ...)
    bool validarCuenta = false;     // check the CUENTA box before the show (finds the account)
    bool obtenerDatos = false;      // run "Obtener Datos" before the show (supplier on file or registry)
};

// What the caller reads after the modal show.
struct ResultadoCliEventual {
    bool Aceptar = false;
    QString gCodigo;
    bool servicios = false;
};

class FrmCliEventual : public QDialog {
    Q_OBJECT
public:
    // Loads the dialog in the mode the flags give.
    explicit FrmCliEventual(bool esCliente = false, bool EsDesdeMaestro = false, QWidget* parent = nullptr);

    CliEventual& modelo() { return m_modelo; }
    QLineEdit* txtFields(int indice) const { return m_txtFields.value(indice); }
    QLineEdit* campo(const QString& dataField) const
    {
        return txtFields(CliEventual::IndiceCampo(dataField));
    }
    QLabel* lblDetalle(int indice) const { return m_lblDetalle.at(static_cast<std::size_t>(indice)); }
    QLabel* LblProceso() const { return m_lblProceso; }
    QCheckBox* ChkServicios() const { return m_chkServicios; }
    QPushButton* boton(const QString& nombre) const;
    // The code lookup shown over the coded boxes while the operator types.
    BusquedaCodigoControl* BusquedaCodigo1() const { return m_busqueda; }

public slots:
    // Esc and "[ESC] &Cancelar": the caller gets Aceptar false.
    void reject() override;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    bool event(QEvent* evento) override;

private:
    void construir();
    void refrescarEstado(bool repintar);
    void conAtajo(int tecla, void (FrmCliEventual::*accion)());
    void pasarSiguiente(int indice);
    void aceptarF2();
    void eventualF3();
    void consultarF5();
    void validaCuitF7();
    void soloAceptar();
    void codigoElegido();

    CliEventual m_modelo;
    QList<QLineEdit*> m_txtFields;
    std::array<QLabel*, 3> m_lblDetalle{};
    QLabel* m_lblProceso = nullptr;
    QCheckBox* m_chkServicios = nullptr;
    QFrame* m_frame = nullptr;
    BusquedaCodigoControl* m_busqueda = nullptr;
};

// Opens the dialog modally over `parent` as `apertura` says and gives back the outcome.
ResultadoCliEventual AbrirCliEventual(QWidget* parent, const AperturaCliEventual& apertura);

} // namespace corvina

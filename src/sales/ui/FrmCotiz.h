#pragma once
// The exchange-rate dialog: the user picks a currency of TA_MONEDAS and types its rate (and a
// quantity, to see the amount), from the keyboard or the on-screen keypad.

#include "platform/koranet/Money.h"

#include <QDateTime>
#include <QDialog>
#include <QVariant>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace corvina::sales {

class UCTecladoNum;

class FrmCotiz : public QDialog {
    Q_OBJECT
public:
    explicit FrmCotiz(QWidget* parent = nullptr);

    // Public values the host reads after the dialog hides.
    QString Moneda;
    Money Cotizacion;
    QVariant id;
    bool Cancelar = false;
    QDateTime FechaAsiento;

    void CargarMonedas();
    // The hook that runs whenever the currency changes; nothing to do in this program.
    void CargarCotizacionMoneda(std::int16_t Indice);
    void ObtieneTxtImporte();

    QComboBox* CmbMoneda = nullptr;
    QLineEdit* TxtCotiz = nullptr;
    QLineEdit* TxtCantidad = nullptr;
    QLineEdit* TxtImporte = nullptr;
    QPushButton* CmdOK = nullptr;
    QPushButton* CmdCancelar = nullptr;
    UCTecladoNum* UCTecladoNum1 = nullptr;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void aceptar();
    void cancelar();
    void colores(QLineEdit* caja, bool foco);

    int m_cajaActiva = 0;
};

} // namespace corvina::sales

#pragma once
// The card instalment dialog: shows the card's instalment plans (TA_MONEDAS_BILLETE), takes the
// number of instalments and the amount to pay, and hands back the card surcharge.

#include "platform/koranet/Money.h"

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvina::sales {

class FrmCuotas : public QDialog {
    Q_OBJECT
public:
    // The host sets pCuenta, pTotalTjt and pTotalPer, then calls Cargar() and shows the dialog.
    explicit FrmCuotas(QWidget* parent = nullptr);
    ~FrmCuotas() override;

    QString pCuenta;
    bool pAceptar = false;
    // The selected plan's surcharge percentage while open; the surcharge amount after accepting.
    Money pRecargoTjt;
    Money pTotalTjt;
    Money pTotalPer;

    // The load: header, plans, totals and the setting.
    void Cargar();
    void CargarCuotas();
    bool CuotaValida();
    void CalculaRecargo();
    void CampoValida(QLineEdit* Texto);

    static constexpr int kPlanes = 24;
    QList<QLineEdit*> txtFields; // indexed as the layout numbers them (0 .. 7)
    QList<QLineEdit*> TxtBilletes;
    QList<QLineEdit*> TxtCantidad;
    QLabel* lblTarjeta = nullptr;
    QPushButton* CmdAceptar = nullptr;
    QPushButton* CmdCancelar = nullptr;
    bool hayError() const { return m_error; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void reject() override;

private:
    QLineEdit* caja(const QString& campo) const;
    void aceptar();
    void cancelar();

    bool m_error = false;
    bool m_excluirPercepciones = false;
    QList<bool> m_pendiente;
};

} // namespace corvina::sales

#pragma once
// The card data dialog: card number (typed or swiped), coupon, instalments, authorization and
// notes of a card payment. It reads and writes no table; the card data is never logged.

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace corvina::sales {

class FrmDatosTarjeta : public QDialog {
    Q_OBJECT
public:
    explicit FrmDatosTarjeta(QWidget* parent = nullptr);

    QString pCodigoCta;
    QString pDescripcionCta;
    QString SocioNro;
    QString CuponNro;
    QString Cuotas;
    QString Autorizacion;
    QString Observaciones;

    // The load: header and boxes from the public values.
    void Cargar();
    void CampoValida(QWidget* Texto);
    void AsignarDatos();
    void TomarDatos();
    void InicializaDatos();

    // txtFields(0) CUPONNRO, (1) SOCIO, (2) AUTORIZACION, (4) CUOTAS; the notes are txtObservaciones.
    QList<QLineEdit*> txtFields;
    QPlainTextEdit* txtObservaciones = nullptr;
    QLabel* lblTarjeta = nullptr;
    QPushButton* CmdAceptar = nullptr;
    QPushButton* CmdCancelar = nullptr;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void reject() override;

private:
    QLineEdit* caja(const QString& campo) const;
    void aceptar();
    void tarjetaAvance();

    bool m_error = false;
};

} // namespace corvina::sales

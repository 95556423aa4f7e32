#pragma once
// The totals form of a sales or purchase document: shows what the document totals hand it
// (nets, VAT by rate, perceptions, taxes, the total), takes the user's acceptance ("[F2]
// Aceptar") or cancel (Esc, closing the window) and gives the values back unchanged. It computes
// nothing of its own: the discount and rate boxes show the document's values, enabled or locked
// by the user's rights.

#include "pricing/clsTotalesFormulario.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace corvina::sales {

class FrmMvVentasTotales : public QDialog, public pricing::FormularioTotales {
    Q_OBJECT
public:
    explicit FrmMvVentasTotales(QWidget* parent = nullptr);

    void ObtieneTotales(QVariant& lerror) override;
    void MostrarModal() override;
    void Ocultar() override;
    void Descargar() override;
    void OcultarTotales() override;
    QString TextoCaja(pricing::CajaTotales caja) const override;
    void setTextoCaja(pricing::CajaTotales caja, const QString& texto) override;
    int ValorNoPasarACosto() const override;
    int IndiceCampo(const QString& campo) const override;
    void setCampoHabilitado(int indice, bool habilitado) override;
    void setTextoCampo(int indice, const QString& texto) override;

    // Fills the shown amounts from the public variables.
    void MostrarValores();

    QCheckBox* ChkImprimeCobranza = nullptr;
    QPushButton* CmdAceptar = nullptr;
    QPushButton* CmdCancelar = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLineEdit* TxtTot_RetIVA2 = nullptr;
    QLineEdit* TxtTot_RetIB2 = nullptr;
    QLineEdit* TxtTot_RetGan2 = nullptr;
    QGroupBox* FrmTotales = nullptr;
    QLineEdit* TxtTot_Debitos = nullptr;
    QLineEdit* TxtTot_Cobrado = nullptr;
    QLineEdit* TxtTot_Creditos = nullptr;
    QLineEdit* TxtTot_Descuentos = nullptr;
    QLineEdit* TxtAnticipo = nullptr;
    QLineEdit* TxtImporteRecargo = nullptr;
    QList<QLabel*> lblTitulo;
    QCheckBox* ChkNoPasarACosto = nullptr;
    QTabWidget* SSTab1 = nullptr;
    QList<QLineEdit*> txtFields;
    QCheckBox* optPagoEnDestino = nullptr;
    // The amounts of the totals page, by what they show ("NetoGravado", "IVA1", "Total", ...).
    QLabel* importe(const QString& nombre) const;

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void reject() override;

private:
    void aceptar();
    QLineEdit* caja(pricing::CajaTotales c) const;
    QLabel* fila(QGridLayout* grilla, int fila, const QString& rotulo, const QString& nombre);

    QList<QLabel*> m_importes;
    QList<QLabel*> m_rotulosIva;
};

// Makes this form the one the document totals use (interactive starts).
void InstalarFrmMvVentasTotales();

} // namespace corvina::sales

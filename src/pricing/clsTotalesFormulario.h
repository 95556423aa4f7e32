#pragma once
// The totals form as the document totals see it: the values Totalizar hands over and reads back,
// the boxes it reads, and the calls it makes. The window lives in the sales windows' library,
// which installs its maker at start; without it (an unattended run, a model test) the form is
// FormularioTotalesContrato, which holds the values and shows nothing.

#include "platform/koranet/Money.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace corvina::pricing {

// The text boxes of the TOTALES frame that Totalizar reads.
enum class CajaTotales { Debitos, Cobrado, Creditos, Descuentos, Anticipo };

class FormularioTotales {
public:
    virtual ~FormularioTotales() = default;

    // ---- Public variables, in the form's declaration order ----
    QString pCtaPercepcionesOtras;
    bool PEnControladorFiscal = false;
    bool pesModificacion = false;
    QString pIdPercepIVA, pIdPercepIB;
    bool pNoHabilitarMediosDePago = false;
    bool pEsProveedores = false;
    bool pEsFacturaContado = false;
    QString pTipoCpte;
    std::int16_t pModoPedido = 0;
    Money pParcial, pTotalCobrarComanda, pCotizacion;
    QString MpNombreEfectivo, MpNombreTarjeta, apTC, apCpte;
    double pDescuento = 0, pDescuento1 = 0, pDescuento2 = 0, pDescuento3 = 0;
    Money pImporteFCAnticipo, pImporteDescuento, pImporteDescuento1, pImporteDescuento2, pImporteDescuento3;
    Money pSubtotal;
    QString pAlicIVA, pAlicIVARec, pAlicIVA1, pAlicIVA2, pAlicIVA3;
    Money pImporteIVA, pImporteIVARec, pImporteIVA2, pImporteIVA3;
    Money pPercepcionOTRAS, pPercepcionIVA, pPercepcionIBrutos, pPercepcionGan;
    Money pImpuestoInterno, pimpuestoITC;
    Money pNetoGravado, pNetoGravado1, pNetoGravado2, pNetoGravado3, pNetoNoGravado, pTotal;
    Money pNetoGravado1CDto, pNetoGravado2CDto, pNetoGravado3CDto;
    QString pCondicionIVA;
    bool pAcepto = false;
    Money pServiciosSinIVA, pRepuestosSinIVA, pOtrosSinIVA;
    bool pCargoMediosDePago = false;
    bool pImprimirRecibo = false;
    double PorcMDescuento1 = 0, PorcMDescuento2 = 0, PorcMDescuento3 = 0, PorcMDescuento4 = 0,
           PorcMDescuento5 = 0;
    Money ImpMDescuento1, ImpMDescuento2, ImpMDescuento3, ImpMDescuento4, ImpMDescuento5;
    Money mTotalDebitos, mTotalCobrado, mTotalCreditos, mTotalDescuentos;
    Money mTotalRetGan, mTotalRetIB, mTotalRetIVA, mTotalRetOTRAS, mTotalAnticipo;
    Money pImporteIvaServicios, pImporteIvaInsumos, pImporteIvaOtrosC;
    Money pNetoGravadoServicios, pNetoGravadoInsumos, pNetoGravadoOtrosC;
    Money pNetoNOGravadoServicios, pNetoNOGravadoInsumos, pNetoNOGravadoOtrosC;
    QString pFechaCpte;
    bool pTotalManual = false;
    bool pTieneTasaIVADiferencial = false;
    bool YaPaso = false;
    QString TcCtrol;
    std::int16_t scCuotas = 0;
    bool esSolicitudCredito = false;
    Money scImporte;
    bool EnvioEmail = false;
    bool IvaComputable = false;

    // ---- The form's members ----
    virtual void CalcularTotales(bool CalcularIVA = false, bool ReCalcularNeto = false);
    virtual void InicializaGrids();
    virtual void MediosPagoDefault();
    // lerror stays as passed.
    virtual void ObtieneTotales(QVariant& lerror);
    virtual void ActualizarPagoEnDestino();

    // ---- What Totalizar does with the window ----
    // Shows the form modally (no owner) and returns when it is hidden or closed. A form already
    // on screen is hidden first and shown again.
    virtual void MostrarModal() = 0;
    virtual void Ocultar() = 0;
    // Closes the window for good; the object is released right after.
    virtual void Descargar() = 0;
    // Keeps the totals page out of sight (the tab control's call with 0 and False).
    virtual void OcultarTotales() = 0;

    // The boxes and the check box that are read after the display.
    virtual QString TextoCaja(CajaTotales caja) const = 0;
    virtual void setTextoCaja(CajaTotales caja, const QString& texto) = 0;
    // 0 clear, 1 ticked, 2 grayed.
    virtual int ValorNoPasarACosto() const = 0;

    // The txtFields array: the index of the element bound to the data field (case ignored), -1
    // when none is.
    virtual int IndiceCampo(const QString& campo) const = 0;
    virtual void setCampoHabilitado(int indice, bool habilitado) = 0;
    virtual void setTextoCampo(int indice, const QString& texto) = 0;
};

// The form with no window: holds what it is handed and gives it back, its boxes as set, one
// data field ("Parcial", text "0.00"). Shown, it ends its display at once without accepting, as
// a window closed by the user would.
class FormularioTotalesContrato : public FormularioTotales {
public:
    FormularioTotalesContrato();
    void MostrarModal() override {}
    void Ocultar() override { m_visible = false; }
    void Descargar() override { m_visible = false; }
    void OcultarTotales() override { m_totalesOcultos = true; }
    QString TextoCaja(CajaTotales caja) const override;
    void setTextoCaja(CajaTotales caja, const QString& texto) override;
    int ValorNoPasarACosto() const override { return m_noPasarACosto; }
    int IndiceCampo(const QString& campo) const override;
    void setCampoHabilitado(int indice, bool habilitado) override;
    void setTextoCampo(int indice, const QString& texto) override;

    // For checks and for forms built on this one.
    struct Campo {
        QString DataField;
        QString Text;
        bool Enabled = true;
    };
    std::vector<Campo> txtFields;
    int m_noPasarACosto = 0;
    bool m_totalesOcultos = false;
    bool m_visible = false;

private:
    QString m_cajas[5];
};

// Makes the totals form Totalizar uses. Returns the previous maker; an empty maker puts the
// windowless form back.
using FabricaFormularioTotales = std::function<std::unique_ptr<FormularioTotales>()>;
FabricaFormularioTotales setFabricaFormularioTotales(FabricaFormularioTotales fabrica);
std::unique_ptr<FormularioTotales> NuevoFormularioTotales();

} // namespace corvina::pricing

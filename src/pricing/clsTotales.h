#pragma once
// The family's totals class: the article price lookup by price class with its amount functions,
// and the price settings every instance loads when it is created. The document totals of sales
// and purchase documents (Inicializa, Totalizar, the line procedures and their state) belong to
// the same class and are added by the sales documents; the members here are what they build on.

#include "platform/ado/Recordset.h"
#include "platform/koranet/Money.h"
#include "pricing/TablaLineas.h"
#include "pricing/clsTotalesFormulario.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace corvina::pricing {

// A gross-income perception rate a host may set for the document (blank: the table's rate).
inline QString gPercepcionIBOnLine;

// The current row of a document's line grid, as the price lookup reads and writes it.
class LineaGrilla {
public:
    virtual ~LineaGrilla() = default;
    virtual QString TextMatrix(int columna) const = 0;
    virtual void setTextMatrix(int columna, const QString& texto) = 0;
};

// One panel of a status bar, as MuestraImporte fills it.
struct PanelEstado {
    QString Key;
    QString Text;
};

// The arguments of ImporteLista, all in/out as the lookup's callers pass them.
struct PedidoPrecio {
    QString idLista;          // empty: the article master
    std::int16_t ClasePR = 0; // in: 0 (cost) to 8; out: the class used (offer, 9, 10)
    QString CodArticulo;      // as the user or the source gave it
    bool TieneIVA = false;    // out: VAT was taken out of the result
    Money PrecioConIVA;       // in/out
    QString TipoLista = QStringLiteral("V");
    double TasaIVA = 0;         // 0: none given
    QString FechaCPte;          // in/out: filled with the server's date and time when empty
    double MPorcRecargo = 0;    // document surcharge percent
    QString MonedaCpte;         // document currency ("1" local)
    QString CodArtPro;          // out: the supplier's code from the list row
    Money Precio_Lista;         // out (purchases): the list price before discounts
    bool esproveedores = false; // purchase document
    LineaGrilla* MsFlexGrid = nullptr;
    bool SinMensajeError = false; // no messages and no fall-back for an article missing from the list
    double CantidadOferta = 0;    // line quantity for quantity offers
    const ado::Recordset* RsArt23 = nullptr; // an open row of the article master to use as it is
    double DtoGlobal = 0;
};

// The work record of one document totalling: what the three line walks and the perception step
// add up, read by the driver.
struct AcumuladosDocumento {
    Money Parcial, ServiciosSinIVA, RepuestosSinIVA, OtrosSinIVA;
    Money NetoGravado, NetoNoGravado, TotalIVA, ImporteIVARec, ImpuestoInterno, ImpuestoITC;
    Money ImporteIvaServicios, NetoGravadoServicios, NetoNOGravadoServicios;
    Money ImporteIvaInsumos, NetoGravadoInsumos, NetoNOGravadoInsumos;
    Money ImporteIvaOtrosC, NetoGravadoOtrosC, NetoNOGravadoOtrosC;
    Money PercepcionIVA, PercepcionIBrutos, RecargoTarjeta, AdicionalArticulos;
    float AlicIVA1 = 0, AlicIVA2 = 0, AlicIVA3 = 0;
    Money ImporteIVA1, ImporteIVA2, ImporteIVA3;
    Money NetoGravado1, NetoGravado2, NetoGravado3;
    bool VariasAlicuotas = false;
    Money MinimoNoImp, PorcentajeIB;

    // The grand total: VAT, surcharge, nets, perceptions and taxes, added in this order.
    Money totalGeneral() const
    {
        return TotalIVA + ImporteIVARec + NetoGravado + NetoNoGravado + PercepcionIBrutos + PercepcionIVA +
               ImpuestoInterno + ImpuestoITC;
    }
};

// The optional arguments of Totalizar, with their defaults.
struct OpcionesTotalizar {
    QString CondIVACliente;
    QString Letra;
    bool ExIvaServicios = false;
    bool ExIvaArticulos = false;
    bool ExIvaOtros = false;
    bool MuestraFormTotales = true;
    QString Proveedor = QStringLiteral("NOENVIADO");
    QString CondicionCpra;
    bool SoloTotalizar = false;
    QString IDPercIB;
    QString IdPercIVA;
    bool Totalmanual = false;
    QString TcCtrol;
    QString Sucursal;
    bool TotalizaTarjeta = false;
};

class clsTotales {
public:
    // Loads the price settings and works out the VAT condition (VerAlicIVA). A failure (a class
    // setting beyond 16 bits) reaches the creator.
    clsTotales();

    // The company's VAT condition and the general and surcharge rates, from mUnegocio,
    // mEsProveedores and the settings.
    void VerAlicIVA();

    // The price of one unit of the article in the document's currency (see PedidoPrecio).
    Money ImporteLista(PedidoPrecio& p);

    // Importe in the local currency at the rate of `Moneda` on `Fecha` (Cotizacion -1: look it
    // up). A blank Fecha becomes the server's date and time; the rate is that day's row.
    Money ImporteMoneda(Money Importe, bool& lHayError, const QString& Moneda, Money& Cotizacion,
                        std::int32_t& IdCotizacion, QString& Fecha);
    static Money ImporteConIva(Money Importe, double Alic);
    static Money ImporteSinAlicIva(Money Importe, double Alic);
    // Writes the total into the last panel (the one before it when `neto` is given) and the
    // volume, bundle, weight and net totals into the panels keyed "M3", "BL", "KG", "NETO".
    void MuestraImporte(const QString& Importe, std::vector<PanelEstado>* StatB, QString* LblBlack,
                        const QString& neto) const;
    static Money ImportePorcentajeDto(Money Importe, double PorcDto);
    static Money ImporteMenosPorcDto(Money Importe, double PorcDto);

    // ---- Document totals ----

    // Clears the document's results for a new document; context, rates and payments stay.
    void Inicializa();
    // Completes the computed cells of one article line (prices with VAT, discount, line totals).
    // `Letra` may come back as "B".
    void TotalizaLineaArticulos(GrillaDocumento& MSFlexGrid2, int Linea, QString& Letra,
                                const QString& IdArticulo, bool TotalFinal = false,
                                bool EsExentoDeIvaArticulos = false, bool Redondear = true,
                                const QString& TC = QString(), bool RobaIvaProforma = true);
    // Completes one services line from its task (exemption) and its time worked.
    void TotalizaLineaTareas(GrillaDocumento& MSFlexGrid1, int Linea, const QString& Letra,
                             const QString& IDTAREA, bool TotalFinal = false,
                             bool EsExentoDeIvaServicios = false);
    // Completes one other-concepts line: its amount with and without VAT.
    void TotalizaLineaOtrosConceptos(GrillaDocumento& MSFlexGrid3, int Linea, bool TotalFinal = false,
                                     bool ExentoIva = false);
    // Totals the whole document into the public results, through the totals form unless only
    // totals are asked for; the host reads Aceptar and the results afterwards, and o.Totalmanual
    // may change. A grid may be null.
    void Totalizar(GrillaDocumento* MSFlexGrid1, GrillaDocumento* MSFlexGrid2, GrillaDocumento* MSFlexGrid3,
                   OpcionesTotalizar& o);
    Money ObtieneImporte(GrillaDocumento* MSFlexGrid1, GrillaDocumento* MSFlexGrid2,
                         GrillaDocumento* MSFlexGrid3, const QString& CondIVACliente = QString(),
                         const QString& Letra = QString(), const QString& IDPercIB = QString(),
                         const QString& IdPercIVA = QString(), bool ExIvaServicios = false,
                         bool ExIvaArticulos = false, bool ExIvaOtros = false);
    Money ObtieneImporteNeto(GrillaDocumento* MSFlexGrid1, GrillaDocumento* MSFlexGrid2,
                             GrillaDocumento* MSFlexGrid3, const QString& CondIVACliente = QString(),
                             const QString& Letra = QString(), const QString& IDPercIB = QString(),
                             const QString& IdPercIVA = QString(), bool ExIvaServicios = false,
                             bool ExIvaArticulos = false, bool ExIvaOtros = false);
    // Importe × rate / 100 unrounded; rate 0 means the company rate.
    double ImporteIVA(Money Importe, double TasaIVA = 0) const;
    // The VAT surcharge, only for customers of VAT condition "2" or "6" (the totals form's
    // pCondicionIVA).
    Money ImporteIVAREC(Money Importe, Money AlicuotaIREC = Money());
    // The perceptions and withholdings on the object shared among the lines with a positive amount.
    Money ImporteProporcionalPercep(const GrillaDocumento* MSFlexGrid1, const GrillaDocumento* MSFlexGrid2,
                                    const GrillaDocumento* MSFlexGrid3) const;
    // Empties (does not remove) the card-surcharge lines of the sales form's other-concepts grid.
    void EliminaRecargoTjt(GrillaDocumento* MSFlexGrid3);
    Money ImportePercep5329() const { return Money(); }
    Money ImporteSinIvaSegunLetra(Money Importe, QString& Letra, bool Exento = false,
                                  bool ClienteExento = false, double Alic = 0);
    Money ImporteConIvaSegunLetra(Money Importe, const QString& Letra, bool Exento = false,
                                  bool ClienteExentoIVA = false, double Alic = 0) const;
    // The work record of the last Totalizar, for the hosts' and tests' checks.
    const AcumuladosDocumento& UltimosAcumulados() const { return m_acum; }

    // Context set by the host.
    QString apTC, apCpte, pTC;
    QString mTc, mSucursal, mNumero, mLetra, mProveedor, mFechaCpte;
    bool mEsModificacion = false;
    bool mEsFacturaContado = false;
    bool mNoMostrarMediosDePago = false;
    bool PEnControladorFiscal = false;
    bool mOcultarTotales = false;
    std::int16_t mModoPedido = 0;
    Money mCotizacion;
    double MPorcRecargo = 0;
    // The totals form (see clsTotalesFormulario.h); null until first used. Totalizar releases
    // it at its end, except after totalling only and after an accepted display with payments.
    std::unique_ptr<FormularioTotales> FrmMvVTotales;
    // The form, created on first use.
    FormularioTotales& formTotales();
    // Payments and discounts.
    std::int16_t scCuotas = 0;
    bool esSolicitudCredito = false;
    Money scImporte, mTotalCobrarComanda;
    double mDescuento = 0, mDescuento1 = 0, mDescuento2 = 0, mDescuento3 = 0;
    Money mImporteFCAnticipo, mImporteDescuento, mImporteDescuento1, mImporteDescuento2, mImporteDescuento3;
    double MPorcMDescuento1 = 0, MPorcMDescuento2 = 0, MPorcMDescuento3 = 0, MPorcMDescuento4 = 0,
           MPorcMDescuento5 = 0;
    Money MImpMDescuento1, MImpMDescuento2, MImpMDescuento3, MImpMDescuento4, MImpMDescuento5;
    Money mTotalDebitos, mTotalCobrado, mTotalCreditos, mTotalDescuentos;
    Money mTotalRetGan, mTotalRetIB, mTotalRetIVA, mTotalRetOTRAS, mTotalAnticipo;
    bool mTienePagos = false;
    bool mImprimirRecibo = false;
    // Results.
    Money mNetoNOGravadoInsumos, mSubtotal;
    bool mNoTrasladarDtoACosto = false;
    QString mAlicIVA, mAlicIVARec, mAlicIVA2, mAlicIVA3;
    Money mImporteIVA, mImporteIVARec, mImporteIVA2, mImporteIVA3;
    Money mImporteNetoDelIVA, mImporteNetoDelIVA1, mImporteNetoDelIVA2, mImporteNetoDelIVA3;
    Money mNetoGravado1CDto, mNetoGravado2CDto, mNetoGravado3CDto;
    Money mImporteIVAInsumos, mImporteIVAOtros;
    QString mCtaPercepcionesOTRAS;
    Money mPercepcionIVA, mPercepcionOTRAS, mPercepcionIBrutos, mPercepcionGanancias, mRetencionGanancias;
    Money mImpuestoInterno, mImpuestoITC, mNetoGravado, mNetoNoGravado, mTotal;
    Money mServiciosSinIVA, mRepuestosSinIVA, mOtrosSinIVA;
    bool Aceptar = false;
    Money mPorcentajeRetGan, mPorcentajeRetIB, mPorcentajeRetIVA;
    bool PIvaComputable = false;
    double ia_TotFinal = 0, ia_TotNetoGravado = 0, ia_TotIVA21 = 0, ia_TotIVA105 = 0;

    // Public state shared with the price lookup.
    QString mUnegocio;
    bool mEsProveedores = false;
    QString mCondicionIvaEmpresa;
    double gAlicIVA = 0;
    double gAlicIvaRec = 0;
    QString MpNombreEfectivo;
    QString MpNombreTarjeta;
    Money mTotalM3;
    Money mTotalBL;
    Money mTotalKG;
    bool NoCalculaDescuentos = false;
    bool gDevolucionProveedor = false;

    // The settings loaded at creation (read-only).
    std::int16_t ClasePrecioOferta() const { return mClasePrecioOferta; }
    bool OfertaCantidadPrecioUnitario() const { return mOfertaCantidadPrecioUnitario; }
    bool OfertaPorDescuento() const { return mOfertaPorDescuento; }
    bool UsaMultiplesDescuentosCompras() const { return mUsaMultiplesDescuentosCompras; }
    bool Clase2ConIVA() const { return mClase2ConIVA; }
    bool MaestroArticuloConIVA() const { return mMaestroArticuloConIVA; }
    bool CompraSoloLoDeLista() const { return mCompraSoloLoDeLista; }
    bool PreciosFinales() const { return mPreciosFinales; }
    bool PreciosFinalesPerc() const { return mPreciosFinalesPerc; }
    bool PreciosFinalesNeto() const { return mPreciosFinalesNeto; }
    bool CompraImporteListaBruto() const { return mCompraImporteListaBruto; }

private:
    void TotalizaServicios(const GrillaDocumento* grilla, bool exento);
    void TotalizaArticulos(const GrillaDocumento* grilla, bool exento, const QString& letra);
    void TotalizaOtrosConceptos(const GrillaDocumento* grilla, bool exento);
    void TotalizaPercepciones(const QString& IdPercIVA, const QString& IDPercIB, const QString& Sucursal);
    void AcumulaAlicuota(float alicuota, Money ivaLinea, Money netoLinea);
    void TotalizarConFormulario(OpcionesTotalizar& o);
    // Hands an exact total to the form by the name "pTotalExacto", which no form carries.
    void AsignaTotalExacto(Money total);

    AcumuladosDocumento m_acum;
    bool m_totalizando = false;

    std::int16_t mClasePrecioOferta = 0;
    bool mOfertaCantidadPrecioUnitario = false;
    bool mOfertaPorDescuento = false;
    bool mUsaMultiplesDescuentosCompras = false;
    bool mClase2ConIVA = false;
    bool mMaestroArticuloConIVA = false;
    bool mCompraSoloLoDeLista = false;
    bool mPreciosFinales = false;
    bool mPreciosFinalesPerc = false;
    bool mPreciosFinalesNeto = false;
    bool mCompraImporteListaBruto = false;
};

} // namespace corvina::pricing

#pragma once
// The family's totals class: the article price lookup by price class with its amount functions,
// and the price settings every instance loads when it is created. The document totals of sales
// and purchase documents (Inicializa, Totalizar, the line procedures and their state) belong to
// the same class and are added by the sales documents; the members here are what they build on.

#include "platform/ado/Recordset.h"
#include "platform/koranet/Money.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace corvina::pricing {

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

    // Public state shared with the document totals.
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

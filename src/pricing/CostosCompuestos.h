#pragma once
// The roll-up of a changed cost to the composite articles that use the article: their cost from
// their recipe (inputs at their current cost, converted between units) and labour, the supplier
// list-price class, and with "RespetarMKUP" their sale-list prices, in the lists themselves or as
// draft rows that go on to the points of sale. The run reaches it through CostosCompuestos.

#include "platform/koranet/Money.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace corvina::pricing {

// The progress bar the roll-up moves (the confirmation window's PBActualizando).
class BarraProgreso {
public:
    virtual ~BarraProgreso() = default;
    virtual void setMin(int v) = 0;
    virtual void setMax(int v) = 0;
    virtual void setValue(int v) = 0;
};

// The roll-up of everything a list changed, once at its end: the composites that follow their
// inputs' costs up to two levels above each of the Articulos (as ActualizarCostoCompuestos reaches
// them), each computed once from its inputs' costs as they stand, in the order of their recipes
// (a composite after the composites it uses). So the result depends neither on the order in which
// the articles changed nor on when. A circle of recipes among them is broken at its first
// composite by code; each circle comes back as one text naming its composites. No progress bar;
// errors as for the single call, an abandoned composite leaving the others to go on.
QStringList ActualizarCostoCompuestosDeLista(const QStringList& Articulos, const QString& MonedaInsumos);

// Recomputes every composite that uses IdArticulo and follows its inputs' costs, writes it, and
// with NivelPrincipal moves the progress bar and rolls up the composites of each composite too
// (two levels, so recipes that refer to each other still end). Errors go to the operator error
// dialog: Retry repeats the step, Ignore goes on with the next one, anything else ends the call.
void ActualizarCostoCompuestos(BarraProgreso* FormularioProgreso, const QString& IdArticulo,
                               const QString& MonedaInsumos, bool NivelPrincipal = true);

// The recipe rows of the composites that use an article and follow their inputs' costs, with the
// composite's code as its article row holds it (IdCompuesto), description and cost; the article
// matched in either stored layout, its values being ValoresCodigo of its code in the article's
// width, and the composite's article found under either layout of the recipe's code.
const QString& SentenciaCompuestosDeInsumo();

// Minutes plus seconds (the sum, at four decimals, is written back into Minutos) as hours.
Money HorasDeMinutosSegundos(Money& Minutos, std::int16_t& Segundos);

// Price mode (pCalUtilidad false): the sale price from the cost and the margin, with the
// article's VAT when VentaCIVA and the article is not exempt. Margin mode: the margin of pFinal
// over the cost, the VAT-free price at the configured decimals. IdArticulo comes back laid out
// as codes are stored.
Money CalcularPrecioArticulo(QString& IdArticulo, Money pBase, Money pUtilidad, Money pFinal,
                             bool pCalUtilidad, bool VentaCIVA);

// A caller that keeps a copy of the prices it changes (a price reception) is told of every
// composite before the roll-up first writes it, with the code as stored; false: the copy could not
// be made, and that composite is left as it is (a change nobody could undo). It is told too of every
// draft sale price the roll-up adds (not of those it rewrites), with the article's and the list's
// codes as the new row holds them, so that undoing its work deletes only those. The guard lives as
// long as the caller's work; without one the roll-up copies nothing.
class ResguardoCompuestos {
public:
    using Copia = std::function<bool(const QString& IdArticulo)>;
    using BorradorNuevo = std::function<void(const QString& IdArticulo, const QString& IdLista)>;
    explicit ResguardoCompuestos(Copia copia, BorradorNuevo borradorNuevo = {});
    ~ResguardoCompuestos();
    ResguardoCompuestos(const ResguardoCompuestos&) = delete;
    ResguardoCompuestos& operator=(const ResguardoCompuestos&) = delete;

private:
    Copia m_anterior;
    BorradorNuevo m_borradorAnterior;
};

// Tests: the roll-up keeps one totals object for the program's life, with the settings of its
// first use; this drops it so the next use loads the settings again.
void ReiniciarTotalesCompuestos();

// What the synchronization run calls after writing an article that is an input of a composite.
class CostosCompuestos {
public:
    virtual ~CostosCompuestos() = default;
    // The composite articles that use IdArticulo get their cost recomputed, with no window.
    virtual void RecalcularCompuestos(const QString& IdArticulo) = 0;
    // The composites of several changed articles, rolled up once (ActualizarCostoCompuestosDeLista);
    // returns the circles of recipes found, one text each.
    virtual QStringList RecalcularCompuestosDeLista(const QStringList& Articulos) = 0;
};

// The installed roll-up; by default it drives the confirmation window's model in composite mode,
// silently (ConfirmarActualizacion).
CostosCompuestos& costosCompuestos();
// Installs another roll-up (tests); returns the previous one. nullptr restores the default.
std::shared_ptr<CostosCompuestos> setCostosCompuestos(std::shared_ptr<CostosCompuestos> servicio);

} // namespace corvina::pricing

// The document totals of clsTotales: line completion, the walks over the three line tables, the
// VAT by rate, the surcharges and the perceptions.

#include "common/AvisoError.h"
#include "common/CfgMasUsadas.h"
#include "common/Configuracion.h"
#include "common/DatosEmpresa.h"
#include "common/PasosConAviso.h"
#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/koranet/ValueFormats.h"
#include "pricing/clsTotales.h"

#include <QCoreApplication>
#include <cmath>
#include <utility>

namespace corvina::pricing {

namespace {

// Turns the text cells of three document grids (services, articles, other concepts) into finished
// line amounts, then into document totals with VAT by rate, surcharges and perceptions. The line
// procedures write amounts back into a row; the walks started by Totalizar read such cells into
// m_acum, and the perceptions are worked out last from those sums. Totalizar then leaves the
// results in the object's members or passes them through a totals form and reads them back on
// acceptance. The form must hold the customer's VAT condition before the walks, because the
// surcharge calculation reads it there.
constexpr int kDecimalesPrograma = ModoDecimales::Configurado;

// Widths of the codes the totals look up, in either stored layout.
constexpr int kAnchoTarea = 4;
constexpr int kAnchoPercepcion = 4;
constexpr int kAnchoCondicion = 4;
constexpr int kAnchoTipoCpte = 4;

// "WHERE <columna> IN (...)" for one code in either layout, the row of the code's preferred layout
// first.
QString dondeCodigo(const QString& columna, const QString& codigo, int ancho)
{
    return QStringLiteral(" WHERE ") + CondicionCodigoTexto(columna, codigo, ancho) +
           OrdenCodigoPreferido(columna, codigo, ancho);
}

// Ignores case but not blanks: "b" matches "B" while "B " does not, so a caller that reads a
// padded cell trims it first.
bool igual(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString texto(Money m)
{
    return m.toString();
}

// Fifteen significant digits drop the binary noise of a double before the text is parsed or
// rounded: 0.1 + 0.2 becomes "0.3", not 0.30000000000000004.
QString texto(double d)
{
    return QString::number(d, 'g', 15);
}

// An amount rounded through its money text, as the totals form's boxes round it.
Money redondeado(Money m, int decimales)
{
    return TextoAMoneda(FmtMoneda(texto(m), decimales));
}

// Cells hold text, so an amount stored by one step is parsed again by the next one, with whatever
// decimals the first step left in it.
Money celdaMoneda(const GrillaDocumento& g, int fila, int columna)
{
    return TextoAMoneda(g.TextMatrix(fila, columna));
}

double celdaDouble(const GrillaDocumento& g, int fila, int columna)
{
    return TextoADouble(g.TextMatrix(fila, columna));
}

// A blank setting counts as not configured and gives the default account. A NumberedError raised
// by the lookup goes to the caller: EliminaRecargoTjt catches it itself, while the walk over other
// concepts lets it reach Totalizar.
QString cuentaRecargoTarjeta()
{
    const QString cuenta = Cfg(QStringLiteral("CtaRecargo"));
    return cuenta.trimmed().isEmpty() ? QStringLiteral("43101") : cuenta;
}

// A line procedure's step under the operator dialog: Retry runs the step again, Ignore goes on
// with the next one, any other answer leaves the procedure. A procedure's statements between its
// steps still run after that; the steps are passed over, and each answers false so that a
// procedure that checks it returns there.
class Pasos {
public:
    explicit Pasos(const QString& rutina) : m_pasos(rutina, PasosConAviso::AlSalir::SaltarPasos) {}
    // True means "go on", not "the step worked": after an ignored failure the answer is still
    // true, and variables the step was to set may keep their initial values. Test the result where
    // later code cannot do without the step.
    template <typename F> bool operator()(F&& paso)
    {
        m_pasos(std::forward<F>(paso));
        return !m_pasos.abandonada();
    }

private:
    PasosConAviso m_pasos;
};

} // namespace

// Clears the amounts, the four document discounts and the account of the other perceptions. The
// list leaves out the VAT rate texts, the supplier discount percentages and the collected and
// debit totals, so those keep their earlier values unless something else sets them.
void clsTotales::Inicializa()
{
    VerAlicIVA();
    mDescuento = mDescuento1 = mDescuento2 = mDescuento3 = 0;
    for (Money* m : {&mImporteFCAnticipo,
                     &mImporteDescuento,
                     &mImporteDescuento1,
                     &mImporteDescuento2,
                     &mImporteDescuento3,
                     &mSubtotal,
                     &mImporteIVA,
                     &mImporteIVARec,
                     &mImporteIVA2,
                     &mImporteIVA3,
                     &mImporteNetoDelIVA,
                     &mImporteNetoDelIVA1,
                     &mImporteNetoDelIVA2,
                     &mImporteNetoDelIVA3,
                     &mImporteIVAInsumos,
                     &mImporteIVAOtros,
                     &mPercepcionIVA,
                     &mPercepcionOTRAS,
                     &mPercepcionIBrutos,
                     &mPercepcionGanancias,
                     &mRetencionGanancias,
                     &mImpuestoInterno,
                     &mImpuestoITC,
                     &mNetoGravado,
                     &mNetoNoGravado,
                     &mNetoNOGravadoInsumos,
                     &mTotal,
                     &mServiciosSinIVA,
                     &mRepuestosSinIVA,
                     &mOtrosSinIVA,
                     &mTotalM3,
                     &mTotalBL,
                     &mTotalKG})
        *m = Money();
    mCtaPercepcionesOTRAS.clear();
}

// Letra is both input and output. With final prices, a letter other than B or C is turned into B
// before the tax is taken out, and the caller gets the changed letter back. Letters still
// different from B and C after that return the amount untouched.
Money clsTotales::ImporteSinIvaSegunLetra(Money Importe, QString& Letra, bool Exento, bool ClienteExento,
                                          double Alic)
{
    VerAlicIVA();
    // Zero stands for "use the general rate", so a zero rate cannot be asked for through Alic;
    // exemption has to come in through the flags.
    const double tasa = Alic == 0 ? gAlicIVA : Alic;
    const bool bc = igual(Letra, QStringLiteral("B")) || igual(Letra, QStringLiteral("C"));
    if (!bc && mPreciosFinales)
        Letra = QStringLiteral("B");
    if (!igual(Letra, QStringLiteral("B")) && !igual(Letra, QStringLiteral("C")))
        return Importe;
    // An exempt customer leaves the amount alone only while prices are not final. With final
    // prices the tax is part of the amount and is still taken out, unless the item itself is
    // exempt or the final prices are net.
    if (Exento || mPreciosFinalesNeto || (ClienteExento && !mPreciosFinales))
        return Importe;
    return ImporteSinAlicIva(Importe, tasa);
}

// Adds tax for letter B only. Letter C comes back unchanged here although ImporteSinIvaSegunLetra
// takes tax out for it, and the letter is never rewritten, so the two are not exact inverses. The
// unnamed flag has no effect on the result.
Money clsTotales::ImporteConIvaSegunLetra(Money Importe, const QString& Letra, bool, bool ClienteExentoIVA,
                                          double Alic) const
{
    const double tasa = Alic == 0 ? gAlicIVA : Alic;
    if (!igual(Letra, QStringLiteral("B")) || ClienteExentoIVA)
        return Importe;
    return ImporteConIva(Importe, tasa);
}

// Returns an unrounded double so that callers can multiply by a quantity or by minutes first and
// convert to Money once: 10.01 at 21 gives 2.1021. A zero rate is replaced by the general rate,
// which the article walk relies on for rows without a rate of their own.
double clsTotales::ImporteIVA(Money Importe, double TasaIVA) const
{
    const double tasa = TasaIVA == 0 ? gAlicIVA : TasaIVA;
    return Importe.toDouble() * tasa / 100;
}

// The surcharge depends on the condition stored in the totals form, not on an argument, so
// Totalizar must set pCondicionIVA before the walks start. Conditions other than "6" and "2" give
// zero. A rate above zero is used as given (200 at 10.5 gives 21); otherwise gAlicIvaRec applies.
Money clsTotales::ImporteIVAREC(Money Importe, Money AlicuotaIREC)
{
    const QString& condicion = formTotales().pCondicionIVA;
    if (condicion != QLatin1String("6") && condicion != QLatin1String("2"))
        return Money();
    if (AlicuotaIREC > Money())
        return Cy((Importe * AlicuotaIREC).toDouble() / 100);
    return Cy(Importe.toDouble() * gAlicIvaRec / 100);
}

// Blanks the cells of each card surcharge row but keeps the row, so row numbers do not shift for
// the host. The walk over other concepts later passes over it because its account and column 0 are
// empty. Row 0 is not touched.
void clsTotales::EliminaRecargoTjt(GrillaDocumento* MSFlexGrid3)
{
    if (!MSFlexGrid3)
        return;
    QString cuenta;
    // A failing configuration lookup must not stop the removal, so the default account is searched
    // for instead.
    try {
        cuenta = cuentaRecargoTarjeta();
    } catch (const NumberedError&) {
        cuenta = QStringLiteral("43101");
    }
    const int filas = MSFlexGrid3->Rows();
    for (int fila = 1; fila < filas; ++fila) {
        if (!igual(MSFlexGrid3->TextMatrix(fila, 3).trimmed(), cuenta))
            continue;
        const int columnas = MSFlexGrid3->Cols();
        for (int c = 0; c < columnas; ++c)
            MSFlexGrid3->setTextMatrix(fila, c, QString());
    }
}

// ---- Line procedures ----------------------------------------------------------------------------

void clsTotales::TotalizaLineaArticulos(GrillaDocumento& g, int Linea, QString& Letra, const QString&,
                                        bool TotalFinal, bool EsExentoDeIvaArticulos, bool Redondear,
                                        const QString& TC, bool RobaIvaProforma)
{
    // Completes one article row in steps that hand values on through the cells: column 17 gets the
    // unit price, 32 the discount, 18 the line amount, 21 the total with the other taxes, and 117
    // and 118 split that total. The order matters, since each later step parses what an earlier
    // one wrote.
    Pasos paso(QStringLiteral("TotalizarLineaArticulos"));
    const int decimales = Redondear ? kDecimalesPrograma : ModoDecimales::SinFormato;
    double tasa = 0;
    Money precio, descuento;
    double cantidad = 0;
    bool exento = false;
    // A value above 1 in column 12 asks for three decimals. It is a lambda, so the cell is read at
    // each use and inside the step that needs it, where a failure reaches the operator dialog.
    const auto tresDecimales = [&] { return celdaDouble(g, Linea, 12) > 1; };

    // The row's own rate in column 36 wins. When it is zero the general rate applies, except for
    // types FP and NCFP, which are worked out at zero unless RobaIvaProforma is set.
    paso([&] {
        const double t36 = celdaDouble(g, Linea, 36);
        if (t36 == 0) {
            const bool proforma = igual(TC, QStringLiteral("FP")) || igual(TC, QStringLiteral("NCFP"));
            tasa = (proforma && !RobaIvaProforma) ? 0 : gAlicIVA;
        } else
            tasa = t36;
    });
    const bool esB0 = igual(Letra, QStringLiteral("B"));
    const bool esC = igual(Letra, QStringLiteral("C"));
    // Letter C is worked out as B, and so is any other letter under final prices. Letra is a
    // reference, so the caller sees the change, and esB below must be read after it.
    if ((!esB0 && !esC && mPreciosFinales) || esC)
        Letra = QStringLiteral("B");
    const bool esB = igual(Letra, QStringLiteral("B"));
    // A -1 in column 29 marks a price that is already fixed with tax in column 30; the steps below
    // then take that amount over instead of recomputing it.
    const bool fijo = [&] { return igual(g.TextMatrix(Linea, 29), QStringLiteral("-1")); }();

    if (!TotalFinal) {
        paso([&] { precio = celdaMoneda(g, Linea, 20); });
        // The discount is that of the line being completed (a host's cursor may be elsewhere).
        paso([&] { descuento = ImportePorcentajeDto(precio, celdaDouble(g, Linea, 14)); });
        // Stores the discount of one unit for now; the line amount step below overwrites this cell
        // with the discount for the whole quantity.
        paso([&] { g.setTextMatrix(Linea, 32, texto(descuento)); });
        paso([&] { cantidad = celdaDouble(g, Linea, 8); });
        paso([&] { exento = Val(g.TextMatrix(Linea, 19)) != 0; });
        paso([&] {
            QString c17;
            // The cases are tested in a deliberate order: an exempt article keeps its net price
            // even if it also has a fixed one, then comes the document exemption, then the fixed
            // price, and only the rest gets tax added. A fixed mark without an amount above zero
            // in column 30 falls back to the computed price.
            if (esB && !mPreciosFinalesNeto) {
                if (exento)
                    c17 = texto(precio);
                else if (EsExentoDeIvaArticulos)
                    c17 = FmtMoneda(texto(precio), decimales);
                else if (fijo)
                    c17 = celdaMoneda(g, Linea, 30) > Money()
                              ? g.TextMatrix(Linea, 30)
                              : FmtMoneda(texto(ImporteConIva(precio, tasa)), decimales);
                else
                    c17 = texto(ImporteConIva(precio, tasa));
            } else
                c17 = texto(precio);
            g.setTextMatrix(Linea, 17, c17);
        });
        // With gMaderera set, columns 17 and 20 keep the decimals they have and this rounding is
        // passed over.
        if (!gMaderera) {
            paso([&] {
                // Three decimals apply here only when the caller asked for no rounding; a
                // requested rounding keeps the configured decimals.
                const int d = (tresDecimales() && decimales == ModoDecimales::SinFormato) ? 3 : decimales;
                g.setTextMatrix(Linea, 17, FmtMoneda(g.TextMatrix(Linea, 17), d));
                // Column 20 is rounded only when column 17 is a plain copy of it. When column 17
                // carries tax, the net price keeps its precision, because TotalizaArticulos
                // computes net and VAT from column 20.
                if (!esB || mPreciosFinalesNeto)
                    g.setTextMatrix(Linea, 20, FmtMoneda(g.TextMatrix(Linea, 20), d));
            });
        }
    }
    paso([&] {
        // The discount is multiplied by the quantity first and taxed afterwards, so it is
        // converted to Money on the line's amount rather than once per unit.
        const Money dtoCantidad = Cy(descuento.toDouble() * cantidad);
        if (esB && !EsExentoDeIvaArticulos && !mPreciosFinalesNeto) {
            const double tasaLinea = exento ? 0 : tasa;
            const Money dtoConIva = ImporteConIva(dtoCantidad, tasaLinea);
            g.setTextMatrix(Linea, 32, texto(dtoConIva));
            // Price and discount must both carry tax before they are subtracted. With 121 in
            // column 17, quantity 2 and a taxed discount of 24.20, column 18 gets 242 - 24.20 =
            // 217.80.
            if (!descuento.isZero())
                g.setTextMatrix(Linea, 18,
                                texto(Cy(celdaMoneda(g, Linea, 17).toDouble() * cantidad) - dtoConIva));
            else
                g.setTextMatrix(Linea, 18, texto(celdaMoneda(g, Linea, 17).toDouble() * cantidad));
        } else {
            g.setTextMatrix(Linea, 32, texto(descuento.toDouble() * cantidad));
            g.setTextMatrix(
                Linea, 18,
                texto(celdaMoneda(g, Linea, 17).toDouble() * cantidad - descuento.toDouble() * cantidad));
            // On rows whose price is shown without tax, column 30 holds the discounted price with
            // tax. It is refreshed each time for ordinary rows, but a fixed price is replaced only
            // when there is a discount to take off.
            if (!fijo)
                g.setTextMatrix(Linea, 30,
                                texto(ImporteConIva(precio - descuento,
                                                    TextoAMoneda(g.TextMatrix(Linea, 36)).toDouble())));
            else if (descuento > Money())
                g.setTextMatrix(Linea, 30,
                                texto(ImporteConIva(precio - descuento, Val(g.TextMatrix(Linea, 36)))));
            // Writes the cell back through Money so that its text has the same form whether it was
            // computed above or came in as a fixed price.
            g.setTextMatrix(Linea, 30, texto(celdaMoneda(g, Linea, 30)));
        }
    });
    paso([&] {
        // Columns 43 and 96 hold taxes per unit, so both are multiplied by the quantity. With
        // 217.80 in column 18, 1.50 in column 43, nothing in column 96 and quantity 2, column 21
        // gets 220.80.
        const Money total = celdaMoneda(g, Linea, 18) + Cy(celdaMoneda(g, Linea, 43).toDouble() * cantidad) +
                            Cy(celdaMoneda(g, Linea, 96).toDouble() * cantidad);
        g.setTextMatrix(Linea, 21, FmtMoneda(texto(total), decimales));
    });
    // Column 99 is an amount for the whole line, so it is added once and not by quantity: 220.80
    // plus 5 gives 225.80. It comes after the rounding and is not rounded itself.
    paso([&] { g.setTextMatrix(Linea, 21, texto(celdaMoneda(g, Linea, 21) + celdaMoneda(g, Linea, 99))); });
    // Column 17 carries the taxes only when it was worked out from the price just now: a call
    // that keeps the prices (TotalFinal) would otherwise add them once more each time.
    if (mPreciosFinales && !TotalFinal) {
        paso([&] {
            // This has to follow the steps for columns 18 and 21. They read column 17 without
            // these taxes and add them separately, so an earlier change here would count the taxes
            // twice in the total.
            const Money final =
                celdaMoneda(g, Linea, 17) + celdaMoneda(g, Linea, 43) + celdaMoneda(g, Linea, 96);
            g.setTextMatrix(Linea, 17, FmtMoneda(texto(final), tresDecimales() ? 3 : decimales));
        });
    }
    // Column 117 takes the internal tax of the whole quantity and column 118 what is left of the
    // total. With quantity 2, 1.50 per unit and a total of 225.80, they get 3 and 222.80.
    paso([&] {
        g.setTextMatrix(
            Linea, 117,
            texto(Cy(celdaMoneda(g, Linea, 8).toDouble() * celdaMoneda(g, Linea, 43).toDouble())));
    });
    paso([&] { g.setTextMatrix(Linea, 118, texto(celdaMoneda(g, Linea, 21) - celdaMoneda(g, Linea, 117))); });
}

// Completes one task row from its price per hour in column 6 and its time in column 2. With
// TotalFinal the price in column 3 is kept as it stands and only the amount in column 4 is worked
// out again.
void clsTotales::TotalizaLineaTareas(GrillaDocumento& g, int Linea, const QString& Letra,
                                     const QString& IDTAREA, bool TotalFinal, bool EsExentoDeIvaServicios)
{
    Pasos paso(QStringLiteral("TotalizaLineaTareas"));
    double tasa = 0;
    paso([&] {
        tasa = celdaDouble(g, Linea, 23);
        if (tasa == 0)
            tasa = gAlicIVA;
    });
    if (!TotalFinal) {
        Money precio;
        ado::Recordset rs;
        bool exento = false;
        paso([&] { precio = celdaMoneda(g, Linea, 6); });
        paso([&] {
            gDB().AbrirRecordset(QStringLiteral("SELECT * FROM V_TA_TAREAS  with(nolock) ") +
                                     dondeCodigo(QStringLiteral("IDTAREA"), IDTAREA, kAnchoTarea),
                                 rs);
        });
        paso([&] { g.setTextMatrix(Linea, 6, texto(precio)); });
        const auto leeExento = [&] {
            // A task that is not found raises an error instead of passing as not exempt. Both
            // steps below call this check, so a failure ignored in the first one does not let the
            // second tax the task unnoticed.
            if (!rs.isOpen() || rs.eof())
                throw NumberedError(3021,
                                    QStringLiteral("No se encontró la tarea %1.").arg(IDTAREA.trimmed()));
            exento = rs.field(QStringLiteral("Exento")).value.toBool();
        };
        paso([&] {
            leeExento();
            g.setTextMatrix(Linea, 5, exento ? QStringLiteral("1") : QStringLiteral("0"));
        });
        paso([&] {
            // The task row is consulted here only when letter and document allow tax at all. For
            // other letters a missing task therefore does not keep column 3 from being written.
            const bool conIva =
                igual(Letra.trimmed(), QStringLiteral("B")) && !EsExentoDeIvaServicios && [&] {
                    leeExento();
                    return !exento;
                }();
            g.setTextMatrix(
                Linea, 3,
                FmtMoneda(texto(conIva ? ImporteConIva(precio, tasa) : precio), kDecimalesPrograma));
        });
    }
    double minutos = 0;
    // Time is turned into whole minutes before pricing. An exact half goes to the even minute
    // under the default rounding mode, so 2.5 becomes 2.
    paso([&] {
        minutos = std::nearbyint(HoraAMinutos(g.TextMatrix(Linea, 2).trimmed(), QStringLiteral("HHHH"),
                                              QStringLiteral("MM"), true));
    });
    paso([&] {
        // Multiplies by minutes first and divides by 60 last, which avoids rounding a price per
        // minute: 100 an hour for 90 minutes gives 9000, then 150.
        const Money importe = Cy(celdaMoneda(g, Linea, 3).toDouble() * minutos);
        g.setTextMatrix(Linea, 4, FmtMoneda(texto(importe.toDouble() / 60), kDecimalesPrograma));
    });
}

// Completes a row of other concepts: column 1 keeps the net amount and column 2 gets it with tax
// at the general rate, since no rate is read from the row. With TotalFinal the row is left exactly
// as it is.
void clsTotales::TotalizaLineaOtrosConceptos(GrillaDocumento& g, int Linea, bool TotalFinal, bool ExentoIva)
{
    Pasos paso(QStringLiteral("TotalizaLineaOtrosConceptos"));
    const double tasa = gAlicIVA;
    if (TotalFinal)
        return;
    Money importe;
    paso([&] {
        // The amount is kept before column 1 is rounded, so the tax in the next step is computed
        // on the full value and not on the rounded text.
        importe = celdaMoneda(g, Linea, 1);
        g.setTextMatrix(Linea, 1, FmtMoneda(texto(importe), kDecimalesPrograma));
    });
    paso([&] {
        // A -1 in column 6 exempts this row alone, while ExentoIva exempts it whatever the cell
        // says. Either way column 2 repeats the net amount.
        const bool sinIva = ExentoIva || igual(g.TextMatrix(Linea, 6), QStringLiteral("-1"));
        g.setTextMatrix(
            Linea, 2, FmtMoneda(texto(sinIva ? importe : ImporteConIva(importe, tasa)), kDecimalesPrograma));
    });
}

// ---- Document walks -----------------------------------------------------------------------------

void clsTotales::AcumulaAlicuota(float r, Money ivaLinea, Money netoLinea)
{
    // Spreads line amounts over three rate slots, claimed in order of first appearance. Rows at
    // 21, 10.5, 21 and 27 give slot 1 = 21, slot 2 = 10.5 and slot 3 = 27, the third row going
    // back to slot 1. A fourth distinct rate finds no slot, and its amounts then stay only in the
    // document sums.
    auto& a = m_acum;
    if (a.AlicIVA1 == 0 && r != 0)
        a.AlicIVA1 = r;
    else if (a.AlicIVA2 == 0 && r != 0) {
        // The inner test keeps a rate that already has a slot from claiming the next empty one;
        // without it, a second row at 21 would fill slot 2 as well.
        if (r != a.AlicIVA1)
            a.AlicIVA2 = r;
    } else if (a.AlicIVA3 == 0 && r != 0) {
        if (r != a.AlicIVA1 && r != a.AlicIVA2)
            a.AlicIVA3 = r;
    }
    // Exact comparison of floats works because the slot values came from this same parameter:
    // equal rates were narrowed to float in the same way.
    if (r == a.AlicIVA1) {
        a.ImporteIVA1 += ivaLinea;
        a.NetoGravado1 += netoLinea;
    } else if (r == a.AlicIVA2) {
        a.ImporteIVA2 += ivaLinea;
        a.NetoGravado2 += netoLinea;
    } else if (r == a.AlicIVA3) {
        a.ImporteIVA3 += ivaLinea;
        a.NetoGravado3 += netoLinea;
    }
}

// Sums the task rows into m_acum from price per hour and time, not from the rounded amount shown
// in column 4. A null grid counts as having no rows, and rows with an empty column 0 are passed
// over.
void clsTotales::TotalizaServicios(const GrillaDocumento* g, bool exentoDocumento)
{
    if (!g)
        return;
    auto& a = m_acum;
    const int filas = g->Rows();
    for (int fila = 1; fila < filas; ++fila) {
        // Lets pending events run between rows. Host handlers may therefore execute in the middle
        // of the walk, which is what the re-entry guard in Totalizar is there for.
        QCoreApplication::processEvents();
        Money ivaLinea, netoLinea;
        if (g->TextMatrix(fila, 0).trimmed().isEmpty())
            continue;
        const double t23 = celdaDouble(*g, fila, 23);
        const double tasaLinea = t23 != 0 ? t23 : gAlicIVA;
        const Money precio = celdaMoneda(*g, fila, 6);
        const double cantidad =
            HoraAMinutos(g->TextMatrix(fila, 2), QStringLiteral("HHHH"), QStringLiteral("MM"), true);
        const Money importe = Cy(precio.toDouble() * cantidad / 60);
        a.Parcial += importe;
        a.ServiciosSinIVA += importe;
        // Column 5 holds the "1" or "0" that TotalizaLineaTareas took from the task; the
        // document's exemption overrides a "0".
        const bool exento = g->TextMatrix(fila, 5).trimmed() == QLatin1String("1") || exentoDocumento;
        if (exento) {
            a.NetoNoGravado += importe;
            a.NetoNOGravadoServicios += importe;
        } else {
            netoLinea = importe;
            a.NetoGravado += importe;
            a.NetoGravadoServicios += importe;
            // A row without positive time and price still counts in the taxed net but adds neither
            // VAT nor surcharge.
            if (cantidad > 0 && precio > Money()) {
                // VAT is worked out for one hour as a double and scaled to the minutes afterwards,
                // so it is rounded once. At 100 an hour, 21 percent and 90 minutes: 21 / 60 * 90 =
                // 31.50.
                const double v = ImporteIVA(precio, tasaLinea);
                ivaLinea = Cy(v / 60 * cantidad);
                a.TotalIVA += ivaLinea;
                a.ImporteIvaServicios += ivaLinea;
                // Services take half of the row's VAT rate as surcharge rate. At 21 that is 10.5,
                // so the same 90 minutes add 15.75 when the customer's condition calls for it.
                const Money r = ImporteIVAREC(precio, Cy(tasaLinea / 2));
                a.ImporteIVARec += Cy(r.toDouble() / 60 * cantidad);
            }
        }
        // A row with its own rate enters the slots even when its VAT is zero, so its net amount is
        // recorded there. A row that falls back to the general rate enters only with positive VAT.
        if (t23 != 0) {
            if (!exento)
                AcumulaAlicuota(static_cast<float>(t23), ivaLinea, netoLinea);
        } else if (!exento && ivaLinea > Money())
            AcumulaAlicuota(static_cast<float>(gAlicIVA), ivaLinea, netoLinea);
    }
}

// Sums the article rows into m_acum and the volume and weight totals into members. Net and VAT
// start from the discounted column 20 and may then be fitted to the price shown in column 17.
void clsTotales::TotalizaArticulos(const GrillaDocumento* g, bool exentoDocumento, const QString& letra)
{
    auto& a = m_acum;
    // Cleared before the null test, so a document without an article grid reports zero quantities
    // and not those of the previous one.
    mTotalBL = mTotalM3 = mTotalKG = Money();
    a.AdicionalArticulos = Money();
    if (!g)
        return;
    const int filas = g->Rows();
    for (int fila = 1; fila < filas; ++fila) {
        Money ivaLinea, netoLinea;
        const bool exento = Val(g->TextMatrix(fila, 19).trimmed()) != 0 || exentoDocumento;
        if (g->TextMatrix(fila, 0).trimmed().isEmpty())
            continue;
        if (!gUnidadM3.trimmed().isEmpty())
            mTotalM3 += TextoAMoneda(g->TextMatrix(fila, 65).trimmed());
        // Without a configured BL unit the plain quantity in column 8 is counted instead; the M3
        // and KG totals simply stay at zero in that case.
        if (!gUnidadBL.trimmed().isEmpty())
            mTotalBL += TextoAMoneda(g->TextMatrix(fila, 66).trimmed());
        else
            mTotalBL += celdaMoneda(*g, fila, 8);
        if (!gUnidadKG.trimmed().isEmpty())
            mTotalKG += TextoAMoneda(g->TextMatrix(fila, 67).trimmed());
        Money precioFinal = celdaMoneda(*g, fila, 17);
        const double cantidad = celdaMoneda(*g, fila, 8).toDouble();
        const double porcDto = celdaDouble(*g, fila, 14);
        const Money precio = ImporteMenosPorcDto(celdaMoneda(*g, fila, 20), porcDto);
        const Money impInterno = celdaMoneda(*g, fila, 43);
        // With final prices TotalizaLineaArticulos has added the internal tax to column 17. It is
        // taken off again because it is summed separately below and carries no VAT in this
        // comparison.
        if (mPreciosFinales)
            precioFinal -= impInterno;
        const double t36 = celdaDouble(*g, fila, 36);
        if (!exento) {
            const double v = ImporteIVA(precio, t36);
            ivaLinea = Cy(v * cantidad);
            a.TotalIVA += ivaLinea;
            a.ImporteIvaInsumos += ivaLinea;
            // When the stored surcharge rate does not come out above zero, ImporteIVAREC falls
            // back to gAlicIvaRec.
            const Money r = ImporteIVAREC(precio, Cy(TextoADouble(mAlicIVARec)));
            a.ImporteIVARec += Cy(r.toDouble() * cantidad);
        }
        const Money adicional = celdaMoneda(*g, fila, 99);
        // The additional amount belongs to the whole line, so it is not multiplied by the
        // quantity. It enters the partial sums at once but not the net amount b, because its place
        // in taxed or untaxed net is settled after the last row.
        a.AdicionalArticulos += adicional;
        const Money b = Cy(precio.toDouble() * cantidad);
        a.Parcial += b + adicional;
        a.RepuestosSinIVA += b + adicional;
        a.ImpuestoInterno += Cy(impInterno.toDouble() * cantidad);
        a.ImpuestoITC += Cy(celdaMoneda(*g, fila, 96).toDouble() * cantidad);
        mImporteIVAInsumos += ivaLinea;
        if (exento) {
            a.NetoNoGravado += b;
            a.NetoNOGravadoInsumos += b;
        } else {
            netoLinea = b;
            // Fits net and VAT to the price shown, so that they add up to what the customer reads.
            // Discounted rows stay out because column 17 holds the price before the discount;
            // documents of type NP and net final prices stay out as well.
            if (!mPreciosFinalesNeto && (igual(letra, QStringLiteral("B")) || mPreciosFinales) &&
                !igual(mTc, QStringLiteral("NP")) && !(porcDto > 0)) {
                const Money total = Cy(precioFinal.toDouble() * cantidad);
                const Money diferencia = netoLinea + ivaLinea - total;
                // With 10 shown, quantity 3, net price 8.26 and 21 percent, net 24.78 plus VAT
                // 5.2038 falls 0.0162 short of 30. Net becomes 30 / 1.21, about 24.7934, and VAT
                // the remaining 5.2066. Differences up to 0.001 are left alone, and a rate above
                // zero is required for the division to mean anything.
                if (std::abs(diferencia.toDouble()) > 0.001 && t36 > 0) {
                    // TotalIVA already contains the first VAT of this row, so that amount is taken
                    // out before the fitted one goes in. The sums kept for articles alone, such as
                    // ImporteIvaInsumos, stay with the first calculation.
                    a.TotalIVA -= ivaLinea;
                    netoLinea = Cy(precioFinal.toDouble() * cantidad / (t36 / 100 + 1));
                    ivaLinea = total - netoLinea;
                    a.TotalIVA += ivaLinea;
                }
            }
            a.NetoGravado += netoLinea;
            a.NetoGravadoInsumos += b;
        }
        if (t36 != 0 && !ivaLinea.isZero())
            AcumulaAlicuota(static_cast<float>(t36), ivaLinea, netoLinea);
        else if (!exento && ivaLinea > Money())
            AcumulaAlicuota(static_cast<float>(gAlicIVA), ivaLinea, netoLinea);
    }
    // The additional amounts go as a block to the taxed net if the document has any, otherwise to
    // the untaxed net. The VAT of the rows is already summed, so they add none here.
    if (a.AdicionalArticulos > Money()) {
        if (a.NetoGravado > Money())
            a.NetoGravado += a.AdicionalArticulos;
        else
            a.NetoNoGravado += a.AdicionalArticulos;
    }
}

// Sums the rows of other concepts. Rows typed RB or RI are perceptions entered by hand: they go
// straight to their own sum and stay out of net, VAT and partial amounts.
void clsTotales::TotalizaOtrosConceptos(const GrillaDocumento* g, bool exentoDocumento)
{
    if (!g)
        return;
    auto& a = m_acum;
    const int filas = g->Rows();
    for (int fila = 1; fila < filas; ++fila) {
        Money ivaLinea, netoLinea;
        // The card surcharge is summed apart while the row still goes on as an ordinary concept.
        // TotalizaPercepciones needs this figure to take the surcharge out of the perception base.
        if (igual(g->TextMatrix(fila, 3).trimmed(), cuentaRecargoTarjeta()))
            a.RecargoTarjeta += celdaMoneda(*g, fila, 1);
        if (g->TextMatrix(fila, 0).trimmed().isEmpty())
            continue;
        const QString tipo = g->TextMatrix(fila, 4);
        if (igual(tipo, QStringLiteral("RB"))) {
            a.PercepcionIBrutos += celdaMoneda(*g, fila, 1);
            continue;
        }
        if (igual(tipo, QStringLiteral("RI"))) {
            a.PercepcionIVA += celdaMoneda(*g, fila, 1);
            continue;
        }
        const Money p = celdaMoneda(*g, fila, 1);
        a.OtrosSinIVA += p;
        a.Parcial += p;
        if (exentoDocumento || igual(g->TextMatrix(fila, 6), QStringLiteral("-1"))) {
            a.NetoNoGravado += p;
            a.NetoNOGravadoOtrosC += p;
        } else {
            netoLinea = p;
            a.NetoGravado += p;
            // Passing zero as the rate selects the general one inside ImporteIVA; the empty Money
            // two lines below does the same for the surcharge.
            ivaLinea = Cy(ImporteIVA(p, 0));
            a.TotalIVA += ivaLinea;
            a.ImporteIVARec += ImporteIVAREC(p, Money());
            a.ImporteIvaOtrosC += ivaLinea;
            a.NetoGravadoOtrosC += p;
            mImporteIVAOtros += ivaLinea;
        }
        if (!exentoDocumento && !ivaLinea.isZero()) {
            const double t6 = celdaDouble(*g, fila, 6);
            AcumulaAlicuota(static_cast<float>(t6 != 0 ? t6 : gAlicIVA), ivaLinea, netoLinea);
        }
    }
}

namespace {

// hay tells a code that was not found from a row whose percentage is zero; in both cases
// percepcion itself is 0.
struct FilaPercepcion {
    bool hay = false;
    double percepcion = 0;
    QString excluir;
    Money minimo;
};

// A code that is not found is no error here: the result comes back with hay false and zero
// amounts. If both stored layouts of the code exist, the first row is the preferred one, thanks to
// the order added by dondeCodigo.
FilaPercepcion leePercepcion(const QString& codigo)
{
    ado::Recordset rs;
    gDB().AbrirRecordset(QStringLiteral("Select * from V_Ta_Percepcion  with(nolock) ") +
                             dondeCodigo(QStringLiteral("IdPercepcion"), codigo, kAnchoPercepcion),
                         rs);
    FilaPercepcion f;
    if (rs.isOpen() && !rs.eof()) {
        rs.moveFirst();
        f.hay = true;
        f.percepcion = TextoADouble(TextoCampo(rs.field(QStringLiteral("Percepcion"))));
        f.excluir = TextoCampo(rs.field(QStringLiteral("CIVA_Excluir3")));
        f.minimo = TextoAMoneda(TextoCampo(rs.field(QStringLiteral("MinimoNoImponible"))));
    }
    gDB().CierraRecordset(rs);
    return f;
}

// Brings both sides of a comparison to the same four digits, so that "3" and "0003" count as the
// same point of sale.
QString puntoDeVenta(const QString& t)
{
    return QStringLiteral("%1").arg(static_cast<qlonglong>(std::nearbyint(Val(t))), 4, 10, QLatin1Char('0'));
}

} // namespace

// Runs after the three walks, because it needs their nets, taxes and card surcharge. It first sets
// mTotal without perceptions, then computes the VAT perception and after it the gross income one.
// With final prices each may rework net and VAT backwards, so that the perception fits inside the
// price already agreed.
void clsTotales::TotalizaPercepciones(const QString& IdPercIVA, const QString& IDPercIB,
                                      const QString& Sucursal)
{
    auto& a = m_acum;
    // True as soon as two slots hold a rate. The backward calculation below solves for a single
    // net at a single rate, so it is left out for such documents.
    a.VariasAlicuotas = (a.AlicIVA1 > 0 && a.AlicIVA2 > 0) || (a.AlicIVA3 > 0 && a.AlicIVA1 > 0) ||
                        (a.AlicIVA2 > 0 && a.AlicIVA3 > 0);
    mTotal =
        a.TotalIVA + a.ImporteIVARec + a.NetoGravado + a.NetoNoGravado + a.ImpuestoInterno + a.ImpuestoITC;
    // Purchases stop here with mTotal set; TotalizarConFormulario gives them the perceptions
    // stated on the document.
    if (mEsProveedores)
        return;
    const double alic = gAlicIVA / 100;
    // Replaces net, VAT and partial sums by those that follow from one net amount at the general
    // rate, and puts everything in the first slot. A net of 1000 at 21 gives VAT 210. It is meant
    // for documents with a single rate, since the other slots are not rewritten.
    const auto haciaAtras = [&](Money neto) {
        a.RepuestosSinIVA = a.Parcial = a.NetoGravado = neto;
        a.TotalIVA = Cy(a.NetoGravado.toDouble() * (alic + 1)) - a.NetoGravado;
        a.ImporteIVA1 = a.TotalIVA;
        a.NetoGravado1 = a.NetoGravado;
    };
    if (!IdPercIVA.trimmed().isEmpty() && EsAgenteRetGan()) {
        const FilaPercepcion f = leePercepcion(IdPercIVA);
        if (f.hay && f.percepcion > 0 && f.excluir != QLatin1String("1")) {
            a.MinimoNoImp = f.minimo;
            // The base is the taxed net plus internal taxes, without the card surcharge. Net 1000,
            // internal taxes 50, surcharge 100 and 3 percent give 950 * 3 / 100 = 28.50, on top of
            // what RI rows brought in.
            a.PercepcionIVA =
                Cy(a.PercepcionIVA.toDouble() +
                   (a.NetoGravado + a.ImpuestoInterno + a.ImpuestoITC - a.RecargoTarjeta).toDouble() *
                       f.percepcion / 100);
        }
        // Absolute values make the minimum work the same way for documents with negative amounts.
        // A net equal to the minimum still counts as not reaching it, and the perception is then
        // cleared together with any amount from RI rows.
        if (std::abs(a.NetoGravado.toDouble()) <= std::abs(a.MinimoNoImp.toDouble()))
            a.PercepcionIVA = Money();
        else if (f.hay) {
            mPorcentajeRetIVA = Cy(f.percepcion);
            if (mPreciosFinales && !a.VariasAlicuotas) {
                const double p = f.percepcion / 100;
                // Solves total = net * (1 + p + VAT) + internal taxes * (1 + p) for the net,
                // because the perception also falls on the internal taxes. A total of 1240 with 3
                // percent, 21 percent and no internal taxes gives 1240 / 1.24 = 1000, then VAT 210
                // and perception 30, which add up to 1240 again.
                Money neto = Cy(mTotal.toDouble() - (a.ImpuestoInterno + a.ImpuestoITC).toDouble() * (1 + p));
                neto = Cy(neto.toDouble() / (1 + p + alic));
                haciaAtras(neto);
                a.PercepcionIVA =
                    Cy((a.NetoGravado + a.ImpuestoInterno + a.ImpuestoITC).toDouble() * f.percepcion / 100);
            }
        }
    }
    if (!IDPercIB.trimmed().isEmpty() && EsAgenteRetPerc()) {
        const FilaPercepcion f = leePercepcion(IDPercIB);
        if (f.hay) {
            // A percentage in gPercepcionIBOnLine takes precedence over the one in the table, but
            // the table row must still exist, and its minimum still applies.
            a.PorcentajeIB = gPercepcionIBOnLine.trimmed().isEmpty() ? Cy(f.percepcion)
                                                                     : TextoAMoneda(gPercepcionIBOnLine);
            if (a.PorcentajeIB > Money()) {
                a.MinimoNoImp = f.minimo;
                const Money q =
                    (a.NetoGravado + a.ImpuestoInterno + a.ImpuestoITC - a.RecargoTarjeta) * a.PorcentajeIB;
                a.PercepcionIBrutos += Cy(q.toDouble() / 100);
            }
        }
        if (std::abs(a.NetoGravado.toDouble()) <= std::abs(a.MinimoNoImp.toDouble()))
            a.PercepcionIBrutos = Money();
        else if (f.hay) {
            mPorcentajeRetIB = a.PorcentajeIB;
            if ((mPreciosFinales || mPreciosFinalesPerc) && !a.VariasAlicuotas && a.PorcentajeIB > Money()) {
                const double i = a.PorcentajeIB.toDouble() / 100;
                // Decides whether internal taxes carry the perception in the backward calculation:
                // at the configured point of sale they do, at any other they do not.
                const bool mismoPunto =
                    puntoDeVenta(Sucursal) == puntoDeVenta(Cfg(QStringLiteral("PuntoVentaRentas")));
                if (!mismoPunto) {
                    // Internal taxes are set aside whole, as the perception falls on the net
                    // alone. Total 1250, internal taxes 20, 2 percent and VAT 21 give 1230 / 1.23
                    // = 1000, VAT 210 and perception 20, and with the 20 set aside that is 1250.
                    Money neto = mTotal - (a.ImpuestoInterno + a.ImpuestoITC);
                    neto = Cy(neto.toDouble() / (i + 1 + alic));
                    haciaAtras(neto);
                    a.PercepcionIBrutos = Cy((a.NetoGravado * a.PorcentajeIB).toDouble() / 100);
                } else if (!mPreciosFinalesPerc) {
                    Money neto = mTotal - Cy((a.ImpuestoInterno + a.ImpuestoITC).toDouble() * (i + 1));
                    neto = Cy(neto.toDouble() / (i + 1 + alic));
                    haciaAtras(neto);
                    a.PercepcionIBrutos =
                        Cy(((a.NetoGravado + a.ImpuestoInterno + a.ImpuestoITC) * a.PorcentajeIB).toDouble() /
                           100);
                }
            }
        }
    }
    // Rounding waits until both backward calculations are done, so these work with full values.
    a.PercepcionIBrutos = redondeado(a.PercepcionIBrutos, kDecimalesPrograma);
    a.PercepcionIVA = redondeado(a.PercepcionIVA, kDecimalesPrograma);
}

// Creates the form on first use and hands out the same one until FrmMvVTotales is reset. A
// reference kept from here is not valid beyond that reset, so callers ask again instead of storing
// it.
FormularioTotales& clsTotales::formTotales()
{
    if (!FrmMvVTotales)
        FrmMvVTotales = NuevoFormularioTotales();
    return *FrmMvVTotales;
}

void clsTotales::AsignaTotalExacto(Money)
{
    // No totals form carries an exact total: the hand-over only makes sure the form exists.
    formTotales();
}

// Runs the walks over the three grids, each of which may be null, and ends in one of two ways:
// with SoloTotalizar the results stay in the members and no dialog follows, otherwise
// TotalizarConFormulario takes over. A NumberedError in the walks is shown and ends the run,
// leaving in the members whatever was written up to then.
void clsTotales::Totalizar(GrillaDocumento* MSFlexGrid1, GrillaDocumento* MSFlexGrid2,
                           GrillaDocumento* MSFlexGrid3, OpcionesTotalizar& o)
{
    // A host event pumped by the services walk must not start a second totalling of the same
    // document over the half-filled work record.
    if (m_totalizando)
        return;
    m_totalizando = true;
    // The destructor lowers the flag on each way out, including early returns and exceptions not
    // caught below. Without that, one failed run would make each later call return at once.
    struct Fin {
        bool& bandera;
        ~Fin() { bandera = false; }
    } fin{m_totalizando};

    mTotalM3 = mTotalBL = mTotalKG = Money();
    mPorcentajeRetGan = mPorcentajeRetIB = mPorcentajeRetIVA = Money();
    // The walks add to these two members directly, so a fresh m_acum does not clear them; without
    // this line a second run would count the VAT twice.
    mImporteIVAInsumos = mImporteIVAOtros = Money();
    mImprimirRecibo = false;
    if (o.MuestraFormTotales)
        mTienePagos = false;
    FormularioTotales& f = formTotales();
    f.apTC = apTC;
    f.apCpte = apCpte;
    // Must come before the walks: ImporteIVAREC reads the condition from the form, and one left
    // over from another customer would decide the surcharge.
    f.pCondicionIVA = o.CondIVACliente;
    m_acum = AcumuladosDocumento();
    try {
        TotalizaServicios(MSFlexGrid1, o.ExIvaServicios);
        TotalizaArticulos(MSFlexGrid2, o.ExIvaArticulos, o.Letra);
        TotalizaOtrosConceptos(MSFlexGrid3, o.ExIvaOtros);
        TotalizaPercepciones(o.IdPercIVA, o.IDPercIB, o.Sucursal);
    } catch (const NumberedError& e) {
        AvisoError(e, 18, QStringLiteral("Totalizar"));
        return;
    }
    const auto& a = m_acum;
    if (o.SoloTotalizar || o.TotalizaTarjeta) {
        // Replaces the mTotal that TotalizaPercepciones left, which has no perceptions in it, by
        // the general total of the accumulators rounded to the configured decimals.
        mTotal = redondeado(a.totalGeneral(), kDecimalesPrograma);
        mServiciosSinIVA = redondeado(a.ServiciosSinIVA, kDecimalesPrograma);
        mRepuestosSinIVA = redondeado(a.RepuestosSinIVA, kDecimalesPrograma);
        mOtrosSinIVA = redondeado(a.OtrosSinIVA, kDecimalesPrograma);
        mAlicIVA = FmtMoneda(texto(static_cast<double>(a.AlicIVA1)), kDecimalesPrograma);
        mTotalDebitos = mTotal;
    }
    // Returns before anything is shown or read from the form. The form that formTotales made for
    // the VAT condition stays in place for the next call.
    if (o.SoloTotalizar) {
        mNetoGravado = a.NetoGravado;
        mNetoNoGravado = a.NetoNoGravado;
        return;
    }
    // Fixes the amount to charge; when it is above zero, the form step uses it as the form's
    // total.
    if (o.TotalizaTarjeta)
        mTotalCobrarComanda = mTotal;
    TotalizarConFormulario(o);
}

namespace {

// A column that must hold a value: Null cannot be converted.
ado::Value valorColumna(const ado::Recordset& rs, const QString& columna)
{
    ado::Value v = rs.field(columna).value;
    if (v.isNull())
        throw NumberedError(94, QStringLiteral("Uso no válido de Null (%1).").arg(columna));
    return v;
}

// A closed recordset is an error, whereas an open one without rows is a normal "no". Callers can
// thus leave their step quietly when nothing was found.
bool hayFila(const ado::Recordset& rs)
{
    if (!rs.isOpen())
        throw NumberedError(3704,
                            QStringLiteral("La operación no está permitida si el objeto está cerrado."));
    return !rs.eof();
}

QString literal(const QString& valor)
{
    return SQLValue(ado::Value(valor), QStringLiteral("'"));
}

} // namespace

// Fills the totals form from m_acum, shows it or lets it compute unseen, and copies its values
// back into the members. When the operator abandons a step the method returns right there: the
// form stays alive and Aceptar is settled only if that point had been reached.
void clsTotales::TotalizarConFormulario(OpcionesTotalizar& o)
{
    Pasos paso(QStringLiteral("Totalizar"));
    auto& a = m_acum;
    // Letter B amounts travel with four decimals and other letters with the configured ones; both
    // directions use the same rounding, so a value the form leaves alone comes back equal.
    const int decimalesCpte = igual(o.Letra, QStringLiteral("B")) ? 4 : kDecimalesPrograma;
    const auto cpte = [&](Money x) { return redondeado(x, decimalesCpte); };
    const auto prog = [&](Money x) { return redondeado(x, kDecimalesPrograma); };

    // A purchase being modified whose lines total nothing takes its amounts from the VAT book.
    const bool desdeLibro = mTotal.isZero() && mEsProveedores && mEsModificacion;
    if (desdeLibro && !paso([&] {
            ado::Recordset rs;
            gDB().AbrirRecordset(
                QStringLiteral("select top 1 * from libroivacompras where ") +
                    CondicionCodigoTexto(QStringLiteral("cuenta"), mProveedor, kAnchoCuenta) +
                    QStringLiteral(" and ") +
                    CondicionCodigoTexto(QStringLiteral("tc"), mTc, kAnchoTipoCpte) +
                    QStringLiteral(" and sucursal = ") + literal(mSucursal) +
                    QStringLiteral(" and numero = ") + literal(mNumero) + QStringLiteral(" and letra = ") +
                    literal(mLetra) +
                    OrdenCodigoPreferido(QStringLiteral("cuenta"), mProveedor, kAnchoCuenta),
                rs);
            // Closes the recordset on each way out of the step, including the exception
            // valorColumna throws for a Null column. Retry then opens it afresh.
            struct Cierre {
                ado::Recordset& rs;
                ~Cierre() { gDB().CierraRecordset(rs); }
            } cierre{rs};
            // Without a matching row only the step ends: the run goes on with the amounts computed
            // from the lines.
            if (!hayFila(rs))
                return;
            const auto importe = [&](const char* c) {
                return TextoAMoneda(TextoCampo(valorColumna(rs, QString::fromLatin1(c))));
            };
            const auto textoDe = [&](const char* c) {
                return TextoCampo(valorColumna(rs, QString::fromLatin1(c)));
            };
            // Changes the caller's options, and the next block tests this same flag. A Null in any
            // of these columns stops the step with the earlier values already replaced; Retry
            // reads them all again.
            o.Totalmanual = valorColumna(rs, QStringLiteral("LIVA_TOTAL")).toBool();
            a.NetoGravado = importe("liva_impnetograv");
            a.NetoNoGravado = importe("LIVA_ImpNetoNGrav");
            mAlicIVA = textoDe("Liva_AlicIva");
            a.AlicIVA1 = static_cast<float>(TextoADouble(mAlicIVA));
            mAlicIVA2 = textoDe("Liva_AlicIva2");
            mAlicIVA3 = textoDe("Liva_AlicIva3");
            a.ImporteIVA1 = importe("Liva_ImpIva");
            a.ImporteIVA2 = importe("Liva_ImpIva2");
            a.ImporteIVA3 = importe("Liva_ImpIva3");
            mAlicIVARec = textoDe("Liva_AlicIvaRec");
            a.ImporteIVARec = importe("Liva_ImpIvaRec");
            a.ImpuestoInterno = importe("Liva_Exento");
            a.PercepcionIBrutos = importe("Liva_Ret_IBtos");
            a.PercepcionIVA = importe("Liva_Ret_Perc");
        }))
        return;

    // For a purchase with a manual total, the amounts supplied in the ia_ members take the place
    // of the computed net and of the first two VAT amounts. The other accumulators stay as they
    // are.
    if (o.Totalmanual && ia_TotFinal > 0 && mEsProveedores && !paso([&] {
            a.NetoGravado = Cy(ia_TotNetoGravado);
            mAlicIVA = QStringLiteral("21");
            mAlicIVA2 = texto(10.5);
            a.ImporteIVA1 = Cy(ia_TotIVA21);
            a.ImporteIVA2 = Cy(ia_TotIVA105);
        }))
        return;

    FormularioTotales& f = formTotales();
    if (!paso([&] {
            f.pIdPercepIVA = o.IdPercIVA;
            f.pIdPercepIB = o.IDPercIB;
            f.pesModificacion = mEsModificacion;
            f.pTotalManual = o.Totalmanual;
            f.pParcial = cpte(a.Parcial);
            f.pImpuestoInterno = cpte(a.ImpuestoInterno);
            f.pimpuestoITC = cpte(a.ImpuestoITC);
            f.pNetoGravado = cpte(a.NetoGravado);
            f.pNetoGravado1 = cpte(a.NetoGravado1);
            f.pNetoGravado2 = cpte(a.NetoGravado2);
            f.pNetoGravado3 = cpte(a.NetoGravado3);
            f.pNetoNoGravado = cpte(a.NetoNoGravado);
            f.pCondicionIVA = o.CondIVACliente;
            // Rates taken from the book are passed on as the text read there; computed ones are
            // formatted from the slots.
            if (desdeLibro) {
                f.pAlicIVA = mAlicIVA;
                f.pAlicIVA2 = mAlicIVA2;
                f.pAlicIVA3 = mAlicIVA3;
            } else {
                f.pAlicIVA = FmtMoneda(texto(static_cast<double>(a.AlicIVA1)), kDecimalesPrograma);
                f.pAlicIVA2 = FmtMoneda(texto(static_cast<double>(a.AlicIVA2)), kDecimalesPrograma);
                f.pAlicIVA3 = FmtMoneda(texto(static_cast<double>(a.AlicIVA3)), kDecimalesPrograma);
            }
            f.pImporteIVA = cpte(a.ImporteIVA1);
            f.pImporteIVARec = cpte(a.ImporteIVARec);
            f.pImporteIVA2 = cpte(a.ImporteIVA2);
            f.pImporteIVA3 = cpte(a.ImporteIVA3);
            f.pImporteFCAnticipo = prog(mImporteFCAnticipo);
            const auto porcentaje = [&](double d) {
                return TextoADouble(FmtMoneda(texto(d), decimalesCpte));
            };
            f.pDescuento = porcentaje(mDescuento);
            f.pDescuento1 = porcentaje(mDescuento1);
            f.pDescuento2 = porcentaje(mDescuento2);
            f.pDescuento3 = porcentaje(mDescuento3);
            f.pServiciosSinIVA = prog(a.ServiciosSinIVA);
            f.pRepuestosSinIVA = prog(a.RepuestosSinIVA);
            f.pOtrosSinIVA = prog(a.OtrosSinIVA);
            f.pNoHabilitarMediosDePago = mNoMostrarMediosDePago;
            f.pEsProveedores = mEsProveedores;
            f.pEsFacturaContado = mEsFacturaContado;
            f.pTieneTasaIVADiferencial = false;
            f.pImporteIvaServicios = a.ImporteIvaServicios;
            f.pNetoGravadoServicios = a.NetoGravadoServicios;
            f.pNetoNOGravadoServicios = a.NetoNOGravadoServicios;
            f.pImporteIvaInsumos = a.ImporteIvaInsumos;
            f.pNetoGravadoInsumos = a.NetoGravadoInsumos;
            f.pNetoNOGravadoInsumos = a.NetoNOGravadoInsumos;
            mNetoNOGravadoInsumos = a.NetoNOGravadoInsumos;
            f.pImporteIvaOtrosC = a.ImporteIvaOtrosC;
            f.pNetoGravadoOtrosC = a.NetoGravadoOtrosC;
            f.pNetoNOGravadoOtrosC = a.NetoNOGravadoOtrosC;
            // A purchase carries the perceptions its document states, not computed ones.
            if (mEsProveedores) {
                // The accumulators are overwritten too, not just the form, so that the assignments
                // further down and the general total in the next step work from the stated
                // amounts.
                a.PercepcionIBrutos = mPercepcionIBrutos;
                a.PercepcionIVA = mPercepcionIVA;
                f.pPercepcionIVA = mPercepcionIVA;
                f.pPercepcionOTRAS = mPercepcionOTRAS;
            }
            f.pTotalCobrarComanda = mTotalCobrarComanda > Money() ? mTotalCobrarComanda : Money();
            QString cotizacion = texto(mCotizacion);
            // Gives the rate a decimal point whatever separator its text came with, before it is
            // parsed as money.
            cotizacion.replace(QLatin1Char(','), QLatin1Char('.'));
            f.pCotizacion = TextoAMoneda(cotizacion);
            f.pPercepcionIVA = a.PercepcionIVA;
            f.pPercepcionIBrutos = a.PercepcionIBrutos;
        }))
        return;

    if (!paso([&] {
            const Money exacto = TextoAMoneda(FmtMoneda(texto(a.totalGeneral()), kDecimalesPrograma));
            AsignaTotalExacto(exacto);
            // The form computes nothing of its own: it gets the document's total, so that the
            // total read back is the computed one and not an amount never set.
            f.pTotal = exacto;
        }))
        return;

    // Loads the five discounts agreed for this supplier and purchase condition. "NOENVIADO" marks
    // a call made without a supplier. If no row matches, the members keep their earlier
    // percentages, and those are what the form receives below.
    if (mEsProveedores && !igual(o.Proveedor, QStringLiteral("NOENVIADO")) &&
        !o.CondicionCpra.trimmed().isEmpty() && mUsaMultiplesDescuentosCompras) {
        if (!paso([&] {
                ado::Recordset rs;
                gDB().AbrirRecordset(
                    QStringLiteral("SELECT * FROM C_PROVEEDORES_CCOMPRA  with(nolock)  WHERE ") +
                        CondicionCodigoTexto(QStringLiteral("IDPROVEEDOR"), o.Proveedor, kAnchoCuenta) +
                        QStringLiteral(" AND ") +
                        CondicionCodigoTexto(QStringLiteral("IDCOND_CPRA_VTA"), o.CondicionCpra,
                                             kAnchoCondicion) +
                        OrdenCodigoPreferido(QStringLiteral("IDPROVEEDOR"), o.Proveedor, kAnchoCuenta),
                    rs);
                struct Cierre {
                    ado::Recordset& rs;
                    ~Cierre() { gDB().CierraRecordset(rs); }
                } cierre{rs};
                if (!hayFila(rs))
                    return;
                double* destinos[5] = {&MPorcMDescuento1, &MPorcMDescuento2, &MPorcMDescuento3,
                                       &MPorcMDescuento4, &MPorcMDescuento5};
                for (int i = 0; i < 5; ++i) {
                    const Money p =
                        TextoAMoneda(TextoCampo(valorColumna(rs, QStringLiteral("PorDto%1").arg(i + 1))));
                    *destinos[i] = TextoADouble(texto(p));
                }
            }))
            return;
        f.PorcMDescuento1 = MPorcMDescuento1;
        f.PorcMDescuento2 = MPorcMDescuento2;
        f.PorcMDescuento3 = MPorcMDescuento3;
        f.PorcMDescuento4 = MPorcMDescuento4;
        f.PorcMDescuento5 = MPorcMDescuento5;
    }

    if (o.MuestraFormTotales) {
        // A sales user may change discounts and rates only when the user's row grants it; no row
        // or no value keeps the fields locked.
        if (!mEsProveedores && !paso([&] {
                bool permitido = false;
                if (!gUsuarioSistema.isEmpty()) {
                    ado::Recordset rs;
                    if (gDB().ExisteEnTabla(QStringLiteral("TA_Usuarios"), gUsuarioSistema,
                                            QStringLiteral("Nombre"), &rs, 8, QString(), true)) {
                        const ado::Value v = rs.field(QStringLiteral("V_Descuentos")).value;
                        permitido = !v.isNull() && v.toBool();
                    }
                    gDB().CierraRecordset(rs);
                }
                for (const char* campo :
                     {"PorcentDescuento", "ImpDescuento", "AlicIva", "AlicIvaRec", "AlicIva2"}) {
                    // A negative index means the form has no such field, and it is passed over. A
                    // user who is not found, or whose value is Null, leaves the fields that exist
                    // locked.
                    const int i = f.IndiceCampo(QString::fromLatin1(campo));
                    if (i >= 0)
                        f.setCampoHabilitado(i, permitido);
                }
            }))
            return;
        // For purchases the first rate goes in without the configured formatting, both in the
        // property and in the visible box, so that the two do not differ.
        if (mEsProveedores) {
            f.pAlicIVA = texto(static_cast<double>(a.AlicIVA1));
            const int i = f.IndiceCampo(QStringLiteral("AlicIVA"));
            if (i >= 0)
                f.setTextoCampo(i, f.pAlicIVA);
        }
        if (mOcultarTotales) {
            f.OcultarTotales();
            f.CalcularTotales(true, true);
            f.InicializaGrids();
            f.MediosPagoDefault();
            f.OcultarTotales();
        }
        f.pTotalCobrarComanda = mTotalCobrarComanda;
        // An amount to charge that was fixed beforehand overrides the computed total put in the
        // form earlier; zero leaves the computed one.
        if (mTotalCobrarComanda > Money())
            f.pTotal = mTotalCobrarComanda;
        f.YaPaso = true;
        f.TcCtrol = o.TcCtrol;
        f.pTipoCpte = o.TcCtrol;
        f.pModoPedido = mModoPedido;
        f.PEnControladorFiscal = PEnControladorFiscal;
        // A card totalling needs no answer from the operator and counts as accepted. Otherwise the
        // dialog is modal, so pAcepto is read only after it has been closed.
        if (o.TotalizaTarjeta)
            Aceptar = true;
        else {
            f.MostrarModal();
            Aceptar = f.pAcepto;
        }
    } else {
        QVariant lerror(false);
        f.ObtieneTotales(lerror);
        Aceptar = true;
    }

    // If the operator did not accept, nothing is copied and the members keep what they held before
    // the form. mTienePagos then stays false, as Totalizar set it, so the form is discarded below.
    if (Aceptar && !paso([&] {
            mDescuento = f.pDescuento;
            mDescuento1 = f.pDescuento1;
            mDescuento2 = f.pDescuento2;
            mDescuento3 = f.pDescuento3;
            mNoTrasladarDtoACosto = TextoABooleano(QString::number(f.ValorNoPasarACosto()), true);
            scCuotas = f.scCuotas;
            esSolicitudCredito = f.esSolicitudCredito;
            scImporte = f.scImporte;
            mImporteFCAnticipo = cpte(f.pImporteFCAnticipo);
            mImporteDescuento = cpte(f.pImporteDescuento);
            mImporteDescuento1 = cpte(f.pImporteDescuento1);
            mImporteDescuento2 = cpte(f.pImporteDescuento2);
            mImporteDescuento3 = cpte(f.pImporteDescuento3);
            mSubtotal = cpte(f.pSubtotal);
            mAlicIVA = f.pAlicIVA;
            mAlicIVARec = f.pAlicIVARec;
            mAlicIVA2 = f.pAlicIVA2;
            mAlicIVA3 = f.pAlicIVA3;
            mImporteIVA = cpte(f.pImporteIVA);
            mImporteIVARec = cpte(f.pImporteIVARec);
            mImporteIVA2 = cpte(f.pImporteIVA2);
            mImporteIVA3 = cpte(f.pImporteIVA3);
            mImporteNetoDelIVA = cpte(f.pNetoGravado);
            mImporteNetoDelIVA1 = cpte(f.pNetoGravado1);
            mImporteNetoDelIVA2 = cpte(f.pNetoGravado2);
            mImporteNetoDelIVA3 = cpte(f.pNetoGravado3);
            mNetoGravado1CDto = cpte(f.pNetoGravado1CDto);
            mNetoGravado2CDto = cpte(f.pNetoGravado2CDto);
            mNetoGravado3CDto = cpte(f.pNetoGravado3CDto);
            mCtaPercepcionesOTRAS = f.pCtaPercepcionesOtras;
            mPercepcionIVA = cpte(f.pPercepcionIVA);
            mPercepcionOTRAS = cpte(f.pPercepcionOTRAS);
            // Rounded first to the configured decimals and then to those of the document, so a
            // letter B document does not bring extra decimals back: with two configured, 12.3456
            // becomes 12.35 and stays so.
            mPercepcionIBrutos = cpte(prog(f.pPercepcionIBrutos));
            mPercepcionGanancias = cpte(prog(f.pPercepcionGan));
            mImpuestoInterno = cpte(f.pImpuestoInterno);
            mImpuestoITC = cpte(f.pimpuestoITC);
            mNetoGravado = cpte(f.pNetoGravado);
            mNetoNoGravado = cpte(f.pNetoNoGravado);
            mTotal = prog(f.pTotal);
            mServiciosSinIVA = prog(f.pServiciosSinIVA);
            mRepuestosSinIVA = prog(f.pRepuestosSinIVA);
            mOtrosSinIVA = prog(f.pOtrosSinIVA);
            // These totals exist only as text in the form's boxes, so they are formatted and
            // parsed again instead of being read from a property.
            const auto caja = [&](CajaTotales c) {
                return TextoAMoneda(FmtMoneda(f.TextoCaja(c), kDecimalesPrograma));
            };
            mTotalDebitos = caja(CajaTotales::Debitos);
            mTotalCobrado = caja(CajaTotales::Cobrado);
            mTotalCreditos = caja(CajaTotales::Creditos);
            // An empty discount box gets a zero in the form itself before it is read, so that box
            // and member agree.
            if (f.TextoCaja(CajaTotales::Descuentos).isEmpty())
                f.setTextoCaja(CajaTotales::Descuentos, QStringLiteral("0"));
            mTotalDescuentos = caja(CajaTotales::Descuentos);
            mTotalRetGan = prog(f.mTotalRetGan);
            mTotalRetIB = prog(f.mTotalRetIB);
            mTotalRetIVA = prog(f.mTotalRetIVA);
            mTotalRetOTRAS = prog(f.mTotalRetOTRAS);
            mTotalAnticipo = caja(CajaTotales::Anticipo);
            mTienePagos = f.pCargoMediosDePago;
            mImprimirRecibo = f.pImprimirRecibo;
            MPorcMDescuento1 = f.PorcMDescuento1;
            MPorcMDescuento2 = f.PorcMDescuento2;
            MPorcMDescuento3 = f.PorcMDescuento3;
            MPorcMDescuento4 = f.PorcMDescuento4;
            MPorcMDescuento5 = f.PorcMDescuento5;
            MImpMDescuento1 = f.ImpMDescuento1;
            MImpMDescuento2 = f.ImpMDescuento2;
            MImpMDescuento3 = f.ImpMDescuento3;
            MImpMDescuento4 = f.ImpMDescuento4;
            MImpMDescuento5 = f.ImpMDescuento5;
            MpNombreEfectivo = f.MpNombreEfectivo;
            MpNombreTarjeta = f.MpNombreTarjeta;
            PIvaComputable = f.IvaComputable;
        }))
        return;

    if (o.MuestraFormTotales) {
        f.Ocultar();
        // A form that holds payments stays, hidden, for the host to record them.
        if (!mTienePagos) {
            f.Descargar();
            // f refers to the form this reset lets go, so nothing may use it from here on.
            FrmMvVTotales.reset();
        }
    } else
        FrmMvVTotales.reset();
}

// Totals without any dialog and returns mTotal. It is no pure query: it overwrites the members as
// a full run does. If Totalizar stops on an error or is already running, the value returned is
// whatever mTotal holds at that moment.
Money clsTotales::ObtieneImporte(GrillaDocumento* g1, GrillaDocumento* g2, GrillaDocumento* g3,
                                 const QString& CondIVACliente, const QString& Letra, const QString& IDPercIB,
                                 const QString& IdPercIVA, bool ExIvaServicios, bool ExIvaArticulos,
                                 bool ExIvaOtros)
{
    OpcionesTotalizar o;
    o.CondIVACliente = CondIVACliente;
    o.Letra = Letra;
    o.ExIvaServicios = ExIvaServicios;
    o.ExIvaArticulos = ExIvaArticulos;
    o.ExIvaOtros = ExIvaOtros;
    o.MuestraFormTotales = false;
    o.SoloTotalizar = true;
    o.IDPercIB = IDPercIB;
    o.IdPercIVA = IdPercIVA;
    Totalizar(g1, g2, g3, o);
    return mTotal;
}

Money clsTotales::ObtieneImporteNeto(GrillaDocumento* g1, GrillaDocumento* g2, GrillaDocumento* g3,
                                     const QString& CondIVACliente, const QString& Letra,
                                     const QString& IDPercIB, const QString& IdPercIVA, bool ExIvaServicios,
                                     bool ExIvaArticulos, bool ExIvaOtros)
{
    ObtieneImporte(g1, g2, g3, CondIVACliente, Letra, IDPercIB, IdPercIVA, ExIvaServicios, ExIvaArticulos,
                   ExIvaOtros);
    // Both nets were left in the members by the SoloTotalizar branch of the call above, so they
    // must be read after it.
    return mNetoGravado + mNetoNoGravado;
}

// Splits the perceptions and the profits withholding evenly per line, not by each line's weight. A
// total of 90 with two service lines and one article line gives 30. With nothing to share or no
// line to carry it, the result is zero, which also avoids the division by zero.
Money clsTotales::ImporteProporcionalPercep(const GrillaDocumento* g1, const GrillaDocumento* g2,
                                            const GrillaDocumento* g3) const
{
    const Money t =
        mPercepcionGanancias + mRetencionGanancias + mPercepcionIBrutos + mPercepcionIVA + mPercepcionOTRAS;
    if (t.isZero())
        return Money();
    float n = 0;
    const auto cuenta = [&](const GrillaDocumento* g, int columna) {
        if (!g)
            return;
        for (int fila = 1; fila < g->Rows(); ++fila)
            if (celdaMoneda(*g, fila, columna) > Money())
                n += 1;
    };
    // Columns 4, 18 and 2 are where the line procedures leave each grid's line amount. Rows with a
    // zero or negative amount take no share.
    cuenta(g1, 4);
    cuenta(g2, 18);
    cuenta(g3, 2);
    return n > 0 ? Cy(t.toDouble() / n) : Money();
}

} // namespace corvina::pricing

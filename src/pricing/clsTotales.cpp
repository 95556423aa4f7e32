/*
 * Works out the unit price of an article for a sales or purchase document, with the VAT,
 * percentage, currency and display arithmetic around it. The constructor loads the settings that
 * steer the lookup. ImporteLista then takes a row of the article master or of a price list,
 * settles the price class, reads that class's column and passes the amount through currency, VAT,
 * purchase discounts and surcharge. Its stages run as separate steps that the operator may ignore
 * on failure, so a later stage can meet values an earlier one did not set. Results come back in
 * the PedidoPrecio fields and grid cells as well as in the return value.
 */
#include "pricing/clsTotales.h"

#include "common/CfgMasUsadas.h"
#include "common/Configuracion.h"
#include "common/Dll_Display.h"
#include "common/FechaServidor.h"
#include "common/PasosConAviso.h"
#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "masterdata/CodigoArticulo.h"
#include "masterdata/Cotizacion.h"
#include "masterdata/RT_ARTICULOS.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/Regional.h"
#include "platform/koranet/ValueFormats.h"
#include "platform/system/Dialogs.h"
#include "pricing/ConsultaParametrizada.h"

#include <QDate>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace corvina::pricing {

namespace {

// Numbers carried by the errors thrown below: 94 for a Null where a value is required, 3265 for a
// missing column or panel, 91 for a missing grid.
constexpr long kErrorNulo = 94;
constexpr long kErrorNoEncontrado = 3265;
constexpr long kErrorObjeto = 91;
constexpr int kAnchoUnidadNegocio = 4;

// Whole number of a setting: the number the text starts with, halves to even, in 16 bits.
std::int16_t entero(const QString& clave)
{
    // With the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. The range is tested on the
    // double because casting a value that does not fit in 16 bits is undefined.
    const double v = std::nearbyint(Val(Cfg(clave)));
    if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max())
        raiseError(ErrorNumber::Overflow, clave);
    return static_cast<std::int16_t>(v);
}

// Yes/no of a setting: "SI" in any case, not trimmed (" SI" is no).
bool siNo(const QString& clave)
{
    return Cfg(clave).compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

// A null pointer counts as no row. ImporteLista relies on this: its row pointer stays null when
// the step that opens the row fails and is ignored.
bool hayFila(const ado::Recordset* rs)
{
    return rs && rs->isOpen() && !rs->eof() && !rs->bof();
}

// Tests the name first, so that a missing column raises a numbered error that names it.
ado::Field campo(const ado::Recordset& rs, const QString& nombre)
{
    if (rs.fieldIndex(nombre) < 0)
        throw NumberedError(kErrorNoEncontrado,
                            QStringLiteral("No se encontró el elemento en la colección (%1)").arg(nombre));
    return rs.field(nombre);
}

Money importe(const ado::Recordset& rs, const QString& nombre)
{
    return TextoAMoneda(TextoCampo(campo(rs, nombre)));
}

// A Null percentage counts as 0, which leaves the amount as it is in both the discount and the
// surcharge formulas.
double numero(const ado::Recordset& rs, const QString& nombre)
{
    const ado::Field f = campo(rs, nombre);
    return f.isNull() ? 0.0 : TextoADouble(TextoCampo(f));
}

// A yes/no column that must hold a value (Null is an invalid use of Null).
bool siNoColumna(const ado::Recordset& rs, const QString& nombre)
{
    const ado::Field f = campo(rs, nombre);
    if (f.isNull())
        throw NumberedError(kErrorNulo, QStringLiteral("Uso no válido de Null (%1)").arg(nombre));
    return f.value.toBool();
}

// Null gives no date, which lets the offer check tell an open end from a real one. A column
// holding a date value is used directly; other types are read through their text.
std::optional<QDateTime> fecha(const ado::Field& f)
{
    if (f.isNull())
        return std::nullopt;
    if (std::holds_alternative<QDateTime>(f.value.storage()))
        return f.value.toDateTime();
    return Regional::parseDateTime(TextoCampo(f));
}

// Dates travel through the lookup as text and are parsed again later, so the server's clock is
// turned into text the same way as a column's value.
QString textoAhora()
{
    return TextoCampo(ado::Value(FechaServidor()));
}

// One step under the lookup's error handler: Retry runs it again, Ignore goes on with the next
// step, anything else raises RutinaAbandonada, which ends the lookup with what it reached.
template <typename F> void paso(F&& f)
{
    // The steps write straight into the caller's variables. What a step assigned before failing
    // stays, and Retry runs it again over those values, so the reads that can fail belong before
    // the assignments.
    PasosConAviso pasos(QStringLiteral("ImporteLista"));
    pasos(std::forward<F>(f));
}

void mensaje(const QString& texto, int icono, const QString& titulo)
{
    dialogs().message(texto, MsgStyle::OKOnly | icono, titulo);
}

const QString kTituloCarga = QStringLiteral("Error de Carga!!!");
const QString kTituloAviso = QStringLiteral("Aviso al operador");
const QString kNoExiste = QStringLiteral("El Articulo informado no existe!!!");

} // namespace

clsTotales::clsTotales()
{
    // ImporteLista works from these members and does not read the settings again during a lookup.
    mClasePrecioOferta = entero(QStringLiteral("ClasePrecioOferta"));
    mOfertaCantidadPrecioUnitario = siNo(QStringLiteral("OfertaCantidadPrecioUnitario"));
    mOfertaPorDescuento = siNo(QStringLiteral("OfertaPorDescuento"));
    // At this point mUnegocio is empty and mEsProveedores is false, so the first rates are those
    // of the company for sales. A host that sets either one later must call VerAlicIVA again for
    // the rates to follow.
    VerAlicIVA();
    mUsaMultiplesDescuentosCompras = siNo(QStringLiteral("UsaMultiplesDescuentosCompras"));
    mClase2ConIVA = siNo(QStringLiteral("Clase2ConIVA"));
    mMaestroArticuloConIVA = siNo(QStringLiteral("MaestroArticuloConIVA"));
    mCompraSoloLoDeLista = siNo(QStringLiteral("CompraSoloLoDeLista"));
    mPreciosFinales = siNo(QStringLiteral("PreciosFinales"));
    mPreciosFinalesPerc = siNo(QStringLiteral("PreciosFinalesPerc"));
    mPreciosFinalesNeto = siNo(QStringLiteral("PreciosFinalesNeto"));
    mCompraImporteListaBruto = siNo(QStringLiteral("CompraImporteListaBruto"));
    MpNombreEfectivo.clear();
    MpNombreTarjeta.clear();
}

// Starts from the company's VAT condition, lets the business unit replace it, and derives both
// rates from the outcome.
void clsTotales::VerAlicIVA()
{
    const QString unidad = mUnegocio.trimmed();
    mCondicionIvaEmpresa = Cfg(QStringLiteral("CONDIVAEMPRESA"));
    if (!unidad.isEmpty()) {
        ado::Recordset rs;
        // The values are bound by position: first those of the WHERE condition, then the preferred
        // code for the ORDER BY.
        Valores valores = ValoresCodigo(unidad, kAnchoUnidadNegocio);
        valores.emplace_back(CodigoPreferido(unidad, kAnchoUnidadNegocio));
        AbrirConValores(QStringLiteral("SELECT TOP 1  * FROM v_ta_unidadNegocio with(nolock)  WHERE ") +
                            CondicionCodigo(QStringLiteral("codigo")) +
                            OrdenCodigoPreferidoLigado(QStringLiteral("codigo")),
                        valores, rs);
        // A unit has a condition of its own only when its row carries a Cuit; otherwise the
        // company's stays. The setting is named after the trimmed code, so unit "3" reads
        // CONDICIONIVA_UN_3.
        if (hayFila(&rs) && !TextoCampo(rs.field(QStringLiteral("Cuit"))).isEmpty())
            mCondicionIvaEmpresa = Cfg(QStringLiteral("CONDICIONIVA_UN_") + unidad).trimmed();
        gDB().CierraRecordset(rs);
    }
    const auto tasas = [this] {
        gAlicIVA = TextoAMoneda(Cfg(QStringLiteral("PIVA"))).toDouble();
        gAlicIvaRec = TextoAMoneda(Cfg(QStringLiteral("PIVARec"))).toDouble();
    };
    tasas();
    // Conditions 5 and 7 are compared as numbers, and they set both rates to zero unless the
    // document is a purchase.
    const double condicion = Val(mCondicionIvaEmpresa);
    if (condicion == 5 || condicion == 7) {
        gAlicIVA = 0;
        gAlicIvaRec = 0;
        // A purchase keeps the configured rates.
        if (mEsProveedores)
            tasas();
    }
}

// The VAT is turned into Money before it is added: 100 at 21 percent gives 21, then 121.
Money clsTotales::ImporteConIva(Money Importe, double Alic)
{
    return Importe + Cy(Importe.toDouble() * Alic / 100.0);
}

Money clsTotales::ImporteSinAlicIva(Money Importe, double Alic)
{
    // At 21 percent the divisor is 1.21, so 121 becomes 100. A rate of 0 divides by 1 and leaves
    // the amount alone; a rate of -100 would make the divisor zero.
    const double divisor = Alic / 100.0 + 1.0;
    if (divisor == 0.0)
        raiseError(ErrorNumber::DivisionByZero);
    return Cy(Importe.toDouble() / divisor);
}

// Returns the percentage itself, not the reduced amount: 200 at 10 gives 20. ImporteLista uses it
// for discounts, by subtracting, and for the document surcharge, by adding.
Money clsTotales::ImportePorcentajeDto(Money Importe, double PorcDto)
{
    if (PorcDto == 0.0 || Importe.isZero())
        return Money();
    return Cy(Importe.toDouble() * PorcDto / 100.0);
}

// Returns what is left: 200 at 10 gives 180. A negative percentage raises the amount, so -10 gives
// 220.
Money clsTotales::ImporteMenosPorcDto(Money Importe, double PorcDto)
{
    if (PorcDto == 0.0 || Importe.isZero())
        return Importe;
    return Importe - Cy(Importe.toDouble() * PorcDto / 100.0);
}

// Currency "1" forces a rate of 1, a Cotizacion other than -1 is used as given, and -1 looks up
// the day's rate. IdCotizacion changes only in the last case. lHayError is set on failure but not
// cleared here, so the caller must start it at false.
Money clsTotales::ImporteMoneda(Money Importe, bool& lHayError, const QString& Moneda, Money& Cotizacion,
                                std::int32_t& IdCotizacion, QString& Fecha)
{
    if (Fecha.trimmed().isEmpty())
        Fecha = textoAhora();
    const QString moneda = Moneda.trimmed();
    if (moneda == QLatin1String("1")) {
        Cotizacion = Money::fromInt(1);
        return Importe * Cotizacion;
    }
    if (Cotizacion != Money::fromInt(-1))
        return Importe * Cotizacion;

    // The rate of the day: a rate is stored with the time it was entered, and a date filled from
    // the server carries the time of now, so an exact comparison would never find it.
    ado::Recordset rs;
    // A time of 15:30 on some day searches from the start of that day up to, but not including,
    // the start of the next. The ordering makes the day's earliest row the one read. A date that
    // cannot be parsed leaves the recordset closed and ends in the missing-rate branch below.
    const auto dia = Regional::parseDateTime(Fecha.trimmed());
    if (dia && dia->date().isValid()) {
        AbrirConValores(QStringLiteral("SELECT * FROM TA_COTIZACION  with(nolock)  WHERE FECHA_HORA >= ") +
                            FechaSQL(dia->date().toString(Qt::ISODate)) +
                            QStringLiteral(" AND FECHA_HORA < ") +
                            FechaSQL(dia->date().addDays(1).toString(Qt::ISODate)) +
                            QStringLiteral(" ORDER BY FECHA_HORA"),
                        {}, rs);
    }
    // Without a rate the amount returned is zero, so the caller has to look at lHayError to tell
    // this from a real zero. Cotizacion keeps its -1, and a later call with the same variable
    // searches again.
    if (!hayFila(&rs)) {
        gDB().CierraRecordset(rs);
        IdCotizacion = 0;
        const QString nombre =
            gDB().DatosTabla(QStringLiteral("TA_MONEDAS"), Moneda, QStringLiteral("DESCRIPCION"),
                             QStringLiteral("CODIGO"), 8, QString(), true, false);
        mensaje(QStringLiteral("No se ha informado la cotizacion de ") + nombre +
                    QStringLiteral(", para el dia ") + Fecha +
                    QStringLiteral(" por favor carguelo y vuelvalo a intentar!!!"),
                MsgStyle::Critical, QStringLiteral("Aviso al operador!!!"));
        lHayError = true;
        return Money();
    }
    // The rate's column is named after the currency: only a code of digits names one.
    bool digitos = !moneda.isEmpty();
    // QChar::isDigit also accepts digits of other scripts, hence the extra limit to codes below
    // 128. An empty code has already failed.
    for (const QChar c : moneda)
        digitos = digitos && c.isDigit() && c.unicode() < 128;
    if (!digitos) {
        gDB().CierraRecordset(rs);
        throw NumberedError(kErrorNoEncontrado,
                            QStringLiteral("La moneda \"%1\" no tiene columna de cotizacion").arg(moneda));
    }
    // Rate and id are read into locals and handed over only after both reads succeed, so an
    // exception leaves the caller's Cotizacion and IdCotizacion untouched.
    Money tasa;
    std::int32_t id = 0;
    try {
        tasa = importe(rs, QStringLiteral("MONEDA") + moneda);
        id = TextoALong(TextoCampo(rs.field(QStringLiteral("id"))));
    } catch (...) {
        gDB().CierraRecordset(rs);
        throw;
    }
    gDB().CierraRecordset(rs);
    // A stored rate of zero is taken as 1: the amount comes back unchanged instead of as zero.
    Cotizacion = tasa.isZero() ? Money::fromInt(1) : tasa;
    IdCotizacion = id;
    return Importe * Cotizacion;
}

void clsTotales::MuestraImporte(const QString& Importe, std::vector<PanelEstado>* StatB, QString* LblBlack,
                                const QString& neto) const
{
    // Either target may be null and is then skipped, but a status bar that is given must have at
    // least one panel.
    if (StatB) {
        if (StatB->empty())
            throw NumberedError(kErrorNoEncontrado, QStringLiteral("La barra de estado no tiene paneles"));
        const QString total = FmtMoneda(Importe, ModoDecimales::Configurado);
        // With three panels the total goes to index 2, or to index 1 when a net amount is given. A
        // single panel takes the total in both cases.
        std::size_t destino = StatB->size() - 1;
        if (!neto.trimmed().isEmpty() && destino > 0)
            --destino;
        (*StatB)[destino].Text = total;
        // Keys match in any letter case. A keyed panel can also be the one chosen for the total,
        // which is why the total is written again after the loop.
        for (PanelEstado& panel : *StatB) {
            const QString clave = panel.Key.toUpper();
            if (clave == QLatin1String("M3"))
                panel.Text = QStringLiteral("M3: ") + FmtMoneda(mTotalM3, ModoDecimales::Configurado);
            else if (clave == QLatin1String("BL"))
                panel.Text = QStringLiteral("BL: ") + FmtMoneda(mTotalBL, ModoDecimales::Configurado);
            else if (clave == QLatin1String("KG"))
                panel.Text = QStringLiteral("KG: ") + FmtMoneda(mTotalKG, ModoDecimales::Configurado);
            else if (clave == QLatin1String("NETO"))
                panel.Text = QStringLiteral("NETO: ") + FmtMoneda(neto, ModoDecimales::Configurado);
        }
        (*StatB)[destino].Text = total;
    }
    if (LblBlack)
        *LblBlack = FmtMoneda(Importe, 2, true);
}

// The request is changed along the way, so it needs resetting before it serves another article.
// ClasePR can come back as 9 or 10, which the range check would reject on the next call, and a
// PrecioConIVA left over from before keeps the last purchase step from computing a new one.
Money clsTotales::ImporteLista(PedidoPrecio& p)
{
    // Declared outside the try block so that an abandoned lookup still returns the amount it had
    // reached.
    Money resultado;
    try {
        // Preparation.
        if (p.FechaCPte.isEmpty())
            p.FechaCPte = textoAhora();
        if (p.CodArticulo.trimmed().isEmpty())
            return Money();
        // Cell 90 carries the offer mark; it is emptied first so that a mark from an earlier
        // lookup of the line does not remain.
        if (p.MsFlexGrid)
            p.MsFlexGrid->setTextMatrix(90, QString());
        bool ofertaCantidad = false;
        p.CodArtPro.clear();
        bool exento = false;
        const double tasa = p.TasaIVA != 0.0 ? p.TasaIVA : 0.0;
        // Only 0 to 8 may be asked for. Classes 9 and 10 are assigned further down by the quantity
        // offers.
        if (p.ClasePR < 0 || p.ClasePR > 8) {
            mensaje(QStringLiteral(
                        "La Clase de Precio informada no es valida!!! (Debe ser de 1 a 8) y 0 para el costo"),
                    MsgStyle::Critical, kTituloCarga);
            return Money();
        }
        bool ofertaFechada = false;
        std::int64_t divisor = 0;
        const bool conLista = !p.idLista.isEmpty();

        // The row.
        ado::Recordset propio;
        // Both recordsets live outside the step because fila points into one of them and is read
        // by the steps that follow. A row supplied by the caller is used in place and not closed
        // here.
        std::shared_ptr<ado::Recordset> delMaestro;
        const ado::Recordset* fila = nullptr;
        paso([&] {
            if (!conLista) {
                if (p.RsArt23) {
                    fila = p.RsArt23;
                } else {
                    // The article lookup gets a copy, so it cannot alter the code held in the
                    // request.
                    QString codigo = p.CodArticulo;
                    delMaestro = std::make_shared<ado::Recordset>();
                    DatosArticulo datos;
                    ExisteArticulo(codigo, delMaestro, datos);
                    fila = delMaestro.get();
                }
            } else {
                // The article and the list in either layout; of an article stored in both, the
                // row of the code as given (or of this program's layout) comes first.
                Valores valores = ValoresCodigo(p.CodArticulo, kAnchoArticulo);
                // The order of the values must match the placeholders: article, list, list type,
                // then the preferred code for the ordering.
                for (ado::Value& v : ValoresCodigo(p.idLista, kAnchoLista))
                    valores.push_back(std::move(v));
                valores.emplace_back(p.TipoLista);
                valores.emplace_back(CodigoPreferido(p.CodArticulo, kAnchoArticulo));
                AbrirConValores(
                    QStringLiteral("SELECT * FROM VT_MA_PRECIOS_ARTICULOS  with(nolock)  WHERE ") +
                        CondicionCodigo(QStringLiteral("IDARTICULO")) + QStringLiteral("  AND ") +
                        CondicionCodigo(QStringLiteral("IDLISTA")) + QStringLiteral(" AND TIPOLISTA = ?") +
                        OrdenCodigoPreferidoLigado(QStringLiteral("IDARTICULO")),
                    valores, propio);
                fila = &propio;
            }
        });
        const bool hay = hayFila(fila);

        if (hay && !conLista) {
            paso([&] {
                // On a master row the offer class replaces the requested one only if its price is
                // above zero. With offer class 5 and a request for class 1, a PRECIO5 of 80
                // selects class 5, while a PRECIO5 of 0 keeps class 1.
                if (mClasePrecioOferta != 0 &&
                    importe(*fila, QStringLiteral("PRECIO") + QString::number(mClasePrecioOferta)) >
                        Money()) {
                    p.ClasePR = mClasePrecioOferta;
                    if (p.MsFlexGrid)
                        p.MsFlexGrid->setTextMatrix(90, QStringLiteral("Precio Oferta"));
                }
            });
        }
        if (hay && conLista) {
            paso([&] { p.CodArtPro = TextoCampo(campo(*fila, QStringLiteral("IDARTICULOPROVEEDOR"))); });
            paso([&] {
                const auto desde = fecha(campo(*fila, QStringLiteral("fhofertadesde")));
                const auto hasta = fecha(campo(*fila, QStringLiteral("fhofertahasta")));
                const auto doc = Regional::parseDateTime(p.FechaCPte);
                // Both limits are inclusive, and a missing end date leaves the offer open. A
                // missing start date or an unreadable document date means no dated offer.
                if (desde && doc && *doc >= *desde && (!hasta || *doc <= *hasta)) {
                    p.ClasePR = mClasePrecioOferta;
                    ofertaFechada = true;
                }
            });
            if (p.MsFlexGrid && !ofertaFechada) {
                paso([&] {
                    p.MsFlexGrid->setTextMatrix(104, TextoCampo(campo(*fila, QStringLiteral("cantidadof2"))));
                    p.MsFlexGrid->setTextMatrix(105, TextoCampo(campo(*fila, QStringLiteral("cantidadof3"))));
                });
            }
            if (p.CantidadOferta > 0) {
                paso([&] {
                    const Money q2 = importe(*fila, QStringLiteral("cantidadof2"));
                    const Money q3 = importe(*fila, QStringLiteral("cantidadof3"));
                    const Money cantidad = Cy(p.CantidadOferta);
                    // Three exclusive ways to treat a quantity offer: a unit price from a
                    // threshold on, a line discount, or a pack price. The first setting wins if
                    // both are on, and packs apply when neither is.
                    if (mOfertaCantidadPrecioUnitario) {
                        if (q2 > Money() && cantidad >= q2) {
                            divisor = 1;
                            p.ClasePR = 9;
                            ofertaCantidad = true;
                        }
                        // Tested second so that the higher class wins. With thresholds of 10 and
                        // 50, a quantity of 20 gives class 9 and 60 gives class 10. A divisor of 1
                        // marks a price that is already per unit.
                        if (q3 > Money() && cantidad >= q3) {
                            divisor = 1;
                            p.ClasePR = 10;
                            ofertaCantidad = true;
                        }
                    } else if (mOfertaPorDescuento) {
                        // This kind of offer produces a discount in cell 14 and leaves the price
                        // class alone, so it cannot work without the grid.
                        if (!p.MsFlexGrid)
                            throw NumberedError(kErrorObjeto,
                                                QStringLiteral("La oferta por descuento necesita la grilla"));
                        if (q2 > Money() && p.DtoGlobal == 0 && !ofertaFechada && cantidad >= q2)
                            p.MsFlexGrid->setTextMatrix(14,
                                                        importe(*fila, QStringLiteral("precio9")).toString());
                        if (q3 > Money() && p.DtoGlobal == 0 && !ofertaFechada && cantidad >= q3)
                            p.MsFlexGrid->setTextMatrix(
                                14, importe(*fila, QStringLiteral("precio10")).toString());
                        // Takes the discount away when the quantity drops, for example from 12 to
                        // 8 with a first threshold of 10.
                        if (TextoAMoneda(p.MsFlexGrid->TextMatrix(14)) > Money() && cantidad < q2)
                            p.MsFlexGrid->setTextMatrix(14, QString());
                    } else {
                        const auto entera = [](double v) {
                            return static_cast<std::int64_t>(std::nearbyint(v));
                        };
                        const std::int64_t n = entera(p.CantidadOferta);
                        const auto pack = [&](Money q, std::int16_t clase) {
                            if (q <= Money())
                                return;
                            const std::int64_t t = entera(q.toDouble());
                            // A positive threshold such as 0.4 rounds to 0, and the remainder
                            // below would then divide by zero.
                            if (t == 0)
                                raiseError(ErrorNumber::DivisionByZero);
                            // A pack price applies when the quantity is a whole number of packs.
                            // With a pack of 6, a quantity of 12 takes class 9 and divisor 6,
                            // while 7 keeps the class. If both packs fit, the second call leaves
                            // its class and divisor.
                            if (n % t == 0) {
                                divisor = t;
                                p.ClasePR = clase;
                                ofertaCantidad = true;
                            }
                        };
                        pack(q2, 9);
                        pack(q3, 10);
                    }
                });
            }
        }

        // Built only after the offer steps, since they may have changed the class: 0 reads COSTO
        // and 9 reads PRECIO9.
        const QString columna =
            p.ClasePR == 0 ? QStringLiteral("COSTO") : QStringLiteral("PRECIO") + QString::number(p.ClasePR);
        QString monedaArticulo;
        if (hay) {
            paso([&] {
                monedaArticulo = TextoCampo(
                    campo(*fila, conLista ? QStringLiteral("IdMoneda") : QStringLiteral("Moneda")));
                // A currency of "0" counts as the local one, so it compares equal to a document in
                // currency "1" and is not converted.
                if (monedaArticulo.trimmed() == QLatin1String("0"))
                    monedaArticulo = QStringLiteral("1");
            });
            paso([&] {
                // Read before the price: if Exento is Null the step fails here, and ignoring the
                // error leaves the result at zero.
                exento = siNoColumna(*fila, QStringLiteral("Exento"));
                resultado = importe(*fila, columna);
            });
            paso([&] {
                // Converts only for a document whose currency reads as 1 or less, when the
                // article's currency differs. The price stays as it is if no positive rate is
                // found. The arguments are copies, so p.FechaCPte is not affected.
                if (gUsaMultiplesMonedas && Val(p.MonedaCpte) <= 1 &&
                    monedaArticulo.trimmed() != p.MonedaCpte.trimmed()) {
                    QString m = monedaArticulo, f = p.FechaCPte;
                    if (CotizacionMoneda(m, f) > Money()) {
                        QString m2 = monedaArticulo, f2 = p.FechaCPte;
                        resultado = resultado * CotizacionMoneda(m2, f2);
                    }
                }
            });
            // A Null tax amount counts as none: a new article may not have one yet.
            paso([&] {
                // The taxes come off before VAT is divided out. At 21 percent, 131 with 10 of
                // Impuestos gives 121 and then 100; the reverse order would give another net
                // price.
                if (mPreciosFinales)
                    resultado = resultado - importe(*fila, QStringLiteral("Impuestos"));
            });
            paso([&] {
                if (!p.idLista.trimmed().isEmpty()) {
                    // For a list, its row says whether prices include VAT, and the cost class is
                    // left out. If the row says no, TieneIVA and PrecioConIVA stay as the caller
                    // passed them.
                    const ado::Field conIva = campo(*fila, QStringLiteral("ConIva"));
                    if (!conIva.isNull() && conIva.value.toBool() && p.ClasePR != 0) {
                        if (exento) {
                            p.TieneIVA = false;
                            p.PrecioConIVA = Money();
                        } else {
                            // The gross price must be saved before the division replaces it: 121
                            // is kept here and 100 goes on as the result.
                            p.PrecioConIVA = resultado;
                            resultado = ImporteSinAlicIva(resultado, tasa);
                            p.TieneIVA = true;
                        }
                    }
                } else if ((p.ClasePR == 2 && mClase2ConIVA) ||
                           (mMaestroArticuloConIVA && !gDevolucionProveedor)) {
                    if (exento) {
                        p.TieneIVA = false;
                        p.PrecioConIVA = Money();
                    } else if (p.ClasePR >= 1) {
                        p.PrecioConIVA = resultado;
                        resultado = ImporteSinAlicIva(resultado, tasa);
                        p.TieneIVA = true;
                    }
                } else {
                    p.TieneIVA = false;
                    p.PrecioConIVA = Money();
                }
            });
        } else if (p.idLista.trimmed().isEmpty()) {
            mensaje(kNoExiste, MsgStyle::Critical, kTituloCarga);
            return Money();
        } else if (p.esproveedores && mCompraSoloLoDeLista) {
            // A zero result also skips the whole purchase block below.
            resultado = Money();
            if (!p.SinMensajeError)
                mensaje(QStringLiteral("El Articulo informado no existe en la lista de precios especificada"),
                        MsgStyle::Question, kTituloAviso);
        } else {
            paso([&] {
                ado::Recordset base;
                AbrirConValores(QStringLiteral("SELECT * FROM V_MA_ARTICULOS  with(nolock)  WHERE ") +
                                    CondicionCodigoArticulo(),
                                ValoresCodigoArticulo(p.CodArticulo), base);
                const bool existe = hayFila(&base);
                // A caller that wants no messages gets zero instead of the base price, because the
                // operator would not be told that the price comes from elsewhere.
                if (existe && p.SinMensajeError) {
                    resultado = Money();
                } else if (existe) {
                    gCartel().CartelCerrar();
                    mensaje(QStringLiteral(
                                "El Articulo informado no existe en la lista de precios especificada, se "
                                "tomaran los precios de la lista base"),
                            MsgStyle::Question, kTituloAviso);
                    // Formatting and parsing back rounds the base price to the configured decimals
                    // before any conversion. The offer steps did not run without a list row, so
                    // the column is still that of the class asked for.
                    resultado = TextoAMoneda(FmtMoneda(importe(base, columna), ModoDecimales::Configurado));
                    const QString moneda = TextoCampo(campo(base, QStringLiteral("Moneda")));
                    if (gUsaMultiplesMonedas && Val(moneda) > 1 && Val(p.MonedaCpte) <= 1) {
                        QString m = moneda, f = p.FechaCPte;
                        resultado = resultado * CotizacionMoneda(m, f);
                    }
                } else {
                    mensaje(kNoExiste, MsgStyle::Critical, kTituloCarga);
                }
                gDB().CierraRecordset(base);
            });
        }

        // Purchase documents.
        if (p.esproveedores && !resultado.isZero()) {
            // Kept before any discount. With the gross-price setting on, the lookup ends here,
            // ahead of the discounts, the surcharge and the pack division.
            p.Precio_Lista = resultado;
            if (mCompraImporteListaBruto)
                return resultado;
            // Each discount applies to what the previous one left: 100 with 10 and 5 gives 90 and
            // then 85.50, not 85.
            for (const int col : {50, 51, 52}) {
                paso([&] {
                    if (p.MsFlexGrid)
                        resultado = resultado -
                                    ImportePorcentajeDto(
                                        resultado, TextoAMoneda(p.MsFlexGrid->TextMatrix(col)).toDouble());
                });
            }
            if (hay) {
                // The window governs Dto4 to Dto6 only. It is open when both dates are blank or
                // when the server's time lies between them, and closed when just one is filled. If
                // the step fails and is ignored it stays closed.
                bool ventana = false;
                paso([&] {
                    const ado::Field fd = campo(*fila, QStringLiteral("FhDtoDesde"));
                    const ado::Field fh = campo(*fila, QStringLiteral("FhDtoHasta"));
                    const auto d = fecha(fd), h = fecha(fh);
                    if (d && h)
                        ventana = *h >= *d && *d <= FechaServidor() && *h >= FechaServidor();
                    else
                        ventana = TextoCampo(fd).trimmed().isEmpty() && TextoCampo(fh).trimmed().isEmpty();
                });
                // One step per column, so ignoring a failure in one discount still lets the others
                // apply.
                const auto descuentos = [&](std::initializer_list<const char*> columnas) {
                    for (const char* c : columnas)
                        paso([&] {
                            resultado = resultado - ImportePorcentajeDto(
                                                        resultado, numero(*fila, QString::fromLatin1(c)));
                        });
                };
                if (ventana)
                    descuentos({"Dto4", "Dto5", "Dto6"});
                if (!NoCalculaDescuentos)
                    descuentos({"Dto7", "Dto8", "Dto9"});
                for (const char* c : {"Rec1", "Rec2", "Rec3"})
                    paso([&] {
                        // Surcharges compound as the discounts do: 100 with 10 and 10 gives 110
                        // and then 121.
                        resultado =
                            Cy(resultado.toDouble() * (numero(*fila, QString::fromLatin1(c)) / 100.0 + 1.0));
                    });
                if (p.MsFlexGrid) {
                    paso([&] {
                        // Cells 53 to 61 receive the nine percentages in this order, including
                        // those that were not applied. The counter is declared inside the step so
                        // that Retry starts again at 53.
                        int col = 53;
                        for (const char* c :
                             {"Dto4", "Dto5", "Dto6", "Dto7", "Dto8", "Dto9", "Rec1", "Rec2", "Rec3"})
                            p.MsFlexGrid->setTextMatrix(
                                col++,
                                QString::number(
                                    TextoADouble(TextoCampo(campo(*fila, QString::fromLatin1(c)))), 'g', 15));
                    });
                }
            }
        }

        // End.
        paso([&] {
            // Raises both prices so that they stay in step: 100 and 121 with 10 percent become 110
            // and 133.10.
            if (p.MPorcRecargo > 0) {
                resultado = resultado + ImportePorcentajeDto(resultado, p.MPorcRecargo);
                p.PrecioConIVA = p.PrecioConIVA + ImportePorcentajeDto(p.PrecioConIVA, p.MPorcRecargo);
            }
        });
        paso([&] {
            // The column held the price of a whole pack, so 60 for a pack of 6 becomes 10 per
            // unit. A divisor of 1 needs no division.
            if (divisor > 1 && ofertaCantidad) {
                resultado = Cy(resultado.toDouble() / static_cast<double>(divisor));
                p.PrecioConIVA = Cy(p.PrecioConIVA.toDouble() / static_cast<double>(divisor));
            }
        });
        paso([&] {
            // Comes last so that the gross price includes the surcharge and the pack division: a
            // final 100 at 21 percent gives 121. An exempt article keeps its zero.
            if (p.esproveedores && p.PrecioConIVA.isZero() && !exento)
                p.PrecioConIVA = ImporteConIva(resultado, tasa);
        });
        if (propio.isOpen())
            gDB().CierraRecordset(propio);
    } catch (const RutinaAbandonada&) {
    }
    return resultado;
}

} // namespace corvina::pricing

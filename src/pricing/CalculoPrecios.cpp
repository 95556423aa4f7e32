/*
 * Works out sale prices or margins with VAT, and rebuilds an article's cost from its own price
 * columns. CorrigeCosto reads the article, takes the price that the supplier class selects,
 * applies taxes, discounts, surcharges and insurance, and writes the result to the article and
 * then to its sale-list rows. When margins are to be respected, it reads those rows back and has
 * CalPorcUtilidad turn the new cost and each row's margin into PRECIO4. The updates run one after
 * another, with no transaction opened here.
 */
#include "pricing/CalculoPrecios.h"

#include "common/Configuracion.h"
#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "masterdata/CodigoArticulo.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/Regional.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/koranet/ValueFormats.h"
#include "pricing/ConsultaParametrizada.h"

#include <QDate>

namespace corvina::pricing {

namespace {

// A double result becomes currency through its text, as the original did.
Money aMoneda(double v)
{
    // Fifteen significant digits drop the binary tail of a double: 0.30000000000000004 becomes 0.3
    // before the conversion.
    return TextoAMoneda(QString::number(v, 'g', 15));
}

Money aDosDecimales(Money m)
{
    return m.rounded(2);
}

// A null column counts as zero, so an unset discount or surcharge fails the > 0 tests in
// CorrigeCosto and is skipped.
Money campo(const ado::Recordset& rs, const char* nombre)
{
    const ado::Field f = rs.field(QString::fromLatin1(nombre));
    return f.isNull() ? Money() : Money::fromDouble(f.value.toDouble());
}

// Percentage of an amount at four decimals: currency product / 100, halves to even.
Money porcentaje(Money v, Money pct)
{
    return Money::fromDouble((v * pct).toDouble() / 100.0);
}

} // namespace

// Both modes look the article up first, because its VAT rate and exemption decide which formula
// applies.
Money CalPorcUtilidad(QString& IdArticulo, Money pBase, Money pUtilidad, Money pFinal, bool pCalUtilidad,
                      bool VentaCIVA)
{
    DB_Dll& db = gDB();
    Money tasa;
    bool exento = false;
    ado::Recordset rs;
    AbrirConValores(QStringLiteral("SELECT * FROM V_MA_ARTICULOS WHERE ") + CondicionCodigoArticulo(),
                    ValoresCodigoArticulo(IdArticulo), rs);
    const bool hallado = rs.state() != ado::adStateClosed && !rs.eof();
    // The caller gets the article's code as its row holds it, or this program's layout when no
    // article answers.
    IdArticulo =
        hallado ? CodigoLeido(TextoCampo(rs.field(QStringLiteral("IdArticulo")))) : FmtCodigo(IdArticulo, 25);
    if (hallado) {
        tasa = TextoAMoneda(TextoCampo(rs.field(QStringLiteral("TasaIVA"))));
        const ado::Field ex = rs.field(QStringLiteral("Exento"));
        exento = !TextoCampo(ex).isEmpty() && !ex.isNull() && ex.value.toBool();
    }
    db.CierraRecordset(rs);
    const bool conIva = VentaCIVA && !exento;
    // A zero rate, which is also what an article not found has, falls back to the configured one;
    // an exempt article never gets here.
    if (conIva && tasa == Money())
        tasa = TextoAMoneda(Cfg(QStringLiteral("piva")));

    if (pCalUtilidad) {
        if (pBase > Money()) {
            if (!conIva)
                return aMoneda((pFinal.toDouble() / pBase.toDouble() - 1.0) * 100.0);
            // VAT comes off first and the net is rounded to two decimals before the margin is
            // measured: 157.30 at 21% gives 130.00, which over a base of 100 is a margin of 30.
            const Money neto = TextoAMoneda(
                FmtMoneda(QString::number(pFinal.toDouble() / (tasa.toDouble() / 100.0 + 1.0), 'g', 15), 2));
            return Money::fromDouble((neto.toDouble() / pBase.toDouble() - 1.0) * 100.0);
        }
        // Without a positive base there is nothing to divide by, so the margin is 100 when there
        // is a final price and 0 otherwise.
        return pFinal > Money() ? Money::fromInt(100) : Money();
    }
    if (pUtilidad == Money())
        return pBase;
    // The margin goes on the base and VAT on top of that: 100 with a margin of 30 gives 130, and
    // 21% VAT makes it 157.30.
    const double conMargen = pBase.toDouble() * (pUtilidad.toDouble() / 100.0 + 1.0);
    if (!conIva)
        return aMoneda(conMargen);
    return aMoneda((tasa.toDouble() / 100.0 + 1.0) * conMargen);
}

void CorrigeCosto(const QString& idArt, const QString& ClasePrecioListaProv, bool RespetarMKUP)
{
    DB_Dll& db = gDB();
    ado::Recordset rs;
    // Called for every row of a retail list: the statements take their values bound. The article
    // is found in either layout and its rows are then written under the code it is stored with.
    AbrirConValores(QStringLiteral("Select * from v_ma_articulos where ") + CondicionCodigoArticulo(),
                    ValoresCodigoArticulo(idArt), rs);
    if (rs.state() == ado::adStateClosed || rs.eof())
        return;

    // The discount window of positions 4 to 6.
    bool ventana = false;
    const ado::Field desde = rs.field(QStringLiteral("FhDtoDesde"));
    const ado::Field hasta = rs.field(QStringLiteral("FhDtoHasta"));
    // The date may arrive as a date value or as text; null or text that cannot be parsed gives no
    // date.
    const auto fecha = [](const ado::Field& f) -> std::optional<QDateTime> {
        if (f.isNull())
            return std::nullopt;
        if (std::holds_alternative<QDateTime>(f.value.storage()))
            return f.value.toDateTime();
        return Regional::parseDateTime(TextoCampo(f));
    };
    const auto d = fecha(desde), h = fecha(hasta);
    if (d && h) {
        // Today is taken at midnight, so a window ending today at 00:00 is still open for the
        // whole day.
        const QDateTime hoy(QDate::currentDate(), QTime(0, 0));
        ventana = *h >= *d && *d <= hoy && *h >= hoy;
    } else {
        // With neither date set the window is always open; a single date, or text that is not a
        // date, closes it.
        ventana = !d && !h && TextoCampo(desde).trimmed().isEmpty() && TextoCampo(hasta).trimmed().isEmpty();
    }

    std::array<Money, 9> precio{};
    // Text that is not a number converts to 0, and the clamp keeps k inside the nine elements of
    // precio.
    const int k = std::clamp(ClasePrecioListaProv.trimmed().toInt(), 0, 8);
    precio[k] = campo(rs, "Precio1");
    static const char* columnas[] = {"Precio2", "Precio3", "Precio4", "Precio5",
                                     "Precio6", "Precio7", "Precio8"};
    // Fills precio[2] to precio[8], so precio[n] holds column Precio n. Classes 2 to 8 therefore
    // replace the Precio1 stored above, while classes 0 and 1 keep it: class 5 starts from
    // Precio5.
    for (int i = 0; i < 7; ++i)
        precio[i + 2] = campo(rs, columnas[i]);
    std::array<Money, 10> dto{};
    for (int i = 1; i <= 9; ++i)
        dto[i] = campo(rs, QStringLiteral("Dto%1").arg(i).toLatin1().constData());
    std::array<Money, 4> rec{};
    for (int i = 1; i <= 3; ++i)
        rec[i] = campo(rs, QStringLiteral("Rec%1").arg(i).toLatin1().constData());
    const Money impuestos = campo(rs, "Impuestos");
    const Money seguro = campo(rs, "PorcSeguro");

    Money v = precio[k] - impuestos;
    // Each discount applies to what the previous one left: 100 with 10 and 5 gives 90, then 85.50.
    // The surcharges below chain the same way, so 2% more gives 87.21.
    for (int i = 1; i <= 9; ++i) {
        if (i >= 4 && i <= 6 && !ventana)
            continue;
        if (dto[i] > Money())
            v = v - porcentaje(v, dto[i]);
    }
    for (int i = 1; i <= 3; ++i)
        if (rec[i] > Money())
            v = v + porcentaje(v, rec[i]);
    // Insurance is a percentage of the discounted and surcharged price and replaces the stored
    // Precio3; at zero the stored value stays. For class 1, 87.21 with 1% gives 0.87, and with a
    // Precio2 of 5 the cost is 93.08.
    if (seguro != Money())
        precio[3] = aDosDecimales(porcentaje(v, seguro));
    const Money costo = aDosDecimales(v + precio[2] + precio[3]);
    precio[k] = costo;

    const QString id = CodigoLeido(TextoCampo(rs.field(QStringLiteral("IdArticulo"))));
    const Valores valores{gUsuarioSistema, monto(costo), monto(precio[3]), id};
    EjecutarConValores(QStringLiteral("UPDATE V_MA_ARTICULOS SET DESDETRIGGER = 1, usuario = ?, COSTO = ?, "
                                      "PRECIO3=? WHERE IDARTICULO =  ?"),
                       valores);
    // The sale-list rows under the article's code as stored, or under its other layout while no
    // other article holds that one: the family's other programs may write them so.
    const QString filasDelArticulo = CondicionCodigoDe(
        QStringLiteral("IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO"));
    // Values bind by position: the three SET values come first, then those the code condition
    // expects.
    Valores valoresFilas{gUsuarioSistema, monto(costo), monto(precio[3])};
    for (ado::Value& v : ValoresCodigoDe(id, kAnchoArticulo))
        valoresFilas.push_back(std::move(v));
    EjecutarConValores(
        QStringLiteral("UPDATE V_MA_PRECIOS SET DESDETRIGGER = 1, usuario = ?, COSTO = ?,PRECIO3=? "
                       "WHERE ") +
            filasDelArticulo + QStringLiteral(" AND TIPOLISTA='V'"),
        valoresFilas);
    if (RespetarMKUP) {
        ado::Recordset listas;
        // Read after the update above, so the costo of each row is already the new one.
        AbrirConValores(QStringLiteral("SELECT * FROM V_MA_PRECIOS WHERE ") + filasDelArticulo +
                            QStringLiteral(" AND TIPOLISTA='V'"),
                        ValoresCodigoDe(id, kAnchoArticulo), listas);
        for (; listas.state() != ado::adStateClosed && !listas.eof(); listas.moveNext()) {
            QString idLista = TextoCampo(listas.field(QStringLiteral("IdArticulo")));
            // The row is written back under the code it is stored with.
            const QString idFila = CodigoLeido(idLista);
            // In price mode the Precio4 passed as final price is not used. The call rewrites
            // idLista, which is why idFila was taken before it.
            const Money nuevo = CalPorcUtilidad(idLista, campo(listas, "costo"), campo(listas, "Utilidad"),
                                                campo(listas, "Precio4"), false,
                                                listas.field(QStringLiteral("ConIva")).value.toBool());
            EjecutarConValores(
                QStringLiteral("UPDATE V_MA_PRECIOS SET DESDETRIGGER = 1, usuario = ?, PRECIO4 =? "
                               "WHERE IDARTICULO =  ? AND TIPOLISTA='V' AND IDLISTA=?"),
                {gUsuarioSistema, monto(nuevo), idFila, TextoCampo(listas.field(QStringLiteral("idLista")))});
        }
        db.CierraRecordset(listas);
    }
    db.CierraRecordset(rs);
}

} // namespace corvina::pricing

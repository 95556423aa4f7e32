/*
 * Interprets an invoice that arrives as JSON and creates articles from its lines, with their cost,
 * their sale prices and the link to the supplier. AnalizarFacturaJson fills the invoice's data and
 * decides whether the document counts as one, reading amounts through ValorNumerico.
 * CrearArticuloDesdeFactura works out the cost, inserts the article, fills the price lists when
 * the settings ask for it, and associates the supplier last. Database failures are read from the
 * error collection of the shared connection, so it has to be emptied before any statement whose
 * outcome is checked. Several settings are kept per supplier, under the account followed by a
 * suffix such as _Seguro or _Redondeo.
 */
#include "importassistant/ModAsistenteFactura.h"

#include "importassistant/DocumentoJson.h"

#include "common/Configuracion.h"
#include "common/FechaServidor.h"
#include "data/DB_Dll.h"
#include "masterdata/ModGlobal.h"
#include "masterdata/RT_ARTICULOS.h"
#include "platform/ado/DecimalText.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/koranet/ValueFormats.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <exception>

namespace corvina::importassistant {

namespace {

// The inserts below are built by joining text, so strings enter them as quoted literals made here,
// while amounts go through `numero`.
QString texto(const QString& t)
{
    return SQLValue(ado::Value(t), QStringLiteral("'"));
}

QString numero(Money m)
{
    return SQLValue(m, QStringLiteral("@"));
}

QString numero(double d)
{
    // Converted to Money first, so that a percentage is written the same way as an amount.
    return SQLValue(Cy(d), QStringLiteral("@"));
}

bool esSi(const QString& clave)
{
    // Anything other than SI, an empty setting included, counts as no.
    return Cfg(clave).trimmed().compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

double numeroCfg(const QString& clave)
{
    return TextoAMoneda(Cfg(clave).trimmed()).toDouble();
}

} // namespace

int DecimalesConfigurados()
{
    const int n = static_cast<int>(Val(CantidadDecimales()));
    // Kept within 0 to 4 whatever the setting says: -1 gives 0 and 6 gives 4.
    return std::clamp(n, 0, 4);
}

// Strips one currency or percent sign from each end, collects the leading number and leaves the
// meaning of its separators to parseFlexible. A result of 0 stands both for a real zero and for a
// text without a number, so callers cannot tell them apart.
double ValorNumerico(const QString& entrada)
{
    // "$" and "%" only as the first or last sign of the text: "12$34" and "1%5" hold no number.
    QString t = entrada.trimmed();
    if (t.startsWith(QLatin1Char('$')))
        t = t.mid(1).trimmed();
    if (t.endsWith(QLatin1Char('%')) || t.endsWith(QLatin1Char('$')))
        t = t.chopped(1).trimmed();
    // The blanks that separate groups as the shared reader takes them (thin and narrow no-break
    // spaces included).
    const auto blanco = [](QChar c) {
        return c == QLatin1Char(' ') || c == QChar(0xA0) || c == QChar(0x2009) || c == QChar(0x202F);
    };
    // The leading number: a sign, then digits with their separators ("10.5 kg" is 10.5).
    QString n;
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        n += t[i++];
    // Blanks after the sign are skipped, so "- 5" is read as -5.
    while (i < t.size() && blanco(t[i]))
        ++i;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('.') &&
            c != QLatin1Char(',') && !blanco(c))
            break;
        n += c;
    }
    // A sign still left after the number rejects the whole text. "5%$" loses its last sign above,
    // keeps the "%" here and gives 0.
    if (t.mid(i).contains(QLatin1Char('$')) || t.mid(i).contains(QLatin1Char('%')))
        return 0;
    // Separators only between groups of three (blanks too): "1.5.2024" holds no number.
    const auto d = ado::decimal::parseFlexible(n.trimmed(), ado::decimal::Blanks::GroupSeparator);
    // Trimmed because the loop also collects the blank before a unit: "10.5 kg" leaves "10.5 " in
    // `n`.
    if (n.trimmed().isEmpty() || !d)
        return 0;
    const double v = ado::decimal::toDouble(*d);
    return std::isfinite(v) ? v : 0;
}

// Compares against '0' to '9' rather than using a Unicode digit test, so digits of other scripts
// are dropped. Leading zeros stay, as the result is text: "A-0012" gives "0012".
QString ExtraerDigitos(const QString& texto)
{
    QString r;
    for (const QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

// Each discount applies to what the previous one left; they are not added up. 100 with 10, 5 and 2
// goes to 90, 85.5 and 83.79, whereas a single 17 % would give 83. Discounts of 0 or less are
// skipped and nothing is rounded.
double AplicarDescuentos(double monto, double descuento1, double descuento2, double descuentoGeneral)
{
    if (descuento1 > 0)
        monto = monto - monto * descuento1 / 100;
    if (descuento2 > 0)
        monto = monto - monto * descuento2 / 100;
    if (descuentoGeneral > 0)
        monto = monto * (1 - descuentoGeneral / 100);
    return monto;
}

DatosFactura AnalizarFacturaJson(const json::ValorJson& raiz)
{
    DatosFactura f;
    const json::ValorJson cab = MiembroJson(raiz, QStringLiteral("CAB"));
    const json::ValorJson totales = MiembroJson(raiz, QStringLiteral("TOTALES"));
    const json::ValorJson meta = MiembroJson(raiz, QStringLiteral("meta"));
    f.Letra = TextoJson(cab, QStringLiteral("LETRA")).trimmed().toUpper();
    f.Sucursal = TextoJson(cab, QStringLiteral("SUCURSAL")).trimmed();
    f.Numero = TextoJson(cab, QStringLiteral("NUMERO")).trimmed();
    f.Fecha = TextoJson(cab, QStringLiteral("Fecha")).trimmed();
    f.NroCAI = TextoJson(cab, QStringLiteral("NROCAI")).trimmed();
    f.Total = ValorNumerico(TextoJson(totales, QStringLiteral("Total final")));
    // Also tried when "Total final" is there but holds no readable number.
    if (f.Total == 0)
        f.Total = ValorNumerico(TextoJson(totales, QStringLiteral("Total")));
    // The sign is dropped because a discount may be written as a negative amount.
    const double descuento =
        std::fabs(ValorNumerico(TextoJson(totales, QStringLiteral("Descuento general"))));
    const double neto = ValorNumerico(TextoJson(totales, QStringLiteral("Neto gravado")));
    // The amount becomes a percentage of the net with two decimals: 50 on 700 is 7.142857 and is
    // kept as 7.14. A net of 0 is excluded as it would be the divisor.
    if (descuento > 0 && neto > 0)
        f.PorcDescuento = std::round(descuento / neto * 100 * 100) / 100;
    const QString tipo = TextoJson(meta, QStringLiteral("comprobante_raw")).toUpper();

    // Three kinds of evidence, any of them enough: eight or more digits in the CAI field, a
    // positive total with letter and number, or a known document name in the raw type.
    if (ExtraerDigitos(f.NroCAI).size() >= 8)
        f.EsFactura = true;
    else if (f.Total > 0 && !f.Letra.isEmpty() && !f.Numero.isEmpty())
        f.EsFactura = true;
    else
        for (const char* clase : {"FACTURA", "NOTA DE CREDITO", "NOTA DE DEBITO", "REMITO"})
            if (tipo.contains(QLatin1String(clase)))
                f.EsFactura = true;
    // Runs after the tests above because it overrules them: a price list may also carry a total, a
    // letter and a number. With anything in the CAI field the earlier verdict stands.
    if (f.NroCAI.isEmpty() && tipo.contains(QLatin1String("LISTA DE PRECIO")))
        f.EsFactura = false;

    if (f.EsFactura) {
        QString d = QStringLiteral("Factura ") + f.Letra;
        if (!f.Sucursal.isEmpty() || !f.Numero.isEmpty())
            d += QLatin1Char(' ') + f.Sucursal + QLatin1Char('-') + f.Numero;
        if (!f.Fecha.isEmpty())
            d += QStringLiteral(" del ") + f.Fecha;
        // Trimmed because without a letter or any other data the text would end in a blank.
        f.DescripcionFactura = d.trimmed();
    }
    return f;
}

// Rounds up to the next multiple of `paso`, never down: with a step of 10, 123 becomes 130 and 120
// stays. A step of 0 or less turns rounding off.
Money RedondearPrecio(Money precio, double paso)
{
    if (paso <= 0)
        return precio;
    const double p = precio.toDouble();
    const double veces = std::floor(p / paso + 1e-9);
    // A price within a ten-thousandth of a multiple is that multiple already.
    if (std::fabs(p - veces * paso) < 0.0001)
        return precio;
    // Catches a quotient that falls just short. CargarPreciosTodasLasListas passes the step as a
    // float, and 0.1 is then slightly larger than 0.1: 100 gives 999 whole steps, and without this
    // check the price would be treated as lying below a multiple.
    if (std::fabs(p - (veces + 1) * paso) < 0.0001)
        return precio;
    return Cy((veces + 1) * paso);
}

// Computes one sale price and inserts it in each list of type V. A cost of 100 with a margin of 35
// gives 135, and a step of 10 takes it to 140. The rounding to the configured decimals is repeated
// after the step, since the step itself may have more decimals than allowed.
void CargarPreciosTodasLasListas(const QString& codigo25, const QString& descripcion, Money costo,
                                 double margen, const QString& cuenta)
{
    DB_Dll& db = gDB();
    const int decimales = DecimalesConfigurados();
    Money precio = Cy(costo.toDouble() * (1 + margen / 100)).rounded(decimales);
    const double paso = static_cast<float>(numeroCfg(cuenta + QStringLiteral("_Redondeo")));
    precio = RedondearPrecio(precio, paso).rounded(decimales);

    ado::Recordset rs;
    // If the lists cannot be read the function leaves without a word; the article it was called
    // for has already been inserted and stays.
    if (!rs.open(QStringLiteral("SELECT IDLISTA, NOMBRE FROM V_MA_PRECIOSCAB WHERE TIPOLISTA = 'V'"),
                 db.gCnn)) {
        db.gCnn.errors().clear();
        return;
    }
    // The lists are copied and the recordset closed before the first insert, so no insert runs
    // while the query is still open on the same connection.
    std::vector<std::pair<QString, QString>> listas;
    for (; !rs.eof(); rs.moveNext())
        listas.emplace_back(FmtCodigo(TextoCampo(rs.value(0)).trimmed(), 4),
                            TextoCampo(rs.value(1)).trimmed());
    rs.close();
    for (const auto& [id, nombre] : listas) {
        // Cleared before and after each insert, so a list that fails neither stops the following
        // ones nor leaves an error for later code to find.
        db.gCnn.errors().clear();
        db.EjecutaConsultaSQL(
            QStringLiteral(
                "INSERT INTO V_MA_PRECIOS (IDLISTA,DESDETRIGGER,descripcionarticulo,IdArticulo,ConIVA,"
                "TipoLista,Nombre,Costo,Utilidad,PRECIO4) VALUES (") +
            texto(id) + QStringLiteral(",0,") + texto(descripcion) + QLatin1Char(',') + texto(codigo25) +
            QStringLiteral(",1,'V',") + texto(nombre) + QLatin1Char(',') + numero(costo) + QLatin1Char(',') +
            numero(margen) + QLatin1Char(',') + numero(precio) + QLatin1Char(')'));
        db.gCnn.errors().clear();
    }
}

// Returns the new code without padding, or "" with the reason in `mensaje`. Nothing is written
// until the description, the new code and its absence from the table have been checked.
QString CrearArticuloDesdeFactura(const QString& descripcionEntrada, Money precio, const QString& cuenta,
                                  const QString& codigoProveedor, const QString& codigoBarra, bool exento,
                                  QString& mensaje)
{
    try {
        const QString descripcion = descripcionEntrada.trimmed();
        if (descripcion.isEmpty()) {
            mensaje = QStringLiteral("Sin descripcion");
            return QString();
        }
        const bool retail = esSi(QStringLiteral("RETAIL"));
        const int decimales = DecimalesConfigurados();
        Money costo = precio.rounded(decimales);
        // Taken before the insurance is added, so in retail the first price is the bare cost. With
        // 1000 and an insurance of 2.5 %, precio1 is 1000, seguro 25 and costo 1025.
        const Money precio1 = retail ? costo : Money();
        Money seguro;
        const double pct = numeroCfg(cuenta + QStringLiteral("_Seguro"));
        if (pct > 0) {
            seguro = Cy(costo.toDouble() * pct / 100).rounded(3);
            costo = (costo + seguro).rounded(decimales);
        }
        QString codigo = ProximoCodigoArticulo();
        if (codigo.trimmed().isEmpty()) {
            mensaje = QStringLiteral("No se pudo obtener un codigo nuevo");
            return QString();
        }
        QString codigo25 = FmtCodigo(codigo.trimmed(), 25);
        // The lookup gets its own copy, so `codigo25` keeps the form that is inserted below
        // whatever the call does with its argument.
        QString busca = codigo25;
        if (ExisteArticulo(busca)) {
            mensaje = QStringLiteral("El codigo ") + codigo + QStringLiteral(" ya existe");
            return QString();
        }
        const QString uno = FmtCodigo(QStringLiteral("1"), 4);
        const QString fecha1 = SQLValue(ado::Value(FechaServidor()), QStringLiteral("'"));
        const QString fecha2 = SQLValue(ado::Value(FechaServidor()), QStringLiteral("'"));
        // The values go by position and must follow the column list of the INSERT one for one, 21
        // in each; the insurance goes into precio3. The description is cut to 100 characters here
        // only, and the price lists receive it whole.
        const QStringList valores{texto(codigo25),
                                  QStringLiteral("0"),
                                  texto(descripcion.left(100)),
                                  texto(uno),
                                  QStringLiteral("0"),
                                  QStringLiteral("0"),
                                  exento ? QStringLiteral("1") : QStringLiteral("0"),
                                  QStringLiteral("0"),
                                  QStringLiteral("0"),
                                  texto(uno),
                                  texto(uno),
                                  fecha1,
                                  fecha2,
                                  numero(costo),
                                  numero(precio1),
                                  QStringLiteral("0"),
                                  numero(seguro),
                                  texto(cuenta),
                                  texto(FmtCodigo(codigoProveedor.trimmed(), 25)),
                                  texto(QStringLiteral("Alta desde factura (asistente de precios)")),
                                  texto(FmtCodigo(codigoBarra.trimmed(), 25))};
        DB_Dll& db = gDB();
        // Old errors are removed first, because the count checked after the insert must speak of
        // this statement alone.
        db.gCnn.errors().clear();
        db.EjecutaConsultaSQL(
            QStringLiteral(
                "INSERT INTO V_MA_ARTICULOS (IdArticulo,DesdeTrigger,Descripcion,IdUnidad,UsaSerie,UsaLote,"
                "Exento,Suspendido,Pesable,idTipo,idRubro,fhultimocosto,fhalta,Costo,precio1,precio2,"
                "precio3,CuentaProveedor,CodigoArtProveedor,Observaciones,CODIGOBARRA) VALUES (") +
            valores.join(QLatin1Char(',')) + QLatin1Char(')'));
        if (db.gCnn.errors().count() > 0) {
            mensaje = explainedError(db.gCnn.errors().first());
            db.gCnn.errors().clear();
            return QString();
        }
        codigo = codigo.trimmed();
        // Needs three settings to agree: retail mode, the supplier's _TodasLasListas and a margin
        // above 0. The cost passed on already includes the insurance.
        if (retail && esSi(cuenta + QStringLiteral("_TodasLasListas"))) {
            const double margen = numeroCfg(cuenta + QStringLiteral("_Utilidad"));
            if (margen > 0)
                CargarPreciosTodasLasListas(codigo25, descripcion, costo, margen, cuenta);
        }
        // The association gets copies of its own to work on, and its message is not passed on.
        QString id = codigo25, costoTexto = costo.toString(), cuentaAsoc = cuenta,
                codigoProv = codigoProveedor.trimmed(), moneda = QStringLiteral("1"), mensajeAsoc;
        AsociarArticuloProveedor(id, costoTexto, cuentaAsoc, codigoProv, moneda, mensajeAsoc, true);
        // The article already exists, so errors left by the association are discarded and its code
        // is still returned.
        gDB().gCnn.errors().clear();
        return codigo;
    } catch (const std::exception& e) {
        mensaje = explainedException(e);
        return QString();
    }
}

} // namespace corvina::importassistant

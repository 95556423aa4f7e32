/*
 * Reads the reader's JSON document and turns it into data the price review can use.
 * LeerDocumentoJson loads the file and accepts only an object as its root, and LeerCabecera and
 * FilasDocumento then take the issuer and the lines from that root. Member access goes through
 * MiembroJson, so a missing member, a null and a wrong parent all end as an empty text instead of
 * an error. BuscarProveedorCabecera is the one step that needs the database; it takes the header
 * already read and looks for a matching supplier account.
 */
#include "importassistant/DocumentoJson.h"

#include "importassistant/ValorPrecio.h"

#include "data/DB_Dll.h"
#include "masterdata/ConsultaStock.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"
#include "json/JSON.h"

#include <QFile>

namespace corvina::importassistant {

using json::ValorJson;

ValorJson MiembroJson(const ValorJson& objeto, const QString& clave)
{
    if (objeto.tipo() != ValorJson::Tipo::Diccionario)
        return ValorJson::nada();
    // The exact key is tried first, so a dictionary that does keep blanks still answers; "% Dto1"
    // is looked up as written and then as "%Dto1".
    const auto& d = *objeto.diccionario();
    if (d.exists(clave))
        return d.item(clave);
    // The program's reader keeps keys without their blanks ("Total final" is "Totalfinal").
    QString sinBlancos = clave;
    sinBlancos.remove(QLatin1Char(' '));
    if (d.exists(sinBlancos))
        return d.item(sinBlancos);
    return ValorJson::nada();
}

QString TextoJson(const ValorJson& objeto, const QString& clave)
{
    const ValorJson v = MiembroJson(objeto, clave);
    using T = ValorJson::Tipo;
    switch (v.tipo()) {
    case T::Booleano:
        return v.booleano() ? QStringLiteral("true") : QStringLiteral("false");
    case T::Entero:
        return QString::number(v.entero());
    case T::Doble:
        // Fifteen significant digits hide binary rounding noise: a stored 0.30000000000000004
        // reads as "0.3".
        return QString::number(v.doble(), 'g', 15);
    case T::Decimal:
        return v.decimal().texto();
    case T::Texto:
        return v.cadena();
    case T::Fecha:
        return v.fecha().toString(Qt::ISODate);
    // Lists and nested objects land here along with null and missing members, so a caller can't
    // tell those cases apart by the text.
    default:
        return QString();
    }
}

QString LeerArchivoUtf8(const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

bool LeerDocumentoJson(const QString& ruta, ValorJson& raiz, QString& error)
{
    const QString textoJson = LeerArchivoUtf8(ruta);
    // An unreadable file also arrives here as an empty text, which is why one message covers both
    // cases.
    if (textoJson.trimmed().isEmpty()) {
        error = QStringLiteral("El archivo esta vacio o no se puede leer: ") + ruta;
        return false;
    }
    // The caller's `raiz` is overwritten before its type is checked, so it must not be used after
    // a false result.
    raiz = json::JSON::ParseJson(textoJson);
    if (raiz.tipo() != ValorJson::Tipo::Diccionario) {
        error = QStringLiteral("El archivo no contiene un objeto JSON.");
        return false;
    }
    return true;
}

CabeceraDocumento LeerCabecera(const ValorJson& raiz)
{
    // Without a "CAB" object this is nada(), and each TextoJson below then gives "", so no
    // separate check is needed.
    const ValorJson cab = MiembroJson(raiz, QStringLiteral("CAB"));
    CabeceraDocumento c;
    c.nombre = TextoJson(cab, QStringLiteral("Nombre")).trimmed();
    c.cuit = TextoJson(cab, QStringLiteral("CUIT")).trimmed();
    if (c.cuit.isEmpty())
        c.cuit = TextoJson(cab, QStringLiteral("NUMERO_CUIT")).trimmed();
    c.domicilio = TextoJson(cab, QStringLiteral("DOMICILIO")).trimmed();
    c.localidad = TextoJson(cab, QStringLiteral("LOCALIDAD")).trimmed();
    c.codigoPostal = TextoJson(cab, QStringLiteral("CODIGOPOSTAL")).trimmed();
    return c;
}

QString DigitosCuit(const QString& texto)
{
    return ExtraerDigitos(texto);
}

QString BuscarProveedorCabecera(const CabeceraDocumento& cabecera)
{
    DB_Dll& db = gDB();
    // Runs a one-parameter query and gives the first column of its first row. A failed query
    // clears the connection's errors and gives "", the same as no match, so a failure in the
    // document number search still lets the name search run.
    const auto primero = [&](const QString& sql, const ado::Value& parametro) {
        ado::Recordset rs;
        if (!rs.open(sql, db.gCnn, {parametro})) {
            db.gCnn.errors().clear();
            return QString();
        }
        return rs.eof() ? QString() : TextoCampo(rs.value(0)).trimmed();
    };
    QString codigo;
    const QString digitos = DigitosCuit(cabecera.cuit);
    // An empty number is not searched, since it would match a supplier whose stored document
    // number is blank. The stored side loses its separators in the SQL: "11-22222222-3" is
    // compared as "11222222223".
    if (!digitos.isEmpty())
        codigo = primero(QStringLiteral("SELECT TOP 1 CODIGO FROM VT_PROVEEDORES WITH(NOLOCK) WHERE "
                                        "REPLACE(REPLACE(REPLACE(NUMERO_DOCUMENTO,'-',''),'.',''),' ','')=?"),
                         ado::Value(digitos));
    // The name is only a fallback for when the number found no account. An empty name must be
    // skipped because the pattern would become "%%", which matches any non-null name.
    if (codigo.isEmpty() && !cabecera.nombre.isEmpty())
        codigo =
            primero(QStringLiteral("SELECT TOP 1 CODIGO FROM VT_PROVEEDORES WITH(NOLOCK) WHERE RAZON_SOCIAL "
                                   "LIKE ?"),
                    ado::Value(QLatin1Char('%') + TextoLiteralLike(cabecera.nombre) + QLatin1Char('%')));
    return codigo;
}

// Appends to `filas` without clearing it, so the caller decides whether earlier rows stay. Lines
// that don't qualify are dropped silently, and the result is true even when none was added.
bool FilasDocumento(const ValorJson& raiz, const DatosFactura& factura, std::vector<FilaDocumento>& filas,
                    QString& error)
{
    const ValorJson rows = MiembroJson(raiz, QStringLiteral("ROWS"));
    if (rows.tipo() != ValorJson::Tipo::Lista) {
        error = QStringLiteral("El resultado no tiene renglones (ROWS).");
        return false;
    }
    const auto& lista = *rows.lista();
    // This list type counts from 1, unlike the standard containers.
    for (int i = 1; i <= lista.count(); ++i) {
        const ValorJson& r = lista.item(i);
        FilaDocumento f;
        f.codigo = TextoJson(r, QStringLiteral("Codigo_Articulo")).trimmed();
        f.barra = TextoJson(r, QStringLiteral("Codigo_Barra")).trimmed();
        f.descripcion = TextoJson(r, QStringLiteral("Descripcion")).trimmed();
        const Money cantidad = ValorMoneda(TextoJson(r, QStringLiteral("Cantidad")));
        Money precio = ValorMoneda(TextoJson(r, QStringLiteral("Importe_Lista")));
        if (precio.isZero())
            precio = ValorMoneda(TextoJson(r, QStringLiteral("Importe_Neto")));
        const Money total = ValorMoneda(TextoJson(r, QStringLiteral("Total")));
        if (precio.isZero() && !total.isZero())
            precio = total;
        // A price equal to the line total is taken as the amount for the whole quantity and
        // brought down to one unit: quantity 12 and total 2400 with no other price gives 200. This
        // also covers a list or net price that repeats the total. The test for more than 1 keeps a
        // missing quantity, read as 0, out of the division.
        if (cantidad > Money::fromInt(1) && precio == total)
            precio = Cy(total.toDouble() / cantidad.toDouble());
        f.udsXBl = ValorMoneda(TextoJson(r, QStringLiteral("Bl/Pq"))).toDouble();
        // Discounts come after the unit price is settled; applied earlier, they would make the
        // price differ from the total and the division above would be skipped. Documents that are
        // not invoices keep the price as read, and `exento` stays false.
        if (factura.EsFactura) {
            const double d1 = ValorNumerico(TextoJson(r, QStringLiteral("% Dto1")));
            const double d2 = ValorNumerico(TextoJson(r, QStringLiteral("% Dto2")));
            if (precio > Money())
                precio = Cy(AplicarDescuentos(precio.toDouble(), d1, d2, factura.PorcDescuento));
            f.exento = TextoJson(r, QStringLiteral("IVA")).toUpper().contains(QLatin1String("EXENTO"));
        }
        f.precio = precio;
        // A barcode by itself does not qualify a line, and a price of 0 or less drops it whatever
        // else it carries.
        if ((!f.codigo.isEmpty() || !f.descripcion.isEmpty()) && precio > Money())
            filas.push_back(f);
    }
    return true;
}

} // namespace corvina::importassistant

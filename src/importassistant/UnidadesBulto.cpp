/*
 * Works out how many units one bundle of an incoming row holds, and keeps the answer per supplier
 * and article. CalcularUdsXBl is pure arithmetic on an EntradaUds that its caller has filled: it
 * tries the sources in a fixed order and stops at the first one above 1. The text and price
 * readers feeding it answer 0 when they find nothing, so a failed source simply lets the next one
 * speak. The database functions share the connection of gDB(), clear its error list after a
 * failure and fall back to a neutral value (0 units, factor 1) instead of raising.
 */
#include "importassistant/UnidadesBulto.h"

#include "common/Configuracion.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "importassistant/ModAsistenteFactura.h"
#include "masterdata/CodigoArticulo.h"
#include "masterdata/Stock.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"

#include <QDateTime>
#include <QStringList>
#include <cmath>

namespace corvina::importassistant {

QString FmtNumero(double valor)
{
    // With four fixed decimals the text has a point, so trimming zeros cannot eat into the integer
    // part: 10 goes "10.0000", "10.", "10".
    QString t = QString::number(std::round(valor * 10000) / 10000, 'f', 4);
    while (t.contains(QLatin1Char('.')) && t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    // A small negative such as -0.00001 rounds to minus zero, which may print with its sign.
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    return t;
}

double LeerNumero(const QString& entrada)
{
    return ValorNumerico(entrada);
}

namespace {
long numeroDeDigitos(const QString& digitos)
{
    // A run longer than six digits counts as no number, like an empty one; the bound also keeps
    // toLong far from overflow.
    if (digitos.isEmpty() || digitos.size() > 6)
        return 0;
    return digitos.toLong();
}
bool digito(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

long DigitosIniciales(const QString& texto)
{
    const QString t = texto.trimmed();
    int n = 0;
    while (n < t.size() && digito(t[n]))
        ++n;
    return numeroDeDigitos(t.left(n));
}

long DigitosFinales(const QString& texto)
{
    QString t = texto;
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    int n = 0;
    while (n < t.size() && digito(t[t.size() - 1 - n]))
        ++n;
    return numeroDeDigitos(t.right(n));
}

// Splits at the last " X " and reads the digits touching it on each side. "GALLETITAS 24 X 200 GR"
// gives 24 and 200; "ACEITE 1,5 LT X 12" gives 0 and 12, since the left part ends in letters. A
// side of 0 or 1 says nothing, so the other one wins.
long UdsDePatronX(const QString& descripcion)
{
    const QString t = descripcion.trimmed();
    const int pos = t.toUpper().lastIndexOf(QLatin1String(" X "));
    if (pos < 0)
        return 0;
    const long izquierda = DigitosFinales(t.left(pos).trimmed());
    const long derecha = DigitosIniciales(t.mid(pos + 2).trimmed());
    if (izquierda > 1 && derecha <= 1)
        return izquierda;
    if (izquierda <= 1 && derecha > 1)
        return derecha;
    if (izquierda <= 1 && derecha <= 1)
        return 0;
    // Both sides are above 1 here. One up to 24 beats a larger one, so 24 X 200 and 200 X 24 both
    // give 24; when both are up to 24 the left one wins (12 X 6 gives 12), and when both are
    // larger, the right one.
    if (izquierda <= 24 && derecha > 24)
        return izquierda;
    if (derecha <= 24 && izquierda > 24)
        return derecha;
    if (izquierda <= 24 && derecha <= 24)
        return izquierda;
    return derecha;
}

long UdsEntreParentesis(const QString& descripcion)
{
    QString t = descripcion.trimmed();
    if (t.endsWith(QLatin1Char(')')))
        t.chop(1);
    const int abre = t.lastIndexOf(QLatin1Char('('));
    if (abre < 0)
        return 0;
    const QString dentro = t.mid(abre + 1).trimmed();
    if (dentro.isEmpty())
        return 0;
    // One character that is no digit discards the group: "(12)" gives 12, "(12 UN)" gives 0.
    for (const QChar c : dentro)
        if (!digito(c))
            return 0;
    // Nine digits still fit a 32-bit long, so the conversion is exact before the range test.
    if (dentro.size() > 9)
        return 0;
    const long v = dentro.toLong();
    return v >= 2 && v <= 999 ? v : 0;
}

// The ratio must lie within 0.2 of a whole number from 2 to 200: 1190 against 100 is 11.9 and
// gives 12, while 1150 is 11.5 and gives 0. The 1.8 is the lowest ratio that can still pass as 2.
long UdsPorRelacionPrecio(double recibido, double actual)
{
    if (recibido <= 0 || actual <= 0 || recibido < 1.8 * actual)
        return 0;
    const double razon = recibido / actual;
    const long estimado = static_cast<long>(std::floor(razon + 0.5));
    if (estimado < 2 || estimado > 200 || std::fabs(razon - estimado) > 0.2)
        return 0;
    return estimado;
}

bool DescripcionAdmiteUds(double unidades, const QString& descripcion)
{
    std::vector<long> numeros;
    QString actual;
    const auto cerrar = [&] {
        if (!actual.isEmpty() && actual.size() <= 6)
            numeros.push_back(actual.toLong());
        actual.clear();
    };
    for (const QChar c : descripcion) {
        if (digito(c))
            actual += c;
        else
            cerrar();
    }
    // Closes a run that reaches the end of the text; otherwise the 12 of "X 12" would be lost.
    cerrar();
    // A description without usable numbers contradicts nothing, so it admits any estimate.
    if (numeros.empty())
        return true;
    for (std::size_t i = 0; i < numeros.size(); ++i) {
        if (static_cast<double>(numeros[i]) == unidades)
            return true;
        // Neighbouring numbers may multiply: "6 X 4" admits 24 as well as 6 and 4.
        if (i + 1 < numeros.size() && static_cast<double>(numeros[i] * numeros[i + 1]) == unidades)
            return true;
    }
    return false;
}

double CalcularUdsXBl(const EntradaUds& e, bool& sugerida)
{
    sugerida = false;
    if (e.udsDocumento > 1)
        return e.udsDocumento;
    if (e.documentoIA) {
        long v = UdsDePatronX(e.descripcion);
        if (v <= 1)
            v = UdsEntreParentesis(e.descripcion);
        if (v > 1)
            return static_cast<double>(v);
    }
    // From here on the sources belong to an article; a row without one stays at 1.
    if (e.idArticulo.trimmed().isEmpty())
        return 1;
    double v = e.recordadas;
    if (v <= 1)
        v = e.factorInverso;
    // The price ratio is the weakest source, so it comes last and the description can veto it: an
    // estimate of 12 against "500 GR" is dropped and the result is 1.
    if (v <= 1 && e.documentoIA) {
        v = static_cast<double>(UdsPorRelacionPrecio(e.recibido.toDouble(), e.actual.toDouble()));
        if (v > 1 && !DescripcionAdmiteUds(v, e.descripcion))
            v = 0;
    }
    if (v > 1) {
        sugerida = true;
        return v;
    }
    return 1;
}

double FactorUnidadCompra(const QString& idArticulo)
{
    const QString id = idArticulo.trimmed();
    if (id.isEmpty())
        return 1;
    DB_Dll& db = gDB();
    ado::Recordset rs;
    if (!rs.open(QStringLiteral("SELECT TOP 1 IDARTICULO, IDUNIDAD, UD_CPRA FROM V_MA_ARTICULOS WITH(NOLOCK) "
                                "WHERE ") +
                     CondicionCodigoArticulo(),
                 db.gCnn, ValoresClaveArticulo(idArticulo))) {
        db.gCnn.errors().clear();
        return 1;
    }
    if (rs.eof())
        return 1;
    const QString unidad = TextoCampo(rs.value(1)).trimmed();
    QString compra = TextoCampo(rs.value(2)).trimmed();
    if (compra.isEmpty() || compra == unidad)
        return 1;
    // Converts with the id as the table stores it, not as the row wrote it. A result of 0 or less
    // becomes 1 below, so the factor is above 0 on every path.
    const double f = ConvertirCantidadUnidad(TextoCampo(rs.value(0)), compra, 1, unidad);
    return f > 0 ? f : 1;
}

double FactorUnidadInverso(const QString& idArticulo)
{
    const double f = FactorUnidadCompra(idArticulo);
    // The rounding absorbs what the stored factor lost: 1 / 0.083333 is 12.000048 and comes back
    // as 12.
    if (f > 0 && f < 1)
        return std::round(1 / f * 10000) / 10000;
    return 0;
}

double FactorUnidadBorrador(const QString& idArticulo, const QString& lista)
{
    if (idArticulo.trimmed().isEmpty() ||
        Cfg(QStringLiteral("PreciosSinUnidad_") + lista.trimmed()).trimmed() == QLatin1String("SI"))
        return 1;
    return FactorUnidadCompra(idArticulo);
}

void CrearTablaUdsXBl()
{
    DB_Dll& db = gDB();
    db.EjecutaConsultaSQL(QStringLiteral(
        "IF OBJECT_ID('dbo.IA_ProveedorArticuloUdsXBl','U') IS NULL\r\nBEGIN\r\n CREATE TABLE "
        "dbo.IA_ProveedorArticuloUdsXBl (CuentaProveedor nvarchar(20) NOT NULL, IdArticulo nvarchar(25) NOT "
        "NULL, "
        "UdsXBl float NOT NULL, FechaModificacion datetime NOT NULL CONSTRAINT DF_IA_ProvArtUdsXBl_Fecha "
        "DEFAULT "
        "(GETDATE()), Usuario nvarchar(50) NULL, CONSTRAINT PK_IA_ProveedorArticuloUdsXBl PRIMARY KEY "
        "(CuentaProveedor, IdArticulo))\r\nEND"));
    db.gCnn.errors().clear();
}

double LeerUdsXBlRecordada(const QString& cuenta, const QString& idArticulo)
{
    if (cuenta.trimmed().isEmpty() || idArticulo.trimmed().isEmpty())
        return 0;
    DB_Dll& db = gDB();
    ado::Recordset rs;
    if (!rs.open(QStringLiteral("SELECT UdsXBl FROM dbo.IA_ProveedorArticuloUdsXBl WITH (NOLOCK) WHERE "
                                "CuentaProveedor = ? AND IdArticulo = ?"),
                 db.gCnn, {ado::Value(cuenta.trimmed()), ado::Value(idArticulo.trimmed())})) {
        db.gCnn.errors().clear();
        return 0;
    }
    return rs.eof() ? 0 : TextoADouble(TextoCampo(rs.value(0)));
}

bool GrabarUdsXBl(const QString& cuenta, const QString& idArticulo, double unidades)
{
    const QString c = cuenta.trimmed(), id = idArticulo.trimmed();
    if (unidades <= 0 || c.isEmpty() || id.isEmpty())
        return false;
    CrearTablaUdsXBl();
    DB_Dll& db = gDB();
    // The list is emptied so that the counts below speak of this write alone.
    db.gCnn.errors().clear();
    // One list of values serves both statements, so the INSERT names its columns in the order of
    // the UPDATE's markers; changing one order means changing the other.
    const std::vector<ado::Value> valores{ado::Value(unidades), ado::Value(QDateTime::currentDateTime()),
                                          ado::Value(gUsuarioSistema), ado::Value(c), ado::Value(id)};
    long filas = 0;
    db.gCnn.execute(
        QStringLiteral("UPDATE dbo.IA_ProveedorArticuloUdsXBl SET UdsXBl = ?, FechaModificacion = ?, "
                       "Usuario = ? WHERE CuentaProveedor = ? AND IdArticulo = ?"),
        &filas, valores);
    // Inserts only when the UPDATE ran cleanly and touched no row; after an error, 0 rows would
    // not mean that the row is missing.
    if (db.gCnn.errors().count() == 0 && filas == 0)
        db.gCnn.execute(
            QStringLiteral("INSERT INTO dbo.IA_ProveedorArticuloUdsXBl (UdsXBl, FechaModificacion, Usuario, "
                           "CuentaProveedor, IdArticulo) VALUES (?, ?, ?, ?, ?)"),
            &filas, valores);
    const bool escrito = db.gCnn.errors().count() == 0 && filas > 0;
    db.gCnn.errors().clear();
    return escrito;
}

} // namespace corvina::importassistant

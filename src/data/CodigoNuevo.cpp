#include "data/CodigoNuevo.h"

#include "data/CodigoDisposiciones.h"

#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/SqliteFunctions.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/schema/FamilySchema.h"

#include <QRegularExpression>

#include <algorithm>

namespace corvina {

namespace {

// A whole number of more digits does not fit the 64 bits both databases count in.
constexpr int kDigitosNumero = 18;
static_assert(kDigitosNumero == ado::kCodeNumberDigits);

QString donde(const QString& condicion)
{
    return condicion.trimmed().isEmpty() ? QString()
                                         : QStringLiteral(" WHERE (") + condicion + QLatin1Char(')');
}

// A name both dialects read alike (no schema, brackets or expression).
bool nombreSimple(const QString& nombre)
{
    static const QRegularExpression simple(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return simple.match(nombre).hasMatch();
}

// Raises the first error the database added since `desde`.
[[noreturn]] void lanzar(ado::Connection& cn, ado::ErrorMark desde)
{
    if (cn.errors().addedSince(desde)) {
        const ado::Error& e = cn.errors().firstSince(desde);
        throw NumberedError(e.number, e.description,
                            e.source.isEmpty() ? QStringLiteral("CodigoNuevo") : e.source);
    }
    throw NumberedError(3709, QStringLiteral("No se pudo abrir la consulta."), QStringLiteral("CodigoNuevo"));
}

// Opens `sql` on `cn`; a statement the database refuses is raised with its own error.
void abrir(ado::Connection& cn, ado::Recordset& rs, const QString& sql,
           const std::vector<ado::Value>& valores)
{
    const ado::ErrorMark desde = cn.errors().mark();
    if (!rs.open(sql, cn, valores))
        lanzar(cn, desde);
}

// The first value of the first row of `sql`, sent as it stands to the embedded database; none
// when it gives no row. A statement the database refuses is raised with its own error.
std::optional<ado::Value> primerValorNativo(ado::Connection& cn, const QString& sql,
                                            const std::vector<ado::Value>& valores)
{
    const ado::ErrorMark desde = cn.errors().mark();
    const ado::BatchResult r = cn.executeNative(sql, valores);
    if (r.failedStatements > 0 || !r.rows)
        lanzar(cn, desde);
    if (r.rows->rows.empty() || r.rows->rows.front().empty())
        return std::nullopt;
    return r.rows->rows.front().front();
}

// The first value of the first row of `sql`; none when it gives no row.
std::optional<ado::Value> primerValor(ado::Connection& cn, const QString& sql)
{
    ado::Recordset rs;
    abrir(cn, rs, sql, {});
    if (rs.eof())
        return std::nullopt;
    ado::Value v = rs.value(0);
    rs.close();
    return v;
}

} // namespace

std::optional<qint64> NumeroDeCodigo(QStringView codigo)
{
    const QStringView t = codigo.trimmed();
    if (t.isEmpty() || t.size() > kDigitosNumero)
        return std::nullopt;
    qint64 n = 0;
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

std::optional<qint64> NumeroInicialDeCodigo(QStringView codigo)
{
    const QStringView t = codigo.trimmed();
    qsizetype cifras = 0;
    while (cifras < t.size() && t.at(cifras) >= QLatin1Char('0') && t.at(cifras) <= QLatin1Char('9'))
        ++cifras;
    if (cifras == 0)
        return std::nullopt;
    return NumeroDeCodigo(t.left(std::min<qsizetype>(cifras, kDigitosNumero)));
}

QString ExpresionNumeroCodigo(const QString& columna, int desde)
{
    const QString recortado = QStringLiteral("LTRIM(RTRIM(") + columna + QStringLiteral("))");
    const QString parte = desde > 0 ? QStringLiteral("SUBSTRING(") + recortado + QLatin1Char(',') +
                                          QString::number(desde + 1) + QStringLiteral(",100)")
                                    : recortado;
    // The CASE guards the conversion: SQL Server converts only the parts that are all digits.
    return QStringLiteral("CAST(CASE WHEN ") + parte + QStringLiteral("<>'' AND ") + parte +
           QStringLiteral(" NOT LIKE '%[^0-9]%' AND LEN(") + parte + QStringLiteral(")<=") +
           QString::number(kDigitosNumero) + QStringLiteral(" THEN ") + parte +
           QStringLiteral(" END AS BIGINT)");
}

QString CondicionNumeroArticulo(const QString& columna, int anchoRelleno)
{
    const QString sinCero = QStringLiteral("LEFT(LTRIM(") + columna + QStringLiteral("),1)<>'0'");
    if (anchoRelleno <= 0)
        return sinCero;
    return QLatin1Char('(') + sinCero + QStringLiteral(" OR LEN(LTRIM(RTRIM(") + columna +
           QStringLiteral(")))=") + QString::number(anchoRelleno) + QLatin1Char(')');
}

std::optional<qint64> NumeroArticuloContado(QStringView codigo, int anchoRelleno)
{
    const QStringView t = codigo.trimmed();
    if (t.startsWith(QLatin1Char('0')) && (anchoRelleno <= 0 || t.size() != anchoRelleno))
        return std::nullopt;
    return NumeroDeCodigo(t);
}

std::optional<qint64> MayorNumeroCodigo(ado::Connection& cn, const QString& tabla, const QString& columna,
                                        const QString& condicion, int desde, bool sinCeroInicial)
{
    std::optional<ado::Value> mayor;
    if (condicion.trimmed().isEmpty() && cn.dialect() == ado::Dialect::SqlServerOnSqlite &&
        nombreSimple(tabla) && nombreSimple(columna)) {
        // The embedded database works the number out with one function call a row: the
        // expression's trims, pattern and cast cost several times the scan itself.
        mayor = primerValorNativo(cn,
                                  QStringLiteral("SELECT MAX(%1(%2, ?, ?)) FROM %3")
                                      .arg(QLatin1String(ado::kCodeNumberFunction), columna, tabla),
                                  {ado::Value(desde), ado::Value(sinCeroInicial ? 1 : 0)});
    } else {
        QString filtro = condicion.trimmed();
        if (sinCeroInicial) {
            const QString sinCero = CondicionNumeroArticulo(columna);
            filtro =
                filtro.isEmpty() ? sinCero : sinCero + QStringLiteral(" AND (") + filtro + QLatin1Char(')');
        }
        mayor = primerValor(cn, QStringLiteral("SELECT MAX(") + ExpresionNumeroCodigo(columna, desde) +
                                    QStringLiteral(") AS Mayor FROM ") + tabla + donde(filtro));
    }
    if (!mayor || mayor->isNull())
        return std::nullopt;
    return NumeroDeCodigo(TextoCampo(*mayor));
}

namespace {

// Whether the database holds the table (a family's database may lack the histories, and the
// snapshot is made by the first run). The errors list is left as it was.
bool tablaExiste(ado::Connection& cn, const QString& tabla)
{
    const ado::ErrorList antes = cn.errors();
    const bool existe = !cn.schemaColumns(tabla).empty();
    cn.errors().restore(antes);
    return existe;
}

} // namespace

QString SentenciaMayorNumeroArticulo(const QStringList& tablas, int anchoRelleno)
{
    QStringList partes;
    for (const TablaNumeroArticulo& t : kTablasNumeroArticulo) {
        const QString tabla = QLatin1String(t.tabla);
        if (!tablas.contains(tabla, Qt::CaseInsensitive))
            continue;
        const QString columna = QLatin1String(t.columna);
        partes << QStringLiteral("SELECT MAX(") + ExpresionNumeroCodigo(columna) +
                      QStringLiteral(") AS Mayor FROM ") + tabla + QStringLiteral(" WHERE ") +
                      CondicionNumeroArticulo(columna, anchoRelleno);
    }
    return QStringLiteral("SELECT MAX(Mayor) AS Mayor FROM (") + partes.join(QStringLiteral(" UNION ALL ")) +
           QStringLiteral(") M");
}

std::optional<qint64> MayorNumeroArticulo(ado::Connection& cn, bool conArticulos, int anchoRelleno)
{
    QStringList tablas;
    for (const TablaNumeroArticulo& t : kTablasNumeroArticulo) {
        const QString tabla = QLatin1String(t.tabla);
        const bool articulos = tabla == QLatin1String(kTablasNumeroArticulo[0].tabla);
        if (articulos ? conArticulos : tablaExiste(cn, tabla))
            tablas << tabla;
    }
    if (tablas.isEmpty())
        return std::nullopt;
    std::optional<ado::Value> mayor;
    if (cn.dialect() == ado::Dialect::SqlServerOnSqlite) {
        // Each table's highest number is one seek along its index of numbers
        // (ensureEmbeddedIndexes). The codes filled with zeros to the width, which that index
        // leaves out, are looked for row by row.
        QStringList partes;
        for (const TablaNumeroArticulo& t : kTablasNumeroArticulo) {
            if (!tablas.contains(QLatin1String(t.tabla)))
                continue;
            const QString columna = QLatin1String(t.columna);
            const QString tabla = QLatin1String(t.tabla);
            partes << QStringLiteral("SELECT MAX(%1) AS Mayor FROM %2")
                          .arg(embeddedArticleNumber(columna), tabla);
            if (anchoRelleno > 0)
                partes << QStringLiteral(
                              "SELECT MAX(%1(%2, 0, 0)) AS Mayor FROM %3 WHERE length(trim(%2)) = %4 "
                              "AND substr(ltrim(%2), 1, 1) = '0'")
                              .arg(QLatin1String(ado::kCodeNumberFunction), columna, tabla)
                              .arg(anchoRelleno);
        }
        mayor = primerValorNativo(cn,
                                  QStringLiteral("SELECT MAX(Mayor) FROM (") +
                                      partes.join(QStringLiteral(" UNION ALL ")) + QLatin1Char(')'),
                                  {});
    } else {
        mayor = primerValor(cn, SentenciaMayorNumeroArticulo(tablas, anchoRelleno));
    }
    if (!mayor || mayor->isNull())
        return std::nullopt;
    return NumeroDeCodigo(TextoCampo(*mayor));
}

std::optional<qint64> MayorNumeroInicialCodigo(ado::Connection& cn, const QString& tabla,
                                               const QString& columna, const QString& condicion)
{
    std::optional<qint64> mayor = MayorNumeroCodigo(cn, tabla, columna, condicion);
    // The codes of digits the database counts itself; the few that go on with something else
    // ("12A") are read here.
    const QString recortado = QStringLiteral("LTRIM(RTRIM(") + columna + QStringLiteral("))");
    QString sql = QStringLiteral("SELECT DISTINCT ") + recortado + QStringLiteral(" AS Codigo FROM ") +
                  tabla + QStringLiteral(" WHERE ") + recortado + QStringLiteral(" LIKE '[0-9]%' AND ") +
                  recortado + QStringLiteral(" LIKE '%[^0-9]%'");
    if (!condicion.trimmed().isEmpty())
        sql += QStringLiteral(" AND (") + condicion + QLatin1Char(')');
    ado::Recordset rs;
    abrir(cn, rs, sql, {});
    for (; !rs.eof(); rs.moveNext())
        if (const std::optional<qint64> n = NumeroInicialDeCodigo(TextoCampo(rs.value(0))))
            mayor = std::max(mayor.value_or(*n), *n);
    rs.close();
    return mayor;
}

bool CodigoEnUso(ado::Connection& cn, const QString& tabla, const QString& columna, const QString& codigo,
                 int ancho, const QString& condicion)
{
    ado::Recordset rs;
    QString sql = QStringLiteral("SELECT ") + columna + QStringLiteral(" FROM ") + tabla +
                  QStringLiteral(" WHERE ") + CondicionCodigo(columna);
    if (!condicion.trimmed().isEmpty())
        sql += QStringLiteral(" AND (") + condicion + QLatin1Char(')');
    abrir(cn, rs, sql, ValoresCodigo(codigo, ancho));
    const bool enUso = !rs.eof();
    rs.close();
    return enUso;
}

std::optional<QString> PrimerCodigoLibre(ado::Connection& cn, const QString& tabla, const QString& columna,
                                         int ancho, qint64 desde, const std::function<QString(qint64)>& armar,
                                         const QString& condicion)
{
    for (int intento = 0; intento < kIntentosCodigoLibre; ++intento) {
        const QString codigo = armar(desde + intento);
        if (codigo.isEmpty())
            return std::nullopt;
        if (!CodigoEnUso(cn, tabla, columna, codigo, ancho, condicion))
            return codigo;
    }
    return std::nullopt;
}

} // namespace corvina

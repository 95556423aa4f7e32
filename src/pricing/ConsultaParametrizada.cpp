#include "pricing/ConsultaParametrizada.h"

#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/ado/SqlText.h"
#include "platform/koranet/SqlLiteral.h"

#include <QHash>

namespace corvina::pricing {

namespace {

QString literal(const ado::Value& v)
{
    const ado::Value::Storage& s = v.storage();
    if (std::holds_alternative<ado::Null>(s))
        return QStringLiteral("NULL");
    if (std::holds_alternative<ado::CurrencyRaw>(s) || std::holds_alternative<double>(s))
        return SQLValue(v, QStringLiteral("@"));
    if (const auto* n = std::get_if<std::int64_t>(&s))
        return QString::number(*n);
    if (const auto* b = std::get_if<bool>(&s))
        return *b ? QStringLiteral("1") : QStringLiteral("0");
    return SQLValue(v, QStringLiteral("'"));
}

// DB_Dll runs Oracle scripts its own way, and reconnects when it finds the connection closed or
// the link broken: those cases take its road.
bool caminoPropio(const DB_Dll& db)
{
    if (!db.gCnn.isOpen())
        return false;
    const QString& cadena =
        db.gCnn.connectionString().isEmpty() ? db.gConnString : db.gCnn.connectionString();
    // Asked for every statement of a run with the same connection string: the answer for the last
    // string is kept (the same shared text is the same string; a changed one is a new text).
    thread_local QString ultima;
    thread_local bool propio = false;
    if (ultima.isNull() || cadena.constData() != ultima.constData() || cadena.size() != ultima.size()) {
        propio = !cadena.contains(QLatin1String("ORACLE"), Qt::CaseInsensitive);
        ultima = cadena;
    }
    return propio;
}

bool enlacePerdido(const ado::Connection& cn, ado::ErrorMark desde)
{
    if (!cn.isOpen())
        return true;
    const ado::ErrorList& errores = cn.errors();
    for (int i = errores.indexSince(desde); i < errores.count(); ++i) {
        const ado::Error& e = errores.item(i);
        if (e.sqlState.startsWith(QLatin1String("08")) || e.nativeError == 11)
            return true;
    }
    return false;
}

// The "SS_" synonyms of a text, kept per text: the same few texts come for every row.
QString conSinonimos(const DB_Dll& db, const QString& sql)
{
    struct Reescrita {
        bool esAdmin;
        bool confidencialidad;
        QString texto;
    };
    static QHash<QString, Reescrita> memoria;
    const auto it = memoria.constFind(sql);
    if (it != memoria.cend() && it->esAdmin == db.gEsAdmin && it->confidencialidad == gSSConfidencialidad)
        return it->texto;
    if (memoria.size() > 256)
        memoria.clear();
    const QString texto = db.SS_TSinonimos(sql);
    memoria.insert(sql, Reescrita{db.gEsAdmin, gSSConfidencialidad, texto});
    return texto;
}

} // namespace

QString TextoConValores(const QString& sql, const Valores& valores)
{
    QString out;
    out.reserve(sql.size() + 16 * static_cast<qsizetype>(valores.size()));
    std::size_t siguiente = 0;
    for (qsizetype i = 0; i < sql.size();) {
        const ado::SqlSpan span = ado::sqlSpanAt(sql, i);
        if (span.kind == ado::SqlSpanKind::Code && sql.at(i) == QLatin1Char('?')) {
            out += siguiente < valores.size() ? literal(valores[siguiente]) : QStringLiteral("NULL");
            ++siguiente;
        } else {
            out += QStringView(sql).mid(i, span.end - i);
        }
        i = span.end;
    }
    return out;
}

void EjecutarConValores(const QString& sql, const Valores& valores, long* filas)
{
    DB_Dll& db = gDB();
    if (caminoPropio(db)) {
        ado::ErrorList& errores = db.gCnn.errors();
        const ado::ErrorMark desde = errores.mark();
        // Nothing of a result is read here: no recordset is made for it.
        const long n = db.gCnn.executeBatch(sql, valores).rowsAffected;
        if (filas)
            *filas = n;
        if (!enlacePerdido(db.gCnn, desde))
            return;
        // DB_Dll reconnects and runs the statement again.
        errores.dropSince(desde);
    }
    db.EjecutaConsultaSQL(TextoConValores(sql, valores), filas);
}

void AbrirConValores(const QString& sql, const Valores& valores, ado::Recordset& rs)
{
    DB_Dll& db = gDB();
    db.CierraRecordset(rs);
    if (caminoPropio(db)) {
        ado::ErrorList& errores = db.gCnn.errors();
        const ado::ErrorMark desde = errores.mark();
        if (rs.open(conSinonimos(db, sql), db.gCnn, valores))
            return;
        // A failure is reported, and a lost connection recovered, as DB_Dll does it.
        errores.dropSince(desde);
    }
    db.AbrirRecordset(TextoConValores(sql, valores), rs);
}

bool SoloArreglosPropios(const QString& tabla)
{
    ado::Connection& cn = gDB().gCnn;
    if (!cn.isOpen() || cn.dialect() != ado::Dialect::SqlServerOnSqlite)
        return false;
    const ado::ErrorList antes = cn.errors();
    const ado::BatchResult r = cn.executeNative(
        QStringLiteral(
            "SELECT COUNT(*) FROM (SELECT name, tbl_name FROM sqlite_master WHERE type = 'trigger' UNION "
            "ALL SELECT name, tbl_name FROM sqlite_temp_master WHERE type = 'trigger') WHERE tbl_name = ? "
            "COLLATE NOCASE AND name NOT LIKE 'TR\\_FIXROW\\_%' ESCAPE '\\' AND name NOT LIKE "
            "'TR\\_CAMBIOS\\_%' ESCAPE '\\'"),
        {tabla});
    const bool propios = cn.errors().count() == antes.count() && r.rows && r.rows->rows.size() == 1 &&
                         r.rows->rows.front().front().toInt64() == 0;
    cn.errors().restore(antes);
    return propios;
}

} // namespace corvina::pricing

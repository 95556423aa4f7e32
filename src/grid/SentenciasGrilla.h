#pragma once
// The statements of the paged data grid, built as pure functions: the alias table of the host
// statement, the select list, the field probe, the page and count statements per dialect, the
// search conditions (bound parameters, LIKE wildcards escaped) and the sort text.
//
// Paging walks row numbers over the whole sort followed by a tie-breaker (the key column and
// then every shown column), so a key that repeats (one row per price change of an article)
// loses no row between pages. SQL Server and Oracle page with OFFSET/FETCH; SQLite with
// LIMIT/OFFSET after the translated body. The sort names the source columns of the derived
// table "Paginacion", never the text the select list makes of a date.

#include "platform/ado/Value.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace corvina {

// One column that the host statement writes as "expression as alias"; both bracketed.
struct EquivalenciaCampo {
    QString Expresion;
    QString Alias;
    bool operator==(const EquivalenciaCampo&) const = default;
};
// The alias table; its last element is always empty.
using TablaEquivalencias = std::vector<EquivalenciaCampo>;

TablaEquivalencias Equias(const QString& sql);
// Equivalencia true: expression -> alias; false: alias -> expression (blanks and case ignored).
// Nothing matches: Campo unchanged.
QString EquiCampo(const TablaEquivalencias& tabla, const QString& Campo, bool Equivalencia);
// Every aliased column of a select list (items split at ", " or "|") becomes
// "expression as alias".
QString ArmarSelectCampos(const QString& lista, const TablaEquivalencias& tabla);

// The field probe: with an ORDER BY and no TOP, the text before the ORDER BY with every SELECT
// keyword (whole words only) made "SELECT TOP 1"; otherwise the statement unchanged.
QString SentenciaSonda(const QString& sql);
// The source after " FROM ", up to " where" or the next blank (the chooser probes it).
QString TablaFrom(const QString& sql);
// The first word after "FROM ": the table the pages are read from.
QString TablaPagina(const QString& sql);
// Statements that are shown whole, without paging.
bool SinPaginado(const QString& sql); // " join " or " group by "
bool EsEjecucion(const QString& sql); // "exec "
// The host's condition: the text after its WHERE up to its ORDER BY, trimmed; "" without one.
QString CondicionHost(const QString& sql);
struct FiltroGrilla;
// The host statement without its ORDER BY.
QString SinOrden(const QString& sql);
// A statement shown whole (a join or a grouping) with the filter over its result:
// "SELECT * FROM (host without its order) AS Consulta WHERE ...".
QString SentenciaFiltradaEntera(const QString& sql, const FiltroGrilla& filtro);
// The host's own order: from its first " Order by" to its end; "" without one.
QString OrdenNatural(const QString& sql);

// Search conditions with their bound values, in the order of their "?" marks.
struct FiltroGrilla {
    QStringList condiciones;
    std::vector<ado::Value> parametros;
    bool vacio() const { return condiciones.isEmpty(); }
    // Each condition in parentheses, joined by " AND ".
    QString texto() const;
    void agregar(const FiltroGrilla& otro);
    void limpiar()
    {
        condiciones.clear();
        parametros.clear();
    }
};

// "%" + text with "\", "%", "_" and "[" escaped by "\" + "%".
QString PatronBusquedaGrilla(const QString& texto);
// "CONVERT(NVARCHAR(4000),x) LIKE ? ESCAPE '\'" over the escaped pattern.
FiltroGrilla CondicionTexto(const QString& x, const QString& texto);
// A typed date: with a time, "x = ?"; a day alone, the whole day "(x >= ? AND x < ?)".
// std::nullopt when the text is no date.
std::optional<FiltroGrilla> CondicionFecha(const QString& x, const QString& texto);

// The statement's condition and the filter joined safely: "(host) AND (f1) AND (f2)".
// Returns " WHERE ..." or "".
QString ArmarWhere(const QString& condicionHost, const FiltroGrilla& filtro);

enum class DialectoPagina { SqlServer, Sqlite, Oracle };

struct PedidoPagina {
    QString listaSelect; // items separated by ","
    QString tabla;
    QString condicionHost;
    FiltroGrilla filtro;
    QString orderBy;       // " Order by ..." or empty
    QStringList desempate; // bracketed columns that make the order total, key first
    qint64 tamPagina = 1;
    qint64 pagina = 1;
};

struct SentenciaPagina {
    QString cuerpo; // SQL Server text up to and including the ORDER BY
    QString cola;   // the paging clause in the dialect
    std::vector<ado::Value> parametros;
    QString texto() const { return cuerpo + cola; }
};

SentenciaPagina ArmarSentenciaPagina(const PedidoPagina& pedido, DialectoPagina dialecto);
// "SELECT COUNT(*) FROM table WHERE ..."
QString SentenciaConteo(const QString& tabla, const QString& condicionHost, const FiltroGrilla& filtro);
// The ORDER BY items with plain column names qualified by the derived table, then the
// tie-breaker columns that the sort does not name yet.
QString OrdenPaginacion(const QString& orderBy, const QStringList& desempate);

// Pages for a number of rows: rows / size rounded up (64 bits: no overflow past 32,767).
qint64 CantidadPaginas(qint64 filas, qint64 tamPagina);

// The sort text after a click on a sort image. ordenSent 0: the host's own order; 3: unchanged;
// 1/2: ascending/descending on column expression x, replacing (order 1) or adding to (order 2)
// the current text.
QString ArmarOrderBy(int ordenSent, int order, const QString& orderByActual, const QString& sql,
                     const QString& x);

// Sheet column letters for positions 0 to 51 ("A".."AZ"); "" beyond.
QString LetraColumna(int indice);
// Sheet column letters for any position from 0 ("A", ..., "Z", "AA", ..., "XFD").
QString LetrasColumnaHoja(int indice);

} // namespace corvina

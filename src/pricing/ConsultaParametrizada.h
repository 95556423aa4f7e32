#pragma once
// Statements of the price writers with "?" parameters on the main connection. The same text runs
// for every article, so the data layer translates and prepares it once; the values are bound, not
// pasted. What DB_Dll does around a statement stays: a connection that is closed or lost, and the
// Oracle dialect, take DB_Dll's own road with the values written as literals.

#include "platform/ado/Recordset.h"
#include "platform/ado/Value.h"
#include "platform/koranet/Money.h"

#include <QString>
#include <vector>

namespace corvina::pricing {

using Valores = std::vector<ado::Value>;

// An amount as a bound value (currency, four decimals).
inline ado::Value monto(Money m)
{
    return ado::Value(m.toCurrencyRaw());
}
// A text, or Null when empty.
inline ado::Value textoONulo(const QString& t)
{
    return t.isEmpty() ? ado::Value() : ado::Value(t);
}

// The text with each "?" (outside literals, quoted names and comments) replaced by the literal of
// its value, as the statement was written before it took parameters: texts quoted by SQLValue,
// amounts with "." and at most four decimals, dates as the main connection's dialect writes them,
// Null as NULL.
QString TextoConValores(const QString& sql, const Valores& valores);

// As gDB().EjecutaConsultaSQL: errors stay in gDB().gCnn.errors() for the caller.
void EjecutarConValores(const QString& sql, const Valores& valores, long* filas = nullptr);

// As gDB().AbrirRecordset (the "SS_" synonyms included): a statement that fails is reported as
// DB_Dll reports it.
void AbrirConValores(const QString& sql, const Valores& valores, ado::Recordset& rs);

// On the embedded database: whether no trigger lies on `tabla` but the database's own fix-ups, which
// only rewrite a row's stored forms, and the notes of its record of changes, which write nothing
// but the record. False when it cannot be known here (another database, or the
// catalog could not be read). The connection's errors are left as they were.
bool SoloArreglosPropios(const QString& tabla);

} // namespace corvina::pricing

#pragma once
// Lookups that start from a text typed into a field: the kind of lookup is chosen by a table
// name, the rows are filtered with a LIKE condition on the mask's search field, and the key of
// the chosen row comes back. Also the family's default lookup over a named table.

#include <QString>
#include <cstdint>

namespace corvina {

// Opens the lookup of the kind named by `Tabla` over the rows whose search field holds `Texto`.
// `ValorDevuelto` receives the chosen row's key, trimmed ("" when cancelled; unchanged when the
// operation ends before the lookup). Consignees also return their branch in `ValorAdicional1`
// and customer in `ValorAdicional3`; cattle lots the lot's id in `ValorAdicional1`.
void SubConsultaLike(const QString& Tabla, const QString& Texto, QString& ValorDevuelto,
                     std::int16_t Reservado = 0, bool PorCodigo = false,
                     const QString& FiltroAdicional = QString(), QString* ValorAdicional1 = nullptr,
                     QString* ValorAdicional2 = nullptr, QString* ValorAdicional3 = nullptr);

// The display, key and value fields the family uses for a table (unchanged for a table it does
// not know); "TA_COMPROBANTES" and "V_TA_Cpte" become "VT_TA_Cpte".
void CamposConsultaDefecto(QString& Tabla, QString& CampoDisplay, QString& CampoClave, QString& CampoValor);

// The family's default lookup over a table: the chosen row's key goes to `CampoClave` and, on
// the mask road, its value field to `CampoValor` (both "" when nothing was chosen). Without a
// query-mask file the lookup runs on its own statement only when `ConsultaDirecta`; otherwise
// only the field names are set.
void QConsultaDefecto(QString& Tabla, QString& CampoDisplay, QString& CampoClave, QString& CampoValor,
                      bool ConsultaDirecta, QString& Where);

} // namespace corvina

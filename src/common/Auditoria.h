#pragma once
// Two writers that record what background work did: one audit row per program event in
// V_MV_CPTEACCIONES, and one row per statement the database rejected in AUX_ERR. Neither shows
// anything to the operator and neither fails its caller.

#include <QString>

namespace corvina {

// Inserts the audit row of an event: TC (the document code laid out to 4), document id,
// complement (a number; an empty text is written as 0 and the caller's text becomes "0"), the
// kind (ER with `error`, else A with `nuevo`, else M with `modificado`, else B), the server's
// date, the user, the computer, the event text (at most 255 characters), the process (the
// executable's name, a blank and the unattended list name), an empty batch process and the
// account (at most 15 characters). Every value is written as a safe literal. `borrado` is
// accepted and not read. Leaves gCamposSQL empty. A row the database does not take is said in the
// day's log of an unattended run (whoever reads the audit later must know a row is missing);
// with an operator at the screen it is lost quietly.
void RegistrarAccionComprobante(const QString& TC, const QString& idComprobante, QString& complemento,
                                bool nuevo, bool modificado, bool borrado, const QString& evento,
                                const QString& cuenta, bool error);

// Adds a row to AUX_ERR: process (the executable's name when `proceso` is empty; the caller's
// text too), the local date and time as "dd/mm/yy hh:mm", the error number, the description
// (at most 250 characters), the whole statement, the computer and the user.
void RegistrarErrorAux(const QString& sql, QString& proceso, long error, const QString& descripcion);

} // namespace corvina

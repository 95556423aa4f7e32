#pragma once
// Document types of accounts and the check of a CUIT (or CUIL) number. The installation names
// its document types in TA_TIPODOCUMENTO; the CUIT and CUIL types are recognised by the
// written form of their description.

#include <QString>

namespace corvina {

// The code (trimmed) of the first document type whose description is a CUIT form; "" when none.
QString CodigoTipoDocCuit();
// True when the description of the document type is a CUIT or CUIL form.
bool EsTipoDocCuit(const QString& TipoDoc);
// True when the number is acceptable for its type: any number for a type that is neither CUIT
// nor CUIL; otherwise, with "-", "/", "." and blanks removed, 11 to 13 characters whose digits
// weighted 5,4,3,2,7,6,5,4,3,2,1 (0 beyond the eleventh) add up to a multiple of 11.
// Raises NumberedError 6 for a number beyond 32,767 characters.
bool ValidarCuit(const QString& Cuit, const QString& TipoDoc);

} // namespace corvina

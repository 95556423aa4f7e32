#pragma once
// The company's fiscal data as one business unit presents it, and the withholding switches.

#include <QString>
#include <cstdint>

namespace corvina {

// The company's VAT condition, as text and as a number; set by DatosEmpresaUnidad.
inline QString gCondicionIvaEmpresa;
inline std::int16_t gCondIvaEmpresa = 0;

// Name, CUIT, start of activities, gross-income registration, VAT condition, point of sale and
// address of the business unit `unidad` (code in any layout, "   1" or "1"): taken from the
// unit's row of v_ta_unidadNegocio and its per-unit settings ("..._UN_" + code); an output that
// is still "" afterwards takes the company-wide setting. PDV has no fall-back. Sets
// gCondicionIvaEmpresa and then gCondIvaEmpresa; raises NumberedError 13 when the VAT condition
// is not a number (gCondicionIvaEmpresa is already set by then). Errors of the lookup pass to
// the caller.
void DatosEmpresaUnidad(const QString& unidad, QString& razonSocial, QString& cuit, QString& inicio,
                        QString& iibb, QString& condIva, QString& pdv, QString& domicilio);

// Whether the company acts as a withholding and perception agent for the user's business unit
// (gUNegocio): the company-wide "AGENTEDERETENCION" must be "SI"; then, when some unit has its
// own switch, only those units are agents.
bool EsAgenteRetPerc();
// Whether the company is an income-tax withholding agent for the user's unit: with the
// company-wide "AGENTEDERETENCIONGAN" at "SI", every unit when none has its own switch; in any
// case the units that have their own switch.
bool EsAgenteRetGan();

// A text read as a 16-bit whole number the way the family's programs convert it: the trimmed
// text must be a number ("." decimal point), rounded halves to even. Raises NumberedError 13
// for no number and 6 when out of range.
std::int16_t TextoAEntero16(const QString& texto);

} // namespace corvina

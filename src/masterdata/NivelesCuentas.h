#pragma once
// The widths of the six levels of an account code of the chart of accounts, where each level
// ends inside the code, and the display text of a voucher number.

#include <QString>
#include <array>
#include <cstdint>

namespace corvina {

// Index 1 to 6 (0 unused); 0 until a loader runs, kept until the next call.
inline std::array<std::int16_t, 7> DigitosNivel{};
inline std::int16_t DigitosTotal = 0;
inline std::array<std::int16_t, 7> PosicionNivel{};
inline std::int16_t PosicionTotal = 0;

// Reads the settings "Digitos_Capitulo" .. "Digitos_SubCuenta": each level's width rounded
// halves to even, and their sum. Raises NumberedError 6 beyond the 16-bit range.
void CargarDigitosNiveles();
// The position of the last digit of each level: the running sum of the settings, rounded after
// each addition. Raises NumberedError 6 beyond the 16-bit range.
void CargarPosicionesNiveles();
// "0001-00000123A": the branch in at least four digits, the number in at least eight, the
// letter in one character.
QString FormatoNroComprobante(const QString& Sucursal, const QString& Numero, const QString& Letra);

} // namespace corvina

#pragma once
// Value formatting shared by the whole program: yes/no texts, date masks, amounts for display
// and times of day as minutes.

#include "platform/koranet/Money.h"

#include <QDateTime>
#include <QString>

namespace corvina {

// Yes/no words, compared with the whole text without regard to case and without trimming.
// Normal: true only for "TRUE", "VERDADERO", "-1", "1", "SI", "S". Default true
// (`porDefectoVerdadero`): true for every text except "FALSE", "FALSO", "0", "NO", "N".
// An empty text reads as "0" (false in both modes); given a variable, the "0" is written back
// into it, as the family's programs expect of this routine.
bool TextoABooleano(const QString& texto, bool porDefectoVerdadero = false);
bool TextoABooleano(QString& texto, bool porDefectoVerdadero = false);

// Date-format masks in the family's notation (dd, mm, yy, hh, mm after hh = minutes; "/" and
// ":" stand for the regional separators).
QString FormatoFechaHora(); // "dd/mm/yy hh:mm"
QString FormatoFecha();     // "dd/mm/yy"
QString FormatoHora();      // "hh:mm"
// Formats a date with such a mask: d, dd, m, mm, yy, yyyy, h, hh, n, nn, s, ss ("m"/"mm" right
// after an hour are minutes), "/" and ":" as the regional separators, other characters as they
// stand. FormatearFecha(2025-01-31 14:05, FormatoFechaHora()) gives "31/01/25 14:05" (es-AR).
QString FormatearFecha(const QDateTime& fecha, const QString& mascara);

// Decimals modes of FmtMoneda.
namespace ModoDecimales {
constexpr int SinFormato = -3;   // the text comes back unchanged
constexpr int SinDecimales = -2; // no decimals
constexpr int Configurado = -1;  // the start-up setting (FijarCantidadDecimales)
constexpr int Regional = 0;      // the regional count (Regional::fractionalDigits)
} // namespace ModoDecimales

// The start-up setting "CantidadDecimales" that mode -1 reads (the configuration loader sets
// it; read with Val, "2" until set).
void FijarCantidadDecimales(const QString& valor);
QString CantidadDecimales();

// An amount as display text with the regional separators: mode -3 returns `importe` unchanged;
// otherwise the text is read with TextoAMoneda, rounded to n decimals (halves to even) and
// written with at least one integer digit and n decimals, group separators when `miles`; no
// trailing separator when n is 0. A `ancho` above 0 fits the text with AjustarAncho, at most 25
// (the width used is left in `*anchoUsado`). A mode below -3 raises error 5; an amount out of
// range raises error 6.
// FmtMoneda("1234.5", 2, true) == "1.234,50" under es-AR.
QString FmtMoneda(const QString& importe, int modoDecimales, bool miles = false, int ancho = 0,
                  int* anchoUsado = nullptr);
QString FmtMoneda(const Money& importe, int modoDecimales, bool miles = false, int ancho = 0,
                  int* anchoUsado = nullptr);
// Whether two amounts give the same FmtMoneda(x, decimales, false) text, 1 <= decimales <= 28,
// without building the texts: the text is the amount rounded (halves to even), so the texts are
// the same exactly when the rounded amounts are. Raises error 6 as FmtMoneda does.
bool MismoTextoMoneda(const Money& a, const Money& b, int decimales);

// A time of day or a duration as minutes. Split reading: with ":" the number before the first
// ":" times 60 plus the number after it, else the number times 60 (numbers read with Val).
// `separar` true: the split reading of `hora`. False: a valid regional time or date-time gives
// its hour*60 + minute; a blank `hora` gives horas*60 + minutos (0 when both read as 0 or
// less); anything else the split reading.
double HoraAMinutos(const QString& hora, const QString& horas, const QString& minutos, bool separar);

} // namespace corvina

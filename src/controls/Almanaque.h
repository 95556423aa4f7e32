#pragma once
// The date picker of the code lookup's "FECHA" boxes, without its window: the month grid of 42
// day cells (six weeks, Sunday first), the month, year and day it shows, the text a chosen day
// writes into the search box, and the day/month/year mask of typed dates.

#include <QDate>
#include <QString>
#include <array>

namespace corvina {

enum class ColorDia { Negro, Azul, Rojo };

// One cell of the grid: "." disabled and black when the month has no day there; weekdays blue,
// Saturdays and Sundays red.
struct DiaAlmanaque {
    QString caption = QStringLiteral(".");
    bool habilitado = false;
    ColorDia color = ColorDia::Negro;
};

inline constexpr int kCeldasAlmanaque = 42;
using DiasAlmanaque = std::array<DiaAlmanaque, kCeldasAlmanaque>;

// Days of a month of a year (December always 31); 0 for a month or year that is none.
int CantidadDeDiasDelmes(int mes, int ano);
// The index of the first cell whose caption is `caption` (without regard to case); 0 when none.
int IndCaption(const DiasAlmanaque& dias, const QString& caption);
// The text a chosen day writes: the day with at least two digits, the month number (from its
// name) without leading zero and the year as the year box shows it: "15/3/2024", "05/10/2024".
QString TextoDiaElegido(const QString& caption, const QString& nombreMes, const QString& ano);

class Almanaque {
public:
    // Brings the picker in line with `buscar`: on first use the current month with today chosen;
    // a complete date (10 characters) lays its month and chooses its day. Returns the text for
    // the search box: `buscar`, or the complete date written dd/MM/yyyy.
    QString Cargar(const QString& buscar, const QDate& hoy);
    // Lays one month with no day chosen; false (the grid as it was) for a month or year that is
    // none.
    bool ArmarAlmanaque(int mes, int ano);
    // A choice in the month or year box: the month name and the year text.
    bool ElegirMesAno(const QString& nombreMes, const QString& ano);
    // A day chosen by the user (mouse or arrow keys): chooses cell `indice` and returns the text
    // for the search box; "" for an empty cell (nothing chosen).
    QString ElegirDia(int indice, const QString& nombreMes, const QString& ano);
    // The cell an arrow key moves to from cell `desde` (`paso` -1, +1, -7 or +7); -1 when that
    // cell holds no day.
    int Vecino(int desde, int paso) const;

    bool cargado() const { return m_cargado; }
    int mes() const { return m_mes; }
    int ano() const { return m_ano; }
    int seleccionado() const { return m_seleccionado; } // -1: none
    const DiasAlmanaque& dias() const { return m_dias; }

private:
    void seleccionar(int indice);

    DiasAlmanaque m_dias{};
    bool m_cargado = false;
    int m_mes = 0;
    int m_ano = 0;
    int m_seleccionado = -1;
};

// ---- The mask of a "FECHA" search box ---------------------------------------------------------

struct ResultadoMascara {
    QString texto;
    int cursor = 0;
    bool teclaLibre = false; // the key is typed as usual (not a date box)
};

// One key pressed in the search box (`tecla` the character code: digits, 8 Backspace, 13 Enter;
// anything else is dropped). The work text is the box's text cut or padded with blanks to 10
// characters, "/" at positions 3 and 6; a digit is written at the position the caret count
// names (the first at the start; a slash is stepped over) and the caret moves one on; Backspace
// blanks that position (stepping back over a slash) and moves the caret one back; Enter empties
// a text that is no date. `cursorTrasFijar` is where the box puts the caret when its text is
// set from code.
ResultadoMascara ClsDatosOk(const QString& tag, const QString& texto, int cursor, int maxLength, int tecla,
                            int cursorTrasFijar);

} // namespace corvina

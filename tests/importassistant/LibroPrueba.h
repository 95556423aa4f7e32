#pragma once
// Workbooks generated for the assistant's tests: sheets given as rows of texts (a text that
// is a number as written, "12.5" but not "0012", is written as a number), optionally hidden, written as
// .xlsx.

#include <QString>
#include <QStringList>
#include <vector>
#include <xlsxwriter.h>

namespace corvina::test {

struct HojaPrueba {
    QString nombre;
    std::vector<QStringList> filas;
    bool oculta = false;
    int primeraFila = 0; // 0-based sheet row of the first row (a used range that starts lower)
    int primeraColumna = 0;
};

inline bool escribirLibro(const QString& ruta, const std::vector<HojaPrueba>& hojas)
{
    lxw_workbook* libro = workbook_new(ruta.toUtf8().constData());
    if (!libro)
        return false;
    for (const HojaPrueba& h : hojas) {
        lxw_worksheet* hoja = workbook_add_worksheet(libro, h.nombre.toUtf8().constData());
        for (std::size_t f = 0; f < h.filas.size(); ++f)
            for (int c = 0; c < h.filas[f].size(); ++c) {
                const QString& t = h.filas[f].at(c);
                if (t.isEmpty())
                    continue;
                bool numero = false;
                const double v = t.toDouble(&numero);
                numero = numero && QString::number(v) == t; // "0012" stays text
                const auto fila = static_cast<lxw_row_t>(h.primeraFila + static_cast<int>(f));
                const auto col = static_cast<lxw_col_t>(h.primeraColumna + c);
                if (numero)
                    worksheet_write_number(hoja, fila, col, v, nullptr);
                else
                    worksheet_write_string(hoja, fila, col, t.toUtf8().constData(), nullptr);
            }
        if (h.oculta)
            worksheet_hide(hoja);
    }
    return workbook_close(libro) == LXW_NO_ERROR;
}

} // namespace corvina::test

#pragma once
// Reading a supplier's workbook by its headers: the workbook is read with the program's own
// readers (xlsx, xls, delimited text) into each sheet's used range, the sheet that looks most
// like a price list is chosen by its width and its header words, and the header row and the
// columns of the supplier's code, the barcode, the description and the price are found by
// keywords.

#include "importassistant/ValorPrecio.h"
#include "platform/koranet/Money.h"

#include <QString>
#include <QVariant>
#include <vector>

namespace corvina::importassistant {

// A sheet's used range: the rectangle from its first to its last non-empty row and column.
// Cells are indexed from 1, rows first.
struct HojaValores {
    QString nombre;
    bool oculta = false;
    int filas = 0;
    int columnas = 0;
    std::vector<std::vector<QVariant>> celdas; // [fila-1][columna-1]
    // The decimal mark each column's text cells are read with [columna-1], as the run reads its
    // source's (ado::decimal::ColumnDecimalMark); a column without one: the regional settings'.
    std::vector<QChar> marcas;

    const QVariant& celda(int fila, int columna) const;
    QChar marca(int columna) const;
};

struct LibroValores {
    std::vector<HojaValores> hojas;
};

// Gives each column of the sheet its decimal mark (HojaValores::marcas), by the rule the run reads
// its source's columns with (ado::decimal::ColumnDecimalMark): `usual` (a text file's, else the
// regional settings') when `declarada` (a schema.ini names it), else the other mark only where
// its text cells that show it are at least as many as those it would change.
void AsignarMarcasDecimales(HojaValores& hoja, QChar usual, bool declarada);

// Reads every sheet of the workbook (.xlsx, .xls, .csv, .txt). False with a Spanish reason when
// the file cannot be read or is of another kind.
bool LeerLibro(const QString& ruta, LibroValores& libro, QString& error);

// Trimmed, upper case, "_", "." and "-" as blanks, accented vowels plain, blanks never doubled
// (no trim afterwards: "Cod." gives "COD ").
QString NormalizarTitulo(const QString& texto);

// The cell as text: "" for a column below 1 or an empty cell; numbers and dates in the regional
// form; trimmed.
QString TextoCelda(const HojaValores& hoja, int fila, int columna);

// The cell as a price (LeerPrecioValor): a number as it stands; a text as a supplier's amount with
// its column's decimal mark ("1.234" is 1234 where the column shows none and the regional mark is
// ",", "$ 1.234,50"). Says when the cell is empty, holds no amount or one out of range.
LecturaPrecio LeerPrecioCelda(const HojaValores& hoja, int fila, int columna);
// The same amount; 0 for a column below 1, an empty cell, a text that holds no amount or an
// amount out of range.
Money PrecioCelda(const HojaValores& hoja, int fila, int columna);

// The score of a sheet: 20 when visible, 10 from three columns and 10 more from six, and points
// for the price-list words among the first 30 rows and columns.
int PuntuarHoja(const HojaValores& hoja);

// The index of the sheet to read (the first of the best, scoring 20 or more), or -1.
int ElegirHoja(const LibroValores& libro);

// A heading of the header row that could hold the price, as the file writes it.
struct ColumnaPrecio {
    int columna = 0; // 0: none
    QString titulo;
};

struct ColumnasHoja {
    int filaTitulos = 0;
    int codigo = 0, barra = 0, descripcion = 0, precio = 0; // 0: not found
    // Every heading of the header row that a price rule takes (the one chosen among them), left
    // to right: a sheet with a cost and a list price has two.
    std::vector<ColumnaPrecio> preciosPosibles;
};

// The header row among the first 25: the first with a price column and at least one of the
// code, barcode and description columns. False when none qualifies.
bool DetectarColumnas(const HojaValores& hoja, ColumnasHoja& columnas);

// The price column the user chose, when the sheet still has it (the same heading in the same
// column, else the same heading): true when it was taken.
bool ElegirColumnaPrecio(ColumnasHoja& columnas, const ColumnaPrecio& elegida);
// The chosen price column as a heading.
ColumnaPrecio ColumnaPrecioDe(const ColumnasHoja& columnas);

} // namespace corvina::importassistant

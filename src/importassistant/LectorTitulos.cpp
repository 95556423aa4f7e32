/*
 * Turns a price file into rectangles of cell values, one per sheet, and then works out by scoring
 * and keywords where the prices stand. LeerLibro picks a reader from the extension, cuts each
 * sheet down to its used range and fixes the decimal mark of each column; what follows works on
 * those values in memory. ElegirHoja gives the index of the sheet to pass to DetectarColumnas,
 * whose column numbers then go to LeerPrecioCelda. Rows and columns are counted from the start of
 * the used range, so they differ from the file's own when the sheet begins with blank rows or
 * columns.
 */
#include "importassistant/LectorTitulos.h"

#include "importassistant/ValorPrecio.h"

#include "platform/ado/DecimalText.h"
#include "platform/koranet/Regional.h"
#include "platform/sources/DelimitedTextReader.h"
#include "platform/sources/SourceText.h"
#include "platform/sources/XlsReader.h"
#include "platform/sources/XlsxReader.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <memory>

namespace corvina::importassistant {

const QVariant& HojaValores::celda(int fila, int columna) const
{
    // The result is a reference, so the empty value has to outlive the call.
    static const QVariant vacia;
    if (fila < 1 || columna < 1 || fila > filas || columna > columnas)
        return vacia;
    const auto& f = celdas[static_cast<std::size_t>(fila - 1)];
    // A stored row may be shorter than the sheet is wide: LeerLibro ends it where the reader's row
    // ended, and leaves blank rows between others with no cells at all.
    if (columna > static_cast<int>(f.size()))
        return vacia;
    return f[static_cast<std::size_t>(columna - 1)];
}

QChar HojaValores::marca(int columna) const
{
    if (columna >= 1 && columna <= static_cast<int>(marcas.size()))
        return marcas[static_cast<std::size_t>(columna - 1)];
    return Regional::decimalSeparator();
}

namespace {

bool celdaVacia(const QVariant& v)
{
    // A text made only of blanks is not empty here, so it widens the used range, although
    // TextoCelda later gives "" for it.
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

} // namespace

void AsignarMarcasDecimales(HojaValores& hoja, QChar usual, bool declarada)
{
    // The clamp keeps a negative count from turning into a huge size.
    std::vector<ado::decimal::ColumnDecimalMark> vistas(static_cast<std::size_t>(std::max(0, hoja.columnas)));
    // With a declared mark no cell is looked at, so each column's mark is decided from `usual`
    // alone.
    for (std::size_t f = 0; !declarada && f < hoja.celdas.size(); ++f) {
        const std::vector<QVariant>& fila = hoja.celdas[f];
        for (std::size_t c = 0; c < fila.size() && c < vistas.size(); ++c) {
            // Only texts are evidence; a cell that arrives as a number no longer shows a decimal
            // mark.
            if (fila[c].typeId() == QMetaType::QString)
                vistas[c].add(fila[c].toString());
        }
    }
    hoja.marcas.clear();
    for (const ado::decimal::ColumnDecimalMark& vista : vistas)
        hoja.marcas.push_back(vista.mark(usual));
}

bool LeerLibro(const QString& ruta, LibroValores& libro, QString& error)
{
    // Emptied first, so sheets of an earlier call never mix with these. If a later sheet fails,
    // those read before it stay in `libro`: callers must go by the return value.
    libro.hojas.clear();
    const QString extension = QFileInfo(ruta).suffix().toLower();
    std::unique_ptr<sources::SheetSource> fuente;
    if (extension == QLatin1String("xlsx") || extension == QLatin1String("xlsm")) {
        auto r = std::make_unique<sources::XlsxReader>(ruta);
        if (!r->open(&error))
            return false;
        fuente = std::move(r);
    } else if (extension == QLatin1String("xls")) {
        auto r = std::make_unique<sources::XlsReader>(ruta);
        if (!r->open(&error))
            return false;
        fuente = std::move(r);
    } else if (extension == QLatin1String("csv") || extension == QLatin1String("txt")) {
        auto r = std::make_unique<sources::DelimitedTextReader>(ruta);
        if (!r->open(&error))
            return false;
        fuente = std::move(r);
    } else {
        error = QStringLiteral("El archivo no es una planilla ni un texto delimitado: ") + ruta;
        return false;
    }
    const std::vector<sources::SheetInfo> hojas = fuente->sheets();
    for (int i = 0; i < static_cast<int>(hojas.size()); ++i) {
        HojaValores hoja;
        hoja.nombre = hojas[static_cast<std::size_t>(i)].name;
        hoja.oculta = hojas[static_cast<std::size_t>(i)].hidden;
        std::vector<std::pair<int, std::vector<QVariant>>> leidas;
        int primeraFila = 0, ultimaFila = 0, primeraCol = 0, ultimaCol = 0;
        const bool ok = fuente->readSheet(
            i,
            [&](int numero, const std::vector<QVariant>& celdas) {
                // Columns from 1, with 0 for "no filled cell yet".
                int desde = 0, hasta = 0;
                for (int c = 0; c < static_cast<int>(celdas.size()); ++c)
                    if (!celdaVacia(celdas[static_cast<std::size_t>(c)])) {
                        if (!desde)
                            desde = c + 1;
                        hasta = c + 1;
                    }
                // A blank row is not kept, but the numbers of the rows around it hold its place.
                if (!desde)
                    return true;
                if (!primeraFila)
                    primeraFila = numero;
                ultimaFila = numero;
                // The range grows to cover every filled row. With row 3 filled from column 2 to 4
                // and row 5 from 3 to 6, the limits become rows 3 to 5 and columns 2 to 6: filas
                // 3, columnas 5.
                primeraCol = primeraCol ? std::min(primeraCol, desde) : desde;
                ultimaCol = std::max(ultimaCol, hasta);
                leidas.emplace_back(numero, celdas);
                return true;
            },
            &error);
        if (!ok)
            return false;
        // A sheet without content stays at 0 by 0 but is still added below, so positions in
        // `libro.hojas` match the reader's list of sheets.
        if (primeraFila) {
            hoja.filas = ultimaFila - primeraFila + 1;
            hoja.columnas = ultimaCol - primeraCol + 1;
            // Every row exists from the start, so the blank ones between filled rows stay as empty
            // vectors.
            hoja.celdas.assign(static_cast<std::size_t>(hoja.filas), {});
            for (auto& [numero, celdas] : leidas) {
                std::vector<QVariant> fila;
                for (int c = primeraCol; c <= std::min(ultimaCol, static_cast<int>(celdas.size())); ++c)
                    fila.push_back(celdas[static_cast<std::size_t>(c - 1)]);
                // The index relies on row numbers that arrive in ascending order, since the first
                // and last ones seen set the size of `celdas`.
                hoja.celdas[static_cast<std::size_t>(numero - primeraFila)] = std::move(fila);
            }
        }
        // Must come after the cells are in place, because the marks are drawn from their texts. A
        // null mark from the reader means it has none of its own to offer.
        AsignarMarcasDecimales(hoja,
                               fuente->usualDecimalMark().isNull() ? Regional::decimalSeparator()
                                                                   : fuente->usualDecimalMark(),
                               fuente->decimalMarkDeclared());
        libro.hojas.push_back(std::move(hoja));
    }
    return true;
}

// The order matters: upper case comes first because the accent table holds capitals only, and
// separators become blanks before double blanks are merged. "Cód._Art" goes through "CÓD  ART" and
// ends as "COD ART".
QString NormalizarTitulo(const QString& texto)
{
    QString t = texto.trimmed().toUpper();
    for (const QChar c : {QLatin1Char('_'), QLatin1Char('.'), QLatin1Char('-')})
        t.replace(c, QLatin1Char(' '));
    // Just the five vowels with an acute accent; other letters such as Ñ or Ü stay as they are, so
    // keywords must not count on them being plain.
    static const std::pair<QChar, QChar> acentos[] = {{QChar(0xC1), QLatin1Char('A')},
                                                      {QChar(0xC9), QLatin1Char('E')},
                                                      {QChar(0xCD), QLatin1Char('I')},
                                                      {QChar(0xD3), QLatin1Char('O')},
                                                      {QChar(0xDA), QLatin1Char('U')}};
    for (const auto& [acento, letra] : acentos)
        t.replace(acento, letra);
    // Repeated because one pass over three blanks still leaves two.
    while (t.contains(QLatin1String("  ")))
        t.replace(QLatin1String("  "), QLatin1String(" "));
    return t;
}

QString TextoCelda(const HojaValores& hoja, int fila, int columna)
{
    if (columna <= 0)
        return QString();
    const QVariant& v = hoja.celda(fila, columna);
    if (v.isNull())
        return QString();
    // Integers and doubles take separate paths so that a whole number gets no decimal mark. Types
    // not listed fall to their own text form, trimmed.
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        // As the run reads a code: every digit, never an exponent.
        return sources::numberAsText(v.toDouble(), Regional::decimalSeparator());
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("VERDADERO") : QStringLiteral("FALSO");
    default:
        return v.toString().trimmed();
    }
}

LecturaPrecio LeerPrecioCelda(const HojaValores& hoja, int fila, int columna)
{
    // Lets a caller pass a column of ColumnasHoja as it is, where 0 means not found.
    if (columna < 1)
        return {};
    return LeerPrecioValor(hoja.celda(fila, columna), hoja.marca(columna));
}

Money PrecioCelda(const HojaValores& hoja, int fila, int columna)
{
    // The state is dropped here, so a 0 may also be an empty or unreadable cell; use
    // LeerPrecioCelda where the difference matters.
    return LeerPrecioCelda(hoja, fila, columna).valor;
}

// Each matching cell adds points, repeats and data rows included, and one cell can score under
// several rules. A visible sheet of four columns headed "Cod. Art.", "Descripción", "Costo" and
// "Precio" gets 20 + 10 + 6 + 6 + 8 + 8 = 58.
int PuntuarHoja(const HojaValores& hoja)
{
    int puntos = hoja.oculta ? 0 : 20;
    if (hoja.columnas >= 3)
        puntos += 10;
    if (hoja.columnas >= 6)
        puntos += 10;
    for (int f = 1; f <= std::min(hoja.filas, 30); ++f)
        for (int c = 1; c <= std::min(hoja.columnas, 30); ++c) {
            const QString t = NormalizarTitulo(TextoCelda(hoja, f, c));
            if (t.isEmpty())
                continue;
            if (t.contains(QLatin1String("COSTO")) || t.contains(QLatin1String("PRECIO")))
                puntos += 8;
            if (t.contains(QLatin1String("DESCRIP")) || t == QLatin1String("ARTICULO") ||
                t == QLatin1String("PRODUCTO"))
                puntos += 6;
            if ((t.contains(QLatin1String("ART")) || t.contains(QLatin1String("PROD"))) &&
                t.contains(QLatin1String("COD")))
                puntos += 6;
            if (t.contains(QLatin1String("BARRA")) || t == QLatin1String("EAN"))
                puntos += 4;
        }
    return puntos;
}

int ElegirHoja(const LibroValores& libro)
{
    int mejor = -1, mejorPuntos = 0;
    for (int i = 0; i < static_cast<int>(libro.hojas.size()); ++i) {
        const int p = PuntuarHoja(libro.hojas[static_cast<std::size_t>(i)]);
        // Strictly greater, so the earlier sheet wins a tie.
        if (p > mejorPuntos) {
            mejorPuntos = p;
            mejor = i;
        }
    }
    // Any visible sheet reaches 20 by being visible, even an empty one, while a hidden one must
    // earn it by width and words. So -1 means no sheets, or only hidden ones that score low.
    return mejorPuntos > 19 ? mejor : -1;
}

bool DetectarColumnas(const HojaValores& hoja, ColumnasHoja& r)
{
    const auto contiene = [](const QString& t, std::initializer_list<const char*> palabras) {
        for (const char* p : palabras)
            if (t.contains(QLatin1String(p)))
                return true;
        return false;
    };
    for (int fila = 1; fila <= std::min(hoja.filas, 25); ++fila) {
        // Started afresh for each row, so a title line that matches one keyword cannot lend its
        // column to the row below.
        r = ColumnasHoja{};
        for (int col = 1; col <= hoja.columnas; ++col) {
            const QString t = NormalizarTitulo(TextoCelda(hoja, fila, col));
            if (t.isEmpty())
                continue;
            // Barcode, description and code keep the leftmost match; only the price can move to a
            // later column.
            if (!r.barra && contiene(t, {"EAN", "BARRA"}))
                r.barra = col;
            // ARTICULO and PRODUCTO must be the whole heading, otherwise "Cod. Articulo" would be
            // taken as the description.
            if (!r.descripcion && (t.contains(QLatin1String("DESCRIP")) || t == QLatin1String("ARTICULO") ||
                                   t == QLatin1String("PRODUCTO")))
                r.descripcion = col;
            if (!r.precio && contiene(t, {"COSTO", "PRECIO", "IMPORTE"}))
                r.precio = col;
            // A final price beats whatever was found before it, and a net price beats all but a
            // final one. "Costo", "Precio Neto", "Precio Final" move the choice through columns 1,
            // 2 and 3; with "Precio Final" first, a later "Precio Neto" does not displace it.
            if (t.contains(QLatin1String("FINAL")) && contiene(t, {"NETO", "PRECIO", "COSTO"})) {
                r.precio = col;
            } else if (t.contains(QLatin1String("PRECIO NETO")) || t == QLatin1String("NETO")) {
                if (!r.precio ||
                    !NormalizarTitulo(TextoCelda(hoja, fila, r.precio)).contains(QLatin1String("FINAL")))
                    r.precio = col;
            }
            if (!r.codigo && ((contiene(t, {"PROD", "ART"}) && t.contains(QLatin1String("COD"))) ||
                              t == QLatin1String("COD") || t == QLatin1String("CODIGO")))
                r.codigo = col;
            // "Cod." normalizes to "COD " with its blank, which the exact comparisons above miss
            // and the prefix here catches. Barcode words are excluded so that "Codigo de Barras"
            // does not also become the supplier's code.
            if (!r.codigo &&
                (t.startsWith(QLatin1String("CODIGO ")) || t.startsWith(QLatin1String("COD ")) ||
                 t == QLatin1String("REFERENCIA") || t == QLatin1String("REF") ||
                 t == QLatin1String("SKU")) &&
                !contiene(t, {"EAN", "BARRA"}))
                r.codigo = col;
        }
        if (r.precio && (r.codigo || r.barra || r.descripcion)) {
            r.filaTitulos = fila;
            // These tests must accept every heading the price rules above can choose, or
            // ColumnaPrecioDe would not find the chosen column. Titles are kept as TextoCelda
            // gives them, not normalized, and ElegirColumnaPrecio compares against that form.
            for (int col = 1; col <= hoja.columnas; ++col) {
                const QString t = NormalizarTitulo(TextoCelda(hoja, fila, col));
                if (contiene(t, {"COSTO", "PRECIO", "IMPORTE"}) || t == QLatin1String("NETO") ||
                    (t.contains(QLatin1String("FINAL")) && t.contains(QLatin1String("NETO"))))
                    r.preciosPosibles.push_back({col, TextoCelda(hoja, fila, col)});
            }
            return true;
        }
    }
    // Clears the partial finds of the last row tried, so a failed search leaves no columns behind.
    r = ColumnasHoja{};
    return false;
}

bool ElegirColumnaPrecio(ColumnasHoja& c, const ColumnaPrecio& elegida)
{
    if (elegida.columna < 1)
        return false;
    const ColumnaPrecio* igual = nullptr;
    for (const ColumnaPrecio& p : c.preciosPosibles) {
        if (p.titulo.compare(elegida.titulo, Qt::CaseInsensitive) != 0)
            continue;
        // The first equal heading is held until one in the same column replaces it. With "Precio"
        // in columns 4 and 6, a choice made in column 6 gives 6, and one made in column 9 gives 4.
        if (p.columna == elegida.columna || !igual)
            igual = &p;
    }
    // `c` is left untouched, so the price column found by keywords stays in force.
    if (!igual)
        return false;
    c.precio = igual->columna;
    return true;
}

ColumnaPrecio ColumnaPrecioDe(const ColumnasHoja& c)
{
    // A price column of 0 matches nothing, since headings are numbered from 1, and gives an empty
    // ColumnaPrecio.
    for (const ColumnaPrecio& p : c.preciosPosibles)
        if (p.columna == c.precio)
            return p;
    return {};
}

} // namespace corvina::importassistant

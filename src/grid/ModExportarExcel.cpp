/*
 * Runs a query and writes its records to an .xlsx workbook, which is then saved under a name or
 * opened on the desktop. Both public functions only choose options and call `exportar`, which
 * opens the recordset, writes titles and headers, then one row per record, then the totals, and
 * closes the book. libxlsxwriter produces the file on closing, so moving or opening it has to come
 * after that. The progress display is shared by the whole program and is used only when the caller
 * passes no progress function of its own.
 */
#include "grid/ModExportarExcel.h"

#include "common/FechaServidor.h"
#include "data/DB_Dll.h"
#include "grid/SentenciasGrilla.h"
#include "platform/ado/DecimalText.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/koranet/Regional.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/system/DesktopOpener.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Files.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <map>
#include <optional>

namespace corvina {

namespace {

// Holds the one installed display, created empty on first use; an empty pointer means that no
// progress is shown.
std::shared_ptr<ProgresoExportacion>& progresoInstalado()
{
    static std::shared_ptr<ProgresoExportacion> p;
    return p;
}

constexpr lxw_color_t kAzul = 0x0000FF; // Excel's colour index 5
constexpr lxw_color_t kGris = 0xC0C0C0; // Excel's colour index 15
constexpr lxw_color_t kRojo = 0xFF0000;
constexpr lxw_color_t kBlanco = 0xFFFFFF;

// The one owner of a workbook: closing writes the file.
class Libro {
public:
    explicit Libro(const QString& ruta) : m_libro(workbook_new(QFile::encodeName(ruta).constData())) {}
    ~Libro() { cerrar(); }
    Libro(const Libro&) = delete;
    Libro& operator=(const Libro&) = delete;
    lxw_workbook* get() const { return m_libro; }
    // Can be called more than once: the first call writes the file, and later ones, the
    // destructor's included, only repeat its result. The explicit call is needed to learn whether
    // writing worked, since the destructor drops the answer.
    bool cerrar()
    {
        if (!m_libro)
            return m_cerrado;
        m_cerrado = workbook_close(m_libro) == LXW_NO_ERROR;
        // workbook_close frees the workbook even when it fails, so the pointer must not be used
        // again. Its sheets and formats go with it, which ends the use of Formatos too.
        m_libro = nullptr;
        return m_cerrado;
    }

private:
    lxw_workbook* m_libro = nullptr;
    bool m_cerrado = false;
};

enum class Clase { General, Importe, Texto, Fecha, FechaHora };

// Cell formats by (band, number format), made once per workbook.
class Formatos {
public:
    explicit Formatos(lxw_workbook* libro) : m_libro(libro) {}
    lxw_format* celda(bool banda, Clase clase)
    {
        // The class takes the units and the band adds 10, so a date is 3 on a plain row and 13 on
        // a grey one. This stays unique while Clase has at most ten values.
        const int clave = (banda ? 10 : 0) + static_cast<int>(clase);
        auto it = m_cache.find(clave);
        if (it != m_cache.end())
            return it->second;
        // The workbook owns the format. Reusing it keeps the book to one format per combination
        // instead of one per cell.
        lxw_format* f = workbook_add_format(m_libro);
        format_set_font_size(f, 11);
        if (banda) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, kGris);
        }
        switch (clase) {
        case Clase::Importe:
            format_set_num_format(f, "#,##0.00");
            break;
        case Clase::Texto:
            format_set_num_format(f, "@");
            break;
        case Clase::Fecha:
            format_set_num_format(f, "dd/mm/yyyy");
            break;
        case Clase::FechaHora:
            format_set_num_format(f, "dd/mm/yyyy hh:mm:ss");
            break;
        case Clase::General:
            break;
        }
        m_cache[clave] = f;
        return f;
    }

private:
    lxw_workbook* m_libro;
    std::map<int, lxw_format*> m_cache;
};

// Whether a number read from its text keeps every digit in a sheet cell: a spreadsheet holds
// 15 significant digits.
bool cabeEnHoja(const QString& texto)
{
    const auto d = ado::decimal::parseFlexible(texto);
    // A text that cannot be read as a number does not fit, so the caller keeps it as text.
    if (!d)
        return false;
    // Zeros at the end cost no precision and are not counted: 12345678901234500000 has 20 digits
    // but needs 15, so it fits, while 12345678901234567890 needs 19 and does not.
    qsizetype cifras = d->digits.size();
    while (cifras > 0 && d->digits.at(cifras - 1) == '0')
        --cifras;
    return cifras <= 15;
}

lxw_datetime aExcel(const QDateTime& d)
{
    // The seconds field is a double, so milliseconds go in as its fraction: 12 s and 250 ms give
    // 12.25.
    return lxw_datetime{d.date().year(), d.date().month(),  d.date().day(),
                        d.time().hour(), d.time().minute(), d.time().second() + d.time().msec() / 1000.0};
}

// The date a value holds: a date value, or a text that reads as a calendar date.
std::optional<QDateTime> fechaDe(const ado::Value& v, int tipo)
{
    if (std::holds_alternative<QDateTime>(v.storage()))
        return std::get<QDateTime>(v.storage());
    // A column of a date type may still deliver its value in another form, so the conversion is
    // tried before the text is looked at.
    if (adodate(tipo)) {
        const QDateTime d = v.toDateTime();
        if (d.isValid())
            return d;
    }
    if (v.isText()) {
        const QString t = v.toString().trimmed();
        // Asking for a slash or a dash keeps plain numbers and codes from being read as dates.
        if (t.contains(QLatin1Char('/')) || t.contains(QLatin1Char('-'))) {
            const auto d = Regional::parseDateTime(t);
            // Day zero of OLE dates stands for a time without a date, which is not a calendar
            // date.
            if (d && d->date() != QDate(1899, 12, 30))
                return d;
        }
    }
    return std::nullopt;
}

struct Opciones {
    bool omitirId = false; // fields named "ID" are left out (the grid's own export)
    // The book is built in a temporary file and takes the place of the named one only after a
    // complete export.
    bool reemplazarSoloCompleto = false;
    // The grid's own export finds the fields to total without regard to case; the module's
    // export compares them exactly, as its callers have always written them.
    Qt::CaseSensitivity totalesPorNombre = Qt::CaseSensitive;
    std::function<bool(long fila, long total)> progreso; // true = cancelled
};

ResultadoExportacion exportar(const QString& sql, bool Preview, const QString& ElTitulo,
                              const QString& ElTitulo1, const QString& ElNombre,
                              const QString& CamposTotaliza, const std::vector<ado::Value>& parametros,
                              const Opciones& op)
{
    ResultadoExportacion r;
    // In this mode the old file is removed before the query runs, so it is gone even when the
    // query fails or finds no records.
    if (!op.reemplazarSoloCompleto && !ElNombre.isEmpty() && Files::exists(ElNombre))
        QFile::remove(ElNombre);

    auto& db = gDB();
    ado::Recordset rs;
    if (parametros.empty()) {
        db.AbrirRecordset(sql, rs);
    } else if (db.AsegurarConexion()) {
        rs.open(db.SS_TSinonimos(sql), db.gCnn, parametros);
    }
    if (!rs.isOpen()) {
        r.error = explainedFirstError(db.gCnn.errors(), QStringLiteral("No se pudo leer la consulta"),
                                      QStringLiteral("No se pudo leer la consulta."));
        return r;
    }
    // An empty result is not an error: the caller gets `escrito` false with an empty `error`, and
    // no workbook is created.
    if (rs.eof() && rs.bof())
        return r;

    // Columns written: every field, or all but those named "ID".
    std::vector<int> campos;
    const auto& columnas = rs.columns();
    for (int k = 0; k < static_cast<int>(columnas.size()); ++k) {
        if (op.omitirId && columnas[k].name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            continue;
        // Maps sheet columns to recordset fields, which differ once a field is left out: with ID,
        // Codigo, Precio and ID omitted, `campos` is {1, 2} and Codigo goes to sheet column 0.
        // Below, `j` is the sheet column and `k` the field.
        campos.push_back(k);
    }
    const int n = static_cast<int>(campos.size());

    QString destino;
    // Preview wins over a name: with both given, the book goes to a temporary file and nothing is
    // saved under the name.
    const bool guardar = !Preview && !ElNombre.isEmpty();
    if (guardar && !op.reemplazarSoloCompleto) {
        destino = ElNombre;
    } else {
        destino = Files::createTempFile(QStringLiteral("Exportacion_"), QStringLiteral(".xlsx"), &r.error);
        if (destino.isEmpty())
            return r;
    }

    Libro libro(destino);
    if (!libro.get()) {
        r.error = QStringLiteral("No se pudo crear el libro \"%1\".").arg(destino);
        return r;
    }
    lxw_worksheet* hoja = workbook_add_worksheet(libro.get(), "Hoja1");
    workbook_add_worksheet(libro.get(), "Hoja2");
    Formatos formatos(libro.get());

    // Header block.
    lxw_format* titulo = workbook_add_format(libro.get());
    format_set_font_color(titulo, kRojo);
    format_set_bold(titulo);
    format_set_font_size(titulo, 16);
    lxw_row_t fila = 0; // 0-based sheet row
    if (!ElTitulo.isEmpty()) {
        worksheet_write_string(hoja, fila, 1, ElTitulo.toUtf8().constData(), titulo);
        // The date goes in the last titled column, after the title when there are fewer than three.
        const lxw_col_t colFecha = static_cast<lxw_col_t>(n >= 3 ? n - 1 : (n == 1 ? 0 : 2));
        const QString fecha = FechaServidor().toString(QStringLiteral("dd/MM"));
        worksheet_write_string(hoja, fila, colFecha, fecha.toUtf8().constData(), titulo);
        ++fila;
    }
    if (!ElTitulo1.isEmpty()) {
        worksheet_write_string(hoja, fila, 0, ElTitulo1.toUtf8().constData(), titulo);
        ++fila;
    }
    lxw_format* encabezado = workbook_add_format(libro.get());
    format_set_border(encabezado, LXW_BORDER_THIN);
    format_set_pattern(encabezado, LXW_PATTERN_SOLID);
    format_set_bg_color(encabezado, kAzul);
    format_set_font_color(encabezado, kBlanco);
    format_set_bold(encabezado);
    format_set_font_size(encabezado, 11);
    // Titles that are absent take no row, so the header may be in row 0, 1 or 2. The data rows and
    // the range of the totals are counted from here.
    const lxw_row_t filaEncabezado = fila;
    for (int j = 0; j < n; ++j) {
        const auto& c = columnas[campos[j]];
        worksheet_write_string(hoja, filaEncabezado, static_cast<lxw_col_t>(j), c.name.toUtf8().constData(),
                               encabezado);
        // The floor of 500 gives short fields a width of about 5.6 characters. Excel allows at
        // most 255, so a defined size above 22950 leaves the column at its default width.
        const double ancho = std::max<long>(500, c.definedSize) / 90.0;
        if (ancho <= 255)
            worksheet_set_column(hoja, static_cast<lxw_col_t>(j), static_cast<lxw_col_t>(j), ancho, nullptr);
    }

    // This copy keeps the display alive until the end of the export, even if another one is
    // installed meanwhile.
    auto progreso = progresoInstalado();
    if (!op.progreso && progreso)
        progreso->inicio(QStringLiteral("Exportando a Excel"), true);
    const long total = rs.recordCount();
    // The last sheet row written, counted from 0. It starts at the header, so each record goes to
    // `i + 1`.
    lxw_row_t i = filaEncabezado;
    std::vector<bool> anchoFecha(static_cast<std::size_t>(n), false);
    rs.moveFirst();
    while (!rs.eof()) {
        bool cancelado = false;
        if (op.progreso)
            cancelado = op.progreso(static_cast<long>(i - filaEncabezado) + 1, total);
        else if (progreso)
            cancelado =
                progreso->mostrar(QStringLiteral("Exportando a Excel"), QStringLiteral("Espere Por Favor"),
                                  QStringLiteral("%1 de %2").arg(i + 1).arg(total));
        // The answer is taken before the row is begun, so a cancelled book holds whole rows only.
        if (cancelado) {
            r.cancelado = true;
            break;
        }
        const lxw_row_t destinoFila = i + 1;
        // Without titles the header is sheet row 1, the first record is row 2 and stays plain, and
        // the second is row 3 and gets the band.
        const bool banda = (destinoFila + 1) % 2 == 1; // odd sheet row numbers (1-based)
        for (int j = 0; j < n; ++j) {
            const int k = campos[j];
            const int tipo = columnas[k].type;
            const ado::Value v = rs.value(k);
            const auto col = static_cast<lxw_col_t>(j);
            if (v.isNull()) {
                const Clase clase = (tipo == ado::adNumeric || tipo == ado::adCurrency) ? Clase::Importe
                                    : tipo == ado::adInteger                            ? Clase::General
                                                                                        : Clase::Texto;
                // The blank carries a format so that the grey band runs on through null values.
                worksheet_write_blank(hoja, destinoFila, col, formatos.celda(banda, clase));
                continue;
            }
            const QString texto = TextoCampo(v);
            // A number too large for an amount (a bar code kept as a bigint, a numeric(20,0)) is
            // not 0: it is written whole, as a number only when the sheet keeps every digit.
            bool noCero = false;
            std::optional<QString> entero;
            try {
                noCero = !TextoAMoneda(texto).isZero();
            } catch (const NumberedError&) {
                noCero = true;
                // A value that fits leaves `entero` empty and is written as a number further down;
                // otherwise its text is kept for the cell.
                if (!cabeEnHoja(texto))
                    entero = texto.trimmed();
            }
            // Values that are not zero are finished here, unless the column is a date. Dates,
            // zeros and texts that amount to zero go on to the tests below.
            if (noCero && !adodate(tipo)) {
                // Only numeric columns need this branch, because the last one already writes the
                // others as text.
                if (entero && (tipo == ado::adInteger || tipo == ado::adNumeric || tipo == ado::adCurrency)) {
                    worksheet_write_string(hoja, destinoFila, col, entero->toUtf8().constData(),
                                           formatos.celda(banda, Clase::Texto));
                } else if (tipo == ado::adInteger) {
                    worksheet_write_number(hoja, destinoFila, col, v.toDouble(),
                                           formatos.celda(banda, Clase::General));
                } else if (tipo == ado::adNumeric || tipo == ado::adCurrency) {
                    worksheet_write_number(hoja, destinoFila, col, v.toDouble(),
                                           formatos.celda(banda, Clase::Importe));
                } else {
                    // A code or any other value is kept as the text it is ("0012" keeps its zeros).
                    worksheet_write_string(hoja, destinoFila, col, texto.toUtf8().constData(),
                                           formatos.celda(banda, Clase::Texto));
                }
                continue;
            }
            if (const auto fecha = fechaDe(v, tipo)) {
                // A time of midnight is taken as a plain date. FhUltimoCosto is shown without its
                // time whatever it holds, so its time part is cut off before writing.
                const bool soloFecha =
                    columnas[k].name == QLatin1String("FhUltimoCosto") || fecha->time() == QTime(0, 0);
                lxw_datetime dt = aExcel(soloFecha ? QDateTime(fecha->date(), QTime(0, 0)) : *fecha);
                worksheet_write_datetime(hoja, destinoFila, col, &dt,
                                         formatos.celda(banda, soloFecha ? Clase::Fecha : Clase::FechaHora));
                // The full date and time takes 19 characters, so the first such value widens its
                // column to 20, replacing the width set with the header. The flag avoids repeating
                // this for each record.
                if (!soloFecha && !anchoFecha[j]) {
                    anchoFecha[j] = true;
                    worksheet_set_column(hoja, col, col, 20, nullptr);
                }
                continue;
            }
            if (ADONumeric(tipo) || ADOCurrency(tipo)) {
                // The value itself: an amount of 0 may be a number too small for four decimals
                // (0.00004 in a numeric(18,6) column), which is not 0.
                worksheet_write_number(hoja, destinoFila, col, v.toDouble(),
                                       formatos.celda(banda, Clase::General));
            } else {
                // What arrives here is neither a date nor of a numeric type, such as a text "0";
                // it is stored as trimmed text.
                worksheet_write_string(hoja, destinoFila, col, texto.trimmed().toUtf8().constData(),
                                       formatos.celda(banda, Clase::General));
            }
        }
        ++i;
        ++r.filas;
        rs.moveNext();
    }

    // Totals over part of the records would mislead, so a cancelled export gets none.
    if (!r.cancelado && r.filas > 0) {
        lxw_format* negrita = workbook_add_format(libro.get());
        format_set_bold(negrita);
        format_set_font_size(negrita, 11);
        // The names are compared as they are split, blanks included, so the list is written
        // without spaces after the commas: "Importe,Saldo".
        for (const QString& pieza : CamposTotaliza.split(QLatin1Char(','))) {
            if (pieza.isEmpty())
                continue;
            for (int j = 0; j < n; ++j) {
                // The search goes on after a match, so two fields with the same name both get a
                // total.
                if (columnas[campos[j]].name.compare(pieza, op.totalesPorNombre) != 0)
                    continue;
                QString letra = LetraColumna(j);
                if (letra.isEmpty())
                    letra = LetrasColumnaHoja(j);
                // Formulas count rows from 1 while `filaEncabezado` and `i` count from 0. Without
                // titles and with three records these are 0 and 3, so column C gets "=SUM(C2:C4)",
                // and the formula goes to sheet row 5, right under the last record.
                const QString formula =
                    QStringLiteral("=SUM(%1%2:%1%3)").arg(letra).arg(filaEncabezado + 2).arg(i + 1);
                worksheet_write_formula(hoja, i + 1, static_cast<lxw_col_t>(j), formula.toUtf8().constData(),
                                        negrita);
            }
        }
    }
    // A cancel leaves the loop by `break` and also passes here, so the display is closed in that
    // case too.
    if (!op.progreso && progreso)
        progreso->cerrar();

    // The file is complete on disk only after this call; the steps below move or open it.
    if (!libro.cerrar()) {
        r.error = QStringLiteral("No se pudo escribir el libro \"%1\".").arg(destino);
        return r;
    }
    r.escrito = true;
    r.archivo = destino;
    if (guardar && op.reemplazarSoloCompleto) {
        // Here `escrito` and `cancelado` are both true, and `archivo` names the temporary file.
        if (r.cancelado) {
            // A cancelled export never replaces the file asked for: the partial book stays aside.
            return r;
        }
        // QFile::rename does not overwrite an existing file, so the old one has to go first. The
        // copy is the second attempt when the rename fails.
        QFile::remove(ElNombre);
        if (!QFile::rename(destino, ElNombre) && !QFile::copy(destino, ElNombre)) {
            r.error = QStringLiteral("No se pudo guardar el libro en \"%1\".").arg(ElNombre);
            return r;
        }
        // After a copy the temporary file is still there; after a rename there is nothing left to
        // remove.
        QFile::remove(destino);
        r.archivo = ElNombre;
        return r;
    }
    // Without a program to open it, the workbook is not lost: the user is told where it is.
    if (!guardar && !desktopOpener().open(r.archivo))
        dialogs().message(
            QStringLiteral("El libro se genero en \"%1\"; no hay un programa para abrirlo.").arg(r.archivo),
            MsgStyle::OKOnly | MsgStyle::Information, QStringLiteral("Exportar a Excel"));
    return r;
}

} // namespace

std::shared_ptr<ProgresoExportacion> setProgresoExportacion(std::shared_ptr<ProgresoExportacion> progreso)
{
    // The previous display is handed back so that a caller can install it again when it is done.
    auto previo = progresoInstalado();
    progresoInstalado() = std::move(progreso);
    return previo;
}

ResultadoExportacion ExportarExcelPorRS(const QString& sql, bool Preview, const QString& ElTitulo,
                                        const QString& ElTitulo1, const QString& ElNombre, int /*cantHojas*/,
                                        const QString& CamposTotaliza,
                                        const std::vector<ado::Value>& parametros)
{
    // Default options: "ID" fields are kept, an existing file is removed at the start, total names
    // match by exact case and the installed display shows the progress. `cantHojas` has no effect
    // in either export.
    return exportar(sql, Preview, ElTitulo, ElTitulo1, ElNombre, CamposTotaliza, parametros, Opciones{});
}

ResultadoExportacion ExportarExcelPorRsOSCX(const QString& sql, bool Preview, const QString& ElTitulo,
                                            const QString& ElTitulo1, const QString& ElNombre,
                                            int /*cantHojas*/, const QString& CamposTotaliza,
                                            const std::function<bool(int, const QString&)>& progreso)
{
    Opciones op;
    op.omitirId = true;
    op.reemplazarSoloCompleto = true;
    op.totalesPorNombre = Qt::CaseInsensitive;
    // Without a function `op.progreso` stays empty, and the installed display is used instead.
    if (progreso) {
        // Capturing by reference works because `exportar` calls this only while it runs, before
        // `progreso` and `ElTitulo` go out of scope.
        op.progreso = [&](long fila, long total) {
            // Whole percents, rounded down: record 3 of 8 gives 37. A total of zero or less, as
            // when the count is not known, gives 100 and avoids the division.
            const int porcentaje = total > 0 ? static_cast<int>(fila * 100 / total) : 100;
            return progreso(porcentaje,
                            ElTitulo + QStringLiteral(" Leidos: %1 DE %2 Avance: ").arg(fila).arg(total));
        };
    }
    return exportar(sql, Preview, ElTitulo, ElTitulo1, ElNombre, CamposTotaliza, {}, op);
}

} // namespace corvina

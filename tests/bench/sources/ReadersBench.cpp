// Reads a whole source table through the source database (reader, load into SQLite, and a
// SELECT * over it), or with --solo-lector through the reader alone, and prints the rows, the
// seconds (elapsed and of the processor) and the peak memory (ours, and that of the .xls reader
// process), for scripts/bench.sh. A source refused prints the same figures and the message, and
// ends with 1.
//   bench_readers LIBRO.xls TABLA --freexl     the baseline of an .xls: the workbook library read in
//                                              this process, every cell of the first sheet into a
//                                              value (what the program did before it read .xls
//                                              workbooks in a process of their own)
//   bench_readers --hostiles CARPETA           writes the hand-made damaged .xls workbooks there
#include "platform/sources/DelimitedTextReader.h"
#include "platform/sources/SourceDatabase.h"
#include "platform/sources/XlsReader.h"
#include "platform/sources/XlsReaderProgram.h"
#include "platform/sources/XlsxReader.h"

#include "support/XlsWorkbook.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cmath>
#include <cstdio>
#include <freexl.h>
#include <sys/resource.h>

namespace {

// Adds user and system time. Whole seconds and microseconds are summed apart, and only the
// microseconds are divided: 1 s 900000 us of user time plus 0 s 300000 us of system time gives 1 +
// 1.2 = 2.2.
double cpuSeconds(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// RUSAGE_CHILDREN covers only children that have ended and been waited for, so a reader process
// still running adds nothing here. ru_maxrss is the peak of the largest child, not a sum over
// them; Linux gives it in kilobytes, hence the division by 1024.
double childPeakMb()
{
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    return children.ru_maxrss / 1024.0;
}

// The damaged or lying .xls workbooks of the hostiles bench (tests/support/XlsWorkbook.h).
int writeHostiles(const QString& folder)
{
    namespace xls = corvina::test::xls;
    QDir().mkpath(folder);
    // True only when the file opens and every byte is accepted, so a short write counts as a
    // failure. The file closes when f goes out of scope.
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    // Starts from a default container and lets the lambda change it, so each workbook below
    // departs from the default only in the fields its lambda sets.
    auto with = [](auto change) {
        xls::Container c;
        change(c);
        return c;
    };
    // One workbook stream shared by several cases: what differs between those files is the
    // container around it, not the sheet data.
    const QByteArray list = xls::workbookStream({xls::priceList(QStringLiteral("S1"), 2000)});
    xls::Sheet dates = xls::priceList(QStringLiteral("S1"), 150);
    // Each number cell is replaced in place by a date cell at the same row and column, holding the
    // largest signed 32-bit integer as its day number. Cells of other kinds stay as they were.
    for (xls::Cell& c : dates.cells) {
        if (c.kind == xls::Cell::Number)
            c = xls::date(c.row, c.column, 2147483647.0);
    }
    std::vector<xls::Sheet> undeclared{xls::priceList(QStringLiteral("S1"), 20)};
    undeclared[0].dimensions = xls::Sheet::None;
    for (const char* s : {"S2", "S3", "S4"})
        undeclared.push_back(xls::farCells(QString::fromLatin1(s), xls::Sheet::None));
    xls::Sheet emptyDimensions = xls::priceList(QStringLiteral("S1"), 20);
    emptyDimensions.dimensions = xls::Sheet::Empty;
    xls::Sheet oneRowShort = xls::priceList(QStringLiteral("S1"), 50);
    oneRowShort.dimensions = xls::Sheet::OneRowShort;
    // Never written as a file of its own: this list becomes the extra stream given through
    // bookBefore, next to an ordinary workbook of one sheet.
    std::vector<xls::Sheet> lying{xls::priceList(QStringLiteral("S1"), 2)};
    for (const char* s : {"S2", "S3", "S4"})
        lying.push_back(xls::farCells(QString::fromLatin1(s), xls::Sheet::Exact));
    // The chain stops at the first file that cannot be written; the later ones are then not
    // created and the result is 1.
    const bool ok =
        write("cadena_cortada.xls", xls::compoundFile(list, with([](auto& c) { c.chainSectors = 3; }))) &&
        write("cadena_ciclica.xls", xls::compoundFile(list, with([](auto& c) { c.chainLoops = true; }))) &&
        write("book_antes.xls",
              xls::workbookFile({xls::priceList(QStringLiteral("S1"), 20)},
                                with([&](auto& c) { c.bookBefore = xls::workbookStream(lying); }))) &&
        write("sectores_pequenos.xls", xls::compoundFile(list, with([](auto& c) { c.miniShift = 7; }))) &&
        write("sin_dimensiones.xls", xls::workbookFile(undeclared)) &&
        write("nombre_largo.xls", xls::compoundFile(list, with([](auto& c) { c.longName = 28672; }))) &&
        write("fechas.xls", xls::workbookFile({dates})) &&
        write("raiz.xls", xls::compoundFile(list, with([](auto& c) { c.rootType = 1; }))) &&
        write("dimensiones_vacias.xls", xls::workbookFile({emptyDimensions})) &&
        write("flujo_corto.xls", xls::compoundFile(list, with([&](auto& c) {
                                                       c.declaredSize = list.size() * 3 / 4;
                                                       // Rounds up to whole 512-byte sectors so that the
                                                       // chain still covers the declared size. For a stream
                                                       // of 10000 bytes the declared size is 7500, and
                                                       // (7500 + 511) / 512 gives 15 sectors, or 7680
                                                       // bytes.
                                                       c.chainSectors =
                                                           int((list.size() * 3 / 4 + 511) / 512);
                                                   }))) &&
        write("fila_de_mas.xls", xls::workbookFile({oneRowShort})) &&
        write("pequeno_sin_fat.xls",
              xls::compoundFile(xls::workbookStream({xls::priceList(QStringLiteral("S1"), 3)}),
                                with([](auto& c) { c.padTo4096 = false; })));
    return ok ? 0 : 1;
}

// Every cell of the first sheet through the workbook library in this process.
int readWithFreexl(const QString& path, const QElapsedTimer& timer)
{
    const void* book = nullptr;
    // The encoded name is a temporary that lives until the end of this full expression, long
    // enough for the call. A failure here returns 1 without printing figures.
    if (freexl_open(QFile::encodeName(path).constData(), &book) != FREEXL_OK || !book)
        return 1;
    unsigned int rows = 0;
    unsigned short columns = 0;
    // The dimensions and the cell reads below apply to the active worksheet, so it has to be
    // selected first.
    freexl_select_active_worksheet(book, 0);
    freexl_worksheet_dimensions(book, &rows, &columns);
    long cells = 0;
    // One buffer serves all the rows, so only a single row of values is held at a time.
    std::vector<QVariant> row(columns);
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            // Clears what the previous row left in this column; without it, a cell that fails to
            // read or has an unhandled type would be counted with the old value.
            row[c] = QVariant();
            if (freexl_get_cell_value(book, r, c, &v) != FREEXL_OK)
                continue;
            switch (v.type) {
            case FREEXL_CELL_INT:
                row[c] = qint64(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                row[c] = v.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                // The text belongs to the library's workbook handle; fromUtf8 makes a copy of it.
                row[c] = QString::fromUtf8(v.value.text_value);
                break;
            case FREEXL_CELL_DATE:
                row[c] = QDate::fromString(QString::fromLatin1(v.value.text_value), Qt::ISODate);
                break;
            // Empty cells end here, and so do the library's time and date-time types: they stay
            // null and are not counted.
            default:
                break;
            }
            cells += row[c].isNull() ? 0 : 1;
        }
    }
    freexl_close(book);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // One row is taken off for the heading, so a sheet of 2001 rows prints rows=2000. The time is
    // read after the close, which is therefore included.
    std::printf("rows=%u cells=%ld seconds=%.3f cpu=%.3f peak_mb=%.1f\n", rows - 1, cells,
                timer.nsecsElapsed() / 1e9, cpuSeconds(usage), usage.ru_maxrss / 1024.0);
    return 0;
}

// Used both when the source does not open and when the query fails. Rows already delivered before
// a failed query are not reported: the line says rows=0.
int refused(const QElapsedTimer& timer, const QString& error)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rows=0 seconds=%.3f cpu=%.3f peak_mb=%.1f peak_child_mb=%.1f error=%s\n",
                timer.nsecsElapsed() / 1e9, cpuSeconds(usage), usage.ru_maxrss / 1024.0, childPeakMb(),
                qPrintable(error));
    return 1;
}

} // namespace

// Ends with 0 on success, 1 on a failure and 2 on wrong usage. TABLA must be given even with
// --freexl and --solo-lector, which ignore it and read the first sheet.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The path is fixed at build time and has to be set before anything below opens an .xls.
    corvina::sources::setXlsReaderProgram(QStringLiteral(CORVINA_XLS_READER));
    if (argc < 3) {
        std::fprintf(stderr, "uso: bench_readers ARCHIVO TABLA [--solo-lector|--freexl]\n");
        return 2;
    }
    if (QByteArray(argv[1]) == "--hostiles")
        return writeHostiles(QString::fromLocal8Bit(argv[2]));
    const QString path = QString::fromLocal8Bit(argv[1]);
    QElapsedTimer timer;
    // The timer starts inside each mode, so application start-up is not in the elapsed seconds.
    // The processor time and peak memory come from getrusage and cover the whole process.
    if (argc > 3 && QByteArray(argv[3]) == "--freexl") {
        timer.start();
        return readWithFreexl(path, timer);
    }
    if (argc > 3 && QByteArray(argv[3]) == "--solo-lector") {
        // The reader alone (no database): rows handed over and dropped.
        timer.start();
        std::unique_ptr<corvina::sources::SheetSource> reader;
        QString error;
        // The suffix comparison is case-sensitive, and whatever matches neither suffix is read as
        // delimited text. Each reader is opened through its own type before ownership passes to
        // the common pointer.
        if (path.endsWith(QLatin1String(".xlsx"))) {
            auto x = std::make_unique<corvina::sources::XlsxReader>(path);
            if (!x->open(&error))
                return 1;
            reader = std::move(x);
        } else if (path.endsWith(QLatin1String(".xls"))) {
            auto x = std::make_unique<corvina::sources::XlsReader>(path);
            if (!x->open(&error))
                return 1;
            reader = std::move(x);
        } else {
            auto t = std::make_unique<corvina::sources::DelimitedTextReader>(path);
            if (!t->open(&error))
                return 1;
            reader = std::move(t);
        }
        long rows = 0;
        // The callback counts the row and, as the count is then above zero, returns true for each
        // one.
        reader->readSheet(
            0, [&](int, const std::vector<QVariant>&) { return ++rows > 0; }, &error);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("rows=%ld seconds=%.3f peak_mb=%.1f peak_child_mb=%.1f\n", rows - 1,
                    timer.nsecsElapsed() / 1e9, usage.ru_maxrss / 1024.0, childPeakMb());
        return 0;
    }
    // Started before the database is built, so opening and loading are measured together with the
    // query.
    timer.start();
    corvina::sources::SourceDatabase db;
    if (!db.openFile(path))
        return refused(timer, db.lastError());
    long rows = 0;
    long cells = 0;
    // The brackets let a table name contain spaces. The callback visits every value of each row,
    // counting those that are not null.
    const bool ok = db.forEachRow(QStringLiteral("SELECT * FROM [%1]").arg(QString::fromLocal8Bit(argv[2])),
                                  nullptr, [&](const std::vector<QVariant>& row) {
                                      ++rows;
                                      for (const QVariant& v : row)
                                          cells += v.isNull() ? 0 : 1;
                                      return true;
                                  });
    if (!ok)
        return refused(timer, db.lastError());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Nothing is taken off rows here, unlike in the other two modes, because these are rows of the
    // query result and not rows of the sheet.
    std::printf("rows=%ld cells=%ld seconds=%.3f cpu=%.3f peak_mb=%.1f peak_child_mb=%.1f\n", rows, cells,
                timer.nsecsElapsed() / 1e9, cpuSeconds(usage), usage.ru_maxrss / 1024.0, childPeakMb());
    return 0;
}

/*
 * Reads Access databases by running the mdbtools command-line programs and taking their captured
 * output. open checks the file and keeps the table names that mdb-tables prints; readSheet then
 * exports one of them as comma-separated text, which parseDelimited splits and a callback turns
 * into typed cells for the sink. The table list is the state the two share, so open has to succeed
 * before readSheet finds anything to read.
 */
#include "platform/sources/MdbReader.h"

#include "platform/sources/DelimitedTextReader.h"
#include "platform/sources/SourceText.h"
#include "platform/system/ProcessRunner.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>

namespace corvina::sources {

namespace {
constexpr int kToolTimeLimitMs = 10 * 60 * 1000;

// The wait lets the caller's window in through the progress, whose false stops the tool.
ProcessResult runTool(const QString& program, const QStringList& arguments, const ProgressSink& progress = {})
{
    ProcessOptions options;
    options.program = program;
    options.arguments = arguments;
    options.timeLimitMs = kToolTimeLimitMs;
    options.captureOutput = true;
    return progress ? runProcess(options, [&progress] { return !progress(0, 0); }) : runProcess(options);
}
} // namespace

MdbReader::MdbReader(QString path) : m_path(std::move(path)) {}

bool MdbReader::open(QString* error)
{
    // Checking the file first gives a missing or unreadable one its own message, as a failing tool
    // yields only an exit code here.
    const QFileInfo info(m_path);
    if (!info.exists() || !info.isFile()) {
        *error = QStringLiteral("No existe el archivo %1.").arg(m_path);
        return false;
    }
    if (!info.isReadable()) {
        *error = QStringLiteral("No se puede leer el archivo %1: no tiene permiso de lectura.").arg(m_path);
        return false;
    }
    const ProcessResult result = runTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), m_path});
    if (!result.started) {
        *error = QStringLiteral(
                     "No se puede leer la base Access %1: no estan instaladas las herramientas mdbtools.")
                     .arg(info.fileName());
        return false;
    }
    if (result.exitCode != 0) {
        *error = QStringLiteral("No se puede leer la base Access %1: el archivo esta danado o no es una base "
                                "Access.")
                     .arg(info.fileName());
        return false;
    }
    // With -1 the tool prints one name per line; trimming also drops a carriage return left at the
    // line's end.
    for (const QString& line : QString::fromUtf8(result.standardOutput).split(u'\n', Qt::SkipEmptyParts)) {
        const QString name = line.trimmed();
        // Access keeps its own catalogue in tables such as MSysObjects, so they are not offered as
        // sheets.
        if (!name.isEmpty() && !name.startsWith(QLatin1String("msys"), Qt::CaseInsensitive))
            m_tables.push_back(SheetInfo{name, false});
    }
    return true;
}

std::vector<SheetInfo> MdbReader::sheets() const
{
    return m_tables;
}

bool MdbReader::readSheet(int index, const RowSink& sink, QString* error)
{
    // The index is a position in m_tables, so before open has filled it every index is refused.
    if (index < 0 || index >= static_cast<int>(m_tables.size())) {
        *error = QStringLiteral("La tabla pedida no existe en la base %1.").arg(QFileInfo(m_path).fileName());
        return false;
    }
    // Year-first dates leave no doubt between day and month, and strip keeps binary column data
    // out of the text.
    const ProcessResult result =
        runTool(QStringLiteral("mdb-export"),
                {QStringLiteral("-D"), QStringLiteral("%Y-%m-%d"), QStringLiteral("-T"),
                 QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("-b"), QStringLiteral("strip"), m_path,
                 m_tables[index].name},
                m_progress);
    if (result.exitCode != 0) {
        *error = QStringLiteral("No se puede leer la tabla %1 de la base %2.")
                     .arg(m_tables[index].name, QFileInfo(m_path).fileName());
        return false;
    }
    const QString text = QString::fromUtf8(result.standardOutput);
    int rowNumber = 0;
    std::vector<QVariant> cells;
    return parseDelimited(
        text, u',', m_limits.maxCellBytes,
        [&](const QStringList& fields, const std::vector<bool>& quoted, int) {
            // The header is row 1, so the first data row reaches the sink as row 2.
            ++rowNumber;
            if (m_progress && rowNumber % 4096 == 0 && !m_progress(rowNumber, 0))
                return false;
            // Cells start out null and an unquoted empty field stays so, while a quoted empty one
            // becomes an empty string.
            cells.assign(fields.size(), QVariant());
            for (qsizetype k = 0; k < fields.size(); ++k) {
                const QString& f = fields[k];
                if (rowNumber == 1 || quoted[k]) {
                    cells[k] = f; // names, and text-like values (mdb-export quotes them)
                } else if (!f.isEmpty()) {
                    // An unquoted 12 becomes a qint64 and 12.5 stays fractional; a quoted 007
                    // never gets here and keeps its zeros.
                    if (const auto n = parseTextNumber(f, false))
                        cells[k] = (*n == qint64(*n)) ? QVariant(qint64(*n)) : QVariant(*n);
                    else
                        cells[k] = f;
                }
            }
            return sink(rowNumber, cells);
        },
        error);
}

} // namespace corvina::sources

#include "platform/sources/XlsReader.h"

#include "platform/sources/CompoundFile.h"
#include "platform/sources/SourceText.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <freexl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace corvina::sources {

namespace {

constexpr int kTrialTimeLimitMs = 120 * 1000;

// Reads every cell of every sheet, as the source database will.
bool walkWorkbook(const void* handle)
{
    unsigned int count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return false;
    for (unsigned int i = 0; i < count && i < 65535; ++i) {
        const char* name = nullptr;
        freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name);
        if (freexl_select_active_worksheet(handle, static_cast<unsigned short>(i)) != FREEXL_OK)
            continue;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
            continue;
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                freexl_get_cell_value(handle, r, c, &value);
            }
        }
    }
    return true;
}

// What the trial read found: read; crashed or ran past the time limit; could not open the
// workbook within its memory (the library then answers that it lacks memory, or gives no
// workbook and no error, as it does when an allocation fails while it reads the records).
enum class Trial { Read, Failed, NotOpenedInMemory };

// The exit status of a trial child that could not open the workbook within its memory.
constexpr int kTrialNotOpened = 3;

// The address space the process takes now (what a child starts with).
std::int64_t addressSpaceBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readLine().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

// libfreexl 1.0 can crash on a damaged or crafted workbook. The workbook is therefore read once in
// a child process, which may take `memoryBytes` of memory beyond what it starts with; only when
// the child gets through is it read here. Failed when the child crashed or ran past the time
// limit.
Trial trialRead(const QByteArray& path, std::int64_t memoryBytes)
{
    // (Worked out before the fork: the child only calls the library.)
    const std::int64_t now = addressSpaceBytes();
    const rlim_t limit = now > 0 ? static_cast<rlim_t>(now + memoryBytes) : RLIM_INFINITY;
    const pid_t pid = fork();
    if (pid < 0)
        return Trial::Read; // no child possible: read it here as before
    if (pid == 0) {
        const rlimit memory{limit, limit};
        setrlimit(RLIMIT_AS, &memory);
        const void* handle = nullptr;
        const int rc = freexl_open(path.constData(), &handle);
        if (rc == FREEXL_INSUFFICIENT_MEMORY || (rc == FREEXL_OK && !handle))
            _exit(kTrialNotOpened);
        if (rc == FREEXL_OK)
            walkWorkbook(handle);
        _exit(0);
    }
    int status = 0;
    for (int waited = 0;; waited += 10) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            return Trial::Failed;
        if (waited >= kTrialTimeLimitMs) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return Trial::Failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kTrialNotOpened)
        return Trial::NotOpenedInMemory;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Trial::Read : Trial::Failed;
}

// What the library takes for each cell of a sheet's declared area.
constexpr std::int64_t kLibraryCellBytes = 16;

} // namespace

XlsReader::XlsReader(QString path) : m_path(std::move(path)) {}

XlsReader::~XlsReader()
{
    if (m_handle)
        freexl_close(m_handle);
}

bool XlsReader::open(QString* error)
{
    const QFileInfo info(m_path);
    const QString name = info.fileName();
    const std::optional<QByteArray> probe = readFileHead(m_path, 512, error);
    if (!probe)
        return false;
    const QByteArray& head = *probe;
    // Many "Excel" downloads are web pages or text saved with an .xls name.
    const QByteArray start = head.trimmed().left(64).toLower();
    if (start.startsWith("<") || start.startsWith("\xef\xbb\xbf<")) {
        *error =
            QStringLiteral("El archivo %1 no es una planilla de Excel: contiene una pagina HTML o XML con "
                           "extension .xls. Abralo con Excel y guardelo como libro de Excel.")
                .arg(name);
        return false;
    }
    if (!head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        *error = QStringLiteral("El archivo %1 no es una planilla de Excel 97-2003 valida.").arg(name);
        return false;
    }
    // What the file's own records declare, checked before the library is asked for it.
    const WorkbookDeclarations declared = readDeclarations();
    std::int64_t cells = 0;
    for (const WorkbookDeclarations::Area& area : declared.areas) {
        const std::int64_t areaCells = area.rows * area.columns;
        cells += areaCells;
        if (areaCells <= m_limits.maxTableCells && cells <= m_limits.maxSourceCells)
            continue;
        const QString sheet = area.sheet >= 0 ? declared.sheets[area.sheet].name : QStringLiteral("?");
        *error =
            areaCells > m_limits.maxTableCells
                ? QStringLiteral("No se puede leer la planilla %1: la hoja %2 declara %3 filas por %4 "
                                 "columnas, mas de las %5 celdas que se pueden cargar de una hoja.")
                      .arg(name, sheet)
                      .arg(area.rows)
                      .arg(area.columns)
                      .arg(m_limits.maxTableCells)
                : QStringLiteral("No se puede leer la planilla %1: la hoja %2 declara %3 filas por %4 "
                                 "columnas y con las hojas anteriores el libro declara %5 celdas, mas de "
                                 "las %6 que se pueden cargar de un origen.")
                      .arg(name, sheet)
                      .arg(area.rows)
                      .arg(area.columns)
                      .arg(cells)
                      .arg(m_limits.maxSourceCells);
        return false;
    }
    if (declared.longText >= 0) {
        const QString where = declared.longTextSheet >= 0
                                  ? QStringLiteral("la celda de la fila %1, columna %2 de la hoja %3")
                                        .arg(declared.longTextRow + 1)
                                        .arg(declared.longTextColumn + 1)
                                        .arg(declared.sheets[declared.longTextSheet].name)
                                  : QStringLiteral("un texto del libro");
        *error = QStringLiteral("No se puede leer la planilla %1: %2 tiene %3 caracteres y el lector de "
                                "planillas Excel 97-2003 no lee textos tan largos. Guarde la planilla como "
                                "libro de Excel (.xlsx) y use ese archivo.")
                     .arg(name, where)
                     .arg(declared.longTextChars);
        return false;
    }
    // The library's cells, and the memory a source may take for its texts and the rest.
    const std::int64_t memoryBytes = cells * kLibraryCellBytes + m_limits.maxSourceMemoryBytes;
    switch (trialRead(QFile::encodeName(m_path), memoryBytes)) {
    case Trial::Read:
        break;
    case Trial::NotOpenedInMemory:
        *error = QStringLiteral("No se puede leer la planilla %1: el lector de planillas Excel 97-2003 no "
                                "puede abrirla con los %2 MB de memoria que puede usar para ella (necesita "
                                "mas, o el archivo esta danado).")
                     .arg(name)
                     .arg(memoryBytes / (1024 * 1024));
        return false;
    case Trial::Failed:
        *error =
            QStringLiteral("No se puede leer la planilla %1: el archivo esta danado y el lector de planillas "
                           "Excel 97-2003 no puede procesarlo.")
                .arg(name);
        return false;
    }
    const int rc = freexl_open(QFile::encodeName(m_path).constData(), &m_handle);
    if (rc != FREEXL_OK || !m_handle) {
        // (The library may answer OK without a workbook: it is no workbook it can read.)
        if (m_handle)
            freexl_close(m_handle);
        m_handle = nullptr;
        *error = QStringLiteral("No se puede leer la planilla %1: el archivo esta danado, protegido con "
                                "contrasena o no es un libro de Excel 97-2003 (codigo %2).")
                     .arg(name)
                     .arg(rc);
        return false;
    }
    unsigned int count = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        count = 0;
    for (unsigned int i = 0; i < count && i < 65535; ++i) {
        const char* sheetName = nullptr;
        if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &sheetName) == FREEXL_OK &&
            sheetName)
            m_sheets.push_back(SheetInfo{QString::fromUtf8(sheetName), false});
    }
    markHiddenSheets(declared.sheets);
    return true;
}

WorkbookDeclarations XlsReader::readDeclarations() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return {};
    const uchar* data = file.map(0, file.size());
    if (!data)
        return {};
    WorkbookDeclarations declared = readWorkbookDeclarations(data, file.size());
    file.unmap(const_cast<uchar*>(data));
    return declared;
}

void XlsReader::markHiddenSheets(const std::vector<SheetVisibility>& records)
{
    // libfreexl does not tell a sheet's visibility: it comes from the workbook's own records.
    // By name; by position when the names do not match (an Excel 5 name in another code page).
    bool byName = true;
    for (const SheetInfo& s : m_sheets) {
        byName = byName && std::any_of(records.begin(), records.end(),
                                       [&](const SheetVisibility& r) { return r.name == s.name; });
    }
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        if (byName) {
            for (const SheetVisibility& r : records) {
                if (r.name == m_sheets[i].name)
                    m_sheets[i].hidden = r.visibility != 0;
            }
        } else if (records.size() == m_sheets.size()) {
            m_sheets[i].hidden = records[i].visibility != 0;
        }
    }
}

std::vector<SheetInfo> XlsReader::sheets() const
{
    return m_sheets;
}

bool XlsReader::readSheet(int index, const RowSink& sink, QString* error)
{
    if (!m_handle || index < 0 || index >= static_cast<int>(m_sheets.size())) {
        *error = QStringLiteral("La hoja pedida no existe en el libro %1.").arg(QFileInfo(m_path).fileName());
        return false;
    }
    if (freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index)) != FREEXL_OK) {
        *error = QStringLiteral("No se puede leer la hoja %1.").arg(m_sheets[index].name);
        return false;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK) {
        *error = QStringLiteral("No se pueden leer las dimensiones de la hoja %1.").arg(m_sheets[index].name);
        return false;
    }
    std::vector<QVariant> cells;
    for (unsigned int r = 0; r < rows; ++r) {
        cells.assign(columns, QVariant());
        bool any = false;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(m_handle, r, c, &value) != FREEXL_OK)
                continue;
            QVariant v;
            switch (value.type) {
            case FREEXL_CELL_INT:
                v = static_cast<qint64>(value.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE: {
                const double d = value.value.double_value;
                if (d == std::floor(d) && std::fabs(d) < 9.0e15)
                    v = static_cast<qint64>(d);
                else
                    v = d;
                break;
            }
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                if (value.value.text_value) {
                    const QString text = QString::fromUtf8(value.value.text_value);
                    if (text.size() > m_limits.maxCellBytes) {
                        *error =
                            QStringLiteral("La celda de la fila %1 de la hoja %2 supera el tamano maximo.")
                                .arg(r + 1)
                                .arg(m_sheets[index].name);
                        return false;
                    }
                    if (!text.isEmpty())
                        v = text;
                }
                break;
            case FREEXL_CELL_DATE:
                v = QDate::fromString(QString::fromLatin1(value.value.text_value), Qt::ISODate);
                break;
            case FREEXL_CELL_DATETIME:
                v = QDateTime::fromString(QString::fromLatin1(value.value.text_value),
                                          QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                break;
            case FREEXL_CELL_TIME:
                v = QString::fromLatin1(value.value.text_value);
                break;
            default:
                break;
            }
            if (!v.isNull()) {
                cells[c] = std::move(v);
                any = true;
            }
        }
        if (m_progress && r % 4096 == 0)
            m_progress(r, rows);
        if (any && !sink(static_cast<int>(r + 1), cells))
            return true;
    }
    return true;
}

} // namespace corvina::sources

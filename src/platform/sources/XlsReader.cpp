#include "platform/sources/XlsReader.h"

#include "platform/sources/SourceText.h"
#include "platform/sources/XlsReplyFormat.h"
#include "platform/system/Files.h"
#include "platform/system/ProcessRunner.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <utility>

namespace corvina::sources {

namespace {

// The reader process keeps the workbook stream, its shared texts and 16 bytes for each cell until
// it writes them, and starts with its own code and libraries: its memory is these times the
// workbook's records and this much besides. (A cell takes 6 bytes of the stream at the least.)
constexpr std::int64_t kReaderBytesPerStreamByte = 16;
constexpr std::int64_t kReaderBaseBytes = std::int64_t(64) * 1024 * 1024;
// An answer holds at most 15 bytes a cell and each text once, in UTF-8: a few times the stream.
constexpr std::int64_t kAnswerBytesPerStreamByte = 8;
constexpr std::int64_t kAnswerBaseBytes = std::int64_t(16) * 1024 * 1024;
// No Excel 97-2003 workbook comes near this.
constexpr qint64 kMaxWorkbookFileBytes = qint64(1) << 30;

// A temporary file that goes when this goes.
class TemporaryFile {
public:
    explicit TemporaryFile(const QString& extension)
        : m_path(Files::createTempFile(QStringLiteral("corvina-xls-"), extension, &m_error))
    {
    }
    ~TemporaryFile()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const QString& path() const { return m_path; }
    const QString& error() const { return m_error; }

private:
    QString m_error;
    QString m_path;
};

} // namespace

XlsReader::XlsReader(QString path) : m_path(std::move(path)) {}

XlsReader::~XlsReader() = default;

QString XlsReader::refusal(const QString& clause) const
{
    return QStringLiteral("No se puede leer la planilla %1: %2.").arg(QFileInfo(m_path).fileName(), clause);
}

bool XlsReader::open(QString* error)
{
    const QString name = QFileInfo(m_path).fileName();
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
    QByteArray bytes;
    if (!readBytes(&bytes, error))
        return false;
    WorkbookDeclarations declared;
    if (!check(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(), &declared, error))
        return false;
    m_sheets.clear();
    for (const SheetVisibility& s : declared.sheets)
        m_sheets.push_back(SheetInfo{s.name, s.visibility != 0});
    return true;
}

bool XlsReader::check(const unsigned char* data, std::int64_t size, WorkbookDeclarations* declared,
                      QString* error) const
{
    *declared = readWorkbookDeclarations(data, size);
    if (declared->password) {
        *error = refusal(QStringLiteral("esta protegida con contrasena. Abrala con Excel, quitele la "
                                        "contrasena y guardela de nuevo"));
        return false;
    }
    if (!declared->damage.isEmpty()) {
        *error = refusal(QStringLiteral("el archivo esta danado (%1)").arg(declared->damage));
        return false;
    }
    std::int64_t cells = 0;
    for (std::size_t i = 0; i < declared->areas.size(); ++i) {
        const WorkbookDeclarations::Area& area = declared->areas[i];
        const std::int64_t areaCells = area.rows * area.columns;
        cells += areaCells;
        if (areaCells <= m_limits.maxTableCells && cells <= m_limits.maxSourceCells)
            continue;
        *error =
            refusal(areaCells > m_limits.maxTableCells
                        ? QStringLiteral(
                              "la hoja %1 ocupa %2 filas por %3 columnas, mas de las %4 celdas que se pueden "
                              "cargar de una hoja")
                              .arg(declared->sheets[i].name)
                              .arg(area.rows)
                              .arg(area.columns)
                              .arg(m_limits.maxTableCells)
                        : QStringLiteral(
                              "la hoja %1 ocupa %2 filas por %3 columnas y con las hojas anteriores el libro "
                              "ocupa %4 celdas, mas de las %5 que se pueden cargar de un origen")
                              .arg(declared->sheets[i].name)
                              .arg(area.rows)
                              .arg(area.columns)
                              .arg(cells)
                              .arg(m_limits.maxSourceCells));
        return false;
    }
    return true;
}

bool XlsReader::readBytes(QByteArray* bytes, QString* error) const
{
    // Read, not mapped: a file cut short while it is read would kill the program.
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = unreadableFileMessage(m_path);
        return false;
    }
    if (file.size() > kMaxWorkbookFileBytes) {
        *error = refusal(QStringLiteral("el archivo pasa de %1 MB, mas de lo que puede ser un libro de Excel "
                                        "97-2003")
                             .arg(kMaxWorkbookFileBytes / (1024 * 1024)));
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = unreadableFileMessage(m_path);
        return false;
    }
    return true;
}

std::vector<SheetInfo> XlsReader::sheets() const
{
    return m_sheets;
}

bool XlsReader::readWorkbook(QString* error)
{
    // A workbook the reader process could not read is not read again (one whose read was stopped is).
    if (!m_read && m_failure.isEmpty() && !runReader(&m_failure) && m_failure.isEmpty())
        m_failure = refusal(QStringLiteral("el lector de planillas Excel 97-2003 no pudo leerla"));
    if (m_read)
        return true;
    *error = m_failure;
    if (std::exchange(m_readStopped, false))
        m_failure.clear();
    return false;
}

bool XlsReader::runReader(QString* error)
{
    const QString program = xlsReaderProgram();
    if (!QFileInfo(program).isExecutable()) {
        *error = refusal(QStringLiteral("no se encuentra el lector de planillas Excel 97-2003 (%1); "
                                        "reinstale el programa")
                             .arg(QDir::toNativeSeparators(program)));
        return false;
    }
    // The reader reads a private copy of the workbook stream: exactly the records checked here.
    const TemporaryFile copy(QStringLiteral(".xls"));
    const TemporaryFile answer(QStringLiteral(".respuesta"));
    for (const TemporaryFile* f : {&copy, &answer}) {
        if (f->path().isEmpty()) {
            *error = refusal(QStringLiteral("no se pudo crear un archivo temporal: %1").arg(f->error()));
            return false;
        }
    }
    QByteArray bytes;
    if (!readBytes(&bytes, error))
        return false;
    WorkbookDeclarations declared;
    if (!check(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(), &declared, error))
        return false;
    bool same = declared.sheets.size() == m_sheets.size();
    for (std::size_t i = 0; same && i < m_sheets.size(); ++i)
        same = declared.sheets[i].name == m_sheets[i].name;
    if (!same) {
        *error = refusal(QStringLiteral("el archivo cambio desde que se abrio; vuelva a abrirlo"));
        return false;
    }
    const std::int64_t streamBytes = declared.stream.size();
    {
        QFile workbook(copy.path());
        if (!workbook.open(QIODevice::WriteOnly) ||
            workbook.write(declared.stream) != declared.stream.size() || !workbook.flush()) {
            *error = refusal(QStringLiteral("no se pudo escribir su copia temporal"));
            return false;
        }
    }
    // (Their memory is not held while the reader process runs.)
    declared.stream = QByteArray();
    bytes = QByteArray();

    const std::int64_t memory = kReaderBaseBytes + kReaderBytesPerStreamByte * streamBytes;
    const std::int64_t answerBytes = kAnswerBaseBytes + kAnswerBytesPerStreamByte * streamBytes;
    ProcessOptions options;
    options.program = program;
    options.arguments = {copy.path(), answer.path(), QString::number(memory), QString::number(answerBytes)};
    options.timeLimitMs = static_cast<int>(std::clamp<std::int64_t>(m_limits.workbookReadMs, 1, INT_MAX));
    options.captureOutput = true; // (whatever it says goes nowhere: its status and answer say it all)
    // The wait lets the caller's window in, through the progress, whose false stops the reader.
    const ProcessResult run =
        m_progress ? runProcess(options, [this] { return !m_progress(0, 0); }) : runProcess(options);
    if (run.cancelled) {
        m_readStopped = true;
        *error = refusal(QStringLiteral("se dejo de leer a pedido del usuario"));
        return false;
    }
    if (!run.started) {
        *error = refusal(
            QStringLiteral("no se pudo iniciar el lector de planillas Excel 97-2003: %1").arg(run.error));
        return false;
    }
    if (run.timedOut) {
        const std::int64_t seconds = (m_limits.workbookReadMs + 999) / 1000;
        *error = refusal(
            QStringLiteral("el lector de planillas Excel 97-2003 no termino de leerla en %1 segundo%2 "
                           "y se detuvo: el archivo es demasiado lento de leer o esta danado")
                .arg(seconds)
                .arg(seconds == 1 ? QString() : QStringLiteral("s")));
        return false;
    }
    switch (run.exitCode) {
    case xlsreply::kExitRead:
    case xlsreply::kExitRefused:
        break;
    case xlsreply::kExitOutOfMemory:
        *error =
            refusal(QStringLiteral("es demasiado grande: el lector de planillas Excel 97-2003 necesita mas "
                                   "de los %1 MB de memoria que puede usar para ella")
                        .arg(memory / (1024 * 1024)));
        return false;
    case xlsreply::kExitAnswerTooLarge:
        *error =
            refusal(QStringLiteral("es demasiado grande: sus celdas pasan de los %1 MB que se pueden leer "
                                   "de ella")
                        .arg(answerBytes / (1024 * 1024)));
        return false;
    case -1:
        *error = refusal(QStringLiteral("el archivo esta danado: el lector de planillas Excel 97-2003 se "
                                        "detuvo al leerlo"));
        return false;
    default:
        *error = refusal(QStringLiteral("el lector de planillas Excel 97-2003 termino sin leerla (codigo %1)")
                             .arg(run.exitCode));
        return false;
    }
    // The answer stays mapped while the sheets are read; its file goes at once.
    auto file = std::make_unique<QFile>(answer.path());
    const uchar* mapped = nullptr;
    if (file->open(QIODevice::ReadOnly) && file->size() > 0)
        mapped = file->map(0, file->size());
    QString fault = QStringLiteral("no hay respuesta");
    const bool parsed =
        mapped && m_reply.parse(QByteArrayView(reinterpret_cast<const char*>(mapped), file->size()),
                                m_limits.maxCellBytes, &fault);
    if (!parsed) {
        *error =
            refusal(QStringLiteral("el archivo esta danado: el lector de planillas Excel 97-2003 dio una "
                                   "respuesta que no se puede usar (%1)")
                        .arg(fault));
        return false;
    }
    if (m_reply.refused()) {
        *error =
            refusal(m_reply.refusalCode() == xlsreply::kRecordFault
                        ? QStringLiteral("el archivo esta danado: tiene registros que el lector de planillas "
                                         "Excel 97-2003 no puede leer")
                        : QStringLiteral("el archivo esta danado o no es un libro de Excel 97-2003 que el "
                                         "lector pueda leer (codigo %1)")
                              .arg(m_reply.refusalCode()));
        return false;
    }
    // What the reader read is what the check found: the same sheets, each within the cells the
    // check found (its empty texts and results are no cells).
    bool matches = m_reply.sheets().size() == declared.areas.size();
    for (std::size_t i = 0; matches && i < declared.areas.size(); ++i)
        matches = m_reply.sheets()[i].rows <= declared.areas[i].rows &&
                  m_reply.sheets()[i].columns <= declared.areas[i].columns;
    if (!matches) {
        *error =
            refusal(QStringLiteral("el archivo esta danado: el lector de planillas Excel 97-2003 leyo en "
                                   "el otras hojas que las que el libro declara"));
        return false;
    }
    m_answerFile = std::move(file);
    m_read = true;
    return true;
}

bool XlsReader::readSheet(int index, const RowSink& sink, QString* error)
{
    if (index < 0 || index >= static_cast<int>(m_sheets.size())) {
        *error = QStringLiteral("La hoja pedida no existe en el libro %1.").arg(QFileInfo(m_path).fileName());
        return false;
    }
    if (!readWorkbook(error))
        return false;
    m_reply.readSheet(index, sink, m_progress);
    return true;
}

} // namespace corvina::sources

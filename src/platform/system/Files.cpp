/*
 * File helpers: private temporary files, time stamps, text in UTF-8 or Windows-1252, and lookup of
 * names whatever their case. createTempFile() gets its folder from tempFolder(), which checks the
 * folder again at each call and makes another when the check fails. readText() guesses the
 * encoding from the bytes, while the writing functions are told which one to use. Both directions
 * of the Windows-1252 conversion share kHighTable, so a change to the table affects reading and
 * writing alike.
 */
#include "platform/system/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvina {
namespace Files {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F. The five bytes it leaves undefined map
// to the C1 control of the same number, as Windows itself converts them.
constexpr char16_t kHighTable[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A folder we may keep private files in: a real folder (not a link), ours, mode 0700.
bool isPrivateFolder(const QByteArray& path)
{
    // lstat() and not stat(): a link must be seen as a link, so that S_ISDIR rejects it even when
    // it points to a folder.
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // A folder of ours with other permissions is put right instead of refused; it counts as
    // private only if chmod() succeeds.
    if ((st.st_mode & 0777) != 0700)
        return ::chmod(path.constData(), 0700) == 0;
    return true;
}

QString makePrivateFolder()
{
    const QString base = QDir::tempPath();
    const QByteArray preferred =
        QFile::encodeName(base + QStringLiteral("/corvina-") + QString::number(::geteuid()));
    // An existing folder is the usual case from the second run of the same user on, so EEXIST goes
    // on to the ownership check rather than failing.
    if (::mkdir(preferred.constData(), 0700) == 0 || errno == EEXIST) {
        if (isPrivateFolder(preferred))
            return QFile::decodeName(preferred);
    }
    // The usual name is taken by something that is not ours: a fresh folder of our own.
    QByteArray pattern =
        QFile::encodeName(base + QStringLiteral("/corvina-") + QString::number(::geteuid())) + "-XXXXXX";
    // mkdtemp() replaces the X's in place, so afterwards pattern holds the real name. It creates
    // the folder with mode 0700.
    if (::mkdtemp(pattern.data()) != nullptr)
        return QFile::decodeName(pattern);
    return QString();
}

QString randomName(int length)
{
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    s.reserve(length);
    // sizeof counts the terminating zero of kChars; less one, bounded() gets 36 and returns 0 to
    // 35, never the terminator.
    for (int i = 0; i < length; ++i)
        s += QLatin1Char(kChars[QRandomGenerator::system()->bounded(int(sizeof kChars - 1))]);
    return s;
}

QByteArray encode(const QString& text, Encoding e)
{
    return e == Encoding::Windows1252 ? toWindows1252(text) : text.toUtf8();
}

QDateTime toSecond(QDateTime t)
{
    if (!t.isValid())
        return t;
    // Cuts, does not round: 12:00:05.730 becomes 12:00:05.000.
    return t.addMSecs(-(t.time().msec()));
}

} // namespace

bool exists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString tempFolder()
{
    static QString folder;
    // The remembered folder may disappear or change while a long run goes on, so it is tested
    // before each use. An empty result means that no folder could be made, and the next call tries
    // again.
    if (folder.isEmpty() || !isPrivateFolder(QFile::encodeName(folder)))
        folder = makePrivateFolder();
    return folder;
}

QString createTempFile(const QString& prefix, const QString& extension, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return QString();
    };
    // A slash would let the name lead out of the private folder.
    if (prefix.contains(QLatin1Char('/')) || extension.contains(QLatin1Char('/')))
        return fail(QStringLiteral("Nombre de archivo temporal no válido: «%1»").arg(prefix + extension));
    const QString folder = tempFolder();
    if (folder.isEmpty())
        return fail(QStringLiteral("No se pudo crear la carpeta temporal: %1").arg(errnoText()));
    // "txt" and ".txt" both end up as ".txt"; an empty extension adds no dot.
    QString suffix = extension;
    if (!suffix.isEmpty() && !suffix.startsWith(QLatin1Char('.')))
        suffix.prepend(QLatin1Char('.'));

    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = folder + QLatin1Char('/') + prefix + randomName(10) + suffix;
        // O_EXCL makes the name check and the creation one step, so an existing file is never
        // opened. The caller receives the path of an empty, closed file that only this user can
        // read, and nothing here deletes it.
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            if (error)
                error->clear();
            return path;
        }
        // Only a name already taken is worth another try; errors such as a full disk would come
        // back each time.
        if (errno != EEXIST)
            return fail(
                QStringLiteral("No se pudo crear el archivo temporal «%1»: %2").arg(path, errnoText()));
    }
    return fail(QStringLiteral("No se pudo crear un archivo temporal con nombre único en «%1»").arg(folder));
}

FileTimes times(const QString& path)
{
    FileTimes t;
    QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return t;
    // birthTime() reads statx's birth time where the file system keeps one; else invalid.
    t.created = toSecond(info.birthTime());
    t.modified = toSecond(info.lastModified());
    t.accessed = toSecond(info.lastRead());
    return t;
}

QString readText(const QString& path, bool* ok)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return QString();
    }
    QByteArray bytes = file.readAll();
    // Reports the reading only, not the decoding. After an error part-way, the text read so far is
    // still returned, with *ok false.
    if (ok)
        *ok = file.error() == QFileDevice::NoError;
    // A UTF-8 mark settles the encoding, and its three bytes are not part of the text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    // Stateless, so that a sequence cut off at the end counts as an error instead of waiting for
    // more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() does its work when converted to QString, so hasError() means something only after
    // this line. Text in Windows-1252 with accents is rarely valid UTF-8: the byte E9 followed by
    // a plain letter is an error, which leads to the fallback.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromWindows1252(bytes);
}

bool writeText(const QString& path, const QString& text, Encoding e)
{
    // Written beside and renamed over: a failure never leaves a half-written file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = encode(text, e);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool appendLine(const QString& path, const QString& line, Encoding e)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = encode(line, e) + '\n';
    // A short write does not skip the flush, and the result is true only when both succeed.
    const bool written = file.write(bytes) == bytes.size();
    return file.flush() && written;
}

QString findCaseInsensitive(const QString& folder, const QString& name)
{
    if (name.isEmpty())
        return QString();
    QString current = folder.isEmpty() ? QStringLiteral(".") : folder;
    if (current.size() > 1 && current.endsWith(QLatin1Char('/')))
        current.chop(1);
    // Each part of a relative name ("python/python3") is matched on its own.
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QString exact = current + QLatin1Char('/') + part;
        // An exact name wins over one that differs in case, and spares listing the folder.
        if (QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        // Sorted, so that with both "Base" and "BASE" present the choice does not depend on the
        // order the file system lists them in. Hidden entries are included because names starting
        // with a dot may be asked for too.
        const QStringList entries = QDir(current).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        QString found;
        for (const QString& entry : entries) {
            if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                found = entry;
                break;
            }
        }
        // One part without a match ends the search: a partial path is never returned.
        if (found.isEmpty())
            return QString();
        current += QLatin1Char('/') + found;
    }
    return current;
}

QString fromWindows1252(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Byte 0x80 takes entry 0, which is U+20AC; bytes outside 0x80..0x9F, such as 0xE9, keep
        // their number as the code point. No byte is rejected, so this conversion cannot fail.
        if (b >= 0x80 && b <= 0x9F)
            text += QChar(kHighTable[b - 0x80]);
        else
            text += QChar(char16_t(b));
    }
    return text;
}

QByteArray toWindows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // A surrogate pair is one character and gives one '?', not two. A lone surrogate falls
        // through to the table search and gives '?' as well.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i; // outside the Basic Multilingual Plane: nothing in Windows-1252
            out += '?';
            continue;
        }
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += char(u);
            continue;
        }
        char mapped = '?';
        // The reverse lookup: U+2122 is found at k = 25, giving byte 0x99. The undefined bytes are
        // in the table under their own numbers, so any bytes read with fromWindows1252() are
        // written back unchanged.
        for (int k = 0; k < 32; ++k) {
            if (kHighTable[k] == u) {
                mapped = char(0x80 + k);
                break;
            }
        }
        out += mapped;
    }
    return out;
}

} // namespace Files
} // namespace corvina

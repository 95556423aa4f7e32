#pragma once
// File helpers shared by the whole program: existence, per-user temp files, times, text files
// in UTF-8 or Windows-1252, and finding a name without regard to case.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace corvina {
namespace Files {

bool exists(const QString& path);

// Per-user temp folder, created with mode 0700.
QString tempFolder();

// A new empty file in tempFolder(), created exclusively (never an existing file) with mode
// 0600 and a unique name "<prefix><random><extension>". Returns the path; an empty text and
// `error` filled on failure.
QString createTempFile(const QString& prefix, const QString& extension, QString* error = nullptr);

struct FileTimes {
    QDateTime created, modified, accessed;
};
// Invalid QDateTime for any time that cannot be read.
FileTimes times(const QString& path);

// The whole file as text: UTF-8 when it is valid UTF-8, else Windows-1252. A leading BOM is
// dropped.
QString readText(const QString& path, bool* ok = nullptr);

enum class Encoding { Utf8, Windows1252 };
bool writeText(const QString& path, const QString& text, Encoding e = Encoding::Utf8);
// Appends `line` and a "\n", creating the file when needed.
bool appendLine(const QString& path, const QString& line, Encoding e = Encoding::Utf8);

// The path of the entry of `folder` whose name equals `name` without regard to case (an exact
// match preferred); empty when there is none.
QString findCaseInsensitive(const QString& folder, const QString& name);

QString fromWindows1252(const QByteArray& bytes);
// Characters Windows-1252 cannot hold become "?".
QByteArray toWindows1252(const QString& text);

} // namespace Files
} // namespace corvina

#pragma once
// Reading the program's INI files (Windows-style: "[section]" then "key=value" lines). Sections
// and keys are matched without regard to case; the file may be UTF-8 or Windows-1252.

#include <QString>
#include <QStringList>

namespace corvina {

class IniFile {
public:
    // The value of `key` in `section`, trimmed; `defaultValue` when the file, the section or
    // the key is missing.
    static QString read(const QString& path, const QString& section, const QString& key,
                        const QString& defaultValue = QString());
    // Section names in file order, as written.
    static QStringList sections(const QString& path);
};

} // namespace corvina

#pragma once
// Another .xls reader process for the length of a test: a shell script, in a folder of its own, that
// stands for corvina-xls-reader (one that crashes, sleeps or answers badly, or hands the reading to
// the real one). Every reading it is given is counted.

#include "platform/sources/XlsReaderProgram.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace corvina::test {

class XlsReaderStandIn {
public:
    // The script's body (/bin/sh): "$1" is the workbook, "$2" the answer file, "$3" and "$4" the
    // memory and answer limits, as the program gives them.
    explicit XlsReaderStandIn(const QByteArray& body) : m_before(sources::xlsReaderProgram())
    {
        const QString program = m_folder.filePath(QStringLiteral("lector"));
        QFile f(program);
        if (f.open(QIODevice::WriteOnly))
            f.write("#!/bin/sh\necho x >> '" + readingsFile().toUtf8() + "'\n" + body + "\n");
        f.close();
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        sources::setXlsReaderProgram(program);
    }
    ~XlsReaderStandIn() { sources::setXlsReaderProgram(m_before); }
    XlsReaderStandIn(const XlsReaderStandIn&) = delete;
    XlsReaderStandIn& operator=(const XlsReaderStandIn&) = delete;

    // The real reader of the build, every reading counted.
    static QByteArray real() { return "exec '" + sources::xlsReaderProgram().toUtf8() + "' \"$@\""; }

    // The readings it was given so far.
    int readings() const
    {
        QFile f(readingsFile());
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('x')) : 0;
    }
    QString folder() const { return m_folder.path(); }

private:
    QString readingsFile() const { return m_folder.filePath(QStringLiteral("lecturas")); }

    QTemporaryDir m_folder;
    QString m_before;
};

} // namespace corvina::test

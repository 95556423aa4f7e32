#pragma once
// Fuzz inputs written to a file, for the readers that open a path; in a per-process folder.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <unistd.h>

#include "platform/sources/SourceTypes.h"
#include "platform/sources/XlsReaderProgram.h"

namespace corvina::sources::fuzz {

inline QString writeInput(const uint8_t* data, size_t size, const QString& name)
{
    static const QString folder = [] {
        const QString dir = QDir::tempPath() + QStringLiteral("/corvina-fuzz-%1").arg(getpid());
        QDir().mkpath(dir);
        return dir;
    }();
    const QString path = folder + u'/' + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    return path;
}

// Limits small enough that a fuzz run stays fast; the checks are the same.
inline ReadLimits fuzzLimits()
{
    ReadLimits limits;
    limits.maxCellBytes = 64 * 1024;
    limits.maxPartBytes = 8 * 1024 * 1024;
    limits.compressedRatioFloor = 1024 * 1024;
    limits.maxMemoTotalBytes = 8 * 1024 * 1024;
    limits.maxSharedStringsBytes = 16 * 1024 * 1024;
    limits.maxTableCells = 4 * 1024 * 1024;
    limits.maxSourceCells = 8 * 1024 * 1024;
    limits.maxSourceMemoryBytes = 256 * 1024 * 1024;
    limits.maxRecordBytes = 256 * 1024;
    return limits;
}

inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
#ifdef CORVINA_XLS_READER
    setXlsReaderProgram(QStringLiteral(CORVINA_XLS_READER));
#endif
}

} // namespace corvina::sources::fuzz

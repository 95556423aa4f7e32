/*
 * Keeps one path for the whole process and, while that path is empty, works out the default beside
 * the running program on each call.
 */
#include "platform/sources/XlsReaderProgram.h"

#include "platform/system/AppInfo.h"

#include <QDir>

namespace corvina::sources {

namespace {

QString& programSet()
{
    static QString program;
    return program;
}

} // namespace

QString xlsReaderProgram()
{
    if (!programSet().isEmpty())
        return programSet();
    return QDir(AppInfo::executableFolder()).filePath(QStringLiteral("corvina-xls-reader"));
}

void setXlsReaderProgram(const QString& path)
{
    programSet() = path;
}

} // namespace corvina::sources

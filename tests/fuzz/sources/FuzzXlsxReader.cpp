// libFuzzer target: a workbook (.xlsx) read through the source database.
#include "FuzzInput.h"
#include "platform/sources/SourceDatabase.h"

using namespace corvina::sources;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    const QString path = fuzz::writeInput(data, size, QStringLiteral("entrada.xlsx"));
    SourceDatabase db;
    db.setLimits(fuzz::fuzzLimits());
    if (!db.openFile(path))
        return 0;
    for (const QString& table : db.tables()) {
        SourceResult r;
        // The table name is const here, so a copy loses its apostrophes before it goes between
        // brackets.
        db.query(QStringLiteral("SELECT * FROM [%1]").arg(QString(table).remove(u'\'')), &r);
        // The range follows the name with no separator: a table called Hoja1$ would be asked for
        // as [Hoja1$A1:C5].
        db.query(QStringLiteral("SELECT * FROM [%1A1:C5]").arg(QString(table).remove(u'\'')), &r);
    }
    return 0;
}

// libFuzzer target: a supplier's SQLite file, opened read-only, every table read.
#include "FuzzInput.h"
#include "platform/sources/SourceDatabase.h"

using namespace corvina::sources;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    const QString path = fuzz::writeInput(data, size, QStringLiteral("entrada.db"));
    SourceDatabase db;
    if (!db.openFile(path))
        return 0;
    const QStringList tables = db.tables();
    // A file can declare any number of tables, so only the first eight are read; this bounds the
    // queries one input can cost, while a file with fewer tables is read whole.
    for (qsizetype i = 0; i < tables.size() && i < 8; ++i) {
        SourceResult r;
        db.query(QStringLiteral("SELECT * FROM [%1]").arg(tables[i]), &r);
    }
    return 0;
}

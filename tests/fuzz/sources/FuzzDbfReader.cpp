// libFuzzer target: a dBase table (.dbf) read through the source database.
#include "FuzzInput.h"
#include "platform/sources/SourceDatabase.h"

using namespace corvina::sources;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    const QString path = fuzz::writeInput(data, size, QStringLiteral("entrada.dbf"));
    SourceDatabase db;
    db.setLimits(fuzz::fuzzLimits());
    if (db.openFile(path)) {
        SourceResult r;
        db.query(QStringLiteral("SELECT * FROM entrada"), &r);
    }
    return 0;
}

// libFuzzer target: a dBase table (.dbf) read through the source database. An input holding the
// marker line "--FPT--" is a table and, after the marker, its memo file.
#include "FuzzInput.h"
#include "platform/sources/SourceDatabase.h"

#include <QFile>

using namespace corvina::sources;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    const QByteArrayView input(data, qsizetype(size));
    static constexpr QByteArrayView kMarker("\n--FPT--\n");
    const qsizetype marker = input.indexOf(kMarker);
    const QByteArrayView table = marker < 0 ? input : input.first(marker);
    const QString path = fuzz::writeInput(reinterpret_cast<const uint8_t*>(table.data()),
                                          size_t(table.size()), QStringLiteral("entrada.dbf"));
    const QString memo = path.chopped(3) + QStringLiteral("fpt");
    if (marker < 0) {
        QFile::remove(memo);
    } else {
        const QByteArrayView rest = input.sliced(marker + kMarker.size());
        fuzz::writeInput(reinterpret_cast<const uint8_t*>(rest.data()), size_t(rest.size()),
                         QStringLiteral("entrada.fpt"));
    }
    SourceDatabase db;
    db.setLimits(fuzz::fuzzLimits());
    if (db.openFile(path)) {
        SourceResult r;
        db.query(QStringLiteral("SELECT * FROM entrada"), &r);
    }
    return 0;
}

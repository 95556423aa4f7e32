// libFuzzer target: delimited text, through the splitter, the number reader and the source
// database.
#include "FuzzInput.h"
#include "platform/sources/DelimitedTextReader.h"
#include "platform/sources/SourceDatabase.h"
#include "platform/sources/SourceText.h"

using namespace corvina::sources;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    const auto* chars = reinterpret_cast<const char*>(data);
    const QString text = isValidUtf8(chars, static_cast<qsizetype>(size))
                             ? QString::fromUtf8(chars, static_cast<qsizetype>(size))
                             : decodeWindows1252(chars, static_cast<qsizetype>(size));
    QString error;
    parseDelimited(
        text, sniffSeparator(text), 4096,
        [](const QStringList& fields, const std::vector<bool>& quoted, int) {
            for (const QString& f : fields)
                parseTextNumber(f, true);
            return fields.size() == static_cast<qsizetype>(quoted.size());
        },
        &error);
    const QString path = fuzz::writeInput(data, size, QStringLiteral("entrada.csv"));
    SourceDatabase db;
    db.setLimits(fuzz::fuzzLimits());
    if (db.openFile(path)) {
        SourceResult r;
        db.query(QStringLiteral("SELECT * FROM [entrada.csv]"), &r);
    }
    return 0;
}

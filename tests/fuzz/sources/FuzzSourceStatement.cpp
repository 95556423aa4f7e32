// libFuzzer target: the list statement rewriter on arbitrary text.
#include "platform/sources/SourceStatementRewriter.h"

using namespace corvina::sources;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const RewrittenStatement r =
        rewriteSourceStatement(text, [](const QString& name, QString* table, QString*) {
            *table = name;
            return true;
        });
    if (r.ok == r.sql.isEmpty() && r.ok)
        __builtin_trap(); // a rewrite that succeeds always gives text
    if (r.ok && r.sql.size() > 32 * text.size() + 64)
        __builtin_trap(); // the rewrite stays within a small multiple of the statement
    // With every column known (typed, in a ";" file's form), it succeeds where the rewrite without them does.
    const RewrittenStatement known = rewriteSourceStatement(
        text,
        [](const QString& name, QString* table, QString*) {
            *table = name;
            return true;
        },
        [](const QString& table, const QString& column) -> std::optional<SourceColumn> {
            return SourceColumn{table, column, QLatin1Char(','), QLatin1Char(','), false, QLatin1Char(',')};
        },
        [](const SourceColumn& column) {
            return ColumnNumbers{column.column.size() % 2 == 0, column.column.size() % 3 != 0};
        });
    if (known.ok != r.ok || (known.ok && known.sql.isEmpty()))
        __builtin_trap();
    for (const StatementCore& core : known.cores) {
        if (core.begin > core.columnsEnd || core.columnsEnd > core.end || core.end > known.sql.size())
            __builtin_trap(); // the SELECTs' places lie within the text
    }
    return 0;
}

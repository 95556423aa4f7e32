// Statements run on a loaded source: one nested deeper than SQLite can parse once rewritten is
// refused in Spanish, naming its depth, before anything runs; Val reads as the drivers read.

#include "platform/sources/SourceDatabase.h"
#include "platform/sources/SourceText.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvina::sources;

namespace {

QString nestedIIf(int depth)
{
    QString expression = QStringLiteral("[PRECIO]");
    for (int k = 0; k < depth; ++k)
        expression = QStringLiteral("IIf([PRECIO] > %1, %2, [PRECIO] * 2)").arg(k).arg(expression);
    return QStringLiteral("Select [CODIGO], %1 as P from [lista.csv]").arg(expression);
}

TEST(SourceStatementRun, ANestingSQLiteCannotParseIsRefusedInSpanishNamingItsDepth)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("lista.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("CODIGO;PRECIO\r\nA1;1.234,50\r\nA2;consultar\r\n");
    file.close();
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(file.fileName())) << db.lastError().toStdString();
    // Find the deepest nesting that runs: below it every depth runs, past it each is refused.
    int deepest = 0;
    for (int depth = 1; depth <= 40; ++depth) {
        SourceResult r;
        if (db.query(nestedIIf(depth), &r)) {
            EXPECT_EQ(deepest, depth - 1) << "depth " << depth << " ran after a shallower one was refused";
            deepest = depth;
            ASSERT_EQ(r.rows.size(), 2u);
            continue;
        }
        const QString error = db.lastError();
        EXPECT_TRUE(error.startsWith(QStringLiteral("La sentencia de la lista no se puede ejecutar")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("anida %1 niveles").arg(depth))) << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1String("parser stack overflow"))) << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1String("Expression tree"))) << error.toStdString();
    }
    // Sixteen IIf one inside another run, as they did before.
    EXPECT_GE(deepest, 16);
    EXPECT_LT(deepest, 40);
}

// Val reads the number a text begins with, as the file drivers' Val does; a text that begins with
// none, or whose number goes on with a comma decimal, holds none for it.
TEST(SourceStatementRun, ValReadsTheNumberATextBeginsWith)
{
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"21%", 21},
        {"12.5abc", 12.5},
        {"3e2", 300},
        {"  -4.5 kg", -4.5},
        {"3e", 3},
        {".5", 0.5},
        {"7,", 7},
        {"abc", std::nullopt},
        {"12,5", std::nullopt},
        {"1.234,50", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(leadingNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

} // namespace

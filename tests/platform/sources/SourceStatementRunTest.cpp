// Statements run on a loaded source: one nested deeper than SQLite can parse once rewritten is
// refused in Spanish, naming its depth, before anything runs; Val reads as the drivers read.

#include "platform/sources/SourceDatabase.h"
#include "platform/sources/SourceText.h"

#include "support/ExportarCaso.h"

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
        corvina::test::exportarSentencia(file.fileName(), nestedIIf(depth));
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

namespace {

// A choice's branches run wherever a choice may stand: in an aggregate, around one, in HAVING, in a
// SELECT of one value, in a SELECT in FROM, in a UNION; each gives the values meant, and a cell
// that holds no number only where the branch taken computes with it.
TEST(SourceStatementRun, ChoicesRunWhereverTheyStand)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("lista.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("CODIGO;TIPO;PRECIO\r\nG1;A;10\r\nG1;B;consultar\r\nG2;A;n/d\r\nG2;B;4\r\n");
    file.close();
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(file.fileName())) << db.lastError().toStdString();
    const struct {
        const char* statement;
        const char* rows;
    } cases[] = {
        {"select [CODIGO], Sum(IIf([TIPO] = 'A', [PRECIO], 0)) from [lista.csv] group by [CODIGO]",
         "G1|10;G2|n/d"},
        {"select [CODIGO], IIf(Count(*) > 1, Sum([PRECIO]), 0) from [lista.csv] group by [CODIGO]",
         "G1|consultar;G2|n/d"},
        {"select [CODIGO], Max(CASE WHEN [TIPO] = 'B' THEN [PRECIO] * 2 END) from [lista.csv] group by "
         "[CODIGO] "
         "having Sum(IIf([TIPO] = 'B', [PRECIO], 0)) > 1",
         "G2|8"},
        {"select [CODIGO], (select Max(IIf([TIPO] = 'B', [PRECIO] * 1, 0)) from [lista.csv]) from "
         "[lista.csv] "
         "where [TIPO] = 'A'",
         "G1|consultar;G2|consultar"},
        {"select C, IIf(T = 'A', P * 2, P * 3) from (select [CODIGO] as C, [TIPO] as T, IIf([TIPO] = 'A', "
         "[PRECIO], 1) as P from [lista.csv])",
         "G1|20;G1|3;G2|n/d;G2|3"},
        {"select [CODIGO], IIf([TIPO] = 'A', [PRECIO] * 2, 0) from [lista.csv] where [TIPO] = 'A' union all "
         "select [CODIGO], IIf([TIPO] = 'B', [PRECIO] * 3, 0) from [lista.csv] where [TIPO] = 'B'",
         "G1|20;G2|n/d;G1|consultar;G2|12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        corvina::test::exportarSentencia(file.fileName(), QString::fromUtf8(c.statement));
        SourceResult r;
        ASSERT_TRUE(db.query(QString::fromUtf8(c.statement), &r)) << db.lastError().toStdString();
        // (A value the run rejects its row for shows the cell that holds no number.)
        QStringList rows;
        for (const auto& row : r.rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            rows << cells.join(u'|');
        }
        EXPECT_EQ(rows.join(u';'), QString::fromUtf8(c.rows));
    }
}

} // namespace

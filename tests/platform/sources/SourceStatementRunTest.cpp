// Statements run on a loaded source: one nested deeper than SQLite can parse once rewritten is
// refused in Spanish, naming its depth, before anything runs; Val reads as the drivers read.

#include "platform/sources/SourceDatabase.h"
#include "platform/sources/SourceText.h"
#include "platform/sources/SourceTypes.h"
#include "support/XlsWorkbook.h"

#include "support/ExportarCaso.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvina::sources;
namespace xls = corvina::test::xls;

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
         "G1|consultar;G2|8"},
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

// The rows of a statement, a value the run rejects its row for (a cell that holds no number, or
// that a condition could not be decided by) written "!" and its text.
QString rowsOf(const SourceResult& r)
{
    QStringList rows;
    for (const auto& row : r.rows) {
        QStringList cells;
        for (const QVariant& v : row) {
            const QString error = errorCellText(v);
            cells << (!error.isEmpty() ? u'!' + error : v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        rows << cells.join(u'|');
    }
    return rows.join(u';');
}

// A condition that compares a cell with no number as a number decides no value: whatever it
// chooses (an amount, a text), whatever stands between (Nz, a choice, an aggregate), and wherever
// it stands (IIf, CASE, HAVING, a WHERE in FROM), its row or group is rejected with that cell. A
// condition that asks about the text, or that the cell leaves decided all the same, decides; one
// whose rows nothing rejects (the statement's own WHERE, a SELECT of values) filters as it reads.
TEST(SourceStatementRun, AConditionThatCannotBeDecidedDecidesNoValue)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("lista.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("CODIGO;PRECIO;P2\r\nA;1.000;5\r\nB;50;7\r\nC;consultar;8\r\nD;;9\r\n");
    file.close();
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(file.fileName())) << db.lastError().toStdString();
    const struct {
        const char* statement;
        const char* rows;
    } cases[] = {
        // An empty cell is Null, as in the drivers: IIf takes its second branch.
        {"select [CODIGO], IIf([PRECIO] > 100, 'caro', 'barato') from [lista.csv]",
         "A|caro;B|barato;C|!consultar;D|barato"},
        {"select [CODIGO], IIf(Nz([PRECIO], 0) > 100, 1, 2) from [lista.csv]", "A|1;B|2;C|!consultar;D|2"},
        {"select [CODIGO], IIf(IIf([PRECIO] > 100, 1, 0) = 1, [P2], 0) from [lista.csv]",
         "A|5;B|0;C|!consultar;D|0"},
        {"select [CODIGO], CASE WHEN [P2] > 8 THEN 0 WHEN [PRECIO] > 100 THEN 1 ELSE 2 END from [lista.csv]",
         "A|1;B|2;C|!consultar;D|0"},
        {"select [CODIGO], CASE [PRECIO] WHEN 50 THEN 'cincuenta' ELSE 'otro' END from [lista.csv]",
         "A|otro;B|cincuenta;C|!consultar;D|otro"},
        // Decided all the same, or about the text itself.
        {"select [CODIGO], IIf([PRECIO] <> 'consultar' And [PRECIO] > 100, 1, 2) from [lista.csv]",
         "A|1;B|2;C|2;D|2"},
        {"select [CODIGO], IIf([P2] = 8 Or [PRECIO] > 100, 1, 2) from [lista.csv]", "A|1;B|2;C|1;D|2"},
        {"select [CODIGO], IIf(IsNull([PRECIO]) Or Len([PRECIO]) > 3, 1, 2) from [lista.csv]",
         "A|1;B|2;C|1;D|1"},
        {"select [CODIGO], IIf(IsNumeric([PRECIO]), [PRECIO], [P2]), IsNumeric(Mid([PRECIO], 2)) from "
         "[lista.csv]",
         "A|1.000|1;B|50|1;C|8|0;D|9|0"},
        // A group, and the rows a SELECT in FROM keeps.
        {"select Count(*), Sum([P2]) from [lista.csv] having Sum([PRECIO]) > 0", "4|!consultar"},
        {"select C, Q from (select [CODIGO] as C, [P2] as Q from [lista.csv] where [PRECIO] > 100)",
         "A|5;C|!consultar"},
        {"select C from (select C from (select [CODIGO] as C from [lista.csv] where [PRECIO] > 100))",
         "A;!consultar"},
        // The statement's own WHERE, a SELECT taken whole ("*") and a SELECT of values filter.
        {"select [CODIGO] from [lista.csv] where [PRECIO] > 100", "A"},
        {"select * from (select [CODIGO] from [lista.csv] where [PRECIO] > 100)", "A"},
        {"select [CODIGO] from [lista.csv] where [CODIGO] in (select [CODIGO] from (select [CODIGO] from "
         "[lista.csv] where [PRECIO] > 100))",
         "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        corvina::test::exportarSentencia(file.fileName(), QString::fromUtf8(c.statement));
        SourceResult r;
        ASSERT_TRUE(db.query(QString::fromUtf8(c.statement), &r)) << db.lastError().toStdString();
        EXPECT_EQ(rowsOf(r), QString::fromUtf8(c.rows));
    }
    // A workbook's error value ("#N/A") holds no number either; compared as its text it decides.
    SourceDatabase workbook;
    ASSERT_TRUE(
        workbook.openFile(QStringLiteral(CORVINA_SOURCE_TEST_DATA "/escritores/xlsx_errores_lo/lista.xlsx")))
        << workbook.lastError().toStdString();
    SourceResult r;
    ASSERT_TRUE(
        workbook.query(QStringLiteral("select [CODIGO], IIf([PRECIO] > 1, [PRECIO] * 2, 0), IIf([PRECIO] "
                                      "= '#N/A', 0, [PRECIO]) from [Hoja1$]"),
                       &r))
        << workbook.lastError().toStdString();
    EXPECT_EQ(rowsOf(r), QStringLiteral("R-001|!#N/A|0;R-002|!#DIV/0!|!#DIV/0!;R-003|11|5.5"));
}

// No limit of the statement's checks leaves a cell out: a price of 300 choices checks the last
// choice's cell as the first's; past one of the source database's limits the statement is refused
// naming it, and so is a TOP PERCENT it cannot take.
TEST(SourceStatementRun, NoLimitLeavesACellUnchecked)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("lista.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "CODIGO;TIPO;PRECIO\r\nA;T1;consultar\r\nB;T61;consultar\r\nC;T300;consultar\r\nD;T299;12,5\r\n");
    file.close();
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(file.fileName())) << db.lastError().toStdString();
    QStringList choices;
    for (int k = 1; k <= 300; ++k)
        choices << QStringLiteral("IIf([TIPO] = 'T%1', [PRECIO], 0)").arg(k);
    SourceResult r;
    ASSERT_TRUE(db.query(QStringLiteral("select [CODIGO], %1 from [lista.csv]").arg(choices.join(u'+')), &r))
        << db.lastError().toStdString();
    EXPECT_EQ(rowsOf(r), QStringLiteral("A|!consultar;B|!consultar;C|!consultar;D|12.5"));

    QStringList columns;
    for (int k = 1; k <= 1100; ++k)
        columns << QStringLiteral("[PRECIO] * %1").arg(k);
    EXPECT_FALSE(db.query(QStringLiteral("select %1 from [lista.csv]").arg(columns.join(u',')), &r));
    EXPECT_TRUE(db.lastError().contains(QLatin1String("da mas columnas de las que el origen admite (2000")))
        << db.lastError().toStdString();

    EXPECT_FALSE(db.query(QStringLiteral("select TOP 12.5 PERCENT [CODIGO] from [lista.csv]"), &r));
    EXPECT_TRUE(
        db.lastError().contains(QLatin1String("TOP ... PERCENT debe llevar un numero entero de 0 a 100")))
        << db.lastError().toStdString();
    ASSERT_TRUE(db.query(
        QStringLiteral("select TOP 50 PERCENT [CODIGO] from [lista.csv] order by [CODIGO] desc"), &r))
        << db.lastError().toStdString();
    EXPECT_EQ(rowsOf(r), QStringLiteral("D;C"));
}

// ORDER BY sorts a column by number only where every one of its cells is a number; codes with a
// letter among them sort as text, as the drivers sort them, a workbook's number cell among them as
// its text.
TEST(SourceStatementRun, OrderBySortsCodesAsTextUnlessEveryCellIsANumber)
{
    QTemporaryDir folder;
    xls::Sheet sheet{QStringLiteral("Hoja1"), {}, xls::Sheet::Exact};
    sheet.cells = {xls::text(0, 0, QStringLiteral("CODIGO")),
                   xls::text(0, 1, QStringLiteral("NUMERO")),
                   xls::number(1, 0, 10),
                   xls::number(1, 1, 10),
                   xls::number(2, 0, 9),
                   xls::number(2, 1, 9),
                   xls::number(3, 0, 100),
                   xls::text(3, 1, QStringLiteral("3")),
                   xls::text(4, 0, QStringLiteral("A-1")),
                   xls::number(4, 1, 100),
                   xls::text(5, 0, QStringLiteral("B-2")),
                   xls::text(5, 1, QStringLiteral("20"))};
    QFile file(folder.filePath(QStringLiteral("lista.xls")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xls::workbookFile({sheet}));
    file.close();
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(file.fileName())) << db.lastError().toStdString();
    SourceResult r;
    ASSERT_TRUE(db.query(QStringLiteral("select TOP 2 [CODIGO] from [Hoja1$] order by [CODIGO]"), &r))
        << db.lastError().toStdString();
    EXPECT_EQ(rowsOf(r), QStringLiteral("10;100"));
    ASSERT_TRUE(db.query(QStringLiteral("select TOP 3 [NUMERO] from [Hoja1$] order by [NUMERO]"), &r))
        << db.lastError().toStdString();
    EXPECT_EQ(rowsOf(r), QStringLiteral("3;9;10"));
}

} // namespace

/*
 * Checks the translation of T-SQL text to Oracle SQL and the running of a whole script in that
 * dialect. Single statements go through TraducirOracle and are compared as exact text, spaces
 * included. Scripts go through EjecutarScriptOracle with a recording executor in place of a
 * database, so the tests can check which calls arrive, in what order, how rows add up and what is
 * left of the script text.
 */
#include "data/DialectoOracle.h"
#include "support/PrintTo.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace corvina;

namespace {

struct Caso {
    const char* entrada;
    const char* esperado;
};

TEST(DialectoOracle, RulesAsATable)
{
    // Stray double spaces in the expected texts are part of the result, so a change in spacing
    // alone fails a row. Some rows pin what must stay as it is: `= ''` before WHERE is kept, while
    // after it the comparison becomes IS NULL, because Oracle treats an empty string as NULL. A
    // date already inside TO_DATE is not wrapped a second time.
    const Caso casos[] = {
        {"len", "LENGTH"},
        {"LEN(X)", "LEN(X)"},
        {"SELECT LEN (x) FROM t", "SELECT LENGTH(x) FROM t"},
        {"SELECT [Mi Campo] FROM t", "SELECT \"Mi Campo\" FROM t"},
        {"SELECT Charindex('a', x) FROM t", "SELECT InStr('a', x) FROM t"},
        {"SELECT CONVERT(INT, x) FROM t", "SELECT TO_NUMBER( x) FROM t"},
        {"SELECT CONVERT(NVARCHAR, f, 103) FROM t", "SELECT TO_CHAR( f, 'DD/MM/YYYY') FROM t"},
        {"SELECT a = '' FROM t WHERE b = '' AND c=''",
         "SELECT a = '' FROM t WHERE b  IS NULL  AND c IS NULL "},
        {"SELECT SUBSTRING(x,1,2), ISNULL(y,0) FROM t", "SELECT SUBSTR(x,1,2), NVL(y,0) FROM t"},
        {"SELECT * FROM t WHERE f = '31/12/2024'",
         "SELECT * FROM t WHERE f = TO_DATE('31/12/2024','DD/MM/YYYY')"},
        {"SELECT * FROM t WHERE n = 'Perez'", "SELECT * FROM t WHERE n = 'Perez'"},
        {"SELECT * FROM t WHERE f = TO_DATE('01/02/2024','DD/MM/YYYY')",
         "SELECT * FROM t WHERE f = TO_DATE('01/02/2024','DD/MM/YYYY')"},
        // TOP: AND form after the body, ORDER BY moved to the end.
        {"SELECT TOP 10 a FROM t WHERE b = 1 ORDER BY a",
         "SELECT  a FROM t WHERE b = 1    AND ROWNUM <= 10  ORDER BY a"},
        {"SELECT TOP 5 a FROM t", "SELECT  a FROM t  WHERE ROWNUM <= 5  "},
        // A GROUP BY clause hides a following ORDER BY: both travel together.
        {"SELECT TOP 3 a FROM t GROUP BY a ORDER BY a",
         "SELECT  a FROM t    WHERE ROWNUM <= 3  GROUP BY a ORDER BY a "},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the streamed input tells which row
    // failed.
    for (const Caso& c : casos)
        EXPECT_EQ(TraducirOracle(QString::fromLatin1(c.entrada)), QString::fromLatin1(c.esperado))
            << c.entrada;
}

TEST(DialectoOracle, FirstTopIsTakenEvenInsideAWord)
{
    // "stop" holds the first "top": the cut falls inside that word, as the rule reads the text.
    const QString r = TraducirOracle(QStringLiteral("SELECT stop FROM t WHERE top 1"));
    EXPECT_TRUE(r.startsWith(QStringLiteral("SELECT s ")));
}

class Grabador : public EjecutorOracle {
public:
    QStringList llamadas;
    QString fallarCon;
    bool iniciarTransaccion() override
    {
        llamadas << QStringLiteral("BEGIN");
        return true;
    }
    bool confirmar() override
    {
        llamadas << QStringLiteral("COMMIT");
        return true;
    }
    bool deshacer() override
    {
        llamadas << QStringLiteral("ROLLBACK");
        return true;
    }
    bool ejecutar(const QString& s, long& filas) override
    {
        // Recorded before the outcome is decided, so a failing statement is listed too.
        llamadas << s;
        filas = 2;
        // The isEmpty test must stay: QString::contains is true for an empty string, so without it
        // every statement would fail by default.
        return fallarCon.isEmpty() || !s.contains(fallarCon);
    }
};

TEST(DialectoOracle, ScriptRunsStatementByStatement)
{
    Grabador g;
    QString script =
        QStringLiteral("SET NOCOUNT ON\r\nBEGIN TRANSACTION\r\nIF NOT EXISTS (SELECT 1 FROM x)\r\n"
                       "CREATE TABLE x (a int)\r\nGO\r\nINSERT INTO x VALUES (1)\r\nGO\r\n"
                       "IF EXISTS (SELECT 1 FROM y) DROP TABLE y\r\nCOMMIT TRANSACTION");
    // Starts at -1 to show that the count is reset: adding to it would end in 7, not 8.
    long filas = -1;
    EXPECT_TRUE(EjecutarScriptOracle(script, filas, g));
    EXPECT_TRUE(script.isEmpty());
    // SET NOCOUNT ON, the GO separators and the IF NOT EXISTS guard reach no executor method,
    // whereas IF EXISTS arrives as a statement apart from its DROP.
    const QStringList esperado{QStringLiteral("BEGIN"),
                               QStringLiteral("CREATE TABLE x (a int)"),
                               QStringLiteral("INSERT INTO x VALUES (1)"),
                               QStringLiteral("IF EXISTS (SELECT 1 FROM y)"),
                               QStringLiteral("DROP TABLE y"),
                               QStringLiteral("COMMIT")};
    EXPECT_EQ(g.llamadas, esperado);
    // Four statements pass through ejecutar at 2 rows each; BEGIN and COMMIT use their own methods
    // and add nothing.
    EXPECT_EQ(filas, 8);
}

TEST(DialectoOracle, FailingStatementStopsTheScriptAndStaysAtItsHead)
{
    Grabador g;
    g.fallarCon = QStringLiteral("tabla2");
    QString script =
        QStringLiteral("BEGIN TRAN UPDATE tabla1 SET a = 1 \nUPDATE tabla2 SET b = 2 \nDELETE FROM tabla3");
    long filas = 0;
    EXPECT_FALSE(EjecutarScriptOracle(script, filas, g));
    // "BEGIN TRAN" is no verb: it stays in front of the first statement and is skipped.
    EXPECT_EQ(g.llamadas.first(), QStringLiteral("UPDATE tabla1 SET a = 1"));
    EXPECT_TRUE(script.startsWith(QStringLiteral("UPDATE tabla2")));
    EXPECT_TRUE(script.contains(QStringLiteral("DELETE FROM tabla3")));
    // The recorder reports 2 rows even when it fails, so a total of 2 instead of 4 shows that the
    // failed UPDATE is not counted.
    EXPECT_EQ(filas, 2);
}

} // namespace

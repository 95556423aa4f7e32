#include "platform/sources/SourceStatementRewriter.h"
#include "platform/sources/SourceFixtures.h"

#include <gtest/gtest.h>

using namespace corvina::sources;

namespace {

RewrittenStatement rewrite(const QString& sql, QStringList* seen = nullptr)
{
    return rewriteSourceStatement(sql, [&](const QString& name, QString* table, QString*) {
        if (seen)
            *seen << name;
        *table = name;
        return true;
    });
}

TEST(SourceStatementRewriter, RewritesTheDriversConstructs)
{
    const struct {
        const char *jet, *sqlite;
    } cases[] = {
        {"Select [A] as X from [Hoja1$A1:G100]", R"(SELECT "A" AS "X" FROM "Hoja1$A1:G100")"},
        {"select [A] & ' ' & [B] as D from T",
         R"(SELECT COALESCE("A",'') || COALESCE(' ','') || COALESCE("B",'') AS "D" FROM "T")"},
        {"select A + \" \" + B from T",
         R"(SELECT COALESCE("A",'') || COALESCE(' ','') || COALESCE("B",'') FROM "T")"},
        {"select PRECIO + 1 from T where PRECIO > 0", R"(SELECT "PRECIO" + 1 FROM "T" WHERE "PRECIO" > 0)"},
        {"select [A] + 1 & 'x' from T", R"(SELECT COALESCE("A" + 1,'') || COALESCE('x','') FROM "T")"},
        {"select UCase(Trim(A)), Left(A, 2), Right(A, 3), Mid(A, 2, 1) from T",
         R"(SELECT upper(trim("A")), substr("A",1,2), jet_right("A",3), substr("A",2,1) FROM "T")"},
        {"select Nz(A), IIf(IsNull(B), 'x', B) from T where Val(C) > 1 and D = True",
         R"(SELECT ifnull("A",''), iif((("B") IS NULL),'x',"B") FROM "T" WHERE corvina_number("C",'v') > 1 AND "D" = 1)"},
        {"select top 5 A from T order by A desc", R"(SELECT "A" FROM "T" ORDER BY "A" DESC LIMIT 5)"},
        {"select A from ['Lista 1$'], [Hoja2$] where A like 'x%';",
         R"(SELECT "A" FROM "'Lista 1$'", "Hoja2$" WHERE "A" LIKE 'x%')"},
        {"select t.A from T as t", R"(SELECT "t"."A" FROM "T" AS "t")"},
        {"select A from T\r\nUNION \r\nselect A from U", R"(SELECT "A" FROM "T" UNION SELECT "A" FROM "U")"},
        {"select A from lista#csv", R"(SELECT "A" FROM "lista#csv")"},
        // The drivers' order of operations (Mod after * and /), and their division of reals.
        {"select A Mod B * 2, 5 / 2, -A, A - (B - 1) from T",
         R"(SELECT "A" % ("B" * 2), CAST(5 AS REAL) / 2, - "A", "A" - ("B" - 1) FROM "T")"},
        {"select CCur(A), Int(A), Fix(A), CInt(A), CLng(A), CSng(A), CByte(A), Sgn(A), Round(A), CDbl(A) "
         "from T",
         R"(SELECT jet_ccur("A"), jet_int("A"), jet_fix("A"), jet_cint("A"), jet_clng("A"), jet_csng("A"), )"
         R"(jet_cbyte("A"), jet_sgn("A"), jet_round("A"), CAST("A" AS REAL) FROM "T")"},
        {"select A from (T inner join U on T.K = U.K) left outer join V on V.K = T.K where not A between 1 "
         "and 2 "
         "and B not in ('x', 'y') and C is not null and D not like 'a%'",
         R"(SELECT "A" FROM ("T" INNER JOIN "U" ON "T"."K" = "U"."K") LEFT OUTER JOIN "V" ON "V"."K" = "T"."K" )"
         R"(WHERE NOT "A" BETWEEN 1 AND 2 AND "B" NOT IN ('x', 'y') AND "C" IS NOT NULL AND "D" NOT LIKE 'a%')"},
        {"(select s.A, count(*) from (select A from T) s group by s.A having count(*) > 1)",
         R"(SELECT "s"."A", count(*) FROM (SELECT "A" FROM "T") AS "s" GROUP BY "s"."A" HAVING count(*) > 1)"},
    };
    for (const auto& c : cases) {
        const RewrittenStatement r = rewrite(QString::fromUtf8(c.jet));
        EXPECT_TRUE(r.ok) << c.jet << ": " << r.error.toStdString();
        EXPECT_EQ(r.sql, QString::fromUtf8(c.sqlite)) << c.jet;
    }
}

TEST(SourceStatementRewriter, RefusesWhatItCannotRunSafelyNamingTheStatement)
{
    const char* refused[] = {
        "delete from T",
        "select A from T; drop table T",
        "select A into X from T",
        "select Format(A, '0.00') from T",
        "select A from T where D > #01/02/2024#",
        "select A from T where B = @p",
        "select (A from T",
        "select A from",
        "select A ^ 2 from T",
        "select top 3 A from T union select A from U",
        "select A from T where X = N'b'",
    };
    for (const char* sql : refused) {
        const RewrittenStatement r = rewrite(QString::fromUtf8(sql));
        EXPECT_FALSE(r.ok) << sql;
        EXPECT_TRUE(r.sql.isEmpty()) << sql;
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("La sentencia de la lista no se puede ejecutar")))
            << sql;
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(sql).trimmed())) << r.error.toStdString();
    }
}

TEST(SourceStatementRewriter, OnlyTablesAreResolved)
{
    QStringList seen;
    ASSERT_TRUE(
        rewrite("select [Hoja1$].A, (select max(B) from [Otra$]) from [Hoja1$] inner join T2 on X = Y", &seen)
            .ok);
    EXPECT_EQ(seen, (QStringList{"Otra$", "Hoja1$", "T2"}));
    const RewrittenStatement missing =
        rewriteSourceStatement("select A from [Nada$]", [](const QString& name, QString*, QString* why) {
            *why = QStringLiteral("la hoja %1 no existe").arg(name);
            return false;
        });
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.error.contains(QStringLiteral("la hoja Nada$ no existe")));
    // A reader's reason that is a sentence already ends in one period.
    const RewrittenStatement sentence =
        rewriteSourceStatement("select A from [Nada$]", [](const QString&, QString*, QString* why) {
            *why = QStringLiteral("El campo 2 del registro de la linea 3 supera el tamano maximo de 16 MB.");
            return false;
        });
    EXPECT_TRUE(sentence.error.contains(QStringLiteral("16 MB.\nSentencia: select A from [Nada$]")))
        << sentence.error.toStdString();
    EXPECT_TRUE(missing.error.contains(QStringLiteral("la hoja Nada$ no existe.\nSentencia:")));
}

// Right once copied its text twice, so nesting doubled the statement at every level; and each
// level of parentheses copies what is inside it once more.
TEST(SourceStatementRewriter, OutputStaysWithinASmallMultipleOfTheStatement)
{
    const auto nested = [](const QString& open, const QString& close, int depth) {
        return QStringLiteral("SELECT ") + open.repeated(depth) + QStringLiteral("[A]") +
               close.repeated(depth) + QStringLiteral(" FROM T");
    };
    const QString statements[] = {
        nested(QStringLiteral("RIGHT("), QStringLiteral(",2)"), 24),
        nested(QStringLiteral("Right(Left("), QStringLiteral(",3),2)"), 60),
        nested(QStringLiteral("UCase("), QStringLiteral(")"), 128),
        nested(QStringLiteral("("), QStringLiteral(" & \"x\")"), 128),
        nested(QStringLiteral("Nz(IIf(IsNull("), QStringLiteral(") & [D],\"a\" + [B],CLng([C])))"), 40),
        QStringLiteral("SELECT ") + QStringLiteral("[A] & ").repeated(5000) + QStringLiteral("[B] FROM T"),
    };
    for (const QString& s : statements) {
        const RewrittenStatement r = rewrite(s);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_LE(r.sql.size(), 32 * s.size()) << s.left(60).toStdString();
    }
    EXPECT_EQ(rewrite(QStringLiteral("SELECT Right(Right([A],3),2) FROM T")).sql,
              QStringLiteral(R"(SELECT jet_right(jet_right("A",3),2) FROM "T")"));
    // Past 128 levels the statement is refused, whatever the kind of parenthesis.
    for (const QString& open : {QStringLiteral("UCase("), QStringLiteral("(")}) {
        const RewrittenStatement r = rewrite(nested(open, QStringLiteral(")"), 129));
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QStringLiteral("128 niveles"))) << r.error.toStdString();
    }
    EXPECT_FALSE(rewrite(nested(QStringLiteral("UCase("), QStringLiteral(")"), 100000)).ok);
}

} // namespace

namespace {

// The parts of a rewritten statement that its cores name: each SELECT, its columns, and where it ends.
QStringList coreParts(const RewrittenStatement& r)
{
    QStringList parts;
    for (const StatementCore& c : r.cores)
        parts << r.sql.mid(c.begin, c.columnsEnd - c.begin).trimmed() + u'|' +
                     r.sql.mid(c.begin, c.end - c.begin).trimmed();
    return parts;
}

TEST(SourceStatementRewriter, NamesEachSelectOfTheTopLevelWithItsColumns)
{
    EXPECT_EQ(
        coreParts(rewrite(QStringLiteral("select A, (select max(B) from U) as M from T where A > 1"))),
        QStringList{QStringLiteral(R"(SELECT "A", (SELECT max("B") FROM "U") AS "M"|SELECT "A", (SELECT )"
                                   R"(max("B") FROM "U") AS "M" FROM "T" WHERE "A" > 1)")});
    EXPECT_EQ(coreParts(rewrite(QStringLiteral("select A from T union all select 'x' order by 1"))),
              (QStringList{QStringLiteral(R"(SELECT "A"|SELECT "A" FROM "T")"),
                           QStringLiteral(R"(SELECT 'x'|SELECT 'x')")}));
}

} // namespace

namespace {

// A source of two tables: T (a ";" file) with its column A typed as numbers, P and D texts read
// with "," and ".", E holding error cells; U (a "," file) with its P read with ".". With
// `rowNumbers`, T's rows have numbers in their file, read by rowid, and U's have none.
RewrittenStatement rewriteWithColumns(const QString& sql, bool rowNumbers = false)
{
    return rewriteSourceStatement(
        sql,
        [](const QString& name, QString* table, QString*) {
            *table = name;
            return true;
        },
        [](const QString& table, const QString& column) -> std::optional<SourceColumn> {
            const QChar usual = table == QLatin1String("T") ? QLatin1Char(',') : QLatin1Char('.');
            if (column.isEmpty())
                return SourceColumn{table, QString(), QChar(), QChar(), false, usual};
            const struct {
                const char *table, *column;
                char mark, typed;
            } columns[] = {{"T", "A", ',', ','},
                           {"T", "P", ',', 0},
                           {"T", "D", '.', 0},
                           {"T", "E", ',', 0},
                           {"U", "P", '.', 0}};
            for (const auto& c : columns) {
                if (table == QLatin1String(c.table) &&
                    column.compare(QLatin1String(c.column), Qt::CaseInsensitive) == 0)
                    return SourceColumn{table,
                                        QLatin1String(c.column),
                                        QLatin1Char(c.mark),
                                        c.typed ? QChar(QLatin1Char(c.typed)) : QChar(),
                                        QLatin1String(c.column) == QLatin1String("E"),
                                        usual};
            }
            return std::nullopt;
        },
        {},
        rowNumbers ? RowNumberQuery([](const QString& table) {
            return table == QLatin1String("T") ? QStringLiteral("rowid") : QString();
        })
                   : RowNumberQuery());
}

TEST(SourceStatementRewriter, ComputesWithTheNumbersTheCellsMeanInTheirColumnsMark)
{
    const struct {
        const char *jet, *sqlite;
    } cases[] = {
        // Arithmetic and numeric functions: the cell as a number, and the text of one that holds
        // none in the hidden column of its result column.
        {"select [P]*1.21 as X, [A] from T",
         R"(SELECT corvina_number("P",',') * 1.21 AS "X", "A", corvina_no_number("P",',') AS )"
         R"("corvina_sin_numero_0" FROM "T")"},
        {"select t.P * 2, Round(D, 2) from T as t",
         R"(SELECT corvina_number("t"."P",',') * 2, jet_round(corvina_number("D",'.'),2), )"
         R"(corvina_no_number("t"."P",',') AS "corvina_sin_numero_0", corvina_no_number("D",'.') AS )"
         R"("corvina_sin_numero_1" FROM "T" AS "t")"},
        // Compared with a number, or a column typed as numbers with a text that holds one: both as
        // numbers (a cell that holds none is Null there); ordered as the driver typed the column.
        {"select P from T where P > 0 and A = '007' and A <> 'x' order by A",
         R"(SELECT "P" FROM "T" WHERE corvina_number("P",',') > 0 AND corvina_number("A",',') = 7 AND )"
         R"(corvina_typed("A",',') COLLATE SQLSERVER_CI <> 'x' ORDER BY corvina_typed("A",',') COLLATE )"
         R"(SQLSERVER_CI)"},
        // BETWEEN, IN, two columns, an expression of a column: as numbers wherever one side is; where
        // such a condition is Null for a cell that holds no number, the choice's result column gives
        // that cell, whatever its branches compute with.
        {"select IIf(P between 0 and 100, P * 1.3, P), IIf(Trim(P) in (12.5, '99'), 1, 0), IIf(P > A, P, A) "
         "from T",
         R"(SELECT iif(corvina_number("P",',') BETWEEN 0 AND 100,corvina_number("P",',') * 1.3,"P"), )"
         R"(iif(corvina_number(trim(corvina_text("P",',','')),',') IN (12.5, 99),1,0), )"
         R"(iif(corvina_number("P",',') > corvina_number("A",','),"P",corvina_typed("A",',') COLLATE )"
         R"(SQLSERVER_CI), CASE WHEN corvina_number("P",',') BETWEEN 0 AND 100 THEN corvina_no_number("P",',') )"
         R"(WHEN (corvina_no_number("P",',')) IS NOT NULL AND (corvina_number("P",',') BETWEEN 0 AND 100) IS )"
         R"(NULL THEN corvina_no_number("P",',') END AS "corvina_sin_numero_0", CASE WHEN )"
         R"(corvina_number(trim(corvina_text("P",',','')),',') IN (12.5, 99) THEN NULL WHEN )"
         R"((corvina_no_number(trim(corvina_text("P",',','')),',')) IS NOT NULL AND )"
         R"((corvina_number(trim(corvina_text("P",',','')),',') IN (12.5, 99)) IS NULL THEN )"
         R"(corvina_no_number(trim(corvina_text("P",',','')),',') END AS "corvina_sin_numero_1", CASE WHEN )"
         R"(corvina_number("P",',') > corvina_number("A",',') THEN NULL WHEN (corvina_no_number("P",',',"A",',')) )"
         R"(IS NOT NULL AND (corvina_number("P",',') > corvina_number("A",',')) IS NULL THEN )"
         R"(corvina_no_number("P",',',"A",',') END AS "corvina_sin_numero_2" FROM "T")"},
        // A text the statement rewrites is plain text: Val reads it with ".", arithmetic with the
        // mark it shows, else its source's usual one.
        {"select Val(Replace(P, ',', '.')), Replace(P, '.', ',') * 2, CDbl(Mid(D, 2)) from T",
         R"(SELECT corvina_number(replace(corvina_text("P",',',''),',','.'),'v'), )"
         R"(corvina_number(replace(corvina_text("P",',',''),'.',','),'~,') * 2, )"
         R"(CAST(corvina_number(substr(corvina_text("D",'.',''),2),'~,') AS REAL), )"
         R"(corvina_no_number(replace(corvina_text("P",',',''),',','.'),'v') AS "corvina_sin_numero_0", )"
         R"(corvina_no_number(replace(corvina_text("P",',',''),'.',','),'~,') AS "corvina_sin_numero_1", )"
         R"(corvina_no_number(substr(corvina_text("D",'.',''),2),'~,') AS "corvina_sin_numero_2" FROM "T")"},
        // Made into a text: a number written in its column's mark.
        {"select CStr(P), Trim(A), A & 'x', CStr(P * 2), P * 2 & 'x' from T",
         R"(SELECT CAST(corvina_text("P",',','') AS TEXT), trim(corvina_text("A",',',',')), )"
         R"(COALESCE(corvina_text("A",',',','),'') || COALESCE('x',''), CAST(corvina_text()"
         R"(corvina_number("P",',') * 2,',','') AS TEXT), COALESCE(corvina_text(corvina_number("P",',') )"
         R"(* 2,',',''),'') || COALESCE('x',''), corvina_no_number("P",',') AS "corvina_sin_numero_3", )"
         R"(corvina_no_number("P",',') AS "corvina_sin_numero_4" FROM "T")"},
        // Each SELECT of a UNION with its own columns' marks; the compound's ORDER BY names its
        // result columns as they are.
        {"select P * 2 from T union all select P * 2 from U order by 1",
         R"(SELECT corvina_number("P",',') * 2, corvina_no_number("P",',') AS "corvina_sin_numero_0" )"
         R"(FROM "T" UNION ALL SELECT corvina_number("P",'.') * 2, corvina_no_number("P",'.') AS )"
         R"("corvina_sin_numero_0" FROM "U" ORDER BY 1)"},
        // What a subquery computes reaches the result column it stands in: a SELECT in FROM gives
        // its own hidden column, a SELECT of one value the SELECT of its cell that holds no number,
        // an aggregate its group's.
        {"select C, X from (select A as C, P * 1.21 as X from T) as s",
         R"(SELECT "C", "X", corvina_no_number("s"."corvina_sin_numero_1_1",'x') AS "corvina_sin_numero_1" )"
         R"(FROM (SELECT "A" AS "C", corvina_number("P",',') * 1.21 AS "X", corvina_no_number("P",',') AS )"
         R"("corvina_sin_numero_1_1" FROM "T") AS "s")"},
        {"select P, (select max(P * 2) from U) from T",
         R"(SELECT "P", (SELECT max(corvina_number("P",'.') * 2) FROM "U"), corvina_no_number((SELECT )"
         R"(min(corvina_no_number("P",'.')) FROM "U"),'x') AS "corvina_sin_numero_1" FROM "T")"},
        // A UNION in FROM whose SELECTs read a column with other marks gives each row's beside it.
        {"select X * 2, X from (select P as X from T union all select P from U) s",
         R"(SELECT corvina_number("X","s"."corvina_marca_1_0") * 2, "X", corvina_no_number("X",)"
         R"("s"."corvina_marca_1_0") AS "corvina_sin_numero_0", "s"."corvina_marca_1_0" AS "corvina_marca_1" )"
         R"(FROM (SELECT "P" AS "X", ',' AS "corvina_marca_1_0" FROM "T" UNION ALL SELECT "P", '.' AS )"
         R"("corvina_marca_1_0" FROM "U") AS "s")"},
        {"select A, Sum(P) from T group by A",
         R"(SELECT "A", sum(corvina_number("P",',')), min(corvina_no_number("P",',')) AS )"
         R"("corvina_sin_numero_1" FROM "T" GROUP BY corvina_typed("A",',') COLLATE SQLSERVER_CI)"},
        // A column no table of its SELECT has is left to the database (an alias, a mistake).
        {"select X * 2 from T", R"(SELECT "X" * 2 FROM "T")"},
        // A column of error cells: as it stands where it is just a result column; its errors as their
        // text wherever the statement does more with it, and each result column made of it has its
        // first error hidden beside it (not an aggregate's).
        {"select E, Trim(E) & 'x', E * 2, Count(E) from T where E <> '#N/A' order by E",
         R"(SELECT "E", COALESCE(trim(corvina_text(corvina_cell("E"),',','')),'') || COALESCE('x',''), )"
         R"(corvina_number(corvina_cell("E"),',') * 2, count(corvina_cell("E") COLLATE SQLSERVER_CI), )"
         R"(corvina_no_number(corvina_cell("E"),',') AS "corvina_sin_numero_2", corvina_error("E") AS )"
         R"("corvina_error_1", corvina_error("E") AS "corvina_error_2" FROM "T" WHERE corvina_cell("E") )"
         R"(COLLATE SQLSERVER_CI <> '#N/A' ORDER BY corvina_cell("E") COLLATE SQLSERVER_CI)"},
    };
    for (const auto& c : cases) {
        const RewrittenStatement r = rewriteWithColumns(QString::fromUtf8(c.jet));
        ASSERT_TRUE(r.ok) << c.jet << ": " << r.error.toStdString();
        EXPECT_EQ(r.sql, QString::fromUtf8(c.sqlite)) << c.jet;
    }
    // What the result columns are made of, and where their hidden columns are.
    const RewrittenStatement r = rewriteWithColumns(QStringLiteral("select A, CStr(P), D & P, 'x' from T"));
    ASSERT_EQ(r.cores.size(), 1u);
    const auto& sources = r.cores.front().columnSources;
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_EQ(sources[1]->column, QStringLiteral("P"));
    EXPECT_FALSE(sources[2].has_value()); // two marks
    EXPECT_FALSE(sources[3].has_value());
    EXPECT_EQ(r.hiddenColumns, 0);
    const RewrittenStatement union2 =
        rewriteWithColumns(QStringLiteral("select A, P*2 from T union select A, 1 from T"));
    EXPECT_EQ(union2.hiddenColumns, 1);
    EXPECT_EQ(union2.noNumber, (std::vector<int>{-1, 0}));
    EXPECT_TRUE(union2.sql.contains(QStringLiteral(R"(1, NULL AS "corvina_sin_numero_1")")))
        << union2.sql.toStdString();
    const RewrittenStatement marks = rewriteWithColumns(
        QStringLiteral("select X * 2, X from (select P as X from T union all select P from U) s"));
    EXPECT_EQ(marks.rowMarks, (std::vector<int>{-1, 1}));
    const RewrittenStatement errors =
        rewriteWithColumns(QStringLiteral("select E, Trim(E), P * 2, E & P from T"));
    EXPECT_EQ(errors.hiddenColumns, 3);
    EXPECT_EQ(errors.noNumber, (std::vector<int>{-1, -1, 0, -1}));
    EXPECT_EQ(errors.errorCells, (std::vector<int>{-1, 1, -1, 2}));
    // Behind "*" the result columns cannot be told apart.
    EXPECT_TRUE(rewriteWithColumns(QStringLiteral("select * from T where P*2 > 1"))
                    .cores.front()
                    .columnSources.empty());
}

// A statement each of whose rows is one row of one table gives that row's number in a last hidden
// column, after the others; one whose rows no single row stands behind gives none.
TEST(SourceStatementRewriter, OneTableReadRowForRowGivesEachRowsNumberLast)
{
    const struct {
        const char* jet;
        int rowNumber, hidden; // the row number's place among the hidden columns (-1: none)
        const char* text;      // a part of the SQLite text
    } cases[] = {
        {"select A, P from T", 0, 1, R"("P", "T".rowid AS "corvina_fila" FROM "T")"},
        {"select * from T where P > 1", 0, 1, R"(*, "T".rowid AS "corvina_fila" FROM)"},
        {"select t.A, P * 2 from T as t where D > 1", 1, 2,
         R"(AS "corvina_sin_numero_1", "t".rowid AS "corvina_fila" FROM "T" AS "t")"},
        // (A row its WHERE cannot decide is kept, to be rejected.)
        {"select x.A from (select A from T where P > 1) as x", 1, 2,
         R"(SELECT "x"."A", "x"."corvina_indeciso_1" AS "corvina_sin_numero_0", "corvina_fila_1" AS )"
         R"("corvina_fila" FROM (SELECT "A", "T".rowid AS "corvina_fila_1", CASE WHEN )"
         R"((corvina_no_number("P",',')) IS NOT NULL AND (corvina_number("P",',') > 1) IS NULL THEN )"
         R"(corvina_no_number("P",',') END AS "corvina_indeciso_1" FROM "T" WHERE )"
         R"(coalesce(corvina_number("P",',') > 1,(corvina_no_number("P",',')) IS NOT NULL)) AS "x")"},
        {"select A, (select max(P) from T) from T", 0, 1, R"("T".rowid AS "corvina_fila" FROM "T")"},
        {"select * from (select A from T) as x", -1, 0, nullptr},
        {"select T.A from T, T as t2", -1, 0, nullptr},
        {"select A from T inner join U on T.A = U.P", -1, 0, nullptr},
        {"select distinct A from T", -1, 0, nullptr},
        {"select A, count(*) from T group by A", -1, 0, nullptr},
        {"select max(P) from T", -1, 0, nullptr},
        {"select x.A from (select distinct A from T) as x", -1, 0, nullptr},
        {"select A from T union all select A from T", -1, 0, nullptr},
        {"select P from U", -1, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jet);
        const RewrittenStatement r = rewriteWithColumns(QLatin1String(c.jet), true);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.rowNumber, c.rowNumber);
        EXPECT_EQ(r.hiddenColumns, c.hidden);
        EXPECT_EQ(r.rowTable, c.rowNumber >= 0 ? QStringLiteral("T") : QString());
        if (c.text)
            EXPECT_TRUE(r.sql.contains(QLatin1String(c.text))) << r.sql.toStdString();
        else
            EXPECT_FALSE(r.sql.contains(QLatin1String("corvina_fila"))) << r.sql.toStdString();
        // Without the query, the same statement as ever.
        EXPECT_EQ(rewriteWithColumns(QLatin1String(c.jet)).rowNumber, -1);
    }
}

} // namespace

namespace {

// A result column of a SELECT in FROM is, in the SELECT around it, what its expression is; CASE
// with an operand compares as "="; only the branch a choice takes reaches its result column's
// hidden one; two columns of mostly amounts rank as numbers; ORDER BY sorts by number a column of
// numbers only, or one the WHERE keeps only numbers of.
TEST(SourceStatementRewriter, EachFormComputesAsIfItsExpressionStoodWhereItIsUsed)
{
    const auto rewriteMostly = [](const QString& sql) {
        return rewriteSourceStatement(
            sql,
            [](const QString& name, QString* table, QString*) {
                *table = name;
                return true;
            },
            [](const QString& table, const QString& column) -> std::optional<SourceColumn> {
                if (column.isEmpty())
                    return SourceColumn{table, QString(), QChar(), QChar(), false, QLatin1Char(',')};
                for (const char* name : {"P", "Q", "N", "A"}) {
                    if (column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                        return SourceColumn{table, QLatin1String(name), QLatin1Char(','), QChar(),
                                            false, QLatin1Char(',')};
                }
                return std::nullopt;
            },
            // P and Q hold mostly amounts, N names, A amounts only.
            [](const SourceColumn& c) {
                return c.column == QLatin1String("N")   ? ColumnNumbers{false, false}
                       : c.column == QLatin1String("A") ? ColumnNumbers{true, true}
                                                        : ColumnNumbers{false, true};
            });
    };
    const struct {
        const char* jet;
        std::vector<const char*> parts; // parts of the SQLite text, in order
    } cases[] = {
        {"select X * 2 from (select Mid(P, 2) as X from T)",
         {R"(SELECT corvina_number("X",'~,') * 2, corvina_no_number("X",'~,') AS "corvina_sin_numero_0")"}},
        {"select X from (select Replace(P, '.', '') as X from T) where X > 100",
         {R"(WHERE corvina_number("X",'~,') > 100)"}},
        {"select CASE P WHEN 80 THEN P * 2 ELSE Q END from T",
         {R"(CASE corvina_number("P",',') WHEN 80 THEN corvina_number("P",',') * 2 ELSE "Q" END)",
          R"(coalesce(corvina_no_number("P",','),CASE corvina_number("P",',') WHEN 80 THEN )"
          R"(corvina_no_number("P",',') END))"}},
        {"select IIf(N = 'A', P * 2, Q * 3) from T",
         {R"(CASE WHEN "N" = 'A' THEN corvina_no_number("P",',') ELSE corvina_no_number("Q",',') END AS )"
          R"("corvina_sin_numero_0")"}},
        {"select N, Sum(IIf(N = 'A', P, 0)) from T group by N",
         {R"(min(CASE WHEN "N" = 'A' THEN corvina_no_number("P",',') END))"}},
        {"select P from T where P > Q and N > P order by P desc, A, N",
         {R"(WHERE corvina_number("P",',') > corvina_number("Q",',') AND "N" > "P")",
          R"(ORDER BY corvina_number("P",',') DESC, corvina_number("A",','), "N")"}},
        {"select P from T order by P, Q", {R"(ORDER BY "P", "Q")"}},
        {"select Val(P) from T", {R"(corvina_number(corvina_text("P",',',''),'v,'))"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jet);
        const RewrittenStatement r = rewriteMostly(QString::fromUtf8(c.jet));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        qsizetype from = 0;
        for (const char* part : c.parts) {
            const qsizetype at = r.sql.indexOf(QString::fromUtf8(part), from);
            EXPECT_GE(at, 0) << part << "\n in " << r.sql.toStdString();
            from = std::max<qsizetype>(from, at);
        }
    }
}

} // namespace

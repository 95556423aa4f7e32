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
         R"(SELECT upper(trim("A")) , substr("A",1,2) , jet_right("A",3) , substr("A",2,1) FROM "T")"},
        {"select Nz(A), IIf(IsNull(B), 'x', B) from T where Val(C) > 1 and D = True",
         R"(SELECT ifnull("A",'') , iif((("B") IS NULL),'x',"B") FROM "T" WHERE CAST("C" AS NUMERIC) > 1 AND "D" = 1)"},
        {"select top 5 A from T order by A desc", R"(SELECT "A" FROM "T" ORDER BY "A" DESC LIMIT 5)"},
        {"select A from ['Lista 1$'], [Hoja2$] where A like 'x%';",
         R"(SELECT "A" FROM "'Lista 1$'" , "Hoja2$" WHERE "A" LIKE 'x%')"},
        {"select t.A from T as t", R"(SELECT "t"."A" FROM "T" AS "t")"},
        {"select A from T\r\nUNION \r\nselect A from U", R"(SELECT "A" FROM "T" UNION SELECT "A" FROM "U")"},
        {"select A from lista#csv", R"(SELECT "A" FROM "lista#csv")"},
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
        nested(QStringLiteral("Nz(IIf(IsNull("), QStringLiteral("),\"a\" + [B],CLng([C]))) & "), 40),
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
        QStringList{QStringLiteral(R"(SELECT "A" , (SELECT max("B") FROM "U") AS "M"|SELECT "A" , (SELECT )"
                                   R"(max("B") FROM "U") AS "M" FROM "T" WHERE "A" > 1)")});
    EXPECT_EQ(coreParts(rewrite(QStringLiteral("select A from T union all select 'x' order by 1"))),
              (QStringList{QStringLiteral(R"(SELECT "A"|SELECT "A" FROM "T")"),
                           QStringLiteral(R"(SELECT 'x'|SELECT 'x')")}));
}

} // namespace

namespace {

// A source of two tables: T's column A typed as numbers in a ";" file's form, P and D texts read
// with "," and "."; U's P read with ".".
RewrittenStatement rewriteWithColumns(const QString& sql)
{
    return rewriteSourceStatement(
        sql,
        [](const QString& name, QString* table, QString*) {
            *table = name;
            return true;
        },
        [](const QString& table, const QString& column) -> std::optional<SourceColumn> {
            const struct {
                const char *table, *column;
                char mark, typed;
            } columns[] = {{"T", "A", ',', ','}, {"T", "P", ',', 0}, {"T", "D", '.', 0}, {"U", "P", '.', 0}};
            for (const auto& c : columns) {
                if (table == QLatin1String(c.table) &&
                    column.compare(QLatin1String(c.column), Qt::CaseInsensitive) == 0)
                    return SourceColumn{table, QLatin1String(c.column), QLatin1Char(c.mark),
                                        c.typed ? QChar(QLatin1Char(c.typed)) : QChar()};
            }
            return std::nullopt;
        });
}

TEST(SourceStatementRewriter, ComputesWithTheNumbersTheCellsMeanInTheirColumnsMark)
{
    const struct {
        const char *jet, *sqlite;
    } cases[] = {
        // Arithmetic and numeric functions: the cell as a number, and the text of one that holds
        // none in the hidden column of its result column.
        {"select [P]*1.21 as X, [A] from T",
         R"(SELECT corvina_number("P",',') * 1.21 AS "X" , "A" , corvina_no_number("P",',') AS )"
         R"("corvina_sin_numero_0" FROM "T")"},
        {"select t.P * 2, Round(D, 2) from T as t",
         R"(SELECT corvina_number("t"."P",',') * 2 , round(corvina_number("D",'.'),2) , )"
         R"(corvina_no_number("t"."P",',') AS "corvina_sin_numero_0" , corvina_no_number("D",'.') AS )"
         R"("corvina_sin_numero_1" FROM "T" AS "t")"},
        // Compared with a number: the cell as the number it is; with a text, as the driver typed it.
        {"select P from T where P > 0 and A = '007' order by A",
         R"(SELECT "P" FROM "T" WHERE corvina_compare("P",',') > 0 AND corvina_typed("A",',') COLLATE )"
         R"(SQLSERVER_CI = '007' ORDER BY corvina_typed("A",',') COLLATE SQLSERVER_CI)"},
        // Made into a text: a number written in its column's mark.
        {"select CStr(P), Trim(A), A & 'x', CStr(P * 2), P * 2 & 'x' from T",
         R"(SELECT CAST(corvina_text("P",',','') AS TEXT) , trim(corvina_text("A",',',',')) , )"
         R"(COALESCE(corvina_text("A",',',','),'') || COALESCE('x','') , CAST(corvina_text()"
         R"(corvina_number("P",',') * 2,',','') AS TEXT) , COALESCE(corvina_text(corvina_number("P",',') )"
         R"(* 2,',',''),'') || COALESCE('x','') , corvina_no_number("P",',') AS "corvina_sin_numero_3" , )"
         R"(corvina_no_number("P",',') AS "corvina_sin_numero_4" FROM "T")"},
        // Each SELECT of a UNION with its own columns' marks; the compound's ORDER BY names its
        // result columns as they are.
        {"select P * 2 from T union all select P * 2 from U order by 1",
         R"(SELECT corvina_number("P",',') * 2 , corvina_no_number("P",',') AS "corvina_sin_numero_0" )"
         R"(FROM "T" UNION ALL SELECT corvina_number("P",'.') * 2 , corvina_no_number("P",'.') AS )"
         R"("corvina_sin_numero_0" FROM "U" ORDER BY 1)"},
        // A subquery's columns are its own SELECT's: none of them is hidden beside the outer one's.
        {"select P, (select max(P * 2) from U) from T",
         R"(SELECT "P" , (SELECT max(corvina_number("P",'.') * 2) FROM "U") FROM "T")"},
        // A column no table of its SELECT has is left to the database (an alias, a mistake).
        {"select X * 2 from T", R"(SELECT "X" * 2 FROM "T")"},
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
    EXPECT_TRUE(union2.sql.contains(QStringLiteral(R"(1 , NULL AS "corvina_sin_numero_1")")))
        << union2.sql.toStdString();
    // Behind "*" the result columns cannot be told apart.
    EXPECT_TRUE(rewriteWithColumns(QStringLiteral("select * from T where P*2 > 1"))
                    .cores.front()
                    .columnSources.empty());
}

} // namespace

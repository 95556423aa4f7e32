// The SQL Server behaviour registered on SQLite connections, checked through real SQL.

#include "platform/ado/SqliteFunctions.h"
#include "platform/ado/SqliteHandle.h"
#include "support/PrintTo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <random>
#include <sqlite3.h>

namespace {

// Gives a test a private in-memory database with the SQL Server functions registered, so tables
// made by one test can't be seen by another. Tests work through exec() for statements that must
// succeed and scalar() for a single value, and both run on whatever connection db points to. That
// pointer is separate from owner so that a test can aim the helpers at a second connection for a
// while.
class SqliteFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // owner has to be kept for the whole test, since db is just a pointer borrowed from it.
        owner = ado::openSqliteDatabase(":memory:");
        db = owner.get();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // connection that didn't open.
        ASSERT_EQ(sqlite3_errcode(db), SQLITE_OK);
        ado::registerSqlServerFunctions(db);
    }

    // The assertion inside returns from this helper alone: after a failed statement the test is
    // marked as failed but carries on with its next line.
    void exec(const QString& sql)
    {
        char* message = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
        ASSERT_EQ(rc, SQLITE_OK) << (message ? message : "") << " in " << sql.toStdString();
    }

    // The first column of the first row as text ("NULL" for a null), or "ERROR: ..." on failure.
    QString scalar(const QString& sql)
    {
        // Preparing reports what is wrong with the statement itself, such as an unknown function
        // or collation. Errors raised by a function while it computes come later, from the step.
        const ado::SqliteStatement stmt = ado::prepareSqlite(db, sql.toUtf8());
        if (!stmt)
            return QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(db));
        QString r;
        // One step is enough, as one value is wanted. A query without rows leaves r null, which
        // compares equal to an empty text, so a test can't tell the two apart. SQL NULL is turned
        // into the word instead, which keeps it distinct from ''.
        const int rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_ROW)
            r = sqlite3_column_type(stmt.get(), 0) == SQLITE_NULL
                    ? QStringLiteral("NULL")
                    : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
        else if (rc != SQLITE_DONE)
            r = QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(db));
        return r;
    }

    ado::SqliteDatabase owner;
    // Borrowed, not owned. A test that points it elsewhere must put it back to owner.get() before
    // the other connection goes away.
    sqlite3* db = nullptr;
};

// Equality is asked through SQL rather than by calling the comparison, so the registration under
// the collation's name is tested too. Blanks count by position: '   1' equals '   1  ' but differs
// from '1', and '' equals '  '.
TEST_F(SqliteFunctions, CollationIgnoresCaseAndTrailingBlanksButNotLeadingBlanksOrAccents)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"abc", "ABC", true},     {"Ñandú", "ñANDÚ", true},      {"abc  ", "ABC", true}, {"   1", "1", false},
        {"   1", "   1  ", true}, {"canción", "cancion", false}, {"", "  ", true},       {"a", "b", false},
    };
    for (const auto& c : cases) {
        // Both operands are literals without a collation of their own, so the COLLATE after the
        // second one governs the comparison.
        const QString sql = QStringLiteral("SELECT '%1' = '%2' COLLATE SQLSERVER_CI")
                                .arg(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        EXPECT_EQ(scalar(sql), c.equal ? "1" : "0") << c.a << " vs " << c.b;
    }
    // The accent-insensitive collation (temporary pick-list table) treats them alike.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 'Canción' = 'CANCION' COLLATE Latin1_General_CI_AI")), "1");
}

TEST_F(SqliteFunctions, CollationOrdersBlankThenDigitsThenLettersWithAccentsBesideTheirLetter)
{
    // Declaring the collation on the column is what makes ORDER BY, MAX and the < below use it
    // without naming it again.
    exec("CREATE TABLE t (c varchar(10) COLLATE SQLSERVER_CI)");
    exec("INSERT INTO t VALUES ('b'), ('   2'), ('A'), ('12'), ('á'), ('  10'), ('B ')");
    // '   2' comes before '  10' because the first difference is at the third character, a blank
    // against '1'. This is how codes padded on the left sort as numbers. 'b' and 'B ' are equal to
    // the collation, so their expected places are those of their insertion.
    EXPECT_EQ(scalar("SELECT group_concat(c, '|') FROM (SELECT c FROM t ORDER BY c)"),
              QString::fromUtf8("   2|  10|12|A|á|b|B "));
    // '   2', '  10' and '12' are below 'A', and the largest of them is '12'. 'á' stays out
    // because it sorts after 'A'.
    EXPECT_EQ(scalar("SELECT MAX(c) FROM t WHERE c < 'A'"), "12");
    // A key differing only in case or trailing blanks is a duplicate, as on the server.
    exec("CREATE TABLE k (c varchar(10) COLLATE SQLSERVER_CI PRIMARY KEY)");
    exec("INSERT INTO k VALUES ('ABC')");
    // Called directly because exec() would assert success, and here the insert has to be refused.
    EXPECT_NE(sqlite3_exec(db, "INSERT INTO k VALUES ('abc  ')", nullptr, nullptr, nullptr), SQLITE_OK);
}

// Keys from the field: codes padded to 25, lower and upper case, trailing and leading blanks,
// accents, ñ, symbols, characters outside the basic plane, ASCII prefixes before them.
QStringList collationKeys()
{
    // Three tests share this list: two compare its keys in pairs, and the index test stores them
    // and counts matches. Adding a key equal to 'ABC' or 'ÑANDÚ' under the collation changes the
    // counts expected there. That test also pastes the keys into SQL with chained arg() calls, so
    // a key must not hold a marker such as %2.
    QStringList keys = {QString(),
                        QStringLiteral(" "),
                        QStringLiteral("   1"),
                        QStringLiteral("1"),
                        QStringLiteral("abc"),
                        QStringLiteral("ABC  "),
                        QStringLiteral("abcd"),
                        QStringLiteral("ab c"),
                        QStringLiteral("ab_c"),
                        QStringLiteral("ab[c"),
                        QStringLiteral("Z"),
                        QStringLiteral("~"),
                        QStringLiteral("\x7f"),
                        QString::fromUtf8("á"),
                        QString::fromUtf8("Á "),
                        QString::fromUtf8("abcá"),
                        QString::fromUtf8("abcÁ"),
                        QString::fromUtf8("abcb"),
                        QString::fromUtf8("ñandú"),
                        QString::fromUtf8("NANDU"),
                        QString::fromUtf8("Ñandu"),
                        QString::fromUtf8("canción"),
                        QString::fromUtf8("cancion"),
                        QString::fromUtf8("çÇß"),
                        QString::fromUtf8("ǻ"),
                        QString::fromUtf8("€ 10"),
                        QString::fromUtf8("a😀"),
                        QString::fromUtf8("a\xef\xbf\xbf"),
                        QString::fromUtf8("P10"),
                        QString::fromUtf8("p9")};
    // Longer than a word: differences, case and other letters past the first eight bytes, char(n)
    // padding.
    keys << QString(9, u' ') << QString(16, u' ') << QStringLiteral("ABCDEFGH") << QStringLiteral("abcdefgh ")
         << QStringLiteral("ABCDEFGHI") << QStringLiteral("ARTICULO-000123")
         << QStringLiteral("articulo-000123          ") << QStringLiteral("Articulo-000124")
         << QStringLiteral("ARTICULO-00012           ") << QString::fromUtf8("ARTICULO-0001ñ")
         << QString::fromUtf8("ARTICULO-0001Ñ   ") << QString::fromUtf8("artículo-000123")
         << QStringLiteral("ARTICULO-000123-ABCDEFGH-1") << QStringLiteral("articulo-000123-abcdefgh-2")
         << QStringLiteral("P1-ABCDEFGH") << QStringLiteral("P2-ABCDEFGH") << QStringLiteral("p1-abcdefgh");
    // Blanks inside a key, and bytes below the blank: a blank decides only where it is no padding.
    keys << QStringLiteral("ab\x01") << QStringLiteral("ab \x01") << QStringLiteral("ab  x")
         << QStringLiteral("AB\x1f   ") << QString::fromUtf8("ab  é")
         << QStringLiteral("ARTICULO-000123 \x01") << QStringLiteral("ARTICULO-00012\x1f")
         << QStringLiteral("ARTICULO-000123\x01         ");
    // Right-aligned in 25 places: 9 becomes 24 blanks and a digit, 10 becomes 23 blanks and two
    // digits. They first differ where one has a blank and the other '1', so 9 sorts below 10.
    for (int i : {1, 9, 10, 99, 100000})
        keys << QStringLiteral("%1").arg(i, 25);
    return keys;
}

// Takes the pairs in both directions and a key against itself, so a comparison that isn't
// symmetric shows up as well. The keys 'a😀' and 'a' followed by U+FFFF matter here: as UTF-8 bytes
// the emoji is the greater (F0 against EF), as UTF-16 units it is the smaller (D83D against FFFF).
TEST_F(SqliteFunctions, CollationOnUtf8GivesTheOrderOfTheUtf16Comparison)
{
    const QStringList keys = collationKeys();
    // The two comparisons have to agree on direction, not on magnitude, so results such as 7 and 1
    // both count as 1.
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const QString& a : keys)
        for (const QString& b : keys)
            for (bool accents : {true, false}) {
                // The encoded bytes are held in named variables because the string views passed
                // below merely point into them.
                const QByteArray ua = a.toUtf8();
                const QByteArray ub = b.toUtf8();
                EXPECT_EQ(
                    sign(ado::compareSqlServerUtf8(std::string_view(ua.constData(), ua.size()),
                                                   std::string_view(ub.constData(), ub.size()), accents)),
                    sign(ado::compareSqlServerText(a, b, accents)))
                    << ua.constData() << " vs " << ub.constData() << " accents " << accents;
            }
}

// Pairs made to differ little (a letter's case, one byte, padding, a byte beyond ASCII) at every
// length around the word sizes the comparison passes at once: the same order as the UTF-16 text's.
TEST_F(SqliteFunctions, CollationOnUtf8AgreesWithTheUtf16ComparisonOnNearKeysOfEveryLength)
{
    // The three characters beyond ASCII must stay last, since the loop leaves them out by
    // shortening the range it picks from. '[' and '`' sit right beside the letter ranges, where a
    // case folding that is off by one would show.
    const QStringList alphabet = {
        QStringLiteral("a"), QStringLiteral("A"),    QStringLiteral("z"),    QStringLiteral("Z"),
        QStringLiteral("0"), QStringLiteral("9"),    QStringLiteral(" "),    QStringLiteral("_"),
        QStringLiteral("["), QStringLiteral("`"),    QStringLiteral("\x01"), QStringLiteral("\x1f"),
        QStringLiteral("~"), QString::fromUtf8("á"), QString::fromUtf8("Ñ"), QString::fromUtf8("€")};
    // The fixed seed gives the same keys in each run, so a failure can be repeated.
    std::mt19937 random(20261216);
    // Gives 0 to n - 1. n must not be zero, as the remainder would be undefined, which is why the
    // cases below check for an empty key before picking a position in it.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    int compared = 0;
    for (int round = 0; round < 60000; ++round) {
        // From 0 to 19 characters, so the empty key takes part too. In bytes a key may be longer,
        // as 'á' takes two and '€' three.
        const int length = pick(20);
        // Mostly plain ASCII: a byte beyond it in one key of twenty.
        const int letters = pick(20) == 0 ? alphabet.size() : alphabet.size() - 3;
        QString a;
        for (int i = 0; i < length; ++i)
            a += alphabet.at(pick(letters));
        QString b = a;
        // b starts as a copy of a and gets one of five changes, so differences often lie at the
        // end of a long common prefix, which unrelated random keys would seldom have.
        switch (pick(5)) {
        case 0: // one character another
            if (!b.isEmpty())
                b.replace(pick(static_cast<int>(b.size())), 1, alphabet.at(pick(letters)));
            break;
        case 1: // one letter's case
            if (!b.isEmpty()) {
                const int at = pick(static_cast<int>(b.size()));
                // A character without case, such as '0' or '_', comes back unchanged, and the
                // round then compares identical keys.
                b[at] = b.at(at).isUpper() ? b.at(at).toLower() : b.at(at).toUpper();
            }
            break;
        case 2: // padding
            b += QString(pick(12), u' ');
            break;
        case 3: // one shorter
            // Chopping an empty key leaves it empty, so no check is needed here.
            b.chop(1);
            break;
        default: // another key
            b.clear();
            for (int i = pick(20); i > 0; --i)
                b += alphabet.at(pick(letters));
        }
        // Done after b was copied, so the padding of a is independent of b's. With the padding
        // case above, both keys can end in blanks of different lengths, or a alone can be padded.
        if (pick(2) == 0)
            a += QString(pick(10), u' ');
        for (bool accents : {true, false}) {
            const QByteArray ua = a.toUtf8();
            const QByteArray ub = b.toUtf8();
            // Stops at the first disagreement, which prints the pair, instead of reporting
            // thousands of related ones.
            ASSERT_EQ(sign(ado::compareSqlServerUtf8(std::string_view(ua.constData(), ua.size()),
                                                     std::string_view(ub.constData(), ub.size()), accents)),
                      sign(ado::compareSqlServerText(a, b, accents)))
                << "'" << ua.constData() << "' vs '" << ub.constData() << "' accents " << accents;
            ++compared;
        }
    }
    // 60000 rounds, compared once with accents and once without.
    EXPECT_EQ(compared, 120000);
}

// Every character of the basic plane keys as its case folding (with accents) or as the folding of
// the base letter its canonical decompositions lead to (without them).
TEST_F(SqliteFunctions, EveryCharacterKeysAsItsFoldingOrItsBaseLettersFolding)
{
    for (int c = 0; c < 0x10000; ++c) {
        const QChar ch(static_cast<char16_t>(c));
        // Half of a surrogate pair is no character by itself. The blank is left out because a text
        // of blanks equals the empty text under the collation, so it can't key as itself.
        if (ch.isSurrogate() || ch == u' ')
            continue;
        const QChar folded = ch.toCaseFolded();
        QChar base = folded;
        // Goes on while the character reached has a canonical decomposition of its own, with a
        // bound on the number of turns. 'Á' folds to 'á' and leads to 'a', and 'ǻ' ends at 'a' as
        // well. Compatibility decompositions, such as those of ligatures, don't count and leave
        // the character as it is.
        for (int guard = 0; guard < 4 && base.decompositionTag() == QChar::Canonical; ++guard) {
            const QString d = base.decomposition();
            if (d.isEmpty())
                break;
            // The base letter comes first in a decomposition and the marks after it are dropped.
            base = d.at(0);
        }
        const QString text(ch);
        ASSERT_EQ(ado::sqlServerTextKey(text, true), QString(folded)) << c;
        // Folded once more, since the letter a decomposition leads to need not be in folded form.
        ASSERT_EQ(ado::sqlServerTextKey(text, false), QString(base.toCaseFolded())) << c;
    }
}

// Texts kept by their keys are kept as the database takes them: one key for the texts the
// collation finds equal, and another for any other.
TEST_F(SqliteFunctions, TextKeysAreEqualExactlyWhereTheCollationFindsTheTextsEqual)
{
    // Comparing the two truth values checks both directions at once: equal texts with different
    // keys fail, and so do different texts sharing a key.
    const QStringList keys = collationKeys();
    for (const QString& a : keys)
        for (const QString& b : keys)
            for (bool accents : {true, false})
                EXPECT_EQ(ado::sqlServerTextKey(a, accents) == ado::sqlServerTextKey(b, accents),
                          ado::compareSqlServerText(a, b, accents) == 0)
                    << a.toStdString() << " vs " << b.toStdString() << " accents " << accents;
}

// An index written under the earlier UTF-16 registration of the collation stays valid and is
// still found by key on a connection with the current one.
TEST_F(SqliteFunctions, IndexWrittenUnderTheUtf16CollationPassesTheIntegrityCheck)
{
    // The process id keeps test programs running at the same time off each other's file. A file
    // left behind under the same id is removed first.
    const QString path = QDir::temp().filePath(
        QStringLiteral("corvina-collation-%1.db").arg(QCoreApplication::applicationPid()));
    QFile::remove(path);
    const QStringList keys = collationKeys();
    {
        // The block ends this connection before the file is opened again, and it registers just
        // the UTF-16 collation, so the index is ordered by that comparison alone.
        const auto earlier = ado::openSqliteDatabase(path.toUtf8().constData());
        // SQLite passes lengths in bytes, hence the halving: 'abc' arrives as 6 bytes and is
        // viewed as 3 units. The lambda captures nothing, which lets it convert to the plain
        // function pointer SQLite takes.
        const auto utf16 = [](void*, int n1, const void* p1, int n2, const void* p2) {
            return ado::compareSqlServerText(QStringView(static_cast<const char16_t*>(p1), n1 / 2),
                                             QStringView(static_cast<const char16_t*>(p2), n2 / 2));
        };
        // The aligned form makes SQLite hand over text on a two-byte boundary, which the cast to
        // char16_t needs.
        ASSERT_EQ(sqlite3_create_collation_v2(earlier.get(), "SQLSERVER_CI", SQLITE_UTF16_ALIGNED, nullptr,
                                              utf16, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(earlier.get(),
                               "CREATE TABLE t (c TEXT COLLATE SQLSERVER_CI, n INTEGER); "
                               "CREATE INDEX ix ON t (c)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // One transaction for the whole load. Without it each insert would be committed to the
        // file by itself, which is far slower.
        ASSERT_EQ(sqlite3_exec(earlier.get(), "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
        // The repeated copies give the index long runs of equal keys and spread it over several
        // pages.
        for (int copy = 0; copy < 40; ++copy)
            for (qsizetype i = 0; i < keys.size(); ++i) {
                const QString sql =
                    QStringLiteral("INSERT INTO t VALUES ('%1', %2)")
                        .arg(QString(keys.at(i)).replace(QLatin1Char('\''), QStringLiteral("''")))
                        .arg(i);
                ASSERT_EQ(sqlite3_exec(earlier.get(), sql.toUtf8().constData(), nullptr, nullptr, nullptr),
                          SQLITE_OK);
            }
        ASSERT_EQ(sqlite3_exec(earlier.get(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    const auto current = ado::openSqliteDatabase(path.toUtf8().constData());
    // Aims scalar() at the reopened file. The in-memory database stays open in owner meanwhile.
    db = current.get();
    ado::registerSqlServerFunctions(db);
    // The check walks the index using the collation now registered and reports entries out of
    // order, so 'ok' means that the UTF-8 comparison accepts the order the UTF-16 one wrote.
    EXPECT_EQ(scalar("PRAGMA integrity_check"), "ok");
    // INDEXED BY makes the statement fail if ix can't be used, so the count can't come from a scan
    // of the table. 80 is 40 copies of the two keys equal to 'ABC': 'abc' and 'ABC  '.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t INDEXED BY ix WHERE c = 'ABC'"), "80");
    // 40 copies of 'ñandú' alone, as 'Ñandu' lacks an accent and 'NANDU' the tilde as well.
    EXPECT_EQ(scalar(QString::fromUtf8("SELECT COUNT(*) FROM t INDEXED BY ix WHERE c = 'ÑANDÚ'")), "40");
    // Put back before current closes at the end of the test, so that db doesn't point to a closed
    // connection.
    db = owner.get();
    QFile::remove(path);
}

// A code's number: its digits once the blanks on either side go (any number of them), past the
// characters skipped; none for a code with anything else, no digits, a leading zero when asked, or
// more digits than a number keeps.
TEST_F(SqliteFunctions, CodeNumberReadsTheDigitsBetweenTheBlanksOfAnyPadding)
{
    // skip counts characters, not bytes, and applies once the leading blanks are gone: 'ñ123' with
    // skip 1 gives 123 although ñ takes two bytes. The limit is 18 digits, so 1234567890123456789
    // is refused even though it would fit in 64 bits.
    const struct {
        const char* code;
        int skip;
        int refuseZero;
        const char* number;
    } cases[] = {
        {"12345", 0, 1, "12345"},
        {"       12345", 0, 1, "12345"},
        {"12345       ", 0, 1, "12345"},
        {"                7         ", 0, 1, "7"},
        {"        ", 0, 1, "NULL"},
        {"", 0, 1, "NULL"},
        {"       0012", 0, 1, "NULL"},
        {"       0012", 0, 0, "12"},
        {"  12 3  ", 0, 1, "NULL"},
        {"        A1234567        ", 1, 1, "1234567"},
        {"ñ123", 1, 1, "123"},
        {"123456789012345678", 0, 1, "123456789012345678"},
        {"1234567890123456789", 0, 1, "NULL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scalar(QStringLiteral("SELECT %1('%2', %3, %4)")
                             .arg(QLatin1String(ado::kCodeNumberFunction), QString::fromUtf8(c.code))
                             .arg(c.skip)
                             .arg(c.refuseZero)),
                  QLatin1String(c.number))
            << "'" << c.code << "'";
}

TEST_F(SqliteFunctions, LikeFollowsSqlServer)
{
    // In the cases on retrying, '%ab' against 'abxAB' first matches 'ab' at the start, fails
    // because 'xAB' is left over, and succeeds from the 'AB' at the end. With 'abxa' no later
    // place works, so the answer is no.
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"Ñandú grande", "%ÑANDÚ%", true},
        {"Nandu", "%ñandú%", false}, // accents count
        {"TALLE_ART_1", "TALLE_ART_%", true},
        {"TALLEXART_1", "TALLE[_]ART%", false},
        {"12 34 5", "%[^0-9 ]%", false},
        {"11-4444-555A", "%[a-zA-Z]%", true},
        {"11-4444-555", "%[a-z]%", false},
        {"abc", "[a-c]bc", true},
        {"Bbc", "[a-c]bc", true},
        {"dbc", "[a-c]bc", false},
        {"abc   ", "abc", true}, // trailing blanks of the text are ignored
        {"abc", "abc ", false},  // those of the pattern are not
        {"]x", "[]]x", true},
        {"a[b", "a[b", false}, // an unclosed class matches nothing
        {"", "%", true},
        {"x", "", false},
        // A class of one character is that character; a text's blanks before and after "%".
        {"ABC|01    ", "%[|]%", true},
        {"ABC01     ", "%[|]%", false},
        {"a|  ", "%[|]", true},
        {"xA", "%[a]", true},
        {"Ñ  ", "[ñ]", true},
        {"AB   ", "%b", true},
        {"ab  ", "ab %", true},
        {"ab", "ab %", false},
        {"nandu", "%ñ%", false},
        // A try after "%" that fails goes on from the next place of the character after it.
        {"aab", "%ab", true},
        {"abxAB", "%ab", true},
        {"abxa", "%ab", false},
        {"abab c", "%ab c", true},
        {"xyXYz", "%y%yz", true},
    };
    for (const auto& c : cases) {
        // Both texts go in with a single arg() call, which replaces the markers in one pass. With
        // two calls, a '%' followed by a digit in the text could be taken for a marker.
        const QString sql = QStringLiteral("SELECT '%1' LIKE '%2'")
                                .arg(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern));
        EXPECT_EQ(scalar(sql), c.match ? "1" : "0") << c.text << " LIKE " << c.pattern;
    }
    // The escape form reaches the function with a third argument. '!%' stands for the percent sign
    // itself, so '50%' matches and '500' doesn't.
    EXPECT_EQ(scalar("SELECT '50%' LIKE '50!%' ESCAPE '!'"), "1");
    EXPECT_EQ(scalar("SELECT '500' LIKE '50!%' ESCAPE '!'"), "0");
    // The usual test for digits alone: no character outside 0-9 is found anywhere.
    EXPECT_EQ(scalar("SELECT '500' NOT LIKE '%[^0-9]%'"), "1");
    EXPECT_EQ(scalar("SELECT NULL LIKE 'a'"), "NULL");
}

TEST_F(SqliteFunctions, StringFunctionsBehaveAsOnTheServer)
{
    // Lengths and positions are in characters: the last three of 'ñandú' are 'ndú'. sqlserver_len
    // drops trailing blanks but counts leading ones, while sqlserver_right keeps both. charindex
    // counts from 1 at the beginning of the text even when told where to start, so 'b' in 'ABCB'
    // from 3 is found at 4.
    struct Case {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"SELECT upper('ñandú á')", "ÑANDÚ Á"},
        {"SELECT lower('ÑANDÚ')", "ñandú"},
        {"SELECT sqlserver_len('ab  ')", "2"},
        {"SELECT sqlserver_len('  ab')", "4"},
        {"SELECT sqlserver_len('')", "0"},
        {"SELECT sqlserver_len(NULL)", "NULL"},
        {"SELECT charindex('+', 'ABC+30')", "4"},
        {"SELECT charindex('b', 'ABCB', 3)", "4"},
        {"SELECT charindex('x', 'ABC')", "0"},
        {"SELECT sqlserver_right('abc  ', 3)", "c  "},
        {"SELECT sqlserver_right('abc', 10)", "abc"},
        {"SELECT sqlserver_right('abc', 0)", ""},
        {"SELECT sqlserver_right('ñandú', 3)", "ndú"},
        {"SELECT sqlserver_right('  ñandú', 7)", "  ñandú"},
        {"SELECT sqlserver_right(12345, 2)", "45"},
        {"SELECT datalength('abcd')", "4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scalar(QString::fromUtf8(c.sql)), QString::fromUtf8(c.expected)) << c.sql;
    // A length of zero gives an empty text, but a negative one is an error.
    EXPECT_TRUE(scalar("SELECT sqlserver_right('abc', -1)").startsWith("ERROR"));
}

TEST_F(SqliteFunctions, DateFunctionsReadTheStoredForm)
{
    // datediff counts the boundaries crossed, not the time elapsed: one second over midnight is 1
    // day, and 31 March back to 1 February is -1 month. dateadd by months stops at the last day of
    // the target month, so 31 January 2024 gives 29 February.
    struct Case {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"SELECT month('2024-03-05 10:20:30')", "3"},
        {"SELECT year('2024-03-05')", "2024"},
        {"SELECT day('2024-03-05T10:20:30')", "5"},
        {"SELECT dateadd('day', 1, '2024-02-28 23:00:00')", "2024-02-29 23:00:00"},
        {"SELECT dateadd('month', 1, '2024-01-31')", "2024-02-29 00:00:00"},
        {"SELECT dateadd('minute', -90, '2024-01-01 01:00:00')", "2023-12-31 23:30:00"},
        {"SELECT datediff('day', '2024-01-01 23:59:59', '2024-01-02 00:00:00')", "1"},
        {"SELECT datediff('year', '2023-12-31', '2024-01-01')", "1"},
        {"SELECT datediff('month', '2024-03-31', '2024-02-01')", "-1"},
        {"SELECT datediff('hour', '2024-01-01 10:59:00', '2024-01-01 11:00:00')", "1"},
        {"SELECT month(NULL)", "NULL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scalar(QString::fromUtf8(c.sql)), QString::fromUtf8(c.expected)) << c.sql;
    // A regional text is read day first, as the family's servers read it.
    EXPECT_EQ(scalar("SELECT month('31/12/2024')"), QStringLiteral("12"));
    // Read day first, this has month 31. The text is refused rather than tried again month first.
    EXPECT_TRUE(scalar("SELECT month('12/31/2024')").startsWith("ERROR"));
}

TEST_F(SqliteFunctions, DatetimeGivesTheStoredFormOrTheServersError)
{
    // The fix-up triggers ask this of every datetime written; a text already in the stored form
    // comes back as it is, everything else is read and written anew.
    const QString failed = QStringLiteral("ERROR: ") + QString::fromLatin1(ado::kDateConversionFailed);
    // A text that is no date at all and a real date before 1753 fail with different messages:
    // '0000-01-01' is a failed conversion, while '0999-06-01' is out of range. Numbers too large
    // have a third.
    const QString outOfRange = QStringLiteral("ERROR: ") + QString::fromLatin1(ado::kDateOutOfRange);
    const QString overflow = QStringLiteral("ERROR: ") + QString::fromLatin1(ado::kDateTimeNumberOverflow);
    struct Case {
        // Pasted into the call as it stands, so quoted texts, numbers and NULL fit the same table.
        // Numbers are days from 1900-01-01, so 1.5 is noon of 2 January, yet 20240305 is read as
        // year, month and day. In a fraction the missing digits are filled on the right: '.5' is
        // 500 thousandths and '.05' is 50.
        const char* argument; // SQL
        QString expected;
    } cases[] = {
        {"'2024-03-05 10:20:30'", "2024-03-05 10:20:30"},
        {"'2024-02-29 00:00:00'", "2024-02-29 00:00:00"},
        {"'2000-02-29 23:59:59'", "2000-02-29 23:59:59"},
        {"'2023-02-29 00:00:00'", failed},
        {"'1900-02-29 00:00:00'", failed},
        {"'2024-04-31 00:00:00'", failed},
        {"'2024-13-01 00:00:00'", failed},
        {"'2024-00-10 00:00:00'", failed},
        {"'2024-03-00 00:00:00'", failed},
        {"'2024-03-05 24:00:00'", failed},
        {"'2024-03-05 23:60:00'", failed},
        {"'2024-03-05 23:59:60'", failed},
        {"'0000-01-01 00:00:00'", failed},
        {"'1753-01-01 00:00:00'", "1753-01-01 00:00:00"},
        {"'1752-12-31 23:59:59'", outOfRange},
        {"'0999-06-01 00:00:00'", outOfRange},
        {"'9999-12-31 23:59:59.997'", "9999-12-31 23:59:59.997"},
        {"'2024-03-05 10:20:30.000'", "2024-03-05 10:20:30"},
        {"'2024-03-05 10:20:30.005'", "2024-03-05 10:20:30.005"},
        {"'2024-03-05 10:20:30.050'", "2024-03-05 10:20:30.050"},
        {"'2024-03-05 10:20:30.999'", "2024-03-05 10:20:30.999"},
        {"'2024-03-05 10:20:30.5'", "2024-03-05 10:20:30.500"},
        {"'2024-03-05 10:20:30.05'", "2024-03-05 10:20:30.050"},
        {"'2024-03-05 10:20:30.1234'", failed},
        {"'2024-03-05T10:20:30'", "2024-03-05 10:20:30"},
        {"'2024-03-05 10:20'", "2024-03-05 10:20:00"},
        {"'2024-03-05 1:02:03'", "2024-03-05 01:02:03"},
        {"'2024-03-05'", "2024-03-05 00:00:00"},
        {"'20240305'", "2024-03-05 00:00:00"},
        {"'05/03/2024 10:20'", "2024-03-05 10:20:00"},
        {"' 2024-03-05 10:20:30'", "2024-03-05 10:20:30"},
        {"'2024-03-05 10:20:30 '", "2024-03-05 10:20:30"},
        {"'2024-03-05x10:20:30'", failed},
        {"'2024/03/05 10:20:30'", failed},
        {"''", "1900-01-01 00:00:00"},
        {"'   '", "1900-01-01 00:00:00"},
        {"'abc'", failed},
        {"NULL", "NULL"},
        {"20240305", "2024-03-05 00:00:00"},
        {"45000", "2023-03-17 00:00:00"},
        {"1.5", "1900-01-02 12:00:00"},
        {"-53690", "1753-01-01 00:00:00"},
        {"3000000", overflow},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scalar(QStringLiteral("SELECT sqlserver_datetime(%1)").arg(QString::fromUtf8(c.argument))),
                  c.expected)
            << c.argument;
}

TEST_F(SqliteFunctions, OutOfRangeArgumentsGiveTheServersOverflowErrors)
{
    // An amount beyond 32 bits is an arithmetic overflow, and one that fits but leads outside the
    // range of dates fails in the adding, as 2024 plus 8000 years does. A million hours is 41666
    // days and 16 hours, hence 2138-01-29 16:00. For charindex, a start of zero or below means the
    // beginning, and one past the end finds nothing.
    struct Case {
        const char* sql;
        const char* expected; // a result, or the start of the error
    } cases[] = {
        {"SELECT dateadd('hour', 9223372036854775807, '2024-01-01')", "ERROR: Arithmetic overflow"},
        {"SELECT dateadd('minute', -9223372036854775807, '2024-01-01')", "ERROR: Arithmetic overflow"},
        {"SELECT dateadd('quarter', 2147483647, '2024-01-01')", "ERROR: Adding a value"},
        {"SELECT dateadd('year', 8000, '2024-01-01')", "ERROR: Adding a value"},
        {"SELECT dateadd('day', -2000000000, '2024-01-01')", "ERROR: Adding a value"},
        {"SELECT dateadd('hour', 1000000, '2024-01-01')", "2138-01-29 16:00:00"},
        {"SELECT dateadd('week', 2, '2024-01-01')", "2024-01-15 00:00:00"},
        {"SELECT charindex('a', 'xa', -9223372036854775808)", "2"},
        {"SELECT charindex('a', 'xa', 9223372036854775807)", "0"},
        {"SELECT charindex('a', 'xa', 0)", "2"},
    };
    // Comparing the beginning lets full results and shortened error messages share one table.
    for (const auto& c : cases)
        EXPECT_TRUE(scalar(QString::fromUtf8(c.sql)).startsWith(QString::fromUtf8(c.expected)))
            << c.sql << " -> " << scalar(QString::fromUtf8(c.sql)).toStdString();
}

TEST_F(SqliteFunctions, ObjectIdFindsTablesViewsAndTempTables)
{
    exec("CREATE TABLE V_MA_ARTICULOS (a int)");
    exec("CREATE VIEW V1 AS SELECT 1 AS x");
    // The quotes are needed because SQLite doesn't accept # in a bare name.
    exec("CREATE TEMP TABLE \"#tTemp\" (a int)");
    // Case, brackets and the dbo prefix make no difference to the name. The type narrows the
    // search: 'U' finds tables, so the view V1 is missed with it and found with 'V' or without a
    // type.
    struct Case {
        const char* sql;
        bool found;
    } cases[] = {
        {"SELECT object_id('dbo.v_ma_articulos', 'U')", true},
        {"SELECT object_id('[dbo].[V_MA_ARTICULOS]')", true},
        {"SELECT object_id('V1', 'U')", false},
        {"SELECT object_id('V1')", true},
        {"SELECT object_id('V1', 'V')", true},
        {"SELECT object_id('NO_EXISTE')", false},
        {"SELECT object_id('tempdb..#TTEMP')", true},
        {"SELECT object_id('tempdb..#otra')", false},
    };
    // Just the presence of an id is checked, since its value is of no concern here.
    for (const auto& c : cases)
        EXPECT_EQ(scalar(QString::fromUtf8(c.sql)) != "NULL", c.found) << c.sql;
}

} // namespace

// Costs of the data layer's text handling on large inputs, each beside a baseline from the same
// run: SQLite's own work on the same (translated) text. Prints one line per case:
//   <case>  ours <ms>  baseline <ms>  ratio <ours/baseline>
// Usage: corvina_bench translator | ini

#include "platform/ado/SqlText.h"
#include "platform/ado/SqlTranslator.h"
#include "platform/ado/SqliteFunctions.h"
#include "platform/ado/SqliteHandle.h"
#include "platform/system/IniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

namespace {

// Uses the steady clock, so a change of the system time during the work does not distort the
// figure.
double millis(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A baseline of zero prints a ratio of 0.00 instead of dividing by it.
void report(const char* name, double ours, double baseline)
{
    std::printf("%-28s ours %10.2f ms  baseline %10.2f ms  ratio %8.2f\n", name, ours, baseline,
                baseline > 0 ? ours / baseline : 0.0);
}

QString repeat(const QString& piece, int times)
{
    QString s;
    s.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

// SQLite preparing every statement of the text (parse and name resolution; errors allowed).
void prepareAll(sqlite3* db, const QString& text)
{
    // p, end and tail all point into this buffer, so it has to outlive the loop.
    const QByteArray utf8 = text.toUtf8();
    const char* p = utf8.constData();
    const char* end = p + utf8.size();
    while (p < end) {
        const char* tail = nullptr;
        // fromRawData wraps the remaining text without copying it. A copy for each statement would
        // make the baseline's cost grow with the square of the text's length.
        ado::prepareSqlite(db, QByteArray::fromRawData(p, static_cast<qsizetype>(end - p)), &tail);
        // Stops when the call did not move forward; otherwise the loop would never end.
        if (!tail || tail <= p)
            break;
        p = tail;
    }
}

// Joins the translated steps with semicolons, so that prepareAll can walk them as one SQLite text.
QString translated(const QString& text)
{
    const auto t = ado::translateSqlServerToSqlite(text);
    QStringList statements;
    for (const auto& step : t.steps)
        statements << step.sql;
    return statements.join(QStringLiteral(";\n"));
}

void translatorCases()
{
    // db is borrowed from owner, which has to stay alive through all the cases below.
    const ado::SqliteDatabase owner = ado::openSqliteDatabase(":memory:");
    sqlite3* db = owner.get();
    // The functions and the table T with columns C and D are there so that names in the translated
    // texts can resolve when SQLite prepares them.
    ado::registerSqlServerFunctions(db);
    sqlite3_exec(db, "CREATE TABLE T (C, D)", nullptr, nullptr, nullptr);

    struct Case {
        const char* name;
        QString text;
    };
    QStringList names;
    for (int i = 0; i < 3000; ++i)
        names << QStringLiteral("dbo.T.C AS c%1").arg(i);
    // The nested texts open and close the same number of levels: two of ISNULL would read
    // "ISNULL(ISNULL(C, 0), 0)". The last case repeats 9,999 rows with a trailing comma and adds a
    // final one without it, 10,000 in all.
    const Case cases[] = {
        {"3000 dbo. names", "SELECT " + names.join(u',') + " FROM dbo.T"},
        {"190 nested parentheses",
         "SELECT " + repeat(QStringLiteral("("), 190) + "C" + repeat(QStringLiteral(")"), 190) + " FROM T"},
        {"150 nested ISNULL", "SELECT " + repeat(QStringLiteral("ISNULL("), 150) + "C" +
                                  repeat(QStringLiteral(", 0)"), 150) + " FROM T"},
        {"10000 statements", repeat(QStringLiteral("UPDATE T SET C = 'a' WHERE D = 1\n"), 10000)},
        {"10000 VALUES rows",
         "INSERT INTO T (C, D) VALUES " + repeat(QStringLiteral("('x', 1), "), 9999) + "('x', 1)"},
    };
    for (const Case& c : cases) {
        // The baseline's text is made before either timing. This also means each text has been
        // translated once before the timed translation.
        const QString sqlite = translated(c.text);
        const double ours = millis([&] { ado::translateSqlServerToSqlite(c.text); });
        const double baseline = millis([&] { prepareAll(db, sqlite); });
        report(c.name, ours, baseline);
    }

    // The statement splitter on a trigger whose body holds 100,000 statements, beside SQLite's own
    // completeness test of the same text.
    const QString trigger = "CREATE TRIGGER r AFTER INSERT ON T BEGIN " +
                            repeat(QStringLiteral("DELETE FROM T WHERE C = 1;"), 100000) + " END; SELECT 1";
    // Converted beforehand, so the baseline's time does not include the change to UTF-8.
    const QByteArray triggerUtf8 = trigger.toUtf8();
    const double ours = millis([&] { ado::splitSqliteBatch(trigger); });
    // The answer is ignored; the call is made for the time it takes to scan the text.
    const double baseline = millis([&] { sqlite3_complete(triggerUtf8.constData()); });
    report("trigger body 100000 stmts", ours, baseline);
}

void iniCases()
{
    // The folder and the file in it are removed when this goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("muchas.ini"));
    QByteArray text;
    for (int i = 0; i < 100000; ++i)
        text += "[Seccion" + QByteArray::number(i) + "]\nClave=" + QByteArray::number(i) + "\n";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    // Closing flushes the buffered text, so both readers below find the whole file.
    f.close();
    // Baseline: reading the file and cutting it into lines.
    const double baseline = millis([&] {
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        const QString all = QString::fromUtf8(in.readAll());
        // The volatile variable keeps the compiler from dropping the split as unused. The 100,000
        // sections make 200,000 lines, plus an empty piece after the last line end.
        volatile qsizetype lines = all.split(u'\n').size();
        (void)lines;
    });
    const double ours = millis([&] { corvina::IniFile::sections(path); });
    report("ini 100000 sections", ours, baseline);
}

} // namespace

// Without an argument the translator cases run; an unknown name lists the valid ones and returns
// 2.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("translator");
    if (which == u"translator") {
        translatorCases();
    } else if (which == u"ini") {
        iniCases();
    } else {
        std::fprintf(stderr, "benchmarks: translator, ini\n");
        return 2;
    }
    return 0;
}

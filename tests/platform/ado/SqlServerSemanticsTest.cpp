// What a statement gives on the embedded database must be what the server gives: dates, text
// comparison on expressions, fixed-length text, numbers, the constructs the program writes, and
// the server's errors where the server fails. Through the real connection, translator and backend.

#include "platform/ado/Connection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ado;

namespace {

class SqlServerSemantics : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Connection c;
    void SetUp() override
    {
        ASSERT_TRUE(
            c.open(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("f.db"))))
            << c.errors().descriptions().toStdString();
    }
    void run(const QString& sql)
    {
        c.errors().clear();
        c.execute(sql);
        ASSERT_TRUE(c.errors().empty())
            << sql.toStdString() << ": " << c.errors().descriptions().toStdString();
    }
    // The rows of a query as "a|b" lines, or "ERROR <native>: <description>".
    QStringList rows(const QString& sql)
    {
        c.errors().clear();
        auto rs = c.execute(sql);
        if (!c.errors().empty()) {
            const Error& e = c.errors().item(0);
            return {QStringLiteral("ERROR %1: %2").arg(e.nativeError).arg(e.description)};
        }
        QStringList out;
        while (rs->isOpen() && !rs->eof()) {
            QStringList cells;
            for (int i = 0; i < rs->fieldCount(); ++i) {
                const Value v = rs->value(i);
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            }
            out << cells.join(u'|');
            rs->moveNext();
        }
        return out;
    }
    // The native error number of a statement that must fail, 0 when it did not.
    long failure(const QString& sql)
    {
        c.errors().clear();
        c.execute(sql);
        return c.errors().empty() ? 0 : c.errors().item(0).nativeError;
    }
};

TEST_F(SqlServerSemantics, TextHoldingANulCharacterEndsThereInsteadOfLoopingForever)
{
    for (const QString& sql : {QString(QChar(0)), QStringLiteral("SELECT 1 ") + QChar(0),
                               QStringLiteral("SELECT 1;") + QChar(0) + QStringLiteral("SELECT 2")}) {
        c.errors().clear();
        const BatchResult r = c.executeNative(sql);
        EXPECT_EQ(r.failedStatements, 0);
        EXPECT_TRUE(c.errors().empty());
    }
}

} // namespace

// The run's connection writes the record of changes itself, set-wise, in place of the triggers: the
// same statements leave the same database, row for row, as the triggers leave it; and where the
// database holds a trigger it does not know, the triggers stay.
#include "platform/schema/ChangeRecordStandIn.h"
#include "platform/ado/Connection.h"
#include "platform/schema/FamilySchema.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using corvina::test::TestDatabase;

namespace {

QString first(ado::Connection& c, const QString& sqliteText)
{
    const ado::BatchResult r = c.executeNative(sqliteText);
    EXPECT_EQ(r.failedStatements, 0) << c.errors().descriptions().toStdString() << sqliteText.toStdString();
    c.errors().clear();
    return r.rows && !r.rows->rows.empty() ? r.rows->rows.front().front().toString() : QString();
}

// Every row of the tables the triggers write or fix, as text.
QStringList contents(TestDatabase& db)
{
    QStringList all;
    for (const char* table : {"V_MA_ARTICULOS", "V_MA_PRECIOS", "V_MA_PRECIOS_BORRADOR", "CORVINA_VERSIONES",
                              "CORVINA_CAMBIOS", "CORVINA_VERSION", "MV_TRANSMISIONES"}) {
        all << QString::fromLatin1(table);
        all << db.lines(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(table)));
    }
    return all;
}

struct Step {
    const char* sql;
    bool fails = false;
};

// Writes of every kind the triggers answer: inserts and updates of articles, price-list rows and
// drafts; changes of code that are no change (case, trailing blanks) and that are; sale rows made,
// moved and turned; values a fix-up rewrites (a char(n) column short of its length, a date in
// another form); a statement that fails part way; the counter moved inside a transaction (as a
// reception does); reads of the versions and notes in between; a transaction undone; statements on
// their own.
const Step kSteps[] = {
    {"BEGIN IMMEDIATE"},
    {"UPDATE CORVINA_VERSION SET Ultima = Ultima + 1"},
    {"INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDTIPO, COSTO) VALUES ('N1', 'Uno', '7', 3), "
     "('N2', "
     "'Dos', '   8', 4)"},
    {"INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, COSTO) VALUES ('   7', 'C', 'N1', 3), ('1', "
     "'V', 'N2', 4), ('   2', 'v', 'N1', 5)"},
    {"UPDATE V_MA_ARTICULOS SET COSTO = 5, DESCRIPCION = 'Otro', FHULTIMOCOSTO = '2026-01-02'"},
    {"SELECT COUNT(*), SUM(Version) FROM CORVINA_VERSIONES"},
    {"UPDATE V_MA_ARTICULOS SET IDARTICULO = 'n1 ' WHERE IDARTICULO = 'N1'"},
    {"UPDATE V_MA_ARTICULOS SET IDARTICULO = 'N1|M|40' WHERE IDARTICULO = 'N1'"},
    {"INSERT INTO V_MA_PRECIOS (ID, IDLISTA, TIPOLISTA, IDARTICULO) VALUES (900, '   3', 'V', 'N2'), (900, ' "
     "  "
     "4', 'V', 'N2')",
     true},
    {"UPDATE CORVINA_VERSION SET Ultima = Ultima + 1"},
    {"UPDATE V_MA_PRECIOS SET IDARTICULO = '    N3' WHERE TIPOLISTA = 'V'"},
    {"UPDATE V_MA_PRECIOS SET TIPOLISTA = 'V' WHERE TIPOLISTA = 'C'"},
    {"UPDATE V_MA_PRECIOS SET COSTO = 9 WHERE IDLISTA = '   2'"},
    {"INSERT INTO V_MA_PRECIOS_BORRADOR (IDARTICULO, TIPOLISTA, idLista, costo) VALUES ('N2', 'V', '1', 3)"},
    {"SELECT MAX(Orden) FROM CORVINA_CAMBIOS"},
    {"INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, Hora) VALUES ('RP', 1, '2026-12-16T10:20:30', "
     "'10:20')"},
    {"COMMIT"},
    {"INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('S1', 'Suelto')"},
    {"UPDATE V_MA_PRECIOS SET PRECIO1 = 4"},
    {"DELETE FROM V_MA_PRECIOS WHERE IDLISTA = '   7'"},
    {"BEGIN IMMEDIATE"},
    {"INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('R1', 'Deshecho')"},
    {"ROLLBACK"},
    {"INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('S1', 'Repetido')", true},
};

} // namespace

TEST(ChangeRecordStandIn, LeavesTheDatabaseAsTheTriggersLeaveIt)
{
    TestDatabase withTriggers, withStandIn;
    ASSERT_TRUE(corvina::ensureChangeRecord(withTriggers.connection()));
    ASSERT_TRUE(corvina::ensureChangeRecord(withStandIn.connection()));
    ado::Connection& t = withTriggers.connection();
    ado::Connection& s = withStandIn.connection();
    ASSERT_TRUE(corvina::startChangeRecordStandIn(s));
    for (const Step& step : kSteps) {
        const QString sql = QString::fromLatin1(step.sql);
        const ado::BatchResult a = t.executeNative(sql);
        const ado::BatchResult b = s.executeNative(sql);
        EXPECT_EQ(a.failedStatements > 0, step.fails) << step.sql << t.errors().descriptions().toStdString();
        EXPECT_EQ(b.failedStatements > 0, step.fails) << step.sql << s.errors().descriptions().toStdString();
        EXPECT_EQ(a.rowsAffected, b.rowsAffected) << step.sql;
        if (a.rows && b.rows) {
            EXPECT_EQ(a.rows->rows.front().front().toString(), b.rows->rows.front().front().toString())
                << step.sql;
        }
        t.errors().clear();
        s.errors().clear();
    }
    // An insert's own row is the last inserted, whatever the record wrote after it.
    s.executeNative(QStringLiteral("BEGIN"));
    s.executeNative(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('L1', 'Ultimo')"));
    const QString inserted = first(s, QStringLiteral("SELECT MAX(ID) FROM V_MA_ARTICULOS"));
    first(s, QStringLiteral("SELECT COUNT(*) FROM CORVINA_VERSIONES"));
    EXPECT_EQ(first(s, QStringLiteral("SELECT last_insert_rowid()")), inserted);
    s.executeNative(QStringLiteral("ROLLBACK"));
    corvina::stopChangeRecordStandIn(s);

    const QStringList expected = contents(withTriggers);
    EXPECT_EQ(contents(withStandIn), expected);
    EXPECT_TRUE(expected.contains(QStringLiteral("A|N1|M|40")) || expected.join(u'\n').contains(u"N1|M|40"));

    // Once stopped, the connection's triggers run again.
    for (ado::Connection* c : {&t, &s})
        c->executeNative(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 11 WHERE IDARTICULO = 'S1'"));
    EXPECT_EQ(contents(withStandIn), contents(withTriggers));
}

// The record keeps its size the same way: every thousandth note lets the oldest go.
TEST(ChangeRecordStandIn, TheRecordKeepsItsSizeAsItsTriggerKeepsIt)
{
    TestDatabase withTriggers, withStandIn;
    ASSERT_TRUE(corvina::startChangeRecordStandIn(withStandIn.connection()));
    const QString fill =
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) INSERT INTO "
            "V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) SELECT 'K' || i, 'x' FROM n")
            .arg(corvina::kChangeRecordKept + 1500);
    for (TestDatabase* db : {&withTriggers, &withStandIn}) {
        db->connection().executeNative(QStringLiteral("BEGIN IMMEDIATE"));
        db->connection().executeNative(fill);
        db->connection().executeNative(QStringLiteral("COMMIT"));
        EXPECT_TRUE(db->connection().errors().empty())
            << db->connection().errors().descriptions().toStdString();
    }
    const QString summary =
        QStringLiteral("SELECT COUNT(*), MIN(Orden), MAX(Orden) FROM %1").arg(corvina::kChangeRecordTable);
    EXPECT_EQ(withStandIn.lines(summary), withTriggers.lines(summary));
    const QString versions =
        QStringLiteral("SELECT COUNT(*), SUM(Version) FROM %1").arg(corvina::kVersionTable);
    EXPECT_EQ(withStandIn.lines(versions), withTriggers.lines(versions));
}

// A trigger the stand-in does not know (a customer's, a temporary one, the record's own in an earlier
// version's words) keeps every trigger running.
TEST(ChangeRecordStandIn, AnUnknownTriggerKeepsTheTriggers)
{
    const char* unknown[] = {
        "CREATE TRIGGER \"Auditoria Cliente\" AFTER UPDATE ON V_MA_ARTICULOS BEGIN UPDATE V_MA_ARTICULOS SET "
        "DESCRIPCION = DESCRIPCION || '*' WHERE ID = new.ID AND DESCRIPCION NOT LIKE '%*'; END",
        "CREATE TEMP TRIGGER Temporal AFTER INSERT ON main.V_MA_PRECIOS BEGIN SELECT 1; END",
        "DROP TRIGGER TR_CAMBIOS_LIMITE; CREATE TRIGGER TR_CAMBIOS_LIMITE AFTER INSERT ON CORVINA_CAMBIOS "
        "WHEN "
        "new.Orden % 100 = 0 BEGIN DELETE FROM CORVINA_CAMBIOS WHERE Orden <= new.Orden - 500; END",
    };
    for (const char* sql : unknown) {
        TestDatabase db;
        ado::Connection& c = db.connection();
        c.executeNative(QString::fromLatin1(sql));
        ASSERT_TRUE(c.errors().empty()) << sql << c.errors().descriptions().toStdString();
        EXPECT_FALSE(corvina::startChangeRecordStandIn(c)) << sql;
        EXPECT_TRUE(c.errors().empty());
    }
    TestDatabase db;
    ado::Connection& c = db.connection();
    c.executeNative(QString::fromLatin1(unknown[0]));
    corvina::startChangeRecordStandIn(c);
    c.executeNative(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('C1', 'Cliente')"));
    c.executeNative(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 2"));
    EXPECT_EQ(db.lines(QStringLiteral("SELECT DESCRIPCION FROM V_MA_ARTICULOS")), QStringList{"Cliente*"});

    // One another program adds while the stand-in runs fires from the connection's next transaction on.
    TestDatabase later;
    ado::Connection& l = later.connection();
    ASSERT_TRUE(corvina::startChangeRecordStandIn(l));
    l.executeNative(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('C2', 'Antes')"));
    later.execNative(QString::fromLatin1(unknown[0]));
    for (const char* sql : {"BEGIN IMMEDIATE", "UPDATE V_MA_ARTICULOS SET COSTO = 3", "COMMIT"})
        l.executeNative(QString::fromLatin1(sql));
    l.executeNative(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 4 WHERE IDARTICULO = 'C2'"));
    EXPECT_TRUE(l.errors().empty()) << l.errors().descriptions().toStdString();
    EXPECT_EQ(later.lines(QStringLiteral("SELECT DESCRIPCION FROM V_MA_ARTICULOS")), QStringList{"Antes*"});
}

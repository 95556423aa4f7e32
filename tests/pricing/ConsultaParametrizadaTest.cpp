/*
 * Covers statements written with ? marks and a list of values. TextoConValores turns both into one
 * text with literals, while EjecutarConValores and AbrirConValores run them on the connection of
 * gDB(), opening it again if it was closed. Failures are left in that connection's errors list, so
 * the caller has to look there and clear it.
 */
#include "pricing/ConsultaParametrizada.h"

#include "common/ConfiguracionFixture.h"

namespace corvina::test {
namespace {

using namespace corvina::pricing;

class ConsultaParametrizadaTest : public BaseFamiliaTest {};

TEST_F(ConsultaParametrizadaTest, LiteralFormWritesEachValueAsTheStatementsWroteItBefore)
{
    // Marks inside quotes, brackets, double quotes or a line comment take no value; the line break
    // ends the comment, so the mark after it is filled again. An empty text is written as ''
    // unless it goes through textoONulo, and a mark left without a value becomes NULL, as in the
    // last case.
    const struct {
        const char* sql;
        Valores valores;
        const char* esperado;
    } casos[] = {
        {"UPDATE T SET A = ?, B = ? WHERE C = ?",
         {monto(Money::fromDouble(12.5)), textoONulo(QString()), QStringLiteral("O'Neil")},
         "UPDATE T SET A = 12.5, B = NULL WHERE C = 'O''Neil'"},
        {"SELECT '?', [a?], \"b?\" FROM T WHERE X = ? -- ?\n AND Y = ?",
         {7, QString()},
         "SELECT '?', [a?], \"b?\" FROM T WHERE X = 7 -- ?\n AND Y = ''"},
        {"INSERT INTO H (F, N) VALUES (?, ?)",
         {QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)), monto(Money::fromDouble(-0.3333))},
         "INSERT INTO H (F, N) VALUES ('2024-03-05 10:20:30', -0.3333)"},
        {"UPDATE T SET A = ?, B = ?", {monto(Money::fromInt(1))}, "UPDATE T SET A = 1, B = NULL"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(TextoConValores(QString::fromUtf8(c.sql), c.valores), QString::fromUtf8(c.esperado));
    }
}

TEST_F(ConsultaParametrizadaTest, BoundStatementsWriteAndReadAndLeaveTheirErrorsToTheCaller)
{
    DB_Dll& db = gDB();
    const QString id = FmtCodigo(QStringLiteral("7"), 25);
    // The apostrophe goes in as part of a bound value, so it is not doubled here.
    EjecutarConValores(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO) VALUES (?, ?, ?)"),
        {id, QStringLiteral("D'Alba"), monto(Money::fromDouble(10.25))});
    ASSERT_EQ(db.gCnn.errors().count(), 0) << db.gCnn.errors().descriptions().toStdString();
    ado::Recordset rs;
    // The column's collation holds against a bound text: case and trailing blanks do not count.
    AbrirConValores(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE DESCRIPCION = ?"),
                    {QStringLiteral("d'alba  ")}, rs);
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(TextoCampo(rs.field(0)), QStringLiteral("10.25"));

    // Starting at -1 shows that the 0 below was reported by the call.
    long filas = -1;
    EjecutarConValores(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = ? WHERE IDARTICULO = ?"),
                       {monto(Money::fromInt(11)), QStringLiteral("7")}, &filas);
    EXPECT_EQ(filas, 0) << "codes are laid out: an unformatted one matches nothing";

    // The same `id` as the first insert, so the key is refused.
    EjecutarConValores(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES (?, ?)"),
                       {id, QStringLiteral("otra")});
    EXPECT_GT(db.gCnn.errors().count(), 0) << "a duplicate key stays in the errors list";
    db.gCnn.errors().clear();
}

TEST_F(ConsultaParametrizadaTest, ClosedConnectionIsOpenedAgainAsTheDataClassDoes)
{
    DB_Dll& db = gDB();
    db.gCnn.close();
    EjecutarConValores(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES (?, ?)"),
                       {FmtCodigo(QStringLiteral("8"), 25), QStringLiteral("Reabierta")});
    EXPECT_TRUE(db.gCnn.isOpen());
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("DESCRIPCION = 'Reabierta'")), 1);

    // Closed once more because reading has to open the connection by itself, as writing did above.
    db.gCnn.close();
    ado::Recordset rs;
    AbrirConValores(QStringLiteral("SELECT DESCRIPCION FROM V_MA_ARTICULOS WHERE IDARTICULO = ?"),
                    {FmtCodigo(QStringLiteral("8"), 25)}, rs);
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(TextoCampo(rs.field(0)), QStringLiteral("Reabierta"));
    db.gCnn.errors().clear();
}

} // namespace
} // namespace corvina::test

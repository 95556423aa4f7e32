/*
 * Checks the helpers that find a code whether it is stored right-aligned to its width or trimmed.
 * The tests that need rows load kTablas into a database of their own, build a condition with the
 * helpers, run it through nombres() and compare the texts that come back. The condition comes in
 * two forms, one with its values passed beside the statement and one with the code written into
 * the text, and both must pick the same row. The last test adds a table whose rows carry the
 * codes, to check the search from a code to its users and the join between both tables.
 */
#include "data/CodigoDisposiciones.h"

#include "support/TestDatabase.h"

#include "platform/ado/Recordset.h"

#include <gtest/gtest.h>

using namespace corvina;
using corvina::test::TestDatabase;

namespace {

// A small table of four-character codes, stored as the family's programs store them (right-
// aligned, letters included) and as this program does (letters trimmed), plus two rows that hold
// one code in both layouts.
const QString kTablas = QStringLiteral(
    "CREATE TABLE TABLA (Codigo varchar(4) COLLATE SQLSERVER_CI, Nombre varchar(30) COLLATE SQLSERVER_CI);"
    "INSERT INTO TABLA VALUES ('   7', 'Siete alineado');"
    "INSERT INTO TABLA VALUES ('12', 'Doce recortado');"
    "INSERT INTO TABLA VALUES ('  AB', 'AB alineado');"
    "INSERT INTO TABLA VALUES ('CD', 'CD recortado');"
    "INSERT INTO TABLA VALUES ('  9Z', '9Z alineado');"
    "INSERT INTO TABLA VALUES ('9Z', '9Z recortado');"
    "INSERT INTO TABLA VALUES (' O''B', 'Con apostrofo');");

// Returns the first column of the result as text, in the order the database gives the rows. The
// order is only fixed when the statement has an ORDER BY.
QStringList nombres(TestDatabase& base, const QString& sql, const std::vector<ado::Value>& valores = {})
{
    ado::Recordset rs;
    EXPECT_TRUE(rs.open(sql, base.connection(), valores)) << sql.toStdString();
    QStringList r;
    // The state is tested before eof(), so a statement that failed to open ends the loop at once
    // and gives an empty list.
    for (; rs.state() != ado::adStateClosed && !rs.eof(); rs.moveNext())
        r << rs.value(0).toString();
    return r;
}

} // namespace

TEST(CodigoDisposiciones, EitherConditionFindsACodeStoredInEitherLayoutHoweverItIsGiven)
{
    TestDatabase base{TestDatabase::OwnTables{kTablas}};
    // Width 4 throughout: "7" has to reach the row stored as "   7", and "  12" the one stored as
    // "12".
    const struct {
        QString dado;
        QString nombre;
    } casos[] = {
        {QStringLiteral("7"), QStringLiteral("Siete alineado")},
        {QStringLiteral("   7"), QStringLiteral("Siete alineado")},
        {QStringLiteral("12"), QStringLiteral("Doce recortado")},
        {QStringLiteral("  12"), QStringLiteral("Doce recortado")},
        {QStringLiteral("AB"), QStringLiteral("AB alineado")},
        {QStringLiteral(" CD "), QStringLiteral("CD recortado")},
        {QStringLiteral("O'B"), QStringLiteral("Con apostrofo")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.dado.toStdString());
        // Comparing with a list of one also proves that no second row answers.
        EXPECT_EQ(nombres(base,
                          QStringLiteral("SELECT Nombre FROM TABLA WHERE ") +
                              CondicionCodigo(QStringLiteral("Codigo")),
                          ValoresCodigo(c.dado, 4)),
                  QStringList{c.nombre});
        // Here the code is part of the statement, so the apostrophe of "O'B" has to be escaped for
        // the statement to open.
        EXPECT_EQ(nombres(base, QStringLiteral("SELECT Nombre FROM TABLA WHERE ") +
                                    CondicionCodigoTexto(QStringLiteral("Codigo"), c.dado, 4)),
                  QStringList{c.nombre});
    }
    // "1" is the start of "12" but no row holds "1" or "   1", so a part of a code must not match.
    EXPECT_TRUE(nombres(base, QStringLiteral("SELECT Nombre FROM TABLA WHERE ") +
                                  CondicionCodigoTexto(QStringLiteral("Codigo"), QStringLiteral("1"), 4))
                    .isEmpty());
}

TEST(CodigoDisposiciones, ACodeStoredTwiceAnswersFirstTheRowItWasReadFromElseThisProgramsLayout)
{
    TestDatabase base{TestDatabase::OwnTables{kTablas}};
    // Both rows of 9Z answer the condition; the order decides which comes first. value(0) gives an
    // empty text when there is no row, so a miss fails the comparison.
    const auto primero = [&](const QString& dado) {
        return nombres(base, QStringLiteral("SELECT Nombre FROM TABLA WHERE ") +
                                 CondicionCodigoTexto(QStringLiteral("Codigo"), dado, 4) +
                                 OrdenCodigoPreferido(QStringLiteral("Codigo"), dado, 4))
            .value(0);
    };
    EXPECT_EQ(primero(QStringLiteral("9Z")), QStringLiteral("9Z recortado"));
    EXPECT_EQ(primero(QStringLiteral("  9Z")), QStringLiteral("9Z alineado"));
}

TEST(CodigoDisposiciones, LayoutsAndTheCodeReadFromARow)
{
    // The blanks at both ends go first, then "7A" is filled on the left up to 4.
    EXPECT_EQ(CodigoAlineadoEn(QStringLiteral(" 7A "), 4), QStringLiteral("  7A"));
    // A code longer than the width is left whole, never cut.
    EXPECT_EQ(CodigoAlineadoEn(QStringLiteral("123456"), 4), QStringLiteral("123456"));
    // Blanks alone are no code: the result is empty, not four blanks.
    EXPECT_TRUE(CodigoAlineadoEn(QStringLiteral("   "), 4).isEmpty());
    // Only the trailing blanks go; the leading ones tell which layout the row uses.
    EXPECT_EQ(CodigoLeido(QStringLiteral("  7A      ")), QStringLiteral("  7A"));
    EXPECT_EQ(CodigoLeido(QStringLiteral("12")), QStringLiteral("12"));
}

TEST(CodigoDisposiciones, RowsThatCarryACodeAreFoundInEitherLayoutAndEachOfTwoRowsKeepsItsOwn)
{
    // TABLA's rows are the ones the codes belong to; each row of USA carries one of their codes.
    TestDatabase base{TestDatabase::OwnTables{
        kTablas +
        QStringLiteral("CREATE TABLE USA (Codigo varchar(4) COLLATE SQLSERVER_CI, Uso varchar(30) COLLATE "
                       "SQLSERVER_CI);"
                       "INSERT INTO USA VALUES ('7', 'siete recortado');"
                       "INSERT INTO USA VALUES ('  12', 'doce alineado');"
                       "INSERT INTO USA VALUES ('AB', 'ab recortado');"
                       "INSERT INTO USA VALUES ('9Z', '9z recortado');"
                       "INSERT INTO USA VALUES ('  9Z', '9z alineado');"
                       "INSERT INTO USA VALUES ('  CE', 'sin dueño');")}};
    // `guardado` is the code exactly as TABLA stores it, and `usos` the rows of USA that belong to
    // that row.
    const struct {
        QString guardado;
        QStringList usos;
    } casos[] = {
        {QStringLiteral("   7"), {QStringLiteral("siete recortado")}},
        {QStringLiteral("12"), {QStringLiteral("doce alineado")}},
        {QStringLiteral("  AB"), {QStringLiteral("ab recortado")}},
        {QStringLiteral("9Z"), {QStringLiteral("9z recortado")}},
        {QStringLiteral("  9Z"), {QStringLiteral("9z alineado")}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.guardado.toStdString());
        EXPECT_EQ(nombres(base,
                          QStringLiteral("SELECT Uso FROM USA WHERE ") +
                              CondicionCodigoDe(QStringLiteral("Codigo"), QStringLiteral("TABLA"),
                                                QStringLiteral("Codigo")),
                          ValoresCodigoDe(c.guardado, 4)),
                  c.usos);
    }
    EXPECT_EQ(OtraDisposicion(QStringLiteral("12"), 4), QStringLiteral("  12"));
    EXPECT_EQ(OtraDisposicion(QStringLiteral("  AB"), 4), QStringLiteral("AB"));

    // The join form, from each side: every row of USA reaches the row of TABLA its code belongs
    // to (the one holding it exactly when TABLA holds it twice); a code no row holds reaches none.
    QStringList pares =
        nombres(base, QStringLiteral("SELECT USA.Uso + ' > ' + TABLA.Nombre FROM USA INNER JOIN TABLA ON ") +
                          CondicionUnionCodigo(QStringLiteral("TABLA.Codigo"), QStringLiteral("TABLA"),
                                               QStringLiteral("USA.Codigo"), 4));
    // The join has no ORDER BY, so the pairs are sorted before comparing.
    pares.sort();
    // Five pairs from six rows of USA: "  CE" has no owner, and the two 9Z rows do not cross,
    // which would give seven.
    EXPECT_EQ(pares, (QStringList{QStringLiteral("9z alineado > 9Z alineado"),
                                  QStringLiteral("9z recortado > 9Z recortado"),
                                  QStringLiteral("ab recortado > AB alineado"),
                                  QStringLiteral("doce alineado > Doce recortado"),
                                  QStringLiteral("siete recortado > Siete alineado")}));
}

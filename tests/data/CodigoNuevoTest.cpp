#include "data/CodigoNuevo.h"

#include "support/ForwardingBackend.h"
#include "support/TestDatabase.h"

#include "platform/koranet/NumberedError.h"
#include "platform/schema/FamilySchema.h"

#include <gtest/gtest.h>

using namespace corvina;
using corvina::test::TestDatabase;

namespace {

// Four-character codes as the family's programs and this one store them: the number 14
// right-aligned, 13 laid out by this program, 9 trimmed, and codes that are no number.
const QString kTablas =
    QStringLiteral("CREATE TABLE TABLA (Codigo varchar(12) COLLATE SQLSERVER_CI);"
                   "INSERT INTO TABLA VALUES ('  14'), (' 013'), ('9'), ('12A'), ('  AB'), "
                   "('0105'), ('        0107'), ('0203'), ('A005'), ('A01X');");

} // namespace

TEST(CodigoNuevo, ACodeStandsForTheNumberOfItsTrimmedDigits)
{
    const struct {
        const char* codigo;
        std::optional<qint64> numero;
    } casos[] = {
        {"  14", 14},
        {"14", 14},
        {" 013", 13},
        {"0013  ", 13},
        {"999999999999999999", 999999999999999999},
        {"1234567890123456789", std::nullopt}, // more digits than a whole number holds
        {"12A", std::nullopt},
        {"1 2", std::nullopt},
        {"-5", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(NumeroDeCodigo(QString::fromLatin1(c.codigo)), c.numero) << c.codigo;
}

TEST(CodigoNuevo, TheHighestNumberCountsEveryLayoutAndSkipsCodesThatAreNoNumber)
{
    TestDatabase base{TestDatabase::OwnTables{kTablas}};
    ado::Connection& cn = base.connection();
    const QString t = QStringLiteral("TABLA"), c = QStringLiteral("Codigo");
    // As text " 013" is the highest of the short codes; as numbers "  14" is.
    EXPECT_EQ(MayorNumeroCodigo(cn, t, c, QStringLiteral("LEN(LTRIM(RTRIM(Codigo))) < 4")), 14);
    // A family's children, whichever layout each is stored in, by the number after the parent.
    EXPECT_EQ(MayorNumeroCodigo(cn, t, c, QStringLiteral("LEFT(LTRIM(Codigo), 2) = '01'"), 2), 7);
    // A letter's codes by the number after the letter; "A01X" is none.
    EXPECT_EQ(MayorNumeroCodigo(cn, t, c, QStringLiteral("LEFT(Codigo, 1) = 'A'"), 1), 5);
    EXPECT_EQ(MayorNumeroCodigo(cn, t, c, QStringLiteral("LTRIM(Codigo) IN ('12A', 'AB')")), std::nullopt);
    EXPECT_EQ(MayorNumeroCodigo(cn, t, c, QStringLiteral("1 = 0")), std::nullopt);
    EXPECT_EQ(MayorNumeroCodigo(cn, t, c), 203);
    EXPECT_TRUE(cn.errors().empty());
}

// With no condition the embedded database counts with its own function; a condition (here one
// every row meets) takes the SQL Server expression. Both must give the same number for any code.
TEST(CodigoNuevo, TheEmbeddedDatabasesOwnCountGivesWhatTheExpressionGives)
{
    TestDatabase base{TestDatabase::OwnTables{
        QStringLiteral("CREATE TABLE UNO (Codigo varchar(40) COLLATE SQLSERVER_CI);")}};
    ado::Connection& cn = base.connection();
    const QString t = QStringLiteral("UNO"), c = QStringLiteral("Codigo"), todas = QStringLiteral("1 = 1");
    // Blanks at either end, leading zeros, signs, other blanks and letters, 18 and 19 digits,
    // letters and digits beyond ASCII (the superscript and full-width digits are no number).
    const char* const codigos[] = {
        "  14",
        "14",
        "0013",
        " 013 ",
        "0",
        "00",
        "10",
        "",
        "   ",
        "12A",
        "1 2",
        "-5",
        "+5",
        "1e3",
        "12.0",
        "\t12",
        "999999999999999999",
        "1234567890123456789",
        "  0999999999999999999",
        "A005",
        "AB12",
        "A01X",
        "\u00f112",
        "\u00e11",
        "1\u00b2",
        "\uff11\uff12",
        "\u00e1\u00e105",
    };
    for (const char* codigo : codigos) {
        const QString texto = QString::fromUtf8(codigo);
        cn.executeNative(QStringLiteral("DELETE FROM UNO"));
        cn.executeNative(QStringLiteral("INSERT INTO UNO VALUES (?)"), {ado::Value(texto)});
        for (const int desde : {0, 1, 2})
            for (const bool sinCero : {false, true})
                EXPECT_EQ(MayorNumeroCodigo(cn, t, c, QString(), desde, sinCero),
                          MayorNumeroCodigo(cn, t, c, todas, desde, sinCero))
                    << "'" << texto.toStdString() << "' desde " << desde << (sinCero ? " sin cero" : "");
    }
    EXPECT_TRUE(cn.errors().empty());
    // Over a whole table, codes of either layout; those that begin with "0" left out on request.
    TestDatabase otra{TestDatabase::OwnTables{kTablas}};
    EXPECT_EQ(MayorNumeroCodigo(otra.connection(), QStringLiteral("TABLA"), c, QString(), 0, true), 14);
    EXPECT_EQ(MayorNumeroCodigo(otra.connection(), QStringLiteral("TABLA"), c, todas, 0, true), 14);
}

// The quick add reads its highest code as the family's programs did: the number the code starts
// with, whatever follows it.
TEST(CodigoNuevo, TheNumberAtTheStartOfACodeCountsWhateverFollowsIt)
{
    const struct {
        const char* codigo;
        std::optional<qint64> numero;
    } casos[] = {
        {" 12A", 12},          {"12", 12},
        {"  007", 7},          {"9X9", 9},
        {"A12", std::nullopt}, {"   ", std::nullopt},
        {"-5", std::nullopt},  {"1234567890123456789Z", 123456789012345678}, // the first 18 digits
    };
    for (const auto& c : casos)
        EXPECT_EQ(NumeroInicialDeCodigo(QString::fromLatin1(c.codigo)), c.numero) << c.codigo;

    TestDatabase base{TestDatabase::OwnTables{kTablas}};
    ado::Connection& cn = base.connection();
    const QString t = QStringLiteral("TABLA"), c = QStringLiteral("Codigo");
    EXPECT_EQ(MayorNumeroInicialCodigo(cn, t, c, QStringLiteral("LTRIM(Codigo) IN ('12A', '9', 'AB')")), 12);
    EXPECT_EQ(MayorNumeroInicialCodigo(cn, t, c, QStringLiteral("LEN(LTRIM(RTRIM(Codigo))) < 4")), 14);
    EXPECT_EQ(MayorNumeroInicialCodigo(cn, t, c, QStringLiteral("LEFT(LTRIM(Codigo), 1) = 'A'")),
              std::nullopt);
    EXPECT_EQ(MayorNumeroInicialCodigo(cn, t, c), 203);
    EXPECT_THROW(MayorNumeroInicialCodigo(cn, QStringLiteral("NOEXISTE"), c), NumberedError);
}

TEST(CodigoNuevo, TheFirstFreeCodeSkipsCodesHeldInEitherLayout)
{
    TestDatabase base{TestDatabase::OwnTables{kTablas}};
    ado::Connection& cn = base.connection();
    base.execNative(QStringLiteral("INSERT INTO TABLA VALUES ('15'), ('  16')"));
    const auto alineado = [](qint64 n) { return n > 99 ? QString() : QString::number(n).rightJustified(4); };
    EXPECT_EQ(PrimerCodigoLibre(cn, QStringLiteral("TABLA"), QStringLiteral("Codigo"), 4, 14, alineado),
              QStringLiteral("  17"));
    EXPECT_TRUE(
        CodigoEnUso(cn, QStringLiteral("TABLA"), QStringLiteral("Codigo"), QStringLiteral("  15"), 4));
    EXPECT_TRUE(CodigoEnUso(cn, QStringLiteral("TABLA"), QStringLiteral("Codigo"), QStringLiteral("16"), 4));
    EXPECT_FALSE(CodigoEnUso(cn, QStringLiteral("TABLA"), QStringLiteral("Codigo"), QStringLiteral("16"), 4,
                             QStringLiteral("Codigo <> '  16'")));
    // Past the end of the numbering there is no code.
    EXPECT_EQ(PrimerCodigoLibre(cn, QStringLiteral("TABLA"), QStringLiteral("Codigo"), 4, 100, alineado),
              std::nullopt);
}

TEST(CodigoNuevo, AStatementTheDatabaseRefusesIsRaisedWithItsError)
{
    TestDatabase base{TestDatabase::OwnTables{kTablas}};
    ado::Connection& cn = base.connection();
    try {
        MayorNumeroCodigo(cn, QStringLiteral("NOEXISTE"), QStringLiteral("Codigo"));
        ADD_FAILURE() << "nothing raised";
    } catch (const NumberedError& e) {
        ASSERT_FALSE(cn.errors().empty());
        EXPECT_EQ(e.description(), cn.errors().first().description);
        // The expression's road reports the same error.
        cn.errors().clear();
        try {
            MayorNumeroCodigo(cn, QStringLiteral("NOEXISTE"), QStringLiteral("Codigo"),
                              QStringLiteral("1 = 1"));
            ADD_FAILURE() << "nothing raised";
        } catch (const NumberedError& otro) {
            EXPECT_EQ(otro.number(), e.number());
        }
    }
    EXPECT_THROW(CodigoEnUso(cn, QStringLiteral("TABLA"), QStringLiteral("NoHay"), QStringLiteral("1"), 4),
                 NumberedError);
}

// A new article's number never repeats one that the supplier-price history, the price history or a
// reception's snapshot or notes still name, whatever the layout they keep it in; a table the
// database lacks names none. Both roads count alike: the embedded database's own function, and the
// SQL Server statement (here through the translator).
TEST(CodigoNuevo, TheHighestArticleNumberCountsWhatTheHistoriesAndSnapshotsStillName)
{
    TestDatabase base;
    ado::Connection& cn = base.connection();
    const auto alineado = [](int n) { return QString::number(n).rightJustified(25); };
    base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO) VALUES ('%1'), ('12A'), ('0099')")
                  .arg(alineado(12)));
    EXPECT_EQ(MayorNumeroArticulo(cn), 12);
    EXPECT_EQ(MayorNumeroArticulo(cn, false), std::nullopt);

    base.exec(
        QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, IdArticulo, Transmision) VALUES ('A', '%1', "
                       "1), ('M', '  7A', 1)")
            .arg(alineado(40)));
    base.exec(QStringLiteral("INSERT INTO V_AV_AzeciosHis (IDARTICULO) VALUES ('55'), (NULL)"));
    EXPECT_EQ(MayorNumeroArticulo(cn), 55);
    // The snapshot, made by the first run: a copy, and a note of a row the reception created.
    base.exec(
        QStringLiteral("CREATE TABLE V_AV_AzeciosSnapshot (Id int IDENTITY(1,1) PRIMARY KEY, Transmision int "
                       "NOT NULL, IdArticulo nvarchar(25) NOT NULL, IdLista nvarchar(4) NOT NULL, TipoLista "
                       "nvarchar(4) NOT NULL)"));
    base.exec(QStringLiteral(
                  "INSERT INTO V_AV_AzeciosSnapshot (Transmision, IdArticulo, IdLista, TipoLista) VALUES "
                  "(1, '%1', '', ''), (1, '70', '  10', 'NC'), (1, '0800', '', '')")
                  .arg(alineado(61)));
    EXPECT_EQ(MayorNumeroArticulo(cn), 70);
    EXPECT_EQ(MayorNumeroArticulo(cn, false), 70);
    // A code beginning with 0 counts only where codes are filled with zeros to its width.
    EXPECT_EQ(MayorNumeroArticulo(cn, true, 4), 800);
    EXPECT_EQ(MayorNumeroArticulo(cn, true, 5), 70);
    EXPECT_TRUE(cn.errors().empty());

    QStringList tablas;
    for (const TablaNumeroArticulo& t : kTablasNumeroArticulo)
        tablas << QLatin1String(t.tabla);
    for (const int relleno : {0, 4}) {
        ado::Recordset rs;
        ASSERT_TRUE(rs.open(SentenciaMayorNumeroArticulo(tablas, relleno), cn));
        EXPECT_EQ(rs.value(0).toInt64(), relleno == 0 ? 70 : 800);
    }
    const QString numero =
        QStringLiteral("CAST(CASE WHEN LTRIM(RTRIM(%1))<>'' AND LTRIM(RTRIM(%1)) NOT LIKE '%[^0-9]%' AND "
                       "LEN(LTRIM(RTRIM(%1)))<=18 THEN LTRIM(RTRIM(%1)) END AS BIGINT)");
    EXPECT_EQ(
        SentenciaMayorNumeroArticulo(
            {QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("V_AV_AzeciosSnapshot")}),
        QStringLiteral("SELECT MAX(Mayor) AS Mayor FROM (SELECT MAX(%1) AS Mayor FROM V_MA_ARTICULOS WHERE "
                       "LEFT(LTRIM(IDARTICULO),1)<>'0' UNION ALL SELECT MAX(%2) AS Mayor FROM "
                       "V_AV_AzeciosSnapshot WHERE LEFT(LTRIM(IdArticulo),1)<>'0') M")
            .arg(numero.arg(QStringLiteral("IDARTICULO")), numero.arg(QStringLiteral("IdArticulo"))));
}

// On the embedded database the highest article number is one seek along each table's index of
// numbers (the articles, both histories and the reception's snapshot), however many codes they hold.
TEST(CodigoNuevo, TheHighestArticleNumberIsOneSeekAlongEachTablesIndexOfNumbers)
{
    TestDatabase base;
    base.exec(QStringLiteral(
        "CREATE TABLE V_AV_AzeciosSnapshot (Id int IDENTITY(1,1) PRIMARY KEY, Transmision int NOT NULL, "
        "IdArticulo "
        "nvarchar(25) NOT NULL, IdLista nvarchar(4) NOT NULL, TipoLista nvarchar(4) NOT NULL)"));
    base.execNative(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                   "3000) INSERT INTO V_MA_ARTICULOS "
                                   "(IDARTICULO) SELECT printf('%25d', i) FROM n"));
    base.execNative(
        QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, IdArticulo) VALUES ('A', '4000')"));
    ado::Connection& cn = base.connection();
    ASSERT_TRUE(ensureEmbeddedIndexes(cn));
    // The statement as the connection gives it to the database.
    struct Ultima : corvina::test::ForwardingBackend {
        Ultima() : ForwardingBackend(ado::makeSqliteBackend()) {}
        ado::BatchResult execute(const QString& sql, const std::vector<ado::Value>& params, int timeout,
                                 ado::ErrorList& errors) override
        {
            ultima = sql;
            return ForwardingBackend::execute(sql, params, timeout, errors);
        }
        QString ultima;
    };
    ado::Connection propia;
    auto backend = std::make_unique<Ultima>();
    Ultima& ultima = *backend;
    propia.setBackend(std::move(backend));
    ASSERT_TRUE(propia.open(base.connectionString()));
    EXPECT_EQ(MayorNumeroArticulo(propia), 4000);
    const ado::BatchResult plan = propia.executeNative(QStringLiteral("EXPLAIN QUERY PLAN ") + ultima.ultima);
    ASSERT_TRUE(plan.rows.has_value());
    QStringList pasos;
    for (const std::vector<ado::Value>& fila : plan.rows->rows)
        pasos << fila.back().toString();
    const QString texto = pasos.join(QLatin1Char('\n'));
    for (const char* indice : {"IX_V_MA_ARTICULOS_NUMERO", "IX_V_AV_AzeciosProvHis_NUMERO",
                               "IX_V_AV_AzeciosHis_NUMERO", "IX_V_AV_AzeciosSnapshot_NUMERO"})
        EXPECT_TRUE(texto.contains(QLatin1String(indice))) << indice << "\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains(QLatin1String("SCAN V_"))) << texto.toStdString();
}

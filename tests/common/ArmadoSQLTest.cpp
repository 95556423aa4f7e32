/*
 * Runs the SQL text builders and the batch runner against a test database. AgregarCampoSQL and
 * AgregarCampoTipado collect column and value pairs in the global gCamposSQL, ArmarSentencia turns
 * that list into an INSERT or UPDATE appended to a list of statements, and GActualizarDatoScript
 * executes such a list as one transaction. The first pair of a statement must be added with its
 * last argument true, which starts the list afresh. A refused batch is rolled back and leaves a
 * row in AUX_ERR, which many of the tests read back.
 */
#include "common/ConfiguracionFixture.h"

#include "common/ArmadoSQL.h"
#include "platform/ado/LockWait.h"
#include "platform/koranet/SqlLiteral.h"

#include <QScopeGuard>

namespace corvina::test {
namespace {

// Holds the arguments GActualizarDatoScript takes by reference, so a test fills lote, calls correr
// and reads the results from the members.
class ArmadoSQLTest : public BaseFamiliaTest {
protected:
    QStringList lote;
    // The starting values are those of a failure, so a run that forgets to report its result
    // cannot pass for a success.
    bool hayError = true;
    long nroError = -1;
    QString script, textoError;

    // Runs lote once. With mostrar a failure is shown to the operator, so a test that sets it must
    // script the answer first, unless the duplicate is ignored.
    void correr(bool ignorarDuplicado = false, bool mostrar = false)
    {
        GActualizarDatoScript(lote, hayError, nroError, ignorarDuplicado, false, script, textoError, mostrar);
    }
    // Two inserts with the same codigo collide on the key, which is how the tests below make a
    // batch fail.
    static QString unidad(const QString& codigo)
    {
        return QStringLiteral("INSERT INTO v_ta_unidadNegocio (codigo, razon_social) VALUES ('%1', 'U')")
            .arg(codigo);
    }
};

TEST_F(ArmadoSQLTest, BuildsInsertAndUpdateFromThePairs)
{
    QString valor = QStringLiteral("O'Brien");
    // The third argument chooses how the value is written: an apostrophe quotes it and @ leaves it
    // bare, as for the number below.
    AgregarCampoSQL(QStringLiteral("Nombre"), valor, QStringLiteral("'"), true);
    EXPECT_EQ(valor, QStringLiteral("OBrien")) << "apostrophes leave the caller's value too";
    // The word null in any mix of cases becomes an unquoted Null, even though quoting was asked
    // for.
    QString nulo = QStringLiteral("nUlL");
    AgregarCampoSQL(QStringLiteral("Fecha"), nulo, QStringLiteral("'"), false);
    QString numero = QStringLiteral("1234.5");
    AgregarCampoSQL(QStringLiteral("Importe"), numero, QStringLiteral("@"), false);

    QStringList sentencias;
    QString condicion = QStringLiteral("Codigo = 1");
    // The fourth argument picks UPDATE over INSERT. The last one keeps the pairs, so the same
    // three feed all the statements here until the final call passes false and the list is reset.
    ArmarSentencia(gCamposSQL, sentencias, QStringLiteral("T"), true, condicion, true);
    EXPECT_EQ(condicion, QStringLiteral(" WHERE Codigo = 1"));
    // A condition that already starts with where, in any case, is used as it is; otherwise the
    // word is put in front and the caller's string changes too.
    QString conWhere = QStringLiteral("where Codigo = 2");
    ArmarSentencia(gCamposSQL, sentencias, QStringLiteral("T"), true, conWhere, true);
    QString sinCondicion;
    ArmarSentencia(gCamposSQL, sentencias, QStringLiteral("T"), false, sinCondicion, false);

    ASSERT_EQ(sentencias.size(), 3);
    // Two blanks come before WHERE here because the builder adds one and the completed condition
    // brings its own. The next statement has just one.
    EXPECT_EQ(
        sentencias[0],
        QStringLiteral("UPDATE T SET Nombre = 'OBrien',Fecha = Null,Importe = 1234.5  WHERE Codigo = 1"));
    EXPECT_EQ(
        sentencias[1],
        QStringLiteral("UPDATE T SET Nombre = 'OBrien',Fecha = Null,Importe = 1234.5 where Codigo = 2"));
    EXPECT_EQ(sentencias[2],
              QStringLiteral("INSERT INTO T (Nombre,Fecha,Importe) VALUES ('OBrien',Null,1234.5)"));
    ASSERT_EQ(gCamposSQL.size(), 1u) << "reset to one empty pair";
    EXPECT_TRUE(gCamposSQL[0].campo.isEmpty());
}

TEST_F(ArmadoSQLTest, NamesWithApostrophesRoundTripThroughTheStatementBuilders)
{
    // SQLValue is the one place that doubles apostrophes: a literal it writes stores the name as
    // written and finds it again. The pair builder removes them (stored data relies on that),
    // and never leaves one doubled.
    struct Caso {
        const char* nombre;
        const char* porPares;
    };
    // Covers an apostrophe inside a name, several of them, one alone, which the pair builder
    // reduces to an empty text, and two in a row, which must not collapse into one.
    const Caso casos[] = {
        {"O'Brien", "OBrien"}, {"D'Angelo's", "DAngelos"},         {"'", ""},
        {"a''b", "ab"},        {"sin apóstrofo", "sin apóstrofo"},
    };
    int n = 0;
    for (const Caso& c : casos) {
        const QString nombre = QString::fromUtf8(c.nombre);
        const QString literal = SQLValue(ado::Value(nombre), QStringLiteral("'"));
        const QString codigo = QStringLiteral("AP%1").arg(++n);
        gDB().EjecutaConsultaSQL(
            QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION) VALUES (%1, %2)")
                .arg(SQLValue(ado::Value(codigo), QStringLiteral("'")), literal));
        ASSERT_TRUE(gDB().gCnn.errors().empty())
            << c.nombre << ": " << gDB().gCnn.errors().descriptions().toStdString();
        // The same literal is used to store and to search, so the row is found only if both
        // statements read it alike.
        EXPECT_EQ(
            leer(QStringLiteral("SELECT DESCRIPCION FROM MA_CUENTAS WHERE DESCRIPCION = %1").arg(literal)),
            nombre)
            << c.nombre;

        // The PA codes keep these rows apart from the AP rows inserted above for the same names.
        QString valorCodigo = QStringLiteral("PA%1").arg(n);
        // Works on a copy because AgregarCampoSQL strips the apostrophes from the variable it
        // receives.
        QString valor = nombre;
        AgregarCampoSQL(QStringLiteral("CODIGO"), valorCodigo, QStringLiteral("'"), true);
        AgregarCampoSQL(QStringLiteral("DESCRIPCION"), valor, QStringLiteral("'"), false);
        QString condicion;
        // ArmarSentencia appends, so without this the inserts of earlier rounds would run again
        // and fail as duplicates.
        lote.clear();
        ArmarSentencia(gCamposSQL, lote, QStringLiteral("MA_CUENTAS"), false, condicion);
        correr();
        EXPECT_FALSE(hayError) << c.nombre << ": " << textoError.toStdString();
        EXPECT_EQ(
            leer(QStringLiteral("SELECT DESCRIPCION FROM MA_CUENTAS WHERE CODIGO = '%1'").arg(valorCodigo)),
            QString::fromUtf8(c.porPares))
            << c.nombre;
    }
}

TEST_F(ArmadoSQLTest, TypedPairsFollowTheColumnType)
{
    base.exec(
        QStringLiteral("CREATE TABLE T_TIPOS (Codigo char(4), Nombre varchar(50), Activo bit, Importe money, "
                       "Fecha datetime, Cantidad int)"));
    // The recordset is there for its column types; AgregarCampoTipado looks the column up in it,
    // so it stays open until the last call.
    ado::Recordset rs;
    gDB().AbrirRecordset(QStringLiteral("SELECT * FROM T_TIPOS"), rs);
    ASSERT_TRUE(rs.isOpen());

    // A char(4) value is padded on the left to its width, so "1" becomes '   1', and a blank one
    // becomes Null, while varchar is trimmed. For a bit, empty, falso and n give 0 and x gives 1.
    // Amounts use a point for thousands and a comma for decimals: 1.234,50 becomes 1234.5. Text
    // that is not a number turns into 0, so none of it reaches the statement. Dates are day first,
    // and an impossible one becomes Null.
    const struct {
        const char* campo;
        QString valor;
        QString literal;
    } casos[] = {
        {"[Codigo]", QStringLiteral("1"), QStringLiteral("'   1'")},
        {"Codigo", QStringLiteral("  "), QStringLiteral("Null")},
        {"Nombre", QStringLiteral("  Ferreteria  "), QStringLiteral("'Ferreteria'")},
        {"Activo", QString(), QStringLiteral("'0'")},
        {"Activo", QStringLiteral("falso"), QStringLiteral("'0'")},
        {"Activo", QStringLiteral("n"), QStringLiteral("'0'")},
        {"Activo", QStringLiteral("x"), QStringLiteral("'1'")},
        {"Importe", QStringLiteral("1.234,50"), QStringLiteral("1234.5")},
        {"Importe", QStringLiteral("1; DROP TABLE T_TIPOS"), QStringLiteral("0")},
        {"Cantidad", QStringLiteral("12"), QStringLiteral("12")},
        {"Fecha", QStringLiteral("31/01/2025"), QString()}, // checked below: unambiguous literal
        {"Fecha", QStringLiteral("31/02/2025"), QStringLiteral("Null")},
    };
    for (const auto& c : casos) {
        // A fresh variable for each case, because the call removes the square brackets from the
        // name it is given.
        QString campo = QString::fromLatin1(c.campo);
        AgregarCampoTipado(rs, campo, c.valor, true);
        ASSERT_EQ(gCamposSQL.size(), 1u);
        EXPECT_FALSE(campo.contains(QLatin1Char('[')));
        // A null string marks the date row, where only the start of the literal is compared. The
        // other rows have a literal, so they take the exact comparison.
        if (!c.literal.isNull())
            EXPECT_EQ(gCamposSQL[0].valor, c.literal) << c.campo << " " << c.valor.toStdString();
        else
            EXPECT_TRUE(gCamposSQL[0].valor.startsWith(QStringLiteral("'2025-01-31")))
                << gCamposSQL[0].valor.toStdString();
    }

    // The date literal is stored as that day.
    QString fecha = QStringLiteral("Fecha");
    // Day and month could be swapped here without being noticed by the parser: the date is 5
    // January, and the one-day range below would miss a row stored as 1 May.
    AgregarCampoTipado(rs, fecha, QStringLiteral("05/01/2025"), true);
    QString nombre = QStringLiteral("Nombre");
    AgregarCampoTipado(rs, nombre, QStringLiteral("uno"), false);
    QString sinCondicion;
    ArmarSentencia(gCamposSQL, lote, QStringLiteral("T_TIPOS"), false, sinCondicion);
    correr();
    EXPECT_FALSE(hayError) << textoError.toStdString();
    EXPECT_EQ(base.count(QStringLiteral("T_TIPOS"),
                         QStringLiteral("Fecha >= '2025-01-05' AND Fecha < '2025-01-06'")),
              1);

    QString ausente = QStringLiteral("NoEsta");
    // A column that the recordset lacks is an error and is not skipped.
    EXPECT_THROW(AgregarCampoTipado(rs, ausente, QStringLiteral("x"), true), NumberedError);
    gDB().CierraRecordset(rs);
}

TEST_F(ArmadoSQLTest, BatchCommitsWhenEveryStatementSucceeds)
{
    // Two blank entries sit between the inserts. They are not executed, and the expected script
    // has just one carriage return between the two statements.
    lote << unidad(QStringLiteral("   1")) << QStringLiteral("   ") << QString()
         << unidad(QStringLiteral("   2"));
    correr();
    EXPECT_FALSE(hayError);
    EXPECT_EQ(nroError, 0);
    EXPECT_EQ(script, QStringLiteral("BEGIN TRANSACTION \r\r\r") + unidad(QStringLiteral("   1")) +
                          QStringLiteral("\r") + unidad(QStringLiteral("   2")) + QStringLiteral("\r"));
    EXPECT_EQ(base.count(QStringLiteral("v_ta_unidadNegocio")), 2);
    EXPECT_EQ(base.count(QStringLiteral("AUX_ERR")), 0);
}

// The operator gives up waiting for another program's lock: one press ends the batch. Nothing was
// refused, so no failure row is written (it would only wait for the same lock again), and the
// message is the data layer's own sentence with no "0 : " before it.
TEST_F(ArmadoSQLTest, ABatchWhoseLockWaitIsGivenUpEndsWithOnePressAndWritesNoFailureRow)
{
    // Answers the first notice of a wait by giving up and counts the waits that ended, so a second
    // wait on the same lock would show.
    struct Observador : ado::LockWaitObserver {
        int esperas = 0;
        bool waiting(std::chrono::milliseconds) override { return false; } // Cancelar, at once
        void waitEnded() override { ++esperas; }
    } observador;
    ado::Connection otro;
    ASSERT_TRUE(otro.open(base.connectionString()));
    // In SQLite this takes the write lock at once, without writing anything, so the batch has to
    // wait for this other connection.
    ASSERT_EQ(otro.executeNative(QStringLiteral("BEGIN IMMEDIATE")).failedStatements, 0);
    ado::setLockWaitObserver(&observador);
    // The observer is a local object registered by pointer, so it must be unregistered on every
    // way out, a failed assertion included. The guard is declared after the observer and the
    // connection, so it runs before they are destroyed.
    const auto sinObservador = qScopeGuard([&] {
        ado::setLockWaitObserver(nullptr);
        otro.executeNative(QStringLiteral("ROLLBACK"));
    });
    lote << unidad(QStringLiteral("   1"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("Se dejó de esperar a la base de datos"));
    correr(false, true);

    EXPECT_TRUE(hayError);
    EXPECT_EQ(observador.esperas, 1) << "the failure row waited for the same lock again";
    EXPECT_TRUE(textoError.startsWith(QStringLiteral("Se dejó de esperar"))) << textoError.toStdString();
    ASSERT_EQ(dialogos->prompts().size(), 1u);
    EXPECT_TRUE(dialogos->prompts()[0].text.startsWith(QStringLiteral("Se dejó de esperar")))
        << dialogos->prompts()[0].text.toStdString();
    otro.executeNative(QStringLiteral("ROLLBACK"));
    // Both tables stay empty: the insert never got the lock, and no failure row was attempted.
    EXPECT_EQ(base.count(QStringLiteral("AUX_ERR")), 0);
    EXPECT_EQ(base.count(QStringLiteral("v_ta_unidadNegocio")), 0);
}

TEST_F(ArmadoSQLTest, BatchWhoseSecondStatementFailsLeavesNothingButTheFailureRow)
{
    // An entry left behind by an earlier, unrelated statement must not decide this batch.
    gDB().gCnn.errors().add(ado::Error{1, QStringLiteral("42000"), 999, QStringLiteral("viejo"), QString()});
    // The second insert repeats the first one's code and fails. The first had already gone
    // through, so the zero count below shows that it was rolled back.
    lote << unidad(QStringLiteral("   1")) << unidad(QStringLiteral("   1"))
         << unidad(QStringLiteral("   3"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("2627 : "));
    correr(false, true);

    EXPECT_TRUE(hayError);
    EXPECT_EQ(nroError, 2627);
    EXPECT_TRUE(textoError.startsWith(QStringLiteral("2627 : ")));
    EXPECT_TRUE(textoError.endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(dialogos->prompts()[0].title, QStringLiteral("Aviso al Operador!"));
    EXPECT_EQ(dialogos->prompts()[0].style, 16);
    EXPECT_EQ(base.count(QStringLiteral("v_ta_unidadNegocio")), 0);
    // The failure row outlives the rollback, so it cannot be part of the batch's transaction. It
    // keeps the error number and the whole script.
    EXPECT_EQ(base.count(QStringLiteral("AUX_ERR")), 1);
    EXPECT_EQ(leer(QStringLiteral("SELECT Error FROM AUX_ERR")), QStringLiteral("2627"));
    EXPECT_EQ(leer(QStringLiteral("SELECT sql FROM AUX_ERR")), script);
    // The error list ends empty, so neither the old entry nor this failure can be taken for the
    // result of a later statement.
    EXPECT_TRUE(gDB().gCnn.errors().empty());

    // The connection is usable afterwards: no transaction was left open.
    lote = QStringList{unidad(QStringLiteral("   9"))};
    correr();
    EXPECT_FALSE(hayError);
    EXPECT_EQ(base.count(QStringLiteral("v_ta_unidadNegocio")), 1);
}

TEST_F(ArmadoSQLTest, IgnoredDuplicateStillRollsBackButShowsNothing)
{
    lote << unidad(QStringLiteral("   1")) << unidad(QStringLiteral("   1"));
    // The first argument silences the duplicate key error, although mostrar is on. The caller
    // still gets hayError and 2627.
    correr(true, true); // no message expected
    EXPECT_TRUE(hayError);
    EXPECT_EQ(nroError, 2627);
    EXPECT_FALSE(textoError.startsWith(QStringLiteral("2627")));
    EXPECT_FALSE(textoError.isEmpty());
    EXPECT_EQ(base.count(QStringLiteral("v_ta_unidadNegocio")), 0);
    // The row in AUX_ERR is written all the same, but with an empty description; the text for the
    // caller goes without the "2627 : " prefix.
    EXPECT_EQ(base.count(QStringLiteral("AUX_ERR"), QStringLiteral("Descripcion = ''")), 1);
}

TEST_F(ArmadoSQLTest, BlankBatchRunsNothing)
{
    lote << QString() << QStringLiteral("  ");
    // With nothing to run, nroError keeps what the caller had in it, here 77. Only hayError tells
    // the outcome of a blank batch.
    nroError = 77;
    correr();
    EXPECT_FALSE(hayError);
    EXPECT_EQ(nroError, 77);
    EXPECT_TRUE(script.isEmpty());
}

TEST_F(ArmadoSQLTest, OracleRewriteOfTopAndLen)
{
    const QString anterior = gDB().gConnString;
    const QString consulta = QStringLiteral("Select TOP 1 * from Control_Acceso  with(nolock) ");
    // The rewrite depends on the connection string: without an Oracle provider the statement comes
    // back untouched.
    EXPECT_EQ(AdaptarSQLOracle(consulta), consulta);
    gDB().gConnString = QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=x");
    // TOP 1 is taken out and its number reappears in a ROWNUM condition at the end of the
    // statement. The blanks around the removed words remain, which explains the uneven spacing.
    EXPECT_EQ(AdaptarSQLOracle(consulta),
              QStringLiteral("Select  *  from Control_Acceso  with(nolock)  WHERE ROWNUM <=  1 "));
    EXPECT_EQ(AdaptarSQLOracle(QStringLiteral(" len ")), QStringLiteral("LENGTH"));
    EXPECT_EQ(AdaptarSQLOracle(QStringLiteral("select a from b")), QStringLiteral("select a from b"));
    // Here the function throws instead of returning a statement, so callers must be ready for a
    // NumberedError.
    EXPECT_THROW(AdaptarSQLOracle(QStringLiteral("select top 5 a from b")), NumberedError);
    // The connection string belongs to the shared gDB(), so it is restored for whoever uses it
    // next.
    gDB().gConnString = anterior;
}

} // namespace
} // namespace corvina::test

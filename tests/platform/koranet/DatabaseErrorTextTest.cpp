/*
 * Checks how database errors are turned into the Spanish text shown to the operator. A table of
 * English engine errors goes through engineError() and explainedError(), which must put a Spanish
 * sentence first and keep the engine's text after "Detalle:". The other tests cover the opposite
 * rule, that text already in Spanish stays as it is, then errors raised as exceptions, and finally
 * statements that really fail on the embedded database. There the connection's error collection
 * has to be emptied before a statement runs, because it is read back right afterwards.
 */
#include "platform/koranet/DatabaseErrorText.h"

#include "platform/ado/ErrorNumbers.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace corvina;

namespace {

// One row per kind of failure: what the engine reports and the sentence it must lead to. The name
// only labels the row in a failed run.
struct EngineCase {
    const char* name;
    // Too coarse to choose a sentence alone: ado::kAdoSyntax stands in both the syntax row and the
    // unknown column row, and ado::kAdoFail in rows as different as overflow and deadlock.
    long number;
    // Separates rows that share a number: 42000 gives the syntax sentence, 42S22 the unknown
    // column one.
    const char* sqlState;
    // Needed where number and state both agree. The three integrity rows all carry 23000: 2627
    // comes with the duplicate sentence, 515 with the missing value one, and 0 with the general
    // one. Several rows have 0 here and must still find their sentence.
    long nativeError;
    const char* description;
    const char* sentence; // the Spanish lead expected
};

// The texts the embedded database gives (SQL Server's) and some an ODBC server gives.
constexpr EngineCase kEngineCases[] = {
    {"date conversion", ado::kAdoConversion, "22007", 241,
     "Conversion failed when converting date and/or time from character string.",
     "Un valor no es una fecha válida o está fuera del rango de fechas admitido."},
    {"syntax", ado::kAdoSyntax, "42000", 102, "Incorrect syntax (near \"FROM\": syntax error).",
     "La instrucción SQL tiene un error de sintaxis o nombra una tabla o un campo que no existe."},
    {"unknown table", ado::kAdoUnknownObject, "42S02", 208, "Invalid object name (no such table: LISTAS_X).",
     "La instrucción nombra una tabla o vista que no existe en la base de datos."},
    {"unknown column", ado::kAdoSyntax, "42S22", 207, "Invalid column name (no such column: PRECIO_X).",
     "La instrucción nombra un campo que no existe."},
    {"overflow", ado::kAdoFail, "22003", 8115,
     "Arithmetic overflow error converting expression to data type int.",
     "Un número es demasiado grande para su campo."},
    {"number conversion", ado::kAdoConversion, "22018", 245,
     "Conversion failed when converting the varchar value 'abc' to data type int.",
     "Un valor no se pudo convertir al tipo de su campo (número o fecha)."},
    {"duplicate key", ado::kAdoIntegrity, "23000", 2627,
     "Violation of PRIMARY KEY or UNIQUE constraint. Cannot insert duplicate key (UNIQUE constraint failed: "
     "MA_ARTICULOS.IDARTICULO).",
     "Ya existe un registro con el mismo valor, que no puede repetirse."},
    {"missing value", ado::kAdoIntegrity, "23000", 515,
     "Cannot insert the value NULL into column (NOT NULL constraint failed: T.C).",
     "Falta un valor obligatorio."},
    {"other integrity", ado::kAdoIntegrity, "23000", 0,
     "The INSERT statement conflicted with the FOREIGN KEY.",
     "Un valor repetido, faltante o no permitido impidió grabar los datos."},
    {"truncation", ado::kAdoTruncation, "22001", 8152, "String or binary data would be truncated.",
     "Un texto es más largo de lo que admite su campo."},
    {"odbc time-out", ado::kAdoTimeout, "HYT00", 0, "[FreeTDS][SQL Server]Query timeout expired",
     "La base de datos no respondió a tiempo o está bloqueada por otra conexión."},
    {"odbc link lost", ado::kAdoFail, "08S01", 0, "[FreeTDS][SQL Server]Communication link failure",
     "Se perdió la conexión con la base de datos, o no se pudo establecer."},
    {"odbc login", ado::kAdoFail, "28000", 18456, "[FreeTDS][SQL Server]Login failed for user 'ana'.",
     "El servidor de base de datos rechazó el usuario o la contraseña."},
    {"deadlock", ado::kAdoFail, "40001", 0, "Transaction (Process ID 52) was deadlocked on lock resources.",
     "La operación chocó con la de otra conexión y se canceló; puede intentarse de nuevo."},
    {"unknown class", ado::kAdoFail, "HY000", 0, "disk I/O error", "La base de datos informó un error."},
};

// Builds the error as the data layer would hand it over. The source is "SQLite" even for the rows
// with ODBC texts, so the expected sentence does not vary with the source.
ado::Error engineError(const EngineCase& c)
{
    // The description is decoded as UTF-8, like the expected sentence, because the literals of
    // this file may hold accented letters; the state is plain ASCII.
    return ado::makeError(c.number, QString::fromLatin1(c.sqlState), c.nativeError,
                          QString::fromUtf8(c.description), QStringLiteral("SQLite"));
}

} // namespace

// Runs each row through the plain form, the form with an action, a second explanation and the
// one-line layout.
TEST(DatabaseErrorText, EnglishEngineTextsGetTheSentenceOfTheirClassFirst)
{
    for (const EngineCase& c : kEngineCases) {
        SCOPED_TRACE(c.name);
        const ado::Error e = engineError(c);
        // Precondition for the rest of the loop: a description taken for Spanish would be returned
        // unchanged, without any sentence.
        EXPECT_FALSE(isSpanishErrorText(e.description));
        // The whole text is compared, so the engine's words must survive unaltered on the second
        // line, after "Detalle: ".
        EXPECT_EQ(explainedError(e),
                  QString::fromUtf8(c.sentence) + QStringLiteral("\nDetalle: ") + e.description);
        // Known action: it leads, the class follows it.
        const QString conAccion = explainedError(e, QStringLiteral("No se pudo guardar la lista"));
        // After an action the sentence continues the phrase, so its capital is lowered: "Un
        // valor..." follows as "No se pudo guardar la lista: u...". Only that first letter is
        // compared here.
        EXPECT_TRUE(conAccion.startsWith(QStringLiteral("No se pudo guardar la lista: ") +
                                         QString::fromUtf8(c.sentence).left(1).toLower()))
            << conAccion.toStdString();
        EXPECT_TRUE(conAccion.endsWith(QStringLiteral("\nDetalle: ") + e.description));
        // Shown once more (a dialog that explains what it is given), it is not explained twice.
        ado::Error explicado = e;
        // Number, state and native error stay the same and only the description changes, so it is
        // the text that must reveal that the error was explained already.
        explicado.description = explainedError(e);
        EXPECT_EQ(explainedError(explicado), explicado.description);
        // Report lines and logs keep it on one line.
        EXPECT_FALSE(explainedError(e, QString(), ErrorLayout::OneLine).contains(QLatin1Char('\n')));
    }
}

// These errors carry numbers and states that would have a sentence of their own, HYT00 and 08S01
// among them, yet the text wins because it is already Spanish.
TEST(DatabaseErrorText, OwnSpanishTextsAreShownAsTheyAre)
{
    // Some texts mix in English, such as "(database is locked)" or "unable to open database file",
    // and must still count as Spanish. The last one has no SQLSTATE at all. The texts of
    // timeoutError() and closedError() are made inside those helpers, so a change of wording there
    // is checked here too.
    const ado::Error propios[] = {
        ado::makeError(
            ado::kAdoTimeout, QStringLiteral("HYT00"), 1205,
            QStringLiteral("La base de datos está bloqueada por otra conexión (database is locked)."),
            QStringLiteral("SQLite")),
        ado::timeoutError(QStringLiteral("SQLite")),
        ado::closedError(QStringLiteral("SQLite")),
        ado::layerError(ado::kAdoSyntax, QStringLiteral("42000"),
                        QStringLiteral("Sentencia SQL no admitida en la base SQLite: WITH ... CUBE.")),
        ado::makeError(ado::kAdoFail, QStringLiteral("08001"), 0,
                       QStringLiteral("No se puede abrir la base de datos: unable to open database file"),
                       QStringLiteral("SQLite")),
        ado::makeError(ado::kAdoFail, QStringLiteral("08S01"), 11,
                       QStringLiteral("Se perdió la conexión con la base de datos."),
                       QStringLiteral("SQLite")),
        ado::makeError(ado::kAdoFail, QStringLiteral("HY000"), 0,
                       QStringLiteral("No se pudo conectar con la base de datos."), QStringLiteral("ODBC")),
        ado::layerError(
            3021, QString(),
            QStringLiteral("No hay una fila actual: el conjunto de registros está al principio o al final.")),
    };
    for (const ado::Error& e : propios) {
        SCOPED_TRACE(e.description.toStdString());
        EXPECT_TRUE(isSpanishErrorText(e.description));
        // No sentence in front and no "Detalle:" line behind.
        EXPECT_EQ(explainedError(e), e.description);
        // The action already ends in ": " here, unlike the one in the table test. The separator
        // must not be doubled, and the description keeps its capital because it is a text of its
        // own.
        EXPECT_EQ(explainedError(e, QStringLiteral("No se pudo guardar la lista: ")),
                  QStringLiteral("No se pudo guardar la lista: ") + e.description);
    }
}

// An ErrorInfo has number, description and source but no SQLSTATE, so less is known here than in
// the table test.
TEST(DatabaseErrorText, ARaisedErrorIsExplainedByItsNumberOnlyWhenItIsTheDatabases)
{
    // A database number with an English text: the sentence has to be found without a state or
    // native error.
    const ErrorInfo delMotor{ado::kAdoSyntax,
                             QStringLiteral("Incorrect syntax (near \"FROM\": syntax error)."),
                             QStringLiteral("SQLite")};
    EXPECT_TRUE(
        explainedError(delMotor).startsWith(QStringLiteral("La instrucción SQL tiene un error de sintaxis")));
    // English text, but the number belongs to the program and not to the database, so no sentence
    // is added.
    const ErrorInfo delPrograma{ErrorNumber::TypeMismatch, QStringLiteral("Type mismatch"),
                                QStringLiteral("Corvina")};
    EXPECT_EQ(explainedError(delPrograma), QStringLiteral("Type mismatch"));
    // The reverse case: a database number with a Spanish text, which is left alone.
    const ErrorInfo propio{ado::kAdoFail, QStringLiteral("No se pudo abrir la consulta."),
                           QStringLiteral("DB_Dll")};
    EXPECT_EQ(explainedError(propio), QStringLiteral("No se pudo abrir la consulta."));

    // A raised error reaches the message boxes as an exception, or as "Error <number>: ...".
    const NumberedError lanzado(delMotor.number, delMotor.description, delMotor.source);
    // The exception must lose nothing on the way: the same three values give the same text as the
    // ErrorInfo.
    EXPECT_EQ(explainedException(lanzado), explainedError(delMotor));
    // The number is ado::kAdoSyntax in signed decimal. textoError() puts it in front and uses the
    // one-line layout, while explainedException() keeps the line break and shows no number.
    EXPECT_EQ(textoError(lanzado), QStringLiteral("Error -2147217900: ") +
                                       explainedError(delMotor, QString(), ErrorLayout::OneLine));
    // An exception without a number has nothing to be classified by, so its own text is returned.
    EXPECT_EQ(explainedException(std::runtime_error("sin numero")), QStringLiteral("sin numero"));
}

// Ties the table to reality: the number, state and text come from the embedded database here and
// not from literals.
TEST(DatabaseErrorText, RealFailuresOfTheEmbeddedDatabaseReadInSpanish)
{
    test::TestDatabase db;
    ado::Connection& cn = db.connection();
    // The sentences are beginnings, not whole texts. The one for a missing table stops at "que no
    // existe", before "en la base de datos.".
    const struct {
        const char* sql;
        const char* sentence;
    } fallas[] = {
        {"SELECT NOEXISTE FROM V_MV_CPTEACCIONES", "La instrucción nombra un campo que no existe."},
        {"SELECT * FROM NO_EXISTE_TABLA", "La instrucción nombra una tabla o vista que no existe"},
        {"SELECT * FROM WHERE", "La instrucción SQL tiene un error de sintaxis"},
        {"SELECT CAST(t.x AS datetime) FROM (SELECT 'ayer' AS x) t", "Un valor no es una fecha válida"},
    };
    for (const auto& f : fallas) {
        SCOPED_TRACE(f.sql);
        // Without this, first() below could return the error of the previous statement.
        cn.errors().clear();
        // The failure is expected to be left in the error collection and not thrown, since the
        // test goes on to read it.
        cn.execute(QString::fromLatin1(f.sql));
        // An ASSERT and not an EXPECT, because first() is called further down and needs at least
        // one entry.
        ASSERT_FALSE(cn.errors().empty());
        const QString texto = explainedErrors(cn.errors(), QStringLiteral("No se pudo abrir la lista"));
        // Stricter than the table test: the whole beginning is compared, with only its first
        // letter lowered.
        EXPECT_TRUE(texto.startsWith(QStringLiteral("No se pudo abrir la lista: ") +
                                     QString::fromUtf8(f.sentence).left(1).toLower() +
                                     QString::fromUtf8(f.sentence).mid(1)))
            << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("Detalle: ") + cn.errors().first().description));
    }
}

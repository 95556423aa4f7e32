// Golden translations of the SQL Server statements the program writes, each one also run on a
// real SQLite database, and the behaviour the translated statements must keep.

#include "platform/ado/SqlTranslator.h"
#include "platform/ado/SqlTranslatorRules.h"
#include "platform/ado/SqliteFunctions.h"
#include "platform/ado/SqliteHandle.h"
#include "platform/schema/FamilySchema.h"
#include "support/PrintTo.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using ado::SqliteStep;
using ado::translateSqlServerToSqlite;

// Steps as text: plain statements one a line; IF steps as "IF [NOT] <condition>", their
// branches indented, "ELSE", "END IF".
QString describe(const std::vector<SqliteStep>& steps, int indent = 0)
{
    QStringList lines;
    const QString pad(indent, u' ');
    // The kinds of step are tested in a fixed order, first the ones that carry no SQL text of
    // their own. A NOCOUNT or trigger step that fell through to the plain case would print its sql
    // member instead of what it does.
    for (const auto& s : steps) {
        // The member holds a value for both ON and OFF. Being set marks the step as a NOCOUNT
        // step, and the value behind it picks the word.
        if (s.noCount) {
            lines << pad + (*s.noCount ? QStringLiteral("NOCOUNT ON") : QStringLiteral("NOCOUNT OFF"));
            continue;
        }
        // Such a step names a table rather than a statement, because the trigger text depends on
        // the columns the table has when the step runs. It can therefore be pinned only as a
        // marker, for example "FIX TRIGGERS OF main.V_Ta_UNIDAD".
        if (s.fixTriggers.isSet()) {
            lines << pad + QStringLiteral("FIX TRIGGERS OF %1.%2")
                               .arg(s.fixTriggers.schema, s.fixTriggers.bare);
            continue;
        }
        if (!s.isIf()) {
            lines << pad + s.sql;
            continue;
        }
        // The condition is printed as the bare query, without EXISTS, since a step's condition
        // holds when its query returns a row.
        lines << pad + (s.negate ? QStringLiteral("IF NOT ") : QStringLiteral("IF ")) + s.condition;
        // An empty branch is skipped, because appending its empty description would put a blank
        // line into the result and break the comparison with the golden text.
        if (!s.thenSteps.empty())
            lines << describe(s.thenSteps, indent + 2);
        if (!s.elseSteps.empty()) {
            lines << pad + QStringLiteral("ELSE");
            // Each level of nesting adds two blanks. The golden texts contain the same
            // indentation, so changing it here means changing every golden with an IF in it.
            lines << describe(s.elseSteps, indent + 2);
        }
        lines << pad + QStringLiteral("END IF");
    }
    return lines.join(u'\n');
}

// A raw SQLite connection with the SQL Server functions, running translated steps the way the
// SQLite backend does: an IF step tests its condition once, then runs one branch.
class SqliteDatabase {
public:
    // Each object opens its own in-memory database, so tests share no rows or tables, and
    // everything is gone once the object is destroyed.
    SqliteDatabase() : m_db(ado::openSqliteDatabase(":memory:"))
    {
        // The functions have to be there before any translated text runs, because queries,
        // defaults and trigger bodies call them. A table with a char(4) column, for instance, gets
        // triggers that call sqlserver_char on insert.
        ado::registerSqlServerFunctions(m_db.get());
    }

    // Translates and runs SQL Server text; returns the errors (translation or SQLite).
    QStringList run(const QString& sqlServer, const ado::TranslatorContext& context = {})
    {
        // Translation covers the whole text before anything runs. If one construct is refused, the
        // error comes back alone and no statement of the batch has touched the database.
        const auto t = translateSqlServerToSqlite(sqlServer, context);
        if (!t.ok)
            return {t.error};
        QStringList errors;
        runSteps(t.steps, errors);
        return errors;
    }
    // Errors are collected rather than thrown, and a failed step does not stop the ones after it.
    // An empty list therefore means that every step that ran has succeeded. Branches of an IF are
    // run by recursion and add to the same list.
    void runSteps(const std::vector<SqliteStep>& steps, QStringList& errors)
    {
        for (const auto& s : steps) {
            if (s.isIf()) {
                bool holds = false;
                // One returned row is enough to make the condition true, whatever the row
                // contains. "SELECT 1 WHERE object_id(...) IS NULL" relies on this: it returns one
                // row or none.
                const QString error = query(s.condition, [&](sqlite3_stmt*) { holds = true; });
                if (!error.isEmpty()) {
                    errors << error;
                    // When the condition itself fails there is no answer to act on, so neither
                    // branch runs. Going on would treat the error as "no row" and run the IF NOT
                    // branch.
                    continue;
                }
                // The comparison covers both forms. With a row found, a plain IF gives true !=
                // false and takes the first branch, while IF NOT gives true != true and takes the
                // ELSE steps, which may be empty.
                runSteps(holds != s.negate ? s.thenSteps : s.elseSteps, errors);
            } else if (s.fixTriggers.isSet()) {
                // As the connection does it: the table's columns and fix triggers as they are now.
                std::vector<std::pair<QString, QString>> columns;
                // Names of the fix triggers the table already has. They are read at this point,
                // after any ALTER TABLE steps ahead of this one, and passed on so the new
                // statements can take them into account.
                std::vector<QString> existing;
                // SQLite owns the returned text and may release it at the next step of the
                // statement, so it is copied into a QString right away.
                const auto text = [](sqlite3_stmt* stmt, int c) {
                    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
                };
                query(QStringLiteral("SELECT name, type FROM pragma_table_info('%1', '%2')")
                          .arg(s.fixTriggers.bare, s.fixTriggers.schema),
                      [&](sqlite3_stmt* stmt) { columns.emplace_back(text(stmt, 0), text(stmt, 1)); });
                // SQLite lists triggers of temporary tables in a catalogue of their own. The table
                // name is compared without case because a script may spell it differently from its
                // CREATE TABLE, as the V_Ta_UNIDAD golden does with V_TA_UNIDAD. The ESCAPE clause
                // lets the pattern mark an underscore or percent sign as an ordinary character.
                query(QStringLiteral("SELECT name FROM %1 WHERE type = 'trigger' AND tbl_name = '%2' COLLATE "
                                     "NOCASE AND name LIKE "
                                     "'%3' ESCAPE '\\'")
                          .arg(s.fixTriggers.temp ? QStringLiteral("sqlite_temp_master")
                                                  : QStringLiteral("sqlite_master"),
                               s.fixTriggers.bare, QLatin1String(ado::kFixTriggerNamePattern)),
                      [&](sqlite3_stmt* stmt) { existing.push_back(text(stmt, 0)); });
                // The statements depend on both lists, so this loop must come after the two
                // queries. They run in the order given.
                for (const QString& sql : ado::fixTriggerStatements(s.fixTriggers, columns, existing)) {
                    const QString error = query(sql, [](sqlite3_stmt*) {});
                    if (!error.isEmpty())
                        errors << error + QStringLiteral(" in: ") + sql;
                }
            } else {
                // Any rows are thrown away, but the statement is still stepped to its end, so an
                // error that appears only while reading rows is reported too.
                const QString error = query(s.sql, [](sqlite3_stmt*) {});
                if (!error.isEmpty())
                    errors << error + QStringLiteral(" in: ") + s.sql;
            }
        }
    }
    // Runs SQL Server text that must work, then returns the rows of `select` (also SQL Server
    // text) as "a|b" lines.
    QStringList rows(const QString& sqlServerSelect)
    {
        const auto t = translateSqlServerToSqlite(sqlServerSelect);
        // The text must translate to exactly one step. Otherwise the marker line takes the place
        // of the rows, so a comparison with expected rows fails and shows it instead of passing on
        // partial output.
        if (!t.ok || t.steps.size() != 1)
            return {QStringLiteral("TRANSLATION: ") + t.error};
        QStringList out;
        const QString error = query(t.steps.front().sql, [&](sqlite3_stmt* stmt) {
            QStringList cells;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                cells << (sqlite3_column_type(stmt, c) == SQLITE_NULL
                              ? QStringLiteral("NULL")
                              : QString::fromUtf8(
                                    reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))));
            out << cells.join(u'|');
        });
        if (!error.isEmpty())
            return {QStringLiteral("ERROR: ") + error};
        return out;
    }

private:
    // Prepares one statement, calls onRow for each row and returns the error text. Success is a
    // null QString, which is why callers test isEmpty(). The statement is a local, so it is
    // finalized on return and holds no lock on the tables when the next step runs.
    template <typename RowFn> QString query(const QString& sql, RowFn onRow)
    {
        const ado::SqliteStatement stmt = ado::prepareSqlite(m_db.get(), sql.toUtf8());
        // No statement means that preparing failed, for example on an unknown column, and the
        // connection holds the message.
        if (!stmt)
            return QString::fromUtf8(sqlite3_errmsg(m_db.get()));
        int rc;
        // Stepping goes on until SQLite answers something other than a row. This is also what
        // makes an INSERT or CREATE take effect, since preparing alone changes nothing.
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
            onRow(stmt.get());
        // Only SQLITE_DONE is a success. A failed CHECK or a duplicate key appears here, and its
        // message carries the constraint or column name that the tests look for.
        return rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(m_db.get()));
    }

    ado::SqliteDatabase m_db;
};

// Synthetic tables for the goldens that pin a rule away from the family schema and for the
// behaviour tests below, in SQL Server DDL (built through the translator).
const char* const kFixtureSchema = R"sql(
CREATE TABLE V_TA_UNIDAD (IdUnidad char(4) NOT NULL PRIMARY KEY, Descripcion varchar(50) NULL)
CREATE TABLE TA_CONFIGURACION (CLAVE varchar(100) NOT NULL PRIMARY KEY, VALOR varchar(255) NULL)
CREATE TABLE TA_CONFIG_FORM (FORMULARIO varchar(100) NOT NULL, VALOR varchar(50) NULL)
CREATE TABLE V_TA_FAMILIAS (IdFamilia varchar(12) NOT NULL PRIMARY KEY, Descripcion varchar(50) NULL)
CREATE TABLE V_MA_ARTICULOS (ID int IDENTITY(1,1) NOT NULL, IDARTICULO char(25) NOT NULL CONSTRAINT PK_V_MA_ARTICULOS PRIMARY KEY,
  DESCRIPCION varchar(100) NULL, COSTO money NULL DEFAULT 0, PRECIO1 money NULL, FCLASE1 varchar(20) NULL,
  TELEFONO varchar(30) NULL, FHALTA datetime NULL CONSTRAINT DF_V_MA_ARTICULOS_FHALTA DEFAULT (GETDATE()))
CREATE TABLE V_MA_PRECIOS (ID INT IDENTITY(1,1) NOT NULL CONSTRAINT PK_V_MA_PRECIOS PRIMARY KEY, IDLISTA char(4) NOT NULL,
  IDARTICULO char(25) NOT NULL, PRECIO money NULL)
CREATE TABLE V_AV_AzeciosProvHis (ID int IDENTITY(1,1) NOT NULL PRIMARY KEY, IdArticulo char(25) NULL)
)sql";

// familySchema: the statement is (or is shaped on) one the program runs on the family database,
// so it must also run there; false for goldens that pin a rule on synthetic tables or that
// change the family schema itself (its columns are already there).
struct Golden {
    // Must be spelled as in ado::kTranslatorRules, because EveryRuleIsPinnedByAGoldenCase matches
    // the two by text.
    const char* rule;
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    const char* sqlServer;
    // The exact output of describe(), blanks and line breaks included. An empty string means that
    // the statement translates to no step at all, as for ENABLE TRIGGER.
    const char* sqlite;
    // True unless a row says otherwise, so a new golden runs against the family tables by default
    // and must name columns that exist there.
    bool familySchema = true;
};

// Line breaks inside the raw strings count: each line is one step, with branches indented by two.
// Source layout goes, so "SET\r\nCOSTO = 1" is expected as "SET COSTO = 1". TOP 1 becomes LIMIT 1
// at the end of its own SELECT, which inside a subquery means before the closing parenthesis. A
// rule may have several rows, and a row usually shows the effect of other rules as well, such as
// the collation put on compared literals, so a change to one rule can alter many rows.
const Golden kGoldens[] = {
    {"update-top", "FirstMatchingFormSetting",
     "UPDATE TOP (1) TA_CONFIG_FORM SET VALOR = 'x' WHERE FORMULARIO LIKE 'frm%'",
     R"sql(UPDATE TA_CONFIG_FORM SET VALOR = 'x' COLLATE SQLSERVER_CI WHERE rowid IN (SELECT rowid FROM TA_CONFIG_FORM WHERE FORMULARIO LIKE 'frm%' COLLATE SQLSERVER_CI LIMIT 1))sql"},
    {"top-in-union", "OneRowFromEachArm",
     "SELECT TOP 1 IdFamilia FROM V_TA_FAMILIAS WHERE IdFamilia > '01' UNION SELECT TOP 1 IdFamilia FROM "
     "V_TA_FAMILIAS ORDER BY 1",
     R"sql(SELECT * FROM (SELECT IdFamilia FROM V_TA_FAMILIAS WHERE IdFamilia > '01' COLLATE SQLSERVER_CI LIMIT 1) UNION SELECT * FROM (SELECT IdFamilia FROM V_TA_FAMILIAS LIMIT 1) ORDER BY 1)sql"},
    {"sys-tables", "TableExistenceProbe",
     "IF NOT EXISTS (SELECT * FROM sys.tables WHERE name = 'TA_CONFIG_FORM' AND SCHEMA_ID = "
     "SCHEMA_ID('dbo')) "
     "CREATE TABLE TA_CONFIG_FORM (FORMULARIO varchar(100) NOT NULL)",
     R"sql(IF NOT SELECT * FROM (SELECT name, 1 AS schema_id, rowid AS object_id, 'U' AS type FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%') tables WHERE name = 'TA_CONFIG_FORM' COLLATE SQLSERVER_CI AND SCHEMA_ID = 1
  CREATE TABLE TA_CONFIG_FORM (FORMULARIO varchar(100) NOT NULL COLLATE SQLSERVER_CI CONSTRAINT "CK_LEN_TA_CONFIG_FORM_FORMULARIO" CHECK (length(rtrim(FORMULARIO)) <= 100))
END IF)sql"},
    {"item-collation", "DistinctInAndOrderByOverTrimmedText",
     "SELECT DISTINCT LTRIM(RTRIM(Descripcion)) FROM V_TA_FAMILIAS WHERE UPPER(IdFamilia) IN ('01', '02') "
     "ORDER BY LTRIM(RTRIM(Descripcion))",
     R"sql(SELECT DISTINCT LTRIM(RTRIM(Descripcion)) COLLATE SQLSERVER_CI AS "LTRIM(RTRIM(Descripcion))" FROM V_TA_FAMILIAS WHERE UPPER(IdFamilia) COLLATE SQLSERVER_CI IN ('01' COLLATE SQLSERVER_CI, '02' COLLATE SQLSERVER_CI) ORDER BY LTRIM(RTRIM(Descripcion)) COLLATE SQLSERVER_CI)sql"},
    {"server-functions", "ReplicateIsDateAndWeeks",
     "SELECT COUNT(DISTINCT UPPER(Descripcion)), REPLICATE('0', 4 - LEN(IdFamilia)) + IdFamilia, "
     "ISDATE('20240315'), DATEDIFF(week, GETDATE(), '20240315') FROM V_TA_FAMILIAS GROUP BY IdFamilia",
     R"sql(SELECT COUNT(DISTINCT UPPER(Descripcion) COLLATE SQLSERVER_CI), replicate('0', 4 - sqlserver_len(IdFamilia)) || IdFamilia, isdate('20240315'), datediff('week', datetime('now','localtime'), '20240315') FROM V_TA_FAMILIAS GROUP BY IdFamilia)sql"},
    {"fixed-columns", "PaddedCodeAndStoredDate",
     "CREATE TABLE T_FIJOS (Codigo char(4) NOT NULL, Alta datetime NULL)",
     R"sql(CREATE TABLE T_FIJOS (Codigo char(4) NOT NULL COLLATE SQLSERVER_CI CONSTRAINT "CK_LEN_T_FIJOS_Codigo" CHECK (length(rtrim(Codigo)) <= 4), Alta datetime NULL)
CREATE TRIGGER "TR_FIXROW_T_FIJOS_INS" AFTER INSERT ON T_FIJOS FOR EACH ROW WHEN (length(NEW.Codigo) < 4) OR (NEW.Alta IS NOT sqlserver_datetime(NEW.Alta)) BEGIN UPDATE T_FIJOS SET Codigo = CASE WHEN length(NEW.Codigo) < 4 THEN sqlserver_char(NEW.Codigo, 4) ELSE Codigo END, Alta = CASE WHEN NEW.Alta IS NOT sqlserver_datetime(NEW.Alta) THEN sqlserver_datetime(NEW.Alta) ELSE Alta END WHERE rowid = NEW.rowid; END
CREATE TRIGGER "TR_FIXROW_T_FIJOS_UPD" AFTER UPDATE OF Codigo, Alta ON T_FIJOS FOR EACH ROW WHEN (length(NEW.Codigo) < 4) OR (NEW.Alta IS NOT sqlserver_datetime(NEW.Alta)) BEGIN UPDATE T_FIJOS SET Codigo = CASE WHEN length(NEW.Codigo) < 4 THEN sqlserver_char(NEW.Codigo, 4) ELSE Codigo END, Alta = CASE WHEN NEW.Alta IS NOT sqlserver_datetime(NEW.Alta) THEN sqlserver_datetime(NEW.Alta) ELSE Alta END WHERE rowid = NEW.rowid; END)sql",
     false},
    {"top", "LookupByTrimmedCode",
     "SELECT TOP 1  * FROM V_TA_UNIDAD with(nolock)  WHERE LTRIM(RTRIM(IdUnidad)) ='1'",
     R"sql(SELECT * FROM V_TA_UNIDAD WHERE LTRIM(RTRIM(IdUnidad)) ='1' COLLATE SQLSERVER_CI LIMIT 1)sql"},
    {"top", "FamilyListWithNestedTop",
     "SELECT     TOP 100 PERCENT IdFamilia, Descripcion, (SELECT     TOP 1 idfamilia FROM v_ta_familias "
     "a   Where a.IdFamilia < b.IdFamilia And (Len(LTrim(RTrim(a.IdFamilia))) < "
     "Len(LTrim(RTrim(b.IdFamilia))))  ORDER BY idfamilia DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b "
     "Where IdFamilia<>'' ORDER BY IdFamilia",
     R"sql(SELECT IdFamilia, Descripcion, (SELECT idfamilia FROM v_ta_familias a Where a.IdFamilia < b.IdFamilia And (sqlserver_len(LTrim(RTrim(a.IdFamilia))) < sqlserver_len(LTrim(RTrim(b.IdFamilia)))) ORDER BY idfamilia DESC LIMIT 1) AS [relative] FROM V_TA_FAMILIAS b Where IdFamilia<>'' COLLATE SQLSERVER_CI ORDER BY IdFamilia)sql"},
    {"top", "PageOneSkipsNothing",
     "SELECT * FROM (SELECT TOP 20 * FROM V_MA_ARTICULOS WHERE IDARTICULO NOT IN (SELECT TOP 0 "
     "IDARTICULO FROM V_MA_ARTICULOS ORDER BY IDARTICULO) ORDER BY IDARTICULO) AS Paginacion ORDER BY "
     "IDARTICULO",
     R"sql(SELECT * FROM (SELECT * FROM V_MA_ARTICULOS WHERE IDARTICULO NOT IN (SELECT IDARTICULO FROM V_MA_ARTICULOS ORDER BY IDARTICULO LIMIT 0) ORDER BY IDARTICULO LIMIT 20) AS Paginacion ORDER BY IDARTICULO)sql"},
    {"top", "NextFreeCodeThroughCte",
     "WITH N AS (SELECT DISTINCT CAST(CASE WHEN LEFT(IDARTICULO,1)=' ' AND LTRIM(RTRIM(IDARTICULO))<>'' "
     "AND LTRIM(RTRIM(IDARTICULO)) NOT LIKE '%[^0-9]%' AND LEN(LTRIM(RTRIM(IDARTICULO)))<=18 THEN "
     "LTRIM(RTRIM(IDARTICULO)) END AS BIGINT) AS n FROM V_MA_ARTICULOS WITH(NOLOCK)) SELECT TOP 1 a.n + "
     "1 AS libre FROM N a WHERE a.n IS NOT NULL AND a.n >= 0 AND NOT EXISTS (SELECT 1 FROM N b WHERE b.n "
     "= a.n + 1) ORDER BY a.n",
     R"sql(WITH N AS (SELECT DISTINCT CAST(CASE WHEN substr(IDARTICULO, 1, 1)=' ' COLLATE SQLSERVER_CI AND LTRIM(RTRIM(IDARTICULO))<>'' COLLATE SQLSERVER_CI AND LTRIM(RTRIM(IDARTICULO)) NOT LIKE '%[^0-9]%' COLLATE SQLSERVER_CI AND sqlserver_len(LTRIM(RTRIM(IDARTICULO)))<=18 THEN LTRIM(RTRIM(IDARTICULO)) END AS INTEGER) AS n FROM V_MA_ARTICULOS) SELECT a.n + 1 AS libre FROM N a WHERE a.n IS NOT NULL AND a.n >= 0 AND NOT EXISTS (SELECT 1 FROM N b WHERE b.n = a.n + 1) ORDER BY a.n LIMIT 1)sql"},
    {"top", "TopAfterGroupBy",
     "SELECT TOP 2 LTRIM(RTRIM(DESCRIPCION)) AS D, COUNT(*) FROM V_MA_ARTICULOS GROUP BY "
     "LTRIM(RTRIM(DESCRIPCION)) ORDER BY COUNT(*) DESC",
     R"sql(SELECT LTRIM(RTRIM(DESCRIPCION)) AS D, COUNT(*) FROM V_MA_ARTICULOS GROUP BY LTRIM(RTRIM(DESCRIPCION)) COLLATE SQLSERVER_CI ORDER BY COUNT(*) DESC LIMIT 2)sql"},
    {"group-by-collation", "GroupByTrimmedExpression",
     "SELECT COUNT(*) FROM V_MA_ARTICULOS WITH(NOLOCK) GROUP BY LTRIM(RTRIM(DESCRIPCION)), IDARTICULO",
     R"sql(SELECT COUNT(*) FROM V_MA_ARTICULOS GROUP BY LTRIM(RTRIM(DESCRIPCION)) COLLATE SQLSERVER_CI, IDARTICULO)sql"},
    {"table-hint", "HintSpellings",
     "SELECT A.IDARTICULO FROM V_MA_ARTICULOS A WITH(NOLOCK) JOIN V_MA_PRECIOS P with (nolock) ON "
     "P.IDARTICULO = A.IDARTICULO JOIN V_TA_UNIDAD U WITH(NOEXPAND) ON U.IdUnidad = P.IDLISTA",
     R"sql(SELECT A.IDARTICULO FROM V_MA_ARTICULOS A JOIN V_MA_PRECIOS P ON P.IDARTICULO = A.IDARTICULO JOIN V_TA_UNIDAD U ON U.IdUnidad = P.IDLISTA)sql"},
    {"delete-from", "DeleteWithoutFrom",
     "DELETE TA_CONFIG_FORM WHERE FORMULARIO = 'frmLista' AND USUARIO= 'ana' and Nombre = 'Grilla'",
     R"sql(DELETE FROM TA_CONFIG_FORM WHERE FORMULARIO = 'frmLista' COLLATE SQLSERVER_CI AND USUARIO= 'ana' COLLATE SQLSERVER_CI and Nombre = 'Grilla' COLLATE SQLSERVER_CI)sql"},
    {"update-qualified-set", "QualifiedSetColumns",
     "UPDATE v_ma_articulos SET v_ma_articulos.costo = 10.5 , v_ma_articulos.precio1= 12,DESDETRIGGER = "
     "0, usuario = 'ana'WHERE idarticulo= '                       A1'",
     R"sql(UPDATE v_ma_articulos SET costo = 10.5 , precio1= 12,DESDETRIGGER = 0, usuario = 'ana' COLLATE SQLSERVER_CI WHERE idarticulo= '                       A1' COLLATE SQLSERVER_CI)sql"},
    {"insert-into", "InsertWithoutInto", "INSERT TA_CONFIGURACION (CLAVE, VALOR) VALUES ('K', N'ñandú')",
     R"sql(INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('K', 'ñandú'))sql"},
    {"if-exists", "SeedSettingOnce",
     "IF NOT EXISTS(SELECT 1 FROM TA_CONFIGURACION WHERE CLAVE = 'KORACORE_IDBASE') INSERT INTO "
     "TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS', 'KORACORE_IDBASE', '1')",
     R"sql(IF NOT SELECT 1 FROM TA_CONFIGURACION WHERE CLAVE = 'KORACORE_IDBASE' COLLATE SQLSERVER_CI
  INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS', 'KORACORE_IDBASE', '1')
END IF)sql"},
    {"if-exists", "UpdateElseInsertOnFourLines",
     "IF EXISTS(SELECT 1 FROM V_TA_UNIDAD WHERE IdUnidad = '1')\r\nUPDATE V_TA_UNIDAD SET Descripcion = "
     "'x' WHERE IdUnidad = '1'\r\nELSE\r\nINSERT INTO V_TA_UNIDAD (IdUnidad, Descripcion) VALUES ('1', "
     "'x')",
     R"sql(IF SELECT 1 FROM V_TA_UNIDAD WHERE IdUnidad = '1' COLLATE SQLSERVER_CI
  UPDATE V_TA_UNIDAD SET Descripcion = 'x' COLLATE SQLSERVER_CI WHERE IdUnidad = '1' COLLATE SQLSERVER_CI
ELSE
  INSERT INTO V_TA_UNIDAD (IdUnidad, Descripcion) VALUES ('1', 'x')
END IF)sql"},
    {"if-block", "SnapshotTableCreatedOnce",
     "IF OBJECT_ID('dbo.V_AV_AzeciosSnapshot','U') IS NULL\r\nBEGIN\r\nCREATE TABLE "
     "dbo.V_AV_AzeciosSnapshot (Id INT IDENTITY(1,1) NOT NULL CONSTRAINT PK_V_AV_AzeciosSnapshot PRIMARY "
     "KEY, IdArticulo NVARCHAR(25) NOT NULL, Costo MONEY NULL, Tasa FLOAT NULL, Fecha DATETIME NOT NULL "
     "CONSTRAINT DF_V_AV_AzeciosSnapshot_Fecha DEFAULT (GETDATE()))\r\nCREATE INDEX "
     "IX_V_AV_AzeciosSnapshot_Art ON dbo.V_AV_AzeciosSnapshot (IdArticulo)\r\nEND",
     R"sql(IF SELECT 1 WHERE object_id('dbo.V_AV_AzeciosSnapshot','U') IS NULL
  CREATE TABLE V_AV_AzeciosSnapshot (Id INTEGER NOT NULL CONSTRAINT PK_V_AV_AzeciosSnapshot PRIMARY KEY AUTOINCREMENT, IdArticulo nvarchar(25) NOT NULL COLLATE SQLSERVER_CI CONSTRAINT "CK_LEN_V_AV_AzeciosSnapshot_IdArticulo" CHECK (length(rtrim(IdArticulo)) <= 25), Costo money NULL, Tasa float NULL, Fecha datetime NOT NULL CONSTRAINT DF_V_AV_AzeciosSnapshot_Fecha DEFAULT (datetime('now','localtime')))
  CREATE TRIGGER "TR_FIXROW_V_AV_AzeciosSnapshot_INS" AFTER INSERT ON V_AV_AzeciosSnapshot FOR EACH ROW WHEN (NEW.Fecha IS NOT sqlserver_datetime(NEW.Fecha)) BEGIN UPDATE V_AV_AzeciosSnapshot SET Fecha = CASE WHEN NEW.Fecha IS NOT sqlserver_datetime(NEW.Fecha) THEN sqlserver_datetime(NEW.Fecha) ELSE Fecha END WHERE rowid = NEW.rowid; END
  CREATE TRIGGER "TR_FIXROW_V_AV_AzeciosSnapshot_UPD" AFTER UPDATE OF Fecha ON V_AV_AzeciosSnapshot FOR EACH ROW WHEN (NEW.Fecha IS NOT sqlserver_datetime(NEW.Fecha)) BEGIN UPDATE V_AV_AzeciosSnapshot SET Fecha = CASE WHEN NEW.Fecha IS NOT sqlserver_datetime(NEW.Fecha) THEN sqlserver_datetime(NEW.Fecha) ELSE Fecha END WHERE rowid = NEW.rowid; END
  CREATE INDEX IX_V_AV_AzeciosSnapshot_Art ON V_AV_AzeciosSnapshot (IdArticulo)
END IF)sql"},
    {"if-expression", "DropTempTableIfPresent",
     "IF OBJECT_ID('tempdb..#tTemp') IS NOT NULL\r\nBEGIN \r\nDROP TABLE #tTemp \r\nEnd",
     R"sql(IF SELECT 1 WHERE object_id('tempdb..#tTemp') IS NOT NULL
  DROP TABLE temp."#tTemp"
END IF)sql"},
    {"temp-table", "PickListTempTable",
     "CREATE TABLE #tTemp ([Descripcion] [nvarchar] (100) COLLATE Latin1_General_CI_AI NOT "
     "NULL)\r\nINSERT INTO #TTEMP (DESCRIPCION) VALUES ('Codigo')\r\nselect * from #TTEMP where "
     "DESCRIPCION like '%cod%'",
     R"sql(CREATE TABLE temp."#tTemp" ([Descripcion] nvarchar(100) NOT NULL COLLATE Latin1_General_CI_AI CONSTRAINT "CK_LEN_#tTemp_Descripcion" CHECK (length(rtrim([Descripcion])) <= 100))
INSERT INTO temp."#TTEMP" (DESCRIPCION) VALUES ('Codigo')
select * from temp."#TTEMP" where DESCRIPCION like '%cod%' COLLATE SQLSERVER_CI)sql"},
    {"temp-table", "TempTableTakesTheDatabasesComparison",
     "CREATE TABLE #Codigos (Orden int NOT NULL PRIMARY KEY, Codigo varchar(25) COLLATE DATABASE_DEFAULT "
     "NULL)",
     R"sql(CREATE TABLE temp."#Codigos" (Orden int NOT NULL PRIMARY KEY, Codigo varchar(25) NULL COLLATE SQLSERVER_CI CONSTRAINT "CK_LEN_#Codigos_Codigo" CHECK (length(rtrim(Codigo)) <= 25)))sql"},
    {"transaction", "ScriptHeadedByBeginTransaction",
     "BEGIN TRANSACTION \r\rINSERT INTO TA_CONFIG_FORM (FORMULARIO) VALUES ('a')\rUPDATE TA_CONFIG_FORM "
     "SET VALOR = 'b' WHERE FORMULARIO = 'a'\r",
     R"sql(BEGIN
INSERT INTO TA_CONFIG_FORM (FORMULARIO) VALUES ('a')
UPDATE TA_CONFIG_FORM SET VALOR = 'b' COLLATE SQLSERVER_CI WHERE FORMULARIO = 'a' COLLATE SQLSERVER_CI)sql"},
    {"transaction", "CommitAndRollbackSpellings",
     "BEGIN TRAN; COMMIT TRANSACTION; BEGIN TRANSACTION Guardar; ROLLBACK TRAN",
     R"sql(BEGIN
COMMIT
BEGIN
ROLLBACK)sql"},
    {"split", "UpdateWithLineBreaksIsOneStatement",
     "UPDATE V_MA_ARTICULOS SET\r\nCOSTO = 1,\r\nPRECIO1 = 2\r\nWHERE IDARTICULO = 'A1'\r\nINSERT INTO "
     "V_MA_PRECIOS (IDLISTA, IDARTICULO) VALUES ('1', 'A1') SELECT COUNT(*) FROM V_MA_PRECIOS",
     R"sql(UPDATE V_MA_ARTICULOS SET COSTO = 1, PRECIO1 = 2 WHERE IDARTICULO = 'A1' COLLATE SQLSERVER_CI
INSERT INTO V_MA_PRECIOS (IDLISTA, IDARTICULO) VALUES ('1', 'A1')
SELECT COUNT(*) FROM V_MA_PRECIOS)sql"},
    {"split", "InsertSelectUnionAndCaseStayWhole",
     "INSERT INTO TA_CONFIG_FORM (FORMULARIO, VALOR) SELECT 'a', CASE WHEN 1 = 1 THEN 'x' ELSE 'y' END "
     "UNION ALL SELECT 'b', 'z'",
     R"sql(INSERT INTO TA_CONFIG_FORM (FORMULARIO, VALOR) SELECT 'a' COLLATE SQLSERVER_CI, CASE WHEN 1 = 1 THEN 'x' COLLATE SQLSERVER_CI ELSE 'y' COLLATE SQLSERVER_CI END UNION ALL SELECT 'b' COLLATE SQLSERVER_CI, 'z' COLLATE SQLSERVER_CI)sql"},
    {"split", "CommentAndGoLines",
     "/* cabecera */ SELECT 1 -- fin\r\nGO\r\n-- No existe registro en TA_CONFIG_FORM\r\ngo\r\nSELECT 2",
     R"sql(SELECT 1
SELECT 2)sql"},
    {"session-option", "SessionOptionsRunNothing",
     "SET QUOTED_IDENTIFIER ON; SET ANSI_NULLS ON; SET NUMERIC_ROUNDABORT OFF; SET NOCOUNT ON; SELECT "
     "COUNT(*) FROM V_TA_UNIDAD",
     R"sql(NOCOUNT ON
SELECT COUNT(*) FROM V_TA_UNIDAD)sql"},
    {"trigger-switch", "EnableTriggerRunsNothing", "ALTER TABLE V_MA_ARTICULOS ENABLE TRIGGER ALL",
     R"sql()sql"},
    {"owner", "OwnerAndDatabasePrefixes",
     "SELECT IdUnidad FROM [Empresa].DBO.V_TA_UNIDAD u JOIN [dbo].[V_TA_FAMILIAS] f ON f.IdFamilia = "
     "u.IdUnidad WHERE u.Descripcion = N'a''b'",
     R"sql(SELECT IdUnidad FROM V_TA_UNIDAD u JOIN [V_TA_FAMILIAS] f ON f.IdFamilia = u.IdUnidad WHERE u.Descripcion = 'a''b' COLLATE SQLSERVER_CI)sql"},
    {"isnull", "IsNullBecomesIfNull",
     "SELECT *,IDUNIDAD AS UDBASE , ISNULL(UD_TTE,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE "
     "LTRIM(RTRIM(ISNULL(CUENTAPROVEEDOR,'')))<>''",
     R"sql(SELECT *,IDUNIDAD AS UDBASE , ifnull(UD_TTE,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE LTRIM(RTRIM(ifnull(CUENTAPROVEEDOR,'')))<>'' COLLATE SQLSERVER_CI)sql"},
    {"getdate", "ServerDate", "select  getDate() as fecha",
     R"sql(select datetime('now','localtime') as fecha)sql"},
    {"len", "LenOfTrimmedCode",
     "SELECT IDARTICULO FROM V_MA_ARTICULOS WHERE LEN(LTRIM(RTRIM(IDARTICULO)))<=18",
     R"sql(SELECT IDARTICULO FROM V_MA_ARTICULOS WHERE sqlserver_len(LTRIM(RTRIM(IDARTICULO)))<=18)sql"},
    {"left", "LeftBecomesSubstr",
     "SELECT IDARTICULO FROM V_MA_ARTICULOS WHERE LEFT(DESCRIPCION,10) ='TALLE_ART_' OR "
     "LEFT(IDARTICULO,1)=' '",
     R"sql(SELECT IDARTICULO FROM V_MA_ARTICULOS WHERE substr(DESCRIPCION, 1, 10) ='TALLE_ART_' COLLATE SQLSERVER_CI OR substr(IDARTICULO, 1, 1)=' ' COLLATE SQLSERVER_CI)sql"},
    {"right", "RightKeepsTrailingBlanks", "SELECT RIGHT(IDARTICULO, 2) FROM V_MA_ARTICULOS",
     R"sql(SELECT sqlserver_right(IDARTICULO, 2) FROM V_MA_ARTICULOS)sql"},
    {"charindex", "PolicyFromClassText",
     "        SELECT IDFAMILIA, DESCRIPCION, CASE WHEN CLASE1 = '<CLASE1>' THEN 0  ELSE CLASE1 END AS CLASE1 "
     "FROM ( Select a.idfamilia,a.descripcion, ISNULL( SUBSTRING(FCLASE1 , CHARINDEX ('+',FCLASE1)+1,10),0)  "
     "AS CLASE1  from V_TA_FAMILIAS a left outer join V_TA_PoliticaPrecios b on   a.IdPolitica = b.Codigo ) "
     "Z order by IdFamilia",
     R"sql(SELECT IDFAMILIA, DESCRIPCION, CASE WHEN CLASE1 = '<CLASE1>' COLLATE SQLSERVER_CI THEN 0 ELSE CLASE1 END AS CLASE1 FROM ( Select a.idfamilia,a.descripcion, ifnull( SUBSTRING(FCLASE1 , charindex ('+',FCLASE1)+1,10),0) AS CLASE1 from V_TA_FAMILIAS a left outer join V_TA_PoliticaPrecios b on a.IdPolitica = b.Codigo ) Z order by IdFamilia)sql"},
    {"convert-text", "GridDateAndFilterColumns",
     "SELECT CONVERT(NVARCHAR,[FHALTA],103) AS [FHALTA], CONVERT(VARCHAR(10), FHALTA, 112) AS F FROM "
     "V_MA_ARTICULOS WHERE CONVERT(NVARCHAR,COSTO) LIKE '%5%'",
     R"sql(SELECT substr(strftime('%d/%m/%Y', [FHALTA]), 1, 30) AS [FHALTA], substr(strftime('%Y%m%d', FHALTA), 1, 10) AS F FROM V_MA_ARTICULOS WHERE substr(CAST(COSTO AS TEXT), 1, 30) LIKE '%5%' COLLATE SQLSERVER_CI)sql"},
    {"convert-number", "DecimalRoundsIntegerCasts",
     "SELECT CONVERT(decimal(14,2),[COSTO]), CAST(PRECIO1 AS decimal(15,2)), CAST(CASE WHEN ID > 0 THEN "
     "'12' END AS BIGINT), CONVERT(INT, COSTO), CAST(COSTO AS MONEY) FROM V_MA_ARTICULOS",
     R"sql(SELECT round(CAST([COSTO] AS REAL), 2), round(CAST(PRECIO1 AS REAL), 2), CAST(CASE WHEN ID > 0 THEN '12' COLLATE SQLSERVER_CI END AS INTEGER), CAST(COSTO AS INTEGER), round(CAST(COSTO AS REAL), 4) FROM V_MA_ARTICULOS)sql"},
    {"convert-date", "Style126Literal",
     "UPDATE V_MA_ARTICULOS SET FHALTA = CONVERT(datetime,'2024-03-05T10:20:30',126) WHERE IDARTICULO = "
     "'A1'",
     R"sql(UPDATE V_MA_ARTICULOS SET FHALTA = '2024-03-05 10:20:30' WHERE IDARTICULO = 'A1' COLLATE SQLSERVER_CI)sql"},
    {"date-literal", "UnambiguousDateLiterals",
     "SELECT IDARTICULO FROM V_MA_ARTICULOS WHERE FHALTA >= '20240101 00:00:00' AND FHALTA < "
     "'2024-01-02T00:00:00'",
     R"sql(SELECT IDARTICULO FROM V_MA_ARTICULOS WHERE FHALTA >= '2024-01-01 00:00:00' COLLATE SQLSERVER_CI AND FHALTA < '2024-01-02 00:00:00' COLLATE SQLSERVER_CI)sql"},
    {"date-function", "DateFunctions",
     "SELECT DATEADD(day, 1, FHALTA), DATEDIFF(dd, FHALTA, GETDATE()), MONTH(FHALTA), YEAR(FHALTA), "
     "DAY(FHALTA), DATALENGTH(DESCRIPCION) FROM V_MA_ARTICULOS",
     R"sql(SELECT dateadd('day', 1, FHALTA), datediff('day', FHALTA, datetime('now','localtime')), month(FHALTA), year(FHALTA), day(FHALTA), datalength(DESCRIPCION) FROM V_MA_ARTICULOS)sql"},
    {"identity", "IdentityReadBack",
     "INSERT INTO V_MA_PRECIOS (IDLISTA, IDARTICULO) VALUES ('1', 'A1'); SELECT SCOPE_IDENTITY() AS A, "
     "@@IDENTITY AS B",
     R"sql(INSERT INTO V_MA_PRECIOS (IDLISTA, IDARTICULO) VALUES ('1', 'A1')
SELECT last_insert_rowid() AS A, last_insert_rowid() AS B)sql"},
    {"object-id", "ObjectIdInSelect",
     "SELECT CASE WHEN OBJECT_ID('dbo.V_MA_ARTICULOS','U') IS NOT NULL AND "
     "OBJECT_ID('dbo.NO_EXISTE','U') IS NOT NULL THEN 1 ELSE 0 END AS OK",
     R"sql(SELECT CASE WHEN object_id('dbo.V_MA_ARTICULOS','U') IS NOT NULL AND object_id('dbo.NO_EXISTE','U') IS NOT NULL THEN 1 ELSE 0 END AS OK)sql"},
    {"text-plus", "PhoneWithName",
     "SELECT CODIGO, (TELEFONO + ISNULL(' - ' + NULLIF(LTRIM(RTRIM(RAZON_SOCIAL)), ''), '')) AS TELEFONO "
     "FROM VT_CLIENTES WHERE TELEFONO IS NOT NULL AND TELEFONO NOT LIKE '%[a-zA-Z]%'",
     R"sql(SELECT CODIGO, (TELEFONO || ifnull(' - ' COLLATE SQLSERVER_CI || NULLIF(LTRIM(RTRIM(RAZON_SOCIAL)), ''), '')) AS TELEFONO FROM VT_CLIENTES WHERE TELEFONO IS NOT NULL AND TELEFONO NOT LIKE '%[a-zA-Z]%' COLLATE SQLSERVER_CI)sql"},
    {"literal-collation", "LiteralsInComparisonsOnly",
     "SELECT IDARTICULO, 'fijo' AS F FROM V_MA_ARTICULOS WHERE UPPER(LTRIM(RTRIM(DESCRIPCION))) IN "
     "('ABC', 'DEF') AND REPLACE(CODIGOARTPROVEEDOR, '-', '') <> ''",
     R"sql(SELECT IDARTICULO, 'fijo' COLLATE SQLSERVER_CI AS F FROM V_MA_ARTICULOS WHERE UPPER(LTRIM(RTRIM(DESCRIPCION))) COLLATE SQLSERVER_CI IN ('ABC' COLLATE SQLSERVER_CI, 'DEF' COLLATE SQLSERVER_CI) AND REPLACE(CODIGOARTPROVEEDOR, '-', '') <> '' COLLATE SQLSERVER_CI)sql"},
    {"create-table", "IdentityWithCompositeKey",
     "CREATE TABLE dbo.IA_ProveedorArticuloUdsXBl (Id int IDENTITY(1,1) NOT NULL, CuentaProveedor "
     "varchar(15) NOT NULL, IdArticulo varchar(25) NOT NULL, Uds int NULL, Texto varchar(max) NULL, Alta "
     "datetime NULL CONSTRAINT DF_IA_Alta DEFAULT GETDATE(), CONSTRAINT PK_IA_ProveedorArticuloUdsXBl "
     "PRIMARY KEY CLUSTERED (CuentaProveedor ASC, IdArticulo)) ON [PRIMARY]",
     R"sql(CREATE TABLE IA_ProveedorArticuloUdsXBl (Id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, CuentaProveedor varchar(15) NOT NULL COLLATE SQLSERVER_CI CONSTRAINT "CK_LEN_IA_ProveedorArticuloUdsXBl_CuentaProveedor" CHECK (length(rtrim(CuentaProveedor)) <= 15), IdArticulo varchar(25) NOT NULL COLLATE SQLSERVER_CI CONSTRAINT "CK_LEN_IA_ProveedorArticuloUdsXBl_IdArticulo" CHECK (length(rtrim(IdArticulo)) <= 25), Uds int NULL, Texto text NULL COLLATE SQLSERVER_CI, Alta datetime NULL CONSTRAINT DF_IA_Alta DEFAULT (datetime('now','localtime')), CONSTRAINT PK_IA_ProveedorArticuloUdsXBl UNIQUE (CuentaProveedor ASC, IdArticulo))
CREATE TRIGGER "TR_FIXROW_IA_ProveedorArticuloUdsXBl_INS" AFTER INSERT ON IA_ProveedorArticuloUdsXBl FOR EACH ROW WHEN (NEW.Alta IS NOT sqlserver_datetime(NEW.Alta)) BEGIN UPDATE IA_ProveedorArticuloUdsXBl SET Alta = CASE WHEN NEW.Alta IS NOT sqlserver_datetime(NEW.Alta) THEN sqlserver_datetime(NEW.Alta) ELSE Alta END WHERE rowid = NEW.rowid; END
CREATE TRIGGER "TR_FIXROW_IA_ProveedorArticuloUdsXBl_UPD" AFTER UPDATE OF Alta ON IA_ProveedorArticuloUdsXBl FOR EACH ROW WHEN (NEW.Alta IS NOT sqlserver_datetime(NEW.Alta)) BEGIN UPDATE IA_ProveedorArticuloUdsXBl SET Alta = CASE WHEN NEW.Alta IS NOT sqlserver_datetime(NEW.Alta) THEN sqlserver_datetime(NEW.Alta) ELSE Alta END WHERE rowid = NEW.rowid; END)sql",
     false},
    {"create-table", "TypesDefaultsAndChecks",
     "CREATE TABLE [dbo].[T_TIPOS] ([Codigo] [char](4) NOT NULL PRIMARY KEY, [Nombre] [nvarchar](50) "
     "NULL DEFAULT (N''), Monto decimal(18, 4) NULL DEFAULT ((0)), Activo bit NOT NULL DEFAULT 1, Nivel "
     "smallint NULL DEFAULT -1 CHECK (Nivel >= -1), Notas ntext NULL)",
     R"sql(CREATE TABLE [T_TIPOS] ([Codigo] char(4) NOT NULL PRIMARY KEY COLLATE SQLSERVER_CI CONSTRAINT "CK_LEN_T_TIPOS_Codigo" CHECK (length(rtrim([Codigo])) <= 4), [Nombre] nvarchar(50) NULL DEFAULT ('') COLLATE SQLSERVER_CI CONSTRAINT "CK_LEN_T_TIPOS_Nombre" CHECK (length(rtrim([Nombre])) <= 50), Monto decimal(18,4) NULL DEFAULT ((0)), Activo bit NOT NULL DEFAULT 1, Nivel smallint NULL DEFAULT -1 CHECK (Nivel >= -1), Notas ntext NULL COLLATE SQLSERVER_CI)
CREATE TRIGGER "TR_FIXROW_T_TIPOS_INS" AFTER INSERT ON [T_TIPOS] FOR EACH ROW WHEN (length(NEW.[Codigo]) < 4) BEGIN UPDATE [T_TIPOS] SET [Codigo] = CASE WHEN length(NEW.[Codigo]) < 4 THEN sqlserver_char(NEW.[Codigo], 4) ELSE [Codigo] END WHERE rowid = NEW.rowid; END
CREATE TRIGGER "TR_FIXROW_T_TIPOS_UPD" AFTER UPDATE OF [Codigo] ON [T_TIPOS] FOR EACH ROW WHEN (length(NEW.[Codigo]) < 4) BEGIN UPDATE [T_TIPOS] SET [Codigo] = CASE WHEN length(NEW.[Codigo]) < 4 THEN sqlserver_char(NEW.[Codigo], 4) ELSE [Codigo] END WHERE rowid = NEW.rowid; END)sql",
     false},
    {"ddl-other", "UniqueIndexWithStorageOptions",
     "CREATE UNIQUE NONCLUSTERED INDEX UX_PRECIOS ON dbo.V_MA_PRECIOS (IDLISTA ASC, IDARTICULO) WITH "
     "(PAD_INDEX = OFF) ON [PRIMARY]",
     R"sql(CREATE UNIQUE INDEX UX_PRECIOS ON V_MA_PRECIOS (IDLISTA ASC, IDARTICULO))sql", false},
    {"ddl-other", "ViewDropsTopPercent",
     "CREATE VIEW SS_V_TA_FAMILIAS AS SELECT TOP 100 PERCENT * FROM dbo.V_TA_FAMILIAS WHERE IdFamilia <> "
     "'X'",
     R"sql(CREATE VIEW SS_V_TA_FAMILIAS AS SELECT * FROM V_TA_FAMILIAS WHERE IdFamilia <> 'X' COLLATE SQLSERVER_CI)sql",
     false},
    {"ddl-other", "DropSeveralTables", "DROP TABLE IF EXISTS dbo.T1, T2",
     R"sql(DROP TABLE IF EXISTS T1
DROP TABLE IF EXISTS T2)sql",
     false},
    {"ddl-other", "AddColumnWithNamedDefault",
     "ALTER TABLE dbo.V_AV_AzeciosProvHis ADD Transmision int Null  CONSTRAINT "
     "DF_V_AV_AzeciosProvHis_Transmision DEFAULT (0)",
     R"sql(ALTER TABLE V_AV_AzeciosProvHis ADD COLUMN Transmision int NULL CONSTRAINT DF_V_AV_AzeciosProvHis_Transmision DEFAULT (0)
FIX TRIGGERS OF main.V_AV_AzeciosProvHis)sql",
     false},
    {"ddl-other", "AddColumnsBitAndText",
     "ALTER TABLE V_Ta_UNIDAD ADD PreProcesoGeneraArchivo BIT NULL DEFAULT 0, Nota nvarchar(20) NULL",
     R"sql(ALTER TABLE V_Ta_UNIDAD ADD COLUMN PreProcesoGeneraArchivo bit NULL DEFAULT 0
ALTER TABLE V_Ta_UNIDAD ADD COLUMN Nota nvarchar(20) NULL COLLATE SQLSERVER_CI CONSTRAINT "CK_LEN_V_Ta_UNIDAD_Nota" CHECK (length(rtrim(Nota)) <= 20)
FIX TRIGGERS OF main.V_Ta_UNIDAD)sql",
     false},
};

// GoogleTest finds this overload through the argument's namespace. Without it, a failing case
// would be printed as the raw bytes of the struct.
void PrintTo(const Golden& g, std::ostream* os)
{
    *os << g.name;
}

// One test per golden case, named after it, so that one failure does not hide the others.
class SqlTranslatorGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(SqlTranslatorGolden, TranslatesAsPinnedAndRuns)
{
    const Golden& g = GetParam();
    SCOPED_TRACE(g.rule);
    const auto t = translateSqlServerToSqlite(QString::fromUtf8(g.sqlServer));
    // Fatal, since a refused translation has no steps to compare or run, and the error text says
    // which construct was refused.
    ASSERT_TRUE(t.ok) << t.error.toStdString();
    // Compared as std::string so that a failure prints readable text, with a line by line
    // difference for goldens of several steps.
    EXPECT_EQ(describe(t.steps).toStdString(), std::string(g.sqlite));
    if (g.familySchema) {
        // Through the real connection and backend, on the family schema with its demo rows, so a
        // golden cannot pass on a column the family tables lack or type differently.
        corvina::test::TestDatabase db(true);
        ado::Connection& c = db.connection();
        // Drops whatever building the schema and demo rows may have left in the collection, so the
        // check below is about this statement alone.
        c.errors().clear();
        // The connection gets the SQL Server text, not the steps from above, so its own
        // translation and its handling of steps are tested as well.
        c.execute(QString::fromUtf8(g.sqlServer));
        EXPECT_TRUE(c.errors().empty()) << c.errors().descriptions().toStdString();
    } else {
        SqliteDatabase db;
        // The synthetic tables have to exist first, because some of these goldens alter or index
        // them. The fatal check keeps a broken fixture from looking like a broken golden.
        ASSERT_EQ(db.run(QString::fromUtf8(kFixtureSchema)), QStringList());
        EXPECT_EQ(db.run(QString::fromUtf8(g.sqlServer)), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, SqlTranslatorGolden, ::testing::ValuesIn(kGoldens),
                         [](const ::testing::TestParamInfo<Golden>& info) {
                             // Names the test after the golden instead of its index, so a single
                             // case can be picked with a filter and keeps its name when rows are
                             // inserted above it.
                             return std::string(info.param.name);
                         });

TEST(SqlTranslatorRules, EveryRuleIsPinnedByAGoldenCase)
{
    // Rule names reached by some test. The comparison runs one way: a rule without a test fails
    // here, while a name in this set that is no rule goes unnoticed.
    QSet<QString> covered;
    for (const Golden& g : kGoldens)
        covered.insert(QString::fromLatin1(g.rule));
    // This rule cannot have a golden, since a golden requires the translation to succeed.
    covered.insert(QStringLiteral("refuse")); // SqlTranslatorRefusal
    // Rules that read the database's column types, pinned in SqlServerSemanticsTest.cpp.
    for (const char* rule : {"column-date-literal", "own-collation", "text-number", "decimal-division",
                             "avg-integer", "convert-by-type", "text-number-comparison"})
        covered.insert(QString::fromLatin1(rule));
    // A new rule in the table fails here, by name, until a golden or one of the names above covers
    // it.
    for (const auto& rule : ado::kTranslatorRules)
        EXPECT_TRUE(covered.contains(QString::fromLatin1(rule.name))) << rule.name;
}

TEST(SqlTranslatorRules, EachRenamedFunctionNamesAKnownRuleAndTranslates)
{
    QSet<QString> rules;
    for (const auto& rule : ado::kTranslatorRules)
        rules.insert(QString::fromLatin1(rule.name));
    for (const auto& f : ado::kRenamedFunctions) {
        SCOPED_TRACE(f.sqlServer);
        EXPECT_TRUE(rules.contains(QString::fromLatin1(f.rule)));
        QStringList args;
        // Builds as many arguments as the function accepts, so a maximum of three gives "1,2,3"
        // and a maximum of zero leaves the parentheses empty. Plain numbers are used because a
        // text literal could get a collation and change the expected output.
        for (int k = 0; k < f.maxArgs; ++k)
            args << QString::number(k + 1);
        const auto t =
            translateSqlServerToSqlite(QStringLiteral("SELECT %1(%2)").arg(f.sqlServer, args.join(u',')));
        ASSERT_TRUE(t.ok) << t.error.toStdString();
        // Only the name may change: number, order and spacing of the arguments stay as written. A
        // function that needs its arguments rearranged, as LEFT does when it becomes substr(x, 1,
        // n), would not pass here.
        EXPECT_EQ(t.steps.front().sql, QStringLiteral("SELECT %1(%2)").arg(f.sqlite, args.join(u',')));
    }
}

TEST(SqlTranslatorRefusal, UnknownConstructsRefuseTheWholeBatchNamingThem)
{
    struct Case {
        const char* sql;
        // A piece of text the error must contain, compared with case. It tells whoever reads the
        // message which part of the batch to rewrite.
        const char* named;
    } cases[] = {
        {"UPDATE TA_CONFIG_FORM SET VALOR = 'a'\r\nDELETE TA_CONFIG_FORM\r\nSELECT * FROM MV_ASIENTOS WHERE "
         "VAL(PERIODO) = 3",
         "VAL"},
        {"DECLARE c CURSOR FOR SELECT 1", "DECLARE"},
        {"SELECT 1; DECLARE @x int", "@x"},
        {"MERGE INTO T USING S ON T.a = S.a WHEN MATCHED THEN DELETE", "MERGE"},
        {"WHILE 1 = 1 BREAK", "WHILE"},
        {"EXEC sp1_getCfg 'x'", "EXEC"},
        {"SELECT * FROM T WHERE ISNUMERIC(a) = 1", "ISNUMERIC"},
        {"SELECT REPLICATE('0')", "REPLICATE"},
        {"SELECT @@ROWCOUNT", "@@ROWCOUNT"},
        {"SELECT * FROM T WHERE a IN (SELECT TOP 1 a FROM T UNION SELECT b FROM U)", "UNION"},
        {"SELECT TOP 10 PERCENT a FROM T", "PERCENT"},
        {"SELECT TOP (?) a FROM T WHERE b = ?", "TOP"},
        {"UPDATE A SET COSTO = S.Costo FROM V_MA_ARTICULOS A JOIN G S ON S.Id = A.ID", "UPDATE ... FROM"},
        {"DELETE P FROM V_MA_PRECIOS P JOIN X A ON A.ID = P.ID", "DELETE ... FROM"},
        {";WITH X AS (SELECT 1 AS a) UPDATE T SET b = 1", "WITH ... UPDATE"},
        {"SELECT a INTO T2 FROM T", "INTO"},
        {"SELECT 1 FROM sys.objects WHERE name = 'T'", "sys.objects"},
        {"SELECT a FROM T WITH (FASTFIRSTROW)", "WITH"},
        {"SELECT CONVERT(NVARCHAR, x, 999) FROM T", "999"},
        {"CREATE TABLE T (a xml NULL)", "xml"},
        {"CREATE TABLE T (a int IDENTITY(1,2))", "IDENTITY"},
        {"CREATE PROCEDURE p AS SELECT 1", "PROCEDURE"},
        {"ALTER TABLE T ALTER COLUMN a int", "ALTER"},
        {"ALTER TABLE T ADD CONSTRAINT DF_a DEFAULT 0 FOR a", "ADD CONSTRAINT"},
        {"SELECT 'sin cerrar", "apóstrofos"},
        {"SELECT [a FROM T", "corchetes"},
        {"IF EXISTS (SELECT 1) BEGIN SELECT 1", "BEGIN sin END"},
        {"SELECT a FROM T WHERE b = {d '2024-01-01'}", "{"},
    };
    for (const auto& c : cases) {
        const auto t = translateSqlServerToSqlite(QString::fromUtf8(c.sql));
        EXPECT_FALSE(t.ok) << c.sql;
        // In the first case the unknown VAL is in the third statement, yet the UPDATE and DELETE
        // before it must not be returned either. Otherwise a caller could run half a batch.
        EXPECT_TRUE(t.steps.empty()) << c.sql;
        // Both strings are read as UTF-8 because the messages are in Spanish and some of the
        // expected words have accents.
        EXPECT_TRUE(t.error.contains(QString::fromUtf8(c.named))) << c.sql << " -> " << t.error.toStdString();
    }
}

// Deep input has to come back as an ordinary refusal, since running out of stack would end the
// whole test process. The cases leave the exact limit open: 100 parentheses must pass and 18000
// must not, so the limit can move between them.
TEST(SqlTranslatorLimits, DeepNestingIsRefusedAndLongStatementsTranslate)
{
    // Builds the nested text from its opening and closing pieces. The counts on both sides match,
    // so apart from their depth the statements are well formed.
    auto repeat = [](const char* piece, int times) {
        QString s;
        for (int i = 0; i < times; ++i)
            s += QString::fromLatin1(piece);
        return s;
    };
    struct Case {
        const char* name;
        QString sql;
        bool ok;
    };
    const Case cases[] = {
        {"18000 parentheses", "SELECT " + repeat("(", 18000) + "1" + repeat(")", 18000), false},
        {"4000 nested ISNULL", "SELECT " + repeat("ISNULL(", 4000) + "1" + repeat(", 0)", 4000), false},
        {"11000 nested BEGIN", repeat("BEGIN ", 11000) + "SELECT 1" + repeat(" END", 11000), false},
        {"11000 nested IF", repeat("IF 1 = 1 ", 11000) + "SELECT 1", false},
        {"5500 nested IF BEGIN", repeat("IF 1 = 1 BEGIN ", 5500) + "SELECT 1" + repeat(" END", 5500), false},
        {"100 parentheses", "SELECT " + repeat("(", 100) + "1" + repeat(")", 100), true},
        {"50 nested REPLACE",
         "SELECT " + repeat("REPLACE(", 50) + "DESCRIPCION" + repeat(", 'a', 'b')", 50) + " FROM T", true},
        {"20 nested IF BEGIN", repeat("IF 1 = 1 BEGIN ", 20) + "SELECT 1" + repeat(" END", 20), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = translateSqlServerToSqlite(c.sql);
        EXPECT_EQ(t.ok, c.ok) << t.error.toStdString();
        if (!c.ok) {
            // Checks that the refusal is about nesting and not about some other part of the text,
            // such as an unclosed parenthesis.
            EXPECT_TRUE(t.error.contains(QStringLiteral("anida"))) << t.error.toStdString();
        }
    }

    // 10,000 owner-qualified names in one statement: every prefix goes, nothing else changes.
    QStringList items;
    // Length without depth must be accepted. This many names would also make it noticeable if
    // removing one prefix meant copying or scanning the whole statement again.
    for (int i = 0; i < 10000; ++i)
        items << QStringLiteral("dbo.T%1.C").arg(i);
    const auto names = translateSqlServerToSqlite("SELECT " + items.join(", ") + " FROM dbo.T0");
    ASSERT_TRUE(names.ok) << names.error.toStdString();
    ASSERT_EQ(names.steps.size(), 1u);
    // No prefix may be left anywhere, including the one in the FROM clause. The two checks below
    // pin the start and the end of the list.
    EXPECT_FALSE(names.steps.front().sql.contains(QStringLiteral("dbo")));
    EXPECT_TRUE(names.steps.front().sql.startsWith(QStringLiteral("SELECT T0.C, T1.C,")));
    EXPECT_TRUE(names.steps.front().sql.endsWith(QStringLiteral("T9999.C FROM T0")));
}

TEST(SqlTranslatorRefusal, LiteralsBracketsAndCommentsAreNeverRewritten)
{
    // Each piece holds text that a rule would act on if it were code: a function, TOP, a table
    // hint, an owner prefix, a temporary table and a variable. The comments even contain
    // constructs that would be refused, so reading them as code would make the translation fail.
    const auto t = translateSqlServerToSqlite(
        QStringLiteral("SELECT [ISNULL(x)], 'TOP 1 with(nolock) dbo.T #t GETDATE()' AS [dbo.T] FROM T -- "
                       "DECLARE @x\r\n/* EXEC x */"));
    ASSERT_TRUE(t.ok) << t.error.toStdString();
    // The text between the quotes comes out unchanged. The literal as a whole still gets its
    // collation, which is added behind it, and both comments are gone.
    EXPECT_EQ(describe(t.steps), QStringLiteral("SELECT [ISNULL(x)], 'TOP 1 with(nolock) dbo.T #t GETDATE()' "
                                                "COLLATE SQLSERVER_CI AS [dbo.T] FROM T"));
}

class SqlTranslatorBehaviour : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the tables start empty every time
    // and the order of tests does not matter. If the schema fails, the fatal check skips the test
    // body.
    void SetUp() override { ASSERT_EQ(db.run(QString::fromUtf8(kFixtureSchema)), QStringList()); }
    // For statements that must succeed. The fatal check leaves only this helper, so the calling
    // test goes on and may report further failures that follow from the first.
    void exec(const QString& sqlServer)
    {
        ASSERT_EQ(db.run(sqlServer), QStringList()) << sqlServer.toStdString();
    }
    SqliteDatabase db;
};

TEST_F(SqlTranslatorBehaviour, TrimmedCodeLookupMatchesAsTheServer)
{
    // Both codes fill the four characters of the column exactly, so no padding is added and the
    // leading blanks are part of what is stored.
    exec("INSERT INTO V_TA_UNIDAD (IdUnidad, Descripcion) VALUES ('   1', 'Unidad'), ('  AB', 'Caja')");
    EXPECT_EQ(db.rows("SELECT TOP 1  * FROM V_TA_UNIDAD with(nolock)  WHERE LTRIM(RTRIM(IdUnidad)) ='1'"),
              QStringList{"   1|Unidad"});
    // The stored code is "  AB", so a match needs both the trimming from the query and the
    // comparison without case from the collation.
    EXPECT_EQ(db.rows("SELECT TOP 1 Descripcion FROM V_TA_UNIDAD WHERE LTRIM(RTRIM(IdUnidad)) ='ab'"),
              QStringList{"Caja"});
    // Untrimmed: leading blanks count, trailing blanks and case do not.
    EXPECT_EQ(db.rows("SELECT Descripcion FROM V_TA_UNIDAD WHERE IdUnidad = '  ab   '"), QStringList{"Caja"});
    EXPECT_EQ(db.rows("SELECT Descripcion FROM V_TA_UNIDAD WHERE IdUnidad = 'ab'"), QStringList());
    // UPPER yields CAJA while the list has caja, so a binary comparison finds nothing. SQLite
    // takes the collation of IN from its left side, and a function result has none, so the
    // translator has to add it there.
    EXPECT_EQ(
        db.rows("SELECT Descripcion FROM V_TA_UNIDAD WHERE UPPER(LTRIM(RTRIM(Descripcion))) IN ('caja')"),
        QStringList{"Caja"});
}

TEST_F(SqlTranslatorBehaviour, FamilyListFindsEachParentAndSkipsBlankCodes)
{
    exec("INSERT INTO V_TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('', 'vacía'), ('01', 'A'), ('0101', "
         "'B'), ('02', 'C')");
    // The inner query picks the largest code below the current one, so 02 gets 0101 and not a code
    // that it starts with. For 01 just the blank code is smaller. The inner filter removes that
    // one, which is why NULL is expected and not an empty text.
    EXPECT_EQ(
        db.rows(
            "SELECT     TOP 100 PERCENT IdFamilia, (SELECT     TOP 1 idfamilia FROM dbo.V_TA_FAMILIAS b "
            "WHERE b.IdFamilia < a.IdFamilia AND b.IdFamilia <> '' ORDER BY idfamilia DESC) AS [relative] "
            "FROM dbo.V_TA_FAMILIAS a Where IdFamilia<>'' ORDER BY IdFamilia"),
        (QStringList{"01|NULL", "0101|01", "02|0101"}));
}

TEST_F(SqlTranslatorBehaviour, OneTestGovernsTheWholeBlock)
{
    // The snapshot copy: an article with two list rows gives three rows once, then nothing more.
    exec("CREATE TABLE SNAP (Tipo char(1), IdArticulo char(25), Precio money)");
    exec("INSERT INTO V_MA_ARTICULOS (IDARTICULO, COSTO) VALUES ('A1', 10)");
    exec("INSERT INTO V_MA_PRECIOS (IDLISTA, IDARTICULO, PRECIO) VALUES ('1', 'A1', 12), ('2', 'A1', 13)");
    // The test looks for a1 while the rows hold A1, so it also depends on the comparison without
    // case. The block's first INSERT makes the condition false for any later test of it.
    const QString copy = QStringLiteral("IF NOT EXISTS (SELECT 1 FROM SNAP WHERE IdArticulo = 'a1')\r\n"
                                        "BEGIN\r\n"
                                        "INSERT INTO SNAP (Tipo, IdArticulo, Precio) SELECT 'A', IDARTICULO, "
                                        "COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = 'A1'\r\n"
                                        "INSERT INTO SNAP (Tipo, IdArticulo, Precio) SELECT 'P', IDARTICULO, "
                                        "PRECIO FROM V_MA_PRECIOS WHERE IDARTICULO = 'A1'\r\n"
                                        "END");
    exec(copy);
    // One row comes from the article and two from the price list. Testing the condition again
    // before the second INSERT would find the article's row, skip the prices and leave a count of
    // 1.
    EXPECT_EQ(db.rows("SELECT COUNT(*) FROM SNAP"), QStringList{"3"});
    exec(copy);
    // Now the condition finds rows, so neither INSERT runs and the count stays the same.
    EXPECT_EQ(db.rows("SELECT COUNT(*) FROM SNAP"), QStringList{"3"});
}

TEST_F(SqlTranslatorBehaviour, IfExistsUpdatesElseInserts)
{
    const QString save = QStringLiteral(
        "IF EXISTS(SELECT 1 FROM TA_CONFIGURACION WHERE CLAVE = 'tarea') UPDATE TA_CONFIGURACION SET VALOR = "
        "'segunda' "
        "WHERE CLAVE = 'tarea' ELSE INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('TAREA', 'primera')");
    // Nothing is stored yet, so the ELSE branch inserts the key in upper case.
    exec(save);
    EXPECT_EQ(db.rows("SELECT CLAVE, VALOR FROM TA_CONFIGURACION"), QStringList{"TAREA|primera"});
    exec(save);
    // The lookup for tarea finds TAREA, so the first branch runs. The key keeps its upper case
    // because the UPDATE sets VALOR alone. A lookup that saw case would have gone to the INSERT
    // again.
    EXPECT_EQ(db.rows("SELECT CLAVE, VALOR FROM TA_CONFIGURACION"), QStringList{"TAREA|segunda"});
}

TEST_F(SqlTranslatorBehaviour, PhoneFilterCountsDigitsAsTheServer)
{
    exec("INSERT INTO V_MA_ARTICULOS (IDARTICULO, TELEFONO, DESCRIPCION) VALUES ('1', '12 34 5', 'Uno'), "
         "('2', '11-4444-555A', 'Dos'), ('3', NULL, 'Tres')");
    // LEN ignores the blanks that removing digits leaves at the end; letters exclude the row.
    EXPECT_EQ(db.rows("SELECT IDARTICULO FROM V_MA_ARTICULOS WHERE (LEN(TELEFONO) - "
                      "LEN(REPLACE(REPLACE(REPLACE(TELEFONO, "
                      "'1', ''), '2', ''), '3', ''))) >= 3 AND TELEFONO NOT LIKE '%[a-zA-Z]%'"),
              QStringList{"1" + QString(24, u' ')});
    // NULLIF turns a blank description into NULL, the concatenation passes the NULL on, and ISNULL
    // turns it into an empty text, so no lone dash is added. A NULL phone has no such guard and
    // makes the whole value NULL.
    EXPECT_EQ(
        db.rows("SELECT (TELEFONO + ISNULL(' - ' + NULLIF(LTRIM(RTRIM(DESCRIPCION)), ''), '')) AS X FROM "
                "V_MA_ARTICULOS ORDER BY IDARTICULO"),
        (QStringList{"12 34 5 - Uno", "11-4444-555A - Dos", "NULL"}));
}

TEST_F(SqlTranslatorBehaviour, PolicyPercentFromClassText)
{
    exec("INSERT INTO V_MA_ARTICULOS (IDARTICULO, FCLASE1) VALUES ('1', '<COSTO>%+30'), ('2', NULL)");
    // The plus sign is the ninth character of "<COSTO>%+30", so the text is taken from position 10
    // and gives 30. For the NULL row CHARINDEX and SUBSTRING both give NULL, and ISNULL supplies
    // the 0.
    EXPECT_EQ(
        db.rows("SELECT ISNULL( SUBSTRING(FCLASE1 , CHARINDEX ('+',FCLASE1)+1,10),0) FROM V_MA_ARTICULOS "
                "ORDER BY IDARTICULO"),
        (QStringList{"30", "0"}));
}

TEST_F(SqlTranslatorBehaviour, DayRangeAndStoredDates)
{
    // Three spellings of a date go in: style 126 through CONVERT, ISO with a T, and the compact
    // form. SQLite compares dates stored as text character by character, so they must all be
    // stored in one form for the range below to work.
    exec("INSERT INTO V_MA_ARTICULOS (IDARTICULO, FHALTA) VALUES ('1', CONVERT(datetime, "
         "'2024-03-05T23:59:59', 126)), "
         "('2', '2024-03-06T00:00:00'), ('3', '20240305 08:00:00')");
    // The upper bound is included, so the row at 23:59:59 belongs to the day, while the one at
    // midnight on the 6th does not.
    EXPECT_EQ(db.rows("SELECT IDARTICULO FROM V_MA_ARTICULOS WHERE FHALTA >= '2024-03-05T00:00:00' AND "
                      "FHALTA <= '20240305 23:59:59' ORDER BY IDARTICULO"),
              (QStringList{"1" + QString(24, u' '), "3" + QString(24, u' ')}));
    // Style 103 gives day, month and year, so the row of 6 March reads 06/03/2024. The month is 3,
    // and one day boundary lies between it and the 7th.
    EXPECT_EQ(db.rows("SELECT CONVERT(NVARCHAR, FHALTA, 103), MONTH(FHALTA), DATEDIFF(day, FHALTA, "
                      "'2024-03-07T00:00:00') "
                      "FROM V_MA_ARTICULOS WHERE IDARTICULO = '2'"),
              QStringList{"06/03/2024|3|1"});
    // A row added without a date takes the server's date.
    exec("INSERT INTO V_MA_ARTICULOS (IDARTICULO) VALUES ('4')");
    // A date and time written as "2024-03-05 10:20:30" has 19 characters, so the length shows that
    // the default was evaluated and not stored as its own text.
    EXPECT_EQ(db.rows("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE IDARTICULO = '4' AND LEN(FHALTA) = 19"),
              QStringList{"1"});
}

TEST_F(SqlTranslatorBehaviour, DeclaredLengthsAreEnforcedExceptTrailingBlanks)
{
    // Five characters do not fit char(4). SQLite does not enforce declared lengths, so the error
    // has to come from the CHECK that the translator adds, and it is recognised by the
    // constraint's name.
    const auto errors = db.run("INSERT INTO V_TA_UNIDAD (IdUnidad) VALUES ('12345')");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("CK_LEN_V_TA_UNIDAD_IdUnidad")) << errors.first().toStdString();
    // Ten characters are given, but the check measures the text without its trailing blanks and
    // finds 4.
    exec("INSERT INTO V_TA_UNIDAD (IdUnidad) VALUES ('1234      ')");
    // The length of NULL is NULL, and SQLite fails a CHECK only when it is false, so a nullable
    // column still accepts NULL.
    exec("UPDATE V_TA_UNIDAD SET Descripcion = NULL");
}

TEST_F(SqlTranslatorBehaviour, IdentityFillsAndTheDeclaredKeyStaysUnique)
{
    exec("INSERT INTO V_MA_ARTICULOS (IDARTICULO) VALUES ('A1')");
    exec("INSERT INTO V_MA_ARTICULOS (IDARTICULO) VALUES ('A2')");
    // The numbers come from the identity column although the script leaves it out. In SQLite that
    // column has to be the integer primary key to count up, so the declared key on IDARTICULO must
    // be kept unique by other means.
    EXPECT_EQ(db.rows("SELECT ID FROM V_MA_ARTICULOS ORDER BY ID"), (QStringList{"1", "2"}));
    // Each insert is followed by an UPDATE from the trigger that pads the code. An UPDATE does not
    // change last_insert_rowid(), so the value is still that of the second row.
    EXPECT_EQ(db.rows("SELECT SCOPE_IDENTITY()"), QStringList{"2"});
    // Case and trailing blanks do not make a different key, so "a1 " collides with A1 and one
    // error is expected.
    EXPECT_EQ(db.run("INSERT INTO V_MA_ARTICULOS (IDARTICULO) VALUES ('a1 ')").size(), 1);
}

TEST_F(SqlTranslatorBehaviour, TempPickListCanBeResetAndFilled)
{
    const QString reset =
        QStringLiteral("IF OBJECT_ID('tempdb..#tTemp') IS NOT NULL\r\nBEGIN \r\nDROP TABLE #tTemp \r\nEnd");
    const QString create = QStringLiteral(
        "CREATE TABLE #tTemp ([Descripcion] [nvarchar] (100) COLLATE Latin1_General_CI_AI NOT NULL)");
    // In the first round there is no table and the drop is skipped. In the second the table
    // exists, so the CREATE would fail if OBJECT_ID did not find temporary tables.
    for (int round = 0; round < 2; ++round) {
        exec(reset);
        exec(create);
        // The table was created as #tTemp and is filled as #TTEMP. SQLite compares table names
        // without case, so the quoted temporary name still finds it.
        exec("INSERT INTO #TTEMP (DESCRIPCION) VALUES ('Código')");
        exec("INSERT INTO #TTEMP (DESCRIPCION) VALUES ('Descripción')");
    }
    // LIKE cannot see the column's accent-insensitive collation: the search keeps accents.
    EXPECT_EQ(db.rows("select * from #TTEMP where DESCRIPCION like '%CÓD%'"),
              QStringList{QString::fromUtf8("Código")});
    EXPECT_EQ(db.rows("select COUNT(*) from #TTEMP where DESCRIPCION like '%cod%'"), QStringList{"0"});
    // The stored word differs from the one searched for only in its capital letter, so equality
    // finds it with the accents as they are.
    EXPECT_EQ(db.rows("select COUNT(*) from #TTEMP where DESCRIPCION = 'descripción'"), QStringList{"1"});
}

TEST_F(SqlTranslatorBehaviour, GroupByExpressionGroupsWithoutCase)
{
    exec("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('1', 'Caja '), ('2', ' caja'), ('3', "
         "'CAJA'), ('4', 'Bolsa')");
    // Three descriptions are the same word once blanks and case are set aside, and Bolsa stands
    // alone. Grouping by the exact text would give groups of one, and the largest count would be
    // 1.
    EXPECT_EQ(db.rows("SELECT TOP 1 COUNT(*) FROM V_MA_ARTICULOS GROUP BY LTRIM(RTRIM(DESCRIPCION)) ORDER BY "
                      "COUNT(*) DESC"),
              QStringList{"3"});
}

TEST(SqlTranslatorContext, PlusBetweenTextColumnsBecomesConcatenation)
{
    ado::TranslatorContext context;
    // Answers whether a column holds text: every column of CLIENTES does except Saldo. An empty
    // optional means that the table is unknown, which is different from saying that the column is
    // not text.
    context.isTextColumn = [](const QString& table, const QString& column) -> std::optional<bool> {
        if (table.compare("CLIENTES", Qt::CaseInsensitive) != 0)
            return std::nullopt;
        return column.compare("Saldo", Qt::CaseInsensitive) != 0;
    };
    // The query calls the table c and the callback knows just CLIENTES, so the alias has to be
    // resolved first. Sucursal has no prefix and is found through the single table in the FROM
    // clause. Saldo is not text, so its plus sign remains an addition.
    const auto t = translateSqlServerToSqlite(
        QStringLiteral("SELECT c.Cliente + c.Codigo + Sucursal AS Id, Saldo + 1 FROM CLIENTES c"), context);
    ASSERT_TRUE(t.ok) << t.error.toStdString();
    EXPECT_EQ(describe(t.steps),
              QStringLiteral("SELECT c.Cliente || c.Codigo || Sucursal AS Id, Saldo + 1 FROM CLIENTES c"));
    // Without knowing the columns, "+" stays as written.
    EXPECT_EQ(describe(translateSqlServerToSqlite(QStringLiteral("SELECT a + b FROM T")).steps),
              QStringLiteral("SELECT a + b FROM T"));
}

TEST(SqlTranslatorFamilySchema, SchemaAndDemoDataBuildOnSqlite)
{
    SqliteDatabase db;
    // Runs on the plain connection used by this file's own helper, so a fault in the schema script
    // shows up here apart from the goldens that are built on it.
    EXPECT_EQ(db.run(corvina::familySchemaScript()), QStringList());
    // Needs the tables from the line above, on the same connection. The empty list also says that
    // the demo rows satisfy the length checks and unique keys that the translator adds.
    EXPECT_EQ(db.run(corvina::demoDataScript()), QStringList());
}

} // namespace

// The family schema builds the embedded database, with the declared types and lengths
// the data layer reports back; the demo database and demo files are usable.
#include "platform/schema/FamilySchema.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <set>

using corvina::test::TestDatabase;

namespace {

struct ScriptObjects {
    std::map<QString, QStringList> tables; // table -> its columns, as the script declares them
    QStringList views;
};

// Reads table and column names out of the script (one column per line, as it is written).
ScriptObjects objectsOfScript(const QString& script)
{
    ScriptObjects objects;
    static const QRegularExpression createTable(QStringLiteral("^CREATE TABLE (\\w+) \\($"));
    static const QRegularExpression createView(QStringLiteral("^CREATE VIEW (\\w+) AS$"));
    static const QRegularExpression column(QStringLiteral("^\\s+(\\[[^\\]]+\\]|\\w+) "));
    QString current;
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        if (auto m = createTable.match(line); m.hasMatch()) {
            current = m.captured(1);
            objects.tables[current];
        } else if (auto v = createView.match(line); v.hasMatch()) {
            objects.views << v.captured(1);
        } else if (line.startsWith(QLatin1Char(')'))) {
            current.clear();
        } else if (!current.isEmpty()) {
            if (auto c = column.match(line); c.hasMatch() && c.captured(1) != QLatin1String("CONSTRAINT")) {
                QString name = c.captured(1);
                name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
                objects.tables[current] << name;
            }
        }
    }
    return objects;
}

std::set<QString> upperNames(const QStringList& names)
{
    std::set<QString> result;
    for (const QString& n : names)
        result.insert(n.toUpper());
    return result;
}

const ado::ColumnInfo* findColumn(const std::vector<ado::ColumnInfo>& columns, const QString& name)
{
    for (const auto& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QString singleText(ado::Connection& c, const QString& sql)
{
    auto rs = c.execute(sql);
    EXPECT_TRUE(c.errors().empty()) << c.errors().descriptions().toStdString();
    if (!rs || !rs->isOpen() || rs->eof())
        return QStringLiteral("<no row>");
    return rs->value(0).toString();
}

} // namespace

TEST(FamilySchema, BuildsEveryTableWithItsColumnsAndEveryView)
{
    const ScriptObjects expected = objectsOfScript(corvina::familySchemaScript());
    ASSERT_GT(expected.tables.size(), 40u);
    ASSERT_GE(expected.views.size(), 13);

    TestDatabase db;
    ado::Connection& c = db.connection();
    std::map<QString, QString> typeOf; // upper-case name -> "TABLE"/"VIEW"
    for (const auto& t : c.schemaTables())
        typeOf[t.name.toUpper()] = t.type;

    for (const auto& [table, columns] : expected.tables) {
        SCOPED_TRACE(table.toStdString());
        ASSERT_EQ(typeOf[table.toUpper()], QStringLiteral("TABLE"));
        std::set<QString> actual;
        for (const auto& col : c.schemaColumns(table))
            actual.insert(col.name.toUpper());
        EXPECT_EQ(actual, upperNames(columns));
    }
    // Every view exists and can be read (a view naming a missing column fails only when read).
    for (const QString& view : expected.views) {
        SCOPED_TRACE(view.toStdString());
        EXPECT_EQ(typeOf[view.toUpper()], QStringLiteral("VIEW"));
        c.errors().clear();
        c.execute(QStringLiteral("SELECT * FROM ") + view);
        EXPECT_TRUE(c.errors().empty()) << c.errors().descriptions().toStdString();
    }
}

TEST(FamilySchema, ColumnsReportTheDeclaredAdoTypesAndSizes)
{
    struct Case {
        const char* table;
        const char* column;
        ado::DataType type;
        long size; // -1: not checked
    };
    const Case cases[] = {
        {"V_MA_ARTICULOS", "IDARTICULO", ado::adChar, 25},
        {"V_MA_PRECIOS", "IDLISTA", ado::adChar, 4},
        {"V_MA_ARTICULOS", "COSTO", ado::adCurrency, 8},
        {"V_TA_TREVALO", "Proveedor", ado::adVarChar, 50},
        {"V_TA_TREVALO", "SoloAlta", ado::adSmallInt, -1},
        {"TA_CONFIGURACION", "VALOR", ado::adLongVarChar, -1},
        {"V_MA_ARTICULOS", "TasaIVA", ado::adDouble, -1},
        {"V_MA_ARTICULOS", "Suspendido", ado::adBoolean, -1},
        {"V_MA_ARTICULOS", "FHULTIMOCOSTO", ado::adDBTimeStamp, -1},
        {"V_MA_ARTICULOS", "PesoUnitario", ado::adNumeric, -1},
        {"V_MA_ARTICULOS", "PUNTOPEDIDO", ado::adInteger, -1},
    };
    TestDatabase db;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.table) + "." + k.column);
        const auto columns = db.connection().schemaColumns(QString::fromLatin1(k.table));
        const ado::ColumnInfo* info = findColumn(columns, QString::fromLatin1(k.column));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->type, k.type);
        if (k.size >= 0) {
            EXPECT_EQ(info->definedSize, k.size);
        }
    }
}

TEST(FamilySchema, IdentityColumnsFillAndPricingColumnsHaveDefaults)
{
    TestDatabase db;
    db.exec(QStringLiteral("INSERT INTO AUX_ERR (Proceso, Descripcion) VALUES ('prueba', 'uno')"));
    db.exec(QStringLiteral("INSERT INTO AUX_ERR (Proceso, Descripcion) VALUES ('prueba', 'dos')"));
    EXPECT_EQ(db.count(QStringLiteral("AUX_ERR"), QStringLiteral("ID IS NULL")), 0);
    EXPECT_EQ(singleText(db.connection(), QStringLiteral("SELECT MAX(ID) - MIN(ID) FROM AUX_ERR")),
              QStringLiteral("1"));

    // An article inserted with its code only: pricing reads these columns and fails on Null.
    db.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO) VALUES ('                        7')"));
    EXPECT_EQ(db.count(QStringLiteral("V_MA_ARTICULOS"),
                       QStringLiteral(
                           "TasaIVA = 0 AND Impuestos = 0 AND Exento = 0 AND COSTO = 0 "
                           "AND PRECIO8 = 0 AND DESDETRIGGER = 0 AND Moneda = '   1' AND ID IS NOT NULL")),
              1);
}

TEST(FamilySchema, OverLongTextGivesTruncationError)
{
    TestDatabase db;
    ado::Connection& c = db.connection();
    c.errors().clear();
    c.execute(QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor) VALUES ('%1')")
                  .arg(QString(51, QLatin1Char('x'))));
    ASSERT_FALSE(c.errors().empty());
    EXPECT_EQ(c.errors().first().nativeError, 8152);
    c.errors().clear();

    // Exactly the declared length is accepted; so are trailing blanks past it, as on the server.
    db.exec(QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor) VALUES ('%1')")
                .arg(QString(50, QLatin1Char('y'))));
    db.exec(QStringLiteral("INSERT INTO v_ta_Unidad (IdUnidad, DESCRIPCION) VALUES ('  99  ', 'X')"));
    EXPECT_EQ(db.count(QStringLiteral("V_TA_TREVALO")), 1);
}

TEST(FamilySchema, TextColumnsCompareWithoutCaseAndTrailingBlanks)
{
    TestDatabase db(true);
    EXPECT_EQ(db.count(QStringLiteral("ta_configuracion"), QStringLiteral("CLAVE = 'top_default  '")), 1);
    EXPECT_EQ(db.count(QStringLiteral("V_MA_ARTICULOS"),
                       QStringLiteral("DESCRIPCION = 'martillo carpintero 500 g'")),
              1);
    // Leading blanks count: right-aligned codes are distinct from their trimmed text.
    EXPECT_EQ(db.count(QStringLiteral("v_ta_Unidad"), QStringLiteral("IdUnidad = '1'")), 0);
    EXPECT_EQ(db.count(QStringLiteral("v_ta_Unidad"), QStringLiteral("IdUnidad = '   1'")), 1);
}

TEST(FamilySchema, RestrictedViewsHideReservedRows)
{
    struct Case {
        const char* view;
        const char* table;
        const char* insertReserved;
    };
    const Case cases[] = {
        {"SS_MA_CUENTAS", "MA_CUENTAS",
         "INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION) VALUES ('9', '*Reservada')"},
        {"SS_V_TA_DEPOSITO", "V_TA_DEPOSITO",
         "INSERT INTO V_TA_DEPOSITO (IdDeposito, Descripcion) VALUES ('   9', '*R')"},
        {"SS_MV_ASIENTOS", "MV_ASIENTOS",
         "INSERT INTO MV_ASIENTOS (PERIODO, [NUMERO ASIENTO], SECUENCIA, Detalle) VALUES (1, 1, 1, '*R')"},
        {"SS_V_TA_FAMILIAS", "V_TA_FAMILIAS",
         "INSERT INTO V_TA_FAMILIAS (idfamilia, descripcion) VALUES ('99', '*R')"},
        {"SS_V_TA_CAJAS", "V_TA_CAJAS",
         "INSERT INTO V_TA_CAJAS (IdCajas, Descripcion) VALUES ('   9', '*R')"},
        {"SS_AC_CUENTASDIARIO", "AC_CUENTASDIARIO",
         "INSERT INTO AC_CUENTASDIARIO (CUENTA, FECHA, DESCRIPCION) VALUES ('1', '2024-01-01T00:00:00', "
         "'*R')"},
        {"SS_AC_CUENTAS_DIARIO_CCOSTO", "AC_CUENTASDIARIO_CCOSTO",
         "INSERT INTO AC_CUENTASDIARIO_CCOSTO (CUENTA, CCOSTO, FECHA, DESCRIPCION) VALUES ('1', '   1', "
         "'2024-01-01T00:00:00', '*R')"},
    };
    TestDatabase db(true);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.view);
        const long before = db.count(QString::fromLatin1(k.view));
        db.exec(QString::fromLatin1(k.insertReserved));
        EXPECT_EQ(db.count(QString::fromLatin1(k.view)), before);
        EXPECT_EQ(db.count(QString::fromLatin1(k.table)), db.count(QString::fromLatin1(k.view)) + 1);
    }
}

TEST(FamilySchema, DemoDatabaseHasItsRowsAndItsListReadsTheDemoFile)
{
    TestDatabase db(true);
    EXPECT_EQ(db.count(QStringLiteral("V_MA_ARTICULOS")), 5);
    EXPECT_EQ(db.count(QStringLiteral("VT_PROVEEDORES")), 2);
    EXPECT_EQ(db.count(QStringLiteral("V_MA_PRECIOS"), QStringLiteral("TIPOLISTA = 'C'")), 5);
    EXPECT_EQ(db.count(QStringLiteral("v_ta_Unidad"), QStringLiteral("IdUnidad = '   1'")), 1);
    EXPECT_EQ(db.count(QStringLiteral("TA_CONFIGURACION"),
                       QStringLiteral("CLAVE = 'Top_Default' AND VALOR = '1000'")),
              1);
    EXPECT_EQ(db.count(QStringLiteral("V_TA_INTERFACES_ASIGNACIONCAMPOS"),
                       QStringLiteral("INTERFACE = '@Proveedor Demo'")),
              7);

    // The demo user carries no usable password.
    ado::Connection& c = db.connection();
    EXPECT_EQ(singleText(c, QStringLiteral("SELECT Password FROM TA_USUARIOS")), QStringLiteral("!"));

    const QString source =
        singleText(c, QStringLiteral("SELECT Tabla FROM V_TA_TREVALO WHERE Proveedor = 'Proveedor Demo'"));
    EXPECT_EQ(QFileInfo(source).absolutePath(), QFileInfo(db.folder()).absoluteFilePath());
    QFile csv(source);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readLine().trimmed(), QByteArray("CODIGO;DESCRIPCION;PRECIO;CODBARRA;UNIDAD"));
    const QString odbc = singleText(c, QStringLiteral("SELECT odbc FROM V_TA_TREVALO"));
    EXPECT_TRUE(odbc.contains(QStringLiteral("Data Source=\"") + db.folder() + QLatin1Char('"')))
        << odbc.toStdString();
}

TEST(FamilySchema, CreateFamilyDatabaseQuotesTheFolderAndRefusesExistingFiles)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // A folder name with an apostrophe and a semicolon must neither break the demo
    // script's literals nor the connection string.
    const QString folder = tmp.filePath(QStringLiteral("d'Alba;uno"));
    const QString path = folder + QStringLiteral("/familia.db");
    QString error;
    ASSERT_TRUE(corvina::createFamilyDatabase(path, true, &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());

    {
        ado::Connection c;
        ASSERT_TRUE(c.open(QStringLiteral("Provider=SQLite;Data Source=") + ado::quoteOdbcValue(path)))
            << c.errors().descriptions().toStdString();
        EXPECT_EQ(singleText(c, QStringLiteral("SELECT Tabla FROM V_TA_TREVALO")),
                  folder + QStringLiteral("/lista_demo.csv"));
        c.close();
    }

    const qint64 size = QFileInfo(path).size();
    EXPECT_FALSE(corvina::createFamilyDatabase(path, false, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Ya existe"))) << error.toStdString();
    EXPECT_EQ(QFileInfo(path).size(), size);

    // A folder that cannot be made (a file is in the way): a message, and no database file.
    QFile blocker(tmp.filePath(QStringLiteral("archivo")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    error.clear();
    EXPECT_FALSE(
        corvina::createFamilyDatabase(tmp.filePath(QStringLiteral("archivo/familia.db")), false, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(FamilySchema, InstallDemoFilesCopiesWritableFilesAndKeepsExistingOnes)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("demo/listas"));
    QDir().mkpath(folder);
    QFile existing(folder + QStringLiteral("/lista_demo.csv"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("propio\n");
    existing.close();

    QString error;
    ASSERT_TRUE(corvina::installDemoFiles(folder, &error)) << error.toStdString();
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("propio\n"));

    QFile xlsx(folder + QStringLiteral("/lista_demo.xlsx"));
    ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xlsx.readAll().startsWith("PK"));
    EXPECT_TRUE(QFileInfo(xlsx.fileName()).isWritable());
}

TEST(FamilySchema, TablesOfTheFamilysOtherProgramsTakeTheStatementsThatReachThem)
{
    // The statements lookups, quick adds and document totalling send, with every column they
    // read named.
    const char* const statements[] = {
        "SELECT  Nombre, Domicilio, Cliente + Codigo + Sucursal AS Id From ma_destinatarios WHERE Nombre "
        "LIKE '%a%'  ",
        "INSERT INTO ma_destinatarios (Cliente, Codigo, Sucursal, Nombre) VALUES ('   1', 'D1', '1', 'Ana')",
        "INSERT INTO MA_MODELOS (TIPO_REG, NOMBRE, SECUENCIA) VALUES ('M', 'Modelo', 1)",
        "select top 100 NOMBRE from MA_MODELOS where NOMBRE like '%od%'  GROUP BY NOMBRE ",
        "SELECT DISTINCT IDCOMPROBANTE AS CODIGO, (TELEFONO + ISNULL(' - ' + NULLIF(LTRIM(RTRIM(NOMBRE)), "
        "''), "
        "'')) AS TELEFONO FROM V_MV_CPTE WHERE CUENTA = 'C1' AND TC = 'FC'",
        "INSERT INTO V_TA_Cpra_Vta(IDCOND_CPRA_VTA,DESCRIPCION,CantidadDias,HabilitadoPara,DtoMaximo) VALUES "
        "('   9','Contado',1,'VC',100)",
        "SELECT top 1 * FROM V_TA_Input_Ventas order by idMotivoVta asc",
        "INSERT INTO [dbo].[V_TA_Input_Ventas] ([IdMotivoVta],[CondIva],[Repuestos],[DFI_IVARI],"
        "[COSTO_MERCADERIA],[V_DFI_IMPITC]) VALUES ('   9','   1','1','2','3','4')",
        "SELECT top 1 * FROM V_TA_Input_compras order by idMotivoCpra asc",
        "INSERT INTO V_TA_Input_Compras ([IdMotivoCpra],[CondIva],[CFI_IVARI],[C_CFI_IMPITC],[CFI_IVARI1],"
        "[CFI_IVARI2]) VALUES ('   9','   1','1','2','3','4')",
        "INSERT INTO V_MA_MANTENIMIENTOS(CODIGO,DESCRIPCION, CUENTA) VALUES ('                        "
        "1','Service',"
        "'C1')",
        "select top 1 cuenta, tc, sucursal, numero, letra, LIVA_TOTAL, liva_impnetograv, LIVA_ImpNetoNGrav, "
        "Liva_AlicIva, Liva_AlicIva2, Liva_AlicIva3, Liva_ImpIva, Liva_ImpIva2, Liva_ImpIva3, "
        "Liva_AlicIvaRec, "
        "Liva_ImpIvaRec, Liva_Exento, Liva_Ret_IBtos, Liva_Ret_Perc from libroivacompras where cuenta = 'C1' "
        "and "
        "tc = 'FC' and sucursal = '1' and numero = '1' and letra = 'A'",
        "SELECT IDPROVEEDOR, IDCOND_CPRA_VTA, PorDto1, PorDto2, PorDto3, PorDto4, PorDto5 FROM "
        "C_PROVEEDORES_CCOMPRA  with(nolock)  WHERE IDPROVEEDOR = 'C1' AND IDCOND_CPRA_VTA = '   1'",
        "SELECT CUENTA, Denominacion, Recargo FROM TA_MONEDAS_BILLETE WHERE CUENTA = 'C1' ORDER BY "
        "DENOMINACION ",
        "Select IdPercepcion, DESCRIPCION, Percepcion, CIVA_Excluir3, MinimoNoImponible from V_Ta_Percepcion "
        " "
        "with(nolock)  where IdPercepcion = '   1'",
    };
    TestDatabase db;
    ado::Connection& c = db.connection();
    for (const char* sql : statements) {
        c.errors().clear();
        c.execute(QString::fromLatin1(sql));
        EXPECT_TRUE(c.errors().empty()) << sql << ": " << c.errors().descriptions().toStdString();
    }
    // Codes keep the widths the programs lay them out in.
    c.errors().clear();
    c.execute(QStringLiteral("INSERT INTO V_Ta_Percepcion (IdPercepcion) VALUES ('12345')"));
    ASSERT_FALSE(c.errors().empty());
    EXPECT_EQ(c.errors().first().nativeError, 8152);
}

namespace {

// The steps of SQLite's plan of a statement, one line each.
QString planOf(ado::Connection& c, const QString& sqliteText)
{
    const ado::BatchResult plan = c.executeNative(QStringLiteral("EXPLAIN QUERY PLAN ") + sqliteText);
    QStringList steps;
    if (plan.rows)
        for (const std::vector<ado::Value>& row : plan.rows->rows)
            steps << row.back().toString();
    return steps.join(QLatin1Char('\n'));
}

long indexCount(ado::Connection& c, const QString& name)
{
    const ado::BatchResult r = c.executeNative(
        QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?"),
        {ado::Value(name)});
    return r.rows && !r.rows->rows.empty() ? static_cast<long>(r.rows->rows.front().front().toInt64()) : -1;
}

} // namespace

// A database made by an earlier version lacks the indexes the run's statements seek by: it gets
// them once, on the tables it has (the snapshot's when the table is there), and then nothing more;
// the look-ups by a trimmed barcode, by a supplier's code alone, by a purchase list's supplier code
// and the highest article number seek through them. A database that cannot be written keeps
// working without them, its errors list untouched.
TEST(FamilySchema, AnEarlierDatabaseGetsTheEmbeddedIndexesOnceAndTheirStatementsSeek)
{
    TestDatabase db;
    ado::Connection& c = db.connection();
    const QStringList indexes{
        QStringLiteral("IX_V_MA_ARTICULOS_CODIGOPROV"),    QStringLiteral("IX_V_MA_ARTICULOS_BARRA"),
        QStringLiteral("IX_V_MA_PRECIOS_LISTA_PROVEEDOR"), QStringLiteral("IX_V_MA_ARTICULOS_NUMERO"),
        QStringLiteral("IX_V_AV_AzeciosProvHis_NUMERO"),   QStringLiteral("IX_V_AV_AzeciosHis_NUMERO")};
    for (const QString& index : indexes) {
        ASSERT_EQ(indexCount(c, index), 1) << index.toStdString();
        c.executeNative(QStringLiteral("DROP INDEX ") + index);
    }
    c.executeNative(
        QStringLiteral("CREATE TABLE V_AV_AzeciosSnapshot (Id INTEGER PRIMARY KEY, IdArticulo TEXT)"));
    c.errors().clear();
    ASSERT_TRUE(corvina::ensureEmbeddedIndexes(c));
    EXPECT_TRUE(c.errors().empty());
    for (const QString& index : indexes)
        EXPECT_EQ(indexCount(c, index), 1) << index.toStdString();
    EXPECT_EQ(indexCount(c, QStringLiteral("IX_V_AV_AzeciosSnapshot_NUMERO")), 1);
    const ado::BatchResult before =
        c.executeNative(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'"));
    ASSERT_TRUE(corvina::ensureEmbeddedIndexes(c));
    EXPECT_EQ(c.executeNative(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'"))
                  .rows->rows.front()
                  .front()
                  .toInt64(),
              before.rows->rows.front().front().toInt64());

    const struct {
        const char* sql;
        const char* index;
    } seeks[] = {
        {"SELECT * FROM V_MA_ARTICULOS WHERE ltrim(rtrim(CODIGOBARRA)) COLLATE SQLSERVER_CI IN (?)",
         "IX_V_MA_ARTICULOS_BARRA"},
        {"SELECT * FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR IN (?, ?)", "IX_V_MA_ARTICULOS_CODIGOPROV"},
        {"SELECT IDARTICULO FROM V_MA_PRECIOS WHERE TIPOLISTA = 'C' COLLATE SQLSERVER_CI AND IDLISTA IN (?, "
         "?) "
         "AND idarticuloproveedor IN (?, ?)",
         "IX_V_MA_PRECIOS_LISTA_PROVEEDOR"},
    };
    for (const auto& s : seeks) {
        const QString plan = planOf(c, QString::fromLatin1(s.sql));
        EXPECT_TRUE(plan.contains(QLatin1String(s.index)) && !plan.contains(QLatin1String("SCAN")))
            << s.sql << "\n"
            << plan.toStdString();
    }
    for (const auto& [table, column] :
         {std::pair{"V_MA_ARTICULOS", "IDARTICULO"}, std::pair{"V_AV_AzeciosProvHis", "IdArticulo"},
          std::pair{"V_AV_AzeciosHis", "IDARTICULO"}, std::pair{"V_AV_AzeciosSnapshot", "IdArticulo"}}) {
        const QString plan =
            planOf(c, QStringLiteral("SELECT MAX(%1) FROM %2")
                          .arg(corvina::embeddedArticleNumber(QLatin1String(column)), QLatin1String(table)));
        EXPECT_TRUE(plan.startsWith(QLatin1String("SEARCH ")) && plan.contains(QLatin1String("_NUMERO")))
            << table << "\n"
            << plan.toStdString();
    }

    c.executeNative(QStringLiteral("DROP INDEX IX_V_MA_ARTICULOS_BARRA"));
    ado::Connection readOnly;
    ASSERT_TRUE(readOnly.open(db.connectionString() + QStringLiteral(";Mode=Read")));
    readOnly.errors().add(ado::Error{1, QStringLiteral("01000"), 7, QStringLiteral("anterior"), QString()});
    EXPECT_FALSE(corvina::ensureEmbeddedIndexes(readOnly));
    ASSERT_EQ(readOnly.errors().count(), 1);
    EXPECT_EQ(readOnly.errors().first().description, QStringLiteral("anterior"));
}

namespace {

// The record of changes' notes, "<kind> <code>" in their order (the code without trailing blanks,
// which the fix-ups of a char column may add and no comparison counts).
QStringList notesOf(const TestDatabase& db)
{
    ado::Connection c;
    EXPECT_TRUE(c.open(db.connectionString()));
    const ado::BatchResult r =
        c.executeNative(QStringLiteral("SELECT Clase, rtrim(IdArticulo) FROM %1 ORDER BY Orden")
                            .arg(QLatin1String(corvina::kChangeRecordTable)));
    QStringList notes;
    if (r.rows)
        for (const std::vector<ado::Value>& row : r.rows->rows)
            notes << row.at(0).toString() + QLatin1Char(' ') + row.at(1).toString();
    return notes;
}

long long firstValue(ado::Connection& c, const QString& sqliteText)
{
    const ado::BatchResult r = c.executeNative(sqliteText);
    return r.rows && !r.rows->rows.empty() ? static_cast<long long>(r.rows->rows.front().front().toInt64())
                                           : -1;
}

} // namespace

// The record of changes: an earlier database gets it once. Whoever writes (here a connection of its
// own), it notes each article code inserted or given by a change of code, and each code that got a
// sale row by an insert (whatever its ID) or by an update of the row's article or list type; a
// change of case or trailing blanks, updates of other columns, other lists' rows and deletions are
// no notes. It keeps its latest notes and lets the oldest go, its order numbers going on.
TEST(FamilySchema, TheChangeRecordNotesTheCodesAnyWriterGivesArticlesOrSaleRowsAndKeepsItsSize)
{
    TestDatabase db;
    ado::Connection& c = db.connection();
    const QString table = QLatin1String(corvina::kChangeRecordTable);
    const QString parts = QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = '%1' OR name LIKE "
                                         "'TR\\_CAMBIOS\\_%' ESCAPE '\\'")
                              .arg(table);
    // The notes' five triggers and the versions' six, beside the notes' table.
    ASSERT_EQ(firstValue(c, parts), 12);
    c.executeNative(QStringLiteral("DROP TABLE %1").arg(table));
    c.executeNative(QStringLiteral("DROP TRIGGER TR_CAMBIOS_VENTA_ALTA"));
    ASSERT_EQ(firstValue(c, parts), 9) << "the table's own trigger goes with it";
    c.errors().clear();
    ASSERT_TRUE(corvina::ensureChangeRecord(c));
    EXPECT_TRUE(c.errors().empty());
    EXPECT_EQ(firstValue(c, parts), 12);
    const long long objects = firstValue(c, QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
    ASSERT_TRUE(corvina::ensureChangeRecord(c));
    EXPECT_EQ(firstValue(c, QStringLiteral("SELECT COUNT(*) FROM sqlite_master")), objects);

    for (const char* sql : {
             "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('N1', 'Uno'), ('N2', 'Dos')",
             "UPDATE V_MA_ARTICULOS SET COSTO = 5, DESCRIPCION = 'Otro'",
             "UPDATE V_MA_ARTICULOS SET IDARTICULO = 'N1|M|40|ROJO' WHERE IDARTICULO = 'N1'",
             "UPDATE V_MA_ARTICULOS SET IDARTICULO = 'n1|m|40|rojo ' WHERE IDARTICULO = 'N1|M|40|ROJO'",
             "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO) VALUES ('   7', 'C', 'N2')",
             "INSERT INTO V_MA_PRECIOS (ID, IDLISTA, TIPOLISTA, IDARTICULO) VALUES (0, '   1', 'V', 'N2')",
             "UPDATE V_MA_PRECIOS SET COSTO = 9, PRECIO1 = 10",
             "UPDATE V_MA_PRECIOS SET IDARTICULO = '    N3' WHERE TIPOLISTA = 'V'",
             "UPDATE V_MA_PRECIOS SET IDARTICULO = 'N4' WHERE TIPOLISTA = 'C'",
             "UPDATE V_MA_PRECIOS SET TIPOLISTA = 'v' WHERE TIPOLISTA = 'C'",
             "DELETE FROM V_MA_PRECIOS",
             "DELETE FROM V_MA_ARTICULOS",
         })
        db.execNative(QString::fromLatin1(sql));
    EXPECT_EQ(notesOf(db),
              (QStringList{QStringLiteral("A N1"), QStringLiteral("A N2"), QStringLiteral("A N1|M|40|ROJO"),
                           QStringLiteral("V N2"), QStringLiteral("V     N3"), QStringLiteral("V N4")}));

    // Past the size it keeps, every thousandth note lets the oldest go.
    const long long kept = corvina::kChangeRecordKept;
    db.execNative(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO %2 (Clase, IdArticulo) SELECT 'A', i FROM n")
            .arg(kept + 1500)
            .arg(table));
    const long long last = 6 + kept + 1500;
    const long long pruned = last / 1000 * 1000 - kept;
    EXPECT_EQ(firstValue(c, QStringLiteral("SELECT MAX(Orden) FROM %1").arg(table)), last);
    EXPECT_EQ(firstValue(c, QStringLiteral("SELECT MIN(Orden) FROM %1").arg(table)), pruned + 1);
    EXPECT_EQ(firstValue(c, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), last - pruned);

    ado::Connection readOnly;
    ASSERT_TRUE(readOnly.open(db.connectionString() + QStringLiteral(";Mode=Read")));
    c.executeNative(QStringLiteral("DROP TRIGGER TR_CAMBIOS_LIMITE"));
    EXPECT_FALSE(corvina::ensureChangeRecord(readOnly));
}

// The rows' versions: whoever writes an article, a price-list row or a draft price (here a
// connection of its own, as the sqlite3 shell is) gives it the counter's number, by an insert or by
// any update, one that leaves every value as it was too; a deletion leaves the number as it was. An
// earlier database gets the versions once, and one without drafts gets them on the other tables.
TEST(FamilySchema, EveryWriteOfAnyWriterGivesTheRowTheCountersVersion)
{
    TestDatabase db;
    ado::Connection& c = db.connection();
    const QString versiones = QLatin1String(corvina::kVersionTable);
    const QString contador = QLatin1String(corvina::kVersionCounterTable);
    ASSERT_EQ(firstValue(c, QStringLiteral("SELECT Ultima FROM %1").arg(contador)), 1);
    EXPECT_EQ(firstValue(c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Desde LIKE '2%'").arg(contador)),
              1);
    const auto version = [&](const char* tabla, int clase, const char* donde) {
        return firstValue(c, QStringLiteral("SELECT IFNULL((SELECT V.Version FROM %1 T JOIN %2 V ON V.Fila = "
                                            "T.ID * 4 + %3 WHERE %4), 0)")
                                 .arg(QLatin1String(tabla), versiones)
                                 .arg(clase)
                                 .arg(QLatin1String(donde)));
    };
    db.execNative(QStringLiteral("UPDATE %1 SET Ultima = 7").arg(contador));
    for (const char* sql : {
             "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO) VALUES ('A1', 'Uno', 10), ('A2', "
             "'Dos', 5)",
             "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, COSTO) VALUES ('   7', 'C', 'A1', "
             "10)",
             "INSERT INTO V_MA_PRECIOS_BORRADOR (IDARTICULO, TIPOLISTA, idLista, costo) VALUES ('A1', 'V', ' "
             "  1', 3)",
         })
        db.execNative(QString::fromLatin1(sql));
    EXPECT_EQ(version("V_MA_ARTICULOS", 1, "T.IDARTICULO = 'A1'"), 7);
    EXPECT_EQ(version("V_MA_PRECIOS", 2, "T.IDARTICULO = 'A1'"), 7);
    EXPECT_EQ(version("V_MA_PRECIOS_BORRADOR", 3, "T.IDARTICULO = 'A1'"), 7);

    db.execNative(QStringLiteral("UPDATE %1 SET Ultima = 9").arg(contador));
    for (const char* sql : {
             "UPDATE V_MA_ARTICULOS SET COSTO = COSTO WHERE IDARTICULO = 'A1'",
             "UPDATE V_MA_PRECIOS SET PRECIO1 = 4",
             "UPDATE V_MA_PRECIOS_BORRADOR SET Nombre = 'Otro'",
             "DELETE FROM V_MA_ARTICULOS WHERE IDARTICULO = 'A2'",
         })
        db.execNative(QString::fromLatin1(sql));
    EXPECT_EQ(version("V_MA_ARTICULOS", 1, "T.IDARTICULO = 'A1'"), 9) << "a write of the same value";
    EXPECT_EQ(version("V_MA_PRECIOS", 2, "T.IDARTICULO = 'A1'"), 9);
    EXPECT_EQ(version("V_MA_PRECIOS_BORRADOR", 3, "T.IDARTICULO = 'A1'"), 9);
    EXPECT_EQ(firstValue(c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Version = 7").arg(versiones)), 1)
        << "the deleted article's";

    // A database that lost its counter and a trigger, and one without drafts: the counter made again
    // starts above every version in use, the rows' and a reception's stretches' (a number given
    // twice would take a later write for the reception's own, or fail a stretch's key).
    for (const char* sql : {"DROP TRIGGER TR_CAMBIOS_VERSION_ARTICULO_CAMBIO", "DROP TABLE CORVINA_VERSION",
                            "DROP TABLE V_MA_PRECIOS_BORRADOR"})
        db.execNative(QString::fromLatin1(sql));
    c.errors().clear();
    ASSERT_TRUE(corvina::ensureChangeRecord(c));
    EXPECT_TRUE(c.errors().empty());
    EXPECT_EQ(
        firstValue(c, QStringLiteral("SELECT Version FROM %1").arg(QLatin1String(corvina::kVersionGapTable))),
        10);
    EXPECT_EQ(firstValue(c, QStringLiteral("SELECT Ultima FROM %1").arg(contador)), 11) << "past the gap's";
    db.execNative(QStringLiteral("UPDATE V_MA_ARTICULOS SET DESCRIPCION = 'Otra'"));
    EXPECT_EQ(version("V_MA_ARTICULOS", 1, "T.IDARTICULO = 'A1'"), 11);
    db.execNative(QStringLiteral("DROP TABLE CORVINA_VERSION"));
    db.execNative(QStringLiteral("CREATE TABLE V_AV_AzeciosTramos (Version INTEGER PRIMARY KEY, Transmision "
                                 "int); INSERT INTO V_AV_AzeciosTramos VALUES (40, 1)"));
    ASSERT_TRUE(corvina::ensureChangeRecord(c));
    EXPECT_EQ(firstValue(c, QStringLiteral("SELECT Ultima FROM %1").arg(contador)), 41);
    EXPECT_EQ(firstValue(c, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE "
                                           "'TR\\_CAMBIOS\\_VERSION\\_%' ESCAPE '\\'")),
              4);
}

// What a SQL Server database is given for the same versions: both tables, and one trigger a table
// whose rows take the session's version (a reception's) or a new number for the statement.
TEST(FamilySchema, TheVersionsKeepTheirServerText)
{
    const QStringList lotes = corvina::sqlServerVersionsScript().split(QStringLiteral("\r\nGO\r\n"));
    ASSERT_EQ(lotes.size(), 5);
    EXPECT_EQ(lotes[0],
              QStringLiteral("IF OBJECT_ID('dbo.CORVINA_VERSION','U') IS NULL\r\nBEGIN\r\n CREATE "
                             "TABLE dbo.CORVINA_VERSION (Clave INT NOT NULL CONSTRAINT "
                             "PK_CORVINA_VERSION PRIMARY KEY CONSTRAINT CK_CORVINA_VERSION_Clave CHECK "
                             "(Clave = 1), Ultima BIGINT NOT NULL, Desde DATETIME NOT NULL CONSTRAINT "
                             "DF_CORVINA_VERSION_Desde DEFAULT (GETDATE()))\r\n INSERT INTO "
                             "dbo.CORVINA_VERSION (Clave, Ultima) VALUES (1, 1)\r\n IF "
                             "OBJECT_ID('dbo.CORVINA_VERSIONES','U') IS NOT NULL\r\n  EXEC('UPDATE "
                             "dbo.CORVINA_VERSION SET Ultima = (SELECT ISNULL(MAX(Version), 0) + 1 FROM "
                             "dbo.CORVINA_VERSIONES) WHERE Clave = 1')\r\nEND"));
    EXPECT_EQ(lotes[1], QStringLiteral("IF OBJECT_ID('dbo.CORVINA_VERSIONES','U') IS NULL\r\n CREATE TABLE "
                                       "dbo.CORVINA_VERSIONES (Fila BIGINT NOT NULL CONSTRAINT "
                                       "PK_CORVINA_VERSIONES PRIMARY KEY, Version BIGINT NOT NULL)"));
    EXPECT_EQ(
        lotes[3],
        QStringLiteral(
            "CREATE OR ALTER TRIGGER dbo.TR_CAMBIOS_VERSION_PRECIO ON dbo.V_MA_PRECIOS AFTER INSERT, UPDATE "
            "AS\r\nBEGIN\r\n SET NOCOUNT ON;\r\n IF NOT EXISTS (SELECT 1 FROM inserted) RETURN;\r\n DECLARE "
            "@version BIGINT = CAST(SESSION_CONTEXT(N'CorvinaVersion') AS BIGINT);\r\n IF @version IS "
            "NULL\r\n  UPDATE dbo.CORVINA_VERSION SET @version = Ultima = Ultima + 1 WHERE Clave = 1;\r\n "
            "MERGE dbo.CORVINA_VERSIONES WITH (HOLDLOCK) AS V USING (SELECT CAST(ID AS BIGINT) * 4 + 2 AS "
            "Fila FROM inserted) AS I ON V.Fila = I.Fila WHEN MATCHED THEN UPDATE SET Version = @version "
            "WHEN NOT MATCHED THEN INSERT (Fila, Version) VALUES (I.Fila, @version);\r\nEND"));
    EXPECT_TRUE(lotes[2].contains(QStringLiteral("ON dbo.V_MA_ARTICULOS AFTER INSERT, UPDATE")));
    EXPECT_TRUE(lotes[2].contains(QStringLiteral("* 4 + 1 AS Fila")));
    EXPECT_TRUE(lotes[4].contains(QStringLiteral("ON dbo.V_MA_PRECIOS_BORRADOR AFTER INSERT, UPDATE")));
    EXPECT_TRUE(lotes[4].contains(QStringLiteral("* 4 + 3 AS Fila")));
}

namespace {

long long gapCount(ado::Connection& c)
{
    return firstValue(
        c, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(corvina::kVersionGapTable)));
}

} // namespace

// Version triggers made again on a database that kept versions leave a note of the gap, with the
// counter's number then, once; the counter's start moves to the gap's end. Triggers made where no
// version was ever kept (a database of an earlier version) are no gap.
TEST(FamilySchema, VersionTriggersMadeAgainWhereVersionsWereKeptNoteTheGap)
{
    TestDatabase db;
    ado::Connection& c = db.connection();
    const QString contador = QLatin1String(corvina::kVersionCounterTable);
    db.execNative(QStringLiteral("DROP TRIGGER TR_CAMBIOS_VERSION_PRECIO_CAMBIO"));
    ASSERT_TRUE(corvina::ensureChangeRecord(c));
    EXPECT_EQ(gapCount(c), 0) << "no version was kept yet";

    db.execNative(QStringLiteral("UPDATE %1 SET Ultima = 5, Desde = '2020-01-01 00:00:00'").arg(contador));
    db.execNative(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('A1', 'Uno')"));
    for (const char* trigger : {"TR_CAMBIOS_VERSION_ARTICULO_ALTA", "TR_CAMBIOS_VERSION_ARTICULO_CAMBIO"})
        db.execNative(QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger)));
    db.execNative(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 7"));
    ASSERT_TRUE(corvina::ensureChangeRecord(c));
    ASSERT_TRUE(corvina::ensureChangeRecord(c));
    EXPECT_EQ(gapCount(c), 1);
    EXPECT_EQ(
        firstValue(c, QStringLiteral("SELECT Version FROM %1").arg(QLatin1String(corvina::kVersionGapTable))),
        5);
    EXPECT_EQ(
        firstValue(
            c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Desde > '2020-01-01 00:00:00'").arg(contador)),
        1);
    EXPECT_EQ(firstValue(c, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE "
                                           "'TR\\_CAMBIOS\\_VERSION\\_%' ESCAPE '\\'")),
              6);
}

// The counter made again below the versions in use by another program (an earlier version makes it
// at 1): each opening raises it above the highest a reception's stretch, an undo or a gap took, and
// never lowers one above them. The triggers lost on one table, or the versions' table itself, are a
// gap noted on that table, or on the versions.
TEST(FamilySchema, TheCounterStandsAboveEveryVersionInUseAndAGapNamesItsTables)
{
    TestDatabase db;
    ado::Connection& c = db.connection();
    const QString contador = QLatin1String(corvina::kVersionCounterTable);
    db.execNative(QStringLiteral(
        "CREATE TABLE V_AV_AzeciosTramos (Version INTEGER PRIMARY KEY, Transmision int); INSERT INTO "
        "V_AV_AzeciosTramos VALUES (40, 1); CREATE TABLE V_AV_AzeciosVersionesAnulacion (Version INTEGER "
        "PRIMARY KEY, Transmision int); INSERT INTO V_AV_AzeciosVersionesAnulacion VALUES (45, 1)"));
    for (const auto& [antes, despues] :
         {std::pair{1, 46}, std::pair{45, 46}, std::pair{46, 46}, std::pair{70, 70}}) {
        db.execNative(QStringLiteral("UPDATE %1 SET Ultima = %2").arg(contador).arg(antes));
        ASSERT_TRUE(corvina::ensureChangeRecord(c));
        EXPECT_EQ(firstValue(c, QStringLiteral("SELECT Ultima FROM %1").arg(contador)), despues) << antes;
    }
    EXPECT_EQ(gapCount(c), 0);
    // Each raise is noted, with the highest number the counter may have given twice: two raises to
    // one number are one, up to the higher of the two.
    const ado::BatchResult repetidas =
        c.executeNative(QStringLiteral("SELECT group_concat(Version || ':' || Hasta, ';') FROM %1")
                            .arg(QLatin1String(corvina::kVersionRepeatTable)));
    ASSERT_TRUE(repetidas.rows && !repetidas.rows->rows.empty());
    EXPECT_EQ(repetidas.rows->rows.front().front().toString(), QStringLiteral("46:45"));

    const auto tablas = [&] {
        const ado::BatchResult r = c.executeNative(
            QStringLiteral("SELECT group_concat(Tablas, ';') FROM (SELECT Tablas FROM %1 ORDER BY Version)")
                .arg(QLatin1String(corvina::kVersionGapTable)));
        return r.rows && !r.rows->rows.empty() ? r.rows->rows.front().front().toString() : QString();
    };
    db.execNative(QStringLiteral("DROP TRIGGER TR_CAMBIOS_VERSION_PRECIO_ALTA; DROP TRIGGER "
                                 "TR_CAMBIOS_VERSION_BORRADOR_CAMBIO"));
    ASSERT_TRUE(corvina::ensureChangeRecord(c));
    EXPECT_EQ(tablas(), QStringLiteral("V_MA_PRECIOS,V_MA_PRECIOS_BORRADOR"));
    db.execNative(QStringLiteral("UPDATE %1 SET Ultima = Ultima + 1; DROP TABLE %2")
                      .arg(contador, QLatin1String(corvina::kVersionTable)));
    ASSERT_TRUE(corvina::ensureChangeRecord(c));
    ASSERT_TRUE(corvina::ensureChangeRecord(c));
    EXPECT_EQ(tablas(), QStringLiteral("V_MA_PRECIOS,V_MA_PRECIOS_BORRADOR;CORVINA_VERSIONES"));
    EXPECT_EQ(gapCount(c), 2);
}

// The lowest program version the database asks for: compared number by number, recorded by this
// program when it makes the versions (a new database, an earlier one), raised and never lowered,
// made again where the table was lost; a database that cannot be written keeps what it has.
TEST(FamilySchema, TheLowestProgramVersionIsRaisedNeverLoweredAndComparedByNumbers)
{
    const struct {
        const char* a;
        const char* b;
        int sign;
    } casos[] = {{"0.10.0", "0.2.0", 1}, {"0.2.0", "0.2", 0},     {"1.0.0", "0.99.99", 1},
                 {"0.2.0", "0.2.1", -1}, {" 0.2.0 ", "0.2.0", 0}, {"2", "10", -1}};
    for (const auto& caso : casos) {
        const int r = corvina::compareProgramVersions(QLatin1String(caso.a), QLatin1String(caso.b));
        EXPECT_EQ((r > 0) - (r < 0), caso.sign) << caso.a << " vs " << caso.b;
        EXPECT_EQ(-corvina::compareProgramVersions(QLatin1String(caso.b), QLatin1String(caso.a)), r);
    }

    TestDatabase db;
    ado::Connection& c = db.connection();
    const QString own = corvina::builtProgramVersion();
    EXPECT_EQ(own, QStringLiteral("0.2.0"));
    QString recorded;
    ASSERT_TRUE(corvina::readMinimumProgramVersion(c, recorded));
    EXPECT_EQ(recorded, own) << "a new database asks for its own program";

    ASSERT_TRUE(corvina::raiseMinimumProgramVersion(c, QStringLiteral("0.10.0")));
    ASSERT_TRUE(corvina::raiseMinimumProgramVersion(c, own));
    ASSERT_TRUE(corvina::readMinimumProgramVersion(c, recorded));
    EXPECT_EQ(recorded, QStringLiteral("0.10.0"));

    db.execNative(QStringLiteral("DROP TABLE %1").arg(QLatin1String(corvina::kProgramVersionTable)));
    ASSERT_TRUE(corvina::readMinimumProgramVersion(c, recorded));
    EXPECT_EQ(recorded, QString());
    ASSERT_TRUE(corvina::ensureChangeRecord(c));
    ASSERT_TRUE(corvina::readMinimumProgramVersion(c, recorded));
    EXPECT_EQ(recorded, own);

    ado::Connection readOnly;
    ASSERT_TRUE(readOnly.open(db.connectionString() + QStringLiteral(";Mode=Read")));
    EXPECT_FALSE(corvina::raiseMinimumProgramVersion(readOnly, QStringLiteral("3.0.0")));
    EXPECT_TRUE(readOnly.errors().empty());
    ASSERT_TRUE(corvina::readMinimumProgramVersion(readOnly, recorded));
    EXPECT_EQ(recorded, own);
    EXPECT_TRUE(corvina::programTooOldMessage(QStringLiteral("0.10.0"))
                    .contains(QStringLiteral("pide la version 0.10.0 de Corvina o una posterior")));
}

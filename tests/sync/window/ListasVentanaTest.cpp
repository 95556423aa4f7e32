/*
 * Checks the functions behind the supplier price-list window against a test database. A test
 * stores a list row with lista(), runs the function on gDB() and reads the tables back through
 * base.count(), so what counts is what was written and not just what was returned. Dialogs are
 * queued on dialogos before the call, in the order in which the code will raise them. The pure
 * string functions (connection strings, history statement, sheet box) are checked without any
 * table. A second fixture adds one list with a known account for the tests that delete a
 * supplier's articles.
 */
#include "sync/window/ListasVentana.h"
#include "data/CodigoDisposiciones.h"
#include "platform/ado/Recordset.h"
#include "sync/window/BaseVentana.h"
#include "sync/window/BorrarListaProv.h"
#include "sync/window/CatalogoCampos.h"

#include <QFile>

namespace corvina::test {
namespace {

using namespace corvina::sync;

class ListasVentanaTest : public BaseVentanaTest {};

TEST_F(ListasVentanaTest, DefaultListIsCreatedOnceAndNeverChangedAfterwards)
{
    // True here, where the default row does not exist yet; the second call below returns false
    // because it finds the row.
    EXPECT_TRUE(PrepararBaseVentana(gDB()));
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TREVALO"), QStringLiteral("Proveedor = 'Lista Default'")), 1);
    EXPECT_EQ(
        base.count(QStringLiteral("V_TA_TREVALO"),
                   QStringLiteral("Proveedor = 'Lista Default' AND Tabla = 'Seleccione un Archivo' AND "
                                  "Hoja = 'Hoja1$' AND SoloModificacion = 1 AND SqlPrevio = 'SELECT * FROM "
                                  "[Hoja1$]'")),
        1);
    // Alters the default row so that a second preparation that rewrote it would show: the count of
    // '/otro.xls' would then fall to 0.
    base.exec(
        QStringLiteral("UPDATE V_TA_TREVALO SET Tabla = '/otro.xls' WHERE Proveedor = 'Lista Default'"));
    EXPECT_FALSE(PrepararBaseVentana(gDB()));
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TREVALO"), QStringLiteral("Tabla = '/otro.xls'")), 1);
}

TEST_F(ListasVentanaTest, IconTellsWhetherTheFileWasWrittenBeforeTheLastRun)
{
    // The 40 seconds matter. Taking off 60 gives 10:29:40, an earlier minute than the run, so the
    // file is up to date; taking off 20 gives 10:30:20, inside the run's own minute, where the
    // order cannot be told and the list stays pending.
    const QDateTime corrida(QDate(2025, 5, 10), QTime(10, 30, 40));
    EXPECT_EQ(IconoLista(std::nullopt, corrida), IconoPendiente);
    EXPECT_EQ(IconoLista(corrida, corrida.addSecs(-60)), IconoAlDia);
    EXPECT_EQ(IconoLista(corrida, corrida.addSecs(-20)), IconoPendiente); // same minute
    EXPECT_EQ(IconoLista(corrida, corrida.addSecs(3600)), IconoPendiente);
    // Day zero of OLE Automation dates used as the file's time: it lies before the run, so it
    // counts as up to date and needs no special case.
    EXPECT_EQ(IconoLista(corrida, QDateTime(QDate(1899, 12, 30), QTime(0, 0))), IconoAlDia);
}

TEST_F(ListasVentanaTest, OldExcelConnectionStringsAreRepairedUnlessTheyHoldAnApostrophe)
{
    const QString jet = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a.xls;");
    // Three repairs in one string: the extended properties get their apostrophes, the trailing
    // blank goes, and MaxScanRows changes from 100 to 0.
    EXPECT_EQ(RepararCadenaExcel(
                  jet + QStringLiteral("Extended Properties=Excel 8.0;HDR=Yes;IMEX=1;MaxScanRows=100 ")),
              jet + QStringLiteral("Extended Properties='Excel 8.0;HDR=Yes;IMEX=1;MaxScanRows=0'"));
    // With no extended properties to quote, the leading blank alone is enough for a result, which
    // is the trimmed string.
    EXPECT_EQ(RepararCadenaExcel(QStringLiteral(" ") + jet), jet.trimmed());
    // An empty result means "leave the stored string as it is". The apostrophe shows that the
    // properties are already quoted, and quoting them again would break the string.
    EXPECT_FALSE(RepararCadenaExcel(jet + QStringLiteral("Extended Properties='Excel 8.0'")));
    EXPECT_FALSE(RepararCadenaExcel(QStringLiteral("Provider=SQLite;Data Source=/a.db")));
    // Nothing to mend: loading the lists writes nothing (a locked database keeps no one waiting).
    EXPECT_FALSE(
        RepararCadenaExcel(jet + QStringLiteral("Extended Properties=\"text;HDR=Yes;FMT=Delimited\"")));
}

TEST_F(ListasVentanaTest, RowsShowCountersTheirSumAndThePreProcessMark)
{
    const QString archivo = carpetaDatos.filePath(QStringLiteral("lista.xls"));
    // The file has to exist, because its modification time is compared with the list's last run.
    // Created now, it is later than the 2001 run stored below, which makes the list pending.
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    lista(QStringLiteral("Ferreteria"), archivo, QStringLiteral("2001-01-01 10:00:00"));
    // The connection string is stored in the old unquoted form on purpose, so that loading the
    // lists has something to repair.
    base.exec(
        QStringLiteral("UPDATE V_TA_TREVALO SET PreProceso = 'a.py', PreProcesoGeneraArchivo = 1, odbc = "
                       "'Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x;Extended Properties=Excel "
                       "8.0;HDR=No;IMEX=1;MaxScanRows=0' WHERE Proveedor = 'Ferreteria'"));
    const auto filas = CargarListas(gDB());
    ASSERT_GE(filas.size(), 2u);
    const FilaListas& f0 = filas.front();
    EXPECT_EQ(f0.nombre, QStringLiteral("Ferreteria"));
    EXPECT_EQ(f0.icono, IconoPendiente); // written after the last run
    // After the first four columns come the path, the four counters and their sum, 2 + 3 + 4 + 1 =
    // 10. The last column joins both pre-process fields: a script is set and it generates the
    // file, hence "SI (Auto)".
    EXPECT_EQ(f0.columnas.mid(4),
              (QStringList{archivo, QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                           QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("SI (Auto)")}));
    EXPECT_FALSE(f0.columnas[3].isEmpty());
    // The repair must reach the table and not just the loaded rows. Each doubled apostrophe is one
    // apostrophe inside the SQL literal, and with no wildcard at the end the closing one must be
    // the last character stored.
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TREVALO"),
                         QStringLiteral(
                             "odbc LIKE '%Extended Properties=''Excel 8.0;HDR=No;IMEX=1;MaxScanRows=0'''")),
              1);
}

TEST_F(ListasVentanaTest, SheetBoxSelectsTheDefaultTheFirstOrNone)
{
    // The blank entry is dropped before positions are counted, so Precios$ is at index 1 and not
    // 2, and two entries remain.
    const QStringList tablas{QStringLiteral("'Hoja 1$'"), QStringLiteral(" "), QStringLiteral("Precios$")};
    // The default is matched without regard to case and, in the next check, without the
    // apostrophes around the sheet name. A default that matches nothing falls back to the first
    // entry, while an empty default selects none (-1).
    EXPECT_EQ(CargarHojasLista(tablas, QStringLiteral("precios$")).seleccion, 1);
    EXPECT_EQ(CargarHojasLista(tablas, QStringLiteral("Hoja 1$")).seleccion, 0);
    EXPECT_EQ(CargarHojasLista(tablas, QStringLiteral("Otra")).seleccion, 0);
    EXPECT_EQ(CargarHojasLista(tablas, QString()).seleccion, -1);
    EXPECT_EQ(CargarHojasLista(tablas, QString()).entradas.size(), 2);
}

TEST_F(ListasVentanaTest, HistoryStatementTakesTheDayAsAnUnambiguousDateAndTheAccountAsALiteral)
{
    // The typed day reads day/month/year: 05/03/2025 is 5 March and becomes 2025-03-05. Both
    // bounds carry a time, so the whole day is covered up to its last second.
    EXPECT_EQ(
        SentenciaHistorial(DiaHistorial(QStringLiteral("05/03/2025"))),
        QStringLiteral("SELECT  * from Vt_CambiosPreciosProv where (FechaHora >= '2025-03-05 00:00:00' and "
                       "FechaHora <= '2025-03-05 23:59:59') "));
    // The apostrophe in 21'1 is doubled to keep it inside the literal. The account is searched as
    // typed and also right-aligned to 15 characters, here 11 blanks before its 4 characters.
    EXPECT_TRUE(
        SentenciaHistorial(QStringLiteral("05/03/2025"), QStringLiteral("21'1"))
            .endsWith(QStringLiteral("23:59:59')  and (cuentaproveedor IN ('21''1','           21''1'))")));
}

TEST_F(ListasVentanaTest, ChangingTheSourceFileRewritesThePathInsideTheConnectionString)
{
    lista(QStringLiteral("Pinturas"), QStringLiteral("/viejo/p.xls"));
    // The blanks around the new path are trimmed before it is stored. The path changes in Tabla
    // and in the Data Source together, and the sheet is emptied, since it named one in the old
    // file.
    EXPECT_TRUE(CambiarArchivoLista(gDB(), QStringLiteral("Pinturas"), QStringLiteral(" /nuevo/p.xls ")));
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TREVALO"),
                         QStringLiteral("Tabla = '/nuevo/p.xls' AND Hoja = '' AND odbc = "
                                        "'Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/nuevo/p.xls'")),
              1);
    EXPECT_FALSE(CambiarArchivoLista(gDB(), QStringLiteral("No existe"), QStringLiteral("/x.xls")));
}

TEST_F(ListasVentanaTest, SourcePasswordIsKeptOutOfTheConnectionString)
{
    const QString cadena =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a.mdb;Jet OLEDB:Database "
                       "Password=secreto;");
    // The whole attribute goes, with its closing semicolon, so the rest of the string stays well
    // formed.
    EXPECT_EQ(CadenaSinClave(cadena), QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a.mdb;"));
    EXPECT_EQ(CadenaSinClave(QStringLiteral("DRIVER=x;PWD=abc;DBQ=/b")), QStringLiteral("DRIVER=x;DBQ=/b"));
    // The value is put in double quotes and a quote inside it is doubled: a"b is written as
    // "a""b".
    EXPECT_EQ(CadenaConClave(CadenaSinClave(cadena), QStringLiteral("a\"b")),
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a.mdb;Jet OLEDB:Database "
                             "Password=\"a\"\"b\";"));
    // For this driver the string comes back unchanged, without a password attribute.
    EXPECT_EQ(
        CadenaConClave(QStringLiteral("DRIVER=SQLite3 ODBC Driver;Database=/c.db"), QStringLiteral("x")),
        QStringLiteral("DRIVER=SQLite3 ODBC Driver;Database=/c.db"));
    // An ODBC data source gets the password brace-quoted: typed text cannot add attributes.
    const QString odbc = CadenaConClave(QStringLiteral("DSN=Proveedor;UID=u"), QStringLiteral("a;b}DSN=x"));
    // Inside braces a closing brace is doubled, so a;b}DSN=x becomes {a;b}}DSN=x} and remains a
    // single value.
    EXPECT_EQ(odbc, QStringLiteral("DSN=Proveedor;UID=u;PWD={a;b}}DSN=x}"));
    // Removal has to read the quoting as well: cutting at the first semicolon would leave
    // b}}DSN=x} behind. The semicolon that remains is the separator that stood after UID=u.
    EXPECT_EQ(CadenaSinClave(odbc), QStringLiteral("DSN=Proveedor;UID=u;"));
    EXPECT_EQ(CadenaSinClave(QStringLiteral("DSN=p;Pwd=\"x;y\";UID=u")), QStringLiteral("DSN=p;UID=u"));
}

// --- Deleting a list's supplier articles ----------------------------------------------------

class BorrarListaProvTest : public BaseVentanaTest {
protected:
    // The base fixture goes first because lista() writes to the database it sets up. The account
    // given here is the one articulos() counts.
    void SetUp() override
    {
        BaseVentanaTest::SetUp();
        lista(QStringLiteral("Pinturas"), QStringLiteral("/p.xls"), QString(), QStringLiteral("211000002"));
    }
    long articulos()
    {
        return base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("CUENTAPROVEEDOR = '211000002'"));
    }
};

TEST_F(BorrarListaProvTest, EitherAnswerNoDeletesNothing)
{
    const long antes = articulos();
    ASSERT_GT(antes, 1);
    // The first call stops at the first question. The second call gets past it and stops at the
    // second, so each question is shown to be enough to cancel.
    dialogos->expectMessage(AnswerNo, QStringLiteral("Esta seguro que desea borrar"));
    BorrarListaProv(gDB(), QStringLiteral("Pinturas"));
    dialogos->expectMessage(AnswerYes).expectMessage(AnswerNo, QStringLiteral("VUELVA A CONFIRMAR"));
    BorrarListaProv(gDB(), QStringLiteral("Pinturas"));
    EXPECT_EQ(articulos(), antes);
}

TEST_F(BorrarListaProvTest, ListWithoutAccountIsReported)
{
    // An empty account means there is nothing to search by: the one dialog expected is the report,
    // with no confirmation before it.
    lista(QStringLiteral("Sin cuenta"), QStringLiteral("/s.xls"), QString(), QString());
    dialogos->expectMessage(AnswerOK,
                            QStringLiteral("No se encontro el codigo del proveedor de la lista Sin cuenta"));
    const auto r = BorrarListaProv(gDB(), QStringLiteral("Sin cuenta"));
    EXPECT_EQ(r.leidos, 0);
}

TEST_F(BorrarListaProvTest, MovedArticlesStayAndTheOthersGoWithTheirRows)
{
    // The stock movement makes article 104 one to keep. Article 105 has just an equivalence, which
    // does not protect it and has to be deleted along with it.
    base.exec(QStringLiteral("INSERT INTO V_MV_STOCK (IDARTICULO) VALUES ('                      104')"));
    base.exec(QStringLiteral("INSERT INTO S_TA_EQUIV (IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV) VALUES ('        "
                             "              105', '   1', '   2')"));
    const long antes = articulos();
    dialogos->expectMessage(AnswerYes).expectMessage(AnswerYes);
    QStringList progreso;
    const auto r =
        BorrarListaProv(gDB(), QStringLiteral("Pinturas"), [&](const QString& t) { progreso << t; });
    EXPECT_EQ(r.leidos, antes);
    EXPECT_EQ(r.conservados, 1);
    EXPECT_EQ(r.borrados, antes - 1);
    EXPECT_EQ(articulos(), 1);
    EXPECT_EQ(
        base.count(QStringLiteral("S_TA_EQUIV"), QStringLiteral("IDARTICULO = '                      105'")),
        0);
    ASSERT_FALSE(progreso.isEmpty());
    // Progress is reported for an article that ends up kept too: 104 is the first one named. A
    // final empty text clears the display.
    EXPECT_EQ(progreso.front(),
              QStringLiteral("Borrando:                       104\r\n (1 de %1)\r\nPinturas").arg(antes));
    EXPECT_TRUE(progreso.back().isEmpty());
}

// The family's other programs store the account right-aligned and may write a movement under the
// other layout of an article's code: the supplier's articles are found all the same, an article
// moved under either layout stays, and the others go with the rows held under either layout.
TEST_F(BorrarListaProvTest, AccountAndMovementsInEitherLayoutAreFoundBeforeDeleting)
{
    lista(QStringLiteral("Familia"), QStringLiteral("/f.xls"), QString(), QStringLiteral("PRV9"));
    const QString alineada = CodigoAlineadoEn(QStringLiteral("PRV9"), kAnchoCuenta);
    const auto alineado = [](const char* codigo) {
        return CodigoAlineadoEn(QString::fromLatin1(codigo), 25);
    };
    // The layouts are crossed: X-1 and X-2 have a plain code with a right-aligned account, X-3 an
    // aligned code with a plain account. A search by one account layout would miss some of the
    // three.
    base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CUENTAPROVEEDOR) VALUES "
                             "('X-1', 'a', '%1'), ('X-2', 'b', '%1'), ('%2', 'c', 'PRV9')")
                  .arg(alineada, alineado("X-3")));
    // The movement holds the aligned code while the article holds plain 'X-1'. Comparing the two
    // as stored would find no movement and delete an article that has one.
    base.exec(QStringLiteral("INSERT INTO V_MV_STOCK (IDARTICULO) VALUES ('%1')").arg(alineado("X-1")));
    base.exec(QStringLiteral("INSERT INTO S_TA_EQUIV (IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV) VALUES ('%1', "
                             "'   1', '   2')")
                  .arg(alineado("X-2")));
    dialogos->expectMessage(AnswerYes).expectMessage(AnswerYes);
    const auto r = BorrarListaProv(gDB(), QStringLiteral("Familia"));
    EXPECT_EQ(r.leidos, 3);
    EXPECT_EQ(r.conservados, 1);
    EXPECT_EQ(r.borrados, 2);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO = 'X-1'")), 1)
        << "its movement is stored right-aligned";
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("DESCRIPCION IN ('b', 'c')")), 0);
    EXPECT_EQ(
        base.count(QStringLiteral("S_TA_EQUIV"), QStringLiteral("IDARTICULO = '%1'").arg(alineado("X-2"))),
        0);
}

TEST_F(BorrarListaProvTest, FailingDeleteLeavesThatArticleWhole)
{
    // A trigger refuses deleting one article after its equivalences went: the article keeps them.
    base.exec(QStringLiteral("INSERT INTO S_TA_EQUIV (IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV) VALUES ('        "
                             "              105', '   1', '   2')"));
    // In SQLite, RAISE(ABORT) undoes just the statement that fired the trigger, not the ones
    // before it in the transaction. The equivalences deleted earlier therefore come back only if
    // the code rolls back that article's work.
    base.connection().executeNative(
        QStringLiteral("CREATE TRIGGER no_borrar BEFORE DELETE ON V_MA_ARTICULOS WHEN old.IDARTICULO = '     "
                       "                 "
                       "105' BEGIN SELECT RAISE(ABORT, 'articulo protegido'); END"));
    dialogos->expectMessage(AnswerYes).expectMessage(AnswerYes).expectMessage(AnswerOK,
                                                                              QStringLiteral("protegido"));
    const auto r = BorrarListaProv(gDB(), QStringLiteral("Pinturas"));
    EXPECT_EQ(r.fallidos, 1);
    EXPECT_EQ(
        base.count(QStringLiteral("S_TA_EQUIV"), QStringLiteral("IDARTICULO = '                      105'")),
        1);
    // Article 105 is the one left: a failure on one article does not stop the deletion of the
    // others.
    EXPECT_EQ(articulos(), 1);
}

TEST_F(ListasVentanaTest, PickListOfSourceFieldsIsWrittenAnewIntoTheTemporaryTable)
{
    auto leer = [] {
        QStringList filas;
        ado::Recordset rs;
        gDB().AbrirRecordset(QStringLiteral("SELECT Descripcion FROM #tTemp"), rs);
        for (; rs.isOpen() && !rs.eof(); rs.moveNext())
            filas << rs.value(0).toString();
        return filas;
    };
    // The apostrophe in D'ESC checks that the names are escaped when they are inserted.
    CargarListaSeleccion(gDB(), QStringList{QStringLiteral("CODIGO"), QStringLiteral("D'ESC")});
    EXPECT_EQ(leer(), listaSeleccion(QStringList{QStringLiteral("CODIGO"), QStringLiteral("D'ESC")}));
    // The second load must replace the first: if rows were appended, CODIGO would still be read
    // here.
    CargarListaSeleccion(gDB(), QStringList{QStringLiteral("PRECIO")});
    EXPECT_EQ(leer(), listaSeleccion(QStringList{QStringLiteral("PRECIO")}));
    // Reloading must not leave an error on the connection either, such as one from creating a
    // table that already exists.
    EXPECT_EQ(gDB().gCnn.errors().count(), 0);
}

} // namespace
} // namespace corvina::test

/*
 * Checks the pricing rules against a SQLite test database: how receptions are numbered, how an
 * article's prices are copied under a reception, how cost is corrected and how margin and VAT make
 * a sale price. The tests seed and inspect tables through `base`, while the functions under test
 * work over the program's shared link `gDB()`. The plain tests keep the default code layout. Those
 * of PreciosEnDisposicion run again for each layout of ambasDisposiciones(), since an article code
 * can be stored trimmed or right-aligned and the look-ups must find it in both.
 */
#include "pricing/CalculoPrecios.h"
#include "pricing/RecepcionesPrecios.h"
#include "pricing/SnapshotPrecios.h"

#include "common/ConfiguracionFixture.h"
#include "common/DisposicionCodigo.h"
#include "data/Sesion.h"
#include "support/ForwardingBackend.h"

#include <functional>
#include <utility>

namespace corvina::test {
namespace {

using namespace corvina::pricing;

class PreciosTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        // The name is visible in the results: it is expected as Responsable_Recepcion of a new
        // reception and as the literal 'ana' inside the snapshot's SELECT.
        gUsuarioSistema = QStringLiteral("ana");
    }
    // Gives a code as the article's row stores it in the current layout, to a width of 25. It adds
    // no SQL quotes, so callers write '%1' around it.
    QString id(const char* codigo) const { return guardado(QString::fromLatin1(codigo), 25, disposicion); }
    // Article "1" at cost 15, with a purchase price-list row ("  10") at the same cost.
    void articuloConFilaCompra()
    {
        // Article and list row start at the same cost, so one full copy makes two snapshot rows at
        // 15: the article's own, with IdLista empty, and the one with TipoLista 'C'. The counts in
        // the snapshot tests rest on this.
        base.exec(QStringLiteral(
                      "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO) VALUES ('%1', 'a', 15)")
                      .arg(id("1")));
        base.exec(
            QStringLiteral(
                "INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO) VALUES ('%1', '  10', "
                "'C', 15)")
                .arg(id("1")));
    }

    Disposicion disposicion = Disposicion::Propia;
};

// The look-up cases, with the fixture's codes stored trimmed and right-aligned.
using PreciosEnDisposicion = EnDisposicion<PreciosTest>;
// The TEST_P cases below run once per layout, and nombreDisposicion names each run so that a
// failure tells which layout broke.
INSTANTIATE_TEST_SUITE_P(AmbasDisposiciones, PreciosEnDisposicion, ambasDisposiciones(), nombreDisposicion);

// The real SQLite backend; another run takes the reception number between this run's read of the
// highest and its insert.
class BackendConOtraCorrida : public ForwardingBackend {
public:
    explicit BackendConOtraCorrida(std::function<void()> otra)
        : ForwardingBackend(ado::makeSqliteBackend()), otra(std::move(otra))
    {
    }
    // Runs the other run's insert just before this run's own reaches SQLite, which is the one
    // moment when the number already chosen can still be taken by someone else.
    ado::BatchResult execute(const QString& sql, const std::vector<ado::Value>& params, int timeout,
                             ado::ErrorList& errors) override
    {
        // std::exchange empties `otra` before the call, so the interference happens once. The
        // retry's insert finds it empty and goes straight through.
        if (otra && sql.contains(QLatin1String("INSERT INTO MV_TRANSMISIONES")))
            std::exchange(otra, nullptr)();
        return ForwardingBackend::execute(sql, params, timeout, errors);
    }
    std::function<void()> otra;
};

TEST_F(PreciosTest, AReceptionNumberAnotherRunTookMeanwhileMovesOnToTheNext)
{
    // With 4 as the highest number of type P, this run chooses 5. The callback stores 5 first, the
    // insert of 5 fails, and the number moves on to 6.
    base.exec(QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision) VALUES ('P', 4)"));
    gDB().SinMensajes = true;
    // The backend goes in before the link is opened, so the connection made below already runs
    // through it.
    gDB().gCnn.setBackend(std::make_unique<BackendConOtraCorrida>([this] {
        base.exec(QStringLiteral(
            "INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, observaciones) VALUES ('P', 5, 'otra')"));
    }));
    gDB().OpenServerADODB(false, 3, base.connectionString());
    ASSERT_TRUE(gDB().gOpenFlag);
    EXPECT_EQ(ObtenerNroTransmision(QStringLiteral("P"), QString(), QStringLiteral("L1")), 6);
    // Row 5 must still be the other run's: taking the next number may not overwrite the one that
    // was lost.
    EXPECT_EQ(leer(QStringLiteral(
                       "SELECT observaciones FROM MV_TRANSMISIONES WHERE Tipo = 'P' AND Transmision = 5"))
                  .trimmed(),
              QStringLiteral("otra"));
    EXPECT_EQ(leer(QStringLiteral(
                       "SELECT observaciones FROM MV_TRANSMISIONES WHERE Tipo = 'P' AND Transmision = 6"))
                  .trimmed(),
              QStringLiteral("L1"));
    // The backend holds a lambda that captures this fixture, so it must not stay on the shared
    // connection after the test ends.
    gDB().gCnn.setBackend(nullptr);
}

TEST_F(PreciosTest, ReceptionsAreNumberedPerTypeAndCountsTouchOnlyThePriceReception)
{
    // A reception of another type with number 1. It shows that type P still starts at 1, and later
    // that updating reception 1 of type P leaves this row alone.
    base.exec(QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision) VALUES ('X', 1)"));
    // The path is given with blanks on both sides. The column is then expected to hold it trimmed
    // and filled up with blanks to 100 characters.
    EXPECT_EQ(ObtenerNroTransmision(QStringLiteral("P"), QStringLiteral(" /datos/lista.xls "),
                                    QStringLiteral("L1")),
              1);
    EXPECT_EQ(ObtenerNroTransmision(QStringLiteral("P"), QString(), QStringLiteral("L2")), 2);
    EXPECT_EQ(leer(QStringLiteral(
                  "SELECT Ubicacion_Archivo FROM MV_TRANSMISIONES WHERE Tipo = 'P' AND Transmision = "
                  "1")),
              QStringLiteral("/datos/lista.xls").leftJustified(100));
    EXPECT_EQ(
        leer(QStringLiteral("SELECT Responsable_Recepcion FROM MV_TRANSMISIONES WHERE Transmision = 2")),
        QStringLiteral("ana"));
    ActualizaTransmision(1, 7, 9);
    EXPECT_EQ(leer(QStringLiteral("SELECT registros_recibidos FROM MV_TRANSMISIONES WHERE Tipo = 'P' AND "
                                  "Transmision = 1")),
              QStringLiteral("7"));
    // The X reception has the same number 1, so an update without the type in its condition would
    // have put 7 here. Its count was never set and reads as empty.
    EXPECT_EQ(leer(QStringLiteral("SELECT registros_recibidos FROM MV_TRANSMISIONES WHERE Tipo = 'X'")),
              QString());
}

TEST_F(PreciosTest, SnapshotStatementsKeepTheirServerTextAndCopyOncePerReceptionOnSqlite)
{
    // The SQL Server text of the two batches, as other programs of the family read them.
    const QString crear = SentenciaCrearTablaSnapshot();
    EXPECT_TRUE(
        crear.startsWith(QStringLiteral("IF OBJECT_ID('dbo.V_AV_AzeciosSnapshot','U') IS NULL\r\nBEGIN\r\n "
                                        "CREATE TABLE dbo.V_AV_AzeciosSnapshot (Id INT IDENTITY(1,1)")));
    EXPECT_TRUE(crear.endsWith(QStringLiteral(" CREATE INDEX IX_V_AV_AzeciosSnapshot_Transmision ON "
                                              "dbo.V_AV_AzeciosSnapshot (Transmision, IdArticulo)\r\nEND")));
    // Sections 0 to 1 are the first two lines of the batch. The quote in O'Neil must come out
    // doubled, or it would end the SQL literal early.
    EXPECT_EQ(SentenciaSnapshotArticulo(5, QStringLiteral("O'Neil")).section(QStringLiteral("\r\n"), 0, 1),
              QStringLiteral(
                  "IF NOT EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot WHERE Transmision = 5 AND IdArticulo "
                  "= 'O''Neil')\r\nBEGIN"));
    // Section 3 is the fourth line, the SELECT that fills the snapshot from the article. Its
    // column order has to match the insert's, so the whole line is compared.
    EXPECT_EQ(SentenciaSnapshotArticulo(5, QStringLiteral("A")).section(QStringLiteral("\r\n"), 3, 3),
              QStringLiteral(
                  " SELECT 5,IDARTICULO,'','',COSTO,IMPUESTOS,PRECIO1,PRECIO2,PRECIO3,PRECIO4,PRECIO5,"
                  "PRECIO6,PRECIO7,PRECIO8,UTILIDAD,TASAIVA,FHULTIMOCOSTO,'ana',ISNULL(OBSERVACIONES,'')"
                  ",ID,NULL,NULL,DESCRIPCION,IdRUBRO,IDTIPO,PRESENTACION,IDUNIDAD,CUENTAPROVEEDOR,"
                  "CODIGOARTPROVEEDOR,POLITICAPRECIOS,DESCRIPABREV,CodigoBarra,IDFAMILIA,Moneda,TalleDefault,"
                  "ColorDefault,CuentaContableC,CuentaContable,UD_CPRA,PUNTOPEDIDO,PUNTOMAXIMO,1 FROM "
                  "V_MA_ARTICULOS WHERE IDARTICULO = 'A'"));

    // Creating the table twice must do no harm, because the second call finds it already there.
    CrearTablaSnapshot();
    CrearTablaSnapshot();
    articuloConFilaCompra();
    // The first call copies two rows at cost 15. The second, after the cost rose to 20, adds
    // nothing because reception 3 already has the article, and reception 0 adds nothing either, so
    // the count stays at 2.
    GuardarSnapshotArticulo(3, id("1"));
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 20"));
    GuardarSnapshotArticulo(3, id("1"));
    GuardarSnapshotArticulo(0, id("1"));
    EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosSnapshot")), 2);
    EXPECT_EQ(
        base.count(QStringLiteral("V_AV_AzeciosSnapshot"), QStringLiteral("COSTO = 15 AND IdLista = ''")), 1);
    EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosSnapshot"), QStringLiteral("TipoLista = 'C'")), 1);
}

// Another writer copied the article under the reception first (a start that completed the roll-up
// of a run it took for dead): neither road of the copy makes a second one, whatever the run that
// numbered the reception keeps in memory; the first copy keeps the prices from before.
TEST_F(PreciosTest, AnArticleIsCopiedOncePerReceptionWhoeverCopiedItFirst)
{
    CrearTablaSnapshot();
    articuloConFilaCompra();
    // Article 2 has no price-list row, so its copy is a single row and the count of rows with
    // TipoLista 'C' stays at 1.
    base.exec(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO) VALUES ('%1', 'b', 8)")
            .arg(id("2")));
    GuardarSnapshotArticulo(3, id("1"));
    // Costs are now 115 and 108. A copy at 15 can therefore only be the first one of article 1,
    // and article 2 must show 108.
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = COSTO + 100"));
    EXPECT_EQ(GuardarSnapshotArticulo(3, id("1")), QString());
    // The road of a stretch: copies read as the rows run, written together before the commit.
    ASSERT_TRUE(PrepararSnapshotEnEspera());
    ado::Connection& cn = gDB().gCnn;
    ASSERT_TRUE(cn.beginTrans());
    // Article 1 was already copied under reception 3. Setting it aside again is no error, but
    // writing the waiting copies must not add a second row for it.
    EXPECT_EQ(ApartarSnapshotArticulo(3, id("1")), QString());
    EXPECT_EQ(ApartarSnapshotArticulo(3, id("2")), QString());
    EXPECT_EQ(GrabarSnapshotsEnEspera(), QString());
    ASSERT_TRUE(cn.commitTrans());
    EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosSnapshot"), QStringLiteral("IdLista = ''")), 2);
    // 15 and not 115: the earlier copy was neither replaced nor updated.
    EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosSnapshot"),
                         QStringLiteral("IdArticulo = '%1' AND IdLista = '' AND Costo = 15").arg(id("1"))),
              1);
    EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosSnapshot"), QStringLiteral("TipoLista = 'C'")), 1);
    EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosSnapshot"),
                         QStringLiteral("IdArticulo = '%1' AND Costo = 108").arg(id("2"))),
              1);
}

// A price-list row the table refuses: the article's own row is kept and the refusal comes back, as
// when the article and its price-list rows were copied by two statements.
TEST_F(PreciosTest, SnapshotWhosePriceListCopyFailsKeepsTheArticleRowAndReportsTheError)
{
    CrearTablaSnapshot();
    articuloConFilaCompra();
    // The trigger refuses just the price-list row. RAISE(ABORT) undoes the whole statement that
    // fired it, so the article's row remains only if it does not depend on that statement.
    base.execNative(QStringLiteral("CREATE TRIGGER rechazo BEFORE INSERT ON V_AV_AzeciosSnapshot WHEN "
                                   "NEW.TipoLista = 'C' BEGIN SELECT RAISE(ABORT, 'fila rechazada'); END"));
    const QString error = GuardarSnapshotArticulo(3, id("1"));
    EXPECT_TRUE(error.contains(QStringLiteral("fila rechazada"))) << error.toStdString();
    EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosSnapshot")), 1);
    EXPECT_EQ(
        base.count(QStringLiteral("V_AV_AzeciosSnapshot"), QStringLiteral("IdLista = '' AND COSTO = 15")), 1);
    // The refusal is handed back as the return value, and the connection's error list is left
    // empty so that a later check does not find it there.
    EXPECT_TRUE(gDB().gCnn.errors().empty());
}

TEST_P(PreciosEnDisposicion, CostIsTheSupplierClassLessTaxesDiscountsAndSurcharges)
{
    // Precio1 100, taxes 10, discounts 10 % and (outside the window) 50 %, surcharge 5 %.
    base.exec(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, PRECIO1, PRECIO2, PRECIO3, Impuestos, Dto1, "
                       "Dto4, Rec1, FhDtoDesde, FhDtoHasta) VALUES ('%1', 100, 0, 0, 10, 10, 50, 5, "
                       "'2000-01-01', '2000-12-31')")
            .arg(id("7")));
    base.exec(QStringLiteral(
                  "INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO) VALUES ('%1', '   1', "
                  "'V', 0)")
                  .arg(id("7")));
    // The code is passed bare while the rows hold it in the current layout, so the correction has
    // to find the stored form by itself.
    CorrigeCosto(QStringLiteral("7"), QStringLiteral("1"), false);
    // (100 - 10) - 9 = 81, + 5 % = 85.05
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS")), QStringLiteral("85.05"));
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS")), QStringLiteral("85.05"));
    // Still one article: the bare code must not lead to a second row.
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 1);
}

// The family's other programs may write an article's sale-list rows under the other layout of its
// code: the correction reaches them while no other article holds that layout, and of two articles
// holding one code in the two layouts each keeps its own rows.
TEST_P(PreciosEnDisposicion, CostCorrectionReachesSaleRowsInTheOtherLayoutOfTheArticlesCode)
{
    // Whichever layout the article has in this run, its sale row is written in the opposite one.
    const Disposicion otra =
        disposicion == Disposicion::Alineada ? Disposicion::Recortada : Disposicion::Alineada;
    const QString propio = id("12B");
    const QString ajeno = guardado(QStringLiteral("12B"), 25, otra);
    base.exec(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, PRECIO1) VALUES ('%1', 90)").arg(propio));
    base.exec(QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO, UTILIDAD, "
                             "PRECIO4) VALUES ('%1', '   1', 'V', 5, 10, 1)")
                  .arg(ajeno));
    // Cost becomes PRECIO1, 90, and with the last argument true the sale price is worked out again
    // from the row's margin: 90 + 10 % = 99.
    CorrigeCosto(QStringLiteral("12B"), QStringLiteral("1"), true);
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS")), QStringLiteral("90"));
    EXPECT_EQ(leer(QStringLiteral("SELECT PRECIO4 FROM V_MA_PRECIOS")), QStringLiteral("99"));
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"), QStringLiteral("IDARTICULO = '%1'").arg(ajeno)), 1);

    // From here on the other layout belongs to an article of its own, so the sale row that was
    // reached before is no longer the first article's.
    base.exec(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, PRECIO1) VALUES ('%1', 40)").arg(ajeno));
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET PRECIO1 = 70 WHERE IDARTICULO = '%1'").arg(propio));
    // The stored form is passed this time, since the bare code could mean either article. The
    // article moves to 70 and the sale row stays at 90.
    CorrigeCosto(propio, QStringLiteral("1"), true);
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(propio)),
              QStringLiteral("70"));
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS")), QStringLiteral("90"))
        << "the row is the other article's";
}

TEST_P(PreciosEnDisposicion, SalePriceAddsTheMarginAndTheArticlesVat)
{
    base.exec(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, TasaIVA) VALUES ('%1', 21)").arg(id("8")));
    base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, TasaIVA, Exento) VALUES ('%1', 21, 1)")
                  .arg(id("9")));
    // The general VAT rate, expected for article 10, whose own rate is 0.
    fila(QStringLiteral("piva"), QStringLiteral("10.5"));
    base.exec(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, TasaIVA) VALUES ('%1', 0)").arg(id("10")));
    // 100 + 30 % is 130, and with 21 % VAT 157.3. The exempt article 9 stays at 130 although it
    // has a rate, article 10 takes 10.5 % and gives 143.65, and a margin of 0 returns the cost of
    // 100 without adding VAT.
    const struct {
        const char* articulo;
        double utilidad;
        bool conIva;
        double esperado;
    } casos[] = {{"8", 30, true, 157.3},
                 {"8", 30, false, 130},
                 {"9", 30, true, 130},
                 {"8", 0, true, 100},
                 {"10", 30, true, 143.65}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.articulo);
        // A variable and not a literal, because the function writes the code back as the article's
        // row stores it.
        QString articulo = QString::fromLatin1(c.articulo);
        EXPECT_DOUBLE_EQ(CalPorcUtilidad(articulo, Money::fromInt(100), Money::fromDouble(c.utilidad),
                                         Money(), false, c.conIva)
                             .toDouble(),
                         c.esperado);
        EXPECT_EQ(articulo, id(c.articulo)) << "the code as the article's row holds it";
    }
    QString articulo = QStringLiteral("8");
    // With the fifth argument true the calculation runs backwards, from price to margin: 130 over
    // a cost of 100 gives 30.
    EXPECT_DOUBLE_EQ(
        CalPorcUtilidad(articulo, Money::fromInt(100), Money(), Money::fromInt(130), true, false).toDouble(),
        30);
}

} // namespace
} // namespace corvina::test

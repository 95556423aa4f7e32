// The undo of a reception across a gap of the versions: the version triggers of one table lost after
// the reception and made again by the undo, the versions' table lost, a gap an earlier version noted
// without naming its tables. Another program's writes go through a connection of their own, as the
// sqlite3 shell's would.

#include "platform/schema/FamilySchema.h"
#include "pricing/AnulacionRecepcion.h"
#include "pricing/RecepcionesPrecios.h"
#include "pricing/SnapshotPrecios.h"

#include "common/ConfiguracionFixture.h"
#include "data/Sesion.h"
#include "pricing/EstadoDeLaBase.h"

namespace corvina::test {
namespace {

using namespace corvina::pricing;

constexpr int kArticulos = 6;

class AnulacionHuecosTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
        CrearTablaSnapshot();
        for (int i = 1; i <= kArticulos; ++i) {
            base.exec(
                QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, "
                               "COSTO) VALUES ('%1', 'art', 'K-%2', %3)")
                    .arg(id(i))
                    .arg(i)
                    .arg(100 + i));
            base.exec(
                QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO) VALUES "
                               "('%1', '  10', 'C', %2)")
                    .arg(id(i))
                    .arg(100 + i));
        }
        // Reception 5, with its versions: every article and price-list row 1000 up, and article 900
        // created with a price-list row.
        std::vector<int> todos;
        for (int i = 1; i <= kArticulos; ++i)
            todos.push_back(i);
        recepcionPropia(
            5, todos,
            {QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = COSTO + 1000"),
             QStringLiteral("UPDATE V_MA_PRECIOS SET COSTO = COSTO + 1000"),
             QStringLiteral(
                 "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO) VALUES ('%1', 'alta', 50)")
                 .arg(id(900)),
             QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO) VALUES ('%1', "
                            "'  10', 'C', 50)")
                 .arg(id(900)),
             QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, "
                            "PrecioProvAnt, Transmision) VALUES ('A', GETDATE(), '%1', 50, 0, 5)")
                 .arg(id(900))});
    }
    void TearDown() override
    {
        gUsuarioSistema = usuarioAnterior;
        BaseFamiliaTest::TearDown();
    }

    static QString id(int n) { return FmtCodigo(QString::number(n), 25); }
    // Each article's cost and its price-list row's, "articulo/fila", in the order of their codes.
    QString costos()
    {
        QStringList c;
        for (int i = 1; i <= kArticulos; ++i)
            c << leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(id(i))) +
                     QLatin1Char('/') +
                     leer(
                         QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE IDARTICULO = '%1'").arg(id(i)));
        return c.join(QLatin1Char(' '));
    }
    long creado()
    {
        return base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO = '%1'").arg(id(900)));
    }
    QString tablasDelHueco() { return leer(QStringLiteral("SELECT Tablas FROM CORVINA_VERSIONES_HUECOS")); }
    // Another program makes the counter again (an earlier version makes it at 1), its last number
    // `ultima` (an expression).
    void contadorDeNuevo(const QString& ultima)
    {
        base.execNative(
            QStringLiteral("DROP TABLE CORVINA_VERSION; CREATE TABLE CORVINA_VERSION (Clave INTEGER "
                           "PRIMARY KEY CHECK (Clave = 1), Ultima INTEGER NOT NULL, Desde TEXT NOT "
                           "NULL); INSERT INTO CORVINA_VERSION VALUES (1, %1, '2026-03-10 11:00:00')")
                .arg(ultima));
    }
    // The counter made again at the number article 3 held when reception 5 copied it, and article 3
    // written then: the write gets that number again.
    void escribirElTresConSuNumero()
    {
        contadorDeNuevo(QStringLiteral("(SELECT Version FROM V_AV_AzeciosSnapshot WHERE Transmision = 5 AND "
                                       "IdArticulo = '%1' AND IdLista = '')")
                            .arg(id(3)));
        base.execNative(
            QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 7 WHERE IDARTICULO = '%1'").arg(id(3)));
    }
    // The undo of reception 5 leaves article 3 with its price-list row, named as changed since, and
    // gives the rest back (`esperado`, as costos()).
    void anularDejandoElTres(const QString& esperado)
    {
        const ResultadoAnulacion r = AnularRecepcion(5, QStringLiteral("COSTO"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(costos(), esperado);
        const QString mensaje = MensajeAnulacion(5, r);
        EXPECT_TRUE(
            mensaje.contains(QStringLiteral("1 articulo cambio despues de esta sincronizacion y queda "
                                            "como esta: K-3 (articulo 3)")))
            << mensaje.toStdString();
        EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente")));
    }
    // Reception `n` of this version, with its versions: the articles `copias` copied, then the
    // statements.
    void recepcionPropia(int n, const std::vector<int>& copias, const QStringList& sentencias)
    {
        base.exec(
            QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, Hora, observaciones, "
                           "Responsable_Recepcion, Ubicacion_Archivo) VALUES ('P', %1, '2026-03-1%2', "
                           "'10:00', 'Lista', 'ana', '/datos/l.xlsx')")
                .arg(n)
                .arg(n - 5));
        EscribirRecepcionPropia(n, copias, sentencias);
    }
    // Reception 6: article `articulo` copied and its cost set to `costo`.
    void recepcion6(int articulo, int costo)
    {
        recepcionPropia(6, {articulo},
                        {QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = %1 WHERE IDARTICULO = '%2'")
                             .arg(costo)
                             .arg(id(articulo))});
    }

    QString usuarioAnterior;
};

struct HuecoDeUnaTabla {
    const char* trigger;
    const char* tabla;
    const char* enElHueco;
    QStringList devueltos;
};

class AnulacionHuecoDeUnaTablaTest : public AnulacionHuecosTest,
                                     public ::testing::WithParamInterface<HuecoDeUnaTabla> {};

// The triggers of one table lost after the reception, another program's price written meanwhile
// without a version (article 3's cost, or its price-list row's), and a write of article 4 made while
// the triggers stood. The undo makes the triggers again and notes the gap on that table alone. The
// rows of the other table are decided by their versions: article 4, written since, is left with its
// row and named as changed. The rows of the lapsed table that hold the reception's version go back,
// the price written in the gap with them (nothing tells it apart), and the message names them, with
// the created article deleted, as not checked, with the moment the gap ended: never as changed since,
// and not "exactamente".
TEST_P(AnulacionHuecoDeUnaTablaTest, RowsOfTheLapsedTableThatHoldTheReceptionsVersionGoBackNamedAsNotChecked)
{
    const HuecoDeUnaTabla& caso = GetParam();
    base.execNative(
        QStringLiteral("UPDATE V_MA_ARTICULOS SET PRECIO1 = 5 WHERE IDARTICULO = '%1'").arg(id(4)));
    base.execNative(QStringLiteral("DROP TRIGGER TR_CAMBIOS_VERSION_%1").arg(QLatin1String(caso.trigger)));
    base.execNative(QString::fromLatin1(caso.enElHueco).arg(id(3)));

    const ResultadoAnulacion r = AnularRecepcion(5, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(5, r);
    EXPECT_EQ(tablasDelHueco(), QLatin1String(caso.tabla));
    EXPECT_EQ(costos(), QStringLiteral("101/101 102/102 103/103 1104/1104 105/105 106/106"))
        << mensaje.toStdString();
    EXPECT_EQ(creado(), 0);
    EXPECT_EQ(r.articulosCambiados.codigos, QStringList{QStringLiteral("K-4 (articulo 4)")});
    EXPECT_EQ(r.filasCambiadas.cuenta, 0);
    EXPECT_EQ(r.dejadosSinComprobar.cuenta, 0);
    EXPECT_EQ(r.devueltosSinComprobar.ordenados(), caso.devueltos) << mensaje.toStdString();
    EXPECT_TRUE(
        mensaje.contains(QStringLiteral("no se pudo comprobar que otro programa no haya cambiado mientras "
                                        "tanto lo que se devolvio o se borro (6)")))
        << mensaje.toStdString();
    EXPECT_TRUE(mensaje.contains(QStringLiteral("(hasta el "))) << mensaje.toStdString();
    // Only K-4, written with a version before the gap, is named as changed since.
    EXPECT_TRUE(mensaje.contains(QStringLiteral(
        "- 1 articulo cambio despues de esta sincronizacion y queda como esta: K-4 (articulo 4)\r\n")))
        << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente"))) << mensaje.toStdString();
    EXPECT_TRUE(RecepcionAnulada(5));
}

INSTANTIATE_TEST_SUITE_P(
    Tablas, AnulacionHuecoDeUnaTablaTest,
    ::testing::Values(
        HuecoDeUnaTabla{"ARTICULO_CAMBIO",
                        "V_MA_ARTICULOS",
                        "UPDATE V_MA_ARTICULOS SET COSTO = 777 WHERE IDARTICULO = '%1'",
                        {QStringLiteral("K-1 (articulo 1)"), QStringLiteral("K-2 (articulo 2)"),
                         QStringLiteral("K-3 (articulo 3)"), QStringLiteral("K-5 (articulo 5)"),
                         QStringLiteral("K-6 (articulo 6)"), QStringLiteral("articulo 900")}},
        HuecoDeUnaTabla{
            "PRECIO_CAMBIO",
            "V_MA_PRECIOS",
            "UPDATE V_MA_PRECIOS SET COSTO = 555 WHERE IDARTICULO = '%1'",
            {QStringLiteral("K-1 (articulo 1, lista 10)"), QStringLiteral("K-2 (articulo 2, lista 10)"),
             QStringLiteral("K-3 (articulo 3, lista 10)"), QStringLiteral("K-5 (articulo 5, lista 10)"),
             QStringLiteral("K-6 (articulo 6, lista 10)"), QStringLiteral("articulo 900")}}),
    [](const ::testing::TestParamInfo<HuecoDeUnaTabla>& info) {
        return std::string(info.param.trigger).substr(0, std::string(info.param.trigger).find('_'));
    });

// The versions' table lost after the reception: meanwhile another program cannot write an article
// (its triggers need the table). The undo makes it again and notes the gap as the versions' own;
// no row tells who wrote it last since the reception, so every row that holds something else than
// its copy is left, with its price-list row, and the created article too, named as not checked
// with the gap's moment, never as changed since. A price-list row another program wrote after the
// versions came back changed since: its article is left with it, named as changed.
TEST_F(AnulacionHuecosTest, LostVersionsLeaveTheRowsNamedAsNotChecked)
{
    base.execNative(QStringLiteral("DROP TABLE CORVINA_VERSIONES"));
    ado::Connection otro;
    ASSERT_TRUE(otro.open(base.connectionString()));
    otro.executeNative(
        QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 777 WHERE IDARTICULO = '%1'").arg(id(3)));
    EXPECT_FALSE(otro.errors().empty()) << "a write without the versions' table fails";
    otro.close();
    ASSERT_TRUE(ensureChangeRecord(base.connection()));
    base.execNative(QStringLiteral("UPDATE V_MA_PRECIOS SET COSTO = 555 WHERE IDARTICULO = '%1'").arg(id(4)));

    const ResultadoAnulacion r = AnularRecepcion(5, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(5, r);
    EXPECT_EQ(tablasDelHueco(), QStringLiteral("CORVINA_VERSIONES"));
    EXPECT_EQ(costos(), QStringLiteral("1101/1101 1102/1102 1103/1103 1104/555 1105/1105 1106/1106"));
    EXPECT_EQ(creado(), 1);
    EXPECT_EQ(r.articulos + r.filas + r.creados, 0);
    EXPECT_EQ(r.articulosCambiados.codigos, QStringList{QStringLiteral("K-4 (articulo 4)")});
    EXPECT_EQ(r.dejadosSinComprobar.cuenta, 6);
    EXPECT_EQ(r.dejadosSinComprobar.ordenados(),
              (QStringList{QStringLiteral("K-1 (articulo 1)"), QStringLiteral("K-2 (articulo 2)"),
                           QStringLiteral("K-3 (articulo 3)"), QStringLiteral("K-5 (articulo 5)"),
                           QStringLiteral("K-6 (articulo 6)"), QStringLiteral("articulo 900")}));
    EXPECT_TRUE(
        mensaje.contains(QStringLiteral("- 6 articulos o filas de listas de precios quedan como estan sin "
                                        "comprobar (se perdio el registro de versiones despues de esta "
                                        "sincronizacion, hasta el ")))
        << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente"))) << mensaje.toStdString();
    EXPECT_TRUE(RecepcionAnulada(5));
}

// A gap an earlier version noted, whose record names no table, covers every table: the undo reads
// it so (before an opening adds the column, and after), and gives back the rows that hold the
// reception's version, named as not checked. A gap that ended before the reception's first stretch
// costs it nothing: its undo is exact.
TEST_F(AnulacionHuecosTest, AnEarlierVersionsGapCoversEveryTableAndAGapBeforeTheReceptionNothing)
{
    base.execNative(QStringLiteral(
        "DROP TABLE CORVINA_VERSIONES_HUECOS; CREATE TABLE CORVINA_VERSIONES_HUECOS (Version INTEGER PRIMARY "
        "KEY, FechaHora TEXT NOT NULL); INSERT INTO CORVINA_VERSIONES_HUECOS SELECT Ultima, '2026-03-10 "
        "09:00:00' FROM CORVINA_VERSION"));
    QString error;
    ASSERT_TRUE(TomarHuecosDeVersiones(error)) << error.toStdString();
    const ado::BatchResult leidos = gDB().gCnn.executeNative(
        QStringLiteral("SELECT group_concat(Clase || ':' || Perdidas) FROM (SELECT * FROM ") +
        kTablaHuecosVersiones + QStringLiteral(" ORDER BY Clase)"));
    ASSERT_TRUE(leidos.rows && !leidos.rows->rows.empty());
    EXPECT_EQ(leidos.rows->rows.front().front().toString(), QStringLiteral("1:0,2:0,3:0"));

    ResultadoAnulacion r = AnularRecepcion(5, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(costos(), QStringLiteral("101/101 102/102 103/103 104/104 105/105 106/106"));
    EXPECT_EQ(r.devueltosSinComprobar.cuenta, kArticulos + 1);
    EXPECT_EQ(leer(QStringLiteral("SELECT COUNT(*) FROM CORVINA_VERSIONES_HUECOS WHERE Tablas IS NULL")),
              QStringLiteral("1"))
        << "the column added, the earlier gap still read as every table's";
}

TEST_F(AnulacionHuecosTest, AGapThatEndedBeforeTheReceptionCostsItNothing)
{
    base.execNative(QStringLiteral("INSERT INTO CORVINA_VERSIONES_HUECOS (Version, FechaHora) VALUES (1, "
                                   "'2026-03-01 09:00:00')"));
    const ResultadoAnulacion r = AnularRecepcion(5, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(costos(), QStringLiteral("101/101 102/102 103/103 104/104 105/105 106/106"));
    EXPECT_EQ(creado(), 0);
    EXPECT_EQ(r.devueltosSinComprobar.cuenta + r.dejadosSinComprobar.cuenta, 0);
    EXPECT_TRUE(MensajeAnulacion(5, r).contains(QStringLiteral("exactamente")));
}

// The counter made again at 1 by another program (an earlier version does so when it finds it lost):
// the next run or undo raises it above the versions in use before it takes one, so that a reception's
// stretch takes a number nobody holds, and both receptions are undone by their own versions.
TEST_F(AnulacionHuecosTest, ACounterMadeAgainBelowTheVersionsInUseIsRaisedBeforeTheNextReception)
{
    contadorDeNuevo(QStringLiteral("1"));
    CrearTablaSnapshot();
    recepcion6(2, 7);
    EXPECT_EQ(
        leer(QStringLiteral("SELECT COUNT(*) FROM V_AV_AzeciosTramos WHERE Transmision = 6 AND Version > "
                            "(SELECT MAX(Version) FROM V_AV_AzeciosTramos WHERE Transmision = 5)")),
        QStringLiteral("1"));

    ResultadoAnulacion r = AnularRecepcion(6, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.articulos, 1);
    r = AnularRecepcion(5, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(costos(), QStringLiteral("101/101 102/102 103/103 104/104 105/105 106/106"));
    EXPECT_TRUE(MensajeAnulacion(5, r).contains(QStringLiteral("exactamente")))
        << MensajeAnulacion(5, r).toStdString();
}

// Another program makes the counter again at 1 and writes article 3: the write gets the number the
// article held when the reception copied it, so its version tells nothing, but the article no longer
// holds its copy. It changed since: it stays, with its price-list row, and is named; the other
// articles go back by their versions. (Once the article stayed unnamed and its row went back.)
TEST_F(AnulacionHuecosTest, AWriteAnOldNumberHidesIsToldByTheRowNoLongerHoldingItsCopy)
{
    ASSERT_EQ(leer(QStringLiteral(
                       "SELECT V.Version = S.Version FROM V_AV_AzeciosSnapshot S JOIN V_MA_ARTICULOS A "
                       "ON A.IDARTICULO = S.IdArticulo JOIN CORVINA_VERSIONES V ON V.Fila = A.ID * 4 + 1 "
                       "WHERE S.Transmision = 5 AND S.IdArticulo = '%1' AND S.IdLista = ''")
                       .arg(id(3))),
              QStringLiteral("0"))
        << "the reception wrote article 3";
    escribirElTresConSuNumero();
    anularDejandoElTres(QStringLiteral("101/101 102/102 7/1103 104/104 105/105 106/106"));
}

// Another program makes the counter again at the number article 3 held when reception 5 copied it
// and writes the article; the next opening raises the counter; reception 6 copies article 3 (its
// copy holds that number again) and writes it. The two copies' one number does not tell that
// reception 5 never wrote the article: it changed since, stays with its price-list row, and is named.
// (Once the article was left unnamed and its row went back without it.)
TEST_F(AnulacionHuecosTest, ANumberACounterMadeAgainGaveTwiceDoesNotTellThatTheReceptionNeverWroteTheRow)
{
    escribirElTresConSuNumero();
    CrearTablaSnapshot();
    recepcion6(3, 8);
    ASSERT_EQ(leer(QStringLiteral("SELECT COUNT(DISTINCT Version) FROM V_AV_AzeciosSnapshot WHERE IdArticulo "
                                  "= '%1' AND IdLista = '' AND Transmision IN (5, 6)")
                       .arg(id(3))),
              QStringLiteral("1"));

    anularDejandoElTres(QStringLiteral("101/101 102/102 8/1103 104/104 105/105 106/106"));
}

} // namespace
} // namespace corvina::test

// Up to three receptions over the same rows: this version's 5 (with versions) writes article 1 and
// creates article 2; a program that kept no versions (6) copies both and writes them; this version's
// 7 writes them again. Each undo leaves what a later reception wrote since. The last undo that finds the rows
// free follows the chain down: 7's copy holds 6's write, 6's copy holds 5's (5 was undone after 6
// copied, or stands still), and so the rows end where they stood before 5, and the article 5 created
// goes.

#include "platform/ado/Recordset.h"
#include "platform/schema/FamilySchema.h"
#include "pricing/AnulacionRecepcion.h"
#include "pricing/SnapshotPrecios.h"

#include "common/ConfiguracionFixture.h"
#include "data/CodigoDisposiciones.h"
#include "data/Sesion.h"

namespace corvina::test {
namespace {

using namespace corvina::pricing;

class AnulacionCadenaTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
        gDB().SinMensajes = true;
        CrearTablaSnapshot();
        ASSERT_TRUE(ensureChangeRecord(gDB().gCnn));
        base.execNative(QStringLiteral("UPDATE CORVINA_VERSION SET Desde = '2026-03-01 08:00:00'"));
        for (const QString& sql : articulo(1, 100))
            base.exec(sql);
    }
    void TearDown() override
    {
        gUsuarioSistema = usuarioAnterior;
        BaseFamiliaTest::TearDown();
    }

    static QString id(int n) { return FmtCodigo(QString::number(n), 25); }
    // Article n with its purchase and sale rows, all at `costo`.
    static QStringList articulo(int n, int costo)
    {
        QStringList r{
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, "
                           "COSTO, PRECIO1) VALUES ('%1', 'art %2', 'K-%2', %3, %3)")
                .arg(id(n))
                .arg(n)
                .arg(costo)};
        for (const char* tipo : {"C", "V"})
            r << QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1) "
                                "VALUES ('%1', '  10', '%2', %3, %3)")
                     .arg(id(n), QLatin1String(tipo))
                     .arg(costo);
        return r;
    }
    void recepcion(int n, const QString& momento)
    {
        base.exec(
            QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, Hora, observaciones, "
                           "Responsable_Recepcion, Ubicacion_Archivo) VALUES ('P', %1, '%2', '%3', "
                           "'Lista', 'ana', '/datos/l.xlsx')")
                .arg(n)
                .arg(momento.left(10), momento.mid(11, 5)));
    }
    // The cost of articles 1 and 2 and of their purchase rows set to `costo`.
    static QString escribir(int costo)
    {
        return QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = %3 WHERE IDARTICULO IN ('%1', '%2'); UPDATE "
                              "V_MA_PRECIOS SET COSTO = %3 WHERE IDARTICULO IN ('%1', '%2') AND TIPOLISTA = "
                              "'C'")
            .arg(id(1), id(2))
            .arg(costo);
    }
    bool hayArticulo2()
    {
        return !leer(QStringLiteral("SELECT ID FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(id(2)))
                    .isEmpty();
    }
    // This version's run: one stretch that copies the articles there are and writes them; `crea`, it
    // creates article 2 first.
    void conVersiones(int n, const QString& momento, int costo, bool crea)
    {
        recepcion(n, momento);
        ado::Connection& cn = gDB().gCnn;
        ASSERT_TRUE(cn.beginTrans());
        ASSERT_EQ(AbrirVersionesRecepcion(n), QString());
        ASSERT_EQ(GuardarSnapshotArticulo(n, id(1)), QString());
        cn.errors().clear();
        if (crea)
            cn.executeBatch(
                (articulo(2, costo) << QStringLiteral(
                                           "INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, "
                                           "PrecioProv, PrecioProvAnt, Transmision) VALUES ('A', "
                                           "GETDATE(), '%1', %2, 0, %3)")
                                           .arg(id(2))
                                           .arg(costo)
                                           .arg(n))
                    .join(QStringLiteral("; ")));
        else if (hayArticulo2()) {
            ASSERT_EQ(GuardarSnapshotArticulo(n, id(2)), QString());
        }
        cn.errors().clear();
        cn.executeBatch(escribir(costo));
        ASSERT_TRUE(cn.errors().empty()) << cn.errors().descriptions().toStdString();
        ASSERT_EQ(CerrarVersionesRecepcion(), QString());
        ASSERT_TRUE(cn.commitTrans());
        base.execNative(
            QStringLiteral("UPDATE V_AV_AzeciosSnapshot SET FechaHora = '%1' WHERE Transmision = "
                           "%2; UPDATE V_AV_AzeciosTramos SET FechaHora = '%1' WHERE Transmision = %2")
                .arg(momento)
                .arg(n));
    }
    // A program that kept no versions: its copies name no row nor version, its writes get the versions
    // of their time from the triggers, and it keeps its record of what it left in each row.
    void sinVersiones(int n, const QString& momento, int costo)
    {
        recepcion(n, momento);
        ASSERT_EQ(GuardarSnapshotArticulo(n, id(1)), QString());
        if (hayArticulo2()) {
            ASSERT_EQ(GuardarSnapshotArticulo(n, id(2)), QString());
        }
        base.exec(escribir(costo));
        base.exec(QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, "
                                 "PrecioProvAnt, Transmision) VALUES ('M', GETDATE(), '%1', %2, 0, %3)")
                      .arg(id(1))
                      .arg(costo)
                      .arg(n));
        base.execNative(
            QStringLiteral("UPDATE V_AV_AzeciosSnapshot SET FechaHora = '%1', IdFila = NULL, Version "
                           "= NULL WHERE Transmision = %2; UPDATE V_AV_AzeciosProvHis SET FechaHora = "
                           "'%1' WHERE Transmision = %2")
                .arg(momento)
                .arg(n));
        base.execNative(
            QStringLiteral(
                "UPDATE V_MA_PRECIOS SET ACTUALIZABASE = 1 WHERE TIPOLISTA = 'C'; "
                "INSERT INTO V_AV_AzeciosGrabados (Transmision, IdArticulo, IdLista, TipoLista, Articulo, "
                "IdFila, Costo, Impuestos, Precio1, Precio2, Precio3, Precio4, Precio5, Precio6, Precio7, "
                "Precio8, Utilidad, TasaIVA, FhUltimoCosto, Texto, Descripcion) SELECT %1, IDARTICULO, '', "
                "'', IDARTICULO, ID, COSTO, IMPUESTOS, PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, "
                "PRECIO6, PRECIO7, PRECIO8, UTILIDAD, TASAIVA, FHULTIMOCOSTO, OBSERVACIONES, DESCRIPCION "
                "FROM V_MA_ARTICULOS; INSERT INTO V_AV_AzeciosGrabados (Transmision, IdArticulo, IdLista, "
                "TipoLista, Articulo, IdFila, Costo, Precio1, Precio2, Precio3, Precio4, Precio5, Precio6, "
                "Precio7, Precio8, Utilidad) SELECT %1, IDARTICULO, IDLISTA, IFNULL(TIPOLISTA, ''), "
                "IDARTICULO, ID, COSTO, PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIO6, PRECIO7, "
                "PRECIO8, UTILIDAD FROM V_MA_PRECIOS")
                .arg(n));
    }
    // Each undo is a program's own, on a connection of its own; its record dated `momento`.
    ResultadoAnulacion anular(int n, const QString& momento)
    {
        openAsProgram(gDB(), base);
        gDB().SinMensajes = true;
        ResultadoAnulacion r = AnularRecepcion(n, QStringLiteral("COSTO"));
        base.execNative(
            QStringLiteral("UPDATE V_AV_AzeciosAnuladas SET FechaHora = '%1' WHERE Transmision = %2")
                .arg(momento)
                .arg(n));
        return r;
    }
    // Article 1's cost and its rows', and whether article 2 and its rows are there.
    QStringList estado()
    {
        return base.lines(QStringLiteral("SELECT 'A', COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'")
                              .arg(id(1))) +
               base.lines(
                   QStringLiteral("SELECT TIPOLISTA, COSTO FROM V_MA_PRECIOS WHERE IDARTICULO = '%1' ORDER "
                                  "BY TIPOLISTA")
                       .arg(id(1))) +
               base.lines(QStringLiteral("SELECT 'creado', (SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE "
                                         "IDARTICULO = '%1'), (SELECT COUNT(*) FROM V_MA_PRECIOS WHERE "
                                         "IDARTICULO = '%1')")
                              .arg(id(2)));
    }

    QString usuarioAnterior;
};

struct Cadena {
    const char* nombre;
    // Reception 5 is undone: before 6 ran (after another program wrote article 1), after 6 and
    // before 7's undo, or last of all.
    enum { Antes, Medio, Ultima } primera;
    // Reception 7 runs (else 6's undo is the last).
    bool tercera;
    // The price-list rows' insert trigger lapses after the receptions ran (the next undo notes the gap).
    bool hueco;
    QStringList esperado;
};

class AnulacionCadenaOrdenTest : public AnulacionCadenaTest, public ::testing::WithParamInterface<Cadena> {};

// Undone after 6 copied the rows, 5's undo left them (6 wrote them since): the undo that finds them
// free (7's, or 5's own when it comes last) takes them down through 6's copy to 5's, and deletes the
// article 5 created. Undone before 6 ran, 5's undo left article 1 to another program's write and
// deleted its article: 6 copied that write, and 7's undo gives back just that. A gap of the triggers
// after the receptions does not stand in the way of 7's undo's hop across 6's copy, which read no
// version.
TEST_P(AnulacionCadenaOrdenTest, TheUndoThatFindsTheRowsFreeGoesDownThroughTheOlderProgramsCopy)
{
    const Cadena& c = GetParam();
    conVersiones(5, QStringLiteral("2026-03-10 10:00:05"), 110, true);
    if (c.primera == Cadena::Antes) {
        base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 130 WHERE IDARTICULO = '%1'").arg(id(1)));
        const ResultadoAnulacion r = anular(5, QStringLiteral("2026-03-10 12:00:00"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_FALSE(hayArticulo2()) << MensajeAnulacion(5, r).toStdString();
    }
    sinVersiones(6, QStringLiteral("2026-03-11 10:00:05"), 120);
    if (c.tercera)
        conVersiones(7, QStringLiteral("2026-03-12 10:00:05"), 140, false);
    if (c.hueco)
        base.execNative(QStringLiteral("DROP TRIGGER TR_CAMBIOS_VERSION_PRECIO_ALTA"));
    ResultadoAnulacion r;
    if (c.tercera) {
        r = anular(6, QStringLiteral("2026-03-12 11:00:00"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_GT(r.articulosCambiados.cuenta, 0) << MensajeAnulacion(6, r).toStdString();
    }
    if (c.primera == Cadena::Medio) {
        r = anular(5, QStringLiteral("2026-03-12 12:00:00"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_GT(r.articulosCambiados.cuenta, 0) << MensajeAnulacion(5, r).toStdString();
        EXPECT_TRUE(hayArticulo2()) << MensajeAnulacion(5, r).toStdString();
    }
    const int ultima = c.tercera ? 7 : 6;
    r = anular(ultima, QStringLiteral("2026-03-12 13:00:00"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    QString mensaje = MensajeAnulacion(ultima, r);
    EXPECT_EQ(r.articulosCambiados.cuenta + r.filasCambiadas.cuenta, 0) << mensaje.toStdString();
    // What went back across 6's copy is named as not checked: what another program wrote between the
    // receptions cannot be told.
    EXPECT_TRUE(r.sinComprobar.codigos.contains(QStringLiteral("K-1 (articulo 1)"))) << mensaje.toStdString();
    if (c.primera == Cadena::Ultima) {
        r = anular(5, QStringLiteral("2026-03-12 14:00:00"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        mensaje = MensajeAnulacion(5, r);
        EXPECT_EQ(r.articulosCambiados.cuenta + r.filasCambiadas.cuenta + r.creadosCambiados.cuenta, 0)
            << mensaje.toStdString();
    }
    EXPECT_EQ(estado(), c.esperado) << mensaje.toStdString();
}

const QStringList kAntesDeTodas = {QStringLiteral("A|100"), QStringLiteral("C|100"), QStringLiteral("V|100"),
                                   QStringLiteral("creado|0|0")};

INSTANTIATE_TEST_SUITE_P(
    Ordenes, AnulacionCadenaOrdenTest,
    ::testing::Values(Cadena{"PrimeraEnMedio", Cadena::Medio, true, false, kAntesDeTodas},
                      Cadena{"PrimeraEnMedioConHueco", Cadena::Medio, true, true, kAntesDeTodas},
                      Cadena{"PrimeraAlFinal", Cadena::Ultima, true, false, kAntesDeTodas},
                      Cadena{"PrimeraAntes",
                             Cadena::Antes,
                             true,
                             false,
                             {QStringLiteral("A|130"), QStringLiteral("C|110"), QStringLiteral("V|100"),
                              QStringLiteral("creado|0|0")}}),
    [](const auto& info) { return std::string(info.param.nombre); });

} // namespace
} // namespace corvina::test

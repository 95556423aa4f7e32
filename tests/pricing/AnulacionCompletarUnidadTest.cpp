// Two receptions made before the versions began write article 1 and its purchase row; the
// first is undone after the second wrote them, and its undo leaves them. Another program then writes
// the purchase row (or deletes it and inserts it again under a new row). The second's undo gives the
// article back and would complete the first's down to its copy: the purchase row cannot go, so the
// article and its rows stay together at the second's copy, and the article is named.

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

class AnulacionCompletarUnidadTest : public BaseFamiliaTest {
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
    // Article 1's cost and its rows', each with ActualizaBase.
    QStringList estado()
    {
        return base.lines(QStringLiteral("SELECT 'A', COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'")
                              .arg(id(1))) +
               base.lines(QStringLiteral("SELECT TIPOLISTA, COSTO FROM V_MA_PRECIOS WHERE IDARTICULO = '%1' "
                                         "ORDER BY TIPOLISTA")
                              .arg(id(1)));
    }

    QString usuarioAnterior;
};

struct Otro {
    const char* nombre;
    // What another program does to article 1's purchase row after the first undo.
    const char* sql;
};

class AnulacionCompletarUnidadOtroTest : public AnulacionCompletarUnidadTest,
                                         public ::testing::WithParamInterface<Otro> {};

TEST_P(AnulacionCompletarUnidadOtroTest, TheArticleStaysWithTheRowTheCompletionCannotTake)
{
    sinVersiones(6, QStringLiteral("2026-03-11 10:00:05"), 110);
    // 7 copies 6's write and writes the same cost again.
    sinVersiones(7, QStringLiteral("2026-03-12 10:00:05"), 110);
    // Both before the versions began (the older program's copies kept no ActualizaBase).
    base.execNative(
        QStringLiteral("DELETE FROM CORVINA_VERSIONES; UPDATE CORVINA_VERSION SET Desde = "
                       "'2026-03-12 10:30:00'; UPDATE V_AV_AzeciosSnapshot SET ActualizaBase = NULL"));
    ResultadoAnulacion r = anular(6, QStringLiteral("2026-03-12 11:00:00"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(estado(),
              (QStringList{QStringLiteral("A|110"), QStringLiteral("C|110"), QStringLiteral("V|100")}))
        << MensajeAnulacion(6, r).toStdString();
    base.execNative(QString::fromLatin1(GetParam().sql).arg(id(1)));
    r = anular(7, QStringLiteral("2026-03-12 12:00:00"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(7, r);
    // Both at 6's write (7's copy), never the article at 6's copy while its purchase row is not.
    EXPECT_EQ(estado(),
              (QStringList{QStringLiteral("A|110"), QStringLiteral("C|110"), QStringLiteral("V|100")}))
        << mensaje.toStdString();
    EXPECT_TRUE(r.articulosCambiados.codigos.contains(QStringLiteral("K-1 (articulo 1)")))
        << mensaje.toStdString();
    EXPECT_TRUE(mensaje.contains(QStringLiteral("cambio despues de esta sincronizacion")))
        << mensaje.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Otros, AnulacionCompletarUnidadOtroTest,
    ::testing::Values(Otro{"ActualizaBase",
                           "UPDATE V_MA_PRECIOS SET ACTUALIZABASE = 1 - IFNULL(ACTUALIZABASE, 0) WHERE "
                           "IDARTICULO = '%1' AND TIPOLISTA = 'C'"},
                      Otro{"Reinsertada",
                           "CREATE TEMP TABLE otra AS SELECT * FROM V_MA_PRECIOS WHERE IDARTICULO = '%1' AND "
                           "TIPOLISTA = 'C'; "
                           "DELETE FROM V_MA_PRECIOS WHERE ID IN (SELECT ID FROM temp.otra); UPDATE "
                           "temp.otra SET ID = NULL; "
                           "INSERT INTO V_MA_PRECIOS SELECT * FROM temp.otra; DROP TABLE temp.otra"}),
    [](const auto& info) { return std::string(info.param.nombre); });

} // namespace
} // namespace corvina::test

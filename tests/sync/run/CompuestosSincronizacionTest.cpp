#include "sync/run/Sincronizacion.h"

#include "data/CodigoDisposiciones.h"
#include "pricing/AnulacionRecepcion.h"
#include "pricing/CompuestosPendientes.h"
#include "pricing/PreciosFixture.h"
#include "pricing/RecepcionesPrecios.h"
#include "pricing/SnapshotPrecios.h"
#include "support/ForwardingBackend.h"
#include "support/ProgramDatabase.h"
#include "sync/run/CorridaPrueba.h"
#include "sync/run/PlanillaPrueba.h"

#include <QRegularExpression>

namespace corvina::test {
namespace {

using namespace corvina::sync;

// The program stopping dead (a kill, a power cut): not an error the run can catch.
struct Corte {};

// What becomes of the first stretch that wrote a draft sale price: its commit fails (the database
// undoes it), or the program dies just before or just after that commit.
enum class Final { CommitFalla, MuereAntes, MuereDespues };

class BackendDeTramo : public ForwardingBackend {
public:
    explicit BackendDeTramo(Final final) : ForwardingBackend(ado::makeSqliteBackend()), final(final) {}
    ado::BatchResult execute(const QString& sql, const std::vector<ado::Value>& params, int timeout,
                             ado::ErrorList& errors) override
    {
        if (muerto)
            throw Corte{};
        if (sql.contains(QLatin1String("V_MA_PRECIOS_BORRADOR"), Qt::CaseInsensitive) &&
            sql.contains(QLatin1String("INSERT"), Qt::CaseInsensitive))
            ++borradores;
        return ForwardingBackend::execute(sql, params, timeout, errors);
    }
    bool beginTransaction(ado::ErrorList& errors) override
    {
        if (muerto)
            throw Corte{};
        return ForwardingBackend::beginTransaction(errors);
    }
    bool commit(ado::ErrorList& errors) override
    {
        if (muerto)
            throw Corte{};
        if (borradores == 0 || hecho)
            return ForwardingBackend::commit(errors);
        hecho = true;
        if (final == Final::CommitFalla) {
            ado::Error e;
            e.description = QStringLiteral("disco lleno");
            errors.add(e);
            return false;
        }
        if (final == Final::MuereAntes) {
            muerto = true;
            throw Corte{};
        }
        ForwardingBackend::commit(errors);
        muerto = true;
        throw Corte{};
    }
    const Final final;
    int borradores = 0;
    bool hecho = false;
    bool muerto = false;
};

// A supplier list whose articles are inputs of composite articles, run with the list's option to
// update the composites on.
// The program dies as the list's roll-up starts, after its rows were committed one by one.
class BackendMuereEnRollUp : public ForwardingBackend {
public:
    BackendMuereEnRollUp() : ForwardingBackend(ado::makeSqliteBackend()) {}
    ado::BatchResult execute(const QString& sql, const std::vector<ado::Value>& params, int timeout,
                             ado::ErrorList& errors) override
    {
        // Only the roll-up reads a whole recipe.
        static const QRegularExpression receta(QStringLiteral("SELECT\\s+\\*\\s+FROM\\s+V_MA_INSUMOS\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
        if (receta.match(sql).hasMatch()) {
            muerto = true;
            throw Corte{};
        }
        return ForwardingBackend::execute(sql, params, timeout, errors);
    }
    bool muerto = false;
};

class CompuestosSincronizacionTest : public PreciosFixture {
protected:
    // A point of sale served from a database of the test's own, named through `sqlite`.
    void puntoDeVenta(const char* codigo, const TestDatabase& pdv, const ShortServerNames& sqlite)
    {
        base.exec(QStringLiteral("INSERT INTO V_TA_TPV (CODIGO, Descripcion, Server, Dbname, INTERNET, BAJA) "
                                 "VALUES ('%1', 'Local', %2, 'pdv', 0, 0)")
                      .arg(QString::fromLatin1(codigo), texto(sqlite(pdv))));
    }
    void articulo(const QString& codigo, const QString& codProv, int costo, bool compuesto = false)
    {
        base.exec(
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, COSTO, "
                           "IDUNIDAD, ActualizaCosto) VALUES (%1, %2, %3, %4, '   1', %5)")
                .arg(texto(id(codigo)), texto(QStringLiteral("Articulo ") + codigo),
                     codProv.isEmpty() ? QStringLiteral("NULL") : texto(FmtCodigo(codProv, 25)))
                .arg(costo)
                .arg(compuesto ? 1 : 0));
    }
    void insumo(const QString& compuesto, const QString& insumo, int cantidad)
    {
        base.exec(QStringLiteral(
                      "INSERT INTO V_MA_INSUMOS (IdArticulo, idarticuloINSUMO, Cantidad, IdUnidadInsumo) "
                      "VALUES (%1, %2, %3, '   1')")
                      .arg(texto(FmtCodigo(compuesto, 25)), texto(FmtCodigo(insumo, 25)))
                      .arg(cantidad));
    }
    QString valor(const QString& sql) { return leer(sql); }

    // Inputs 1 to 3 from the list; composite 10 uses 1 and 2 and has a sale list, 11 uses 10 and
    // 3, and 12 does not follow its inputs.
    void prepararLista()
    {
        articulo(QStringLiteral("1"), QStringLiteral("E-1"), 15);
        articulo(QStringLiteral("2"), QStringLiteral("E-2"), 30);
        articulo(QStringLiteral("3"), QStringLiteral("E-3"), 8);
        articulo(QStringLiteral("10"), QString(), 0, true);
        articulo(QStringLiteral("11"), QString(), 0, true);
        articulo(QStringLiteral("12"), QString(), 0, false);
        insumo(QStringLiteral("10"), QStringLiteral("1"), 2);
        insumo(QStringLiteral("10"), QStringLiteral("2"), 1);
        insumo(QStringLiteral("11"), QStringLiteral("10"), 1);
        insumo(QStringLiteral("11"), QStringLiteral("3"), 1);
        insumo(QStringLiteral("12"), QStringLiteral("1"), 1);
        base.exec(QStringLiteral(
                      "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, UTILIDAD, ConIva) VALUES "
                      "('   1', 'V', %1, 30, 0)")
                      .arg(texto(FmtCodigo(QStringLiteral("10"), 25))));
        fila(QStringLiteral("Corvina_ActualizarInsumos"), QStringLiteral("SI"));
        escribirCsv(carpeta.filePath(QStringLiteral("compuestos.csv")),
                    {{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO")},
                     {QStringLiteral("E-1"), QStringLiteral("Articulo 1"), QStringLiteral("20")},
                     {QStringLiteral("E-3"), QStringLiteral("Articulo 3"), QStringLiteral("8")}});
        base.exec(QStringLiteral(
                      "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, "
                      "Hoja, SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, "
                      "CamposClave, PreProcesoGeneraArchivo) VALUES ('Compuestos', %1, %2, NULL, '  10', %3, "
                      "'compuestos.csv', 0, 0, 0, 0, 0, '', 0)")
                      .arg(texto(conexionCsv(carpeta.path())),
                           texto(QStringLiteral(
                               "Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, "
                               "[PRECIO] as ART_PRECIOPROV from [compuestos.csv]")),
                           texto(carpeta.filePath(QStringLiteral("compuestos.csv")))));
    }

    // The list run on a backend that kills the program as its roll-up starts, then the database
    // opened again as the next start opens it: the killed reception's number (0 when the run was
    // not killed there).
    int correrHastaMorirEnRollUp()
    {
        auto propio = std::make_unique<BackendMuereEnRollUp>();
        const BackendMuereEnRollUp* backend = propio.get();
        gDB().SinMensajes = true;
        gDB().gCnn.setBackend(std::move(propio));
        gDB().OpenServerADODB(false, 3, base.connectionString());
        EXPECT_TRUE(gDB().gOpenFlag);
        FijarFilasPorTramo(1);
        EXPECT_THROW(correr(), Corte);
        FijarFilasPorTramo(0);
        const bool muerto = backend->muerto;
        gDB().gCnn.setBackend(nullptr);
        openAsProgram(gDB(), base);
        if (!muerto)
            return 0;
        return valor(QStringLiteral("SELECT MAX(Transmision) FROM MV_TRANSMISIONES WHERE Tipo = 'P'"))
            .toInt();
    }

    ResultadoSincronizacion correr()
    {
        return correrLista(QStringLiteral("Compuestos"), carpeta.filePath(QStringLiteral("reportes")));
    }

    // The list with sale prices recomputed into drafts, which reach the point of sale `pdv`.
    void conBorradores(const TestDatabase& pdv, const ShortServerNames& sqlite)
    {
        puntoDeVenta("   1", pdv, sqlite);
        prepararLista();
        fila(QStringLiteral("RespetarMKUP"), QStringLiteral("SI"));
        fila(QStringLiteral("PreciosArticulosPorBorrador"), QStringLiteral("SI"));
    }
    // A draft sale price (list type V) stored here and at the point of sale, the codes as given.
    void borrador(TestDatabase& pdv, const QString& articulo, const char* lista, const char* costo,
                  const char* precio4)
    {
        const QString sql =
            QStringLiteral("INSERT INTO V_MA_PRECIOS_BORRADOR (IDARTICULO, TIPOLISTA, idLista, "
                           "Nombre, costo, Precio4) VALUES (%1, 'V', '%2', 'Lista', %3, %4)")
                .arg(texto(articulo), QLatin1String(lista), QLatin1String(costo), QLatin1String(precio4));
        base.exec(sql);
        pdv.exec(sql);
    }

    QTemporaryDir carpeta;
};

TEST_F(CompuestosSincronizacionTest, ListWithTheOptionOnRollsNewCostsUpToCompositesAndTheirPrices)
{
    prepararLista();
    fila(QStringLiteral("RespetarMKUP"), QStringLiteral("SI"));
    // Any window or message would fail the test: the scripted service has no answer queued.
    const ResultadoSincronizacion r = correr();
    ASSERT_TRUE(r.completa);
    EXPECT_EQ(r.listas.at(0).contadores.Actualizados, 1);
    EXPECT_EQ(costo(QStringLiteral("1")), QStringLiteral("20"));
    // 2 x 20 + 30; then 70 + 8 one level up; 12 does not follow its inputs.
    EXPECT_EQ(costo(QStringLiteral("10")), QStringLiteral("70"));
    EXPECT_EQ(costo(QStringLiteral("11")), QStringLiteral("78"));
    EXPECT_EQ(costo(QStringLiteral("12")), QStringLiteral("0"));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT PRECIO4 FROM V_MA_PRECIOS WHERE IDLISTA = '   1' AND TIPOLISTA = 'V'")),
        QStringLiteral("91"));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE IDLISTA = '   1' AND TIPOLISTA = 'V'")),
        QStringLiteral("70"));

    const ResultadoSincronizacion r2 = correr();
    EXPECT_EQ(r2.listas.at(0).contadores.Actualizados, 0);
    EXPECT_EQ(costo(QStringLiteral("10")), QStringLiteral("70"));
    EXPECT_EQ(costo(QStringLiteral("11")), QStringLiteral("78"));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT PRECIO4 FROM V_MA_PRECIOS WHERE IDLISTA = '   1' AND TIPOLISTA = 'V'")),
        QStringLiteral("91"));
}

TEST_F(CompuestosSincronizacionTest, UndoOfTheRunGivesTheCompositesTheirPricesBack)
{
    prepararLista();
    fila(QStringLiteral("RespetarMKUP"), QStringLiteral("SI"));
    articulo(QStringLiteral("13"), QString(), 99, true);
    base.exec(
        QStringLiteral("INSERT INTO V_MA_INSUMOS (IdArticulo, idarticuloINSUMO, Cantidad, IdUnidadInsumo) "
                       "VALUES (%1, %2, 2.125, '   1')")
            .arg(texto(id(QStringLiteral("13"))), texto(id(QStringLiteral("1")))));
    base.exec(QStringLiteral(
        "UPDATE V_MA_PRECIOS SET PRECIO4 = 55, COSTO = 44 WHERE IDLISTA = '   1' AND TIPOLISTA = 'V'"));
    // With the supplier's class set, the roll-up leaves its remark on each composite it writes.
    fila(QStringLiteral("CLASEPRECIOLISTAPROV"), QStringLiteral("0"));
    const QString observacion =
        QStringLiteral("SELECT OBSERVACIONES FROM V_MA_ARTICULOS WHERE IDARTICULO = ") +
        texto(id(QStringLiteral("10")));
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET OBSERVACIONES = 'Receta' WHERE IDARTICULO = ") +
              texto(id(QStringLiteral("10"))));
    const ResultadoSincronizacion r = correr();
    ASSERT_TRUE(r.completa);
    ASSERT_TRUE(valor(observacion).startsWith(QStringLiteral("CAMBIA COSTO")))
        << valor(observacion).toStdString();
    ASSERT_EQ(costo(QStringLiteral("13")), QStringLiteral("42.5"));
    ASSERT_EQ(costo(QStringLiteral("11")), QStringLiteral("78"));
    ASSERT_EQ(
        valor(QStringLiteral("SELECT PRECIO4 FROM V_MA_PRECIOS WHERE IDLISTA = '   1' AND TIPOLISTA = 'V'")),
        QStringLiteral("91"));

    const pricing::ResultadoAnulacion a = pricing::AnularRecepcion(r.NroTransmision, QStringLiteral("COSTO"));
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_EQ(costo(QStringLiteral("1")), QStringLiteral("15"));
    EXPECT_EQ(costo(QStringLiteral("13")), QStringLiteral("99"));
    EXPECT_EQ(costo(QStringLiteral("10")), QStringLiteral("0"));
    EXPECT_EQ(costo(QStringLiteral("11")), QStringLiteral("0")) << "two levels up as well";
    EXPECT_EQ(valor(observacion), QStringLiteral("Receta"));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT PRECIO4 FROM V_MA_PRECIOS WHERE IDLISTA = '   1' AND TIPOLISTA = 'V'")),
        QStringLiteral("55"));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE IDLISTA = '   1' AND TIPOLISTA = 'V'")),
        QStringLiteral("44"));
}

// A size and colour variant that the run copies its parent onto is in the reception's snapshot:
// the undo gives it its price back with the parent's.
TEST_F(CompuestosSincronizacionTest, UndoGivesTheVariantsTheRunRewroteTheirPricesBack)
{
    prepararLista();
    base.exec(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO, IDUNIDAD, TALLEDEFAULT) "
                       "VALUES ('1|U|M|-', 'Articulo 1 U M', 15, '   1', 'M')"));
    const ResultadoSincronizacion r = correr();
    ASSERT_TRUE(r.completa);
    ASSERT_EQ(valor(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = '1|U|M|-'")),
              QStringLiteral("20"))
        << "the run copied the parent onto its variant";
    const pricing::ResultadoAnulacion a = pricing::AnularRecepcion(r.NroTransmision, QStringLiteral("COSTO"));
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_EQ(costo(QStringLiteral("1")), QStringLiteral("15"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = '1|U|M|-'")),
              QStringLiteral("15"));
    EXPECT_TRUE(pricing::MensajeAnulacion(r.NroTransmision, a).contains(QStringLiteral("exactamente")));
}

TEST_F(CompuestosSincronizacionTest, DraftSalePricesOfTheCompositesReachBothPointsOfSale)
{
    TestDatabase pdv1, pdv2;
    const ShortServerNames sqlite;
    puntoDeVenta("   1", pdv1, sqlite);
    puntoDeVenta("   2", pdv2, sqlite);
    prepararLista();
    fila(QStringLiteral("RespetarMKUP"), QStringLiteral("SI"));
    fila(QStringLiteral("PreciosArticulosPorBorrador"), QStringLiteral("SI"));
    ASSERT_TRUE(correr().completa);
    EXPECT_EQ(valor(QStringLiteral("SELECT PRECIO4 FROM V_MA_PRECIOS WHERE IDLISTA = '   1'")),
              QStringLiteral("0"))
        << "with drafts the sale list is untouched";
    EXPECT_EQ(
        base.count(QStringLiteral("V_MA_PRECIOS_BORRADOR"), QStringLiteral("costo = 70 AND Precio4 = 91")),
        1);
    for (TestDatabase* pdv : {&pdv1, &pdv2})
        EXPECT_EQ(pdv->count(QStringLiteral("V_MA_PRECIOS_BORRADOR"),
                             QStringLiteral(
                                 "IDARTICULO = '%1' AND idLista = '   1' AND TIPOLISTA = 'V' AND costo = 70 "
                                 "AND Precio4 = 91")
                                 .arg(FmtCodigo(QStringLiteral("10"), 25))),
                  1);
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TPV"), QStringLiteral("CONECTADO = 1")), 2);
}

// The drafts the roll-up wrote go back with the undo: one that was there before gets its values
// back, one the run added is deleted; the points of sale end with what the main database holds.
TEST_F(CompuestosSincronizacionTest, UndoPutsTheRollUpsDraftsBackAndThePointsOfSaleFollow)
{
    TestDatabase pdv;
    const ShortServerNames sqlite;
    conBorradores(pdv, sqlite);
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, UTILIDAD, ConIva) VALUES "
                       "('   1', 'V', %1, 0, 0)")
            .arg(texto(FmtCodigo(QStringLiteral("11"), 25))));
    borrador(pdv, FmtCodigo(QStringLiteral("10"), 25), "   1", "44", "55");
    const ResultadoSincronizacion r = correr();
    ASSERT_TRUE(r.completa);
    const QString condicion = QStringLiteral("IDARTICULO = '%1' AND costo = %2 AND Precio4 = %3");
    const QString diez = FmtCodigo(QStringLiteral("10"), 25), once = FmtCodigo(QStringLiteral("11"), 25);
    for (TestDatabase* b : {&base, &pdv}) {
        ASSERT_EQ(b->count(QStringLiteral("V_MA_PRECIOS_BORRADOR"),
                           condicion.arg(diez, QStringLiteral("70"), QStringLiteral("91"))),
                  1);
        ASSERT_EQ(b->count(QStringLiteral("V_MA_PRECIOS_BORRADOR"),
                           condicion.arg(once, QStringLiteral("78"), QStringLiteral("78"))),
                  1);
    }

    const pricing::ResultadoAnulacion a = pricing::AnularRecepcion(r.NroTransmision, QStringLiteral("COSTO"));
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_EQ(a.borradores, 1);
    EXPECT_EQ(a.borradoresQuitados, 1);
    for (TestDatabase* b : {&base, &pdv}) {
        EXPECT_EQ(b->count(QStringLiteral("V_MA_PRECIOS_BORRADOR")), 1);
        EXPECT_EQ(b->count(QStringLiteral("V_MA_PRECIOS_BORRADOR"),
                           condicion.arg(diez, QStringLiteral("44"), QStringLiteral("55"))),
                  1);
    }
    EXPECT_EQ(base.count(QStringLiteral("V_AV_ReplicacionPendiente")), 0) << "every change was sent";
    EXPECT_TRUE(pricing::MensajeAnulacion(r.NroTransmision, a).contains(QStringLiteral("exactamente")));
}

// The family stored a composite trimmed ("CMP") and its draft sale price right-aligned, here and at
// the point of sale. The roll-up rewrites that draft; the undo gives it its values back in both
// places, and says the undo was exact only because it was.
TEST_F(CompuestosSincronizacionTest, UndoPutsBackADraftStoredInTheOtherLayoutHereAndAtThePointOfSale)
{
    TestDatabase pdv;
    const ShortServerNames sqlite;
    conBorradores(pdv, sqlite);
    articulo(QStringLiteral("CMP"), QString(), 3, true);
    ASSERT_EQ(id(QStringLiteral("CMP")), QStringLiteral("CMP"));
    insumo(QStringLiteral("CMP"), QStringLiteral("1"), 1);
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, UTILIDAD, ConIva) VALUES "
                       "('   1', 'V', 'CMP', 30, 0)"));
    const QString alineado = CodigoAlineadoEn(QStringLiteral("CMP"), 25);
    borrador(pdv, alineado, "   1", "5", "6.5");
    const QString condicion = QStringLiteral("IDARTICULO = %1 AND costo = %2 AND Precio4 = %3");
    const ResultadoSincronizacion r = correr();
    ASSERT_TRUE(r.completa);
    for (TestDatabase* b : {&base, &pdv})
        ASSERT_EQ(b->count(QStringLiteral("V_MA_PRECIOS_BORRADOR"),
                           condicion.arg(texto(alineado), QStringLiteral("20"), QStringLiteral("26"))),
                  1);

    const pricing::ResultadoAnulacion a = pricing::AnularRecepcion(r.NroTransmision, QStringLiteral("COSTO"));
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_EQ(costo(QStringLiteral("CMP")), QStringLiteral("3"));
    for (TestDatabase* b : {&base, &pdv}) {
        // Composite 10's draft was the run's own, and goes; CMP's is back as it was.
        EXPECT_EQ(b->count(QStringLiteral("V_MA_PRECIOS_BORRADOR")), 1);
        EXPECT_EQ(b->count(QStringLiteral("V_MA_PRECIOS_BORRADOR"),
                           condicion.arg(texto(alineado), QStringLiteral("5"), QStringLiteral("6.5"))),
                  1);
    }
    EXPECT_EQ(a.borradores, 1);
    EXPECT_EQ(a.borradoresQuitados, 1);
    const QString mensaje = pricing::MensajeAnulacion(r.NroTransmision, a);
    EXPECT_TRUE(mensaje.contains(QStringLiteral("Precios borrador devueltos: 1\r\n")))
        << mensaje.toStdString();
    EXPECT_TRUE(mensaje.contains(QStringLiteral("exactamente"))) << mensaje.toStdString();
}

// After the run an operator adds a draft for a composite the run changed, and someone deletes the
// draft the run rewrote: the undo leaves the new draft (here and at the point of sale), cannot put
// the deleted one back, and says both instead of saying it was exact.
TEST_F(CompuestosSincronizacionTest, UndoLeavesALaterDraftAndNamesADeletedOne)
{
    TestDatabase pdv;
    const ShortServerNames sqlite;
    conBorradores(pdv, sqlite);
    const QString diez = FmtCodigo(QStringLiteral("10"), 25);
    borrador(pdv, diez, "   1", "44", "55");
    const ResultadoSincronizacion r = correr();
    ASSERT_TRUE(r.completa);
    borrador(pdv, diez, "   2", "7", "8");
    base.exec(QStringLiteral("DELETE FROM V_MA_PRECIOS_BORRADOR WHERE idLista = '   1'"));

    const pricing::ResultadoAnulacion a = pricing::AnularRecepcion(r.NroTransmision, QStringLiteral("COSTO"));
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    for (TestDatabase* b : {&base, &pdv})
        EXPECT_EQ(b->count(QStringLiteral("V_MA_PRECIOS_BORRADOR"),
                           QStringLiteral("idLista = '   2' AND costo = 7 AND Precio4 = 8")),
                  1);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS_BORRADOR")), 1);
    EXPECT_EQ(a.borradores, 0);
    EXPECT_EQ(a.borradoresQuitados, 0);
    EXPECT_EQ(a.borradoresSinRestaurar, 1);
    EXPECT_EQ(a.borradoresAgregados, 1);
    const QString mensaje = pricing::MensajeAnulacion(r.NroTransmision, a);
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente"))) << mensaje.toStdString();
    EXPECT_TRUE(mensaje.contains(
        QStringLiteral("1 precio borrador que ya no existe: articulo 10\r\n- 1 precio borrador "
                       "agregado despues, que queda como esta")))
        << mensaje.toStdString();
}

// A run on another computer is in its second list: its reception has the counts of its first one,
// and the roll-up of the inputs it changed is owed. A start here leaves that roll-up to the live run
// (no composite rewritten, nothing added to its reception). Once the run's mark is stale the run is
// dead: the start completes the reception as interrupted and its roll-up under it, copying each
// composite once, and the reception's undo gives every price back.
TEST_F(CompuestosSincronizacionTest, AStartLeavesTheRollUpOfAReceptionALiveRunWritesAlone)
{
    prepararLista();
    pricing::CrearTablaSnapshot();
    pricing::CrearTablaCompuestosPendientes();
    const QString otraComputadora = QStringLiteral("0123456789abcdef0123456789abcdef");
    const auto marcar = [&](qint64 segundos) {
        base.exec(QStringLiteral("UPDATE MV_TRANSMISIONES SET MarcaEnCurso = %1 WHERE Transmision = 40")
                      .arg(texto(pricing::TextoMarcaEnCurso(
                          QDateTime::currentDateTimeUtc().addSecs(-segundos), otraComputadora, 4321))));
    };
    base.exec(QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, observaciones, ANULADO, "
                             "registros_recibidos, registros_enviados) VALUES ('P', 40, 'Uno', 0, 1, 1)"));
    marcar(10);
    // Its first list's write, under the reception's version as the run writes it.
    ASSERT_EQ(pricing::AbrirVersionesRecepcion(40), QString());
    ASSERT_EQ(pricing::GuardarSnapshotArticulo(40, id(QStringLiteral("1"))), QString());
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 20 WHERE IDARTICULO = %1")
                  .arg(texto(id(QStringLiteral("1")))));
    ASSERT_EQ(pricing::CerrarVersionesRecepcion(), QString());
    ASSERT_EQ(pricing::AnotarCompuestoPendiente(40, id(QStringLiteral("1"))), QString());
    const QString copiasDeDiez = QStringLiteral("Transmision = 40 AND IdArticulo = %1 AND IdLista = ''")
                                     .arg(texto(id(QStringLiteral("10"))));

    // What a start does before its lists.
    const auto inicio = [] {
        pricing::CompletarRecepcionesInterrumpidas();
        pricing::CompletarCompuestosPendientes();
    };
    inicio();
    EXPECT_EQ(costo(QStringLiteral("10")), QStringLiteral("0"));
    EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosSnapshot"), copiasDeDiez), 0);
    EXPECT_EQ(base.count(QStringLiteral("V_AV_CompuestosPendientes"), QStringLiteral("Transmision = 40")), 1);
    EXPECT_EQ(leer(QStringLiteral("SELECT observaciones FROM MV_TRANSMISIONES WHERE Transmision = 40")),
              QStringLiteral("Uno"));

    marcar(pricing::kSegundosMarcaVencida + 60);
    inicio();
    EXPECT_EQ(costo(QStringLiteral("10")), QStringLiteral("70"));
    EXPECT_EQ(costo(QStringLiteral("11")), QStringLiteral("78"));
    EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosSnapshot"), copiasDeDiez), 1);
    EXPECT_EQ(base.count(QStringLiteral("V_AV_CompuestosPendientes")), 0);
    EXPECT_EQ(leer(QStringLiteral("SELECT observaciones FROM MV_TRANSMISIONES WHERE Transmision = 40")),
              QStringLiteral("Uno (interrumpida)"));
    inicio();
    EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosSnapshot"), copiasDeDiez), 1);

    const pricing::ResultadoAnulacion a = pricing::AnularRecepcion(40, QStringLiteral("COSTO"));
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_EQ(costo(QStringLiteral("1")), QStringLiteral("15"));
    EXPECT_EQ(costo(QStringLiteral("10")), QStringLiteral("0"));
    EXPECT_EQ(costo(QStringLiteral("11")), QStringLiteral("0"));
    EXPECT_TRUE(pricing::MensajeAnulacion(40, a).contains(QStringLiteral("exactamente")));
}

// An article deleted after the run cannot get its prices back: the message says so, and does not
// say the undo was exact.
TEST_F(CompuestosSincronizacionTest, UndoMessageNamesWhatItCouldNotPutBack)
{
    prepararLista();
    const ResultadoSincronizacion r = correr();
    ASSERT_TRUE(r.completa);
    base.exec(QStringLiteral("DELETE FROM V_MA_ARTICULOS WHERE IDARTICULO = %1")
                  .arg(texto(id(QStringLiteral("11")))));
    const pricing::ResultadoAnulacion a = pricing::AnularRecepcion(r.NroTransmision, QStringLiteral("COSTO"));
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_EQ(a.articulosSinRestaurar, 1);
    const QString mensaje = pricing::MensajeAnulacion(r.NroTransmision, a);
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente"))) << mensaje.toStdString();
    EXPECT_TRUE(mensaje.contains(QStringLiteral("1 articulo que ya no existe"))) << mensaje.toStdString();
}

class CompuestosTramoTest : public CompuestosSincronizacionTest, public ::testing::WithParamInterface<Final> {
protected:
    // Every draft a point of sale holds is in the main database with the same values.
    void puntoDeVentaNoAdelantado(TestDatabase& pdv, const char* momento)
    {
        ado::Recordset rs;
        ASSERT_TRUE(
            rs.open(QStringLiteral("SELECT IDARTICULO, idLista, costo, Precio4 FROM V_MA_PRECIOS_BORRADOR"),
                    pdv.connection()));
        for (; !rs.eof(); rs.moveNext())
            EXPECT_EQ(
                base.count(QStringLiteral("V_MA_PRECIOS_BORRADOR"),
                           QStringLiteral("IDARTICULO = %1 AND idLista = %2 AND costo = %3 AND Precio4 = %4")
                               .arg(texto(TextoCampo(rs.value(0))), texto(TextoCampo(rs.value(1))),
                                    TextoCampo(rs.value(2)), TextoCampo(rs.value(3)))),
                1)
                << momento << ": the point of sale holds a draft the main database does not";
    }
};

TEST_P(CompuestosTramoTest, PointsOfSaleGetOnlyWhatTheMainDatabaseCommitted)
{
    TestDatabase pdv;
    const ShortServerNames sqlite;
    conBorradores(pdv, sqlite);

    auto propio = std::make_unique<BackendDeTramo>(GetParam());
    BackendDeTramo* backend = propio.get();
    gDB().SinMensajes = true;
    gDB().gCnn.setBackend(std::move(propio));
    gDB().OpenServerADODB(false, 3, base.connectionString());
    ASSERT_TRUE(gDB().gOpenFlag);
    if (GetParam() == Final::CommitFalla) {
        // A silent run logs its messages.
        EXPECT_FALSE(correr().listas.at(0).falla.isEmpty());
        EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS_BORRADOR")), 0) << "the stretch was undone";
    } else {
        EXPECT_THROW(correr(), Corte);
        ASSERT_TRUE(backend->muerto);
    }
    ASSERT_TRUE(backend->hecho) << "a stretch wrote a draft";
    puntoDeVentaNoAdelantado(pdv, "after the stretch");
    EXPECT_EQ(pdv.count(QStringLiteral("V_MA_PRECIOS_BORRADOR")), 0)
        << "nothing is sent before the commit, nor after a commit the program did not live past";

    // The next start: a new connection on the same database, and the list run again.
    gDB().gCnn.setBackend(nullptr);
    openAsProgram(gDB(), base);
    ASSERT_TRUE(correr().completa);
    EXPECT_EQ(
        base.count(QStringLiteral("V_MA_PRECIOS_BORRADOR"), QStringLiteral("costo = 70 AND Precio4 = 91")),
        1);
    EXPECT_EQ(
        pdv.count(QStringLiteral("V_MA_PRECIOS_BORRADOR"), QStringLiteral("costo = 70 AND Precio4 = 91")), 1);
    puntoDeVentaNoAdelantado(pdv, "after the next run");
    EXPECT_EQ(base.count(QStringLiteral("V_AV_ReplicacionPendiente")), 0) << "every change was sent";
}

INSTANTIATE_TEST_SUITE_P(Finales, CompuestosTramoTest,
                         ::testing::Values(Final::CommitFalla, Final::MuereAntes, Final::MuereDespues),
                         [](const ::testing::TestParamInfo<Final>& i) {
                             return std::string(i.param == Final::CommitFalla  ? "CommitFalla"
                                                : i.param == Final::MuereAntes ? "MuereAntes"
                                                                               : "MuereDespues");
                         });

// A run killed before its roll-up is written leaves it owed: the next run's start writes it, and
// the killed reception's undo gives the composites their prices back.
TEST_F(CompuestosSincronizacionTest, RollUpOfAKilledRunIsWrittenByTheNextStart)
{
    prepararLista();
    const int killed = correrHastaMorirEnRollUp();
    ASSERT_GT(killed, 0);
    ASSERT_EQ(costo(QStringLiteral("1")), QStringLiteral("20")) << "the rows were committed";
    ASSERT_EQ(costo(QStringLiteral("10")), QStringLiteral("0")) << "the roll-up was not";

    // The next run, of a list that rolls up nothing itself.
    base.exec(
        QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'NO' WHERE CLAVE = 'Corvina_ActualizarInsumos'"));
    ASSERT_TRUE(correr().completa);
    EXPECT_EQ(costo(QStringLiteral("10")), QStringLiteral("70"));
    EXPECT_EQ(costo(QStringLiteral("11")), QStringLiteral("78"));
    EXPECT_EQ(base.count(QStringLiteral("V_AV_CompuestosPendientes")), 0);

    const pricing::ResultadoAnulacion a = pricing::AnularRecepcion(killed, QStringLiteral("COSTO"));
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_EQ(costo(QStringLiteral("1")), QStringLiteral("15"));
    EXPECT_EQ(costo(QStringLiteral("10")), QStringLiteral("0"));
    EXPECT_EQ(costo(QStringLiteral("11")), QStringLiteral("0"));
}

// After a killed run, an operator adds a draft sale price for a composite whose roll-up the run
// owed. The next start completes the reception (its count is the rows whose price changed) and the
// roll-up, which rewrites that draft; the reception's undo gives the draft back whole, as the
// operator left it, and never deletes it.
TEST_F(CompuestosSincronizacionTest, AnOperatorsDraftAfterAKilledRunComesBackWholeFromItsUndo)
{
    TestDatabase pdv;
    const ShortServerNames sqlite;
    conBorradores(pdv, sqlite);
    const int killed = correrHastaMorirEnRollUp();
    ASSERT_GT(killed, 0);
    const QString diez = FmtCodigo(QStringLiteral("10"), 25);
    ASSERT_EQ(base.count(QStringLiteral("V_MA_PRECIOS_BORRADOR")), 0);
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOS_BORRADOR (IDARTICULO, TIPOLISTA, idLista, Nombre, costo, "
                       "Precio4) VALUES (%1, 'V', '   1', 'Operador', 7, 9)")
            .arg(texto(diez)));

    base.exec(
        QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'NO' WHERE CLAVE = 'Corvina_ActualizarInsumos'"));
    ASSERT_TRUE(correr().completa);
    const QString borrador = QStringLiteral(" FROM V_MA_PRECIOS_BORRADOR WHERE IDARTICULO = ") + texto(diez);
    ASSERT_EQ(valor(QStringLiteral("SELECT costo") + borrador), QStringLiteral("70"));
    // One row of the killed list changed its price (E-1, 15 to 20); E-3 came with the price it had.
    EXPECT_EQ(valor(QStringLiteral("SELECT registros_recibidos FROM MV_TRANSMISIONES WHERE Tipo = 'P' AND "
                                   "Transmision = %1")
                        .arg(killed)),
              QStringLiteral("1"));

    const pricing::ResultadoAnulacion a = pricing::AnularRecepcion(killed, QStringLiteral("COSTO"));
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT costo") + borrador), QStringLiteral("7"));
    EXPECT_EQ(valor(QStringLiteral("SELECT Precio4") + borrador), QStringLiteral("9"));
    EXPECT_EQ(valor(QStringLiteral("SELECT Nombre") + borrador), QStringLiteral("Operador"));
    EXPECT_EQ(costo(QStringLiteral("10")), QStringLiteral("0"));
    EXPECT_TRUE(pricing::MensajeAnulacion(killed, a).contains(QStringLiteral("exactamente")))
        << pricing::MensajeAnulacion(killed, a).toStdString();
}

// A composite the list prices itself, one of whose inputs the list changes too: it follows its
// inputs, in whichever order the rows come.
TEST_F(CompuestosSincronizacionTest, CompositePricedByTheListFollowsItsChangedInputsInAnyRowOrder)
{
    prepararLista();
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET CODIGOARTPROVEEDOR = %1 WHERE IDARTICULO = %2")
                  .arg(texto(FmtCodigo(QStringLiteral("E-10"), 25)), texto(id(QStringLiteral("10")))));
    const QStringList cabecera{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"),
                               QStringLiteral("PRECIO")};
    const QStringList uno{QStringLiteral("E-1"), QStringLiteral("Articulo 1"), QStringLiteral("20")};
    const QStringList diez{QStringLiteral("E-10"), QStringLiteral("Articulo 10"), QStringLiteral("99")};
    const QStringList tres{QStringLiteral("E-3"), QStringLiteral("Articulo 3"), QStringLiteral("8")};
    for (const std::vector<QStringList>& filas : {std::vector<QStringList>{cabecera, uno, diez, tres},
                                                  std::vector<QStringList>{cabecera, diez, tres, uno}}) {
        base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 15 WHERE IDARTICULO = %1")
                      .arg(texto(id(QStringLiteral("1")))));
        escribirCsv(carpeta.filePath(QStringLiteral("compuestos.csv")), filas);
        const ResultadoSincronizacion r = correr();
        ASSERT_TRUE(r.completa);
        EXPECT_EQ(costo(QStringLiteral("10")), QStringLiteral("70"));
        EXPECT_EQ(costo(QStringLiteral("11")), QStringLiteral("78"));
    }
}

} // namespace
} // namespace corvina::test

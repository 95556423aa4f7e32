// A reception of this version (1, with versions) followed by one of a program that kept no versions
// (2, made after the versions began: its writes got the versions of their time, as another program's
// do). The undo of 2 cannot tell its writes from another program's: it gives its rows back to its
// copies, which hold what 1 left as far as anything tells, and names them as not checked. The later
// undo of 1 still knows them for that: it gives them back (or deletes the articles 1 created) and
// names them as not checked, unless something wrote them since the undo of 2.

#include "platform/ado/Recordset.h"
#include "pricing/AnulacionRecepcion.h"

#include "common/ConfiguracionFixture.h"
#include "data/CodigoDisposiciones.h"
#include "data/Sesion.h"

#include <QFile>

namespace corvina::test {
namespace {

using namespace corvina::pricing;

// What the rows of a table hold, by ID, every column but those that stamp who wrote them and
// `omitida`.
QStringList filas(TestDatabase& base, const QString& tabla, const QString& omitida = QString())
{
    QStringList r;
    ado::Recordset rs;
    EXPECT_TRUE(rs.open(QStringLiteral("SELECT * FROM \"%1\" ORDER BY ID").arg(tabla), base.connection()))
        << base.connection().errors().descriptions().toStdString();
    for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
        QStringList valores;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const ado::Field f = rs.field(i);
            const QString nombre = f.name.toUpper();
            if (nombre != QLatin1String("DESDETRIGGER") && nombre != QLatin1String("USUARIO") &&
                nombre != omitida)
                valores << nombre + QLatin1Char('=') +
                               (f.value.isNull() ? QStringLiteral("NULL") : TextoCampo(f.value));
        }
        r << valores.join(QLatin1Char('|'));
    }
    base.connection().errors().clear();
    return r;
}

const char* const kLinea = "Una anulacion posterior devolvio sin poder comprobarlo parte de lo que escribio "
                           "esta sincronizacion";

class AnulacionSinComprobarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(carpetaLog.isValid());
        FijarRutaLogAvisoErrorParaPruebas(carpetaLog.filePath(QStringLiteral("BXERR.LOG")));
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
        for (const char* sufijo : {"", "-wal", "-shm"})
            QFile::remove(base.path() + QLatin1String(sufijo));
        ASSERT_TRUE(QFile::copy(QStringLiteral(CORVINA_FIXTURES_PRECIOS "/esta-luego-982.db"), base.path()));
        QFile(base.path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        articulosAntes = filas(base, QStringLiteral("MODELO_A_0"));
        preciosAntes = filas(base, QStringLiteral("MODELO_P_0"), QStringLiteral("ACTUALIZABASE"));
        ASSERT_FALSE(articulosAntes.isEmpty());
        // The record of stages goes: its codes would read as a customer's table naming the articles.
        base.execNative(QStringLiteral("DROP TABLE MODELO_ETAPAS"));
        for (const char* tabla : {"A", "P", "B"})
            for (int etapa = 0; etapa <= 2; ++etapa)
                base.execNative(
                    QStringLiteral("DROP TABLE MODELO_%1_%2").arg(QLatin1String(tabla)).arg(etapa));
    }
    void TearDown() override
    {
        FijarFilasPorPasoAnulacion(0);
        DB_Dll& db = gDB();
        db.gCnn.close();
        db.gOpenFlag = false;
        db.gCnn.errors().clear();
        gUsuarioSistema = usuarioAnterior;
        FijarRutaLogAvisoErrorParaPruebas(QString());
    }
    // Each undo is a program's own; `pasos` > 0 stops it after that many steps.
    ResultadoAnulacion anular(int n, int pasos = 0)
    {
        openAsProgram(gDB(), base);
        gDB().SinMensajes = true;
        gTablaConfiguracion = QStringLiteral("ta_configuracion");
        int vistos = 0;
        FijarFilasPorPasoAnulacion(pasos > 0 ? 1 : 0);
        ResultadoAnulacion r = AnularRecepcion(n, QStringLiteral("COSTO"),
                                               [&](long, long) { return pasos <= 0 || ++vistos < pasos; });
        FijarFilasPorPasoAnulacion(0);
        return r;
    }
    static QString id(int n) { return FmtCodigo(QString::number(n), 25); }

    TestDatabase base;
    QStringList articulosAntes;
    QStringList preciosAntes;
    QString usuarioAnterior;
    QTemporaryDir carpetaLog;
    ScopedScriptedDialogs dialogos;
};

// Reception 1 created articles 17 to 24 (Q1, Q3, ...) and wrote the 8 others (P2, P4, ...);
// reception 2 wrote them again. What another program does to the purchase row of article 17 (one 1
// created) or of article 8 (one 1 wrote), and when.
struct Caso {
    const char* nombre;
    const char* antesDeAnular2;   // between 2 and its undo (the undo of 2 cannot see it)
    const char* despuesDeAnular2; // between the undo of 2 and that of 1 (it gives the row a version)
    int articulo;                 // the article that write is of
    // At the undo of 1: the article's rows go back (a created article is deleted) named as not
    // checked, or are left, named as changed since.
    bool devuelto;
};

const char* const kAlterna = "UPDATE V_MA_PRECIOS SET ActualizaBase = 1 - IFNULL(ActualizaBase, 0) WHERE "
                             "IDARTICULO = '%1' AND TIPOLISTA = 'C'";

class SinComprobarCasoTest : public AnulacionSinComprobarTest, public ::testing::WithParamInterface<Caso> {};

TEST_P(SinComprobarCasoTest, TheUndoOfTheEarlierReceptionNamesWhatTheLaterOnesUndoCouldNotCheck)
{
    const Caso& caso = GetParam();
    if (caso.antesDeAnular2)
        base.execNative(QString::fromLatin1(caso.antesDeAnular2).arg(id(caso.articulo)));
    ResultadoAnulacion r = anular(2);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString segundo = MensajeAnulacion(2, r);
    ASSERT_GT(r.sinComprobar.cuenta, 0) << segundo.toStdString();
    if (caso.despuesDeAnular2)
        base.execNative(QString::fromLatin1(caso.despuesDeAnular2).arg(id(caso.articulo)));
    r = anular(1);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(1, r);
    const QString codigo = QString::number(caso.articulo);
    const auto nombra = [&codigo](const Dejados& d) {
        return std::any_of(d.claves.begin(), d.claves.end(), [&codigo](const QString& c) {
            return c.section(QLatin1Char(' '), 0, 0) == codigo;
        });
    };
    const qint64 quedan = base.countNative(QStringLiteral("V_MA_ARTICULOS"),
                                           QStringLiteral("IDARTICULO = '%1'").arg(id(caso.articulo)));
    if (caso.devuelto) {
        EXPECT_TRUE(nombra(r.devueltosPorOtraAnulacion)) << mensaje.toStdString();
        EXPECT_TRUE(mensaje.contains(QLatin1String(kLinea))) << mensaje.toStdString();
        EXPECT_FALSE(nombra(r.articulosCambiados) || nombra(r.creadosCambiados)) << mensaje.toStdString();
        // A created article goes, with its rows; another goes back with them.
        EXPECT_EQ(quedan, caso.articulo > 16 ? 0 : 1) << mensaje.toStdString();
    } else {
        EXPECT_FALSE(nombra(r.devueltosPorOtraAnulacion)) << mensaje.toStdString();
        EXPECT_TRUE(nombra(r.articulosCambiados) || nombra(r.creadosCambiados)) << mensaje.toStdString();
        EXPECT_EQ(quedan, 1) << mensaje.toStdString();
    }
    // Whatever the other program did, the rest ends where it stood before both, and what 1 created
    // but that article is gone.
    const QString suya = QStringLiteral("IDARTICULO=") + id(caso.articulo) + QLatin1Char('|');
    const auto sinLaDelOtro = [&suya](const QStringList& todas) {
        QStringList resto;
        for (const QString& f : todas)
            if (!f.contains(suya))
                resto << f;
        return resto;
    };
    EXPECT_EQ(sinLaDelOtro(filas(base, QStringLiteral("V_MA_ARTICULOS"))), sinLaDelOtro(articulosAntes))
        << mensaje.toStdString();
    EXPECT_EQ(sinLaDelOtro(filas(base, QStringLiteral("V_MA_PRECIOS"), QStringLiteral("ACTUALIZABASE"))),
              sinLaDelOtro(preciosAntes))
        << mensaje.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Casos, SinComprobarCasoTest,
    ::testing::Values(
        // Nobody else: every row still ends before both, named as not checked.
        Caso{"Nadie", nullptr, nullptr, 17, true},
        // Another program's write the undo of 2 could not see, to an article 1 created, or to one
        // it wrote: given back (deleted) over it, named.
        Caso{"CreadoAntesDeAnular", kAlterna, nullptr, 17, true},
        Caso{"EscritoAntesDeAnular", kAlterna, nullptr, 8, true},
        // A write after the undo of 2 gives the row a version of its own: left, changed since.
        Caso{"CreadoDespuesDeAnular", nullptr, kAlterna, 17, false},
        Caso{"EscritoDespuesDeAnular", nullptr, kAlterna, 8, false}),
    [](const ::testing::TestParamInfo<Caso>& info) { return std::string(info.param.nombre); });

// The undo of 1 stopped part way: what its committed steps named as not checked is named again by
// the undo that completes it, with every row and article it gave back or deleted.
TEST_F(AnulacionSinComprobarTest, AnUndoStoppedPartWayKeepsWhatItNamedAsNotChecked)
{
    ResultadoAnulacion r = anular(2);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    r = anular(1, 3);
    ASSERT_TRUE(r.cancelada) << MensajeAnulacion(1, r).toStdString();
    r = anular(1);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(1, r);
    EXPECT_EQ(filas(base, QStringLiteral("V_MA_ARTICULOS")), articulosAntes) << mensaje.toStdString();
    // Each of the 16 articles: written by 1 and given back, or created by 1 and deleted.
    EXPECT_EQ(r.devueltosPorOtraAnulacion.cuenta, 16) << mensaje.toStdString();
    EXPECT_TRUE(mensaje.contains(
        QLatin1String(kLinea) +
        QStringLiteral(": no se pudo comprobar que otro programa no haya cambiado entre esta "
                       "sincronizacion y esa anulacion lo que se devolvio o se borro (16): ")))
        << mensaje.toStdString();
}

} // namespace
} // namespace corvina::test

#include "pricing/AnulacionRecepcion.h"
#include "sync/run/Sincronizacion.h"

#include "common/ConfiguracionFixture.h"
#include "data/Sesion.h"
#include "support/ForwardingBackend.h"
#include "support/Waiting.h"
#include "sync/run/CorridaPrueba.h"
#include "sync/run/PlanillaPrueba.h"

#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace corvina::test {
namespace {

// The undo of a reception by the program in a process of its own (anulacion_hija) on the test's
// database file. With a pause it stops before it takes its turn, once it has asked whether the
// reception was undone, until the test lets it go on.
class AnulacionHija {
public:
    AnulacionHija(const QString& base, int recepcion, const QString& carpeta, bool pausa = false)
        : m_listo(carpeta + QStringLiteral("/anulacion-lista-%1").arg(++s_hijas)),
          m_sigue(carpeta + QStringLiteral("/anulacion-sigue-%1").arg(s_hijas))
    {
        QStringList args{base, QString::number(recepcion)};
        if (pausa)
            args << m_listo << m_sigue;
        m_proceso.setProcessChannelMode(QProcess::MergedChannels);
        m_proceso.start(QStringLiteral(ANULACION_HIJA), args);
    }
    ~AnulacionHija()
    {
        seguir();
        if (!m_proceso.waitForFinished(kGenerousWaitMs))
            m_proceso.kill();
    }
    bool enPausa() const
    {
        return waitUntil(
                   [this] { return QFile::exists(m_listo) || m_proceso.state() == QProcess::NotRunning; }) &&
               QFile::exists(m_listo);
    }
    void seguir()
    {
        QFile sigue(m_sigue);
        if (!QFile::exists(m_sigue))
            sigue.open(QIODevice::WriteOnly);
    }
    // Its output once it ended.
    QString terminar()
    {
        seguir();
        EXPECT_TRUE(m_proceso.waitForFinished(kGenerousWaitMs));
        const QString salida = QString::fromUtf8(m_proceso.readAll());
        EXPECT_EQ(m_proceso.exitCode(), 0) << salida.toStdString();
        return salida;
    }

private:
    static inline int s_hijas = 0;
    QString m_listo;
    QString m_sigue;
    QProcess m_proceso;
};

// The test's own connection, running an action once, right after the commit that carries its undo's
// mark (the undo has its turn, and other programs see it).
class AccionTrasTurno : public ForwardingBackend {
public:
    AccionTrasTurno() : ForwardingBackend(ado::makeSqliteBackend()) {}
    ado::BatchResult execute(const QString& sql, const std::vector<ado::Value>& params, int timeout,
                             ado::ErrorList& errors) override
    {
        if (sql.contains(QLatin1String("|anula|")))
            m_conMarca = true;
        return ForwardingBackend::execute(sql, params, timeout, errors);
    }
    bool commit(ado::ErrorList& errors) override
    {
        const bool hecho = ForwardingBackend::commit(errors);
        if (std::exchange(m_conMarca, false) && accion)
            std::exchange(accion, nullptr)();
        return hecho;
    }
    std::function<void()> accion;

private:
    bool m_conMarca = false;
};

// Articles "J-1" .. "J-n" with a purchase row each, and one reception ("Dos") that changed all of
// their prices and created two articles.
class AnulacionesAlLadoTest : public BaseFamiliaTest {
protected:
    static constexpr int kArticulos = 300;
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
        QStringList articulos;
        QStringList precios;
        std::vector<QStringList> lineas{
            {QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO")}};
        for (int i = 1; i <= kArticulos; ++i) {
            const QString id = texto(FmtCodigo(QString::number(1000 + i), 25));
            articulos << QStringLiteral("(%1, 'Articulo %2', %3, %4, %5, '   1')")
                             .arg(id)
                             .arg(i)
                             .arg(texto(FmtCodigo(QStringLiteral("J-%1").arg(i), 25)))
                             .arg(100 + i)
                             .arg(150 + i);
            precios << QStringLiteral("(%1, '  10', 'C', %2, 0)").arg(id).arg(100 + i);
            lineas.push_back({QStringLiteral("J-%1").arg(i), QStringLiteral("Articulo %1").arg(i),
                              QString::number(200 + i)});
        }
        base.exec(
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, COSTO, "
                           "PRECIO1, IDUNIDAD) VALUES ") +
            articulos.join(QLatin1Char(',')));
        base.exec(QStringLiteral(
                      "INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1) VALUES ") +
                  precios.join(QLatin1Char(',')));
        inicial = estado();
        lineas.push_back({QStringLiteral("K-1"), QStringLiteral("Nuevo uno"), QStringLiteral("10")});
        lineas.push_back({QStringLiteral("K-2"), QStringLiteral("Nuevo dos"), QStringLiteral("20")});
        const QString archivo = carpeta.filePath(QStringLiteral("Dos.csv"));
        escribirCsv(archivo, lineas);
        base.exec(
            QStringLiteral(
                "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, "
                "Tabla, Hoja, SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, "
                "NombreCampoF1, CamposClave, PreProcesoGeneraArchivo) VALUES ('Dos', %1, %2, NULL, "
                "'  10', %3, 'Hoja1$', 0, 0, 1, 0, 0, '', 0)")
                .arg(texto(conexionCsv(carpeta.path())),
                     texto(QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as "
                                          "ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV from [Dos.csv]")),
                     texto(archivo)));
        dos = correrLista(QStringLiteral("Dos"), carpeta.filePath(QStringLiteral("reportes"))).NroTransmision;
        ASSERT_GT(dos, 0);
        ASSERT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), kArticulos + 2);
    }
    void TearDown() override
    {
        pricing::FijarFilasPorPasoAnulacion(0);
        gUsuarioSistema = usuarioAnterior;
        BaseFamiliaTest::TearDown();
    }
    // Every article's prices and every price-list row.
    QStringList estado()
    {
        QStringList filas;
        for (const QString& sql :
             {QStringLiteral(
                  "SELECT IDARTICULO, COSTO, PRECIO1, FHULTIMOCOSTO FROM V_MA_ARTICULOS ORDER BY IDARTICULO"),
              QStringLiteral(
                  "SELECT IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1 FROM V_MA_PRECIOS ORDER BY "
                  "IDARTICULO, IDLISTA, TIPOLISTA")}) {
            ado::Recordset rs;
            EXPECT_TRUE(rs.open(sql, base.connection())) << sql.toStdString();
            for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
                QStringList v;
                for (int i = 0; i < rs.fieldCount(); ++i)
                    v << TextoCampo(rs.value(i));
                filas << v.join(QLatin1Char('|'));
            }
        }
        return filas;
    }
    // The undo of "Dos" on the program's connection, in steps of 50 rows; `trasTurno` runs once the
    // commit that carries its turn is done, `avance` hears it between its steps.
    pricing::ResultadoAnulacion anular(std::function<void()> trasTurno = {},
                                       const pricing::AvanceAnulacion& avance = {})
    {
        auto backend = std::make_unique<AccionTrasTurno>();
        backend->accion = std::move(trasTurno);
        gDB().gCnn.setBackend(std::move(backend));
        openAsProgram(gDB(), base);
        pricing::FijarFilasPorPasoAnulacion(50);
        const pricing::ResultadoAnulacion r = pricing::AnularRecepcion(dos, QStringLiteral("COSTO"), avance);
        gDB().gCnn.setBackend(nullptr);
        openAsProgram(gDB(), base);
        return r;
    }
    // What the undo of "Dos" alone does: every price back, both created articles gone.
    void comoSola(const pricing::ResultadoAnulacion& a)
    {
        ASSERT_TRUE(a.ok) << a.error.toStdString();
        EXPECT_FALSE(a.yaAnulada);
        EXPECT_EQ(a.articulos, kArticulos);
        EXPECT_EQ(a.filas, kArticulos);
        EXPECT_EQ(a.creados, 2);
        EXPECT_TRUE(pricing::MensajeAnulacion(dos, a).endsWith(
            QStringLiteral("Se volvio exactamente a los valores previos a la sincronizacion.")))
            << pricing::MensajeAnulacion(dos, a).toStdString();
        EXPECT_EQ(estado(), inicial);
        EXPECT_TRUE(pricing::RecepcionAnulada(dos));
    }

    QString usuarioAnterior;
    QTemporaryDir carpeta;
    QStringList inicial;
    int dos = 0;
};

// Two undos of one reception asked at once (another window, another computer): the one that comes
// second, while the first works, changes nothing and says that the reception is being undone and
// where; the first does the whole undo and counts all of it. Asked again once the first ended, it
// finds the reception undone.
TEST_F(AnulacionesAlLadoTest, ASecondUndoOfTheSameReceptionWhileTheFirstWorksChangesNothingAndSaysSo)
{
    QString segunda;
    QStringList mientras;
    const pricing::ResultadoAnulacion a = anular([&] {
        mientras = estado();
        segunda = AnulacionHija(base.path(), dos, carpeta.path()).terminar();
    });
    ASSERT_FALSE(segunda.isEmpty()) << "the first undo took its turn";
    EXPECT_TRUE(segunda.startsWith(QStringLiteral("ok 0 ya 0 rechazada 1 articulos 0 filas 0 creados 0\n")))
        << segunda.toStdString();
    EXPECT_TRUE(segunda.contains(
        QStringLiteral(
            "No se puede anular la sincronizacion %1 ahora: la anulacion de la sincronizacion %1 "
            "esta en curso en el equipo %2. Vuelva a intentarlo cuando termine; no se cambio nada.")
            .arg(dos)
            .arg(QSysInfo::machineHostName())))
        << segunda.toStdString();
    comoSola(a);

    const QString despues = AnulacionHija(base.path(), dos, carpeta.path()).terminar();
    EXPECT_TRUE(despues.startsWith(QStringLiteral("ok 1 ya 1 rechazada 0 articulos 0 filas 0 creados 0\n")))
        << despues.toStdString();
    EXPECT_EQ(estado(), inicial);
}

// An undo that found the reception not yet undone, and then waited for its turn while another undo
// of it did the whole work, says that the reception was undone already and changes nothing.
TEST_F(AnulacionesAlLadoTest, AnUndoThatWaitedForItsTurnWhileAnotherDidItAllFindsTheReceptionUndone)
{
    AnulacionHija segunda(base.path(), dos, carpeta.path(), true);
    ASSERT_TRUE(segunda.enPausa());
    comoSola(anular());
    const QString salida = segunda.terminar();
    EXPECT_TRUE(salida.startsWith(QStringLiteral("ok 1 ya 1 rechazada 0 articulos 0 filas 0 creados 0\n")))
        << salida.toStdString();
    EXPECT_EQ(estado(), inicial);
    EXPECT_EQ(base.count(QStringLiteral("MV_TRANSMISIONES"),
                         QStringLiteral("Tipo = 'P' AND Transmision = %1 AND MarcaEnCurso IS NULL").arg(dos)),
              1)
        << "no undo's mark is left";
}

// Two undos in one program: another of its windows asks for one while the first, between two of its
// steps, lets the program answer the user. Its turn is refused, and the first does the whole undo.
TEST_F(AnulacionesAlLadoTest, ASecondUndoInTheSameProgramWhileTheFirstWorksChangesNothingAndSaysSo)
{
    std::optional<pricing::ResultadoAnulacion> dentro;
    const pricing::ResultadoAnulacion a = anular({}, [&](long, long) {
        if (!dentro)
            dentro = pricing::AnularRecepcion(dos, QStringLiteral("COSTO"));
        return true;
    });
    ASSERT_TRUE(dentro);
    EXPECT_FALSE(dentro->ok);
    EXPECT_TRUE(dentro->rechazada);
    EXPECT_EQ(dentro->error,
              QStringLiteral("No se puede anular la sincronizacion %1 ahora: la anulacion de la "
                             "sincronizacion %1 esta en curso en este programa. Vuelva a "
                             "intentarlo cuando termine; no se cambio nada.")
                  .arg(dos));
    comoSola(a);
}

} // namespace
} // namespace corvina::test

/*
 * Runs DB_Dll on a SQLite backend that can be made to fail like a lost server link, and checks
 * when it reopens silently, when it asks the operator and when the program ends. The fixture puts
 * that backend under db.gCnn; a test cuts the link, sets how many opens will be refused, runs a
 * statement and then checks prompts, open count and rows. The series tests call ReconectarEnSeries
 * directly with a recording view and need no database. The reconnection pause and the view factory
 * outlive a test, so TearDown resets both.
 */
#include "data/Reconexion.h"
#include "support/ForwardingBackend.h"
#include "support/ProgramDatabase.h"

#include "platform/ado/SqliteBackend.h"
#include "support/ScriptedDialogs.h"

using namespace corvina;
using corvina::test::openAsProgram;
using corvina::test::TestDatabase;
using corvina::test::ThrowOnTerminate;

namespace {

// A SQLite backend whose link can break (the handle is dropped under the open connection) and
// whose server can stay away for a number of opening attempts.
class BackendCaible : public corvina::test::ForwardingBackend {
public:
    BackendCaible() : ForwardingBackend(std::make_unique<ado::SqliteBackend>()) {}
    // Opens still to be refused; each refusal takes one off, so 2 means two failures and then a
    // success. The very large values mean the server does not come back during the test.
    int aperturasFallidas = 0;
    // Counts refused opens as well as successful ones, including the one made in SetUp.
    int aperturas = 0;
    // The link breaks: every call fails as a lost server connection does (SQL state 08S01,
    // native 11) until the connection is opened again.
    void cortar() { m_cortado = true; }
    bool open(const ado::ConnectionSpec& destination, int timeout, ado::ErrorList& errors) override
    {
        ++aperturas;
        if (aperturasFallidas > 0) {
            --aperturasFallidas;
            ado::Error e;
            e.number = -2147467259;
            e.sqlState = QStringLiteral("08001");
            e.description = QStringLiteral("El servidor no responde.");
            errors.add(e);
            return false;
        }
        // A refused open returns before this point, so the link stays cut and statements keep
        // failing until an open gets through.
        m_cortado = false;
        return ForwardingBackend::open(destination, timeout, errors);
    }
    ado::BatchResult execute(const QString& sql, const std::vector<ado::Value>& params, int timeout,
                             ado::ErrorList& errors) override
    {
        // Recorded before the loss check, so a statement that fails on the cut link leaves its
        // entry too; the last entry belongs to the latest run.
        comandos.push_back(timeout);
        if (perdida(errors)) {
            ado::BatchResult fallo;
            fallo.failedStatements = 1;
            return fallo;
        }
        return ForwardingBackend::execute(sql, params, timeout, errors);
    }
    // On a cut link the empty list looks like a database without tables; only the added error
    // tells the two apart.
    std::vector<ado::TableInfo> tables(ado::ErrorList& e) override
    {
        return perdida(e) ? std::vector<ado::TableInfo>{} : ForwardingBackend::tables(e);
    }
    bool beginTransaction(ado::ErrorList& e) override
    {
        return !perdida(e) && ForwardingBackend::beginTransaction(e);
    }

    std::vector<int> comandos; // the command time-out each statement ran with

private:
    // Adds one error per call while the link is cut and leaves the flag alone, so repeated
    // statements keep failing the same way.
    bool perdida(ado::ErrorList& errors)
    {
        if (!m_cortado)
            return false;
        ado::Error e;
        e.number = -2147467259;
        e.sqlState = QStringLiteral("08S01");
        e.nativeError = 11;
        e.description = QStringLiteral("Error general de red.");
        errors.add(e);
        return true;
    }

    bool m_cortado = false;
};

class ReconexionTest : public ::testing::Test {
protected:
    // Declared before db so that it is destroyed after it: the connection goes away while its
    // database still exists. T starts with the single row 1, which the row counts below rely on.
    TestDatabase base{
        TestDatabase::OwnTables{QStringLiteral("CREATE TABLE T (a int); INSERT INTO T VALUES (1);")}};
    DB_Dll db;
    // Borrowed: SetUp hands ownership to db.gCnn, so this is valid only while the connection keeps
    // that backend.
    BackendCaible* backend = nullptr;
    ScopedScriptedDialogs dialogos;
    ThrowOnTerminate terminar;

    void SetUp() override
    {
        auto b = std::make_unique<BackendCaible>();
        // Taken before the move, which leaves b empty.
        backend = b.get();
        db.gCnn.setBackend(std::move(b));
        // The backend is already in place here, so this first open goes through it and is the 1 in
        // the later open counts.
        openAsProgram(db, base);
        db.gServidor = QStringLiteral("srv-central");
        db.gCnn.setCommandTimeout(45);
        DB_Dll::setPausaReconexion(1);
    }
    void TearDown() override
    {
        // The pause is a static setting and would otherwise carry over into tests outside this
        // fixture.
        DB_Dll::setPausaReconexion(500);
        setFabricaVistaReconexion(nullptr);
    }
};

TEST_F(ReconexionTest, ADroppedLinkIsRestoredSilentlyAndTheStatementRunsAgain)
{
    backend->cortar();
    long filas = 0;
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO T VALUES (2)"), &filas);
    EXPECT_TRUE(db.gCnn.errors().empty()) << db.gCnn.errors().descriptions().toStdString();
    // One initial row plus one insert: 2 shows that the statement took effect exactly once,
    // neither lost nor doubled.
    EXPECT_EQ(base.countNative(QStringLiteral("T")), 2);
    // The command time-out the connection had is kept after the reconnection.
    EXPECT_EQ(backend->comandos.back(), 45);

    backend->cortar();
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT COUNT(*) FROM T"), rs);
    ASSERT_TRUE(rs.isOpen());
    EXPECT_EQ(rs.value(0).toInt64(), 2);
    EXPECT_TRUE(dialogos->prompts().empty());
}

TEST_F(ReconexionTest, AServerThatStaysAwayLeadsToTheQuestionAndNoEndsTheProgram)
{
    backend->cortar();
    backend->aperturasFallidas = 1000;
    // The silent attempt fails, then the operator is asked.
    dialogos->expectMessage(AnswerNo, QStringLiteral("SE PERDIO LA CONEXION CON EL SERVIDOR. (srv-central)"));
    ado::Recordset rs;
    EXPECT_THROW(db.AbrirRecordset(QStringLiteral("SELECT * FROM T"), rs), TerminateRequested);
    EXPECT_EQ(dialogos->prompts().back().title, QStringLiteral("Conexion a la base de datos"));
    EXPECT_EQ(backend->aperturas, 2); // the open of SetUp and one silent attempt
}

TEST_F(ReconexionTest, StatementRunnerAsksItsOwnQuestionAfterThreeFailedAttempts)
{
    backend->cortar();
    backend->aperturasFallidas = 1000;
    dialogos->expectMessage(AnswerNo, QStringLiteral("Se perdio la conexion con la base de datos "));
    EXPECT_THROW(db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO T VALUES (3)")), TerminateRequested);
    EXPECT_EQ(dialogos->prompts().back().title, QStringLiteral("AVISO AL OPERADOR"));
    // One open from SetUp and four made for this statement before the program ends.
    EXPECT_EQ(backend->aperturas, 1 + 4);

    // A statement naming a table with "TRANS" in it is never run again after a lost link.
    backend->aperturasFallidas = 0;
    // No open has succeeded, so the link is still cut. Clearing the list makes the error checked
    // below come from the next statement, and with refusals at 0 an unchanged open count proves
    // that no reconnection was tried.
    db.gCnn.errors().clear();
    const int antes = backend->aperturas;
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO MV_TRANSMISIONES VALUES (3)"));
    EXPECT_EQ(backend->aperturas, antes);
    EXPECT_TRUE(db.gCnn.errors().connectionLost());

    // Silenced: the statement gives up quietly and its error stays for the caller.
    backend->aperturasFallidas = 1000;
    db.SinMensajes = true;
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO T VALUES (3)"));
    EXPECT_FALSE(db.gCnn.errors().empty());
    EXPECT_TRUE(db.gCnn.errors().connectionLost());
}

// The reconnection window as the data-access class sees it: it records the message and presses
// "Cerrar Sistema" when asked to.
class VistaDePrueba : public VistaReconexion {
public:
    // The text goes to a string owned by the test, so it can still be read once the view has been
    // destroyed.
    explicit VistaDePrueba(QString* mensaje, bool cerrarSistema) : m_mensaje(mensaje), m_cerrar(cerrarSistema)
    {
    }
    void iniciarSerie(const QString& mensaje) override { *m_mensaje = mensaje; }
    void mostrarIntento(int, bool) override {}
    bool cancelar() const override { return m_cerrar; }
    bool reintentar() const override { return false; }
    void cerrar() override {}

private:
    QString* m_mensaje;
    bool m_cerrar;
};

TEST_F(ReconexionTest, YesOpensTheWindowWhichReconnectsInSeries)
{
    backend->cortar();
    backend->aperturasFallidas = 3; // the silent attempt and two in the window fail
    QString mensaje;
    // The factory refers to a local of this test; TearDown removes it before another test could
    // call it.
    setFabricaVistaReconexion([&] { return std::make_unique<VistaDePrueba>(&mensaje, false); });
    dialogos->expectMessage(AnswerYes, QStringLiteral("SE PERDIO LA CONEXION"));
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT COUNT(*) FROM T"), rs);
    ASSERT_TRUE(rs.isOpen());
    EXPECT_EQ(rs.value(0).toInt64(), 1);
    EXPECT_EQ(mensaje, QStringLiteral("Intentando reconectar con el servidor...\r\nAbrirRecordset"));
}

TEST_F(ReconexionTest, CerrarSistemaInTheWindowEndsTheProgram)
{
    backend->cortar();
    // With this many refusals the series cannot end by reconnecting, so the exception has to come
    // from cancelar().
    backend->aperturasFallidas = 1000000;
    QString mensaje;
    setFabricaVistaReconexion([&] { return std::make_unique<VistaDePrueba>(&mensaje, true); });
    dialogos->expectMessage(AnswerYes, QStringLiteral("SE PERDIO LA CONEXION"));
    ado::Recordset rs;
    EXPECT_THROW(db.AbrirRecordset(QStringLiteral("SELECT * FROM T"), rs), TerminateRequested);
}

// No factory is set here and TearDown clears those of other tests, so Yes has no window to run and
// ends as No does.
TEST_F(ReconexionTest, WithNoWindowInstalledYesCannotReconnectAndTheProgramEnds)
{
    backend->cortar();
    backend->aperturasFallidas = 1000000;
    dialogos->expectMessage(AnswerYes, QStringLiteral("SE PERDIO LA CONEXION"));
    ado::Recordset rs;
    EXPECT_THROW(db.AbrirRecordset(QStringLiteral("SELECT * FROM T"), rs), TerminateRequested);
}

// The series rules, with a recording view in place of the window.
class VistaGrabada : public VistaReconexion {
public:
    // The calls in order: "serie", each percentage with "*" added on the last attempt of a series,
    // and "cerrar".
    QStringList eventos;
    bool cancelarEn = false;
    // Works once: it is cleared when the press at 50 is simulated, so the next series is not
    // interrupted again.
    bool pedirReintento = false;
    bool reintentoFlag = false;
    void iniciarSerie(const QString&) override
    {
        eventos << QStringLiteral("serie");
        // Without this reset the old press would still be answered in the new series.
        reintentoFlag = false;
    }
    void mostrarIntento(int porcentaje, bool ultimo) override
    {
        eventos << QString::number(porcentaje) + (ultimo ? QStringLiteral("*") : QString());
        if (pedirReintento && porcentaje == 50) {
            reintentoFlag = true;
            pedirReintento = false;
        }
    }
    bool cancelar() const override { return cancelarEn; }
    bool reintentar() const override { return reintentoFlag; }
    void cerrar() override { eventos << QStringLiteral("cerrar"); }
};

// Attempts 1 to 10 fail and fill the first series up to "100*"; attempt 12 is the second of the
// next series, so the log stops at "20" and the view is closed.
TEST(ReconexionSeries, TenAttemptsPerSeriesUntilTheConnectionIsBack)
{
    VistaGrabada vista;
    int intentos = 0;
    EXPECT_TRUE(ReconectarEnSeries(
        vista, 10, QStringLiteral("X"), [&] { return ++intentos == 12; }, 0));
    const QStringList esperado{QStringLiteral("serie"), QStringLiteral("10"),   QStringLiteral("20"),
                               QStringLiteral("30"),    QStringLiteral("40"),   QStringLiteral("50"),
                               QStringLiteral("60"),    QStringLiteral("70"),   QStringLiteral("80"),
                               QStringLiteral("90"),    QStringLiteral("100*"), QStringLiteral("serie"),
                               QStringLiteral("10"),    QStringLiteral("20"),   QStringLiteral("cerrar")};
    EXPECT_EQ(vista.eventos, esperado);
}

// Four attempts give steps of 25. Retry is pressed at 50, after which attempt 2 still runs; the
// new series moves in steps of 10, whatever the length of the first. Attempt 4, shown as 20, sets
// the cancel flag, so the result is false and the view is still closed.
TEST(ReconexionSeries, ReintentarStartsANewSeriesAndCancelarGivesUp)
{
    VistaGrabada vista;
    vista.pedirReintento = true;
    int intentos = 0;
    EXPECT_FALSE(ReconectarEnSeries(
        vista, 4, QStringLiteral("X"),
        [&] {
            if (++intentos == 4)
                vista.cancelarEn = true;
            return false;
        },
        0));
    const QStringList esperado{QStringLiteral("serie"), QStringLiteral("25"), QStringLiteral("50"),
                               QStringLiteral("serie"), QStringLiteral("10"), QStringLiteral("20"),
                               QStringLiteral("cerrar")};
    EXPECT_EQ(vista.eventos, esperado);
}

} // namespace

namespace {

TEST_F(ReconexionTest, LookupsReconnectSilentlyThenAskAfterTwoFailedAttempts)
{
    backend->cortar();
    EXPECT_TRUE(db.ExisteEnTabla(QStringLiteral("T"), QStringLiteral("1"), QStringLiteral("a"), nullptr, 3));
    EXPECT_TRUE(dialogos->prompts().empty());

    // The server stays away for two attempts: the question comes, Yes tries again and the
    // lookup runs on the restored connection.
    backend->cortar();
    backend->aperturasFallidas = 2;
    const int antes = backend->aperturas;
    dialogos->expectMessage(AnswerYes, QStringLiteral("Se perdio la conexion con la base de datos "));
    EXPECT_TRUE(db.ExisteEnTabla(QStringLiteral("T"), QStringLiteral("1"), QStringLiteral("a"), nullptr, 3));
    // Two refused opens and the one that succeeds after Yes.
    EXPECT_EQ(backend->aperturas - antes, 3);
    ASSERT_EQ(dialogos->prompts().size(), 1u);
    EXPECT_EQ(dialogos->prompts()[0].title, QStringLiteral("AVISO AL OPERADOR"));
    EXPECT_EQ(dialogos->prompts()[0].style, 20);
    EXPECT_EQ(dialogos->pending(), 0u);

    // Silenced: the lookups give up quietly.
    backend->cortar();
    backend->aperturasFallidas = 1000;
    db.SinMensajes = true;
    // Row 1 exists, so this false comes from the lost link, yet it reads the same as a value that
    // is not in the table.
    EXPECT_FALSE(db.ExisteEnTabla(QStringLiteral("T"), QStringLiteral("1"), QStringLiteral("a"), nullptr, 3));
    EXPECT_EQ(
        db.DatosTabla(QStringLiteral("T"), QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("a"), 3),
        QString());
}

} // namespace

/*
 * Checks where the server date comes from: the database first and, when its query fails, the local
 * clock or, with gUtilizarFechaDia on, the configured operative date. The failure is staged by a
 * backend that wraps SQLite and refuses the date query alone, so the configuration can still be
 * read over the same connection. Switch and connection are global, so the fixture resets them
 * after each test.
 */
#include "common/ConfiguracionFixture.h"

#include "common/CfgMasUsadas.h"
#include "common/FechaServidor.h"

#include "platform/ado/Backend.h"
#include "support/ForwardingBackend.h"

#include <cstdlib>

namespace corvina::test {
namespace {

// The real SQLite backend, except that the server-date query fails as on a broken server.
class BackendSinFecha : public ForwardingBackend {
public:
    BackendSinFecha() : ForwardingBackend(ado::makeSqliteBackend()) {}
    ado::BatchResult execute(const QString& sql, const std::vector<ado::Value>& params, int timeout,
                             ado::ErrorList& errors) override
    {
        // The date query is known by its alias, in any letter case; a query with another alias
        // would reach SQLite and succeed.
        if (sql.contains(QLatin1String("as fecha"), Qt::CaseInsensitive)) {
            errors.add(ado::Error{-2147467259, QStringLiteral("HY000"), 50000,
                                  QStringLiteral("fecha no disponible"), QStringLiteral("prueba")});
            ado::BatchResult fallo;
            fallo.failedStatements = 1;
            return fallo;
        }
        return ForwardingBackend::execute(sql, params, timeout, errors);
    }
};

class FechaServidorTest : public BaseFamiliaTest {
protected:
    void TearDown() override
    {
        gUtilizarFechaDia = false;
        gDB().gCnn.setBackend(nullptr);
        BaseFamiliaTest::TearDown();
    }
    // Reopens the main connection on the backend whose date query fails.
    void sinFechaDelServidor()
    {
        gDB().SinMensajes = true;
        gDB().gCnn.setBackend(std::make_unique<BackendSinFecha>());
        gDB().OpenServerADODB(false, 3, base.connectionString());
        ASSERT_TRUE(gDB().gOpenFlag);
    }
    static bool cercaDeAhora(const QDateTime& t)
    {
        // Two minutes either way leave room for a slow run. secsTo gives 0 for an invalid date, so
        // validity needs its own check.
        return std::abs(t.secsTo(QDateTime::currentDateTime())) < 120;
    }
};

TEST_F(FechaServidorTest, ReadsTheServerClock)
{
    const QDateTime fecha = FechaServidor();
    EXPECT_TRUE(fecha.isValid());
    EXPECT_TRUE(cercaDeAhora(fecha)) << fecha.toString(Qt::ISODate).toStdString();
}

TEST_F(FechaServidorTest, FallsBackToLocalTimeWithoutServer)
{
    gDB().SinMensajes = true;
    gDB().gCnn.close();
    gDB().gOpenFlag = false;
    gDB().gConnString.clear();
    EXPECT_TRUE(cercaDeAhora(FechaServidor()));
}

TEST_F(FechaServidorTest, FallsBackToTheOperativeDateWhenConfigured)
{
    sinFechaDelServidor();
    fila(QStringLiteral("FECHAOPERHASTA"), QStringLiteral("05/02/2024"));

    EXPECT_TRUE(cercaDeAhora(FechaServidor())) << "switch off: local time";
    gUtilizarFechaDia = true;
    // The configured text is read day first: 05/02/2024 is 5 February.
    EXPECT_EQ(FechaServidor().date(), QDate(2024, 2, 5));

    base.exec(
        QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'no es fecha' WHERE CLAVE = 'FECHAOPERHASTA'"));
    // A configured text that is no date falls through to local time, and the failed date query
    // leaves no error behind on the connection.
    EXPECT_TRUE(cercaDeAhora(FechaServidor()));
    EXPECT_TRUE(gDB().gCnn.errors().empty());
}

} // namespace
} // namespace corvina::test

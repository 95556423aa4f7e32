#include "accounts/CuentasFixture.h"

#include "common/CartelCancelado.h"
#include "common/Dll_Display.h"

namespace corvina::test {
namespace {

using ModCuitAFIPTest = CuentasTest;

TEST(CondicionIvaPadron, RegistryMarksGiveTheVatCondition)
{
    struct Caso {
        const char* iva;
        const char* mono;
        const char* codigo;
    };
    // Codes are those of TA_CONDIVA without padding. The second mark decides only beside NI: with
    // N the result is 2, with S or nothing it is 5, while AC with S stays 1. Lower case counts the
    // same, and the unknown mark XX falls back to 1.
    const Caso casos[] = {{"AC", "S", "1"}, {"s", "", "1"},   {"NI", "N", "2"}, {"n", "ni", "2"},
                          {"NI", "", "5"},  {"NI", "S", "5"}, {"EX", "", "4"},  {"XX", "N", "1"}};
    for (const Caso& c : casos)
        EXPECT_EQ(CondicionIvaPadron(QLatin1String(c.iva), QLatin1String(c.mono)), QLatin1String(c.codigo))
            << c.iva << "/" << c.mono;
    // The hyphen, the slash and the trailing space all go, leaving the 11 digits.
    EXPECT_EQ(LimpiarCuit(QStringLiteral("30-70000000/8 ")), QStringLiteral("30700000008"));
}

// Breaks one requirement at a time and mends it before the next, so that each message can have
// only one cause. The order follows the setup: certificate, key, CA, key permissions, represented
// CUIT, statistics database.
TEST_F(ModCuitAFIPTest, QueryIsRefusedWithoutItsFilesASafeKeyOrTheRepresentedCuit)
{
    TaxRegistryStandIn peer;
    // The starting values show two rules: a refused query still empties `nombre`, but leaves `iva`
    // as it was.
    QString nombre = QStringLiteral("x"), dir, loc, cp, prov, iva = QStringLiteral("previo"), mensaje;
    bool errorAut = false;
    const auto consultar = [&] {
        return consultaPadronContribuyentesAFIP(QStringLiteral("30700000008"), nombre, dir, loc, cp, prov,
                                                iva, errorAut, mensaje);
    };
    // The data folder is still empty here, since `prepararPadron` has not run, so the certificate
    // is the first thing missed.
    dialogos->expectMessage(AnswerOK, QStringLiteral("certificado (.crt) es incorrecta"));
    EXPECT_FALSE(consultar());
    EXPECT_EQ(nombre, QString());
    // The message names the file looked for.
    EXPECT_TRUE(dialogos->prompts().back().text.contains(carpetaDatos.filePath(kArchivoCertificadoPadron)))
        << dialogos->prompts().back().text.toStdString();
    if (!prepararPadron(peer))
        GTEST_SKIP() << "no openssl";

    // A missing key, or a CA the setting points to that is not there: the file and the setting are named.
    QFile::rename(carpetaDatos.filePath(kArchivoClavePadron),
                  carpetaDatos.filePath(QStringLiteral("otra.key")));
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se encuentra el archivo ") +
                                          carpetaDatos.filePath(kArchivoClavePadron));
    EXPECT_FALSE(consultar());
    // Renaming the file back, rather than copying it again, keeps its owner-only permissions for
    // the steps that follow.
    QFile::rename(carpetaDatos.filePath(QStringLiteral("otra.key")),
                  carpetaDatos.filePath(kArchivoClavePadron));
    fila(QStringLiteral("rutaCertificadoAutCertificanteFE"), QStringLiteral("/no/existe/ca.crt"));
    dialogos->expectMessage(AnswerOK,
                            QStringLiteral("El ajuste rutaCertificadoAutCertificanteFE (grupo DATOS) indica "
                                           "/no/existe/ca.crt"));
    EXPECT_FALSE(consultar());
    // Without this delete the CA setting would go on refusing the queries below and hide the
    // causes they are meant to show.
    base.exec(
        QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'rutaCertificadoAutCertificanteFE'"));

    const QString clave = carpetaDatos.filePath(kArchivoClavePadron);
    // Read access for group and others is enough for a refusal, even though the key itself is
    // valid.
    QFile::setPermissions(clave, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                     QFileDevice::ReadOther);
    dialogos->expectMessage(AnswerOK, QStringLiteral("puede ser leida por otros usuarios"));
    EXPECT_FALSE(consultar());
    // Restored so that the next refusal can only come from the deleted CuitSistemas row.
    QFile::setPermissions(clave, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    estadisticas.exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'CuitSistemas'"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("CuitSistemas"));
    EXPECT_FALSE(consultar());
    EXPECT_TRUE(dialogos->prompts().back().text.contains(QStringLiteral("base de estadisticas")));
    // Covers all the refusals so far: none of them got as far as a login.
    EXPECT_EQ(peer.logins, 0);
    EXPECT_EQ(iva, QStringLiteral("previo"));
    EXPECT_FALSE(errorAut);

    // No statistics database at all (the demo has none): one message naming the setting and where
    // it lives, not a connection error to retry or ignore.
    gDBEstadisticas().gCnn.close();
    gDBEstadisticas().gOpenFlag = false;
    // Comparing the count before and after proves that exactly one message was shown, which
    // matching its text alone would not.
    const std::size_t antes = dialogos->prompts().size();
    dialogos->expectMessage(AnswerOK, QStringLiteral("(CuitSistemas): se lee de la tabla TA_CONFIGURACION"));
    EXPECT_FALSE(consultar());
    EXPECT_EQ(dialogos->prompts().size(), antes + 1);
    EXPECT_TRUE(dialogos->prompts().back().text.contains(QStringLiteral("[Estadisticas]")));
    EXPECT_EQ(peer.logins, 0);
}

TEST_F(ModCuitAFIPTest, LoginFailureIsAnAuthenticationErrorAndAnUntrustedPeerIsOne)
{
    TaxRegistryStandIn peer;
    if (!prepararPadron(peer))
        GTEST_SKIP() << "no openssl";
    // The service's own text must come back unchanged in `mensaje`, while the dialog shows a
    // general sentence.
    peer.loginFault = QStringLiteral("cms.cert.expired: Certificado expirado");
    QString nombre, dir, loc, cp, prov, iva, mensaje;
    bool errorAut = false;
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo autenticar en ARCA"));
    EXPECT_FALSE(consultaPadronContribuyentesAFIP(QStringLiteral("30700000008"), nombre, dir, loc, cp, prov,
                                                  iva, errorAut, mensaje));
    EXPECT_TRUE(errorAut);
    EXPECT_EQ(mensaje, peer.loginFault);

    // A peer whose certificate the configured CA does not vouch for is never told anything.
    TaxRegistryStandIn impostor(/*untrustedCertificate=*/true);
    fila(kCfgUrlLoginPadron, impostor.baseUrl());
    base.exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = '%1' AND VALOR = '%2'")
                  .arg(kCfgUrlLoginPadron, peer.baseUrl()));
    // The first query left this true; without the reset the check below would pass whatever the
    // second one did.
    errorAut = false;
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo autenticar en ARCA"));
    EXPECT_FALSE(consultaPadronContribuyentesAFIP(QStringLiteral("30700000008"), nombre, dir, loc, cp, prov,
                                                  iva, errorAut, mensaje));
    EXPECT_TRUE(errorAut);
    // The refusal must come before any login request reaches the impostor.
    EXPECT_EQ(impostor.logins, 0);
}

TEST_F(ModCuitAFIPTest, ServiceFaultAndTimeOutStopTheQuery)
{
    TaxRegistryStandIn peer;
    if (!prepararPadron(peer))
        GTEST_SKIP() << "no openssl";
    QString nombre, dir, loc, cp, prov, iva = QStringLiteral("previo"), mensaje;
    bool errorAut = false;
    // The login works here and the registry itself answers with a fault, which must not be
    // reported as an authentication error.
    peer.registryFault = QStringLiteral("Servicio no disponible");
    dialogos->expectMessage(AnswerOK,
                            QStringLiteral("ARCA no pudo consultar el CUIT: Servicio no disponible"));
    EXPECT_FALSE(consultaPadronContribuyentesAFIP(QStringLiteral("30700000008"), nombre, dir, loc, cp, prov,
                                                  iva, errorAut, mensaje));
    // Cleared so that the next failure comes from the silence and not from the fault.
    peer.registryFault.clear();
    peer.registrySilent = true;
    // A short limit keeps the test quick; SetUp gives the next test its 5000 ms again.
    gTiempoEsperaPadronMs = 400;
    dialogos->expectMessage(AnswerOK, QStringLiteral("tiempo de espera"));
    EXPECT_FALSE(consultaPadronContribuyentesAFIP(QStringLiteral("30700000008"), nombre, dir, loc, cp, prov,
                                                  iva, errorAut, mensaje));
    EXPECT_FALSE(errorAut);
    // Checked after both failures: neither the fault nor the time-out may touch the VAT condition
    // the caller already had.
    EXPECT_EQ(iva, QStringLiteral("previo"));

    // A login that never answers refused nothing: no authentication error for the caller to repeat,
    // and no word of the certificate.
    taxregistry::LoginTicketClient::clearCache();
    // Works only because the cache was emptied just before: a ticket kept from the queries above
    // would make the login needless, and its silence would go unnoticed. The registry is still
    // silent too, but the login comes first.
    peer.loginSilent = true;
    dialogos->expectMessage(AnswerOK, QStringLiteral("El servicio de acceso de ARCA (") + peer.loginUrl() +
                                          QStringLiteral(") no respondio a tiempo."));
    EXPECT_FALSE(consultaPadronContribuyentesAFIP(QStringLiteral("30700000008"), nombre, dir, loc, cp, prov,
                                                  iva, errorAut, mensaje));
    EXPECT_FALSE(errorAut);
    EXPECT_FALSE(dialogos->prompts().back().text.contains(QStringLiteral("certificado")))
        << dialogos->prompts().back().text.toStdString();
}

TEST_F(ModCuitAFIPTest, APlainHttpRegistryIsNamedByItsSettingAndCancelEndsTheWaitWithNoChange)
{
    TaxRegistryStandIn peer;
    if (!prepararPadron(peer))
        GTEST_SKIP() << "no openssl";
    QString nombre, dir, loc, cp, prov, iva = QStringLiteral("previo"), mensaje;
    bool errorAut = false;
    const auto consultar = [&] {
        return consultaPadronContribuyentesAFIP(QStringLiteral("30700000008"), nombre, dir, loc, cp, prov,
                                                iva, errorAut, mensaje);
    };
    // The person query's address in clear text: refused before anything is sent, and the
    // message says which setting to mend.
    base.exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = '%1'").arg(kCfgUrlPadron));
    // The old row was deleted first, so this is the only address on file. Only the scheme changes;
    // host, port and final slash stay.
    fila(kCfgUrlPadron,
         peer.baseUrl().replace(QStringLiteral("https://"), QStringLiteral("http://")) + QLatin1Char('/'));
    // The setting's key doubles as the expected text, so the message must contain it literally.
    dialogos->expectMessage(AnswerOK, kCfgUrlPadron);
    EXPECT_FALSE(consultar());
    EXPECT_EQ(peer.queries, 0);

    // With the banner's "Cancelar" pressed the exchange ends at once, with nothing said or changed.
    base.exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = '%1'").arg(kCfgUrlPadron));
    fila(kCfgUrlPadron, peer.baseUrl() + QLatin1Char('/'));
    peer.trickle = true;
    // Replaces the banner for the whole process with one that reports itself cancelled. No message
    // is queued for this call, as a cancelled wait should show none.
    setFabricaVistaCartel([] { return std::make_unique<CartelCancelado>(); });
    EXPECT_FALSE(consultar());
    // Put back before the checks, or later tests in this process would get the cancelled banner
    // too. The EXPECT above does not end the test, so this line is reached even when it fails.
    setFabricaVistaCartel({});
    EXPECT_EQ(iva, QStringLiteral("previo"));
    EXPECT_FALSE(errorAut);
}

} // namespace
} // namespace corvina::test

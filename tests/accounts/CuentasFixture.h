#pragma once
// The account dialog's tests: a fresh family database as the main connection with a few codes,
// suppliers and customers, a statistics database, a data folder of the test's own (CORVINA_HOME)
// for the tax registry's files, level widths 1, 1, 2, 2, 3, 0 and the titles "2110" (suppliers)
// and "1120" (customers). `prepararPadron` puts the stand-ins' certificate, key and CA in place.

#include "accounts/ModCuitAFIP.h"
#include "common/CfgMasUsadas.h"
#include "common/ConfiguracionFixture.h"
#include "masterdata/Lib_ClsCons3.h"
#include "platform/taxregistry/LoginTicketClient.h"
#include "support/TaxRegistryStandIn.h"

#include <QFile>

namespace corvina::test {

class CuentasTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        // A fatal failure here ends SetUp and gtest skips the test body, so no test goes on
        // without a folder of its own.
        ASSERT_TRUE(carpetaDatos.isValid());
        // Must be read before the next line overwrites the variable; TearDown writes this value
        // back.
        homeAnterior = qgetenv("CORVINA_HOME");
        qputenv("CORVINA_HOME", carpetaDatos.path().toLocal8Bit());
        // The global connection opens the same database that `estadisticas` writes to, so rows a
        // test inserts or deletes there are the ones the code under test reads.
        gDBEstadisticas().OpenServerADODB(false, 3, estadisticas.connectionString());
        ASSERT_TRUE(gDBEstadisticas().gOpenFlag);
        gTituloProveedores = QStringLiteral("2110");
        gTituloClientes = QStringLiteral("1120");
        // Names and widths pair up by index. The widths add up to 9, the length of the account
        // codes below: 211000001 splits into 2, 1, 10, 00 and 001, and the sixth level takes no
        // digits. The title 2110 covers the first three levels.
        const char* niveles[] = {"Digitos_Capitulo", "Digitos_SubCapitulo", "Digitos_Rubro",
                                 "Digitos_SubRubro", "Digitos_Cuenta",      "Digitos_SubCuenta"};
        const char* anchos[] = {"1", "1", "2", "2", "3", "0"};
        for (int i = 0; i < 6; ++i)
            fila(QLatin1String(niveles[i]), QLatin1String(anchos[i]));
        // The setting carries the same title as the global above; change both together.
        fila(QStringLiteral("TituloProveedores"), QStringLiteral("2110"));
        base.exec(QStringLiteral(
            "INSERT INTO TA_CONDIVA (CODIGO, DESCRIPCION) VALUES ('   1', 'RESPONSABLE INSCRIPTO'), "
            "('   2', 'NO INSCRIPTO'), ('   3', 'CONSUMIDOR FINAL'), ('   4', 'EXENTO'), ('   5', "
            "'MONOTRIBUTO')"));
        base.exec(
            QStringLiteral("INSERT INTO TA_TIPODOCUMENTO (CODIGO, DESCRIPCION) VALUES ('   1', 'CUIT'), "
                           "('   3', 'DNI'), ('  96', 'PASAPORTE')"));
        // Codes are right-aligned in four characters. Corrientes keeps a leading zero, so a
        // trimmed code must come out as 05 and not 5.
        base.exec(
            QStringLiteral("INSERT INTO TA_ESTADOS (CODIGO, DESCRIPCION) VALUES ('   1', 'BUENOS AIRES'), "
                           "('   4', 'CORDOBA'), ('  21', 'SANTA FE'), ('  05', 'CORRIENTES')"));
        base.exec(QStringLiteral("INSERT INTO ta_codigospostales (cp, LOCALIDAD, idProvincia) VALUES "
                                 "('2000', 'ROSARIO', '  21'), ('9999', 'NINGUNA', NULL)"));
        // The last two arguments are TITULO and DADA_DE_BAJA: 2110 is the one heading row here,
        // and 211000002 the one account marked as closed.
        cuenta(QStringLiteral("2110"), QStringLiteral("PROVEEDORES"), QStringLiteral("PR"), 1, 0);
        cuenta(QStringLiteral("211000001"), QStringLiteral("Ferreteria Norte"), QStringLiteral("PR"), 0, 0);
        // The three document numbers differ in form on purpose to the reader's benefit: 11 digits
        // with hyphens, 8 digits with dots, and 11 plain digits.
        adicional(QStringLiteral("211000001"), QStringLiteral("30-71111111-1"), QStringLiteral("  21"));
        cuenta(QStringLiteral("211000002"), QStringLiteral("Baja SA"), QStringLiteral("PR"), 0, 1);
        adicional(QStringLiteral("211000002"), QStringLiteral("20.123.456"), QStringLiteral("   1"));
        cuenta(QStringLiteral("311000001"), QStringLiteral("Caja"), QString(), 0, 0);
        cuenta(QStringLiteral("112000001"), QStringLiteral("Cliente Uno"), QStringLiteral("CL"), 0, 0);
        adicional(QStringLiteral("112000001"), QStringLiteral("20222222223"), QStringLiteral("   1"));
        // The cache belongs to no object of the test, so a login kept from an earlier test could
        // otherwise spare this one its own.
        taxregistry::LoginTicketClient::clearCache();
        // TearDown leaves this limit alone, so this line is what undoes a shorter wait set by an
        // earlier test.
        gTiempoEsperaPadronMs = 5000;
        gConsulta() = Lib_ClsCons3();
    }

    void TearDown() override
    {
        // Closed here because `estadisticas` is destroyed with the fixture object, after TearDown.
        // The open flag is a field of its own and is reset by hand.
        gDBEstadisticas().gCnn.close();
        gDBEstadisticas().gOpenFlag = false;
        gTituloProveedores.clear();
        gTituloClientes.clear();
        taxregistry::LoginTicketClient::clearCache();
        // The process's own data folder again (the test main gives every process one).
        qputenv("CORVINA_HOME", homeAnterior);
        BaseFamiliaTest::TearDown();
    }

    // An account code as the fixture stores it: trimmed, or right-aligned in its 15 characters as
    // the family's other programs may have stored it (cuentasAlineadas, set before SetUp).
    QString guardada(const QString& codigo) const
    {
        // 211000001 gets six leading spaces. A code of 15 characters or more is returned
        // unchanged, as rightJustified does not cut by default.
        return cuentasAlineadas ? codigo.rightJustified(15, QLatin1Char(' ')) : codigo;
    }
    // An empty `vista` is stored as NULL, not as an empty string.
    void cuenta(const QString& codigo, const QString& nombre, const QString& vista, int titulo, int baja)
    {
        base.exec(
            QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TIPOVISTA, TITULO, DADA_DE_BAJA) "
                           "VALUES (%1, %2, %3, %4, %5)")
                .arg(texto(guardada(codigo)), texto(nombre),
                     vista.isEmpty() ? QStringLiteral("NULL") : texto(vista))
                .arg(titulo)
                .arg(baja));
    }
    // Uses `guardada` as `cuenta` does, so both rows of an account carry the same key in either
    // form. ROSARIO and the mail address are the stored values the update tests compare with.
    void adicional(const QString& codigo, const QString& documento, const QString& provincia)
    {
        base.exec(
            QStringLiteral("INSERT INTO MA_CUENTASADIC (CODIGO, CONTACTO, CALLE, NUMERO, LOCALIDAD, CPOSTAL, "
                           "PROVINCIA, IVA, DOCUMENTO_TIPO, NUMERO_DOCUMENTO, MAIL) VALUES (%1, 'Compras', "
                           "'Mitre', '100', 'ROSARIO', '2000', %2, '   1', '   1', %3, 'a@b.example')")
                .arg(texto(guardada(codigo)), texto(provincia), texto(documento)));
    }

    // The stand-ins' files in the data folder, the represented CUIT and the services' addresses.
    bool prepararPadron(const TaxRegistryStandIn& peer)
    {
        // False means the certificate files could not be had; callers then skip their test instead
        // of failing it.
        const TaxRegistryFiles& f = TaxRegistryFiles::get();
        if (!f.ok)
            return false;
        // QFile::copy does not overwrite, hence the removal first. Permissions are narrowed to the
        // owner because the query refuses a key that others can read.
        const auto copiar = [this](const QString& desde, const QString& nombre) {
            const QString destino = carpetaDatos.filePath(nombre);
            QFile::remove(destino);
            QFile::copy(desde, destino);
            QFile::setPermissions(destino, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        };
        copiar(f.clientCertificate, kArchivoCertificadoPadron);
        copiar(f.clientKey, kArchivoClavePadron);
        copiar(f.caCertificate, kArchivoCaPadron);
        // The represented CUIT goes into the statistics database, while the two addresses below go
        // into the main one.
        estadisticas.exec(
            QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS', "
                           "'CuitSistemas', '20-12345678-6')"));
        // The login address is stored bare and the query address with a final slash; tests that
        // replace either keep that form.
        fila(kCfgUrlLoginPadron, peer.baseUrl());
        fila(kCfgUrlPadron, peer.baseUrl() + QLatin1Char('/'));
        return true;
    }

    TestDatabase estadisticas;
    QTemporaryDir carpetaDatos;
    QByteArray homeAnterior;
    bool cuentasAlineadas = false;
};

// A person of the registry stand-in.
inline StandInPerson personaPadron(const QString& cuit, const QString& razonSocial, const QString& provincia,
                                   const QString& impuestos)
{
    // Only the name is escaped for XML. `impuestos` must already be a well-formed fragment, as it
    // is placed as is after the general data.
    return {cuit,
            QStringLiteral("<datosGenerales><razonSocial>%1</razonSocial><domicilioFiscal><direccion>"
                           "BELGRANO 55</direccion><localidad>CORDOBA</localidad><codPostal>5000</codPostal>"
                           "<descripcionProvincia>%2</descripcionProvincia></domicilioFiscal>"
                           "</datosGenerales>%3")
                .arg(razonSocial.toHtmlEscaped(), provincia, impuestos)};
}

} // namespace corvina::test

/*
 * Table-driven checks of the start-up string. LeerParametrosInicio splits "@Key=value;" items into
 * the fields of a ParametrosInicio, and the strings built by ArmarParametrosLanzador and
 * ArmarParametrosProgramador are fed back to it to see what survives the round trip. ObtieneIP is
 * checked apart, as a plain text function on the server value. The tests share no state and run in
 * any order.
 */
#include "startup/ParametrosInicio.h"

#include <gtest/gtest.h>

using namespace corvina;

namespace {

// One row: the string to read and the value expected in each field. Rows are filled by position,
// so a field added or moved here has to be added or moved in each row too.
struct Caso {
    const char* nombre;
    QString cadena;
    QString adicional, servidor, base, usuario, usuarioSistema;
    // std::nullopt means the string had no @Password item; an empty string means the item was
    // there with nothing after the equal sign.
    std::optional<QString> password;
    QString caja;
};

} // namespace

TEST(ParametrosInicio, WritersFormsAndMendedRulesReadAsTheyShould)
{
    // The last column shows the same distinction for the cash box: without @Caja the result is
    // "1", while "@Caja=;" gives an empty string.
    const Caso casos[] = {
        {"launcher's form",
         QStringLiteral(" ; @server=SRV1\\INST; @dbname=EMPRESA; @usuario=ANA; @Password=; "
                        "@ParametroAdicional=; kora@ ; @UsuarioLogeado = ANA; @Caja=3;"),
         "", "SRV1\\INST", "EMPRESA", "ANA", "ANA", QString(""), "3"},
        {"scheduler's form", QStringLiteral("@ParametroAdicional=Lista Ferreteria Norte;"),
         "Lista Ferreteria Norte", "", "", "", "", std::nullopt, "1"},
        {"keys in any case and blanks around", QStringLiteral("@SERVER= SRV1 ;@DBNAME =db; @usuario=ANA"), "",
         "SRV1", "db", "ANA", "ANA", std::nullopt, "1"},
        {"value split at its first equal sign only", QStringLiteral("@Password=a=b=c; @dbname=A=B;"), "", "",
         "A=B", "", "", QString("a=b=c"), "1"},
        {"whole keys: @UsuarioLogeado is not read as @Usuario",
         QStringLiteral("@UsuarioLogeado=ANA; @Server=S;"), "", "S", "", "", "ANA", std::nullopt, "1"},
        {"blank @UsuarioLogeado falls back to @Usuario", QStringLiteral("@usuario=LUIS; @UsuarioLogeado = ;"),
         "", "", "", "LUIS", "LUIS", std::nullopt, "1"},
        {"last value runs to the end without a closing semicolon",
         QStringLiteral("@Server=S; @ParametroAdicional=Una lista de nombre bastante largo"),
         "Una lista de nombre bastante largo", "S", "", "", "", std::nullopt, "1"},
        {"password equal to the database name is an ordinary password",
         QStringLiteral("@dbname=EMPRESA; @Password=empresa;"), "", "", "EMPRESA", "", "", QString("empresa"),
         "1"},
        {"first item of a key wins", QStringLiteral("@Caja=2; @Caja=5;"), "", "", "", "", "", std::nullopt,
         "2"},
        {"empty cash box stays empty", QStringLiteral("@Caja=;"), "", "", "", "", "", std::nullopt, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const ParametrosInicio p = LeerParametrosInicio(c.cadena);
        EXPECT_EQ(p.parametroAdicional, c.adicional);
        EXPECT_EQ(p.servidor, c.servidor);
        EXPECT_EQ(p.baseDatos, c.base);
        EXPECT_EQ(p.usuario, c.usuario);
        EXPECT_EQ(p.usuarioSistema, c.usuarioSistema);
        // Compares two optionals, so a missing password and an empty one count as different.
        EXPECT_EQ(p.password, c.password);
        EXPECT_EQ(p.caja, c.caja);
    }
}

TEST(ParametrosInicio, LauncherStringReadsBackWithoutAPassword)
{
    const QString cadena =
        ArmarParametrosLanzador(QStringLiteral("srv"), QStringLiteral("EMPRESA"), QStringLiteral("ANA"),
                                QStringLiteral("V_TA_RUBROS"), QString());
    // An empty password still writes its "@Password=;" item, and the user name is written twice,
    // as @usuario and as @UsuarioLogeado.
    EXPECT_EQ(cadena,
              QStringLiteral(" ; @server=srv; @dbname=EMPRESA; @usuario=ANA; @Password=; "
                             "@ParametroAdicional=V_TA_RUBROS; kora@ ; @UsuarioLogeado = ANA; @Caja=;"));
    const ParametrosInicio p = LeerParametrosInicio(cadena);
    EXPECT_EQ(p.servidor, QStringLiteral("srv"));
    EXPECT_EQ(p.usuarioSistema, QStringLiteral("ANA"));
    EXPECT_EQ(p.parametroAdicional, QStringLiteral("V_TA_RUBROS"));
    // Passes only if the optional holds an empty value; a std::nullopt would fail here.
    EXPECT_EQ(p.password, QString());

    // A semicolon ends a value, so a name that contains one comes back cut: "Lista; rara" reads as
    // "Lista".
    EXPECT_EQ(
        LeerParametrosInicio(ArmarParametrosProgramador(QStringLiteral("Lista; rara"))).parametroAdicional,
        QStringLiteral("Lista"));
}

TEST(ParametrosInicio, ObtieneIPKeepsTheHostPart)
{
    // "tcp/SRV1:1433" loses both the part up to the slash and the port. An instance after a
    // backslash and a port after a comma stay, and a "sqlite:" path comes back whole despite its
    // colon and slashes.
    const std::pair<QString, QString> casos[] = {
        {QStringLiteral("host\\instancia"), QStringLiteral("host\\instancia")},
        {QStringLiteral("host:1433"), QStringLiteral("host")},
        {QStringLiteral("tcp/SRV1:1433"), QStringLiteral("SRV1")},
        {QStringLiteral("host,1500"), QStringLiteral("host,1500")},
        {QString(), QString()},
        {QStringLiteral("sqlite:/srv/corvina/empresa.db"), QStringLiteral("sqlite:/srv/corvina/empresa.db")},
    };
    for (const auto& [servidor, esperado] : casos)
        EXPECT_EQ(ObtieneIP(servidor), esperado) << servidor.toStdString();
}

/*
 * Checks how a menu target turns into a program to start, an address to open or nothing at all.
 * ArmarLanzamiento is tested for what it builds and MenuExes for what it then does. The fixture
 * puts a shell script in a temporary program folder; once started, it writes what it received to a
 * file, which the tests wait for and read. The last test reaches the same script from a lookup,
 * through the maintenance launcher and a program name in corvina.ini.
 */
#include "startup/EntornoInicio.h"

#include "masterdata/ConsultaLista.h"
#include "platform/system/AppInfo.h"
#include "platform/system/DesktopOpener.h"
#include "startup/Lanzador.h"
#include "startup/ParametrosInicio.h"
#include "support/ScriptedDialogs.h"
#include "support/Waiting.h"

#include <QFile>
#include <QFileInfo>

using namespace corvina;
using namespace corvina::test;

namespace {

// Reports success without opening anything, so MenuExes can be followed up to the address it hands
// over.
class OpenerGuardado : public DesktopOpener {
public:
    QStringList abiertos;
    bool open(const QString& fileOrUrl) override
    {
        abiertos << fileOrUrl;
        return true;
    }
};

class Lanzador : public EntornoInicio {
protected:
    void SetUp() override
    {
        EntornoInicio::SetUp();
        ASSERT_TRUE(m_programas.isValid());
        AppInfo::setProgramFolder(m_programas.path());
        gUsuarioSistema = QStringLiteral("ANA");
        // Contains the separator and a field name of the argument string: placed there, it would
        // read as a second @Caja. The real one is 2, so the two can be told apart.
        gPasswordSistema = QStringLiteral("s3creta; @Caja=9");
        gCaja = QStringLiteral("2");
        // A server with an instance name; only "srv", the part before the backslash, may appear as
        // a host in a web address.
        gDB().gServidor = QStringLiteral("srv\\inst");
        gDB().gDBName = QStringLiteral("EMPRESA");
        // A family program that writes down its arguments, its password variable and what the
        // system shows as its command line.
        m_salida = m_programas.filePath(QStringLiteral("salida.txt"));
        QFile script(m_programas.filePath(QStringLiteral("Tarvexo")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // "$@" keeps an argument with blanks whole, giving one arg: line for each argument. The
        // command line in /proc separates its parts with NUL, turned into blanks here. Writing to
        // .tmp and renaming at the end means that once salida.txt exists it is complete.
        script.write("#!/bin/sh\n"
                     "{ for a in \"$@\"; do printf 'arg:%s\\n' \"$a\"; done;\n"
                     "  printf 'env:%s\\n' \"$CORVINA_CLAVE_SISTEMA\";\n"
                     "  printf 'cmdline:'; tr '\\0' ' ' < /proc/$$/cmdline; printf '\\n'; } > \"" +
                     m_salida.toUtf8() + ".tmp\"\nmv \"" + m_salida.toUtf8() + ".tmp\" \"" +
                     m_salida.toUtf8() + "\"\n");
        script.close();
        // A new file is not executable by default, and the script could not be started without
        // this.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    void TearDown() override
    {
        // The setting outlives the fixture, while the temporary folder is deleted with it.
        AppInfo::setProgramFolder(QString());
        EntornoInicio::TearDown();
    }

    QTemporaryDir m_programas;
    QString m_salida;
};

} // namespace

TEST_F(Lanzador, FamilyProgramGetsTheSignInAsOneArgumentAndThePasswordOnlyInItsEnvironment)
{
    const Lanzamiento l =
        ArmarLanzamiento(QStringLiteral("SHELL:Tarvexo.exe"), QStringLiteral("ABM V_TA_RUBROS"));
    ASSERT_EQ(l.tipo, Lanzamiento::Tipo::Programa);
    EXPECT_EQ(QFileInfo(l.programa).fileName(), QStringLiteral("Tarvexo"));
    // The whole sign-in is a single argument with @Password left empty, and "ABM " is gone from
    // the additional parameter.
    EXPECT_EQ(l.argumentos, QStringList{QStringLiteral(
                                " ; @server=srv\\inst; @dbname=EMPRESA; @usuario=ANA; @Password=; "
                                "@ParametroAdicional=V_TA_RUBROS; kora@ ; @UsuarioLogeado = ANA; @Caja=2;")});
    EXPECT_EQ(l.entorno, QStringList{QStringLiteral("CORVINA_CLAVE_SISTEMA=s3creta; @Caja=9")});

    QString destino = QStringLiteral("SHELL:Tarvexo.exe");
    QString adicional = QStringLiteral("ABM V_TA_RUBROS");
    long resultado = 0;
    // Destination and parameter are passed by reference, hence the variables: afterwards adicional
    // holds the table name without "ABM ".
    MenuExes(destino, adicional, resultado);
    // Above 1 means a program was started; the next test shows 0 for nothing started and 1 for an
    // address opened.
    EXPECT_GT(resultado, 1);
    EXPECT_EQ(adicional, QStringLiteral("V_TA_RUBROS"));
    // The program runs on its own after MenuExes returns, so its file may not be there yet.
    test::waitUntil([this] { return QFileInfo::exists(m_salida); });
    QFile salida(m_salida);
    ASSERT_TRUE(salida.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(salida.readAll());
    EXPECT_TRUE(texto.contains(QStringLiteral("arg: ; @server=srv\\inst;"))) << texto.toStdString();
    EXPECT_EQ(texto.count(QStringLiteral("arg:")), 1);
    EXPECT_TRUE(texto.contains(QStringLiteral("env:s3creta; @Caja=9")));
    const QString lineaComando = texto.section(QStringLiteral("cmdline:"), 1);
    EXPECT_FALSE(lineaComando.contains(QStringLiteral("s3creta"))) << lineaComando.toStdString();
    // Shows that the command line was really captured; with an empty one the check for the
    // password above would pass for no reason.
    EXPECT_TRUE(lineaComando.contains(QStringLiteral("@Caja=2;")));
}

TEST_F(Lanzador, TargetsThatAreNotFamilyProgramsStartNothingOrOpenAnAddress)
{
    struct Caso {
        QString destino;
        Lanzamiento::Tipo tipo;
        QString direccion;
    };
    const Caso casos[] = {
        {QStringLiteral("SHELL:NoExiste.exe"), Lanzamiento::Tipo::Ninguno, QString()},
        {QStringLiteral("C:\\..\\..\\bin\\sh"), Lanzamiento::Tipo::Ninguno, QString()},
        {QStringLiteral("SHELL:../../bin/sh"), Lanzamiento::Tipo::Ninguno, QString()},
        {QStringLiteral("XXXXXX/usr/Tarvexo"), Lanzamiento::Tipo::Programa, QString()},
        {QStringLiteral("shell:msedge --app=\"https://web.example/ventas?directo=1\""),
         Lanzamiento::Tipo::Navegador,
         QStringLiteral("msedge --app=\"https://web.example/ventas?directo=1\"")},
        {QStringLiteral("shell:http://LOCALHOST:5055/stock"), Lanzamiento::Tipo::Direccion,
         QStringLiteral("http://srv:5055/stock")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.destino.toStdString());
        const Lanzamiento l = ArmarLanzamiento(c.destino, QString());
        EXPECT_EQ(l.tipo, c.tipo);
        EXPECT_EQ(l.direccion, c.direccion);
    }

    ScopedScriptedDialogs mensajes;
    mensajes->expectMessage(AnswerOK, QStringLiteral("Opcion no Implementada!"));
    QString destino = QStringLiteral("SHELL:NoExiste.exe");
    QString adicional;
    long resultado = 0;
    MenuExes(destino, adicional, resultado);
    EXPECT_EQ(resultado, 0);

    // A browser command that is no web-module link opens its address in the browser.
    auto opener = std::make_shared<OpenerGuardado>();
    const auto anterior = setDesktopOpener(opener);
    destino = QStringLiteral("shell:msedge --app=https://web.example/ventas");
    MenuExes(destino, adicional, resultado);
    // Put back right after the call, since TearDown in this fixture does not do it.
    setDesktopOpener(anterior);
    EXPECT_EQ(resultado, 1);
    EXPECT_EQ(opener->abiertos, QStringList{QStringLiteral("https://web.example/ventas")});
}

TEST_F(Lanzador, NewInALookupStartsTheMaintenanceProgramNamedInTheSettings)
{
    // Sets the launcher that Nuevo goes through; it is process-wide and is removed at the end of
    // the test.
    InstalarLanzadorMantenimiento();
    QFile ini(m_home.filePath(QStringLiteral("corvina.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Mantenimientos]\nMaestroTablas=Tarvexo\n");
    // Closed so that the text is on disk before the launcher looks for the program name.
    ini.close();
    ConsultaLista tablas;
    tablas.sql = QStringLiteral("SELECT IdRubro, Descripcion FROM V_TA_RUBROS");
    tablas.Cargar();
    // The table name is taken from the query and is what the program must receive as its
    // additional parameter.
    ASSERT_EQ(tablas.tablaConsulta(), QStringLiteral("V_TA_RUBROS"));
    ScopedScriptedDialogs mensajes; // nothing may be shown
    tablas.Nuevo();
    EXPECT_TRUE(waitUntil([this] { return QFileInfo::exists(m_salida); }));
    QFile salida(m_salida);
    ASSERT_TRUE(salida.open(QIODevice::ReadOnly));
    EXPECT_TRUE(salida.readAll().contains("@ParametroAdicional=V_TA_RUBROS;"));

    // A role whose program is not configured nor installed.
    mensajes->expectMessage(AnswerOK, QStringLiteral("Opcion no Implementada!"));
    // This table belongs to a role without an entry in the ini, so Nuevo ends in the message
    // scripted just above.
    ConsultaLista articulos;
    articulos.sql = QStringLiteral("SELECT IDARTICULO, DESCRIPCION FROM V_MA_ARTICULOS");
    articulos.Cargar();
    articulos.Nuevo();
    EXPECT_EQ(mensajes->pending(), 0u);
    setLanzadorMantenimiento(nullptr);
}

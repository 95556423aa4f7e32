#include "common/ConfiguracionFixture.h"

#include "common/Configuracion.h"

#include <functional>

namespace corvina::test {
namespace {

class ConfiguracionTest : public BaseFamiliaTest {};

TEST_F(ConfiguracionTest, MissingKeyReadsOneBlankAndEmptiesTheAuxiliaryValue)
{
    fila(QStringLiteral("NULO"), QString());
    base.exec(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = NULL WHERE CLAVE = 'NULO'"));

    QString aux = QStringLiteral("previo");
    EXPECT_EQ(Cfg(QStringLiteral("NoExiste"), &aux), QStringLiteral(" "));
    EXPECT_EQ(aux, QString());
    EXPECT_EQ(Cfg(QStringLiteral("NULO")), QString());
}

TEST_F(ConfiguracionTest, ThemeReadsOneWhenMissingOrBlank)
{
    EXPECT_EQ(Cfg(QStringLiteral("THEME")), QStringLiteral("1"));
    fila(QStringLiteral("THEME"), QStringLiteral("  "));
    EXPECT_EQ(Cfg(QStringLiteral("theme")), QStringLiteral("1"));
    base.exec(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '0' WHERE CLAVE = 'THEME'"));
    EXPECT_EQ(Cfg(QStringLiteral("THEME")), QStringLiteral("0"));
}

TEST_F(ConfiguracionTest, DatosInAnyCaseReadsWithoutGroupFilterOtherGroupsFilter)
{
    fila(QStringLiteral("PIVA"), QStringLiteral("21"), QStringLiteral("OTRO"), QStringLiteral("aux"));

    QString aux;
    EXPECT_EQ(Cfg(QStringLiteral("  piva "), &aux), QStringLiteral("21")); // key trimmed, case ignored
    EXPECT_EQ(aux, QStringLiteral("aux"));
    EXPECT_EQ(Cfg(QStringLiteral("PIVA"), nullptr, QStringLiteral("datos")), QStringLiteral("21"));
    EXPECT_EQ(Cfg(QStringLiteral("PIVA"), nullptr, QStringLiteral("OTRO")), QStringLiteral("21"));
    EXPECT_EQ(Cfg(QStringLiteral("PIVA"), nullptr, QStringLiteral("TERCERO")), QStringLiteral(" "));
}

TEST_F(ConfiguracionTest, ClosedConnectionReadsEmptyAndKeepsAuxiliaryValue)
{
    gDB().gOpenFlag = false;
    QString aux = QStringLiteral("queda");
    EXPECT_EQ(Cfg(QStringLiteral("PIVA"), &aux), QString());
    EXPECT_EQ(aux, QStringLiteral("queda"));
}

TEST_F(ConfiguracionTest, KeysAndGroupsWithApostrophesAreValuesNotSql)
{
    // A list name with an apostrophe inside a per-list key.
    const QString clave = QStringLiteral("PreciosSinUnidad_L'Oreal");
    EXPECT_TRUE(GrabaDfg(clave, QStringLiteral("SI")));
    EXPECT_EQ(Cfg(clave), QStringLiteral("SI"));
    EXPECT_EQ(Cfg(QStringLiteral("x' OR '1'='1")), QStringLiteral(" "));
    EXPECT_EQ(Cfg(clave, nullptr, QStringLiteral("G'1")), QStringLiteral(" "));
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIGURACION")), 1);
}

TEST_F(ConfiguracionTest, GrabaDfgAddsARowTrimmedAndUpperCased)
{
    EXPECT_TRUE(GrabaDfg(QStringLiteral(" MiClave "), QStringLiteral("  valor  "), QStringLiteral(" aux ")));
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIGURACION")), 1);
    EXPECT_EQ(leer(QStringLiteral("SELECT CLAVE FROM TA_CONFIGURACION")), QStringLiteral("MICLAVE"));
    EXPECT_EQ(leer(QStringLiteral("SELECT GRUPO FROM TA_CONFIGURACION")), QStringLiteral("DATOS"));
    EXPECT_EQ(leer(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION")), QStringLiteral("valor"));
    EXPECT_EQ(leer(QStringLiteral("SELECT VALORAUX FROM TA_CONFIGURACION")), QStringLiteral("aux"));
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("PoliticaNegocio = 0")), 1);

    // Written again with leading blanks: the same row, not a second one.
    EXPECT_TRUE(GrabaDfg(QStringLiteral("   MICLAVE"), 12.5));
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIGURACION")), 1);
    EXPECT_EQ(leer(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION")), QStringLiteral("12.5"));
    EXPECT_EQ(leer(QStringLiteral("SELECT VALORAUX FROM TA_CONFIGURACION")), QStringLiteral("aux"))
        << "an empty auxiliary value keeps the stored one";
}

TEST_F(ConfiguracionTest, GrabaDfgInDatosUpdatesTheKeyInAnyGroupAndClaimsIt)
{
    fila(QStringLiteral("CLAVE1"), QStringLiteral("viejo"), QStringLiteral("OTRO"));
    EXPECT_TRUE(GrabaDfg(QStringLiteral("clave1"), QStringLiteral("nuevo")));
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIGURACION")), 1);
    EXPECT_EQ(
        base.count(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("GRUPO = 'DATOS' AND VALOR = 'nuevo'")),
        1);

    // Another group: found only in that group, so a new row.
    EXPECT_TRUE(
        GrabaDfg(QStringLiteral("CLAVE1"), QStringLiteral("g"), QString(), false, QStringLiteral("OTRO")));
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIGURACION")), 2);
    EXPECT_EQ(Cfg(QStringLiteral("CLAVE1"), nullptr, QStringLiteral("OTRO")), QStringLiteral("g"));
}

TEST_F(ConfiguracionTest, GrabaDfgDeletesOnlyTheFirstMatchingRow)
{
    EXPECT_TRUE(
        GrabaDfg(QStringLiteral("NADA"), QString(), QString(), false, QStringLiteral("DATOS"), true, true));
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIGURACION")), 0);

    fila(QStringLiteral("DOBLE"), QStringLiteral("1"));
    fila(QStringLiteral("DOBLE"), QStringLiteral("2"));
    fila(QStringLiteral("OTRA"), QStringLiteral("3"));
    EXPECT_TRUE(
        GrabaDfg(QStringLiteral("DOBLE"), QString(), QString(), false, QStringLiteral("DATOS"), true, true));
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("CLAVE = 'DOBLE'")), 1);
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("CLAVE = 'OTRA'")), 1);
}

TEST_F(ConfiguracionTest, GrabaDfgWritesOnlyTheFirstOfSeveralMatchingRows)
{
    struct Caso {
        const char* que;
        QStringList valores; // the rows of key DOBLE, in insertion order
        QStringList despues; // their values afterwards, in the same order
    };
    const Caso casos[] = {
        {"two different rows", {"1", "2"}, {"nuevo", "2"}},
        {"two identical rows", {"1", "1"}, {"nuevo", "1"}},
        {"three identical rows", {"1", "1", "1"}, {"nuevo", "1", "1"}},
    };
    for (const Caso& c : casos) {
        base.exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
        for (const QString& v : c.valores)
            fila(QStringLiteral("DOBLE"), v);
        EXPECT_TRUE(GrabaDfg(QStringLiteral("DOBLE"), QStringLiteral("nuevo"))) << c.que;
        QStringList despues;
        ado::Recordset rs;
        ASSERT_TRUE(
            rs.open(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION ORDER BY rowid"), base.connection()));
        for (; !rs.eof(); rs.moveNext())
            despues << TextoCampo(rs.value(0));
        EXPECT_EQ(despues, c.despues) << c.que;
    }
}

TEST_F(ConfiguracionTest, StatisticsDatabaseHasItsOwnRowsAndNoGroups)
{
    TestDatabase estadisticas;
    gDBEstadisticas().OpenServerADODB(false, 3, estadisticas.connectionString());
    ASSERT_TRUE(gDBEstadisticas().gOpenFlag);
    fila(QStringLiteral("SOLOPRINCIPAL"), QStringLiteral("x"));

    EXPECT_EQ(CfgBX(QStringLiteral("SOLOPRINCIPAL")), QStringLiteral(" "));
    EXPECT_TRUE(GrabaCfgBX(QStringLiteral("TimeOut"), 90, QStringLiteral(" a "), false,
                           QStringLiteral("BaseDeDatos"), false));
    QString aux;
    EXPECT_EQ(CfgBX(QStringLiteral("TIMEOUT"), &aux), QStringLiteral("90"));
    EXPECT_EQ(aux, QStringLiteral("a")) << "the auxiliary value is always trimmed";
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("CLAVE = 'TIMEOUT'")), 0);

    gDBEstadisticas().gCnn.close();
    gDBEstadisticas().gOpenFlag = false;
}

// A message service that runs an action at the first prompt and answers from a queue.
class DialogosConAccion : public ScriptedDialogs {
public:
    std::function<void()> alPreguntar;
    int message(const QString& text, int style, const QString& title) override
    {
        if (alPreguntar) {
            alPreguntar();
            alPreguntar = nullptr;
        }
        return ScriptedDialogs::message(text, style, title);
    }
};

TEST_F(ConfiguracionTest, FailedReadAsksTheOperatorAndRetryReadsAgain)
{
    gDB().SinMensajes = true; // only the settings dialog, not the data-access class's own
    gTablaConfiguracion = QStringLiteral("CONFIG_AUSENTE");

    auto servicio = std::make_shared<DialogosConAccion>();
    servicio->expectMessage(AnswerRetry, QStringLiteral("Ha ocurrido el Siguiente Error"));
    servicio->alPreguntar = [this] {
        base.exec(QStringLiteral(
            "CREATE TABLE CONFIG_AUSENTE (CLAVE varchar(50), VALOR varchar(50), VALORAUX varchar(50))"));
        base.exec(QStringLiteral("INSERT INTO CONFIG_AUSENTE VALUES ('K', 'reintentado', NULL)"));
    };
    auto anterior = setDialogs(servicio);
    const QString valor = Cfg(QStringLiteral("K"));
    setDialogs(anterior);

    EXPECT_EQ(valor, QStringLiteral("reintentado"));
    ASSERT_EQ(servicio->prompts().size(), 1u);
    EXPECT_TRUE(servicio->prompts()[0].title.endsWith(QStringLiteral(" - Cfg Aviso al operador!!! - 2 ")));
}

TEST_F(ConfiguracionTest, FailedReadAnsweredOtherwiseGivesEmptyText)
{
    gDB().SinMensajes = true;
    gTablaConfiguracion = QStringLiteral("CONFIG_AUSENTE");
    dialogos->expectMessage(AnswerIgnore).expectMessage(AnswerAbort);
    EXPECT_EQ(Cfg(QStringLiteral("K")), QString());
    EXPECT_EQ(Cfg(QStringLiteral("K")), QString());
    EXPECT_TRUE(gDB().gCnn.errors().empty()) << "the read leaves no entries for the next caller";
}

TEST_F(ConfiguracionTest, CacheWhenOnAnswersFromMemoryAndWritesDropTheKey)
{
    CfgCacheHabilitarParaPruebas(true);
    fila(QStringLiteral("PIVA"), QStringLiteral("21"));
    fila(QStringLiteral("VACIO"), QStringLiteral("x"), QStringLiteral(""));
    CfgCachePrecargarConfiguracion(true);

    EXPECT_EQ(CfgCacheClave(QStringLiteral(" piva "), QStringLiteral("datos ")),
              QStringLiteral("TA_CONFIGURACION|DATOS|PIVA"));
    base.exec(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '27' WHERE CLAVE = 'PIVA'"));
    EXPECT_EQ(Cfg(QStringLiteral("Piva")), QStringLiteral("21")) << "served from the cache";
    EXPECT_EQ(Cfg(QStringLiteral("VACIO")), QStringLiteral("x")) << "an empty group is cached under DATOS";

    EXPECT_TRUE(GrabaDfg(QStringLiteral("PIVA"), QStringLiteral("10.5")));
    EXPECT_EQ(Cfg(QStringLiteral("PIVA")), QStringLiteral("10.5"));
    CfgCacheHabilitarParaPruebas(false);
}

} // namespace
} // namespace corvina::test

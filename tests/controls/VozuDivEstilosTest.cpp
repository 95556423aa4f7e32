/*
 * Checks the bar's model apart from its drawing: colours and units, caption shortening, style
 * lookup, saved properties and icon choice. In the lookup tests the user, machine and database
 * names select a section of an INI file in a temporary folder, and the number found there decides
 * the style. Those names come from AppInfo and the environment, which belong to the whole process,
 * so the fixture sets them before each of its tests and undoes that afterwards. A test that needs
 * INI text writes it before creating a model, because the model reads it while initialising or
 * loading.
 */
#include "controls/VozuDivModelo.h"
#include "platform/system/AppInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvina {
namespace {

// A program folder holding the shared INI file, with the user ana on PC1 working on Ventas.
class IniCompartido : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(carpeta.isValid());
        AppInfo::setProgramFolder(carpeta.path());
        AppInfo::setCommandLine(QStringLiteral("@dbname=Ventas;@ParametroAdicional="));
        // The old values must be stored before the qputenv calls below, or TearDown would put the
        // test values back. GDBNAME and DBNAME are included because a test changes them.
        for (const char* v : {"USERNAME", "COMPUTERNAME", "QZM_DBNAME", "GDBNAME", "DBNAME"})
            guardadas.append({v, qgetenv(v)});
        qputenv("USERNAME", "ana");
        qputenv("COMPUTERNAME", "PC1");
        // A QZM_DBNAME already set on the machine running the tests could otherwise influence the
        // database name, and with it the INI sections looked up.
        qunsetenv("QZM_DBNAME");
    }
    void TearDown() override
    {
        // A null value means the variable did not exist, so it is removed again instead of being
        // left behind with an empty value.
        for (const auto& [nombre, valor] : guardadas)
            valor.isNull() ? qunsetenv(nombre) : qputenv(nombre, valor);
        // AppInfo outlives the fixture; without this, later tests would see the path of a deleted
        // folder and the Ventas command line.
        AppInfo::setProgramFolder(QString());
        AppInfo::setCommandLine(QString());
    }
    // Truncate drops the previous text, so repeated calls in a loop do not mix sections. The file
    // closes when f goes out of scope, so the text is on disk before anything reads it.
    void Ini(const QByteArray& texto)
    {
        QFile f(carpeta.filePath(QStringLiteral("HX417PL.INI")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    }

    // Each test gets a new folder, deleted with the fixture, so there is no INI file until Ini is
    // called.
    QTemporaryDir carpeta;
    QList<std::pair<const char*, QByteArray>> guardadas;
};

TEST(VozuDivEstilos, ColourRules)
{
    // The amount is added to each channel and held within 0 to 255: 250 + 28 stops at 255, 10 + 28
    // is 38, and below 10 - 16 stops at 0.
    EXPECT_EQ(ShadeColor(ColorRGB(250, 10, 128), 28), ColorRGB(255, 38, 156));
    EXPECT_EQ(ShadeColor(ColorRGB(10, 10, 10), -16), ColorRGB(0, 0, 0));
    EXPECT_FALSE(IsLightColor(ColorRGB(204, 204, 204)));
    EXPECT_TRUE(IsLightColor(ColorRGB(205, 205, 205)));
    VozuDivModelo m;
    // Style numbers out of range, on either side, fall back to style 2.
    for (int pedido : {0, 7}) {
        m.ApplyColorStyle(pedido);
        EXPECT_EQ(m.Estilo(), 2);
        EXPECT_EQ(m.NormalBackColor(), ColorRGB(42, 42, 42));
    }
    // Title-only mode never shows a light colour the host set: the style's own takes its place.
    m.ApplyColorStyle(3);
    m.SetNormalBackColor(ColorRGB(255, 255, 255));
    EXPECT_EQ(m.ItemBackColor(), ColorRGB(255, 255, 255));
    m.SetSoloTitulo(true);
    EXPECT_EQ(m.ItemBackColor(), ColorRGB(160, 155, 135));
    m.setTwipsPorPixel(15);
    // 480 / 15 = 32 and 42 x 15 = 630. The ratio is held by the model, so after changing it to 12
    // the same 480 twips make 40 pixels.
    EXPECT_EQ(m.TwipsToPixels(480), 32);
    EXPECT_EQ(m.PixelsToTwips(42), 630);
    m.setTwipsPorPixel(12);
    EXPECT_EQ(m.TwipsToPixels(480), 40);
}

TEST(VozuDivEstilos, FitCaptionCutsWithDotsAndCleansLineBreaks)
{
    const auto ancho = [](const QString& s) { return 100.0 * s.size(); }; // 100 twips a character
    EXPECT_EQ(FitCaption(QStringLiteral("   "), 1000, ancho), QString());
    EXPECT_EQ(FitCaption(QStringLiteral("Dos\nPalabras"), 2000, ancho), QStringLiteral("Dos Palabras"));
    // Nine characters fit in 900 and the dots use three, leaving "Unidad". At 1000 the seventh
    // character is the space, which is kept before the dots.
    EXPECT_EQ(FitCaption(QStringLiteral("Unidad de Negocio"), 900, ancho), QStringLiteral("Unidad..."));
    EXPECT_EQ(FitCaption(QStringLiteral("Unidad de Negocio"), 1000, ancho), QStringLiteral("Unidad ..."));
    // The dots need 300 and exceed the 200 available, but they are the shortest result for text
    // that does not fit.
    EXPECT_EQ(FitCaption(QStringLiteral("Cerrar"), 200, ancho), QStringLiteral("..."));
}

TEST_F(IniCompartido, CommandLineAndEnvironmentNameTheDatabase)
{
    // The name is matched without regard to case, spaces around the equals sign and enclosing
    // quotes are dropped, and the value ends at the semicolon or at the end of the line. A name
    // with no equals sign gives an empty value.
    const struct {
        const char* linea;
        const char* esperado;
    } casos[] = {
        {"@DBNAME = \"Ventas 2024\" ;", "Ventas 2024"},
        {"@dbname;", ""},
        {"@dbnameX=1;@dbname=Ventas;", ""}, // only the first occurrence counts
        {"x @DbName=Compras", "Compras"},
    };
    for (const auto& c : casos) {
        AppInfo::setCommandLine(QString::fromLatin1(c.linea));
        EXPECT_EQ(ValorLineaComando(QStringLiteral("@dbname")), QString::fromLatin1(c.esperado)) << c.linea;
    }
    // With no command line the environment names the database, trimmed of spaces. Both variables
    // are removed before the last check because either could be set on the machine; DEFAULT is
    // what remains.
    AppInfo::setCommandLine(QString());
    qputenv("GDBNAME", "  Depo ");
    EXPECT_EQ(BaseDatosActual(), QStringLiteral("Depo"));
    qunsetenv("GDBNAME");
    qunsetenv("DBNAME");
    EXPECT_EQ(BaseDatosActual(), QStringLiteral("DEFAULT"));
}

TEST_F(IniCompartido, StyleOfTheUserComesFromTheSharedIniFile)
{
    // The INI counts styles from 0 and the model from 1, so Styles=3 gives 4. A stored 7 is out of
    // range and gives 2. Zero is a real value, not a missing one: in the fifth case it gives 1 and
    // the other section's 4 is not used.
    const struct {
        const char* ini;
        int estilo;
    } casos[] = {
        {"[PC1|ANA_VENTASStyles]\nStyles=3\n", 4},
        {"[PC1|ANA_VENTASStyles]\nStyles=7\n", 2},
        {"[PC1|ANA_VENTASStyles]\nStyles=150\n", 2}, // not usable; the line search finds it anyway
        {"[BOBStyles]\nStyles=2\n", 3},              // another user's section, found line by line
        {"[ANAStyles]\nStyles=0\n[PC1|ANA_VENTASStyles]\nStyles=4\n", 1}, // first candidate wins
        {"[Otra]\nx=1\n", 1}, // no section: the sign-in style reader's default "0"
        {"[ANAStyles]\nStyles=99999\n[ANA_VENTASStyles]\nStyles=4\n", 1}, // overflow stops the search
    };
    for (const auto& c : casos) {
        Ini(c.ini);
        // Empty names mean the current ones, here ana on PC1 with Ventas, which is how the
        // PC1|ANA_VENTAS section is reached.
        EXPECT_EQ(EstiloBarraUsuario(QString(), QString()), c.estilo) << c.ini;
    }
    // A missing file gives the same style 1 as a file without a style section.
    QFile::remove(carpeta.filePath(QStringLiteral("HX417PL.INI")));
    EXPECT_EQ(EstiloBarraUsuario(QString(), QString()), 1);
}

TEST_F(IniCompartido, NewBarTakesTheIniStyleAndContextNamesLookItUpAgain)
{
    Ini("[PC1|ANA_VENTASStyles]\nStyles=3\n[BETOStyles]\nStyles=4\n[ANA_VENTASFont]\nFont=DejaVu Sans\n");
    EXPECT_EQ(FuenteTitulosIni(), QStringLiteral("DejaVu Sans"));
    VozuDivModelo m;
    m.InitProperties();
    EXPECT_EQ(m.Estilo(), 4);
    EXPECT_EQ(m.NormalBackColor(), ColorRGB(135, 133, 150));
    EXPECT_EQ(m.ItemCount(), 19);
    m.SetTheme(1); // the number is not used: the INI decides
    EXPECT_EQ(m.Estilo(), 4);
    m.SetEstilo(9);
    EXPECT_EQ(m.Estilo(), 2);
    // The name is trimmed and the style looked up again, replacing the one set just before: the
    // BETO section holds 4, so the style becomes 5.
    m.SetContextUserName(QStringLiteral(" beto "));
    EXPECT_EQ(m.ContextUserName(), QStringLiteral("beto"));
    EXPECT_EQ(m.Estilo(), 5);
}

TEST_F(IniCompartido, SavedPropertiesRoundTripWithTheReadingDefaults)
{
    Ini("[KoraGestion]\nPathSistema=/opt/kora\n");
    VozuDivModelo nueva;
    nueva.InitProperties();
    PropiedadesGuardadas guardadas;
    nueva.WriteProperties(guardadas);
    // A value equal to its writing default is not stored. Reading uses a different default for a
    // missing height, so this bar, written at 520, comes back at 600 below. Changing either
    // default alters how saved bars reopen.
    EXPECT_FALSE(guardadas.Contiene(QStringLiteral("ItemHeight"))); // 520 is the writing default
    EXPECT_TRUE(guardadas.Contiene(QStringLiteral("consultarEnabled")));
    EXPECT_EQ(guardadas.Nombres().last(), QStringLiteral("CausVisible"));

    VozuDivModelo leida;
    leida.ReadProperties(guardadas);
    EXPECT_EQ(leida.Propiedades().ItemHeight, 600);
    EXPECT_EQ(leida.Propiedades().ItemGap, 0);
    EXPECT_EQ(leida.IconPx(), 42);
    EXPECT_EQ(leida.ImageFolder(), QStringLiteral("/opt/kora/img_menu/"));

    // The gap rule: "ButtonGap", then "SeparacionBotones", then "ItemGap" (30 meaning none).
    const struct {
        // When several names are present the first in that order wins, so ButtonGap 60 beats
        // ItemGap 45. Large negative gaps stop at -300, as -900 shows.
        QList<std::pair<const char*, double>> valores;
        double gap;
    } casos[] = {
        {{{"ItemGap", 45}}, 45},
        {{{"ItemGap", 45}, {"ButtonGap", 60}}, 60},
        {{{"ItemGap", 30}}, 0},
        {{{"SeparacionBotones", -900}}, -300},
        {{}, 0},
    };
    for (const auto& c : casos) {
        PropiedadesGuardadas a;
        for (const auto& [k, v] : c.valores)
            a.Escribir(QString::fromLatin1(k), v, QVariant());
        VozuDivModelo m;
        m.ReadProperties(a);
        EXPECT_EQ(m.Propiedades().ItemGap, c.gap);
    }
}

TEST_F(IniCompartido, SavedButtonStatesAndLayoutValuesAreRestored)
{
    Ini("[PC1|ANA_VENTASStyles]\nStyles=0\n[BOBStyles]\nStyles=3\n");
    VozuDivModelo m;
    m.InitProperties();
    m.SetButtonEnabled(QStringLiteral("Grabar"), false);
    m.SetButtonVisible(QStringLiteral("Planilla"), true);
    m.SetButtonVisible(QStringLiteral("Reporte"), false);
    // Setting the orientation by hand also turns automatic orientation off, as the reloaded bar
    // shows below.
    m.SetHorizontal(true);
    m.SetGroupBreakTag(QStringLiteral(" consultar "));
    m.SetItemHeight(700);
    m.SetIconSize(600);
    m.SetContextUserName(QStringLiteral("bob"));
    EXPECT_EQ(m.Estilo(), 4);
    m.SetImpresoraChecked(true);
    PropiedadesGuardadas a;
    m.WriteProperties(a);

    VozuDivModelo r;
    // Button keys are matched without regard to case: states set as "Grabar" are read back as
    // "GRABAR". The group tag comes back trimmed and in capitals, and an icon size of 600 twips as
    // 40 pixels, at 15 twips each.
    r.ReadProperties(a);
    EXPECT_FALSE(r.ItemEnabled(QStringLiteral("GRABAR")));
    EXPECT_TRUE(r.ItemVisible(QStringLiteral("PLANILLA")));
    EXPECT_FALSE(r.ItemVisible(QStringLiteral("REPORTE")));
    EXPECT_TRUE(r.ItemEnabled(QStringLiteral("NUEVO")));
    EXPECT_TRUE(r.Propiedades().Horizontal);
    EXPECT_FALSE(r.Propiedades().AutoOrientacion);
    EXPECT_EQ(r.Propiedades().GroupBreakAfterTag, QStringLiteral("CONSULTAR"));
    EXPECT_EQ(r.Propiedades().ItemHeight, 700);
    EXPECT_EQ(r.IconPx(), 40);
    EXPECT_EQ(r.IconSize(), 600);
    EXPECT_TRUE(r.ImpresoraChecked);
    // The saved context names come back, but the style chosen while loading is the current user's.
    EXPECT_EQ(r.ContextUserName(), QStringLiteral("bob"));
    EXPECT_EQ(r.Estilo(), 1);
}

TEST_F(IniCompartido, IconVariantFollowsTheItemState)
{
    const QString iconos = carpeta.filePath(QStringLiteral("img_menu"));
    ASSERT_TRUE(QDir().mkpath(iconos));
    // The model only asks whether the files exist.
    auto png = [&](const QString& nombre) {
        QFile f(iconos + QLatin1Char('/') + nombre);
        return f.open(QIODevice::WriteOnly);
    };
    for (const char* n : {"GRABAR.png", "GRABAR_over.png", "GRABAR_dis.png", "NUEVO.png"})
        ASSERT_TRUE(png(QLatin1String(n)));
    VozuDivModelo m;
    // The icon files must exist before this call, because the result of a file lookup is
    // remembered.
    m.InitProperties(); // no ImageFolder: the program folder's img_menu is found
    EXPECT_EQ(m.ResolveImageFolder(), iconos + QLatin1Char('/'));
    const int grabar = m.FindItem(QStringLiteral("GRABAR"));
    const int nuevo = m.FindItem(QStringLiteral("NUEVO"));
    EXPECT_EQ(m.CurrentIconPath(grabar), iconos + QStringLiteral("/GRABAR.png"));
    m.SetHoverIndex(grabar);
    EXPECT_EQ(m.CurrentIconPath(grabar), iconos + QStringLiteral("/GRABAR_over.png"));
    m.SetHoverIndex(nuevo);
    EXPECT_EQ(m.CurrentIconPath(nuevo), iconos + QStringLiteral("/NUEVO.png")); // no over file
    // An activated item shows the over icon even while the pointer is on another one.
    m.ActivateItem(grabar);
    EXPECT_EQ(m.CurrentIconPath(grabar), iconos + QStringLiteral("/GRABAR_over.png"));
    // Disabled outranks activated, so the _dis file replaces _over. NUEVO has no such file and
    // keeps its plain icon, although it is both hovered and disabled.
    m.SetItemEnabled(QStringLiteral("GRABAR"), false);
    EXPECT_EQ(m.CurrentIconPath(grabar), iconos + QStringLiteral("/GRABAR_dis.png"));
    m.SetItemEnabled(QStringLiteral("NUEVO"), false);
    EXPECT_EQ(m.CurrentIconPath(nuevo), iconos + QStringLiteral("/NUEVO.png"));
    // A file added after its name was looked up stays unseen for the bar's life.
    ASSERT_TRUE(png(QStringLiteral("BORRAR.png")));
    m.RefreshIcons();
    EXPECT_FALSE(m.Item(m.FindItem(QStringLiteral("BORRAR"))).HasFileIcon);
    EXPECT_TRUE(m.ItemHasIcon(m.FindItem(QStringLiteral("BORRAR")))); // its base icon
    // An added key with neither a file nor a base icon has no icon at all, unlike BORRAR above.
    m.AddItem(QStringLiteral("FILES"), QStringLiteral("Files"));
    EXPECT_FALSE(m.ItemHasIcon(m.FindItem(QStringLiteral("FILES"))));
}

} // namespace
} // namespace corvina

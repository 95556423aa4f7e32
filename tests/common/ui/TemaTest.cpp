/*
 * Checks the theme code at two levels: the functions that turn a number, text or colour into a
 * decision, and the calls that apply such decisions to live Qt widgets. The rule tests run tables
 * of inputs against expected values. The window tests build a small form, call AplicarEstilo and
 * read the result back from palettes, fonts and properties. Those calls depend on process-wide
 * state (program folder, database name, current theme), so the fixture sets the first two before
 * each test and resets them afterwards. An INI has to be written before the AplicarEstilo call
 * that should read it.
 */
#include "common/ui/Tema.h"
#include "common/TemaColores.h"
#include "common/ui/TemaCaptura.h"
#include "common/ui/TemaControles.h"

#include "data/DB_Dll.h"
#include "platform/koranet/KoraSistema.h"
#include "platform/system/AppInfo.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <iostream>

namespace corvina {
namespace {

// ---- Rules without windows -------------------------------------------------------------------

TEST(TemaReglas, MezclarColorRoundsEachChannelHalfToEven)
{
    const Paleta p4 = PaletaSegunTema(4);
    struct Caso {
        ColorVB c1, c2;
        float factor;
        ColorVB esperado;
    };
    // The third row tells the rounding modes apart: halves rounded upwards would give 1, 2, 3
    // instead of 0, 2, 2. Factors 0 and 1 must return the first and the second colour exactly.
    const Caso casos[] = {
        {p4.ColorBoton, kColorAceptar, 0.55f, ColorRGB(123, 187, 138)},
        {p4.ColorBoton, kColorRechazar, 0.55f, ColorRGB(206, 131, 132)},
        {ColorRGB(0, 0, 0), ColorRGB(1, 3, 5), 0.5f, ColorRGB(0, 2, 2)}, // 0.5, 1.5, 2.5
        {ColorRGB(10, 20, 30), ColorRGB(200, 100, 0), 0.0f, ColorRGB(10, 20, 30)},
        {ColorRGB(10, 20, 30), ColorRGB(200, 100, 0), 1.0f, ColorRGB(200, 100, 0)},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(MezclarColor(c.c1, c.c2, c.factor), c.esperado) << std::hex << c.c1 << " " << c.c2;
}

TEST(TemaReglas, ChannelsOfASystemColourComeFromTruncatingDivision)
{
    // &H8000000F is negative as a signed value: green and blue are not a plain shift of it.
    EXPECT_EQ(CanalRojo(kColorCaraBoton), 0x0F);
    // As a signed value the colour is -2147483633. Divided by 256 and truncated towards zero it is
    // -8388607, whose low byte is 1; a right shift would leave 0 there. Blue works the same way:
    // dividing by 65536 gives -32767, again with low byte 1.
    EXPECT_EQ(CanalVerde(kColorCaraBoton), 0x01);
    EXPECT_EQ(CanalAzul(kColorCaraBoton), 0x01);
}

TEST(TemaReglas, DarkColoursHaveLuminanceBelow140InSinglePrecision)
{
    struct Caso {
        ColorVB color;
        bool oscuro;
    };
    // The two greys pin the limit: 139 is still dark, 140 no longer is. The green and the red are
    // the tinted button colours, and because they count as light, ControlsFollowTheirRules expects
    // black captions on them.
    const Caso casos[] = {
        {kColorNegro, true},
        {kColorBlanco, false},
        {kFondoMarcoOscuro, true},
        {ColorRGB(123, 187, 138), false},
        {ColorRGB(206, 131, 132), false},
        {ColorRGB(139, 139, 139), true},
        {ColorRGB(140, 140, 140), false}, // 139.99999... in double, 140 once stored as single
        {ColorRGB(0, 0, 255), true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(EsColorOscuro(c.color), c.oscuro) << std::hex << c.color;
}

TEST(TemaReglas, CommandBarStyleFollowsTheTheme)
{
    // Themes 0 to 4 map to the next number up. A theme outside that range, negative ones included,
    // falls back to style 2.
    const std::pair<int, int> casos[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 2}, {7, 2}, {-3, 2}};
    for (const auto& [tema, estilo] : casos)
        EXPECT_EQ(EstiloBarraSegunTema(tema), estilo) << tema;
}

TEST(TemaReglas, ThemeNumberFromIniText)
{
    // The previous theme is 3 because no readable text in the table yields 3, so a 3 can only mean
    // that the old value was kept.
    const int anterior = 3;
    // Halves go to the even number (2.5 gives 2, 3.5 gives 4), a leading number is enough ("1x"
    // gives 1) and text without one gives 0. Numbers such as 7 or -3 pass through although no
    // palette is checked for them here; only the last two, too large in size, fall back to the
    // previous theme.
    const std::pair<const char*, int> casos[] = {{"4", 4},  {"2.5", 2},   {"3.5", 4},   {"abc", 0},
                                                 {"", 0},   {" 1 ", 1},   {"7", 7},     {"-3", -3},
                                                 {"1x", 1}, {"99999", 3}, {"-40000", 3}};
    for (const auto& [texto, tema] : casos)
        EXPECT_EQ(TemaDesdeTexto(QString::fromLatin1(texto), anterior), tema) << texto;
}

TEST(TemaReglas, ButtonRoleSettlesTiesInOrder)
{
    struct Caso {
        bool cancel, porDefecto;
        const char* caption;
        int rol;
    };
    // The cancel flag is looked at first, then the default flag, and the caption counts only when
    // both are off. That is why "Cancelar" can be an accepting button and "Aceptar" a rejecting
    // one. Caption matching ignores case and copes with the mnemonic "&"; a caption that matches
    // nothing, or an empty one, is neutral.
    const Caso casos[] = {
        {true, false, "Aceptar", RolRechazar},   {true, true, "Aceptar", RolRechazar},
        {false, true, "Cancelar", RolAceptar},   {false, false, "Guardar y salir", RolAceptar},
        {false, false, "&Cerrar", RolRechazar},  {false, false, "cargar datos", RolAceptar},
        {false, false, "ELIMINAR", RolRechazar}, {false, false, "Buscar", RolNeutro},
        {false, false, "", RolNeutro},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(RolSegunBoton(c.cancel, c.porDefecto, QString::fromUtf8(c.caption)), c.rol) << c.caption;
}

TEST(TemaReglas, LabelRuleByTextColourAndBackground)
{
    const Paleta p = PaletaSegunTema(4);
    struct Caso {
        const char* nombre;
        ColorVB texto;
        bool opaca;
        ColorVB fondo;
        // Without a value the rule has no style to give for this label.
        std::optional<EstiloEtiqueta> esperado;
    };
    // The first two rows are exempt by name, whatever their colours and letter case. Label3 shows
    // white text turned black because its opaque background is light. Label4 has a white
    // background too, but it is transparent, so that colour is ignored and the label gets a black
    // one to keep its white text readable.
    const Caso casos[] = {
        {"lbltotal", kColorBlanco, false, 0, std::nullopt},
        {"LblVuelto", ColorRGB(1, 2, 3), true, 0, std::nullopt},
        {"Label1", kColorNegro, true, kColorBlanco, EstiloEtiqueta{p.ColorTexto, false, std::nullopt}},
        {"Label2", kColorBlanco, true, ColorRGB(20, 20, 20),
         EstiloEtiqueta{kColorBlanco, true, std::nullopt}},
        {"Label3", kColorBlanco, true, ColorRGB(250, 250, 200),
         EstiloEtiqueta{kColorNegro, true, std::nullopt}},
        {"Label4", kColorBlanco, false, kColorBlanco, EstiloEtiqueta{kColorBlanco, true, kColorNegro}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(EstiloParaEtiqueta(QString::fromLatin1(c.nombre), c.texto, c.opaca, c.fondo, p), c.esperado)
            << c.nombre;
}

// ---- Windows -----------------------------------------------------------------------------------

// A command bar of another part of the program: it takes the style through its property and
// its method.
class BarraDePrueba : public QWidget {
    Q_OBJECT
public:
    explicit BarraDePrueba(QWidget* parent) : QWidget(parent)
    {
        // This property marks an ordinary QWidget as a command bar for the theme code.
        setProperty(kPropiedadTipoControl, QStringLiteral("VozuDiv"));
    }
    // Q_INVOKABLE puts the method in the meta-object, so it can be called by name without knowing
    // this class. Each call is recorded, which lets a test check how often the style was applied
    // as well as its value.
    Q_INVOKABLE void ApplyColorStyle(int estilo) { estilosAplicados.push_back(estilo); }
    std::vector<int> estilosAplicados;
};

ColorVB Color(const QWidget* w, QPalette::ColorRole rol)
{
    // Naming the Active group keeps the answer independent of whether the widget is enabled or its
    // window has the focus.
    return DesdeQColor(w->palette().color(QPalette::Active, rol));
}

class TemaVentana : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // against an unusable folder.
        ASSERT_TRUE(m_carpeta.isValid());
        AppInfo::setProgramFolder(m_carpeta.path());
        m_baseAnterior = gDB().gDBName;
        // The name is in mixed case on purpose: EscribirIni writes its sections with the
        // upper-case form, so the lookup has to arrive at the same spelling.
        gDB().gDBName = QStringLiteral("Empresa");
    }
    void TearDown() override
    {
        AppInfo::setProgramFolder(QString());
        gDB().gDBName = m_baseAnterior;
    }
    // Writes a whole new INI for the current user and the test database. A font or size left empty
    // gets no section at all, so the theme code has to use its own default for it.
    void EscribirIni(const QString& estilos, const QString& fuente = QString(),
                     const QString& tamano = QString())
    {
        // For a user "ana" the prefix is ANA_EMPRESA and the theme goes under [ANA_EMPRESAStyles].
        const QString prefijo = UsuarioWindows().toUpper() + QStringLiteral("_EMPRESA");
        QString texto;
        if (!fuente.isEmpty())
            texto += QStringLiteral("[%1Font]\r\nFont=%2\r\n").arg(prefijo, fuente);
        if (!tamano.isEmpty())
            texto += QStringLiteral("[%1FontSize]\r\nFontSize=%2\r\n").arg(prefijo, tamano);
        texto += QStringLiteral("[%1Styles]\r\nStyles=%2\r\n").arg(prefijo, estilos);
        // WriteOnly truncates the file, so a second call replaces the earlier settings. The
        // destructor closes and flushes it on return, before a caller can go on to apply the
        // style.
        QFile f(m_carpeta.filePath(QStringLiteral("HX417PL.INI")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto.toUtf8());
    }

    QTemporaryDir m_carpeta;
    QString m_baseAnterior;
};

TEST_F(TemaVentana, WithoutIniTheWindowGetsSegoeUi9AndPalette4)
{
    QWidget form;
    form.setObjectName(QStringLiteral("FrmPrueba"));
    auto* etiqueta = new QLabel(QStringLiteral("Texto"), &form);
    auto* barra = new BarraDePrueba(&form);

    // The arguments are the window, whether to use the flat look, and the theme; a negative theme
    // means the one from the INI. No INI exists in the folder yet, so the defaults apply.
    AplicarEstilo(form, true, -1);

    EXPECT_EQ(TemaActual(), 4);
    EXPECT_EQ(Color(&form, QPalette::Window), PaletaSegunTema(4).ColorFondo);
    // QFont::family() returns the name that was requested, so this holds even on a machine without
    // that font.
    EXPECT_EQ(etiqueta->font().family(), QStringLiteral("Segoe UI"));
    EXPECT_DOUBLE_EQ(etiqueta->font().pointSizeF(), 9.0);
    EXPECT_EQ(Color(etiqueta, QPalette::WindowText), PaletaSegunTema(4).ColorTexto);
    EXPECT_EQ(barra->property("Theme").toInt(), 5);
    // Exactly one element: the bar must get its style once, as theme number 4 plus 1.
    EXPECT_EQ(barra->estilosAplicados, std::vector<int>{5});
}

TEST_F(TemaVentana, IniThemeOneDarkensOnlyTheMainFrame)
{
    EscribirIni(QStringLiteral("1"), QStringLiteral("DejaVu Sans"), QStringLiteral("11"));

    QWidget marco;
    marco.setObjectName(QStringLiteral("frmMDI"));
    auto* etiquetaMarco = new QLabel(QStringLiteral("Marco"), &marco);
    // Font and text colour are taken before styling, because the test has to show that the main
    // frame's children come out unchanged.
    const QFont fuenteOriginal = etiquetaMarco->font();
    const ColorVB textoOriginal = Color(etiquetaMarco, QPalette::WindowText);
    auto* barra = new BarraDePrueba(&marco);
    AplicarEstilo(marco, true, -1);
    EXPECT_EQ(Color(&marco, QPalette::Window), kFondoMarcoOscuro);
    EXPECT_EQ(etiquetaMarco->font(), fuenteOriginal);
    EXPECT_EQ(Color(etiquetaMarco, QPalette::WindowText), textoOriginal);
    EXPECT_EQ(barra->estilosAplicados, std::vector<int>{2});

    // The same INI applied to a window with another name: here the label does take the theme's
    // text colour and the INI's font, so the exemption belongs to the main frame and not to theme
    // 1.
    QWidget otra;
    otra.setObjectName(QStringLiteral("FrmOtra"));
    auto* etiqueta = new QLabel(QStringLiteral("Otra"), &otra);
    AplicarEstilo(otra, true, -1);
    EXPECT_EQ(Color(&otra, QPalette::Window), PaletaSegunTema(1).ColorFondo);
    EXPECT_EQ(Color(etiqueta, QPalette::WindowText), kColorNegro);
    EXPECT_EQ(etiqueta->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_DOUBLE_EQ(etiqueta->font().pointSizeF(), 11.0);
}

TEST_F(TemaVentana, ThemeArgumentOverridesTheIniOnlyWhenNotNegative)
{
    EscribirIni(QStringLiteral("1"));
    QWidget form;
    AplicarEstilo(form, true, 2);
    EXPECT_EQ(Color(&form, QPalette::Window), PaletaSegunTema(2).ColorFondo);
    EXPECT_EQ(TemaActual(), 2);
    AplicarEstilo(form, true, -1);
    EXPECT_EQ(Color(&form, QPalette::Window), PaletaSegunTema(1).ColorFondo);

    // A number out of range keeps the theme of the previous call.
    EscribirIni(QStringLiteral("70000"));
    // Theme 3 differs both from the INI's earlier 1 and from the default 4, so finding 3 after the
    // next call proves that the unusable 70000 kept the previous theme.
    AplicarEstilo(form, true, 3);
    AplicarEstilo(form, true, -1);
    EXPECT_EQ(TemaActual(), 3);
}

// A window with one control of each kind the theme treats, under palette 4.
struct VentanaDePrueba {
    // Owns the controls below through Qt's parent links; the pointers are valid only as long as
    // this object lives.
    QWidget form;
    QLabel* blancaTransparente;
    QLabel* blancaSobreOscuro;
    QLabel* blancaSobreClaro;
    QPushButton* cancelar;
    QPushButton* porDefecto;
    QPushButton* neutro;
    QLabel* grande;
    QLabel* simbolos;
    QLineEdit* cajaBlanca;
    QLineEdit* cajaColor;
    QCheckBox* casillaFuera;
    QGroupBox* marcoEnPestana;
    QCheckBox* casillaEnPestana;
    QRadioButton* opcionEnPestana;
    QListWidget* lista;
    QTableWidget* grilla;

    VentanaDePrueba()
    {
        form.setObjectName(QStringLiteral("FrmPrueba"));
        form.resize(420, 400);
        auto* capa = new QVBoxLayout(&form);
        // Builds a label with white text. The background colour goes into the palette even when
        // the label is transparent, so the rule must look at autoFillBackground and not at the
        // colour alone.
        const auto etiqueta = [&](const char* texto, bool opaca, QColor fondo) {
            auto* l = new QLabel(QString::fromLatin1(texto), &form);
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, Qt::white);
            p.setColor(QPalette::Window, fondo);
            l->setPalette(p);
            l->setAutoFillBackground(opaca);
            capa->addWidget(l);
            return l;
        };
        blancaTransparente = etiqueta("Blanca transparente", false, Qt::white);
        blancaSobreOscuro = etiqueta("Blanca sobre oscuro", true, QColor(20, 20, 20));
        blancaSobreClaro = etiqueta("Blanca sobre claro", true, QColor(250, 250, 200));
        // Caption and flag contradict each other here and in the next button, so the resulting
        // colour shows which one decided.
        cancelar = new QPushButton(QStringLiteral("Aceptar"), &form);
        cancelar->setProperty(kPropiedadCancel, true);
        porDefecto = new QPushButton(QStringLiteral("Cancelar"), &form);
        porDefecto->setDefault(true);
        neutro = new QPushButton(QStringLiteral("Buscar"), &form);
        grande = new QLabel(QStringLiteral("Catorce puntos"), &form);
        // This size and the Marlett font below are set on the labels themselves; the theme's own
        // font must not shrink the one or replace the symbols of the other.
        QFont f14 = grande->font();
        f14.setPointSizeF(14);
        grande->setFont(f14);
        simbolos = new QLabel(QStringLiteral("r"), &form);
        QFont marlett(QStringLiteral("Marlett"));
        marlett.setPointSizeF(8);
        simbolos->setFont(marlett);
        cajaBlanca = new QLineEdit(QStringLiteral("blanca"), &form);
        QPalette pb = cajaBlanca->palette();
        pb.setColor(QPalette::Base, Qt::white);
        pb.setColor(QPalette::Text, QColor(1, 2, 3));
        cajaBlanca->setPalette(pb);
        // The frame is switched off so that a frame found after styling can only come from the
        // theme.
        cajaBlanca->setFrame(false);
        cajaColor = new QLineEdit(QStringLiteral("color"), &form);
        QPalette pc = cajaColor->palette();
        pc.setColor(QPalette::Base, QColor(255, 255, 200));
        cajaColor->setPalette(pc);
        casillaFuera = new QCheckBox(QStringLiteral("Fuera"), &form);
        auto* pestanas = new QTabWidget(&form);
        // Created without a parent; addTab below hands the page, and with it everything inside, to
        // the tab widget.
        auto* pagina = new QWidget;
        auto* capaPagina = new QVBoxLayout(pagina);
        marcoEnPestana = new QGroupBox(QStringLiteral("Marco"), pagina);
        auto* capaMarco = new QVBoxLayout(marcoEnPestana);
        // The check box sits in a group box inside the page, so recognising it as part of a tab
        // takes a walk up several parents, not just a look at the direct one.
        casillaEnPestana = new QCheckBox(QStringLiteral("En pestaña"), marcoEnPestana);
        opcionEnPestana = new QRadioButton(QStringLiteral("Opción"), marcoEnPestana);
        capaMarco->addWidget(casillaEnPestana);
        capaMarco->addWidget(opcionEnPestana);
        capaPagina->addWidget(marcoEnPestana);
        pestanas->addTab(pagina, QStringLiteral("General"));
        lista = new QListWidget(&form);
        lista->addItems({QStringLiteral("Uno"), QStringLiteral("Dos")});
        grilla = new QTableWidget(2, 2, &form);
        for (QWidget* w :
             std::initializer_list<QWidget*>{cancelar, porDefecto, neutro, grande, simbolos, cajaBlanca,
                                             cajaColor, casillaFuera, pestanas, lista, grilla})
            capa->addWidget(w);
    }
};

TEST_F(TemaVentana, ControlsFollowTheirRules)
{
    VentanaDePrueba v;
    const Paleta p = PaletaSegunTema(4);
    AplicarEstilo(v.form, true, 4);

    EXPECT_EQ(Color(v.blancaTransparente, QPalette::WindowText), kColorBlanco);
    // The background was white and unfilled before the call: the theme has to set the colour and
    // also turn filling on, or the black would not show.
    EXPECT_EQ(Color(v.blancaTransparente, QPalette::Window), kColorNegro);
    EXPECT_TRUE(v.blancaTransparente->autoFillBackground());
    EXPECT_EQ(Color(v.blancaSobreOscuro, QPalette::WindowText), kColorBlanco);
    EXPECT_EQ(Color(v.blancaSobreClaro, QPalette::WindowText), kColorNegro);

    // Cancel wins over an accepting caption; Default wins over a rejecting one.
    EXPECT_EQ(Color(v.cancelar, QPalette::Button), ColorRGB(206, 131, 132));
    // The button colours are the 0.55 blends worked out in the first rule test.
    EXPECT_EQ(Color(v.cancelar, QPalette::ButtonText), kColorNegro);
    EXPECT_EQ(Color(v.porDefecto, QPalette::Button), ColorRGB(123, 187, 138));
    EXPECT_EQ(Color(v.porDefecto, QPalette::ButtonText), kColorNegro);
    EXPECT_EQ(Color(v.neutro, QPalette::Button), p.ColorBoton);
    EXPECT_TRUE(v.neutro->isFlat());

    EXPECT_DOUBLE_EQ(v.grande->font().pointSizeF(), 14.0);
    EXPECT_EQ(v.simbolos->font().family(), QStringLiteral("Marlett"));
    EXPECT_DOUBLE_EQ(v.simbolos->font().pointSizeF(), 8.0);

    // A white box keeps its colours but still gets the flat border.
    EXPECT_EQ(Color(v.cajaBlanca, QPalette::Base), kColorBlanco);
    EXPECT_EQ(Color(v.cajaBlanca, QPalette::Text), ColorRGB(1, 2, 3));
    EXPECT_TRUE(v.cajaBlanca->hasFrame());
    EXPECT_EQ(Color(v.cajaColor, QPalette::Base), p.ColorEntrada);
    EXPECT_EQ(Color(v.cajaColor, QPalette::Text), p.ColorTexto);

    EXPECT_EQ(Color(v.casillaFuera, QPalette::Window), p.ColorFondo);
    // Controls inside a tab take the system's button face instead of the theme's background, to
    // match the page around them.
    EXPECT_EQ(Color(v.marcoEnPestana, QPalette::Window), ColorCaraBotonSistema());
    EXPECT_EQ(Color(v.marcoEnPestana, QPalette::WindowText), p.ColorTextoMarco);
    EXPECT_EQ(Color(v.casillaEnPestana, QPalette::Window), ColorCaraBotonSistema());
    EXPECT_EQ(Color(v.opcionEnPestana, QPalette::Window), ColorCaraBotonSistema());
    EXPECT_TRUE(EstaEnSSTab(*v.casillaEnPestana));
    EXPECT_FALSE(EstaEnSSTab(*v.casillaFuera));

    EXPECT_EQ(Color(v.lista, QPalette::Base), p.ColorEntrada);
    EXPECT_EQ(Color(v.grilla, QPalette::Base), p.ColorEntrada);
    EXPECT_EQ(Color(v.grilla->horizontalHeader(), QPalette::Button), p.ColorFondoFijo);
}

TEST_F(TemaVentana, ButtonsWithoutTheFlatLookOnlyTakeTheTextColour)
{
    VentanaDePrueba v;
    // With the flat look off, the button must not become flat and the box must not gain the frame
    // that ControlsFollowTheirRules expects.
    AplicarEstilo(v.form, false, 0);
    EXPECT_FALSE(v.neutro->isFlat());
    EXPECT_EQ(Color(v.neutro, QPalette::ButtonText), PaletaSegunTema(0).ColorTextoBoton);
    EXPECT_FALSE(v.cajaBlanca->hasFrame());
}

TEST_F(TemaVentana, BoxesShowingTheDesktopColourTakeTheInputColour)
{
    // The boxes differ in one thing: blanca sets its Base colour itself, while comun inherits it.
    // On a desktop with white input fields both look alike beforehand, yet only the inherited
    // colour may be replaced.
    QWidget form;
    auto* comun = new QLineEdit(&form);
    auto* blanca = new QLineEdit(&form);
    QPalette p = blanca->palette();
    p.setColor(QPalette::Base, Qt::white);
    blanca->setPalette(p);
    AplicarEstilo(form, true, 1);
    EXPECT_EQ(Color(comun, QPalette::Base), PaletaSegunTema(1).ColorEntrada);
    EXPECT_EQ(Color(blanca, QPalette::Base), kColorBlanco);
}

TEST_F(TemaVentana, ThemedWindowCanBeCapturedOffscreen)
{
    VentanaDePrueba v;
    AplicarEstilo(v.form, true, 4);
    v.form.show();
    const QString ruta = test::GuardarCaptura(v.form, QStringLiteral("tema_ventana"));
    // GuardarCaptura returns an empty string when the picture could not be saved, so there would
    // be no file to measure.
    ASSERT_FALSE(ruta.isEmpty());
    EXPECT_GT(QFileInfo(ruta).size(), 0);
    std::cout << "captura: " << ruta.toStdString() << std::endl;
}

TEST(TemaIcono, CommandBarsTakeTheFlatToolbarsValueExceptOnTheMainFrame)
{
    // The flag is global, so its value is put back at the end for the tests that follow.
    const int anterior = gFlatToolbars;
    gFlatToolbars = 0;
    for (const char* nombreVentana : {"FrmCuenta", "FrmMDI"}) {
        QWidget form;
        form.setObjectName(QString::fromLatin1(nombreVentana));
        auto* barra = new QWidget(&form);
        barra->setObjectName(QStringLiteral("vozudiv1"));
        // Starts at 1, unlike the flag's 0, so a bar that still reads 1 was left alone. This bar
        // has no type property; its object name is what identifies it.
        barra->setProperty("StyleBar", 1);
        AsignarIcono(form);
        const int esperado = QString::fromLatin1(nombreVentana) == QStringLiteral("FrmMDI") ? 1 : 0;
        EXPECT_EQ(barra->property("StyleBar").toInt(), esperado) << nombreVentana;
    }
    gFlatToolbars = anterior;
}

TEST(TemaEstadoInicio, StatusTextGoesToTheSplashWindow)
{
    QWidget splash;
    splash.setObjectName(QStringLiteral("frmSplash"));
    auto* version = new QLabel(&splash);
    version->setObjectName(QStringLiteral("LBLVERSION"));
    // Hidden explicitly so that the call has something to undo. The splash itself is never shown,
    // so isVisible() would stay false; isHidden() looks only at the label's own state.
    version->hide();

    MostrarEstadoInicio(QStringLiteral("  Conectando  "), false);
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("KORA GESTION - Conectando"));
    EXPECT_EQ(version->text(), QStringLiteral("Conectando"));
    EXPECT_FALSE(version->isHidden());

    // Text that is blank after trimming becomes dots, so the label is not left empty.
    MostrarEstadoInicio(QStringLiteral("   "), true);
    EXPECT_EQ(version->text(), QStringLiteral("..."));
}

} // namespace
} // namespace corvina

#include "TemaTest.moc"

/*
 * Exercises the bar's model without a window: each test builds its own VozuDivModelo, drives it
 * through its calls and compares the stored state and the signals that came out. Cargar fills
 * slots in the order of the keys given, so tests can address items by slot as well as by key.
 * Registro subscribes to four signals and writes them into one list, which lets a test assert
 * order across clicks, layouts and repaints. It hears only what follows its construction, so where
 * it is built, or where its list is cleared, decides which steps are checked.
 */
#include "controls/VozuDivModelo.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvina {
namespace {

// Every event and repaint request the bar raises, in order, as readable lines.
struct Registro {
    // The lambdas hold this recorder's address and are connected without a context object, so a
    // Registro must not be copied or moved, and must live as long as the model can still raise
    // these signals.
    explicit Registro(VozuDivModelo& m)
    {
        QObject::connect(&m, &VozuDivModelo::click,
                         [this](const QString& k) { lineas << QStringLiteral("click ") + k; });
        QObject::connect(&m, &VozuDivModelo::CheckClick, [this](const QString& c, bool v) {
            // The bool is formatted as a number, so checking an item reads "CheckClick Impresora
            // 1" and unchecking it ends in 0.
            lineas << QStringLiteral("CheckClick %1 %2").arg(c).arg(v);
        });
        QObject::connect(&m, &VozuDivModelo::disposicionPedida,
                         [this] { lineas << QStringLiteral("layout"); });
        QObject::connect(&m, &VozuDivModelo::itemRepintado,
                         [this](int i) { lineas << QStringLiteral("repaint %1").arg(i); });
    }
    // The filter is case-sensitive, and "lick " is the part that "click " and "CheckClick " share;
    // layout and repaint lines do not contain it and drop out.
    QStringList eventos() const { return lineas.filter(QStringLiteral("lick ")); }
    QStringList lineas;
};

// The caption is the key in lower case; on an empty bar the first key takes slot 0, the second
// slot 1, and so on.
void Cargar(VozuDivModelo& m, const QStringList& claves)
{
    for (const QString& k : claves)
        m.AddItem(k, k.toLower());
}

TEST(VozuDivModelo, AddItemRefusesBlankKeyAndUpdatesExistingItemInPlace)
{
    VozuDivModelo m;
    // A key of blanks counts as empty: the add is refused and no slot is used.
    EXPECT_FALSE(m.AddItem(QStringLiteral("   "), QStringLiteral("X")));
    EXPECT_EQ(m.ItemCount(), 0);

    Cargar(m, {"NUEVO", "GRABAR"});
    // These two values differ from those of a fresh item, so a re-add that rebuilt the item
    // instead of updating it would show below.
    m.SetItemEnabled(QStringLiteral("NUEVO"), false);
    m.SetItemBadge(QStringLiteral("NUEVO"), 4);
    // The key is trimmed and matched without regard to case, so " nuevo " finds NUEVO in slot 0
    // and the count stays at 2. The stored key takes the new spelling, and the caption also fills
    // the tooltip that was not given.
    EXPECT_TRUE(m.AddItem(QStringLiteral(" nuevo "), QStringLiteral("Alta")));
    EXPECT_EQ(m.ItemCount(), 2);
    EXPECT_EQ(m.FindItem(QStringLiteral("NUEVO")), 0);
    const BarItem& item = m.Item(0);
    EXPECT_EQ(item.Key, QStringLiteral("nuevo"));
    EXPECT_EQ(item.Caption, QStringLiteral("Alta"));
    EXPECT_EQ(item.ToolTip, QStringLiteral("Alta"));
    EXPECT_TRUE(item.Visible);
    EXPECT_FALSE(item.Enabled);
    EXPECT_EQ(item.BadgeCount, 4);

    // A tooltip of blanks is treated like a missing one and replaced by the caption.
    m.AddItem(QStringLiteral("X1"), QStringLiteral("Uno"), QStringLiteral("   "));
    EXPECT_EQ(m.Item(2).ToolTip, QStringLiteral("Uno"));
    m.AddItem(QStringLiteral("X2"), QStringLiteral("Dos"), QStringLiteral("Ayuda"));
    EXPECT_EQ(m.Item(3).ToolTip, QStringLiteral("Ayuda"));
}

TEST(VozuDivModelo, TablesGrowTwicePlusOneAndStopAtTheSixteenBitLimit)
{
    VozuDivModelo m;
    // The capacity is the highest slot index, not the number of slots: 19 adds fill slots 0 to 18
    // and leave it at 18, and the twentieth makes it 18 * 2 + 1 = 37.
    EXPECT_EQ(m.ItemCapacity(), 18);
    for (int i = 0; i < 19; ++i)
        m.AddItem(QStringLiteral("K%1").arg(i), QStringLiteral("c"));
    EXPECT_EQ(m.ItemCapacity(), 18);
    m.AddItem(QStringLiteral("K19"), QStringLiteral("c"));
    EXPECT_EQ(m.ItemCapacity(), 37);
    EXPECT_EQ(m.Item(19).Key, QStringLiteral("K19"));
    EXPECT_TRUE(m.Item(19).Enabled);
    // Slot 20 lies past the last item but inside the grown table, so it can be read and gives a
    // blank, hidden item.
    EXPECT_EQ(m.Item(20).Key, QString());
    EXPECT_FALSE(m.Item(20).Visible);

    // With updates suspended, the thousands of adds below do not ask for a layout each.
    m.BeginUpdate();
    // The bound is inclusive because the limit is a slot index. Growth runs 18, 37, 75, 151, 303,
    // 607, 1215, 2431, 4863, 9727, 19455; the next step, 38911, would pass the signed 16-bit
    // maximum of 32767. Slots 0 to 19455 make 19456 items.
    for (int i = 20; i <= VozuDivModelo::kCapacidadMaxima; ++i)
        ASSERT_TRUE(m.AddItem(QStringLiteral("K%1").arg(i), QStringLiteral("c")));
    EXPECT_EQ(m.ItemCount(), 19456);
    EXPECT_FALSE(m.AddItem(QStringLiteral("OTRO"), QStringLiteral("c")));
    EXPECT_EQ(m.ItemCount(), 19456);
    EXPECT_EQ(m.FindItem(QStringLiteral("OTRO")), -1);
    // An existing key is still updated at the limit.
    EXPECT_TRUE(m.AddItem(QStringLiteral("k5"), QStringLiteral("cinco")));
}

TEST(VozuDivModelo, UnknownKeysChangeNothingAndReadFalse)
{
    VozuDivModelo m;
    Cargar(m, {"NUEVO"});
    // Connected after the load, so the empty list at the end speaks only for the calls with
    // unknown keys.
    Registro r(m);
    const QString nada = QStringLiteral("NADA");
    m.SetItemBadge(nada, 3);
    m.SetItemAttention(nada, true);
    m.SetItemVisible(nada, false);
    m.SetItemEnabled(nada, false);
    m.SetActive(nada);
    m.SetItemCheckable(QStringLiteral("IMPRESORA"), false); // no such item: control-wide values kept
    m.SetItemChecked(nada, true);
    EXPECT_FALSE(m.ItemVisible(nada));
    EXPECT_FALSE(m.ItemEnabled(nada));
    EXPECT_FALSE(m.ItemAttention(nada));
    EXPECT_FALSE(m.ItemAviso(nada));
    EXPECT_FALSE(m.ItemCheckable(nada));
    EXPECT_FALSE(m.ItemChecked(nada));
    // NUEVO does exist, so this refusal is not the unknown-key case of the lines above.
    EXPECT_FALSE(m.SetItemIcon(QStringLiteral("NUEVO"), QStringLiteral("/tmp/x.png")));
    EXPECT_TRUE(m.ImpresoraCheckable);
    EXPECT_EQ(m.ActiveIndex(), -1);
    EXPECT_TRUE(r.lineas.isEmpty());
}

TEST(VozuDivModelo, BadgeAndAttentionValues)
{
    VozuDivModelo m;
    Cargar(m, {"NUEVO"});
    // Negative counts are stored as 0, for which TextoInsignia gives an empty text.
    m.SetItemBadge(QStringLiteral("nuevo"), -5);
    EXPECT_EQ(m.Item(0).BadgeCount, 0);
    m.SetItemAttention(QStringLiteral("NUEVO"), true);
    // The colour used when the caller passes none.
    EXPECT_EQ(m.Item(0).AttentionColor, ColorRGB(220, 64, 64));
    EXPECT_TRUE(m.ItemAviso(QStringLiteral("NUEVO")));
    // The Aviso and Attention calls work on the same mark: each reads or recolours what the other
    // set.
    m.SetItemAviso(QStringLiteral("NUEVO"), true, ColorRGB(1, 2, 3));
    EXPECT_EQ(m.Item(0).AttentionColor, ColorRGB(1, 2, 3));
    // Switching the mark off with colour -1 leaves the stored colour as it was.
    m.SetItemAttention(QStringLiteral("NUEVO"), false, -1);
    EXPECT_EQ(m.Item(0).AttentionColor, ColorRGB(1, 2, 3));
    EXPECT_FALSE(m.ItemAttention(QStringLiteral("NUEVO")));

    // The text is the plain number up to 99 and "99+" from 100 on, with 0 giving no text.
    const std::pair<int, const char*> casos[] = {{0, ""}, {1, "1"}, {99, "99"}, {100, "99+"}, {150, "99+"}};
    for (const auto& [n, texto] : casos)
        EXPECT_EQ(TextoInsignia(n), QString::fromLatin1(texto)) << n;
}

TEST(VozuDivModelo, VisibilityEnablingAndActiveItem)
{
    VozuDivModelo m;
    Cargar(m, {"NUEVO", "GRABAR", "CERRAR"});
    Registro r(m);
    m.SetActive(QStringLiteral("GRABAR"));
    EXPECT_EQ(m.ActiveIndex(), 1);
    m.SetItemEnabled(QStringLiteral("NUEVO"), false);
    // SetActive ignores a disabled or a hidden item and keeps the previous one, so GRABAR in slot
    // 1 stays active through both attempts.
    m.SetActive(QStringLiteral("NUEVO"));
    m.SetItemVisible(QStringLiteral("CERRAR"), false);
    m.SetActive(QStringLiteral("CERRAR"));
    EXPECT_EQ(m.ActiveIndex(), 1);
    // Counts visible items whether enabled or not: NUEVO is disabled but still counted, and only
    // CERRAR is left out.
    EXPECT_EQ(m.CountVisibleItems(), 2);

    r.lineas.clear();
    m.SetItemVisible(QStringLiteral("GRABAR"), false);
    EXPECT_EQ(m.ActiveIndex(), -1);
    // Hiding an item that is already hidden asks for nothing, which is why a single layout line is
    // expected from two calls.
    m.SetItemVisible(QStringLiteral("GRABAR"), false);
    EXPECT_EQ(r.lineas, QStringList{QStringLiteral("layout")});

    // Enabling repaints one item and never lays out.
    r.lineas.clear();
    m.SetItemEnabled(QStringLiteral("NUEVO"), true);
    m.SetItemEnabled(QStringLiteral("NUEVO"), true);
    EXPECT_EQ(r.lineas, QStringList{QStringLiteral("repaint 0")});
    m.SetHoverIndex(0);
    m.SetActive(QStringLiteral("NUEVO"));
    // Disabling an item that is both active and hovered has to clear both indexes, or they would
    // point at an item that cannot be used.
    m.SetItemEnabled(QStringLiteral("NUEVO"), false);
    EXPECT_EQ(m.ActiveIndex(), -1);
    EXPECT_EQ(m.HoverIndex(), -1);
}

TEST(VozuDivModelo, ClearItemsEmptiesTheBarAndStartsAgainAtSlotZero)
{
    VozuDivModelo m;
    Cargar(m, {"NUEVO", "GRABAR"});
    m.SetActive(QStringLiteral("GRABAR"));
    m.ClearItems();
    EXPECT_FALSE(m.ItemVisible(QStringLiteral("NUEVO")));
    EXPECT_EQ(m.ActiveIndex(), -1);
    // Clearing also blanks the old slots, so slot 1 no longer returns GRABAR's key.
    EXPECT_EQ(m.Item(1).Key, QString());
    m.AddItem(QStringLiteral("BORRAR"), QStringLiteral("Borrar"));
    EXPECT_EQ(m.FindItem(QStringLiteral("borrar")), 0);
}

TEST(VozuDivModelo, UpdatesSuspendedLayOutOnceAtTheOuterEnd)
{
    VozuDivModelo m;
    Registro r(m);
    m.BeginUpdate();
    m.BeginUpdate();
    Cargar(m, {"NUEVO", "GRABAR"});
    // Calls nest: this one only closes the inner level, so the layout stays pending until the
    // outer EndUpdate.
    m.EndUpdate();
    EXPECT_TRUE(r.lineas.filter(QStringLiteral("layout")).isEmpty());
    m.EndUpdate();
    m.EndUpdate(); // one too many is harmless
    EXPECT_EQ(r.lineas.filter(QStringLiteral("layout")).size(), 1);
}

TEST(VozuDivModelo, KeyTableRaisesClickOnlyForAvailableItems)
{
    // One keystroke against a bar whose listed items are hidden or disabled first. Code 27 tries
    // CANCELAR and falls back to CERRAR when CANCELAR is hidden or disabled; the other mapped
    // codes have one target and raise nothing when it is unavailable.
    struct Caso {
        int codigo;
        QStringList ocultos;
        QStringList apagados;
        QString esperado; // "" = nothing raised
    };
    const Caso casos[] = {
        {27, {}, {}, "CANCELAR"},
        {27, {"CANCELAR"}, {}, "CERRAR"},
        {27, {}, {"CANCELAR"}, "CERRAR"},
        {27, {"CANCELAR"}, {"CERRAR"}, ""},
        {113, {}, {}, "GRABAR"},
        {114, {}, {}, "NUEVO"},
        {115, {}, {}, "REPORTE"},
        {116, {}, {}, "CONSULTAR"},
        {117, {}, {}, "PLANILLA"},
        {121, {}, {}, "BORRAR"},
        {121, {"BORRAR"}, {}, ""},
        {113, {}, {"GRABAR"}, ""},
        {120, {}, {}, ""},
        {13, {}, {}, ""},
    };
    for (const Caso& c : casos) {
        VozuDivModelo m;
        // Added in lower case on purpose: the expected "CANCELAR" shows that click carries the key
        // in upper case.
        m.AddItem(QStringLiteral("cancelar"), QStringLiteral("Cancelar"));
        Cargar(m, {"CERRAR", "GRABAR", "NUEVO", "REPORTE", "CONSULTAR", "PLANILLA", "BORRAR"});
        for (const QString& k : c.ocultos)
            m.SetItemVisible(k, false);
        for (const QString& k : c.apagados)
            m.SetItemEnabled(k, false);
        m.setEnabled(false); // the control's own Enabled does not stop the keyboard
        Registro r(m);
        // The code is passed from a local variable so that a change made through the argument
        // would show in the check after the call.
        int codigo = c.codigo;
        m.KeyAnalisis(codigo);
        EXPECT_EQ(codigo, c.codigo);
        const QStringList esperado =
            c.esperado.isEmpty() ? QStringList{} : QStringList{QStringLiteral("click ") + c.esperado};
        EXPECT_EQ(r.eventos(), esperado) << c.codigo;
        // A key raises the click without making the item active, unlike ActivateItem.
        EXPECT_EQ(m.ActiveIndex(), -1);
    }
}

TEST(VozuDivModelo, MouseActivationStoresStateBeforeRaisingEvents)
{
    VozuDivModelo m;
    Cargar(m, {"NUEVO", "GRABAR"});
    m.AddItem(QStringLiteral("Filtro"), QStringLiteral("Solo activos"), {}, true);
    // Direct receivers run in connection order, so the recorder writes "click NUEVO" before the
    // handler below disables GRABAR and causes "repaint 1".
    Registro r(m);
    QStringList vistoEnElEvento;
    QObject::connect(&m, &VozuDivModelo::CheckClick, [&](const QString&, bool) {
        vistoEnElEvento << QStringLiteral("check %1 activo %2")
                               .arg(m.ItemChecked(QStringLiteral("FILTRO")))
                               .arg(m.ActiveIndex());
    });
    QObject::connect(&m, &VozuDivModelo::click, [&](const QString&) {
        vistoEnElEvento << QStringLiteral("activo %1").arg(m.ActiveIndex());
        m.SetItemEnabled(QStringLiteral("GRABAR"), false); // a handler may call back
    });

    m.ActivateItem(0);
    m.ActivateItem(2);
    // For the checkable item the order is check event, repaints, click. CheckClick carries the
    // caption while click carries the upper-case key. The second click adds no "repaint 1", since
    // GRABAR is already disabled by then.
    EXPECT_EQ(r.lineas, (QStringList{"repaint 0", "click NUEVO", "repaint 1", "CheckClick Solo activos 1",
                                     "repaint 0", "repaint 2", "click FILTRO"}));
    // In CheckClick the new check is already stored but the active index is still the old 0; by
    // the time of click it has moved to 2.
    EXPECT_EQ(vistoEnElEvento, (QStringList{"activo 0", "check 1 activo 0", "activo 2"}));
    EXPECT_FALSE(m.ItemEnabled(QStringLiteral("GRABAR")));

    // Disabled item, out-of-range slots and a disabled control raise nothing.
    r.lineas.clear();
    // Slot 1 is GRABAR, disabled by the handler above; with three items, -1 and 3 lie just outside
    // the valid 0 to 2.
    m.ActivateItem(1);
    m.ActivateItem(-1);
    m.ActivateItem(3);
    EXPECT_TRUE(r.lineas.isEmpty());
    m.setEnabled(false);
    m.ActivateItem(0);
    EXPECT_TRUE(r.eventos().isEmpty());
    EXPECT_EQ(m.ActiveIndex(), 2);
}

TEST(VozuDivModelo, CheckMarksAndTheControlWidePrinterAndShareValues)
{
    VozuDivModelo m;
    Cargar(m, {"NUEVO"});
    // A check on an item that is not checkable is ignored; making the item uncheckable later also
    // drops the check it had.
    m.SetItemChecked(QStringLiteral("NUEVO"), true);
    EXPECT_FALSE(m.ItemChecked(QStringLiteral("NUEVO")));
    m.SetItemCheckable(QStringLiteral("NUEVO"), true);
    m.SetItemChecked(QStringLiteral("NUEVO"), true);
    EXPECT_TRUE(m.ItemChecked(QStringLiteral("NUEVO")));
    m.SetItemCheckable(QStringLiteral("NUEVO"), false);
    EXPECT_FALSE(m.ItemChecked(QStringLiteral("NUEVO")));

    // The printer item keeps its check control-wide and is checkable by default.
    m.ImpresoraCheckable = true;
    m.BeginUpdate();
    m.AddItem(QStringLiteral("impresora"), QStringLiteral("Impresora"), {}, true);
    m.EndUpdate();
    Registro r(m);
    m.ActivateItem(1);
    EXPECT_TRUE(m.ImpresoraChecked);
    // For this key the check lives in ImpresoraChecked, and the item's own Checked field stays
    // false.
    EXPECT_FALSE(m.Item(1).Checked);
    EXPECT_EQ(r.eventos(), (QStringList{"CheckClick Impresora 1", "click IMPRESORA"}));
    // Adding the item again without the checkable argument turns the control-wide value off and
    // clears the check with it.
    m.AddItem(QStringLiteral("IMPRESORA"), QStringLiteral("Impresora"));
    EXPECT_FALSE(m.ImpresoraCheckable);
    EXPECT_FALSE(m.ImpresoraChecked);

    m.CompartirCheckable = true;
    m.AddItem(QStringLiteral("COMPARTIR"), QStringLiteral("Compartir"), {}, true);
    m.SetItemChecked(QStringLiteral("compartir"), true);
    EXPECT_TRUE(m.CompartirChecked);
    // ItemChecked reads the control-wide value for this key, so callers need not know where the
    // check is kept.
    EXPECT_TRUE(m.ItemChecked(QStringLiteral("COMPARTIR")));
}

TEST(VozuDivModelo, IconPathsComeFromTheFolderWhenTheFilesExist)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The files stay empty: the model only needs them to exist. Their names use the key in upper
    // case, although the item is added as "nuevo".
    for (const char* nombre : {"NUEVO.png", "NUEVO_dis.png"}) {
        QFile f(dir.filePath(QString::fromLatin1(nombre)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    VozuDivModelo m;
    m.setCarpetaIconos(dir.path() + QLatin1Char('/'));
    m.AddItem(QStringLiteral("nuevo"), QStringLiteral("Nuevo"));
    m.AddItem(QStringLiteral("GRABAR"), QStringLiteral("Grabar"));
    EXPECT_EQ(m.Item(0).IconPath, dir.filePath(QStringLiteral("NUEVO.png")));
    // With no hover picture in the folder the path stays empty instead of naming a missing file.
    EXPECT_EQ(m.Item(0).IconOverPath, QString());
    EXPECT_EQ(m.Item(0).IconDisPath, dir.filePath(QStringLiteral("NUEVO_dis.png")));
    EXPECT_TRUE(m.Item(0).HasFileIcon);
    EXPECT_EQ(m.Item(1).IconPath, QString());
    EXPECT_FALSE(m.Item(1).HasFileIcon);
}

TEST(VozuDivModelo, DefaultSetShowsTheSevenFormCommandsAllEnabled)
{
    VozuDivModelo m;
    m.LoadDefaultItems();
    EXPECT_EQ(m.ItemCount(), 19);
    QStringList visibles;
    for (const BarItem& b : m.ItemsEnUso()) {
        // Items outside the visible seven are hidden but enabled, so showing one is enough to make
        // it usable.
        EXPECT_TRUE(b.Enabled) << b.Key.toStdString();
        if (b.Visible)
            visibles << b.Key;
    }
    EXPECT_EQ(visibles,
              (QStringList{"NUEVO", "BORRAR", "REPORTE", "CONSULTAR", "CANCELAR", "GRABAR", "CERRAR"}));
    EXPECT_EQ(m.Item(11).Caption, QStringLiteral("Caja"));

    // The report set, then the default set again, shows the default captions.
    m.LoadDefaultItemsReportes();
    EXPECT_EQ(m.ItemCount(), 5);
    EXPECT_EQ(m.FindItem(QStringLiteral("PANTALLA")), 0);
    // The bar is not empty, so a button it lacks just reads false; only an empty bar is filled by
    // such a read, as the next test shows.
    EXPECT_FALSE(m.ButtonEnabled(QStringLiteral("Nuevo"))); // no reload of the default set
    EXPECT_EQ(m.ItemCount(), 5);
    m.LoadDefaultItems();
    EXPECT_EQ(m.Item(0).Caption, QStringLiteral("Nuevo"));

    m.LoadVSCodeSample();
    EXPECT_EQ(m.ItemCount(), 6);
    EXPECT_EQ(m.Item(2).Caption, QStringLiteral("Source"));
    EXPECT_TRUE(m.Item(5).Visible);
}

TEST(VozuDivModelo, PerButtonPropertiesFillAnEmptyBarAndReportTheirName)
{
    VozuDivModelo m;
    QStringList cambios;
    QObject::connect(&m, &VozuDivModelo::propiedadCambiada, [&](const QString& n) { cambios << n; });
    // This read finds an empty bar and loads the 19 default items first, without reporting a
    // property change.
    EXPECT_FALSE(m.ButtonVisible(QStringLiteral("Planilla")));
    EXPECT_EQ(m.ItemCount(), 19);

    // The property name and the item key can differ: "Consulta" acts on CONSULTAR, yet the change
    // is reported as ConsultaEnabled.
    m.SetButtonEnabled(QStringLiteral("Consulta"), false);
    EXPECT_FALSE(m.ButtonEnabled(QStringLiteral("consultar")));
    // The change is reported as CajaEnabled even though the value still reads false afterwards.
    m.SetButtonEnabled(QStringLiteral("Caja"), true);
    EXPECT_FALSE(m.ButtonEnabled(QStringLiteral("Caja")));
    m.SetButtonEnabled(QStringLiteral("Cajero"), false);
    EXPECT_FALSE(m.ItemEnabled(QStringLiteral("CAJERO")));
    m.SetButtonVisible(QStringLiteral("ProcesarIA"), true);
    EXPECT_TRUE(m.ItemVisible(QStringLiteral("PROCESARIA")));
    EXPECT_FALSE(m.ButtonEnabled(QStringLiteral("NoExiste")));
    EXPECT_EQ(cambios, (QStringList{"ConsultaEnabled", "CajaEnabled", "CajeroEnabled", "ProcesarIAVisible"}));

    m.SetImpresoraCheckable(false);
    // Ignored, because the line above made the item uncheckable.
    m.SetImpresoraChecked(true);
    EXPECT_FALSE(m.ImpresoraChecked);
    m.SetCompartirCheckable(true);
    m.SetCompartirChecked(true);
    EXPECT_TRUE(m.ItemChecked(QStringLiteral("COMPARTIR")));
    m.SetCompartirCheckable(false);
    EXPECT_FALSE(m.CompartirChecked);
}

TEST(VozuDivModelo, LayoutPropertiesApplyTheirLimits)
{
    VozuDivModelo m;
    QStringList cambios;
    QObject::connect(&m, &VozuDivModelo::propiedadCambiada, [&](const QString& n) { cambios << n; });
    // Low values are raised to the limit: 100 becomes 480, -500, -400 and -301 become -300, and -5
    // becomes 0. TopOffset keeps its -700, and the tag is trimmed and put in upper case.
    m.SetItemHeight(100);
    m.SetItemGap(-500);
    m.SetHorizontalStartPad(-400);
    m.SetHorizontalGap(-301);
    m.SetGroupGap(-5);
    m.SetGroupBreakAfterTag(QStringLiteral(" grabar "));
    m.SetTopOffset(-700);
    // This refers to the model's live properties, so the later SetHorizontal call shows through
    // it.
    const PropiedadesDisposicion& p = m.Propiedades();
    EXPECT_EQ(p.ItemHeight, 480);
    EXPECT_EQ(p.ItemGap, -300);
    EXPECT_EQ(p.HorizontalStartPad, -300);
    EXPECT_EQ(p.HorizontalGap, -300);
    EXPECT_EQ(p.GroupGap, 0);
    EXPECT_EQ(p.GroupBreakAfterTag, QStringLiteral("GRABAR"));
    EXPECT_EQ(p.TopOffset, -700);
    EXPECT_TRUE(p.AutoOrientacion);
    // Choosing a direction by hand ends the automatic choice, even when the value given is false.
    m.SetHorizontal(false);
    EXPECT_FALSE(p.AutoOrientacion);
    // Seven setters above plus SetHorizontal, with one report each, including those whose value
    // was limited.
    EXPECT_EQ(cambios.size(), 8);
    EXPECT_EQ(cambios.last(), QStringLiteral("Horizontal"));
}

} // namespace
} // namespace corvina

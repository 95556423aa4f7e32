/*
 * Drives the real widget in an exposed window with simulated mouse and keys, then checks the
 * signals, the painted pixels and what a screen reader sees. The fixture prepares a tall, narrow
 * bar in style 2 with a spy on click. Tests change it through barra.modelo(), call
 * ActualizarBotones where the layout must be fresh, and take their mouse points from CentroItem.
 * Positions in disposicion().Items are indexed by model slot, and APixeles turns them into pixels
 * for comparison with a grab of the bar.
 */
#include "controls/ui/VozuDiv.h"
#include "platform/system/AppInfo.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace corvina {
namespace {

// A side menu the size of the main window's, with the default items, in style 2.
class BarraLateral : public ::testing::Test {
protected:
    // A failed ASSERT here makes the framework skip the test body. The spy is connected last, so
    // only clicks raised by the test are counted.
    void SetUp() override
    {
        ASSERT_TRUE(carpeta.isValid());
        AppInfo::setProgramFolder(carpeta.path()); // no INI file, no icon folder
        barra.resize(80, 640);
        barra.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&barra));
        barra.ApplyColorStyle(2);
        barra.ActualizarBotones();
        registro = std::make_unique<QSignalSpy>(&barra, &VozuDiv::click);
    }
    // The program folder is shared by the whole process, so it is reset before the temporary
    // folder is deleted along with the fixture.
    void TearDown() override { AppInfo::setProgramFolder(QString()); }

    void Pulsar(const char* clave)
    {
        const QPoint centro = barra.CentroItem(QString::fromLatin1(clave));
        // An item with no place in the layout has a null centre. A failure here leaves only this
        // helper, not the calling test.
        ASSERT_FALSE(centro.isNull()) << clave;
        QTest::mouseClick(&barra, Qt::LeftButton, Qt::NoModifier, centro);
    }
    QStringList Claves() const
    {
        QStringList claves;
        // Each spy entry is the argument list of one signal; for click the first argument is the
        // key.
        for (const QList<QVariant>& e : *registro)
            claves << e.at(0).toString();
        return claves;
    }
    int Slot(const char* clave) const { return barra.modelo().FindItem(QString::fromLatin1(clave)); }

    // Members are destroyed in reverse order: the spy goes before the bar it watches, and the
    // folder goes last.
    QTemporaryDir carpeta;
    VozuDiv barra;
    std::unique_ptr<QSignalSpy> registro;
};

TEST_F(BarraLateral, MouseAndKeysRaiseClickWithTheKey)
{
    // At 80 by 640 the bar is taller than wide and is laid out as a column.
    EXPECT_FALSE(barra.disposicion().EnFila);
    Pulsar("GRABAR");
    Pulsar("nuevo");
    // Six keys but four more clicks: F1 and A are bound to nothing. Escape gives CANCELAR while
    // that item is available.
    for (int tecla : {Qt::Key_F2, Qt::Key_F10, Qt::Key_Escape, Qt::Key_F4, Qt::Key_F1, Qt::Key_A})
        QTest::keyClick(&barra, static_cast<Qt::Key>(tecla));
    EXPECT_EQ(Claves(), (QStringList{"GRABAR", "NUEVO", "GRABAR", "BORRAR", "CANCELAR", "REPORTE"}));
    EXPECT_EQ(barra.modelo().ActiveIndex(), Slot("NUEVO")); // keys never move the active item
    barra.modelo().SetButtonEnabled(QStringLiteral("Cancelar"), false);
    // With CANCELAR disabled, Escape falls through to CERRAR.
    QTest::keyClick(&barra, Qt::Key_Escape);
    EXPECT_EQ(Claves().last(), QStringLiteral("CERRAR"));
}

TEST_F(BarraLateral, DisabledItemOrBarRaisesNothing)
{
    barra.modelo().SetButtonEnabled(QStringLiteral("Grabar"), false);
    // A disabled item keeps its place in the layout, so there is still a centre to click on; the
    // click just raises nothing.
    Pulsar("GRABAR");
    QTest::keyClick(&barra, Qt::Key_F2);
    QTest::mouseMove(&barra, barra.CentroItem(QStringLiteral("GRABAR")));
    EXPECT_EQ(barra.modelo().HoverIndex(), -1);
    // Disabling the whole bar stops the mouse for items that are themselves enabled.
    barra.modelo().setEnabled(false);
    Pulsar("NUEVO");
    EXPECT_EQ(registro->count(), 0);
    EXPECT_EQ(barra.modelo().ActiveIndex(), -1);
    // A press on one item and a release on another is no click.
    barra.modelo().setEnabled(true);
    QTest::mousePress(&barra, Qt::LeftButton, Qt::NoModifier, barra.CentroItem(QStringLiteral("NUEVO")));
    QTest::mouseRelease(&barra, Qt::LeftButton, Qt::NoModifier, barra.CentroItem(QStringLiteral("BORRAR")));
    EXPECT_EQ(registro->count(), 0);
}

TEST_F(BarraLateral, MouseMovesRepaintOnlyTheItemsWhoseHoverChanged)
{
    QList<int> repintados;
    QObject::connect(&barra.modelo(), &VozuDivModelo::itemRepintado, [&](int i) { repintados << i; });
    const QPoint nuevo = barra.CentroItem(QStringLiteral("NUEVO"));
    const QPoint borrar = barra.CentroItem(QStringLiteral("BORRAR"));
    QTest::mouseMove(&barra, nuevo);
    QTest::mouseMove(&barra, borrar);
    QTest::mouseMove(&barra, borrar + QPoint(2, 2));
    // The first move repaints NUEVO, the second repaints NUEVO to clear it and then BORRAR, and
    // the third stays within BORRAR and repaints nothing.
    EXPECT_EQ(repintados, (QList<int>{Slot("NUEVO"), Slot("NUEVO"), Slot("BORRAR")}));
    repintados.clear();
    QTest::mouseMove(&barra, QPoint(barra.width() - 3, barra.height() - 3)); // the bar's own surface
    EXPECT_EQ(repintados, QList<int>{Slot("BORRAR")});
    EXPECT_EQ(barra.modelo().HoverIndex(), -1);
}

TEST_F(BarraLateral, CheckableItemReportsItsNewStateBeforeTheClick)
{
    QStringList orden;
    QObject::connect(&barra, &VozuDiv::CheckClick,
                     [&](const QString& t, bool v) { orden << t + (v ? " 1" : " 0"); });
    QObject::connect(&barra, &VozuDiv::click, [&](const QString& k) { orden << k; });
    // The default set hides this item; it must be shown and laid out before it has a centre to
    // click.
    barra.modelo().SetButtonVisible(QStringLiteral("Impresora"), true);
    barra.ActualizarBotones();
    Pulsar("IMPRESORA");
    Pulsar("IMPRESORA");
    // Each click flips the check, so the values run 1 then 0. CheckClick passes the caption and
    // click the key.
    EXPECT_EQ(orden, (QStringList{"Impresora 1", "IMPRESORA", "Impresora 0", "IMPRESORA"}));
}

TEST_F(BarraLateral, ItemsArePaintedInTheColoursOfTheirState)
{
    const int nuevo = Slot("NUEVO"), grabar = Slot("GRABAR"), borrar = Slot("BORRAR");
    barra.modelo().SetItemEnabled(QStringLiteral("BORRAR"), false);
    barra.modelo().ActivateItem(nuevo);
    barra.modelo().SetHoverIndex(grabar);
    // Style 2: active and hovered items keep the body colour; a disabled one is 6 steps darker.
    EXPECT_EQ(barra.ColorCuerpo(nuevo), ColorRGB(42, 42, 42));
    EXPECT_EQ(barra.ColorCuerpo(grabar), ColorRGB(42, 42, 42));
    // 42 - 6 = 36 on each channel.
    EXPECT_EQ(barra.ColorCuerpo(borrar), ColorRGB(36, 36, 36));
    EXPECT_EQ(barra.ColorTitulo(nuevo), ColorRGB(250, 250, 250));
    EXPECT_EQ(barra.ColorTitulo(grabar), ColorRGB(255, 255, 255));
    EXPECT_EQ(barra.ColorTitulo(borrar), ColorRGB(138, 138, 138));
    // Style 5: the active body is 20 steps darker, a hovered one keeps the normal colour.
    barra.ApplyColorStyle(5);
    // Style 5 has a body of 122: the active item gets 122 - 20 = 102, while the hovered one stays
    // at 122.
    EXPECT_EQ(barra.ColorCuerpo(nuevo), ColorRGB(102, 102, 102));
    EXPECT_EQ(barra.ColorCuerpo(grabar), ColorRGB(122, 122, 122));
    // What is painted is what the rules say: a corner of the active body and the bar's surplus.
    const QImage imagen = barra.grab().toImage();
    const QRect cuerpo = barra.APixeles(barra.disposicion().Items[nuevo].Cuerpo);
    // Sampled two pixels inside the corner, away from the icon and the caption in the middle.
    EXPECT_EQ(imagen.pixelColor(cuerpo.topLeft() + QPoint(2, 2)), QColor(102, 102, 102));
    const QRect sobrante = barra.APixeles(barra.disposicion().Sobrante);
    // An empty rectangle has no meaningful centre, so the surplus must exist before its colour is
    // read.
    ASSERT_FALSE(sobrante.isEmpty());
    // 122 + 28 = 150 on each channel.
    EXPECT_EQ(imagen.pixelColor(sobrante.center()), QColor(150, 150, 150)); // separator: +28
    barra.modelo().SetSoloTitulo(true);
    EXPECT_EQ(barra.ColorTitulo(borrar), ColorRGB(155, 155, 155));
}

TEST_F(BarraLateral, BadgeAndAttentionMarkOnTheItem)
{
    VozuDivModelo& m = barra.modelo();
    m.SetItemBadge(QStringLiteral("GRABAR"), 100);
    m.SetItemAttention(QStringLiteral("NUEVO"), true);
    // Lays out again so that the badge has its rectangle before the grab.
    barra.ActualizarBotones();
    const QImage imagen = barra.grab().toImage();
    const PosicionItem& grabar = barra.disposicion().Items[Slot("GRABAR")];
    ASSERT_TRUE(grabar.InsigniaVisible);
    // Near the badge's corner, where the fill shows and the centred "99+" does not reach.
    EXPECT_EQ(imagen.pixelColor(barra.APixeles(grabar.Insignia).topLeft() + QPoint(4, 2)),
              QColor(0, 120, 215));
    // The dot: radius 70 twips, 98 twips in from the top right corner of the body.
    const QRect cuerpo = barra.APixeles(barra.disposicion().Items[Slot("NUEVO")].Cuerpo);
    // There are 15 twips to a pixel. For a body 60 pixels wide, (60 * 15 - 98) / 15 gives 53
    // across and 98 / 15 gives 6 down. The radius is over 4 pixels, so a rounding difference of
    // one still hits the dot.
    const QPoint punto(cuerpo.left() + (cuerpo.width() * 15 - 98) / 15, cuerpo.top() + 98 / 15);
    EXPECT_EQ(imagen.pixelColor(punto), QColor(220, 64, 64));
    EXPECT_EQ(TextoInsignia(100), QStringLiteral("99+"));
}

TEST_F(BarraLateral, CaptionsAreFittedAndTooltipsAndAccessibleNameAreThere)
{
    barra.modelo().AddItem(QStringLiteral("UNIDADNEGOCIO"), QStringLiteral("Unidad de Negocio muy larga"),
                           QStringLiteral("Unidad de negocio"));
    barra.ActualizarBotones();
    // The caption is too long for the narrow bar, so the shown text is cut and ends in dots.
    const QString titulo = barra.TituloMostrado(Slot("UNIDADNEGOCIO"));
    EXPECT_TRUE(titulo.endsWith(QStringLiteral("..."))) << titulo.toStdString();
    EXPECT_FALSE(titulo.contains(QLatin1Char(' '))); // non-breaking blanks keep it on one line
    EXPECT_EQ(barra.modelo().Item(Slot("GRABAR")).ToolTip, QStringLiteral("Grabar cambios"));
    // ItemEn is the inverse of CentroItem: the centre of an item leads back to its slot.
    EXPECT_EQ(barra.ItemEn(barra.CentroItem(QStringLiteral("GRABAR"))), Slot("GRABAR"));
    EXPECT_EQ(barra.accessibleName(), QStringLiteral("Barra de comandos"));
}

TEST_F(BarraLateral, WideBarLaysOutAsARowAndTheStyleComesFromTheSharedIni)
{
    QFile ini(carpeta.filePath(QStringLiteral("hx417pl.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The section name is the user name in upper case followed by "Styles", so user ana would read
    // [ANAStyles].
    ini.write("[" + UsuarioActual().toUpper().toUtf8() + "Styles]\nStyles=2\n");
    // Closing flushes the text to disk before the new bar looks for it.
    ini.close();
    // A second bar is needed because the fixture's one already had style 2 applied by hand.
    VozuDiv fila;
    fila.resize(900, 70);
    fila.ActualizarBotones();
    EXPECT_TRUE(fila.disposicion().EnFila);
    // The stored number is one lower than the style it selects: 2 in the file gives style 3.
    EXPECT_EQ(fila.modelo().Estilo(), 3);
    EXPECT_EQ(fila.modelo().NormalBackColor(), ColorRGB(160, 155, 135));
    const QPoint nuevo = fila.CentroItem(QStringLiteral("NUEVO"));
    const QPoint borrar = fila.CentroItem(QStringLiteral("BORRAR"));
    EXPECT_EQ(nuevo.y(), borrar.y());
    EXPECT_LT(nuevo.x(), borrar.x());
}

TEST_F(BarraLateral, SavedPropertiesRestoreTheBar)
{
    barra.modelo().SetButtonEnabled(QStringLiteral("Nuevo"), false);
    barra.modelo().SetButtonVisible(QStringLiteral("Reporte"), false);
    barra.modelo().SetItemGap(45);
    PropiedadesGuardadas guardadas;
    barra.modelo().WriteProperties(guardadas);
    VozuDiv otra;
    otra.resize(68, 640);
    // Both the item states and the layout values travel through guardadas; the receiving bar needs
    // no other setup than its size.
    otra.modelo().ReadProperties(guardadas);
    EXPECT_FALSE(otra.modelo().ItemEnabled(QStringLiteral("NUEVO")));
    EXPECT_FALSE(otra.modelo().ItemVisible(QStringLiteral("REPORTE")));
    EXPECT_EQ(otra.modelo().Propiedades().ItemGap, 45);
    // The hidden state reaches the layout too, since REPORTE has no place in it.
    EXPECT_TRUE(otra.CentroItem(QStringLiteral("REPORTE")).isNull());
    QSignalSpy clics(&otra, &VozuDiv::click);
    // F3 is the key for NUEVO, which was restored as disabled, so the keyboard is held back as
    // well.
    QTest::keyClick(&otra, Qt::Key_F3);
    EXPECT_EQ(clics.count(), 0);
}

TEST_F(BarraLateral, PngIconsAreShrunkToTheIconSizeNeverEnlargedAndCentred)
{
    const QString iconos = carpeta.filePath(QStringLiteral("iconos"));
    ASSERT_TRUE(QDir().mkpath(iconos));
    const struct {
        const char* clave;
        QSize archivo;
        QSize dibujado;
    } casos[] = {
        {"NUEVO", {100, 100}, {42, 42}},
        {"BORRAR", {100, 50}, {42, 21}},
        {"GRABAR", {20, 10}, {20, 10}},
    };
    for (const auto& c : casos) {
        QImage png(c.archivo, QImage::Format_ARGB32);
        // A solid colour keeps its exact value when scaled, so the picture can be found by
        // comparing pixels.
        png.fill(QColor(255, 0, 255));
        ASSERT_TRUE(png.save(iconos + QLatin1Char('/') + QLatin1String(c.clave) + QStringLiteral(".png")));
    }
    barra.modelo().SetItemHeight(900); // a body of 60 pixels holds the 42-pixel icon
    // The items were loaded during SetUp; setting the folder gives them their pictures without
    // adding them again. The stored folder ends in a slash even when the given one does not.
    barra.modelo().SetImageFolder(iconos);
    EXPECT_EQ(barra.modelo().ImageFolder(), iconos + QLatin1Char('/'));
    const QImage imagen = barra.grab().toImage();
    for (const auto& c : casos) {
        const int slot = Slot(c.clave);
        ASSERT_TRUE(barra.modelo().Item(slot).HasFileIcon) << c.clave;
        const QRect cuerpo = barra.APixeles(barra.disposicion().Items[slot].Cuerpo);
        // Grows from an empty rectangle to the smallest one holding all pixels of the icon's
        // colour, which gives both its drawn size and its position.
        QRect pintado;
        for (int y = cuerpo.top(); y <= cuerpo.bottom(); ++y)
            for (int x = cuerpo.left(); x <= cuerpo.right(); ++x)
                if (imagen.pixelColor(x, y) == QColor(255, 0, 255))
                    pintado |= QRect(x, y, 1, 1);
        EXPECT_EQ(pintado.size(), c.dibujado) << c.clave;
        // For an icon 20 pixels wide in a body of 60, the left margin would be (60 - 20) / 2 = 20.
        EXPECT_EQ(pintado.left() - cuerpo.left(), (cuerpo.width() - c.dibujado.width()) / 2) << c.clave;
    }
}

TEST_F(BarraLateral, DrawItemIconPaintsTheItemsPictureCentredInTheGivenBody)
{
    const QString iconos = carpeta.filePath(QStringLiteral("iconos"));
    ASSERT_TRUE(QDir().mkpath(iconos));
    QImage png(QSize(10, 10), QImage::Format_ARGB32);
    png.fill(QColor(0, 200, 0));
    ASSERT_TRUE(png.save(iconos + QStringLiteral("/NUEVO.png")));
    barra.modelo().SetImageFolder(iconos);
    QImage lienzo(QSize(60, 60), QImage::Format_ARGB32);
    lienzo.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter pintor(&lienzo);
        barra.DrawItemIcon(pintor, Slot("NUEVO"), QRect(0, 0, 60, 60));
    }
    EXPECT_EQ(lienzo.pixelColor(30, 30), QColor(0, 200, 0));
    // The 10-pixel picture covers about 25 to 34 in each direction, so (20, 20) lies outside it
    // and must stay white: the call paints the icon but no body behind it.
    EXPECT_EQ(lienzo.pixelColor(20, 20), QColor(Qt::white));
}

TEST_F(BarraLateral, ScreenReadersSeeOneButtonPerItemOnViewAndCanPressIt)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&barra);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Barra de comandos"));
    // Only the seven visible items are children; the hidden ones of the default set are left out.
    ASSERT_EQ(a->childCount(), 7);
    QStringList nombres;
    for (int i = 0; i < a->childCount(); ++i)
        nombres << a->child(i)->text(QAccessible::Name);
    EXPECT_EQ(nombres,
              (QStringList{"Nuevo", "Borrar", "Reporte", "Consultar", "Cancelar", "Grabar", "Cerrar"}));
    // The index counts items on view, not model slots. Qt owns the interface, so the test does not
    // delete it.
    QAccessibleInterface* grabar = a->child(5);
    EXPECT_EQ(grabar->role(), QAccessible::Button);
    EXPECT_EQ(grabar->text(QAccessible::Description), QStringLiteral("Grabar cambios"));
    EXPECT_EQ(a->indexOfChild(grabar), 5);
    ASSERT_TRUE(grabar->actionInterface());
    grabar->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(Claves(), QStringList{"GRABAR"});
    barra.modelo().SetItemEnabled(QStringLiteral("GRABAR"), false);
    // The same child object reports the new state, so a reader holding on to it sees the change.
    EXPECT_TRUE(grabar->state().disabled);
    grabar->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The count is still 1: pressing a disabled item through accessibility raises nothing, just as
    // with the mouse.
    EXPECT_EQ(registro->count(), 1);
}

} // namespace
} // namespace corvina

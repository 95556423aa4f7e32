/*
 * Draws a bar of command items and passes mouse and keys on to its model. The model holds the
 * items and their state; its signals ask for a new layout or the repaint of one item. Disponer
 * measures the captions and stores the calculated positions in m_disposicion, and painting, hit
 * testing and tooltips all read them from there, so what is seen and what can be clicked agree.
 * Positions are kept in twips and turned into pixels by APixeles at the moment of use.
 */
#include "controls/ui/VozuDiv.h"

#include "controls/ui/VozuDivAccesible.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QToolTip>
#include <cmath>

namespace corvina {

namespace {

QColor ColorDe(ColorVB c)
{
    return QColor(CanalRojo(c), CanalVerde(c), CanalAzul(c));
}

// The program's own base icons: line drawings on a 24-unit square, in the caption's colour, so
// that they stay sharp at any screen density and readable in every style. "M", "L", "C" and "Z"
// as in SVG paths; "O cx cy r" is a circle.
constexpr const char* kIconosBase[] = {
    "M6 3 L14 3 L19 8 L19 21 L6 21 Z M14 3 L14 8 L19 8 M9.5 15 L14.5 15 M12 12.5 L12 17.5",
    "M4 6 L20 6 M9 6 L9 3.5 L15 3.5 L15 6 M6 6 L7 21 L17 21 L18 6 M10 10 L10 17 M14 10 L14 17",
    "M6 3 L14 3 L19 8 L19 21 L6 21 Z M14 3 L14 8 L19 8 M9 12 L16 12 M9 15 L16 15 M9 18 L13 18",
    "O 10 10 6 M14.5 14.5 L20.5 20.5",
    "M3 4 L21 4 L21 20 L3 20 Z M3 9 L21 9 M3 14.5 L21 14.5 M9 4 L9 20 M15 4 L15 20",
    "M9 8 L15 8 C18.5 8 21 10.5 21 14 C21 17.5 18.5 20 15 20 L8 20 M12 4 L8 8 L12 12",
    "M4 4 L17 4 L20 7 L20 20 L4 20 Z M8 4 L8 9 L16 9 L16 4 M7 20 L7 14 L17 14 L17 20",
    "M6 6 L18 18 M18 6 L6 18",
    "O 12 8 4 M4 21 C4 16 8 13.5 12 13.5 C16 13.5 20 16 20 21",
    "M5 4 L19 4 L19 21 L5 21 Z M9 2.5 L15 2.5 L15 5.5 L9 5.5 Z M8.5 11 L15.5 11 M8.5 15 L15.5 15",
    "M2 6 L14 6 L14 17 L2 17 Z M14 10 L18 10 L21 13 L21 17 L14 17 O 6 18.5 2 O 17 18.5 2",
    "M3 11 L21 11 L21 20 L3 20 Z M7 11 L7 4 L17 4 L17 11 M10 15.5 L14 15.5",
    "M4 8 L18 8 M14 4 L18 8 L14 12 M20 16 L6 16 M10 12 L6 16 L10 20",
    "M12 3 L12 14 M7.5 9.5 L12 14 L16.5 9.5 M4 14 L4 20 L20 20 L20 14",
    "M12 3 C12.8 9 15 11.2 21 12 C15 12.8 12.8 15 12 21 C11.2 15 9 12.8 3 12 C9 11.2 11.2 9 12 3 Z "
    "M19 1.5 L19 6.5 M16.5 4 L21.5 4",
    "M3 4 L21 4 L21 16 L3 16 Z M12 16 L12 20 M8 20 L16 20",
    "M7 9 L7 3 L17 3 L17 9 M4 9 L20 9 L20 17 L4 17 Z M7 14 L17 14 L17 21 L7 21 Z",
    "O 18 5 2.5 O 6 12 2.5 O 18 19 2.5 M8.2 10.8 L15.8 6.2 M8.2 13.2 L15.8 17.8",
    "O 12 12 3 O 12 12 6.5 M12 2.5 L12 5.5 M12 18.5 L12 21.5 M2.5 12 L5.5 12 M18.5 12 L21.5 12 "
    "M5.3 5.3 L7.4 7.4 M16.6 16.6 L18.7 18.7 M5.3 18.7 L7.4 16.6 M16.6 7.4 L18.7 5.3",
};

// Turns one icon definition into a painter path, in the units of the 24-unit square.
QPainterPath TrazoIcono(const char* definicion)
{
    QPainterPath trazo;
    // A piece is a command letter or a decimal number, with or without a minus sign; blanks just
    // separate them.
    static const QRegularExpression pieza(QStringLiteral("[MLCZO]|-?[0-9]+(?:\\.[0-9]+)?"));
    QStringList t;
    for (auto m = pieza.globalMatch(QString::fromLatin1(definicion)); m.hasNext();)
        t << m.next().captured(0);
    // A missing number reads as 0, so a definition that ends too soon cannot index past the list.
    auto n = [&](qsizetype i) { return i < t.size() ? t[i].toDouble() : 0.0; };
    // The letter is taken first and its numbers after it: "O 10 10 6" uses four pieces and adds a
    // circle of radius 6 around (10, 10). A number without a letter matches no branch and is
    // passed over.
    for (qsizetype i = 0; i < t.size();) {
        const QString c = t[i++];
        if (c == QLatin1String("M")) {
            trazo.moveTo(n(i), n(i + 1));
            i += 2;
        } else if (c == QLatin1String("L")) {
            trazo.lineTo(n(i), n(i + 1));
            i += 2;
        } else if (c == QLatin1String("C")) {
            trazo.cubicTo(n(i), n(i + 1), n(i + 2), n(i + 3), n(i + 4), n(i + 5));
            i += 6;
        } else if (c == QLatin1String("O")) {
            trazo.addEllipse(QPointF(n(i), n(i + 1)), n(i + 2), n(i + 2));
            i += 3;
        } else if (c == QLatin1String("Z")) {
            trazo.closeSubpath();
        }
    }
    return trazo;
}

void PintarIconoBase(QPainter& pintor, int indice, const QRectF& caja, const QColor& color)
{
    // The definitions are parsed once, on the first call, and the paths are kept for later paints.
    static const QVector<QPainterPath> trazos = [] {
        QVector<QPainterPath> v;
        for (const char* d : kIconosBase)
            v << TrazoIcono(d);
        return v;
    }();
    // An index outside the table draws nothing, and neither does a box without width, which
    // DrawItemIcon can produce for a very small body.
    if (indice < 0 || indice >= trazos.size() || caja.width() <= 0)
        return;
    pintor.save();
    pintor.setRenderHint(QPainter::Antialiasing, true);
    pintor.translate(caja.topLeft());
    // The scale applies to the pen too: in a box of 48 pixels the 1.6 units become a line of 3.2
    // pixels, so the icon keeps its proportions.
    pintor.scale(caja.width() / 24.0, caja.height() / 24.0);
    pintor.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    pintor.setBrush(Qt::NoBrush);
    pintor.drawPath(trazos[indice]);
    pintor.restore();
}

// Rounding of the resampler: halves to the even neighbour, never below one pixel.
int PixelesRedondeados(double valor)
{
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4, while 0.3 is raised to 1 so
    // that a very flat picture does not vanish.
    return std::max(1, static_cast<int>(std::nearbyint(valor)));
}

} // namespace

VozuDiv::VozuDiv(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("TipoControl", QStringLiteral("VozuDiv"));
    RegistrarAccesibilidadVozuDiv();
    setAccessibleName(QStringLiteral("Barra de comandos"));
    m_modelo.setTwipsPorPixel(TwipsPorPixel());
    m_fuenteTitulos = FuenteTitulosIni();
    // The captions' base size as the item labels are created (the family's 8.25 points).
    m_tamanoTitulos = 8.25;
    connect(&m_modelo, &VozuDivModelo::click, this, &VozuDiv::click);
    connect(&m_modelo, &VozuDivModelo::CheckClick, this, &VozuDiv::CheckClick);
    connect(&m_modelo, &VozuDivModelo::disposicionPedida, this, &VozuDiv::Disponer);
    // Repaints just the item's body and caption, with 2 pixels around them. A slot without a shown
    // position has no known area, so the whole bar is repainted.
    connect(&m_modelo, &VozuDivModelo::itemRepintado, this, [this](int slot) {
        if (slot >= 0 && slot < m_disposicion.Items.size() && m_disposicion.Items[slot].Mostrado)
            update(APixeles(m_disposicion.Items[slot].Cuerpo.united(m_disposicion.Items[slot].Titulo))
                       .adjusted(-2, -2, 2, 2));
        else
            update();
    });
    // Comes last, when the signals are connected and font and scale are set, so that a layout the
    // model asks for from here on reaches Disponer with everything it needs.
    m_modelo.InitProperties();
}

// The font is read again before the layout, because Disponer measures the captions with it.
void VozuDiv::ActualizarBotones()
{
    m_fuenteTitulos = FuenteTitulosIni();
    m_modelo.RefreshIcons();
    m_modelo.LayoutItems();
}

// An inch has 1440 twips: 96 dots per inch give 15 per pixel, 120 give 12. Without a usable
// resolution 15 is assumed.
double VozuDiv::TwipsPorPixel() const
{
    const int ppp = logicalDpiX();
    return ppp > 0 ? 1440.0 / ppp : 15.0;
}

// Rounds outwards to whole pixels, so no part of the area is lost. At 15 twips per pixel, left 20
// and width 100 run from 1.33 to 8 and become 7 pixels starting at 1. Neighbouring areas can
// therefore share a pixel.
QRect VozuDiv::APixeles(const QRectF& twips) const
{
    const double t = TwipsPorPixel();
    return QRectF(twips.left() / t, twips.top() / t, twips.width() / t, twips.height() / t).toAlignedRect();
}

// Font for the caption of one slot; -1 gives the plain base font, which Disponer uses for the line
// height. With the base of 8.25 points, a caption without an icon gets 10.25.
QFont VozuDiv::FuenteTitulo(int slot) const
{
    QFont f = font();
    f.setFamily(m_fuenteTitulos);
    f.setBold(false);
    f.setItalic(false);
    double tamano = m_tamanoTitulos > 0 ? m_tamanoTitulos : font().pointSizeF();
    // A caption without an icon fills its body: two points larger.
    if (slot >= 0 && (m_disposicion.SoloTitulo || !m_modelo.ItemHasIcon(slot)))
        tamano += 2;
    if (tamano > 0)
        f.setPointSizeF(tamano);
    return f;
}

// Calculates the layout for the current size. Everything goes to DisponerItems in twips, so font
// measures, which come in pixels, are multiplied by the scale: a caption of 60 pixels counts as
// 900 at 96 dots per inch.
void VozuDiv::Disponer()
{
    // The scale is passed on again with each layout, since the screen's resolution may differ from
    // the one at creation.
    m_modelo.setTwipsPorPixel(TwipsPorPixel());
    const double t = TwipsPorPixel();
    QVector<BarItem> items = m_modelo.ItemsEnUso();
    QVector<MedidasItem> medidas(items.size());
    for (int i = 0; i < items.size(); ++i) {
        // An item with a base icon is placed like one with a file icon: icon in the body,
        // caption under it.
        items[i].HasFileIcon = m_modelo.ItemHasIcon(i);
        medidas[i].AnchoTitulo = QFontMetricsF(FuenteTitulo(i)).horizontalAdvance(items[i].Caption) * t;
    }
    const QFontMetricsF fm(FuenteTitulo(-1));
    m_disposicion =
        DisponerItems(items, medidas, m_modelo.Propiedades(), width() * t, height() * t, fm.height() * t);
    // The calculated body width goes back to the model, which has no other way here to learn it.
    m_modelo.SetAnchoCuerpo(m_disposicion.AnchoCuerpo);
    update();
}

// Searches from the last item to the first, because later items are painted over earlier ones and
// the topmost should win. Body, caption and badge count as the item if they are shown; -1 means no
// item.
int VozuDiv::ItemEn(const QPoint& punto) const
{
    for (int i = m_disposicion.Items.size() - 1; i >= 0; --i) {
        const PosicionItem& p = m_disposicion.Items[i];
        // The layout can still hold more entries than the model has items, until Disponer runs
        // again.
        if (!p.Mostrado || i >= m_modelo.ItemCount())
            continue;
        if ((!m_disposicion.SoloTitulo && APixeles(p.Cuerpo).contains(punto)) ||
            (p.TituloVisible && APixeles(p.Titulo).contains(punto)) ||
            (p.InsigniaVisible && APixeles(p.Insignia).contains(punto)))
            return i;
    }
    return -1;
}

// Centre of the visible part of an item, in widget pixels. An unknown key or an item that is not
// shown gives the point (0, 0).
QPoint VozuDiv::CentroItem(const QString& clave) const
{
    const int i = m_modelo.FindItem(clave);
    if (i < 0 || i >= m_disposicion.Items.size() || !m_disposicion.Items[i].Mostrado)
        return {};
    const PosicionItem& p = m_disposicion.Items[i];
    return APixeles(m_disposicion.SoloTitulo ? p.Titulo : p.Cuerpo).center();
}

// Chooses the body colour, with the last rule winning: the highlight for active or hovered, then
// the exceptions of style 5, then the shade for an item that cannot be used. A disabled item thus
// looks the same whether or not the mouse is over it.
ColorVB VozuDiv::ColorCuerpo(int slot) const
{
    const BarItem& item = m_modelo.Item(slot);
    const bool usable = item.Enabled && m_modelo.Enabled();
    const bool marcable = m_modelo.ItemCheckableByIndex(slot);
    // A checkable item shows its state by its check box, never as active or hovered.
    const bool activo = !marcable && slot == m_modelo.ActiveIndex();
    const bool encima = !marcable && slot == m_modelo.HoverIndex();
    const ColorVB normal = m_modelo.ItemBackColor();
    ColorVB fondo = activo || encima ? m_modelo.ItemHighlightColor() : normal;
    // In this style the active item is a shade of the normal colour and hovering changes nothing.
    if (m_modelo.Estilo() == 5) {
        if (activo)
            fondo = ShadeColor(normal, -20);
        else if (encima)
            fondo = normal;
    }
    if (!usable)
        fondo = ShadeColor(normal, -6);
    return fondo;
}

// Serves the base icons as well as the captions, so an icon turns grey together with its text.
ColorVB VozuDiv::ColorTitulo(int slot) const
{
    const BarItem& item = m_modelo.Item(slot);
    const bool usable = item.Enabled && m_modelo.Enabled();
    const bool activo = !m_modelo.ItemCheckableByIndex(slot) && slot == m_modelo.ActiveIndex();
    if (!usable)
        return m_disposicion.SoloTitulo ? ColorRGB(155, 155, 155) : ColorRGB(138, 138, 138);
    return activo ? ColorRGB(250, 250, 250) : ColorRGB(255, 255, 255);
}

QString VozuDiv::TituloMostrado(int slot) const
{
    if (slot < 0 || slot >= m_disposicion.Items.size() || slot >= m_modelo.ItemCount())
        return {};
    const PosicionItem& p = m_disposicion.Items[slot];
    const double t = TwipsPorPixel();
    const QFontMetricsF fm(FuenteTitulo(slot));
    // Width and measuring function are both in twips, and the margin is taken off first; the font
    // must be the one PintarItem draws with, or the fit would be wrong.
    const QString texto = FitCaption(m_modelo.Item(slot).Caption, p.Titulo.width() - p.MargenTitulo,
                                     [&](const QString& s) { return fm.horizontalAdvance(s) * t; });
    // Non-breaking blanks keep a wrapped caption on one line.
    return QString(texto).replace(QLatin1Char(' '), QChar(0xA0));
}

// Returns the item's picture file scaled for the given box, or an empty pixmap when there is no
// file icon or it cannot be read. Pictures and scaled versions are kept apart, so a new size needs
// no second reading of the file.
QPixmap VozuDiv::PixmapIcono(int slot, const QSize& caja) const
{
    const BarItem& item = m_modelo.Item(slot);
    const qreal dpr = devicePixelRatioF();
    int lado = m_modelo.IconPx();
    if (item.HasFileIcon) {
        QString ruta = m_modelo.CurrentIconPath(slot);
        // The path for the current state goes first, the item's general one is the fallback.
        if (ruta.isEmpty())
            ruta = item.IconPath;
        if (ruta.isEmpty())
            return {};
        auto hallada = m_imagenes.find(ruta.toLower());
        if (hallada == m_imagenes.end()) {
            QImageReader lector(ruta);
            // A failed read is stored as a null image too, so a file that cannot be read is not
            // tried again at each paint.
            hallada = m_imagenes.insert(ruta.toLower(), lector.read());
        }
        const QImage& imagen = *hallada;
        if (imagen.isNull() || imagen.width() <= 0 || imagen.height() <= 0)
            return {};
        const int tw = lado > 0 ? lado : caja.width();
        const int th = lado > 0 ? lado : caja.height();
        // Shrink only: a small picture keeps its own size.
        int dw = imagen.width(), dh = imagen.height();
        // Width is fitted first, then height if that is still too much. For a box of 24 by 24, a
        // picture of 64 by 32 takes the factor 0.375 and becomes 24 by 12; one of 32 by 64 starts
        // at 0.75, is still 48 high, and ends as 12 by 24.
        if (dw > tw || dh > th) {
            double r = double(tw) / dw;
            if (dh * r > th)
                r = double(th) / dh;
            dw = PixelesRedondeados(imagen.width() * r);
            dh = PixelesRedondeados(imagen.height() * r);
        }
        // Size and pixel ratio belong to the key, so moving to a screen of another density makes a
        // new version instead of stretching the old one.
        const QString clave = QStringLiteral("%1|%2x%3@%4").arg(ruta.toLower()).arg(dw).arg(dh).arg(dpr);
        auto escalada = m_escaladas.find(clave);
        if (escalada == m_escaladas.end()) {
            // Scaled to device pixels: 24 logical pixels at a ratio of 1.5 are stored as 36 and
            // still drawn as 24.
            QPixmap px = QPixmap::fromImage(imagen.scaled(QSize(qRound(dw * dpr), qRound(dh * dpr)),
                                                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            px.setDevicePixelRatio(dpr);
            escalada = m_escaladas.insert(clave, px);
        }
        return *escalada;
    }
    return {};
}

// Draws the check box in the top right corner of a checkable item. Its measures are twips from the
// body's corner: a side of 230 and a margin of 14, with the left edge held at 0 when the body is
// too narrow.
void VozuDiv::DrawCheckBox(QPainter& pintor, int slot, const QRect& caja, ColorVB fondo)
{
    if (!m_modelo.ItemCheckableByIndex(slot))
        return;
    const double t = TwipsPorPixel();
    const double bx = std::max(caja.width() * t - 230 - 14, 0.0);
    const double by = 14;
    auto punto = [&](double x, double y) {
        return QPointF(caja.left() + (bx + x) / t, caja.top() + (by + y) / t);
    };
    pintor.save();
    pintor.setRenderHint(QPainter::Antialiasing, false);
    // Covers the corner with the body's colour, 4 twips beyond the box, so that the icon painted
    // earlier does not show through.
    pintor.fillRect(QRectF(punto(-4, -4), punto(234, 234)), ColorDe(fondo));
    pintor.setPen(QPen(ColorDe(ColorRGB(238, 238, 238)), 1));
    pintor.setBrush(Qt::NoBrush);
    pintor.drawRect(QRectF(punto(0, 0), punto(230, 230)));
    pintor.setRenderHint(QPainter::Antialiasing, true);
    // The tick is two strokes that meet at (84, 166); d shifts the whole mark diagonally.
    auto marca = [&](ColorVB color, double d, double grosor) {
        pintor.setPen(QPen(ColorDe(color), grosor, Qt::SolidLine, Qt::RoundCap));
        pintor.drawLine(punto(44 + d, 126 + d), punto(84 + d, 166 + d));
        pintor.drawLine(punto(84 + d, 166 + d), punto(178 + d, 60 + d));
    };
    if (m_modelo.ItemCheckedByIndex(slot)) {
        // The shaded stroke goes down first and the two white ones over it, 2 twips apart, which
        // makes the tick look thicker. An unchecked box gets a single tick in a shade of the
        // body's colour.
        marca(ShadeColor(fondo, -55), 1, 1.5);
        marca(ColorRGB(255, 255, 255), 0, 1.5);
        marca(ColorRGB(255, 255, 255), 2, 1.5);
    } else {
        marca(ShadeColor(fondo, 34), 0, 1);
    }
    pintor.restore();
}

void VozuDiv::DrawAttentionDot(QPainter& pintor, int slot, const QRect& caja, ColorVB fondo)
{
    const BarItem& item = m_modelo.Item(slot);
    // An item with a badge gets no dot; PintarItem gives the badge the attention colour instead.
    if (!item.Attention || item.BadgeCount >= 1)
        return;
    const double t = TwipsPorPixel();
    // The centre lies 98 twips from the right edge, radius 70 plus a gap of 28. The lower limit of
    // 70 keeps the dot from crossing the left edge of a narrow body.
    const double cx = std::max(caja.width() * t - 70 - 28, 70.0);
    const double cy = 98, r = 70;
    auto circulo = [&](double x, double y) {
        return QRectF(caja.left() + (x - r) / t, caja.top() + (y - r) / t, 2 * r / t, 2 * r / t);
    };
    pintor.save();
    pintor.setRenderHint(QPainter::Antialiasing, true);
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(ColorDe(ShadeColor(fondo, -45)));
    // The shadow, 10 twips down and to the right, has to come before the dot that covers most of
    // it.
    pintor.drawEllipse(circulo(cx + 10, cy + 10));
    pintor.setBrush(ColorDe(item.AttentionColor));
    pintor.drawEllipse(circulo(cx, cy));
    pintor.restore();
}

void VozuDiv::DrawItemIcon(QPainter& pintor, int i, const QRect& cuerpo)
{
    // The item's own picture file centred in the body (clipped to it), or, without one, the base
    // icon of its key drawn in the caption's colour.
    const BarItem& item = m_modelo.Item(i);
    const QPixmap icono = item.HasFileIcon ? PixmapIcono(i, cuerpo.size()) : QPixmap();
    if (!item.HasFileIcon) {
        // The base icon of the key, fitted into the body with a margin.
        int lado = m_modelo.IconPx() > 0 ? m_modelo.IconPx() : cuerpo.height();
        // The side leaves 4 pixels free all round: a body of 48 by 40 without a set icon size
        // gives 32, placed 8 from the left and 4 from the top.
        lado = std::min({lado, cuerpo.width() - 8, cuerpo.height() - 8});
        const QRectF caja(cuerpo.left() + (cuerpo.width() - lado) / 2.0,
                          cuerpo.top() + (cuerpo.height() - lado) / 2.0, lado, lado);
        PintarIconoBase(pintor, BaseIconIndex(item.Key), caja, ColorDe(ColorTitulo(i)));
    } else if (!icono.isNull()) {
        // The pixmap holds device pixels, so it is centred by its logical size; its raw width
        // would push it off centre on a dense screen.
        const QSizeF logico = icono.deviceIndependentSize();
        // An icon larger than the body starts at the top left corner, and the clip below cuts off
        // the rest.
        const int x = std::max(0, (cuerpo.width() - qRound(logico.width())) / 2);
        const int y = std::max(0, (cuerpo.height() - qRound(logico.height())) / 2);
        pintor.save();
        pintor.setClipRect(cuerpo);
        pintor.drawPixmap(cuerpo.topLeft() + QPoint(x, y), icono);
        pintor.restore();
    }
}

// Paints one item from back to front: body, icon, check box, attention dot, caption and badge. The
// order matters, since the check box covers part of the icon and the badge has to stay on top. A
// layout with captions alone skips everything but the caption.
void VozuDiv::PintarItem(QPainter& pintor, int i)
{
    const PosicionItem& p = m_disposicion.Items[i];
    const BarItem& item = m_modelo.Item(i);
    const bool usable = item.Enabled && m_modelo.Enabled();
    const bool conIcono = !m_disposicion.SoloTitulo && m_modelo.ItemHasIcon(i);
    const ColorVB fondo = ColorCuerpo(i);
    const QRect cuerpo = APixeles(p.Cuerpo);
    if (!m_disposicion.SoloTitulo) {
        pintor.fillRect(cuerpo, ColorDe(fondo));
        if (!conIcono) {
            pintor.setPen(ColorDe(ShadeColor(fondo, 28)));
            pintor.setBrush(Qt::NoBrush);
            // drawRect with a pen of one pixel reaches one pixel past the rectangle, so the frame
            // is drawn one smaller to stay inside the body.
            pintor.drawRect(cuerpo.adjusted(0, 0, -1, -1));
        } else {
            DrawItemIcon(pintor, i, cuerpo);
        }
        DrawCheckBox(pintor, i, cuerpo, fondo);
        DrawAttentionDot(pintor, i, cuerpo, fondo);
    }
    if (p.TituloVisible) {
        const QRect titulo = APixeles(p.Titulo);
        // The caption is opaque in the body's colour; over the body it leaves the marks alone.
        if (m_disposicion.SoloTitulo || conIcono)
            pintor.fillRect(titulo, ColorDe(fondo));
        pintor.setFont(FuenteTitulo(i));
        pintor.setPen(ColorDe(ColorTitulo(i)));
        int flags = Qt::AlignHCenter | Qt::AlignVCenter;
        if (p.TituloAjustado)
            flags |= Qt::TextWordWrap;
        pintor.drawText(titulo.adjusted(1, 0, -1, 0), flags, TituloMostrado(i));
    }
    if (p.InsigniaVisible && !m_disposicion.SoloTitulo) {
        const QRect insignia = APixeles(p.Insignia);
        pintor.save();
        pintor.setRenderHint(QPainter::Antialiasing, true);
        pintor.setPen(Qt::NoPen);
        pintor.setBrush(ColorDe(item.Attention ? item.AttentionColor : ColorRGB(0, 120, 215)));
        pintor.drawRoundedRect(insignia, 3, 3);
        QFont f = font();
        f.setBold(false);
        f.setPointSizeF(8.25);
        pintor.setFont(f);
        pintor.setPen(ColorDe(usable ? ColorRGB(255, 255, 255) : ColorRGB(120, 120, 120)));
        pintor.drawText(insignia, Qt::AlignCenter, TextoInsignia(item.BadgeCount));
        pintor.restore();
    }
}

void VozuDiv::paintEvent(QPaintEvent*)
{
    QPainter pintor(this);
    pintor.fillRect(rect(), ColorDe(m_modelo.ItemBackColor()));
    if (!m_disposicion.Sobrante.isEmpty())
        pintor.fillRect(APixeles(m_disposicion.Sobrante), ColorDe(m_modelo.SeparatorColor()));
    // Both limits are needed: the model may have gained or lost items since the last layout.
    for (int i = 0; i < m_disposicion.Items.size() && i < m_modelo.ItemCount(); ++i)
        if (m_disposicion.Items[i].Mostrado)
            PintarItem(pintor, i);
    if (hasFocus()) {
        // Where the keys go: a thin frame in the bar's own highlight.
        pintor.setPen(ColorDe(m_modelo.ActiveBarColor()));
        pintor.setBrush(Qt::NoBrush);
        pintor.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void VozuDiv::mousePressEvent(QMouseEvent* event)
{
    // Another button, or a press beside the items, stores -1, so the release that follows
    // activates nothing.
    m_pulsado = event->button() == Qt::LeftButton ? ItemEn(event->position().toPoint()) : -1;
}

void VozuDiv::mouseReleaseEvent(QMouseEvent* event)
{
    // A click is a press and a release on the same item.
    const int i = event->button() == Qt::LeftButton ? ItemEn(event->position().toPoint()) : -1;
    const int pulsado = m_pulsado;
    // The pressed item is forgotten before the activation, so code that runs on the click finds no
    // press still pending.
    m_pulsado = -1;
    if (i >= 0 && i == pulsado)
        m_modelo.ActivateItem(i);
}

void VozuDiv::mouseMoveEvent(QMouseEvent* event)
{
    int i = ItemEn(event->position().toPoint());
    // A hidden or disabled item counts as none, so moving onto it also takes the hover off the
    // previous one.
    if (i >= 0 && (!m_modelo.Item(i).Visible || !m_modelo.Item(i).Enabled))
        i = -1;
    m_modelo.SetHoverIndex(i);
}

void VozuDiv::focusOutEvent(QFocusEvent*)
{
    m_modelo.FocoPerdido();
}

// Translates the keys the model is given: Esc is 27 and F1 to F12 are 112 to 123, so F5 is 116.
// Other keys give 0.
int VozuDiv::CodigoTecla(int teclaQt)
{
    if (teclaQt == Qt::Key_Escape)
        return 27;
    if (teclaQt >= Qt::Key_F1 && teclaQt <= Qt::Key_F12)
        return 112 + (teclaQt - Qt::Key_F1);
    return 0;
}

void VozuDiv::keyPressEvent(QKeyEvent* event)
{
    int codigo = CodigoTecla(event->key());
    m_modelo.KeyAnalisis(codigo);
    // The base class gets the key whatever the model did with it; it leaves the event unaccepted,
    // so the parent window can react to it too.
    QWidget::keyPressEvent(event);
}

bool VozuDiv::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* ayuda = static_cast<QHelpEvent*>(event);
        const int i = ItemEn(ayuda->pos());
        // A disabled item shows its tip as well, since ItemEn does not look at that state. Qt
        // takes the tip away when the mouse leaves the rectangle passed along, here the item's
        // body.
        if (i >= 0 && !m_modelo.Item(i).ToolTip.isEmpty())
            QToolTip::showText(ayuda->globalPos(), m_modelo.Item(i).ToolTip, this,
                               APixeles(m_disposicion.Items[i].Cuerpo));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace corvina

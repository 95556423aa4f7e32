#include "controls/ui/VozuDiv.h"

#include <QFocusEvent>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace corvina {

namespace {

QColor ColorDe(ColorVB c)
{
    return QColor(CanalRojo(c), CanalVerde(c), CanalAzul(c));
}

} // namespace

VozuDiv::VozuDiv(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Barra de comandos"));
    connect(&m_modelo, &VozuDivModelo::click, this, &VozuDiv::click);
    connect(&m_modelo, &VozuDivModelo::CheckClick, this, &VozuDiv::CheckClick);
    connect(&m_modelo, &VozuDivModelo::disposicionPedida, this, &VozuDiv::Disponer);
    connect(&m_modelo, &VozuDivModelo::itemRepintado, this, [this] { update(); });
}

double VozuDiv::TwipsPorPixel() const
{
    const int ppp = logicalDpiX();
    return ppp > 0 ? 1440.0 / ppp : 15.0;
}

QRect VozuDiv::APixeles(const QRectF& twips) const
{
    const double t = TwipsPorPixel();
    return QRectF(twips.left() / t, twips.top() / t, twips.width() / t, twips.height() / t).toAlignedRect();
}

void VozuDiv::Disponer()
{
    const double t = TwipsPorPixel();
    const QVector<BarItem> items = m_modelo.ItemsEnUso();
    QVector<MedidasItem> medidas(items.size());
    const QFontMetricsF fm(font());
    for (int i = 0; i < items.size(); ++i)
        medidas[i].AnchoTitulo = fm.horizontalAdvance(items[i].Caption) * t;
    m_disposicion =
        DisponerItems(items, medidas, m_modelo.Propiedades(), width() * t, height() * t, fm.height() * t);
    m_modelo.SetAnchoCuerpo(m_disposicion.AnchoCuerpo);
    update();
}

int VozuDiv::ItemEn(const QPoint& punto) const
{
    for (int i = m_disposicion.Items.size() - 1; i >= 0; --i) {
        const PosicionItem& p = m_disposicion.Items[i];
        if (!p.Mostrado || i >= m_modelo.ItemCount())
            continue;
        if (APixeles(p.Cuerpo).contains(punto) || APixeles(p.Barra).contains(punto) ||
            (p.TituloVisible && APixeles(p.Titulo).contains(punto)) ||
            (p.InsigniaVisible && APixeles(p.Insignia).contains(punto)))
            return i;
    }
    return -1;
}

void VozuDiv::paintEvent(QPaintEvent*)
{
    QPainter pintor(this);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.fillRect(rect(), palette().window());
    if (!m_disposicion.Sobrante.isEmpty())
        pintor.fillRect(APixeles(m_disposicion.Sobrante), palette().mid());
    const double t = TwipsPorPixel();
    for (int i = 0; i < m_disposicion.Items.size() && i < m_modelo.ItemCount(); ++i) {
        const PosicionItem& p = m_disposicion.Items[i];
        if (!p.Mostrado)
            continue;
        const BarItem& item = m_modelo.Item(i);
        const bool activo = i == m_modelo.ActiveIndex();
        const bool encima = i == m_modelo.HoverIndex() && item.Enabled;
        const QRect cuerpo = APixeles(p.Cuerpo);
        if (activo)
            pintor.fillRect(cuerpo, palette().highlight());
        else if (encima)
            pintor.fillRect(cuerpo, palette().midlight());
        else
            pintor.fillRect(cuerpo, palette().button());
        if (item.HasFileIcon && !m_disposicion.SoloTitulo) {
            const QString ruta = !item.Enabled && !item.IconDisPath.isEmpty()         ? item.IconDisPath
                                 : (activo || encima) && !item.IconOverPath.isEmpty() ? item.IconOverPath
                                                                                      : item.IconPath;
            const int lado = std::min(cuerpo.width(), cuerpo.height()) * 3 / 4;
            QIcon(ruta).paint(&pintor, QRect(cuerpo.center() - QPoint(lado / 2, lado / 2), QSize(lado, lado)),
                              Qt::AlignCenter, item.Enabled ? QIcon::Normal : QIcon::Disabled);
        }
        if (p.TituloVisible) {
            const QRect titulo = APixeles(p.Titulo);
            const int ancho = std::max(0, titulo.width() - int(p.MargenTitulo / t));
            const QString texto = fontMetrics().elidedText(item.Caption, Qt::ElideRight, ancho);
            pintor.setPen(item.Enabled
                              ? palette().color(activo ? QPalette::HighlightedText : QPalette::ButtonText)
                              : palette().color(QPalette::Disabled, QPalette::Text));
            pintor.drawText(titulo, Qt::AlignCenter | (p.TituloAjustado ? Qt::TextWordWrap : 0), texto);
        }
        if (activo)
            pintor.fillRect(APixeles(p.Barra), palette().highlight());
        if (p.InsigniaVisible) {
            const QRect insignia = APixeles(p.Insignia);
            pintor.setBrush(ColorDe(ColorRGB(220, 64, 64)));
            pintor.setPen(Qt::NoPen);
            pintor.drawRoundedRect(insignia, insignia.height() / 2.0, insignia.height() / 2.0);
            pintor.setPen(Qt::white);
            pintor.drawText(insignia, Qt::AlignCenter, TextoInsignia(item.BadgeCount));
        } else if (item.Attention) {
            pintor.setBrush(ColorDe(item.AttentionColor));
            pintor.setPen(Qt::NoPen);
            pintor.drawEllipse(APixeles(p.Insignia));
        }
        if (m_modelo.ItemCheckableByIndex(i)) {
            const QRect caja(cuerpo.topLeft() + QPoint(3, 3), QSize(10, 10));
            pintor.setPen(palette().color(QPalette::ButtonText));
            pintor.setBrush(Qt::NoBrush);
            pintor.drawRect(caja);
            if (m_modelo.ItemCheckedByIndex(i))
                pintor.fillRect(caja.adjusted(2, 2, -1, -1), palette().buttonText());
        }
    }
}

void VozuDiv::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_modelo.ActivateItem(ItemEn(event->position().toPoint()));
}

void VozuDiv::mouseMoveEvent(QMouseEvent* event)
{
    m_modelo.SetHoverIndex(ItemEn(event->position().toPoint()));
}

void VozuDiv::leaveEvent(QEvent*)
{
    m_modelo.SetHoverIndex(-1);
}

void VozuDiv::focusOutEvent(QFocusEvent*)
{
    m_modelo.FocoPerdido();
}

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
    QWidget::keyPressEvent(event);
}

bool VozuDiv::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* ayuda = static_cast<QHelpEvent*>(event);
        const int i = ItemEn(ayuda->pos());
        if (i >= 0)
            QToolTip::showText(ayuda->globalPos(), m_modelo.Item(i).ToolTip, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace corvina

#pragma once
// The command bar as a painted widget over its model: one paint of every placed item, a click
// anywhere on an item's parts activates it, and the host's keys reach the model's key table.

#include "controls/VozuDivModelo.h"

#include <QWidget>

namespace corvina {

class VozuDiv : public QWidget {
    Q_OBJECT
public:
    explicit VozuDiv(QWidget* parent = nullptr);

    VozuDivModelo& modelo() { return m_modelo; }
    const Disposicion& disposicion() const { return m_disposicion; }

    // Arranges the items again for the current size (resizing alone does not).
    void ActualizarBotones() { m_modelo.LayoutItems(); }
    // The key code a host forwards from its key-down handler (27 Esc, 112 + n for Fn+1).
    static int CodigoTecla(int teclaQt);

    // Slot of the item whose parts cover a point in pixels, or -1.
    int ItemEn(const QPoint& punto) const;
    // Rectangle of a twips rectangle on this widget.
    QRect APixeles(const QRectF& twips) const;

signals:
    void click(const QString& BTag);
    void CheckClick(const QString& BTag, bool Checked);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Disponer();
    double TwipsPorPixel() const;

    VozuDivModelo m_modelo;
    Disposicion m_disposicion;
};

} // namespace corvina

#pragma once
// The command bar as a painted widget over its model: every placed item is painted in the
// colours of the bar's style, a click on an item's parts activates it, the mouse tracks the
// hover item, and the host's keys reach the model's key table. Icons come from the PNG files of
// the icon folder, or else from the style's standard icons for the keys that have a base icon;
// both are drawn at the screen's device pixel ratio.

#include "controls/VozuDivModelo.h"

#include <QHash>
#include <QPixmap>
#include <QWidget>

namespace corvina {

class VozuDiv : public QWidget {
    Q_OBJECT
    // What the form theme assigns to a command bar.
    Q_PROPERTY(int Theme READ Theme WRITE SetTheme)
public:
    explicit VozuDiv(QWidget* parent = nullptr);

    VozuDivModelo& modelo() { return m_modelo; }
    const VozuDivModelo& modelo() const { return m_modelo; }
    const Disposicion& disposicion() const { return m_disposicion; }

    // Applies the caption font of the INI file, reloads the icons and arranges the items again
    // for the current size (resizing alone does not).
    void ActualizarBotones();
    Q_INVOKABLE void ApplyColorStyle(int nStyle) { m_modelo.ApplyColorStyle(nStyle); }
    int Theme() const { return m_modelo.Estilo(); }
    void SetTheme(int valor) { m_modelo.SetTheme(valor); }

    // The key code a host forwards from its key-down handler (27 Esc, 112 + n for Fn+1).
    static int CodigoTecla(int teclaQt);

    // Slot of the item whose parts cover a point in pixels, or -1.
    int ItemEn(const QPoint& punto) const;
    // Rectangle of a twips rectangle on this widget.
    QRect APixeles(const QRectF& twips) const;
    // Centre of an item's body in pixels (for hosts and tests that click an item by key);
    // a null point when the item is not placed.
    QPoint CentroItem(const QString& clave) const;
    // The body colour and caption colour an item is painted with now.
    ColorVB ColorCuerpo(int slot) const;
    ColorVB ColorTitulo(int slot) const;
    // The caption as painted (fitted to its width).
    QString TituloMostrado(int slot) const;
    // The icon of an item that shows one, in its body's rectangle (pixels): the item's picture
    // file centred and clipped, or the base icon of its key.
    void DrawItemIcon(QPainter& pintor, int slot, const QRect& cuerpo);

signals:
    void click(const QString& BTag);
    void CheckClick(const QString& BTag, bool Checked);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Disponer();
    double TwipsPorPixel() const;
    QFont FuenteTitulo(int slot) const;
    QPixmap PixmapIcono(int slot, const QSize& caja) const;
    void PintarItem(QPainter& pintor, int slot);
    void DrawCheckBox(QPainter& pintor, int slot, const QRect& caja, ColorVB fondo);
    void DrawAttentionDot(QPainter& pintor, int slot, const QRect& caja, ColorVB fondo);

    VozuDivModelo m_modelo;
    Disposicion m_disposicion;
    QString m_fuenteTitulos;
    double m_tamanoTitulos = 0;
    int m_pulsado = -1;
    // Decoded PNG files and their resampled copies: a repaint never decodes again.
    mutable QHash<QString, QImage> m_imagenes;
    mutable QHash<QString, QPixmap> m_escaladas;
};

} // namespace corvina

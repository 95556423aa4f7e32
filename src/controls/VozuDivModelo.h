#pragma once
// The command bar without widgets: the item tables, the operations a host calls by key, the two
// events, the keyboard table, and the arrangement of the items as arithmetic on the properties
// and the control's size. The painted widget (ui/VozuDiv.h) draws what this model says.
//
// Sizes and positions are in twips (15 twips are one pixel at 96 dots per inch).

#include "common/TemaColores.h"
#include "controls/VozuDivBar.h"

#include <QHash>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVector>
#include <cstdint>

namespace corvina {

struct BarItem {
    QString Key;
    QString Caption;
    QString ToolTip;
    QString IconPath;
    QString IconOverPath;
    QString IconDisPath;
    bool Visible = false;
    bool Enabled = true;
    std::int32_t BadgeCount = 0;
    bool Attention = false;
    ColorVB AttentionColor = ColorRGB(220, 64, 64);
    bool Checkable = false;
    bool Checked = false;
    bool HasFileIcon = false;
};

// What the arrangement reads: the layout properties and the control's inner size.
struct PropiedadesDisposicion {
    double ItemHeight = 520;
    double ItemGap = 0;
    double TopOffset = 10;
    double HorizontalStartPad = 120;
    double HorizontalGap = 120;
    double GroupGap = 0;
    QString GroupBreakAfterTag;
    bool ShowCaptions = true;
    bool SoloTitulo = false;
    bool Horizontal = false;
    bool AutoOrientacion = true;
    // Width of the first item body; the body is 840 wide as created.
    double AnchoCuerpo = 840;
    // Height of the first item body, used when ItemHeight is not positive.
    double AltoCuerpo = 480;
};

// What the arrangement needs of one item besides its record: measured text sizes that only a
// widget can give. A negative width means the measurement failed.
struct MedidasItem {
    double AnchoTitulo = -1; // the unfitted caption in the body's font
};

struct PosicionItem {
    bool Mostrado = false; // the item is placed; otherwise all its parts are hidden
    QRectF Cuerpo;
    QRectF Barra;
    QRectF Titulo;
    QRectF Insignia;
    QRectF Icono;
    bool TituloVisible = false;
    bool TituloAjustado = false; // word wrap on, centred over the body
    bool InsigniaVisible = false;
    bool CuerpoVisible = false;
    double MargenTitulo = 20; // subtracted from the caption's width when it is fitted
};

struct Disposicion {
    bool EnFila = false;
    bool SoloTitulo = false;
    QRectF Sobrante; // painted with the separator colour; empty when nothing is
    QVector<PosicionItem> Items;
    double AnchoCuerpo = 840; // body width the next arrangement starts from
};

// The parts of one item around its body: caption (over the body when the item has no file icon,
// below it otherwise), active bar, badge (the small spot of an attention mark without a count)
// and icon box. The window draws the marks and the icon (DrawItemIcon) in the places given.
PosicionItem PlaceItemParts(const BarItem& item, const QRectF& cuerpo, bool mostrarTitulos, double altoTexto);
// Title-only mode: every visible item a text chip, chips flowing left to right and wrapping into
// rows within the control's width.
Disposicion LayoutTitleOnly(const QVector<BarItem>& items, const QVector<MedidasItem>& medidas,
                            const PropiedadesDisposicion& propiedades, double anchoControl);
// The arrangement of the items in use (LayoutItems). altoTexto is the height of "Ag" in the body's font.
Disposicion DisponerItems(const QVector<BarItem>& items, const QVector<MedidasItem>& medidas,
                          const PropiedadesDisposicion& propiedades, double anchoControl, double altoControl,
                          double altoTexto);

// Number of the badge as shown: nothing for 0, the number to 99, "99+" above.
QString TextoInsignia(std::int32_t cantidad);

class VozuDivModelo : public QObject {
    Q_OBJECT
public:
    // Slot numbers are 16-bit: the tables stop growing at this highest slot.
    static constexpr int kCapacidadMaxima = 19455;

    explicit VozuDivModelo(QObject* parent = nullptr);

    // Public item operations, by key.
    void ClearItems();
    bool AddItem(const QString& BTag, const QString& BCaption, const QString& BToolTip = {},
                 bool bCheckable = false);
    bool SetItemIcon(const QString& BTag, const QString& zFile);
    void SetItemBadge(const QString& BTag, std::int32_t nCount);
    void SetItemAttention(const QString& BTag, bool bAttention, std::int32_t nColor = -1);
    bool ItemAttention(const QString& BTag) const;
    void SetItemAviso(const QString& BTag, bool bAviso, std::int32_t nColor = -1);
    bool ItemAviso(const QString& BTag) const;
    void SetItemVisible(const QString& BTag, bool bVisible);
    bool ItemVisible(const QString& BTag) const;
    void SetItemEnabled(const QString& BTag, bool bEnabled);
    bool ItemEnabled(const QString& BTag) const;
    void SetActive(const QString& BTag);
    void KeyAnalisis(int& KeyCode);
    void SetItemCheckable(const QString& BTag, bool bCheckable);
    bool ItemCheckable(const QString& BTag) const;
    void SetItemChecked(const QString& BTag, bool bChecked);
    bool ItemChecked(const QString& BTag) const;

    // Built-in item sets: each replaces whatever the bar holds.
    void LoadDefaultItems();
    void LoadDefaultItemsReportes();
    void LoadVSCodeSample();
    void EnsureDefaultItems();

    // Per-button properties by button name ("Nuevo", "Consulta", "consultar", "ProcesarIA"...,
    // compared without case); the first use on an empty bar loads the default set. An unknown
    // name reads False and changes nothing.
    bool ButtonEnabled(const QString& boton);
    void SetButtonEnabled(const QString& boton, bool valor);
    bool ButtonVisible(const QString& boton);
    void SetButtonVisible(const QString& boton, bool valor);

    // Control-wide check values written as properties.
    void SetImpresoraCheckable(bool valor);
    void SetImpresoraChecked(bool valor);
    void SetCompartirCheckable(bool valor);
    void SetCompartirChecked(bool valor);

    // Layout properties: each assignment applies its limit, lays out and reports its name.
    const PropiedadesDisposicion& Propiedades() const { return m_propiedades; }
    void SetItemHeight(double zValue);
    void SetItemGap(double zValue);
    void SetTopOffset(double zValue);
    void SetHorizontalStartPad(double zValue);
    void SetHorizontalGap(double zValue);
    void SetGroupGap(double zValue);
    void SetGroupBreakAfterTag(const QString& zValue);
    void SetShowCaptions(bool zValue);
    void SetSoloTitulo(bool zValue);
    void SetHorizontal(bool zValue);
    void SetAutoOrientacion(bool zValue);
    // Width the item bodies keep after a title-only arrangement.
    void SetAnchoCuerpo(double ancho) { m_propiedades.AnchoCuerpo = ancho; }

    // Operations the widget calls.
    void ActivateItem(int slot);
    void SetHoverIndex(int slot);
    void FocoPerdido();
    void BeginUpdate();
    void EndUpdate();
    void LayoutItems();

    int FindItem(const QString& clave) const;
    bool IsItemAvailable(const QString& clave) const;
    bool ItemCheckableByIndex(int slot) const;
    bool ItemCheckedByIndex(int slot) const;
    void SetItemCheckedByIndex(int slot, bool valor);
    int CountVisibleItems() const;

    int ItemCount() const { return m_cantidad; }
    int ItemCapacity() const { return m_capacidad; }
    int ActiveIndex() const { return m_activo; }
    int HoverIndex() const { return m_hover; }
    const BarItem& Item(int slot) const { return m_items.at(slot); }
    // The items in use, in their order.
    QVector<BarItem> ItemsEnUso() const { return m_items.mid(0, m_cantidad); }

    // The control's own Enabled: off, the mouse activates nothing.
    bool Enabled() const { return m_habilitado; }
    void setEnabled(bool valor);

    // Check state of the two items that keep it control-wide.
    bool ImpresoraCheckable = true;
    bool ImpresoraChecked = false;
    bool CompartirCheckable = false;
    bool CompartirChecked = false;

    // Preferred folder of the menu icons, taken as it stands (no notification, no reload).
    void setCarpetaIconos(const QString& carpeta) { m_imageFolder = AgregarBarraFinal(carpeta); }

    // Colour styles.
    void ApplyColorStyle(int nStyle);
    void AplicarEstiloVSCode(bool MostrarTitulos, int TamIconoPx);
    int Estilo() const { return m_estilo; }
    ColorVB NormalBackColor() const { return m_normalBack; }
    ColorVB ActiveBackColor() const { return m_activeBack; }
    ColorVB ActiveBarColor() const { return m_activeBar; }
    bool EstiloVSCode() const { return m_estiloVSCode; }
    ColorVB ItemBackColor() const;
    ColorVB ItemHighlightColor() const;
    ColorVB SeparatorColor() const;
    int StyleFromIni() const;

    // Screen factor of the conversions between pixels and twips (15 at 96 dots per inch).
    void setTwipsPorPixel(double factor) { m_twipsPorPixel = factor; }
    double PixelsToTwips(int pixeles) const { return pixeles * m_twipsPorPixel; }
    int TwipsToPixels(double twips) const;

    // Style and icon properties, and the aliases of the layout ones: each reports its name.
    void SetButtonGap(double zValue);
    void SetSeparacionBotones(double zValue);
    void SetTopBotones(double zValue);
    void SetMostrarTitulo(bool zValue);
    void SetConTitulo(const QVariant& zValue);
    void SetModoHorizontal(bool zValue);
    void SetGroupBreakTag(const QString& zValue);
    void SetIconSize(double zValue);
    void SetIconPx(int zValue);
    void SetTamanoIcono(int zValue);
    void SetImageFolder(const QString& zValue);
    void SetDebugMode(bool zValue);
    void SetContextUserName(const QString& zValue);
    void SetContextDbName(const QString& zValue);
    void SetEstiloVSCode(bool zValue);
    void SetEstilo(int zValue);
    void SetTheme(int zValue);
    void SetNormalBackColor(ColorVB zValue);
    void SetActiveBackColor(ColorVB zValue);
    void SetActiveBarColor(ColorVB zValue);
    double IconSize() const { return m_iconSize; }
    int IconPx() const { return m_iconPx; }
    QString ImageFolder() const { return m_imageFolder; }
    bool DebugMode() const { return m_debugMode; }
    QString ContextUserName() const { return m_contextUser; }
    QString ContextDbName() const { return m_contextDb; }

    // A new bar, and the saved properties of the host form.
    void InitProperties();
    void ReadProperties(const PropiedadesGuardadas& almacen);
    void WriteProperties(PropiedadesGuardadas& almacen) const;

    // Icons: the folder they come from, the file shown in the item's state, and whether the
    // item shows an icon at all (its file, or the base icon of its key).
    QString ResolveImageFolder() const;
    void RefreshIcons();
    void LoadIconsFromFolder(const QString& zFolder);
    QString CurrentIconPath(int slot) const;
    bool ItemHasIcon(int slot) const;

signals:
    void click(const QString& BTag);
    void CheckClick(const QString& BTag, bool Checked);
    // The items must be arranged again (not emitted while updates are suspended).
    void disposicionPedida();
    // One item must be painted again.
    void itemRepintado(int slot);
    // A property the host form saves changed, under its name ("NuevoEnabled").
    void propiedadCambiada(const QString& nombre);

private:
    bool EnsureItemCapacity(int n);
    void ReadButtonStates(const PropiedadesGuardadas& almacen);
    void WriteButtonStates(PropiedadesGuardadas& almacen) const;
    bool FileExistsCached(const QString& ruta) const;
    QString PngPath(const QString& carpeta, const QString& clave, const char* estado) const;
    void ResetItem(int slot);
    void ReloadItemIcon(int slot);
    void RefreshItem(int slot);
    void CambiarPropiedad(const char* nombre);
    void AddBuiltInItem(const char* clave, const char* titulo, const char* ayuda, bool visible);

    QVector<BarItem> m_items;
    QHash<QString, int> m_indice; // trimmed upper-cased key -> slot
    int m_cantidad = 0;
    int m_capacidad = 0;
    int m_activo = -1;
    int m_hover = -1;
    int m_suspension = 0;
    bool m_pendiente = false;
    bool m_habilitado = true;
    QString m_imageFolder;
    mutable QHash<QString, bool> m_existe; // path in lower case -> the file exists
    int m_estilo = 2;
    ColorVB m_normalBack = ColorRGB(42, 42, 42);
    ColorVB m_activeBack = ColorRGB(59, 59, 59);
    ColorVB m_activeBar = ColorRGB(204, 204, 204);
    bool m_estiloVSCode = false;
    QString m_contextUser;
    QString m_contextDb;
    double m_iconSize = 630;
    int m_iconPx = 42;
    bool m_debugMode = false;
    double m_twipsPorPixel = 15;
    PropiedadesDisposicion m_propiedades;
};

} // namespace corvina

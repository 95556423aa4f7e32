/*
 * Keeps the state of a command bar and works out where its items go, leaving the drawing to
 * whoever listens to its signals. Items sit in numbered slots, found through an index of trimmed
 * upper-case keys; slot order is also display order. A setter changes its slot or property first
 * and then asks for a new layout (LayoutItems) or for the repaint of one slot (RefreshItem).
 * BeginUpdate and EndUpdate nest and merge layout requests into one. DisponerItems and its helpers
 * turn items, text measures and properties into rectangles without touching the model. The rest
 * loads and stores the properties of the host form and finds the PNG files of each key.
 */
#include "controls/VozuDivModelo.h"

#include "platform/system/AppInfo.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace corvina {

namespace {

// Capacity is the highest usable slot number, not a count: 18 gives slots 0..18, which is just
// enough for the 19 entries of kItemsPorDefecto without growing.
constexpr int kCapacidadInicial = 18;

QString ClaveNormal(const QString& clave)
{
    return clave.trimmed().toUpper();
}

// Keys the host forwards, and the item each one activates.
struct TeclaItem {
    int codigo;
    const char* clave;
};
// Code 27 has a second choice that the table does not show: KeyAnalisis falls back to CERRAR when
// CANCELAR is not available.
constexpr TeclaItem kTeclas[] = {
    {27, "CANCELAR"},   {113, "GRABAR"},   {114, "NUEVO"},  {115, "REPORTE"},
    {116, "CONSULTAR"}, {117, "PLANILLA"}, {121, "BORRAR"},
};

struct ItemFijo {
    const char* clave;
    const char* titulo;
    const char* ayuda;
};

// The order here is the slot order and so the order on the bar. Keys must be upper case and
// unique, because AddBuiltInItem appends without looking for an existing item. Items outside the
// list in IsDefaultVisibleKey are loaded hidden.
constexpr ItemFijo kItemsPorDefecto[] = {
    {"NUEVO", "Nuevo", "Crear nuevo"},
    {"BORRAR", "Borrar", "Borrar actual"},
    {"REPORTE", "Reporte", "Abrir reportes / impresiones"},
    {"CONSULTAR", "Consultar", "Consultar"},
    {"PLANILLA", "Planilla", "Abrir planilla"},
    {"CANCELAR", "Cancelar", "Cancelar edicion en curso"},
    {"GRABAR", "Grabar", "Grabar cambios"},
    {"CERRAR", "Cerrar", "Cerrar formulario"},
    {"CLIENTE", "Cliente", "Seleccionar cliente"},
    {"PEDIDO", "Pedido", "Facturar desde pedido"},
    {"REMITO", "Remito", "Facturar desde remito"},
    {"CAJERO", "Caja", "Opciones de caja"},
    {"UNIDADNEGOCIO", "Unidad de Negocio", "Unidad de negocio"},
    {"IMPORTAR", "Importar", "Importar datos"},
    {"PROCESARIA", "Procesar con I.A.", "Procesar con inteligencia artificial"},
    {"PANTALLA", "Pantalla", "Enviar a pantalla"},
    {"IMPRESORA", "Impresora", "Imprimir"},
    {"COMPARTIR", "Compartir", "Compartir"},
    {"AJUSTES", "Ajustes", "Ajustes"},
};

constexpr ItemFijo kItemsReportes[] = {
    {"PANTALLA", "Pantalla", "Enviar a pantalla"}, {"IMPRESORA", "Impresora", "Imprimir"},
    {"CONSULTAR", "Consultar", "Consultar"},       {"COMPARTIR", "Compartir", "Compartir"},
    {"CERRAR", "Cerrar", "Cerrar formulario"},
};

constexpr ItemFijo kItemsMuestra[] = {
    {"FILES", "Files", "Explorador"},       {"SEARCH", "Search", "Busqueda"},
    {"GIT", "Source", "Control de codigo"}, {"RUN", "Run", "Run y debug"},
    {"EXT", "Ext", "Extensiones"},          {"AI", "AI", "Asistente"},
};

bool IsDefaultVisibleKey(const QString& clave)
{
    static const QStringList visibles{"NUEVO",    "BORRAR", "REPORTE", "CONSULTAR",
                                      "CANCELAR", "GRABAR", "CERRAR"};
    return visibles.contains(ClaveNormal(clave));
}

// Button names of the per-button properties and the item each one acts on.
struct Boton {
    const char* nombre;
    const char* clave;
};
// Names are compared ignoring case, and several may lead to one key: "Consulta" and "consultar"
// both act on CONSULTAR. CAJA, CAMBIAR, CHANGE and CAUS are not among the default items, so until
// the host adds such an item its button reads as disabled and hidden.
constexpr Boton kBotones[] = {
    {"Nuevo", "NUEVO"},
    {"Borrar", "BORRAR"},
    {"Reporte", "REPORTE"},
    {"Consulta", "CONSULTAR"},
    {"consultar", "CONSULTAR"},
    {"Planilla", "PLANILLA"},
    {"Cancelar", "CANCELAR"},
    {"Grabar", "GRABAR"},
    {"Cerrar", "CERRAR"},
    {"Cliente", "CLIENTE"},
    {"Pedido", "PEDIDO"},
    {"Remito", "REMITO"},
    {"Cajero", "CAJERO"},
    {"Caja", "CAJA"},
    {"UnidadNegocio", "UNIDADNEGOCIO"},
    {"Importar", "IMPORTAR"},
    {"ProcesarIA", "PROCESARIA"},
    {"Pantalla", "PANTALLA"},
    {"Impresora", "IMPRESORA"},
    {"Compartir", "COMPARTIR"},
    {"Ajustes", "AJUSTES"},
    {"Cambiar", "CAMBIAR"},
    {"Change", "CHANGE"},
    {"Caus", "CAUS"},
};

const Boton* BuscarBoton(const QString& nombre)
{
    for (const Boton& b : kBotones)
        if (nombre.compare(QLatin1String(b.nombre), Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

bool CarpetaExiste(const QString& carpeta)
{
    return !carpeta.trimmed().isEmpty() && QFileInfo(carpeta).isDir();
}

// Per-button names whose states the host form saves, in the order they are saved.
constexpr Boton kBotonesGuardados[] = {
    {"Nuevo", "NUEVO"},         {"Borrar", "BORRAR"},
    {"Reporte", "REPORTE"},     {"Consultar", "CONSULTAR"},
    {"Planilla", "PLANILLA"},   {"Cancelar", "CANCELAR"},
    {"Grabar", "GRABAR"},       {"Cerrar", "CERRAR"},
    {"Cliente", "CLIENTE"},     {"Pedido", "PEDIDO"},
    {"Remito", "REMITO"},       {"Cajero", "CAJERO"},
    {"Caja", "CAJA"},           {"UnidadNegocio", "UNIDADNEGOCIO"},
    {"Importar", "IMPORTAR"},   {"ProcesarIA", "PROCESARIA"},
    {"Pantalla", "PANTALLA"},   {"Impresora", "IMPRESORA"},
    {"Compartir", "COMPARTIR"}, {"Ajustes", "AJUSTES"},
    {"Cambiar", "CAMBIAR"},     {"Change", "CHANGE"},
    {"Caus", "CAUS"},
};

} // namespace

// Splits the room of one item into body, title, side bar and badge. Without a file icon the title
// takes the whole body and shows even when captions are off, since it would otherwise leave the
// item blank. With an icon the title is a strip 10 below the body, at least 400 high: a text
// height of 200 gives 400, one of 380 gives 425.
PosicionItem PlaceItemParts(const BarItem& item, const QRectF& cuerpo, bool mostrarTitulos, double altoTexto)
{
    PosicionItem p;
    p.Mostrado = true;
    p.CuerpoVisible = true;
    p.Cuerpo = cuerpo;
    const double L = cuerpo.left(), T = cuerpo.top(), W = cuerpo.width(), H = cuerpo.height();
    const double altoTitulo = std::max(altoTexto + 45, 400.0);
    if (!item.HasFileIcon) {
        p.Titulo = cuerpo;
        p.TituloAjustado = true;
        p.TituloVisible = true;
    } else {
        p.Titulo = QRectF(L, T + H + 10, W, altoTitulo);
        p.TituloVisible = mostrarTitulos;
    }
    // The side bar is 60 wide and stands 20 clear of the body, so a body at 120 has it at 40..100.
    // It runs down to the end of the title: with a body 480 high and a title of 400 it measures
    // 480 + 10 + 400 = 890.
    p.Barra = QRectF(L - 60 - 20, T, 60, p.Titulo.top() + p.Titulo.height() - T);
    // Attention without a count gets a square of 180 whose right edge is 30 inside the body; a
    // count gets a wider box, 75 inside. For a body from 120 to 660 they span 450..630 and
    // 345..585.
    if (item.Attention && item.BadgeCount <= 0)
        p.Insignia = QRectF(L + W - 210, T + 60, 180, 180);
    else
        p.Insignia = QRectF(L + W - 240 - 75, T + 75, 240, 225);
    // Follows the count alone: an item with just Attention has its rectangle set while this flag
    // stays false.
    p.InsigniaVisible = item.BadgeCount > 0;
    p.Icono = cuerpo;
    return p;
}

// Lays the items out as chips that flow from left to right and wrap. `medidas` runs parallel to
// `items`; a missing or negative measure means the width is not known and gives 780. Hidden items
// leave their entry in its default state, so the indexes of both lists keep matching.
Disposicion LayoutTitleOnly(const QVector<BarItem>& items, const QVector<MedidasItem>& medidas,
                            const PropiedadesDisposicion& pr, double anchoControl)
{
    Disposicion d;
    d.SoloTitulo = true;
    d.AnchoCuerpo = pr.AnchoCuerpo;
    d.Items.resize(items.size());
    // The gap between chips never drops under 15, even with a negative ItemGap: 0 gives 90, and
    // -300 gives 15 instead of an overlap.
    const double separacion = std::max(pr.ItemGap + 90, 15.0);
    double altoChip = pr.ItemHeight / 2;
    if (altoChip <= 0)
        altoChip = 300;
    // Half the item height, kept in 255..420: an ItemHeight of 600 gives 300, 480 gives 255 and
    // 1000 gives 420.
    altoChip = std::clamp(altoChip, 255.0, 420.0);
    // The floor of 690 leaves at least 600 for a chip when the control is very narrow or has no
    // width yet.
    const double derecha = std::max(anchoControl - 90, 690.0);
    double x = 90, y = 45;
    for (int i = 0; i < items.size(); ++i) {
        if (!items[i].Visible)
            continue;
        const double medido = i < medidas.size() ? medidas[i].AnchoTitulo : -1;
        double w = medido < 0 ? 780 : std::max(medido + 420, 780.0);
        // A chip is cut to the full row. This also guarantees that a chip placed at the start of a
        // row fits there.
        if (derecha - 90 < w)
            w = derecha - 90;
        // The first chip of a row does not wrap, which would only add an empty row. Example with a
        // control 2000 wide, chips of 780 and 300 high and a gap of 90: the limit is 1910, chips
        // start at 90 and 960, and the third would reach 2610, so it goes to x = 90, y = 45 + 300
        // + 30 = 375.
        if (x > 90 && x + w > derecha) {
            x = 90;
            y += altoChip + 30;
        }
        PosicionItem& p = d.Items[i];
        p.Mostrado = true;
        p.Cuerpo = QRectF(x, y, w, altoChip);
        p.Titulo = p.Cuerpo;
        p.TituloVisible = true;
        p.MargenTitulo = 30;
        if (i == 0)
            d.AnchoCuerpo = w;
        x += w + separacion;
    }
    return d;
}

// Zero or less gives no text, 99 stays "99", and from 100 on the text is "99+" so that it keeps to
// three characters.
QString TextoInsignia(std::int32_t cantidad)
{
    if (cantidad <= 0)
        return {};
    return cantidad > 99 ? QStringLiteral("99+") : QString::number(cantidad);
}

// Chooses between the chip layout and a row or column of bodies. The result has one entry per
// item, at the same index, and hidden items take no room.
Disposicion DisponerItems(const QVector<BarItem>& items, const QVector<MedidasItem>& medidas,
                          const PropiedadesDisposicion& pr, double anchoControl, double altoControl,
                          double altoTexto)
{
    if (pr.SoloTitulo)
        return LayoutTitleOnly(items, medidas, pr, anchoControl);

    Disposicion d;
    d.Items.resize(items.size());
    const double W = pr.AnchoCuerpo > 0 ? pr.AnchoCuerpo : 540;
    d.AnchoCuerpo = pr.AnchoCuerpo;
    // The item height wins over the body height, and 480 is the last resort, so H is positive
    // whatever the properties hold.
    const double H = pr.ItemHeight > 0 ? pr.ItemHeight : (pr.AltoCuerpo > 0 ? pr.AltoCuerpo : 480);
    const double topeFila = pr.TopOffset - 60;
    // With automatic orientation the shape of the control decides and Horizontal is ignored; a
    // square control counts as a row.
    d.EnFila = pr.AutoOrientacion ? anchoControl >= altoControl : pr.Horizontal;

    // The bar itself uses 975 of height as a row and 1020 of width as a column; what the control
    // has beyond that is reported as left over. A control that fits leaves the rectangle empty.
    if (d.EnFila && altoControl > 975)
        d.Sobrante = QRectF(0, 975, anchoControl, altoControl - 975);
    else if (!d.EnFila && anchoControl > 1020)
        d.Sobrante = QRectF(1020, 0, anchoControl - 1020, altoControl);

    double x = pr.HorizontalStartPad;
    double y = pr.TopOffset + 80;
    double paso = H + pr.ItemGap;
    // In a column each title lies under its body, so the step must also cover 400 for the title
    // plus some slack. A row needs no such room, because its titles grow downwards and not along
    // the row.
    if (!d.EnFila && pr.ShowCaptions) {
        const int n = static_cast<int>(
            std::count_if(items.begin(), items.end(), [](const BarItem& it) { return it.Visible; }));
        double holgura = 20;
        // Slack goes between items, so with a single one there is nothing to share and the
        // division by n - 1 would be by zero.
        if (n > 1) {
            // What is left per gap once bodies and titles are placed, then limited to 0..20. With
            // height 5200, TopOffset 10, H 600 and five items: 5200 - 60 - 90 - 3000 - 2000 = 50,
            // over 4 gaps 12.5, so the step is 1012.5 plus ItemGap. With height 5000 the rest is
            // negative and the slack is 0.
            const double libre = (altoControl - 60 - (pr.TopOffset + 80) - n * H - n * 400) / (n - 1);
            holgura = std::max(std::min(20.0, libre), 0.0);
        }
        paso = H + 400 + holgura + pr.ItemGap;
    }
    const QString corte = ClaveNormal(pr.GroupBreakAfterTag);

    for (int i = 0; i < items.size(); ++i) {
        const BarItem& item = items[i];
        if (!item.Visible)
            continue;
        const QRectF cuerpo = d.EnFila ? QRectF(x, topeFila, W, H) : QRectF(120, y, W, H);
        d.Items[i] = PlaceItemParts(item, cuerpo, pr.ShowCaptions, altoTexto);
        // A row ignores `paso`: with a width of 540, a HorizontalGap of 120 and no ItemGap the
        // next body starts 660 further on.
        double avance = d.EnFila ? W + pr.HorizontalGap + pr.ItemGap : paso;
        // The group gap follows the item with the break key. If that item is hidden the loop has
        // already skipped it, and the bar shows no group gap.
        if (pr.GroupGap > 0 && !corte.isEmpty() && item.Key.toUpper() == corte)
            avance += pr.GroupGap;
        (d.EnFila ? x : y) += avance;
    }
    return d;
}

VozuDivModelo::VozuDivModelo(QObject* parent) : QObject(parent)
{
    EnsureItemCapacity(kCapacidadInicial);
}

void VozuDivModelo::ResetItem(int slot)
{
    m_items[slot] = BarItem{};
}

// Makes slot number `n` usable. Callers pass the current item count, which is the number of the
// next free slot. False means the limit was passed and nothing changed; a negative `n` needs no
// room and succeeds.
bool VozuDivModelo::EnsureItemCapacity(int n)
{
    if (n < 0)
        return true;
    if (n > kCapacidadMaxima)
        return false;
    if (m_capacidad <= 0) {
        m_capacidad = std::max(kCapacidadInicial, n);
        // One more element than the capacity, because slot m_capacidad itself is valid. ClearItems
        // relies on this size when it runs up to and including m_capacidad.
        m_items = QVector<BarItem>(m_capacidad + 1);
        return true;
    }
    if (n > m_capacidad) {
        int nueva = m_capacidad;
        // Doubles plus one until `n` fits, so that adding items one by one seldom moves the list:
        // from 18, asking for slot 19 gives 37, and asking for 40 gives 75.
        while (nueva < n)
            nueva = nueva * 2 + 1;
        m_capacidad = nueva;
        m_items.resize(m_capacidad + 1); // new slots come in their reset state
    }
    return true;
}

// Returns -1 for a blank or unknown key. The index holds upper-case trimmed keys, so each
// insertion must use that same form or the item cannot be found.
int VozuDivModelo::FindItem(const QString& clave) const
{
    const QString k = ClaveNormal(clave);
    if (k.isEmpty())
        return -1;
    return m_indice.value(k, -1);
}

bool VozuDivModelo::IsItemAvailable(const QString& clave) const
{
    const int i = FindItem(clave);
    return i >= 0 && m_items[i].Visible && m_items[i].Enabled;
}

void VozuDivModelo::BeginUpdate()
{
    ++m_suspension;
}

// Only the outermost call sends the layout request, and only if one was made meanwhile. An extra
// call without its BeginUpdate leaves the counter at zero instead of making it negative.
void VozuDivModelo::EndUpdate()
{
    if (m_suspension > 0)
        --m_suspension;
    if (m_suspension == 0 && m_pendiente) {
        // Cleared before the request goes out, so that a request made by a listener inside its own
        // update block is not lost.
        m_pendiente = false;
        LayoutItems();
    }
}

// Computes nothing here: it asks the listener for a new layout, or just notes the wish while an
// update block is open. Many calls inside a block thus end as one signal.
void VozuDivModelo::LayoutItems()
{
    if (m_suspension > 0) {
        m_pendiente = true;
        return;
    }
    emit disposicionPedida();
}

// Accepts -1 and other slots outside the bar and ignores them, so callers can pass an old active
// or hover slot unchecked. Unlike a layout request, this signal is not held back by BeginUpdate.
void VozuDivModelo::RefreshItem(int slot)
{
    if (slot >= 0 && slot < m_cantidad && m_items[slot].Visible)
        emit itemRepintado(slot);
}

// Looks up the three files of the slot's key in the current folder. It requests neither layout nor
// repaint, although HasFileIcon changes where the title goes, so the caller must follow with
// LayoutItems. The slot must be valid.
void VozuDivModelo::ReloadItemIcon(int slot)
{
    BarItem& item = m_items[slot];
    const QString carpeta = ResolveImageFolder();
    const QString clave = item.Key.toUpper();
    item.IconPath = PngPath(carpeta, clave, nullptr);
    item.IconOverPath = PngPath(carpeta, clave, "over");
    item.IconDisPath = PngPath(carpeta, clave, "dis");
    item.HasFileIcon = !item.IconPath.isEmpty();
}

// Resets every slot, spares included, and drops the active and hover marks, which would otherwise
// point at items that are gone. The check state of IMPRESORA and COMPARTIR lives outside the slots
// and survives.
void VozuDivModelo::ClearItems()
{
    for (int i = 0; i <= m_capacidad; ++i)
        ResetItem(i);
    m_indice.clear();
    m_cantidad = 0;
    m_activo = -1;
    m_hover = -1;
    LayoutItems();
}

// Adds an item at the end, or updates the one that already has this key. An update replaces
// caption, tooltip and check setting and shows the item again, but keeps its place, its enabled
// state, its badge and its attention mark. False means a blank key or a full bar.
bool VozuDivModelo::AddItem(const QString& BTag, const QString& BCaption, const QString& BToolTip,
                            bool bCheckable)
{
    const QString clave = BTag.trimmed();
    if (clave.isEmpty())
        return false;
    int slot = FindItem(clave);
    const bool nuevo = slot < 0;
    if (nuevo) {
        // A bar past the 16-bit slot limit refuses the item and keeps what it holds.
        if (!EnsureItemCapacity(m_cantidad))
            return false;
        slot = m_cantidad++;
        m_indice.insert(clave.toUpper(), slot);
    }
    BarItem& item = m_items[slot];
    item.Key = clave;
    item.Caption = BCaption;
    item.ToolTip = BToolTip.trimmed().isEmpty() ? BCaption : BToolTip;
    item.Visible = true;
    if (nuevo)
        item.Enabled = true;
    ReloadItemIcon(slot);
    LayoutItems();
    // Works by key, so it has to come after the key is in the index. Passing false also unchecks
    // an item that was already there.
    SetItemCheckable(clave, bCheckable);
    return true;
}

bool VozuDivModelo::SetItemIcon(const QString&, const QString&)
{
    return false;
}

// Negative counts are stored as 0, which hides the badge.
void VozuDivModelo::SetItemBadge(const QString& BTag, std::int32_t nCount)
{
    const int i = FindItem(BTag);
    if (i < 0)
        return;
    m_items[i].BadgeCount = std::max(nCount, 0);
    RefreshItem(i);
}

// A colour of -1 keeps the one the item already has, so the mark can be switched on and off
// without repeating it.
void VozuDivModelo::SetItemAttention(const QString& BTag, bool bAttention, std::int32_t nColor)
{
    const int i = FindItem(BTag);
    if (i < 0)
        return;
    m_items[i].Attention = bAttention;
    if (nColor != -1)
        m_items[i].AttentionColor = nColor;
    RefreshItem(i);
}

bool VozuDivModelo::ItemAttention(const QString& BTag) const
{
    const int i = FindItem(BTag);
    return i >= 0 && m_items[i].Attention;
}

void VozuDivModelo::SetItemAviso(const QString& BTag, bool bAviso, std::int32_t nColor)
{
    SetItemAttention(BTag, bAviso, nColor);
}

bool VozuDivModelo::ItemAviso(const QString& BTag) const
{
    return ItemAttention(BTag);
}

// Returns early when nothing changes, which spares a layout. An item being shown looks its icons
// up again, since the image folder may have changed; one being hidden gives up the active mark.
void VozuDivModelo::SetItemVisible(const QString& BTag, bool bVisible)
{
    const int i = FindItem(BTag);
    if (i < 0 || m_items[i].Visible == bVisible)
        return;
    m_items[i].Visible = bVisible;
    if (bVisible)
        ReloadItemIcon(i);
    else if (m_activo == i)
        m_activo = -1;
    LayoutItems();
}

bool VozuDivModelo::ItemVisible(const QString& BTag) const
{
    const int i = FindItem(BTag);
    return i >= 0 && m_items[i].Visible;
}

// A disabled item can be neither active nor under the pointer, so both marks are dropped. The
// geometry is the same, and a repaint of the slot is enough.
void VozuDivModelo::SetItemEnabled(const QString& BTag, bool bEnabled)
{
    const int i = FindItem(BTag);
    if (i < 0 || m_items[i].Enabled == bEnabled)
        return;
    m_items[i].Enabled = bEnabled;
    if (!bEnabled) {
        if (m_activo == i)
            m_activo = -1;
        if (m_hover == i)
            m_hover = -1;
    }
    RefreshItem(i);
}

bool VozuDivModelo::ItemEnabled(const QString& BTag) const
{
    const int i = FindItem(BTag);
    return i >= 0 && m_items[i].Enabled;
}

// Marks an item as active without raising a click. A hidden, disabled or unknown item is refused
// and the previous active item stays.
void VozuDivModelo::SetActive(const QString& BTag)
{
    const int i = FindItem(BTag);
    if (i < 0 || !m_items[i].Visible || !m_items[i].Enabled)
        return;
    m_activo = i;
    LayoutItems();
}

// IMPRESORA and COMPARTIR keep their check state in fields of the bar, which are also properties
// of their own, and other items keep it in the slot. The three ByIndex methods hide this
// difference; reading BarItem directly would give the wrong answer for those two keys.
bool VozuDivModelo::ItemCheckableByIndex(int slot) const
{
    if (slot < 0 || slot >= m_cantidad)
        return false;
    const QString k = m_items[slot].Key.toUpper();
    if (k == QLatin1String("IMPRESORA"))
        return ImpresoraCheckable;
    if (k == QLatin1String("COMPARTIR"))
        return CompartirCheckable;
    return m_items[slot].Checkable;
}

bool VozuDivModelo::ItemCheckedByIndex(int slot) const
{
    if (slot < 0 || slot >= m_cantidad)
        return false;
    const QString k = m_items[slot].Key.toUpper();
    if (k == QLatin1String("IMPRESORA"))
        return ImpresoraChecked;
    if (k == QLatin1String("COMPARTIR"))
        return CompartirChecked;
    return m_items[slot].Checked;
}

void VozuDivModelo::SetItemCheckedByIndex(int slot, bool valor)
{
    if (slot < 0 || slot >= m_cantidad)
        return;
    const QString k = m_items[slot].Key.toUpper();
    if (k == QLatin1String("IMPRESORA"))
        ImpresoraChecked = valor;
    else if (k == QLatin1String("COMPARTIR"))
        CompartirChecked = valor;
    else
        m_items[slot].Checked = valor;
}

// Whatever cannot be checked must not stay checked, so turning the ability off clears the mark in
// each branch. An unknown key changes nothing, even for the two keys whose state is held by the
// bar.
void VozuDivModelo::SetItemCheckable(const QString& BTag, bool bCheckable)
{
    const int i = FindItem(BTag);
    if (i < 0)
        return;
    const QString k = ClaveNormal(BTag);
    if (k == QLatin1String("IMPRESORA")) {
        ImpresoraCheckable = bCheckable;
        if (!bCheckable)
            ImpresoraChecked = false;
    } else if (k == QLatin1String("COMPARTIR")) {
        CompartirCheckable = bCheckable;
        if (!bCheckable)
            CompartirChecked = false;
    } else {
        m_items[i].Checkable = bCheckable;
        if (!bCheckable)
            m_items[i].Checked = false;
    }
    RefreshItem(i);
}

bool VozuDivModelo::ItemCheckable(const QString& BTag) const
{
    return ItemCheckableByIndex(FindItem(BTag));
}

// An unknown key gives slot -1, which counts as not checkable, so one test covers both the missing
// item and the one that takes no mark.
void VozuDivModelo::SetItemChecked(const QString& BTag, bool bChecked)
{
    const int i = FindItem(BTag);
    if (!ItemCheckableByIndex(i))
        return;
    SetItemCheckedByIndex(i, bChecked);
    RefreshItem(i);
}

bool VozuDivModelo::ItemChecked(const QString& BTag) const
{
    return ItemCheckedByIndex(FindItem(BTag));
}

// Looks at the slots in use and not at the spare ones behind them.
int VozuDivModelo::CountVisibleItems() const
{
    return static_cast<int>(std::count_if(m_items.begin(), m_items.begin() + m_cantidad,
                                          [](const BarItem& it) { return it.Visible; }));
}

// Appends without checking for duplicates, so it suits a bar that was just cleared. Unlike AddItem
// it leaves the check setting alone, which lets the ImpresoraCheckable set by InitProperties
// survive the loading of the default items.
void VozuDivModelo::AddBuiltInItem(const char* clave, const char* titulo, const char* ayuda, bool visible)
{
    EnsureItemCapacity(m_cantidad);
    const int slot = m_cantidad++;
    BarItem& item = m_items[slot];
    item = BarItem{};
    item.Key = QString::fromLatin1(clave);
    item.Caption = QString::fromLatin1(titulo);
    item.ToolTip = QString::fromLatin1(ayuda);
    item.Visible = visible;
    m_indice.insert(item.Key.toUpper(), slot);
    ReloadItemIcon(slot);
}

// The update block turns the request of ClearItems and the one below into a single signal, sent
// when the items are complete. Inside an outer block, as in InitProperties, it waits for that one.
void VozuDivModelo::LoadDefaultItems()
{
    BeginUpdate();
    ClearItems();
    for (const ItemFijo& f : kItemsPorDefecto)
        AddBuiltInItem(f.clave, f.titulo, f.ayuda, IsDefaultVisibleKey(QLatin1String(f.clave)));
    m_activo = -1;
    LayoutItems();
    EndUpdate();
}

void VozuDivModelo::LoadDefaultItemsReportes()
{
    BeginUpdate();
    ClearItems();
    for (const ItemFijo& f : kItemsReportes)
        AddBuiltInItem(f.clave, f.titulo, f.ayuda, true);
    LayoutItems();
    EndUpdate();
}

void VozuDivModelo::LoadVSCodeSample()
{
    BeginUpdate();
    ClearItems();
    for (const ItemFijo& f : kItemsMuestra)
        AddItem(QLatin1String(f.clave), QLatin1String(f.titulo), QLatin1String(f.ayuda));
    EndUpdate();
}

// Fills an empty bar the first time a button property is used. Even a read such as ButtonEnabled
// can therefore load items and request a layout.
void VozuDivModelo::EnsureDefaultItems()
{
    if (m_cantidad < 1)
        LoadDefaultItems();
}

bool VozuDivModelo::ButtonEnabled(const QString& boton)
{
    EnsureDefaultItems();
    const Boton* b = BuscarBoton(boton);
    return b && ItemEnabled(QLatin1String(b->clave));
}

// Announces the property under the name as the caller spelled it ("nuevo" gives "nuevoEnabled"),
// and does so even when the value was the same or the bar lacks the item. A name outside the table
// is ignored in silence.
void VozuDivModelo::SetButtonEnabled(const QString& boton, bool valor)
{
    EnsureDefaultItems();
    const Boton* b = BuscarBoton(boton);
    if (!b)
        return;
    SetItemEnabled(QLatin1String(b->clave), valor);
    emit propiedadCambiada(boton + QStringLiteral("Enabled"));
}

bool VozuDivModelo::ButtonVisible(const QString& boton)
{
    EnsureDefaultItems();
    const Boton* b = BuscarBoton(boton);
    return b && ItemVisible(QLatin1String(b->clave));
}

void VozuDivModelo::SetButtonVisible(const QString& boton, bool valor)
{
    EnsureDefaultItems();
    const Boton* b = BuscarBoton(boton);
    if (!b)
        return;
    SetItemVisible(QLatin1String(b->clave), valor);
    emit propiedadCambiada(boton + QStringLiteral("Visible"));
}

// Changes the bar's field directly, so it works whether or not the bar has an IMPRESORA item, in
// contrast to SetItemCheckable.
void VozuDivModelo::SetImpresoraCheckable(bool valor)
{
    ImpresoraCheckable = valor;
    if (!valor)
        ImpresoraChecked = false;
    LayoutItems();
    emit propiedadCambiada(QStringLiteral("ImpresoraCheckable"));
}

// Ignored, with no signal, while the item is not checkable; a caller must set ImpresoraCheckable
// first.
void VozuDivModelo::SetImpresoraChecked(bool valor)
{
    if (!ImpresoraCheckable)
        return;
    ImpresoraChecked = valor;
    LayoutItems();
    emit propiedadCambiada(QStringLiteral("ImpresoraChecked"));
}

void VozuDivModelo::SetCompartirCheckable(bool valor)
{
    CompartirCheckable = valor;
    if (!valor)
        CompartirChecked = false;
    LayoutItems();
    emit propiedadCambiada(QStringLiteral("CompartirCheckable"));
}

void VozuDivModelo::SetCompartirChecked(bool valor)
{
    if (!CompartirCheckable)
        return;
    CompartirChecked = valor;
    LayoutItems();
    emit propiedadCambiada(QStringLiteral("CompartirChecked"));
}

// Common end of the property setters. The value must already be stored, because both signals can
// make a listener read it back.
void VozuDivModelo::CambiarPropiedad(const char* nombre)
{
    LayoutItems();
    emit propiedadCambiada(QString::fromLatin1(nombre));
}

// Disabling drops the hover mark, as the pointer no longer acts on the bar; the active item is
// remembered.
void VozuDivModelo::setEnabled(bool valor)
{
    m_habilitado = valor;
    if (!valor)
        m_hover = -1;
    CambiarPropiedad("Enabled");
}

// Heights under 480 are raised to 480: 300 becomes 480, 600 stays.
void VozuDivModelo::SetItemHeight(double zValue)
{
    m_propiedades.ItemHeight = std::max(zValue, 480.0);
    CambiarPropiedad("ItemHeight");
}

// A negative gap pulls items closer together, down to -300.
void VozuDivModelo::SetItemGap(double zValue)
{
    m_propiedades.ItemGap = std::max(zValue, -300.0);
    CambiarPropiedad("ItemGap");
}

void VozuDivModelo::SetTopOffset(double zValue)
{
    m_propiedades.TopOffset = zValue;
    CambiarPropiedad("TopOffset");
}

void VozuDivModelo::SetHorizontalStartPad(double zValue)
{
    m_propiedades.HorizontalStartPad = std::max(zValue, -300.0);
    CambiarPropiedad("HorizontalStartPad");
}

void VozuDivModelo::SetHorizontalGap(double zValue)
{
    m_propiedades.HorizontalGap = std::max(zValue, -300.0);
    CambiarPropiedad("HorizontalGap");
}

void VozuDivModelo::SetGroupGap(double zValue)
{
    m_propiedades.GroupGap = std::max(zValue, 0.0);
    CambiarPropiedad("GroupGap");
}

// Stored trimmed and in upper case, the form in which DisponerItems compares it with the keys. An
// empty tag means no group break.
void VozuDivModelo::SetGroupBreakAfterTag(const QString& zValue)
{
    m_propiedades.GroupBreakAfterTag = ClaveNormal(zValue);
    CambiarPropiedad("GroupBreakAfterTag");
}

void VozuDivModelo::SetShowCaptions(bool zValue)
{
    m_propiedades.ShowCaptions = zValue;
    CambiarPropiedad("ShowCaptions");
}

void VozuDivModelo::SetSoloTitulo(bool zValue)
{
    m_propiedades.SoloTitulo = zValue;
    CambiarPropiedad("SoloTitulo");
}

// Choosing an orientation by hand must switch the automatic one off, or DisponerItems would go on
// following the shape of the control and ignore this value.
void VozuDivModelo::SetHorizontal(bool zValue)
{
    m_propiedades.Horizontal = zValue;
    m_propiedades.AutoOrientacion = false;
    CambiarPropiedad("Horizontal");
}

void VozuDivModelo::SetAutoOrientacion(bool zValue)
{
    m_propiedades.AutoOrientacion = zValue;
    CambiarPropiedad("AutoOrientacion");
}

// What a click on a slot does: toggle the check mark if the item takes one, move the active mark,
// then raise the click with the upper-case key. A disabled bar or item, a hidden item and a slot
// out of range do nothing.
void VozuDivModelo::ActivateItem(int slot)
{
    if (!m_habilitado || slot < 0 || slot >= m_cantidad)
        return;
    if (!m_items[slot].Visible || !m_items[slot].Enabled)
        return;
    // The host may call the bar back from its handlers: store each change before raising it.
    const QString clave = m_items[slot].Key.toUpper();
    if (ItemCheckableByIndex(slot)) {
        const bool nuevo = !ItemCheckedByIndex(slot);
        SetItemCheckedByIndex(slot, nuevo);
        emit CheckClick(m_items[slot].Caption, nuevo);
    }
    const int anterior = m_activo;
    m_activo = slot;
    // Both the item that loses the mark and the one that gains it are repainted; clicking the
    // active item again repaints it once. `anterior` may be -1, which RefreshItem ignores.
    if (anterior != slot)
        RefreshItem(anterior);
    RefreshItem(slot);
    emit click(clave);
}

// -1 means no item under the pointer, and a disabled bar or a slot out of range is turned into it.
// Moving within the same item ends early, so pointer moves do not cause constant repaints.
void VozuDivModelo::SetHoverIndex(int slot)
{
    if (!m_habilitado || slot < -1 || slot >= m_cantidad)
        slot = -1;
    if (slot == m_hover)
        return;
    const int anterior = m_hover;
    m_hover = slot;
    RefreshItem(anterior);
    RefreshItem(slot);
}

void VozuDivModelo::FocoPerdido()
{
    m_activo = -1;
    m_hover = -1;
    LayoutItems();
}

// Turns a key code into a click. Codes outside the table and items that are hidden or disabled are
// passed over.
void VozuDivModelo::KeyAnalisis(int& KeyCode)
{
    const auto fila = std::find_if(std::begin(kTeclas), std::end(kTeclas),
                                   [&](const TeclaItem& t) { return t.codigo == KeyCode; });
    if (fila == std::end(kTeclas))
        return;
    QString clave = QString::fromLatin1(fila->clave);
    // Code 27 cancels when CANCELAR is available and otherwise closes, provided CERRAR is
    // available; with neither it does nothing.
    if (KeyCode == 27 && !IsItemAvailable(clave)) {
        if (!IsItemAvailable(QStringLiteral("CERRAR")))
            return;
        clave = QStringLiteral("CERRAR");
    } else if (!IsItemAvailable(clave)) {
        return;
    }
    // Raised directly and not through ActivateItem: the active mark does not move and no check
    // mark is toggled.
    emit click(clave);
}

// ---- Colour styles ----

void VozuDivModelo::ApplyColorStyle(int nStyle)
{
    // The normalized number is kept, since ItemBackColor and ItemHighlightColor later fetch the
    // palette again by it: a style of 9 is stored as 2.
    m_estilo = NormalizeStyle(nStyle);
    const PaletaBarra p = PaletaEstilo(m_estilo);
    m_normalBack = p.NormalBackColor;
    m_activeBack = p.ActiveBackColor;
    m_activeBar = p.ActiveBarColor;
    LayoutItems();
}

void VozuDivModelo::AplicarEstiloVSCode(bool MostrarTitulos, int)
{
    // The icon size of this style is fixed: the size asked for is not used.
    m_estiloVSCode = true;
    m_propiedades.Horizontal = false;
    m_propiedades.ShowCaptions = MostrarTitulos;
    m_iconPx = 42;
    m_iconSize = PixelsToTwips(42);
    m_propiedades.ItemHeight = MostrarTitulos ? 520 : 600;
    m_propiedades.ItemGap = 0;
    const PaletaBarra p = PaletaEstiloVSCode();
    m_normalBack = p.NormalBackColor;
    m_activeBack = p.ActiveBackColor;
    m_activeBar = p.ActiveBarColor;
    LayoutItems();
}

// With titles only, a light background is replaced by that of the current style; the stored colour
// stays as it was set and returns when SoloTitulo is turned off.
ColorVB VozuDivModelo::ItemBackColor() const
{
    if (m_propiedades.SoloTitulo && IsLightColor(m_normalBack))
        return PaletaEstilo(m_estilo).NormalBackColor;
    return m_normalBack;
}

// Outside the title-only mode the highlight equals the normal background. In that mode the active
// colour serves only if neither it nor the normal background is light; otherwise the style's own
// active colour is taken.
ColorVB VozuDivModelo::ItemHighlightColor() const
{
    if (!m_propiedades.SoloTitulo)
        return m_normalBack;
    if (!IsLightColor(m_normalBack) && !IsLightColor(m_activeBack))
        return m_activeBack;
    return PaletaEstilo(m_estilo).ActiveBackColor;
}

// The background with 28 added to each channel: 52 gives 80, and 240 stops at 255.
ColorVB VozuDivModelo::SeparatorColor() const
{
    return ShadeColor(ItemBackColor(), 28);
}

int VozuDivModelo::StyleFromIni() const
{
    return NormalizeStyle(EstiloBarraUsuario(m_contextUser, m_contextDb));
}

int VozuDivModelo::TwipsToPixels(double twips) const
{
    if (m_twipsPorPixel <= 0)
        return 0;
    return static_cast<int>(std::nearbyint(twips / m_twipsPorPixel));
}

// ---- Style, icon and alias properties ----

void VozuDivModelo::SetButtonGap(double zValue)
{
    m_propiedades.ItemGap = std::max(zValue, -300.0);
    CambiarPropiedad("ButtonGap");
}

// Goes through the other setter, so listeners hear two property names, ButtonGap and then
// SeparacionBotones, but a single layout request.
void VozuDivModelo::SetSeparacionBotones(double zValue)
{
    SetButtonGap(zValue);
    emit propiedadCambiada(QStringLiteral("SeparacionBotones"));
}

void VozuDivModelo::SetTopBotones(double zValue)
{
    SetTopOffset(zValue);
    emit propiedadCambiada(QStringLiteral("TopBotones"));
}

void VozuDivModelo::SetMostrarTitulo(bool zValue)
{
    m_propiedades.ShowCaptions = zValue;
    CambiarPropiedad("MostrarTitulo");
}

// Takes a variant, so text works too: an empty text, "0" and "false" turn the titles off, other
// texts turn them on.
void VozuDivModelo::SetConTitulo(const QVariant& zValue)
{
    m_propiedades.ShowCaptions = zValue.toBool();
    CambiarPropiedad("ConTitulo");
}

void VozuDivModelo::SetModoHorizontal(bool zValue)
{
    m_propiedades.Horizontal = zValue;
    m_propiedades.AutoOrientacion = false;
    CambiarPropiedad("ModoHorizontal");
}

void VozuDivModelo::SetGroupBreakTag(const QString& zValue)
{
    m_propiedades.GroupBreakAfterTag = ClaveNormal(zValue);
    CambiarPropiedad("GroupBreakTag");
}

// Zero and negative sizes are ignored without a signal. The pixel size is derived from the new
// value and falls back to 42 when the conversion gives 0, as it does while the scale is unknown.
void VozuDivModelo::SetIconSize(double zValue)
{
    if (zValue <= 0)
        return;
    m_iconSize = zValue;
    m_iconPx = TwipsToPixels(zValue);
    if (m_iconPx <= 0)
        m_iconPx = 42;
    CambiarPropiedad("IconSize");
}

// Here the pixels lead and the twips follow, the reverse of SetIconSize; both fields must be
// changed together. Zero or less gives 42.
void VozuDivModelo::SetIconPx(int zValue)
{
    m_iconPx = zValue > 0 ? zValue : 42;
    m_iconSize = PixelsToTwips(m_iconPx);
    CambiarPropiedad("IconPx");
}

void VozuDivModelo::SetTamanoIcono(int zValue)
{
    SetIconPx(zValue);
    emit propiedadCambiada(QStringLiteral("TamanoIcono"));
}

// RefreshIcons is needed because the slots hold full paths: without it the items would keep the
// files of the previous folder.
void VozuDivModelo::SetImageFolder(const QString& zValue)
{
    m_imageFolder = AgregarBarraFinal(zValue);
    RefreshIcons();
    emit propiedadCambiada(QStringLiteral("ImageFolder"));
}

void VozuDivModelo::SetDebugMode(bool zValue)
{
    m_debugMode = zValue;
    emit propiedadCambiada(QStringLiteral("DebugMode"));
}

// The user name is part of what selects the style in the INI file, so the colours are read again
// at once and replace colours set by hand. An empty name stands for the current user.
void VozuDivModelo::SetContextUserName(const QString& zValue)
{
    m_contextUser = zValue.trimmed();
    ApplyColorStyle(StyleFromIni());
    emit propiedadCambiada(QStringLiteral("ContextUserName"));
}

void VozuDivModelo::SetContextDbName(const QString& zValue)
{
    m_contextDb = zValue.trimmed();
    ApplyColorStyle(StyleFromIni());
    emit propiedadCambiada(QStringLiteral("ContextDbName"));
}

// Turning it on applies colours, item height, gap and icon size; turning it off just clears the
// flag and leaves those values as they are.
void VozuDivModelo::SetEstiloVSCode(bool zValue)
{
    m_estiloVSCode = zValue;
    if (zValue)
        AplicarEstiloVSCode(m_propiedades.ShowCaptions, m_iconPx);
    CambiarPropiedad("EstiloVSCode");
}

void VozuDivModelo::SetEstilo(int zValue)
{
    ApplyColorStyle(NormalizeStyle(zValue));
    emit propiedadCambiada(QStringLiteral("Estilo"));
}

void VozuDivModelo::SetTheme(int)
{
    // The theme number names no style: the style of the user and database decides.
    ApplyColorStyle(StyleFromIni());
    emit propiedadCambiada(QStringLiteral("Theme"));
}

void VozuDivModelo::SetNormalBackColor(ColorVB zValue)
{
    m_normalBack = zValue;
    CambiarPropiedad("NormalBackColor");
}

void VozuDivModelo::SetActiveBackColor(ColorVB zValue)
{
    m_activeBack = zValue;
    CambiarPropiedad("ActiveBackColor");
}

void VozuDivModelo::SetActiveBarColor(ColorVB zValue)
{
    m_activeBar = zValue;
    CambiarPropiedad("ActiveBarColor");
}

// ---- A new bar and the saved properties ----

void VozuDivModelo::InitProperties()
{
    // Holds back the requests of ApplyColorStyle and LoadDefaultItems until the whole state is in
    // place, so no listener lays out a half-prepared bar.
    BeginUpdate();
    m_propiedades = PropiedadesDisposicion{};
    m_iconPx = 42;
    m_iconSize = PixelsToTwips(42);
    m_activo = -1;
    m_hover = -1;
    ApplyColorStyle(StyleFromIni());
    m_imageFolder.clear();
    m_debugMode = false;
    m_estiloVSCode = false;
    m_habilitado = true;
    ImpresoraCheckable = true;
    ImpresoraChecked = false;
    CompartirCheckable = false;
    CompartirChecked = false;
    LoadDefaultItems();
    EndUpdate();
    // A new bar shows the icons of its folder at once, as a loaded one does.
    RefreshIcons();
}

// Restores the bar from the saved values. Several properties have older or alternative names; each
// read uses the value found so far as its default, so the last name read wins when more than one
// is stored.
void VozuDivModelo::ReadProperties(const PropiedadesGuardadas& a)
{
    BeginUpdate();
    auto booleano = [&](const char* k, bool d) { return a.Leer(QString::fromLatin1(k), d).toBool(); };
    auto numero = [&](const char* k, double d) { return a.Leer(QString::fromLatin1(k), d).toDouble(); };
    auto texto = [&](const char* k, const QString& d) {
        return a.Leer(QString::fromLatin1(k), d).toString();
    };
    PropiedadesDisposicion& p = m_propiedades;
    m_habilitado = booleano("Enabled", true);
    if (!m_habilitado)
        m_hover = -1;
    p.ShowCaptions = booleano("ShowCaptions", true);
    p.SoloTitulo = booleano("SoloTitulo", false);
    // For the titles ConTitulo beats MostrarTitulo, which beats ShowCaptions; a name that is not
    // stored passes on the value before it.
    p.ShowCaptions = booleano("MostrarTitulo", p.ShowCaptions);
    p.ShowCaptions = booleano("ConTitulo", p.ShowCaptions);
    p.Horizontal = booleano("Horizontal", false);
    p.Horizontal = booleano("ModoHorizontal", p.Horizontal);
    p.AutoOrientacion = booleano("AutoOrientacion", true);
    p.ItemHeight = numero("ItemHeight", 600);
    // 32767 in "ButtonGap" or "SeparacionBotones" means the key is not set; an "ItemGap" of 30
    // is the old default and means no gap.
    const double itemGap = numero("ItemGap", 30);
    const double buttonGap = numero("ButtonGap", 32767);
    // ButtonGap goes first, then SeparacionBotones, then ItemGap. A lone ItemGap of 90 gives 90
    // and a lone 30 gives 0. A gap of 30 saved by WriteProperties still comes back as 30, because
    // it is stored under ButtonGap too.
    double gap = buttonGap;
    if (buttonGap == 32767) {
        const double separacion = numero("SeparacionBotones", 32767);
        gap = separacion != 32767 ? separacion : (itemGap == 30 ? 0 : itemGap);
    }
    p.ItemGap = std::max(gap, -300.0);
    const double topBotones = numero("TopBotones", 10);
    // TopOffset wins over TopBotones, which only serves as its default.
    p.TopOffset = numero("TopOffset", topBotones);
    p.HorizontalStartPad = std::max(numero("HorizontalStartPad", 120), -300.0);
    p.HorizontalGap = std::max(numero("HorizontalGap", 120), -300.0);
    p.GroupGap = numero("GroupGap", 0);
    const QString corte = texto("GroupBreakTag", QString());
    p.GroupBreakAfterTag = ClaveNormal(texto("GroupBreakAfterTag", corte));
    m_iconSize = numero("IconSize", 480);
    // The size in twips gives the first guess in pixels, IconPx overrides it and TamanoIcono
    // overrides both. With nothing stored and 15 twips per pixel, 480 gives 32.
    m_iconPx = static_cast<int>(numero("IconPx", TwipsToPixels(m_iconSize)));
    m_iconPx = static_cast<int>(numero("TamanoIcono", m_iconPx));
    if (m_iconPx < 1)
        m_iconPx = 42;
    // Recomputed from the final pixel size, so that the two fields agree even if the stored ones
    // did not.
    m_iconSize = PixelsToTwips(m_iconPx);
    // The colours and the icon folder always come from the INI file, never from the form.
    ApplyColorStyle(StyleFromIni());
    m_imageFolder = CarpetaIconosIni();
    m_contextUser = texto("ContextUserName", QString());
    m_contextDb = texto("ContextDbName", QString());
    m_debugMode = booleano("DebugMode", false);
    m_estiloVSCode = booleano("EstiloVSCode", false);
    ImpresoraCheckable = booleano("ImpresoraCheckable", true);
    ImpresoraChecked = booleano("ImpresoraChecked", false);
    CompartirCheckable = booleano("CompartirCheckable", false);
    CompartirChecked = booleano("CompartirChecked", false);
    // Must come after the height, gap, icon size and colours have been read, because this style
    // replaces them; run earlier, its values would be overwritten.
    if (m_estiloVSCode)
        AplicarEstiloVSCode(p.ShowCaptions, m_iconPx);
    // Belongs inside the update block, since each visibility change asks for a layout.
    ReadButtonStates(a);
    LayoutItems();
    EndUpdate();
    // The slots may still hold paths from the folder in use before this load, so they are looked
    // up again now that m_imageFolder is set.
    RefreshIcons();
}

// Writes the same value under each of its names, so that ReadProperties gets it back whichever
// name takes precedence there. Values equal to the default given here are left out of the store.
void VozuDivModelo::WriteProperties(PropiedadesGuardadas& a) const
{
    const PropiedadesDisposicion& p = m_propiedades;
    auto escribir = [&](const char* k, const QVariant& v, const QVariant& d) {
        a.Escribir(QString::fromLatin1(k), v, d);
    };
    escribir("Enabled", m_habilitado, true);
    escribir("ShowCaptions", p.ShowCaptions, true);
    escribir("SoloTitulo", p.SoloTitulo, false);
    escribir("MostrarTitulo", p.ShowCaptions, true);
    escribir("ConTitulo", p.ShowCaptions, true);
    escribir("Horizontal", p.Horizontal, false);
    escribir("ModoHorizontal", p.Horizontal, false);
    escribir("AutoOrientacion", p.AutoOrientacion, true);
    escribir("ItemHeight", p.ItemHeight, 520.0);
    escribir("ItemGap", p.ItemGap, 0.0);
    escribir("ButtonGap", p.ItemGap, 0.0);
    escribir("SeparacionBotones", p.ItemGap, 0.0);
    escribir("TopOffset", p.TopOffset, 10.0);
    escribir("TopBotones", p.TopOffset, 10.0);
    escribir("HorizontalStartPad", p.HorizontalStartPad, 120.0);
    escribir("HorizontalGap", p.HorizontalGap, 120.0);
    escribir("GroupGap", p.GroupGap, 0.0);
    escribir("GroupBreakAfterTag", p.GroupBreakAfterTag, QString());
    escribir("GroupBreakTag", p.GroupBreakAfterTag, QString());
    escribir("IconSize", m_iconSize, 480.0);
    escribir("IconPx", m_iconPx, 32);
    escribir("TamanoIcono", m_iconPx, 32);
    escribir("Estilo", m_estilo, 2);
    escribir("Theme", m_estilo, 2);
    escribir("NormalBackColor", m_normalBack, ColorRGB(52, 52, 52));
    escribir("ActiveBackColor", m_activeBack, ColorRGB(64, 64, 64));
    escribir("ActiveBarColor", m_activeBar, ColorRGB(255, 255, 255));
    escribir("ImageFolder", m_imageFolder, QString());
    escribir("ContextUserName", m_contextUser, QString());
    escribir("ContextDbName", m_contextDb, QString());
    escribir("DebugMode", m_debugMode, false);
    escribir("EstiloVSCode", m_estiloVSCode, false);
    escribir("ImpresoraCheckable", ImpresoraCheckable, true);
    escribir("ImpresoraChecked", ImpresoraChecked, false);
    escribir("CompartirCheckable", CompartirCheckable, false);
    escribir("CompartirChecked", CompartirChecked, false);
    WriteButtonStates(a);
}

// The current state of the item is the default, so a button without a stored entry stays as it is.
// Keys the bar has no item for read as false, and the setters then ignore them.
void VozuDivModelo::ReadButtonStates(const PropiedadesGuardadas& a)
{
    EnsureDefaultItems();
    for (const Boton& b : kBotonesGuardados) {
        const QString nombre = QString::fromLatin1(b.nombre);
        const QString clave = QString::fromLatin1(b.clave);
        SetItemEnabled(clave, a.Leer(nombre + QStringLiteral("Enabled"), ItemEnabled(clave)).toBool());
        SetItemVisible(clave, a.Leer(nombre + QStringLiteral("Visible"), ItemVisible(clave)).toBool());
    }
}

void VozuDivModelo::WriteButtonStates(PropiedadesGuardadas& a) const
{
    // Every entry is stored, whatever its value: no default is omitted.
    for (const Boton& b : kBotonesGuardados) {
        QString nombre = QString::fromLatin1(b.nombre);
        // The store ignores case, so ReadButtonStates still finds these entries under "Consultar".
        if (nombre == QLatin1String("Consultar"))
            nombre = QStringLiteral("consultar");
        const QString clave = QString::fromLatin1(b.clave);
        a.Escribir(nombre + QStringLiteral("Enabled"), ItemEnabled(clave), QVariant());
        a.Escribir(nombre + QStringLiteral("Visible"), ItemVisible(clave), QVariant());
    }
}

// ---- Icons ----

bool VozuDivModelo::FileExistsCached(const QString& ruta) const
{
    if (ruta.isEmpty())
        return false;
    // Answers are kept for the bar's life: a repaint never touches the disk.
    const QString k = ruta.toLower();
    const auto hallado = m_existe.constFind(k);
    if (hallado != m_existe.constEnd())
        return *hallado;
    // Both answers are remembered, so a path that was missing at its first lookup goes on counting
    // as missing.
    const bool existe = QFileInfo(ruta).isFile();
    m_existe.insert(k, existe);
    return existe;
}

// Builds names such as "NUEVO.png" and "NUEVO_over.png"; a null `estado` means the normal icon.
// The folder must already end in a separator, as it is simply joined to the key. An empty result
// means there is no such file.
QString VozuDivModelo::PngPath(const QString& carpeta, const QString& clave, const char* estado) const
{
    if (carpeta.isEmpty() || clave.isEmpty())
        return {};
    QString ruta = carpeta + clave;
    if (estado)
        ruta += QLatin1Char('_') + QString::fromLatin1(estado).toLower();
    ruta += QStringLiteral(".png");
    return FileExistsCached(ruta) ? ruta : QString();
}

// The folder set for the bar wins if it exists, then the known subfolders of the program folder in
// this order, then the program folder itself. Results end in a separator, as PngPath needs.
QString VozuDivModelo::ResolveImageFolder() const
{
    const QString preferida = AgregarBarraFinal(m_imageFolder);
    if (CarpetaExiste(preferida))
        return preferida;
    // The control lives in the program itself: the host module folder is the program folder.
    const QString programa = AgregarBarraFinal(AppInfo::programFolder());
    for (const char* sub : {"img_menu", "imagenes/img_menu", "images/img_menu"}) {
        const QString c = programa + QString::fromLatin1(sub);
        if (CarpetaExiste(c))
            return c + QLatin1Char('/');
    }
    if (CarpetaExiste(programa))
        return programa;
    // Reached when none of the folders exists. The path is still well formed, and the file lookups
    // then simply find nothing.
    return programa + QStringLiteral("img_menu/");
}

void VozuDivModelo::RefreshIcons()
{
    BeginUpdate();
    for (int i = 0; i < m_cantidad; ++i)
        ReloadItemIcon(i);
    EndUpdate();
    // ReloadItemIcon asks for no layout itself, so it is requested here: an item that gained or
    // lost its file needs its title in another place. In an outer update block this waits for its
    // end.
    LayoutItems();
}

void VozuDivModelo::LoadIconsFromFolder(const QString& zFolder)
{
    m_imageFolder = AgregarBarraFinal(zFolder);
    RefreshIcons();
}

// Chooses the file for the present state. An item counts as usable only if both it and the bar are
// enabled, and the active item looks like the one under the pointer. When the file for a state is
// missing the normal icon is used, which may itself be empty.
QString VozuDivModelo::CurrentIconPath(int slot) const
{
    if (slot < 0 || slot >= m_cantidad)
        return {};
    const BarItem& item = m_items[slot];
    const bool usable = item.Enabled && m_habilitado;
    const bool encima = slot == m_hover || slot == m_activo;
    if (!item.IconDisPath.isEmpty() && !usable)
        return item.IconDisPath;
    if (!item.IconOverPath.isEmpty() && usable && encima)
        return item.IconOverPath;
    return item.IconPath;
}

// True also for items without a file whose key has a base icon, so it can differ from HasFileIcon,
// the flag the layout goes by.
bool VozuDivModelo::ItemHasIcon(int slot) const
{
    if (slot < 0 || slot >= m_cantidad)
        return false;
    return m_items[slot].HasFileIcon || BaseIconIndex(m_items[slot].Key) >= 0;
}

} // namespace corvina

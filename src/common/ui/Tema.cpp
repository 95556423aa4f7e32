/*
 * Gives a form the fonts and colours of a numbered theme and keeps the themed look consistent
 * between forms. The entry point reads per-user settings, settles the theme number, builds a
 * palette from it and walks the form's controls, choosing the treatment of each by its type name
 * rather than its C++ class. The number last applied is kept in sTemaActual, which feeds the next
 * call and TemaActual. Separate helpers give a form its icon, show progress text on the splash and
 * main windows, and convert between QColor and the ColorVB values the palettes hold.
 */
#include "common/ui/Tema.h"

#include "common/ui/TemaControles.h"

#include "data/DB_Dll.h"
#include "platform/koranet/KoraIni.h"
#include "platform/koranet/KoraSistema.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Files.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>
#include <QTableView>
#include <QVariant>
#include <QWidget>

namespace corvina {

namespace {

const QString kArchivoIni = QStringLiteral("hx417pl.ini");
// Written by each AplicarEstilo and handed back to TemaDesdeTexto on the next one, so a form
// styled later starts from the theme already in use.
int sTemaActual = 0;

// The button-face system colour, as the application's palette resolves it.
QColor ColorCaraBotonSistemaQ()
{
    return QApplication::palette().color(QPalette::Button);
}

bool TipoEs(const QString& tipo, const char* nombre)
{
    return tipo.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0;
}

bool EnTipos(const QString& tipo, std::initializer_list<const char*> nombres)
{
    for (const char* n : nombres)
        if (TipoEs(tipo, n))
            return true;
    return false;
}

// The roles that PonerColor also writes to the disabled group; any other role counts as text
// there.
bool EsFondo(QPalette::ColorRole rol)
{
    return rol == QPalette::Window || rol == QPalette::Base || rol == QPalette::Button;
}

// Backgrounds are set for every colour group; text colours only for the enabled groups, so a
// disabled control still looks disabled.
void PonerColor(QWidget* w, QPalette::ColorRole rol, ColorVB color)
{
    QPalette p = w->palette();
    const QColor c = AQColor(color);
    p.setColor(QPalette::Active, rol, c);
    p.setColor(QPalette::Inactive, rol, c);
    if (EsFondo(rol))
        p.setColor(QPalette::Disabled, rol, c);
    w->setPalette(p);
}

// A box that cannot be edited shows the button face behind its text, as the desktop's own boxes
// do: the entry colour alone would make it look editable.
void FondoDeshabilitado(QWidget* w)
{
    // Must run after PonerColor has set Base, because PonerColor writes backgrounds to the
    // disabled group too and would overwrite this colour.
    QPalette p = w->palette();
    p.setColor(QPalette::Disabled, QPalette::Base, ColorCaraBotonSistemaQ());
    w->setPalette(p);
}

// A flat button paints no bevel, and the bevel is where the style shows the keyboard focus: the
// button gets a dotted focus frame of its own.
class EstiloBotonPlano final : public QProxyStyle {
public:
    void drawControl(ControlElement elemento, const QStyleOption* opcion, QPainter* pintor,
                     const QWidget* control) const override
    {
        // The normal button is drawn first, so the focus frame lies on top of its background and
        // label.
        QProxyStyle::drawControl(elemento, opcion, pintor, control);
        if (elemento != CE_PushButton || !opcion || !(opcion->state & State_HasFocus))
            return;
        pintor->save();
        QPen pluma(opcion->palette.color(QPalette::ButtonText));
        pluma.setStyle(Qt::DotLine);
        pintor->setPen(pluma);
        pintor->setBrush(Qt::NoBrush);
        // The frame stays two pixels inside the button. For an 80 by 25 button the adjusted
        // rectangle is 75 by 20, and a one-pixel pen draws it over columns 2 to 77 and rows 2 to
        // 22.
        pintor->drawRect(opcion->rect.adjusted(2, 2, -3, -3));
        pintor->restore();
    }
};

QStyle* estiloBotonPlano()
{
    // One style serves all flat buttons, since QWidget::setStyle does not take ownership. The
    // application owns it, and the QPointer turns null when it is destroyed, so a later call would
    // build a new one instead of returning a dangling pointer.
    static QPointer<QStyle> estilo;
    if (!estilo) {
        estilo = new EstiloBotonPlano;
        estilo->setParent(qApp);
    }
    return estilo;
}

// Unlike PonerColor, this sets the role in all colour groups, disabled included, whatever the role
// is.
void PonerQColor(QWidget* w, QPalette::ColorRole rol, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(rol, c);
    w->setPalette(p);
}

// Reads the active group, so a disabled control still reports its enabled colour.
ColorVB ColorDe(const QWidget* w, QPalette::ColorRole rol)
{
    return DesdeQColor(w->palette().color(QPalette::Active, rol));
}

// Only a background the window's designer set to white counts as white: a box that shows the
// desktop's own colour takes the theme's input colour.
bool FondoBlancoPropio(const QWidget* control)
{
    const QPalette& p = control->palette();
    // The resolve mask has a bit set for each role assigned on the palette itself. An inherited
    // white leaves the bit clear and does not count.
    const bool propio = (p.resolveMask() >> QPalette::Base) & 1;
    return propio && ColorDe(control, QPalette::Base) == kColorBlanco;
}

void PasoFuente(QWidget* control, const QString& tipo, const QString& fuente, double tamano)
{
    if (!EnTipos(tipo, {"CommandButton", "Label", "TextBox", "CheckBox", "OptionButton", "ComboBox",
                        "ListBox", "SSTab", "ListView", "MSFlexGrid", "Frame"}))
        return;
    QFont f = control->font();
    // Marlett is a symbol font: with another family its glyphs would turn into ordinary letters.
    if (f.family().compare(QLatin1String("Marlett"), Qt::CaseInsensitive) == 0)
        return;
    // A font given in pixels has no point size to compare: left as designed.
    if (f.pointSizeF() <= 0 || f.pointSizeF() > 12)
        return;
    // Family and size are independent: with an empty family and a size of 9, a 10-point Arial
    // control becomes 9-point Arial. Fonts above 12 points never get here, so large headings keep
    // their design.
    if (!fuente.isEmpty())
        f.setFamily(fuente);
    if (tamano > 0)
        f.setPointSizeF(tamano);
    control->setFont(f);
}

void PasoEtiqueta(QLabel* etiqueta, const Paleta& paleta)
{
    // The decision rests on the label's name and the colours it has now, so they are read before
    // any is changed. Without a resulting style the label stays as it is.
    const auto estilo =
        EstiloParaEtiqueta(etiqueta->objectName(), ColorDe(etiqueta, QPalette::WindowText),
                           etiqueta->autoFillBackground(), ColorDe(etiqueta, QPalette::Window), paleta);
    if (!estilo)
        return;
    if (estilo->colorFondo)
        PonerColor(etiqueta, QPalette::Window, *estilo->colorFondo);
    // Without automatic filling the Window colour is not painted and the parent shows through.
    etiqueta->setAutoFillBackground(estilo->opaca);
    PonerColor(etiqueta, QPalette::WindowText, estilo->colorTexto);
}

void FondoSegunPestana(QWidget* control, const Paleta& paleta)
{
    // Inside a tab control the background must match the button face that PasoColor gives the tab
    // control, not the form's colour.
    if (EstaEnSSTab(*control))
        PonerQColor(control, QPalette::Window, ColorCaraBotonSistemaQ());
    else
        PonerColor(control, QPalette::Window, paleta.ColorFondo);
    control->setAutoFillBackground(true);
}

// QLineEdit is not a QFrame and only has a frame switch, so it is handled apart; other framed
// boxes get a plain one-pixel outline.
void PasoBordePlano(QWidget* control)
{
    if (auto* linea = qobject_cast<QLineEdit*>(control))
        linea->setFrame(true);
    else if (auto* marco = qobject_cast<QFrame*>(control)) {
        marco->setFrameShape(QFrame::Box);
        marco->setFrameShadow(QFrame::Plain);
        marco->setLineWidth(1);
    }
}

// Gives the #rrggbb form that style sheets accept: channels 255, 128 and 0 give #ff8000.
QString Hex(ColorVB color)
{
    return AQColor(color).name();
}

// The type name picks the branch and the casts inside guard calls that need a specific class. A
// type with no branch keeps its colours.
void PasoColor(QWidget* control, const QString& tipo, bool flat, const Paleta& paleta)
{
    if (TipoEs(tipo, "Label")) {
        if (auto* etiqueta = qobject_cast<QLabel*>(control))
            PasoEtiqueta(etiqueta, paleta);
    } else if (TipoEs(tipo, "Frame")) {
        FondoSegunPestana(control, paleta);
        PonerColor(control, QPalette::WindowText, paleta.ColorTextoMarco);
    } else if (TipoEs(tipo, "TextBox")) {
        // A box designed white keeps both its background and its text colour, so the pair stays
        // readable; its disabled background is still set below.
        if (!FondoBlancoPropio(control)) {
            PonerColor(control, QPalette::Base, paleta.ColorEntrada);
            PonerColor(control, QPalette::Text, paleta.ColorTexto);
        }
        FondoDeshabilitado(control);
        if (flat)
            PasoBordePlano(control);
    } else if (TipoEs(tipo, "ComboBox")) {
        PonerColor(control, QPalette::Base, paleta.ColorEntrada);
        // Styles may paint a combo box from Base or from Button, so both carry the entry colour,
        // and both text roles follow.
        PonerColor(control, QPalette::Button, paleta.ColorEntrada);
        PonerColor(control, QPalette::Text, paleta.ColorTexto);
        PonerColor(control, QPalette::ButtonText, paleta.ColorTexto);
        FondoDeshabilitado(control);
        if (flat)
            if (auto* combo = qobject_cast<QComboBox*>(control))
                combo->setFrame(true);
    } else if (EnTipos(tipo, {"ListBox", "ListView"})) {
        PonerColor(control, QPalette::Base, paleta.ColorEntrada);
        PonerColor(control, QPalette::Text, paleta.ColorTexto);
    } else if (EnTipos(tipo, {"CheckBox", "OptionButton"})) {
        FondoSegunPestana(control, paleta);
        PonerColor(control, QPalette::WindowText, paleta.ColorTexto);
    } else if (TipoEs(tipo, "CommandButton")) {
        auto* boton = qobject_cast<QAbstractButton*>(control);
        if (flat) {
            // A control that is not a QAbstractButton has no role to work out and gets the neutral
            // face.
            const ColorVB cara = CaraBoton(paleta, boton ? RolBoton(*boton) : RolNeutro);
            if (auto* pulsador = qobject_cast<QPushButton*>(control)) {
                pulsador->setFlat(true);
                pulsador->setStyle(estiloBotonPlano());
            }
            // A flat button paints no bevel: the filled background is its face.
            control->setAutoFillBackground(true);
            PonerColor(control, QPalette::Button, cara);
            // The text colour is derived from the face, so it changes with the button's role.
            PonerColor(control, QPalette::ButtonText, TextoSobre(cara));
        } else {
            // A raised button keeps the face the style draws; only its text takes the theme.
            PonerColor(control, QPalette::ButtonText, paleta.ColorTextoBoton);
        }
    } else if (TipoEs(tipo, "SSTab")) {
        PonerQColor(control, QPalette::Window, ColorCaraBotonSistemaQ());
        PonerColor(control, QPalette::WindowText, paleta.ColorTexto);
    } else if (TipoEs(tipo, "MSFlexGrid")) {
        PonerColor(control, QPalette::Base, paleta.ColorEntrada);
        PonerColor(control, QPalette::Text, paleta.ColorTexto);
        if (auto* grilla = qobject_cast<QTableView*>(control)) {
            // The headers are widgets with palettes of their own, so colouring the grid does not
            // settle theirs.
            for (QHeaderView* cabecera : {grilla->horizontalHeader(), grilla->verticalHeader()}) {
                PonerColor(cabecera, QPalette::Button, paleta.ColorFondoFijo);
                PonerColor(cabecera, QPalette::Window, paleta.ColorFondoFijo);
                PonerColor(cabecera, QPalette::ButtonText, paleta.ColorTexto);
            }
            // Replaces any style sheet the grid had. The four values fill the markers in order:
            // grid lines, header background, header text and header lines, the last used for both
            // the right and bottom borders.
            grilla->setStyleSheet(
                QStringLiteral("QTableView { gridline-color: %1; }"
                               " QHeaderView::section { background-color: %2; color: %3; border: none;"
                               " border-right: 1px solid %4; border-bottom: 1px solid %4; padding: 2px; }")
                    .arg(Hex(paleta.ColorGrilla), Hex(paleta.ColorFondoFijo), Hex(paleta.ColorTexto),
                         Hex(paleta.ColorGrillaFija)));
        }
    }
}

} // namespace

ColorVB ColorCaraBotonSistema()
{
    return DesdeQColor(ColorCaraBotonSistemaQ());
}

AjustesTema LeerAjustesTema()
{
    AjustesTema a;
    // Settings are kept per user and database: user "ana" on database "ventas" reads names
    // starting with ANA_VENTAS, such as ANA_VENTASFont. The values already in the structure serve
    // as defaults.
    const QString prefijo = UsuarioWindows().toUpper() + QLatin1Char('_') + gDB().gDBName.toUpper();
    a.fuente =
        LeerIni(kArchivoIni, prefijo + QStringLiteral("Font"), QStringLiteral("Font"), a.fuente).trimmed();
    a.tamano =
        LeerIni(kArchivoIni, prefijo + QStringLiteral("FontSize"), QStringLiteral("FontSize"), a.tamano)
            .trimmed();
    a.estilos = LeerIni(kArchivoIni, prefijo + QStringLiteral("Styles"), QStringLiteral("Styles"), a.estilos);
    return a;
}

void AplicarEstilo(QWidget& form, bool flat, int tema)
{
    AplicarEstilo(form, flat, tema, LeerAjustesTema());
}

void AplicarEstilo(QWidget& form, bool flat, int tema, const AjustesTema& ajustes)
{
    // A tema of zero or more overrides the stored setting, while a negative one, such as -1,
    // leaves the choice to it. Either way the result is remembered for later calls.
    int numero = TemaDesdeTexto(ajustes.estilos, sTemaActual);
    if (tema >= 0)
        numero = tema;
    sTemaActual = numero;
    const int estiloBarra = EstiloBarraSegunTema(numero);
    const bool esMarco = form.objectName().compare(QLatin1String("FrmMDI"), Qt::CaseInsensitive) == 0;
    const Paleta paleta = PaletaSegunTema(numero);

    // This call processes pending events. The theme number and palette are already in local
    // variables, so a form styled meanwhile cannot change them, and the controls are listed only
    // afterwards.
    MostrarEstadoInicio(QStringLiteral("Aplicando estilo liviano..."), true);

    form.setAutoFillBackground(true);
    PonerColor(&form, QPalette::Window, (esMarco && numero == 1) ? kFondoMarcoOscuro : paleta.ColorFondo);

    const QList<QWidget*> controles = ControlesDeFormulario(form);
    // The main frame gets only its own background and its command bars here; its other controls
    // keep their fonts and colours.
    if (!esMarco) {
        const double tamano = Val(ajustes.tamano);
        for (QWidget* control : controles) {
            const QString tipo = NombreTipoControl(control);
            PasoFuente(control, tipo, ajustes.fuente.trimmed(), tamano);
            PasoColor(control, tipo, flat, paleta);
        }
    }

    // The command bars take the style number; a bar without the property or method is skipped.
    for (QWidget* control : controles) {
        const QString tipo = NombreTipoControl(control);
        if (!EnTipos(tipo, {"VozuDivBar", "VozuDiv"}))
            continue;
        control->setProperty("Theme", estiloBarra);
        // The call goes by name, so the bar's method must be invokable and take exactly one int.
        QMetaObject::invokeMethod(control, "ApplyColorStyle", Q_ARG(int, estiloBarra));
    }
}

int TemaActual()
{
    return sTemaActual;
}

int RolBoton(const QAbstractButton& boton)
{
    // A button without the property yields an invalid variant, which reads as false.
    const bool cancel = boton.property(kPropiedadCancel).toBool();
    const auto* pulsador = qobject_cast<const QPushButton*>(&boton);
    const bool porDefecto = pulsador && pulsador->isDefault();
    return RolSegunBoton(cancel, porDefecto, boton.text());
}

bool EstaEnSSTab(const QWidget& control)
{
    // The search starts at the parent, so a tab control does not count as being inside itself. It
    // ends at the first window or after 15 ancestors: a check box in a frame on a page of an SSTab
    // is found a few steps up.
    const QWidget* contenedor = control.parentWidget();
    for (int examinados = 0; contenedor && examinados < 15; ++examinados) {
        if (contenedor->isWindow())
            return false;
        if (NombreTipoControl(contenedor).compare(QLatin1String("SSTab"), Qt::CaseInsensitive) == 0)
            return true;
        contenedor = contenedor->parentWidget();
    }
    return false;
}

void AsignarIcono(QWidget& form)
{
    QIcon icono = QApplication::windowIcon();
    // The icon file is looked up only when the application has no icon; if neither exists, the
    // form keeps its own.
    if (icono.isNull()) {
        const QString archivo =
            Files::findCaseInsensitive(AppInfo::programFolder(), QStringLiteral("brantex.ico"));
        if (!archivo.isEmpty())
            icono = QIcon(archivo);
    }
    if (!icono.isNull())
        form.setWindowIcon(icono);

    // The main frame stops here: its bars are not touched and no events are processed.
    if (form.objectName().compare(QLatin1String("FrmMDI"), Qt::CaseInsensitive) == 0)
        return;
    for (const char* nombre : {"VozuDiv1", "TBarRep1", "Util0011"})
        if (QWidget* barra = BuscarControl(form, QLatin1String(nombre)))
            barra->setProperty("StyleBar", gFlatToolbars);
    QCoreApplication::processEvents();
}

void MostrarEstadoInicio(const QString& texto, bool procesarMensajes)
{
    // Blank text becomes "...", so the labels never go empty.
    QString t = texto.trimmed();
    if (t.isEmpty())
        t = QStringLiteral("...");
    const auto ventanas = QApplication::topLevelWidgets();
    for (QWidget* ventana : ventanas) {
        const QString nombre = ventana->objectName().toLower();
        if (nombre == QLatin1String("frmsplash")) {
            ventana->setWindowTitle(QStringLiteral("KORA GESTION - ") + t);
            if (auto* version =
                    qobject_cast<QLabel*>(BuscarControl(*ventana, QStringLiteral("lblVersion")))) {
                version->setText(t);
                version->setVisible(true);
                // Repaints at once instead of waiting for the event loop, so the text shows even
                // while startup keeps the thread busy.
                version->repaint();
            }
            ventana->repaint();
        } else if (nombre == QLatin1String("frmmdi")) {
            if (auto* etiqueta =
                    qobject_cast<QLabel*>(BuscarControl(*ventana, QStringLiteral("LblDescBotonera")))) {
                etiqueta->setText(t);
                etiqueta->repaint();
            }
        }
    }
    // Events run only after the loop, so a handler that closes a window cannot leave a dead
    // pointer in the list being walked.
    if (procesarMensajes)
        QCoreApplication::processEvents();
}

QColor AQColor(ColorVB color)
{
    return QColor(CanalRojo(color), CanalVerde(color), CanalAzul(color));
}

ColorVB DesdeQColor(const QColor& color)
{
    // Colours in other models, such as HSV, are converted first. Alpha is dropped: a
    // half-transparent pure red comes back from AQColor as opaque red.
    const QColor rgb = color.toRgb();
    return ColorRGB(rgb.red(), rgb.green(), rgb.blue());
}

} // namespace corvina

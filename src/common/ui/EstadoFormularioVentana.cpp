#include "common/ui/EstadoFormularioVentana.h"

#include "common/ui/TemaControles.h"
#include "platform/koranet/ui/KoraCtrlUtil.h"

#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <optional>

namespace corvina {

namespace {

QString Verdad(bool valor)
{
    return valor ? QStringLiteral("True") : QStringLiteral("False");
}

QString Twips(int pixeles)
{
    return QString::number(static_cast<long long>(pixeles) * kTwipsPorPixel);
}

bool Es(const QString& tipo, const char* nombre)
{
    return tipo.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0;
}

class Recolector {
public:
    Recolector(const QString& formulario, const QString& usuario, const QString& filtro)
        : m_formulario(CortarTexto(formulario, kLargoFormulario)),
          m_usuario(CortarTexto(usuario, kLargoColumna)), m_filtro(filtro)
    {
    }

    void agregar(const QString& tipo, const QString& nombre, const QString& propiedad,
                 const QString& dataField, const QString& valor)
    {
        FilaConfigForm f{m_formulario,
                         m_usuario,
                         CortarTexto(tipo, kLargoColumna),
                         CortarTexto(nombre, kLargoColumna),
                         CortarTexto(propiedad, kLargoColumna),
                         CortarTexto(dataField, kLargoColumna),
                         valor};
        if (!m_filtro.isEmpty() && f.TIPOOBJETO.compare(m_filtro, Qt::CaseInsensitive) != 0 &&
            f.NOMBRE.compare(m_filtro, Qt::CaseInsensitive) != 0)
            return;
        m_filas.push_back(std::move(f));
    }

    std::vector<FilaConfigForm> tomar() { return std::move(m_filas); }

private:
    QString m_formulario, m_usuario, m_filtro;
    std::vector<FilaConfigForm> m_filas;
};

std::optional<QString> TextoDeCaja(const QWidget* control)
{
    if (auto* linea = qobject_cast<const QLineEdit*>(control))
        return linea->text();
    if (auto* plano = qobject_cast<const QPlainTextEdit*>(control))
        return plano->toPlainText();
    if (auto* rico = qobject_cast<const QTextEdit*>(control))
        return rico->toPlainText();
    const QVariant texto = control->property("text");
    if (texto.isValid())
        return texto.toString();
    return std::nullopt;
}

// The first element of the code array "Txtfields" holds the record's key, which is never a
// user's choice to remember.
bool EsClaveDeTxtfields(const QString& nombre, const QVariant& indice, const QString& dataField)
{
    if (nombre.compare(QLatin1String("Txtfields"), Qt::CaseInsensitive) != 0 || !indice.isValid() ||
        indice.toInt() != 0)
        return false;
    return EnLista(dataField, {QStringLiteral("Codigo"), QStringLiteral("Cuenta")}) ||
           EnLista(dataField.left(2), {QStringLiteral("ID")});
}

void FilasDeControl(const QWidget* control, bool listas, Recolector& r)
{
    const QString tipo = NombreTipoControl(control);
    const QString nombre = control->objectName();
    const QString dataField = control->property("DataField").toString();
    const QVariant indice = control->property(kPropiedadIndex);
    // A bound check or option box in a control array is told apart by its index.
    const auto campoOIndice = [&](const QString& sinIndice) {
        return (TieneDataField(control) && indice.isValid()) ? indice.toString() : sinIndice;
    };

    if (Es(tipo, "TextBox")) {
        if (EsClaveDeTxtfields(nombre, indice, dataField))
            return;
        // A password box is never window state: its text would be stored in the clear.
        if (auto* linea = qobject_cast<const QLineEdit*>(control);
            linea && linea->echoMode() != QLineEdit::Normal)
            return;
        if (const auto texto = TextoDeCaja(control))
            r.agregar(tipo, nombre, QStringLiteral("Text"), dataField, *texto);
    } else if (Es(tipo, "CheckBox")) {
        if (auto* casilla = qobject_cast<const QCheckBox*>(control)) {
            const int valor = casilla->checkState() == Qt::Checked            ? 1
                              : casilla->checkState() == Qt::PartiallyChecked ? 2
                                                                              : 0;
            r.agregar(tipo, nombre, QStringLiteral("Value"), campoOIndice(dataField), QString::number(valor));
        }
    } else if (Es(tipo, "OptionButton")) {
        if (auto* opcion = qobject_cast<const QRadioButton*>(control))
            r.agregar(tipo, nombre, QStringLiteral("Value"), campoOIndice(nombre),
                      Verdad(opcion->isChecked()));
    } else if (Es(tipo, "ComboBox")) {
        if (auto* combo = qobject_cast<const QComboBox*>(control))
            r.agregar(tipo, nombre, QStringLiteral("ListIndex"), dataField,
                      QString::number(combo->currentIndex()));
    } else if (Es(tipo, "ListBox")) {
        auto* lista = qobject_cast<const QAbstractItemView*>(control);
        if (!listas || !lista || !lista->model())
            return;
        const QAbstractItemModel* modelo = lista->model();
        for (int fila = 0; fila < modelo->rowCount(lista->rootIndex()); ++fila) {
            const QModelIndex i = modelo->index(fila, 0, lista->rootIndex());
            const bool elegida = lista->selectionModel() && lista->selectionModel()->isSelected(i);
            r.agregar(tipo, nombre, QStringLiteral("List"), dataField, modelo->data(i).toString());
            r.agregar(tipo, nombre, QStringLiteral("Selected"), dataField, Verdad(elegida));
        }
    } else if (Es(tipo, "ListView")) {
        auto* vista = qobject_cast<const QTreeView*>(control);
        if (!vista || !vista->model())
            return;
        const QHeaderView* cabecera = vista->header();
        const QAbstractItemModel* modelo = vista->model();
        const int columnas = cabecera->count();
        const auto titulo = [&](int c) { return modelo->headerData(c, Qt::Horizontal).toString(); };
        for (int c = 0; c < columnas; ++c)
            r.agregar(tipo, nombre, QStringLiteral("ColWidth"), titulo(c), Twips(cabecera->sectionSize(c)));
        for (int c = 0; c < columnas; ++c)
            r.agregar(tipo, nombre, QStringLiteral("ColPosition"), titulo(c),
                      QString::number(cabecera->visualIndex(c) + 1));
    } else if (Es(tipo, "BxDbGrid")) {
        const QVariant pagina = control->property("PageSize");
        if (pagina.isValid())
            r.agregar(tipo, nombre, QStringLiteral("PageSize"), QString(), pagina.toString());
        const QVariant campos = control->property("CamposSel");
        if (campos.isValid())
            r.agregar(tipo, nombre, QStringLiteral("CamposSel"), QString(), campos.toString());
        if (auto* grilla =
                qobject_cast<const QTableView*>(BuscarControl(*control, QStringLiteral("MsFlexGrid"))))
            if (grilla->model())
                for (int c = 0; c < grilla->model()->columnCount(); ++c)
                    r.agregar(tipo, nombre, QStringLiteral("ColWidth"), QString(),
                              Twips(grilla->columnWidth(c)));
    }
}

} // namespace

std::vector<FilaConfigForm> FilasConfigFormulario(const QWidget& ventana, const QString& sufijo,
                                                  const QString& filtro, bool listas, const QString& usuario)
{
    const QString nombreVentana = ventana.objectName();
    Recolector r(nombreVentana + sufijo, sufijo.contains(QLatin1Char('@')) ? QString() : usuario, filtro);
    for (const QWidget* control : ControlesDeFormulario(ventana))
        FilasDeControl(control, listas, r);
    if (sufijo.isEmpty()) {
        const QRect marco = ventana.frameGeometry();
        r.agregar(nombreVentana, nombreVentana, QStringLiteral("Top"), QString(), Twips(marco.y()));
        r.agregar(nombreVentana, nombreVentana, QStringLiteral("Left"), QString(), Twips(marco.x()));
        r.agregar(nombreVentana, nombreVentana, QStringLiteral("Width"), QString(), Twips(marco.width()));
        r.agregar(nombreVentana, nombreVentana, QStringLiteral("Height"), QString(), Twips(marco.height()));
    }
    return r.tomar();
}

bool GuardarConfigFormulario(const QWidget& ventana, const QString& sufijo, const QString& filtro,
                             bool listas)
{
    const QString usuario = UsuarioConfigFormulario(sufijo);
    const std::vector<FilaConfigForm> filas = FilasConfigFormulario(ventana, sufijo, filtro, listas, usuario);
    return GrabarFilasConfigFormulario(ventana.objectName(), sufijo, usuario, filtro, filas);
}

namespace {

// The frame's size beside the window's own, as the window system gives it now. On X11 it is
// known only once the window manager has framed the shown window; until then it reads as none.
QSize borde(const QWidget& ventana)
{
    if (const QWindow* w = ventana.windowHandle()) {
        const QMargins m = w->frameMargins();
        return QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    return ventana.frameGeometry().size() - ventana.geometry().size();
}

// The rows hold the frame; the window's own size leaves the frame out. The frame goes where it
// was, on the screen it was on; the size and place were kept on whatever screen the user had then
// (another computer's, a larger one): the frame is fitted to the screen it opens on, whole on it
// where it fits, so that no part of the window (its counters, its status bar) is out of sight.
void aplicarGeometria(QWidget& ventana, const QRect& guardado)
{
    const QSize b = borde(ventana);
    QRect destino = guardado;
    const QScreen* pantalla = nullptr;
    for (const QScreen* s : QGuiApplication::screens())
        if (s->availableGeometry().intersects(guardado)) {
            pantalla = s;
            break;
        }
    // A place on no screen of this desktop: the window stays where it is, on its own screen.
    const QScreen* donde = pantalla ? pantalla : ventana.screen();
    if (!donde)
        donde = QGuiApplication::primaryScreen();
    if (donde) {
        const QRect disponible = donde->availableGeometry();
        // Never smaller than the window can be drawn (its minimum size): such a window is as
        // small as it can be, its title bar on the screen.
        const QSize minimo = ventana.minimumSize() + b;
        destino.setWidth(std::max(std::min(destino.width(), disponible.width()), minimo.width()));
        destino.setHeight(std::max(std::min(destino.height(), disponible.height()), minimo.height()));
        if (pantalla)
            destino.moveTo(std::clamp(destino.left(), disponible.left(),
                                      std::max(disponible.left(),
                                               disponible.left() + disponible.width() - destino.width())),
                           std::clamp(destino.top(), disponible.top(),
                                      std::max(disponible.top(),
                                               disponible.top() + disponible.height() - destino.height())));
    }
    ventana.resize(std::max(100, destino.width() - b.width()), std::max(100, destino.height() - b.height()));
    // A position on a screen that is no longer there would put the window out of sight.
    if (pantalla)
        ventana.move(destino.topLeft());
}

// Applies the kept geometry when the window shows (at once when it is on screen already), and
// once more when the window manager frames it later (X11): the size then leaves out the real frame
// and the frame goes to the kept place, so that each opening neither grows the window by its frame
// nor moves it by its title bar, and a frame fitted to the screen keeps its bottom in sight.
class Ajuste final : public QObject {
public:
    Ajuste(const QRect& guardado, QWidget* ventana) : QObject(ventana), m_guardado(guardado)
    {
        if (ventana->isVisible())
            aplicar(*ventana);
        else
            ventana->installEventFilter(this);
    }
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (objeto != parent() || evento->type() != QEvent::Show)
            return false;
        auto* ventana = static_cast<QWidget*>(parent());
        ventana->removeEventFilter(this);
        aplicar(*ventana);
        return false;
    }

private:
    void aplicar(QWidget& ventana)
    {
        aplicarGeometria(ventana, m_guardado);
        m_borde = borde(ventana);
        // A window manager frames the window within moments of its showing, or never (none
        // running): the frame is looked for a few times a second for a few seconds.
        auto* reloj = new QTimer(this);
        connect(reloj, &QTimer::timeout, this, [this, &ventana, reloj] {
            if (borde(ventana) != m_borde) {
                aplicarGeometria(ventana, m_guardado);
            } else if (++m_vueltas < 40) {
                return;
            }
            reloj->stop();
            deleteLater();
        });
        reloj->start(100);
    }

    QRect m_guardado;
    QSize m_borde;
    int m_vueltas = 0;
};

} // namespace

namespace {

// " WHERE ..." of the rows of the window itself (its place and size) for gUsuarioSistema.
QString filasDeLaVentana(const QWidget& ventana)
{
    const QString nombre = ventana.objectName();
    const auto literal = [](const QString& t) { return SQLValue(ado::Value(t), QStringLiteral("'")); };
    return QStringLiteral(" WHERE FORMULARIO = ") + literal(nombre.left(kLargoFormulario)) +
           QStringLiteral(" AND USUARIO = ") +
           literal(UsuarioConfigFormulario(QString()).left(kLargoColumna)) +
           QStringLiteral(" AND NOMBRE = ") + literal(nombre.left(kLargoColumna));
}

} // namespace

std::optional<QRect> GeometriaGuardada(const QWidget& ventana)
{
    DB_Dll& db = gDB();
    ado::Recordset rs;
    db.AbrirRecordset(
        QStringLiteral("SELECT PROPIEDAD, VALOR FROM TA_CONFIG_FORM") + filasDeLaVentana(ventana), rs);
    std::optional<int> arriba, izquierda, ancho, alto;
    for (; rs.state() != ado::adStateClosed && !rs.eof(); rs.moveNext()) {
        const QString propiedad = TextoCampo(rs.field(0)).trimmed();
        bool ok = false;
        const int pixeles =
            static_cast<int>(TextoCampo(rs.field(1)).trimmed().toLongLong(&ok) / kTwipsPorPixel);
        if (!ok)
            continue;
        if (propiedad.compare(QLatin1String("Top"), Qt::CaseInsensitive) == 0)
            arriba = pixeles;
        else if (propiedad.compare(QLatin1String("Left"), Qt::CaseInsensitive) == 0)
            izquierda = pixeles;
        else if (propiedad.compare(QLatin1String("Width"), Qt::CaseInsensitive) == 0)
            ancho = pixeles;
        else if (propiedad.compare(QLatin1String("Height"), Qt::CaseInsensitive) == 0)
            alto = pixeles;
    }
    db.CierraRecordset(rs);
    db.gCnn.errors().clear();
    if (!arriba || !izquierda || !ancho || !alto || *ancho < 100 || *alto < 100)
        return std::nullopt;
    return QRect(*izquierda, *arriba, *ancho, *alto);
}

void BorrarGeometriaGuardada(const QWidget& ventana)
{
    DB_Dll& db = gDB();
    db.EjecutaConsultaSQL(QStringLiteral("DELETE FROM TA_CONFIG_FORM") + filasDeLaVentana(ventana) +
                          QStringLiteral(" AND PROPIEDAD IN ('Top', 'Left', 'Width', 'Height')"));
    db.gCnn.errors().clear();
}

bool RestaurarGeometriaFormulario(QWidget& ventana)
{
    const std::optional<QRect> kept = GeometriaGuardada(ventana);
    if (!kept)
        return false;
    // The frame is known once the window is shown and framed: applied then, so that the size does
    // not grow by the frame at every opening and the frame fits the screen.
    new Ajuste(*kept, &ventana);
    return true;
}

} // namespace corvina

#include "startup/ui/BarraEstadoVista.h"

#include "startup/BarraEstado.h"

#include <QDate>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

namespace corvina {

namespace {

const char* const kClaves[7] = {"VERSION", "SERVER", "BASEDEDATOS", "USUARIO", "CAJA", "", "MENSAJE"};

// A panel asks the bar for the width given to it, and gives way when the window is narrowed
// below it: the bar's minimum never becomes its current width.
class PanelBarra final : public QLabel {
public:
    using QLabel::QLabel;
    void fijarAncho(int ancho)
    {
        m_ancho = ancho;
        updateGeometry();
        resize(ancho, height());
    }
    QSize sizeHint() const override
    {
        const QSize base = QLabel::sizeHint();
        return m_ancho >= 0 ? QSize(m_ancho, base.height()) : base;
    }
    QSize minimumSizeHint() const override
    {
        const QMargins m = contentsMargins();
        return {m.left() + m.right() + 2, QLabel::minimumSizeHint().height()};
    }

private:
    int m_ancho = -1;
};

QLabel* panel(QStatusBar& barra, const char* clave)
{
    return barra.findChild<QLabel*>(QLatin1String("panel_") + QLatin1String(clave));
}

// A panel shows what fits of its text, with "..." where it is cut; the whole text stays in the
// property "texto" (and in the tooltip where the panel has one).
void fijarTexto(QLabel& panel, const QString& texto)
{
    panel.setProperty("texto", texto);
    const QMargins m = panel.contentsMargins();
    const int disponible = panel.width() - m.left() - m.right() - 2;
    panel.setText(disponible > 0 ? panel.fontMetrics().elidedText(texto, Qt::ElideRight, disponible) : texto);
}

QString textoFecha()
{
    return QLocale().toString(QDate::currentDate(), QStringLiteral("dd/MM/yyyy"));
}

} // namespace

QStatusBar* CrearBarraEstado(QWidget* parent)
{
    auto* barra = new QStatusBar(parent);
    barra->setObjectName(QStringLiteral("sbStatusBar"));
    barra->setSizeGripEnabled(false);
    for (int i = 0; i < 7; ++i) {
        auto* l = new PanelBarra(barra);
        l->setObjectName(QLatin1String("panel_") + QLatin1String(i == 5 ? "FECHA" : kClaves[i]));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setContentsMargins(4, 1, 4, 1);
        l->setTextFormat(Qt::PlainText);
        barra->addWidget(l, 0);
    }
    QLabel* fecha = barra->findChild<QLabel*>(QStringLiteral("panel_FECHA"));
    fecha->setText(textoFecha());
    fecha->setAlignment(Qt::AlignCenter);
    fecha->setToolTip(QStringLiteral("Fecha"));
    // The date panel keeps itself current, as the original's date panel did.
    auto* reloj = new QTimer(fecha);
    QObject::connect(reloj, &QTimer::timeout, fecha, [fecha] { fecha->setText(textoFecha()); });
    reloj->start(60 * 1000);
    return barra;
}

namespace {

// Lays the panels out over the bar's width, and again whenever the bar's width changes (a
// maximised window): the version and the date always whole; the server, database, user and
// cash-box panels their whole text where the message panel can give them the room (it keeps a
// quarter of the bar), else their share; the message the rest.
void repartirPaneles(QStatusBar& barra)
{
    const int ancho = std::max(0, barra.width() - 7 * barra.layout()->spacing() - 8);
    QLabel* paneles[7];
    int anchos[7];
    for (int i = 0; i < 7; ++i) {
        paneles[i] =
            i == 5 ? barra.findChild<QLabel*>(QStringLiteral("panel_FECHA")) : panel(barra, kClaves[i]);
        anchos[i] = static_cast<int>(ancho * kAnchosBarraEstado[i]);
    }
    const int minimoMensaje = ancho / 4;
    int necesario[7] = {};
    for (int i = 0; i < 6; ++i)
        if (paneles[i]) {
            const QString texto = i == 5 ? textoFecha() : paneles[i]->property("texto").toString();
            const QMargins m = paneles[i]->contentsMargins();
            necesario[i] = paneles[i]->fontMetrics().horizontalAdvance(texto) + m.left() + m.right() + 6;
        }
    // The version and the date whole, from the message's room.
    for (int i : {0, 5})
        if (necesario[i] > anchos[i]) {
            anchos[6] = std::max(0, anchos[6] - (necesario[i] - anchos[i]));
            anchos[i] = necesario[i];
        }
    // What the text panels do not need goes to those that need more, then to the message; the
    // message gives them room down to its quarter.
    int sobrante = 0;
    for (int i : {1, 2, 3, 4})
        if (paneles[i] && necesario[i] < anchos[i]) {
            sobrante += anchos[i] - necesario[i];
            anchos[i] = necesario[i];
        }
    for (int i : {1, 2, 3, 4}) {
        int falta = paneles[i] ? necesario[i] - anchos[i] : 0;
        if (falta <= 0)
            continue;
        const int delSobrante = std::min(falta, sobrante);
        sobrante -= delSobrante;
        falta -= delSobrante;
        const int delMensaje = std::clamp(anchos[6] - minimoMensaje, 0, falta);
        anchos[6] -= delMensaje;
        anchos[i] += delSobrante + delMensaje;
    }
    anchos[6] += sobrante;
    for (int i = 0; i < 7; ++i)
        if (paneles[i]) {
            if (auto* p = dynamic_cast<PanelBarra*>(paneles[i]))
                p->fijarAncho(anchos[i]);
            if (i != 5)
                fijarTexto(*paneles[i], paneles[i]->property("texto").toString());
        }
}

class AlCambiarAncho final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() == QEvent::Resize)
            if (auto* barra = qobject_cast<QStatusBar*>(objeto))
                repartirPaneles(*barra);
        return false;
    }
};

} // namespace

void MostrarBarraEstado(QStatusBar& barra, const QString& mensaje)
{
    QLabel* servidor = panel(barra, "SERVER");
    if (servidor && servidor->property("texto").toString().isEmpty()) {
        // The sign-in's texts, once.
        const TextosBarraEstado t = DatosBarraEstado();
        const std::pair<const char*, QString> textos[] = {{"SERVER", t.servidor},
                                                          {"USUARIO", t.usuario},
                                                          {"BASEDEDATOS", t.baseDatos},
                                                          {"CAJA", t.caja},
                                                          {"VERSION", t.version}};
        for (const auto& [clave, texto] : textos)
            if (QLabel* p = panel(barra, clave)) {
                p->setProperty("texto", texto);
                if (qstrcmp(clave, "VERSION") != 0)
                    p->setToolTip(texto);
            }
        barra.installEventFilter(new AlCambiarAncho(&barra));
    }
    if (QLabel* m = panel(barra, "MENSAJE"))
        m->setProperty("texto", mensaje);
    repartirPaneles(barra);
}

} // namespace corvina

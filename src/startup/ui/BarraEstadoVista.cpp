#include "startup/ui/BarraEstadoVista.h"

#include "startup/BarraEstado.h"

#include <QDate>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

namespace corvina {

namespace {

const char* const kClaves[7] = {"VERSION", "SERVER", "BASEDEDATOS", "USUARIO", "CAJA", "", "MENSAJE"};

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
        auto* l = new QLabel(barra);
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

void MostrarBarraEstado(QStatusBar& barra, const QString& mensaje)
{
    if (QLabel* m = panel(barra, "MENSAJE"))
        fijarTexto(*m, mensaje);
    QLabel* servidor = panel(barra, "SERVER");
    if (!servidor || !servidor->property("texto").toString().isEmpty())
        return;
    // The shares are of the room the panels have (the bar keeps a margin and a gap per panel).
    const int ancho = std::max(0, barra.width() - 7 * barra.layout()->spacing() - 8);
    const TextosBarraEstado t = DatosBarraEstado();
    QLabel* paneles[7];
    int anchos[7];
    for (int i = 0; i < 7; ++i) {
        paneles[i] =
            i == 5 ? barra.findChild<QLabel*>(QStringLiteral("panel_FECHA")) : panel(barra, kClaves[i]);
        anchos[i] = static_cast<int>(ancho * kAnchosBarraEstado[i]);
    }
    // The version and the date are short and always whole: on a narrow bar they take the room
    // they need from the message panel.
    const auto completo = [&](int i, const QString& texto) {
        if (!paneles[i])
            return;
        const QMargins m = paneles[i]->contentsMargins();
        const int necesario = paneles[i]->fontMetrics().horizontalAdvance(texto) + m.left() + m.right() + 6;
        if (anchos[i] < necesario) {
            anchos[6] = std::max(0, anchos[6] - (necesario - anchos[i]));
            anchos[i] = necesario;
        }
    };
    completo(0, t.version);
    completo(5, textoFecha());
    for (int i = 0; i < 7; ++i) {
        if (paneles[i])
            paneles[i]->setFixedWidth(anchos[i]);
    }
    fijarTexto(*servidor, t.servidor);
    if (QLabel* u = panel(barra, "USUARIO"))
        fijarTexto(*u, t.usuario);
    if (QLabel* b = panel(barra, "BASEDEDATOS")) {
        fijarTexto(*b, t.baseDatos);
        b->setToolTip(t.baseDatos);
    }
    if (QLabel* c = panel(barra, "CAJA"))
        fijarTexto(*c, t.caja);
    if (QLabel* v = panel(barra, "VERSION"))
        fijarTexto(*v, t.version);
    for (const char* clave : {"SERVER", "USUARIO", "CAJA"}) {
        if (QLabel* p = panel(barra, clave))
            p->setToolTip(p->property("texto").toString());
    }
    if (QLabel* m = panel(barra, "MENSAJE"))
        fijarTexto(*m, mensaje);
}

} // namespace corvina

/*
 * Shows one month of the calendar model as a grid of 42 day buttons and turns clicks and keys into
 * a chosen date. Loading from code goes through Cargar, which repaints and returns the text
 * without a signal; a choice by the user goes through elegir, which asks the model, repaints and
 * emits diaElegido. Cell number, button group id and model day share one index from 0 to 41, and
 * the handlers here depend on that. Cargar has to run once before the days can be used, since the
 * buttons start disabled.
 */
#include "controls/ui/SelectorFecha.h"

#include "controls/BusquedaCodigo.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

namespace corvina {

namespace {

constexpr int px(int twips)
{
    return twips / 15;
}

constexpr int kLado = px(360);

QColor color(ColorDia c)
{
    switch (c) {
    case ColorDia::Azul:
        return QColor(0, 0, 255);
    case ColorDia::Rojo:
        return QColor(255, 0, 0);
    case ColorDia::Negro:
        break;
    }
    return QColor(0, 0, 0);
}

} // namespace

SelectorFecha::SelectorFecha(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Calendar"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette blanco = palette();
    blanco.setColor(QPalette::Window, Qt::white);
    setPalette(blanco);
    setFixedSize(px(2775), px(3255));

    m_mes = new QComboBox(this);
    m_mes->setObjectName(QStringLiteral("CmbMes"));
    m_mes->setGeometry(px(120), px(240), px(1335), px(315));
    m_ano = new QComboBox(this);
    m_ano->setObjectName(QStringLiteral("CmbAno"));
    m_ano->setGeometry(px(1680), px(240), px(975), px(315));
    for (QComboBox* c : {m_mes, m_ano}) {
        // Being editable lets mostrarMesAno show a value that is not in the list, such as a year
        // before 1930. NoInsert keeps typed text from becoming a new entry.
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        connect(c, &QComboBox::activated, this, &SelectorFecha::elegirMesAno);
    }
    for (int m = 1; m <= 12; ++m)
        m_mes->addItem(NombreMes(m));
    for (int a = 1930; a <= 2049; ++a)
        m_ano->addItem(QString::number(a));

    QFont negrita = font();
    negrita.setPointSizeF(8.25);
    negrita.setBold(true);
    const char* const cabeceras[] = {"D", "L", "Ma", "Mi", "J", "V", "S"};
    for (int c = 0; c < 7; ++c) {
        auto* l = new QLabel(QLatin1String(cabeceras[c]), this);
        // Object names count from Monday although the columns start on Sunday: column 0 is
        // LblDesc6, column 1 is LblDesc0.
        l->setObjectName(QStringLiteral("LblDesc%1").arg((c + 6) % 7));
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(px(120) + kLado * c, px(720), kLado, px(255));
    }

    m_grupo = new QButtonGroup(this);
    m_grupo->setExclusive(true);
    for (int i = 0; i < kCeldasAlmanaque; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("OptDia%1").arg(i));
        b->setCheckable(true);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setFont(negrita);
        b->setText(QStringLiteral("."));
        b->setEnabled(false);
        // Seven cells of 24 pixels to a row: cell 15 is in row 2, column 1, at x 32 and y 112.
        b->setGeometry(px(120) + kLado * (i % 7), px(960) + kLado * (i / 7), kLado, kLado);
        b->installEventFilter(this);
        m_grupo->addButton(b, i);
        m_dias[static_cast<std::size_t>(i)] = b;
        // setChecked does not emit clicked, so pintar can mark a day without coming back here.
        connect(b, &QToolButton::clicked, this, [this, i] { elegir(i); });
    }
}

QString SelectorFecha::Cargar(const QString& buscar, const QDate& hoy)
{
    // Month and year are noted before the model loads, to see afterwards whether it moved.
    const int mes = m_almanaque.mes();
    const int ano = m_almanaque.ano();
    const bool primera = !m_almanaque.cargado();
    const QString texto = m_almanaque.Cargar(buscar, hoy);
    // Setting the boxes from code is no choice in them (only activated() is).
    if (primera || mes != m_almanaque.mes() || ano != m_almanaque.ano() || texto != buscar)
        mostrarMesAno();
    pintar();
    return texto;
}

void SelectorFecha::mostrarMesAno()
{
    m_mes->setEditText(NombreMes(m_almanaque.mes()));
    m_ano->setEditText(QString::number(m_almanaque.ano()));
}

// Copies the model's 42 days onto the buttons: text, state, colour and the checked day.
void SelectorFecha::pintar()
{
    const int elegido = m_almanaque.seleccionado();
    // An exclusive group keeps one button checked: let go while none may be.
    m_grupo->setExclusive(false);
    for (int i = 0; i < kCeldasAlmanaque; ++i) {
        const DiaAlmanaque& d = m_almanaque.dias()[static_cast<std::size_t>(i)];
        QToolButton* b = m_dias[static_cast<std::size_t>(i)];
        b->setText(d.caption);
        b->setEnabled(d.habilitado);
        QPalette p = b->palette();
        p.setColor(QPalette::ButtonText, color(d.color));
        // The disabled colour is set as well, or the style would grey out a day the model wants in
        // its own colour.
        p.setColor(QPalette::Disabled, QPalette::ButtonText, color(d.color));
        b->setPalette(p);
        b->setChecked(i == elegido);
    }
    m_grupo->setExclusive(true);
}

// The texts of the month and year boxes go along, so a day counts for what they show now. An empty
// answer means no date, and the search box is left as it is.
void SelectorFecha::elegir(int indice)
{
    const QString texto = m_almanaque.ElegirDia(indice, m_mes->currentText(), m_ano->currentText());
    pintar();
    if (!texto.isEmpty())
        emit diaElegido(texto);
}

// A new month or year repaints the days but emits nothing; the search box keeps its text until a
// day is chosen.
void SelectorFecha::elegirMesAno()
{
    if (m_almanaque.ElegirMesAno(m_mes->currentText(), m_ano->currentText()))
        pintar();
}

bool SelectorFecha::eventFilter(QObject* objeto, QEvent* evento)
{
    auto* boton = qobject_cast<QToolButton*>(objeto);
    // A button outside the group also gives -1, so the rest deals with day buttons alone.
    const int indice = boton ? m_grupo->id(boton) : -1;
    if (indice < 0)
        return QFrame::eventFilter(objeto, evento);
    if (evento->type() == QEvent::MouseButtonDblClick) {
        if (boton->isEnabled()) {
            // The day is chosen before it is confirmed: diaElegido puts its text in the search
            // box, and the lookup reads that box when it ends.
            elegir(indice);
            emit diaConfirmado();
        }
        return true;
    }
    if (evento->type() != QEvent::KeyPress)
        return QFrame::eventFilter(objeto, evento);
    const int tecla = static_cast<QKeyEvent*>(evento)->key();
    // Enter confirms without choosing again, so the lookup ends with the date already in the
    // search box.
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
        emit diaConfirmado();
        return true;
    }
    // Left and right move one day, up and down one week, which is one row of the grid.
    int paso = 0;
    if (tecla == Qt::Key_Left)
        paso = -1;
    else if (tecla == Qt::Key_Right)
        paso = 1;
    else if (tecla == Qt::Key_Up)
        paso = -7;
    else if (tecla == Qt::Key_Down)
        paso = 7;
    if (paso == 0)
        return QFrame::eventFilter(objeto, evento);
    // An arrow moves to the next day as a click on it would.
    if (const int destino = m_almanaque.Vecino(indice, paso); destino >= 0) {
        // The focus moves along because the next arrow counts from the button that receives the
        // key.
        m_dias[static_cast<std::size_t>(destino)]->setFocus(Qt::OtherFocusReason);
        elegir(destino);
    }
    // The arrow is used up even where there is no neighbour; otherwise Qt's own arrow navigation
    // between buttons would move the focus without choosing a day.
    return true;
}

} // namespace corvina

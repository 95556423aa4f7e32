/*
 * Builds the keypad in code and turns key presses into edits of a hidden text box, whose text is
 * the only copy of the amount. Pressing a digit may clear the old text, releasing it appends the
 * character, and each change of the text reaches the host through TeclaPulsada. OK tidies the text
 * and confirms it through TeclaOK only when Money can parse it. The flag m_entradaIniciada decides
 * whether the next press starts a new amount or continues the current one. An event filter only
 * mirrors physical keystrokes as key colours.
 */
#include "sales/ui/UCTecladoNum.h"

#include "platform/koranet/Money.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace corvina::sales {

namespace {

// Twips to pixels at the 96 dpi the layout was drawn for.
int px(int twips)
{
    // Integer division drops the fraction: px(855) is 82080 / 1440 = 57, while px(40) is 3840 /
    // 1440 = 2.
    return twips * 96 / 1440;
}

} // namespace

UCTecladoNum::UCTecladoNum(QWidget* parent) : QWidget(parent)
{
    setFixedSize(px(3720), px(3420));
    setAutoFillBackground(true);
    QPalette fondo = palette();
    fondo.setColor(QPalette::Window, QColor(0xC0, 0xFF, 0xFF));
    setPalette(fondo);
    // Must be set before the box's palette is built below and before pintar runs, since both use
    // it as the resting colour.
    m_colorNormal = palette().color(QPalette::Button);
    QFont letra(QStringLiteral("Calibri"));
    letra.setPointSizeF(8.25);

    struct Tecla {
        int indice, izquierda, arriba;
    };
    // Index, left and top in twips. The index is the digit itself and the slot in m_botones; 10 is
    // the decimal point.
    const Tecla teclas[] = {{7, 40, 120},    {8, 960, 120},  {9, 1875, 120}, {4, 40, 960},
                            {5, 960, 960},   {6, 1875, 960}, {1, 40, 1800},  {2, 960, 1800},
                            {3, 1875, 1800}, {10, 40, 2640}, {0, 960, 2640}};
    for (const auto& t : teclas) {
        auto* b = new QPushButton(t.indice == 10 ? QStringLiteral(".") : QString::number(t.indice), this);
        b->setObjectName(QStringLiteral("CmbBoton%1").arg(t.indice));
        b->setGeometry(px(t.izquierda), px(t.arriba), px(855), px(735));
        b->setFont(letra);
        b->setAutoFillBackground(true);
        // Clicking a digit must not take the focus away from the widget that has it.
        b->setFocusPolicy(Qt::NoFocus);
        m_botones[static_cast<size_t>(t.indice)] = b;
        // The index is captured by value because t is gone once the loop ends, while the
        // connection lives on.
        connect(b, &QPushButton::pressed, this, [this, i = t.indice] { teclaAbajo(i); });
        connect(b, &QPushButton::released, this, [this, i = t.indice] { teclaArriba(i); });
    }
    m_borrar = new QPushButton(QStringLiteral("Supr"), this);
    m_borrar->setObjectName(QStringLiteral("CmdBorrar"));
    m_borrar->setGeometry(px(2800), px(120), px(855), px(735));
    m_borrar->setFont(letra);
    m_borrar->setAutoFillBackground(true);
    connect(m_borrar, &QPushButton::pressed, this, [this] { pintar(m_borrar, true); });
    connect(m_borrar, &QPushButton::released, this, [this] { pintar(m_borrar, false); });
    connect(m_borrar, &QPushButton::clicked, this, &UCTecladoNum::borrar);
    m_aceptar = new QPushButton(QStringLiteral("OK"), this);
    m_aceptar->setObjectName(QStringLiteral("CmdAceptar"));
    m_aceptar->setGeometry(px(2800), px(960), px(855), px(2295));
    m_aceptar->setFont(letra);
    m_aceptar->setAutoFillBackground(true);
    connect(m_aceptar, &QPushButton::clicked, this, &UCTecladoNum::aceptar);
    m_aceptar->installEventFilter(this);
    m_borrar->installEventFilter(this);

    m_texto = new QLineEdit(this);
    m_texto->setObjectName(QStringLiteral("TxtImporte"));
    m_texto->setGeometry(px(2160), px(2880), px(255), px(285));
    QFont negrita = letra;
    negrita.setBold(true);
    m_texto->setFont(negrita);
    // The keypad shows no figure of its own: the host's box shows the amount.
    QPalette oculto = m_texto->palette();
    oculto.setColor(QPalette::Text, m_colorNormal);
    oculto.setColor(QPalette::Base, m_colorNormal);
    m_texto->setPalette(oculto);
    m_texto->setFrame(false);
    // The window's theme must not make it visible either.
    m_texto->setStyleSheet(
        QStringLiteral("QLineEdit { color: transparent; background: transparent; border: none; }"));
    m_texto->installEventFilter(this);
    // Connected after the set-up, so building the box reports nothing to the host. Setting a text
    // equal to the current one does not emit either.
    connect(m_texto, &QLineEdit::textChanged, this, [this] { TeclaPulsada(); });
}

void UCTecladoNum::setImporte(const QString& valor)
{
    m_texto->setText(valor);
}

QString UCTecladoNum::Importe() const
{
    return m_texto->text();
}

QString UCTecladoNum::TeclaPulsada()
{
    emit ImporteCambiado(m_texto->text());
    // The result is always empty; the text travels only in the signal.
    return {};
}

std::int16_t UCTecladoNum::TeclaOK()
{
    emit ImporteConfirmado();
    return 0;
}

void UCTecladoNum::pintar(QPushButton* boton, bool presionada)
{
    QPalette p = boton->palette();
    p.setColor(QPalette::Button, presionada ? m_colorPresionada : m_colorNormal);
    boton->setPalette(p);
}

void UCTecladoNum::ColorTeclaPresionada(int KeyCode, bool presionada)
{
    // 48 to 57 are the main row and 96 to 105 the numeric pad, so 53 and 101 both paint key 5.
    // Other codes paint nothing.
    if (KeyCode == 8)
        pintar(m_borrar, presionada);
    else if (KeyCode >= 48 && KeyCode <= 57)
        pintar(CmbBoton(KeyCode - 48), presionada);
    else if (KeyCode >= 96 && KeyCode <= 105)
        pintar(CmbBoton(KeyCode - 96), presionada);
}

void UCTecladoNum::teclaAbajo(int indice)
{
    // The first press after construction or a confirmed OK discards the old amount: with 12.50
    // confirmed, pressing 3 empties the box and releasing it leaves "3".
    if (!m_entradaIniciada) {
        m_entradaIniciada = true;
        m_texto->clear();
    }
    pintar(CmbBoton(indice), true);
}

void UCTecladoNum::teclaArriba(int indice)
{
    pintar(CmbBoton(indice), false);
    const QString t = m_texto->text();
    if (indice == 10) {
        // A second separator is ignored, and a comma counts as one, so "12,5" stays as it is.
        if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char(',')))
            m_texto->setText(t + QLatin1Char('.'));
    } else
        m_texto->setText(t + QString::number(indice));
    // Focus and caret go back to the end of the box, so typing on the keyboard continues the same
    // amount.
    m_texto->setFocus();
    m_texto->end(false);
}

void UCTecladoNum::aceptar()
{
    // A text that is no amount (empty, ".", letters typed on the keyboard) is not confirmed: the
    // entry stays open for the user to mend it.
    QString t = m_texto->text().trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // "12," has become "12." and ends as "12"; a lone "." ends empty and is refused below.
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    const auto importe = Money::parse(t);
    if (t.isEmpty() || !importe)
        return;
    // The tidy text and the reset flag are in place before TeclaOK emits, so a host that reads
    // Importe() in its handler gets the parsed amount.
    setImporte(importe->toString());
    m_entradaIniciada = false;
    TeclaOK();
}

void UCTecladoNum::borrar()
{
    m_texto->setFocus();
    const int n = static_cast<int>(m_texto->text().trimmed().size());
    m_texto->setCursorPosition(n);
    // Removes the last character wherever the caret was: "12.5" becomes "12.". An empty text is
    // left alone.
    if (n >= 1)
        m_texto->setText(m_texto->text().trimmed().left(n - 1));
}

bool UCTecladoNum::eventFilter(QObject* objeto, QEvent* evento)
{
    const bool abajo = evento->type() == QEvent::KeyPress;
    const bool arriba = evento->type() == QEvent::KeyRelease;
    if (!abajo && !arriba)
        return QWidget::eventFilter(objeto, evento);
    auto* tecla = static_cast<QKeyEvent*>(evento);
    // A held key sends repeated presses and releases, which would make its colour flicker.
    if (tecla->isAutoRepeat())
        return QWidget::eventFilter(objeto, evento);
    if (objeto == m_texto) {
        int codigo = 0;
        if (tecla->key() == Qt::Key_Backspace)
            codigo = 8;
        else if (tecla->key() >= Qt::Key_0 && tecla->key() <= Qt::Key_9)
            codigo = (tecla->modifiers() & Qt::KeypadModifier ? 96 : 48) + (tecla->key() - Qt::Key_0);
        // Zero means a key without a button here, such as a letter.
        if (codigo)
            ColorTeclaPresionada(codigo, abajo);
    } else if (objeto == m_borrar || objeto == m_aceptar)
        pintar(static_cast<QPushButton*>(objeto), abajo);
    // The base filter returns false, so the keystroke still reaches the widget and edits the text
    // as usual.
    return QWidget::eventFilter(objeto, evento);
}

} // namespace corvina::sales

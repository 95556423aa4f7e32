/*
 * Edits the card number, coupon, instalments, authorization and notes of a card payment in boxes
 * that work on copies of the public members. Cargar() copies the members into the boxes through
 * AsignarDatos(), so they must be set before it runs. aceptar() copies the boxes back through
 * TomarDatos(), while reject() empties the members. Key presses in the boxes pass first through
 * eventFilter(), which moves the focus on the advance keys and sends the card box to
 * tarjetaAvance(), where a swiped string is split up.
 */
#include "sales/ui/FrmDatosTarjeta.h"

#include "common/ui/Tema.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/ui/KoraCtrlUtil.h"
#include "platform/system/Dialogs.h"
#include "sales/ui/TeclaAvance.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvina::sales {

namespace {

// QPlainTextEdit has no maximum length of its own, so the textChanged handler in the constructor
// enforces this one.
constexpr int kLargoObservaciones = 254;

} // namespace

FrmDatosTarjeta::FrmDatosTarjeta(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Datos Tarjeta de Credito"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    lblTarjeta = new QLabel(this);
    lblTarjeta->setObjectName(QStringLiteral("lblTarjeta"));
    lblTarjeta->setAlignment(Qt::AlignCenter);
    lblTarjeta->setAutoFillBackground(true);
    QPalette celeste = lblTarjeta->palette();
    celeste.setColor(QPalette::Window, QColor(0xC0, 0xFF, 0xFF));
    lblTarjeta->setPalette(celeste);
    QFont negrita = lblTarjeta->font();
    negrita.setBold(true);
    lblTarjeta->setFont(negrita);

    // The position in this table is the index in txtFields. Entry 3 has no field, but its hidden
    // box is still created so that CUOTAS stays at index 4, which the layout and the tab order
    // rely on.
    const char* campos[5] = {"CUPONNRO", "SOCIO", "AUTORIZACION", nullptr, "CUOTAS"};
    for (int i = 0; i < 5; ++i) {
        auto* c = new QLineEdit(this);
        c->setObjectName(QStringLiteral("txtFields%1").arg(i));
        if (campos[i]) {
            c->setProperty("DataField", QString::fromLatin1(campos[i]));
            if (i != 4)
                c->setMaxLength(20);
        } else
            c->hide(); // the notes box is the several-line box below
        c->installEventFilter(this);
        txtFields << c;
    }
    txtObservaciones = new QPlainTextEdit(this);
    txtObservaciones->setObjectName(QStringLiteral("txtFields3"));
    txtObservaciones->setProperty("DataField", QStringLiteral("OBSERVACIONES"));
    txtObservaciones->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtObservaciones->setTabChangesFocus(true);
    txtObservaciones->installEventFilter(this);
    txtObservaciones->setMaximumHeight(70);
    // Cuts typed or pasted text to the limit: 300 characters become the first 254. setPlainText()
    // emits textChanged again, but the nested call finds 254 characters and stops there. It also
    // puts the cursor at the start, hence the move to the end.
    connect(txtObservaciones, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = txtObservaciones->toPlainText();
        if (t.size() > kLargoObservaciones) {
            txtObservaciones->setPlainText(t.left(kLargoObservaciones));
            txtObservaciones->moveCursor(QTextCursor::End);
        }
    });

    auto* marco = new QGroupBox(this);
    auto* g = new QGridLayout(marco);
    g->addWidget(new QLabel(QStringLiteral("Tarjeta Nro"), marco), 0, 0);
    g->addWidget(txtFields[1], 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Observaciones"), marco), 1, 0);
    g->addWidget(txtObservaciones, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Cupon Nro"), marco), 2, 0);
    g->addWidget(txtFields[0], 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Cuotas"), marco), 2, 2);
    g->addWidget(txtFields[4], 2, 3);
    g->addWidget(new QLabel(QStringLiteral("Autorizacion"), marco), 3, 0);
    g->addWidget(txtFields[2], 3, 1);

    CmdAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    CmdAceptar->setObjectName(QStringLiteral("CmdAceptar"));
    CmdCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    CmdCancelar->setObjectName(QStringLiteral("CmdCancelar"));
    // Without this Qt could treat one of the buttons as the default, and Enter would click it
    // instead of serving as an advance key.
    for (QPushButton* b : {CmdAceptar, CmdCancelar})
        b->setAutoDefault(false);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(CmdAceptar);
    botones->addWidget(CmdCancelar);
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(lblTarjeta);
    todo->addWidget(marco);
    todo->addLayout(botones);

    // Qt's own tab order follows creation, which would start at the coupon. This chain follows the
    // layout instead: card, notes, coupon, instalments, authorization, then the buttons.
    setTabOrder(txtFields[1], txtObservaciones);
    setTabOrder(txtObservaciones, txtFields[0]);
    setTabOrder(txtFields[0], txtFields[4]);
    setTabOrder(txtFields[4], txtFields[2]);
    setTabOrder(txtFields[2], CmdAceptar);
    setTabOrder(CmdAceptar, CmdCancelar);
    connect(CmdAceptar, &QPushButton::clicked, this, &FrmDatosTarjeta::aceptar);
    connect(CmdCancelar, &QPushButton::clicked, this, &FrmDatosTarjeta::reject);
}

// Gives nullptr when no box carries the field name. The callers here use the result unchecked, so
// the names they pass must match the constructor's table; the notes are not reachable this way.
QLineEdit* FrmDatosTarjeta::caja(const QString& campo) const
{
    const int i = IndiceCampo(campo, txtFields);
    return i >= 0 ? txtFields[i] : nullptr;
}

void FrmDatosTarjeta::Cargar()
{
    PrepararFormulario(this, false);
    lblTarjeta->setText(pCodigoCta + QStringLiteral(" - ") + pDescripcionCta);
    AsignarDatos();
    AplicarEstilo(*this, true, -1);
    txtFields[1]->setFocus();
}

void FrmDatosTarjeta::CampoValida(QWidget*)
{
    m_error = false;
}

void FrmDatosTarjeta::AsignarDatos()
{
    caja(QStringLiteral("SOCIO"))->setText(SocioNro.trimmed());
    caja(QStringLiteral("CUPONNRO"))->setText(CuponNro.trimmed());
    caja(QStringLiteral("CUOTAS"))->setText(Cuotas.trimmed());
    caja(QStringLiteral("AUTORIZACION"))->setText(Autorizacion.trimmed());
    txtObservaciones->setPlainText(Observaciones.trimmed());
    // Raised from the 20 set in the constructor, because a swiped string arrives in this box whole
    // before tarjetaAvance() splits it.
    caja(QStringLiteral("SOCIO"))->setMaxLength(200);
}

void FrmDatosTarjeta::TomarDatos()
{
    SocioNro = caja(QStringLiteral("SOCIO"))->text().trimmed();
    CuponNro = caja(QStringLiteral("CUPONNRO"))->text().trimmed();
    Cuotas = caja(QStringLiteral("CUOTAS"))->text().trimmed();
    Autorizacion = caja(QStringLiteral("AUTORIZACION"))->text().trimmed();
    Observaciones = txtObservaciones->toPlainText().trimmed();
}

void FrmDatosTarjeta::InicializaDatos()
{
    SocioNro.clear();
    CuponNro.clear();
    Cuotas.clear();
    Autorizacion.clear();
    Observaciones.clear();
}

// The members are updated before the check, so they already hold the typed values when the user
// answers Yes and stays in the dialog. Any other answer closes it as accepted with the blanks left
// in the members. The notes are not among the required values.
void FrmDatosTarjeta::aceptar()
{
    TomarDatos();
    CampoValida(caja(QStringLiteral("SOCIO")));
    if (CuponNro.isEmpty() || SocioNro.isEmpty() || Cuotas.isEmpty() || Autorizacion.isEmpty()) {
        const int respuesta = dialogs().message(
            QStringLiteral(
                "Los Campos Nro de Socio, Nro de Cupon, Cantidad de Cuotas y Autorizacion son "
                "Obligatorios, debera completarlos antes de iniciar la grabacion en caso contrario se "
                "abortara la misma. Desea completarlos ahora?"),
            MsgStyle::YesNo | MsgStyle::Question, QStringLiteral("Confirmacion"));
        if (respuesta == AnswerYes)
            return;
    }
    hide();
    done(QDialog::Accepted);
}

// Esc and the window's close button end up here too, as QDialog routes them through reject(). The
// members are emptied, so the host cannot get them back after a cancel.
void FrmDatosTarjeta::reject()
{
    InicializaDatos();
    hide();
    done(QDialog::Rejected);
}

// Handles an advance key in the card box. A text starting with "%b" in either case is taken as
// swiped: "%B123&NOMBRE&99" leaves "123" in the card box and "NOMBRE" in the notes, then goes to
// the coupon, past the notes already filled.
void FrmDatosTarjeta::tarjetaAvance()
{
    QLineEdit* socio = caja(QStringLiteral("SOCIO"));
    const QString texto = socio->text().trimmed();
    if (texto.startsWith(QLatin1String("%b"), Qt::CaseInsensitive)) {
        QString resto = texto.mid(2);
        const auto p = resto.indexOf(QLatin1Char('&'));
        // At least two characters must stand before the first "&"; otherwise the boxes and the
        // focus stay as they are.
        if (p > 1) {
            socio->setText(resto.left(p));
            resto = resto.mid(p + 1);
            // With no second "&" the whole rest is the holder's name.
            const auto fin = resto.indexOf(QLatin1Char('&'));
            txtObservaciones->setPlainText(fin < 0 ? resto : resto.left(fin));
            caja(QStringLiteral("CUPONNRO"))->setFocus();
        }
        return;
    }
    // A typed number of up to 10 characters stays as it is. A longer one is passed through
    // LimpiarCodigo() first and only then cut, so the 10 characters kept are counted on the
    // cleaned text.
    if (texto.size() > 10) {
        QString limpio = LimpiarCodigo(texto);
        if (limpio.size() > 10)
            limpio = limpio.left(10);
        socio->setText(limpio);
    }
    CampoValida(socio);
    // Enter is passed whichever advance key was pressed, so Up and Down leave this box just as
    // Enter does.
    int codigo = CodigoTecla::Enter;
    PasarSiguiente(codigo, socio);
}

bool FrmDatosTarjeta::eventFilter(QObject* objeto, QEvent* evento)
{
    auto* w = qobject_cast<QWidget*>(objeto);
    // Puts back black on white when a box loses the focus. The event is not consumed, so the
    // widget still does its own focus handling.
    if (evento->type() == QEvent::FocusOut && w) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, Qt::black);
        w->setPalette(p);
    }
    if (evento->type() != QEvent::KeyPress || !w)
        return QDialog::eventFilter(objeto, evento);
    auto* tecla = static_cast<QKeyEvent*>(evento);
    int codigo = CodigoAvance(*tecla);
    if (!codigo || !EsTeclaAvance(codigo))
        return QDialog::eventFilter(objeto, evento);
    // The card box is handled apart because its text may have to be split or cut before the focus
    // moves. Returning true keeps the key from the line edit.
    if (w == caja(QStringLiteral("SOCIO"))) {
        tarjetaAvance();
        return true;
    }
    CampoValida(w);
    // The notes need these keys for themselves: Enter starts a new line and Up and Down move
    // between lines. The key is therefore left to the editor, and Tab leaves the box.
    if (w == txtObservaciones)
        return codigo != CodigoTecla::Enter ? QDialog::eventFilter(objeto, evento) : false;
    if (!m_error)
        PasarSiguiente(codigo, w);
    return true;
}

} // namespace corvina::sales

/*
 * Collects a card payment: the number of instalments picks a plan of the card, and the plan's
 * percentage gives the surcharge and the amount to pay. The constructor only builds the widgets;
 * Cargar then reads pCuenta, pTotalTjt and pTotalPer, so these must be set before it is called.
 * Leaving a box or pressing an advance key runs CampoValida, which for the instalments goes
 * through CuotaValida to CalculaRecargo and rewrites the surcharge and the amount. m_error carries
 * its verdict back to the event filter. The outcome is left in pAceptar and pRecargoTjt.
 */
#include "sales/ui/FrmCuotas.h"

#include "common/CfgMasUsadas.h"
#include "common/Configuracion.h"
#include "common/ui/Tema.h"
#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/koranet/ValueFormats.h"
#include "platform/koranet/ui/KoraCtrlUtil.h"
#include "platform/system/Dialogs.h"
#include "sales/ui/TeclaAvance.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace corvina::sales {

namespace {

// The text colour defaults to black, so a call with white alone undoes the focus colours.
void fondo(QLineEdit* caja, const QColor& color, const QColor& letra = Qt::black)
{
    QPalette p = caja->palette();
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Text, letra);
    caja->setPalette(p);
}

// The plain text of an amount with the regional decimal separator and no trailing zeros.
QString textoPlano(Money m)
{
    QString t = m.toString();
    t.replace(QLatin1Char('.'), SeparadorDecimal());
    return t;
}

// Rounds to the nearest whole number, with halves going to the even one in the default rounding
// mode: 2.5 gives 2 and 3.5 gives 4. The range is checked before the cast, so 40000 raises an
// overflow error instead of wrapping to a negative count.
std::int16_t entero16(Money m)
{
    const double v = std::nearbyint(m.toDouble());
    if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max())
        raiseError(ErrorNumber::Overflow, QStringLiteral("cuotas"));
    return static_cast<std::int16_t>(v);
}

void aviso(const QString& texto)
{
    dialogs().message(texto, MsgStyle::Critical, QStringLiteral("Aviso al operador..."));
}

} // namespace

FrmCuotas::FrmCuotas(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Cobranzas con Tarjetas de Crédito. "));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // One row per box. A largo of 0 means a right-aligned amount; any other value is the maximum
    // length of a text box.
    struct Caja {
        const char* campo;
        const char* rotulo;
        bool habilitada;
        int largo;
    };
    // The position here is the index in txtFields, and other code relies on it: 0 is CUOTAS and 1
    // is IMPORTE in the key filter, the tab order and the focus handling. Reordering the rows
    // would break those uses.
    const Caja cajas[8] = {{"CUOTAS", "INGRESE LA CANTIDAD DE CUOTAS   ", true, 0},
                           {"IMPORTE", "IMPORTE A PAGAR   ", true, 0},
                           {"RECARGO", "IMPORTE RECARGO   ", false, 0},
                           {"TOTAL", "Importe Total Comprobante   ", false, 0},
                           {"SOCIO", "Tarjeta Nº", true, 20},
                           {"CUPONNRO", "Cupón Nº", true, 20},
                           {"AUTORIZACION", "Autorización", true, 20},
                           {"PERCEPCIONES", "Percepciones", false, 0}};
    auto* datos = new QGridLayout;
    // Display order, kept apart from the indices: the first grid row shows box 3 (TOTAL), the
    // second box 7 (PERCEPCIONES), the third box 0 (CUOTAS).
    const int orden[8] = {3, 7, 0, 1, 2, 4, 5, 6};
    for (int i = 0; i < 8; ++i) {
        auto* c = new QLineEdit(this);
        c->setObjectName(QStringLiteral("txtFields%1").arg(i));
        c->setProperty("DataField", QString::fromLatin1(cajas[i].campo));
        c->setEnabled(cajas[i].habilitada);
        if (cajas[i].largo)
            c->setMaxLength(cajas[i].largo);
        else
            c->setAlignment(Qt::AlignRight);
        if (i == 0 || i == 1)
            c->setProperty(kPropiedadFiltro, FiltroTecla::Importe);
        c->installEventFilter(this);
        txtFields << c;
        // Grows in step with txtFields, so the same index serves both lists.
        m_pendiente << false;
    }
    for (int fila = 0; fila < 8; ++fila) {
        const int i = orden[fila];
        // The captions contain accented letters and "º", so they are decoded as UTF-8; the field
        // names are plain ASCII.
        datos->addWidget(new QLabel(QString::fromUtf8(cajas[i].rotulo), this), fila, 0);
        datos->addWidget(txtFields[i], fila, 1);
    }
    auto* marco = new QGroupBox(this);
    marco->setObjectName(QStringLiteral("FrmBillete"));
    auto* planes = new QGridLayout(marco);
    lblTarjeta = new QLabel(QStringLiteral("TARJETA DE CREDITO"), marco);
    QFont negrita = lblTarjeta->font();
    negrita.setBold(true);
    lblTarjeta->setFont(negrita);
    planes->addWidget(lblTarjeta, 0, 0, 1, 13);
    for (int i = 0; i < kPlanes; ++i) {
        auto* b = new QLineEdit(marco);
        auto* c = new QLineEdit(marco);
        b->setObjectName(QStringLiteral("TxtBilletes%1").arg(i));
        c->setObjectName(QStringLiteral("TxtCantidad%1").arg(i));
        b->setProperty("DataField", QStringLiteral("Denominacion"));
        c->setProperty("DataField", QStringLiteral("Cantidad"));
        for (QLineEdit* x : {b, c}) {
            // The plan boxes only display the table, so they can be neither edited nor focused.
            x->setReadOnly(true);
            x->setFocusPolicy(Qt::NoFocus);
            x->setAlignment(Qt::AlignRight);
            x->setMaximumWidth(42);
        }
        // Twelve plans to a block, each block taking two grid rows, with column 0 left for the
        // captions. Plan 13 falls in block 1: its instalments go to row 3 and its surcharge to row
        // 4, both in column 2. The loop below captions two blocks, enough for 24 plans.
        const int bloque = i / 12;
        planes->addWidget(b, 1 + bloque * 2, 1 + i % 12);
        planes->addWidget(c, 2 + bloque * 2, 1 + i % 12);
        TxtBilletes << b;
        TxtCantidad << c;
    }
    for (int bloque = 0; bloque < 2; ++bloque) {
        planes->addWidget(new QLabel(QStringLiteral("CUOTAS"), marco), 1 + bloque * 2, 0);
        planes->addWidget(new QLabel(QStringLiteral("RECARGO"), marco), 2 + bloque * 2, 0);
    }
    CmdAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    CmdAceptar->setObjectName(QStringLiteral("CmdAceptar"));
    CmdCancelar = new QPushButton(QStringLiteral("[ESC] Cancelar"), this);
    CmdCancelar->setObjectName(QStringLiteral("CmdCancelar"));
    for (QPushButton* b : {CmdAceptar, CmdCancelar})
        b->setAutoDefault(false);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(CmdAceptar);
    botones->addWidget(CmdCancelar);
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(datos);
    todo->addWidget(marco);
    todo->addLayout(botones);

    // The disabled boxes 2, 3 and 7 are left out of the chain.
    setTabOrder(txtFields[0], txtFields[1]);
    setTabOrder(txtFields[1], txtFields[4]);
    setTabOrder(txtFields[4], txtFields[5]);
    setTabOrder(txtFields[5], txtFields[6]);
    setTabOrder(txtFields[6], CmdAceptar);
    setTabOrder(CmdAceptar, CmdCancelar);
    connect(CmdAceptar, &QPushButton::clicked, this, &FrmCuotas::aceptar);
    connect(CmdCancelar, &QPushButton::clicked, this, &FrmCuotas::cancelar);
}

FrmCuotas::~FrmCuotas()
{
    pRecargoTjt = Money();
    pAceptar = false;
}

QLineEdit* FrmCuotas::caja(const QString& campo) const
{
    // Finds a box by its DataField. Callers in this class use the result without a null check, so
    // the name they pass must be one of those in the constructor's table.
    const int i = IndiceCampo(campo, txtFields);
    return i >= 0 ? txtFields[i] : nullptr;
}

void FrmCuotas::Cargar()
{
    PrepararFormulario(this, false);
    lblTarjeta->setText(QStringLiteral("TARJETA DE CREDITO ") + pCuenta);
    try {
        CargarCuotas();
    } catch (const NumberedError&) {
        // The dialog opens all the same, with no plans.
    }
    // CalculaRecargo works from pTotalTjt and pTotalPer themselves; these two boxes just show
    // them.
    caja(QStringLiteral("TOTAL"))->setText(textoPlano(pTotalTjt));
    caja(QStringLiteral("PERCEPCIONES"))->setText(textoPlano(pTotalPer));
    try {
        // When set, CalculaRecargo takes the perceptions out of the base the percentage applies
        // to. If the setting cannot be read, they stay in.
        m_excluirPercepciones = Cfg(QStringLiteral("NoIncluirPercepcionEnCoefTJT"))
                                    .compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
    } catch (const NumberedError&) {
        m_excluirPercepciones = false;
    }
    AplicarEstilo(*this, true, -1);
    txtFields[0]->setFocus();
}

void FrmCuotas::CargarCuotas()
{
    ado::Recordset rs;
    // The card's account may be stored right-aligned in its 15 characters by the family's programs.
    gDB().AbrirRecordset(QStringLiteral("SELECT * FROM TA_MONEDAS_BILLETE WHERE ") +
                             CondicionCodigoTexto(QStringLiteral("CUENTA"), pCuenta, kAnchoCuenta) +
                             QStringLiteral(" ORDER BY DENOMINACION "),
                         rs);
    if (!rs.isOpen() || rs.eof()) {
        for (int i = 0; i < kPlanes; ++i) {
            TxtBilletes[i]->clear();
            TxtCantidad[i]->clear();
        }
        return;
    }
    // Rows beyond kPlanes are not shown, and so cannot be chosen by CuotaValida either.
    for (int i = 0; i < kPlanes && !rs.eof(); ++i, rs.moveNext()) {
        // TxtBilletes holds a plan's number of instalments and TxtCantidad its surcharge
        // percentage, whatever their names suggest.
        TxtBilletes[i]->setText(TextoCampo(rs.field(QStringLiteral("Denominacion"))));
        TxtCantidad[i]->setText(TextoCampo(rs.field(QStringLiteral("Recargo"))));
    }
}

bool FrmCuotas::CuotaValida()
{
    // CampoValida has already made sure this is at least 1. A request for 0 would be met by any
    // plan of zero or more instalments.
    const std::int16_t pedidas = entero16(TextoAMoneda(caja(QStringLiteral("CUOTAS"))->text()));
    for (int i = 0; i < kPlanes; ++i) {
        fondo(TxtBilletes[i], Qt::white);
        fondo(TxtCantidad[i], Qt::white);
    }
    for (int i = 0; i < kPlanes; ++i) {
        // Takes the first plan that covers the request, which is why CargarCuotas sorts by
        // DENOMINACION. With plans of 3, 6 and 12, asking for 4 selects 6. Asking for 13 matches
        // none, and the surcharge already calculated is left alone.
        if (entero16(TextoAMoneda(TxtBilletes[i]->text())) >= pedidas) {
            fondo(TxtBilletes[i], QColor(255, 255, 0));
            fondo(TxtCantidad[i], QColor(255, 255, 0));
            // At this stage pRecargoTjt is a percentage; aceptar later replaces it with an amount.
            pRecargoTjt = TextoAMoneda(TxtCantidad[i]->text());
            CalculaRecargo();
            return true;
        }
    }
    return false;
}

void FrmCuotas::CalculaRecargo()
{
    // With a total of 1210, perceptions of 210 and 10 percent, leaving the perceptions out gives a
    // base of 1000, a surcharge of 100 and an amount of 1310. Keeping them in gives 121 and 1331.
    const Money base = m_excluirPercepciones ? pTotalTjt - pTotalPer : pTotalTjt;
    const double recargo = (base * pRecargoTjt).toDouble() / 100;
    caja(QStringLiteral("Recargo"))
        ->setText(FmtMoneda(QString::number(recargo, 'g', 15), ModoDecimales::Configurado));
    // Reads the surcharge back from its box, so it must come after the line that writes it. The
    // amount then adds up with the surcharge as displayed, after its formatting.
    caja(QStringLiteral("importe"))
        ->setText(textoPlano(pTotalTjt + TextoAMoneda(caja(QStringLiteral("RECARGO"))->text())));
}

// Checks one box according to its DataField and leaves the verdict in m_error. Boxes other than
// CUOTAS and IMPORTE have no rule and pass.
void FrmCuotas::CampoValida(QLineEdit* Texto)
{
    m_error = false;
    const QString campo = Texto->property("DataField").toString();
    const QString texto = Texto->text();
    QString mensaje;
    try {
        if (campo.compare(QLatin1String("CUOTAS"), Qt::CaseInsensitive) == 0) {
            // A count that rounds to no instalment at all is as wrong as zero.
            if (!(TextoAMoneda(texto) > Money()) || entero16(TextoAMoneda(texto)) < 1)
                mensaje = QStringLiteral("Debe ingresar un valor mayor a cero!!!");
            else if (!CuotaValida())
                mensaje = QStringLiteral("Cantidad de Cuotas incorrecto");
        } else if (campo.compare(QLatin1String("IMPORTE"), Qt::CaseInsensitive) == 0) {
            // The amount must be above zero and at most the total plus the surcharge. A smaller
            // payment has its surcharge recalculated on what is paid: with a total of 1000, no
            // perceptions and 10 percent, entering 550 instead of 1100 changes the surcharge from
            // 100 to 55. Both sides are rounded to two decimals so that a smaller difference does
            // not count as a partial payment.
            const Money importe = TextoAMoneda(texto);
            const Money recargo = TextoAMoneda(caja(QStringLiteral("RECARGO"))->text());
            if (!(importe > Money()))
                mensaje = QStringLiteral("Debe ingresar un valor mayor a cero!!!");
            else if (importe > recargo + pTotalTjt)
                mensaje = QStringLiteral("Importe Incorrecto, no puede superar el total mas recargos");
            else if (importe.rounded(2) < (recargo + pTotalTjt - pTotalPer).rounded(2))
                caja(QStringLiteral("RECARGO"))
                    ->setText(QString::number((importe * pRecargoTjt).toDouble() / 100, 'g', 15));
        }
    } catch (const NumberedError& e) {
        gDB().TratamientoErrores(e.info(), std::nullopt, QStringLiteral("CAMPO_VALIDA"));
        // A failed conversion counts as an invalid entry, so an advance key does not leave the
        // box.
        m_error = true;
        return;
    }
    if (!mensaje.isEmpty()) {
        m_error = true;
        aviso(mensaje);
    }
}

void FrmCuotas::aceptar()
{
    pAceptar = true;
    // From here pRecargoTjt is the surcharge amount shown in the box, no longer the plan's
    // percentage.
    pRecargoTjt = TextoAMoneda(caja(QStringLiteral("RECARGO"))->text());
    hide();
    done(QDialog::Accepted);
}

void FrmCuotas::cancelar()
{
    pRecargoTjt = Money();
    pAceptar = false;
    hide();
    done(QDialog::Rejected);
}

// Closing from the title bar arrives here too, since QDialog's close event calls reject().
// cancelar finishes with done(), so it does not come back to this method.
void FrmCuotas::reject()
{
    // Esc cancels, as the cancel button's caption says.
    cancelar();
}

void FrmCuotas::keyPressEvent(QKeyEvent* evento)
{
    // Serves F2 when the focus is outside the boxes, for example on a button; inside them the
    // event filter takes it first.
    if (evento->key() == Qt::Key_F2) {
        aceptar();
        return;
    }
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter) {
        // Enter is swallowed so that QDialog does not act on it. Esc goes on to QDialog, which
        // calls reject().
        evento->accept();
        return;
    }
    QDialog::keyPressEvent(evento);
}

bool FrmCuotas::eventFilter(QObject* objeto, QEvent* evento)
{
    // The cast only serves the pointer comparison: an object that is not one of the boxes gives -1
    // and is passed on untouched.
    const int i = txtFields.indexOf(static_cast<QLineEdit*>(objeto));
    if (i < 0)
        return QDialog::eventFilter(objeto, evento);
    auto* c = txtFields[i];
    switch (evento->type()) {
    case QEvent::FocusIn:
        // Marks the box as still to be validated. Whichever comes first, an advance key or the
        // loss of focus, clears the mark, so one visit is not validated twice.
        m_pendiente[i] = true;
        fondo(c, AQColor(gColorFondo), AQColor(gColorLetra));
        break;
    case QEvent::FocusOut:
        fondo(c, Qt::white);
        // IMPORTE is exempt here and is checked only on an advance key, so clicking elsewhere does
        // not validate it.
        if (m_pendiente[i] && i != 1) {
            m_pendiente[i] = false;
            CampoValida(c);
        }
        break;
    case QEvent::KeyPress: {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        if (tecla->key() == Qt::Key_F2) {
            aceptar();
            return true;
        }
        int codigo = CodigoAvance(*tecla);
        if (codigo && EsTeclaAvance(codigo)) {
            // Cleared before validating because both outcomes can take the focus away: an error
            // opens a message and success moves to the next box. Either would otherwise validate
            // again through FocusOut.
            m_pendiente[i] = false;
            CampoValida(c);
            if (!m_error)
                PasarSiguiente(codigo, c);
            return true;
        }
        if (!tecla->text().isEmpty() && tecla->text().at(0).isPrint()) {
            int caracter = tecla->text().at(0).unicode();
            // The character comes back as 0 to be refused, or changed to be typed in place of the
            // key pressed; left as it was, it reaches the box normally.
            FiltrarTecla(c, caracter);
            if (caracter == 0)
                return true;
            if (caracter != tecla->text().at(0).unicode()) {
                c->insert(QString(QChar(caracter)));
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(objeto, evento);
}

} // namespace corvina::sales

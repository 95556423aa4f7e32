/*
 * Shows a document's totals in a modal dialog and records whether the user accepted them. The
 * amounts and rates are members inherited from pricing::FormularioTotales, and MostrarValores()
 * formats them into the labels and read-only boxes built by the constructor. MostrarModal()
 * refreshes the display and blocks until the dialog closes; the outcome is then in pAcepto and,
 * after an acceptance, pImprimirRecibo. The labels are found by object name and the discount boxes
 * by index, so the names and the order used in the constructor must match those used by
 * MostrarValores().
 */
#include "sales/ui/FrmMvVentasTotales.h"

#include "common/ui/Tema.h"
#include "platform/koranet/ValueFormats.h"
#include "platform/koranet/ui/KoraCtrlUtil.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace corvina::sales {

using pricing::CajaTotales;

namespace {

// Format of the labels on the totals page. The boxes use importeCaja(), which leaves out the last
// argument, so a change of format may be needed in both.
QString importeVisible(const Money& m)
{
    return FmtMoneda(m, ModoDecimales::Configurado, true);
}

QString importeCaja(const Money& m)
{
    return FmtMoneda(m, ModoDecimales::Configurado);
}

// A blank rate reads as "0", so a caption becomes "I.V.A. 0 %" rather than showing a gap before
// the percent sign.
QString tasaVisible(const QString& tasa)
{
    return tasa.trimmed().isEmpty() ? QStringLiteral("0") : tasa.trimmed();
}

} // namespace

FrmMvVentasTotales::FrmMvVentasTotales(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Totales del Comprobante"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("FrmMvVentasTotales"));

    ChkImprimeCobranza = new QCheckBox(QStringLiteral("&Imprimir Recibo"), this);
    ChkImprimeCobranza->setObjectName(QStringLiteral("ChkImprimeCobranza"));
    CmdAceptar = new QPushButton(QStringLiteral("[F2]  Aceptar"), this);
    CmdAceptar->setObjectName(QStringLiteral("CmdAceptar"));
    CmdCancelar = new QPushButton(QStringLiteral("[Esc]  Cancelar"), this);
    CmdCancelar->setObjectName(QStringLiteral("CmdCancelar"));
    // Keeps Qt from making either button the default one, which Enter would click from elsewhere
    // in the dialog.
    for (QPushButton* b : {CmdAceptar, CmdCancelar})
        b->setAutoDefault(false);

    // Withholdings: kept out of sight, as the family's form keeps them.
    Frame2 = new QGroupBox(QStringLiteral("FRAME OCULTO"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* oculto = new QGridLayout(Frame2);
    const char* retenciones[3] = {"Retención I.V.A.", "Retención Ingresos Brutos", "Retención Ganancias"};
    // Holds the addresses of the member pointers, so that the loop can create each box and store
    // it in its own member. The three arrays run in parallel and must keep the same order.
    QLineEdit** cajasOcultas[3] = {&TxtTot_RetIVA2, &TxtTot_RetIB2, &TxtTot_RetGan2};
    const char* nombresOcultos[3] = {"TxtTot_RetIVA2", "TxtTot_RetIB2", "TxtTot_RetGan2"};
    for (int i = 0; i < 3; ++i) {
        // The captions hold accented letters and are read as UTF-8; the object names are plain
        // ASCII, for which Latin-1 is enough.
        auto* l = new QLabel(QString::fromUtf8(retenciones[i]), Frame2);
        lblTitulo << l;
        *cajasOcultas[i] = new QLineEdit(Frame2);
        (*cajasOcultas[i])->setObjectName(QString::fromLatin1(nombresOcultos[i]));
        oculto->addWidget(l, i, 0);
        oculto->addWidget(*cajasOcultas[i], i, 1);
    }
    Frame2->setVisible(false);

    FrmTotales = new QGroupBox(QStringLiteral("TOTALES"), this);
    FrmTotales->setObjectName(QStringLiteral("FrmTotales"));
    auto* totales = new QGridLayout(FrmTotales);
    // Each entry ties a member pointer to its object name and caption, and its position gives the
    // row in the frame. The captions' trailing blanks are trimmed off in the loop.
    struct Caja {
        QLineEdit** caja;
        const char* nombre;
        const char* rotulo;
    } cajas[6] = {{&TxtTot_Debitos, "TxtTot_Debitos", "Comprobantes                      "},
                  {&TxtTot_Cobrado, "TxtTot_Cobrado", "Total Medios de Pago       "},
                  {&TxtTot_Creditos, "TxtTot_Creditos", "Anticipos/N.Creditos Aplicados"},
                  {&TxtTot_Descuentos, "TxtTot_Descuentos", "Importe Descuentos Otorgados"},
                  {&TxtAnticipo, "TxtAnticipo", "Anticipo a Generar"},
                  {&TxtImporteRecargo, "TxtImporteRecargo", "Importe Recargo "}};
    for (int i = 0; i < 6; ++i) {
        auto* l = new QLabel(QString::fromLatin1(cajas[i].rotulo).trimmed(), FrmTotales);
        lblTitulo << l;
        auto* c = new QLineEdit(FrmTotales);
        c->setObjectName(QString::fromLatin1(cajas[i].nombre));
        c->setAlignment(Qt::AlignRight);
        // The amounts come from the document and the payments; the form takes none typed.
        c->setReadOnly(true);
        // Tab and mouse clicks pass over these boxes, so the focus stays on controls the user can
        // act on.
        c->setFocusPolicy(Qt::NoFocus);
        // Wide enough for a document's total in the millions, which the box must show whole.
        c->setMinimumWidth(c->fontMetrics().horizontalAdvance(QStringLiteral("999.999.999,99")) + 16);
        *cajas[i].caja = c;
        totales->addWidget(l, i, 0);
        totales->addWidget(c, i, 1);
    }

    ChkNoPasarACosto =
        new QCheckBox(QStringLiteral("** sin uso aqui ** No trasladar el Dto Total a Costos"), this);
    ChkNoPasarACosto->setObjectName(QStringLiteral("ChkNoPasarACosto"));
    ChkNoPasarACosto->setToolTip(QStringLiteral("No trasladar el descuento total a los costos"));
    optPagoEnDestino = new QCheckBox(QStringLiteral("Pago en Destino"), this);
    optPagoEnDestino->setObjectName(QStringLiteral("optPagoEnDestino"));
    optPagoEnDestino->setVisible(false);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    auto* paginaTotales = new QWidget(SSTab1);
    auto* grilla = new QGridLayout(paginaTotales);
    // Counts the rows as they are added and ends at 13. The final value is used twice below: as
    // the empty row that takes the spare height, and as the number of rows the TOTALES frame
    // spans.
    int f = 0;
    fila(grilla, f++, QStringLiteral("Subtotal"), QStringLiteral("Parcial"));
    fila(grilla, f++, QStringLiteral("Neto Gravado"), QStringLiteral("NetoGravado"));
    fila(grilla, f++, QStringLiteral("Neto No Gravado"), QStringLiteral("NetoNoGravado"));
    // These captions start empty because they contain the rate, which MostrarValores() writes.
    // They are kept in m_rotulosIva in rate order, so index 0 belongs to "IVA1".
    for (int i = 1; i <= 3; ++i) {
        m_rotulosIva << fila(grilla, f++, QString(), QStringLiteral("IVA%1").arg(i));
    }
    fila(grilla, f++, QStringLiteral("Recargo I.V.A."), QStringLiteral("IVARec"));
    fila(grilla, f++, QStringLiteral("Impuestos Internos"), QStringLiteral("ImpuestoInterno"));
    fila(grilla, f++, QStringLiteral("Impuesto ITC"), QStringLiteral("ImpuestoITC"));
    fila(grilla, f++, QStringLiteral("Percepción I.V.A."), QStringLiteral("PercepcionIVA"));
    fila(grilla, f++, QStringLiteral("Percepción Ingresos Brutos"), QStringLiteral("PercepcionIBrutos"));
    fila(grilla, f++, QStringLiteral("Otras Percepciones"), QStringLiteral("PercepcionOTRAS"));
    QLabel* rotuloTotal = fila(grilla, f++, QStringLiteral("TOTAL"), QStringLiteral("Total"));
    QFont grande = rotuloTotal->font();
    grande.setBold(true);
    grande.setPointSizeF(grande.pointSizeF() * 1.4);
    rotuloTotal->setFont(grande);
    importe(QStringLiteral("Total"))->setFont(grande);
    grilla->setRowStretch(f, 1);
    // The TOTALES frame belongs to the totals page: a document whose totals are kept out of sight
    // shows none of them.
    FrmTotales->setParent(paginaTotales);
    grilla->addWidget(FrmTotales, 0, 2, f, 1, Qt::AlignTop);
    grilla->setColumnMinimumWidth(1, 120);
    grilla->setHorizontalSpacing(16);
    SSTab1->addTab(paginaTotales, QStringLiteral("Totales"));

    auto* paginaDescuentos = new QWidget(SSTab1);
    auto* campos = new QGridLayout(paginaDescuentos);
    // The position in this table becomes the index in txtFields. MostrarValores() fills the boxes
    // by that index, so reordering the entries means changing the assignments there as well.
    struct Campo {
        const char* campo;
        const char* rotulo;
    } definicion[6] = {{"Parcial", "Subtotal"},
                       {"PorcentDescuento", "% Descuento"},
                       {"ImpDescuento", "Importe Descuento"},
                       {"AlicIva", "Alícuota I.V.A."},
                       {"AlicIvaRec", "Alícuota Recargo I.V.A."},
                       {"AlicIva2", "Alícuota I.V.A. 2"}};
    for (int i = 0; i < 6; ++i) {
        auto* c = new QLineEdit(paginaDescuentos);
        c->setObjectName(QStringLiteral("txtFields%1").arg(i));
        c->setProperty("DataField", QString::fromLatin1(definicion[i].campo));
        c->setAlignment(Qt::AlignRight);
        // The form computes nothing from a changed discount or rate: the boxes show the
        // document's values, enabled or locked by the user's rights.
        c->setReadOnly(true);
        campos->addWidget(new QLabel(QString::fromUtf8(definicion[i].rotulo), paginaDescuentos), i, 0);
        campos->addWidget(c, i, 1);
        txtFields << c;
    }
    txtFields[0]->setText(QStringLiteral("0.00"));
    txtFields[0]->setEnabled(false);
    campos->setRowStretch(6, 1);
    SSTab1->addTab(paginaDescuentos, QStringLiteral("Descuentos y Alícuotas"));

    auto* opciones = new QVBoxLayout;
    opciones->addWidget(ChkImprimeCobranza);
    opciones->addWidget(ChkNoPasarACosto);
    opciones->addWidget(optPagoEnDestino);
    auto* botones = new QHBoxLayout;
    botones->addLayout(opciones);
    botones->addStretch();
    botones->addWidget(CmdAceptar, 0, Qt::AlignBottom);
    botones->addWidget(CmdCancelar, 0, Qt::AlignBottom);
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(SSTab1, 1);
    todo->addWidget(Frame2);
    todo->addLayout(botones);

    connect(CmdAceptar, &QPushButton::clicked, this, &FrmMvVentasTotales::aceptar);
    connect(CmdCancelar, &QPushButton::clicked, this, &FrmMvVentasTotales::reject);
    AplicarEstilo(*this, true, -1);
    // Must come after all widgets exist, since it writes to them unchecked. It also gives the VAT
    // rows their captions and hides the second and third when their amounts are zero.
    MostrarValores();
}

// Adds a caption and an amount label as row f of the grid and returns the caption, for callers
// that restyle or rewrite it. The amount label is named "lbl" plus nombre, so "Total" becomes
// "lblTotal", and goes into m_importes, where importe() finds it.
QLabel* FrmMvVentasTotales::fila(QGridLayout* grilla, int f, const QString& rotulo, const QString& nombre)
{
    auto* r = new QLabel(rotulo, grilla->parentWidget());
    auto* v = new QLabel(grilla->parentWidget());
    v->setObjectName(QStringLiteral("lbl") + nombre);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    v->setMinimumWidth(120);
    grilla->addWidget(r, f, 0);
    grilla->addWidget(v, f, 1);
    m_importes << v;
    return r;
}

// Searches by object name without the "lbl" prefix and gives nullptr when nothing matches.
// MostrarValores() uses the result unchecked, so a row renamed in the constructor must be renamed
// there too.
QLabel* FrmMvVentasTotales::importe(const QString& nombre) const
{
    for (QLabel* l : m_importes)
        if (l->objectName() == QStringLiteral("lbl") + nombre)
            return l;
    return nullptr;
}

// Rewrites every amount from the members, so it can be called again whenever they change. Text
// placed directly in a box is replaced by the member's value.
void FrmMvVentasTotales::MostrarValores()
{
    importe(QStringLiteral("Parcial"))->setText(importeVisible(pParcial));
    importe(QStringLiteral("NetoGravado"))->setText(importeVisible(pNetoGravado));
    importe(QStringLiteral("NetoNoGravado"))->setText(importeVisible(pNetoNoGravado));
    const QString tasas[3] = {pAlicIVA, pAlicIVA2, pAlicIVA3};
    const Money ivas[3] = {pImporteIVA, pImporteIVA2, pImporteIVA3};
    // The amount decides whether a row is shown, not the rate: a second rate of "10.5" with amount
    // 0 still gets the caption "I.V.A. 10.5 %", but caption and amount are both hidden. Visibility
    // is set on each pass, so a row comes back once its amount is no longer zero.
    for (int i = 0; i < 3; ++i) {
        QLabel* valor = importe(QStringLiteral("IVA%1").arg(i + 1));
        m_rotulosIva[i]->setText(QStringLiteral("I.V.A. %1 %").arg(tasaVisible(tasas[i])));
        valor->setText(importeVisible(ivas[i]));
        // Only the first rate is always shown; the others when the document uses them.
        const bool ver = i == 0 || !ivas[i].isZero();
        m_rotulosIva[i]->setVisible(ver);
        valor->setVisible(ver);
    }
    importe(QStringLiteral("IVARec"))->setText(importeVisible(pImporteIVARec));
    importe(QStringLiteral("ImpuestoInterno"))->setText(importeVisible(pImpuestoInterno));
    importe(QStringLiteral("ImpuestoITC"))->setText(importeVisible(pimpuestoITC));
    importe(QStringLiteral("PercepcionIVA"))->setText(importeVisible(pPercepcionIVA));
    importe(QStringLiteral("PercepcionIBrutos"))->setText(importeVisible(pPercepcionIBrutos));
    importe(QStringLiteral("PercepcionOTRAS"))->setText(importeVisible(pPercepcionOTRAS));
    importe(QStringLiteral("Total"))->setText(importeVisible(pTotal));

    TxtTot_Debitos->setText(importeCaja(pTotal));
    TxtTot_Cobrado->setText(importeCaja(mTotalCobrado));
    TxtTot_Creditos->setText(importeCaja(mTotalCreditos));
    TxtTot_Descuentos->setText(importeCaja(pImporteDescuento));
    TxtAnticipo->setText(importeCaja(mTotalAnticipo));
    TxtImporteRecargo->setText(importeCaja(Money()));

    txtFields[0]->setText(importeCaja(pParcial));
    // The percentage is a floating-point number, and 15 significant digits drop its binary noise:
    // 0.1 + 0.2, held as 0.30000000000000004, is passed on as "0.3".
    txtFields[1]->setText(FmtMoneda(QString::number(pDescuento, 'g', 15), ModoDecimales::Configurado));
    txtFields[2]->setText(importeCaja(pImporteDescuento));
    txtFields[3]->setText(tasaVisible(pAlicIVA));
    txtFields[4]->setText(tasaVisible(pAlicIVARec));
    txtFields[5]->setText(tasaVisible(pAlicIVA2));
}

// Only refreshes the display; the argument is left as the caller passed it.
void FrmMvVentasTotales::ObtieneTotales(QVariant&)
{
    MostrarValores();
}

void FrmMvVentasTotales::MostrarModal()
{
    // Shown again while on screen: hidden first, then shown modally once more.
    if (isVisible())
        hide();
    // An acceptance counts for the display it ends, never for a later one.
    pAcepto = false;
    // The members may have changed since the last display, so the boxes are refilled before the
    // dialog appears. The result of exec() is not used, because aceptar() and reject() leave the
    // outcome in pAcepto.
    MostrarValores();
    CmdAceptar->setFocus();
    exec();
}

// Hiding the dialog while exec() is running ends its event loop as well, so MostrarModal()
// returns, with pAcepto still false if nothing was accepted.
void FrmMvVentasTotales::Ocultar()
{
    hide();
}

// Hides the form but does not destroy it: its lifetime belongs to whoever holds the pointer made
// by the factory below.
void FrmMvVentasTotales::Descargar()
{
    hide();
}

// Index 0 is the totals page because the constructor adds it first; a tab inserted before it would
// be hidden in its place. The widgets on the page live on, so TextoCaja() and setTextoCaja() keep
// working.
void FrmMvVentasTotales::OcultarTotales()
{
    SSTab1->setTabVisible(0, false);
}

// Maps the pricing side's box identifiers to the widgets. No case leads to TxtImporteRecargo.
QLineEdit* FrmMvVentasTotales::caja(CajaTotales c) const
{
    switch (c) {
    case CajaTotales::Debitos:
        return TxtTot_Debitos;
    case CajaTotales::Cobrado:
        return TxtTot_Cobrado;
    case CajaTotales::Creditos:
        return TxtTot_Creditos;
    case CajaTotales::Descuentos:
        return TxtTot_Descuentos;
    case CajaTotales::Anticipo:
        return TxtAnticipo;
    }
    // Reached for a value outside the cases above, so that TextoCaja() and setTextoCaja() never
    // get a null pointer from here.
    return TxtTot_Debitos;
}

QString FrmMvVentasTotales::TextoCaja(CajaTotales c) const
{
    return caja(c)->text();
}

// The text lasts until the next MostrarValores(), which MostrarModal() also runs before showing
// the form. A value meant to survive that belongs in the member behind the box.
void FrmMvVentasTotales::setTextoCaja(CajaTotales c, const QString& texto)
{
    caja(c)->setText(texto);
}

// Returns the numbers of a VB check box: 0 unchecked, 1 checked, 2 grayed. Qt numbers the last two
// the other way round (PartiallyChecked is 1, Checked is 2), so a plain cast would swap them.
int FrmMvVentasTotales::ValorNoPasarACosto() const
{
    switch (ChkNoPasarACosto->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

// The namespace is needed: inside the class the bare name finds this one-argument method and hides
// the free function.
int FrmMvVentasTotales::IndiceCampo(const QString& campo) const
{
    return corvina::IndiceCampo(campo, txtFields);
}

// An index out of range is ignored, so a negative one does no harm. Enabling a box does not make
// it editable, as the constructor sets them all read-only.
void FrmMvVentasTotales::setCampoHabilitado(int indice, bool habilitado)
{
    if (indice >= 0 && indice < txtFields.size())
        txtFields[indice]->setEnabled(habilitado);
}

// Ignores an index out of range, like setCampoHabilitado(). The next MostrarValores() overwrites
// the text.
void FrmMvVentasTotales::setTextoCampo(int indice, const QString& texto)
{
    if (indice >= 0 && indice < txtFields.size())
        txtFields[indice]->setText(texto);
}

// Both results are stored before accept(), which ends the exec() that MostrarModal() is waiting
// in. pImprimirRecibo is written only here, so a cancel leaves its earlier value.
void FrmMvVentasTotales::aceptar()
{
    pImprimirRecibo = ChkImprimeCobranza->isChecked();
    pAcepto = true;
    accept();
}

// The Cancelar button, Esc and the window's close button all arrive here, so each way of
// cancelling clears pAcepto.
void FrmMvVentasTotales::reject()
{
    pAcepto = false;
    QDialog::reject();
}

// F2 works as the Aceptar button does. The other keys go to QDialog, which turns Esc into
// reject().
void FrmMvVentasTotales::keyPressEvent(QKeyEvent* evento)
{
    if (evento->key() == Qt::Key_F2) {
        aceptar();
        return;
    }
    QDialog::keyPressEvent(evento);
}

// Registers a factory that builds a new form, without a parent widget, on each call. The
// unique_ptr hands its ownership to the caller, so no Qt parent may delete it as well.
void InstalarFrmMvVentasTotales()
{
    pricing::setFabricaFormularioTotales([] { return std::make_unique<FrmMvVentasTotales>(); });
}

} // namespace corvina::sales

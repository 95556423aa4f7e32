/*
 * Lets the user choose a currency and enter a rate and a quantity, and shows their product as the
 * amount. The event filter sees focus and keys before the boxes do: it remembers the last focused
 * box in m_cajaActiva, filters typed characters and moves the focus on advance keys. The on-screen
 * keypad writes into that remembered box, and edits to the rate or quantity are copied back to the
 * keypad. aceptar validates the rate and only then fills Moneda and Cotizacion and closes; a
 * refused rate leaves the dialog open.
 */
#include "sales/ui/FrmCotiz.h"

#include "common/CfgMasUsadas.h"
#include "common/ui/Tema.h"
#include "data/DB_Dll.h"
#include "platform/ado/DecimalText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/ValueFormats.h"
#include "platform/koranet/ui/KoraCtrlUtil.h"
#include "platform/system/Dialogs.h"
#include "sales/ui/TeclaAvance.h"
#include "sales/ui/UCTecladoNum.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvina::sales {

FrmCotiz::FrmCotiz(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Ingrese Moneda y Cotización"));
    // CustomizeWindowHint turns off the default title bar buttons, so just the title and the close
    // button asked for here remain.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* marco = new QGroupBox(this);
    auto* campos = new QFormLayout(marco);
    CmbMoneda = new QComboBox(marco);
    CmbMoneda->setObjectName(QStringLiteral("CmbMoneda"));
    TxtCotiz = new QLineEdit(marco);
    TxtCotiz->setObjectName(QStringLiteral("TxtCotiz"));
    TxtCantidad = new QLineEdit(marco);
    TxtCantidad->setObjectName(QStringLiteral("TxtCantidad"));
    TxtImporte = new QLineEdit(marco);
    TxtImporte->setObjectName(QStringLiteral("TxtImporte"));
    QPalette cian = TxtImporte->palette();
    cian.setColor(QPalette::Base, QColor(192, 255, 255));
    TxtImporte->setPalette(cian);
    for (QLineEdit* caja : {TxtCotiz, TxtCantidad, TxtImporte}) {
        caja->setAlignment(Qt::AlignRight);
        // The property marks the box as an amount for FiltrarTecla. The event filter is what calls
        // it, so a box needs both.
        caja->setProperty(kPropiedadFiltro, FiltroTecla::Importe);
        caja->installEventFilter(this);
    }
    CmbMoneda->installEventFilter(this);
    campos->addRow(QStringLiteral("Moneda:"), CmbMoneda);
    campos->addRow(QStringLiteral("Cotización:"), TxtCotiz);
    campos->addRow(QStringLiteral("Cantidad"), TxtCantidad);
    campos->addRow(QStringLiteral("Importe"), TxtImporte);

    CmdOK = new QPushButton(QStringLiteral("&Aceptar"), this);
    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    CmdCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    CmdCancelar->setObjectName(QStringLiteral("CmdCancelar"));
    for (QPushButton* b : {CmdOK, CmdCancelar}) {
        // QDialog makes its push buttons auto-default, and Enter would then click one. Here Enter
        // only moves between fields.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    UCTecladoNum1 = new UCTecladoNum(this);
    UCTecladoNum1->setObjectName(QStringLiteral("UCTecladoNum1"));

    auto* izquierda = new QVBoxLayout;
    izquierda->addWidget(marco);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(CmdOK);
    botones->addWidget(CmdCancelar);
    izquierda->addLayout(botones);
    izquierda->addStretch();
    auto* todo = new QHBoxLayout(this);
    todo->addLayout(izquierda);
    todo->addWidget(UCTecladoNum1);

    setTabOrder(TxtCantidad, CmdOK);
    setTabOrder(CmdOK, TxtCotiz);
    setTabOrder(TxtCotiz, CmbMoneda);
    setTabOrder(CmbMoneda, TxtImporte);
    setTabOrder(TxtImporte, CmdCancelar);

    connect(CmdOK, &QPushButton::clicked, this, &FrmCotiz::aceptar);
    connect(CmdCancelar, &QPushButton::clicked, this, &FrmCotiz::cancelar);
    // activated fires for a choice made by the user, not for setCurrentIndex, which is why
    // CargarMonedas calls the hook itself. Positions start at 0 and the hook counts from 1.
    connect(CmbMoneda, &QComboBox::activated, this,
            [this](int posicion) { CargarCotizacionMoneda(static_cast<std::int16_t>(posicion + 1)); });
    connect(TxtCantidad, &QLineEdit::textChanged, this,
            [this](const QString& t) { UCTecladoNum1->setImporte(t); });
    connect(TxtCotiz, &QLineEdit::textChanged, this,
            [this](const QString& t) { UCTecladoNum1->setImporte(t); });
    connect(UCTecladoNum1, &UCTecladoNum::ImporteCambiado, this, [this](const QString& valor) {
        QLineEdit* caja = m_cajaActiva == 1   ? TxtCotiz
                          : m_cajaActiva == 2 ? TxtCantidad
                          : m_cajaActiva == 3 ? TxtImporte
                                              : nullptr;
        // Text that came from the box returns here unchanged. Skipping setText then matters
        // because it would move the cursor to the end and drop the undo history.
        if (caja && caja->text() != valor)
            caja->setText(valor);
        ObtieneTxtImporte();
    });
    // Confirming on the keypad acts like Enter in the box last focused. Before any box has had
    // focus, m_cajaActiva is 0 and the starting widget is null.
    connect(UCTecladoNum1, &UCTecladoNum::ImporteConfirmado, this, [this] {
        int tecla = CodigoTecla::Enter;
        QWidget* desde = m_cajaActiva == 1   ? TxtCotiz
                         : m_cajaActiva == 2 ? TxtCantidad
                         : m_cajaActiva == 3 ? TxtImporte
                                             : nullptr;
        PasarSiguiente(tecla, desde);
        ObtieneTxtImporte();
    });

    PrepararFormulario(this, false);
    CargarMonedas();
    Cancelar = false;
    AplicarEstilo(*this, true, -1);
    TxtCantidad->setFocus();
}

void FrmCotiz::CargarMonedas()
{
    CmbMoneda->clear();
    ado::Recordset rs;
    try {
        // The order matters beyond display: aceptar reports the chosen currency by its position in
        // this list.
        gDB().AbrirRecordset(QStringLiteral("SELECT * FROM TA_MONEDAS  with(nolock)  ORDER BY CODIGO"), rs);
        if (!rs.isOpen())
            return;
        for (; !rs.eof(); rs.moveNext())
            CmbMoneda->addItem(TextoCampo(rs.field(QStringLiteral("Descripcion"))).trimmed());
    } catch (const NumberedError&) {
        // A database error does not stop the dialog from opening; the combo box keeps whatever
        // entries were read before it.
        return;
    }
    if (CmbMoneda->count() == 0)
        return;
    CmbMoneda->setCurrentIndex(0);
    CargarCotizacionMoneda(1);
}

void FrmCotiz::CargarCotizacionMoneda(std::int16_t) {}

void FrmCotiz::ObtieneTxtImporte()
{
    // A product beyond the amount range shows an empty amount rather than failing the dialog.
    try {
        const Money producto = TextoAMoneda(TxtCotiz->text()) * TextoAMoneda(TxtCantidad->text());
        // A rate of 10 and a quantity of 3 give 30, shown with the configured number of decimals.
        TxtImporte->setText(FmtMoneda(producto.toString(), ModoDecimales::Configurado));
    } catch (const NumberedError&) {
        TxtImporte->clear();
    }
}

void FrmCotiz::aceptar()
{
    ObtieneTxtImporte();
    // Read as every amount of these dialogs is (TextoAMoneda): "1.234,5" and "1234.5" are numbers.
    const QString cotizacion = TxtCotiz->text().trimmed();
    // Tested before converting, so text that is not a number gets its own message instead of being
    // treated as an amount.
    if (cotizacion.isEmpty() || !ado::decimal::parseFlexible(cotizacion)) {
        dialogs().message(QStringLiteral("El campo cotización debe ser numérico"), MsgStyle::Critical,
                          QStringLiteral("Aviso al operador"));
        return;
    }
    // The conversion can still fail for a well-formed number that is too large. The result stays
    // in a local until every check has passed, so a refusal leaves Cotizacion as it was.
    Money valor;
    try {
        valor = TextoAMoneda(cotizacion);
    } catch (const NumberedError&) {
        dialogs().message(QStringLiteral("La cotización informada excede el importe máximo admitido"),
                          MsgStyle::Critical, QStringLiteral("Aviso al operador"));
        return;
    }
    // Tested on the converted value, so a rate that becomes zero in the conversion is refused as
    // well.
    if (valor.isZero()) {
        dialogs().message(QStringLiteral("La cotización no puede ser un Cero (0)"), MsgStyle::Critical,
                          QStringLiteral("Aviso al operador"));
        return;
    }
    // The position in the list counted from 1, not the CODIGO column: the third entry gives "3".
    // With an empty list currentIndex() is -1 and the result is "0".
    Moneda = QString::number(CmbMoneda->currentIndex() + 1);
    Cotizacion = valor;
    hide();
    done(QDialog::Accepted);
}

void FrmCotiz::cancelar()
{
    Cancelar = true;
    hide();
    done(QDialog::Rejected);
}

void FrmCotiz::colores(QLineEdit* caja, bool foco)
{
    // Starts from the box's own palette so that only the background and text colours change.
    QPalette p = caja->palette();
    p.setColor(QPalette::Base, foco ? AQColor(gColorFondo) : QColor(Qt::white));
    p.setColor(QPalette::Text, foco ? AQColor(gColorLetra) : QColor(Qt::black));
    caja->setPalette(p);
}

void FrmCotiz::keyPressEvent(QKeyEvent* evento)
{
    // Enter and Esc have no window-wide meaning here.
    if (evento->key() == Qt::Key_Escape || evento->key() == Qt::Key_Return ||
        evento->key() == Qt::Key_Enter) {
        // Accepting the key keeps it from QDialog, which would reject the dialog on Esc.
        evento->accept();
        return;
    }
    QDialog::keyPressEvent(evento);
}

bool FrmCotiz::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::FocusIn) {
        if (objeto == TxtCantidad || objeto == TxtCotiz) {
            // Not reset when focus leaves, so the keypad still knows its target after the user
            // clicks on it.
            m_cajaActiva = objeto == TxtCotiz ? 1 : 2;
            auto* caja = static_cast<QLineEdit*>(objeto);
            colores(caja, true);
            UCTecladoNum1->setImporte(caja->text());
        } else if (objeto == TxtImporte) {
            m_cajaActiva = 3;
            UCTecladoNum1->setImporte(TxtImporte->text());
        }
    } else if (evento->type() == QEvent::FocusOut && (objeto == TxtCantidad || objeto == TxtCotiz)) {
        colores(static_cast<QLineEdit*>(objeto), false);
        // Leaving either factor refreshes the product, whether the focus moved by key or by mouse.
        ObtieneTxtImporte();
    } else if (evento->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        int codigo = CodigoAvance(*tecla);
        // Tab and Shift+Tab go on to the normal focus handling. Other keys end here, so typing a
        // letter on the closed list cannot switch the currency by accident.
        if (objeto == CmbMoneda && tecla->key() != Qt::Key_Tab && tecla->key() != Qt::Key_Backtab) {
            if (codigo && EsTeclaAvance(codigo))
                PasarSiguiente(codigo, CmbMoneda);
            return true; // any other key is discarded
        }
        if ((objeto == TxtCantidad || objeto == TxtCotiz) && codigo && EsTeclaAvance(codigo)) {
            if (objeto == TxtCantidad)
                ObtieneTxtImporte();
            // Whichever advance key was pressed, PasarSiguiente receives Enter, so all of them
            // have the same effect in these two boxes.
            int enter = CodigoTecla::Enter;
            PasarSiguiente(enter, static_cast<QWidget*>(objeto));
            return true;
        }
        // The boxes take an amount: digits, one decimal separator, a leading sign.
        auto* caja = qobject_cast<QLineEdit*>(objeto);
        if (caja && (caja == TxtCotiz || caja == TxtCantidad || caja == TxtImporte) &&
            !tecla->text().isEmpty() && tecla->text().at(0).isPrint()) {
            // FiltrarTecla answers by changing the character: 0 means refuse it, a different value
            // means type that one instead. If it turns '.' into ',', the ',' is inserted at the
            // cursor and the original key is swallowed. An unchanged character goes on to the box.
            int caracter = tecla->text().at(0).unicode();
            FiltrarTecla(caja, caracter);
            if (caracter == 0)
                return true;
            if (caracter != tecla->text().at(0).unicode()) {
                caja->insert(QString(QChar(caracter)));
                return true;
            }
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

} // namespace corvina::sales

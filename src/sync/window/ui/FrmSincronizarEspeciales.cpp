// The main window's tab of special operations: the list of price receptions, the detail of one's
// price changes and the undo of one.

#include "sync/window/ui/FrmSincronizar.h"

#include "common/Configuracion.h"
#include "platform/system/Dialogs.h"
#include "pricing/AnulacionRecepcion.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvina::sync {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The hourglass for as long as the undo runs, also when it leaves early.
class CursorEspera {
public:
    // Qt keeps override cursors on a stack, so the push here needs exactly one matching pop. That
    // is why the class cannot be copied: a copy would pop twice and take away a cursor set by
    // other code.
    CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { QApplication::restoreOverrideCursor(); }
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;
};

} // namespace

// Builds the page and wires its two buttons, but leaves the list empty: CargarControl fills it and
// can only run after this, since LstImportacion is created here. The page comes back without a
// parent, so the caller has to place it where something owns it; the widgets on it are deleted
// with it.
QWidget* FrmSincronizar::crearPestanaEspeciales()
{
    auto* pagina = new QWidget;
    auto* col = new QVBoxLayout(pagina);
    col->addWidget(new QLabel(
        QStringLiteral("Se muestran las ultimas 100 veces que se realizo una importacion de comprobantes."),
        pagina));
    LstImportacion = new QListWidget(pagina);
    LstImportacion->setObjectName(QStringLiteral("LstImportacion"));
    // The number fills the first 8 characters of each line: a fixed pitch keeps the lines aligned.
    LstImportacion->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    col->addWidget(LstImportacion, 1);
    auto* botones = new QHBoxLayout;
    CmdDetalle = new QPushButton(QStringLiteral("Ver Detalle de los cambios de precio"), pagina);
    CmdDetalle->setObjectName(QStringLiteral("CmdDetalle"));
    CmdAnular = new QPushButton(QStringLiteral("ANULAR - volver al precio anterior"), pagina);
    CmdAnular->setObjectName(QStringLiteral("CmdAnular"));
    botones->addWidget(CmdDetalle);
    botones->addWidget(CmdAnular);
    botones->addStretch(1);
    col->addLayout(botones);
    connect(CmdDetalle, &QPushButton::clicked, this, [this] { CmdDetalle_Click(); });
    connect(CmdAnular, &QPushButton::clicked, this, [this] { CmdAnular_Click(); });
    return pagina;
}

void FrmSincronizar::CargarControl()
{
    LstImportacion->clear();
    LstImportacion->addItems(pricing::CargarControl());
}

namespace {

// A list can have a current row that is not selected, so both are checked. With nothing chosen the
// result is an empty string, which the handlers turn into their own "select one" message.
QString lineaSeleccionada(const QListWidget* lista)
{
    const QListWidgetItem* item = lista->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

} // namespace

// Two different refusals: an empty line means that nothing was chosen, while a number of 0 or less
// means that the chosen line yielded no reception number. The detail is shown by the abrirPlanilla
// callback, which gets the query and the name of a column; while no callback is set, the button
// does nothing.
void FrmSincronizar::CmdDetalle_Click()
{
    const QString linea = lineaSeleccionada(LstImportacion);
    if (linea.isEmpty()) {
        dialogs().message(QStringLiteral("Debe seleccionar una importacion."), MsgStyle::Information,
                          QStringLiteral("Atencion"));
        return;
    }
    const int numero = pricing::NumeroDeLinea(linea);
    if (numero <= 0) {
        dialogs().message(QStringLiteral("No se pudo identificar el numero de transmision."),
                          MsgStyle::Information, QStringLiteral("Atencion"));
        return;
    }
    if (abrirPlanilla)
        abrirPlanilla(pricing::SentenciaDetalle(numero), QStringLiteral("IDArticulo"));
}

// The undo passes through a fixed row of gates, each of which can end it with nothing changed: a
// chosen line, the user's right, a second confirmation when the reception was already undone, and
// the typed word. Only then does AnularRecepcion run.
void FrmSincronizar::CmdAnular_Click()
{
    const QString titulo = QStringLiteral("Anular");
    const QString columna = pricing::ColumnaPrecioProveedor(
        Cfg(QStringLiteral("ClasePrecioListaProv"), nullptr, QStringLiteral("DATOS")));
    const int numero = pricing::NumeroDeLinea(lineaSeleccionada(LstImportacion));
    if (numero <= 0) {
        dialogs().message(QStringLiteral("Seleccione la sincronizacion a anular."), MsgStyle::Information,
                          titulo);
        return;
    }
    // Undoing a whole reception is the user's right, not only a typed word.
    if (!pricing::TieneDerechoAnular()) {
        dialogs().message(
            QStringLiteral("Su usuario no tiene permiso para anular sincronizaciones de precios."),
            MsgStyle::Exclamation, titulo);
        return;
    }
    const QString observacion = pricing::ObservacionRecepcion(numero);
    // The question is asked only when the observation marks the reception as undone; otherwise the
    // && stops before the dialog opens. Any answer other than Yes leaves.
    if (pricing::RecepcionAnulada(observacion) &&
        dialogs().message(QStringLiteral("Esta sincronizacion ya fue anulada (") + observacion +
                              QStringLiteral(").") + kCrLf + QStringLiteral("Desea anularla de nuevo?"),
                          MsgStyle::YesNo | MsgStyle::Question, titulo) != AnswerYes)
        return;
    const std::optional<QString> palabra = dialogs().input(
        QStringLiteral("Esta a punto de anular la recepcion de precios numero ") + QString::number(numero) +
            kCrLf + QStringLiteral("para continuar escriba la palaba ANULAR"),
        QStringLiteral("ATENCION"), QString());
    // A cancelled input box gives no value and is treated as an empty word, so it ends here too.
    // Upper and lower case are equal, but the text is not trimmed: "anular" passes, "ANULAR " with
    // a trailing space does not.
    if (palabra.value_or(QString()).compare(QLatin1String("ANULAR"), Qt::CaseInsensitive) != 0) {
        dialogs().message(QStringLiteral("no se anula"), MsgStyle::OKOnly, QString());
        return;
    }
    pricing::ResultadoAnulacion r;
    {
        // The inner block ends the hourglass before the result dialog opens; r is declared outside
        // it so that it outlives the cursor.
        CursorEspera espera;
        r = pricing::AnularRecepcion(numero, columna);
    }
    if (r.ok)
        dialogs().message(pricing::MensajeAnulacion(numero, r), MsgStyle::Information, titulo);
    else
        dialogs().message(QStringLiteral("No se pudo completar la anulacion.") + kCrLf + r.error,
                          MsgStyle::Exclamation, titulo);
}

} // namespace corvina::sync

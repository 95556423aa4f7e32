// The main window's receptions tab ("Operaciones especiales"): the list of price receptions, the detail of
// one's price changes and the undo of one; the import and export of the family margins.

#include "sync/window/ui/FrmSincronizar.h"

#include "common/Configuracion.h"
#include "common/Dll_Display.h"
#include "common/ui/SeleccionActual.h"
#include "grid/ModExportarExcel.h"
#include "platform/ado/LockWait.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"
#include "pricing/AnulacionRecepcion.h"
#include "pricing/FamiliasPrecios.h"
#include "pricing/RecepcionesPrecios.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace corvina::sync {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The hourglass for as long as the undo runs, also when it leaves early.
class CursorEspera {
public:
    // Override cursors form a stack in Qt: this pushes one and the destructor pops one, hence no
    // copies. In this tab the family import in ProcesaExcelFamilias holds it; the undo of a
    // reception shows the banner instead.
    CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { QApplication::restoreOverrideCursor(); }
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;
};

} // namespace

// Builds the page in two parts: the receptions list with its buttons, and the frame for the family
// margins. The list starts empty and is filled by CargarControl, which needs the widget made here.
// The page is returned without a parent, so the caller must put it where something owns it.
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
    // The row the keyboard leaves current is the one "Ver Detalle" and ANULAR act on.
    SeleccionarConElActual(*LstImportacion);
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

    FrmFamilia = new QGroupBox(QStringLiteral("Importar Margenes por Familia"), pagina);
    FrmFamilia->setObjectName(QStringLiteral("FrmFamilia"));
    auto* marco = new QGridLayout(FrmFamilia);
    // Next free row of the grid, raised after the last widget of each row. The six help texts take
    // rows 0 to 5, the export button row 6, the file field row 7 and the progress label row 8, so
    // a further help text moves the rest down by itself.
    int fila = 0;
    for (const char* texto :
         {"Si la forma de trabajo, es utilizando porcentajes fijos de utilidad por Familia, puede crear una "
          "planilla "
          "excel, con los margenes deseado por cada clase de precio, para cada familia. segun el siguiente "
          "formato.",
          "Columna A, debe contener el codigo de familia, ej 01 ",
          "Columna B, debe contener la descripcion de la familia o nombre, aunque este dato no es "
          "obligatorio, debe "
          "estar la columna igual.",
          "Columna C, debe contener el porcentaje de utilidad para la lista de precios 1, esta utilidad "
          "siempre se "
          "calcula sobre el costo.",
          "Columna D, debe contener el porcentaje de utilidad para la lista de precios 2, esta utilidad "
          "siempre se "
          "calcula sobre el costo.",
          "Columnas E..hasta la J cada una con el porcentaje sobre la lista 3 a la 8, todas estas son "
          "opcionales, "
          "solo en el caso de utilizar todas estas listas puede llenar los porcentajes"}) {
        auto* etiqueta = new QLabel(QString::fromLatin1(texto), FrmFamilia);
        etiqueta->setWordWrap(true);
        marco->addWidget(etiqueta, fila++, 0, 1, 3);
    }
    marco->addWidget(
        new QLabel(
            QStringLiteral("Puede generar el excel con las familias, haciendo clic en el siguiente boton"),
            FrmFamilia),
        fila, 0, 1, 2);
    CmdGeneraFlia = new QPushButton(QStringLiteral("Generar Excel con Familias"), FrmFamilia);
    CmdGeneraFlia->setObjectName(QStringLiteral("CmdGeneraFlia"));
    marco->addWidget(CmdGeneraFlia, fila++, 2);
    marco->addWidget(new QLabel(QStringLiteral("Seleccione el archivo"), FrmFamilia), fila, 0);
    TxtFamilia = new QLineEdit(FrmFamilia);
    TxtFamilia->setObjectName(QStringLiteral("TxtFamilia"));
    marco->addWidget(TxtFamilia, fila, 1);
    CmdBuscarExcel = new QPushButton(QStringLiteral("Buscar >>>"), FrmFamilia);
    CmdBuscarExcel->setObjectName(QStringLiteral("CmdBuscarExcel"));
    marco->addWidget(CmdBuscarExcel, fila++, 2);
    LBLMENSAJECFG = new QLabel(QStringLiteral("..."), FrmFamilia);
    LBLMENSAJECFG->setObjectName(QStringLiteral("LBLMENSAJECFG"));
    marco->addWidget(LBLMENSAJECFG, fila, 0, 1, 3);
    marco->setColumnStretch(1, 1);
    col->addWidget(FrmFamilia);
    connect(CmdGeneraFlia, &QPushButton::clicked, this, [this] { CmdGeneraFlia_Click(); });
    connect(CmdBuscarExcel, &QPushButton::clicked, this, [this] { CmdBuscarExcel_Click(); });
    return pagina;
}

// Clearing first keeps a second call from listing the receptions twice. It also drops the
// selection, so a line has to be chosen again before the detail or the undo will act.
void FrmSincronizar::CargarControl()
{
    LstImportacion->clear();
    LstImportacion->addItems(pricing::CargarControl());
}

namespace {

// The current row counts only while it is also selected; otherwise an empty string tells the
// handlers that nothing is chosen.
QString lineaSeleccionada(const QListWidget* lista)
{
    const QListWidgetItem* item = lista->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

} // namespace

// Turns the chosen line back into its reception number and hands the matching query to the
// abrirPlanilla callback. An empty line and a line without a usable number get different messages,
// and an unset callback makes the click end quietly.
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

// Every check that can refuse comes before the banner opens and before anything is written: chosen
// line, user's right, admitted program version, confirmation of a repeated undo and the typed
// word. After that AnularRecepcion does the work and its result flags pick the closing message.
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
        dialogs().message(pricing::MensajeSinDerechoAnular(), MsgStyle::Exclamation, titulo);
        return;
    }
    // The check fills motivo with the text to show when it refuses. It stands before the
    // questions, so the user is not asked to type the word for an undo that this version may not
    // make.
    if (QString motivo; !pricing::VersionProgramaAdmitida(motivo)) {
        dialogs().message(motivo, MsgStyle::Exclamation, titulo);
        return;
    }
    // Only text for the question below: whether the reception counts as undone is asked by its
    // number, not read out of this observation.
    const QString observacion = pricing::ObservacionRecepcion(numero);
    if (pricing::RecepcionAnulada(numero) &&
        dialogs().message(QStringLiteral("Esta sincronizacion ya fue anulada (") + observacion +
                              QStringLiteral(").") + kCrLf + QStringLiteral("Desea anularla de nuevo?"),
                          MsgStyle::YesNo | MsgStyle::Question, titulo) != AnswerYes)
        return;
    const std::optional<QString> palabra = dialogs().input(
        QStringLiteral("Esta a punto de anular la recepcion de precios numero ") + QString::number(numero) +
            kCrLf + QStringLiteral("para continuar escriba la palabra ANULAR"),
        QStringLiteral("ATENCION"), QString());
    // Cancelling the input box gives no value, which compares as an empty word and stops here. The
    // comparison ignores case but not spaces, so "Anular" goes on and " ANULAR" does not.
    if (palabra.value_or(QString()).compare(QLatin1String("ANULAR"), Qt::CaseInsensitive) != 0) {
        dialogs().message(QStringLiteral("no se anula"), MsgStyle::OKOnly, QString());
        return;
    }
    // The undo works under the busy banner: it shows how far it got, and between two of its steps
    // lets the window's events in and stops at a press of Cancelar. A wait for another program's
    // lock shows in the banner too, and Cancelar gives it up.
    const QString anulando = QStringLiteral("Anulando la sincronizacion ") + QString::number(numero);
    // Such a wait lasts as long as the lock is held, and the undo goes on when it goes.
    const ado::WaitWhileShown esperaALaVista;
    // Marks the window as working before the banner lets events in. The guard on the next line
    // calls trabajoTerminado however the method is left, by exception too, and that comes after
    // the result dialog has been closed.
    m_trabajando = true;
    const auto terminado = qScopeGuard([this] { trabajoTerminado(); });
    gCartel().CartelInicio(titulo, true);
    bool cancelado = false;
    gCartel().CartelMostrar(cancelado, ado::Value(anulando), ado::Value(QString()),
                            ado::Value(QStringLiteral("Cancelar la detiene entre dos pasos: lo anulado queda "
                                                      "grabado y la proxima anulacion lo completa.")));
    // The callback is told how many articles are done out of how many and answers whether to go
    // on: false stops the undo. Its text follows the total, so 1 of 1 reads "1 de 1 articulo" and
    // 1 of 40 reads "1 de 40 articulos".
    const pricing::ResultadoAnulacion r =
        pricing::AnularRecepcion(numero, columna, [&anulando](long hechos, long total) {
            bool detener = false;
            gCartel().CartelMostrar(
                detener, ado::Value(anulando),
                ado::Value(QStringLiteral("%1 de %2 %3")
                               .arg(hechos)
                               .arg(total)
                               .arg(total == 1 ? QStringLiteral("articulo") : QStringLiteral("articulos"))));
            // (A press taken while the banner let events in counts at once.)
            return !detener && !gCartel().Cancelado();
        });
    // Tells a wait that the operator gave up from a real failure. Both come back with ok,
    // cancelada and rechazada all false, and only the banner knows that Cancelar was pressed, so
    // it is asked before it is closed.
    const bool esperaCancelada = gCartel().Cancelado() && !r.ok && !r.cancelada && !r.rechazada;
    gCartel().CartelCerrar();
    // What an undo that stopped part way keeps: the stretches it committed, counted.
    const QString grabado = QStringLiteral("articulos devueltos a su precio anterior: %1; filas de listas de "
                                           "precios devueltas: %2; articulos dados de alta borrados: %3")
                                .arg(r.articulosGrabados)
                                .arg(r.filasGrabadas)
                                .arg(r.creadosGrabados);
    // The order decides the wording: success first, then a stop between two steps, then a refusal,
    // then an abandoned wait, and whatever is left is an error. Only the last two add the counts
    // in grabado, and only when r.parcial says that some stretches were committed.
    if (r.ok)
        dialogs().message(pricing::MensajeAnulacion(numero, r), MsgStyle::Information, titulo);
    else if (r.cancelada)
        dialogs().message(r.error, MsgStyle::Information, titulo);
    else if (r.rechazada)
        dialogs().message(r.error, MsgStyle::Exclamation, titulo);
    else if (esperaCancelada)
        // The operator gave up a wait for another program's lock: a cancel, said as such.
        dialogs().message(
            QStringLiteral("Se detuvo la anulacion de la sincronizacion ") + QString::number(numero) +
                QStringLiteral(" mientras esperaba a la base de datos, bloqueada por otra "
                               "conexion.") +
                kCrLf +
                (r.parcial ? QStringLiteral("Lo anulado hasta ahi quedo grabado (") + grabado +
                                 QStringLiteral(") y la sincronizacion no se marco como anulada: "
                                                "anulela de nuevo para completarla.")
                           : QStringLiteral("No se cambio nada.")),
            MsgStyle::Information, titulo);
    else
        // (Its cause says that a part of it stays; what that part is follows.)
        dialogs().message(
            QStringLiteral("No se pudo completar la anulacion.") + kCrLf + r.error +
                (r.parcial ? kCrLf + QStringLiteral("Quedo grabado: ") + grabado + u'.' : QString()),
            MsgStyle::Exclamation, titulo);
}

void FrmSincronizar::CmdBuscarExcel_Click()
{
    const QString ruta =
        dialogs()
            .openFile(QStringLiteral("Seleccion del Archivo "), QString(), AppInfo::dataFolder())
            .trimmed();
    // The field follows the last choice, so a cancelled dialog empties it. The import below works
    // with ruta and not with what the field holds.
    TxtFamilia->setText(ruta);
    // A cancelled dialog imports nothing.
    if (ruta.isEmpty())
        return;
    if (dialogs().message(QStringLiteral("Se importaran los datos del archivo ") + ruta,
                          MsgStyle::YesNo | MsgStyle::Question, QStringLiteral("Atencion")) != AnswerYes)
        return;
    ProcesaExcelFamilias(ruta);
}

// Reads the whole workbook into rows before importing any of them: a sheet that cannot be read is
// reported, the progress label goes back to "..." and nothing is imported.
void FrmSincronizar::ProcesaExcelFamilias(const QString& ElNombre)
{
    std::vector<pricing::FilaFamilia> filas;
    QString error;
    if (!pricing::LeerPlanillaFamilias(ElNombre, filas, error)) {
        LBLMENSAJECFG->setText(QStringLiteral("..."));
        dialogs().message(error, MsgStyle::Exclamation, QStringLiteral("Atencion"));
        return;
    }
    pricing::ResultadoFamilias r;
    {
        CursorEspera espera;
        // Each progress text needs the event loop to be painted, since the import runs in the
        // window's own thread. User input is left out of that pass; otherwise a click could start
        // another import or an undo in the middle of this one.
        r = pricing::ImportarFamilias(filas, [this](const QString& texto) {
            LBLMENSAJECFG->setText(texto);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    }
    dialogs().message(pricing::MensajeFamilias(r), MsgStyle::Information, QStringLiteral("Atencion"));
}

// An empty query is how PrepararExportacionFamilias reports failure, with the cause in error. In
// that case the method leaves before the export and before the closing call.
void FrmSincronizar::CmdGeneraFlia_Click()
{
    QString error;
    const QString sql = pricing::PrepararExportacionFamilias(error);
    if (sql.isEmpty()) {
        dialogs().message(QStringLiteral("No se pudieron leer las familias.") + kCrLf + error,
                          MsgStyle::Exclamation, QStringLiteral("Atencion"));
        return;
    }
    const ResultadoExportacion r =
        ExportarExcelPorRS(sql, true, QStringLiteral("Familias"), QString(), QString(), 0, QString());
    // Closes what PrepararExportacionFamilias opened. It has to come after the export, which still
    // works from that query, and it stands before the result is looked at so that it also runs
    // when no file was written.
    pricing::TerminarExportacionFamilias();
    // There are three outcomes: a written file is reported with its path, an error with its cause,
    // and an export that has neither ends without a message.
    if (r.escrito)
        // The desktop may have no program for workbooks: the user is told where it is.
        dialogs().message(QStringLiteral("Se genero el excel con las familias en:") + kCrLf + r.archivo,
                          MsgStyle::Information, QStringLiteral("Atencion"));
    else if (!r.error.isEmpty())
        dialogs().message(QStringLiteral("No se pudo generar el excel con las familias.") + kCrLf + r.error,
                          MsgStyle::Exclamation, QStringLiteral("Atencion"));
}

} // namespace corvina::sync

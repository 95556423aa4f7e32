/*
 * Shows the modal dialog in which a user describes a change to a list's Python script, has the AI
 * write it, tries it out and accepts it. The work and the state are in m_asistente: a button runs
 * one of its steps through ejecutar, and refrescar then copies the state back into the widgets.
 * While a step waits, ocupado keeps further steps from starting and turns Cancel, Esc and the
 * close button into an end of the wait. AbrirAsistenteIA opens the dialog from the list editor's
 * fields and keeps one conversation per script between openings.
 */
#include "unattended/ui/FrmPromptIA.h"

#include "common/Dll_Display.h"
#include "common/ui/Lbf_CtrlDisplay.h"
#include "platform/system/DesktopOpener.h"
#include "platform/system/Dialogs.h"
#include "unattended/CarpetasDatos.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTextEdit>
#include <QVBoxLayout>
#include <array>
#include <memory>

namespace corvina {

namespace {

const QString kTitulo = QStringLiteral("Kora IA");

bool esInicio(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
// Digits count after the first character, so "for2" is read as one word and is not taken for the
// keyword "for".
bool esCaracter(QChar c)
{
    return esInicio(c) || (c >= u'0' && c <= u'9');
}

// The conversations per script (lower-case path), kept as a child of the window that opens the
// assistant so that they live exactly as long as it.
class MemoriaIA : public QObject {
public:
    using QObject::QObject;
    // The three texts are the prompt, the history and the attachment, in the order in which
    // abrirAsistente writes and reads them.
    QHash<QString, std::array<QString, 3>> conversaciones;
};

} // namespace

// Walks the line once from left to right; a comment, a string or a word is consumed whole, so
// nothing inside it is looked at again. In the line if x == "#": # ok the word at 0 turns blue,
// the string covers 8 to 10 with its "#", and the comment starts at 13.
void ResaltadorPython::highlightBlock(const QString& linea)
{
    static const QSet<QString> claves = {
        "def",      "class",  "import", "from",    "return",   "if",     "elif", "else",  "for",
        "while",    "try",    "except", "finally", "raise",    "with",   "as",   "pass",  "break",
        "continue", "lambda", "in",     "is",      "not",      "and",    "or",   "None",  "True",
        "False",    "self",   "yield",  "global",  "nonlocal", "assert", "del",  "async", "await"};
    QTextCharFormat comentario;
    comentario.setForeground(QColor(128, 128, 128));
    comentario.setFontItalic(true);
    QTextCharFormat cadena;
    cadena.setForeground(QColor(0, 128, 0));
    QTextCharFormat clave;
    clave.setForeground(QColor(0, 0, 255));
    clave.setFontWeight(QFont::Bold);
    qsizetype i = 0;
    const qsizetype n = linea.size();
    while (i < n) {
        const QChar c = linea.at(i);
        if (c == u'#') {
            setFormat(int(i), int(n - i), comentario);
            return;
        }
        if (c == u'"' || c == u'\'') {
            const qsizetype fin = linea.indexOf(c, i + 1);
            // A quote without a partner colours up to the end of the line; otherwise the closing
            // quote is included, hence the + 1.
            const qsizetype hasta = fin < 0 ? n : fin + 1;
            setFormat(int(i), int(hasta - i), cadena);
            i = hasta;
            continue;
        }
        if (esInicio(c)) {
            qsizetype j = i + 1;
            while (j < n && esCaracter(linea.at(j)))
                ++j;
            // The word is compared whole, which keeps the "in" of "print" uncoloured.
            if (claves.contains(linea.mid(i, j - i)))
                setFormat(int(i), int(j - i), clave);
            i = j;
            continue;
        }
        ++i;
    }
}

FrmPromptIA::FrmPromptIA(QWidget* parent, AsistenteScript::FabricaIA fabrica)
    : QDialog(parent), m_asistente(std::move(fabrica))
{
    setObjectName(QStringLiteral("FrmPromptIA"));
    setWindowTitle(QStringLiteral("Asistente Kora IA"));
    setModal(true);
    auto* principal = new QHBoxLayout(this);
    auto* izquierda = new QVBoxLayout;
    principal->addLayout(izquierda, 1);

    auto* titulo = new QLabel(QStringLiteral("Asistente Kora IA"), this);
    QFont f = titulo->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    titulo->setFont(f);
    izquierda->addWidget(titulo);
    lblSubtitulo = new QLabel(QStringLiteral("Prompt y prueba        |        Script original"), this);
    izquierda->addWidget(lblSubtitulo);

    auto* filaPrompt = new QHBoxLayout;
    filaPrompt->addWidget(new QLabel(QStringLiteral("1. Instrucción para Kora Asistente"), this));
    filaPrompt->addStretch();
    auto* lblAyuda = new QLabel(QStringLiteral("<a href=\"#\">Consejos para escribir el prompt</a>"), this);
    lblAyuda->setToolTip(QStringLiteral("Cómo escribir una buena instrucción"));
    filaPrompt->addWidget(lblAyuda);
    auto* lblVerInfo = new QLabel(QStringLiteral("<a href=\"#\">Ver instructivo completo</a>"), this);
    lblVerInfo->setToolTip(QStringLiteral("Abre la página de ayuda en el sitio de Kora Gestión"));
    filaPrompt->addWidget(lblVerInfo);
    connect(lblVerInfo, &QLabel::linkActivated, this, [] {
        const QString url = UrlInstructivo();
        if (!url.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive) || !desktopOpener().open(url))
            dialogs().message(QStringLiteral("No se pudo abrir el instructivo: ") + url,
                              MsgStyle::Exclamation, kTitulo);
    });
    izquierda->addLayout(filaPrompt);
    txtPrompt = new QPlainTextEdit(this);
    txtPrompt->setObjectName(QStringLiteral("txtPrompt"));
    izquierda->addWidget(txtPrompt, 2);

    auto boton = [this](const QString& nombre, const QString& texto, const QString& ayuda) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(nombre);
        b->setToolTip(ayuda);
        // Push buttons in a QDialog are auto-default otherwise, and Enter could then press one of
        // them.
        b->setAutoDefault(false);
        return b;
    };
    cmdMejorarPrompt = boton(QStringLiteral("cmdMejorarPrompt"), QStringLiteral("Mejorar consulta"),
                             QStringLiteral("Mejorar consulta con IA"));
    cmdCopiarPromptBase = boton(QStringLiteral("cmdCopiarPromptBase"), QStringLiteral("Copiar prompt"),
                                QStringLiteral("Copiar un prompt completo para usar en otra IA"));
    cmdAdjuntar = boton(QStringLiteral("cmdAdjuntar"), QStringLiteral("Adjuntar archivo..."), QString());
    cmdQuitarAdjunto = boton(QStringLiteral("cmdQuitarAdjunto"), QStringLiteral("X"),
                             QStringLiteral("Quitar el archivo adjunto"));
    auto* filaHerramientas = new QHBoxLayout;
    for (QPushButton* b : {cmdMejorarPrompt, cmdCopiarPromptBase, cmdAdjuntar, cmdQuitarAdjunto})
        filaHerramientas->addWidget(b);
    filaHerramientas->addStretch();
    izquierda->addLayout(filaHerramientas);

    izquierda->addWidget(new QLabel(QStringLiteral("2. Asistente, diagnostico y resultado de prueba"), this));
    txtResultado = new QPlainTextEdit(this);
    txtResultado->setObjectName(QStringLiteral("txtResultado"));
    txtResultado->setReadOnly(true);
    izquierda->addWidget(txtResultado, 3);
    lblEstado = new QLabel(QStringLiteral("Listo. Escribí una instrucción para comenzar."), this);
    lblEstado->setObjectName(QStringLiteral("lblEstado"));
    izquierda->addWidget(lblEstado);

    cmdConsultarIA = boton(QStringLiteral("cmdConsultarIA"), QStringLiteral("Consultar IA"),
                           QStringLiteral("Consultar sobre la importacion y los errores de esta lista"));
    cmdGenerar = boton(QStringLiteral("cmdGenerar"), QStringLiteral("Generar con IA"), QString());
    cmdProbar = boton(QStringLiteral("cmdProbar"), QStringLiteral("Probar"), QString());
    CmdAceptar = boton(QStringLiteral("CmdAceptar"), QStringLiteral("Aceptar"), QString());
    CmdCancelar = boton(QStringLiteral("CmdCancelar"), QStringLiteral("Cancelar"), QString());
    cmdVerScript = boton(QStringLiteral("cmdVerScript"), QStringLiteral("Ver script original >>"), QString());
    auto* filaComandos = new QHBoxLayout;
    for (QPushButton* b : {cmdConsultarIA, cmdGenerar, cmdProbar, CmdAceptar, CmdCancelar})
        filaComandos->addWidget(b);
    filaComandos->addStretch();
    filaComandos->addWidget(cmdVerScript);
    izquierda->addLayout(filaComandos);

    fraArchivo = new QGroupBox(QStringLiteral("Script original - solo lectura"), this);
    fraArchivo->setObjectName(QStringLiteral("fraArchivo"));
    auto* panel = new QVBoxLayout(fraArchivo);
    lblNombreArchivo = new QLabel(QStringLiteral("(sin archivo cargado)"), fraArchivo);
    lblNombreArchivo->setWordWrap(true);
    panel->addWidget(lblNombreArchivo);
    txtScriptOriginal = new QTextEdit(fraArchivo);
    txtScriptOriginal->setObjectName(QStringLiteral("txtScriptOriginal"));
    txtScriptOriginal->setReadOnly(true);
    txtScriptOriginal->setLineWrapMode(QTextEdit::NoWrap);
    txtScriptOriginal->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Tied to the document rather than to a text, so the script that CargarScript sets later is
    // coloured as well.
    new ResaltadorPython(txtScriptOriginal->document());
    panel->addWidget(txtScriptOriginal);
    // boton makes the dialog the parent, but the panel's layout moves the button into fraArchivo,
    // so it hides and shows with the panel.
    cmdCopiarScript = boton(QStringLiteral("cmdCopiarScript"), QStringLiteral("Copiar"), QString());
    panel->addWidget(cmdCopiarScript);
    principal->addWidget(fraArchivo, 1);
    fraArchivo->setVisible(false);
    lblSubtitulo->setVisible(false);
    resize(820, 640);

    // Lets the assistant show its progress in the middle of a step. Clicks and keys are left out
    // of this event pass, so a repaint cannot start another action.
    m_asistente.alCambiar = [this] {
        refrescar();
        // Repaint before the AI or Python starts; while they work the busy banner lets the
        // window run, with every control but "Cancelar" disabled.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // Typed text goes to the assistant. The flag tells typing from refrescar's own setPlainText,
    // which raises the same signal; without it the text just shown would be written back as if the
    // user had typed it.
    connect(txtPrompt, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_refrescando) {
            m_asistente.setPrompt(txtPrompt->toPlainText());
            refrescar();
        }
    });
    connect(lblAyuda, &QLabel::linkActivated, this, [] {
        const QString s = QStringLiteral("\r\n\r\n");
        dialogs().message(
            QStringLiteral("Cómo escribir una buena instrucción:") + s +
                QStringLiteral(
                    "1. Sé específico: decí qué cambiar y dónde (ej: 'en la columna G, aplicar 15% de "
                    "descuento en vez de 20%').") +
                s + QStringLiteral("2. Si hay un error, copiá el mensaje exacto tal cual aparece.") + s +
                QStringLiteral("3. Describí el resultado esperado, no solo el síntoma.") + s +
                QStringLiteral("4. Pedí un solo cambio por vez.") + s +
                QStringLiteral(
                    "5. Usa el botón 'Mejorar consulta' para que la IA mejore tu instrucción antes de "
                    "generar el script.") +
                s +
                QStringLiteral(
                    "Podés ver el instructivo completo con el link 'Ver instructivo completo' arriba "
                    "de esta pantalla."),
            MsgStyle::Information, QStringLiteral("Kora IA - Ayuda"));
    });
    connect(cmdMejorarPrompt, &QPushButton::clicked, this, [this] {
        ejecutar([this] { m_asistente.MejorarConsulta(); }, QStringLiteral("Error al mejorar la consulta."));
    });
    connect(cmdGenerar, &QPushButton::clicked, this, [this] {
        ejecutar([this] { m_asistente.GenerarScriptTemporal(); },
                 QStringLiteral("Error al generar el script temporal."));
    });
    connect(cmdProbar, &QPushButton::clicked, this, [this] {
        ejecutar([this] { m_asistente.ProbarScript(); },
                 QStringLiteral("Error al probar el script temporal."));
    });
    connect(cmdConsultarIA, &QPushButton::clicked, this, [this] {
        ejecutar([this] { m_asistente.ConsultarAsistente(); },
                 QStringLiteral("Error al consultar el asistente."));
    });
    connect(cmdAdjuntar, &QPushButton::clicked, this, [this] {
        ejecutar([this] { m_asistente.Adjuntar(); }, QStringLiteral("Error al adjuntar el archivo."));
    });
    connect(cmdQuitarAdjunto, &QPushButton::clicked, this, [this] {
        ejecutar([this] { m_asistente.QuitarAdjunto(); },
                 QStringLiteral("Error al quitar el archivo adjunto."));
    });
    connect(CmdAceptar, &QPushButton::clicked, this, [this] {
        // Stays false when the step throws or is not started because another one is running, and
        // the window then stays open. The capture by reference works because ejecutar runs the
        // step before it returns.
        bool cerrar = false;
        ejecutar([&] { cerrar = m_asistente.AceptarCambio(); },
                 QStringLiteral("Error al aceptar el cambio del script."));
        if (cerrar) {
            // Tells closeEvent that the decision has been made, so it does not put the question to
            // the assistant again.
            m_puedeCerrar = true;
            accept();
        }
    });
    // While the AI or a test run is awaited, this "Cancelar" (and Esc) is the busy banner's own.
    Lbf_CtrlDisplay::marcarCancelar(*CmdCancelar);
    // Goes through the overridden reject, which QDialog also calls for Esc, so both ways out
    // behave alike.
    connect(CmdCancelar, &QPushButton::clicked, this, [this] { reject(); });
    connect(cmdCopiarPromptBase, &QPushButton::clicked, this, [this] { copiarPrompt(); });
    connect(cmdCopiarScript, &QPushButton::clicked, this, [this] { copiarScript(); });
    connect(cmdVerScript, &QPushButton::clicked, this, [this] { verScript(); });
    refrescar();
}

void FrmPromptIA::ejecutar(const std::function<void()>& paso, const QString& encabezadoError)
{
    // A step that runs while another waits (the banner lets the window run) is not started.
    if (m_asistente.ocupado)
        return;
    // Override cursors stack up in Qt, so the normal and the failing path each restore it once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        paso();
    } catch (...) {
        // No error leaves a button's handler: it is shown, and the window stays as it was.
        m_asistente.ocupado = false;
        // ocupado is already cleared here, otherwise refrescar would leave the controls disabled;
        // the banner and the wait cursor go before the message box waits for the user.
        gCartel().CartelCerrar();
        QApplication::restoreOverrideCursor();
        refrescar();
        dialogs().message(TextoErrorAsistente(encabezadoError), MsgStyle::Critical, kTitulo);
        return;
    }
    QApplication::restoreOverrideCursor();
    refrescar();
}

// Copies one way, from the assistant's state to the widgets. It runs after a step, during one
// through alCambiar, and on each change of the prompt, so it has to stay cheap and must not alter
// the assistant.
void FrmPromptIA::refrescar()
{
    m_refrescando = true;
    const AsistenteScript& a = m_asistente;
    // Compared first, because setPlainText sends the cursor to the start and drops the undo
    // history, and this also runs while the user types.
    if (txtPrompt->toPlainText() != a.prompt())
        txtPrompt->setPlainText(a.prompt());
    if (txtResultado->toPlainText() != a.resultado) {
        txtResultado->setPlainText(a.resultado);
        txtResultado->moveCursor(QTextCursor::End);
    }
    lblEstado->setText(a.estado);
    // While the AI or a test run is awaited only "Cancelar" works: it ends the wait.
    txtPrompt->setReadOnly(a.ocupado);
    cmdProbar->setEnabled(a.probarHabilitado && !a.ocupado);
    CmdAceptar->setEnabled(a.aceptarHabilitado && !a.ocupado);
    for (QPushButton* b : {cmdMejorarPrompt, cmdGenerar, cmdConsultarIA, cmdCopiarPromptBase, cmdAdjuntar,
                           cmdVerScript, cmdCopiarScript})
        b->setEnabled(!a.ocupado);
    cmdAdjuntar->setText(a.textoBotonAdjunto());
    cmdAdjuntar->setToolTip(a.ayudaBotonAdjunto());
    cmdQuitarAdjunto->setEnabled(a.quitarAdjuntoHabilitado() && !a.ocupado);
    m_refrescando = false;
}

void FrmPromptIA::CargarScript(const QString& rutaPy, const QString& rutaOrigen,
                               bool permitirOrigenInexistente)
{
    m_asistente.CargarScript(rutaPy, rutaOrigen, permitirOrigenInexistente);
    lblNombreArchivo->setText(m_asistente.RutaPyOriginal);
    // refrescar does not touch this panel, so it keeps showing the script as loaded while new
    // versions are generated.
    txtScriptOriginal->setPlainText(m_asistente.textoScriptOriginal());
    refrescar();
}

void FrmPromptIA::PrepararPrompt(const QString& textoInicial, const QString& historialInicial,
                                 const QString& adjuntoInicial)
{
    m_asistente.PrepararPrompt(textoInicial, historialInicial, adjuntoInicial);
    refrescar();
}

void FrmPromptIA::copiarPrompt()
{
    if (m_asistente.prompt().trimmed().isEmpty()) {
        dialogs().message(QStringLiteral("Escribi primero lo que necesita hacer la automatizacion."),
                          MsgStyle::Information, kTitulo);
        txtPrompt->setFocus();
        return;
    }
    // Copies what ArmarPromptExterno assembles, not the bare text of the box.
    QApplication::clipboard()->setText(m_asistente.ArmarPromptExterno());
    m_asistente.estado = QStringLiteral("Prompt completo copiado. Puede pegarlo en otra IA.");
    refrescar();
    dialogs().message(
        QStringLiteral("El prompt completo se copio al portapapeles.\r\n\r\nPegalo en la IA que "
                       "prefieras y pedi que devuelva solamente el archivo Python completo."),
        MsgStyle::Information, kTitulo);
}

void FrmPromptIA::copiarScript()
{
    if (txtScriptOriginal->toPlainText().trimmed().isEmpty()) {
        dialogs().message(QStringLiteral("No hay contenido de script para copiar."), MsgStyle::Information,
                          kTitulo);
        return;
    }
    // The test above trims, the copy does not, so leading and trailing blank lines reach the
    // clipboard.
    QApplication::clipboard()->setText(txtScriptOriginal->toPlainText());
    m_asistente.estado = QStringLiteral("Contenido del script copiado al portapapeles.");
    refrescar();
}

void FrmPromptIA::verScript()
{
    const bool mostrar = !fraArchivo->isVisible();
    fraArchivo->setVisible(mostrar);
    lblSubtitulo->setVisible(mostrar);
    cmdVerScript->setText(mostrar ? QStringLiteral("<< Ocultar script original")
                                  : QStringLiteral("Ver script original >>"));
    // The width grows from 820 to 1240 to make room for the panel; the height the user chose
    // stays.
    resize(mostrar ? 1240 : 820, height());
}

// Ends in one of three ways: a running wait is cancelled and the window stays, the assistant
// refuses and the window stays, or it agrees and the dialog closes as rejected.
void FrmPromptIA::reject()
{
    // Cancel and Esc while the AI or a test run is awaited end that wait, and only that.
    if (m_asistente.ocupado) {
        m_asistente.CancelarEspera();
        return;
    }
    // Otherwise the assistant asks before a generated version is discarded.
    bool cerrar = false;
    // A failure while asking counts as a no: the message is shown and the window stays open.
    try {
        cerrar = m_asistente.CancelarEditor();
    } catch (...) {
        dialogs().message(TextoErrorAsistente(QStringLiteral("Error al cancelar el editor.")),
                          MsgStyle::Critical, kTitulo);
        return;
    }
    if (cerrar) {
        m_puedeCerrar = true;
        QDialog::reject();
    }
}

// The window's close button follows the same rule as reject during a wait: it ends the wait and
// nothing else. Ignoring the event is what keeps the window open.
void FrmPromptIA::closeEvent(QCloseEvent* e)
{
    if (m_asistente.ocupado) {
        m_asistente.CancelarEspera();
        e->ignore();
        return;
    }
    // m_puedeCerrar is tested first, so PuedeCerrar is not asked once accept or reject has settled
    // the matter.
    if (m_puedeCerrar || m_asistente.PuedeCerrar()) {
        m_puedeCerrar = true;
        QDialog::closeEvent(e);
    } else {
        e->ignore();
    }
}

namespace {

// What the opener does; an error anywhere in it reaches AbrirAsistenteIA's box. The memory is
// written only once the window has closed, so a failure leaves what it held before.
void abrirAsistente(QWidget* ventana, CamposListaEditor& campos, AsistenteScript::FabricaIA fabrica)
{
    // A blank PreProceso means that the list has no script yet; its name is then made from the
    // list name, and without one there is nothing to open.
    QString script = campos.PreProceso.trimmed();
    const bool nuevo = script.isEmpty();
    if (nuevo) {
        script = NombreScriptLista(campos.Proveedor);
        if (script.isEmpty()) {
            dialogs().message(QStringLiteral("Ingrese primero el nombre de la lista."), MsgStyle::Exclamation,
                              kTitulo);
            return;
        }
    }
    QString prompt = campos.Notas.trimmed();
    QString historial;
    QString adjunto;
    // Lower case, so that the same path written as "Listas/A.py" and "listas/a.py" finds one
    // conversation.
    const QString clave = script.toLower();
    // Found by its name: the class has no meta-object of its own to be found by type.
    MemoriaIA* memoria = nullptr;
    if (ventana)
        memoria = dynamic_cast<MemoriaIA*>(
            ventana->findChild<QObject*>(QStringLiteral("memoriaAsistenteIA"), Qt::FindDirectChildrenOnly));
    // Owns the memory when there is no window to be its parent; it then ends with this call and
    // nothing is remembered. With a window the new object is its child and is deleted with it.
    std::unique_ptr<MemoriaIA> sinVentana;
    if (!memoria) {
        if (ventana) {
            memoria = new MemoriaIA(ventana);
        } else {
            sinVentana = std::make_unique<MemoriaIA>();
            memoria = sinVentana.get();
        }
        memoria->setObjectName(QStringLiteral("memoriaAsistenteIA"));
    }
    // A remembered conversation wins over the list's notes, which serve as the prompt of the first
    // opening.
    if (memoria->conversaciones.contains(clave)) {
        const auto& m = memoria->conversaciones[clave];
        prompt = m[0];
        historial = m[1];
        adjunto = m[2];
    }
    QString origen = campos.Tabla.trimmed();
    // Only a new script without a source gets the derived path. campos receives it before the
    // window opens, so it stays there even if the user cancels.
    if (origen.isEmpty() && nuevo) {
        origen = RutaAnclaLista(campos.Proveedor.trimmed(), false);
        campos.Tabla = origen;
        campos.ChkNombreAutomatico = true;
    }
    FrmPromptIA ventanaIA(ventana, std::move(fabrica));
    // The last argument permits a source that does not exist, for a new script or an automatic
    // name.
    ventanaIA.CargarScript(script, origen, nuevo || campos.ChkNombreAutomatico);
    ventanaIA.PrepararPrompt(prompt, historial, adjunto);
    ventanaIA.exec();
    const AsistenteScript& a = ventanaIA.asistente();
    // Stored whichever way the window was closed, so a cancelled conversation can be resumed.
    memoria->conversaciones[clave] = {a.PromptParaContinuar, a.HistorialParaContinuar,
                                      a.AdjuntoParaContinuar};
    // CambioAceptado decides and not the result of exec. For a new script this is where its name
    // enters the fields; without acceptance PreProceso keeps its old value.
    if (a.CambioAceptado)
        campos.PreProceso = script;
}

} // namespace

// The outermost guard: the step handlers inside the dialog report their own errors, and what is
// thrown while it is built, loaded or prepared ends here in a message instead of reaching the list
// editor.
void AbrirAsistenteIA(QWidget* ventana, CamposListaEditor& campos, AsistenteScript::FabricaIA fabrica)
{
    try {
        abrirAsistente(ventana, campos, std::move(fabrica));
    } catch (...) {
        dialogs().message(TextoErrorAsistente(QStringLiteral("Error al abrir el asistente Kora IA.")),
                          MsgStyle::Critical, kTitulo);
    }
}

} // namespace corvina

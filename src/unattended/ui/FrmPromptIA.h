#pragma once
// The script assistant window "Asistente Kora IA": shows the assistant's state and forwards its
// buttons to AsistenteScript; the opener reads the public values back once it has closed.

#include "unattended/AsistenteScript.h"
#include "unattended/ComandosOrigen.h"

#include <QDialog>
#include <QSyntaxHighlighter>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QGroupBox;

namespace corvina {

// Python colouring of the script panel: comments grey italic, strings green, keywords bold blue;
// each line on its own (a string left open ends with its line).
class ResaltadorPython : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& linea) override;
};

class FrmPromptIA : public QDialog {
public:
    explicit FrmPromptIA(QWidget* parent = nullptr, AsistenteScript::FabricaIA fabrica = {});

    AsistenteScript& asistente() { return m_asistente; }
    void CargarScript(const QString& rutaPy, const QString& rutaOrigen, bool permitirOrigenInexistente);
    void PrepararPrompt(const QString& textoInicial, const QString& historialInicial,
                        const QString& adjuntoInicial);

    QPlainTextEdit* txtPrompt = nullptr;
    QPlainTextEdit* txtResultado = nullptr;
    QLabel* lblEstado = nullptr;
    QPushButton* cmdMejorarPrompt = nullptr;
    QPushButton* cmdCopiarPromptBase = nullptr;
    QPushButton* cmdAdjuntar = nullptr;
    QPushButton* cmdQuitarAdjunto = nullptr;
    QPushButton* cmdConsultarIA = nullptr;
    QPushButton* cmdGenerar = nullptr;
    QPushButton* cmdProbar = nullptr;
    QPushButton* CmdAceptar = nullptr;
    QPushButton* CmdCancelar = nullptr;
    QPushButton* cmdVerScript = nullptr;
    QGroupBox* fraArchivo = nullptr;
    QLabel* lblNombreArchivo = nullptr;
    QTextEdit* txtScriptOriginal = nullptr;
    QPushButton* cmdCopiarScript = nullptr;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void refrescar();
    // Runs a button's step; an error it raises is shown with `encabezadoError`.
    void ejecutar(const std::function<void()>& paso, const QString& encabezadoError);
    void copiarPrompt();
    void copiarScript();
    void verScript();

    AsistenteScript m_asistente;
    bool m_refrescando = false;
    bool m_puedeCerrar = false;
    QLabel* lblSubtitulo = nullptr;
};

// Opens the assistant on the list in the editor: the list's script (its standard name for a list
// without one), its source (the anchor path for a new script without source) and the
// conversation left the last time the same script was edited in this window. Updates `campos`:
// PreProceso when a tested version was accepted, Tabla and ChkNombreAutomatico when an anchor
// path was given. The conversations live as long as `ventana`.
void AbrirAsistenteIA(QWidget* ventana, CamposListaEditor& campos, AsistenteScript::FabricaIA fabrica = {});

} // namespace corvina

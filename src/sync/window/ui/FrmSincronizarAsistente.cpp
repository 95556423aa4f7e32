// The main window's side of the price-import assistant: opening it for the one ticked list, and
// running the list it hands back from its draft, without the list's pre-process script.

#include "sync/window/ui/FrmSincronizar.h"

#include "common/Configuracion.h"
#include "data/DB_Dll.h"
#include "importassistant/ui/FrmAsistenteImportarPrecios.h"
#include "platform/koranet/ValueFormats.h"
#include "platform/system/Dialogs.h"

#include <QTabWidget>
#include <QTreeWidget>
#include <exception>

namespace corvina::sync {

namespace {

// Flags that hold only while the procedure that sets them runs, whichever way it ends.
class Bandera {
public:
    explicit Bandera(bool& b) : m_b(b) { m_b = true; }
    // The flag drops to false and not to its earlier value, so two guards on one flag must not
    // nest: the inner one would end it for the outer.
    ~Bandera() { m_b = false; }
    // A copy would lower the flag at its own end, while the first guard still needs it raised.
    Bandera(const Bandera&) = delete;
    Bandera& operator=(const Bandera&) = delete;

private:
    bool& m_b;
};

} // namespace

void FrmSincronizar::MnuAsistente_Click()
{
    cmdAsistenteImportar_Click();
}

void FrmSincronizar::cmdAsistenteImportar_Click()
{
    // After the loop, nombre holds the last ticked name, which is used only when marcadas is 0 or
    // 1.
    int marcadas = 0;
    QString nombre;
    for (int i = 0; i < LvwDiario->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = LvwDiario->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked) {
            ++marcadas;
            nombre = item->text(0).trimmed();
        }
    }
    if (marcadas >= 2) {
        dialogs().message(
            QStringLiteral("Para usar una configuracion existente, deje marcada una sola lista.\r\n"
                           "Si no marca ninguna, el asistente intentara detectarla."),
            MsgStyle::Information, QStringLiteral("Asistente de importacion"));
        return;
    }
    QString cuenta, asociados;
    bool soloModificaciones = false;
    if (!nombre.isEmpty()) {
        DB_Dll& db = gDB();
        cuenta = db.DatosTabla(QStringLiteral("V_TA_TREVALO"), nombre, QStringLiteral("CuentaProveedor"),
                               QStringLiteral("Proveedor"))
                     .trimmed();
        // The key is built from the supplier account: account 120 reads
        // "ProveedoresAsociados_120".
        asociados = Cfg(QStringLiteral("ProveedoresAsociados_") + cuenta).trimmed();
        soloModificaciones =
            TextoABooleano(db.DatosTabla(QStringLiteral("V_TA_TREVALO"), nombre,
                                         QStringLiteral("SoloModificacion"), QStringLiteral("Proveedor")),
                           true);
    } else {
        nombre = QStringLiteral("Nueva importacion");
    }
    // Emptied before the dialog opens: a name left from an earlier request would start a run even
    // if the user cancels.
    mListaAsistente.clear();
    // Created on first use and kept for later openings; the window is its Qt parent and deletes
    // it.
    if (!m_asistente)
        m_asistente = new importassistant::FrmAsistenteImportarPrecios(this);
    m_asistente->modelo().principal = this;
    m_asistente->InicializarDesdeLista(nombre, cuenta, soloModificaciones, asociados);
    // A substitute set in mostrarAsistente must return only when the assistant is done, as exec()
    // does, because the requested list is checked right after.
    if (mostrarAsistente)
        mostrarAsistente(*m_asistente);
    else
        m_asistente->exec();
    if (!mListaAsistente.isEmpty())
        SincronizarAhoraAsistente();
}

// Loads a list with its source messages and checks held back. The three flags are lowered again on
// return, so a caller that wants them raised must raise them afterwards.
void FrmSincronizar::AsignarDatosListaSilencioso(const QString& nombreLista)
{
    Bandera mensajes(mSinMensajesOrigen);
    Bandera verificar(m_registro.mSinVerificarOrigen);
    Bandera verificarVentana(mSinVerificarOrigen);
    QString nombre = nombreLista;
    asignarDatosLista(nombre);
}

// Only records the request; cmdAsistenteImportar_Click starts the run once the assistant has
// closed.
void FrmSincronizar::PrepararSincronizacionAsistente(const QString& nombreLista, const QString& Conexion,
                                                     const QString& Sentencia)
{
    mListaAsistente = nombreLista.trimmed();
    mConexionAsistente = Conexion;
    mSentenciaAsistente = Sentencia;
}

void FrmSincronizar::SincronizarAhoraAsistente()
{
    // The request is taken and cleared first, so a list that is not found or a run that throws
    // does not leave it pending.
    const QString nombre = mListaAsistente;
    mListaAsistente.clear();
    if (SSTab1->currentIndex() != 0)
        SSTab1->setCurrentIndex(0);
    CargarLst();
    bool encontrada = false;
    for (int i = 0; i < LvwDiario->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = LvwDiario->topLevelItem(i);
        // Names match without regard to case or outer spaces. Every other list is unticked, so the
        // run does not take in lists the user had ticked before.
        if (item->text(0).trimmed().compare(nombre, Qt::CaseInsensitive) == 0) {
            item->setCheckState(0, Qt::Checked);
            item->setSelected(true);
            LvwDiario->setCurrentItem(item);
            encontrada = true;
        } else {
            item->setCheckState(0, Qt::Unchecked);
            item->setSelected(false);
        }
    }
    if (!encontrada) {
        dialogs().message(QStringLiteral("No se encontro la configuracion '") + nombre +
                              QStringLiteral("' para sincronizar."),
                          MsgStyle::Exclamation, QStringLiteral("Sincronizar ahora"));
        return;
    }
    {
        // Must come before the guards below: it raises and lowers some of the same flags, and
        // called after them it would leave the run with messages and checks on.
        AsignarDatosListaSilencioso(nombre);
        // Cleared on every way out, a failing run included: a later ordinary run must read the
        // lists' own sources and scripts.
        Bandera usar(mUsarAsistente);
        Bandera omitir(mOmitirPreProceso);
        Bandera mensajes(mSinMensajesOrigen);
        Bandera verificar(mSinVerificarOrigen);
        Bandera verificarRegistro(m_registro.mSinVerificarOrigen);
        try {
            CmdIniciar_Click();
        } catch (...) {
            // The connection and statement are dropped here too, since the lines after the block
            // are skipped when the run throws.
            mConexionAsistente.clear();
            mSentenciaAsistente.clear();
            throw;
        }
    }
    mConexionAsistente.clear();
    mSentenciaAsistente.clear();
    CargarLst();
}

} // namespace corvina::sync

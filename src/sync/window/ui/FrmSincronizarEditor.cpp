// The list editor of the main window: the record's boxes and options over RegistroLista, the
// source connection and preview, the mapping grid with its in-cell editor and pick list, and
// the statement's generation and test.

#include "sync/window/ui/FrmSincronizar.h"

#include "common/Archivos.h"
#include "common/DescuentoLista.h"
#include "common/Programas.h"
#include "data/DB_Dll.h"
#include "masterdata/Lib_ClsCons3.h"
#include "platform/koranet/KoraDialogo.h"
#include "platform/koranet/Regional.h"
#include "platform/sources/SourceDatabase.h"
#include "platform/sources/SourceText.h"
#include "platform/system/Dialogs.h"
#include "sync/window/CatalogoCampos.h"
#include "sync/window/ConexionOrigen.h"
#include "sync/window/GeneradorSentencia.h"
#include "sync/window/ListasVentana.h"
#include "unattended/ComandosOrigen.h"
#include "unattended/TareaAutomatica.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

namespace corvina::sync {

namespace {

// Gives the source and script helpers a copy of the fields they use. Their changes do not reach
// the record by themselves: each caller copies back the one field it wants, such as Tabla or
// PreProceso.
CamposListaEditor camposEditor(const RegistroLista& r)
{
    CamposListaEditor c;
    c.Proveedor = r.txtFields[RegistroLista::Proveedor];
    c.Tabla = r.txtFields[RegistroLista::Tabla];
    c.PreProceso = r.txtFields[RegistroLista::IndiceCampo(QStringLiteral("PreProceso"))];
    c.Usuario = r.txtFields[RegistroLista::Usuario];
    c.Pasword = r.txtFields[RegistroLista::Pasword];
    c.ChkNombreAutomatico = r.ChkNombreAutomatico();
    return c;
}

// Ties one check box to the getter and setter of its option in the record, so that one loop can
// serve all the rows in each direction.
struct Opcion {
    QCheckBox* FrmSincronizar::*caja;
    bool (RegistroLista::*leer)() const;
    void (RegistroLista::*fijar)(bool);
};

// A row here is enough for an option to be saved on a click and shown by modeloAVista. The four
// key boxes, ChkTodo and ChkUnaPorHoja are not in the table and are handled apart.
const Opcion kOpciones[] = {
    {&FrmSincronizar::ChkSoloAltas, &RegistroLista::ChkSoloAltas, &RegistroLista::setChkSoloAltas},
    {&FrmSincronizar::ChkSoloUpdate, &RegistroLista::ChkSoloUpdate, &RegistroLista::setChkSoloUpdate},
    {&FrmSincronizar::ChkListaCompras, &RegistroLista::ChkListaCompras, &RegistroLista::setChkListaCompras},
    {&FrmSincronizar::ChkListaVentas, &RegistroLista::ChkListaVentas, &RegistroLista::setChkListaVentas},
    {&FrmSincronizar::ChkHDR, &RegistroLista::ChkHDR, &RegistroLista::setChkHDR},
    {&FrmSincronizar::ChkNombreAutomatico, &RegistroLista::ChkNombreAutomatico,
     &RegistroLista::setChkNombreAutomatico},
    {&FrmSincronizar::ChkSinUnidad, &RegistroLista::ChkSinUnidad, &RegistroLista::setChkSinUnidad},
    {&FrmSincronizar::ChkBloquerTodasLasAltas, &RegistroLista::ChkBloquerTodasLasAltas,
     &RegistroLista::setChkBloquerTodasLasAltas},
    {&FrmSincronizar::ChkActualizarInsumos, &RegistroLista::ChkActualizarInsumos,
     &RegistroLista::setChkActualizarInsumos},
    {&FrmSincronizar::chkAltas, &RegistroLista::chkAltas, &RegistroLista::setChkAltas},
    {&FrmSincronizar::chkUpdates, &RegistroLista::chkUpdates, &RegistroLista::setChkUpdates},
};

} // namespace

// Needs the widgets to exist and must run once per window: a second call would connect each signal
// again, and one click would then act twice.
void FrmSincronizar::conectarEditor()
{
    for (const Opcion& o : kOpciones) {
        QCheckBox* caja = this->*(o.caja);
        connect(caja, &QCheckBox::toggled, this, [this, o](bool marcado) {
            // modeloAVista sets the boxes itself, and that also emits toggled. Without this test
            // the handler would copy a half-updated window back over the record.
            if (m_sincronizando)
                return;
            // The order matters: typed text is saved first, then the option is set, then
            // everything is shown again. Without the first step modeloAVista would overwrite
            // unsaved typing; the last one shows whatever else the setter changed.
            vistaAModelo();
            (m_registro.*(o.fijar))(marcado);
            modeloAVista();
        });
    }
    for (int i = 0; i < 4; ++i)
        connect(ChkClave[static_cast<std::size_t>(i)], &QCheckBox::toggled, this, [this, i](bool marcado) {
            if (m_sincronizando)
                return;
            vistaAModelo();
            m_registro.setChkClave(i, marcado);
            modeloAVista();
        });
    // These two need no m_sincronizando test: when modeloAVista sets the box, the value written
    // back is the one the record already holds.
    connect(ChkTodo, &QCheckBox::toggled, this, [this](bool v) { m_registro.ChkTodo = v; });
    connect(ChkUnaPorHoja, &QCheckBox::toggled, this, [this](bool v) { m_registro.ChkUnaPorHoja = v; });
    // The activated signal comes from a choice by the user and not from setCurrentText, so
    // refreshing the window does not run the table's handler.
    connect(cmbTabla, &QComboBox::activated, this, [this] { cmbTabla_Click(); });
    connect(CmdProbarConexion, &QPushButton::clicked, this, [this] { CmdProbarConexion_Click(); });
    connect(CmdCambiarODBC, &QPushButton::clicked, this, [this] { CmdCambiarODBC_Click(); });
    connect(CmdBuscar, &QPushButton::clicked, this, [this] { CmdBuscar_Click(); });
    connect(CmdBuscarScript, &QPushButton::clicked, this, [this] { CmdBuscarScript_Click(); });
    connect(CmdEditarScript, &QPushButton::clicked, this, [this] { CmdEditarScript_Click(); });
    connect(CmdProcesarScript, &QPushButton::clicked, this, [this] { CmdProcesarScript_Click(); });
    connect(CmdProgramar, &QPushButton::clicked, this, [this] { CmdProgramar_Click(); });
    connect(CmdProbarLectura, &QPushButton::clicked, this, [this] { CmdProbarLectura_Click(); });
    connect(CmdCampos, &QPushButton::clicked, this, [this] { CmdCampos_Click(); });
    connect(CmdGenerarSQL, &QPushButton::clicked, this, [this] { CmdGenerarSQL_Click(); });
    connect(cmdProbar, &QPushButton::clicked, this, [this] { cmdProbar_Click(); });
    connect(MSFlexGrid1, &QTableWidget::cellDoubleClicked, this, [this](int, int columna) {
        if (columna == 2)
            abrirEditorCelda();
    });
    // A refused discount takes the focus back, so the user stays on the box until its text can be
    // read or is emptied.
    connect(TxtDescuento, &QLineEdit::editingFinished, this, [this] {
        if (!TxtDescuento_LostFocus())
            TxtDescuento->setFocus();
    });
    connect(MSFlexGrid1, &QTableWidget::currentCellChanged, this, [this](int, int columna) {
        // A click on another cell takes what was typed into the row it was typed for; a name
        // the source lacks leaves that row as it was.
        if (txtEdit->isVisible())
            cerrarEditorCelda(true);
        mControlActivo = txtEdit;
        if (columna == 2)
            txtEdit->setProperty("Tag", QStringLiteral("Destino"));
        HabilitarBoton("Consulta", !txtEdit->property("Tag").toString().isEmpty());
    });
    // The source is reached again through the window: its open connection is reused.
    m_registro.conectarProveedor = [this](RegistroLista&) { return ConectarProveedor(false); };
    // The helper works on a copy, and only the chosen path returns to the record. Showing it in
    // the window is left to the caller.
    m_registro.buscarArchivo = [](RegistroLista& r) {
        CamposListaEditor campos = camposEditor(r);
        BuscarArchivoOrigen(campos);
        r.txtFields[RegistroLista::Tabla] = campos.Tabla;
    };
}

// Copies the window into the record. The options of kOpciones and the key boxes are left out
// because their own handlers store each click at once. Call it before any work on the record that
// ends in modeloAVista, or what was typed since is lost.
void FrmSincronizar::vistaAModelo()
{
    RegistroLista& r = m_registro;
    for (int i = 0; i < RegistroLista::CantidadCampos; ++i)
        r.txtFields[static_cast<std::size_t>(i)] = textoCampo(i);
    for (std::size_t i = 0; i < 3; ++i)
        r.txtFieldsProv[i] = txtFieldsProv[i]->text();
    r.TxtDescuento = TxtDescuento->text();
    r.cmbTabla = cmbTabla->currentText();
    // The offered tables are copied along with the chosen one, so that modeloAVista finds the same
    // list and leaves the combo's items alone.
    r.cmbTablaItems.clear();
    for (int i = 0; i < cmbTabla->count(); ++i)
        r.cmbTablaItems << cmbTabla->itemText(i);
    // Only the field alias (column 0) and its source (column 2) are kept; the description in
    // column 1 comes from the catalogue. A cell without an item counts as empty text.
    r.MSFlexGrid1.clear();
    for (int f = 0; f < MSFlexGrid1->rowCount(); ++f) {
        auto texto = [&](int c) {
            return MSFlexGrid1->item(f, c) ? MSFlexGrid1->item(f, c)->text() : QString();
        };
        r.MSFlexGrid1.push_back({texto(0), texto(2)});
    }
    r.ChkTodo = ChkTodo->isChecked();
    r.ChkUnaPorHoja = ChkUnaPorHoja->isChecked();
}

// Shows the record in the window, except for the mapping grid: after loading a list,
// InicializaGridCampos must be called as well to show its rows.
void FrmSincronizar::modeloAVista()
{
    // Raised for the whole refresh so that the check box handlers ignore the changes made here.
    // Any early return added below must lower it again, or those handlers would stop storing
    // clicks.
    m_sincronizando = true;
    const RegistroLista& r = m_registro;
    for (int i = 0; i < RegistroLista::CantidadCampos; ++i)
        if (textoCampo(i) != r.txtFields[static_cast<std::size_t>(i)])
            fijarCampo(i, r.txtFields[static_cast<std::size_t>(i)]);
    for (std::size_t i = 0; i < 3; ++i)
        txtFieldsProv[i]->setText(r.txtFieldsProv[i]);
    TxtDescuento->setText(r.TxtDescuento);
    QStringList actuales;
    for (int i = 0; i < cmbTabla->count(); ++i)
        actuales << cmbTabla->itemText(i);
    // The items are replaced only when they differ, and before the current text is set, because
    // clearing the combo also drops its selection.
    if (actuales != r.cmbTablaItems) {
        cmbTabla->clear();
        cmbTabla->addItems(r.cmbTablaItems);
    }
    cmbTabla->setCurrentText(r.cmbTabla);
    for (const Opcion& o : kOpciones)
        (this->*(o.caja))->setChecked((r.*(o.leer))());
    for (int i = 0; i < 4; ++i)
        ChkClave[static_cast<std::size_t>(i)]->setChecked(r.ChkClave(i));
    ChkTodo->setChecked(r.ChkTodo);
    ChkUnaPorHoja->setChecked(r.ChkUnaPorHoja);
    m_sincronizando = false;
}

// Returns false, with the text left as typed, when the discount cannot be read. Otherwise the box
// is rewritten in the standard form and the result is true.
bool FrmSincronizar::TxtDescuento_LostFocus()
{
    const QString texto = TxtDescuento->text();
    const std::optional<Money> porcentaje = LeerDescuentoLista(texto);
    if (!porcentaje) {
        dialogs().message(MensajeDescuentoInvalido(textoCampo(RegistroLista::Proveedor), texto),
                          MsgStyle::OKOnly | MsgStyle::Exclamation, MensajesOrigen::TituloAviso);
        return false;
    }
    // An accepted empty box stays empty instead of being filled with the text of its percentage.
    if (!texto.trimmed().isEmpty())
        TxtDescuento->setText(TextoDescuentoLista(*porcentaje));
    return true;
}

// Checks one field as the user leaves it with a key. The check works on the record and may change
// it, so the window is copied in before and refreshed after, whether or not the value was valid.
void FrmSincronizar::txtFields_KeyDown(int indice)
{
    vistaAModelo();
    const bool eraNombre = indice == RegistroLista::Proveedor;
    const bool valido = m_registro.CampoValida(indice);
    modeloAVista();
    if (eraNombre && valido) {
        // A valid name: an existing list is loaded, a new one starts empty.
        if (m_registro.mEditando)
            InicializaGridCampos();
        HabilitarEdicion(true);
    }
    focusNextChild();
}

// Handles the keys of the cell editor, the mapping grid and the record's boxes, in that order.
// Returning true consumes the key; false lets the widget treat it as usual. The event must be a
// key event, since the cast does not check it.
bool FrmSincronizar::filtrarTeclas(QObject* objeto, QEvent* evento)
{
    auto* tecla = static_cast<QKeyEvent*>(evento);
    const int k = tecla->key();
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    if (objeto == txtEdit) {
        // Taken before the editor closes, because the moves below and the reopening after a
        // refusal start from this row.
        const int fila = MSFlexGrid1->currentRow();
        if (k == Qt::Key_Escape) {
            cerrarEditorCelda(false);
            return true;
        }
        if (enter || k == Qt::Key_Up || k == Qt::Key_Down) {
            const QString escrito = txtEdit->text();
            if (!cerrarEditorCelda(true)) {
                // The editor opens again on the refused cell with what was typed, to be mended.
                MSFlexGrid1->setCurrentCell(fila, 2);
                abrirEditorCelda(escrito);
                return true;
            }
            // Enter goes to the source column of the next row, Down to its first column. With 10
            // rows, Enter on row 3 leads to row 4, column 2; on row 9 the test 10 < 10 fails and
            // the cell stays.
            if (enter || k == Qt::Key_Down) {
                if (fila + 1 < MSFlexGrid1->rowCount())
                    MSFlexGrid1->setCurrentCell(fila + 1, enter ? 2 : 0);
            } else if (fila > 0) {
                MSFlexGrid1->setCurrentCell(fila - 1, MSFlexGrid1->currentColumn());
            }
            return true;
        }
        if ((tecla->text() == QStringLiteral(",") || tecla->text() == QStringLiteral(".")) &&
            MSFlexGrid1->currentColumn() > 0) {
            // The regional decimal separator, once.
            const QString sep(Regional::decimalSeparator());
            // Either key gives the regional mark: where that is a comma, typing "." after "12"
            // makes "12,". A second one is swallowed, as the text already holds the mark.
            if (!txtEdit->text().trimmed().contains(sep))
                txtEdit->insert(sep);
            return true;
        }
        return false;
    }
    if (objeto == MSFlexGrid1) {
        const int fila = MSFlexGrid1->currentRow();
        switch (k) {
        case Qt::Key_Delete:
            // The last remaining row is not deleted, but the key is consumed all the same.
            if (MSFlexGrid1->rowCount() > 1 && fila >= 0)
                MSFlexGrid1->removeRow(fila);
            return true;
        case Qt::Key_Insert:
            if (fila >= 0) {
                MSFlexGrid1->insertRow(fila);
                // insertRow leaves the cells without items, so empty ones are made here for the
                // code that reads or writes them.
                for (int c = 0; c < 3; ++c)
                    MSFlexGrid1->setItem(fila, c, new QTableWidgetItem);
            }
            return true;
        case Qt::Key_End:
            focusNextChild();
            return true;
        default:
            break;
        }
        if (MSFlexGrid1->currentColumn() == 2 &&
            (enter || (!tecla->text().isEmpty() && tecla->text().at(0).isPrint()))) {
            // An empty initial text makes the editor start from the cell's own text, so Enter and
            // space edit what is there. A printable key such as "a" starts with "a" in place of
            // the old text.
            abrirEditorCelda(enter || tecla->text() == QStringLiteral(" ") ? QString() : tecla->text());
            return true;
        }
        return false;
    }
    auto* w = qobject_cast<QWidget*>(objeto);
    // The record's boxes are recognised by the prefix of their object name, and their "Index"
    // property gives the field number in RegistroLista.
    if (!w || !w->objectName().startsWith(QStringLiteral("txtFields(")))
        return false;
    const int indice = w->property("Index").toInt();
    // Statement and notes keep all their keys, so Enter there does not validate the field or move
    // to the next box.
    if (indice == RegistroLista::Sentencia || indice == RegistroLista::Notas)
        return false;
    // Up and Down leave a box only if it has a single line; in a multi-line box they must still
    // move the caret.
    const bool unaLinea = qobject_cast<QLineEdit*>(w) != nullptr;
    if (enter || (unaLinea && (k == Qt::Key_Up || k == Qt::Key_Down))) {
        mControlActivo = w;
        txtFields_KeyDown(indice);
        return true;
    }
    return false;
}

// --- Source connection and preview ----------------------------------------------------------

bool FrmSincronizar::ConectarProveedor(bool probando)
{
    // Works on the record: the load fills it before it connects; the buttons copy the boxes first.
    RegistroLista& r = m_registro;
    const QString ruta = r.txtFields[RegistroLista::Tabla].trimmed();
    const CadenasOrigen cadenas =
        cadenasConexion(ruta, r.txtFields[RegistroLista::Pasword], palabraEncabezado(r.ChkHDR()));
    // A stored connection string is kept for the stored source; testing, a list not stored yet
    // and a source path other than the stored one build the string of the file's kind.
    DB_Dll& db = gDB();
    const QString nombre = r.txtFields[RegistroLista::Proveedor].trimmed();
    const bool guardada = !nombre.isEmpty() && db.ExisteEnTabla(QStringLiteral("V_TA_TREVALO"), nombre,
                                                                QStringLiteral("Proveedor"));
    const QString rutaGuardada =
        guardada ? db.DatosTabla(QStringLiteral("V_TA_TREVALO"), nombre, QStringLiteral("Tabla"),
                                 QStringLiteral("Proveedor"), 8, QString(), false)
                       .trimmed()
                 : QString();
    // Paths are compared without case: a stored "C:\Listas\a.xls" and a typed "c:\listas\A.XLS"
    // are the same source. Any path of a list not stored yet counts as another one, and an empty
    // path never does.
    const bool otraRuta =
        !ruta.isEmpty() && (!guardada || rutaGuardada.compare(ruta, Qt::CaseInsensitive) != 0);
    QString cadena = r.txtFields[RegistroLista::Odbc].trimmed();
    if (cadena.isEmpty() || probando || otraRuta)
        cadena = cadenas.primera;
    // The list's flag or the window's is enough to keep quiet; the caller then learns of a failure
    // only from the false result.
    const bool callado = mSinMensajesOrigen || r.mSinMensajesOrigen;
    if (cadena.isEmpty()) {
        if (!callado)
            r.MostrarMensaje(MensajesOrigen::ArchivoNoReconocido, MsgStyle::Critical,
                             MensajesOrigen::TituloAviso);
        return false;
    }
    // The password never stays inside the kept string; it is added only to open the source.
    cadena = CadenaSinClave(cadena);
    // Held locally until everything has succeeded: on each failure below, the previous connection
    // and the record's fields stay as they were.
    auto origen = std::make_unique<sources::SourceDatabase>();
    if (!origen->openConnectionString(CadenaConClave(cadena, r.txtFields[RegistroLista::Pasword]))) {
        // (Loaded by a run, the list names its source as what cannot be read.)
        if (!callado && r.mEnEjecucion)
            r.MostrarMensaje(MensajesOrigen::OrigenIlegible(nombre, origen->lastError()), MsgStyle::Critical,
                             MensajesOrigen::TituloOrigenIlegible);
        else if (!callado)
            r.MostrarMensaje(origen->lastError(), MsgStyle::Critical, MensajesOrigen::TituloErrorConexion);
        return false;
    }
    // Without a file path the connection string itself tells which source the tables belong to.
    const QStringList tablas = tablasOfrecidas(*origen, ruta.isEmpty() ? cadena : ruta);
    if (probando && !tablas.isEmpty()) {
        // A text or dBase file is offered by its name whether or not it is there: the test
        // succeeds only when its first table can be read.
        bool leida = origen->forEachRow(
            QStringLiteral("Select * from [%1]").arg(tablas.front()), [](const QStringList&) {},
            [](const std::vector<QVariant>&) { return false; });
        leida = leida || origen->lastError().isEmpty(); // stopped after its first row
        if (!leida) {
            if (!callado)
                r.MostrarMensaje(QStringLiteral("No se pudo leer el origen: ") + origen->lastError(),
                                 MsgStyle::Critical, MensajesOrigen::TituloErrorConexion);
            return false;
        }
    }
    // From here on the connection is good and the record may change. The string stored is the one
    // without the password.
    r.txtFields[RegistroLista::Odbc] = cadena;
    r.cmbTablaItems = tablas;
    // A table already chosen is kept if the source still offers it; otherwise the first one is
    // taken, or an empty name when there are none.
    if (r.cmbTabla.isEmpty() || !r.cmbTablaItems.contains(r.cmbTabla))
        r.cmbTabla = r.cmbTablaItems.value(0);
    // Replaces and closes any earlier connection. After the move origen is empty, so what follows
    // must use mCnnOrigen.
    mCnnOrigen = std::move(origen);
    modeloAVista();
    HabilitarEdicion(true);
    if (probando && !r.mEnEjecucion)
        r.MostrarMensaje(MensajesOrigen::SeHaConectado + avisosOrigen(*mCnnOrigen), MsgStyle::Information,
                         MensajesOrigen::TituloAtencion);
    return true;
}

void FrmSincronizar::CmdProbarConexion_Click()
{
    vistaAModelo();
    if (ConectarProveedor(true))
        cmbTabla_Click();
}

// Switches to the other connection string for the same file. With a valid, named list the change
// is also saved, and the list is read back so that window and record match what was stored.
void FrmSincronizar::CmdCambiarODBC_Click()
{
    const CadenasOrigen cadenas =
        cadenasConexion(textoCampo(RegistroLista::Tabla).trimmed(), textoCampo(RegistroLista::Pasword),
                        palabraEncabezado(ChkHDR->isChecked()));
    fijarCampo(RegistroLista::Odbc,
               CadenaSinClave(otraOpcion(textoCampo(RegistroLista::Odbc).trimmed(), cadenas)));
    // The open connection was made with the old string; dropping it makes the next reading connect
    // with the new one.
    mCnnOrigen.reset();
    // The other option is kept at once: the list is saved and loaded again with it.
    vistaAModelo();
    RegistroLista& r = m_registro;
    const QString nombre = r.txtFields[RegistroLista::Proveedor].trimmed();
    // Without a name, or with a field that fails its check, the new string stays in the box and
    // the record but is not saved.
    if (nombre.isEmpty() || !r.ValidarCampos())
        return;
    r.ActualizarDatos(false);
    if (r.mConfigInvalida || !r.PosicionarLista(nombre))
        return;
    // The list is now an existing one under edit. InicializaGridCampos relies on mEditando to show
    // the record's mapping instead of the catalogue's defaults.
    r.mAgregando = false;
    r.mEditando = true;
    r.AsignarDatos();
    modeloAVista();
    InicializaGridCampos();
    HabilitarEdicion(true);
}

void FrmSincronizar::CmdBuscar_Click()
{
    vistaAModelo();
    m_registro.buscarArchivo(m_registro);
    const QString elegido = m_registro.txtFields[RegistroLista::Tabla];
    // A cancelled dialog empties the box.
    fijarCampo(RegistroLista::Tabla, elegido);
    // On cancel it stops here, so the old connection string and the offered tables are kept.
    if (elegido.isEmpty())
        return;
    fijarCampo(RegistroLista::Tabla, elegido);
    // The old string and tables belong to the previous file. They are emptied in the window before
    // the test, which copies the boxes into the record and then connects to the new path.
    fijarCampo(RegistroLista::Odbc, QString());
    cmbTabla->clear();
    CmdProbarConexion_Click();
}

void FrmSincronizar::CmdBuscarScript_Click()
{
    vistaAModelo();
    CamposListaEditor campos = camposEditor(m_registro);
    BuscarScript(campos);
    fijarCampo(RegistroLista::IndiceCampo(QStringLiteral("PreProceso")), campos.PreProceso);
}

void FrmSincronizar::CmdEditarScript_Click()
{
    vistaAModelo();
    EditarScript(camposEditor(m_registro));
}

void FrmSincronizar::CmdProcesarScript_Click()
{
    vistaAModelo();
    CamposListaEditor campos = camposEditor(m_registro);
    ProbarScript(campos);
    // Running the script can leave another source path in the copy; the box is written only when
    // the path really differs.
    if (campos.Tabla != textoCampo(RegistroLista::Tabla))
        fijarCampo(RegistroLista::Tabla, campos.Tabla);
}

void FrmSincronizar::CmdProgramar_Click()
{
    ProgramarTareaLista(textoCampo(RegistroLista::Proveedor));
}

void FrmSincronizar::cmbTabla_Click()
{
    // While modeloAVista is refreshing the window, running this would read back boxes not yet
    // updated.
    if (m_sincronizando)
        return;
    vistaAModelo();
    m_registro.cmbTabla_Click();
    modeloAVista();
}

void FrmSincronizar::CmdProbarLectura_Click()
{
    // The name without apostrophes serves for the empty test and the message; the query is built
    // from the combo's text as it stands.
    const QString tabla = cmbTabla->currentText().remove(u'\'').trimmed();
    if (tabla.isEmpty()) {
        m_registro.MostrarMensaje(MensajesOrigen::FaltaTabla, MsgStyle::Information,
                                  MensajesOrigen::TituloAviso);
        return;
    }
    // An open connection is reused. Only when there is none are the boxes copied to the record and
    // the source opened.
    if (!mCnnOrigen) {
        vistaAModelo();
        if (!ConectarProveedor(false))
            return;
    }
    const QString sentencia =
        sentenciaPrevia(cmbTabla->currentText(),
                        Rango(textoCampo(RegistroLista::RangoDesde), textoCampo(RegistroLista::RangoHasta)));
    // Stored in its box before the reading, so the statement stays visible even if it fails.
    // CmdCampos_Click takes the source's column names from this same box.
    fijarCampo(RegistroLista::SqlPrevio, sentencia);
    sources::SourceResult resultado;
    if (!lecturaPrevia(*mCnnOrigen, sentencia, &resultado)) {
        m_registro.MostrarMensaje(mCnnOrigen->lastError(), MsgStyle::Critical,
                                  MensajesOrigen::TituloErrorConexion);
        return;
    }
    MSFlexGrid2->clear();
    // The column count is set before the labels, since labels for columns that do not exist would
    // be ignored.
    MSFlexGrid2->setColumnCount(static_cast<int>(resultado.columns.size()));
    MSFlexGrid2->setHorizontalHeaderLabels(resultado.columns);
    MSFlexGrid2->setRowCount(static_cast<int>(resultado.rows.size()));
    for (int f = 0; f < static_cast<int>(resultado.rows.size()); ++f) {
        const auto& fila = resultado.rows[static_cast<std::size_t>(f)];
        for (int c = 0; c < static_cast<int>(fila.size()); ++c) {
            const QVariant& v = fila[static_cast<std::size_t>(c)];
            QString texto = v.isNull() ? QString() : v.toString();
            auto* celda = new QTableWidgetItem(texto);
            if (sources::isFormulaWithoutValue(v)) {
                // The run rejects such a price: the preview says why before it runs.
                celda->setText(QStringLiteral("(formula sin valor)"));
                celda->setToolTip(
                    QStringLiteral("La planilla guarda la formula de esta celda pero no su valor: "
                                   "abrala y guardela con Excel o LibreOffice."));
            }
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) {
                // Codes read as numbers (bar codes, article numbers) show as the run reads them:
                // every digit, no thousands separators, no exponent; the regional decimal mark.
                celda->setText(v.typeId() == QMetaType::LongLong
                                   ? QString::number(v.toLongLong())
                                   : sources::numberAsText(v.toDouble(), Regional::decimalSeparator()));
                celda->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            MSFlexGrid2->setItem(f, c, celda);
        }
    }
    MSFlexGrid2->resizeColumnsToContents();
    // A line that is no row is missing from the grid: the preview says which and why, as the
    // connection test does, before the run rejects it.
    const QString avisos = avisosOrigen(*mCnnOrigen);
    if (!avisos.isEmpty())
        m_registro.MostrarMensaje(QStringLiteral("Lectura previa de %1").arg(tabla) + avisos,
                                  MsgStyle::Information, MensajesOrigen::TituloAtencion);
}

// --- Mapping grid -----------------------------------------------------------------------------

void FrmSincronizar::InicializaGridCampos()
{
    // The grid gets one row per catalogue field, in catalogue order, whatever rows the record
    // holds; record rows whose alias is not in the catalogue are not shown.
    const auto& catalogo = catalogoCampos();
    MSFlexGrid1->clearContents();
    MSFlexGrid1->setRowCount(static_cast<int>(catalogo.size()));
    const bool editando = m_registro.mEditando;
    for (int r = 0; r < static_cast<int>(catalogo.size()); ++r) {
        const CampoDestino& c = catalogo[static_cast<std::size_t>(r)];
        QString origen = c.origenPorDefecto;
        if (editando) {
            // For a list under edit, a field without a row in the record stays empty and does not
            // take the default, so a field left unmapped is not mapped again on loading. If an
            // alias is repeated, the first row counts.
            origen.clear();
            for (const FilaMapeo& f : m_registro.MSFlexGrid1)
                if (f.campo.compare(c.alias, Qt::CaseInsensitive) == 0) {
                    origen = f.origen;
                    break;
                }
        }
        const QString textos[3] = {c.alias, c.descripcion, origen};
        for (int col = 0; col < 3; ++col) {
            auto* celda = new QTableWidgetItem(textos[col]);
            if (col == 0) {
                // Enabled only: the alias can be neither edited nor selected, because the mapping
                // is matched by it.
                celda->setFlags(Qt::ItemIsEnabled);
                celda->setBackground(palette().button());
            }
            MSFlexGrid1->setItem(r, col, celda);
        }
    }
}

void FrmSincronizar::CmdCampos_Click()
{
    const QString sqlPrevio = textoCampo(RegistroLista::SqlPrevio);
    if (!mCnnOrigen) {
        vistaAModelo();
        if (!ConectarProveedor(false))
            return;
    }
    QStringList campos;
    if (!camposDelOrigen(*mCnnOrigen, sqlPrevio, &campos)) {
        m_registro.MostrarMensaje(mCnnOrigen->lastError(), MsgStyle::Critical,
                                  MensajesOrigen::TituloErrorConexion);
        return;
    }
    if (campos.isEmpty())
        return; // no row: the pick list keeps what it had
    // The names feed the pick list and are also kept in m_camposOrigen, against which
    // cerrarEditorCelda checks what is typed.
    CargarListaSeleccion(gDB(), campos);
    m_camposOrigen = campos;
}

// Gives the source's column names, reading them on first need and keeping them afterwards. An
// empty result means they could not be had, and the cell editor then accepts any name.
const QStringList& FrmSincronizar::camposOrigenParaVerificar()
{
    if (!m_camposOrigen.isEmpty())
        return m_camposOrigen;
    // The earlier value is restored at the end instead of false, because a caller may already have
    // silenced the messages.
    const bool antes = mSinMensajesOrigen;
    mSinMensajesOrigen = true;
    if (!mCnnOrigen) {
        vistaAModelo();
        ConectarProveedor(false);
    }
    QStringList campos;
    // The connection is tested again because the attempt above may have failed. Only a non-empty
    // answer is kept, so that a later call tries once more.
    if (mCnnOrigen && camposDelOrigen(*mCnnOrigen, textoCampo(RegistroLista::SqlPrevio), &campos) &&
        !campos.isEmpty()) {
        CargarListaSeleccion(gDB(), campos);
        m_camposOrigen = campos;
    }
    mSinMensajesOrigen = antes;
    return m_camposOrigen;
}

void FrmSincronizar::abrirEditorCelda(const QString& inicial)
{
    const int fila = MSFlexGrid1->currentRow();
    if (fila < 0)
        return;
    // Remembered here because a click can move the current cell before the text is written;
    // cerrarEditorCelda writes to this row.
    m_filaEditor = fila;
    MSFlexGrid1->setCurrentCell(fila, 2);
    QTableWidgetItem* celda = MSFlexGrid1->item(fila, 2);
    txtEdit->setText(inicial.isEmpty() ? (celda ? celda->text() : QString()) : inicial);
    txtEdit->setMaxLength(100);
    txtEdit->setProperty("Tag", QStringLiteral("Destino"));
    // The editor is laid over the cell it edits. If that cell has no item, the position comes from
    // the first column of the same row.
    txtEdit->setGeometry(MSFlexGrid1->visualItemRect(celda ? celda : MSFlexGrid1->item(fila, 0)));
    txtEdit->show();
    txtEdit->setFocus();
    // The caret goes to the end with nothing selected, so that after opening with a typed letter
    // the next one is added to it and does not replace it.
    txtEdit->end(false);
    mControlActivo = txtEdit;
}

// Closes the cell editor and, if escribir is true, stores its text. It returns false only when the
// text names a field the source lacks; the cell then keeps its old value and the caller decides
// whether to open the editor again.
bool FrmSincronizar::cerrarEditorCelda(bool escribir)
{
    // The row the editor was opened on: the current cell may have moved since.
    const int fila = m_filaEditor;
    // Reset at once, so that a second close before the next opening has no row to write to.
    m_filaEditor = -1;
    // The focus goes to the grid before the editor hides: hiding the focused editor would move
    // the focus as Tab does, and the grid's Tab moves its current cell.
    if (txtEdit->hasFocus())
        MSFlexGrid1->setFocus();
    // Empty text skips the check, which lets the user clear a mapping. The last condition also
    // loads m_camposOrigen, used just below, so it must stay ahead of that use.
    if (escribir && !txtEdit->text().trimmed().isEmpty() && !camposOrigenParaVerificar().isEmpty()) {
        const QString desconocido = CampoDesconocido(txtEdit->text(), m_camposOrigen);
        if (!desconocido.isEmpty()) {
            // Hidden before the message is shown: the grid's cell-change handler closes a visible
            // editor, and it must not do so again while the dialog is open.
            txtEdit->hide();
            dialogs().message(QStringLiteral("El campo %1 no existe en el origen.").arg(desconocido),
                              MsgStyle::OKOnly | MsgStyle::Exclamation, MensajesOrigen::TituloAviso);
            return false;
        }
    }
    if (escribir && fila >= 0) {
        if (!MSFlexGrid1->item(fila, 2))
            MSFlexGrid1->setItem(fila, 2, new QTableWidgetItem);
        MSFlexGrid1->item(fila, 2)->setText(txtEdit->text());
    }
    txtEdit->hide();
    return true;
}

// --- Statement ------------------------------------------------------------------------------

void FrmSincronizar::CmdGenerarSQL_Click()
{
    // Asks only when there is a statement to lose. The second button, No, is the default, so
    // pressing Enter by habit keeps the existing text.
    if (!textoCampo(RegistroLista::Sentencia).trimmed().isEmpty() &&
        dialogs().message(PreguntaSobrescribirSentencia, MsgStyle::YesNo | MsgStyle::DefaultButton2,
                          QStringLiteral("ATENCION")) != AnswerYes)
        return;
    // Built from the grid and the boxes as they are now, not from the record, so typing not yet
    // copied there counts too.
    std::vector<FilaAsignacion> filas;
    for (int f = 0; f < MSFlexGrid1->rowCount(); ++f) {
        auto texto = [&](int c) {
            return MSFlexGrid1->item(f, c) ? MSFlexGrid1->item(f, c)->text() : QString();
        };
        filas.push_back({texto(0), texto(2)});
    }
    DatosSentencia datos;
    datos.cadenaConexion = textoCampo(RegistroLista::Odbc);
    datos.tabla = cmbTabla->currentText();
    for (int i = 0; i < cmbTabla->count(); ++i)
        datos.tablas << cmbTabla->itemText(i);
    datos.rango = Rango(textoCampo(RegistroLista::RangoDesde), textoCampo(RegistroLista::RangoHasta));
    datos.condicion = textoCampo(RegistroLista::Condicion);
    datos.nombreLista = textoCampo(RegistroLista::Proveedor);
    datos.unaPorHoja = ChkUnaPorHoja->isChecked();
    fijarCampo(RegistroLista::Sentencia, GenerarSentencia(filas, datos));
    // The sources are written back from filas after the call, so the grid shows them as
    // GenerarSentencia left them. Both sizes are checked to keep the row index valid.
    for (int f = 0; f < MSFlexGrid1->rowCount() && f < static_cast<int>(filas.size()); ++f)
        if (MSFlexGrid1->item(f, 2))
            MSFlexGrid1->item(f, 2)->setText(filas[static_cast<std::size_t>(f)].origen);
}

void FrmSincronizar::cmdProbar_Click()
{
    QString texto, error;
    if (!probarSentencia(textoCampo(RegistroLista::Odbc), textoCampo(RegistroLista::Sentencia), &texto,
                         &error)) {
        dialogs().message(error, MsgStyle::Critical, QStringLiteral("Aviso al Operador"));
        return;
    }
    // The program's one text file, new in the user's temporary folder; the message names it.
    QString ruta;
    GenTmp(AccionTmp::Crear, QString(), QStringLiteral(".txt"), ruta);
    if (ruta.isEmpty())
        return; // the file could not be made: GenTmp has said why
    // A text that ends in a line break gives one empty part too many: "a\r\nb\r\n" splits into
    // "a", "b" and "". That last part is dropped so the file gets no extra blank line.
    QStringList lineas = texto.split(QStringLiteral("\r\n"));
    if (!lineas.isEmpty() && lineas.back().isEmpty())
        lineas.removeLast();
    for (const QString& linea : std::as_const(lineas))
        GenTmp(AccionTmp::Escribir, linea, QString(), ruta);
    // Closed before the program is started, so that it opens a finished file.
    GenTmp(AccionTmp::Cerrar, QString(), QString(), ruta);
    probarSentenciaArchivo = ruta;
    try {
        EjecutarPrograma(probarSentenciaArchivo, true);
    } catch (const std::exception&) {
        // Nothing to open it with: the message says where it is.
    }
    dialogs().message(QStringLiteral("Finalizado, verifique el archivo de texto generado:\n") + ruta,
                      MsgStyle::OKOnly, QString());
}

} // namespace corvina::sync

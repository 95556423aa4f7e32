/*
 * Takes a supplier's price file from its attachment to a draft ready to synchronise.
 * ContinuarPaso1 settles the supplier and foresees how the file will be read, ContinuarPaso2 runs
 * the list's pre-process, and Procesar fills grdPrecios from a document's JSON, the configured
 * statement or the sheet's headings. Rows are then marked in that grid, and SincronizarAhora turns
 * it into a draft for the main window. The account, list name, discount and additions block are
 * shared by these stages, so a new supplier goes through ResolverProveedor first and
 * BuscarConfiguracionProveedor next.
 */
#include "importassistant/AsistenteImportarPrecios.h"

#include "importassistant/BorradorAsistente.h"
#include "importassistant/ContextoProveedor.h"
#include "importassistant/LectorTitulos.h"
#include "importassistant/LecturaArchivo.h"
#include "importassistant/UnidadesBulto.h"
#include "importassistant/ValorPrecio.h"

#include "common/Configuracion.h"
#include "common/DescuentoLista.h"
#include "data/DB_Dll.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/koranet/Regional.h"
#include "platform/koranet/ValueFormats.h"
#include "platform/sources/SourceDatabase.h"
#include "platform/sources/SourceText.h"
#include "platform/system/Clock.h"
#include "platform/system/Dialogs.h"
#include "unattended/PreProceso.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <optional>

namespace corvina::importassistant {

namespace {

const QString kTitulo = QStringLiteral("Asistente de importacion");
const QString kTituloPreparar = QStringLiteral("Preparar archivo");
const QString kTituloFactura = QStringLiteral("Factura de compra");

bool esSi(const QString& clave)
{
    // Only the word SI counts as yes, in any case and with blanks around it; an empty setting or
    // any other text reads as no.
    return Cfg(clave).trimmed().compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

// The place of a field of the statement's result, by its name without regard to case; -1 when
// there is none.
int indiceCampo(const QStringList& columnas, const QString& nombre)
{
    // When two columns carry the same name, the first one is taken.
    for (int i = 0; i < columnas.size(); ++i) {
        if (columnas.at(i).compare(nombre, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// A field of the statement's result as text, as the run reads a code: every digit of a number,
// never an exponent, a point whatever the regional separator.
QString valorCampo(const QStringList& columnas, const std::vector<QVariant>& fila, const QString& nombre)
{
    const int i = indiceCampo(columnas, nombre);
    // A statement without that column, or a row shorter than its headings, gives an empty text
    // instead of failing, so a configuration may leave out the barcode, for example.
    if (i < 0 || i >= static_cast<int>(fila.size()))
        return QString();
    return sources::codeText(fila[static_cast<std::size_t>(i)]).trimmed();
}

} // namespace

// comparar calls through this pointer without testing it, so it has to be set from construction
// on.
AsistenteImportarPrecios::AsistenteImportarPrecios() : comparador(std::make_shared<ComparadorMaestro>()) {}

// --- Review ------------------------------------------------------------------------------------

void AsistenteImportarPrecios::AplicarFiltroModelo()
{
    // Indexed by grid row: entry 0 belongs to the heading and stays false. With 5 grid rows the
    // vector has 5 entries and rows 1 to 4 are tested. It is a snapshot, so it has to be rebuilt
    // after the rows or the filter change.
    visibles.assign(static_cast<std::size_t>(grdPrecios.Rows()), false);
    for (int f = 1; f < grdPrecios.Rows(); ++f)
        visibles[static_cast<std::size_t>(f)] =
            FilaVisible(grdPrecios, f, filtroTexto, filtroVista, soloSeleccionados);
}

bool AsistenteImportarPrecios::EsVisible(int fila) const
{
    // A row the last filter pass did not cover counts as visible. With 5 entries, row 7 gives
    // true, and before the first pass every row does, so the bulk actions work on an unfiltered
    // grid.
    return fila >= 1 && fila < static_cast<int>(visibles.size()) ? visibles[static_cast<std::size_t>(fila)]
                                                                 : true;
}

void AsistenteImportarPrecios::RefrescarBotones()
{
    // Both buttons follow one condition, at least one marked row, so a method that writes the
    // Aplicar column calls this afterwards or sets the two flags itself.
    cmdConfirmarHabilitado = grdPrecios.HayFilasMarcadas();
    cmdSincronizarAhoraHabilitado = cmdConfirmarHabilitado;
}

void AsistenteImportarPrecios::MarcarVisibles(bool marcar)
{
    // Rows hidden by the filter keep their mark, which lets the user build a selection over
    // several filters. A row without article can be marked here even while additions are blocked;
    // SincronizarAhora then leaves it out of its counts.
    for (int f = 1; f < grdPrecios.Rows(); ++f)
        if (EsVisible(f))
            grdPrecios.setTextMatrix(f, GrillaPrecios::Aplicar,
                                     marcar ? QStringLiteral("SI") : QStringLiteral("NO"));
    RefrescarBotones();
}

void AsistenteImportarPrecios::AltaNuevos()
{
    // Refused before a row is touched, so existing marks stay as they were.
    if (mBloquearAltas) {
        dialogs().message(
            QStringLiteral("Esta configuracion permite solamente modificaciones. No se pueden marcar altas."),
            MsgStyle::Information, kTitulo);
        return;
    }
    int cuenta = 0;
    // A new article is a row whose IdArticulo is blank. Only the mark and the status text change
    // here; nothing is created until the synchronisation, and hidden rows are left alone.
    for (int f = 1; f < grdPrecios.Rows(); ++f)
        if (EsVisible(f) && grdPrecios.TextMatrix(f, GrillaPrecios::IdArticulo).trimmed().isEmpty()) {
            grdPrecios.setTextMatrix(f, GrillaPrecios::Aplicar, QStringLiteral("SI"));
            grdPrecios.setTextMatrix(f, GrillaPrecios::Estado, QStringLiteral("Alta seleccionada"));
            ++cuenta;
        }
    RefrescarBotones();
    MostrarEstado(QString::number(cuenta) +
                  QStringLiteral(" articulos nuevos marcados para alta en el borrador."));
}

void AsistenteImportarPrecios::BuscarCandidatos()
{
    int revisadas = 0, encontrados = 0;
    for (int f = 1; f < grdPrecios.Rows(); ++f) {
        // Rows that already have an article are passed over, so a match made earlier or chosen by
        // hand is not replaced.
        if (!EsVisible(f) || !grdPrecios.TextMatrix(f, GrillaPrecios::IdArticulo).trimmed().isEmpty())
            continue;
        ++revisadas;
        if (BuscarCandidato(grdPrecios, f, contexto()))
            ++encontrados;
        // Progress is shown at 20, 40, 60 and so on: a search through 45 rows reports twice before
        // the final count.
        if (revisadas % 20 == 0)
            MostrarEstado(QStringLiteral("Buscando candidatos... ") + QString::number(revisadas) +
                          QStringLiteral(" revisados"));
    }
    MostrarEstado(QString::number(encontrados) + QStringLiteral(" candidatos encontrados en ") +
                  QString::number(revisadas) +
                  QStringLiteral(" filas visibles. Revise antes de seleccionar."));
}

void AsistenteImportarPrecios::ElegirArticulo(int fila, const QString& idArticulo)
{
    // The trim serves this test only. The code goes on with its own blanks, and a blank one leaves
    // the row unchanged.
    if (idArticulo.trimmed().isEmpty())
        return;
    // The lookup gives the code as stored, which the row is looked up by in either layout.
    AsignarArticuloFila(grdPrecios, fila, idArticulo, QStringLiteral("Elegido manualmente"), 100, true,
                        contexto());
    RefrescarBotones();
}

void AsistenteImportarPrecios::EditarUdsXBl(int fila)
{
    // The units divide the received price, so a heading row, a row out of range or one without a
    // received price has nothing to work out and is ignored silently.
    if (fila < 1 || fila >= grdPrecios.Rows() ||
        grdPrecios.TextMatrix(fila, GrillaPrecios::PrecioRecibido).trimmed().isEmpty())
        return;
    const QString titulo = QStringLiteral("Uds x Bl");
    const std::optional<QString> respuesta = dialogs().input(
        QStringLiteral("Unidades por bulto para:\r\n") +
            grdPrecios.TextMatrix(fila, GrillaPrecios::DescripcionRecibida) +
            QStringLiteral("\r\n\r\nEl precio nuevo se calcula como Precio recibido / Uds x Bl."),
        titulo, grdPrecios.TextMatrix(fila, GrillaPrecios::UdsXBl));
    // Cancelling and accepting an empty box have the same effect: the row keeps its units.
    if (!respuesta || respuesta->trimmed().isEmpty())
        return;
    const double valor = ValorPrecio(*respuesta).toDouble();
    // Zero or a negative number is refused because the units are the divisor of the new price.
    if (valor <= 0) {
        dialogs().message(QStringLiteral("Ingrese un numero mayor a cero."), MsgStyle::Information, titulo);
        return;
    }
    // The units go into the grid before the recalculation, which is given only the row and the
    // discount and not the new figure. By the rule in the prompt, 1200 received with 12 units
    // makes 100.
    grdPrecios.setTextMatrix(fila, GrillaPrecios::UdsXBl, FmtNumero(valor));
    grdPrecios.setRowData(fila, 0);
    RecalcularFila(grdPrecios, fila, mDescuentoLista);
    // "Remembered" only when the row was written: a row without article, or a refused write, says so.
    if (GrabarUdsXBl(mCuentaProveedor, grdPrecios.TextMatrix(fila, GrillaPrecios::IdArticulo), valor))
        MostrarEstado(QStringLiteral("Uds x Bl actualizadas y recordadas para este proveedor y articulo."));
    else
        MostrarEstado(QStringLiteral(
            "Uds x Bl actualizadas (no se pudieron recordar para este proveedor y articulo)."));
}

void AsistenteImportarPrecios::BloquearAltasPorUsuario(bool bloquear)
{
    // The member is what contexto() and the draft use, while the checkbox value is what
    // entregarBorrador stores in a new configuration, so the two have to change together. Marks
    // already in the grid stay; with the block on, SincronizarAhora no longer counts marked rows
    // that have no article.
    mBloquearAltas = bloquear;
    chkBloquearAltas = bloquear;
    MostrarEstado(
        bloquear ? QStringLiteral("Altas bloqueadas: solo se actualizaran articulos existentes.")
                 : QStringLiteral("Altas habilitadas: se pueden marcar articulos nuevos para dar de alta."));
}

void AsistenteImportarPrecios::MostrarEstado(const QString& texto)
{
    // The text is stored before the callback runs, so a listener reads the new one. Without a
    // listener it is simply kept. The reading loops use this for progress, so the callback may run
    // many times in one operation.
    lblEstado = texto;
    if (alCambiarEstado)
        alCambiarEstado();
}

void AsistenteImportarPrecios::MostrarDetalle(const QString& texto)
{
    // Uses the same callback as MostrarEstado, which does not say which text changed; a listener
    // has to refresh both.
    lblAsistenteDetalle = texto;
    if (alCambiarEstado)
        alCambiarEstado();
}

ContextoComparacion AsistenteImportarPrecios::contexto() const
{
    // Built again at each call, so a change of supplier, discount or block counts from the next
    // row compared. The values are given by position: a field added to or moved in the structure
    // has to be matched here.
    return ContextoComparacion{mCuentaProveedor, mProveedoresAsociados, mColumnaPrecio,
                               mDescuentoLista,  mBloquearAltas,        mFilasDesdeJson};
}

bool AsistenteImportarPrecios::comparar(const QString& codigo, const QString& barra,
                                        const QString& descripcion, Money precio, double udsXBl)
{
    // The comparison can fail before or after it has added its row, and this count tells the two
    // apart. With 7 rows before and 8 after, the eighth is removed; with 7 still there, nothing
    // is, or the last good row would be lost. Exceptions other than NumberedError pass on to the
    // caller.
    const int antes = grdPrecios.FilasDatos();
    try {
        comparador->CompararArticulo(grdPrecios, contexto(), codigo, barra, descripcion, precio, udsXBl);
        return true;
    } catch (const NumberedError& e) {
        // A figure of the row out of range: the row is left out, said, and the reading goes on.
        if (grdPrecios.FilasDatos() > antes)
            grdPrecios.QuitarUltimaFila();
        anotarRechazada(codigo, barra, descripcion, precio.toString(), textoError(e));
        return false;
    }
}

bool AsistenteImportarPrecios::compararLeido(const QString& codigo, const QString& barra,
                                             const QString& descripcion, const LecturaPrecio& precio,
                                             const QString& textoPrecio)
{
    // A line without code, barcode and description has nothing to be matched or named by, so it is
    // dropped without being listed as rejected.
    if (codigo.isEmpty() && barra.isEmpty() && descripcion.isEmpty())
        return false;
    if (precio.estado == EstadoPrecio::Vacio)
        return false; // a heading or a blank line, not a price
    // An empty reason means the price can be used. Otherwise the row is recorded with the text the
    // file had, because there is no usable amount to show.
    const QString motivo = MotivoPrecio(precio);
    if (!motivo.isEmpty()) {
        anotarRechazada(codigo, barra, descripcion, textoPrecio, motivo);
        return false;
    }
    // The workbook readings bring no units per pack, so 0 goes in their place; rows of a document
    // pass their own figure straight to comparar.
    return comparar(codigo, barra, descripcion, precio.valor, 0);
}

void AsistenteImportarPrecios::anotarRechazada(const QString& codigo, const QString& barra,
                                               const QString& descripcion, const QString& textoPrecio,
                                               const QString& motivo)
{
    // The row is named by its code, or by its barcode when the code is blank, followed by the
    // description. Code A12, description Tornillo and price text abc give "A12 Tornillo (precio
    // abc): " and then the reason.
    QString fila = codigo.trimmed();
    if (fila.isEmpty())
        fila = barra.trimmed();
    if (!descripcion.trimmed().isEmpty())
        fila += (fila.isEmpty() ? QString() : QStringLiteral(" ")) + descripcion.trimmed();
    mFilasRechazadas << fila + QStringLiteral(" (precio ") + textoPrecio.trimmed() + QStringLiteral("): ") +
                            motivo;
}

void AsistenteImportarPrecios::avisarRechazadas()
{
    if (mFilasRechazadas.isEmpty())
        return;
    QString texto = QString::number(mFilasRechazadas.size()) +
                    QStringLiteral(" filas no se pudieron comparar y quedaron fuera de la revision:");
    // The count in the heading is the full one, but the list stops at 20 lines to keep the message
    // readable: 35 rejected rows give 35 in the heading, 20 lines and the dots, while exactly 20
    // give no dots. The list is not emptied here; Procesar does that before the next reading.
    for (qsizetype i = 0; i < mFilasRechazadas.size() && i < 20; ++i)
        texto += QStringLiteral("\r\n- ") + mFilasRechazadas.at(i);
    if (mFilasRechazadas.size() > 20)
        texto += QStringLiteral("\r\n...");
    dialogs().message(texto, MsgStyle::Exclamation, kTitulo);
}

// --- Opening ------------------------------------------------------------------------------------

void AsistenteImportarPrecios::Form_Load()
{
    // Puts the wizard back at step 1 with an empty grid, empty boxes and no judgement on how a
    // file is read. The supplier account and the path of a document's JSON are not reset here;
    // InicializarDesdeLista deals with them right after this call.
    grdPrecios.InicializarGrilla();
    ColumnaPrecioActual();
    mPaso = 1;
    txtLista.clear();
    txtProveedor.clear();
    txtProveedorToolTip.clear();
    txtArchivo.clear();
    txtArchivoAsistente.clear();
    lblProveedorDetectado = QStringLiteral("El proveedor se detectara al leer el archivo.");
    lblEstado = QStringLiteral("Seleccione un archivo para comenzar.");
    lblAsistenteDetalle = QStringLiteral("Seleccione el archivo que desea preparar e importar.");
    cmdConfirmarHabilitado = cmdSincronizarAhoraHabilitado = false;
    mLectura = Lectura::SinRevisar;
    mConfiguracionNoLee.clear();
    mPreciosPosibles.clear();
    mPrecioTitulos = mPrecioElegido = ColumnaPrecio{};
}

void AsistenteImportarPrecios::InicializarDesdeLista(const QString& nombreLista,
                                                     const QString& cuentaProveedor, bool soloModificaciones,
                                                     const QString& proveedoresAsociados)
{
    // Has to come first, since it clears the list and supplier boxes that are filled below.
    Form_Load();
    txtLista = nombreLista.trimmed();
    mCuentaProveedor = cuentaProveedor.trimmed();
    mProveedoresAsociados = NormalizarAsociados(proveedoresAsociados, mCuentaProveedor);
    // A document read at an earlier opening is not this opening's.
    mRutaJson.clear();
    mDocumentoJson.clear();
    mEsFactura = false;
    FijarBloqueoAltas(soloModificaciones);
    // ResolverProveedor takes the account back from this box, so the box has to be filled before
    // the call. The true argument keeps the associated suppliers passed by the caller instead of
    // reading them from the settings.
    txtProveedor = mCuentaProveedor;
    ResolverProveedor(true);
    ColumnaPrecioActual();
}

void AsistenteImportarPrecios::ResolverProveedor(bool apertura)
{
    // The box is the source and the member follows it: callers write txtProveedor and then call
    // this. A code the table does not have is still kept as the account; only the texts shown say
    // that it was not found.
    mCuentaProveedor = txtProveedor.trimmed();
    if (mCuentaProveedor.isEmpty()) {
        mProveedoresAsociados.clear();
        txtProveedorToolTip = QStringLiteral("Ingrese el codigo del proveedor o presione F5 para consultar.");
        lblProveedorDetectado = QStringLiteral("El proveedor se detectara al leer el archivo.");
        return;
    }
    // Away from the opening, the associated suppliers belong to the new account and are read from
    // its own setting, so those of the previous supplier do not stay in the comparison.
    if (!apertura)
        mProveedoresAsociados = NormalizarAsociados(
            Cfg(QStringLiteral("ProveedoresAsociados_") + mCuentaProveedor), mCuentaProveedor);
    QString nombre;
    DB_Dll& db = gDB();
    ado::Recordset rs;
    // Stored codes are trimmed on both sides for the comparison, as the account already is, so
    // padding in the table does not prevent a match.
    if (rs.open(QStringLiteral("SELECT RAZON_SOCIAL FROM VT_PROVEEDORES WHERE LTRIM(RTRIM(CODIGO))=?"),
                db.gCnn, {ado::Value(mCuentaProveedor)})) {
        if (!rs.eof())
            nombre = TextoCampo(rs.value(0)).trimmed();
    } else {
        // A failed query ends like a missing supplier: the connection's error list is emptied, the
        // name stays blank and the texts below say not found.
        db.gCnn.errors().clear();
    }
    if (!nombre.isEmpty()) {
        txtProveedorToolTip = nombre;
        lblProveedorDetectado = QStringLiteral("Proveedor principal: ") + nombre + QStringLiteral(" (") +
                                mCuentaProveedor + QLatin1Char(')') +
                                TextoProveedoresAsociados(mProveedoresAsociados);
    } else {
        txtProveedorToolTip = QStringLiteral("No se encontro el proveedor indicado.");
        lblProveedorDetectado = QStringLiteral("Proveedor no encontrado. Presione F5 para consultar.");
    }
}

void AsistenteImportarPrecios::ColumnaPrecioActual()
{
    const QString clase = Cfg(QStringLiteral("ClasePrecioListaProv")).trimmed();
    // COSTO stands unless the setting is a whole number from 1 to 8: "3" gives PRECIO3, while an
    // empty setting, "0", "9" or "abc" leave COSTO.
    mColumnaPrecio = QStringLiteral("COSTO");
    if (!clase.isEmpty() && clase != QLatin1String("0")) {
        bool ok = false;
        const int n = clase.toInt(&ok);
        if (ok && n >= 1 && n <= 8)
            mColumnaPrecio = QStringLiteral("PRECIO%1").arg(n);
    }
}

void AsistenteImportarPrecios::FijarBloqueoAltas(bool soloModificaciones)
{
    // The global setting wins over the list's: with it on, additions are blocked even when
    // soloModificaciones is false. The checkbox can be changed only when neither asks for the
    // block, so the user can add a block but not lift a configured one. Each call replaces an
    // earlier choice of the user.
    mBloqueoGlobal = esSi(QStringLiteral("Corvina_BloquearTodasAltas"));
    mBloquearAltas = mBloqueoGlobal || soloModificaciones;
    chkBloquearAltas = mBloquearAltas;
    chkBloquearAltasHabilitado = !mBloquearAltas;
}

// --- Wizard ---------------------------------------------------------------------------------

bool AsistenteImportarPrecios::ContinuarPaso1()
{
    if (txtArchivoAsistente.trimmed().isEmpty()) {
        dialogs().message(QStringLiteral("Adjunte un archivo para continuar."), MsgStyle::Information,
                          kTitulo);
        return false;
    }
    // From here on the work is done on txtArchivo; the pre-process may later put another path in
    // both boxes.
    txtArchivo = txtArchivoAsistente;
    // Another file: a price column chosen for the last one is not this one's.
    mPrecioElegido = ColumnaPrecio{};
    // A path that names no file is said as such, not as a supplier that could not be detected.
    if (!QFileInfo(txtArchivo.trimmed()).isFile()) {
        dialogs().message(QStringLiteral("No se encontro el archivo seleccionado:\r\n") +
                              txtArchivo.trimmed(),
                          MsgStyle::Exclamation, kTitulo);
        return false;
    }
    MostrarDetalle(QStringLiteral("Leyendo el archivo y detectando el proveedor..."));
    if (EsDocumentoIA(txtArchivo)) {
        mRutaJson = ProcesarDocumentoIA(txtArchivo.trimmed());
        // The document's path is kept beside its JSON so that Procesar can tell the result is of
        // this same file and does not run the reader twice. A failed reading clears both.
        mDocumentoJson = mRutaJson.isEmpty() ? QString() : txtArchivo.trimmed();
        if (!mRutaJson.isEmpty())
            DetectarProveedorJson(mRutaJson);
        // The supplier found in a document is put to the user even when detection succeeded. The
        // answer is not tested here, because the check on the account below covers a cancelled
        // dialog.
        if (!mRutaJson.isEmpty())
            ConfirmarProveedor();
    } else {
        AbrirLibroYDetectar(txtArchivo.trimmed());
    }
    // An account set earlier is kept when detection finds nothing, so the question is asked only
    // while there is no supplier.
    if (mCuentaProveedor.trimmed().isEmpty()) {
        if (mRutaJson.isEmpty()) {
            dialogs().message(
                QStringLiteral("No se pudo detectar el proveedor del archivo.\r\n\r\nA continuacion puede "
                               "elegirlo (F5 Consultar) o cargarlo como proveedor nuevo."),
                MsgStyle::Information, kTitulo);
            ConfirmarProveedor();
        }
        // Tested again because the dialog may have been cancelled. Without an account the wizard
        // stays at step 1, since comparing and saving both depend on it.
        if (mCuentaProveedor.trimmed().isEmpty()) {
            MostrarDetalle(QStringLiteral("Seleccione el archivo que desea preparar e importar."));
            return false;
        }
    }
    // Comes after the supplier is settled, because finding the supplier's configuration may have
    // changed the list name that this check uses.
    RevisarLectura();
    mPaso = 2;
    return true;
}

bool AsistenteImportarPrecios::CambiarProveedor()
{
    // A cancelled dialog leaves the supplier and the foreseen reading as they were.
    if (!ConfirmarProveedor())
        return false;
    // Another supplier may bring another configuration.
    RevisarLectura();
    return true;
}

bool AsistenteImportarPrecios::ContinuarPaso2()
{
    // A pre-process that fails keeps the wizard at step 2. This step only prepares the file and
    // moves on: the grid is filled by Procesar, which is not called from here.
    if (!EjecutarPreProcesoLista())
        return false;
    mPaso = 3;
    return true;
}

void AsistenteImportarPrecios::Atras()
{
    // Only the step number goes back, and not below 1; the file, the supplier and the grid stay.
    if (mPaso > 1)
        --mPaso;
}

// --- Documents for the reader -------------------------------------------------------------------

bool AsistenteImportarPrecios::EsDocumentoIA(const QString& ruta)
{
    // Decided by the text after the last dot, not by the content: "lista.v2.PDF" gives ".pdf" and
    // is a document, while a name without a dot is not.
    const int punto = ruta.lastIndexOf(QLatin1Char('.'));
    if (punto < 0)
        return false;
    const QString extension = ruta.mid(punto).toLower();
    static const QStringList documentos{
        QStringLiteral(".pdf"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
        QStringLiteral(".bmp"), QStringLiteral(".tif"), QStringLiteral(".tiff")};
    return documentos.contains(extension);
}

QString AsistenteImportarPrecios::ProcesarDocumentoIA(const QString& ruta)
{
    // Gives the path of the JSON, or an empty text once the user has been told of the failure, so
    // callers test for empty and show no second message. The reader is given the document's own
    // folder and a time limit.
    try {
        const QString carpeta = QFileInfo(ruta).absolutePath();
        MostrarDetalle(QStringLiteral("Procesando PDF o imagen con IA..."));
        return EjecutarLectorIA(ruta, carpeta, limiteLectorMs);
    } catch (const NumberedError& e) {
        dialogs().message(QStringLiteral("No se pudo procesar el documento con IA.\r\n") +
                              explainedError(e.info()),
                          MsgStyle::Exclamation, kTitulo);
    } catch (const std::exception& e) {
        dialogs().message(QStringLiteral("No se pudo procesar el documento con IA.\r\n") +
                              QString::fromUtf8(e.what()),
                          MsgStyle::Exclamation, kTitulo);
    }
    return QString();
}

void AsistenteImportarPrecios::DetectarProveedorJson(const QString& rutaJson)
{
    // Cleared before reading, so that an unreadable JSON does not leave the previous document's
    // header, which ConfirmarProveedor hands to its dialog.
    mCab = CabeceraDocumento{};
    json::ValorJson raiz;
    QString error;
    // Silent here: the same file is read again by CargarFilasJson, which does report the error.
    if (!LeerDocumentoJson(rutaJson, raiz, error))
        return;
    mCab = LeerCabecera(raiz);
    const QString codigo = BuscarProveedorCabecera(mCab);
    if (codigo.isEmpty())
        return;
    txtProveedor = codigo;
    ResolverProveedor(false);
    BuscarConfiguracionProveedor(mCuentaProveedor);
    // Written last because it needs the name ResolverProveedor has just looked up, and it replaces
    // the label set there.
    lblProveedorDetectado = QStringLiteral("Proveedor detectado en el documento: ") + txtProveedorToolTip;
}

bool AsistenteImportarPrecios::ConfirmarProveedor()
{
    DialogoCuentaProveedor* dialogo = dialogoCuentaProveedor();
    if (!dialogo) {
        dialogs().message(
            QStringLiteral("La ficha de proveedores no esta disponible. Indique el codigo del proveedor "
                           "(F5 para consultar)."),
            MsgStyle::Information, kTitulo);
        return false;
    }
    PedidoCuentaProveedor pedido;
    pedido.cuenta = mCuentaProveedor.trimmed();
    pedido.cabecera = mCab;
    // The setting is read only for a known account; without one the key would be just "_Servicio",
    // which belongs to no supplier.
    pedido.servicios = !pedido.cuenta.isEmpty() && esSi(pedido.cuenta + QStringLiteral("_Servicio"));
    const RespuestaCuentaProveedor r = dialogo->ConfirmarProveedor(pedido);
    if (!r.aceptado)
        return false;
    QString codigo = r.codigo.trimmed();
    // The account for occasional suppliers is treated as no code at all, because prices have to be
    // kept under a supplier of their own; the check below then refuses it.
    if (codigo == Cfg(QStringLiteral("CUENTAPROVEEDORESVARIOS")).trimmed())
        codigo.clear();
    if (codigo.isEmpty()) {
        dialogs().message(
            QStringLiteral("Para importar precios hace falta un proveedor con codigo propio (no el "
                           "proveedor eventual)."),
            MsgStyle::Information, kTitulo);
        return false;
    }
    // Remembered per supplier, for example under 1234_Servicio, where the next opening of this
    // dialog reads it back. It is saved only after the code has been accepted.
    GrabaDfg(codigo + QStringLiteral("_Servicio"),
             ado::Value(r.servicios ? QStringLiteral("SI") : QStringLiteral("NO")));
    txtProveedor = codigo;
    // The box is filled and resolved first, so that the configuration is searched with the trimmed
    // account.
    ResolverProveedor(false);
    BuscarConfiguracionProveedor(mCuentaProveedor);
    return true;
}

bool AsistenteImportarPrecios::CargarFilasJson(const QString& rutaJson)
{
    // Set before any row is compared, since contexto() passes it along with each one.
    mFilasDesdeJson = true;
    MostrarEstado(QStringLiteral("Interpretando el resultado de IA..."));
    json::ValorJson raiz;
    QString error;
    std::vector<FilaDocumento> filas;
    // The order matters: the invoice analysis runs only if the JSON could be read, and its result
    // is stored in mFactura in the same expression that gives it to FilasDocumento. A failure in
    // either reading leaves through the one message, with the grid still untouched.
    if (!LeerDocumentoJson(rutaJson, raiz, error) ||
        !FilasDocumento(raiz, mFactura = AnalizarFacturaJson(raiz), filas, error)) {
        dialogs().message(QStringLiteral("No se pudo interpretar el resultado de IA.\r\n") + error,
                          MsgStyle::Exclamation, kTitulo);
        return false;
    }
    mEsFactura = mFactura.EsFactura;
    // An invoice does not follow the list's rules: a modifications-only list no longer blocks its
    // new articles, though the global block still does, and the list discount is set to 0 because
    // the costs already come net of discounts.
    if (mEsFactura) {
        FijarBloqueoAltas(false);
        mDescuentoLista = 0;
    }
    grdPrecios.InicializarGrilla();
    int cuenta = 0;
    for (const FilaDocumento& f : filas) {
        if (!comparar(f.codigo, f.barra, f.descripcion, f.precio, f.udsXBl))
            continue;
        // comparar returned true, so the row it has just added is the last one of the grid. This
        // has to stay ahead of any other change to the rows.
        if (mEsFactura)
            grdPrecios.setTextMatrix(grdPrecios.Rows() - 1, GrillaPrecios::Exento,
                                     f.exento ? QStringLiteral("SI") : QString());
        if (++cuenta % 10 == 0)
            MostrarEstado(QStringLiteral("Cargando datos del documento... ") + QString::number(cuenta));
    }
    if (mEsFactura) {
        QString t = mFactura.DescripcionFactura + QStringLiteral(": ") + QString::number(cuenta) +
                    QStringLiteral(" renglones. Costos netos de bonificaciones");
        if (mFactura.PorcDescuento > 0)
            t += QStringLiteral(" y descuento general ") + TextoNumero(mFactura.PorcDescuento, 2) +
                 QLatin1Char('%');
        MostrarEstado(
            t + QStringLiteral(". Los nuevos se dan de alta como en compras; la factura no se registra."));
    } else {
        MostrarEstado(QString::number(cuenta) +
                      QStringLiteral(" precios obtenidos del PDF o imagen. Revise las coincidencias."));
    }
    return cuenta > 0;
}

// --- Workbooks --------------------------------------------------------------------------------

bool AsistenteImportarPrecios::descuentoLegible() const
{
    // Passes when there is no list or its discount can be read; otherwise the stored text is shown
    // to the user. Procesar asks this before reading a workbook, because LeerConConfiguracion
    // takes an unreadable discount as 0 and the prices would come out too high.
    const QString lista = txtLista.trimmed();
    QString texto;
    if (lista.isEmpty() || DescuentoListaGuardado(lista, &texto))
        return true;
    dialogs().message(MensajeDescuentoInvalido(lista, texto), MsgStyle::Exclamation, kTitulo);
    return false;
}

bool AsistenteImportarPrecios::LeerConConfiguracion(const QString& ruta)
{
    // False means that this way gave no prices, and leerArchivo then tries the headings. That
    // covers a list without configuration, an incomplete one, a source that fails and a statement
    // that yields no usable row.
    mFilasDesdeJson = false;
    const QString lista = txtLista.trimmed();
    if (!ExisteConfiguracion(lista))
        return false;
    const QString sentencia = SentenciaConfiguracion(lista);
    const QString conexion = ConexionConfiguracion(lista, ruta);
    if (sentencia.isEmpty() || conexion.isEmpty())
        return false;
    // Checked before the reading starts (descuentoLegible).
    mDescuentoLista = DescuentoListaGuardado(lista).value_or(Money()).toDouble();
    MostrarEstado(QStringLiteral("Leyendo el archivo con la configuracion '") + lista +
                  QStringLiteral("'..."));

    sources::SourceDatabase origen;
    int cuenta = 0;
    bool reiniciada = false;
    QStringList columnas;
    QString error;
    // Opening and reading fail into the same text, so the single test on error below handles both.
    if (!origen.openConnectionString(conexion)) {
        error = origen.lastError();
    } else if (!origen.forEachRow(
                   sentencia,
                   [&](const QStringList& c) {
                       // The headings arrive before the rows, and the row handler finds its fields
                       // through them. The grid is emptied only here, so a source that does not
                       // open leaves the previous rows in place.
                       columnas = c;
                       grdPrecios.InicializarGrilla();
                       reiniciada = true;
                   },
                   [&](const std::vector<QVariant>& fila) {
                       // The statement has to name its columns with these ART_ names, in any case
                       // and order. A missing one reads as empty.
                       const QString codigo = valorCampo(columnas, fila, QStringLiteral("ART_CODIGOPROV"));
                       const QString desc = valorCampo(columnas, fila, QStringLiteral("ART_DESCRIPCION"));
                       const QString barra = valorCampo(columnas, fila, QStringLiteral("ART_CODIGODEBARRA"));
                       // A price that is no amount, or none a price can hold, leaves the row out and
                       // is listed with the reason once the reading ends. The cell is read as the run
                       // reads it: a number as it stands, a text with its column's decimal mark.
                       const QString textoPrecio =
                           valorCampo(columnas, fila, QStringLiteral("ART_PRECIOPROV"));
                       // A missing price column gives -1, which becomes a huge unsigned number
                       // here. The test against the row's size then fails and an empty reading is
                       // used, so the row is not read out of bounds.
                       const auto precio =
                           static_cast<std::size_t>(indiceCampo(columnas, QStringLiteral("ART_PRECIOPROV")));
                       const std::vector<QChar>& marcas = origen.rowDecimalMarks();
                       // Each column may have its own decimal mark, which decides what a text such
                       // as 1,500 is worth. The regional separator is used for a column the source
                       // gives no mark for.
                       const LecturaPrecio leido =
                           precio < fila.size()
                               ? LeerPrecioValor(fila[precio], precio < marcas.size()
                                                                   ? marcas[precio]
                                                                   : Regional::decimalSeparator())
                               : LecturaPrecio{};
                       if (compararLeido(codigo, barra, desc, leido, textoPrecio)) {
                           if (++cuenta % 50 == 0)
                               MostrarEstado(QStringLiteral("Comparando articulos... ") +
                                             QString::number(cuenta) + QStringLiteral(" leidos"));
                       }
                       return true;
                   })) {
        error = origen.lastError();
    }
    (void)reiniciada;
    if (!error.isEmpty()) {
        // The rows are read again by their headers: what this reading left out is not said twice.
        mFilasRechazadas.clear();
        // A reason stored here also stops leerArchivo from looking for another one, and
        // leerPorTitulos adds to its closing text that the configuration does not serve.
        mConfiguracionNoLee = ConfiguracionNoLeyo(error);
        MostrarEstado(QStringLiteral("No se pudo leer con la configuracion '") + lista +
                      QStringLiteral("' (") + error +
                      QStringLiteral("). Se detectan las columnas por titulo."));
        // The discount belongs to the configuration, so it must not lower the prices read by
        // headings after this.
        mDescuentoLista = 0;
        return false;
    }
    QString t = QString::number(cuenta) + QStringLiteral(" precios leidos con la configuracion '") + lista +
                QLatin1Char('\'');
    if (mDescuentoLista > 0)
        t += QStringLiteral(" (descuento ") + TextoNumero(mDescuentoLista, 2) + QStringLiteral("% aplicado)");
    MostrarEstado(t + QStringLiteral(". Revise las coincidencias antes de confirmar."));
    return cuenta > 0;
}

bool AsistenteImportarPrecios::LeerPorTitulos(const QString& ruta)
{
    // Wraps the reading of almost the same name so that an exception from it becomes a message and
    // a plain false. Rows compared before the failure are not removed from the grid.
    try {
        return leerPorTitulos(ruta);
    } catch (const NumberedError& e) {
        dialogs().message(QStringLiteral("No se pudo leer el archivo.\r\n") + explainedError(e.info()),
                          MsgStyle::Exclamation, kTitulo);
    } catch (const std::exception& e) {
        dialogs().message(QStringLiteral("No se pudo leer el archivo.\r\n") + QString::fromUtf8(e.what()),
                          MsgStyle::Exclamation, kTitulo);
    }
    return false;
}

bool AsistenteImportarPrecios::leerPorTitulos(const QString& ruta)
{
    // Prices found by headings are taken as they stand, without the list's discount.
    mDescuentoLista = 0;
    mFilasDesdeJson = false;
    LibroValores libro;
    QString error;
    if (!LeerLibro(ruta, libro, error)) {
        dialogs().message(QStringLiteral("No se pudo leer el archivo.\r\n") + error, MsgStyle::Exclamation,
                          kTitulo);
        return false;
    }
    MostrarEstado(QStringLiteral("Buscando la hoja que contiene la lista de precios..."));
    // A negative index means that no sheet looks like a price list; it has to be tested before it
    // is used to pick the sheet.
    const int indice = ElegirHoja(libro);
    if (indice < 0) {
        dialogs().message(QStringLiteral("No se encontro una hoja con datos de articulos y precios."),
                          MsgStyle::Exclamation, kTitulo);
        return false;
    }
    const HojaValores& hoja = libro.hojas[static_cast<std::size_t>(indice)];
    MostrarEstado(QStringLiteral("Detectando las columnas de codigo, descripcion y precio..."));
    ColumnasHoja c;
    if (!DetectarColumnas(hoja, c)) {
        dialogs().message(
            QStringLiteral("No se pudieron detectar las columnas de codigo, descripcion y precio.\r\n"
                           "Revise que el archivo tenga encabezados reconocibles."),
            MsgStyle::Exclamation, kTitulo);
        return false;
    }
    // The price is the heading the user chose, while the file still has it.
    ElegirColumnaPrecio(c, mPrecioElegido);
    // Recorded only once the columns are known. From here PuedeElegirPrecio can offer the other
    // price columns, even if no row is accepted later.
    mLectura = Lectura::Titulos;
    mPreciosPosibles = c.preciosPosibles;
    // Taken after the user's choice has been applied, so the texts name the column that is really
    // read.
    mPrecioTitulos = ColumnaPrecioDe(c);
    // Detection has to come before the comparison, because each row is compared with the account
    // in contexto(). An account already set is not questioned.
    if (mCuentaProveedor.isEmpty()) {
        MostrarEstado(QStringLiteral("Detectando el proveedor a partir de los articulos..."));
        AplicarDeteccion(DetectarProveedorPorArticulos(hoja, c));
    }
    grdPrecios.InicializarGrilla();
    MostrarEstado(QStringLiteral("Comparando articulos..."));
    int cuenta = 0;
    // Rows count from 1 and the last one is included: headings in row 3 of a sheet of 10 rows make
    // the reading go from 4 to 10.
    for (int fila = c.filaTitulos + 1; fila <= hoja.filas; ++fila) {
        const QString codigo = TextoCelda(hoja, fila, c.codigo);
        const QString barra = TextoCelda(hoja, fila, c.barra);
        const QString desc = TextoCelda(hoja, fila, c.descripcion);
        // The cell is read twice, once as a price and once as text, so that a rejected row can
        // show what the file had.
        if (!compararLeido(codigo, barra, desc, LeerPrecioCelda(hoja, fila, c.precio),
                           TextoCelda(hoja, fila, c.precio)))
            continue;
        if (++cuenta % 20 == 0)
            MostrarEstado(QStringLiteral("Comparando articulos... ") + QString::number(cuenta) +
                          QStringLiteral(" leidos"));
    }
    // Which column gave the prices, and that the configuration did not, are said with the count.
    const QString t = QString::number(cuenta) + QStringLiteral(" precios leidos de la hoja '") + hoja.nombre +
                      QStringLiteral("' por sus titulos (precio: ") + NombreColumnaPrecio(mPrecioTitulos) +
                      QLatin1Char(')');
    if (mConfiguracionNoLee.isEmpty())
        MostrarEstado(t + QStringLiteral(". Revise las coincidencias antes de confirmar."));
    else
        MostrarEstado(t + QStringLiteral(": la configuracion '") + txtLista.trimmed() +
                      QStringLiteral("' no sirve para este archivo."));
    return cuenta > 0;
}

bool AsistenteImportarPrecios::AbrirLibroYDetectar(const QString& ruta)
{
    LibroValores libro;
    QString error;
    // Failures are silent in this first look: ContinuarPaso1 asks for the supplier when none is
    // set, and Procesar reads the file again and reports what is wrong.
    if (!LeerLibro(ruta, libro, error))
        return false;
    const int indice = ElegirHoja(libro);
    if (indice < 0)
        return false;
    const HojaValores& hoja = libro.hojas[static_cast<std::size_t>(indice)];
    ColumnasHoja c;
    if (!DetectarColumnas(hoja, c))
        return false;
    AplicarDeteccion(DetectarProveedorPorArticulos(hoja, c));
    // Tells whether an account is set, not whether this file gave it: one that was there before
    // also gives true.
    return !mCuentaProveedor.trimmed().isEmpty();
}

void AsistenteImportarPrecios::AplicarDeteccion(const ResultadoDeteccion& r)
{
    if (r.encontrado) {
        // The account is resolved before its configuration is searched. When nothing was found the
        // supplier, list and block stay as they were.
        txtProveedor = r.cuenta;
        ResolverProveedor(false);
        BuscarConfiguracionProveedor(r.cuenta);
    }
    // Runs in both cases, so it also replaces the label ResolverProveedor has just written.
    lblProveedorDetectado = TextoDeteccion(r, txtProveedorToolTip);
}

void AsistenteImportarPrecios::BuscarConfiguracionProveedor(const QString& cuenta)
{
    // Emptied first, so a supplier without configuration does not show the alternatives of the
    // previous one. In that case the list name and the additions block are kept.
    mOtrasConfiguraciones.clear();
    // The namespace is needed: without it the name would find this method itself instead of the
    // free function that does the search.
    const ConfiguracionElegida c =
        importassistant::BuscarConfiguracionProveedor(cuenta, txtLista, txtArchivo.trimmed());
    if (!c.hay)
        return;
    mOtrasConfiguraciones = c.otras;
    // The chosen configuration decides the block again, which replaces a choice the user made on
    // the checkbox before.
    FijarBloqueoAltas(c.soloModificacion);
    txtLista = c.lista;
    if (principal)
        principal->AsignarDatosListaSilencioso(c.lista);
}

QString AsistenteImportarPrecios::ResumenConfiguracionActual() const
{
    return ResumenConfiguracion(txtLista, mOtrasConfiguraciones);
}

// --- How the attached workbook is read ----------------------------------------------------------

bool AsistenteImportarPrecios::leerArchivo(const QString& ruta)
{
    // Clears what the previous reading left, except mPrecioElegido: the column picked by the user
    // has to survive, since reading again with it is the purpose of the choice.
    mLectura = Lectura::SinRevisar;
    mConfiguracionNoLee.clear();
    mPreciosPosibles.clear();
    mPrecioTitulos = ColumnaPrecio{};
    const QString lista = txtLista.trimmed();
    const bool configurada = ExisteConfiguracion(lista);
    // The configuration goes first and the headings serve when it gives no price, so a list whose
    // statement does not suit the file can still be read.
    if (configurada && LeerConConfiguracion(ruta)) {
        mLectura = Lectura::Configuracion;
        return true;
    }
    // A configuration that reads nothing of the file is said with the reading by headings.
    if (configurada && mConfiguracionNoLee.isEmpty()) {
        // Looks for a specific reason and falls back to a general one, because leerPorTitulos
        // takes an empty text as a sign that no configuration failed.
        mConfiguracionNoLee = ConfiguracionNoAplica(lista, ruta);
        if (mConfiguracionNoLee.isEmpty())
            mConfiguracionNoLee = ConfiguracionNoLeyo(QString());
    }
    return LeerPorTitulos(ruta);
}

void AsistenteImportarPrecios::RevisarLectura()
{
    // Foresees how the file will be read, without filling the grid, so that step 2 can tell the
    // user. Procesar decides again with the real reading and may end differently.
    mLectura = Lectura::SinRevisar;
    mConfiguracionNoLee.clear();
    mPreciosPosibles.clear();
    mPrecioTitulos = ColumnaPrecio{};
    const QString ruta = txtArchivo.trimmed();
    const QString lista = txtLista.trimmed();
    // A document goes through its JSON, where neither configuration nor headings apply; it stays
    // unreviewed and TextoLectura gives an empty text.
    if (ruta.isEmpty() || EsDocumentoIA(ruta))
        return;
    if (ExisteConfiguracion(lista)) {
        // The script may make of the file what the statement reads: that is known after it ran.
        if (!PreProcesoDeLista(lista).isEmpty())
            return;
        mConfiguracionNoLee = ConfiguracionNoLee(lista, ruta);
        // No reason against the configuration means that it is expected to read the file, and the
        // headings are not looked at.
        if (mConfiguracionNoLee.isEmpty()) {
            mLectura = Lectura::Configuracion;
            return;
        }
    }
    mLectura = Lectura::Titulos;
    ColumnasHoja c;
    // With no columns recognised the state remains Titulos without a price column, which
    // TextoLectura words as columns still to be looked for.
    if (!ColumnasDelArchivo(ruta, c))
        return;
    ElegirColumnaPrecio(c, mPrecioElegido);
    mPreciosPosibles = c.preciosPosibles;
    mPrecioTitulos = ColumnaPrecioDe(c);
}

QString AsistenteImportarPrecios::TextoLectura() const
{
    const QString lista = txtLista.trimmed();
    // Two states answer at once; only the reading by headings goes on, to add why the
    // configuration was set aside, which price column is used and whether another can be chosen.
    switch (mLectura) {
    case Lectura::SinRevisar:
        return QString();
    case Lectura::Configuracion:
        return QStringLiteral("El archivo se lee con la configuracion '") + lista + QStringLiteral("'.");
    case Lectura::Titulos:
        break;
    }
    QString t;
    if (!mConfiguracionNoLee.isEmpty())
        t = QStringLiteral("La configuracion '") + lista + QStringLiteral("' no sirve para este archivo. ") +
            mConfiguracionNoLee + QLatin1Char(' ');
    // Columns count from 1, so a lower number means that no price column has been found yet.
    if (mPrecioTitulos.columna < 1)
        return t + QStringLiteral("Se buscan las columnas por sus titulos.");
    t += QStringLiteral("Se leen las columnas por sus titulos, con el precio de la ") +
         NombreColumnaPrecio(mPrecioTitulos) + QLatin1Char('.');
    if (PuedeElegirPrecio())
        t += QStringLiteral(" Hay otra columna que puede ser el precio: elija la correcta.");
    return t;
}

bool AsistenteImportarPrecios::PuedeElegirPrecio() const
{
    // Needs two or more candidates: with one there is nothing to choose, and a configured reading
    // takes its price from the statement.
    return mLectura == Lectura::Titulos && mPreciosPosibles.size() > 1;
}

void AsistenteImportarPrecios::ElegirPrecio(int indice)
{
    // The index is a position in mPreciosPosibles, not a column of the sheet; one out of range,
    // such as the -1 of an empty selection, is ignored.
    if (indice < 0 || indice >= static_cast<int>(mPreciosPosibles.size()))
        return;
    const ColumnaPrecio& elegida = mPreciosPosibles[static_cast<std::size_t>(indice)];
    // Picking the column already in use changes nothing and does not ask for another reading.
    // Number and heading are both compared, so the same position under another heading counts as a
    // change.
    if (elegida.columna == mPrecioTitulos.columna && elegida.titulo == mPrecioTitulos.titulo)
        return;
    // Both are set for different lifetimes: mPrecioTitulos is what the texts show now and is reset
    // at each reading, while mPrecioElegido lasts until another file is taken and steers the next
    // reading.
    mPrecioElegido = mPrecioTitulos = elegida;
    // Step 2 reads the file with it; in the review the file is read again when the user says so.
    MostrarEstado(QStringLiteral("Precio de la ") + NombreColumnaPrecio(elegida) +
                  QStringLiteral(": presione Procesar y comparar para leer el archivo con ella."));
}

bool AsistenteImportarPrecios::EjecutarPreProcesoLista()
{
    const QString archivo = txtArchivo.trimmed();
    // Documents skip the script, and a list without one has nothing to run: both count as success,
    // so step 2 can go on.
    if (EsDocumentoIA(archivo))
        return true;
    const QString script = PreProcesoDeLista(txtLista);
    if (script.isEmpty())
        return true;
    if (!QFileInfo(script).isFile()) {
        dialogs().message(
            QStringLiteral("La configuracion tiene un pre-proceso, pero no se encontro el script:\r\n") +
                script,
            MsgStyle::Exclamation, kTituloPreparar);
        return false;
    }
    MostrarDetalle(QStringLiteral("Ejecutando el pre-proceso configurado..."));
    int codigo = 0;
    const QString producido = EjecutarPreProceso(script, archivo, codigo, false, true);
    // Success needs both a produced file and code 0. A file left by a script that ended with
    // another code is not used.
    if (producido.isEmpty() || codigo != 0) {
        dialogs().message(QStringLiteral("El pre-proceso no finalizo correctamente. Codigo: ") +
                              QString::number(codigo),
                          MsgStyle::Exclamation, kTituloPreparar);
        return false;
    }
    // The produced file takes the place of the attached one in both boxes, so Procesar reads the
    // prepared data.
    txtArchivo = producido;
    txtArchivoAsistente = producido;
    return true;
}

void AsistenteImportarPrecios::Procesar()
{
    const QString ruta = txtArchivo.trimmed();
    if (ruta.isEmpty()) {
        dialogs().message(QStringLiteral("Seleccione un archivo Excel o CSV."), MsgStyle::Information,
                          kTitulo);
        return;
    }
    if (!QFileInfo(ruta).isFile()) {
        dialogs().message(QStringLiteral("No se encontro el archivo seleccionado."), MsgStyle::Exclamation,
                          kTitulo);
        return;
    }
    // Only CargarFilasJson sets this again. Left over from an earlier invoice, it would send a
    // workbook's rows down the invoice path in SincronizarAhora.
    mEsFactura = false;
    mFilasRechazadas.clear();
    MostrarEstado(QStringLiteral("Abriendo el archivo..."));
    bool leido = false;
    if (EsDocumentoIA(ruta)) {
        // The JSON from step 1 is used again for the same document. Another path, or a reading
        // that failed before, runs the reader once more.
        if (mRutaJson.isEmpty() || mDocumentoJson != ruta) {
            mRutaJson = ProcesarDocumentoIA(ruta);
            mDocumentoJson = mRutaJson.isEmpty() ? QString() : ruta;
        }
        if (!mRutaJson.isEmpty()) {
            cmdConfirmarHabilitado = CargarFilasJson(mRutaJson);
            leido = true;
        }
    } else if (!descuentoLegible()) {
        // Nothing is read: the prices would be shown without the list's discount.
    } else if (leerArchivo(ruta)) {
        cmdConfirmarHabilitado = grdPrecios.HayFilasMarcadas();
        leido = true;
    }
    (void)leido;
    cmdSincronizarAhoraHabilitado = cmdConfirmarHabilitado;
    avisarRechazadas();
    // The rows may have been replaced, so the visibility list has to be rebuilt before the window
    // is told to apply it.
    AplicarFiltroModelo();
    if (alAplicarFiltro)
        alAplicarFiltro();
}

// --- SINCRONIZAR ------------------------------------------------------------------------------

bool AsistenteImportarPrecios::SincronizarAhora()
{
    int existentes = 0, nuevos = 0;
    for (int f = 1; f < grdPrecios.Rows(); ++f) {
        if (grdPrecios.TextMatrix(f, GrillaPrecios::Aplicar) != QLatin1String("SI"))
            continue;
        // A marked row with an article is an update and one without is an addition. With 3 of the
        // first and 2 of the second marked, the counts are 3 and 2, or 3 and 0 while additions are
        // blocked; only blocked additions marked ends in the message that nothing is marked.
        if (!grdPrecios.TextMatrix(f, GrillaPrecios::IdArticulo).trimmed().isEmpty())
            ++existentes;
        else if (!mBloquearAltas)
            ++nuevos;
    }
    const QString titulo = QStringLiteral("Sincronizar");
    if (existentes + nuevos == 0) {
        dialogs().message(QStringLiteral("No hay articulos marcados para actualizar."), MsgStyle::Information,
                          titulo);
        return false;
    }
    if (mCuentaProveedor.trimmed().isEmpty()) {
        dialogs().message(QStringLiteral("Indique el proveedor antes de sincronizar (F5 para consultar)."),
                          MsgStyle::Information, titulo);
        return false;
    }
    QString lista = txtLista.trimmed();
    const bool existe = ExisteConfiguracion(lista);
    // Only the name is made here, so that the question can show it. The configuration itself is
    // created in entregarBorrador, after the user has agreed.
    if (!existe)
        lista = NombreListaNueva(txtProveedorToolTip, mCuentaProveedor);
    // An invoice leaves before the general question because it asks its own, and its new articles
    // are created directly instead of through the draft.
    if (mEsFactura)
        return ProcesarFacturaCompra(existentes, nuevos, lista);
    // What is about to happen, said before it happens: counts, supplier and list.
    const QString crlf = QStringLiteral("\r\n");
    QString texto =
        QStringLiteral("Se van a actualizar ") + QString::number(existentes) + QStringLiteral(" articulos");
    if (nuevos > 0)
        texto += QStringLiteral(" y dar de alta ") + QString::number(nuevos) + QStringLiteral(" nuevos");
    texto += QLatin1Char('.') + crlf + crlf + QStringLiteral("Proveedor: ") + txtProveedorToolTip + crlf +
             QStringLiteral("Lista: ") + lista;
    if (!existe)
        texto += QStringLiteral(" (se crea, es la primera vez)");
    texto += crlf + crlf + QStringLiteral("Confirma la sincronizacion?");
    if (dialogs().message(texto, MsgStyle::YesNo | MsgStyle::Question, titulo) != AnswerYes)
        return false;
    return entregarBorrador(lista);
}

bool AsistenteImportarPrecios::entregarBorrador(const QString& lista)
{
    const QString ruta = RutaBorrador(lista);
    // The configuration has to exist before the draft is handed over. When it is created, the list
    // box takes its name, so the next synchronisation finds it and does not create another.
    if (!ExisteConfiguracion(lista)) {
        if (!CrearConfiguracionAsistente(lista, ruta, mCuentaProveedor, chkBloquearAltas))
            return false;
        txtLista = lista;
    }
    const int filas = GenerarBorrador(ruta, lista, grdPrecios, mBloquearAltas);
    // A negative count is a failure and stops here. Zero rows still goes on, unlike in
    // GenerarBorradorManual.
    if (filas < 0)
        return false;
    MostrarEstado(QString::number(filas) + QStringLiteral(" filas guardadas en ") + ruta);
    // Without a main window the draft stays on disk and the result is still true.
    if (principal)
        principal->PrepararSincronizacionAsistente(lista, ConexionBorrador(ruta), SentenciaBorrador(lista));
    return true;
}

bool AsistenteImportarPrecios::ProcesarFacturaCompra(int existentes, int nuevos, const QString& lista)
{
    QString texto = mFactura.DescripcionFactura + QStringLiteral("\r\nProveedor: ") + txtProveedorToolTip +
                    QStringLiteral("\r\n\r\n");
    if (nuevos > 0)
        texto += QStringLiteral("- Dar de alta ") + QString::number(nuevos) +
                 QStringLiteral(" articulos nuevos (codigo, costo, seguro y listas como en compras)\r\n");
    if (existentes > 0)
        texto += QStringLiteral("- Actualizar el precio de ") + QString::number(existentes) +
                 QStringLiteral(" articulos existentes (lista: ") + lista + QStringLiteral(")\r\n");
    texto += QStringLiteral("\r\nLa factura NO se registra como comprobante.\r\n\r\nConfirma?");
    if (dialogs().message(texto, MsgStyle::YesNo | MsgStyle::Question, kTituloFactura) != AnswerYes)
        return false;
    // Additions come before the draft. AltaArticulosFactura takes the mark off each row it
    // handles, so the draft that follows has only the existing articles marked.
    if (nuevos > 0) {
        QString errores;
        const int creados = AltaArticulosFactura(errores);
        AplicarFiltroModelo();
        if (alAplicarFiltro)
            alAplicarFiltro();
        QString resumen = QString::number(creados) + QStringLiteral(" articulos dados de alta.");
        if (!errores.isEmpty())
            resumen += QStringLiteral("\r\n\r\nNo se pudieron dar de alta:\r\n") + errores;
        // The status is a single line, so the line breaks of the summary become blanks there,
        // while the message box keeps them.
        QString enLinea = resumen;
        enLinea.replace(QLatin1String("\r\n"), QLatin1String(" "));
        MostrarEstado(enLinea);
        // With no existing article to update there is no draft to hand over, so the result is
        // false even when articles were created. The marks have just been removed, so the buttons
        // are worked out again.
        if (existentes == 0) {
            cmdConfirmarHabilitado = grdPrecios.HayFilasMarcadas();
            cmdSincronizarAhoraHabilitado = cmdConfirmarHabilitado;
            dialogs().message(resumen, errores.isEmpty() ? MsgStyle::Information : MsgStyle::Exclamation,
                              kTituloFactura);
            return false;
        }
        // When updates follow, a clean creation is said only in the status; the box appears for
        // errors, and the updates go on all the same.
        if (!errores.isEmpty())
            dialogs().message(resumen, MsgStyle::Exclamation, kTituloFactura);
    }
    return entregarBorrador(lista);
}

int AsistenteImportarPrecios::AltaArticulosFactura(QString& errores)
{
    int creados = 0;
    for (int f = 1; f < grdPrecios.Rows(); ++f) {
        // The additions block is not tested here: ProcesarFacturaCompra calls this only when new
        // articles were counted, and SincronizarAhora counts none while the block is on.
        if (grdPrecios.TextMatrix(f, GrillaPrecios::Aplicar) != QLatin1String("SI") ||
            !grdPrecios.TextMatrix(f, GrillaPrecios::IdArticulo).trimmed().isEmpty())
            continue;
        QString mensaje;
        const QString descripcion = grdPrecios.TextMatrix(f, GrillaPrecios::DescripcionRecibida);
        const QString codigo = CrearArticuloDesdeFactura(
            descripcion, ValorPrecio(grdPrecios.TextMatrix(f, GrillaPrecios::PrecioNuevo)), mCuentaProveedor,
            grdPrecios.TextMatrix(f, GrillaPrecios::CodigoProveedor),
            grdPrecios.TextMatrix(f, GrillaPrecios::CodigoBarra),
            grdPrecios.TextMatrix(f, GrillaPrecios::Exento) == QLatin1String("SI"), mensaje);
        // Removed whether the creation works or not. A created article is not sent again with the
        // draft, and a failed one is tried again only if the user marks it.
        grdPrecios.setTextMatrix(f, GrillaPrecios::Aplicar, QStringLiteral("NO"));
        // An empty code is how the creation reports failure, with the reason in mensaje. The row
        // is then given an error status, the reason is added for the caller's summary and the loop
        // goes on with the next row.
        if (!codigo.isEmpty()) {
            // Written by this program in its own layout: the row is carried by that code.
            grdPrecios.setArticulo(f, FmtCodigo(codigo.trimmed(), 25));
            grdPrecios.setTextMatrix(f, GrillaPrecios::DescripcionKora, descripcion);
            grdPrecios.setTextMatrix(f, GrillaPrecios::Estado, QStringLiteral("Alta realizada"));
            ++creados;
        } else {
            grdPrecios.setTextMatrix(f, GrillaPrecios::Estado, QStringLiteral("Error en alta"));
            errores +=
                QStringLiteral("- ") + descripcion + QStringLiteral(": ") + mensaje + QStringLiteral("\r\n");
        }
        // Called after each row, so a listener can follow the additions while they are being made.
        if (alCambiarEstado)
            alCambiarEstado();
    }
    return creados;
}

bool AsistenteImportarPrecios::GenerarBorradorManual()
{
    const QString lista = txtLista.trimmed();
    const QString propuesto = QStringLiteral("Borrador_") + NombreArchivoSeguro(lista) + QLatin1Char('_') +
                              currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmm")) +
                              QStringLiteral(".xlsx");
    QString ruta = dialogs()
                       .saveFile(QStringLiteral("Guardar borrador de importacion"),
                                 QStringLiteral("Libro de Excel|*.xlsx"), propuesto)
                       .trimmed();
    // An empty path means that the dialog was cancelled, and nothing is written.
    if (ruta.isEmpty())
        return false;
    // The test ignores case: "precios.XLSX" stays as it is, "precios" becomes "precios.xlsx" and
    // "precios.xls" becomes "precios.xls.xlsx".
    if (!ruta.toLower().endsWith(QLatin1String(".xlsx")))
        ruta += QStringLiteral(".xlsx");
    const int filas = GenerarBorrador(ruta, lista, grdPrecios, mBloquearAltas);
    // Here a draft without rows counts as not made, so no success message appears. This path only
    // saves the file: it creates no configuration and does not tell the main window.
    if (filas <= 0)
        return false;
    MostrarEstado(QString::number(filas) + QStringLiteral(" filas guardadas en ") + ruta);
    dialogs().message(QStringLiteral("El borrador se genero correctamente.") + QStringLiteral("\r\n") + ruta,
                      MsgStyle::Information, QStringLiteral("Asistente de importacion"));
    return true;
}

} // namespace corvina::importassistant

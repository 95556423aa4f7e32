/*
 * Holds one list while it is edited or run: it loads the stored row into boxes and flags,
 * validates them, and saves or deletes the list. CampoValida on the name looks the list up through
 * PosicionarLista, which leaves mRsListas on its row for AsignarDatos to read, and sets the adding
 * or editing mode. ActualizarDatos acts on that mode, so validation has to come before a save.
 * mConfigInvalida is the shared verdict of loading, validating and writing, and
 * InicializarFormulario clears it together with the rest. Besides the row, a list is made of
 * mapping rows and configuration settings, which guardar writes with it.
 */
#include "sync/window/RegistroLista.h"

#include "common/Archivos.h"
#include "common/ArmadoSQL.h"
#include "common/Auditoria.h"
#include "common/AvisoError.h"
#include "common/Configuracion.h"
#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "masterdata/BusquedaCuentas.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/koranet/ValueFormats.h"
#include "platform/sources/OdbcSource.h"
#include "platform/sources/SourceDatabase.h"
#include "platform/system/Dialogs.h"
#include "sync/window/ConexionOrigen.h"

#include <QDebug>

namespace corvina::sync {

namespace {

// The lead of every message of a save that did not get through.
const QString kNoSeGuardo = QStringLiteral("No se pudo guardar la lista");

// Quotes a text for SQL; the list names and mapping texts joined into the statements here pass
// through it.
QString literal(const QString& texto)
{
    return SQLValue(ado::Value(texto), QStringLiteral("'"));
}

QString siNo(bool valor)
{
    return valor ? QStringLiteral("SI") : QStringLiteral("NO");
}

// Case and outer blanks do not matter; a setting with other content than SI, empty included,
// counts as no.
bool esSi(const QString& clave)
{
    return Cfg(clave).trimmed().compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

bool grabar(const QString& clave, const QString& valor)
{
    return GrabaDfg(clave, ado::Value(valor), QString(), false, QStringLiteral("DATOS"), true, false);
}

// The source connection of the load when nothing else is installed: the stored connection
// string opened through the source layer; its tables become the sheets offered.
bool conectarPorDefecto(RegistroLista& r)
{
    // The source is a local object: what the load keeps of it is the list of table names.
    sources::SourceDatabase origen;
    if (!origen.openConnectionString(r.txtFields[RegistroLista::Odbc])) {
        // (Loaded by a run, the list names its source as what cannot be read.)
        if (r.mSinMensajesOrigen)
            return false;
        // A run names the list whose source failed, since several may be processed; the editor
        // shows just the source's own error.
        if (r.mEnEjecucion)
            r.MostrarMensaje(MensajesOrigen::OrigenIlegible(r.txtFields[RegistroLista::Proveedor].trimmed(),
                                                            origen.lastError()),
                             MsgStyle::Critical, MensajesOrigen::TituloOrigenIlegible);
        else
            r.MostrarMensaje(origen.lastError(), MsgStyle::Critical, MensajesOrigen::TituloErrorConexion);
        return false;
    }
    r.cmbTablaItems = origen.tables();
    return true;
}

// Puts the chosen path into Tabla, where AsignarDatos reads it back; an empty result there means
// that nothing was chosen.
void buscarPorDefecto(RegistroLista& r)
{
    r.txtFields[RegistroLista::Tabla] =
        dialogs().openFile(QStringLiteral("Seleccion del Archivo "), QString(), QString()).trimmed();
}

} // namespace

// The position of a name is its index in txtFields, so the order must follow the field constants.
// The empty name at index 11 is a box without a column, which the loops over this table have to
// skip.
const std::array<QString, RegistroLista::CantidadCampos>& RegistroLista::DataFields()
{
    static const std::array<QString, CantidadCampos> campos{
        QStringLiteral("Proveedor"),       QStringLiteral("ODBC"),
        QStringLiteral("Sentencia"),       QStringLiteral("CuentaProveedor"),
        QStringLiteral("PoliticaPrecios"), QStringLiteral("Tabla"),
        QStringLiteral("Usuario"),         QStringLiteral("Pasword"),
        QStringLiteral("SqlPrevio"),       QStringLiteral("Condicion"),
        QStringLiteral("Lista"),           QString(),
        QStringLiteral("RangoDesde"),      QStringLiteral("RangoHasta"),
        QStringLiteral("Notas"),           QStringLiteral("PreProceso")};
    return campos;
}

// Skipping empty names makes a blank search return -1 instead of the index of the box without a
// column.
int RegistroLista::IndiceCampo(const QString& dataField)
{
    const auto& campos = DataFields();
    for (int i = 0; i < CantidadCampos; ++i)
        if (!campos[i].isEmpty() && campos[i].compare(dataField.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Both steps are replaceable functions, so another connection or file search can be installed
// without touching AsignarDatos.
RegistroLista::RegistroLista() : conectarProveedor(conectarPorDefecto), buscarArchivo(buscarPorDefecto) {}

// Questions go through here too, so callers must treat the No of a silent run as a refusal: borrar
// then deletes nothing.
int RegistroLista::MostrarMensaje(const QString& texto, int estilo, const QString& titulo) const
{
    // The unattended message service writes the day's log line and answers by itself.
    if (dialogs().unattended())
        return dialogs().message(texto, estilo, titulo);
    // Unattended run under an interactive service: a log line (one line, whatever the text
    // holds) and the answer No, never a box that waits.
    if (mSilencioso) {
        QString linea = titulo + QStringLiteral(": ") + texto;
        // The CR LF pair is replaced before the single characters, so a line break gives one
        // separator: "a", CR LF, "b" becomes "a | b" and not "a |  | b".
        linea.replace(QStringLiteral("\r\n"), QStringLiteral(" | "))
            .replace(QLatin1Char('\n'), QStringLiteral(" | "));
        linea.replace(QLatin1Char('\r'), QStringLiteral(" | "));
        qInfo().noquote() << linea;
        return AnswerNo;
    }
    return dialogs().message(texto, estilo, titulo);
}

// On success mRsListas is left on the list's row, which is what AsignarDatos reads next.
bool RegistroLista::PosicionarLista(const QString& nombre)
{
    return gDB().ExisteEnTablaST(mTablaListas, nombre, QStringLiteral("proveedor"), &mRsListas, 8, QString(),
                                 false);
}

// True when the script is named, the automatic option is ticked and the script exists on disk. It
// reads the box and the flag, so both must be loaded before it is called.
bool RegistroLista::TieneScriptGenerador() const
{
    const QString script = txtFields[PreProceso].trimmed();
    return !script.isEmpty() && m_nombreAutomatico && ExisteArchivo(script);
}

// Fills the object from the row that PosicionarLista found, and does nothing without one. When a
// run cannot get its source file it sets mConfigInvalida and returns early, leaving the
// connection, the sheet and the mapping grid unloaded. The order of the steps matters, since
// several setters use boxes filled before them.
void RegistroLista::AsignarDatos()
{
    if (mRsListas.state() == ado::adStateClosed || mRsListas.eof())
        return;
    mEditando = true;
    cmbTabla.clear();
    cmbTablaItems.clear();

    // The bound boxes from the row.
    const auto& campos = DataFields();
    for (int i = 0; i < CantidadCampos; ++i) {
        if (campos[i].isEmpty())
            continue;
        // A column missing from the table leaves its box as it was, so an older table can still be
        // loaded.
        const int indice = mRsListas.fieldIndex(campos[i]);
        if (indice >= 0)
            txtFields[i] = TextoCampo(mRsListas.field(indice));
    }

    const QString claves = TextoCampo(mRsListas.field(QStringLiteral("CamposClave")));
    if (!claves.isEmpty()) {
        // The two setters exclude each other, so when the row names both keys the later call wins
        // and Marca stays ticked.
        setChkClave(0, claves.contains(QLatin1String("Rubro"), Qt::CaseInsensitive));
        setChkClave(1, claves.contains(QLatin1String("Marca"), Qt::CaseInsensitive));
    }
    // These two settings carry no list name in their key, so they are shared by the lists, unlike
    // the two below.
    setChkClave(2, esSi(QStringLiteral("ClaveCodigoBarra")));
    setChkClave(3, esSi(QStringLiteral("NoRemplazarPolitica")));

    const QString nombreLista = nombre();
    setChkSinUnidad(esSi(QStringLiteral("PreciosSinUnidad_") + nombreLista));
    TxtDescuento = Cfg(QStringLiteral("TxtDescuento_") + nombreLista).trimmed();

    txtFields[PreProceso] = TextoCampo(mRsListas.field(QStringLiteral("PreProceso")));
    const QString genera = TextoCampo(mRsListas.field(QStringLiteral("PreProcesoGeneraArchivo"))).trimmed();
    // The setter writes a changed option to the database at once, for the list named in Proveedor.
    // That box already holds this row's name here, so the value goes back to the row it came from.
    setChkNombreAutomatico(!(genera.isEmpty() || genera == QLatin1String("0") ||
                             genera.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0));
    // Taken after the script and its option are loaded. A list whose script writes the file may
    // start a run without it.
    const bool generador = TieneScriptGenerador();

    // The source file check of a run.
    const QString ruta = txtFields[Tabla].trimmed();
    if (mEnEjecucion && !generador && !ExisteArchivo(ruta)) {
        // Nobody can answer where to look for it in an unattended run: the log says what happened.
        if (mSilencioso || dialogs().unattended()) {
            MostrarMensaje(QStringLiteral("No se encuentra el archivo origen ") + ruta +
                               QStringLiteral(" (se borro o se movio antes de leerlo): la lista no se "
                                              "sincroniza."),
                           MsgStyle::Critical, QStringLiteral("Atencion"));
            mConfigInvalida = true;
            return;
        }
        const int respuesta = MostrarMensaje(
            QStringLiteral("No se encuentra el archivo ") + ruta +
                QStringLiteral("\r\nPor favor verifique la ruta de acceso a dicho archivo!\r\n-Desea "
                               "buscarla en otra ubicacion?"),
            MsgStyle::YesNo | MsgStyle::Question, QStringLiteral("Atencion"));
        if (respuesta != AnswerYes) {
            mConfigInvalida = true;
            return;
        }
        // The search writes into Tabla, so the box is read again instead of using the path that
        // failed.
        buscarArchivo(*this);
        const QString elegido = txtFields[Tabla].trimmed();
        if (elegido.isEmpty()) {
            MostrarMensaje(QStringLiteral("Vuelva a intentarlo"), MsgStyle::Information,
                           QStringLiteral("Aviso al operador!"));
            mConfigInvalida = true;
            return;
        }
        if (!ExisteArchivo(elegido)) {
            MostrarMensaje(
                QStringLiteral("No se encuentra el archivo ") + elegido +
                    QStringLiteral("\r\nPor favor verifique la ruta de acceso a dicho archivo!\r\nVuelva "
                                   "a intentarlo"),
                MsgStyle::Critical, QStringLiteral("Atencion"));
            mConfigInvalida = true;
            return;
        }
    }

    // The source connection.
    if (!mSinVerificarOrigen) {
        // With automatic naming the file may not have been written yet, so a failed connection is
        // not reported. The flag is lowered right after, or later connection errors would stay
        // hidden too.
        if (m_nombreAutomatico && !ExisteArchivo(ruta)) {
            mSinMensajesOrigen = true;
            conectarProveedor(*this);
            mSinMensajesOrigen = false;
        } else {
            conectarProveedor(*this);
        }
    }

    // Set after the connection step, so the stored sheet is what remains in the box.
    cmbTabla = TextoCampo(mRsListas.field(QStringLiteral("Hoja")));

    // A Null column leaves the option as it stands instead of unticking it.
    const auto bandera = [this](const char* columna, auto fijar) {
        const ado::Field f = mRsListas.field(QString::fromLatin1(columna));
        if (!f.isNull())
            (this->*fijar)(f.value.toBool());
    };
    bandera("SoloAlta", &RegistroLista::setChkSoloAltas);
    bandera("SoloModificacion", &RegistroLista::setChkSoloUpdate);
    bandera("GeneraListaC", &RegistroLista::setChkListaCompras);
    bandera("GeneraListaV", &RegistroLista::setChkListaVentas);
    // A change of this option also rewrites HDR=Yes or HDR=No inside the Odbc box, which must
    // therefore be loaded by now.
    bandera("NombreCampoF1", &RegistroLista::setChkHDR);
    // The general block on new articles overrides what the row says.
    if (m_bloquearTodas)
        setChkSoloUpdate(true);

    CargarProveedoresAsociados(txtFields[CuentaProveedor].trimmed());
    // The mapping grid of the list.
    MSFlexGrid1.clear();
    ado::Recordset mapeo;
    // Mapping rows are stored under "@" plus the list name, and SECUENCIA restores the order of
    // the grid. A failed query leaves the grid empty.
    gDB().AbrirRecordset(
        QStringLiteral(
            "SELECT CAMPO_TABLA, CAMPO_ORIGEN FROM V_TA_INTERFACES_ASIGNACIONCAMPOS WHERE INTERFACE = ") +
            literal(QStringLiteral("@") + nombreLista) + QStringLiteral(" ORDER BY SECUENCIA"),
        mapeo);
    if (mapeo.state() != ado::adStateClosed)
        for (; !mapeo.eof(); mapeo.moveNext())
            MSFlexGrid1.push_back({TextoCampo(mapeo.field(0)), TextoCampo(mapeo.field(1))});
}

// Checks one box, chosen by its column name; boxes without a rule pass. The Proveedor box does
// more than check: it decides between adding and editing and may load the stored list. The verdict
// is reset on entry, so it speaks of this call alone.
bool RegistroLista::CampoValida(int indice)
{
    mConfigInvalida = false;
    const QString texto = txtFields.at(indice).trimmed();
    const QString campo = DataFields().at(indice).trimmed().toUpper();
    QString mensaje;
    if (campo == QLatin1String("CUENTAPROVEEDOR")) {
        if (!texto.isEmpty()) {
            QString codigo = texto;
            std::shared_ptr<ado::Recordset> rs;
            bool opcional = false;
            if (!ExisteCuenta(codigo, rs, true, opcional))
                mensaje = MensajesLista::CuentaInexistente;
        }
    } else if (campo == QLatin1String("POLITICAPRECIOS")) {
        if (!texto.isEmpty() && !gDB().ExisteEnTabla(QStringLiteral("v_ta_politicaprecios"), texto))
            mensaje = MensajesLista::PoliticaInexistente;
    } else if (campo == QLatin1String("PROVEEDOR")) {
        if (texto.isEmpty()) {
            mensaje = MensajesLista::FaltaNombre;
        } else if (PosicionarLista(texto)) {
            mAgregando = false;
            mEditando = true;
            // While ValidarCampos runs, loading the row would overwrite what was typed with the
            // stored values just before saving them.
            if (!mValidando)
                AsignarDatos();
        } else if (texto.contains(QLatin1Char(';'))) {
            // The start-up parameters end a list name at ";": such a list could not be run unattended.
            mensaje = MensajesLista::NombreConPuntoYComa;
        } else {
            mAgregando = true;
            mEditando = false;
        }
    } else if (campo == QLatin1String("ODBC")) {
        if (texto.isEmpty())
            mensaje = MensajesLista::FaltaOdbc;
    }
    if (!mensaje.isEmpty()) {
        mConfigInvalida = true;
        MostrarMensaje(mensaje, MsgStyle::Critical, MensajesLista::TituloAviso);
    }
    // Returns the shared flag and not whether a message was set, because AsignarDatos may have
    // marked the load as failed by itself.
    return !mConfigInvalida;
}

// Stops at the first field that fails, so the operator gets one message at a time. Passing the
// Proveedor field also sets the mode that guardar uses to choose between an insert and an update.
bool RegistroLista::ValidarCampos()
{
    mConfigInvalida = false;
    mValidando = true;
    for (int i = 0; i < CantidadCampos; ++i)
        if (!CampoValida(i))
            break;
    mValidando = false;
    // A list must say where its rows come from: a source file, an ODBC data source, or a
    // pre-process script that writes the file itself.
    if (!mConfigInvalida && txtFields[Tabla].trimmed().isEmpty() &&
        !sources::isOdbcConnectionString(txtFields[Odbc].trimmed()) && !TieneScriptGenerador()) {
        mConfigInvalida = true;
        MostrarMensaje(MensajesLista::FaltaOrigen, MsgStyle::Critical, MensajesLista::TituloAviso);
    }
    return !mConfigInvalida;
}

// Deletes only when neither adding nor editing is set. AsignarDatos turns editing on, so that flag
// must be lowered before asking for a deletion; otherwise the list is saved.
void RegistroLista::ActualizarDatos(bool reiniciar)
{
    if (mBorrando && !mAgregando && !mEditando)
        borrar();
    else
        guardar(reiniciar);
}

// Works in two phases: the statement for the list row is built first, while a bad value can still
// stop the save with nothing written, and then it is run with the rest in one transaction. On
// failure the boxes keep what was typed so that the save can be repeated.
void RegistroLista::guardar(bool reiniciar)
{
    const QString nombreLista = nombre();
    QString claves;
    // The trailing comma does no harm, because AsignarDatos looks for the key names inside the
    // text.
    if (m_clave[0])
        claves += QStringLiteral("Rubro,");
    if (m_clave[1])
        claves += QStringLiteral("Marca,");

    QStringList lote;
    if (mAgregando || mEditando) {
        // The column types come from the table itself.
        ado::Recordset tipos;
        // The condition matches no row, so this fetches the column definitions without reading
        // data.
        gDB().AbrirRecordset(QStringLiteral("SELECT * FROM ") + mTablaListas + QStringLiteral(" WHERE 1 = 0"),
                             tipos);
        ListaCamposSQL& pares = gCamposSQL;
        // The pairs go into the shared gCamposSQL list, and this flag marks the first of a new
        // set. It is lowered after the first real column, so a skipped box does not use it up.
        bool primero = true;
        try {
            for (int i = 0; i < CantidadCampos; ++i) {
                QString campo = DataFields()[i];
                if (campo.trimmed().isEmpty())
                    continue;
                AgregarCampoTipado(tipos, campo, txtFields[i], primero);
                primero = false;
            }
        } catch (const std::exception& e) {
            // A value that does not fit its column ends the save here, before the transaction is
            // opened.
            mConfigInvalida = true;
            MostrarMensaje(explainedException(e), MsgStyle::Critical,
                           QStringLiteral("Error en conversion de datos"));
            return;
        }
        const auto texto = [&](const char* campo, QString valor) {
            AgregarCampoSQL(QString::fromLatin1(campo), valor, QStringLiteral("'"), false);
        };
        const auto uno = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
        texto("Hoja", cmbTabla.trimmed());
        texto("SoloAlta", uno(m_soloAltas));
        texto("SoloModificacion", uno(m_soloUpdate));
        texto("GeneraListaC", uno(m_listaCompras));
        texto("GeneraListaV", uno(m_listaVentas));
        texto("NombreCampoF1", uno(m_hdr));
        texto("CamposClave", claves);
        // An update is limited to this list by name, while an insert gets an empty condition.
        QString condicion =
            mEditando && !mAgregando ? QStringLiteral(" PROVEEDOR = ") + literal(nombreLista) : QString();
        ArmarSentencia(pares, lote, mTablaListas, !mAgregando, condicion);
    }
    // The list row, its statement fields, its mapping rows and its settings are one whole: they
    // are written in one transaction, each statement checked, and a failure anywhere leaves the
    // stored list exactly as it was (a grid without its mapping, or settings of a list that was
    // not saved, would pass for a saved list).
    mConfigInvalida = false;
    ado::Connection& cn = gDB().gCnn;
    // Marks the current end of the error list, so that an error raised from here on can be told
    // from older ones.
    const ado::ErrorMark desde = cn.errors().mark();
    FalloGrabacion fallo;
    bool guardada = false;
    if (cn.beginTrans()) {
        // The commit is reached only when the steps succeeded, and a failed commit also counts as
        // not saved. The level is checked before rolling back because a failure may already have
        // ended the transaction.
        guardada = grabarEnTransaccion(lote, fallo) && cn.commitTrans();
        if (!guardada && cn.transactionLevel() > 0)
            cn.rollbackTrans();
    }
    // Covers failures that left no cause of their own, such as a refused begin or commit, by
    // taking the first error added since the mark.
    if (!guardada && fallo.causa.isEmpty() && cn.errors().addedSince(desde))
        fallo.causa = explainedError(cn.errors().firstSince(desde), kNoSeGuardo);
    // The row read before the save may no longer match the table, so the next use has to look the
    // list up again.
    mRsListas.close();
    cn.errors().clear();
    if (!guardada) {
        mConfigInvalida = true;
        // The statement the database refused goes to the failed-statement rows, now that the
        // transaction no longer holds them back.
        if (!fallo.sentencia.isEmpty()) {
            QString proceso;
            RegistrarErrorAux(fallo.sentencia, proceso, fallo.numero, fallo.descripcion);
        }
        MostrarMensaje(fallo.causa.isEmpty() ? kNoSeGuardo + QLatin1Char('.') : fallo.causa,
                       MsgStyle::Critical, MensajesLista::TituloAviso);
        return;
    }
    if (reiniciar)
        InicializarFormulario();
}

// The steps of a save inside its transaction, in the stored order; false at the first one that
// fails, with what failed in `fallo`.
bool RegistroLista::grabarEnTransaccion(const QStringList& lote, FalloGrabacion& fallo)
{
    DB_Dll& db = gDB();
    ado::ErrorList& errores = db.gCnn.errors();
    const QString nombreLista = nombre();
    // Runs one statement and judges it by the errors it leaves, which is why the list is emptied
    // first. The first error is copied into fallo, since guardar clears the list before it
    // reports.
    const auto ejecutar = [&](const QString& sentencia) {
        errores.clear();
        db.EjecutaConsultaSQL(sentencia);
        if (errores.empty())
            return true;
        const ado::Error& e = errores.first();
        fallo.causa = explainedError(e, kNoSeGuardo);
        fallo.sentencia = sentencia;
        // The database's own error number is preferred, and the general one serves when there is
        // none.
        fallo.numero = e.nativeError != 0 ? e.nativeError : e.number;
        fallo.descripcion = e.description;
        return false;
    };
    for (const QString& sentencia : lote)
        if (!sentencia.trimmed().isEmpty() && !ejecutar(sentencia))
            return false;

    // The pair builder removes apostrophes; the statement, the connection string and the
    // condition keep exactly what was typed when one of the first two holds one.
    if (txtFields[Sentencia].contains(QLatin1Char('\'')) || txtFields[Odbc].contains(QLatin1Char('\''))) {
        // This path assigns the values to the row directly instead of building SQL text. It runs
        // after the batch and inside the same transaction, so it also finds a row inserted a
        // moment ago.
        errores.clear();
        ado::Recordset fila;
        db.AbrirRecordset(QStringLiteral("select * from ") + mTablaListas +
                              QStringLiteral(" where proveedor = ") + literal(txtFields[Proveedor]),
                          fila, nullptr, 2, 3);
        if (!errores.empty())
            return false;
        if (fila.state() != ado::adStateClosed && !fila.eof()) {
            fila.setValue(QStringLiteral("Sentencia"), ado::Value(txtFields[Sentencia]));
            fila.setValue(QStringLiteral("odbc"), ado::Value(txtFields[Odbc]));
            fila.setValue(QStringLiteral("Condicion"), ado::Value(txtFields[Condicion]));
            if (!fila.update() || !errores.empty())
                return false;
        }
    }

    // The mapping rows: the list's own rows only.
    if (!ejecutar(QStringLiteral("DELETE V_TA_INTERFACES_ASIGNACIONCAMPOS WHERE INTERFACE = ") +
                  literal(QStringLiteral("@") + nombreLista)))
        return false;
    // SECUENCIA starts at 1: the first grid row is stored as 1 and the third as 3, the order in
    // which AsignarDatos reads them back.
    for (std::size_t r = 0; r < MSFlexGrid1.size(); ++r) {
        if (!ejecutar(QStringLiteral("INSERT INTO V_TA_INTERFACES_ASIGNACIONCAMPOS (INTERFACE, "
                                     "CAMPO_ORIGEN, CAMPO_TABLA, TABLA_ORIGEN, SECUENCIA) VALUES (%1, "
                                     "%2, %3, 'V_MA_ARTICULOS', %4)")
                          .arg(literal(QStringLiteral("@") + nombreLista), literal(MSFlexGrid1[r].origen),
                               literal(MSFlexGrid1[r].campo))
                          .arg(r + 1)))
            return false;
    }

    // The keys must be the ones AsignarDatos and CargarProveedoresAsociados read. The first two
    // apply to every list, the next two carry the list name, and the last one depends on the
    // supplier account, so lists of the same supplier share it.
    const std::pair<QString, QString> ajustes[] = {
        {QStringLiteral("ClaveCodigoBarra"), siNo(m_clave[2])},
        {QStringLiteral("NoRemplazarPolitica"), siNo(m_clave[3])},
        {QStringLiteral("PreciosSinUnidad_") + nombreLista, siNo(m_sinUnidad)},
        {QStringLiteral("TxtDescuento_") + nombreLista, TxtDescuento.trimmed()},
        {QStringLiteral("ProveedoresAsociados_") + txtFields[CuentaProveedor].trimmed(),
         ObtenerProveedoresAsociados()},
    };
    for (const auto& [clave, valor] : ajustes) {
        if (!grabar(clave, valor)) {
            // The setting that failed is named here, because grabar returns nothing but success or
            // failure.
            fallo.causa = kNoSeGuardo + QStringLiteral(": no se pudo grabar su configuracion \"") + clave +
                          QStringLiteral("\".");
            return false;
        }
    }
    return true;
}

void RegistroLista::borrar()
{
    // The second button is the default, so pressing Enter without reading does not delete the
    // list.
    if (MostrarMensaje(MensajesLista::ConfirmaBaja,
                       MsgStyle::YesNo | MsgStyle::Exclamation | MsgStyle::DefaultButton2,
                       QStringLiteral("Atencion!")) != AnswerYes)
        return;
    QStringList lote{QStringLiteral("DELETE ") + mTablaListas + QStringLiteral(" WHERE proveedor = ") +
                     literal(nombre())};
    bool hayError = false;
    long nroError = 0;
    QString script, textoError;
    GActualizarDatoScript(lote, hayError, nroError, false, false, script, textoError, true);
    mConfigInvalida = hayError;
    // InicializarFormulario clears mConfigInvalida, so the outcome of the deletion is kept aside
    // and put back for the caller.
    const bool invalida = mConfigInvalida;
    InicializarFormulario();
    mConfigInvalida = invalida;
}

// Returns the object to an empty list and reads the global options again. Its order is part of its
// work, because some setters write to the database or depend on options set before them.
void RegistroLista::InicializarFormulario()
{
    mAgregando = mBorrando = mEditando = mConfigInvalida = mSinMensajesOrigen = false;
    // Comes before the other options because setChkSoloUpdate and the end of this method look at
    // the general block.
    setChkBloquerTodasLasAltas(esSi(QStringLiteral("Corvina_BloquearTodasAltas")));
    setChkActualizarInsumos(esSi(QStringLiteral("Corvina_ActualizarInsumos")));
    txtFieldsProv = {};
    // Must stay ahead of setChkNombreAutomatico(false) below: that setter updates the list named
    // in Proveedor, and with the old name still there it would switch off the option of the stored
    // list.
    txtFields = {};
    cmbTabla.clear();
    cmbTablaItems.clear();
    TxtDescuento.clear();
    mRetail = esSi(QStringLiteral("RETAIL"));
    mRespetarMKUP = esSi(QStringLiteral("RespetarMKUP"));
    mClasePrecioListaProv = Cfg(QStringLiteral("ClasePrecioListaProv")).trimmed();
    MSFlexGrid1.clear();
    setChkNombreAutomatico(false);
    setChkListaCompras(false);
    setChkListaVentas(false);
    setChkSoloAltas(false);
    if (m_bloquearTodas)
        setChkSoloUpdate(true);
    mRsListas.close();
}

// Takes the first three accounts of the comma-separated setting. The boxes are emptied first, so
// fewer accounts leave the remaining ones blank.
void RegistroLista::CargarProveedoresAsociados(const QString& cuenta)
{
    txtFieldsProv = {};
    const QStringList items = Cfg(QStringLiteral("ProveedoresAsociados_") + cuenta).split(QLatin1Char(','));
    for (int i = 0; i < 3 && i < items.size(); ++i)
        txtFieldsProv[i] = items[i].trimmed();
}

// Blank boxes are left out, so positions are not kept: "10", "" and "30" are saved as "10,30", and
// 30 comes back in the second box.
QString RegistroLista::ObtenerProveedoresAsociados() const
{
    QStringList items;
    for (const QString& p : txtFieldsProv)
        if (!p.trimmed().isEmpty())
            items << p.trimmed();
    return items.join(QLatin1Char(','));
}

QStringList RegistroLista::CuentasProveedoresAsociados() const
{
    QStringList cuentas;
    // Each account in either layout: the family's other programs may store it right-aligned.
    for (const QString& p : ObtenerProveedoresAsociados().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        cuentas << p.trimmed();
        // The aligned form is added only when it differs, so an account that already fills the
        // width is listed once.
        if (const QString alineada = CodigoAlineadoEn(p, kAnchoCuenta); alineada != p.trimmed())
            cuentas << alineada;
    }
    return cuentas;
}

// Gives the accounts as quoted literals for an IN list. With no associated accounts the result is
// empty, and IN () is not valid SQL, so a caller has to test for that first.
QString RegistroLista::ListaSqlProveedoresAsociados() const
{
    QStringList items;
    for (const QString& cuenta : CuentasProveedoresAsociados())
        items << literal(cuenta);
    return items.join(QLatin1Char(','));
}

} // namespace corvina::sync

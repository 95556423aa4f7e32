// The run driver and the per-list frame: settings, the selected list's panel, the price
// reception, the list loop with its statistics, the report of rejected rows, the source opened
// through the list's statement and the row loop with its cancel test.

#include "sync/run/Sincronizacion.h"

#include "common/Archivos.h"
#include "common/Auditoria.h"
#include "common/Configuracion.h"
#include "common/DescuentoLista.h"
#include "common/Dll_Display.h"
#include "common/FechaServidor.h"
#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "platform/ado/DatabaseFault.h"
#include "platform/ado/LockWait.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/koranet/Regional.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/koranet/ValueFormats.h"
#include "platform/schema/ChangeRecordStandIn.h"
#include "platform/schema/FamilySchema.h"
#include "platform/sources/SourceDatabase.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Clock.h"
#include "platform/system/DesktopOpener.h"
#include "platform/system/Dialogs.h"
#include "pricing/CalculoPrecios.h"
#include "pricing/CompuestosPendientes.h"
#include "pricing/ConsultaParametrizada.h"
#include "pricing/CostosCompuestos.h"
#include "pricing/RecepcionesPrecios.h"
#include "pricing/Replicacion.h"
#include "pricing/SnapshotPrecios.h"
#include "sync/run/FilaSincronizacion.h"
#include "sync/run/PreProcesoLista.h"
#include "sync/window/ConexionOrigen.h"
#include "sync/window/ListasVentana.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTextStream>
#include <QThread>
#include <exception>
#include <stdexcept>
#include <utility>

namespace corvina::sync {

namespace {

// How long the rows of one batch transaction run before it is committed (see abrirTransaccionFila).
constexpr qint64 kMsPorLote = 25;
// How long the rows may run before the window's events are let in again (a press of a "Cancelar"
// among them), however long each row takes on a busy machine.
constexpr qint64 kMsEntreEventos = 50;
int gFilasPorTramo = 0; // FijarFilasPorTramo

QString texto(const QString& t)
{
    return SQLValue(ado::Value(t), QStringLiteral("'"));
}

// A cause as a sentence of its own.
QString conPunto(const QString& t)
{
    return t.endsWith(u'.') ? t : t + u'.';
}

// The price-list code as the family holds the list's header (in either layout, the layout as given
// first when it holds both), so that the rows the run adds go under it; the code as given while no
// header holds it.
QString listaGuardada(const QString& codigo)
{
    if (codigo.trimmed().isEmpty())
        return codigo;
    DB_Dll& db = gDB();
    ado::Recordset rs;
    pricing::AbrirConValores(QStringLiteral("SELECT TOP 1 IDLISTA FROM V_MA_PRECIOSCAB WHERE ") +
                                 CondicionCodigoTexto(QStringLiteral("IDLISTA"), codigo, kAnchoLista) +
                                 OrdenCodigoPreferido(QStringLiteral("IDLISTA"), codigo, kAnchoLista),
                             {}, rs);
    const QString guardado =
        rs.state() != ado::adStateClosed && !rs.eof() ? CodigoLeido(TextoCampo(rs.value(0))) : codigo;
    db.CierraRecordset(rs);
    db.gCnn.errors().clear();
    return guardado;
}

bool esSi(const QString& clave)
{
    return Cfg(clave).trimmed().compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

QString numeroCorto(double v)
{
    return QString::number(v, 'g', 15);
}

// The report of the list in course is closed: complete on disk before anyone opens it.
void cerrarReporte()
{
    QString ruta;
    GenTmp(AccionTmp::Cerrar, QString(), QString(), ruta);
}

// A list name as a file name: no folder separators, no characters that shells or other systems
// treat specially, no leading dot.
QString nombreArchivoSeguro(const QString& nombre)
{
    QString r;
    for (const QChar ch : nombre.trimmed()) {
        if (ch.unicode() < 32 || QStringLiteral("\\/:*?\"<>|").contains(ch))
            r += QLatin1Char('_');
        else
            r += ch;
    }
    while (r.startsWith(QLatin1Char('.')))
        r.replace(0, 1, QLatin1Char('_'));
    if (r.isEmpty())
        r = QStringLiteral("_");
    return r.left(120);
}

} // namespace

Sincronizacion::Sincronizacion(RegistroLista& lista)
    : m_lista(lista), m_carpetaReportes(QDir(AppInfo::dataFolder()).filePath(QStringLiteral("reportes")))
{
}

QString Sincronizacion::rutaReporte(const QString& lista) const
{
    return QDir(m_carpetaReportes).filePath(nombreArchivoSeguro(lista) + QStringLiteral(".TXT"));
}

int Sincronizacion::mensaje(const QString& texto, int estilo, const QString& titulo) const
{
    return m_lista.MostrarMensaje(texto, estilo, titulo);
}

// Message boxes of the run go through this while a list runs: a row's transaction is committed
// before anything waits for the operator, so no other program waits on it for longer than a row.
class Sincronizacion::ProteccionDialogos final : public Dialogs {
public:
    explicit ProteccionDialogos(Sincronizacion& run) : m_run(run)
    {
        m_anterior = setDialogs(std::shared_ptr<Dialogs>(this, [](Dialogs*) {}));
    }
    ~ProteccionDialogos() override { setDialogs(m_anterior); }
    ProteccionDialogos(const ProteccionDialogos&) = delete;
    ProteccionDialogos& operator=(const ProteccionDialogos&) = delete;

    int message(const QString& text, int style, const QString& title) override
    {
        m_run.cerrarTransaccionFila();
        return m_anterior->message(text, style, title);
    }
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& defaultText) override
    {
        m_run.cerrarTransaccionFila();
        return m_anterior->input(prompt, title, defaultText);
    }
    QString openFile(const QString& title, const QString& filter, const QString& folder) override
    {
        m_run.cerrarTransaccionFila();
        return m_anterior->openFile(title, filter, folder);
    }
    QString saveFile(const QString& title, const QString& filter, const QString& folder) override
    {
        m_run.cerrarTransaccionFila();
        return m_anterior->saveFile(title, filter, folder);
    }
    bool unattended() const override { return m_anterior->unattended(); }

private:
    Sincronizacion& m_run;
    std::shared_ptr<Dialogs> m_anterior;
};

void Sincronizacion::avisarOrigenIlegible(const QString& lista, const QString& error) const
{
    mensaje(MensajesOrigen::OrigenIlegible(lista, error), 16, MensajesOrigen::TituloOrigenIlegible);
}

void Sincronizacion::reportar(const QString& idArticulo, const QString& descripcion, const QString& error)
{
    c.Errores += 1;
    // A line of the row in course (not of another article the row's steps touched) whose row has
    // no description names the row otherwise, so that a person finds it in the file.
    const bool deLaFila = m_filaActual && (idArticulo.isEmpty() || idArticulo == m_filaActual->IDARTICULO);
    const QString nombre = descripcion.isEmpty() && deLaFila ? nombreFila(*m_filaActual) : descripcion;
    // The list's report is the program's one text file while the list runs.
    QString ruta;
    GenTmp(AccionTmp::Escribir, idArticulo + u'\t' + nombre + u'\t' + error, QString(), ruta);
    m_avisos.rechazo(error, m_filaActual != nullptr);
}

void Sincronizacion::mostrarProgreso(const QString& celdas)
{
    if (!m_progreso)
        return;
    const QDateTime ahora = QDateTime::currentDateTime();
    // Minute boundaries passed, on date and time: a run that passes midnight still counts.
    const qint64 minutos = ahora.toSecsSinceEpoch() / 60 - HoraInicio.toSecsSinceEpoch() / 60;
    // The counters are those of the list in course, which the line names, beside its own rows read:
    // the window's counters above add up the whole run.
    const QString detalle =
        QStringLiteral("Inicio: ") + HoraInicio.time().toString(QStringLiteral("HH:mm:ss")) +
        QStringLiteral("\r\nTranscurrido: ") +
        (minutos == 1 ? QStringLiteral("1 minuto") : QString::number(minutos) + QStringLiteral(" minutos")) +
        QStringLiteral("\r\n") + QStringLiteral("Lista '") + ListaEnCurso + QStringLiteral("': Altas:") +
        numeroCorto(c.Altas) + QStringLiteral(" Actualizados:") + numeroCorto(c.Actualizados) +
        QStringLiteral(" Sin Cambios:") + numeroCorto(c.SinCambios) + QStringLiteral(", Regrabados = ") +
        numeroCorto(c.Regrabados) + QStringLiteral(" Errores:") + numeroCorto(c.Errores) +
        QStringLiteral(" Leidos: ") + QString::number(Leidos - m_leidosAntesDeLista) +
        QStringLiteral("\r\n") + celdas;
    m_progreso(detalle, QStringLiteral("Actualizando lista ") + ListaEnCurso);
}

void Sincronizacion::mostrarReporte(const QString& ruta)
{
    // Only a person at the desktop gets the report opened.
    if (ruta.isEmpty() || mSilencioso || dialogs().unattended() || !QFile::exists(ruta))
        return;
    desktopOpener().open(ruta);
}

QString Sincronizacion::politicaLista() const
{
    return FmtCodigo(m_lista.txtFields[RegistroLista::PoliticaPrecios].trimmed(), 4);
}

bool Sincronizacion::guardarPanel(const PedidoSincronizacion& pedido)
{
    if (ListaSeleccionada.isEmpty() || mUsarAsistente)
        return true;
    DB_Dll& db = gDB();
    const QString generaTexto =
        db.DatosTabla(QStringLiteral("V_TA_TREVALO"), ListaSeleccionada,
                      QStringLiteral("PreProcesoGeneraArchivo"), QStringLiteral("Proveedor"));
    const QString script = db.DatosTabla(QStringLiteral("V_TA_TREVALO"), ListaSeleccionada,
                                         QStringLiteral("PreProceso"), QStringLiteral("Proveedor"))
                               .trimmed();
    const bool genera = TextoABooleano(generaTexto, true);
    const QString odbc =
        db.DatosTabla(QStringLiteral("V_TA_TREVALO"), ListaSeleccionada, QStringLiteral("ODBC"),
                      QStringLiteral("Proveedor"), 8, QString(), false);
    const QString tabla =
        db.DatosTabla(QStringLiteral("V_TA_TREVALO"), ListaSeleccionada, QStringLiteral("Tabla"),
                      QStringLiteral("Proveedor"), 8, QString(), false);
    const QString archivo = pedido.lblDirectorio.trimmed();
    QStringList sets;
    const bool scriptGenera = !script.isEmpty() && genera && ExisteArchivo(script) && !mOmitirPreProceso;
    if (!scriptGenera) {
        if (archivo.isEmpty() ||
            archivo.compare(QLatin1String("Seleccione un Archivo"), Qt::CaseInsensitive) == 0) {
            mensaje(QStringLiteral("No se ha seleccionado un archivo!"), 64,
                    QStringLiteral("Aviso al Operador"));
            return false;
        }
        if (!ExisteArchivo(archivo)) {
            mensaje(QStringLiteral("El archivo seleccionado no existe!"), 64,
                    QStringLiteral("Aviso al Operador"));
            return false;
        }
        sets << QStringLiteral("tabla=") + texto(archivo);
    }
    sets << QStringLiteral("CuentaProveedor=") + texto(pedido.cuentaPanel.trimmed())
         << QStringLiteral("SoloModificacion=") + QString::number(pedido.chkAltas)
         << QStringLiteral("SoloAlta=") + QString::number(pedido.chkUpdates);
    QString nueva = odbc;
    if (!tabla.trimmed().isEmpty() && !archivo.isEmpty())
        nueva.replace(tabla.trimmed(), archivo, Qt::CaseInsensitive);
    if (ListaSeleccionada.compare(NombreListaDefault, Qt::CaseInsensitive) == 0) {
        if (!prepararListaDefault(pedido, scriptGenera ? QString() : archivo, nueva, sets))
            return false;
    } else if (!tabla.trimmed().isEmpty() && !archivo.isEmpty()) {
        sets << QStringLiteral("odbc=") + texto(nueva);
    }
    const QString guardar = QStringLiteral("UPDATE V_TA_TREVALO SET ") + sets.join(QStringLiteral(" ,")) +
                            QStringLiteral(" WHERE Proveedor=") + texto(ListaSeleccionada);
    db.gCnn.errors().clear();
    db.EjecutaConsultaSQL(guardar);
    if (db.gCnn.errors().count() > 0) {
        const ado::Error error = db.gCnn.errors().first();
        // The operator stopped waiting for another program's lock: nothing runs.
        if (ado::isCancelledWait(error))
            return false;
        // Locked for longer than the wait: the run goes on, and saves the panel when it ends.
        if (ado::isDatabaseFault(error))
            m_panelPendiente = guardar;
        // Nothing failed yet for a lock held past the time-out: the run's next statement waits
        // for it again in the banner (its seconds and "Cancelar"), and the panel's save at the
        // end says whether it went through.
        if (!m_panelPendiente.isEmpty() && ado::isLockTimeout(error))
            return true;
        mensaje(explainedError(error), 16, QStringLiteral("Aviso"));
    }
    return true;
}

// The panel's settings that a locked database kept from being saved before the run.
void Sincronizacion::guardarPanelPendiente()
{
    if (m_panelPendiente.isEmpty())
        return;
    const QString guardar = std::exchange(m_panelPendiente, QString());
    DB_Dll& db = gDB();
    db.gCnn.errors().clear();
    db.EjecutaConsultaSQL(guardar);
    if (db.gCnn.errors().count() > 0)
        mensaje(QStringLiteral("No se guardaron la ubicacion ni las opciones de la lista '") +
                    ListaSeleccionada + QStringLiteral("': ") +
                    explainedError(db.gCnn.errors().first(), QString(), ErrorLayout::OneLine),
                16, QStringLiteral("Aviso"));
}

bool Sincronizacion::prepararListaDefault(const PedidoSincronizacion& pedido, const QString& archivo,
                                          const QString& odbc, QStringList& sets)
{
    if (!m_lista.PosicionarLista(ListaSeleccionada))
        return true;
    // The list is loaded with the panel's file, the one that is about to be stored and read
    // (the stored one may still be the placeholder "Seleccione un Archivo"); the edit stays in
    // memory, and the row is written below only when the sheet gave a statement.
    ado::Recordset& fila = m_lista.mRsListas;
    fila.setValue(QStringLiteral("odbc"), ado::Value(odbc));
    if (!archivo.isEmpty())
        fila.setValue(QStringLiteral("Tabla"), ado::Value(archivo));
    m_lista.mEnEjecucion = true;
    m_lista.AsignarDatos();
    m_lista.mEnEjecucion = false;
    QString hoja = pedido.cmbHojas.trimmed();
    if (hoja.isEmpty())
        hoja = TextoCampo(fila.field(QStringLiteral("Hoja"))).trimmed();
    fila.cancelUpdate();
    if (m_lista.mConfigInvalida)
        return false;
    if (hoja.isEmpty()) {
        mensaje(QStringLiteral("Debe informar una hoja para continuar!"), 16,
                QStringLiteral("Aviso al Operador"));
        return false;
    }
    const QString previa = QStringLiteral("SELECT * FROM [") + hoja + QLatin1Char(']');
    m_lista.cmbTabla = hoja;
    m_lista.txtFields[RegistroLista::IndiceCampo(QStringLiteral("sqlprevio"))] = previa;

    // Only the sheet's header and first row are read; the run reads the rest from this opening.
    m_origenPrevio = std::make_shared<sources::SourceDatabase>();
    m_cadenaOrigenPrevio = odbc;
    sources::SourceDatabase& origen = *m_origenPrevio;
    QStringList columnas;
    bool conFilas = false;
    if (!origen.openConnectionString(odbc) ||
        !origen.forEachRow(
            previa, [&](const QStringList& nombres) { columnas = nombres; },
            [&](const std::vector<QVariant>&) {
                conFilas = true;
                return false;
            })) {
        avisarOrigenIlegible(ListaSeleccionada, origen.lastError());
        m_origenPrevio.reset();
        return false;
    }
    // A statement cut short would replace the stored one with a text that cannot run.
    if (conFilas && columnas.size() < 3) {
        mensaje(QStringLiteral("La hoja ") + hoja +
                    QStringLiteral(" debe tener al menos tres columnas (codigo, descripcion y precio) para "
                                   "continuar!"),
                16, QStringLiteral("Aviso al Operador"));
        return false;
    }
    sets << QStringLiteral("odbc=") + texto(odbc)
         << QStringLiteral("Sentencia=") +
                texto(SentenciaListaDefault(columnas, conFilas, hoja, ListaSeleccionada))
         << QStringLiteral("Hoja=") + texto(hoja) << QStringLiteral("sqlprevio=") + texto(previa);
    return true;
}

ResultadoSincronizacion Sincronizacion::CmdIniciar_Click(const PedidoSincronizacion& pedido)
{
    ResultadoSincronizacion resultado;
    mSilencioso = pedido.silencioso;
    m_lista.mSilencioso = pedido.silencioso;
    mUsarAsistente = pedido.conexionAsistente.has_value();
    mConexionAsistente = pedido.conexionAsistente.value_or(QString());
    mSentenciaAsistente = pedido.sentenciaAsistente.value_or(QString());
    mOmitirPreProceso = pedido.omitirPreProceso || mUsarAsistente;
    m_avisoSinPreProceso = false;
    DB_Dll& db = gDB();
    // A program older than the database asks for runs no list.
    if (QString motivo; !pricing::VersionProgramaAdmitida(motivo)) {
        mensaje(motivo, 16, QStringLiteral("Aviso al Operador"));
        return resultado;
    }

    // Settings.
    PIVA = Cfg(QStringLiteral("PIVA")).trimmed();
    MaestroArticuloConIVA = esSi(QStringLiteral("MaestroArticuloConIVA"));
    ClasePrecioVenta = Cfg(QStringLiteral("ClasePrecioVenta")).trimmed();
    ClasePrecioListaProv = Cfg(QStringLiteral("ClasePrecioListaProv")).trimmed();
    NoRemplazarPolitica = esSi(QStringLiteral("NoRemplazarPolitica"));

    // Price columns. A class the articles do not have would make every row's statements fail (or,
    // taken as the nearest class, write the supplier's price into the wrong one).
    bool claseValida = false;
    const int clase = ClasePrecioListaProv.toInt(&claseValida);
    if (!ClasePrecioListaProv.isEmpty() && (!claseValida || clase < 0 || clase > 8)) {
        mensaje(QStringLiteral("La clase de precio del proveedor (ClasePrecioListaProv = ") +
                    ClasePrecioListaProv +
                    QStringLiteral(") no es valida: debe ser un numero de 0 a 8. Corrija la configuracion "
                                   "para sincronizar."),
                16, QStringLiteral("Aviso al Operador"));
        return resultado;
    }
    QStringList otras;
    const bool conClase = !ClasePrecioListaProv.isEmpty() && ClasePrecioListaProv != QLatin1String("0");
    ColumnaPrecioProv = conClase ? QStringLiteral("precio") + ClasePrecioListaProv : QStringLiteral("costo");
    for (int n = 1; n <= 8; ++n)
        if (!conClase || n != clase)
            otras << QStringLiteral(" PRECIO%1").arg(n);
    OtrasColumnasPrecio = otras.join(QLatin1Char(','));

    ListaSeleccionada = pedido.ListaSeleccionada;
    m_panelPendiente.clear();
    // The source the default list's preparation opened serves this run only.
    const auto soltarOrigen = qScopeGuard([this] { m_origenPrevio.reset(); });
    // The record of changes is written by the run itself while it runs (abrirRecepcion), and by the
    // triggers again once it ends, however it ends.
    const auto registroPorTriggers = qScopeGuard([] { stopChangeRecordStandIn(gDB().gCnn); });
    // A wait for another program's lock that the window shows (its seconds, and Cancelar) lasts as
    // long as the lock is held, and the run goes on when it goes: no time-out is said when the
    // database may be free already. Unattended, the run's bound ends such a wait (VerificaConexion).
    const ado::WaitWhileShown esperaALaVista;
    const std::uint64_t esperasAbandonadas = ado::lockWaitsGivenUp();
    if (!guardarPanel(pedido)) {
        // The operator stopped waiting for another program's lock: the run did not start.
        resultado.cancelada = ado::lockWaitsGivenUp() != esperasAbandonadas;
        return resultado;
    }

    // From here the banner stands for the run: a wait for another program's lock shows in it,
    // and its "Cancelar" ends the run.
    gCartel().CartelInicio(QStringLiteral("Sincronizando listas"), true);
    // Receptions that a killed run left without counts are completed first.
    pricing::CompletarRecepcionesInterrumpidas();
    // And the roll-ups such runs owed are written.
    pricing::CompletarCompuestosPendientes();
    // Changes a killed run committed and did not send reach the points of sale first.
    pricing::EnviarReplicacionesPendientes();
    // The operator stopped waiting for another program's lock meanwhile: no list starts.
    if (ado::lockWaitsGivenUp() != esperasAbandonadas) {
        gCartel().CartelCerrar();
        guardarPanelPendiente();
        resultado.cancelada = true;
        return resultado;
    }

    // Reception: numbered by the first row a source gives (abrirRecepcion).
    HoraInicio = QDateTime::currentDateTime();
    // The stamps the rows get (momentoServidor) follow the server's clock; the embedded database's
    // clock is this computer's own, read through the program's clock.
    m_desfaseServidorMs = db.gCnn.dialect() == ado::Dialect::SqlServerOnSqlite
                              ? 0
                              : corvina::currentDateTime().msecsTo(FechaServidor());
    m_articulos.clear();
    m_porGrabar.clear();
    m_clavesPorGrabar.clear();
    m_ajenos.clear();
    m_conRegistro = false;
    m_snapshotEnEspera = false;
    m_preciosSinDisparadores = false;
    m_conRegistroCambios = false;
    m_cambiosLeidos.reset();
    m_ventasAplazadas.reset();
    NroTransmision = 0;
    m_cancelarHabilitado = true;
    mCancelar = false;
    m_proximosEventos = QDeadlineTimer(0);
    Leidos = 0;
    m_actualizadosRun = 0;
    resultado.iniciada = true;

    bool invalida = false;
    bool cancelada = false;
    for (const QString& item : pedido.listas) {
        // After a cancel the remaining lists are neither read nor stamped as synchronized; a
        // press taken while the last list ended (or before the first began) opens none.
        if (!cancelada) {
            atenderVentana();
            cancelada = cancelacionPedida();
        }
        if (cancelada)
            break;
        ListaEnCurso = item;
        ResultadoLista rl;
        rl.lista = item;
        m_avisos = AvisosLista();
        m_reporte = rutaReporte(item);
        QDir().mkpath(m_carpetaReportes);
        {
            QString ruta = m_reporte;
            GenTmp(AccionTmp::Crear, QString(), QStringLiteral(".TXT"), ruta);
        }
        rl.reporte = m_reporte;
        QString fallo;
        {
            // Whatever is shown to the operator while a row runs first ends the row's transaction.
            ProteccionDialogos proteccion(*this);
            // The composites the roll-up changes are copied into the reception too, so that its
            // undo gives them their prices back as well, and the drafts it adds are noted there, so
            // that the undo deletes those and no other. The reception's mark is kept fresh as each
            // composite is written: a long roll-up is no run that died.
            const pricing::ResguardoCompuestos resguardo(
                [this](const QString& idArticulo) {
                    if (m_recepcion)
                        m_recepcion->refrescar();
                    QString error;
                    if (copiarPrecios(idArticulo, error))
                        return true;
                    if (!error.isEmpty())
                        reportar(idArticulo, QString(),
                                 QStringLiteral("No se pudo guardar la copia de precios de la recepcion: ") +
                                     error);
                    return false;
                },
                [this](const QString& idArticulo, const QString& idLista) {
                    anotarFilaCreada(idArticulo, idLista, QLatin1String(pricing::kSnapshotBorrador));
                });
            try {
                ejecutarLista(rl, cancelada);
            } catch (const NumberedError& e) {
                fallo = explainedError(e.info(), QString(), ErrorLayout::OneLine);
            } catch (const std::exception& e) {
                fallo = QString::fromLocal8Bit(e.what());
            }
        }
        rl.avisos = m_avisos.lineas();
        rl.notasLectura = m_avisos.notas();
        if (!fallo.isEmpty()) {
            // An error outside any row: what the rows wrote stays, the run ends here.
            cerrarTransaccionFila();
            cerrarReporte();
            gCartel().CartelCerrar();
            guardarPanelPendiente();
            mensaje(QStringLiteral("Se detuvo la sincronizacion de '") + ListaEnCurso +
                        QStringLiteral("': ") + fallo,
                    16, QStringLiteral("Aviso al Operador"));
            resultado.cancelada = cancelada;
            resultado.Leidos = Leidos;
            rl.falla = fallo;
            resultado.listas.push_back(rl);
            return resultado;
        }
        if (m_lista.mConfigInvalida) {
            invalida = true;
            break;
        }
        rl.contadores = c;
        // A list whose source could not be read, or that a database fault ended, was not
        // synchronized: its stamp and counters keep the last synchronization's. Nor was one whose
        // source gave no data row, nor one a cancel stopped part way: what it applied stays, and
        // it is shown as still to synchronize, not as a list that ended.
        if (rl.falla.isEmpty() && rl.filas > 0 && !cancelada) {
            db.gCnn.errors().clear();
            db.EjecutaConsultaSQL(QStringLiteral("UPDATE v_ta_trevalo SET FHACTUALIZACION = ") +
                                  SQLValue(ado::Value(fechaServidor()), QStringLiteral("'")) +
                                  QStringLiteral(", Altas = ") + numeroCorto(c.Altas) +
                                  QStringLiteral(", Actualizados = ") + numeroCorto(c.Actualizados) +
                                  QStringLiteral(", SinCambios = ") + numeroCorto(c.SinCambios) +
                                  QStringLiteral(", Errores = ") + numeroCorto(c.Errores) +
                                  QStringLiteral(" WHERE PROVEEDOR = ") + texto(ListaEnCurso));
            if (db.gCnn.errors().count() > 0)
                finPendiente(rl, QStringLiteral("grabar la fecha y los contadores de esta sincronizacion"),
                             explainedError(db.gCnn.errors().first(), QString(), ErrorLayout::OneLine));
            if (mSilencioso) {
                QString complemento = QStringLiteral("0");
                RegistrarAccionComprobante(
                    QStringLiteral("PSYN"), ListaEnCurso, complemento, false, true, false,
                    QStringLiteral("Sincronizacion automatica: Altas=") + numeroCorto(c.Altas) +
                        QStringLiteral(" Actualizados=") + numeroCorto(c.Actualizados) +
                        QStringLiteral(" SinCambios=") + numeroCorto(c.SinCambios) +
                        QStringLiteral(" Errores=") + numeroCorto(c.Errores),
                    QString(), c.Errores > 0);
            }
        }
        resultado.listas.push_back(rl);
        // The database failed under the run: the lists after this one would fail the same way.
        if (!m_falla.isEmpty())
            break;
    }
    resultado.NroTransmision = NroTransmision;
    if (m_recepcion)
        m_recepcion->terminar();
    m_recepcion.reset();
    ado::unwatchDatabaseFaults(db.gCnn.errors());
    gCartel().CartelCerrar();
    guardarPanelPendiente();
    resultado.completa = !invalida;
    resultado.cancelada = cancelada;
    resultado.Leidos = Leidos;
    if (invalida)
        return resultado;
    m_lista.InicializarFormulario();
    // Each list's report was opened as the list ended, when it rejected rows: the end of the run
    // opens none again, and none that holds no row.
    return resultado;
}

void Sincronizacion::ejecutarLista(ResultadoLista& resultado, bool& cancelada)
{
    DB_Dll& db = gDB();
    UnidadInformada = UnidadEquivalenciaInformada = false;
    if (!m_lista.PosicionarLista(ListaEnCurso))
        return;
    m_lista.mEnEjecucion = !mUsarAsistente;
    m_lista.mSinVerificarOrigen = mUsarAsistente;
    m_lista.AsignarDatos();
    m_lista.mEnEjecucion = false;
    m_lista.mSinVerificarOrigen = false;
    if (m_lista.mConfigInvalida)
        return;
    if (!m_lista.ValidarCampos())
        return;

    c = ContadoresLista();
    m_leidosAntesDeLista = Leidos;
    m_falla.clear();
    m_filasGrabadas = 0;
    m_fallaEnvio.clear();
    m_esperaCancelada = false;
    m_queEsperaba.clear();
    ado::watchDatabaseFaults(db.gCnn.errors());
    ListaEnCurso = m_lista.txtFields[RegistroLista::Proveedor].trimmed();
    // A discount that is not a number stops the list before anything is written: taken as no
    // discount, every price would be stored undiscounted.
    const std::optional<Money> descuento = LeerDescuentoLista(m_lista.TxtDescuento);
    if (!descuento) {
        resultado.falla = MensajeDescuentoInvalido(ListaEnCurso, m_lista.TxtDescuento);
        mensaje(resultado.falla, 16, QStringLiteral("Aviso al Operador"));
        return;
    }
    m_descuento = *descuento;
    m_preciosSinUnidad = esSi(QStringLiteral("PreciosSinUnidad_") + ListaEnCurso);
    m_ultimoCodigo.reset();
    m_padresConVariantes.reset();
    m_insumos.reset();
    m_insumosCambiados.clear();
    m_claveInsumosCambiados.clear();
    m_filasVenta = FilasVenta();

    if (!db.ExisteEnTabla(QStringLiteral("V_TA_UNIDAD"), QStringLiteral("   1"),
                          QStringLiteral("IdUnidad"))) {
        db.gCnn.errors().clear();
        db.EjecutaConsultaSQL(
            QStringLiteral("INSERT INTO V_TA_UNIDAD (IDUNIDAD,DESCRIPCION,FECHAHORA_GRABACION,"
                           "TRANSMISION) VALUES ('   1','UNIDAD',") +
            SQLValue(ado::Value(fechaServidor()), QStringLiteral("'")) + QStringLiteral(",0)"));
        if (db.gCnn.errors().count() > 0)
            mensaje(QStringLiteral(
                        "No se puede crear la unidad de medida 1 (unidad por default). Para evitar futuros "
                        "inconvenientes dela de alta manualmente desde Archivos > Tablas > Tablas de "
                        "Referencia"),
                    64, QStringLiteral("Aviso al Operador"));
    }

    CuentaProveedorLista = m_lista.txtFields[RegistroLista::CuentaProveedor].trimmed();
    IdListaPrecios = CuentaProveedorLista.right(4);
    if (!m_lista.txtFields[RegistroLista::Lista].trimmed().isEmpty())
        IdListaPrecios = FmtCodigo(m_lista.txtFields[RegistroLista::Lista].trimmed(), 4);
    IdListaPrecios = listaGuardada(IdListaPrecios);
    PoliticaLista = politicaLista();
    // With neither a list code nor a supplier account the price lists would get an empty code.
    m_sinListaPrecios = IdListaPrecios.trimmed().isEmpty();
    if (m_sinListaPrecios && (m_lista.ChkListaCompras() || m_lista.ChkListaVentas()))
        mensaje(
            QStringLiteral("La lista '") + ListaEnCurso +
                QStringLiteral("' no tiene codigo de lista ni cuenta de proveedor: no se generan sus listas "
                               "de compras y de ventas."),
            48, QStringLiteral("Aviso al Operador"));

    preProcesar();

    // The list keeps its connection string without the password; the password box adds it back.
    const QString conexion = mUsarAsistente ? mConexionAsistente
                                            : CadenaConClave(m_lista.txtFields[RegistroLista::Odbc],
                                                             m_lista.txtFields[RegistroLista::Pasword]);
    const QString sentencia =
        mUsarAsistente ? mSentenciaAsistente : m_lista.txtFields[RegistroLista::Sentencia];

    // Price-list headers.
    const auto cabecera = [&](const QString& tipo, bool siempreCuenta) {
        db.gCnn.errors().clear();
        db.EjecutaConsultaSQL(
            QStringLiteral("if not exists(select idlista from v_ma_precioscab where tipolista = '") + tipo +
            QStringLiteral("' and ") +
            CondicionCodigoTexto(QStringLiteral("idlista"), IdListaPrecios, kAnchoLista) +
            QStringLiteral(") INSERT INTO V_MA_PRECIOSCAB (TIPOLISTA,IDLISTA,NOMBRE) VALUES('") + tipo +
            QStringLiteral("',") + texto(IdListaPrecios) + QLatin1Char(',') + texto(ListaEnCurso) +
            QLatin1Char(')'));
        if (db.gCnn.errors().count() > 0)
            mensaje(explainedError(db.gCnn.errors().first()), 64, QStringLiteral("Aviso"));
        if (siempreCuenta || !CuentaProveedorLista.isEmpty()) {
            db.gCnn.errors().clear();
            db.EjecutaConsultaSQL(
                QStringLiteral("UPDATE MA_CUENTASADIC SET IDLISTA = ") + texto(IdListaPrecios) +
                QStringLiteral(" WHERE ") +
                CondicionCodigoTexto(QStringLiteral("CODIGO"), CuentaProveedorLista, kAnchoCuenta));
            if (db.gCnn.errors().count() > 0)
                mensaje(explainedError(db.gCnn.errors().first()), 64, QStringLiteral("Aviso"));
        }
    };

    // The source is opened and its statement's tables loaded before anything is written: a source
    // that cannot be read leaves no reception, no price-list header and no stamp behind. The one
    // the default list's preparation opened is read again only when a pre-process changed it.
    std::shared_ptr<sources::SourceDatabase> abierto;
    if (m_origenPrevio && m_cadenaOrigenPrevio == conexion)
        abierto = std::exchange(m_origenPrevio, nullptr);
    const bool yaAbierto = abierto != nullptr;
    if (!abierto)
        abierto = std::make_shared<sources::SourceDatabase>();
    sources::SourceDatabase& origen = *abierto;
    m_cargandoOrigen = true;
    m_cargaDetenida = false;
    // (The load shows at its first step.)
    m_proximosEventos = QDeadlineTimer(0);
    origen.setProgress(
        [this](std::int64_t hechos, std::int64_t total) { return atenderCarga(hechos, total); });
    QString sqlOrigen;
    long filasLista = 0;
    bool leidaHastaElFinal = false;
    if ((!yaAbierto && !origen.openConnectionString(conexion)) || !origen.rewrite(sentencia, &sqlOrigen)) {
        // A load the operator stopped wrote nothing of the list.
        if (m_cargaDetenida) {
            cancelacionPedida();
            cancelada = true;
        } else {
            resultado.falla = origen.lastError();
            avisarOrigenIlegible(ListaEnCurso, origen.lastError());
        }
    } else {
        resultado.iniciada = true;
        // The source's records that are no rows (data past its header's fields) and the records
        // a table promised and does not hold are the list's rejected rows; how the source was
        // read where it does not say goes into the report too, and rejects nothing; the list's
        // result says it beside its counters.
        for (const sources::SourceNote& nota : origen.notes()) {
            if (nota.kind == sources::SourceNote::Kind::Reading) {
                QString ruta;
                GenTmp(AccionTmp::Escribir, QStringLiteral("\t\t") + nota.text, QString(), ruta);
                m_avisos.nota(nota.text);
            } else if (nota.kind != sources::SourceNote::Kind::IgnoredSetting) {
                reportar(QString(), QString(), nota.text);
            }
        }
        QStringList columnas;
        // The rows are taken a few hundred at a time, so that their articles are looked up with
        // one statement (anticiparArticulos); each row is then run as it always was, in order.
        std::vector<std::vector<QVariant>> pendientes;
        // Each row's reading of its cells: decimal marks, why a column reads with a mark other
        // than its source's usual one, and the texts the file wrote for cells typed as numbers;
        // and its number in its file.
        struct LecturaFila {
            const std::vector<QChar>* marcas;
            const std::vector<QString>* notas;
            std::vector<QString> escritos;
            std::int64_t filaArchivo;
        };
        std::vector<LecturaFila> lecturasPendientes;
        std::vector<int> columnasCodigo; // the source columns of the codes
        for (CodigosEscritos& codigos : m_codigosEscritos)
            codigos.olvidar();
        m_marcasAvisadas.clear();
        bool detenida = false;
        const auto correrPendientes = [&]() {
            anticiparArticulos(columnas, pendientes);
            for (std::size_t k = 0; k < pendientes.size(); ++k) {
                const std::vector<QVariant>& celdas = pendientes[k];
                // The window's events are let in every 50 rows and whenever the rows have run a
                // moment since they last were; a press taken then, or meanwhile while a row let
                // events in, stops the list here, before its next row (before its first, while its
                // source was read: then nothing of it is written).
                if (filasLista % 50 == 0 || m_proximosEventos.hasExpired())
                    atenderVentana();
                if (cancelacionPedida()) {
                    cancelada = true;
                    detenida = true;
                    break;
                }
                // A source with no row numbers no reception and creates no price-list header.
                if (filasLista == 0) {
                    abrirRecepcion();
                    // The operator stopped waiting for an undo or a lock: nothing of the list is written.
                    if (m_esperaCancelada) {
                        cancelacionPedida();
                        cancelada = true;
                        detenida = true;
                        break;
                    }
                    if (NroTransmision > 0 && listaCompras())
                        cabecera(QStringLiteral("C"), true);
                    if (NroTransmision > 0 && listaVentas())
                        cabecera(QStringLiteral("V"), false);
                }
                ++filasLista;
                m_numeroFila = filasLista;
                m_numeroFilaArchivo = lecturasPendientes[k].filaArchivo;
                if (m_recepcion)
                    m_recepcion->refrescar();
                m_marcasFila = lecturasPendientes[k].marcas;
                m_notasFila = lecturasPendientes[k].notas;
                m_escritosFila = &lecturasPendientes[k].escritos;
                procesarFila(columnas, celdas);
                if (!m_falla.isEmpty()) {
                    detenida = true;
                    break;
                }
            }
            pendientes.clear();
            lecturasPendientes.clear();
            m_marcasFila = nullptr;
            m_notasFila = nullptr;
            m_escritosFila = nullptr;
            m_anticipo.olvidar();
            m_pedidoAnticipo.reset();
            return !detenida;
        };
        const bool ok = origen.forEachRow(
            sentencia,
            [&](const QStringList& cols) {
                columnas = cols;
                for (int i = 0; i < cols.size(); ++i) {
                    const QString nombre = cols.at(i).trimmed().toUpper();
                    if (nombre == QLatin1String("ART_CODIGO") || nombre == QLatin1String("ART_CODIGOPROV") ||
                        nombre == QLatin1String("ART_CODIGODEBARRA"))
                        columnasCodigo.push_back(i);
                }
            },
            [&](const std::vector<QVariant>& celdas) {
                m_cargandoOrigen = false;
                pendientes.push_back(celdas);
                // The codes the source typed as numbers, as the file wrote them.
                std::vector<QString> escritos;
                for (const int i : columnasCodigo) {
                    if (QString escrito = origen.rowWrittenText(i); !escrito.isNull()) {
                        escritos.resize(std::max<std::size_t>(escritos.size(), std::size_t(i) + 1));
                        escritos[std::size_t(i)] = std::move(escrito);
                    }
                }
                lecturasPendientes.push_back({&origen.rowDecimalMarks(), &origen.rowMarkNotes(),
                                              std::move(escritos), origen.rowInFile()});
                return pendientes.size() < kFilasAnticipadas || correrPendientes();
            });
        // The rows read before the end of the source, or before the error that ended it.
        if (!detenida)
            correrPendientes();
        recalcularCompuestosDeLista();
        cerrarTransaccionFila();
        if (m_cargaDetenida) {
            cancelacionPedida();
            cancelada = true;
        } else if (!ok && !origen.lastError().isEmpty()) {
            resultado.falla = origen.lastError();
            avisarOrigenIlegible(ListaEnCurso, origen.lastError());
        }
        leidaHastaElFinal = ok && !detenida && !cancelada;
    }
    // A wait the operator gave up is a cancel, not a fault of the database.
    if (resultado.falla.isEmpty() && !m_esperaCancelada)
        resultado.falla = m_falla;
    if (m_esperaCancelada) {
        cancelada = true;
        resultado.esperaCancelada = m_queEsperaba;
    }
    resultado.filas = filasLista;
    resultado.filasGrabadas = m_falla.isEmpty() ? Leidos - m_leidosAntesDeLista : m_filasGrabadas;
    resultado.completa = leidaHastaElFinal && resultado.falla.isEmpty();
    resultado.leida = !cancelada || c.Altas + c.Actualizados + c.SinCambios + c.Errores > 0;
    cerrarReporte();
    // A list that could not start shows no minutes or counters of a run.
    if (resultado.iniciada)
        mostrarProgreso(QString());

    if (c.Errores > 0) {
        // Nobody opens the report of an unattended run: its path goes to the log, when this run
        // wrote it (its folder may not have been created, or the file not written).
        if (mSilencioso || dialogs().unattended()) {
            const QFileInfo reporte(m_reporte);
            const bool escrito =
                GenTmpCompleto() && reporte.isFile() && reporte.lastModified() >= HoraInicio.addSecs(-2);
            mensaje(QStringLiteral("Filas rechazadas de '") + ListaEnCurso + QStringLiteral("': ") +
                        (escrito
                             ? m_reporte
                             : numeroCorto(c.Errores) + QStringLiteral("; no se pudo escribir su reporte.")),
                    64, QStringLiteral("Reporte de la lista"));
        }
        mostrarReporte(m_reporte);
    }
    // What the last commit owed the points of sale and could not take off its queue.
    if (!m_fallaEnvio.isEmpty())
        finPendiente(
            resultado,
            QStringLiteral("terminar el envio de los cambios a los puntos de venta (quedan en su cola)"),
            m_fallaEnvio);
    // The reception keeps the totals of the run, whatever list ended last.
    m_actualizadosRun += c.Actualizados;
    if (NroTransmision != 0) {
        db.gCnn.errors().clear();
        pricing::ActualizaTransmision(NroTransmision, m_actualizadosRun, static_cast<double>(Leidos));
        if (db.gCnn.errors().count() > 0)
            finPendiente(resultado,
                         QStringLiteral("grabar los totales de la recepcion ") +
                             QString::number(NroTransmision),
                         explainedError(db.gCnn.errors().first(), QString(), ErrorLayout::OneLine));
        if (!m_falla.isEmpty())
            pricing::MarcarRecepcionInterrumpida(NroTransmision);
    }
}

// A write after the list's rows failed (a full disk, a lost connection): the rows stay applied,
// the operator (or the day's log) is told what is missing, and the list's result keeps it, so
// that an unattended run ends as not synchronized whole and stores no hash of its source. What
// is missing is completed by the next start: the reception's totals by the completion of
// receptions left without them, the changes for the points of sale by the sending of the queue,
// the list's date and counters by the next run of the list.
void Sincronizacion::finPendiente(ResultadoLista& resultado, const QString& que, const QString& causa)
{
    resultado.pendiente += (resultado.pendiente.isEmpty() ? QString() : QStringLiteral("; ")) +
                           QStringLiteral("no se pudo ") + que + QStringLiteral(": ") + causa;
    const QString texto = QStringLiteral("No se pudo ") + que + QStringLiteral(" de la lista '") +
                          ListaEnCurso + QStringLiteral("': ") + causa;
    gDB().gCnn.errors().clear();
    mensaje(texto + (texto.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")) +
                QStringLiteral("\r\nLo que falta se completa en la proxima sincronizacion."),
            16, QStringLiteral("Error de base de datos"));
}

// One reception numbers the whole run; it records the source file and the name of the list that
// gave the run its first row.
void Sincronizacion::abrirRecepcion()
{
    if (NroTransmision != 0)
        return;
    // While an undo of a reception works, this reception waits for it: the undo and the run each do
    // what they would do alone, one after the other. Cancelar (or Esc) stops the wait and the run.
    const std::uint64_t esperasAbandonadas = ado::lockWaitsGivenUp();
    bool avisada = false;
    QElapsedTimer esperando;
    for (;;) {
        m_recepcion = std::make_shared<pricing::RecepcionEnCurso>(
            m_lista.txtFields[RegistroLista::Tabla], m_lista.txtFields[RegistroLista::Proveedor]);
        const QString anulacion = m_recepcion->anulacionEnCurso();
        if (anulacion.isEmpty())
            break;
        m_recepcion.reset();
        if (!avisada && mSilencioso)
            mensaje(QStringLiteral("Se espera a que termine ") + anulacion +
                        QStringLiteral(" para sincronizar '") + ListaEnCurso + QStringLiteral("'."),
                    64, QStringLiteral("Aviso"));
        avisada = true;
        if (!esperando.isValid())
            esperando.start();
        bool abortado = false;
        gCartel().CartelMostrar(
            abortado, ado::Value(ListaEnCurso),
            ado::Value(QStringLiteral("Se espera a que termine una anulacion para sincronizar '") +
                       ListaEnCurso + QStringLiteral("': ") + anulacion + QLatin1Char('.')),
            ado::Value(
                QStringLiteral("Esperando hace %1 s. Cancelar deja de esperar y la lista no se sincroniza.")
                    .arg(esperando.elapsed() / 1000)));
        if (abortado || mCancelar || gCartel().Cancelado()) {
            mCancelar = true;
            cancelarEspera(QStringLiteral("que termine una anulacion (") + anulacion + QLatin1Char(')'));
            return;
        }
        QElapsedTimer pausa;
        pausa.start();
        while (pausa.elapsed() < 200 && !gCartel().Cancelado()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(20);
        }
    }
    // The wait is over: the banner says no more of it.
    if (esperando.isValid()) {
        bool abortado = false;
        gCartel().CartelMostrar(abortado, std::nullopt, ado::Value(ado::Null{}), ado::Value(ado::Null{}));
    }
    NroTransmision = m_recepcion->numero();
    if (NroTransmision <= 0 && ado::lockWaitsGivenUp() != esperasAbandonadas) {
        // The operator gave up the wait for the database's lock while the reception was numbered.
        m_recepcion.reset();
        NroTransmision = 0;
        mCancelar = true;
        cancelarEspera(QStringLiteral("la base de datos, bloqueada por otra conexion"));
        return;
    }
    if (NroTransmision <= 0) {
        // Without its reception nothing of the run could be undone: it ends before any row is written.
        DB_Dll& db = gDB();
        const QString causa =
            explainedFirstError(db.gCnn.errors(), QString(), QString(), ErrorLayout::OneLine);
        m_recepcion.reset();
        NroTransmision = 0;
        throw std::runtime_error(
            (QStringLiteral("No se pudo registrar la recepcion de precios; no se sincroniza ninguna lista.") +
             (causa.isEmpty() ? QString() : QStringLiteral("\r\n") + causa))
                .toLocal8Bit()
                .toStdString());
    }
    pricing::CrearTablaSnapshot();
    pricing::CrearTablaCompuestosPendientes();
    // A database made by an earlier version gets the indexes the run's statements seek by, once.
    ensureEmbeddedIndexes(gDB().gCnn);
    // And the record of changes that tells a run what other programs' commits changed.
    const bool registroCompleto = ensureChangeRecord(gDB().gCnn);
    m_conRegistroCambios = registroCompleto && m_usarRegistroCambios;
    // The versions and notes of the rows this run writes are written set-wise by the run's
    // connection, where the database holds no trigger but the family's own; every other program
    // keeps the triggers.
    if (registroCompleto)
        startChangeRecordStandIn(gDB().gCnn);
    m_snapshotEnEspera = pricing::PrepararSnapshotEnEspera();
    m_conRegistro = pricing::RegistroDisponible();
    m_preciosSinDisparadores = pricing::SoloArreglosPropios(QStringLiteral("V_MA_PRECIOS"));
}

void Sincronizacion::preProcesar()
{
    DB_Dll& db = gDB();
    const QString script = mOmitirPreProceso
                               ? QString()
                               : db.DatosTabla(QStringLiteral("V_TA_TREVALO"), ListaEnCurso,
                                               QStringLiteral("PreProceso"), QStringLiteral("Proveedor"))
                                     .trimmed();
    if (script.isEmpty() || !ExisteArchivo(script))
        return;
    PreProcesoLista* servicio = preProcesoLista();
    if (!servicio) {
        if (!m_avisoSinPreProceso)
            mensaje(
                QStringLiteral("No esta disponible el pre-proceso de listas: '") + ListaEnCurso +
                    QStringLiteral("' y las siguientes se sincronizan con el archivo original sin procesar."),
                48, QStringLiteral("Aviso al Operador"));
        m_avisoSinPreProceso = true;
        return;
    }

    QString& cajaTabla = m_lista.txtFields[RegistroLista::IndiceCampo(QStringLiteral("Tabla"))];
    QString origen = cajaTabla.trimmed();
    const bool genera =
        TextoABooleano(db.DatosTabla(QStringLiteral("V_TA_TREVALO"), ListaEnCurso,
                                     QStringLiteral("PreProcesoGeneraArchivo"), QStringLiteral("Proveedor")),
                       true);
    if (origen.isEmpty() && genera) {
        origen = servicio->RutaAnclaLista(ListaEnCurso, true);
        cajaTabla = origen;
    }
    if (origen.isEmpty() || !(genera || ExisteArchivo(origen)))
        return;

    bool abortado = false;
    gCartel().CartelMostrar(
        abortado, ado::Value(ListaEnCurso),
        ado::Value(QStringLiteral("Ejecutando pre-proceso de ") + ListaEnCurso + QStringLiteral("...")));
    if (abortado)
        mCancelar = true;
    CursorEspera(true);
    QCoreApplication::processEvents();
    // The script may rewrite the source: what was read of it before is read again.
    m_origenPrevio.reset();
    int codigo = 0;
    // While the script runs the banner takes Cancelar, which stops it and the run: the list is read
    // no further than its source's load, which a cancel stops.
    const QString producido = servicio->EjecutarPreProceso(
        script, origen, codigo, genera, !mSilencioso, m_lista.txtFields[RegistroLista::Usuario],
        m_lista.txtFields[RegistroLista::Pasword], [this] {
            bool detener = false;
            gCartel().CartelMostrar(detener);
            mCancelar = mCancelar || detener || gCartel().Cancelado();
            return mCancelar;
        });
    CursorEspera(false);
    if (codigo == kPreProcesoCancelado)
        return;

    if (!producido.isEmpty()) {
        // Read from the produced file: in the connection box, and where the statement names the
        // source file as its table (text and dBase sources name their folder in the connection).
        // Nothing is stored in the list.
        m_lista.txtFields[RegistroLista::Odbc].replace(origen, producido, Qt::CaseInsensitive);
        const QFileInfo antes(origen);
        const QFileInfo despues(producido);
        QString& sentencia = m_lista.txtFields[RegistroLista::Sentencia];
        for (const QString& punto : {QStringLiteral("."), QStringLiteral("#")}) {
            sentencia.replace(
                QLatin1Char('[') + QString(antes.fileName()).replace(u'.', punto) + QLatin1Char(']'),
                QLatin1Char('[') + QString(despues.fileName()).replace(u'.', punto) + QLatin1Char(']'),
                Qt::CaseInsensitive);
        }
        return;
    }
    const QString sigue =
        QStringLiteral("\r\nSe continua la sincronizacion con el archivo original sin procesar.");
    if (codigo == kPreProcesoTiempoAgotado)
        mensaje(QStringLiteral("El pre-proceso de '") + ListaEnCurso +
                    QStringLiteral("' se excedio del tiempo maximo permitido (10 minutos) y se cancelo.") +
                    sigue,
                48, QStringLiteral("Aviso al Operador"));
    else
        mensaje(QStringLiteral("El pre-proceso de '") + ListaEnCurso + QStringLiteral("' fallo (codigo ") +
                    QString::number(codigo) + QStringLiteral(").") + sigue,
                48, QStringLiteral("Aviso al Operador"));
}

QString SentenciaListaDefault(const QStringList& columnas, bool conFilas, const QString& hoja,
                              const QString& lista)
{
    QString sentencia = QStringLiteral("SELECT * FROM [") + hoja + QLatin1Char(']');
    if (!conFilas)
        return sentencia;
    for (int i = 0; i < columnas.size() && i < 3; ++i) {
        const QString& nombre = columnas.at(i);
        if (i == 0)
            sentencia = QStringLiteral("SELECT [") + nombre + QStringLiteral("] as ART_CODIGOPROV, ");
        else if (i == 1)
            sentencia += QStringLiteral("  [") + nombre + QStringLiteral("] as ART_DESCRIPCION, ") +
                         SQLValue(ado::Value(lista), QStringLiteral("'")) +
                         QStringLiteral(" as ART_PRESENTACION, ");
        else
            sentencia += QStringLiteral("  [") + nombre + QStringLiteral("] as ART_PRECIOPROV from [") +
                         hoja + QLatin1Char(']');
    }
    return sentencia;
}

// On the embedded database every statement on its own is a commit of the write-ahead log, and
// those commits were most of a run's time. The rows of a short stretch (25 ms) share one
// transaction (longer stretches measured slower, not faster: a tenth of a second cost a fifth more
// time on a 100,000-row list, most of it the system's, writing the log): their statements still run one by
// one, a failing statement still undoes only itself and the row goes on as before; a row is never split
// between two commits. The transaction is committed at the end of the stretch, at the end of the list, and
// before anything is shown to the operator, so no other program waits on it for longer than that. A server
// database, or a caller's own transaction, leaves every statement as it was.
void Sincronizacion::abrirTransaccionFila()
{
    ado::Connection& cn = gDB().gCnn;
    if (m_lote.abierto || !cn.isOpen() || cn.dialect() != ado::Dialect::SqlServerOnSqlite ||
        cn.transactionLevel() > 0)
        return;
    const ado::ErrorList antes = cn.errors();
    if (!cn.beginTrans()) {
        // A locked database (or one that is gone) would fail the row's statements one by one, each
        // after its own wait: the list ends here, before the row.
        if (const ado::Error* falla = ado::databaseFault(cn.errors())) {
            fallaBase(explainedError(*falla, QString(), ErrorLayout::OneLine));
            return;
        }
        cn.errors().restore(antes); // the rows run statement by statement
        return;
    }
    m_lote.abierto = true;
    m_lote.desde.start();
    m_lote.filas = 0;
    m_lote.contadores = c;
    m_lote.avisos = m_avisos;
    m_lote.leidos = Leidos;
    revisarLecturasCompartidas();
    abrirVersionesTramo();
}

void Sincronizacion::terminarFilaEnLote()
{
    ado::Connection& cn = gDB().gCnn;
    // A fault of the database itself is no fault of the row's data: the list cannot go on.
    if (const ado::Error* falla = ado::databaseFault(cn.errors())) {
        fallaBase(explainedError(*falla, QString(), ErrorLayout::OneLine));
        return;
    }
    if (!m_lote.abierto)
        return;
    if (cn.backend() && cn.backend()->transactionActive() == std::optional<bool>(false)) {
        // The database undid the transaction itself (a time-out, a full disk, ...).
        fallaBase(explainedFirstError(cn.errors(), QString(),
                                      QStringLiteral("La base de datos deshizo la grabacion de la fila."),
                                      ErrorLayout::OneLine));
        return;
    }
    ++m_lote.filas;
    if (gFilasPorTramo > 0 ? m_lote.filas >= gFilasPorTramo : m_lote.desde.elapsed() >= kMsPorLote)
        cerrarTransaccionFila();
}

void Sincronizacion::cerrarTransaccionFila()
{
    if (!m_lote.abierto)
        return;
    ado::Connection& cn = gDB().gCnn;
    if (cn.transactionLevel() == 0) {
        // Someone rolled the transaction back while the rows ran.
        fallaBase(QStringLiteral("La base de datos deshizo la grabacion de la fila."));
        return;
    }
    const ado::ErrorList antes = cn.errors();
    if (!grabarSnapshotsPendientes(true) || !grabarEscritosPendientes() || !cerrarVersionesTramo())
        return;
    grabarHistorialPendiente();
    // The record's notes up to here are the stretch's own, or taken in as it began.
    const std::optional<qint64> cambios = m_cambiosLeidos ? finRegistroCambios() : std::nullopt;
    if (cn.commitTrans()) {
        cn.errors().restore(antes);
        m_cambiosLeidos = cambios;
        m_lote.abierto = false;
        m_lote.copiados.clear();
        m_lote.creados.clear();
        escritosConfirmados();
        // What the stretch gave the points of sale goes to them now that it is committed.
        pricing::EnviarReplicacionesPendientes(true, &m_fallaEnvio);
        return;
    }
    fallaBase(explainedFirstError(cn.errors(), QString(),
                                  QStringLiteral("No se pudo grabar la fila en la base de datos."),
                                  ErrorLayout::OneLine));
}

// The composites of the inputs the list changed, rolled up once its rows are all applied (and
// corrected), so that each ends with what its inputs end with, whatever the order of the rows, the
// stretches or the database. Inside a stretch of its own on the embedded database: what the roll-up
// shows the operator first commits it (ProteccionDialogos).
void Sincronizacion::recalcularCompuestosDeLista()
{
    if (m_insumosCambiados.isEmpty() || !m_falla.isEmpty())
        return;
    QStringList articulos;
    articulos.swap(m_insumosCambiados);
    m_claveInsumosCambiados.clear();
    abrirTransaccionFila();
    QString fallo;
    QStringList circulos;
    try {
        circulos = pricing::costosCompuestos().RecalcularCompuestosDeLista(articulos);
    } catch (const NumberedError& e) {
        fallo = explainedError(e.info(), QString(), ErrorLayout::OneLine);
    } catch (const std::exception& e) {
        fallo = QString::fromLocal8Bit(e.what());
    }
    ado::Connection& cn = gDB().gCnn;
    if (const ado::Error* falla = ado::databaseFault(cn.errors())) {
        fallaBase(explainedError(*falla, QString(), ErrorLayout::OneLine));
        return;
    }
    // What the roll-up wrote is recorded with it (in its stretch, or now statement by statement).
    if (!m_lote.abierto)
        grabarEscritosPendientes();
    // Written with the roll-up: nothing of it is owed any more.
    pricing::QuitarCompuestosPendientes(NroTransmision);
    if (const ado::Error* falla = ado::databaseFault(cn.errors())) {
        fallaBase(explainedError(*falla, QString(), ErrorLayout::OneLine));
        return;
    }
    for (const QString& circulo : circulos)
        reportar(
            QString(), QString(),
            QStringLiteral("Recetas circulares entre articulos compuestos (se calcularon una sola vez): ") +
                circulo);
    if (!fallo.isEmpty()) {
        cn.errors().clear();
        reportar(QString(), QString(),
                 QStringLiteral("Error en la actualizacion de los articulos compuestos: ") + fallo);
    }
}

// The database failed under the list (disk full, I/O error, lock time-out, the transaction undone):
// the rows since the last commit are undone and the list ends unfinished, with the cause in its
// report and in a message (a line of the day's log when unattended). The rows that did not reach
// the database are applied by the next run, which reads the source again.
void Sincronizacion::fallaBase(const QString& causa)
{
    if (!m_falla.isEmpty())
        return;
    ado::Connection& cn = gDB().gCnn;
    // The rows ended before the stretch the fault undoes (statement by statement, before the row in
    // course) stay written.
    m_filasGrabadas = (m_lote.abierto ? m_lote.leidos : Leidos) - m_leidosAntesDeLista;
    if (m_lote.abierto) {
        m_lote.abierto = false;
        m_lote.historial.clear();
        m_lote.snapshots = 0;
        if (cn.transactionLevel() > 0)
            cn.rollbackTrans();
        // The waiting snapshot rows went with the transaction; none may outlive it. (Undoing it
        // also brings back those its commit had written and taken out of the waiting table.)
        if (m_snapshotEnEspera)
            pricing::DescartarSnapshotsEnEspera();
        pricing::OlvidarVersionesRecepcion();
        // So did the copies and the articles the stretch made, and what it would have recorded: a
        // later list of the run copies or creates them again.
        for (const QString& clave : std::exchange(m_lote.copiados, {}))
            m_articulos.desmarcar(clave, kCopiado);
        for (const QString& clave : std::exchange(m_lote.creados, {}))
            m_articulos.desmarcar(clave, kCreado);
        m_porGrabar.clear();
        m_clavesPorGrabar.clear();
        c = m_lote.contadores;
        m_avisos.rechazosComoEn(m_lote.avisos);
    }
    m_falla = causa.trimmed().isEmpty() ? QStringLiteral("error de la base de datos") : causa.trimmed();
    const ado::Error* fallaVigilada = ado::databaseFault(cn.errors());
    if (fallaVigilada && ado::isCancelledWait(*fallaVigilada)) {
        // The operator gave up waiting for another program's lock: a cancel, not a rejected row.
        cancelarEspera(QStringLiteral("la base de datos, bloqueada por otra conexion"));
        return;
    }
    // The list stops: no row of it is to blame, so none is rejected or named for it. What stays
    // written is what its first rows did (the counters, taken back to the last commit), said with
    // the cause in its report, in the message and (unattended) in the day's log.
    const QString grabadas = TextoFilasGrabadas(m_filasGrabadas);
    QString ruta;
    GenTmp(AccionTmp::Escribir,
           QStringLiteral("\t\tLista interrumpida por un error de la base de datos: ") + conPunto(m_falla) +
               u' ' + grabadas,
           QString(), ruta);
    mensaje(QStringLiteral("La sincronizacion de '") + ListaEnCurso +
                QStringLiteral("' se interrumpio por un error de la base de datos: ") + conPunto(m_falla) +
                QStringLiteral("\r\n") + grabadas,
            16, QStringLiteral("Error de base de datos"));
}

void Sincronizacion::cancelarEspera(const QString& que)
{
    m_esperaCancelada = true;
    m_queEsperaba = que;
    QString ruta;
    GenTmp(AccionTmp::Escribir,
           QStringLiteral("\t\tLista cancelada mientras esperaba a ") + que +
               QStringLiteral(". Las filas no grabadas se aplicaran en la proxima sincronizacion."),
           QString(), ruta);
}

// The steps of one row, from its fields to its tail.
void Sincronizacion::pasosFila(Fila& f, const QStringList& columnas, const std::vector<QVariant>& celdas)
{
    leerCampos(f, columnas, celdas);
    if (prepararFila(f)) {
        bool seguir = buscarArticulo(f);
        if (seguir && !f.encontrado)
            seguir = articuloCodigoExponente(f);
        if (seguir) {
            if (f.encontrado)
                factorUnidad(f);
            if (!f.encontrado) {
                altaArticulo(f);
            } else if (!m_lista.ChkSoloAltas()) {
                if (actualizacionCompleta(f)) {
                    preciosVenta(f);
                } else if (!f.sinSnapshot) {
                    actualizarPrecio(f);
                }
                if (!f.sinSnapshot)
                    colaFila(f);
            }
        }
    }
}

QChar Sincronizacion::marcaColumna(int i) const
{
    if (m_marcasFila && i >= 0 && i < static_cast<int>(m_marcasFila->size()))
        return (*m_marcasFila)[static_cast<std::size_t>(i)];
    return Regional::decimalSeparator();
}

QString Sincronizacion::escritoColumna(int i) const
{
    if (m_escritosFila && i >= 0 && i < static_cast<int>(m_escritosFila->size()))
        return (*m_escritosFila)[static_cast<std::size_t>(i)];
    return QString();
}

void Sincronizacion::avisarMarcaColumna(int i)
{
    if (!m_notasFila || i < 0 || i >= static_cast<int>(m_notasFila->size()))
        return;
    const QString& nota = (*m_notasFila)[static_cast<std::size_t>(i)];
    if (nota.isEmpty() || m_marcasAvisadas.contains(nota))
        return;
    m_marcasAvisadas.insert(nota);
    // The list's report says it, without counting a rejected row; its result too (and through it
    // the window and the log of an unattended run).
    QString ruta;
    GenTmp(AccionTmp::Escribir, QStringLiteral("\t\t") + nota, QString(), ruta);
    m_avisos.nota(nota);
}

void Sincronizacion::procesarFila(const QStringList& columnas, const std::vector<QVariant>& celdas)
{
    Fila f;
    m_filaActual = &f;
    m_tocadosFila.clear();
    abrirTransaccionFila();
    if (!m_falla.isEmpty()) {
        m_filaActual = nullptr;
        return;
    }
    PoliticaLista = politicaLista();
    // A value the run cannot work with (an amount out of range, ...) rejects its row; what the
    // row wrote before it stays, as every statement of the run stands on its own.
    QString fallo;
    try {
        pasosFila(f, columnas, celdas);
    } catch (const NumberedError& e) {
        fallo = explainedError(e.info(), QString(), ErrorLayout::OneLine);
    } catch (const std::exception& e) {
        fallo = QString::fromLocal8Bit(e.what());
    }
    // Sale rows held back for a purchase row the row never reached: written as the row's price was.
    if (m_ventasAplazadas)
        ventasAplazadasSolas();
    if (!fallo.isEmpty()) {
        gDB().gCnn.errors().clear();
        reportar(f.IDARTICULO, f.descripcion.isEmpty() ? textoFila(f).mid(1) : f.descripcion,
                 QStringLiteral("Error en la fila: ") + fallo);
    }
    // Row end.
    ++Leidos;
    if (Leidos % 200 == 1)
        mostrarProgreso(textoFila(f));
    if (m_lista.mRetail && !f.IDARTICULO.trimmed().isEmpty())
        pricing::CorrigeCosto(f.IDARTICULO, m_lista.mClasePrecioListaProv, m_lista.mRespetarMKUP);
    anotarArticuloEscrito(f);
    // Statement by statement (or after a message committed the row's stretch part way), what the
    // row left is recorded at its end.
    if (!m_lote.abierto) {
        for (const QString& id : m_tocadosFila) {
            const QString clave = CodigoLeido(id).toUpper();
            if (!m_clavesPorGrabar.contains(clave)) {
                m_porGrabar.push_back(
                    {id, m_ajenos.contains(clave), false, (m_articulos.marcas(clave) & kGrabado) != 0});
                m_clavesPorGrabar.insert(clave);
            }
        }
        grabarEscritosPendientes();
    }
    m_tocadosFila.clear();
    terminarFilaEnLote();
    m_filaActual = nullptr;
    if (Leidos % 200 == 0)
        QCoreApplication::processEvents();
}

void Sincronizacion::atenderVentana()
{
    bool abortado = false;
    gCartel().CartelMostrar(abortado, ado::Value(ListaEnCurso),
                            ado::Value(QStringLiteral("Leidos: %1").arg(Leidos)));
    if (abortado)
        mCancelar = true;
    m_proximosEventos.setRemainingTime(kMsEntreEventos);
}

bool Sincronizacion::atenderCarga(std::int64_t hechos, std::int64_t total)
{
    // Once the rows come, the events come in between them (atenderVentana).
    if (!m_cargandoOrigen)
        return true;
    if (m_proximosEventos.hasExpired()) {
        const QString leido = total > 0 ? QStringLiteral("Leyendo el origen: %1%")
                                              .arg(std::min<std::int64_t>(100, hechos * 100 / total))
                              : hechos == 1 ? QStringLiteral("Leyendo el origen: 1 fila")
                              : hechos > 0  ? QStringLiteral("Leyendo el origen: %1 filas").arg(hechos)
                                            : QStringLiteral("Leyendo el origen...");
        bool abortado = false;
        gCartel().CartelMostrar(abortado, ado::Value(ListaEnCurso), ado::Value(leido));
        if (abortado)
            mCancelar = true;
        m_proximosEventos.setRemainingTime(kMsEntreEventos);
    }
    m_cargaDetenida = mCancelar || gCartel().Cancelado();
    return !m_cargaDetenida;
}

bool Sincronizacion::cancelacionPedida()
{
    // The banner's "Cancelar" pressed while a row let events in is seen here, not a poll later.
    if (gCartel().Cancelado())
        mCancelar = true;
    if (m_cancelarHabilitado && !mCancelar)
        return false;
    // Taken once: the run's button stays disabled, which keeps every later list from reading rows.
    mCancelar = false;
    m_cancelarHabilitado = false;
    return true;
}

ResultadoSincronizacion SincronizarListas(const PedidoSincronizacion& pedido)
{
    RegistroLista lista;
    lista.mSilencioso = pedido.silencioso;
    lista.InicializarFormulario();
    Sincronizacion run(lista);
    return run.CmdIniciar_Click(pedido);
}

QString TextoFilasGrabadas(long n)
{
    if (n <= 0)
        return QStringLiteral("No quedo grabada ninguna de sus filas: la proxima sincronizacion de la lista "
                              "la aplica entera.");
    return (n == 1 ? QStringLiteral("Lo que hizo con su primera fila quedo grabado")
                   : QStringLiteral("Lo que hizo con sus primeras %1 filas quedo grabado").arg(n)) +
           QStringLiteral("; la proxima sincronizacion de la lista aplica el resto.");
}

void FijarFilasPorTramo(int filas)
{
    gFilasPorTramo = filas > 0 ? filas : 0;
}

int SincronizarDemo(QTextStream& salida)
{
    PedidoSincronizacion pedido;
    pedido.listas = {QStringLiteral("Proveedor Demo")};
    pedido.silencioso = true;
    const ResultadoSincronizacion r = SincronizarListas(pedido);
    if (!r.iniciada || r.listas.empty()) {
        salida << "No se pudo sincronizar la lista de ejemplo.\n";
        return 1;
    }
    for (const ResultadoLista& l : r.listas) {
        salida << "Lista: " << l.lista << "\n"
               << "  Altas: " << l.contadores.Altas << "\n"
               << "  Actualizados: " << l.contadores.Actualizados << "\n"
               << "  SinCambios: " << l.contadores.SinCambios << "\n"
               << "  Errores: " << l.contadores.Errores << "\n"
               << "  Reporte: " << l.reporte << "\n";
    }
    salida << "Recepcion: " << r.NroTransmision << "  Leidos: " << r.Leidos << "\n";
    salida.flush();
    return r.completa ? 0 : 1;
}

} // namespace corvina::sync

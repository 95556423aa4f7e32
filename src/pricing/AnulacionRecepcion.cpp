#include "pricing/AnulacionRecepcion.h"

#include "common/FechaServidor.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/Regional.h"
#include "platform/schema/FamilySchema.h"
#include "pricing/AnulacionInterna.h"
#include "pricing/RecepcionesPrecios.h"
#include "pricing/SnapshotPrecios.h"

#include <QRegularExpression>
#include <cmath>

namespace corvina::pricing {

using namespace anulacion;

// --- The list of receptions ---------------------------------------------------------------

QStringList CargarControl()
{
    QStringList lineas;
    ado::Recordset rs;
    gDB().AbrirRecordset(
        QStringLiteral("SELECT TOP 100 * FROM MV_TRANSMISIONES WHERE tIPO = 'P'  ORDER BY TRANSMISION DESC"),
        rs);
    if (!rs.isOpen())
        return lineas;
    // The source's whole path where the reception kept it (a database before that column, or a
    // reception of an older program, has only its first 100 characters).
    const int completa = rs.fieldIndex(QStringLiteral("Ubicacion_Completa"));
    for (; !rs.eof(); rs.moveNext()) {
        const ado::Value fecha = rs.value(QStringLiteral("Fecha"));
        QString ruta = completa >= 0 ? TextoCampo(rs.value(completa)).trimmed() : QString();
        if (ruta.isEmpty())
            ruta = TextoCampo(rs.value(QStringLiteral("UBICACION_ARCHIVO")));
        lineas << TextoCampo(rs.value(QStringLiteral("Transmision"))).leftJustified(8, u' ', true) +
                      QLatin1Char(' ') +
                      (fecha.isNull() ? QString() : Regional::formatDateTime(fecha.toDateTime())) +
                      QLatin1Char(' ') + TextoCampo(rs.value(QStringLiteral("Observaciones"))).trimmed() +
                      QStringLiteral(" / ") + ruta + QStringLiteral(" / ") +
                      TextoCampo(rs.value(QStringLiteral("RESPONSABLE_RECEPCION")));
    }
    gDB().CierraRecordset(rs);
    return lineas;
}

int NumeroDeLinea(const QString& linea)
{
    return static_cast<int>(std::lround(Val(linea.left(8))));
}

QString SentenciaDetalle(int numero)
{
    return QStringLiteral("SELECT * FROM Vt_CambiosPreciosProv WHERE Transmision = ") + num(numero) +
           QStringLiteral(" ORDER BY FechaHora DESC");
}

// --- Statements ------------------------------------------------------------------------------

QString ColumnaPrecioProveedor(const QString& clasePrecioListaProv)
{
    const QString clase = clasePrecioListaProv.trimmed();
    if (clase.isEmpty() || clase == QLatin1String("0"))
        return QStringLiteral("COSTO");
    return QStringLiteral("PRECIO") + clase;
}

// --- The undo ------------------------------------------------------------------------------

QString ObservacionRecepcion(int n)
{
    ado::Value valor;
    QString error;
    leerValor(
        {QStringLiteral("SELECT OBSERVACIONES FROM MV_TRANSMISIONES WHERE TIPO = 'P' AND TRANSMISION = ?"),
         QString()},
        {ado::Value(n)}, valor, error);
    return TextoCampo(valor).trimmed();
}

bool MarcaDeAnulacion(const QString& observacion)
{
    // "ANULA " + the user + " " + the date and time as the regional settings write it (the date's
    // parts in any order, the time left out at midnight), or as the original program wrote it.
    static const QRegularExpression marca(
        QStringLiteral("^ANULA +(\\S.* +)?\\d{1,4}[/.-]\\d{1,2}[/.-]\\d{1,4}( +\\d{1,2}:\\d{2}(:\\d{2})?( "
                       "*[AaPp]\\.? *[Mm]\\.?)?)?$"));
    return marca.match(observacion.trimmed()).hasMatch();
}

bool RecepcionAnulada(int n)
{
    ado::Value registro;
    QString error;
    if (leerValor({QStringLiteral("SELECT 1 FROM V_AV_AzeciosAnuladas WHERE Transmision = ?"), QString()},
                  {ado::Value(n)}, registro, error) &&
        !registro.isNull())
        return true;
    conexion().errors().clear();
    return MarcaDeAnulacion(ObservacionRecepcion(n));
}

namespace {

constexpr int kAnchoObservacion = 250;

// The width of the remark column as the database declares it (250 when it cannot tell).
int anchoObservacion()
{
    ado::Connection& cn = conexion();
    const ado::ErrorList antes = cn.errors();
    int ancho = kAnchoObservacion;
    for (const ado::ColumnInfo& c : cn.schemaColumns(QStringLiteral("MV_TRANSMISIONES")))
        if (c.name.compare(QLatin1String("observaciones"), Qt::CaseInsensitive) == 0 && c.definedSize > 0)
            ancho = std::min<int>(ancho, static_cast<int>(c.definedSize));
    cn.errors().restore(antes);
    return ancho;
}

// The mark the undo writes on the reception: "ANULA <user> <server time>", fitted to the remark
// column's width.
QString marcaDeAnulacion()
{
    const int ancho = anchoObservacion();
    return (QStringLiteral("ANULA ") + gUsuarioSistema.trimmed() + QLatin1Char(' ') +
            Regional::formatDateTime(FechaServidor()))
        .left(ancho);
}

// An undo that completed marks the reception (one stopped part way does not): nothing of it is
// left to undo, and a later reception or program may have written its rows since. It is left as it
// is, its mark included.
ResultadoAnulacion yaAnulada(int n)
{
    ResultadoAnulacion r;
    r.ok = true;
    r.nada = true;
    r.yaAnulada = true;
    r.observacion = ObservacionRecepcion(n);
    return r;
}

// The undo's temporary tables go with it, whatever became of it.
void quitarTablas()
{
    quitarTablaTemporal(kTablaSiguientes);
    quitarTablaTemporal(kTablaRecreados);
    quitarNombrados();
}

// A failed statement or reading: the stretch it was in is undone; what earlier stretches committed
// stays, and undoing the reception again completes it.
ResultadoAnulacion fallar(Anulacion& a, const QString& motivo)
{
    a.tramos.deshacer();
    quitarTablas();
    if (a.conTurno)
        SoltarTurnoAnulacion(a.n);
    ResultadoAnulacion& r = a.r;
    r.ok = false;
    r.parcial = a.tramos.confirmado();
    r.error = motivo;
    if (r.parcial)
        r.error += QStringLiteral("\r\nUna parte de la anulacion ya quedo grabada y la sincronizacion no se "
                                  "marco como anulada: anulela de nuevo para completarla.");
    return r;
}

ResultadoAnulacion fallar(Anulacion& a)
{
    return fallar(a, a.error);
}

// The user stopped the undo between two steps: what it did is committed and said, the reception is
// not marked, and the next undo completes it.
ResultadoAnulacion detener(Anulacion& a)
{
    QString motivo;
    if (!a.tramos.confirmar(motivo))
        return fallar(a, motivo);
    quitarTablas();
    SoltarTurnoAnulacion(a.n);
    const ResultadoAnulacion& hecho = a.r;
    ResultadoAnulacion r;
    r.cancelada = true;
    r.parcial = true;
    r.error =
        QStringLiteral("Se detuvo la anulacion de la sincronizacion ") + num(a.n) +
        QStringLiteral(" a pedido del usuario. Hasta ahi se devolvieron ") + num(hecho.articulos) +
        QStringLiteral(" articulos a su precio anterior y ") + num(hecho.filas) +
        QStringLiteral(" filas de listas de precios, y se borraron ") + num(hecho.creados) +
        QStringLiteral(" articulos dados de alta. Lo anulado hasta aqui quedo grabado y la sincronizacion "
                       "no se marco como anulada: anulela de nuevo para completarla.");
    r.articulos = hecho.articulos;
    r.filas = hecho.filas;
    r.creados = hecho.creados;
    return r;
}

// Nothing to put back, nor to mark.
ResultadoAnulacion nadaQueAnular(Anulacion& a)
{
    a.tramos.deshacer();
    SoltarTurnoAnulacion(a.n);
    ResultadoAnulacion r;
    r.ok = true;
    r.nada = true;
    return r;
}

// What the reception left: copies, history rows of price changes (one counts only where the
// supplier price changed: the price-only update writes one for every row it reads, "sin cambios"
// too), created articles, and its record of versions. Versions are kept on the embedded database
// only, and where they had a gap after the reception they cannot vouch for its rows of the tables
// the gap covers.
bool leerQueDejo(Anulacion& a)
{
    const std::vector<ado::Value> recepcion{ado::Value(a.n)};
    const auto hay = [&](const QString& consulta, bool& fila) {
        std::vector<ado::Value> primera;
        if (!leerFila({consulta, QString()}, recepcion, primera, a.error))
            return false;
        fila = !primera.empty();
        return true;
    };
    if (!hay(QStringLiteral("SELECT TOP 1 1 FROM V_AV_AzeciosSnapshot WHERE Transmision = ?"), a.copias) ||
        !hay(QStringLiteral(R"(SELECT TOP 1 1 FROM V_AV_AzeciosProvHis WHERE Transmision = ? AND Tipo = 'M'
                               AND ISNULL(PrecioProv,0) <> ISNULL(PrecioProvAnt,0))"),
             a.cambios) ||
        !hay(QStringLiteral("SELECT TOP 1 1 FROM V_AV_AzeciosProvHis WHERE Transmision = ? AND Tipo = 'A'"),
             a.altas) ||
        !hay(QStringLiteral("SELECT TOP 1 1 FROM V_AV_AzeciosTramos WHERE Transmision = ?"), a.conVersiones))
        return false;
    a.conVersiones = a.conVersiones && enSqlite();
    a.conTramos = a.conVersiones;

    // A gap of the versions after it costs only the rows of the tables the gap covers.
    return TomarHuecosDeVersiones(a.error);
}

// What the undo takes before its steps: which road it takes (only a reception that changed prices
// and holds no copy of them predates the snapshot); then what every road reads, and the completions
// of earlier undos that any road reaches, decided once here, before any of them: the receptions
// undone, those made before the versions began, since when the versions are kept, how this reception
// kept them (or not), and the columns that may name a created article (an undo may complete an
// earlier undo's created articles even when this reception created none); the articles it created,
// and how many articles it goes through, for whoever watches it (those copied, or rebuilt, and those
// created).
bool prepararAnulacion(Anulacion& a)
{
    ResultadoAnulacion& r = a.r;
    if (!tomarDeshechas(a.error) || !fijarAntesDeLasVersiones(a.n, a.error))
        return false;
    r.desdeSnapshot = a.copias || !a.cambios || a.conVersiones;
    r.anteriorAlRegistro = !a.conVersiones;
    // An earlier reception was undone: its undo may have left rows and created articles for this one.
    bool completa = false;
    if (enSqlite()) {
        std::vector<ado::Value> fila;
        if (!leerFila(soloSqlite(QStringLiteral(R"(
                SELECT (SELECT Desde FROM %1 WHERE Clave = 1),
                       EXISTS (SELECT 1 FROM %2 WHERE Transmision = ?1), %3,
                       EXISTS (SELECT 1 FROM %4 Z WHERE Z.Transmision < ?1),
                       EXISTS (SELECT 1 FROM %4 Z WHERE Z.Transmision < ?1
                                 AND NOT EXISTS (SELECT 1 FROM %2 B WHERE B.Transmision = Z.Transmision)
                                 AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosTramos T
                                                 WHERE T.Transmision = Z.Transmision)))")
                                     .arg(QLatin1String(kVersionCounterTable), kAntesDeVersiones,
                                          momentoDeRecepcion(QStringLiteral("?1")), kTablaDeshechasSqlite)),
                      {ado::Value(a.n)}, fila, a.error))
            return false;
        if (fila.size() < 5) {
            a.error = QStringLiteral("La base de datos no devolvio la cuenta pedida.");
            return false;
        }
        r.registroDesde = TextoCampo(fila.at(0));
        const bool antes = fila.at(1).toInt64() != 0;
        r.momentoRecepcion = fila.at(2).isNull() ? QString() : fila.at(2).toString();
        completa = fila.at(3).toInt64() != 0;
        r.completaProgramaSinVersiones = fila.at(4).toInt64() != 0;
        r.programaSinVersiones = !a.conTramos && !antes && !r.registroDesde.isEmpty();
    }
    a.nombran.creadosDe = a.conVersiones ? a.n : 0;
    if ((a.altas || a.conVersiones || completa) && !columnasQueNombran(a.nombran.columnas, a.error))
        return false;
    const std::vector<ado::Value> recepcion{ado::Value(a.n)};
    long creados = 0;
    if (a.conVersiones) {
        if (!tomarCreadosConVersiones(a, creados))
            return false;
        a.altas = a.altas || creados > 0;
    } else if (a.altas &&
               !leerCuentas({QStringLiteral("SELECT COUNT(*) FROM V_AV_AzeciosProvHis WHERE Transmision = ? "
                                            "AND Tipo = 'A'"),
                             QString()},
                            recepcion, {&creados}, a.error)) {
        return false;
    }
    long copiados = 0;
    if (!leerCuentas({r.desdeSnapshot
                          ? QStringLiteral("SELECT COUNT(DISTINCT IdArticulo) FROM "
                                           "V_AV_AzeciosSnapshot WHERE Transmision = ?")
                          : QStringLiteral("SELECT COUNT(DISTINCT IdArticulo) FROM "
                                           "V_AV_AzeciosProvHis WHERE Transmision = ? AND Tipo = 'M'"),
                      QString()},
                     recepcion, {&copiados}, a.error))
        return false;
    a.total = creados + copiados;
    return true;
}

// The snapshot's copies, in steps of its articles (a code's rows all in one step), each step by
// the undo's road, in the undo's stretches.
bool devolverCopias(Anulacion& a)
{
    quitarTablasSinVersiones();
    bool completar = false;
    if (!a.conVersiones && !prepararPasosSinVersiones(a, completar))
        return false;
    ado::Value desde{QStringLiteral("")};
    for (;;) {
        ado::Value hasta;
        long articulosDelPaso = 0;
        if (!siguientePasoSnapshot(a.n, desde, hasta, articulosDelPaso, a.error))
            return false;
        if (hasta.isNull())
            break;
        const std::vector<ado::Value> paso{desde, hasta};
        const bool hecho =
            a.conVersiones ? devolverPasoConVersiones(a, paso) : devolverPasoSinVersiones(a, paso, completar);
        if (!hecho || !a.tramos.paso(a.error))
            return false;
        RefrescarTurnoAnulacion(a.n);
        desde = hasta;
        if (!a.seguir(articulosDelPaso))
            return false;
    }
    quitarTablasSinVersiones();
    return true;
}

// A reception whose rows hold what it found and that created nothing has nothing to undo; unless an
// earlier part of this undo, stopped before its mark, put them back: that undo ends now.
bool nadaHecho(const Anulacion& a)
{
    const ResultadoAnulacion& r = a.r;
    const long hechas = escrituras(r);
    // What an earlier part of the undo, stopped, named among the rows it gave back is said with the
    // mark.
    const long dejadas = r.articulosCambiados.cuenta + r.articulosDurante.cuenta + r.filasCambiadas.cuenta +
                         r.borradoresDejados.cuenta + r.borradoresNombrados.cuenta +
                         r.creadosCambiados.cuenta + r.creadosNombrados.cuenta + r.creadosDeOtra +
                         r.dejadosSinComprobar.cuenta + r.articulosReinsertados.cuenta +
                         r.filasReinsertadas.cuenta + r.filasSinActualizaBase.cuenta + r.sinComprobar.cuenta +
                         r.devueltosSinComprobar.cuenta + r.devueltosPorOtraAnulacion.cuenta +
                         r.anterioresSinComprobar.cuenta + r.anterioresConOtraEscritura.cuenta;
    return hechas == 0 && dejadas == 0 && !a.altas && !a.cambios && !r.parteAnterior;
}

// The mark, the undo's own record of it, and its turn given back, with its last stretch.
ResultadoAnulacion marcar(Anulacion& a, const QString& marca)
{
    if (!EjecutarSqlAnulacion(QStringLiteral("UPDATE MV_TRANSMISIONES SET OBSERVACIONES = ?%1 "
                                             "where tipo = 'P' and transmision = ?")
                                  .arg(SinMarcaDeAnulacion()),
                              a.error, {ado::Value(marca), ado::Value(a.n)}) ||
        !EjecutarSqlAnulacion(
            QStringLiteral(R"(INSERT INTO V_AV_AzeciosAnuladas (Transmision, Usuario)
                                                SELECT ?, ? WHERE NOT EXISTS
                                                (SELECT 1 FROM V_AV_AzeciosAnuladas WHERE Transmision = ?))"),
            a.error, {ado::Value(a.n), ado::Value(gUsuarioSistema.trimmed().left(50)), ado::Value(a.n)}))
        return fallar(a, QStringLiteral("No se pudo marcar la sincronizacion como anulada: ") + a.error);
    // Marked, it keeps no names: the message says them all now.
    a.tramos.antesDeConfirmar = [&a](QString& error) {
        return !a.nombresGuardados || borrarNombresGuardados(a.n, error);
    };
    if (!a.tramos.confirmar(a.error))
        return fallar(a);
    SoltarTurnoAnulacion(a.n);
    a.r.ok = true;
    return a.r;
}

} // namespace

ResultadoAnulacion AnularRecepcion(int n, const QString& columnaProveedor, const AvanceAnulacion& avance)
{
    const AnulacionEnEsteProceso enEsteProceso;
    // A program older than the database asks for undoes nothing.
    ResultadoAnulacion rechazo;
    if (!VersionProgramaAdmitida(rechazo.error)) {
        rechazo.rechazada = true;
        return rechazo;
    }
    if (RecepcionAnulada(n))
        return yaAnulada(n);
    CrearTablaSnapshot();
    const QString marca = marcaDeAnulacion();

    Anulacion a(n, columnaProveedor, avance);
    if (!a.tramos.abrir(a.error)) {
        a.r.error = a.error;
        return a.r;
    }
    // The undo and a run that writes a reception never overlap (nor two undos): each does what it
    // would do alone.
    if (!TomarTurnoAnulacion(n, a.error)) {
        a.tramos.deshacer();
        a.r.error = a.error;
        a.r.rechazada = true;
        return a.r;
    }
    a.conTurno = true;
    // Another undo of it may have ended while this one waited for its turn.
    if (RecepcionAnulada(n)) {
        a.tramos.deshacer();
        SoltarTurnoAnulacion(n);
        return yaAnulada(n);
    }
    // What earlier parts of this undo, stopped, named among the rows they gave back.
    if (!tomarNombresGuardados(n, a.r, a.nombresGuardados, a.error))
        return fallar(a);
    // An earlier part that wrote kept a row there (kTablaNombresAnulacion): what this part finds
    // left to do may be nothing, and the reception is still marked undone.
    a.r.parteAnterior = a.nombresGuardados;
    if (!leerQueDejo(a) || (a.r.devueltosSinComprobar.cuenta > 0 && !momentoDelHueco(n, a.r, a.error)))
        return fallar(a);
    if (!a.copias && !a.cambios && !a.altas)
        return nadaQueAnular(a);
    if (!prepararAnulacion(a))
        return fallar(a);
    if (avance && !avance(0, a.total))
        return detener(a);
    conexion().errors().clear();

    // The copies go back (or, older than the snapshot, the prices are rebuilt from the histories);
    // then the articles it created go, while they and their rows hold what it left and nothing
    // else names them.
    const bool hecho =
        (a.conVersiones || prepararSinVersiones(a)) &&
        (a.r.desdeSnapshot ? devolverCopias(a) : reconstruirDesdeHistorial(a)) &&
        (!a.altas || (a.conVersiones ? borrarCreadosConVersiones(a) : borrarCreadosSinVersiones(a)));
    if (!hecho)
        return a.detenida ? detener(a) : fallar(a);
    if (!a.conVersiones)
        quitarTablaTemporal(kTablaPosteriores);
    quitarNombrados();
    if (nadaHecho(a))
        return nadaQueAnular(a);
    return marcar(a, marca);
}

bool TieneDerechoAnular(const QString& programa)
{
    DB_Dll& db = gDB();
    ado::Connection& cn = db.gCnn;
    const ado::ErrorList antes = cn.errors();
    const ado::BatchResult r = cn.executeBatch(
        QStringLiteral("SELECT TA_TAREAS.USUARIO FROM TA_TAREAS INNER JOIN TA_MENU ON TA_TAREAS.TAREA = "
                       "TA_MENU.Clave WHERE TA_TAREAS.USUARIO = ? AND TA_MENU.Proceso LIKE ?"),
        {ado::Value(gUsuarioSistema.trimmed()), ado::Value(QLatin1Char('%') + programa + QLatin1Char('%'))});
    cn.errors().restore(antes);
    if (r.rows && !r.rows->rows.empty())
        return true;
    // The family's owner login (the database's own name) holds every right.
    return !db.gUsuario.trimmed().isEmpty() &&
           db.gUsuario.trimmed().compare(db.gDBName.trimmed(), Qt::CaseInsensitive) == 0;
}

QString MensajeSinDerechoAnular(const QString& programa)
{
    ado::Connection& cn = gDB().gCnn;
    const ado::ErrorList antes = cn.errors();
    const ado::BatchResult r = cn.executeBatch(
        QStringLiteral("SELECT Clave, Nombre FROM TA_MENU WHERE Proceso LIKE ? ORDER BY Clave"),
        {ado::Value(QLatin1Char('%') + programa + QLatin1Char('%'))});
    cn.errors().restore(antes);
    QStringList tareas;
    if (r.rows)
        for (const auto& fila : r.rows->rows) {
            const QString nombre = fila.size() > 1 ? fila[1].toString().trimmed() : QString();
            tareas << fila[0].toString().trimmed() +
                          (nombre.isEmpty() ? QString() : QStringLiteral(" \"") + nombre + QLatin1Char('"'));
        }
    const QString usuario = gUsuarioSistema.trimmed();
    QString texto = QStringLiteral("Su usuario (%1) no tiene permiso para anular sincronizaciones de precios")
                        .arg(usuario);
    if (tareas.isEmpty())
        return texto + QStringLiteral(": el menu (TA_MENU) no tiene ninguna tarea del programa %1. Un "
                                      "administrador debe crearla y asignarsela al usuario (TA_TAREAS).")
                           .arg(programa);
    return texto +
           (tareas.size() == 1 ? QStringLiteral(": le falta la tarea %1 del programa %2.")
                               : QStringLiteral(": le falta una de las tareas %1 del programa %2."))
               .arg(tareas.join(QStringLiteral(", ")), programa) +
           QStringLiteral(" Un administrador debe asignarsela (TA_TAREAS).");
}

} // namespace corvina::pricing

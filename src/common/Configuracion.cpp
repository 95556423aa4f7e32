/*
 * Reads and writes named settings, one database row each, on the main or the statistics database.
 * Cfg and CfgBX read through leerFila, which lets the operator retry or ignore a failed open;
 * GrabaDfg and GrabaCfgBX write through escribirFila, which answers with a bool. Cfg asks the
 * in-memory cache first and stores what it reads, while GrabaDfg drops the entry after a write, so
 * that the next read goes back to the table. The table name, the cache and its preload flag are
 * shared state, and the name has to be filled in before a statement or a cache key is built from
 * it.
 */
#include "common/Configuracion.h"

#include "common/AvisoError.h"
#include "common/ErroresConexion.h"

#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"

#include <QHash>
#include <QPair>
#include <optional>

namespace corvina {

QString gTablaConfiguracion;

namespace {

const QString kDatos = QStringLiteral("DATOS");
const QString kTablaEstadisticas = QStringLiteral("TA_CONFIGURACION");
constexpr int kLimiteBytesCache = 8000;

bool esDatos(const QString& grupo)
{
    return grupo.compare(kDatos, Qt::CaseInsensitive) == 0;
}

// Keys and groups pass through here before they are joined into a statement, so that a quote
// inside one stays part of the text.
QString literal(const QString& texto)
{
    return SQLValue(ado::Value(texto), QStringLiteral("'"));
}

// Called before each use of gTablaConfiguracion below; a blank name would leave the FROM clause
// without a table. A name already set is kept as it is.
void completarTablaConfiguracion()
{
    if (gTablaConfiguracion.trimmed().isEmpty())
        gTablaConfiguracion = QStringLiteral("TA_CONFIGURACION");
}

// The statement of a read: the trimmed key and, unless the group is DATOS, the group untrimmed.
QString sentenciaLectura(const QString& tabla, const QString& clave, const QString* grupo)
{
    QString sql = QStringLiteral("SELECT VALOR, valoraux FROM ") + tabla +
                  QStringLiteral(" with(nolock)  WHERE CLAVE = ") + literal(clave.trimmed());
    if (grupo && !esDatos(*grupo))
        sql += QStringLiteral(" AND GRUPO =") + literal(*grupo);
    const QString claveRecortada = clave.trimmed();
    // For these two keys the whole statement is upper-cased, table name and literals included.
    if (claveRecortada.compare(QLatin1String("[FECHA HASTA]"), Qt::CaseInsensitive) == 0 ||
        claveRecortada.compare(QLatin1String("[FECHA DESDE]"), Qt::CaseInsensitive) == 0)
        sql = sql.toUpper();
    return sql;
}

// What went wrong with an open that left the recordset closed: the last entry the connection
// recorded, else ADO's "object closed".
ErrorInfo errorDeApertura(const ado::ErrorList& errores, ado::ErrorMark desde)
{
    // Only entries newer than the mark count, so an older error left on the connection is not
    // reported as the cause of this open. An entry numbered 0 is reported as 3704 but keeps its
    // own text and source.
    if (errores.addedSince(desde)) {
        const ado::Error& e = errores.item(errores.count() - 1);
        return ErrorInfo{e.number != 0 ? e.number : 3704, explainedError(e), e.source};
    }
    return ErrorInfo{3704, QStringLiteral("La operación no está permitida si el objeto está cerrado."),
                     QStringLiteral("Corvina")};
}

// Reads one settings row on `db`. A failed open goes to the operator dialog under `rutina`:
// Retry opens again, Ignore goes on without a row value, any other answer gives "".
QString leerFila(DB_Dll& db, const QString& sentencia, const QString& clave, QString* valorAux,
                 const QString& rutina)
{
    ado::Recordset rs;
    bool leer = true;
    for (;;) {
        ado::ErrorList& errores = db.gCnn.errors();
        DescartarErroresNuevos descartar(errores);
        // Taken anew on every pass, before the open, so that after a Retry errorDeApertura looks
        // at the latest attempt alone.
        const ado::ErrorMark antes = errores.mark();
        db.AbrirRecordset(sentencia, rs, nullptr, 0, 1, -1, true);
        if (rs.isOpen())
            break;
        const int respuesta = AvisoError(errorDeApertura(errores, antes), 18, rutina);
        if (respuesta == AnswerRetry)
            continue;
        if (respuesta == AnswerIgnore) {
            // valor stays empty and *valorAux keeps what it held. The THEME default below still
            // applies on this path, whereas the return for other answers skips it.
            leer = false;
            break;
        }
        db.CierraRecordset(rs);
        return QString();
    }

    QString valor;
    if (leer) {
        if (rs.eof()) {
            // One blank tells a missing row from a row whose VALOR is empty. Callers that treat
            // both alike trim the result before testing it.
            valor = QStringLiteral(" ");
            if (valorAux)
                valorAux->clear();
        } else {
            valor = TextoCampo(rs, QStringLiteral("Valor"));
            if (valorAux)
                *valorAux = TextoCampo(rs, QStringLiteral("ValorAux"));
        }
    }
    db.CierraRecordset(rs);
    if (clave.compare(QLatin1String("THEME"), Qt::CaseInsensitive) == 0 && valor.trimmed().isEmpty())
        valor = QStringLiteral("1");
    return valor;
}

// Writes one settings row on `db` through an updatable recordset; every failing step is skipped.
bool escribirFila(DB_Dll& db, const QString& sentencia, const QString& clave, const ado::Value& valor,
                  const QString& valorAux, bool recortarAux, bool politicaNegocio, const QString& grupo,
                  bool recortar, bool borrar)
{
    SilenciarDialogos silencio(db);
    DescartarErroresNuevos descartar(db.gCnn.errors());
    ado::Recordset rs;
    db.AbrirRecordset(sentencia, rs, &db.gCnn, 2, 3, -1, true);
    if (!rs.isOpen())
        return false;

    // Starts true so that deleting a key that has no row counts as success. Afterwards addNew,
    // deleteCurrent or update decides the result.
    bool escrito = true;
    if (borrar) {
        if (!rs.eof()) {
            rs.moveFirst();
            escrito = rs.deleteCurrent();
        }
    } else {
        // A missing row is added and an existing one is edited in place. If addNew fails, the
        // assignments and the update are skipped, since there is no row to receive them.
        if (rs.eof())
            escrito = rs.addNew();
        else
            rs.moveFirst();
        if (escrito) {
            const auto asignar = [&rs](const QString& campo, const ado::Value& v) {
                AsignarCampo(rs, campo, v);
            };
            QString texto = TextoCampo(valor);
            if (recortar)
                texto = texto.trimmed();
            // The group is written even to a row found without a group condition: saving under
            // "DATOS" a key whose row has GRUPO "VENTAS" moves that row to "DATOS".
            asignar(QStringLiteral("GRUPO"), TextoCampo(ado::Value(grupo)));
            asignar(QStringLiteral("CLAVE"), clave.trimmed().toUpper());
            asignar(QStringLiteral("VALOR"), texto);
            asignar(QStringLiteral("PoliticaNegocio"), politicaNegocio);
            // An empty text leaves the stored VALORAUX alone. A text of blanks passes this test
            // and, with recortarAux, assigns an empty text.
            if (!valorAux.isEmpty())
                asignar(QStringLiteral("VALORAUX"), recortarAux ? valorAux.trimmed() : valorAux);
            escrito = rs.update();
        }
    }
    db.CierraRecordset(rs);
    return escrito;
}

// ---- Cache state ----

std::optional<QHash<QString, QPair<QString, QString>>>& cache()
{
    // An optional without a value means "not created yet", which differs from an empty table.
    // CfgCacheCrear has to run before cache() is dereferenced.
    static std::optional<QHash<QString, QPair<QString, QString>>> c;
    return c;
}
// True once a preload has walked the table; clearing the whole cache sets it back, so the next
// preload reads again.
bool gCfgCachePrecargada = false;
bool gCacheForzadoParaPruebas = false;

} // namespace

DB_Dll& gDBEstadisticas()
{
    static DB_Dll instancia;
    return instancia;
}

QString Cfg(const QString& clave, QString* valorAux, const QString& grupo)
{
    DB_Dll& db = gDB();
    // Tested before the cache, so even a cached key reads as "" while the connection is closed.
    if (!db.gOpenFlag)
        return QString();
    completarTablaConfiguracion();

    const bool conCache = CfgCacheHabilitado();
    if (conCache) {
        QString valor, aux;
        if (CfgCacheLeer(clave, valor, aux, grupo)) {
            if (valorAux)
                *valorAux = aux;
            return valor;
        }
    }

    // Starts with the caller's text, so that a failed read, which does not touch it, hands the
    // same text back. A local is used even when valorAux is null, because the cache entry needs
    // the VALORAUX too.
    QString aux;
    if (valorAux)
        aux = *valorAux;
    const QString valor = leerFila(db, sentenciaLectura(gTablaConfiguracion, clave, &grupo), clave, &aux,
                                   QStringLiteral("Cfg"));
    if (valorAux)
        *valorAux = aux;
    // A key without a row is kept as well, as " ", and later reads of it skip the database until
    // the entry is dropped.
    if (conCache)
        CfgCacheGuardar(clave, valor, aux, grupo);
    return valor;
}

QString CfgBX(const QString& clave, QString* valorAux)
{
    // The null group leaves out the group condition, and valorAux goes through as given, null
    // included. The open flag is not tested here as in Cfg, so a failed open ends in leerFila's
    // dialog.
    return leerFila(gDBEstadisticas(), sentenciaLectura(kTablaEstadisticas, clave, nullptr), clave, valorAux,
                    QStringLiteral("CfgBX"));
}

bool GrabaDfg(const QString& clave, const ado::Value& valor, const QString& valorAux, bool politicaNegocio,
              const QString& grupo, bool recortar, bool borrar)
{
    // The row is found by the trimmed key, the form in which writers store it: an untrimmed
    // lookup would miss it and add a further row at every write. An empty table name would
    // lose the write, so it takes the default as the reads do.
    completarTablaConfiguracion();
    QString sentencia = QStringLiteral("SELECT * FROM ") + gTablaConfiguracion +
                        QStringLiteral(" with(nolock)  WHERE CLAVE = ") + literal(clave.trimmed());
    if (!esDatos(grupo))
        sentencia += QStringLiteral(" AND GRUPO = ") + literal(grupo);
    // recortar is passed twice: it governs the trimming of VALORAUX as well as of VALOR.
    const bool escrito = escribirFila(gDB(), sentencia, clave, valor, valorAux, recortar, politicaNegocio,
                                      grupo, recortar, borrar);
    // Done whether or not the write succeeded, so the next Cfg takes the table's word. A blank key
    // empties the whole cache.
    CfgCacheQuitar(clave, grupo);
    return escrito;
}

bool GrabaCfgBX(const QString& clave, const ado::Value& valor, const QString& valorAux, bool politicaNegocio,
                const QString& grupo, bool recortar)
{
    const QString sentencia = QStringLiteral("SELECT * FROM ") + kTablaEstadisticas +
                              QStringLiteral(" with(nolock)  WHERE CLAVE = ") + literal(clave.trimmed());
    return escribirFila(gDBEstadisticas(), sentencia, clave, valor, valorAux, true, politicaNegocio, grupo,
                        recortar, false);
}

// ---- Settings cache ----

bool CfgCacheHabilitado()
{
    if (gCacheForzadoParaPruebas)
        return true;
    // The family programs that use the cache (its sales and invoicing programs) are not built
    // on this platform: no executable name turns it on here.
    static const QStringList kProgramasConCache;
    return EnLista(AppInfo::exeName().toUpper(), kProgramasConCache);
}

void CfgCacheHabilitarParaPruebas(bool habilitado)
{
    gCacheForzadoParaPruebas = habilitado;
    // Switching either way discards the entries and the preload flag, so one test does not see
    // another's values.
    cache().reset();
    gCfgCachePrecargada = false;
}

void CfgCacheCrear()
{
    if (!cache())
        cache().emplace();
}

// The table name is part of the key, so values of one table are not served after
// gTablaConfiguracion changes. With "ta_configuracion", clave " theme " and grupo "datos" the
// result is "TA_CONFIGURACION|DATOS|THEME".
QString CfgCacheClave(const QString& clave, const QString& grupo)
{
    completarTablaConfiguracion();
    return gTablaConfiguracion.trimmed().toUpper() + QLatin1Char('|') + grupo.trimmed().toUpper() +
           QLatin1Char('|') + clave.trimmed().toUpper();
}

void CfgCachePrecargarConfiguracion(bool forzar)
{
    DB_Dll& db = gDB();
    if (!CfgCacheHabilitado() || !db.gOpenFlag)
        return;
    completarTablaConfiguracion();
    CfgCacheCrear();
    if (gCfgCachePrecargada && !forzar)
        return;
    cache()->clear();

    const QString limite = QString::number(kLimiteBytesCache);
    // A text over the limit comes back as NULL, which spares its transfer, and Excedido tells that
    // NULL from a stored one. Exactly 8000 bytes is kept, 8001 is not. DATALENGTH of a NULL is
    // NULL, so the comparison fails and the row counts as within the limit unless its other column
    // is too long.
    const QString sentencia =
        QStringLiteral("SELECT CLAVE, GRUPO, CASE WHEN DATALENGTH(VALOR) > ") + limite +
        QStringLiteral(" THEN NULL ELSE VALOR END AS VALOR, CASE WHEN DATALENGTH(VALORAUX) > ") + limite +
        QStringLiteral(" THEN NULL ELSE VALORAUX END AS VALORAUX, CASE WHEN DATALENGTH(VALOR) > ") + limite +
        QStringLiteral(" OR DATALENGTH(VALORAUX) > ") + limite +
        QStringLiteral(" THEN 1 ELSE 0 END AS Excedido, DATALENGTH(VALOR) AS BytesValor, "
                       "DATALENGTH(VALORAUX) AS BytesValorAux FROM ") +
        gTablaConfiguracion + QStringLiteral(" with(nolock)");

    // Nothing of the preload reaches the operator: a failure leaves the rows stored so far.
    SilenciarDialogos silencio(db);
    DescartarErroresNuevos descartar(db.gCnn.errors());
    ado::Recordset rs;
    db.AbrirRecordset(sentencia, rs, nullptr, 0, 1, -1, true);
    // The cache is already empty here and the flag is not set by this call, so reads fall back to
    // the table.
    if (!rs.isOpen())
        return;
    for (; !rs.eof(); rs.moveNext()) {
        QString grupo = TextoCampo(rs, QStringLiteral("Grupo")).trimmed();
        // A row without a group is filed under "DATOS", the default group of Cfg, where a default
        // read looks for it.
        if (grupo.isEmpty())
            grupo = kDatos;
        if (Val(TextoCampo(rs, QStringLiteral("Excedido"))) == 1)
            continue; // too long to keep: read from the table at its first Cfg
        CfgCacheGuardar(TextoCampo(rs, QStringLiteral("Clave")), TextoCampo(rs, QStringLiteral("Valor")),
                        TextoCampo(rs, QStringLiteral("ValorAux")), grupo);
    }
    db.CierraRecordset(rs);
    gCfgCachePrecargada = true;
}

bool CfgCacheLeer(const QString& clave, QString& valor, QString& valorAux, const QString& grupo)
{
    // Creates the cache if needed, since the lookup dereferences it. On a miss neither output is
    // touched.
    CfgCacheCrear();
    const auto it = cache()->constFind(CfgCacheClave(clave, grupo));
    if (it == cache()->constEnd())
        return false;
    valor = it->first;
    valorAux = it->second;
    return true;
}

void CfgCacheGuardar(const QString& clave, const QString& valor, const QString& valorAux,
                     const QString& grupo)
{
    CfgCacheCrear();
    // An entry with the same normalized key is replaced, so when the preload meets duplicates the
    // last row read stays.
    cache()->insert(CfgCacheClave(clave, grupo), qMakePair(valor, valorAux));
}

void CfgCacheQuitar(const QString& clave, const QString& grupo)
{
    if (!cache())
        return;
    // Clearing everything also resets the flag; otherwise a preload without forzar would take the
    // emptied cache for a full one.
    if (clave.trimmed().isEmpty()) {
        cache()->clear();
        gCfgCachePrecargada = false;
        return;
    }
    cache()->remove(CfgCacheClave(clave, grupo));
}

} // namespace corvina

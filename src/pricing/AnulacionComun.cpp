#include "pricing/AnulacionInterna.h"

#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/schema/FamilySchema.h"
#include "pricing/RecepcionesPrecios.h"
#include "pricing/Replicacion.h"
#include "pricing/SnapshotPrecios.h"

#include <QCoreApplication>

namespace corvina::pricing {
namespace anulacion {

namespace {

constexpr int kFilasPorPaso = 256;
constexpr int kMsPorTramo = 25;
int gFilasPorPasoFijadas = 0;

// The counter's next number: what a stretch of the undo takes as its own version, and what it
// leaves the counter at when it closes it, so that nobody else's write takes that number.
const QString kSubirContador = QStringLiteral("UPDATE %1 SET Ultima = Ultima + 1 WHERE Clave = 1")
                                   .arg(QLatin1String(kVersionCounterTable));

// The first real error of the list: SQL state class 01 is a server's information, not a failure.
const ado::Error* primerError(const ado::ErrorList& errores)
{
    for (const ado::Error& e : errores)
        if (!e.sqlState.startsWith(QLatin1String("01")))
            return &e;
    return nullptr;
}

// The undos' record of their own versions, on the embedded database (made once).
void crearVersionesAnulacion()
{
    if (!enSqlite())
        return;
    ado::Connection& cn = conexion();
    const ado::ErrorList antes = cn.errors();
    cn.executeNative(
        QStringLiteral("CREATE TABLE IF NOT EXISTS ") + kTablaVersionesAnulacion +
        QStringLiteral(" (Version INTEGER NOT NULL PRIMARY KEY, Transmision int NOT NULL, FechaHora "
                       "datetime NOT NULL DEFAULT (datetime('now','localtime')))"));
    cn.executeNative(
        QStringLiteral("CREATE INDEX IF NOT EXISTS IX_V_AV_AzeciosVersionesAnulacion_Transmision ON ") +
        kTablaVersionesAnulacion + QStringLiteral(" (Transmision, Version)"));
    cn.errors().restore(antes);
}

// The kinds of rows given back and named that an undo keeps (see kTablaNombresAnulacion).
std::vector<std::pair<int, Dejados ResultadoAnulacion::*>> nombresGuardados()
{
    return {{1, &ResultadoAnulacion::filasSinActualizaBase},
            {2, &ResultadoAnulacion::sinComprobar},
            {3, &ResultadoAnulacion::devueltosSinComprobar},
            {4, &ResultadoAnulacion::devueltosPorOtraAnulacion},
            {5, &ResultadoAnulacion::anterioresConOtraEscritura},
            {6, &ResultadoAnulacion::variantesCopiadas}};
}

const QChar kSeparadorNombres(0x1f);

} // namespace

bool tomarNombresGuardados(int n, ResultadoAnulacion& r, bool& hay, QString& error)
{
    ado::BatchResult guardados;
    if (!correr({QStringLiteral("SELECT Clase, Cuenta, Nombres, Claves FROM ") + kTablaNombresAnulacion +
                     QStringLiteral(" WHERE Transmision = ?"),
                 QString()},
                {ado::Value(n)}, guardados, error))
        return false;
    if (!guardados.rows)
        return true;
    const auto partes = [](const ado::Value& v) {
        return v.isNull() || v.toString().isEmpty() ? QStringList() : v.toString().split(kSeparadorNombres);
    };
    hay = hay || !guardados.rows->rows.empty();
    for (const auto& fila : guardados.rows->rows)
        for (const auto& [clase, lista] : nombresGuardados())
            if (fila.at(0).toInt64() == clase) {
                Dejados& d = r.*lista;
                d.cuenta += static_cast<long>(fila.at(1).toInt64());
                const QStringList nombres = partes(fila.at(2));
                const QStringList claves = partes(fila.at(3));
                for (qsizetype i = 0; i < nombres.size() && d.codigos.size() < Dejados::kNombrados; ++i) {
                    d.codigos << nombres.at(i);
                    d.claves << (i < claves.size() ? claves.at(i) : nombres.at(i));
                }
            }
    return true;
}

bool guardarNombres(int n, const ResultadoAnulacion& r, bool escribio, QString& error)
{
    if (!borrarNombresGuardados(n, error))
        return false;
    for (const auto& [clase, lista] : nombresGuardados()) {
        const Dejados& d = r.*lista;
        if (d.cuenta <= 0)
            continue;
        if (!EjecutarSqlAnulacion({QStringLiteral("INSERT INTO ") + kTablaNombresAnulacion +
                                       QStringLiteral(" (Transmision, Clase, Cuenta, Nombres, Claves) VALUES "
                                                      "(?, ?, ?, ?, ?)"),
                                   QString()},
                                  error,
                                  {ado::Value(n), ado::Value(clase),
                                   ado::Value(static_cast<std::int64_t>(d.cuenta)),
                                   ado::Value(d.codigos.join(kSeparadorNombres)),
                                   ado::Value(d.claves.join(kSeparadorNombres))}))
            return false;
    }
    return !escribio || EjecutarSqlAnulacion({QStringLiteral("INSERT INTO ") + kTablaNombresAnulacion +
                                                  QStringLiteral(" (Transmision, Clase, Cuenta, Nombres, "
                                                                 "Claves) VALUES (?, 0, 1, '', '')"),
                                              QString()},
                                             error, {ado::Value(n)});
}

bool hayNombresQueGuardar(const ResultadoAnulacion& r)
{
    for (const auto& [clase, lista] : nombresGuardados())
        if ((r.*lista).cuenta > 0)
            return true;
    return escrituras(r) > 0;
}

long escrituras(const ResultadoAnulacion& r)
{
    return r.articulos + r.filas + r.borradores + r.borradoresQuitados + r.creados + r.fechas +
           r.filasDeLaRecepcion + r.borradoresCambiados + r.completadas;
}

bool borrarNombresGuardados(int n, QString& error)
{
    return EjecutarSqlAnulacion(
        {QStringLiteral("DELETE FROM ") + kTablaNombresAnulacion + QStringLiteral(" WHERE Transmision = ?"),
         QString()},
        error, {ado::Value(n)});
}

ado::Connection& conexion()
{
    return gDB().gCnn;
}

bool enSqlite()
{
    return conexion().isOpen() && conexion().dialect() == ado::Dialect::SqlServerOnSqlite;
}

QString num(long n)
{
    return QString::number(n);
}

QString momentoSqlServer(const QDateTime& t)
{
    return QLatin1Char('\'') + t.toString(QStringLiteral("yyyyMMdd HH:mm:ss")) + QLatin1Char('\'');
}

QString momentoSqlite(const QDateTime& t)
{
    return QLatin1Char('\'') + ado::canonicalDateTimeText(t) + QLatin1Char('\'');
}

ado::BatchResult ejecutar(const SentenciaDialecto& s, const std::vector<ado::Value>& valores)
{
    ado::Connection& cn = conexion();
    if (enSqlite())
        return s.sqlite.isEmpty() ? cn.executeBatch(s.sqlServer, valores)
                                  : cn.executeNative(s.sqlite, valores);
    return cn.executeBatch(QStringLiteral("SET NOCOUNT ON; ") + s.sqlServer, valores);
}

// The window keeps repainting between groups; no user input is taken while the undo runs.
void entreGrupos()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool esColumna(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Runs one statement: only entries of SQL state class 01 are informational.
bool correr(const SentenciaDialecto& s, const std::vector<ado::Value>& valores, ado::BatchResult& r,
            QString& error)
{
    ado::Connection& cn = conexion();
    cn.errors().clear();
    r = ejecutar(s, valores);
    if (const ado::Error* e = primerError(cn.errors())) {
        // What the user reads is Spanish, the database's own text its detail ("La base de datos no
        // tiene más espacio." for a full disk, as a failing commit says it).
        error = explainedError(*e);
        return false;
    }
    if (r.failedStatements > 0) {
        error = QStringLiteral("La base de datos no acepto la sentencia.");
        return false;
    }
    cn.errors().clear();
    return true;
}

// A statement of the embedded database alone (the versions are kept there only).
SentenciaDialecto soloSqlite(const QString& sql)
{
    return {QString(), sql};
}

// The snapshot rows of one step of the undo: reception n's rows whose article code lies in (?, ?],
// sought through the table's index (Transmision, IdArticulo) on both databases.
QString pasoSnapshot(int n, const QString& alias)
{
    return alias + QStringLiteral(".Transmision = ") + num(n) + QStringLiteral(" AND ") + alias +
           QStringLiteral(".IdArticulo > ? AND ") + alias + QStringLiteral(".IdArticulo <= ?");
}

// The article's copy and the copy of a price-list row, among a step's snapshot rows.
QString copiaDeArticulo(int n)
{
    return pasoSnapshot(n, QStringLiteral("S")) + QStringLiteral(" AND S.IdLista = '' AND S.TipoLista = ''");
}

QString copiaDeFila(int n)
{
    return pasoSnapshot(n, QStringLiteral("S")) + QStringLiteral(" AND ") + CondicionCopiaFilaPrecios();
}

QString literalTipo(const char* tipo)
{
    return QLatin1Char('\'') + QLatin1String(tipo) + QLatin1Char('\'');
}

QString isnull(bool sqlite)
{
    return sqlite ? QStringLiteral("IFNULL(") : QStringLiteral("ISNULL(");
}

// A remark or a name kept in Texto: copies made before the column existed (NULL) leave the value
// as it is, and so does a value that only differs from the copy as NULL differs from ''.
QString textoRestaurado(const QString& columna, bool sqlite)
{
    return QStringLiteral("CASE WHEN S.Texto IS NULL OR ") + isnull(sqlite) + columna +
           QStringLiteral(",'') = S.Texto THEN ") + columna + QStringLiteral(" ELSE NULLIF(S.Texto,'') END");
}

// Whether the values differ, a NULL taken as a value of its own: SQL Server's EXCEPT compares NULLs
// alike, as SQLite's IS NOT does.
QString difieren(const Pares& pares, bool sqlite)
{
    QStringList izquierda;
    QStringList derecha;
    QStringList distintos;
    for (const auto& [fila, copia] : pares) {
        izquierda << fila;
        derecha << copia;
        distintos << fila + QStringLiteral(" IS NOT ") + copia;
    }
    return sqlite ? QLatin1Char('(') + distintos.join(QStringLiteral(" OR ")) + QLatin1Char(')')
                  : QStringLiteral("EXISTS (SELECT ") + izquierda.join(QStringLiteral(", ")) +
                        QStringLiteral(" EXCEPT SELECT ") + derecha.join(QStringLiteral(", ")) +
                        QLatin1Char(')');
}

// The price columns of a row (alias) beside its copy S: what counts as a change of the row. The
// date of the last cost change is no price: a full update stamps it on rows whose prices it left,
// and it goes back only with prices that do.
Pares preciosDeFila(const QString& alias, const QStringList& columnas, const QString& copia)
{
    Pares p;
    for (const QString& c : columnas)
        p.emplace_back(alias + QLatin1Char('.') + c.toUpper(), copia + QLatin1Char('.') + c);
    return p;
}

// The text a copy keeps (the article's remark, the draft's name) beside the row's: a copy made
// before Texto existed (NULL) compares equal.
std::pair<QString, QString> textoDeFila(const QString& columna, bool sqlite, const QString& copia)
{
    const QString fila = isnull(sqlite) + columna + QStringLiteral(",'')");
    return {fila, QStringLiteral("COALESCE(") + copia + QStringLiteral(".Texto, ") + fila + QLatin1Char(')')};
}

// The descriptive columns a copy keeps beside the article's (byte for byte on the embedded
// database): a copy that kept none (its marker NULL) compares equal.
Pares datosDeArticulo(const QString& fila, const QString& copia, bool sqlite)
{
    Pares p;
    for (const ColumnaDescriptiva& c : kColumnasDescriptivas) {
        const QString columna = fila + QLatin1Char('.') + QLatin1String(c.articulo);
        p.emplace_back(sqlite ? columna + QStringLiteral(" COLLATE BINARY") : columna,
                       QStringLiteral("CASE WHEN ") + copia + QLatin1Char('.') +
                           QLatin1String(kSnapshotConDatos) + QStringLiteral(" = 1 THEN ") + copia +
                           QLatin1Char('.') + QLatin1String(c.copia) + QStringLiteral(" ELSE ") + columna +
                           QStringLiteral(" END"));
    }
    return p;
}

// The article A no longer holds its copy S's prices (or remark, or the descriptive columns it kept).
QString articuloDifiere(bool sqlite, const QString& datos)
{
    Pares p = preciosDeFila(QStringLiteral("A"), kPreciosArticulo);
    p.push_back(textoDeFila(QStringLiteral("A.OBSERVACIONES"), sqlite));
    for (auto& par : datosDeArticulo(QStringLiteral("A"), datos, sqlite))
        p.push_back(std::move(par));
    return difieren(p, sqlite);
}

// The price-list row P no longer holds its copy S's prices.
QString filaDifiere(bool sqlite)
{
    return difieren(preciosDeFila(QStringLiteral("P"), kPreciosFila), sqlite);
}

// The draft B no longer holds its copy S's cost, price and name.
QString borradorDifiere(bool sqlite)
{
    Pares p = preciosDeFila(QStringLiteral("B"), {QStringLiteral("Costo"), QStringLiteral("Precio4")});
    p.push_back(textoDeFila(QStringLiteral("B.Nombre"), sqlite));
    return difieren(p, sqlite);
}

QString tablaDe(Clase c)
{
    switch (c) {
    case Clase::Articulo:
        return QStringLiteral("V_MA_ARTICULOS");
    case Clase::Fila:
        return QStringLiteral("V_MA_PRECIOS");
    case Clase::Borrador:
        break;
    }
    return QStringLiteral("V_MA_PRECIOS_BORRADOR");
}

QString aliasDe(Clase c)
{
    return c == Clase::Articulo ? QStringLiteral("A")
           : c == Clase::Fila   ? QStringLiteral("P")
                                : QStringLiteral("B");
}

int claseDeVersion(Clase c)
{
    return c == Clase::Articulo ? static_cast<int>(KindOfVersionedRow::Articulo)
           : c == Clase::Fila   ? static_cast<int>(KindOfVersionedRow::Precio)
                                : static_cast<int>(KindOfVersionedRow::Borrador);
}

// The columns a record of the version before holds of a row, beside the row's own.
Pares paresRegistro(Clase c, const QString& fila, bool sqlite)
{
    QStringList columnas;
    switch (c) {
    case Clase::Articulo:
        columnas = kPreciosArticulo;
        columnas << QStringLiteral("FhUltimoCosto");
        break;
    case Clase::Fila:
        columnas = kPreciosFila;
        break;
    case Clase::Borrador:
        columnas = {QStringLiteral("Costo"), QStringLiteral("Precio4")};
        break;
    }
    Pares p = preciosDeFila(fila, columnas, QStringLiteral("W"));
    if (c != Clase::Fila)
        p.emplace_back(
            isnull(sqlite) + fila +
                (c == Clase::Articulo ? QStringLiteral(".OBSERVACIONES") : QStringLiteral(".Nombre")) +
                QStringLiteral(",'')"),
            isnull(sqlite) + QStringLiteral("W.Texto,'')"));
    return p;
}

bool tomarDeshechas(QString& error)
{
    quitarTablaTemporal(kTablaDeshechas);
    // What was taken of the undone receptions goes with them.
    quitarTablaTemporal(QStringLiteral("#AnulacionAltasDeshechas"));
    if (!EjecutarSqlAnulacion(
            QStringLiteral("CREATE TABLE %1 (Transmision int NOT NULL PRIMARY KEY)").arg(kTablaDeshechas),
            error) ||
        !EjecutarSqlAnulacion(
            QStringLiteral("INSERT INTO %1 (Transmision) SELECT DISTINCT z.Transmision FROM "
                           "V_AV_AzeciosAnuladas z")
                .arg(kTablaDeshechas),
            error))
        return false;
    // The marks, among the remarks that begin as one (a list's name never reads as a mark).
    ado::BatchResult marcadas;
    if (!correr({QStringLiteral(R"(SELECT z.Transmision, z.OBSERVACIONES FROM MV_TRANSMISIONES z
                                   WHERE z.Tipo = 'P' AND z.OBSERVACIONES LIKE 'ANULA %'
                                   AND NOT EXISTS (SELECT 1 FROM %1 D WHERE D.Transmision = z.Transmision))")
                     .arg(kTablaDeshechas),
                 QString()},
                {}, marcadas, error))
        return false;
    if (marcadas.rows)
        for (const auto& fila : marcadas.rows->rows)
            if (MarcaDeAnulacion(TextoCampo(fila.at(1))) &&
                !EjecutarSqlAnulacion(
                    QStringLiteral("INSERT INTO %1 (Transmision) VALUES (?)").arg(kTablaDeshechas), error,
                    {fila.at(0)}))
                return false;
    return true;
}

QString recepcionDeshecha(const QString& transmision, bool sqlite)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM %1 D WHERE D.Transmision = %2)")
        .arg(sqlite ? kTablaDeshechasSqlite : kTablaDeshechas, transmision);
}

// On the embedded database: the first version given after reception n, made without versions,
// ended (a row that holds it or a later one was written since). A reception made before the versions
// began has none of its own: every version is later (0; see fijarAntesDeLasVersiones). One that a
// program without versions made on a database that has them gave its rows the versions of their time
// through the triggers: the versions later than its own begin with the first stretch of a later
// reception or the first version an undo of it or of a later one took (none yet: no version is
// later). Versions below that were given while it ran or after it, before anything that records
// versions: its record of what it wrote tells those rows, and what it writes back there is named as
// unchecked.
QString primeraVersionDespues(int n)
{
    return QStringLiteral("(SELECT CASE WHEN EXISTS (SELECT 1 FROM ") + kAntesDeVersiones +
           QStringLiteral(" WHERE Transmision = ") + num(n) +
           QStringLiteral(") THEN 0 ELSE IFNULL((SELECT MIN(z.Version) FROM (SELECT MIN(Version) AS Version "
                          "FROM V_AV_AzeciosTramos WHERE Transmision > ") +
           num(n) + QStringLiteral(" UNION ALL SELECT MIN(Version) FROM ") + kTablaVersionesAnulacion +
           QStringLiteral(" WHERE Transmision >= ") + num(n) +
           QStringLiteral(") z), 9223372036854775807) END)");
}

// When the versions began, as the records tell: a gap of the versions noted since moves the counter's
// own moment to its end (what was written in the gap cannot be told by them), but a reception made
// before that gap and after the first stretch any reception took wrote while they were kept: the
// earlier of the two.
QString inicioDeVersiones()
{
    // The first stretch by its version (the table's key).
    return QStringLiteral("(SELECT MIN(m) FROM (SELECT Desde AS m FROM %1 WHERE Clave = 1 UNION ALL SELECT "
                          "(SELECT datetime(T.FechaHora) FROM V_AV_AzeciosTramos T WHERE T.Version = (SELECT "
                          "MIN(Version) "
                          "FROM V_AV_AzeciosTramos))) "
                          "WHERE m IS NOT NULL)")
        .arg(QLatin1String(kVersionCounterTable));
}

// The moment reception `transmision` (an expression) wrote: the second it took its first copy, else
// its first price history row, else its row's date and time (kept to the minute).
QString momentoDeRecepcion(const QString& transmision)
{
    return QStringLiteral(R"(COALESCE(
            (SELECT datetime(MIN(FechaHora)) FROM V_AV_AzeciosSnapshot WHERE Transmision = %1),
            (SELECT datetime(MIN(FechaHora)) FROM V_AV_AzeciosProvHis WHERE Transmision = %1),
            (SELECT datetime(date(R.Fecha) || ' ' || R.Hora) FROM MV_TRANSMISIONES R
                WHERE R.Tipo = 'P' AND R.Transmision = %1)))")
        .arg(transmision);
}

// Which receptions were made before the versions began: decided once for the undo, before any of
// its roads reads it or writes anything (the undo of a reception with versions asks it too, of the
// earlier receptions whose undos it completes). Reception n by the moment it wrote; the others by
// their row's time, which is kept to the minute only: in the minute the versions began, their copies
// and history rows tell the second, as the versions' beginning keeps it. One of the very second they
// began is taken for made before them: every version counts as later.
bool fijarAntesDeLasVersiones(int n, QString& error)
{
    if (!enSqlite())
        return true;
    const QString sql =
        QStringLiteral(R"(INSERT INTO %1 (Transmision) SELECT ?1 WHERE IFNULL(%3, '')
        <= IFNULL(%2, ''))")
            .arg(kAntesDeVersiones, inicioDeVersiones(), momentoDeRecepcion(QStringLiteral("?1")));
    const QString otras = QStringLiteral(R"(INSERT OR IGNORE INTO %1 (Transmision)
        SELECT R.Transmision FROM MV_TRANSMISIONES R, (SELECT Desde FROM %2 WHERE Clave = 1) D
        WHERE R.Tipo = 'P' AND R.Transmision <> ?1
          AND (strftime('%Y-%m-%d %H:%M', datetime(date(R.Fecha) || ' ' || R.Hora)) < strftime('%Y-%m-%d %H:%M', D.Desde)
               OR (strftime('%Y-%m-%d %H:%M', datetime(date(R.Fecha) || ' ' || R.Hora)) = strftime('%Y-%m-%d %H:%M', D.Desde)
                   AND IFNULL(COALESCE(
                         (SELECT datetime(MIN(FechaHora)) FROM V_AV_AzeciosSnapshot WHERE Transmision = R.Transmision),
                         (SELECT datetime(MIN(FechaHora)) FROM V_AV_AzeciosProvHis WHERE Transmision = R.Transmision)),
                       '') <= D.Desde)))")
                              .arg(kAntesDeVersiones, QLatin1String(kVersionCounterTable));
    return EjecutarSqlAnulacion(soloSqlite(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS "
                                                          "\"#AnulacionAntesDeVersiones\" (Transmision "
                                                          "INTEGER PRIMARY KEY)")),
                                error) &&
           EjecutarSqlAnulacion(soloSqlite(QStringLiteral("DELETE FROM ") + kAntesDeVersiones), error) &&
           EjecutarSqlAnulacion(soloSqlite(sql), error, {ado::Value(n)}) &&
           EjecutarSqlAnulacion(soloSqlite(otras), error, {ado::Value(n)});
}

// A version row V (the row's) says the row was written after reception n, made without versions.
QString versionPosterior(int n, const QString& v)
{
    return v + QStringLiteral(".Version >= ") + primeraVersionDespues(n);
}

QString asignacionesArticulo(bool sqlite, const QString& copiaDatos)
{
    // The descriptive columns go back from a copy that kept them; one that did not leaves them.
    QString datos;
    for (const ColumnaDescriptiva& c : kColumnasDescriptivas)
        datos += QStringLiteral(", ") + QLatin1String(c.articulo) + QStringLiteral(" = CASE WHEN ") +
                 copiaDatos + QLatin1Char('.') + QLatin1String(kSnapshotConDatos) +
                 QStringLiteral(" = 1 THEN ") + copiaDatos + QLatin1Char('.') + QLatin1String(c.copia) +
                 QStringLiteral(" ELSE A.") + QLatin1String(c.articulo) + QStringLiteral(" END");
    return QStringLiteral("COSTO = S.Costo, IMPUESTOS = S.Impuestos, PRECIO1 = S.Precio1, PRECIO2 = "
                          "S.Precio2, PRECIO3 = S.Precio3, PRECIO4 = S.Precio4, PRECIO5 = S.Precio5, "
                          "PRECIO6 = S.Precio6, PRECIO7 = S.Precio7, PRECIO8 = S.Precio8, UTILIDAD = "
                          "S.Utilidad, TASAIVA = S.TasaIVA, OBSERVACIONES = ") +
           textoRestaurado(QStringLiteral("A.OBSERVACIONES"), sqlite) + datos +
           QStringLiteral(", DESDETRIGGER = 1");
}

QString asignacionesBorrador(bool sqlite)
{
    return QStringLiteral("costo = S.Costo, Precio4 = S.Precio4, Nombre = ") +
           textoRestaurado(QStringLiteral("B.Nombre"), sqlite) + QStringLiteral(", desdetrigger = 1");
}

// Whether reception n recorded what it wrote by the versions of this program.
QString SentenciaConVersiones(int n)
{
    return QStringLiteral("SELECT TOP 1 1 FROM V_AV_AzeciosTramos WHERE Transmision = ") + num(n);
}

// A sale draft written or deleted, for the points of sale once the step commits.
void replicarBorrador(OperacionReplicacion operacion, const QString& articulo, const QString& lista)
{
    ReplicarAlConfirmar(QStringLiteral("V_MA_PRECIOS_BORRADOR"), operacion,
                        CondicionFila{{QStringLiteral("IDARTICULO"), articulo},
                                      {QStringLiteral("TIPOLISTA"), QStringLiteral("V")},
                                      {QStringLiteral("idlista"), lista}});
}

int filasPorPaso()
{
    return gFilasPorPasoFijadas > 0 ? gFilasPorPasoFijadas : kFilasPorPaso;
}

// The first row of a query whose reading failed neither as a statement nor as an entry of the
// errors list; empty when the query gave no row.
bool leerFila(const SentenciaDialecto& consulta, const std::vector<ado::Value>& valores,
              std::vector<ado::Value>& fila, QString& error)
{
    ado::BatchResult r;
    if (!correr(consulta, valores, r, error))
        return false;
    fila = r.rows && !r.rows->rows.empty() ? r.rows->rows.front() : std::vector<ado::Value>();
    return true;
}

bool leerValor(const SentenciaDialecto& consulta, const std::vector<ado::Value>& valores, ado::Value& valor,
               QString& error)
{
    std::vector<ado::Value> fila;
    if (!leerFila(consulta, valores, fila, error))
        return false;
    valor = fila.empty() ? ado::Value() : fila.front();
    return true;
}

// Counts read together in one row: a failed reading, or a row that is not there, is an error,
// never 0.
bool leerCuentas(const SentenciaDialecto& consulta, const std::vector<ado::Value>& valores,
                 std::initializer_list<long*> cuentas, QString& error)
{
    std::vector<ado::Value> fila;
    if (!leerFila(consulta, valores, fila, error))
        return false;
    if (fila.size() < cuentas.size()) {
        error = QStringLiteral("La base de datos no devolvio la cuenta pedida.");
        return false;
    }
    std::size_t i = 0;
    for (long* c : cuentas) {
        const ado::Value& v = fila[i++];
        *c = v.isNull() ? 0 : static_cast<long>(v.toInt64());
    }
    return true;
}

// The values of a statement whose text repeats one step's range `veces` times.
std::vector<ado::Value> rango(const ado::Value& desde, const ado::Value& hasta, int veces)
{
    std::vector<ado::Value> v;
    for (int i = 0; i < veces; ++i)
        v.insert(v.end(), {desde, hasta});
    return v;
}

Tramos::Tramos(int recepcion)
    : m_recepcion(recepcion), m_propia(conexion().transactionLevel() == 0),
      m_conVersiones(VersionesDisponibles())
{
    crearVersionesAnulacion();
}

bool Tramos::abrir(QString& error)
{
    m_reloj.start();
    m_version = 0;
    if (!m_propia)
        return true;
    ado::Connection& cn = conexion();
    cn.errors().clear();
    if (cn.beginTrans()) {
        cn.errors().clear();
        return true;
    }
    error = explainedFirstError(cn.errors(), QStringLiteral("No se pudo iniciar la transaccion"),
                                QStringLiteral("No se pudo iniciar la transaccion."));
    return false;
}

bool Tramos::paso(QString& error)
{
    if (gFilasPorPasoFijadas == 0 && m_reloj.elapsed() < kMsPorTramo)
        return true;
    return confirmar(error) && abrir(error);
}

bool Tramos::confirmar(QString& error)
{
    if ((antesDeConfirmar && !antesDeConfirmar(error)) || !cerrarVersion(error)) {
        deshacer();
        return false;
    }
    if (!m_propia)
        return true;
    ado::Connection& cn = conexion();
    cn.errors().clear();
    if (!cn.commitTrans()) {
        error = explainedFirstError(cn.errors(), QStringLiteral("No se pudo confirmar la anulacion"),
                                    QStringLiteral("No se pudo confirmar la anulacion."));
        deshacer();
        return false;
    }
    m_confirmado = true;
    if (alConfirmar)
        alConfirmar();
    // What the stretch gave the points of sale goes to them now that it is committed.
    EnviarReplicacionesPendientes(true);
    entreGrupos();
    return true;
}

void Tramos::deshacer()
{
    m_version = 0;
    ado::Connection& cn = conexion();
    if (!m_propia || cn.transactionLevel() == 0)
        return;
    const ado::ErrorList errores = cn.errors();
    cn.rollbackTrans();
    cn.errors().restore(errores);
}

bool Tramos::versionPropia(QString& error)
{
    if (m_version != 0 || !m_conVersiones)
        return true;
    ado::Value v;
    if (!EjecutarSqlAnulacion(soloSqlite(kSubirContador), error) ||
        !ValorEscalarSql(soloSqlite(QStringLiteral("SELECT Ultima FROM %1 WHERE Clave = 1")
                                        .arg(QLatin1String(kVersionCounterTable))),
                         v, error))
        return false;
    m_version = v.toInt64();
    // Recorded: a row that holds it, or a later one, was written after every reception up to the
    // one undone.
    return EjecutarSqlAnulacion(
        soloSqlite(QStringLiteral("INSERT OR REPLACE INTO %1 (Version, Transmision) VALUES (?, ?)")
                       .arg(kTablaVersionesAnulacion)),
        error, {ado::Value(static_cast<std::int64_t>(m_version)), ado::Value(m_recepcion)});
}

bool Tramos::cerrarVersion(QString& error)
{
    if (m_version == 0)
        return true;
    m_version = 0;
    return EjecutarSqlAnulacion(soloSqlite(kSubirContador), error);
}

namespace {

// The article's supplier's code `suyo`, else `propio`, else '' (both trimmed).
QString proveedorEntre(const QString& suyo, const QString& propio)
{
    return QStringLiteral("COALESCE(NULLIF(LTRIM(RTRIM(") + suyo + QStringLiteral(")), '')") +
           (propio.isEmpty() ? QString() : QStringLiteral(", LTRIM(RTRIM(") + propio + QStringLiteral("))")) +
           QStringLiteral(", '')");
}

} // namespace

// The supplier's code the message names an article by (NombreArticulo), as one expression of either
// dialect over the article's code as a row holds it (`articulo`): the article's own supplier code,
// else `propio` (a price-list row's own, IDARTICULOPROVEEDOR), else ''. One seek of the articles'
// code index, in the statement that picks the code.
QString proveedorDe(const QString& articulo, const QString& propio)
{
    return proveedorEntre(QStringLiteral("(SELECT MAX(NA.CODIGOARTPROVEEDOR) FROM V_MA_ARTICULOS NA WHERE "
                                         "NA.IDARTICULO = ") +
                              articulo + QLatin1Char(')'),
                          propio);
}

QString proveedorDeArticulo(const QString& alias)
{
    return proveedorEntre(alias + QStringLiteral(".CODIGOARTPROVEEDOR"), QString());
}

// The names of the rows a query selects (the article's code in its first column, a price-list row's
// list in its second, the supplier's code in its third: proveedorDe), added to `nombres`.
bool nombrar(const SentenciaDialecto& consulta, const std::vector<ado::Value>& valores, bool conLista,
             Dejados& nombres, QString& error)
{
    if (nombres.codigos.size() >= Dejados::kNombrados)
        return true;
    ado::BatchResult r;
    if (!correr(consulta, valores, r, error))
        return false;
    if (r.rows)
        for (const auto& fila : r.rows->rows)
            nombres.nombrar(TextoCampo(fila.at(0)), TextoCampo(fila.at(2)),
                            conLista ? TextoCampo(fila.at(1)) : QString());
    return true;
}

// A temporary table of the undo goes with it, whatever became of it.
void quitarTablaTemporal(const QString& tabla)
{
    ado::Connection& cn = conexion();
    const ado::ErrorList antes = cn.errors();
    ejecutar({QStringLiteral("IF OBJECT_ID('tempdb..") + tabla +
                  QStringLiteral("') IS NOT NULL DROP TABLE ") + tabla,
              QStringLiteral("DROP TABLE IF EXISTS temp.\"") + tabla + QLatin1Char('"')},
             {});
    cn.errors().restore(antes);
}

// The (article, list) pairs of a query's first two columns, and its third column when asked.
bool leerPares(const SentenciaDialecto& consulta, const std::vector<ado::Value>& valores,
               std::vector<std::pair<QString, QString>>& pares, std::vector<bool>* marca, QString& error)
{
    ado::BatchResult r;
    if (!correr(consulta, valores, r, error))
        return false;
    if (r.rows)
        for (const auto& fila : r.rows->rows) {
            pares.emplace_back(TextoCampo(fila.at(0)), TextoCampo(fila.at(1)));
            if (marca)
                marca->push_back(fila.size() > 2 && fila.at(2).toInt64() == 1);
        }
    return true;
}

// The last article code of the step after `desde`: the step takes the snapshot's next rows (a
// code's rows all in one step), `articulos` codes. Null when no row is left.
bool siguientePasoSnapshot(int n, const ado::Value& desde, ado::Value& hasta, long& articulos, QString& error)
{
    std::vector<ado::Value> fila;
    // The step's size is the program's own number.
    if (!leerFila({QStringLiteral(R"(SELECT MAX(z.IdArticulo), COUNT(DISTINCT z.IdArticulo) FROM (
                                         SELECT TOP %1 S.IdArticulo FROM V_AV_AzeciosSnapshot S
                                         WHERE S.Transmision = ? AND S.IdArticulo > ? ORDER BY S.IdArticulo) z)")
                       .arg(filasPorPaso()),
                   QString()},
                  {ado::Value(n), desde}, fila, error))
        return false;
    hasta = fila.empty() ? ado::Value() : fila.front();
    articulos = fila.size() > 1 ? static_cast<long>(fila.at(1).toInt64()) : 0;
    return true;
}

namespace {

// A copied code (alias.IdArticulo) trimmed, and aligned to the right in the article code's width.
QString disposicionRecortada(const QString& alias)
{
    return QStringLiteral("LTRIM(RTRIM(") + alias + QStringLiteral(".IdArticulo))");
}

QString disposicionAlineada(const QString& alias)
{
    return QStringLiteral("RIGHT('") + QString(kAnchoArticulo, QLatin1Char(' ')) + QStringLiteral("' + ") +
           disposicionRecortada(alias) + QStringLiteral(", ") + num(kAnchoArticulo) + QLatin1Char(')');
}

} // namespace

// The rows of another table that the family's other programs write too (price-list rows `P`,
// drafts `B`) and that belong to a copied article (S): under the code as the article holds it
// (disposicion 0), or under its other layout while no article holds that one: the code trimmed or
// aligned to the right (3), or each of them alone (1 trimmed; 2 aligned to the right, where that is
// not the trimmed code). Each branch is sought by the row's article code: 1 and 2 by one code each,
// 3 by its two codes through a table made for each article (one branch less where the articles are
// sought again for each branch: the snapshot's rows).
QString deArticuloCopiado(const QString& alias, int disposicion, bool tomados)
{
    const QString columna = alias + QStringLiteral(".IDARTICULO");
    if (disposicion == 0)
        return columna + QStringLiteral(" = S.IdArticulo");
    const QString recortado =
        tomados ? QStringLiteral("S.Recortado") : disposicionRecortada(QStringLiteral("S"));
    const QString derecha = tomados ? QStringLiteral("S.Alineado") : disposicionAlineada(QStringLiteral("S"));
    const QString codigo =
        disposicion == 1 ? QStringLiteral(" = ") + recortado
        : disposicion == 2
            ? QStringLiteral(" = ") + derecha + QStringLiteral(" AND NOT (") + columna +
                  QStringLiteral(" = ") + recortado + QLatin1Char(')')
            : QStringLiteral(" IN (") + recortado + QStringLiteral(", ") + derecha + QLatin1Char(')');
    // A copied code that already is in the one other layout sought has no row under it but its own,
    // which the branch leaves out: its rows are not sought at all.
    const QString otra = disposicion == 1 ? recortado : disposicion == 2 ? derecha : QString();
    return (otra.isEmpty() ? QString() : otra + QStringLiteral(" <> S.IdArticulo AND ")) + columna + codigo +
           QStringLiteral(" AND ") + columna +
           QStringLiteral(" <> S.IdArticulo AND NOT EXISTS (SELECT 1 FROM V_MA_ARTICULOS X WHERE "
                          "X.IDARTICULO = ") +
           columna + QLatin1Char(')');
}

namespace {

// The branches of a count over the step's article copies (see deArticuloCopiado): `tomadas`, for
// those tomarArticulosDelPaso took, the other layouts (trimmed, aligned to the right) the counted
// table may hold; each layout it holds none of is left out.
std::vector<int> disposiciones(const bool* tomadas)
{
    if (!tomadas)
        return {0, 3};
    std::vector<int> ramas{0};
    for (const int disposicion : {1, 2})
        if (tomadas[disposicion - 1])
            ramas.push_back(disposicion);
    return ramas;
}

// The step's article copies (S) that a count goes through: the snapshot's, sought by the step's range
// (its values in the statement), or (`tomados`) those tomarArticulosDelPaso took.
QString articulosDelPaso(bool tomados)
{
    return tomados ? QStringLiteral("(SELECT IdArticulo, Recortado, Alineado FROM ") + kArticulosPaso +
                         QStringLiteral(") S")
                   : QStringLiteral("V_AV_AzeciosSnapshot S");
}

QString dondeArticulosDelPaso(int n, bool tomados)
{
    return tomados ? QStringLiteral("1 = 1") : copiaDeArticulo(n);
}

std::vector<ado::Value> rangoDelPaso(const std::vector<ado::Value>& paso, bool tomados)
{
    return tomados ? std::vector<ado::Value>() : std::vector<ado::Value>{paso[0], paso[1]};
}

} // namespace

bool tomarArticulosDelPaso(int n, const std::vector<ado::Value>& paso, OtrasDisposiciones& otras,
                           QString& error)
{
    if (!EjecutarSqlAnulacion(soloSqlite(QStringLiteral("DELETE FROM ") + kArticulosPaso), error) ||
        !EjecutarSqlAnulacion(
            QStringLiteral("INSERT INTO ") + kArticulosPaso +
                QStringLiteral(" (Id, IdArticulo, Recortado, Alineado) SELECT S.Id, S.IdArticulo, ") +
                disposicionRecortada(QStringLiteral("S")) + QStringLiteral(", ") +
                disposicionAlineada(QStringLiteral("S")) +
                QStringLiteral(" FROM V_AV_AzeciosSnapshot S WHERE ") + copiaDeArticulo(n),
            error, {paso[0], paso[1]}))
        return false;
    // Each other layout of the step's codes (a code's layout that is the code itself is none of them,
    // as in the counts' branches), from its least to its greatest in the codes' own collation, which
    // the tables' indexes keep: a table with no code in between holds no row under it. One seek a
    // table and layout.
    QStringList extremos;
    QStringList hay;
    const char* formas[2] = {"Recortado", "Alineado"};
    for (int k = 0; k < 2; ++k)
        for (const char* extremo : {"MIN", "MAX"})
            extremos << QLatin1String(extremo) + QLatin1Char('(') + QLatin1String(formas[k]) +
                            QStringLiteral(") FILTER (WHERE ") + QLatin1String(formas[k]) +
                            QStringLiteral(" <> IdArticulo) AS ") + QLatin1String(extremo) + num(k);
    for (const char* tabla : {"V_MA_PRECIOS", "V_MA_PRECIOS_BORRADOR"})
        for (int k = 0; k < 2; ++k)
            hay << QStringLiteral("EXISTS (SELECT 1 FROM ") + QLatin1String(tabla) +
                       QStringLiteral(" O WHERE O.IDARTICULO BETWEEN z.MIN") + num(k) +
                       QStringLiteral(" AND z.MAX") + num(k) + QLatin1Char(')');
    std::vector<ado::Value> fila;
    if (!leerFila(soloSqlite(QStringLiteral("SELECT ") + hay.join(QStringLiteral(", ")) +
                             QStringLiteral(" FROM (SELECT ") + extremos.join(QStringLiteral(", ")) +
                             QStringLiteral(" FROM ") + kArticulosPaso + QStringLiteral(") z")),
                  {}, fila, error))
        return false;
    // A reading that gave less than asked leaves every branch in.
    bool* marcas[4] = {&otras.filas[0], &otras.filas[1], &otras.borradores[0], &otras.borradores[1]};
    for (std::size_t i = 0; i < 4; ++i)
        *marcas[i] = i >= fila.size() || fila.at(i).isNull() || fila.at(i).toInt64() != 0;
    return true;
}

// The price-list rows of the step's copied articles that the snapshot holds no copy of: those the
// reception itself added (its 'NC', 'NV' notes; counted here with `conNotas`), and those others
// added since. The undo leaves both. `conPaso`: the step's copies are in the step table, where a
// row's own copy is found by its ID before the snapshot is searched by its codes, and its article
// copies in kArticulosPaso.
bool contarFilasAgregadas(int n, const std::vector<ado::Value>& paso, ResultadoAnulacion& r, bool conNotas,
                          const OtrasDisposiciones* delPaso, QString& error)
{
    const bool conPaso = delPaso != nullptr;
    // A copy of the row in the step table, taken from the snapshot with the codes the row holds now.
    const QString copiaEnPaso =
        conPaso ? QStringLiteral(R"(AND NOT EXISTS (SELECT 1 FROM %1 X WHERE X.Fila = P.ID * 4 + 2
                                        AND X.IdArticulo = P.IDARTICULO AND X.IdLista = P.IDLISTA
                                        AND X.TipoLista = ISNULL(P.TIPOLISTA,'')))")
                      .arg(kPaso)
                : QString();
    // Each row is read once, under the code as copied or under its other layout: whether the
    // snapshot holds no copy of it, and whether it holds the reception's note of it.
    const auto filas = [n, conPaso, &copiaEnPaso](int disposicion) {
        return QStringLiteral(R"(
            SELECT CASE WHEN EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot C
                                     WHERE C.Transmision = ? AND C.IdArticulo = P.IDARTICULO
                                       AND C.IdLista = P.IDLISTA
                                       AND (C.TipoLista = ? AND P.TIPOLISTA = 'C'
                                            OR C.TipoLista = ? AND P.TIPOLISTA = 'V'))
                        THEN 1 ELSE 0 END AS Nota
            FROM %4 JOIN V_MA_PRECIOS P ON %1
            WHERE %2 %3
              AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot C
                              WHERE C.Transmision = ? AND C.IdArticulo = P.IDARTICULO AND C.IdLista = P.IDLISTA
                                AND C.TipoLista = ISNULL(P.TIPOLISTA,'')))")
            .arg(deArticuloCopiado(QStringLiteral("P"), disposicion, conPaso),
                 dondeArticulosDelPaso(n, conPaso), copiaEnPaso, articulosDelPaso(conPaso));
    };
    // Each branch's values in the order its text holds them: the reception and the kinds of its
    // notes, the step's range (where the snapshot is sought), the reception.
    std::vector<ado::Value> valores;
    QStringList ramas;
    const ado::Value recepcion(n);
    const std::vector<ado::Value> notas{recepcion, ado::Value(QString::fromLatin1(kSnapshotFilaCompraNueva)),
                                        ado::Value(QString::fromLatin1(kSnapshotFilaVentaNueva))};
    const std::vector<ado::Value> rango = rangoDelPaso(paso, conPaso);
    for (const int disposicion : disposiciones(conPaso ? delPaso->filas : nullptr)) {
        ramas << filas(disposicion);
        valores.insert(valores.end(), notas.begin(), notas.end());
        valores.insert(valores.end(), rango.begin(), rango.end());
        valores.push_back(recepcion);
    }
    long deLaRecepcion = 0;
    long todas = 0;
    if (!leerCuentas({QStringLiteral("SELECT SUM(z.Nota), COUNT(*) FROM (%1) z")
                          .arg(ramas.join(QStringLiteral(" UNION ALL "))),
                      QString()},
                     valores, {&deLaRecepcion, &todas}, error))
        return false;
    if (conNotas)
        r.filasDeLaRecepcion += deLaRecepcion;
    r.filasAgregadas += todas - deLaRecepcion;
    return true;
}

// Whether the reception has a row of the kind the query names.
bool hayFila(const QString& sqlServer, bool& hay, QString& error)
{
    std::vector<ado::Value> fila;
    if (!leerFila({sqlServer, QString()}, {}, fila, error))
        return false;
    hay = !fila.empty();
    return true;
}

// The version `version` is one reception n gave.
QString versionDe(int n, const QString& version)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM V_AV_AzeciosTramos T WHERE T.Version = ") + version +
           QStringLiteral(" AND T.Transmision = ") + num(n) + QLatin1Char(')');
}

// The drafts the reception created that are still as it left them (`intactos`) go, each replicated
// to the points of sale and, when asked, named in `sinComprobar` (by its article, with the supplier's
// code `proveedores` gives it); the others are counted as left, and so are those a row of another
// table refers to (named: deleting one would fail, or delete that row through a cascade).
bool quitarBorradoresCreados(const std::vector<std::pair<QString, QString>>& creados,
                             const std::vector<bool>& intactos, ResultadoAnulacion& r, Dejados* sinComprobar,
                             const QStringList& proveedores, QString& error)
{
    QSet<QString> referidos;
    if (!creados.empty() && !borradoresReferidos(referidos, error))
        return false;
    for (std::size_t i = 0; i < creados.size(); ++i) {
        if (!intactos[i]) {
            ++r.borradoresCambiados;
            continue;
        }
        if (referidos.contains(creados[i].first + kSeparadorBorrador + creados[i].second)) {
            r.borradoresNombrados.agregar(creados[i].first,
                                          i < static_cast<std::size_t>(proveedores.size()) ? proveedores.at(i)
                                                                                           : QString(),
                                          creados[i].second);
            continue;
        }
        if (!EjecutarSqlAnulacion(QStringLiteral("DELETE FROM V_MA_PRECIOS_BORRADOR WHERE IDARTICULO = ? AND "
                                                 "TIPOLISTA = 'V' AND idLista = ?"),
                                  error, {ado::Value(creados[i].first), ado::Value(creados[i].second)}))
            return false;
        ++r.borradoresQuitados;
        if (sinComprobar)
            sinComprobar->agregar(creados[i].first, i < static_cast<std::size_t>(proveedores.size())
                                                        ? proveedores.at(i)
                                                        : QString());
        replicarBorrador(OperacionReplicacion::Borrar, creados[i].first, creados[i].second);
    }
    return true;
}

namespace {

// The drafts of the step's articles that the reception neither copied nor noted: added since by
// someone else, and left as they are. `tomadas`: the step's article copies are in kArticulosPaso,
// and the other layouts of their codes the drafts may hold (see disposiciones).
bool contarBorradores(int n, const std::vector<ado::Value>& paso, const bool* tomadas, ResultadoAnulacion& r,
                      QString& error)
{
    const bool tomados = tomadas != nullptr;
    // Under the code as copied and under its other layout; the drafts the reception copied or
    // created have its note.
    const auto agregados = [n, tomados](int disposicion) {
        return QStringLiteral(R"(
            (SELECT COUNT(*) FROM %3
             JOIN V_MA_PRECIOS_BORRADOR B ON %1 AND B.TIPOLISTA = 'V'
             WHERE %2
               AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot C
                               WHERE C.Transmision = ? AND C.IdArticulo = B.IDARTICULO AND C.IdLista = B.idLista
                                 AND C.TipoLista IN (?, ?))))")
            .arg(deArticuloCopiado(QStringLiteral("B"), disposicion, tomados),
                 dondeArticulosDelPaso(n, tomados), articulosDelPaso(tomados));
    };
    std::vector<ado::Value> valores;
    QStringList ramas;
    const std::vector<ado::Value> rango = rangoDelPaso(paso, tomados);
    const std::vector<ado::Value> notas{ado::Value(n), ado::Value(QString::fromLatin1(kSnapshotBorrador)),
                                        ado::Value(QString::fromLatin1(kSnapshotBorradorNuevo))};
    for (const int disposicion : disposiciones(tomadas)) {
        ramas << agregados(disposicion);
        valores.insert(valores.end(), rango.begin(), rango.end());
        valores.insert(valores.end(), notas.begin(), notas.end());
    }
    // One count a branch, read together.
    std::vector<ado::Value> cuentas;
    if (!leerFila({QStringLiteral("SELECT ") + ramas.join(QStringLiteral(", ")), QString()}, valores, cuentas,
                  error))
        return false;
    if (cuentas.size() < static_cast<std::size_t>(ramas.size())) {
        error = QStringLiteral("La base de datos no devolvio la cuenta pedida.");
        return false;
    }
    for (const ado::Value& cuenta : cuentas)
        r.borradoresAgregados += cuenta.isNull() ? 0 : static_cast<long>(cuenta.toInt64());
    return true;
}

} // namespace

bool contarBorradoresAgregados(int n, const std::vector<ado::Value>& paso, ResultadoAnulacion& r,
                               QString& error)
{
    return contarBorradores(n, paso, nullptr, r, error);
}

bool contarBorradoresAgregadosDelPaso(int n, const OtrasDisposiciones& otras, ResultadoAnulacion& r,
                                      QString& error)
{
    return contarBorradores(n, {}, otras.borradores, r, error);
}

} // namespace anulacion

using namespace anulacion;

QString AnotarVarianteCopiada(int Transmision, const QString& variante, const QString& proveedor)
{
    // The run's note takes the form of the names an undo keeps, which the undo reads first.
    Dejados d;
    d.agregar(variante, proveedor);
    QString error;
    // Once a variant: the parent may come again in the list.
    const ado::Value clave(d.claves.join(kSeparadorNombres));
    if (!EjecutarSqlAnulacion(
            {QStringLiteral("INSERT INTO ") + kTablaNombresAnulacion +
                 QStringLiteral(" (Transmision, Clase, Cuenta, Nombres, Claves) SELECT ?, 6, 1, "
                                "?, ? WHERE NOT EXISTS (SELECT 1 FROM ") +
                 kTablaNombresAnulacion +
                 QStringLiteral(" WHERE Transmision = ? AND Clase = 6 AND Claves = ?)"),
             QString()},
            error,
            {ado::Value(Transmision), ado::Value(d.codigos.join(kSeparadorNombres)), clave,
             ado::Value(Transmision), clave}))
        return error.isEmpty() ? QStringLiteral("La base de datos no acepto la nota.") : error;
    return QString();
}

// --- Statement runners ---------------------------------------------------------------------

bool EjecutarSqlAnulacion(const SentenciaDialecto& sentencia, QString& error,
                          const std::vector<ado::Value>& valores)
{
    ado::BatchResult r;
    return correr(sentencia, valores, r, error);
}

bool EjecutarSqlAnulacion(const QString& sqlServer, QString& error, const std::vector<ado::Value>& valores)
{
    return EjecutarSqlAnulacion(SentenciaDialecto{sqlServer, QString()}, error, valores);
}

bool ValorEscalarSql(const SentenciaDialecto& consulta, ado::Value& valor, QString& error)
{
    ado::BatchResult r;
    if (!correr(consulta, {}, r, error))
        return false;
    valor = r.rows && !r.rows->rows.empty() && !r.rows->rows.front().empty() ? r.rows->rows.front().front()
                                                                             : ado::Value();
    return true;
}

void FijarFilasPorPasoAnulacion(int filas)
{
    gFilasPorPasoFijadas = std::max(0, filas);
}

} // namespace corvina::pricing

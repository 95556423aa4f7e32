#include "pricing/AnulacionRecepcion.h"

#include "common/FechaServidor.h"
#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/Regional.h"
#include "pricing/RecepcionesPrecios.h"
#include "pricing/Replicacion.h"
#include "pricing/SnapshotPrecios.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace corvina::pricing {

namespace {

const QStringList kColumnasPrecio = {
    QStringLiteral("COSTO"),   QStringLiteral("PRECIO1"), QStringLiteral("PRECIO2"),
    QStringLiteral("PRECIO3"), QStringLiteral("PRECIO4"), QStringLiteral("PRECIO5"),
    QStringLiteral("PRECIO6"), QStringLiteral("PRECIO7"), QStringLiteral("PRECIO8")};

constexpr int kPorGrupo = 40;
constexpr int kAnchoObservacion = 250;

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

// The first real error of the list: SQL state class 01 is a server's information, not a failure.
const ado::Error* primerError(const ado::ErrorList& errores)
{
    for (const ado::Error& e : errores)
        if (!e.sqlState.startsWith(QLatin1String("01")))
            return &e;
    return nullptr;
}

ado::BatchResult ejecutar(const SentenciaDialecto& s, const std::vector<ado::Value>& valores)
{
    ado::Connection& cn = conexion();
    if (enSqlite())
        return s.sqlite.isEmpty() ? cn.executeBatch(s.sqlServer, valores)
                                  : cn.executeNative(s.sqlite, valores);
    return cn.executeBatch(QStringLiteral("SET NOCOUNT ON; ") + s.sqlServer, valores);
}

// The reception's articles (X) are taken once into a temporary table, numbered in the order of
// their codes; the rebuild then works through them in groups of that number.
const QString kTablaX = QStringLiteral("#AnulacionX");
const QString kTablaXSqlite = QStringLiteral("temp.\"#AnulacionX\"");

// The price history and the price-list rows are written by the family's other programs, under
// either layout of their codes. The rows of `columna` (an indexed code column) that belong to the
// code `otra` holds: sought under the code itself and its two layouts, and taken under a layout
// that is not the code itself only while no row of `tabla` holds it (the code's own row keeps its
// rows when both layouts are in use).
QString codigoDe(const QString& columna, const QString& tabla, const QString& otra, int ancho, bool sqlite)
{
    const QString nombre = columna.mid(columna.lastIndexOf(QLatin1Char('.')) + 1);
    const QString recortada = sqlite ? QStringLiteral("TRIM(") + otra + QLatin1Char(')')
                                     : QStringLiteral("LTRIM(RTRIM(") + otra + QStringLiteral("))");
    const QString blancos = QLatin1Char('\'') + QString(ancho, QLatin1Char(' ')) + QLatin1Char('\'');
    const QString alineada = sqlite ? QStringLiteral("SUBSTR(") + blancos + QStringLiteral(" || ") +
                                          recortada + QStringLiteral(", -") + num(ancho) + QLatin1Char(')')
                                    : QStringLiteral("RIGHT(") + blancos + QStringLiteral(" + ") + recortada +
                                          QStringLiteral(", ") + num(ancho) + QLatin1Char(')');
    return columna + QStringLiteral(" IN (") + otra + QStringLiteral(", ") + recortada +
           QStringLiteral(", ") + alineada + QStringLiteral(") AND (") + columna + QStringLiteral(" = ") +
           otra + QStringLiteral(" OR NOT EXISTS (SELECT 1 FROM ") + tabla +
           QStringLiteral(" CodigoExacto WHERE CodigoExacto.") + nombre + QStringLiteral(" = ") + columna +
           QStringLiteral("))");
}

// The id of one history row of the article X (and, with `deFila`, of its price-list row P): the
// article's rows are sought through the history's index (IDARTICULO, FechaHora), newest first for
// the last one before the window, oldest first for the first one inside it; the list test only
// filters the rows the index reaches.
QString filaHistorial(bool ultimaAntes, bool deFila, const QString& t0, const QString& t1, bool sqlite)
{
    const QString isnull = sqlite ? QStringLiteral("IFNULL") : QStringLiteral("ISNULL");
    QString s = QStringLiteral("(SELECT ") + (sqlite ? QString() : QStringLiteral("TOP 1 ")) +
                QStringLiteral("h.Id FROM V_AV_AzeciosHis h WHERE ") +
                codigoDe(QStringLiteral("h.IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"),
                         QStringLiteral("X.IdArticulo"), kAnchoArticulo, sqlite) +
                QStringLiteral(" AND ") + isnull + QStringLiteral("(RTRIM(h.IDLISTA),'') ") +
                (deFila ? QStringLiteral("<> ''") : QStringLiteral("= ''"));
    if (deFila)
        s +=
            QStringLiteral(" AND ") + codigoDe(QStringLiteral("h.IDLISTA"), QStringLiteral("V_MA_PRECIOSCAB"),
                                               QStringLiteral("P.IDLISTA"), kAnchoLista, sqlite);
    s += ultimaAntes ? QStringLiteral(" AND h.FechaHora < ") + t0 +
                           QStringLiteral(" ORDER BY h.FechaHora DESC, h.Id DESC")
                     : QStringLiteral(" AND h.FechaHora >= ") + t0 + QStringLiteral(" AND h.FechaHora < ") +
                           t1 + QStringLiteral(" ORDER BY h.FechaHora, h.Id");
    return s + (sqlite ? QStringLiteral(" LIMIT 1)") : QStringLiteral(")"));
}

// One group of X: the articles numbered in (?, ?].
QString grupoDeX()
{
    return QStringLiteral("X.Orden > ? AND X.Orden <= ?");
}

// The price-list rows of a group's articles (P, under either layout of the article's code) that
// have a history row in the window (FW).
QString filasDelGrupo(const QString& t0, const QString& t1, bool sqlite)
{
    return codigoDe(QStringLiteral("P.IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"),
                    QStringLiteral("X.IdArticulo"), kAnchoArticulo, sqlite) +
           QStringLiteral(" AND FW.Id = ") + filaHistorial(false, true, t0, t1, sqlite);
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

} // namespace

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
    for (; !rs.eof(); rs.moveNext()) {
        const ado::Value fecha = rs.value(QStringLiteral("Fecha"));
        lineas << TextoCampo(rs.value(QStringLiteral("Transmision"))).leftJustified(8, u' ', true) +
                      QLatin1Char(' ') +
                      (fecha.isNull() ? QString() : Regional::formatDateTime(fecha.toDateTime())) +
                      QLatin1Char(' ') + TextoCampo(rs.value(QStringLiteral("Observaciones"))).trimmed() +
                      QStringLiteral(" / ") + TextoCampo(rs.value(QStringLiteral("UBICACION_ARCHIVO"))) +
                      QStringLiteral(" / ") + TextoCampo(rs.value(QStringLiteral("RESPONSABLE_RECEPCION")));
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

namespace {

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

// A row's values beside a copy's, column by column.
using Pares = std::vector<std::pair<QString, QString>>;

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
Pares preciosDeFila(const QString& alias, const QStringList& columnas)
{
    Pares p;
    for (const QString& c : columnas)
        p.emplace_back(alias + QLatin1Char('.') + c.toUpper(), QStringLiteral("S.") + c);
    return p;
}

const QStringList kPreciosArticulo = {
    QStringLiteral("Costo"),   QStringLiteral("Impuestos"), QStringLiteral("Precio1"),
    QStringLiteral("Precio2"), QStringLiteral("Precio3"),   QStringLiteral("Precio4"),
    QStringLiteral("Precio5"), QStringLiteral("Precio6"),   QStringLiteral("Precio7"),
    QStringLiteral("Precio8"), QStringLiteral("Utilidad"),  QStringLiteral("TasaIVA")};
const QStringList kPreciosFila = {QStringLiteral("Costo"),   QStringLiteral("Precio1"),
                                  QStringLiteral("Precio2"), QStringLiteral("Precio3"),
                                  QStringLiteral("Precio4"), QStringLiteral("Precio5"),
                                  QStringLiteral("Precio6"), QStringLiteral("Precio7"),
                                  QStringLiteral("Precio8"), QStringLiteral("Utilidad")};

// The text a copy keeps (the article's remark, the draft's name) beside the row's: a copy made
// before Texto existed (NULL) compares equal.
std::pair<QString, QString> textoDeFila(const QString& columna, bool sqlite)
{
    const QString fila = isnull(sqlite) + columna + QStringLiteral(",'')");
    return {fila, QStringLiteral("COALESCE(S.Texto, ") + fila + QLatin1Char(')')};
}

// The article A no longer holds its copy S's prices (or remark).
QString articuloDifiere(bool sqlite)
{
    Pares p = preciosDeFila(QStringLiteral("A"), kPreciosArticulo);
    p.push_back(textoDeFila(QStringLiteral("A.OBSERVACIONES"), sqlite));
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

// The next reception after this one that copied each of a step's articles (any row of its code),
// taken for each step before its statements: each later reception is sought once a step, through
// the snapshot's index (Transmision, IdArticulo), for the step's range of codes.
const QString kTablaSiguientes = QStringLiteral("#AnulacionSiguiente");
const QString kTablaSiguientesSqlite = QStringLiteral("temp.\"#AnulacionSiguiente\"");

// The copy S holds values that the reception changed: unless the next reception that copied the
// article holds the same values in its copy of that row. That copy holds what this reception left,
// so a row the reception did not change (a row "sin cambios", or one an earlier undo of it had put
// back already) is never written back over what a later reception wrote. Without a later copy,
// what the row holds now is what the reception left, or what others wrote since.
QString cambiadaPorLaRecepcion(bool sqlite)
{
    Pares copias;
    for (const QString& c : kPreciosArticulo)
        copias.emplace_back(QStringLiteral("L.") + c, QStringLiteral("S.") + c);
    copias.emplace_back(QStringLiteral("COALESCE(L.Texto, S.Texto)"),
                        QStringLiteral("COALESCE(S.Texto, L.Texto)"));
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM ") +
           (sqlite ? kTablaSiguientesSqlite : kTablaSiguientes) +
           QStringLiteral(
               " X JOIN V_AV_AzeciosSnapshot L ON L.Transmision = X.Transmision AND L.IdArticulo = "
               "X.IdArticulo WHERE X.IdArticulo = S.IdArticulo AND L.IdLista = S.IdLista AND "
               "L.TipoLista = S.TipoLista AND NOT ") +
           difieren(copias, sqlite) + QLatin1Char(')');
}

// Whether reception n recorded what it wrote: the record of one of its copied or created articles,
// sought through the record's key (a reception without one is read to its end, once).
QString SentenciaConRegistro(int n)
{
    return QStringLiteral("SELECT TOP 1 1 FROM V_AV_AzeciosSnapshot S WHERE S.Transmision = ") + num(n) +
           QStringLiteral(
               " AND S.IdLista = '' AND S.TipoLista = '' AND EXISTS (SELECT 1 FROM V_AV_AzeciosGrabados "
               "W WHERE W.IdArticulo = S.IdArticulo AND W.IdLista = '' AND W.TipoLista = '' AND "
               "W.Transmision = S.Transmision) UNION ALL SELECT TOP 1 1 FROM V_AV_AzeciosProvHis H WHERE "
               "H.Transmision = ") +
           num(n) +
           QStringLiteral(
               " AND H.Tipo = 'A' AND EXISTS (SELECT 1 FROM V_AV_AzeciosGrabados W WHERE W.IdArticulo = "
               "H.IdArticulo AND W.IdLista = '' AND W.TipoLista = '' AND W.Transmision = H.Transmision)");
}

// The articles reception n created again by a later one: taken once, before the steps.
const QString kTablaRecreados = QStringLiteral("#AnulacionRecreados");

// The articles the reception created, by the ids of their 'A' history rows in (?, ?] (the index
// (Transmision, Tipo) holds the id too): its own (`propios`), or those a later reception created
// again, which are that one's now.
QString creadosDelPaso(int n, bool propios = true)
{
    return QStringLiteral("(SELECT H.IdArticulo FROM V_AV_AzeciosProvHis H WHERE H.Transmision = ") + num(n) +
           QStringLiteral(" AND H.Tipo = 'A' AND H.ID > ? AND H.ID <= ? AND ") +
           (propios ? QStringLiteral("NOT ") : QString()) + QStringLiteral("EXISTS (SELECT 1 FROM ") +
           kTablaRecreados + QStringLiteral(" R WHERE R.IdArticulo = H.IdArticulo))");
}

// --- With the reception's record of what it wrote ------------------------------------------
// A reception of this version recorded what it left in each row it wrote (V_AV_AzeciosGrabados,
// alias W beside the copy S of the same row): a copy goes back only where the row still holds
// that record (the same row, by its id, and the same values), and the reception changed it there
// (its copy differs from its record). A row that changed since is left, and named.

// The kinds of rows a copy is of, and how each is reached from its copy.
enum class Clase { Articulo, Fila, Borrador };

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

// On the embedded database a price-list row is sought by its article's code: the list's column
// is kept out of the choice of index ("+"), or the planner may walk all the list's rows.
QString porArticulo(bool sqlite)
{
    return sqlite ? QStringLiteral("+") : QString();
}

// The row (its alias) of the copy S, by its whole key.
QString filaDeCopia(Clase c, bool sqlite)
{
    switch (c) {
    case Clase::Articulo:
        return QStringLiteral("A.IDARTICULO = S.IdArticulo");
    case Clase::Fila:
        // Sought by the article's code (a few rows each), never by the list's alone (every row of
        // the list); the list type as the copy holds it.
        return QStringLiteral("P.IDARTICULO = S.IdArticulo AND ") + porArticulo(sqlite) +
               QStringLiteral("P.IDLISTA = S.IdLista AND ") + isnull(sqlite) +
               QStringLiteral("P.TIPOLISTA,'') = S.TipoLista");
    case Clase::Borrador:
        break;
    }
    return QStringLiteral("B.IDARTICULO = S.IdArticulo AND B.TIPOLISTA = 'V' AND B.idLista = S.IdLista");
}

const QString kRegistroDeCopia = QStringLiteral(
    "W.IdArticulo = S.IdArticulo AND W.IdLista = S.IdLista AND W.TipoLista = S.TipoLista AND W.Transmision = "
    "S.Transmision");

// The copies of a kind among a step's snapshot rows of reception n.
QString copiasDelPaso(Clase c, int n)
{
    switch (c) {
    case Clase::Articulo:
        return copiaDeArticulo(n);
    case Clase::Fila:
        return copiaDeFila(n);
    case Clase::Borrador:
        break;
    }
    return pasoSnapshot(n, QStringLiteral("S")) + QStringLiteral(" AND S.TipoLista = ") +
           literalTipo(kSnapshotBorrador);
}

// The columns a copy and a record hold of a kind (the article's cost date only `conFecha`), and
// the row's own for each.
QStringList columnasCopia(Clase c, bool conFecha)
{
    QStringList r;
    switch (c) {
    case Clase::Articulo:
        r = kPreciosArticulo;
        r << QStringLiteral("Texto");
        if (conFecha)
            r << QStringLiteral("FhUltimoCosto");
        return r;
    case Clase::Fila:
        return kPreciosFila;
    case Clase::Borrador:
        break;
    }
    return {QStringLiteral("Costo"), QStringLiteral("Precio4"), QStringLiteral("Texto")};
}

Pares paresCopias(Clase c, const QString& una, const QString& otra, bool conFecha)
{
    Pares p;
    for (const QString& col : columnasCopia(c, conFecha))
        p.emplace_back(una + QLatin1Char('.') + col, otra + QLatin1Char('.') + col);
    return p;
}

Pares paresFila(Clase c, const QString& fila, const QString& copia, bool sqlite, bool conFecha)
{
    Pares p;
    for (const QString& col : columnasCopia(c, conFecha)) {
        const QString propia =
            col != QLatin1String("Texto")
                ? fila + QLatin1Char('.') + col.toUpper()
                : isnull(sqlite) + fila +
                      (c == Clase::Articulo ? QStringLiteral(".OBSERVACIONES") : QStringLiteral(".Nombre")) +
                      QStringLiteral(",'')");
        p.emplace_back(propia, copia + QLatin1Char('.') + col);
    }
    return p;
}

// The conditions on a copy S, its record W (possibly missing: a left join) and its row.
struct ConRegistro {
    QString presente;      // the row is there
    QString registrada;    // the reception recorded the row
    QString cambioPrecio;  // the reception changed its prices (or remark, or draft's name)
    QString cambio;        // ... or only the article's cost date
    QString sostiene;      // the row still holds what the reception recorded (nobody wrote it since)
    QString devolver;      // it goes back to its copy
    QString dejada;        // changed since: left as it is, and named
    QString deLaRecepcion; // the reception changed it, or left no record of it
};

// A row the reception copied and did not record is one it wrote statement by statement when the
// program stopped dead before the end of the row: it goes back as it did before the record, unless
// a later reception recorded it (then it is that one's, and left).
ConRegistro conRegistro(Clase c, bool sqlite)
{
    const QString fila = aliasDe(c);
    ConRegistro r;
    r.presente = fila + QStringLiteral(".IDARTICULO IS NOT NULL");
    r.registrada = QStringLiteral("W.Transmision IS NOT NULL");
    r.cambioPrecio = QLatin1Char('(') + r.registrada + QStringLiteral(" AND ") +
                     difieren(paresCopias(c, QStringLiteral("W"), QStringLiteral("S"), false), sqlite) +
                     QLatin1Char(')');
    r.cambio = c != Clase::Articulo
                   ? r.cambioPrecio
                   : QLatin1Char('(') + r.registrada + QStringLiteral(" AND ") +
                         difieren(paresCopias(c, QStringLiteral("W"), QStringLiteral("S"), true), sqlite) +
                         QLatin1Char(')');
    r.sostiene = QLatin1Char('(') + r.registrada + QStringLiteral(" AND W.Ajeno = 0") +
                 (c == Clase::Borrador ? QString()
                                       : QStringLiteral(" AND W.IdFila = ") + fila + QStringLiteral(".ID")) +
                 QStringLiteral(" AND NOT ") +
                 difieren(paresFila(c, fila, QStringLiteral("W"), sqlite, true), sqlite) + QLatin1Char(')');
    const QString difiereDeCopia = c == Clase::Articulo ? articuloDifiere(sqlite)
                                   : c == Clase::Fila   ? filaDifiere(sqlite)
                                                        : borradorDifiere(sqlite);
    const QString posterior = QStringLiteral(
        "EXISTS (SELECT 1 FROM V_AV_AzeciosGrabados L WHERE L.IdArticulo = S.IdArticulo AND L.IdLista = "
        "S.IdLista AND L.TipoLista = S.TipoLista AND L.Transmision > S.Transmision)");
    const QString sinRegistro =
        QStringLiteral("NOT ") + r.registrada + QStringLiteral(" AND ") + difiereDeCopia;
    r.devolver = QStringLiteral("(") + r.presente + QStringLiteral(" AND (") + r.cambio +
                 QStringLiteral(" AND ") + r.sostiene + QStringLiteral(" OR ") + sinRegistro +
                 QStringLiteral(" AND NOT ") + posterior + QStringLiteral("))");
    r.dejada = QLatin1Char('(') + r.presente + QStringLiteral(" AND (") + sinRegistro +
               QStringLiteral(" AND ") + posterior + QStringLiteral(" OR ") + r.cambioPrecio +
               QStringLiteral(" AND NOT ") + r.sostiene + QStringLiteral(" AND ") + difiereDeCopia +
               QStringLiteral("))");
    r.deLaRecepcion =
        QStringLiteral("(NOT ") + r.registrada + QStringLiteral(" OR ") + r.cambioPrecio + QLatin1Char(')');
    return r;
}

QString asignacionesArticulo(bool sqlite)
{
    return QStringLiteral("COSTO = S.Costo, IMPUESTOS = S.Impuestos, PRECIO1 = S.Precio1, PRECIO2 = "
                          "S.Precio2, PRECIO3 = S.Precio3, PRECIO4 = S.Precio4, PRECIO5 = S.Precio5, "
                          "PRECIO6 = S.Precio6, PRECIO7 = S.Precio7, PRECIO8 = S.Precio8, UTILIDAD = "
                          "S.Utilidad, TASAIVA = S.TasaIVA, OBSERVACIONES = ") +
           textoRestaurado(QStringLiteral("A.OBSERVACIONES"), sqlite) + QStringLiteral(", DESDETRIGGER = 1");
}

const QString kAsignacionesFila = QStringLiteral(
    "COSTO = S.Costo, PRECIO1 = S.Precio1, PRECIO2 = S.Precio2, PRECIO3 = S.Precio3, PRECIO4 = S.Precio4, "
    "PRECIO5 = S.Precio5, PRECIO6 = S.Precio6, PRECIO7 = S.Precio7, PRECIO8 = S.Precio8, UTILIDAD = "
    "S.Utilidad, DESDETRIGGER = 1");

QString asignacionesBorrador(bool sqlite)
{
    return QStringLiteral("costo = S.Costo, Precio4 = S.Precio4, Nombre = ") +
           textoRestaurado(QStringLiteral("B.Nombre"), sqlite) + QStringLiteral(", desdetrigger = 1");
}

// What a copy puts back on its row: with the record, the article's cost date goes with it.
QString asignaciones(Clase c, bool sqlite)
{
    switch (c) {
    case Clase::Articulo:
        return asignacionesArticulo(sqlite) + QStringLiteral(", FHULTIMOCOSTO = S.FhUltimoCosto");
    case Clase::Fila:
        return kAsignacionesFila;
    case Clase::Borrador:
        break;
    }
    return asignacionesBorrador(sqlite);
}

// The copies S (those `donde` names) whose rows hold the reception's record go back; with
// `soloDejadas`, only rows an earlier undo left (an undo that completes it).
SentenciaDialecto SentenciaDevolverConRegistro(Clase c, const QString& donde, bool soloDejadas = false)
{
    const QString fila = aliasDe(c);
    const auto condicion = [&](bool sqlite) {
        const ConRegistro k = conRegistro(c, sqlite);
        return donde + QStringLiteral(" AND ") +
               (soloDejadas
                    ? k.cambio + QStringLiteral(" AND ") + k.sostiene + QStringLiteral(" AND W.Quedo = 1")
                    : k.devolver);
    };
    return {QStringLiteral("UPDATE ") + fila + QStringLiteral(" SET ") + asignaciones(c, false) +
                QStringLiteral(" FROM V_AV_AzeciosSnapshot S LEFT JOIN V_AV_AzeciosGrabados W ON ") +
                kRegistroDeCopia + QStringLiteral(" JOIN ") + tablaDe(c) + QLatin1Char(' ') + fila +
                QStringLiteral(" ON ") + filaDeCopia(c, false) + QStringLiteral(" WHERE ") + condicion(false),
            QStringLiteral("UPDATE ") + tablaDe(c) + QStringLiteral(" AS ") + fila + QStringLiteral(" SET ") +
                asignaciones(c, true) +
                QStringLiteral(" FROM V_AV_AzeciosSnapshot S LEFT JOIN V_AV_AzeciosGrabados W ON ") +
                kRegistroDeCopia + QStringLiteral(" WHERE ") + filaDeCopia(c, true) +
                QStringLiteral(" AND ") + condicion(true)};
}

// The step's counts of a kind: copies that go back for their prices, those that go back for the
// article's cost date alone, those whose row is gone, those left, and those the reception changed
// (or left no record of).
SentenciaDialecto SentenciaCuentasConRegistro(Clase c, int n)
{
    const auto sql = [&](bool sqlite) {
        const ConRegistro k = conRegistro(c, sqlite);
        return QStringLiteral("SELECT COUNT(CASE WHEN ") + k.devolver + QStringLiteral(" AND ") +
               k.deLaRecepcion + QStringLiteral(" THEN 1 END), COUNT(CASE WHEN ") + k.devolver +
               QStringLiteral(" AND NOT ") + k.deLaRecepcion +
               QStringLiteral(" THEN 1 END), COUNT(CASE WHEN NOT ") + k.presente + QStringLiteral(" AND ") +
               k.deLaRecepcion + QStringLiteral(" THEN 1 END), COUNT(CASE WHEN ") + k.dejada +
               QStringLiteral(" THEN 1 END), COUNT(CASE WHEN ") + k.deLaRecepcion +
               QStringLiteral(
                   " THEN 1 END) FROM V_AV_AzeciosSnapshot S LEFT JOIN V_AV_AzeciosGrabados W ON ") +
               kRegistroDeCopia + QStringLiteral(" LEFT JOIN ") + tablaDe(c) + QLatin1Char(' ') + aliasDe(c) +
               QStringLiteral(" ON ") + filaDeCopia(c, sqlite) + QStringLiteral(" WHERE ") +
               copiasDelPaso(c, n);
    };
    return {sql(false), sql(true)};
}

// The records of the step's rows of a kind that are left: an undo of a later reception completes
// them (completarDejadas).
SentenciaDialecto SentenciaMarcarDejadas(Clase c, int n)
{
    const QString fila = aliasDe(c);
    return {
        QStringLiteral("UPDATE W SET Quedo = 1 FROM V_AV_AzeciosSnapshot S JOIN V_AV_AzeciosGrabados W ON ") +
            kRegistroDeCopia + QStringLiteral(" JOIN ") + tablaDe(c) + QLatin1Char(' ') + fila +
            QStringLiteral(" ON ") + filaDeCopia(c, false) + QStringLiteral(" WHERE ") + copiasDelPaso(c, n) +
            QStringLiteral(" AND ") + conRegistro(c, false).dejada,
        QStringLiteral("UPDATE V_AV_AzeciosGrabados AS W SET Quedo = 1 FROM V_AV_AzeciosSnapshot S JOIN ") +
            tablaDe(c) + QLatin1Char(' ') + fila + QStringLiteral(" ON ") + filaDeCopia(c, true) +
            QStringLiteral(" WHERE ") + kRegistroDeCopia + QStringLiteral(" AND ") + copiasDelPaso(c, n) +
            QStringLiteral(" AND ") + conRegistro(c, true).dejada};
}

// The codes of the first `cuantas` rows of a kind the step leaves (a price-list row's with its
// list), for the message.
SentenciaDialecto SentenciaDejadas(Clase c, int n, int cuantas)
{
    const auto sql = [&](bool sqlite) {
        return QStringLiteral("SELECT ") +
               (sqlite ? QString() : QStringLiteral("TOP ") + num(cuantas) + QLatin1Char(' ')) +
               QStringLiteral(
                   "S.IdArticulo, S.IdLista FROM V_AV_AzeciosSnapshot S LEFT JOIN V_AV_AzeciosGrabados W "
                   "ON ") +
               kRegistroDeCopia + QStringLiteral(" JOIN ") + tablaDe(c) + QLatin1Char(' ') + aliasDe(c) +
               QStringLiteral(" ON ") + filaDeCopia(c, sqlite) + QStringLiteral(" WHERE ") +
               copiasDelPaso(c, n) + QStringLiteral(" AND ") + conRegistro(c, sqlite).dejada +
               QStringLiteral(" ORDER BY S.IdArticulo, S.IdLista") +
               (sqlite ? QStringLiteral(" LIMIT ") + num(cuantas) : QString());
    };
    return {sql(false), sql(true)};
}

// The rows of the step's copies that an earlier reception's undo left (changed since): once this
// undo has put them back, they may hold what that reception wrote, and its undo is completed.
SentenciaDialecto SentenciaDejadasAntes(int n)
{
    return {QStringLiteral("SELECT S.IdArticulo, S.IdLista, S.TipoLista FROM V_AV_AzeciosSnapshot S WHERE ") +
                pasoSnapshot(n, QStringLiteral("S")) + QStringLiteral(" AND S.TipoLista NOT IN (") +
                literalTipo(kSnapshotBorradorNuevo) + QStringLiteral(", ") +
                literalTipo(kSnapshotFilaCompraNueva) + QStringLiteral(", ") +
                literalTipo(kSnapshotFilaVentaNueva) +
                QStringLiteral(") AND EXISTS (SELECT 1 FROM V_AV_AzeciosGrabados Q WHERE Q.IdArticulo = "
                               "S.IdArticulo AND Q.IdLista = S.IdLista AND Q.TipoLista = S.TipoLista AND "
                               "Q.Transmision < ") +
                num(n) + QStringLiteral(" AND Q.Quedo = 1)"),
            QString()};
}

// One row's history of receptions up to n, newest first: whether each copied the row, changed it
// (its copy differs from its record; a row it created has no copy), was undone, and left the row
// in its undo.
SentenciaDialecto SentenciaHistoriaFila(Clase c, int n)
{
    const auto sql = [&](bool sqlite) {
        return QStringLiteral("SELECT Q.Transmision, Q.Quedo, CASE WHEN EXISTS (SELECT 1 FROM "
                              "V_AV_AzeciosSnapshot S WHERE "
                              "S.Transmision = Q.Transmision AND S.IdArticulo = Q.IdArticulo AND S.IdLista = "
                              "Q.IdLista AND "
                              "S.TipoLista = Q.TipoLista) THEN 1 ELSE 0 END, CASE WHEN EXISTS (SELECT 1 FROM "
                              "V_AV_AzeciosSnapshot S WHERE S.Transmision = Q.Transmision AND S.IdArticulo = "
                              "Q.IdArticulo AND "
                              "S.IdLista = Q.IdLista AND S.TipoLista = Q.TipoLista AND NOT ") +
               difieren(paresCopias(c, QStringLiteral("Q"), QStringLiteral("S"), true), sqlite) +
               QStringLiteral(
                   ") THEN 0 ELSE 1 END, CASE WHEN EXISTS (SELECT 1 FROM V_AV_AzeciosAnuladas Z WHERE "
                   "Z.Transmision = Q.Transmision) THEN 1 ELSE 0 END FROM V_AV_AzeciosGrabados Q WHERE "
                   "Q.IdArticulo = ? AND Q.IdLista = ? AND Q.TipoLista = ? AND Q.Transmision <= ") +
               num(n) + QStringLiteral(" ORDER BY Q.Transmision DESC");
    };
    return {sql(false), sql(true)};
}

// Rows of other tables that name an article (an article they name is never deleted by an undo):
// stock movements, voucher and document lines, recipes, unit equivalences, categories. Only those
// the database holds are asked about.
struct TablaQueNombra {
    const char* tabla;
    const char* columna;
};
inline constexpr TablaQueNombra kTablasQueNombran[] = {
    {"V_MV_STOCK", "IDARTICULO"},         {"V_MV_CPTEINSUMOS", "IDARTICULO"},
    {"C_MV_CPTEINSUMOS", "IDARTICULO"},   {"V_MA_INSUMOS", "IdArticulo"},
    {"V_MA_INSUMOS", "idarticuloINSUMO"}, {"S_TA_EQUIV", "IDARTICULO"},
    {"V_MA_ArtCatRel", "IDARTICULO"},
};

// The articles reception n created, among its 'A' history rows with ids in (?, ?] (without those a
// later reception created again, unless `conRecreados`): each with whether it is there, whether it
// holds all the reception recorded of it and nothing more (its row by its id, its price-list rows
// and drafts, none added since by others), and whether another row names it (the tables given,
// under either layout of its code, or a later reception that is not undone: the one bound last is
// looked past, being undone now).
SentenciaDialecto SentenciaCreadosConRegistro(int n, const QStringList& tablasQueNombran, bool conRecreados)
{
    const auto sql = [&](bool sqlite) {
        const QString recortado =
            sqlite ? QStringLiteral("TRIM(H.IdArticulo)") : QStringLiteral("LTRIM(RTRIM(H.IdArticulo))");
        QStringList nombrado;
        for (const TablaQueNombra& t : kTablasQueNombran) {
            if (!tablasQueNombran.contains(QLatin1String(t.tabla), Qt::CaseInsensitive))
                continue;
            nombrado << QStringLiteral("EXISTS (SELECT 1 FROM ") + QLatin1String(t.tabla) +
                            QStringLiteral(" M WHERE M.") + QLatin1String(t.columna) +
                            QStringLiteral(" IN (H.IdArticulo, ") + recortado + QStringLiteral("))");
        }
        nombrado << QStringLiteral("EXISTS (SELECT 1 FROM V_AV_AzeciosGrabados L WHERE L.IdArticulo = "
                                   "H.IdArticulo AND L.IdLista "
                                   "= '' AND L.TipoLista = '' AND L.Transmision > ") +
                        num(n) +
                        QStringLiteral(
                            " AND L.Transmision <> ? AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosAnuladas Z "
                            "WHERE Z.Transmision = L.Transmision))");
        const QString registrada = QStringLiteral("R.Transmision = ") + num(n);
        const QString filaRegistrada =
            QStringLiteral("(SELECT 1 FROM V_MA_PRECIOS P WHERE P.IDARTICULO = R.IdArticulo AND ") +
            porArticulo(sqlite) + QStringLiteral("P.IDLISTA = R.IdLista AND ") + isnull(sqlite) +
            QStringLiteral("P.TIPOLISTA,'') = R.TipoLista AND P.ID = R.IdFila AND NOT ") +
            difieren(paresFila(Clase::Fila, QStringLiteral("P"), QStringLiteral("R"), sqlite, true), sqlite) +
            QLatin1Char(')');
        const QString borradorRegistrado =
            QStringLiteral("(SELECT 1 FROM V_MA_PRECIOS_BORRADOR B WHERE B.IDARTICULO = R.IdArticulo AND "
                           "B.TIPOLISTA = 'V' AND B.idLista = R.IdLista AND NOT ") +
            difieren(paresFila(Clase::Borrador, QStringLiteral("B"), QStringLiteral("R"), sqlite, true),
                     sqlite) +
            QLatin1Char(')');
        // An article it created and did not record (the program stopped dead before the end of its
        // row) goes as it did before the record.
        const QString intacto =
            QStringLiteral(
                "A.IDARTICULO IS NOT NULL AND (W.Transmision IS NULL OR W.Ajeno = 0 AND W.IdFila = "
                "A.ID AND ") +
            isnull(sqlite) + QStringLiteral("A.DESCRIPCION,'') = ") + isnull(sqlite) +
            QStringLiteral("W.Descripcion,'') AND NOT ") +
            difieren(paresFila(Clase::Articulo, QStringLiteral("A"), QStringLiteral("W"), sqlite, true),
                     sqlite) +
            QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosGrabados R WHERE R.IdArticulo = "
                           "H.IdArticulo AND ") +
            registrada + QStringLiteral(" AND R.IdLista <> '' AND (R.Ajeno = 1 OR R.TipoLista <> ") +
            literalTipo(kSnapshotBorrador) + QStringLiteral(" AND NOT EXISTS ") + filaRegistrada +
            QStringLiteral(" OR R.TipoLista = ") + literalTipo(kSnapshotBorrador) +
            QStringLiteral(" AND NOT EXISTS ") + borradorRegistrado +
            QStringLiteral(")) AND NOT EXISTS (SELECT 1 FROM V_MA_PRECIOS P WHERE ") +
            codigoDe(QStringLiteral("P.IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"),
                     QStringLiteral("H.IdArticulo"), kAnchoArticulo, sqlite) +
            QStringLiteral(
                " AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosGrabados R WHERE R.IdArticulo = P.IDARTICULO "
                "AND R.IdLista = P.IDLISTA AND R.TipoLista = ") +
            isnull(sqlite) + QStringLiteral("P.TIPOLISTA,'') AND ") + registrada +
            QStringLiteral(")) AND NOT EXISTS (SELECT 1 FROM V_MA_PRECIOS_BORRADOR B WHERE ") +
            codigoDe(QStringLiteral("B.IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"),
                     QStringLiteral("H.IdArticulo"), kAnchoArticulo, sqlite) +
            QStringLiteral(
                " AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosGrabados R WHERE R.IdArticulo = B.IDARTICULO "
                "AND R.IdLista = B.idLista AND R.TipoLista = ") +
            literalTipo(kSnapshotBorrador) + QStringLiteral(" AND ") + registrada + QStringLiteral(")))");
        return QStringLiteral(
                   "SELECT H.IdArticulo, CASE WHEN A.IDARTICULO IS NULL THEN 0 ELSE 1 END, CASE WHEN ") +
               intacto + QStringLiteral(" THEN 1 ELSE 0 END, CASE WHEN ") +
               nombrado.join(QStringLiteral(" OR ")) +
               QStringLiteral(
                   " THEN 1 ELSE 0 END FROM V_AV_AzeciosProvHis H LEFT JOIN V_AV_AzeciosGrabados W ON "
                   "W.IdArticulo = H.IdArticulo AND W.IdLista = '' AND W.TipoLista = '' AND W.Transmision = "
                   "H.Transmision LEFT JOIN V_MA_ARTICULOS A ON A.IDARTICULO = H.IdArticulo WHERE "
                   "H.Transmision = ") +
               num(n) + QStringLiteral(" AND H.Tipo = 'A' AND H.ID > ? AND H.ID <= ?") +
               (conRecreados ? QString()
                             : QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") +
                                   (sqlite ? QStringLiteral("temp.\"") + kTablaRecreados + QLatin1Char('"')
                                           : kTablaRecreados) +
                                   QStringLiteral(" X WHERE X.IdArticulo = H.IdArticulo)"));
    };
    return {sql(false), sql(true)};
}

// One copy (reception, code, list, type bound) whose row an earlier undo left and that holds that
// reception's record again: counted, then put back.
const QString kUnaCopia =
    QStringLiteral("S.Transmision = ? AND S.IdArticulo = ? AND S.IdLista = ? AND S.TipoLista = ?");

SentenciaDialecto SentenciaContarDejadaQueSostiene(Clase c)
{
    const auto sql = [&](bool sqlite) {
        const ConRegistro k = conRegistro(c, sqlite);
        return QStringLiteral("SELECT COUNT(*) FROM V_AV_AzeciosSnapshot S JOIN V_AV_AzeciosGrabados W ON ") +
               kRegistroDeCopia + QStringLiteral(" JOIN ") + tablaDe(c) + QLatin1Char(' ') + aliasDe(c) +
               QStringLiteral(" ON ") + filaDeCopia(c, sqlite) + QStringLiteral(" WHERE ") + kUnaCopia +
               QStringLiteral(" AND W.Quedo = 1 AND ") + k.cambio + QStringLiteral(" AND ") + k.sostiene;
    };
    return {sql(false), sql(true)};
}

} // namespace

SentenciaDialecto SentenciaRestaurarArticulos(int n)
{
    const auto asignaciones = [](bool sqlite) {
        return QStringLiteral("COSTO = S.Costo, IMPUESTOS = S.Impuestos, PRECIO1 = S.Precio1, PRECIO2 = "
                              "S.Precio2, PRECIO3 = S.Precio3, PRECIO4 = S.Precio4, PRECIO5 = S.Precio5, "
                              "PRECIO6 = S.Precio6, PRECIO7 = S.Precio7, PRECIO8 = S.Precio8, UTILIDAD = "
                              "S.Utilidad, TASAIVA = S.TasaIVA, OBSERVACIONES = ") +
               textoRestaurado(QStringLiteral("A.OBSERVACIONES"), sqlite) +
               QStringLiteral(", DESDETRIGGER = 1");
    };
    const auto condicion = [n](bool sqlite) {
        return copiaDeArticulo(n) + QStringLiteral(" AND ") + articuloDifiere(sqlite) +
               QStringLiteral(" AND ") + cambiadaPorLaRecepcion(sqlite);
    };
    return {QStringLiteral("UPDATE A SET ") + asignaciones(false) +
                QStringLiteral(" FROM V_AV_AzeciosSnapshot S JOIN V_MA_ARTICULOS A ON A.IDARTICULO = "
                               "S.IdArticulo WHERE ") +
                condicion(false),
            QStringLiteral("UPDATE V_MA_ARTICULOS AS A SET ") + asignaciones(true) +
                QStringLiteral(" FROM V_AV_AzeciosSnapshot S WHERE A.IDARTICULO = S.IdArticulo AND ") +
                condicion(true)};
}

SentenciaDialecto SentenciaRestaurarFechaCosto(int n)
{
    // Run before the prices go back: it takes the rows whose prices differ still.
    static const QString asignaciones = QStringLiteral("FHULTIMOCOSTO = S.FhUltimoCosto, DESDETRIGGER = 1");
    const auto condicion = [n](bool sqlite) {
        return copiaDeArticulo(n) + QStringLiteral(" AND ") + articuloDifiere(sqlite) +
               QStringLiteral(" AND ") + cambiadaPorLaRecepcion(sqlite);
    };
    return {QStringLiteral("UPDATE A SET ") + asignaciones +
                QStringLiteral(" FROM V_AV_AzeciosSnapshot S JOIN V_MA_ARTICULOS A ON A.IDARTICULO = "
                               "S.IdArticulo WHERE ") +
                condicion(false),
            QStringLiteral("UPDATE V_MA_ARTICULOS AS A SET ") + asignaciones +
                QStringLiteral(" FROM V_AV_AzeciosSnapshot S WHERE A.IDARTICULO = S.IdArticulo AND ") +
                condicion(true)};
}

SentenciaDialecto SentenciaRestaurarListas(int n, bool tipoNulo)
{
    static const QString asignaciones = QStringLiteral(
        "COSTO = S.Costo, PRECIO1 = S.Precio1, PRECIO2 = S.Precio2, PRECIO3 = S.Precio3, PRECIO4 = "
        "S.Precio4, "
        "PRECIO5 = S.Precio5, PRECIO6 = S.Precio6, PRECIO7 = S.Precio7, PRECIO8 = S.Precio8, UTILIDAD = "
        "S.Utilidad, DESDETRIGGER = 1");
    // The row's whole key, its list type as the copy holds it or, for a copy of a row without a
    // type, NULL: two statements, each sought through the list's unique index.
    const QString tipo = tipoNulo ? QStringLiteral("P.TIPOLISTA IS NULL AND S.TipoLista = ''")
                                  : QStringLiteral("P.TIPOLISTA = S.TipoLista");
    const QString clave = QStringLiteral("P.IDLISTA = S.IdLista AND ") + tipo +
                          QStringLiteral(" AND P.IDARTICULO = S.IdArticulo");
    const auto condicion = [n](bool sqlite) {
        return copiaDeFila(n) + QStringLiteral(" AND ") + filaDifiere(sqlite) + QStringLiteral(" AND ") +
               cambiadaPorLaRecepcion(sqlite);
    };
    return {QStringLiteral("UPDATE P SET ") + asignaciones +
                QStringLiteral(" FROM V_AV_AzeciosSnapshot S JOIN V_MA_PRECIOS P ON ") + clave +
                QStringLiteral(" WHERE ") + condicion(false),
            QStringLiteral("UPDATE V_MA_PRECIOS AS P SET ") + asignaciones +
                QStringLiteral(" FROM V_AV_AzeciosSnapshot S WHERE ") + clave + QStringLiteral(" AND ") +
                condicion(true)};
}

SentenciaDialecto SentenciaCrearSiguientes()
{
    return {QStringLiteral("CREATE TABLE ") + kTablaSiguientes +
                QStringLiteral(" (IdArticulo nvarchar(25) COLLATE DATABASE_DEFAULT NOT NULL PRIMARY KEY, "
                               "Transmision int NOT NULL)"),
            QString()};
}

SentenciaDialecto SentenciaSiguientes(int n)
{
    return {QStringLiteral("INSERT INTO ") + kTablaSiguientes +
                QStringLiteral(" (IdArticulo, Transmision) SELECT L.IdArticulo, MIN(L.Transmision) FROM "
                               "MV_TRANSMISIONES T JOIN V_AV_AzeciosSnapshot L ON L.Transmision = "
                               "T.Transmision WHERE T.Tipo = 'P' AND T.Transmision > ") +
                num(n) + QStringLiteral(" AND L.IdArticulo > ? AND L.IdArticulo <= ? GROUP BY L.IdArticulo"),
            QString()};
}

SentenciaDialecto SentenciaCrearRecreados()
{
    return {QStringLiteral("CREATE TABLE ") + kTablaRecreados +
                QStringLiteral(" (IdArticulo varchar(25) COLLATE DATABASE_DEFAULT NOT NULL PRIMARY KEY)"),
            QString()};
}

SentenciaDialecto SentenciaRecreados(int n)
{
    // The later receptions' new articles through the history's index, each looked up among this
    // reception's (read once).
    return {QStringLiteral("INSERT INTO ") + kTablaRecreados +
                QStringLiteral(" (IdArticulo) SELECT DISTINCT L.IdArticulo FROM V_AV_AzeciosProvHis L WHERE "
                               "L.Transmision > ") +
                num(n) +
                QStringLiteral(" AND L.Tipo = 'A' AND L.IdArticulo IN (SELECT H.IdArticulo FROM "
                               "V_AV_AzeciosProvHis H WHERE H.Transmision = ") +
                num(n) + QStringLiteral(" AND H.Tipo = 'A')"),
            QString()};
}

SentenciaDialecto SentenciaBorrarPreciosCreados(int n)
{
    return {QStringLiteral("DELETE FROM V_MA_PRECIOS WHERE IDARTICULO IN ") + creadosDelPaso(n), QString()};
}

SentenciaDialecto SentenciaBorrarArticulosCreados(int n)
{
    return {QStringLiteral("DELETE FROM V_MA_ARTICULOS WHERE IDARTICULO IN ") + creadosDelPaso(n), QString()};
}

SentenciaDialecto SentenciaProximaRecepcion(int n)
{
    return {
        QStringLiteral("SELECT MIN(CAST(CONVERT(VARCHAR(10), Fecha, 112) + ' ' + Hora AS DATETIME)) AS Prox "
                       "FROM MV_TRANSMISIONES WHERE TIPO = 'P' AND TRANSMISION > ") +
            num(n) + QStringLiteral(" AND ISDATE(CONVERT(VARCHAR(10), Fecha, 112) + ' ' + Hora) = 1"),
        QStringLiteral("SELECT MIN(datetime(date(Fecha) || ' ' || Hora)) AS Prox FROM MV_TRANSMISIONES WHERE "
                       "TIPO = 'P' AND TRANSMISION > ") +
            num(n) + QStringLiteral(" AND datetime(date(Fecha) || ' ' || Hora) IS NOT NULL")};
}

SentenciaDialecto SentenciaCrearArticulosHistorial()
{
    return {QStringLiteral("CREATE TABLE ") + kTablaX +
                QStringLiteral(
                    " (Orden int NOT NULL PRIMARY KEY, IdArticulo varchar(25) COLLATE DATABASE_DEFAULT "
                    "NULL, PrecioProvAnt money NULL, PrecioProv money NULL)"),
            QString()};
}

SentenciaDialecto SentenciaArticulosHistorial(int n)
{
    return {QStringLiteral("INSERT INTO ") + kTablaX +
                QStringLiteral(
                    " (Orden, IdArticulo, PrecioProvAnt, PrecioProv) SELECT ROW_NUMBER() OVER (ORDER BY "
                    "IdArticulo), IdArticulo, PrecioProvAnt, PrecioProv FROM (SELECT IdArticulo, "
                    "PrecioProvAnt, PrecioProv, ROW_NUMBER() OVER (PARTITION BY IdArticulo ORDER BY ID) "
                    "AS r, MAX(CASE WHEN ISNULL(PrecioProv,0) <> ISNULL(PrecioProvAnt,0) THEN 1 ELSE 0 END) "
                    "OVER (PARTITION BY IdArticulo) AS c FROM V_AV_AzeciosProvHis WHERE Transmision = ") +
                num(n) + QStringLiteral(" AND Tipo = 'M') z WHERE r = 1 AND c = 1"),
            QString()};
}

SentenciaDialecto SentenciaReconstruirArticulos(const QString& columnaProveedor, const QDateTime& t0,
                                                const QDateTime& t1)
{
    QString sa;
    QString saSqlite;
    for (const QString& c : kColumnasPrecio) {
        QString valor;
        if (esColumna(c, columnaProveedor))
            valor = QStringLiteral("COALESCE(PR.") + c + QStringLiteral(", X.PrecioProvAnt)");
        else if (c == QLatin1String("COSTO"))
            valor = QStringLiteral("COALESCE(PR.COSTO, CASE WHEN ABS(FW.COSTO - X.PrecioProv) >= 0.01 THEN "
                                   "FW.COSTO END, A.COSTO)");
        else
            valor = QStringLiteral("COALESCE(PR.") + c + QStringLiteral(", A.") + c + QLatin1Char(')');
        sa += QStringLiteral(", A.") + c + QStringLiteral(" = ") + valor;
        saSqlite += QStringLiteral(", ") + c + QStringLiteral(" = ") + valor;
    }
    const auto historial = [&](bool sqlite) {
        const QString a = sqlite ? momentoSqlite(t0) : momentoSqlServer(t0);
        const QString b = sqlite ? momentoSqlite(t1) : momentoSqlServer(t1);
        return QStringLiteral(" LEFT JOIN V_AV_AzeciosHis PR ON PR.Id = ") +
               filaHistorial(true, false, a, b, sqlite) +
               QStringLiteral(" LEFT JOIN V_AV_AzeciosHis FW ON FW.Id = ") +
               filaHistorial(false, false, a, b, sqlite);
    };
    return {QStringLiteral("UPDATE A SET DESDETRIGGER = 1") + sa + QStringLiteral(" FROM ") + kTablaX +
                QStringLiteral(" X JOIN V_MA_ARTICULOS A ON A.IDARTICULO = X.IdArticulo") + historial(false) +
                QStringLiteral(" WHERE ") + grupoDeX(),
            QStringLiteral("UPDATE V_MA_ARTICULOS AS A SET DESDETRIGGER = 1") + saSqlite +
                QStringLiteral(" FROM ") + kTablaXSqlite + QStringLiteral(" X") + historial(true) +
                QStringLiteral(" WHERE A.IDARTICULO = X.IdArticulo AND ") + grupoDeX()};
}

SentenciaDialecto SentenciaContarListasHistorial(const QDateTime& t0, const QDateTime& t1)
{
    const auto cuenta = [&](bool sqlite) {
        return QStringLiteral("SELECT COUNT(*) FROM ") + (sqlite ? kTablaXSqlite : kTablaX) +
               QStringLiteral(" X, V_MA_PRECIOS P, V_AV_AzeciosHis FW WHERE ") + grupoDeX() +
               QStringLiteral(" AND ") +
               filasDelGrupo(sqlite ? momentoSqlite(t0) : momentoSqlServer(t0),
                             sqlite ? momentoSqlite(t1) : momentoSqlServer(t1), sqlite);
    };
    return {cuenta(false), cuenta(true)};
}

SentenciaDialecto SentenciaReconstruirListas(const QString& columnaProveedor, const QDateTime& t0,
                                             const QDateTime& t1)
{
    QString sp;
    QString spSqlite;
    for (const QString& c : kColumnasPrecio) {
        if (esColumna(c, columnaProveedor)) {
            sp += QStringLiteral(", P.") + c + QStringLiteral(" = X.PrecioProvAnt");
            spSqlite += QStringLiteral(", ") + c + QStringLiteral(" = X.PrecioProvAnt");
        } else {
            sp += QStringLiteral(", P.") + c + QStringLiteral(" = ISNULL(FW.") + c + QStringLiteral(", P.") +
                  c + QLatin1Char(')');
            spSqlite += QStringLiteral(", ") + c + QStringLiteral(" = IFNULL(FW.") + c +
                        QStringLiteral(", P.") + c + QLatin1Char(')');
        }
    }
    return {QStringLiteral("UPDATE P SET DESDETRIGGER = 1") + sp + QStringLiteral(" FROM ") + kTablaX +
                QStringLiteral(" X, V_MA_PRECIOS P, V_AV_AzeciosHis FW WHERE ") + grupoDeX() +
                QStringLiteral(" AND ") + filasDelGrupo(momentoSqlServer(t0), momentoSqlServer(t1), false),
            QStringLiteral("UPDATE V_MA_PRECIOS AS P SET DESDETRIGGER = 1") + spSqlite +
                QStringLiteral(" FROM ") + kTablaXSqlite + QStringLiteral(" X, V_AV_AzeciosHis FW WHERE ") +
                grupoDeX() + QStringLiteral(" AND ") +
                filasDelGrupo(momentoSqlite(t0), momentoSqlite(t1), true)};
}

// --- The undo ------------------------------------------------------------------------------

QString ObservacionRecepcion(int n)
{
    ado::Value valor;
    QString error;
    ValorEscalarSql(
        {QStringLiteral("SELECT OBSERVACIONES FROM MV_TRANSMISIONES WHERE TIPO = 'P' AND TRANSMISION = ") +
             num(n),
         QString()},
        valor, error);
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
    if (ValorEscalarSql(
            {QStringLiteral("SELECT 1 FROM V_AV_AzeciosAnuladas WHERE Transmision = ") + num(n), QString()},
            registro, error) &&
        !registro.isNull())
        return true;
    conexion().errors().clear();
    return MarcaDeAnulacion(ObservacionRecepcion(n));
}

namespace {

constexpr int kFilasPorPaso = 256;
constexpr int kMsPorTramo = 25;
int gFilasPorPasoFijadas = 0;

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
std::vector<ado::Value> rango(const ado::Value& desde, const ado::Value& hasta, int veces = 1)
{
    std::vector<ado::Value> v;
    for (int i = 0; i < veces; ++i)
        v.insert(v.end(), {desde, hasta});
    return v;
}

// The undo holds the database in stretches, as the run does: each stretch is committed once it has
// held it for 25 ms (a test may ask for a commit after each step), so that other programs and runs
// never wait on the undo of a large reception for longer than that. The work is done in steps of
// the snapshot's articles; every step writes values, never adds to them, so an undo stopped between
// two stretches is completed by undoing the reception again. Inside a caller's own transaction the
// whole undo is that transaction's.
class Tramos {
public:
    Tramos() : m_propia(conexion().transactionLevel() == 0) {}

    bool abrir(QString& error)
    {
        m_reloj.start();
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
    // After each step.
    bool paso(QString& error)
    {
        if (gFilasPorPasoFijadas == 0 && m_reloj.elapsed() < kMsPorTramo)
            return true;
        return confirmar(error) && abrir(error);
    }
    bool confirmar(QString& error)
    {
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
        // What the stretch gave the points of sale goes to them now that it is committed.
        EnviarReplicacionesPendientes(true);
        entreGrupos();
        return true;
    }
    void deshacer()
    {
        ado::Connection& cn = conexion();
        if (!m_propia || cn.transactionLevel() == 0)
            return;
        const ado::ErrorList errores = cn.errors();
        cn.rollbackTrans();
        cn.errors().restore(errores);
    }
    bool confirmado() const { return m_confirmado; }

private:
    bool m_propia;
    bool m_confirmado = false;
    QElapsedTimer m_reloj;
};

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

void quitarArticulosHistorial()
{
    quitarTablaTemporal(kTablaX);
}

// The rebuild from the histories, in groups of the reception's articles (X, taken once and
// numbered in the order of their codes), each group's statements seeking the history's rows by
// article and time, in the stretches of the undo. The counts are taken before the changes they
// count: the articles before any is written, each group's price-list rows before their update.
bool reconstruir(int n, const QString& columnaProveedor, long& articulos, long& filas, QString& error,
                 Tramos& tramos)
{
    articulos = 0;
    filas = 0;
    std::vector<ado::Value> inicio;
    if (!leerFila(
            {QStringLiteral("SELECT Fecha, Hora FROM MV_TRANSMISIONES WHERE TIPO = 'P' AND TRANSMISION = ") +
                 num(n),
             QString()},
            {}, inicio, error))
        return false;
    if (inicio.size() < 2) {
        error = QStringLiteral("No se encontro la sincronizacion ") + num(n) + QLatin1Char('.');
        return false;
    }
    const QDate dia = inicio.at(0).toDateTime().date();
    const QString textoHora = TextoCampo(inicio.at(1)).trimmed();
    QTime hora = QTime::fromString(textoHora, QStringLiteral("HH:mm"));
    if (!hora.isValid())
        hora = QTime::fromString(textoHora, QStringLiteral("H:mm"));
    if (!dia.isValid() || !hora.isValid()) {
        error =
            QStringLiteral("La sincronizacion ") + num(n) + QStringLiteral(" no tiene fecha y hora validas.");
        return false;
    }
    const QDateTime t0 = QDateTime(dia, hora).addSecs(-60);
    QDateTime t1 = t0.addSecs(6 * 3600);
    ado::Value prox;
    if (!ValorEscalarSql(SentenciaProximaRecepcion(n), prox, error))
        return false;
    if (!prox.isNull()) {
        const QDateTime p = prox.toDateTime();
        if (p.isValid() && p > t0 && p < t1)
            t1 = p;
    }

    quitarArticulosHistorial();
    const bool hecho = [&] {
        if (!EjecutarSqlAnulacion(SentenciaCrearArticulosHistorial(), error) ||
            !EjecutarSqlAnulacion(SentenciaArticulosHistorial(n), error) ||
            !leerCuentas({QStringLiteral("SELECT COUNT(*) FROM ") + kTablaX, QString()}, {}, {&articulos},
                         error))
            return false;
        // Group 0 runs even when there is no article.
        const long grupos = articulos > 0 ? (articulos - 1) / kPorGrupo : 0;
        const auto grupo = [](long g) {
            return rango(ado::Value(static_cast<std::int64_t>(g * kPorGrupo)),
                         ado::Value(static_cast<std::int64_t>((g + 1) * kPorGrupo)));
        };
        const SentenciaDialecto precios = SentenciaReconstruirArticulos(columnaProveedor, t0, t1);
        for (long g = 0; g <= grupos; ++g) {
            if (!EjecutarSqlAnulacion(precios, error, grupo(g)) || !tramos.paso(error))
                return false;
            entreGrupos();
        }
        const SentenciaDialecto cuenta = SentenciaContarListasHistorial(t0, t1);
        const SentenciaDialecto listas = SentenciaReconstruirListas(columnaProveedor, t0, t1);
        for (long g = 0; g <= grupos; ++g) {
            long delGrupo = 0;
            if (!leerCuentas(cuenta, grupo(g), {&delGrupo}, error))
                return false;
            filas += delGrupo;
            if (delGrupo > 0 && !EjecutarSqlAnulacion(listas, error, grupo(g)))
                return false;
            if (!tramos.paso(error))
                return false;
        }
        return true;
    }();
    quitarArticulosHistorial();
    return hecho;
}

// The last article code of the step after `desde`: the step takes the snapshot's next rows (a
// code's rows all in one step). Null when no row is left.
bool siguientePasoSnapshot(int n, const ado::Value& desde, ado::Value& hasta, QString& error)
{
    std::vector<ado::Value> fila;
    if (!leerFila({QStringLiteral("SELECT MAX(z.IdArticulo) FROM (SELECT TOP ") + num(filasPorPaso()) +
                       QStringLiteral(" S.IdArticulo FROM V_AV_AzeciosSnapshot S WHERE S.Transmision = ") +
                       num(n) + QStringLiteral(" AND S.IdArticulo > ? ORDER BY S.IdArticulo) z"),
                   QString()},
                  {desde}, fila, error))
        return false;
    hasta = fila.empty() ? ado::Value() : fila.front();
    return true;
}

bool siguientePasoCreados(int n, const ado::Value& desde, ado::Value& hasta, QString& error)
{
    std::vector<ado::Value> fila;
    if (!leerFila({QStringLiteral("SELECT MAX(z.ID) FROM (SELECT TOP ") + num(filasPorPaso()) +
                       QStringLiteral(" H.ID FROM V_AV_AzeciosProvHis H WHERE H.Transmision = ") + num(n) +
                       QStringLiteral(" AND H.Tipo = 'A' AND H.ID > ? ORDER BY H.ID) z"),
                   QString()},
                  {desde}, fila, error))
        return false;
    hasta = fila.empty() ? ado::Value() : fila.front();
    return true;
}

// The rows of another table that the family's other programs write too (price-list rows `P`,
// drafts `B`) and that belong to a copied article (S): under the code as the article holds it, or
// under its other layout while no article holds that one. Two branches, each sought by the row's
// article code.
QString deArticuloCopiado(const QString& alias, bool otraDisposicion)
{
    const QString columna = alias + QStringLiteral(".IDARTICULO");
    if (!otraDisposicion)
        return columna + QStringLiteral(" = S.IdArticulo");
    return columna + QStringLiteral(" IN (LTRIM(RTRIM(S.IdArticulo)), RIGHT('") +
           QString(kAnchoArticulo, QLatin1Char(' ')) + QStringLiteral("' + LTRIM(RTRIM(S.IdArticulo)), ") +
           num(kAnchoArticulo) + QStringLiteral(")) AND ") + columna +
           QStringLiteral(" <> S.IdArticulo AND NOT EXISTS (SELECT 1 FROM V_MA_ARTICULOS X WHERE "
                          "X.IDARTICULO = ") +
           columna + QLatin1Char(')');
}

// A snapshot row of reception n (alias C) for the row `fila` by the codes it holds, of the kinds
// `tipos` (an IN list).
QString conNota(int n, const QString& fila, const QString& columnaLista, const QString& tipos)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot C WHERE C.Transmision = ") + num(n) +
           QStringLiteral(" AND C.IdArticulo = ") + fila + QStringLiteral(".IDARTICULO AND C.IdLista = ") +
           fila + QLatin1Char('.') + columnaLista + QStringLiteral(" AND C.TipoLista IN (") + tipos +
           QStringLiteral("))");
}

// The articles and their price-list rows of one step: counted, then put back. A copy the reception
// changed counts as put back when its row did not hold it any more (and then is written), or as
// not put back when its row is gone; a copy of values the reception left as they were is neither.
bool restaurarArticulosYFilas(int n, const std::vector<ado::Value>& paso, ResultadoAnulacion& r,
                              QString& error)
{
    const auto articulos = [n](bool sqlite) {
        return QStringLiteral(
                   "SELECT COUNT(*), COUNT(A.IDARTICULO), COUNT(CASE WHEN A.IDARTICULO IS NOT NULL "
                   "AND ") +
               articuloDifiere(sqlite) +
               QStringLiteral(" THEN 1 END) FROM V_AV_AzeciosSnapshot S LEFT JOIN V_MA_ARTICULOS A ON "
                              "A.IDARTICULO = S.IdArticulo WHERE ") +
               copiaDeArticulo(n) + QStringLiteral(" AND ") + cambiadaPorLaRecepcion(sqlite);
    };
    long copias = 0;
    long existentes = 0;
    long devueltos = 0;
    if (!leerCuentas({articulos(false), articulos(true)}, paso, {&copias, &existentes, &devueltos}, error))
        return false;
    r.articulos += devueltos;
    r.articulosSinRestaurar += copias - existentes;
    // The cost date first: it takes the rows whose prices differ still.
    if (devueltos > 0 && (!EjecutarSqlAnulacion(SentenciaRestaurarFechaCosto(n), error, paso) ||
                          !EjecutarSqlAnulacion(SentenciaRestaurarArticulos(n), error, paso)))
        return false;

    const auto encontradas = [n](bool tipoNulo, bool sqlite, bool aDevolver) {
        return QStringLiteral("(SELECT COUNT(*) FROM V_AV_AzeciosSnapshot S JOIN V_MA_PRECIOS P ON "
                              "P.IDLISTA = S.IdLista AND ") +
               (tipoNulo ? QStringLiteral("P.TIPOLISTA IS NULL AND S.TipoLista = ''")
                         : QStringLiteral("P.TIPOLISTA = S.TipoLista")) +
               QStringLiteral(" AND P.IDARTICULO = S.IdArticulo WHERE ") + copiaDeFila(n) +
               (aDevolver ? QStringLiteral(" AND ") + filaDifiere(sqlite) : QString()) +
               QStringLiteral(" AND ") + cambiadaPorLaRecepcion(sqlite) + QLatin1Char(')');
    };
    const auto filas = [&](bool sqlite) {
        return QStringLiteral("SELECT (SELECT COUNT(*) FROM V_AV_AzeciosSnapshot S WHERE ") + copiaDeFila(n) +
               QStringLiteral(" AND ") + cambiadaPorLaRecepcion(sqlite) + QStringLiteral("), ") +
               encontradas(false, sqlite, false) + QStringLiteral(", ") + encontradas(true, sqlite, false) +
               QStringLiteral(", ") + encontradas(false, sqlite, true) + QStringLiteral(", ") +
               encontradas(true, sqlite, true);
    };
    // Counts side by side, added here: the translator could take "+" between them for text.
    long filasCopiadas = 0;
    long conTipo = 0;
    long sinTipo = 0;
    long devolverConTipo = 0;
    long devolverSinTipo = 0;
    if (!leerCuentas({filas(false), filas(true)}, rango(paso[0], paso[1], 5),
                     {&filasCopiadas, &conTipo, &sinTipo, &devolverConTipo, &devolverSinTipo}, error))
        return false;
    r.filas += devolverConTipo + devolverSinTipo;
    r.filasSinRestaurar += std::max(0L, filasCopiadas - conTipo - sinTipo);
    if ((devolverConTipo > 0 && !EjecutarSqlAnulacion(SentenciaRestaurarListas(n, false), error, paso)) ||
        (devolverSinTipo > 0 && !EjecutarSqlAnulacion(SentenciaRestaurarListas(n, true), error, paso)))
        return false;
    return true;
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

// The codes of the first rows of a kind the step leaves, as many as the message still names, and
// their count.
bool nombrarDejadas(Clase c, int n, const std::vector<ado::Value>& paso, long dejadas, Dejados& nombres,
                    QString& error)
{
    const int faltan = Dejados::kNombrados - static_cast<int>(nombres.codigos.size());
    if (faltan > 0) {
        ado::BatchResult r;
        if (!correr(SentenciaDejadas(c, n, faltan), paso, r, error))
            return false;
        if (r.rows)
            for (const auto& fila : r.rows->rows) {
                const QString codigo = TextoCampo(fila.at(0)).trimmed();
                nombres.codigos << (c == Clase::Fila ? codigo + QStringLiteral(" (lista ") +
                                                           TextoCampo(fila.at(1)).trimmed() + QLatin1Char(')')
                                                     : codigo);
            }
    }
    nombres.cuenta += dejadas;
    return true;
}

// With the reception's record: the step's articles and price-list rows, counted; those changed
// since noted (for an undo of a later reception to complete) and named; the rest put back.
bool restaurarConRegistro(int n, const std::vector<ado::Value>& paso, ResultadoAnulacion& r,
                          long& deLaRecepcion, QString& error)
{
    for (const Clase c : {Clase::Articulo, Clase::Fila}) {
        long precios = 0;
        long fechas = 0;
        long perdidas = 0;
        long dejadas = 0;
        long propias = 0;
        if (!leerCuentas(SentenciaCuentasConRegistro(c, n), paso,
                         {&precios, &fechas, &perdidas, &dejadas, &propias}, error))
            return false;
        deLaRecepcion += propias;
        Dejados& nombres = c == Clase::Articulo ? r.articulosCambiados : r.filasCambiadas;
        if (dejadas > 0 && (!EjecutarSqlAnulacion(SentenciaMarcarDejadas(c, n), error, paso) ||
                            !nombrarDejadas(c, n, paso, dejadas, nombres, error)))
            return false;
        if (precios + fechas > 0 &&
            !EjecutarSqlAnulacion(SentenciaDevolverConRegistro(c, copiasDelPaso(c, n)), error, paso))
            return false;
        if (c == Clase::Articulo) {
            r.articulos += precios;
            r.fechas += fechas;
            r.articulosSinRestaurar += perdidas;
        } else {
            r.filas += precios;
            r.filasSinRestaurar += perdidas;
        }
    }
    return true;
}

// A list of "?" for `n` values.
QString marcas(std::size_t n)
{
    QStringList m;
    for (std::size_t i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QLatin1Char(','));
}

std::vector<ado::Value> valoresDe(const QStringList& textos)
{
    std::vector<ado::Value> v;
    for (const QString& t : textos)
        v.emplace_back(t);
    return v;
}

// With the reception's record, the articles reception n created among its 'A' history rows of the
// step (`paso`, two ids): those that hold all it recorded and that no other row names go, with their
// price-list rows and drafts; the others are left, their records noted (an undo of a later reception
// completes them) and named. `enCadena`: an undo of a later reception completing this one's, which
// looks past `excluida` (itself) among the receptions that name an article, and counts what it does
// as completed.
bool creadosConRegistro(int n, const std::vector<ado::Value>& paso, int excluida, bool enCadena,
                        const QStringList& tablasQueNombran, ResultadoAnulacion& r, QString& error)
{
    // The tables that hold no row at all name nothing: only the others are asked, article by
    // article (read in the step's stretch, where nobody else writes).
    QStringList conFilas;
    if (!tablasQueNombran.isEmpty()) {
        QStringList alguna;
        for (const QString& t : tablasQueNombran)
            alguna << QStringLiteral("(SELECT COUNT(*) FROM (SELECT TOP 1 1 AS x FROM ") + t +
                          QStringLiteral(") z)");
        std::vector<ado::Value> fila;
        if (!leerFila({QStringLiteral("SELECT ") + alguna.join(QStringLiteral(", ")), QString()}, {}, fila,
                      error))
            return false;
        for (qsizetype i = 0; i < tablasQueNombran.size(); ++i)
            if (static_cast<std::size_t>(i) < fila.size() && fila[static_cast<std::size_t>(i)].toInt64() > 0)
                conFilas << tablasQueNombran[i];
    }
    ado::BatchResult leidos;
    if (!correr(SentenciaCreadosConRegistro(n, conFilas, enCadena), {ado::Value(excluida), paso[0], paso[1]},
                leidos, error))
        return false;
    QStringList borrar;
    QStringList dejados;
    QSet<QString> vistos;
    if (leidos.rows)
        for (const auto& fila : leidos.rows->rows) {
            const QString id = TextoCampo(fila.at(0));
            if (!fila.at(1).toBool() || vistos.contains(id))
                continue;
            vistos.insert(id);
            const bool intacto = fila.at(2).toBool();
            const bool nombrado = fila.at(3).toBool();
            if (intacto && !nombrado) {
                borrar << id;
                continue;
            }
            dejados << id;
            if (!enCadena)
                (intacto ? r.creadosNombrados : r.creadosCambiados).agregar(id.trimmed());
        }
    const QString transmision = num(n);
    if (!borrar.isEmpty()) {
        // The drafts go to the points of sale as deleted once the stretch commits.
        std::vector<std::pair<QString, QString>> borradores;
        const QString enLista =
            QStringLiteral(" IN (") + marcas(static_cast<std::size_t>(borrar.size())) + QLatin1Char(')');
        if (!leerPares(
                {QStringLiteral("SELECT IDARTICULO, idLista FROM V_MA_PRECIOS_BORRADOR WHERE TIPOLISTA = "
                                "'V' AND IDARTICULO") +
                     enLista,
                 QString()},
                valoresDe(borrar), borradores, nullptr, error) ||
            !EjecutarSqlAnulacion(
                QStringLiteral("DELETE FROM V_MA_PRECIOS_BORRADOR WHERE TIPOLISTA = 'V' AND IDARTICULO") +
                    enLista,
                error, valoresDe(borrar)) ||
            !EjecutarSqlAnulacion(QStringLiteral("DELETE FROM V_MA_PRECIOS WHERE IDARTICULO") + enLista,
                                  error, valoresDe(borrar)) ||
            !EjecutarSqlAnulacion(QStringLiteral("DELETE FROM V_MA_ARTICULOS WHERE IDARTICULO") + enLista,
                                  error, valoresDe(borrar)))
            return false;
        for (const auto& [articulo, lista] : borradores)
            ReplicarAlConfirmar(QStringLiteral("V_MA_PRECIOS_BORRADOR"), OperacionReplicacion::Borrar,
                                CondicionFila{{QStringLiteral("IDARTICULO"), articulo},
                                              {QStringLiteral("TIPOLISTA"), QStringLiteral("V")},
                                              {QStringLiteral("idlista"), lista}});
        if (enCadena) {
            if (!EjecutarSqlAnulacion(
                    QStringLiteral("UPDATE V_AV_AzeciosGrabados SET Quedo = 0 WHERE IdArticulo") + enLista +
                        QStringLiteral(" AND Transmision = ") + transmision,
                    error, valoresDe(borrar)))
                return false;
            r.completadas += borrar.size();
        } else {
            r.creados += borrar.size();
        }
    }
    if (!enCadena && !dejados.isEmpty() &&
        !EjecutarSqlAnulacion(
            QStringLiteral("UPDATE V_AV_AzeciosGrabados SET Quedo = 1 WHERE IdArticulo IN (") +
                marcas(static_cast<std::size_t>(dejados.size())) + QStringLiteral(") AND Transmision = ") +
                transmision,
            error, valoresDe(dejados)))
        return false;
    return true;
}

// One row that an earlier undo left and that this undo (of reception n) has now put back to what
// was there before n: going back through the receptions that changed the row, newest first, each
// earlier undo that left it is completed while the row holds what that reception wrote. A reception
// undone whose undo put the row back, or that did not change it, is passed over; one that stands
// (not undone) ends it. A row the earlier reception created is its article (deleted as its undo
// would have, when intact and named by nothing else) or a price-list row it added, which stays.
bool completarFila(int n, const QString& id, const QString& lista, const QString& tipo,
                   const QStringList& tablasQueNombran, ResultadoAnulacion& r, QString& error)
{
    const Clase c = lista.isEmpty()                            ? Clase::Articulo
                    : tipo == QLatin1String(kSnapshotBorrador) ? Clase::Borrador
                                                               : Clase::Fila;
    ado::BatchResult historia;
    if (!correr(SentenciaHistoriaFila(c, n), {ado::Value(id), ado::Value(lista), ado::Value(tipo)}, historia,
                error))
        return false;
    if (!historia.rows)
        return true;
    for (const auto& fila : historia.rows->rows) {
        const int recepcion = static_cast<int>(fila.at(0).toInt64());
        const bool quedo = fila.at(1).toBool();
        const bool conCopia = fila.at(2).toBool();
        const bool cambio = fila.at(3).toBool();
        const bool anulada = fila.at(4).toBool() || recepcion == n;
        if (!cambio || (anulada && !quedo))
            continue;
        if (!quedo || recepcion == n)
            break;
        const std::vector<ado::Value> copia{ado::Value(recepcion), ado::Value(id), ado::Value(lista),
                                            ado::Value(tipo)};
        if (!conCopia) {
            if (c != Clase::Articulo)
                break;
            std::vector<ado::Value> alta;
            if (!leerFila({QStringLiteral("SELECT MIN(ID) FROM V_AV_AzeciosProvHis WHERE Transmision = ") +
                               num(recepcion) + QStringLiteral(" AND Tipo = 'A' AND IdArticulo = ?"),
                           QString()},
                          {ado::Value(id)}, alta, error))
                return false;
            if (alta.empty() || alta.front().isNull())
                break;
            const std::int64_t idAlta = alta.front().toInt64();
            return creadosConRegistro(recepcion, {ado::Value(idAlta - 1), ado::Value(idAlta)}, n, true,
                                      tablasQueNombran, r, error);
        }
        long sostiene = 0;
        if (!leerCuentas(SentenciaContarDejadaQueSostiene(c), copia, {&sostiene}, error))
            return false;
        if (sostiene == 0)
            break;
        if (!EjecutarSqlAnulacion(SentenciaDevolverConRegistro(c, kUnaCopia, true), error, copia) ||
            !EjecutarSqlAnulacion(
                QStringLiteral("UPDATE V_AV_AzeciosGrabados SET Quedo = 0 WHERE IdArticulo = ? AND "
                               "IdLista = ? AND TipoLista = ? AND Transmision = ?"),
                error, {ado::Value(id), ado::Value(lista), ado::Value(tipo), ado::Value(recepcion)}))
            return false;
        ++r.completadas;
        if (c == Clase::Borrador)
            ReplicarAlConfirmar(QStringLiteral("V_MA_PRECIOS_BORRADOR"), OperacionReplicacion::Grabar,
                                CondicionFila{{QStringLiteral("IDARTICULO"), id},
                                              {QStringLiteral("TIPOLISTA"), QStringLiteral("V")},
                                              {QStringLiteral("idlista"), lista}});
    }
    return true;
}

// The rows of the step's copies that an earlier undo left: each is completed (completarFila).
bool completarDejadas(int n, const std::vector<ado::Value>& paso, const QStringList& tablasQueNombran,
                      ResultadoAnulacion& r, QString& error)
{
    ado::BatchResult filas;
    if (!correr(SentenciaDejadasAntes(n), paso, filas, error))
        return false;
    if (filas.rows)
        for (const auto& fila : filas.rows->rows)
            if (!completarFila(n, TextoCampo(fila.at(0)), TextoCampo(fila.at(1)), TextoCampo(fila.at(2)),
                               tablasQueNombran, r, error))
                return false;
    return true;
}

// The draft sale prices of one step go back with the rest: those the snapshot holds get their values
// back (cost, price and name), those the reception created are deleted while they still hold what
// the reception wrote and no later reception copied or created them; each reaches the points of
// sale once its stretch commits (a write of its old values, or its deletion), as the roll-up's own
// drafts did. Drafts others added or changed since are neither changed nor sent.
bool restaurarBorradores(int n, const std::vector<ado::Value>& paso, ResultadoAnulacion& r, QString& error,
                         bool conRegistroDeLaRecepcion, long& deLaRecepcion)
{
    static const QString deCopia = QStringLiteral(
        " FROM V_AV_AzeciosSnapshot S JOIN V_MA_PRECIOS_BORRADOR B ON B.IDARTICULO = S.IdArticulo AND "
        "B.TIPOLISTA = 'V' AND B.idLista = S.IdLista WHERE ");
    std::vector<std::pair<QString, QString>> devueltos;
    if (conRegistroDeLaRecepcion) {
        // The copies whose drafts hold the reception's record go back; those changed since are left.
        long devolver = 0;
        long soloFecha = 0;
        long perdidos = 0;
        long dejados = 0;
        long propios = 0;
        if (!leerCuentas(SentenciaCuentasConRegistro(Clase::Borrador, n), paso,
                         {&devolver, &soloFecha, &perdidos, &dejados, &propios}, error))
            return false;
        deLaRecepcion += propios;
        r.borradoresSinRestaurar += perdidos;
        if (dejados > 0 && (!EjecutarSqlAnulacion(SentenciaMarcarDejadas(Clase::Borrador, n), error, paso) ||
                            !nombrarDejadas(Clase::Borrador, n, paso, dejados, r.borradoresDejados, error)))
            return false;
        if (devolver > 0) {
            const auto pares = [&](bool sqlite) {
                const ConRegistro k = conRegistro(Clase::Borrador, sqlite);
                return QStringLiteral("SELECT B.IDARTICULO, B.idLista FROM V_AV_AzeciosSnapshot S LEFT JOIN "
                                      "V_AV_AzeciosGrabados W ON ") +
                       kRegistroDeCopia + QStringLiteral(" JOIN V_MA_PRECIOS_BORRADOR B ON ") +
                       filaDeCopia(Clase::Borrador, sqlite) + QStringLiteral(" WHERE ") +
                       copiasDelPaso(Clase::Borrador, n) + QStringLiteral(" AND ") + k.devolver;
            };
            if (!leerPares({pares(false), pares(true)}, paso, devueltos, nullptr, error) ||
                !EjecutarSqlAnulacion(
                    SentenciaDevolverConRegistro(Clase::Borrador, copiasDelPaso(Clase::Borrador, n)), error,
                    paso))
                return false;
        }
        r.borradores += static_cast<long>(devueltos.size());
    } else {
        const auto copiasCambiadas = [n](bool sqlite) {
            return pasoSnapshot(n, QStringLiteral("S")) + QStringLiteral(" AND S.TipoLista = ") +
                   literalTipo(kSnapshotBorrador) + QStringLiteral(" AND ") + cambiadaPorLaRecepcion(sqlite);
        };
        // The copies of drafts the reception changed; of those, the drafts still there, each with
        // whether it no longer holds its copy (it goes back then).
        std::vector<std::pair<QString, QString>> encontrados;
        std::vector<bool> distintos;
        long copias = 0;
        if (!leerCuentas({QStringLiteral("SELECT COUNT(*) FROM V_AV_AzeciosSnapshot S WHERE ") +
                              copiasCambiadas(false),
                          QStringLiteral("SELECT COUNT(*) FROM V_AV_AzeciosSnapshot S WHERE ") +
                              copiasCambiadas(true)},
                         paso, {&copias}, error))
            return false;
        const auto pares = [&](bool sqlite) {
            return QStringLiteral("SELECT B.IDARTICULO, B.idLista, CASE WHEN ") + borradorDifiere(sqlite) +
                   QStringLiteral(" THEN 1 ELSE 0 END") + deCopia + copiasCambiadas(sqlite);
        };
        if (!leerPares({pares(false), pares(true)}, paso, encontrados, &distintos, error))
            return false;
        for (std::size_t i = 0; i < encontrados.size(); ++i)
            if (distintos[i])
                devueltos.push_back(encontrados[i]);
        r.borradores += static_cast<long>(devueltos.size());
        r.borradoresSinRestaurar += std::max(0L, copias - static_cast<long>(encontrados.size()));
        const SentenciaDialecto devolver{
            QStringLiteral("UPDATE B SET ") + asignacionesBorrador(false) + deCopia + copiasCambiadas(false) +
                QStringLiteral(" AND ") + borradorDifiere(false),
            QStringLiteral("UPDATE V_MA_PRECIOS_BORRADOR AS B SET ") + asignacionesBorrador(true) +
                QStringLiteral(
                    " FROM V_AV_AzeciosSnapshot S WHERE B.IDARTICULO = S.IdArticulo AND B.TIPOLISTA = "
                    "'V' AND B.idLista = S.IdLista AND ") +
                copiasCambiadas(true) + QStringLiteral(" AND ") + borradorDifiere(true)};
        if (!devueltos.empty() && !EjecutarSqlAnulacion(devolver, error, paso))
            return false;
    }

    // The drafts the reception created: its note holds what it wrote (notes made before that was
    // kept hold no cost). A later reception's copy or note of the draft makes it that reception's.
    std::vector<std::pair<QString, QString>> creados;
    std::vector<bool> intactos;
    // With the reception's record, the draft holds what the reception left in it (by then the roll-up
    // of a later list of the run may have written it again).
    const QString intacto =
        conRegistroDeLaRecepcion
            ? QStringLiteral(
                  "EXISTS (SELECT 1 FROM V_AV_AzeciosGrabados W WHERE W.IdArticulo = B.IDARTICULO AND "
                  "W.IdLista = B.idLista AND W.TipoLista = ") +
                  literalTipo(kSnapshotBorrador) +
                  QStringLiteral(
                      " AND W.Transmision = S.Transmision AND W.Ajeno = 0 AND B.costo = W.Costo AND "
                      "B.Precio4 = W.Precio4 AND ISNULL(B.Nombre,'') = ISNULL(W.Texto,''))")
            : QStringLiteral("(S.Costo IS NULL OR (B.costo = S.Costo AND B.Precio4 = S.Precio4 AND "
                             "ISNULL(B.Nombre,'') = ISNULL(S.Texto,'')))");
    if (!leerPares(
            {QStringLiteral("SELECT B.IDARTICULO, B.idLista, CASE WHEN ") + intacto +
                 QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot L "
                                "WHERE L.Transmision IN (SELECT T.Transmision FROM MV_TRANSMISIONES T WHERE "
                                "T.Tipo = 'P' AND T.Transmision > ") +
                 num(n) +
                 QStringLiteral(") AND L.IdArticulo = B.IDARTICULO AND L.IdLista = B.idLista AND "
                                "L.TipoLista IN (") +
                 literalTipo(kSnapshotBorrador) + QStringLiteral(", ") + literalTipo(kSnapshotBorradorNuevo) +
                 QStringLiteral(")) THEN 1 ELSE 0 END") + deCopia + pasoSnapshot(n, QStringLiteral("S")) +
                 QStringLiteral(" AND S.TipoLista = ") + literalTipo(kSnapshotBorradorNuevo),
             QString()},
            paso, creados, &intactos, error))
        return false;
    std::vector<std::pair<QString, QString>> quitados;
    for (std::size_t i = 0; i < creados.size(); ++i) {
        if (!intactos[i]) {
            ++r.borradoresCambiados;
            continue;
        }
        if (!EjecutarSqlAnulacion(QStringLiteral("DELETE FROM V_MA_PRECIOS_BORRADOR WHERE IDARTICULO = ? AND "
                                                 "TIPOLISTA = 'V' AND idLista = ?"),
                                  error, {ado::Value(creados[i].first), ado::Value(creados[i].second)}))
            return false;
        quitados.push_back(creados[i]);
    }
    r.borradoresQuitados += static_cast<long>(quitados.size());

    // The drafts of the step's articles that the reception neither copied nor created: added since
    // by someone else, and left as they are.
    const auto agregados = [n](bool otra) {
        return QStringLiteral(
                   "(SELECT COUNT(*) FROM V_AV_AzeciosSnapshot S JOIN V_MA_PRECIOS_BORRADOR B ON ") +
               deArticuloCopiado(QStringLiteral("B"), otra) +
               QStringLiteral(" AND B.TIPOLISTA = 'V' WHERE ") + copiaDeArticulo(n) +
               QStringLiteral(" AND NOT ") +
               conNota(n, QStringLiteral("B"), QStringLiteral("idLista"),
                       literalTipo(kSnapshotBorrador) + QStringLiteral(", ") +
                           literalTipo(kSnapshotBorradorNuevo)) +
               QLatin1Char(')');
    };
    long agregadosGuardado = 0;
    long agregadosOtra = 0;
    if (!leerCuentas({QStringLiteral("SELECT ") + agregados(false) + QStringLiteral(", ") + agregados(true),
                      QString()},
                     rango(paso[0], paso[1], 2), {&agregadosGuardado, &agregadosOtra}, error))
        return false;
    r.borradoresAgregados += agregadosGuardado + agregadosOtra;

    const auto condicion = [](const std::pair<QString, QString>& par) {
        return CondicionFila{{QStringLiteral("IDARTICULO"), par.first},
                             {QStringLiteral("TIPOLISTA"), QStringLiteral("V")},
                             {QStringLiteral("idlista"), par.second}};
    };
    for (const auto& par : devueltos)
        ReplicarAlConfirmar(QStringLiteral("V_MA_PRECIOS_BORRADOR"), OperacionReplicacion::Grabar,
                            condicion(par));
    for (const auto& par : quitados)
        ReplicarAlConfirmar(QStringLiteral("V_MA_PRECIOS_BORRADOR"), OperacionReplicacion::Borrar,
                            condicion(par));
    return true;
}

// The price-list rows of the step's articles that the snapshot holds no copy of: those the reception
// itself added (its 'NC', 'NV' notes), and those others added since. The undo leaves both.
bool contarFilasAgregadas(int n, const std::vector<ado::Value>& paso, ResultadoAnulacion& r, QString& error)
{
    const auto filas = [n](bool otra, bool deLaRecepcion) {
        return QStringLiteral("(SELECT COUNT(*) FROM V_AV_AzeciosSnapshot S JOIN V_MA_PRECIOS P ON ") +
               deArticuloCopiado(QStringLiteral("P"), otra) + QStringLiteral(" WHERE ") + copiaDeArticulo(n) +
               QStringLiteral(
                   " AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot C WHERE C.Transmision = ") +
               num(n) +
               QStringLiteral(" AND C.IdArticulo = P.IDARTICULO AND C.IdLista = P.IDLISTA AND C.TipoLista = "
                              "ISNULL(P.TIPOLISTA,''))") +
               (deLaRecepcion
                    ? QStringLiteral(
                          " AND EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot C WHERE C.Transmision = ") +
                          num(n) +
                          QStringLiteral(" AND C.IdArticulo = P.IDARTICULO AND C.IdLista = P.IDLISTA AND "
                                         "(C.TipoLista = ") +
                          literalTipo(kSnapshotFilaCompraNueva) +
                          QStringLiteral(" AND P.TIPOLISTA = 'C' OR C.TipoLista = ") +
                          literalTipo(kSnapshotFilaVentaNueva) + QStringLiteral(" AND P.TIPOLISTA = 'V'))")
                    : QString()) +
               QLatin1Char(')');
    };
    long c[4] = {};
    if (!leerCuentas({QStringLiteral("SELECT ") + filas(false, true) + QStringLiteral(", ") +
                          filas(true, true) + QStringLiteral(", ") + filas(false, false) +
                          QStringLiteral(", ") + filas(true, false),
                      QString()},
                     rango(paso[0], paso[1], 4), {&c[0], &c[1], &c[2], &c[3]}, error))
        return false;
    const long deLaRecepcion = c[0] + c[1];
    const long todas = c[2] + c[3];
    r.filasDeLaRecepcion += deLaRecepcion;
    r.filasAgregadas += todas - deLaRecepcion;
    return true;
}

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

// Whether the reception has a row of the kind the query names.
bool hayFila(const QString& sqlServer, bool& hay, QString& error)
{
    std::vector<ado::Value> fila;
    if (!leerFila({sqlServer, QString()}, {}, fila, error))
        return false;
    hay = !fila.empty();
    return true;
}

} // namespace

void FijarFilasPorPasoAnulacion(int filas)
{
    gFilasPorPasoFijadas = std::max(0, filas);
}

bool ReconstruirDesdeHistorial(int n, const QString& columnaProveedor, long& articulos, long& filas,
                               QString& error)
{
    Tramos tramos;
    if (!tramos.abrir(error))
        return false;
    if (reconstruir(n, columnaProveedor, articulos, filas, error, tramos) && tramos.confirmar(error))
        return true;
    tramos.deshacer();
    return false;
}

ResultadoAnulacion AnularRecepcion(int n, const QString& columnaProveedor, const AvanceAnulacion& avance)
{
    const AnulacionEnEsteProceso enEsteProceso;
    ResultadoAnulacion r;
    QString error;
    // An undo that completed marks the reception (one stopped part way does not): nothing of it is
    // left to undo, and a later reception or program may have written its rows since. It is left
    // as it is, its mark included.
    const auto anulada = [&] {
        r.ok = true;
        r.nada = true;
        r.yaAnulada = true;
        r.observacion = ObservacionRecepcion(n);
        return r;
    };
    if (RecepcionAnulada(n))
        return anulada();

    CrearTablaSnapshot();
    const int ancho = anchoObservacion();
    const QString marca = (QStringLiteral("ANULA ") + gUsuarioSistema.trimmed() + QLatin1Char(' ') +
                           Regional::formatDateTime(FechaServidor()))
                              .left(ancho);

    Tramos tramos;
    bool conTurno = false;
    const auto fallar = [&](const QString& motivo) {
        tramos.deshacer();
        quitarTablaTemporal(kTablaSiguientes);
        quitarTablaTemporal(kTablaRecreados);
        if (conTurno)
            SoltarTurnoAnulacion(n);
        r.ok = false;
        r.parcial = tramos.confirmado();
        r.error = motivo;
        if (r.parcial)
            r.error +=
                QStringLiteral("\r\nUna parte de la anulacion ya quedo grabada y la sincronizacion no se "
                               "marco como anulada: anulela de nuevo para completarla.");
        return r;
    };
    if (!tramos.abrir(error)) {
        r.error = error;
        return r;
    }
    // The undo and a run that writes a reception never overlap (nor two undos): each does what it
    // would do alone.
    if (!TomarTurnoAnulacion(n, error)) {
        tramos.deshacer();
        r.error = error;
        r.rechazada = true;
        return r;
    }
    conTurno = true;
    // Another undo of it may have ended while this one waited for its turn.
    if (RecepcionAnulada(n)) {
        tramos.deshacer();
        SoltarTurnoAnulacion(n);
        return anulada();
    }

    // A history row of a change counts only where the supplier price changed: the price-only update
    // writes one for every row it reads, "sin cambios" too.
    bool copias = false;
    bool cambios = false;
    bool altas = false;
    bool registro = false;
    const QString deLaRecepcion = QStringLiteral(" WHERE Transmision = ") + num(n);
    if (!hayFila(QStringLiteral("SELECT TOP 1 1 FROM V_AV_AzeciosSnapshot") + deLaRecepcion, copias, error) ||
        !hayFila(QStringLiteral("SELECT TOP 1 1 FROM V_AV_AzeciosProvHis") + deLaRecepcion +
                     QStringLiteral(" AND Tipo = 'M' AND ISNULL(PrecioProv,0) <> ISNULL(PrecioProvAnt,0)"),
                 cambios, error) ||
        !hayFila(QStringLiteral("SELECT TOP 1 1 FROM V_AV_AzeciosProvHis") + deLaRecepcion +
                     QStringLiteral(" AND Tipo = 'A'"),
                 altas, error) ||
        !hayFila(SentenciaConRegistro(n), registro, error))
        return fallar(error);
    const auto nadaQueAnular = [&] {
        // Nothing to put back, nor to mark.
        tramos.deshacer();
        SoltarTurnoAnulacion(n);
        r = ResultadoAnulacion();
        r.ok = true;
        r.nada = true;
        return r;
    };
    if (!copias && !cambios && !altas)
        return nadaQueAnular();
    // What the undo goes through, for whoever watches it: the articles copied and those created.
    long total = 0;
    long hechos = 0;
    if (avance) {
        long copiados = 0;
        long creadosTotal = 0;
        if (!leerCuentas(
                {QStringLiteral("SELECT (SELECT COUNT(DISTINCT IdArticulo) FROM V_AV_AzeciosSnapshot") +
                     deLaRecepcion + QStringLiteral("), (SELECT COUNT(*) FROM V_AV_AzeciosProvHis") +
                     deLaRecepcion + QStringLiteral(" AND Tipo = 'A')"),
                 QString()},
                {}, {&copiados, &creadosTotal}, error))
            return fallar(error);
        total = copiados + creadosTotal;
    }
    // Between two steps: the user may stop the undo there. What it committed stays, and the next
    // undo completes it.
    const auto seguir = [&](long paso) {
        hechos = std::min(total, hechos + paso);
        return !avance || avance(hechos, total);
    };
    const auto detenida = [&] {
        QString motivo;
        if (!tramos.confirmar(motivo))
            return fallar(motivo);
        quitarTablaTemporal(kTablaSiguientes);
        quitarTablaTemporal(kTablaRecreados);
        SoltarTurnoAnulacion(n);
        const ResultadoAnulacion hecho = r;
        r = ResultadoAnulacion();
        r.cancelada = true;
        r.parcial = true;
        r.error =
            QStringLiteral("Se detuvo la anulacion de la sincronizacion ") + num(n) +
            QStringLiteral(" a pedido del usuario. Lo anulado hasta aqui quedo grabado y la sincronizacion "
                           "no se marco como anulada: anulela de nuevo para completarla.");
        r.articulos = hecho.articulos;
        r.filas = hecho.filas;
        r.creados = hecho.creados;
        return r;
    };
    if (avance && !avance(0, total))
        return detenida();
    // The rows of the family's other tables that keep an article the reception created.
    QStringList tablasQueNombran;
    if (registro)
        for (const TablaQueNombra& t : kTablasQueNombran)
            if (!tablasQueNombran.contains(QLatin1String(t.tabla)) &&
                gDB().ExisteTablaDB(QLatin1String(t.tabla)))
                tablasQueNombran << QLatin1String(t.tabla);
    conexion().errors().clear();
    // The rows the reception changed (or left no record of): none, and nothing created, is nothing
    // to undo whatever happened since.
    long cambiadas = 0;
    // Only a reception that changed prices and holds no copy of them predates the snapshot.
    r.desdeSnapshot = copias || !cambios || registro;
    if (r.desdeSnapshot) {
        quitarTablaTemporal(kTablaSiguientes);
        if (!registro && !EjecutarSqlAnulacion(SentenciaCrearSiguientes(), error))
            return fallar(error);
        const SentenciaDialecto siguientes = SentenciaSiguientes(n);
        const SentenciaDialecto vaciar{QStringLiteral("DELETE FROM ") + kTablaSiguientes, QString()};
        ado::Value desde{QStringLiteral("")};
        for (;;) {
            ado::Value hasta;
            if (!siguientePasoSnapshot(n, desde, hasta, error))
                return fallar(error);
            if (hasta.isNull())
                break;
            const std::vector<ado::Value> paso{desde, hasta};
            const bool hecho = registro ? restaurarConRegistro(n, paso, r, cambiadas, error) &&
                                              restaurarBorradores(n, paso, r, error, true, cambiadas) &&
                                              contarFilasAgregadas(n, paso, r, error) &&
                                              completarDejadas(n, paso, tablasQueNombran, r, error)
                                        : EjecutarSqlAnulacion(vaciar, error) &&
                                              EjecutarSqlAnulacion(siguientes, error, paso) &&
                                              restaurarArticulosYFilas(n, paso, r, error) &&
                                              restaurarBorradores(n, paso, r, error, false, cambiadas) &&
                                              contarFilasAgregadas(n, paso, r, error);
            if (!hecho || !tramos.paso(error))
                return fallar(error);
            RefrescarTurnoAnulacion(n);
            desde = hasta;
            if (!seguir(filasPorPaso()))
                return detenida();
        }
        quitarTablaTemporal(kTablaSiguientes);
    } else if (!reconstruir(n, columnaProveedor, r.articulos, r.filas, error, tramos)) {
        return fallar(error);
    }

    // The articles the reception created go with their price-list rows, but for those a later
    // reception created again (a code of the list's own, or a number given again before numbers
    // were kept for good): they are that reception's now. With the reception's record, only those
    // that hold what it recorded and that no other row names.
    if (altas) {
        quitarTablaTemporal(kTablaRecreados);
        if (!EjecutarSqlAnulacion(SentenciaCrearRecreados(), error) ||
            !EjecutarSqlAnulacion(SentenciaRecreados(n), error))
            return fallar(error);
        ado::Value desde{std::int64_t{0}};
        for (;;) {
            ado::Value hasta;
            if (!siguientePasoCreados(n, desde, hasta, error))
                return fallar(error);
            if (hasta.isNull())
                break;
            const std::vector<ado::Value> paso{desde, hasta};
            long existentes = 0;
            long deOtra = 0;
            if (!leerCuentas(
                    {QStringLiteral("SELECT (SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE IDARTICULO IN ") +
                         creadosDelPaso(n) +
                         QStringLiteral("), (SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE IDARTICULO IN ") +
                         creadosDelPaso(n, false) + QLatin1Char(')'),
                     QString()},
                    rango(desde, hasta, 2), {&existentes, &deOtra}, error))
                return fallar(error);
            r.creadosDeOtra += deOtra;
            if (registro) {
                if (!creadosConRegistro(n, paso, n, false, tablasQueNombran, r, error))
                    return fallar(error);
            } else {
                r.creados += existentes;
                if (existentes > 0 &&
                    (!EjecutarSqlAnulacion(SentenciaBorrarPreciosCreados(n), error, paso) ||
                     !EjecutarSqlAnulacion(SentenciaBorrarArticulosCreados(n), error, paso)))
                    return fallar(error);
            }
            if (!tramos.paso(error))
                return fallar(error);
            RefrescarTurnoAnulacion(n);
            desde = hasta;
            if (!seguir(filasPorPaso()))
                return detenida();
        }
        quitarTablaTemporal(kTablaRecreados);
    }

    // A reception whose rows hold what it found (rows "sin cambios", or an undo of it that had put
    // everything back and stopped before its mark) and that created nothing has nothing to undo.
    const long hechas = r.articulos + r.filas + r.borradores + r.borradoresQuitados + r.creados + r.fechas +
                        r.filasDeLaRecepcion + r.borradoresCambiados + r.completadas;
    if (hechas == 0 && !altas && (registro ? cambiadas == 0 : !cambios))
        return nadaQueAnular();

    // The mark, the undo's own record of it, and its turn given back, with its last stretch.
    if (!EjecutarSqlAnulacion(QStringLiteral("UPDATE MV_TRANSMISIONES SET OBSERVACIONES = ?") +
                                  SinMarcaDeAnulacion() +
                                  QStringLiteral(" where tipo = 'P' and transmision = ") + num(n),
                              error, {ado::Value(marca)}) ||
        !EjecutarSqlAnulacion(
            QStringLiteral("INSERT INTO V_AV_AzeciosAnuladas (Transmision, Usuario) SELECT ") + num(n) +
                QStringLiteral(", ? WHERE NOT EXISTS (SELECT 1 FROM V_AV_AzeciosAnuladas WHERE "
                               "Transmision = ") +
                num(n) + QLatin1Char(')'),
            error, {ado::Value(gUsuarioSistema.trimmed().left(50))}))
        return fallar(QStringLiteral("No se pudo marcar la sincronizacion como anulada: ") + error);
    if (!tramos.confirmar(error))
        return fallar(error);
    SoltarTurnoAnulacion(n);
    r.ok = true;
    return r;
}

void Dejados::agregar(const QString& codigo)
{
    ++cuenta;
    if (codigos.size() < kNombrados)
        codigos << codigo;
}

QString MensajeAnulacion(int n, const ResultadoAnulacion& r)
{
    if (r.yaAnulada)
        return QStringLiteral("La sincronizacion ") + num(n) + QStringLiteral(" ya fue anulada (") +
               r.observacion + QStringLiteral("): no le queda nada por anular. No se cambio nada.");
    if (r.nada)
        return QStringLiteral("La sincronizacion ") + num(n) +
               QStringLiteral(" no dejo precios que volver atras ni articulos dados de alta que borrar: no "
                              "habia nada que anular. No se cambio nada.");
    const QString crlf = QStringLiteral("\r\n");
    // What the undo leaves as it is: the message says "exactamente" only when nothing is.
    QStringList quedan;
    if (r.articulosSinRestaurar > 0)
        quedan << num(r.articulosSinRestaurar) + QStringLiteral(" articulos que ya no existen");
    if (r.filasSinRestaurar > 0)
        quedan << num(r.filasSinRestaurar) + QStringLiteral(" filas de listas de precios que ya no existen");
    if (r.borradoresSinRestaurar > 0)
        quedan << num(r.borradoresSinRestaurar) + QStringLiteral(" precios borrador que ya no existen");
    if (r.filasDeLaRecepcion > 0)
        quedan << num(r.filasDeLaRecepcion) +
                      QStringLiteral(
                          " filas de listas de precios que agrego la sincronizacion a articulos que ya "
                          "existian, que quedan");
    if (r.creadosDeOtra > 0)
        quedan << num(r.creadosDeOtra) +
                      QStringLiteral(
                          " articulos que dio de alta y una sincronizacion posterior volvio a dar de "
                          "alta, que quedan para esa");
    if (r.filasAgregadas > 0)
        quedan << num(r.filasAgregadas) +
                      QStringLiteral(" filas de listas de precios agregadas despues, que quedan como estan");
    if (r.borradoresCambiados > 0)
        quedan
            << num(r.borradoresCambiados) +
                   QStringLiteral(
                       " precios borrador que agrego la sincronizacion y cambiaron despues, que quedan como "
                       "estan");
    if (r.borradoresAgregados > 0)
        quedan << num(r.borradoresAgregados) +
                      QStringLiteral(" precios borrador agregados despues, que quedan como estan");
    // The rows changed since, each kind with the first of its codes.
    const auto dejados = [&quedan](const Dejados& d, const QString& que) {
        if (d.cuenta <= 0)
            return;
        QString codigos = d.codigos.join(QStringLiteral(", "));
        if (d.cuenta > d.codigos.size())
            codigos += QStringLiteral(" y ") + num(d.cuenta - d.codigos.size()) + QStringLiteral(" mas");
        quedan << num(d.cuenta) + QLatin1Char(' ') + que + QStringLiteral(": ") + codigos;
    };
    const QString cambiaron = QStringLiteral(" cambiaron despues de esta sincronizacion y quedan como estan");
    dejados(r.articulosCambiados, QStringLiteral("articulos") + cambiaron);
    dejados(r.filasCambiadas, QStringLiteral("filas de listas de precios") + cambiaron);
    dejados(r.borradoresDejados, QStringLiteral("precios borrador") + cambiaron);
    dejados(r.creadosCambiados, QStringLiteral("articulos que dio de alta") + cambiaron);
    dejados(r.creadosNombrados,
            QStringLiteral("articulos que dio de alta y que otros datos nombran (movimientos de stock, "
                           "comprobantes u otra sincronizacion), que quedan"));
    const auto linea = [&crlf](long cuenta, const QString& texto) {
        return cuenta > 0 ? texto + num(cuenta) + crlf : QString();
    };
    return QStringLiteral("Sincronizacion ") + num(n) + QStringLiteral(" anulada.") + crlf + crlf +
           QStringLiteral("Articulos devueltos a su precio anterior: ") + num(r.articulos) + crlf +
           QStringLiteral("Filas de listas de precios devueltas: ") + num(r.filas) + crlf +
           QStringLiteral("Articulos dados de alta que se borraron: ") + num(r.creados) + crlf +
           linea(r.borradores, QStringLiteral("Precios borrador devueltos: ")) +
           linea(r.borradoresQuitados,
                 QStringLiteral("Precios borrador que agrego la sincronizacion y se borraron: ")) +
           linea(r.fechas, QStringLiteral("Articulos devueltos a su fecha de ultimo costo anterior: ")) +
           linea(r.completadas,
                 QStringLiteral("Valores que una anulacion anterior dejo y ahora se devolvieron: ")) +
           crlf +
           (!r.desdeSnapshot ? QStringLiteral("Esta sincronizacion es anterior al respaldo completo: se "
                                              "reconstruyo desde el historial de precios. Revise algunos "
                                              "articulos.")
            : quedan.isEmpty()
                ? QStringLiteral("Se volvio exactamente a los valores previos a la sincronizacion.")
                // What is left, one kind a line.
                : QStringLiteral("No se pudo volver a todos los valores previos a la sincronizacion:") +
                      crlf + QStringLiteral("- ") + quedan.join(crlf + QStringLiteral("- ")));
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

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
#include "platform/schema/FamilySchema.h"
#include "pricing/RecepcionesPrecios.h"
#include "pricing/Replicacion.h"
#include "pricing/SnapshotPrecios.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>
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

// The supplier's code the message names an article by (NombreArticulo), as one expression of either
// dialect over the article's code as a row holds it (`articulo`): the article's own supplier code,
// else `propio` (a price-list row's own, IDARTICULOPROVEEDOR), else ''. One seek of the articles'
// code index, in the statement that picks the code.
QString proveedorDe(const QString& articulo, const QString& propio = QString())
{
    return QStringLiteral("COALESCE(NULLIF(LTRIM(RTRIM((SELECT MAX(NA.CODIGOARTPROVEEDOR) FROM "
                          "V_MA_ARTICULOS NA WHERE NA.IDARTICULO = ") +
           articulo + QStringLiteral("))), '')") +
           (propio.isEmpty() ? QString() : QStringLiteral(", LTRIM(RTRIM(") + propio + QStringLiteral("))")) +
           QStringLiteral(", '')");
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

// A statement of the embedded database alone (the versions are kept there only).
SentenciaDialecto soloSqlite(const QString& sql)
{
    return {QString(), sql};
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
Pares preciosDeFila(const QString& alias, const QStringList& columnas,
                    const QString& copia = QStringLiteral("S"))
{
    Pares p;
    for (const QString& c : columnas)
        p.emplace_back(alias + QLatin1Char('.') + c.toUpper(), copia + QLatin1Char('.') + c);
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
std::pair<QString, QString> textoDeFila(const QString& columna, bool sqlite,
                                        const QString& copia = QStringLiteral("S"))
{
    const QString fila = isnull(sqlite) + columna + QStringLiteral(",'')");
    return {fila, QStringLiteral("COALESCE(") + copia + QStringLiteral(".Texto, ") + fila + QLatin1Char(')')};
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

// --- A reception made before the versions ----------------------------------------------------
// Its undo cannot tell who wrote a row last; it leaves every row that something after it shows
// changed: a later reception that copied the article (taken for each step, through the snapshot's
// index, in a temporary table), a record of what a reception of the version before wrote that the
// row no longer holds (or a later one's), a version the row got since the versions began (on the
// embedded database), or a price history row of the article written after the reception's time.
// The rows it writes back it could not check for what others wrote before the versions began: it
// names them.
const QString kTablaSiguientes = QStringLiteral("#AnulacionSiguiente");
// The versions the undos took for their own writes, each with the reception it undid (the embedded
// database's).
const QString kTablaVersionesAnulacion = QStringLiteral("V_AV_AzeciosVersionesAnulacion");
const QString kTablaSiguientesSqlite = QStringLiteral("temp.\"#AnulacionSiguiente\"");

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

// Reception `transmision` (an expression) was undone: by an undo's record of it, or by the mark an
// undo of an earlier version of the program left on it.
QString recepcionDeshecha(const QString& transmision)
{
    return QStringLiteral("(EXISTS (SELECT 1 FROM V_AV_AzeciosAnuladas Z WHERE Z.Transmision = ") +
           transmision +
           QStringLiteral(
               ") OR EXISTS (SELECT 1 FROM MV_TRANSMISIONES TA WHERE TA.Tipo = 'P' AND TA.Transmision = ") +
           transmision + QStringLiteral(" AND TA.OBSERVACIONES LIKE 'ANULA %'))");
}

// On the embedded database: the first version given after reception n, made without versions,
// ended (a row that holds it or a later one was written since). A reception made before the versions
// began has none of its own: every version is later (0). One that a program without versions made
// on a database that has them gave its rows the versions of their time through the triggers: the
// versions later than its own begin with the first stretch of a later reception or the first version
// an undo of it or of a later one took (none yet: no version is later). Versions below that were
// given while it ran or after it, before anything that records versions: its record of what it wrote
// tells those rows, and what it writes back there is named as unchecked.
QString primeraVersionDespues(int n)
{
    return QStringLiteral("(SELECT CASE WHEN IFNULL((SELECT datetime(date(R.Fecha) || ' ' || R.Hora) FROM "
                          "MV_TRANSMISIONES R WHERE R.Tipo = 'P' AND R.Transmision = ") +
           num(n) + QStringLiteral("), '') < IFNULL((SELECT Desde FROM ") +
           QLatin1String(kVersionCounterTable) +
           QStringLiteral(" WHERE Clave = 1), '') THEN 0 ELSE IFNULL((SELECT MIN(z.Version) FROM (SELECT "
                          "MIN(Version) AS Version FROM V_AV_AzeciosTramos WHERE Transmision > ") +
           num(n) + QStringLiteral(" UNION ALL SELECT MIN(Version) FROM ") + kTablaVersionesAnulacion +
           QStringLiteral(" WHERE Transmision >= ") + num(n) +
           QStringLiteral(") z), 9223372036854775807) END)");
}

// A version row V (the row's) says the row was written after reception n, made without versions.
QString versionPosterior(int n, const QString& v = QStringLiteral("V"))
{
    return v + QStringLiteral(".Version >= ") + primeraVersionDespues(n);
}

// The row (alias of kind c) holds the copy that the first reception after n to copy it took, the
// value that stood before that one: a later reception that was undone left the row as it found it.
// (A later reception that was not undone keeps the row whatever it holds.)
QString comoLaHalloLaSiguiente(int n, Clase c, bool sqlite)
{
    const QString fila = aliasDe(c);
    Pares p;
    switch (c) {
    case Clase::Articulo:
        p = preciosDeFila(fila, kPreciosArticulo, QStringLiteral("L"));
        p.push_back(textoDeFila(fila + QStringLiteral(".OBSERVACIONES"), sqlite, QStringLiteral("L")));
        break;
    case Clase::Fila:
        p = preciosDeFila(fila, kPreciosFila, QStringLiteral("L"));
        break;
    case Clase::Borrador:
        p = preciosDeFila(fila, {QStringLiteral("Costo"), QStringLiteral("Precio4")}, QStringLiteral("L"));
        p.push_back(textoDeFila(fila + QStringLiteral(".Nombre"), sqlite, QStringLiteral("L")));
        break;
    }
    const QString clave = QStringLiteral(".IdArticulo = S.IdArticulo AND %1.IdLista = S.IdLista AND "
                                         "%1.TipoLista = S.TipoLista");
    // Where no later reception that stands copied the row (see libreDespues), the first later one that
    // copied it is the first undone one that did: sought among the undos' records, through their key.
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot L WHERE L.Transmision = (SELECT "
                          "MIN(Z.Transmision) FROM V_AV_AzeciosAnuladas Z JOIN V_AV_AzeciosSnapshot L2 ON "
                          "L2.Transmision = Z.Transmision AND L2") +
           clave.arg(QStringLiteral("L2")) + QStringLiteral(" WHERE Z.Transmision > ") + num(n) +
           QStringLiteral(") AND L") + clave.arg(QStringLiteral("L")) + QStringLiteral(" AND ") +
           difieren(p, sqlite) + QLatin1Char(')');
}

// A record of what reception W.Transmision wrote that says the row changed after reception n: a
// later reception's that was not undone, or n's own when the row no longer holds it (or n found
// someone else's write there, or left the row).
QString registroPosterior(int n, const QString& difiere)
{
    return QStringLiteral("W.Transmision >= ") + num(n) + QStringLiteral(" AND (W.Transmision > ") + num(n) +
           QStringLiteral(" AND NOT ") + recepcionDeshecha(QStringLiteral("W.Transmision")) +
           QStringLiteral(" OR W.Transmision = ") + num(n) +
           QStringLiteral(" AND (W.Ajeno = 1 OR W.Quedo = 1 OR ") + difiere + QStringLiteral("))");
}

// Nothing after reception n shows the row (alias of kind c) of the copy S changed: the condition
// under which such a reception's undo writes it back. The undos' own writes are no change: an
// undone later reception counts only where the row no longer holds what that reception found.
QString libreDespues(int n, Clase c, bool sqlite)
{
    const QString fila = aliasDe(c);
    QString r = QStringLiteral("NOT EXISTS (SELECT 1 FROM ") +
                (sqlite ? kTablaSiguientesSqlite : kTablaSiguientes) +
                QStringLiteral(" X WHERE X.IdArticulo = S.IdArticulo) AND NOT EXISTS (SELECT 1 FROM "
                               "V_AV_AzeciosGrabados W WHERE W.IdArticulo = S.IdArticulo AND W.IdLista = "
                               "S.IdLista AND W.TipoLista = S.TipoLista AND ") +
                registroPosterior(n, difieren(paresRegistro(c, fila, sqlite), sqlite)) +
                QStringLiteral(") AND ") + comoLaHalloLaSiguiente(n, c, sqlite);
    if (sqlite)
        r += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + QLatin1String(kVersionTable) +
             QStringLiteral(" V WHERE V.Fila = ") + fila + QStringLiteral(".ID * 4 + ") +
             QString::number(claseDeVersion(c)) + QStringLiteral(" AND ") + versionPosterior(n) +
             QLatin1Char(')');
    return r;
}

// The articles that a price history row written after the reception's time names (either layout of
// the code), taken once for the undo (see historiaPosterior): every row of theirs is left.
const QString kTablaPosteriores = QStringLiteral("#AnulacionPosteriores");
const QString kTablaPosterioresSqlite = QStringLiteral("temp.\"#AnulacionPosteriores\"");

QString sinHistoriaPosterior(bool sqlite)
{
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM ") +
           (sqlite ? kTablaPosterioresSqlite : kTablaPosteriores) +
           QStringLiteral(" Y WHERE Y.IdArticulo = S.IdArticulo)");
}

// The articles of a step of a reception made before the versions that the undo leaves, taken before
// it writes any back: those something after the reception shows changed, and those one of whose
// price-list rows it shows changed. An article and its rows go back or stay together.
const QString kTablaDejados = QStringLiteral("#AnulacionDejados");
const QString kTablaDejadosSqlite = QStringLiteral("temp.\"#AnulacionDejados\"");

// `conUnidad`: an article goes back only with its rows (see kTablaDejados).
QString libre(int n, Clase c, bool sqlite, bool conUnidad = true)
{
    return libreDespues(n, c, sqlite) + QStringLiteral(" AND ") + sinHistoriaPosterior(sqlite) +
           (c == Clase::Articulo && conUnidad ? QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") +
                                                    (sqlite ? kTablaDejadosSqlite : kTablaDejados) +
                                                    QStringLiteral(" D WHERE D.IdArticulo = S.IdArticulo)")
                                              : QString());
}

// The price-list row P no longer holds its copy S, and its article goes back with it: an article
// and its rows go back or stay together, named once, by the article (one the undo leaves that no
// longer holds its copy).
QString filaDelArticuloDifiere(int n, bool sqlite)
{
    Pares articulo = preciosDeFila(QStringLiteral("A"), kPreciosArticulo, QStringLiteral("SA"));
    articulo.push_back(textoDeFila(QStringLiteral("A.OBSERVACIONES"), sqlite, QStringLiteral("SA")));
    return filaDifiere(sqlite) + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") +
           (sqlite ? kTablaDejadosSqlite : kTablaDejados) +
           QStringLiteral(" D JOIN V_AV_AzeciosSnapshot SA ON SA.Transmision = ") + num(n) +
           QStringLiteral(
               " AND SA.IdArticulo = D.IdArticulo AND SA.IdLista = '' AND SA.TipoLista = '' JOIN "
               "V_MA_ARTICULOS A ON A.IDARTICULO = SA.IdArticulo WHERE D.IdArticulo = S.IdArticulo AND ") +
           difieren(articulo, sqlite) + QLatin1Char(')');
}

// The row the copy S is of, by its whole key: a price-list row with its list type as the copy holds
// it, or (`tipoNulo`) without one.
QString claveDeFila(bool tipoNulo)
{
    return QStringLiteral("P.IDLISTA = S.IdLista AND ") +
           (tipoNulo ? QStringLiteral("P.TIPOLISTA IS NULL AND S.TipoLista = ''")
                     : QStringLiteral("P.TIPOLISTA = S.TipoLista")) +
           QStringLiteral(" AND P.IDARTICULO = S.IdArticulo");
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

// Whether reception n recorded what it wrote by the versions of this program.
QString SentenciaConVersiones(int n)
{
    return QStringLiteral("SELECT TOP 1 1 FROM V_AV_AzeciosTramos WHERE Transmision = ") + num(n);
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

} // namespace

// The articles of reception n's copies and creations that a price history row written after the
// reception's time names (a change of another program's, or of a later reception made before the
// snapshot): taken once, through the history's index by article and time.
SentenciaDialecto SentenciaHistoriaPosterior(int n, const QDateTime& t1)
{
    const auto sql = [&](bool sqlite) {
        const QString despues = sqlite ? momentoSqlite(t1) : momentoSqlServer(t1);
        const auto de = [&](const QString& origen) {
            return QStringLiteral("SELECT z.IdArticulo FROM (") + origen +
                   QStringLiteral(") z WHERE EXISTS (SELECT 1 FROM V_AV_AzeciosHis h WHERE ") +
                   codigoDe(QStringLiteral("h.IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"),
                            QStringLiteral("z.IdArticulo"), kAnchoArticulo, sqlite) +
                   QStringLiteral(" AND h.FechaHora >= ") + despues +
                   // Since the versions began they tell every write: a history row of then (a later
                   // reception's that was undone, say) shows nothing more.
                   (sqlite ? QStringLiteral(" AND h.FechaHora < IFNULL((SELECT Desde FROM ") +
                                 QLatin1String(kVersionCounterTable) +
                                 QStringLiteral(" WHERE Clave = 1), '9999-12-31 00:00:00')")
                           : QString()) +
                   QLatin1Char(')');
        };
        return QStringLiteral("INSERT INTO ") + (sqlite ? kTablaPosterioresSqlite : kTablaPosteriores) +
               QStringLiteral(" (IdArticulo) ") +
               de(QStringLiteral(
                      "SELECT DISTINCT IdArticulo FROM V_AV_AzeciosSnapshot WHERE Transmision = ") +
                  num(n)) +
               QStringLiteral(" UNION ") +
               de(QStringLiteral("SELECT DISTINCT IdArticulo FROM V_AV_AzeciosProvHis WHERE Transmision = ") +
                  num(n) + QStringLiteral(" AND Tipo IN ('A', 'M')"));
    };
    return {sql(false), sql(true)};
}

SentenciaDialecto SentenciaCrearPosteriores()
{
    return {QStringLiteral("CREATE TABLE ") + kTablaPosteriores +
                QStringLiteral(" (IdArticulo nvarchar(25) COLLATE DATABASE_DEFAULT NOT NULL PRIMARY KEY)"),
            QString()};
}

SentenciaDialecto SentenciaRestaurarArticulos(int n)
{
    // The cost date goes back with the prices (where they differ still).
    const auto condicion = [n](bool sqlite) {
        return copiaDeArticulo(n) + QStringLiteral(" AND ") + articuloDifiere(sqlite) +
               QStringLiteral(" AND ") + libre(n, Clase::Articulo, sqlite);
    };
    return {QStringLiteral("UPDATE A SET ") + asignacionesArticulo(false) +
                QStringLiteral(", FHULTIMOCOSTO = S.FhUltimoCosto") +
                QStringLiteral(" FROM V_AV_AzeciosSnapshot S JOIN V_MA_ARTICULOS A ON A.IDARTICULO = "
                               "S.IdArticulo WHERE ") +
                condicion(false),
            QStringLiteral("UPDATE V_MA_ARTICULOS AS A SET ") + asignacionesArticulo(true) +
                QStringLiteral(
                    ", FHULTIMOCOSTO = S.FhUltimoCosto FROM V_AV_AzeciosSnapshot S WHERE A.IDARTICULO = "
                    "S.IdArticulo AND ") +
                condicion(true)};
}

SentenciaDialecto SentenciaRestaurarListas(int n, bool tipoNulo)
{
    // The row's whole key, its list type as the copy holds it or, for a copy of a row without a
    // type, NULL: two statements, each sought through the list's unique index.
    const auto condicion = [n](bool sqlite) {
        return copiaDeFila(n) + QStringLiteral(" AND ") + filaDelArticuloDifiere(n, sqlite) +
               QStringLiteral(" AND ") + libre(n, Clase::Fila, sqlite);
    };
    return {QStringLiteral("UPDATE P SET ") + kAsignacionesFila +
                QStringLiteral(" FROM V_AV_AzeciosSnapshot S JOIN V_MA_PRECIOS P ON ") +
                claveDeFila(tipoNulo) + QStringLiteral(" WHERE ") + condicion(false),
            QStringLiteral("UPDATE V_MA_PRECIOS AS P SET ") + kAsignacionesFila +
                QStringLiteral(" FROM V_AV_AzeciosSnapshot S WHERE ") + claveDeFila(tipoNulo) +
                QStringLiteral(" AND ") + condicion(true)};
}

SentenciaDialecto SentenciaRestaurarBorradores(int n)
{
    const auto condicion = [n](bool sqlite) {
        return pasoSnapshot(n, QStringLiteral("S")) + QStringLiteral(" AND S.TipoLista = ") +
               literalTipo(kSnapshotBorrador) + QStringLiteral(" AND ") + borradorDifiere(sqlite) +
               QStringLiteral(" AND ") + libre(n, Clase::Borrador, sqlite);
    };
    return {
        QStringLiteral("UPDATE B SET ") + asignacionesBorrador(false) +
            QStringLiteral(" FROM V_AV_AzeciosSnapshot S JOIN V_MA_PRECIOS_BORRADOR B ON B.IDARTICULO = "
                           "S.IdArticulo AND B.TIPOLISTA = 'V' AND B.idLista = S.IdLista WHERE ") +
            condicion(false),
        QStringLiteral("UPDATE V_MA_PRECIOS_BORRADOR AS B SET ") + asignacionesBorrador(true) +
            QStringLiteral(" FROM V_AV_AzeciosSnapshot S WHERE B.IDARTICULO = S.IdArticulo AND B.TIPOLISTA = "
                           "'V' AND B.idLista = S.IdLista AND ") +
            condicion(true)};
}

QString SentenciaColumnasQueNombran()
{
    return QStringLiteral(
        "SELECT c.TABLE_NAME, c.COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS c JOIN INFORMATION_SCHEMA.TABLES "
        "t ON "
        "t.TABLE_SCHEMA = c.TABLE_SCHEMA AND t.TABLE_NAME = c.TABLE_NAME WHERE t.TABLE_TYPE = 'BASE TABLE' "
        "AND "
        "c.DATA_TYPE IN ('char', 'varchar', 'nchar', 'nvarchar') AND c.CHARACTER_MAXIMUM_LENGTH = (SELECT "
        "k.CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.COLUMNS k WHERE k.TABLE_NAME = 'V_MA_ARTICULOS' "
        "AND "
        "k.COLUMN_NAME = 'IDARTICULO') AND c.TABLE_NAME NOT IN ('V_MA_ARTICULOS', 'V_MA_PRECIOS', "
        "'V_MA_PRECIOS_BORRADOR') AND c.TABLE_NAME NOT LIKE 'V[_]AV[_]Azecios%' AND c.TABLE_NAME NOT LIKE "
        "'CORVINA[_]%' AND NOT EXISTS (SELECT 1 FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS p JOIN "
        "INFORMATION_SCHEMA.KEY_COLUMN_USAGE u ON u.CONSTRAINT_SCHEMA = p.CONSTRAINT_SCHEMA AND "
        "u.CONSTRAINT_NAME "
        "= p.CONSTRAINT_NAME WHERE p.TABLE_SCHEMA = c.TABLE_SCHEMA AND p.TABLE_NAME = c.TABLE_NAME AND "
        "p.CONSTRAINT_TYPE = 'PRIMARY KEY' AND u.COLUMN_NAME = c.COLUMN_NAME AND NOT EXISTS (SELECT 1 FROM "
        "INFORMATION_SCHEMA.KEY_COLUMN_USAGE o WHERE o.CONSTRAINT_SCHEMA = p.CONSTRAINT_SCHEMA AND "
        "o.CONSTRAINT_NAME = p.CONSTRAINT_NAME AND o.COLUMN_NAME <> c.COLUMN_NAME)) ORDER BY c.TABLE_NAME, "
        "c.ORDINAL_POSITION");
}

SentenciaDialecto SentenciaCrearSiguientes()
{
    return {QStringLiteral("CREATE TABLE ") + kTablaSiguientes +
                QStringLiteral(" (IdArticulo nvarchar(25) COLLATE DATABASE_DEFAULT NOT NULL PRIMARY KEY, "
                               "Transmision int NOT NULL)"),
            QString()};
}

namespace {

// The later reception T counts for what it copied unless it was undone: its undo gave back what it
// wrote, and where the row no longer holds what T found, that tells (see comoLaHalloLaSiguiente).
QString posteriorVigente()
{
    return QStringLiteral(" AND NOT ") + recepcionDeshecha(QStringLiteral("T.Transmision"));
}

} // namespace

SentenciaDialecto SentenciaSiguientes(int n)
{
    return {QStringLiteral("INSERT INTO ") + kTablaSiguientes +
                QStringLiteral(" (IdArticulo, Transmision) SELECT L.IdArticulo, MIN(L.Transmision) FROM "
                               "MV_TRANSMISIONES T JOIN V_AV_AzeciosSnapshot L ON L.Transmision = "
                               "T.Transmision WHERE T.Tipo = 'P' AND T.Transmision > ") +
                num(n) + posteriorVigente() +
                QStringLiteral(" AND L.IdArticulo > ? AND L.IdArticulo <= ? GROUP BY L.IdArticulo"),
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

// The undo holds the database in stretches, as the run does: each stretch is committed once it has
// held it for 25 ms (a test may ask for a commit after each step), so that other programs and runs
// never wait on the undo of a large reception for longer than that. The work is done in steps of
// the snapshot's articles; every step writes values, never adds to them, so an undo stopped between
// two stretches is completed by undoing the reception again. Inside a caller's own transaction the
// whole undo is that transaction's.
class Tramos {
public:
    // `recepcion`: the reception the undo undoes, which the versions it takes are recorded under.
    explicit Tramos(int recepcion)
        : m_recepcion(recepcion), m_propia(conexion().transactionLevel() == 0),
          m_conVersiones(VersionesDisponibles())
    {
        crearVersionesAnulacion();
    }

    bool abrir(QString& error)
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
    // After each step.
    bool paso(QString& error)
    {
        if (gFilasPorPasoFijadas == 0 && m_reloj.elapsed() < kMsPorTramo)
            return true;
        return confirmar(error) && abrir(error);
    }
    bool confirmar(QString& error)
    {
        if (!cerrarVersion(error)) {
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
        // What the stretch gave the points of sale goes to them now that it is committed.
        EnviarReplicacionesPendientes(true);
        entreGrupos();
        return true;
    }
    void deshacer()
    {
        m_version = 0;
        ado::Connection& cn = conexion();
        if (!m_propia || cn.transactionLevel() == 0)
            return;
        const ado::ErrorList errores = cn.errors();
        cn.rollbackTrans();
        cn.errors().restore(errores);
    }
    bool confirmado() const { return m_confirmado; }
    // The version the stretch's own writes get from here on (0 where the database keeps none): a
    // number nobody else holds, so that what the undo writes is told from what others wrote. Taken
    // before the stretch's first write that needs it.
    qint64 version() const { return m_version; }
    bool versionPropia(QString& error)
    {
        if (m_version != 0 || !m_conVersiones)
            return true;
        const QString contador = QLatin1String(kVersionCounterTable);
        ado::Value v;
        if (!EjecutarSqlAnulacion(soloSqlite(QStringLiteral("UPDATE ") + contador +
                                             QStringLiteral(" SET Ultima = Ultima + 1 WHERE Clave = 1")),
                                  error) ||
            !ValorEscalarSql(soloSqlite(QStringLiteral("SELECT Ultima FROM ") + contador +
                                        QStringLiteral(" WHERE Clave = 1")),
                             v, error))
            return false;
        m_version = v.toInt64();
        // Recorded: a row that holds it, or a later one, was written after every reception up to the
        // one undone.
        return EjecutarSqlAnulacion(
            soloSqlite(QStringLiteral("INSERT OR REPLACE INTO ") + kTablaVersionesAnulacion +
                       QStringLiteral(" (Version, Transmision) VALUES (?, ?)")),
            error, {ado::Value(static_cast<std::int64_t>(m_version)), ado::Value(m_recepcion)});
    }

private:
    bool cerrarVersion(QString& error)
    {
        if (m_version == 0)
            return true;
        m_version = 0;
        return EjecutarSqlAnulacion(soloSqlite(QStringLiteral("UPDATE ") +
                                               QLatin1String(kVersionCounterTable) +
                                               QStringLiteral(" SET Ultima = Ultima + 1 WHERE Clave = 1")),
                                    error);
    }

    int m_recepcion;
    bool m_propia;
    bool m_conVersiones;
    bool m_confirmado = false;
    qint64 m_version = 0;
    QElapsedTimer m_reloj;
};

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

void quitarArticulosHistorial()
{
    quitarTablaTemporal(kTablaX);
}

// The time of reception n's rows: from a minute before the time its row holds to six hours after,
// or to the next reception's time when that comes first.
bool ventanaRecepcion(int n, QDateTime& t0, QDateTime& t1, QString& error)
{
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
    t0 = QDateTime(dia, hora).addSecs(-60);
    t1 = t0.addSecs(6 * 3600);
    ado::Value prox;
    if (!ValorEscalarSql(SentenciaProximaRecepcion(n), prox, error))
        return false;
    if (!prox.isNull()) {
        const QDateTime p = prox.toDateTime();
        if (p.isValid() && p > t0 && p < t1)
            t1 = p;
    }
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

// The articles of the rebuild (X) that something after the reception shows changed: a later
// reception's copy or record, a price history row after its time, or (on the embedded database) a
// version since the versions began. Their prices are not rebuilt.
QString cambiadoDespues(int n, bool sqlite)
{
    QString r =
        QStringLiteral("EXISTS (SELECT 1 FROM MV_TRANSMISIONES T JOIN V_AV_AzeciosSnapshot L ON "
                       "L.Transmision = T.Transmision AND L.IdArticulo = X.IdArticulo WHERE T.Tipo = 'P' AND "
                       "T.Transmision > ") +
        num(n) +
        QStringLiteral(") OR EXISTS (SELECT 1 FROM V_AV_AzeciosGrabados W WHERE W.IdArticulo = X.IdArticulo "
                       "AND W.IdLista = '' AND W.TipoLista = '' AND W.Transmision > ") +
        num(n) + QStringLiteral(") OR EXISTS (SELECT 1 FROM ") +
        (sqlite ? kTablaPosterioresSqlite : kTablaPosteriores) +
        QStringLiteral(" Y WHERE Y.IdArticulo = X.IdArticulo)");
    if (sqlite)
        r += QStringLiteral(" OR EXISTS (SELECT 1 FROM V_MA_ARTICULOS A JOIN ") +
             QLatin1String(kVersionTable) +
             QStringLiteral(" V ON V.Fila = A.ID * 4 + 1 WHERE A.IDARTICULO = X.IdArticulo)");
    return r;
}

// The rows of a group of the rebuild's articles (and their price-list rows, under either layout of
// the code) that the rebuild wrote (the undo's own version) get no version, as before.
bool sinVersionReconstruida(qint64 version, const std::vector<ado::Value>& grupo, QString& error)
{
    if (!enSqlite() || version <= 0)
        return true;
    const QString versiones = QLatin1String(kVersionTable);
    const QString propia =
        QStringLiteral(" WHERE Version = ") + QString::number(version) + QStringLiteral(" AND Fila IN (");
    return EjecutarSqlAnulacion(
               soloSqlite(QStringLiteral("DELETE FROM ") + versiones + propia +
                          QStringLiteral("SELECT A.ID * 4 + 1 FROM ") + kTablaXSqlite +
                          QStringLiteral(" X JOIN V_MA_ARTICULOS A ON A.IDARTICULO = X.IdArticulo WHERE ") +
                          grupoDeX() + QLatin1Char(')')),
               error, grupo) &&
           EjecutarSqlAnulacion(
               soloSqlite(QStringLiteral("DELETE FROM ") + versiones + propia +
                          QStringLiteral("SELECT P.ID * 4 + 2 FROM ") + kTablaXSqlite +
                          QStringLiteral(" X JOIN V_MA_PRECIOS P ON ") +
                          codigoDe(QStringLiteral("P.IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"),
                                   QStringLiteral("X.IdArticulo"), kAnchoArticulo, true) +
                          QStringLiteral(" WHERE ") + grupoDeX() + QLatin1Char(')')),
               error, grupo);
}

// The rebuild from the histories, in groups of the reception's articles (X, taken once and
// numbered in the order of their codes), each group's statements seeking the history's rows by
// article and time, in the stretches of the undo. The articles something after the reception shows
// changed are left, and named; those rebuilt are named too (nothing told whether another program
// wrote them after the reception). The counts are taken before the changes they count: the
// articles before any is written, each group's price-list rows before their update. `seguir` hears
// the articles of each group as they are done; false stops the rebuild there (no error).
bool reconstruir(int n, const QString& columnaProveedor, const QDateTime& t0, const QDateTime& t1,
                 ResultadoAnulacion& r, QString& error, Tramos& tramos,
                 const std::function<bool(long)>& seguir)
{
    quitarArticulosHistorial();
    error.clear();
    const bool hecho = [&] {
        const auto nombres = [&](const QString& donde, bool sqlite) {
            return QStringLiteral("SELECT ") + (sqlite ? QString() : QStringLiteral("TOP 10 ")) +
                   QStringLiteral("X.IdArticulo, '', ") + proveedorDe(QStringLiteral("X.IdArticulo")) +
                   QStringLiteral(" FROM ") + (sqlite ? kTablaXSqlite : kTablaX) +
                   QStringLiteral(" X WHERE ") + donde + QStringLiteral(" ORDER BY X.Orden") +
                   (sqlite ? QStringLiteral(" LIMIT 10") : QString());
        };
        long dejados = 0;
        if (!EjecutarSqlAnulacion(SentenciaCrearArticulosHistorial(), error) ||
            !EjecutarSqlAnulacion(SentenciaArticulosHistorial(n), error) ||
            !leerCuentas({QStringLiteral("SELECT COUNT(*) FROM ") + kTablaX + QStringLiteral(" X WHERE ") +
                              cambiadoDespues(n, false),
                          QStringLiteral("SELECT COUNT(*) FROM ") + kTablaXSqlite +
                              QStringLiteral(" X WHERE ") + cambiadoDespues(n, true)},
                         {}, {&dejados}, error) ||
            !nombrar({nombres(cambiadoDespues(n, false), false), nombres(cambiadoDespues(n, true), true)}, {},
                     false, r.articulosCambiados, error) ||
            !EjecutarSqlAnulacion({QStringLiteral("DELETE X FROM ") + kTablaX + QStringLiteral(" X WHERE ") +
                                       cambiadoDespues(n, false),
                                   QStringLiteral("DELETE FROM ") + kTablaXSqlite +
                                       QStringLiteral(" AS X WHERE ") + cambiadoDespues(n, true)},
                                  error) ||
            !leerCuentas({QStringLiteral("SELECT COUNT(*), MAX(Orden) FROM ") + kTablaX, QString()}, {},
                         {&r.articulos, &r.filas}, error) ||
            !nombrar({nombres(QStringLiteral("1 = 1"), false), nombres(QStringLiteral("1 = 1"), true)}, {},
                     false, r.sinComprobar, error))
            return false;
        r.articulosCambiados.cuenta += dejados;
        r.sinComprobar.cuenta += r.articulos;
        // Group 0 runs even when there is no article.
        const long ultima = r.filas;
        r.filas = 0;
        const long grupos = ultima > 0 ? (ultima - 1) / kPorGrupo : 0;
        const auto grupo = [](long g) {
            return rango(ado::Value(static_cast<std::int64_t>(g * kPorGrupo)),
                         ado::Value(static_cast<std::int64_t>((g + 1) * kPorGrupo)));
        };
        const SentenciaDialecto precios = SentenciaReconstruirArticulos(columnaProveedor, t0, t1);
        const SentenciaDialecto cuenta = SentenciaContarListasHistorial(t0, t1);
        const SentenciaDialecto listas = SentenciaReconstruirListas(columnaProveedor, t0, t1);
        const SentenciaDialecto delGrupo{QStringLiteral("SELECT COUNT(*) FROM ") + kTablaX +
                                             QStringLiteral(" X WHERE ") + grupoDeX(),
                                         QString()};
        for (long g = 0; g <= grupos; ++g) {
            long articulos = 0;
            if (!leerCuentas(delGrupo, grupo(g), {&articulos}, error) || !tramos.versionPropia(error) ||
                !EjecutarSqlAnulacion(precios, error, grupo(g)) ||
                !sinVersionReconstruida(tramos.version(), grupo(g), error) || !tramos.paso(error))
                return false;
            entreGrupos();
            if (!seguir(articulos))
                return false;
        }
        for (long g = 0; g <= grupos; ++g) {
            long filas = 0;
            if (!leerCuentas(cuenta, grupo(g), {&filas}, error) || !tramos.versionPropia(error))
                return false;
            r.filas += filas;
            if ((filas > 0 && !EjecutarSqlAnulacion(listas, error, grupo(g))) ||
                !sinVersionReconstruida(tramos.version(), grupo(g), error) || !tramos.paso(error))
                return false;
            if (!seguir(0))
                return false;
        }
        return true;
    }();
    quitarArticulosHistorial();
    return hecho;
}

// The last article code of the step after `desde`: the step takes the snapshot's next rows (a
// code's rows all in one step), `articulos` codes. Null when no row is left.
bool siguientePasoSnapshot(int n, const ado::Value& desde, ado::Value& hasta, long& articulos, QString& error)
{
    std::vector<ado::Value> fila;
    if (!leerFila(
            {QStringLiteral("SELECT MAX(z.IdArticulo), COUNT(DISTINCT z.IdArticulo) FROM (SELECT TOP ") +
                 num(filasPorPaso()) +
                 QStringLiteral(" S.IdArticulo FROM V_AV_AzeciosSnapshot S WHERE S.Transmision = ") + num(n) +
                 QStringLiteral(" AND S.IdArticulo > ? ORDER BY S.IdArticulo) z"),
             QString()},
            {desde}, fila, error))
        return false;
    hasta = fila.empty() ? ado::Value() : fila.front();
    articulos = fila.size() > 1 ? static_cast<long>(fila.at(1).toInt64()) : 0;
    return true;
}

bool siguientePasoCreados(int n, const ado::Value& desde, ado::Value& hasta, long& creados, QString& error)
{
    std::vector<ado::Value> fila;
    if (!leerFila({QStringLiteral("SELECT MAX(z.ID), COUNT(*) FROM (SELECT TOP ") + num(filasPorPaso()) +
                       QStringLiteral(" H.ID FROM V_AV_AzeciosProvHis H WHERE H.Transmision = ") + num(n) +
                       QStringLiteral(" AND H.Tipo = 'A' AND H.ID > ? ORDER BY H.ID) z"),
                   QString()},
                  {desde}, fila, error))
        return false;
    hasta = fila.empty() ? ado::Value() : fila.front();
    creados = fila.size() > 1 ? static_cast<long>(fila.at(1).toInt64()) : 0;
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

// The step's copied rows: one a row (its kind and ID), with the copy it goes back to and that
// copy's version, what it holds now, and what becomes of it: 'G' gone, 'I' holds its copy's
// version, 'D' goes back, 'Q' left.
const QString kPaso = QStringLiteral("temp.\"#AnulacionPaso\"");

// The price-list rows of the step's copied articles that the snapshot holds no copy of: those the
// reception itself added (its 'NC', 'NV' notes; counted here with `conNotas`), and those others
// added since. The undo leaves both. `conPaso`: the step's copies are in the step table, where a
// row's own copy is found by its ID before the snapshot is searched by its codes.
bool contarFilasAgregadas(int n, const std::vector<ado::Value>& paso, ResultadoAnulacion& r, bool conNotas,
                          bool conPaso, QString& error)
{
    // A copy of the row in the step table, taken from the snapshot with the codes the row holds now.
    const QString copiaEnPaso =
        conPaso ? QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + kPaso +
                      QStringLiteral(" X WHERE X.Fila = P.ID * 4 + 2 AND X.IdArticulo = P.IDARTICULO AND "
                                     "X.IdLista = P.IDLISTA AND X.TipoLista = ISNULL(P.TIPOLISTA,''))")
                : QString();
    // Each row is read once, under the code as copied or under its other layout: whether the
    // snapshot holds no copy of it, and whether it holds the reception's note of it.
    const auto filas = [n, &copiaEnPaso](bool otra) {
        return QStringLiteral(
                   "SELECT CASE WHEN EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot C WHERE C.Transmision = ") +
               num(n) +
               QStringLiteral(
                   " AND C.IdArticulo = P.IDARTICULO AND C.IdLista = P.IDLISTA AND (C.TipoLista = ") +
               literalTipo(kSnapshotFilaCompraNueva) +
               QStringLiteral(" AND P.TIPOLISTA = 'C' OR C.TipoLista = ") +
               literalTipo(kSnapshotFilaVentaNueva) +
               QStringLiteral(
                   " AND P.TIPOLISTA = 'V')) THEN 1 ELSE 0 END AS Nota FROM V_AV_AzeciosSnapshot S "
                   "JOIN V_MA_PRECIOS P ON ") +
               deArticuloCopiado(QStringLiteral("P"), otra) + QStringLiteral(" WHERE ") + copiaDeArticulo(n) +
               copiaEnPaso +
               QStringLiteral(
                   " AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot C WHERE C.Transmision = ") +
               num(n) +
               QStringLiteral(" AND C.IdArticulo = P.IDARTICULO AND C.IdLista = P.IDLISTA AND C.TipoLista = "
                              "ISNULL(P.TIPOLISTA,''))");
    };
    long deLaRecepcion = 0;
    long todas = 0;
    if (!leerCuentas({QStringLiteral("SELECT SUM(z.Nota), COUNT(*) FROM (") + filas(false) +
                          QStringLiteral(" UNION ALL ") + filas(true) + QStringLiteral(") z"),
                      QString()},
                     rango(paso[0], paso[1], 2), {&deLaRecepcion, &todas}, error))
        return false;
    if (conNotas)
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

// --- A reception with versions (the embedded database) -----------------------------------------
// A row holding a version of the reception's (given by one of its stretches, or recorded by it
// statement by statement) was written last by the reception: its copy goes back, and the row gets
// the version it had then, so that it reads as the write before the reception left it. A row that
// holds the version it had when the reception copied it holds what it held then (the reception did
// not change it, or an earlier undo gave it back). Any other row was written since by someone else,
// and is left and named. A copy whose version the reception before it gave, and that reception was
// undone (its undo left the row, which was this one's), is followed down to that reception's copy:
// the row goes back to what stood before both.

const QString kCrearPaso = QStringLiteral(
    "CREATE TEMP TABLE IF NOT EXISTS \"#AnulacionPaso\" (Fila INTEGER PRIMARY KEY, Clase INTEGER NOT NULL, "
    "IdFila "
    "INTEGER NOT NULL, IdArticulo TEXT COLLATE SQLSERVER_CI, IdLista TEXT COLLATE SQLSERVER_CI, TipoLista "
    "TEXT "
    "COLLATE SQLSERVER_CI, Copia INTEGER, Version INTEGER, Actual INTEGER, Estado TEXT, Ajeno INTEGER NOT "
    "NULL "
    "DEFAULT 0, Nivel INTEGER NOT NULL DEFAULT 0, Sigue INTEGER NOT NULL DEFAULT 0, Anterior INTEGER, "
    "CopiaAnterior INTEGER, Alta INTEGER, Previa INTEGER NOT NULL DEFAULT 0)");

QString claseDeSnapshot(const QString& s)
{
    return QStringLiteral("CASE WHEN ") + s + QStringLiteral(".IdLista = '' AND ") + s +
           QStringLiteral(".TipoLista = '' THEN 1 WHEN ") + s + QStringLiteral(".TipoLista IN ('") +
           QLatin1String(kSnapshotBorrador) + QStringLiteral("','") + QLatin1String(kSnapshotBorradorNuevo) +
           QStringLiteral("') THEN 3 ELSE 2 END");
}

// The version `version` is one reception n gave.
QString versionDe(int n, const QString& version)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM V_AV_AzeciosTramos T WHERE T.Version = ") + version +
           QStringLiteral(" AND T.Transmision = ") + num(n) + QLatin1Char(')');
}

// The reception the version `version` is of, when that reception was undone. A version given
// before a gap of the versions vouches for nothing: another program may have written the row in the
// gap without raising it, so its copies are not followed down.
QString recepcionAnuladaDe(const QString& version)
{
    return QStringLiteral("(SELECT T.Transmision FROM V_AV_AzeciosTramos T WHERE T.Version = ") + version +
           QStringLiteral(" AND EXISTS (SELECT 1 FROM V_AV_AzeciosAnuladas Z WHERE Z.Transmision = "
                          "T.Transmision) AND NOT "
                          "EXISTS (SELECT 1 FROM ") +
           QLatin1String(kVersionGapTable) + QStringLiteral(" H WHERE H.Version > T.Version))");
}

// The row of a step's copy (alias) is there, by its ID.
QString filaPresente(const QString& x)
{
    return QStringLiteral("CASE ") + x +
           QStringLiteral(".Clase WHEN 1 THEN EXISTS (SELECT 1 FROM V_MA_ARTICULOS "
                          "WHERE ID = ") +
           x + QStringLiteral(".IdFila) WHEN 2 THEN EXISTS (SELECT 1 FROM V_MA_PRECIOS WHERE ID = ") + x +
           QStringLiteral(".IdFila) ELSE EXISTS (SELECT 1 FROM V_MA_PRECIOS_BORRADOR WHERE ID = ") + x +
           QStringLiteral(".IdFila) END");
}

// One step of a reception with versions: the copies of the step's snapshot rows, and what each
// becomes. `paso`: the step's range of article codes.
bool clasificarPaso(int n, const std::vector<ado::Value>& paso, QString& error)
{
    const auto nativa = [&](const QString& sql, const std::vector<ado::Value>& valores = {}) {
        return EjecutarSqlAnulacion(soloSqlite(sql), error, valores);
    };
    return nativa(kCrearPaso) &&
           nativa(QStringLiteral(
               "CREATE INDEX IF NOT EXISTS temp.\"IX_AnulacionPaso_Articulo\" ON \"#AnulacionPaso\" "
               "(IdArticulo, Ajeno)")) &&
           nativa(QStringLiteral("DELETE FROM ") + kPaso) &&
           // The first copy of each row the step holds (one a row: the reception copies an article once),
           // with the version the row holds now.
           nativa(QStringLiteral("INSERT OR IGNORE INTO ") + kPaso +
                      QStringLiteral(" (Fila, Clase, IdFila, IdArticulo, IdLista, TipoLista, Copia, Version, "
                                     "Actual, Estado) SELECT S.IdFila * 4 + ") +
                      claseDeSnapshot(QStringLiteral("S")) + QStringLiteral(", ") +
                      claseDeSnapshot(QStringLiteral("S")) +
                      QStringLiteral(
                          ", S.IdFila, S.IdArticulo, S.IdLista, S.TipoLista, S.Id, S.Version, V.Version, 'Q' "
                          "FROM V_AV_AzeciosSnapshot S LEFT JOIN ") +
                      QLatin1String(kVersionTable) + QStringLiteral(" V ON V.Fila = S.IdFila * 4 + ") +
                      claseDeSnapshot(QStringLiteral("S")) + QStringLiteral(" WHERE ") +
                      pasoSnapshot(n, QStringLiteral("S")) +
                      QStringLiteral(" AND S.IdFila IS NOT NULL AND S.TipoLista NOT IN ('") +
                      QLatin1String(kSnapshotBorradorNuevo) + QStringLiteral("','") +
                      QLatin1String(kSnapshotFilaCompraNueva) + QStringLiteral("','") +
                      QLatin1String(kSnapshotFilaVentaNueva) + QStringLiteral("') ORDER BY S.Id"),
                  paso) &&
           // An article others wrote between two stretches of the reception: all its rows are left.
           nativa(QStringLiteral("UPDATE ") + kPaso +
                  QStringLiteral(
                      " SET Ajeno = 1 WHERE Clase = 1 AND EXISTS (SELECT 1 FROM V_AV_AzeciosAjenos F WHERE "
                      "F.Fila = ") +
                  kPaso + QStringLiteral(".Fila AND F.Transmision = ") + num(n) + QStringLiteral(")")) &&
           nativa(QStringLiteral("UPDATE ") + kPaso + QStringLiteral(" SET Estado = CASE WHEN NOT (") +
                  filaPresente(kPaso) +
                  QStringLiteral(") THEN 'G' WHEN Actual IS Version THEN 'I' WHEN EXISTS (SELECT 1 FROM ") +
                  kPaso + QStringLiteral(" J WHERE J.Ajeno = 1 AND J.IdArticulo = ") + kPaso +
                  QStringLiteral(".IdArticulo) THEN 'Q' WHEN ") +
                  versionDe(n, kPaso + QStringLiteral(".Actual")) +
                  QStringLiteral(" THEN 'D' ELSE 'Q' END, Sigue = 1")) &&
           // A row a later reception wrote, whose copy there holds the version this reception's copy
           // holds: this reception never wrote it, and it is not its to leave.
           nativa(QStringLiteral("UPDATE ") + kPaso +
                  QStringLiteral(
                      " SET Estado = 'I' WHERE Estado = 'Q' AND EXISTS (SELECT 1 FROM V_AV_AzeciosTramos T "
                      "JOIN V_AV_AzeciosSnapshot L ON L.Transmision = T.Transmision AND L.IdArticulo = ") +
                  kPaso + QStringLiteral(".IdArticulo WHERE T.Version = ") + kPaso +
                  QStringLiteral(".Actual AND T.Transmision <> ") + num(n) +
                  QStringLiteral(" AND L.IdFila = ") + kPaso + QStringLiteral(".IdFila AND L.IdLista = ") +
                  kPaso + QStringLiteral(".IdLista AND L.TipoLista = ") + kPaso +
                  QStringLiteral(".TipoLista AND L.Version IS ") + kPaso + QStringLiteral(".Version)")) &&
           // An article and its price-list rows go back together or stay together: where one of them
           // stays, those that would go back stay with it ('U').
           nativa(
               QStringLiteral("UPDATE ") + kPaso +
               QStringLiteral(" SET Estado = 'U' WHERE Estado = 'D' AND Clase IN (1, 2) AND EXISTS (SELECT 1 "
                              "FROM ") +
               kPaso + QStringLiteral(" J WHERE J.IdArticulo = ") + kPaso +
               QStringLiteral(".IdArticulo AND J.Ajeno = 0 AND J.Clase IN (1, 2) AND J.Estado = 'Q')"));
}

// An undone reception made before the versions that wrote last the row of the copy x goes back to
// (a copy made while the row had no version yet): the latest such reception whose record says it
// left in the row what the copy holds, and saw nobody else write it, with no reception between it
// and the copy's that copied the article. As far as its record can tell: the undo names those rows.
QString recepcionPreviaDe(const QString& x)
{
    const QString deLaCopia =
        QStringLiteral("(SELECT C.Transmision FROM V_AV_AzeciosSnapshot C WHERE C.Id = ") + x +
        QStringLiteral(".Copia)");
    Pares articulo = preciosDeFila(QStringLiteral("C"), kPreciosArticulo, QStringLiteral("W"));
    articulo.emplace_back(QStringLiteral("C.FhUltimoCosto"), QStringLiteral("W.FhUltimoCosto"));
    articulo.emplace_back(QStringLiteral("IFNULL(C.Texto,'')"), QStringLiteral("IFNULL(W.Texto,'')"));
    const QString registro =
        QStringLiteral(
            "EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot C JOIN V_AV_AzeciosGrabados W ON W.IdArticulo = "
            "C.IdArticulo AND W.IdLista = C.IdLista AND W.TipoLista = C.TipoLista AND W.Transmision = "
            "Z.Transmision WHERE C.Id = ") +
        x + QStringLiteral(".Copia AND W.Ajeno = 0 AND NOT CASE ") + x +
        QStringLiteral(".Clase WHEN 1 THEN ") + difieren(articulo, true) + QStringLiteral(" ELSE ") +
        difieren(preciosDeFila(QStringLiteral("C"), kPreciosFila, QStringLiteral("W")), true) +
        QStringLiteral(" END)");
    return QStringLiteral("(SELECT Z.Transmision FROM V_AV_AzeciosAnuladas Z WHERE Z.Transmision < ") +
           deLaCopia +
           QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosTramos R WHERE R.Transmision = "
                          "Z.Transmision) AND ") +
           registro +
           QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM MV_TRANSMISIONES T JOIN V_AV_AzeciosSnapshot L ON "
                          "L.Transmision = T.Transmision AND L.IdArticulo = ") +
           x +
           QStringLiteral(
               ".IdArticulo WHERE T.Tipo = 'P' AND T.Transmision > Z.Transmision AND T.Transmision < ") +
           deLaCopia + QStringLiteral(") ORDER BY Z.Transmision DESC LIMIT 1)");
}

// Follows the copies that go back down to the copies of the undone receptions before them, while
// the version a copy holds is such a reception's: each level counts as completed. A row such a
// reception created (it has no copy) keeps that reception's number (Alta): when it is an article,
// the undo of that reception completes by deleting it as its own undo would have. `seguidas`:
// whether any copy could be followed (when not, no row counts as completed, Previa or Alta).
bool seguirCopias(int n, bool& seguidas, QString& error)
{
    // A copy made while its row had no version of a reception's stretch: none yet (before the
    // versions), or one the triggers gave a write of another program's, or of a reception an
    // earlier version of the program made on a database with versions.
    const auto sinTramo = [](const QString& x) {
        return QStringLiteral("(") + x +
               QStringLiteral(".Version IS NULL OR NOT EXISTS (SELECT 1 FROM "
                              "V_AV_AzeciosTramos R WHERE R.Version = ") +
               x + QStringLiteral(".Version))");
    };
    seguidas = false;
    const auto nativa = [&](const QString& sql) { return EjecutarSqlAnulacion(soloSqlite(sql), error); };
    // Most steps have nothing to follow: no row going back holds a version of an undone reception,
    // and none was copied without a version while an undone reception made before this one and
    // before the versions is on record. Such a step leaves every row as it is.
    {
        const QString x = kPaso;
        ado::Value hay;
        if (!ValorEscalarSql(
                soloSqlite(QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + x +
                           QStringLiteral(" WHERE Estado = 'D' AND (") +
                           recepcionAnuladaDe(x + QStringLiteral(".Version")) +
                           QStringLiteral(" IS NOT NULL OR ") + sinTramo(x) +
                           QStringLiteral(" AND Clase IN (1, 2) AND EXISTS (SELECT 1 "
                                          "FROM V_AV_AzeciosAnuladas Z WHERE Z.Transmision < ") +
                           num(n) +
                           QStringLiteral(
                               " AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosTramos R WHERE R.Transmision = "
                               "Z.Transmision))))")),
                hay, error))
            return false;
        if (hay.toInt64() == 0)
            return true;
    }
    seguidas = true;
    for (int nivel = 0; nivel < 10000; ++nivel) {
        const QString x = kPaso;
        if (!nativa(QStringLiteral("UPDATE ") + x + QStringLiteral(" SET Anterior = ") +
                    recepcionAnuladaDe(x + QStringLiteral(".Version")) +
                    QStringLiteral(" WHERE Estado = 'D' AND Sigue = 1")) ||
            // A copy made while its row had no version yet: the row's last writer may be an undone
            // reception made before the versions (its undo left the row for this reception's).
            !nativa(QStringLiteral("UPDATE ") + x + QStringLiteral(" SET Anterior = ") +
                    recepcionPreviaDe(x) + QStringLiteral(" WHERE Estado = 'D' AND Sigue = 1 AND ") +
                    sinTramo(x) + QStringLiteral(" AND Clase IN (1, 2)")) ||
            !nativa(QStringLiteral("UPDATE ") + x +
                    QStringLiteral(" SET Previa = 1 WHERE Estado = 'D' AND Sigue = 1 AND ") + sinTramo(x) +
                    QStringLiteral(" AND Anterior IS NOT NULL")) ||
            !nativa(QStringLiteral("UPDATE ") + x +
                    QStringLiteral(" SET Sigue = 0 WHERE Estado = 'D' AND Sigue = 1 AND Anterior IS NULL")) ||
            // The copies of a reception made before the versions name no row's ID.
            !nativa(QStringLiteral("UPDATE ") + x +
                    QStringLiteral(" SET CopiaAnterior = (SELECT MIN(L.Id) FROM V_AV_AzeciosSnapshot L WHERE "
                                   "L.Transmision = ") +
                    x + QStringLiteral(".Anterior AND L.IdArticulo = ") + x +
                    QStringLiteral(".IdArticulo AND (L.IdFila = ") + x + QStringLiteral(".IdFila OR ") +
                    sinTramo(x) + QStringLiteral(" AND L.IdFila IS NULL) AND L.IdLista = ") + x +
                    QStringLiteral(".IdLista AND L.TipoLista = ") + x +
                    QStringLiteral(".TipoLista) WHERE Estado = 'D' AND Sigue = 1")) ||
            !nativa(QStringLiteral("UPDATE ") + x +
                    QStringLiteral(" SET Alta = Anterior, Sigue = 0 WHERE Estado = 'D' AND Sigue = 1 AND "
                                   "CopiaAnterior IS NULL")))
            return false;
        ado::Value siguen;
        if (!ValorEscalarSql(soloSqlite(QStringLiteral("SELECT COUNT(*) FROM ") + x +
                                        QStringLiteral(" WHERE Estado = 'D' AND Sigue = 1")),
                             siguen, error))
            return false;
        if (siguen.toInt64() == 0)
            return true;
        if (!nativa(
                QStringLiteral("UPDATE ") + x +
                QStringLiteral(
                    " SET Copia = CopiaAnterior, Version = (SELECT L.Version FROM V_AV_AzeciosSnapshot L "
                    "WHERE L.Id = ") +
                x +
                QStringLiteral(".CopiaAnterior), Nivel = Nivel + 1, CopiaAnterior = NULL, Anterior = NULL "
                               "WHERE Estado = 'D' AND Sigue = 1")))
            return false;
    }
    return true;
}

// The step's rows of a kind that it leaves (`cuenta` of them), the first `cuantas` of their codes (a
// price-list row's with its list), for the message.
// A step's row of kind `clase` (of kPaso) that the undo leaves, as the message counts it: an
// article and its price-list rows left together are named once, by the article.
QString dejadoEnPaso(int clase)
{
    if (clase == 3)
        return QStringLiteral("Clase = 3 AND Estado = 'Q'");
    return QStringLiteral("Clase = ") + num(clase) + QStringLiteral(" AND Estado IN ('Q', 'U')") +
           (clase == 2 ? QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + kPaso +
                             QStringLiteral(" J WHERE J.IdArticulo = ") + kPaso +
                             QStringLiteral(".IdArticulo AND J.Clase = 1 AND J.Estado IN ('Q', 'U'))")
                       : QString());
}

// A column of the row of kind `clase` (of kPaso) that a step's row is of, as it is now (NULL when
// the row is gone).
QString deFilaEnPaso(int clase, const QString& columna)
{
    return QStringLiteral("(SELECT R.") + columna + QStringLiteral(" FROM ") +
           (clase == 1   ? QStringLiteral("V_MA_ARTICULOS")
            : clase == 2 ? QStringLiteral("V_MA_PRECIOS")
                         : QStringLiteral("V_MA_PRECIOS_BORRADOR")) +
           QStringLiteral(" R WHERE R.ID = ") + kPaso + QStringLiteral(".IdFila)");
}

// The supplier's code a step's row of kind `clase` is named by, from its row as it is now (a row
// gone since is named by what its copy holds: no supplier's code).
QString proveedorEnPaso(int clase)
{
    const QString articulo = deFilaEnPaso(clase, QStringLiteral("IDARTICULO"));
    return clase == 2 ? proveedorDe(articulo, deFilaEnPaso(2, QStringLiteral("IDARTICULOPROVEEDOR")))
                      : proveedorDe(articulo);
}

bool nombrarDejados(int clase, const QString& donde, long cuenta, int cuantas, Dejados& nombres,
                    QString& error)
{
    if (cuenta == 0 || cuantas <= 0)
        return true;
    // Each by the code its row holds now (another program may have changed it since the copy).
    return nombrar(soloSqlite(QStringLiteral("SELECT COALESCE(") +
                              deFilaEnPaso(clase, QStringLiteral("IDARTICULO")) +
                              QStringLiteral(", IdArticulo), IdLista, ") + proveedorEnPaso(clase) +
                              QStringLiteral(" FROM ") + kPaso + QStringLiteral(" WHERE ") + donde +
                              QStringLiteral(" ORDER BY IdArticulo, IdLista LIMIT ") + num(cuantas)),
                   {}, clase == 2, nombres, error);
}

// The step's rows that go back get their copies and then the versions those copies held (a copy
// made before the row had one leaves it without). The rows are written only where they hold
// something else than their copy; each kind counted, with the articles that only get their cost
// date back. `seguidas`: as seguirCopias gave it.
bool devolverPaso(ResultadoAnulacion& r, bool seguidas, QString& error)
{
    const QString x = kPaso;
    const QString deCopia =
        QStringLiteral(" FROM ") + x + QStringLiteral(" X JOIN V_AV_AzeciosSnapshot S ON S.Id = X.Copia");
    const auto contar = [&](int clase, const QString& tabla, const QString& alias, const QString& difiere,
                            long& cuenta) {
        ado::Value v;
        if (!ValorEscalarSql(soloSqlite(QStringLiteral("SELECT COUNT(*)") + deCopia +
                                        QStringLiteral(" JOIN ") + tabla + QLatin1Char(' ') + alias +
                                        QStringLiteral(" ON ") + alias +
                                        QStringLiteral(".ID = X.IdFila WHERE X.Estado = 'D' AND X.Clase = ") +
                                        num(clase) + QStringLiteral(" AND ") + difiere),
                             v, error))
            return false;
        cuenta = static_cast<long>(v.toInt64());
        return true;
    };
    Pares fecha{{QStringLiteral("A.FHULTIMOCOSTO"), QStringLiteral("S.FhUltimoCosto")}};
    // The articles whose prices go back are counted before; those whose cost date alone goes back
    // and the price-list rows are the rest of what their updates change.
    long articulos = 0;
    long borradores = 0;
    if (!contar(1, QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("A"), articuloDifiere(true), articulos) ||
        !contar(3, QStringLiteral("V_MA_PRECIOS_BORRADOR"), QStringLiteral("B"), borradorDifiere(true),
                borradores))
        return false;
    r.articulos += articulos;
    r.borradores += borradores;
    // The drafts given back reach the points of sale once the stretch commits.
    std::vector<std::pair<QString, QString>> devueltos;
    if (borradores > 0) {
        ado::BatchResult b;
        if (!correr(
                soloSqlite(QStringLiteral("SELECT B.IDARTICULO, B.idLista") + deCopia +
                           QStringLiteral(" JOIN V_MA_PRECIOS_BORRADOR B ON B.ID = X.IdFila WHERE X.Estado = "
                                          "'D' AND X.Clase = 3 AND ") +
                           borradorDifiere(true)),
                {}, b, error))
            return false;
        if (b.rows)
            for (const auto& f : b.rows->rows)
                devueltos.emplace_back(TextoCampo(f.at(0)), TextoCampo(f.at(1)));
    }
    const QString desde =
        QStringLiteral(" FROM ") + x +
        QStringLiteral(" X, V_AV_AzeciosSnapshot S WHERE S.Id = X.Copia AND X.Estado = 'D' AND ");
    const QString versiones = QLatin1String(kVersionTable);
    ado::BatchResult deArticulos;
    ado::BatchResult deFilas;
    if (!correr(soloSqlite(QStringLiteral("UPDATE V_MA_ARTICULOS AS A SET ") + asignacionesArticulo(true) +
                           QStringLiteral(", FHULTIMOCOSTO = S.FhUltimoCosto") + desde +
                           QStringLiteral("X.Clase = 1 AND A.ID = X.IdFila AND (") + articuloDifiere(true) +
                           QStringLiteral(" OR ") + difieren(fecha, true) + QLatin1Char(')')),
                {}, deArticulos, error) ||
        !correr(soloSqlite(QStringLiteral("UPDATE V_MA_PRECIOS AS P SET ") + kAsignacionesFila + desde +
                           QStringLiteral("X.Clase = 2 AND P.ID = X.IdFila AND ") + filaDifiere(true)),
                {}, deFilas, error))
        return false;
    r.fechas += std::max(0L, deArticulos.rowsAffected - articulos);
    r.filas += std::max(0L, deFilas.rowsAffected);
    if ((borradores > 0 &&
         !EjecutarSqlAnulacion(soloSqlite(QStringLiteral("UPDATE V_MA_PRECIOS_BORRADOR AS B SET ") +
                                          asignacionesBorrador(true) + desde +
                                          QStringLiteral("X.Clase = 3 AND B.ID = X.IdFila AND ") +
                                          borradorDifiere(true)),
                               error)) ||
        // Each row as the write before the reception left it: that write's version, or none.
        !EjecutarSqlAnulacion(soloSqlite(QStringLiteral("INSERT OR REPLACE INTO ") + versiones +
                                         QStringLiteral(" (Fila, Version) SELECT Fila, Version FROM ") + x +
                                         QStringLiteral(" WHERE Estado = 'D' AND Version IS NOT NULL")),
                              error) ||
        !EjecutarSqlAnulacion(soloSqlite(QStringLiteral("DELETE FROM ") + versiones +
                                         QStringLiteral(" WHERE Fila IN (SELECT Fila FROM ") + x +
                                         QStringLiteral(" WHERE Estado = 'D' AND Version IS NULL)")),
                              error))
        return false;
    if (seguidas) {
        ado::Value completadas;
        if (!ValorEscalarSql(soloSqlite(QStringLiteral("SELECT SUM(Nivel) FROM ") + x +
                                        QStringLiteral(" WHERE Estado = 'D'")),
                             completadas, error))
            return false;
        r.completadas += static_cast<long>(completadas.toInt64());
    }
    for (const auto& [articulo, lista] : devueltos)
        replicarBorrador(OperacionReplicacion::Grabar, articulo, lista);
    if (!seguidas)
        return true;
    // The rows given back to what stood before an undone reception made before the versions: nothing
    // told whether another program wrote them before the versions began.
    ado::BatchResult previas;
    if (!correr(soloSqlite(QStringLiteral("SELECT IdArticulo, IdLista, Clase, CASE Clase WHEN 1 THEN ") +
                           proveedorEnPaso(1) + QStringLiteral(" WHEN 2 THEN ") + proveedorEnPaso(2) +
                           QStringLiteral(" ELSE ") + proveedorEnPaso(3) + QStringLiteral(" END FROM ") + x +
                           QStringLiteral(" WHERE Estado = 'D' AND Previa = 1 AND Alta IS NULL ORDER BY "
                                          "IdArticulo, IdLista")),
                {}, previas, error))
        return false;
    if (previas.rows)
        for (const auto& fila : previas.rows->rows)
            r.sinComprobar.agregar(TextoCampo(fila.at(0)), TextoCampo(fila.at(3)),
                                   fila.at(2).toInt64() == 2 ? TextoCampo(fila.at(1)) : QString());
    return true;
}

// The drafts the reception created that are still as it left them (`intactos`) go, each replicated
// to the points of sale and, when asked, named in `sinComprobar` (by its article, with the supplier's
// code `proveedores` gives it); the others are counted as left.
bool quitarBorradoresCreados(const std::vector<std::pair<QString, QString>>& creados,
                             const std::vector<bool>& intactos, ResultadoAnulacion& r, Dejados* sinComprobar,
                             const QStringList& proveedores, QString& error)
{
    for (std::size_t i = 0; i < creados.size(); ++i) {
        if (!intactos[i]) {
            ++r.borradoresCambiados;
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

// What else the step tells: the rows left (each kind counted, its first codes named), those gone,
// the rows the reception added to articles that existed before (its notes), and the drafts it
// created: deleted while they hold a version of the reception's, else left.
bool cerrarPaso(int n, const std::vector<ado::Value>& paso, ResultadoAnulacion& r, QString& error)
{
    // The rows left ('Q', 'U') and gone ('G') of each kind, counted in one pass over the step; the
    // articles left apart for another program's write between two stretches of the reception.
    long cuentas[3][2] = {};
    long durante = 0;
    const QString conAjeno = dejadoEnPaso(1) + QStringLiteral(" AND Ajeno = 1");
    const QString sinAjeno = dejadoEnPaso(1) + QStringLiteral(" AND Ajeno = 0");
    if (!leerCuentas(soloSqlite(QStringLiteral("SELECT SUM(") + sinAjeno +
                                QStringLiteral("), SUM(Clase = 1 AND Estado = 'G'), SUM(") + dejadoEnPaso(2) +
                                QStringLiteral("), SUM(Clase = 2 AND Estado = 'G'), SUM(") + dejadoEnPaso(3) +
                                QStringLiteral("), SUM(Clase = 3 AND Estado = 'G'), SUM(") + conAjeno +
                                QStringLiteral(") FROM ") + kPaso +
                                QStringLiteral(" WHERE Estado IN ('Q', 'U', 'G')")),
                     {},
                     {&cuentas[0][0], &cuentas[0][1], &cuentas[1][0], &cuentas[1][1], &cuentas[2][0],
                      &cuentas[2][1], &durante},
                     error))
        return false;
    if (!nombrarDejados(1, conAjeno, durante,
                        Dejados::kNombrados - static_cast<int>(r.articulosDurante.codigos.size()),
                        r.articulosDurante, error))
        return false;
    r.articulosDurante.cuenta += durante;
    for (const int clase : {1, 2, 3}) {
        Dejados& nombres = clase == 1   ? r.articulosCambiados
                           : clase == 2 ? r.filasCambiadas
                                        : r.borradoresDejados;
        const long dejadas = cuentas[clase - 1][0];
        const long idas = cuentas[clase - 1][1];
        if (!nombrarDejados(clase, clase == 1 ? sinAjeno : dejadoEnPaso(clase), dejadas,
                            Dejados::kNombrados - static_cast<int>(nombres.codigos.size()), nombres, error))
            return false;
        nombres.cuenta += dejadas;
        // The rows gone since, by the codes their copies hold (another program may have added a
        // row under the same code again).
        Dejados& idos = clase == 1 ? r.articulosIdos : clase == 2 ? r.filasIdas : r.borradoresIdos;
        if (!nombrarDejados(clase,
                            QStringLiteral("Clase = ") + num(clase) + QStringLiteral(" AND Estado = 'G'"),
                            idas, Dejados::kNombrados - static_cast<int>(idos.codigos.size()), idos, error))
            return false;
        idos.cuenta += idas;
        (clase == 1   ? r.articulosSinRestaurar
         : clase == 2 ? r.filasSinRestaurar
                      : r.borradoresSinRestaurar) += idas;
    }
    // The price-list rows the reception added to articles that existed before: they stay.
    long notas = 0;
    if (!leerCuentas(
            soloSqlite(QStringLiteral("SELECT COUNT(*) FROM V_AV_AzeciosSnapshot S JOIN V_MA_PRECIOS P "
                                      "ON P.ID = S.IdFila WHERE ") +
                       pasoSnapshot(n, QStringLiteral("S")) + QStringLiteral(" AND S.TipoLista IN ('") +
                       QLatin1String(kSnapshotFilaCompraNueva) + QStringLiteral("','") +
                       QLatin1String(kSnapshotFilaVentaNueva) + QStringLiteral("')")),
            paso, {&notas}, error))
        return false;
    r.filasDeLaRecepcion += notas;
    // The drafts it created.
    std::vector<std::pair<QString, QString>> creados;
    std::vector<bool> suyos;
    if (!leerPares(soloSqlite(QStringLiteral("SELECT B.IDARTICULO, B.idLista, CASE WHEN ") +
                              versionDe(n, QStringLiteral("V.Version")) +
                              QStringLiteral(" THEN 1 ELSE 0 END FROM V_AV_AzeciosSnapshot S JOIN "
                                             "V_MA_PRECIOS_BORRADOR B ON B.ID = S.IdFila LEFT JOIN ") +
                              QLatin1String(kVersionTable) +
                              QStringLiteral(" V ON V.Fila = B.ID * 4 + 3 WHERE ") +
                              pasoSnapshot(n, QStringLiteral("S")) + QStringLiteral(" AND S.TipoLista = ") +
                              literalTipo(kSnapshotBorradorNuevo)),
                   paso, creados, &suyos, error))
        return false;
    return quitarBorradoresCreados(creados, suyos, r, nullptr, {}, error);
}

// --- The articles a reception created ---------------------------------------------------------
// A created article goes (with its price-list rows and drafts) only while it and every row of it
// hold what its reception left in them, and while no row of any table that names an article names
// it. Those tables are the database's own: in the family's tables, every text column declared as
// long as the article's code, but in the article's own tables (its price-list rows and drafts go
// with it), the price histories and this program's records, and the code of another kind of thing
// (a column that alone is its table's key); in any other table (a customer's own), every text
// column as long as the code or longer (or of no declared width), and every column declared as a
// reference to the article's table. A code is found in every form a column may hold it: as the
// article holds it, trimmed, left-aligned with trailing blanks, or right-aligned in any width.

struct ColumnaQueNombra {
    QString tabla;
    QString columna;
    // A declared reference to the article's ID (not to its code).
    bool porId = false;
};

// The columns that name articles, and (on the embedded database) whether the codes they name
// among those the undo may delete were taken yet (see prepararNombrados).
struct QuienesNombran {
    std::vector<ColumnaQueNombra> columnas;
    // The receptions whose created articles were sought (see prepararNombrados).
    QSet<int> preparadas;
    // The reception whose created articles' IDs the undo took into its temporary table (0: none).
    int creadosDe = 0;
};

// A table or column name read from the schema, quoted for the statement's dialect: the embedded
// database's own text, or the SQL Server text (which the translator takes on SQLite too).
QString citado(const QString& nombre, bool sqlite)
{
    if (sqlite)
        return QLatin1Char('"') + QString(nombre).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    return QLatin1Char('[') + QString(nombre).replace(QLatin1Char(']'), QStringLiteral("]]")) +
           QLatin1Char(']');
}

// The family's own tables, as the schema script declares them.
const QSet<QString>& tablasDeLaFamilia()
{
    static const QSet<QString> tablas = [] {
        QSet<QString> t;
        static const QRegularExpression crear(
            QStringLiteral("CREATE\\s+TABLE\\s+(?:\\[?dbo\\]?\\.)?\\[?([A-Za-z0-9_]+)"),
            QRegularExpression::CaseInsensitiveOption);
        for (auto it = crear.globalMatch(familySchemaScript()); it.hasNext();)
            t.insert(it.next().captured(1).toLower());
        return t;
    }();
    return tablas;
}

const QString kNombrados = QStringLiteral("temp.\"#AnulacionNombrados\"");
const QString kNombradosId = QStringLiteral("temp.\"#AnulacionNombradosId\"");
const QString kCandidatos = QStringLiteral("temp.\"#AnulacionCandidatos\"");

// The temporary tables of what names the created articles (and, with `todas`, of the undo's
// completion of earlier undos) go with the undo.
void quitarNombrados(bool todas = true)
{
    QStringList tablas{QStringLiteral("#AnulacionNombrados"), QStringLiteral("#AnulacionNombradosId"),
                       QStringLiteral("#AnulacionCandidatos")};
    if (todas)
        tablas << QStringLiteral("#AnulacionCadena") << QStringLiteral("#AnulacionAltasCadena");
    for (const QString& t : tablas)
        quitarTablaTemporal(t);
}

// The columns that may name an article, read from the schema of the embedded database or the
// server's; only tables that hold a row are kept. No index is made on any table: on the embedded
// database each column is read once, when the undo first asks (prepararNombrados).
bool columnasQueNombran(std::vector<ColumnaQueNombra>& columnas, QString& error)
{
    columnas.clear();
    ado::BatchResult r;
    if (enSqlite()) {
        if (!correr(
                soloSqlite(QStringLiteral(
                    "SELECT m.name, p.name, p.type, p.pk, (SELECT COUNT(*) FROM pragma_table_info(m.name) q "
                    "WHERE q.pk > 0), (SELECT type FROM pragma_table_info('V_MA_ARTICULOS') WHERE "
                    "upper(name) = 'IDARTICULO'), (SELECT CASE WHEN upper(IFNULL(f.\"to\", '')) = 'ID' THEN "
                    "2 "
                    "ELSE 1 END FROM pragma_foreign_key_list(m.name) f WHERE f.\"from\" = p.name COLLATE "
                    "NOCASE AND upper(f.\"table\") = 'V_MA_ARTICULOS' LIMIT 1) FROM sqlite_master m, "
                    "pragma_table_info(m.name) p WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' "
                    "ESCAPE '\\' AND upper(m.name) NOT LIKE 'V\\_AV\\_AZECIOS%' ESCAPE '\\' AND "
                    "upper(m.name) NOT LIKE 'CORVINA\\_%' ESCAPE '\\' AND upper(m.name) NOT IN "
                    "('V_MA_ARTICULOS', 'V_MA_PRECIOS', 'V_MA_PRECIOS_BORRADOR') ORDER BY m.name, p.cid")),
                {}, r, error))
            return false;
        static const QRegularExpression ancho(
            QStringLiteral("^\\s*N?(VAR)?CHAR\\s*\\(\\s*(\\d+)\\s*\\)\\s*$"),
            QRegularExpression::CaseInsensitiveOption);
        // SQLite's own rule for a column that holds text.
        static const QRegularExpression texto(QStringLiteral("CHAR|CLOB|TEXT"),
                                              QRegularExpression::CaseInsensitiveOption);
        if (r.rows)
            for (const auto& fila : r.rows->rows) {
                const QString tabla = fila.at(0).toString();
                const QString tipoTexto = fila.at(2).toString();
                const QRegularExpressionMatch tipo = ancho.match(tipoTexto);
                const QRegularExpressionMatch clave = ancho.match(fila.at(5).toString());
                const int anchoCodigo = clave.hasMatch() ? clave.captured(2).toInt() : kAnchoArticulo;
                const qint64 referencia = fila.at(6).isNull() ? 0 : fila.at(6).toInt64();
                bool nombra = false;
                if (referencia > 0) {
                    nombra = true;
                } else if (tablasDeLaFamilia().contains(tabla.toLower())) {
                    const bool claveSola = fila.at(3).toInt64() > 0 && fila.at(4).toInt64() == 1;
                    nombra = tipo.hasMatch() && tipo.captured(2).toInt() == anchoCodigo && !claveSola;
                } else {
                    nombra = texto.match(tipoTexto).hasMatch() &&
                             (!tipo.hasMatch() || tipo.captured(2).toInt() >= anchoCodigo);
                }
                if (nombra)
                    columnas.push_back({tabla, fila.at(1).toString(), referencia == 2});
            }
    } else {
        if (!correr({SentenciaColumnasQueNombran(), QString()}, {}, r, error))
            return false;
        if (r.rows)
            for (const auto& fila : r.rows->rows)
                columnas.push_back({TextoCampo(fila.at(0)).trimmed(), TextoCampo(fila.at(1)).trimmed()});
    }
    // Only the tables that hold a row name anything: each read to its first row, in one statement.
    QStringList tablas;
    for (const ColumnaQueNombra& c : columnas)
        if (!tablas.contains(c.tabla, Qt::CaseInsensitive))
            tablas << c.tabla;
    QSet<QString> llenas;
    if (!tablas.isEmpty()) {
        QStringList alguna;
        for (const QString& t : tablas)
            alguna << QStringLiteral("(SELECT COUNT(*) FROM (SELECT TOP 1 1 AS x FROM ") + citado(t, false) +
                          QStringLiteral(") z)");
        std::vector<ado::Value> fila;
        if (!leerFila({QStringLiteral("SELECT ") + alguna.join(QStringLiteral(", ")), QString()}, {}, fila,
                      error))
            return false;
        for (qsizetype i = 0; i < tablas.size(); ++i)
            if (static_cast<std::size_t>(i) < fila.size() && fila[static_cast<std::size_t>(i)].toInt64() > 0)
                llenas.insert(tablas[i].toLower());
    }
    std::vector<ColumnaQueNombra> conFilas;
    for (const ColumnaQueNombra& c : columnas)
        if (llenas.contains(c.tabla.toLower()))
            conFilas.push_back(c);
    columnas = std::move(conFilas);
    return true;
}

// On the embedded database, the first time an undo asks about the articles reception m created
// (the one it undoes, or an earlier one whose undo it completes): their codes (trimmed) and IDs,
// and among them those a column names, each column read once in whatever form it holds the code.
// The checks of each created article then seek these temporary tables. An article another program
// renamed since is left for that write: only the codes the reception created (and, with versions,
// those its articles hold now) are sought.
bool prepararNombrados(QuienesNombran& q, int m, QString& error)
{
    if (!enSqlite() || q.preparadas.contains(m))
        return true;
    const QString coleccion = QLatin1String(ado::kSqlServerCollation);
    const auto nativa = [&](const QString& sql) { return EjecutarSqlAnulacion(soloSqlite(sql), error); };
    if (q.preparadas.isEmpty()) {
        quitarNombrados(false);
        if (!nativa(QStringLiteral("CREATE TEMP TABLE \"#AnulacionNombrados\" (Codigo TEXT COLLATE ") +
                    coleccion + QStringLiteral(" PRIMARY KEY)")) ||
            !nativa(QStringLiteral("CREATE TEMP TABLE \"#AnulacionNombradosId\" (Id INTEGER PRIMARY KEY)")) ||
            !nativa(QStringLiteral("CREATE TEMP TABLE \"#AnulacionCandidatos\" (Id INTEGER PRIMARY KEY, "
                                   "Codigo TEXT COLLATE ") +
                    coleccion + QStringLiteral(")")) ||
            !nativa(QStringLiteral("CREATE INDEX temp.\"IX_AnulacionCandidatos_Codigo\" ON "
                                   "\"#AnulacionCandidatos\" (Codigo)")))
            return false;
    }
    q.preparadas.insert(m);
    if (q.columnas.empty())
        return true;
    if (!nativa(QStringLiteral("DELETE FROM ") + kCandidatos) ||
        !nativa(
            QStringLiteral("INSERT OR IGNORE INTO ") + kCandidatos +
            QStringLiteral(" (Id, Codigo) SELECT A.ID, TRIM(A.IDARTICULO) FROM V_AV_AzeciosProvHis H JOIN "
                           "V_MA_ARTICULOS A ON A.IDARTICULO = H.IdArticulo WHERE H.Tipo = 'A' AND "
                           "H.Transmision = ") +
            num(m)) ||
        (q.creadosDe == m &&
         !nativa(QStringLiteral("INSERT OR IGNORE INTO ") + kCandidatos +
                 QStringLiteral(
                     " (Id, Codigo) SELECT A.ID, TRIM(A.IDARTICULO) FROM V_MA_ARTICULOS A WHERE A.ID IN "
                     "(SELECT Id FROM temp.\"#AnulacionCreados\")"))))
        return false;
    for (const ColumnaQueNombra& c : q.columnas) {
        const QString columna = QStringLiteral("M.") + citado(c.columna, true);
        const QString tabla = QStringLiteral("main.") + citado(c.tabla, true);
        if (!nativa(c.porId
                        ? QStringLiteral("INSERT OR IGNORE INTO ") + kNombradosId +
                              QStringLiteral(" (Id) SELECT ") + columna + QStringLiteral(" FROM ") + tabla +
                              QStringLiteral(" M WHERE ") + columna + QStringLiteral(" IN (SELECT Id FROM ") +
                              kCandidatos + QLatin1Char(')')
                        : QStringLiteral("INSERT OR IGNORE INTO ") + kNombrados +
                              QStringLiteral(" (Codigo) SELECT TRIM(") + columna + QStringLiteral(") FROM ") +
                              tabla + QStringLiteral(" M WHERE TRIM(") + columna +
                              QStringLiteral(") COLLATE ") + coleccion +
                              QStringLiteral(" IN (SELECT Codigo FROM ") + kCandidatos + QLatin1Char(')')))
            return false;
    }
    return true;
}

// A row of one of the columns names the article whose code is `codigo` and whose ID is `id` (two
// expressions): on the embedded database, found among the codes prepararNombrados took; on the
// server, sought in each column under the code, trimmed and right-aligned in the code's width (its
// comparison ignores trailing blanks).
QString nombrado(const QuienesNombran& q, const QString& codigo, const QString& id, bool sqlite)
{
    if (q.columnas.empty())
        return QStringLiteral("1 = 0");
    if (sqlite)
        return QStringLiteral("(EXISTS (SELECT 1 FROM ") + kNombrados +
               QStringLiteral(" N WHERE N.Codigo = TRIM(") + codigo +
               QStringLiteral(")) OR EXISTS (SELECT 1 FROM ") + kNombradosId +
               QStringLiteral(" N WHERE N.Id = ") + id + QStringLiteral("))");
    const QString recortado = QStringLiteral("LTRIM(RTRIM(") + codigo + QStringLiteral("))");
    const QString blancos = QLatin1Char('\'') + QString(kAnchoArticulo, QLatin1Char(' ')) + QLatin1Char('\'');
    const QString alineado = QStringLiteral("RIGHT(") + blancos + QStringLiteral(" + ") + recortado +
                             QStringLiteral(", ") + num(kAnchoArticulo) + QLatin1Char(')');
    QStringList partes;
    for (const ColumnaQueNombra& c : q.columnas)
        partes << QStringLiteral("EXISTS (SELECT 1 FROM ") + citado(c.tabla, false) +
                      QStringLiteral(" M WHERE M.") + citado(c.columna, false) +
                      (c.porId ? QStringLiteral(" = ") + id
                               : QStringLiteral(" IN (") + codigo + QStringLiteral(", ") + recortado +
                                     QStringLiteral(", ") + alineado + QLatin1Char(')')) +
                      QLatin1Char(')');
    return QLatin1Char('(') + partes.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// The article A's rows of another table (alias Q, the rows under the article's code or its other
// layout) hold versions of reception n's only (`anterior`: n was made before the versions, and
// they hold none).
QString filasDeLaRecepcion(int n, const QString& tabla, int clase, const QString& columna, bool anterior)
{
    const QString fila = QStringLiteral("Q.ID * 4 + ") + num(clase);
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM ") + tabla + QStringLiteral(" Q LEFT JOIN ") +
           QLatin1String(kVersionTable) + QStringLiteral(" V ON V.Fila = ") + fila +
           QStringLiteral(" WHERE Q.") + columna +
           QStringLiteral(" IN (A.IDARTICULO, TRIM(A.IDARTICULO), SUBSTR('") +
           QString(kAnchoArticulo, QLatin1Char(' ')) + QStringLiteral("' || TRIM(A.IDARTICULO), -") +
           num(kAnchoArticulo) + QStringLiteral(")) AND ") +
           (anterior ? versionPosterior(n)
                     : QStringLiteral("NOT ") + versionDe(n, QStringLiteral("V.Version"))) +
           QLatin1Char(')');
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

// Deletes the articles of the codes given, with their price-list rows and drafts; the drafts go to
// the points of sale as deleted once the stretch commits.
bool borrarArticulos(const QStringList& codigos, QString& error)
{
    std::vector<std::pair<QString, QString>> borradores;
    const QString enLista =
        QStringLiteral(" IN (") + marcas(static_cast<std::size_t>(codigos.size())) + QLatin1Char(')');
    if (!leerPares(
            {QStringLiteral("SELECT IDARTICULO, idLista FROM V_MA_PRECIOS_BORRADOR WHERE TIPOLISTA = 'V' AND "
                            "IDARTICULO") +
                 enLista,
             QString()},
            valoresDe(codigos), borradores, nullptr, error) ||
        !EjecutarSqlAnulacion(
            QStringLiteral("DELETE FROM V_MA_PRECIOS_BORRADOR WHERE TIPOLISTA = 'V' AND IDARTICULO") +
                enLista,
            error, valoresDe(codigos)) ||
        !EjecutarSqlAnulacion(QStringLiteral("DELETE FROM V_MA_PRECIOS WHERE IDARTICULO") + enLista, error,
                              valoresDe(codigos)) ||
        !EjecutarSqlAnulacion(QStringLiteral("DELETE FROM V_MA_ARTICULOS WHERE IDARTICULO") + enLista, error,
                              valoresDe(codigos)))
        return false;
    for (const auto& [articulo, lista] : borradores)
        replicarBorrador(OperacionReplicacion::Borrar, articulo, lista);
    return true;
}

// Deletes the articles reception n created among those `articulos` selects (their IDs, with the
// values bound) that hold what n left in them and that nothing names; the others are left and, but
// for an undo completing an earlier one's (`enCadena`), named. Counts what it deleted.
bool borrarCreados(int n, const QString& articulos, const std::vector<ado::Value>& valores, bool enCadena,
                   QuienesNombran& nombran, ResultadoAnulacion& r, QString& error)
{
    if (!prepararNombrados(nombran, n, error))
        return false;
    const QString articulo = QStringLiteral("A.ID * 4 + 1");
    // An undone reception made before the versions whose created articles a later one's undo
    // completes: they go while nobody wrote them since the versions began.
    bool conVersiones = true;
    if (enCadena && !hayFila(SentenciaConVersiones(n), conVersiones, error))
        return false;
    const bool anterior = !conVersiones;
    ado::BatchResult leidos;
    if (!correr(soloSqlite(
                    QStringLiteral("SELECT A.ID, A.IDARTICULO, ") +
                    proveedorDe(QStringLiteral("A.IDARTICULO")) + QStringLiteral(", CASE WHEN ") +
                    (anterior ? QStringLiteral("NOT IFNULL(") + versionPosterior(n, QStringLiteral("VA")) +
                                    QStringLiteral(", 0)")
                              : versionDe(n, QStringLiteral("VA.Version"))) +
                    QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosAjenos F WHERE F.Fila = ") +
                    articulo + QStringLiteral(" AND F.Transmision = ") + num(n) + QStringLiteral(") AND ") +
                    filasDeLaRecepcion(n, QStringLiteral("V_MA_PRECIOS"), 2, QStringLiteral("IDARTICULO"),
                                       anterior) +
                    QStringLiteral(" AND ") +
                    filasDeLaRecepcion(n, QStringLiteral("V_MA_PRECIOS_BORRADOR"), 3,
                                       QStringLiteral("IDARTICULO"), anterior) +
                    QStringLiteral(" THEN 1 ELSE 0 END, CASE WHEN ") +
                    nombrado(nombran, QStringLiteral("A.IDARTICULO"), QStringLiteral("A.ID"), true) +
                    QStringLiteral(" THEN 1 ELSE 0 END FROM V_MA_ARTICULOS A LEFT JOIN ") +
                    QLatin1String(kVersionTable) + QStringLiteral(" VA ON VA.Fila = ") + articulo +
                    QStringLiteral(" WHERE A.ID IN (") + articulos + QLatin1Char(')')),
                valores, leidos, error))
        return false;
    QStringList borrar;
    std::vector<std::int64_t> ids;
    if (leidos.rows)
        for (const auto& fila : leidos.rows->rows) {
            const QString codigo = TextoCampo(fila.at(1));
            const QString proveedor = TextoCampo(fila.at(2));
            const bool intacto = fila.at(3).toBool();
            if (intacto && !fila.at(4).toBool()) {
                borrar << codigo;
                ids.push_back(fila.at(0).toInt64());
                if (anterior)
                    r.sinComprobar.agregar(codigo, proveedor);
            } else if (!enCadena) {
                (intacto ? r.creadosNombrados : r.creadosCambiados).agregar(codigo, proveedor);
            }
        }
    if (!borrar.isEmpty() && !borrarArticulos(borrar, error))
        return false;
    // What an undo that completes an earlier one deletes is counted as deleted too.
    r.creados += borrar.size();
    return true;
}

// The articles an undone reception created that this undo gave back to what that reception left
// in them (the step's article rows whose copy chain ends at such a reception, Alta): its undo had
// left them for this reception's; it is completed now, as that undo would have done. `seguidas`: as
// seguirCopias gave it.
bool completarCreados(QuienesNombran& nombran, bool seguidas, ResultadoAnulacion& r, QString& error)
{
    if (!seguidas)
        return true;
    ado::BatchResult altas;
    if (!correr(soloSqlite(QStringLiteral("SELECT DISTINCT Alta FROM ") + kPaso +
                           QStringLiteral(" WHERE Clase = 1 AND Estado = 'D' AND Alta IS NOT NULL")),
                {}, altas, error))
        return false;
    if (altas.rows)
        for (const auto& fila : altas.rows->rows)
            if (!borrarCreados(static_cast<int>(fila.at(0).toInt64()),
                               QStringLiteral("SELECT IdFila FROM ") + kPaso +
                                   QStringLiteral(" WHERE Clase = 1 AND Estado = 'D' AND Alta = ?"),
                               {fila.at(0)}, true, nombran, r, error))
                return false;
    return true;
}

// --- A reception made before the versions (continued) -----------------------------------------

// The rows of one kind of the step's copies (`desde`: the copies beside their rows, `copias` the
// condition on them, `difiere` the row no longer holding its copy): how many are copies, how many
// rows are there, how many go back (nothing after the reception shows them changed), and how many
// are left for what came after.
SentenciaDialecto SentenciaCuentasAnterior(int n, Clase c, bool tipoNulo)
{
    const auto sql = [&](bool sqlite) {
        const QString fila = aliasDe(c);
        const QString presente = fila + QStringLiteral(".IDARTICULO IS NOT NULL");
        const QString difiere = c == Clase::Articulo ? articuloDifiere(sqlite)
                                : c == Clase::Fila   ? filaDelArticuloDifiere(n, sqlite)
                                                     : borradorDifiere(sqlite);
        const QString une = c == Clase::Articulo ? QStringLiteral("A.IDARTICULO = S.IdArticulo")
                            : c == Clase::Fila
                                ? claveDeFila(tipoNulo)
                                : QStringLiteral("B.IDARTICULO = S.IdArticulo AND B.TIPOLISTA = "
                                                 "'V' AND B.idLista = S.IdLista");
        const QString copias =
            c == Clase::Articulo ? copiaDeArticulo(n)
            : c == Clase::Fila   ? copiaDeFila(n) + (tipoNulo ? QStringLiteral(" AND S.TipoLista = ''")
                                                              : QStringLiteral(" AND S.TipoLista <> ''"))
                                 : pasoSnapshot(n, QStringLiteral("S")) +
                                     QStringLiteral(" AND S.TipoLista = ") + literalTipo(kSnapshotBorrador);
        return QStringLiteral("SELECT COUNT(*), COUNT(") + fila +
               QStringLiteral(".IDARTICULO), COUNT(CASE WHEN ") + presente + QStringLiteral(" AND ") +
               difiere + QStringLiteral(" AND ") + libre(n, c, sqlite) +
               QStringLiteral(" THEN 1 END), COUNT(CASE WHEN ") + presente + QStringLiteral(" AND ") +
               difiere + QStringLiteral(" AND NOT (") + libre(n, c, sqlite) +
               QStringLiteral(") THEN 1 END) FROM V_AV_AzeciosSnapshot S LEFT JOIN ") + tablaDe(c) +
               QLatin1Char(' ') + fila + QStringLiteral(" ON ") + une + QStringLiteral(" WHERE ") + copias;
    };
    return {sql(false), sql(true)};
}

// The codes of the first rows of a kind the step leaves (`dejadas`) or gives back (the others), each
// with the supplier's code it is named by.
SentenciaDialecto SentenciaNombresAnterior(int n, Clase c, bool tipoNulo, bool dejadas, int cuantas)
{
    SentenciaDialecto cuentas = SentenciaCuentasAnterior(n, c, tipoNulo);
    const auto sql = [&](const QString& cuenta, bool sqlite) {
        const QString fila = aliasDe(c);
        const QString difiere = c == Clase::Articulo ? articuloDifiere(sqlite)
                                : c == Clase::Fila   ? filaDelArticuloDifiere(n, sqlite)
                                                     : borradorDifiere(sqlite);
        const qsizetype desde = cuenta.lastIndexOf(QStringLiteral(" FROM V_AV_AzeciosSnapshot S LEFT JOIN "));
        return QStringLiteral("SELECT ") +
               (sqlite ? QString() : QStringLiteral("TOP ") + num(cuantas) + QLatin1Char(' ')) +
               QStringLiteral("S.IdArticulo, S.IdLista, ") +
               proveedorDe(fila + QStringLiteral(".IDARTICULO"),
                           c == Clase::Fila ? QStringLiteral("P.IDARTICULOPROVEEDOR") : QString()) +
               cuenta.mid(desde) + QStringLiteral(" AND ") + fila +
               QStringLiteral(".IDARTICULO IS NOT NULL AND ") + difiere + QStringLiteral(" AND ") +
               (dejadas ? QStringLiteral("NOT (") + libre(n, c, sqlite) + QLatin1Char(')')
                        : libre(n, c, sqlite)) +
               QStringLiteral(" ORDER BY S.IdArticulo, S.IdLista") +
               (sqlite ? QStringLiteral(" LIMIT ") + num(cuantas) : QString());
    };
    return {sql(cuentas.sqlServer, false), sql(cuentas.sqlite, true)};
}

// On the embedded database the undo's writes are its own (Tramos): the rows of the step's copies of
// a kind that an undo of a reception made before the versions wrote back get no version, as before.
bool sinVersionPropia(int n, Clase c, const std::vector<ado::Value>& paso, qint64 version, QString& error)
{
    if (!enSqlite() || version <= 0)
        return true;
    const QString fila = aliasDe(c);
    const QString une = c == Clase::Articulo ? QStringLiteral("A.IDARTICULO = S.IdArticulo")
                        : c == Clase::Fila
                            ? QStringLiteral("P.IDLISTA = S.IdLista AND IFNULL(P.TIPOLISTA,'') = "
                                             "S.TipoLista AND P.IDARTICULO = S.IdArticulo")
                            : QStringLiteral("B.IDARTICULO = S.IdArticulo AND B.TIPOLISTA = 'V' AND "
                                             "B.idLista = S.IdLista");
    return EjecutarSqlAnulacion(
        soloSqlite(QStringLiteral("DELETE FROM ") + QLatin1String(kVersionTable) +
                   QStringLiteral(" WHERE Version = ") + QString::number(version) +
                   QStringLiteral(" AND Fila IN (SELECT ") + fila + QStringLiteral(".ID * 4 + ") +
                   QString::number(claseDeVersion(c)) + QStringLiteral(" FROM V_AV_AzeciosSnapshot S JOIN ") +
                   tablaDe(c) + QLatin1Char(' ') + fila + QStringLiteral(" ON ") + une +
                   QStringLiteral(" WHERE ") + pasoSnapshot(n, QStringLiteral("S")) + QLatin1Char(')')),
        error, paso);
}

// The undo of a reception made without versions completes, on the embedded database, what the undos
// of earlier receptions left for it: a row it just gave back (it holds the undo's own version) holds
// what the latest earlier reception that recorded writing it wrote there; when that reception was
// undone and its record says it wrote just that (nobody else's write was in the row, nor did it leave
// the row), its undo left the row for this one's, and the row goes on down to that reception's copy,
// level by level. An article such a reception created (it has no copy of it) is taken for deletion
// as that reception's undo would have deleted it (completarCreadosAnterior). Each row completed is
// counted and named as unchecked, as every row such an undo writes.
const QString kCadena = QStringLiteral("temp.\"#AnulacionCadena\"");
const QString kAltasCadena = QStringLiteral("temp.\"#AnulacionAltasCadena\"");

bool completarAnterior(int n, Clase c, const std::vector<ado::Value>& paso, qint64 version,
                       ResultadoAnulacion& r, QString& error)
{
    if (!enSqlite() || version <= 0 || c == Clase::Borrador)
        return true;
    const auto nativa = [&](const QString& sql, const std::vector<ado::Value>& valores = {}) {
        return EjecutarSqlAnulacion(soloSqlite(sql), error, valores);
    };
    const QString fila = aliasDe(c);
    const QString tabla = tablaDe(c);
    const QString clase = QString::number(claseDeVersion(c));
    const QString une = c == Clase::Articulo
                            ? QStringLiteral("A.IDARTICULO = S.IdArticulo")
                            : QStringLiteral("P.IDLISTA = S.IdLista AND IFNULL(P.TIPOLISTA,'') = "
                                             "S.TipoLista AND P.IDARTICULO = S.IdArticulo");
    const QString copias = c == Clase::Articulo ? copiaDeArticulo(n) : copiaDeFila(n);
    if (!nativa(
            QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"#AnulacionCadena\" (IdFila INTEGER PRIMARY "
                           "KEY, IdArticulo TEXT COLLATE SQLSERVER_CI, IdLista TEXT COLLATE SQLSERVER_CI, "
                           "TipoLista TEXT COLLATE SQLSERVER_CI, Hasta INTEGER NOT NULL, Previa INTEGER)")) ||
        !nativa(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"#AnulacionAltasCadena\" (IdFila INTEGER "
                               "PRIMARY KEY, Transmision INTEGER NOT NULL)")) ||
        !nativa(QStringLiteral("DELETE FROM ") + kCadena) ||
        // The rows of the step's copies this undo just wrote.
        !nativa(QStringLiteral("INSERT OR IGNORE INTO ") + kCadena +
                    QStringLiteral(" (IdFila, IdArticulo, IdLista, TipoLista, Hasta) SELECT ") + fila +
                    QStringLiteral(".ID, S.IdArticulo, S.IdLista, S.TipoLista, ") + num(n) +
                    QStringLiteral(" FROM V_AV_AzeciosSnapshot S JOIN ") + tabla + QLatin1Char(' ') + fila +
                    QStringLiteral(" ON ") + une + QStringLiteral(" JOIN ") + QLatin1String(kVersionTable) +
                    QStringLiteral(" V ON V.Fila = ") + fila + QStringLiteral(".ID * 4 + ") + clase +
                    QStringLiteral(" AND V.Version = ") + QString::number(version) +
                    QStringLiteral(" WHERE ") + copias,
                paso))
        return false;
    Pares registro = paresRegistro(c, fila, true);
    for (int nivel = 0; nivel < 1000; ++nivel) {
        // The latest earlier reception that recorded writing the row, while undone and its record
        // holds what the row holds now.
        if (!nativa(
                QStringLiteral("UPDATE ") + kCadena +
                QStringLiteral(" SET Previa = (SELECT MAX(W.Transmision) FROM V_AV_AzeciosGrabados W WHERE "
                               "W.IdArticulo = ") +
                kCadena + QStringLiteral(".IdArticulo AND W.IdLista = ") + kCadena +
                QStringLiteral(".IdLista AND W.TipoLista = ") + kCadena +
                QStringLiteral(".TipoLista AND W.Transmision < ") + kCadena + QStringLiteral(".Hasta)")) ||
            !nativa(QStringLiteral("DELETE FROM ") + kCadena +
                    QStringLiteral(" AS X WHERE X.Previa IS NULL OR NOT ") +
                    recepcionDeshecha(QStringLiteral("X.Previa")) +
                    QStringLiteral(" OR NOT EXISTS (SELECT 1 FROM ") + tabla + QLatin1Char(' ') + fila +
                    QStringLiteral(" JOIN V_AV_AzeciosGrabados W ON W.Transmision = "
                                   "X.Previa AND W.IdArticulo = X.IdArticulo AND "
                                   "W.IdLista = X.IdLista AND W.TipoLista = "
                                   "X.TipoLista WHERE ") +
                    fila + QStringLiteral(".ID = X.IdFila AND W.Ajeno = 0 AND W.Quedo = 0 AND NOT ") +
                    difieren(registro, true) + QLatin1Char(')')))
            return false;
        // An article that reception created (no copy of it): its undo's deletion is completed.
        if (c == Clase::Articulo &&
            (!nativa(
                QStringLiteral("INSERT OR IGNORE INTO ") + kAltasCadena +
                QStringLiteral(" (IdFila, Transmision) SELECT X.IdFila, X.Previa FROM ") + kCadena +
                QStringLiteral(" X WHERE NOT EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot L WHERE "
                               "L.Transmision = X.Previa AND L.IdArticulo = X.IdArticulo AND L.IdLista = "
                               "X.IdLista AND L.TipoLista = X.TipoLista) AND EXISTS (SELECT 1 FROM "
                               "V_AV_AzeciosProvHis H WHERE H.Transmision = X.Previa AND H.Tipo = 'A' AND "
                               "H.IdArticulo = X.IdArticulo)"))))
            return false;
        if (!nativa(QStringLiteral("DELETE FROM ") + kCadena +
                    QStringLiteral(" AS X WHERE NOT EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot L WHERE "
                                   "L.Transmision = X.Previa AND L.IdArticulo = X.IdArticulo AND L.IdLista = "
                                   "X.IdLista AND L.TipoLista = X.TipoLista)")))
            return false;
        ado::BatchResult nombres;
        if (!correr(
                soloSqlite(QStringLiteral("SELECT X.IdArticulo, X.IdLista, ") +
                           proveedorDe(QStringLiteral("X.IdArticulo"),
                                       c == Clase::Fila ? QStringLiteral("(SELECT P.IDARTICULOPROVEEDOR "
                                                                         "FROM V_MA_PRECIOS P WHERE P.ID = "
                                                                         "X.IdFila)")
                                                        : QString()) +
                           QStringLiteral(" FROM ") + kCadena +
                           QStringLiteral(" X ORDER BY X.IdArticulo, X.IdLista")),
                {}, nombres, error))
            return false;
        if (!nombres.rows || nombres.rows->rows.empty())
            return true;
        for (const auto& f : nombres.rows->rows)
            r.sinComprobar.agregar(TextoCampo(f.at(0)), TextoCampo(f.at(2)),
                                   c == Clase::Fila ? TextoCampo(f.at(1)) : QString());
        r.completadas += static_cast<long>(nombres.rows->rows.size());
        const QString desde = QStringLiteral(" FROM ") + kCadena +
                              QStringLiteral(" X JOIN V_AV_AzeciosSnapshot S ON S.Transmision = X.Previa AND "
                                             "S.IdArticulo = X.IdArticulo AND S.IdLista = X.IdLista AND "
                                             "S.TipoLista = X.TipoLista WHERE ") +
                              fila + QStringLiteral(".ID = X.IdFila");
        if (!nativa(c == Clase::Articulo
                        ? QStringLiteral("UPDATE V_MA_ARTICULOS AS A SET ") + asignacionesArticulo(true) +
                              QStringLiteral(", FHULTIMOCOSTO = S.FhUltimoCosto") + desde
                        : QStringLiteral("UPDATE V_MA_PRECIOS AS P SET ") + kAsignacionesFila + desde) ||
            !nativa(QStringLiteral("UPDATE ") + kCadena +
                    QStringLiteral(" SET Hasta = Previa, Previa = NULL")))
            return false;
    }
    return true;
}

// The articles completarAnterior took for deletion: each goes as its reception's undo would have
// deleted it (while nothing since wrote or names it), counted as completed.
bool completarCreadosAnterior(QuienesNombran& nombran, ResultadoAnulacion& r, QString& error)
{
    if (!enSqlite())
        return true;
    ado::BatchResult altas;
    if (!correr(soloSqlite(QStringLiteral("SELECT name FROM sqlite_temp_master WHERE name = "
                                          "'#AnulacionAltasCadena'")),
                {}, altas, error))
        return false;
    if (!altas.rows || altas.rows->rows.empty())
        return true;
    if (!correr(soloSqlite(QStringLiteral("SELECT DISTINCT Transmision FROM ") + kAltasCadena), {}, altas,
                error))
        return false;
    if (altas.rows)
        for (const auto& f : altas.rows->rows)
            if (!borrarCreados(static_cast<int>(f.at(0).toInt64()),
                               QStringLiteral("SELECT IdFila FROM ") + kAltasCadena +
                                   QStringLiteral(" WHERE Transmision = ?"),
                               {f.at(0)}, true, nombran, r, error))
                return false;
    return EjecutarSqlAnulacion(soloSqlite(QStringLiteral("DELETE FROM ") + kAltasCadena), error);
}

// The copies of one kind of a step of a reception made before the versions: counted, those nothing
// after it shows changed written back (named: nothing told whether another program wrote them before
// the versions began), the others left and named.
bool restaurarAnterior(int n, Clase c, const std::vector<ado::Value>& paso, qint64 version, bool completar,
                       ResultadoAnulacion& r, std::vector<std::pair<QString, QString>>* borradores,
                       QString& error)
{
    if (c == Clase::Articulo) {
        const auto dejados = [&](bool sqlite) {
            return QStringLiteral("INSERT INTO ") + (sqlite ? kTablaDejadosSqlite : kTablaDejados) +
                   QStringLiteral(
                       " (IdArticulo) SELECT DISTINCT S.IdArticulo FROM V_AV_AzeciosSnapshot S JOIN "
                       "V_MA_ARTICULOS A ON A.IDARTICULO = S.IdArticulo WHERE ") +
                   copiaDeArticulo(n) + QStringLiteral(" AND ") + articuloDifiere(sqlite) +
                   QStringLiteral(" AND NOT (") + libre(n, c, sqlite, false) + QLatin1Char(')');
        };
        // Those with a price-list row left (its article not among them yet).
        const auto porFila = [&](bool tipoNulo, bool sqlite) {
            const QString tabla = sqlite ? kTablaDejadosSqlite : kTablaDejados;
            return QStringLiteral("INSERT INTO ") + tabla +
                   QStringLiteral(
                       " (IdArticulo) SELECT DISTINCT S.IdArticulo FROM V_AV_AzeciosSnapshot S JOIN "
                       "V_MA_PRECIOS P ON ") +
                   claveDeFila(tipoNulo) + QStringLiteral(" WHERE ") + copiaDeFila(n) +
                   (tipoNulo ? QStringLiteral(" AND S.TipoLista = ''")
                             : QStringLiteral(" AND S.TipoLista <> ''")) +
                   QStringLiteral(" AND ") + filaDifiere(sqlite) + QStringLiteral(" AND NOT (") +
                   libre(n, Clase::Fila, sqlite) + QStringLiteral(") AND NOT EXISTS (SELECT 1 FROM ") +
                   tabla + QStringLiteral(" D WHERE D.IdArticulo = S.IdArticulo)");
        };
        if (!EjecutarSqlAnulacion({QStringLiteral("DELETE FROM ") + kTablaDejados, QString()}, error) ||
            !EjecutarSqlAnulacion({dejados(false), dejados(true)}, error, paso) ||
            !EjecutarSqlAnulacion({porFila(false, false), porFila(false, true)}, error, paso) ||
            !EjecutarSqlAnulacion({porFila(true, false), porFila(true, true)}, error, paso))
            return false;
    }
    for (const bool tipoNulo : c == Clase::Fila ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
        long copias = 0;
        long presentes = 0;
        long devolver = 0;
        long dejadas = 0;
        if (!leerCuentas(SentenciaCuentasAnterior(n, c, tipoNulo), rango(paso[0], paso[1], 1),
                         {&copias, &presentes, &devolver, &dejadas}, error))
            return false;
        Dejados& nombres = c == Clase::Articulo ? r.articulosCambiados
                           : c == Clase::Fila   ? r.filasCambiadas
                                                : r.borradoresDejados;
        nombres.cuenta += dejadas;
        if (dejadas > 0 && !nombrar(SentenciaNombresAnterior(n, c, tipoNulo, true, Dejados::kNombrados), paso,
                                    c == Clase::Fila, nombres, error))
            return false;
        (c == Clase::Articulo ? r.articulosSinRestaurar
         : c == Clase::Fila   ? r.filasSinRestaurar
                              : r.borradoresSinRestaurar) += copias - presentes;
        if (devolver == 0)
            continue;
        r.sinComprobar.cuenta += devolver;
        if (!nombrar(SentenciaNombresAnterior(n, c, tipoNulo, false, Dejados::kNombrados), paso,
                     c == Clase::Fila, r.sinComprobar, error))
            return false;
        if (borradores && !leerPares(SentenciaNombresAnterior(n, c, tipoNulo, false, 1000000), paso,
                                     *borradores, nullptr, error))
            return false;
        switch (c) {
        case Clase::Articulo:
            r.articulos += devolver;
            if (!EjecutarSqlAnulacion(SentenciaRestaurarArticulos(n), error, paso))
                return false;
            break;
        case Clase::Fila:
            r.filas += devolver;
            if (!EjecutarSqlAnulacion(SentenciaRestaurarListas(n, tipoNulo), error, paso))
                return false;
            break;
        case Clase::Borrador:
            r.borradores += devolver;
            if (!EjecutarSqlAnulacion(SentenciaRestaurarBorradores(n), error, paso))
                return false;
            break;
        }
    }
    return (!completar || completarAnterior(n, c, paso, version, r, error)) &&
           sinVersionPropia(n, c, paso, version, error);
}

// The drafts a reception made before the versions created (its notes, which hold what it wrote):
// deleted while they hold it, no later reception copied or created them and (on the embedded
// database) nobody wrote them since the versions began; else left.
bool borradoresCreadosAnterior(int n, const std::vector<ado::Value>& paso, ResultadoAnulacion& r,
                               QString& error)
{
    const auto sql = [&](bool sqlite) {
        return QStringLiteral(
                   "SELECT B.IDARTICULO, B.idLista, CASE WHEN (S.Costo IS NULL OR (B.costo = S.Costo AND "
                   "B.Precio4 = S.Precio4 AND ") +
               isnull(sqlite) + QStringLiteral("B.Nombre,'') = ") + isnull(sqlite) +
               QStringLiteral(
                   "S.Texto,''))) AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot L WHERE L.Transmision "
                   "IN "
                   "(SELECT T.Transmision FROM MV_TRANSMISIONES T WHERE T.Tipo = 'P' AND T.Transmision > ") +
               num(n) +
               QStringLiteral(
                   ") AND L.IdArticulo = B.IDARTICULO AND L.IdLista = B.idLista AND L.TipoLista IN (") +
               literalTipo(kSnapshotBorrador) + QStringLiteral(", ") + literalTipo(kSnapshotBorradorNuevo) +
               QStringLiteral("))") +
               (sqlite ? QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + QLatin1String(kVersionTable) +
                             QStringLiteral(" V WHERE V.Fila = B.ID * 4 + 3 AND ") + versionPosterior(n) +
                             QLatin1Char(')')
                       : QString()) +
               QStringLiteral(" THEN 1 ELSE 0 END, ") + proveedorDe(QStringLiteral("B.IDARTICULO")) +
               QStringLiteral(" FROM V_AV_AzeciosSnapshot S JOIN V_MA_PRECIOS_BORRADOR B ON B.IDARTICULO = "
                              "S.IdArticulo AND B.TIPOLISTA = 'V' AND B.idLista = S.IdLista WHERE ") +
               pasoSnapshot(n, QStringLiteral("S")) + QStringLiteral(" AND S.TipoLista = ") +
               literalTipo(kSnapshotBorradorNuevo);
    };
    ado::BatchResult leidos;
    if (!correr({sql(false), sql(true)}, paso, leidos, error))
        return false;
    std::vector<std::pair<QString, QString>> creados;
    std::vector<bool> intactos;
    QStringList proveedores;
    if (leidos.rows)
        for (const auto& fila : leidos.rows->rows) {
            creados.emplace_back(TextoCampo(fila.at(0)), TextoCampo(fila.at(1)));
            intactos.push_back(fila.at(2).toInt64() == 1);
            proveedores << TextoCampo(fila.at(3));
        }
    return quitarBorradoresCreados(creados, intactos, r, &r.sinComprobar, proveedores, error);
}

// The drafts of the step's articles that the reception neither copied nor noted: added since by
// someone else, and left as they are.
bool contarBorradoresAgregados(int n, const std::vector<ado::Value>& paso, ResultadoAnulacion& r,
                               QString& error)
{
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
    long guardado = 0;
    long otra = 0;
    if (!leerCuentas({QStringLiteral("SELECT ") + agregados(false) + QStringLiteral(", ") + agregados(true),
                      QString()},
                     rango(paso[0], paso[1], 2), {&guardado, &otra}, error))
        return false;
    r.borradoresAgregados += guardado + otra;
    return true;
}

// The articles a reception made before the versions created (its 'A' history rows of the step,
// by their ids in (?, ?], but for those a later reception created again): each with whether it is
// there, whether nothing after the reception shows it (or a row of it) changed, and whether a row
// of another table names it.
SentenciaDialecto SentenciaCreadosAnterior(int n, const QuienesNombran& nombran)
{
    const auto sql = [&](bool sqlite) {
        const QString registro =
            QStringLiteral("EXISTS (SELECT 1 FROM V_AV_AzeciosGrabados W WHERE W.IdArticulo = H.IdArticulo "
                           "AND W.IdLista = '' AND W.TipoLista = '' AND ") +
            registroPosterior(
                n, isnull(sqlite) + QStringLiteral("A.DESCRIPCION,'') <> ") + isnull(sqlite) +
                       QStringLiteral("W.Descripcion,'') OR ") +
                       difieren(paresRegistro(Clase::Articulo, QStringLiteral("A"), sqlite), sqlite)) +
            QLatin1Char(')');
        const QString despues =
            QStringLiteral(
                "EXISTS (SELECT 1 FROM MV_TRANSMISIONES T JOIN V_AV_AzeciosSnapshot L ON L.Transmision = "
                "T.Transmision AND L.IdArticulo = H.IdArticulo WHERE T.Tipo = 'P' AND T.Transmision > ") +
            num(n) + posteriorVigente() + QStringLiteral(") OR EXISTS (SELECT 1 FROM ") +
            (sqlite ? kTablaPosterioresSqlite : kTablaPosteriores) +
            QStringLiteral(" Y WHERE Y.IdArticulo = H.IdArticulo) OR ") + registro;
        const QString versiones =
            sqlite
                ? QStringLiteral(" OR EXISTS (SELECT 1 FROM ") + QLatin1String(kVersionTable) +
                      QStringLiteral(" V WHERE V.Fila = A.ID * 4 + 1 AND ") + versionPosterior(n) +
                      QStringLiteral(") OR EXISTS (SELECT 1 FROM V_MA_PRECIOS P JOIN ") +
                      QLatin1String(kVersionTable) +
                      QStringLiteral(" V ON V.Fila = P.ID * 4 + 2 WHERE P.IDARTICULO = H.IdArticulo AND ") +
                      versionPosterior(n) +
                      QStringLiteral(") OR EXISTS (SELECT 1 FROM V_MA_PRECIOS_BORRADOR B JOIN ") +
                      QLatin1String(kVersionTable) +
                      QStringLiteral(" V ON V.Fila = B.ID * 4 + 3 WHERE B.IDARTICULO = H.IdArticulo AND ") +
                      versionPosterior(n) + QLatin1Char(')')
                : QString();
        return QStringLiteral(
                   "SELECT H.IdArticulo, CASE WHEN A.IDARTICULO IS NULL THEN 0 ELSE 1 END, CASE WHEN ") +
               despues + versiones + QStringLiteral(" THEN 0 ELSE 1 END, CASE WHEN ") +
               nombrado(nombran, QStringLiteral("H.IdArticulo"), QStringLiteral("A.ID"), sqlite) +
               QStringLiteral(" THEN 1 ELSE 0 END, ") + proveedorDe(QStringLiteral("A.IDARTICULO")) +
               QStringLiteral(" FROM V_AV_AzeciosProvHis H LEFT JOIN V_MA_ARTICULOS A ON "
                              "A.IDARTICULO = H.IdArticulo WHERE H.Transmision = ") +
               num(n) +
               QStringLiteral(" AND H.Tipo = 'A' AND H.ID > ? AND H.ID <= ? AND NOT EXISTS (SELECT 1 FROM ") +
               (sqlite ? QStringLiteral("temp.\"") + kTablaRecreados + QLatin1Char('"') : kTablaRecreados) +
               QStringLiteral(" X WHERE X.IdArticulo = H.IdArticulo)");
    };
    return {sql(false), sql(true)};
}

bool creadosAnterior(int n, const std::vector<ado::Value>& paso, QuienesNombran& nombran,
                     ResultadoAnulacion& r, QString& error)
{
    if (!prepararNombrados(nombran, n, error))
        return false;
    ado::BatchResult leidos;
    if (!correr(SentenciaCreadosAnterior(n, nombran), paso, leidos, error))
        return false;
    QStringList borrar;
    QSet<QString> vistos;
    if (leidos.rows)
        for (const auto& fila : leidos.rows->rows) {
            const QString id = TextoCampo(fila.at(0));
            if (!fila.at(1).toBool() || vistos.contains(id))
                continue;
            vistos.insert(id);
            const bool libreDeCambios = fila.at(2).toBool();
            const QString proveedor = TextoCampo(fila.at(4));
            if (libreDeCambios && !fila.at(3).toBool()) {
                borrar << id;
                r.sinComprobar.agregar(id, proveedor);
            } else {
                (libreDeCambios ? r.creadosNombrados : r.creadosCambiados).agregar(id, proveedor);
            }
        }
    if (!borrar.isEmpty() && !borrarArticulos(borrar, error))
        return false;
    r.creados += borrar.size();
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
    Tramos tramos(n);
    if (!tramos.abrir(error))
        return false;
    QDateTime t0;
    QDateTime t1;
    ResultadoAnulacion r;
    quitarTablaTemporal(kTablaPosteriores);
    const bool hecho =
        ventanaRecepcion(n, t0, t1, error) && EjecutarSqlAnulacion(SentenciaCrearPosteriores(), error) &&
        EjecutarSqlAnulacion(SentenciaHistoriaPosterior(n, t1), error) &&
        reconstruir(n, columnaProveedor, t0, t1, r, error, tramos, [](long) { return true; }) &&
        tramos.confirmar(error);
    quitarTablaTemporal(kTablaPosteriores);
    articulos = r.articulos;
    filas = r.filas;
    if (hecho)
        return true;
    tramos.deshacer();
    return false;
}

ResultadoAnulacion AnularRecepcion(int n, const QString& columnaProveedor, const AvanceAnulacion& avance)
{
    const AnulacionEnEsteProceso enEsteProceso;
    ResultadoAnulacion r;
    QString error;
    // A program older than the database asks for undoes nothing.
    if (!VersionProgramaAdmitida(r.error)) {
        r.rechazada = true;
        return r;
    }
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

    Tramos tramos(n);
    bool conTurno = false;
    const auto fallar = [&](const QString& motivo) {
        tramos.deshacer();
        quitarTablaTemporal(kTablaSiguientes);
        quitarTablaTemporal(kTablaRecreados);
        quitarNombrados();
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
    bool conVersiones = false;
    const QString deLaRecepcion = QStringLiteral(" WHERE Transmision = ") + num(n);
    if (!hayFila(QStringLiteral("SELECT TOP 1 1 FROM V_AV_AzeciosSnapshot") + deLaRecepcion, copias, error) ||
        !hayFila(QStringLiteral("SELECT TOP 1 1 FROM V_AV_AzeciosProvHis") + deLaRecepcion +
                     QStringLiteral(" AND Tipo = 'M' AND ISNULL(PrecioProv,0) <> ISNULL(PrecioProvAnt,0)"),
                 cambios, error) ||
        !hayFila(QStringLiteral("SELECT TOP 1 1 FROM V_AV_AzeciosProvHis") + deLaRecepcion +
                     QStringLiteral(" AND Tipo = 'A'"),
                 altas, error) ||
        !hayFila(SentenciaConVersiones(n), conVersiones, error))
        return fallar(error);
    // Versions are kept on the embedded database only.
    conVersiones = conVersiones && enSqlite();
    // The versions had a gap after the reception: they cannot vouch for its rows.
    bool interrumpidas = false;
    if (conVersiones && !VersionesInterrumpidasDespues(n, interrumpidas, error))
        return fallar(error);
    conVersiones = conVersiones && !interrumpidas;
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
    // Only a reception that changed prices and holds no copy of them predates the snapshot.
    r.desdeSnapshot = copias || !cambios || conVersiones;
    r.anteriorAlRegistro = !conVersiones;
    if (enSqlite()) {
        ado::Value desde;
        if (!ValorEscalarSql(soloSqlite(QStringLiteral("SELECT Desde FROM ") +
                                        QLatin1String(kVersionCounterTable) +
                                        QStringLiteral(" WHERE Clave = 1")),
                             desde, error))
            return fallar(error);
        r.registroDesde = TextoCampo(desde);
    }

    // The rows of the family's other tables that may keep an article the reception created.
    // (An undo with versions may complete an earlier undo's created articles even when this
    // reception created none.)
    QuienesNombran nombran;
    nombran.creadosDe = conVersiones ? n : 0;
    if ((altas || conVersiones) && !columnasQueNombran(nombran.columnas, error))
        return fallar(error);
    // The articles it created: with versions, those its stretches gave IDs to and those it recorded
    // statement by statement, by their IDs (whatever code they hold now).
    long creadosTotal = 0;
    if (conVersiones) {
        quitarTablaTemporal(QStringLiteral("#AnulacionCreados"));
        if (!EjecutarSqlAnulacion(
                soloSqlite(QStringLiteral("CREATE TEMP TABLE \"#AnulacionCreados\" (Id INTEGER "
                                          "PRIMARY KEY)")),
                error) ||
            !EjecutarSqlAnulacion(
                soloSqlite(
                    QStringLiteral("INSERT OR IGNORE INTO temp.\"#AnulacionCreados\" (Id) SELECT A.ID FROM "
                                   "V_AV_AzeciosTramos T JOIN V_MA_ARTICULOS A ON A.ID > T.ArticuloDesde AND "
                                   "A.ID <= T.ArticuloHasta WHERE T.Transmision = ") +
                    num(n)),
                error) ||
            !EjecutarSqlAnulacion(
                soloSqlite(QStringLiteral(
                               "INSERT OR IGNORE INTO temp.\"#AnulacionCreados\" (Id) SELECT A.ID FROM "
                               "V_AV_AzeciosProvHis H JOIN V_MA_ARTICULOS A ON A.IDARTICULO = H.IdArticulo "
                               "WHERE H.Transmision = ") +
                           num(n) + QStringLiteral(" AND H.Tipo = 'A' AND EXISTS (SELECT 1 FROM ") +
                           QLatin1String(kVersionTable) +
                           QStringLiteral(
                               " V JOIN V_AV_AzeciosTramos T ON T.Version = V.Version WHERE V.Fila = A.ID * "
                               "4 + 1 AND T.Transmision = ") +
                           num(n) + QLatin1Char(')')),
                error) ||
            !leerCuentas(soloSqlite(QStringLiteral("SELECT COUNT(*) FROM temp.\"#AnulacionCreados\"")), {},
                         {&creadosTotal}, error))
            return fallar(error);
        altas = altas || creadosTotal > 0;
    } else if (altas && !leerCuentas({QStringLiteral("SELECT COUNT(*) FROM V_AV_AzeciosProvHis") +
                                          deLaRecepcion + QStringLiteral(" AND Tipo = 'A'"),
                                      QString()},
                                     {}, {&creadosTotal}, error)) {
        return fallar(error);
    }
    // What the undo goes through, for whoever watches it: the articles copied (or rebuilt) and those
    // created.
    long total = creadosTotal;
    long hechos = 0;
    {
        long copiados = 0;
        if (!leerCuentas(
                {r.desdeSnapshot
                     ? QStringLiteral("SELECT COUNT(DISTINCT IdArticulo) FROM V_AV_AzeciosSnapshot") +
                           deLaRecepcion
                     : QStringLiteral("SELECT COUNT(DISTINCT IdArticulo) FROM "
                                      "V_AV_AzeciosProvHis") +
                           deLaRecepcion + QStringLiteral(" AND Tipo = 'M'"),
                 QString()},
                {}, {&copiados}, error))
            return fallar(error);
        total += copiados;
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
        quitarNombrados();
        SoltarTurnoAnulacion(n);
        const ResultadoAnulacion hecho = r;
        r = ResultadoAnulacion();
        r.cancelada = true;
        r.parcial = true;
        r.error = QStringLiteral("Se detuvo la anulacion de la sincronizacion ") + num(n) +
                  QStringLiteral(" a pedido del usuario. Hasta ahi se devolvieron ") + num(hecho.articulos) +
                  QStringLiteral(" articulos a su precio anterior y ") + num(hecho.filas) +
                  QStringLiteral(" filas de listas de precios, y se borraron ") + num(hecho.creados) +
                  QStringLiteral(
                      " articulos dados de alta. Lo anulado hasta aqui quedo grabado y la sincronizacion "
                      "no se marco como anulada: anulela de nuevo para completarla.");
        r.articulos = hecho.articulos;
        r.filas = hecho.filas;
        r.creados = hecho.creados;
        return r;
    };
    if (avance && !avance(0, total))
        return detenida();
    conexion().errors().clear();
    // A reception made before the versions: the articles a price history row written after its time
    // names, taken once.
    QDateTime t0;
    QDateTime t1;
    if (!conVersiones) {
        if (!ventanaRecepcion(n, t0, t1, error))
            return fallar(error);
        quitarTablaTemporal(kTablaPosteriores);
        if (!EjecutarSqlAnulacion(SentenciaCrearPosteriores(), error) ||
            !EjecutarSqlAnulacion(SentenciaHistoriaPosterior(n, t1), error))
            return fallar(error);
    }
    if (r.desdeSnapshot) {
        quitarTablaTemporal(kTablaSiguientes);
        quitarTablaTemporal(kTablaDejados);
        if (!conVersiones &&
            (!EjecutarSqlAnulacion(SentenciaCrearSiguientes(), error) ||
             !EjecutarSqlAnulacion({QStringLiteral("CREATE TABLE ") + kTablaDejados +
                                        QStringLiteral(" (IdArticulo nvarchar(25) COLLATE "
                                                       "DATABASE_DEFAULT NOT NULL PRIMARY KEY)"),
                                    QString()},
                                   error)))
            return fallar(error);
        const SentenciaDialecto siguientes = SentenciaSiguientes(n);
        // Whether an earlier reception was undone, whose undo this one may complete.
        bool completar = false;
        if (!conVersiones && enSqlite()) {
            std::vector<ado::Value> hay;
            if (!leerFila(
                    soloSqlite(QStringLiteral("SELECT 1 WHERE EXISTS (SELECT 1 FROM V_AV_AzeciosAnuladas Z "
                                              "WHERE Z.Transmision < ") +
                               num(n) +
                               QStringLiteral(") OR EXISTS (SELECT 1 FROM MV_TRANSMISIONES T WHERE T.Tipo = "
                                              "'P' AND T.Transmision < ") +
                               num(n) + QStringLiteral(" AND T.OBSERVACIONES LIKE 'ANULA %')")),
                    {}, hay, error))
                return fallar(error);
            completar = !hay.empty();
        }
        const SentenciaDialecto vaciar{QStringLiteral("DELETE FROM ") + kTablaSiguientes, QString()};
        ado::Value desde{QStringLiteral("")};
        for (;;) {
            ado::Value hasta;
            long articulosDelPaso = 0;
            if (!siguientePasoSnapshot(n, desde, hasta, articulosDelPaso, error))
                return fallar(error);
            if (hasta.isNull())
                break;
            const std::vector<ado::Value> paso{desde, hasta};
            bool seguidas = false;
            const bool hecho =
                conVersiones
                    ? clasificarPaso(n, paso, error) && seguirCopias(n, seguidas, error) &&
                          devolverPaso(r, seguidas, error) && completarCreados(nombran, seguidas, r, error) &&
                          cerrarPaso(n, paso, r, error) &&
                          contarFilasAgregadas(n, paso, r, false, true, error) &&
                          contarBorradoresAgregados(n, paso, r, error)
                    : [&] {
                          std::vector<std::pair<QString, QString>> borradores;
                          if (!tramos.versionPropia(error) || !EjecutarSqlAnulacion(vaciar, error) ||
                              !EjecutarSqlAnulacion(siguientes, error, paso) ||
                              !restaurarAnterior(n, Clase::Articulo, paso, tramos.version(), completar, r,
                                                 nullptr, error) ||
                              !restaurarAnterior(n, Clase::Fila, paso, tramos.version(), completar, r,
                                                 nullptr, error) ||
                              !restaurarAnterior(n, Clase::Borrador, paso, tramos.version(), completar, r,
                                                 &borradores, error) ||
                              (completar && !completarCreadosAnterior(nombran, r, error)) ||
                              !borradoresCreadosAnterior(n, paso, r, error) ||
                              !contarFilasAgregadas(n, paso, r, true, false, error) ||
                              !contarBorradoresAgregados(n, paso, r, error))
                              return false;
                          for (const auto& [articulo, lista] : borradores)
                              ReplicarAlConfirmar(
                                  QStringLiteral("V_MA_PRECIOS_BORRADOR"), OperacionReplicacion::Grabar,
                                  CondicionFila{{QStringLiteral("IDARTICULO"), articulo},
                                                {QStringLiteral("TIPOLISTA"), QStringLiteral("V")},
                                                {QStringLiteral("idlista"), lista}});
                          return true;
                      }();
            if (!hecho || !tramos.paso(error))
                return fallar(error);
            RefrescarTurnoAnulacion(n);
            desde = hasta;
            if (!seguir(articulosDelPaso))
                return detenida();
        }
        quitarTablaTemporal(kTablaSiguientes);
        quitarTablaTemporal(kTablaDejados);
    } else if (!reconstruir(n, columnaProveedor, t0, t1, r, error, tramos, seguir)) {
        return error.isEmpty() ? detenida() : fallar(error);
    }

    // The articles the reception created go with their price-list rows and drafts, while they and
    // their rows hold what it left and nothing else names them.
    if (altas && conVersiones) {
        std::int64_t desde = 0;
        for (;;) {
            std::vector<ado::Value> fila;
            if (!leerFila(
                    soloSqlite(QStringLiteral("SELECT MAX(Id), COUNT(*) FROM (SELECT Id FROM "
                                              "temp.\"#AnulacionCreados\" WHERE Id > ? ORDER BY Id LIMIT ") +
                               num(filasPorPaso()) + QLatin1Char(')')),
                    {ado::Value(desde)}, fila, error))
                return fallar(error);
            if (fila.empty() || fila.front().isNull())
                break;
            const std::int64_t hasta = fila.front().toInt64();
            if (!borrarCreados(
                    n, QStringLiteral("SELECT Id FROM temp.\"#AnulacionCreados\" WHERE Id > ? AND Id <= ?"),
                    {ado::Value(desde), ado::Value(hasta)}, false, nombran, r, error) ||
                !tramos.paso(error))
                return fallar(error);
            RefrescarTurnoAnulacion(n);
            desde = hasta;
            if (!seguir(static_cast<long>(fila.at(1).toInt64())))
                return detenida();
        }
        // Its codes that another article holds now: a later reception created it again (the
        // article's ID lies in one of that reception's stretches), theirs; or another program gave
        // the code to one of its own, left and named.
        ado::BatchResult otros;
        if (!correr(
                soloSqlite(QStringLiteral("SELECT A.IDARTICULO, ") +
                           proveedorDe(QStringLiteral("A.IDARTICULO")) +
                           QStringLiteral(", COALESCE((SELECT T.Transmision <> ") + num(n) +
                           QStringLiteral(" AND T.ArticuloDesde < A.ID FROM V_AV_AzeciosTramos T WHERE "
                                          "T.ArticuloHasta >= A.ID ORDER BY T.ArticuloHasta, T.ArticuloDesde "
                                          "LIMIT 1), 0) FROM V_AV_AzeciosProvHis H JOIN V_MA_ARTICULOS A ON "
                                          "A.IDARTICULO = H.IdArticulo WHERE H.Transmision = ") +
                           num(n) +
                           QStringLiteral(" AND H.Tipo = 'A' AND NOT EXISTS (SELECT 1 FROM "
                                          "temp.\"#AnulacionCreados\" C WHERE C.Id = A.ID)")),
                {}, otros, error))
            return fallar(error);
        if (otros.rows)
            for (const auto& fila : otros.rows->rows) {
                if (fila.at(2).toInt64() == 1)
                    ++r.creadosDeOtra;
                else
                    r.creadosCambiados.agregar(TextoCampo(fila.at(0)), TextoCampo(fila.at(1)));
            }
        quitarTablaTemporal(QStringLiteral("#AnulacionCreados"));
    } else if (altas) {
        quitarTablaTemporal(kTablaRecreados);
        if (!EjecutarSqlAnulacion(SentenciaCrearRecreados(), error) ||
            !EjecutarSqlAnulacion(SentenciaRecreados(n), error))
            return fallar(error);
        ado::Value desde{std::int64_t{0}};
        for (;;) {
            ado::Value hasta;
            long delPaso = 0;
            if (!siguientePasoCreados(n, desde, hasta, delPaso, error))
                return fallar(error);
            if (hasta.isNull())
                break;
            const std::vector<ado::Value> paso{desde, hasta};
            long deOtra = 0;
            if (!leerCuentas({QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE IDARTICULO IN ") +
                                  creadosDelPaso(n, false),
                              QString()},
                             paso, {&deOtra}, error) ||
                !creadosAnterior(n, paso, nombran, r, error) || !tramos.paso(error))
                return fallar(error);
            r.creadosDeOtra += deOtra;
            RefrescarTurnoAnulacion(n);
            desde = hasta;
            if (!seguir(delPaso))
                return detenida();
        }
        quitarTablaTemporal(kTablaRecreados);
    }
    if (!conVersiones)
        quitarTablaTemporal(kTablaPosteriores);
    quitarNombrados();

    // A reception whose rows hold what it found (an undo of it that had put everything back and
    // stopped before its mark) and that created nothing has nothing to undo.
    const long hechas = r.articulos + r.filas + r.borradores + r.borradoresQuitados + r.creados + r.fechas +
                        r.filasDeLaRecepcion + r.borradoresCambiados + r.completadas;
    const long dejadas = r.articulosCambiados.cuenta + r.articulosDurante.cuenta + r.filasCambiadas.cuenta +
                         r.borradoresDejados.cuenta + r.creadosCambiados.cuenta + r.creadosNombrados.cuenta +
                         r.creadosDeOtra;
    if (hechas == 0 && dejadas == 0 && !altas && !cambios)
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

QString NombreArticulo(const QString& articulo, const QString& proveedor, const QString& lista)
{
    const QString codigo = articulo.trimmed();
    const QString suyo = proveedor.trimmed();
    const QString enLista = lista.trimmed();
    if (suyo.isEmpty() || suyo.compare(codigo, Qt::CaseInsensitive) == 0)
        return QStringLiteral("articulo ") + codigo +
               (enLista.isEmpty() ? QString() : QStringLiteral(" (lista ") + enLista + QLatin1Char(')'));
    return suyo + QStringLiteral(" (articulo ") + codigo +
           (enLista.isEmpty() ? QString() : QStringLiteral(", lista ") + enLista) + QLatin1Char(')');
}

void Dejados::nombrar(const QString& articulo, const QString& proveedor, const QString& lista)
{
    if (codigos.size() >= kNombrados)
        return;
    codigos << NombreArticulo(articulo, proveedor, lista);
    claves << articulo.trimmed() + (lista.trimmed().isEmpty()
                                        ? QString()
                                        : QStringLiteral(" (lista ") + lista.trimmed() + QLatin1Char(')'));
}

void Dejados::agregar(const QString& articulo, const QString& proveedor, const QString& lista)
{
    ++cuenta;
    nombrar(articulo, proveedor, lista);
}

QStringList Dejados::ordenados() const
{
    std::vector<qsizetype> orden(static_cast<std::size_t>(codigos.size()));
    for (qsizetype i = 0; i < codigos.size(); ++i)
        orden[static_cast<std::size_t>(i)] = i;
    const auto clave = [this](qsizetype i) { return i < claves.size() ? claves.at(i) : codigos.at(i); };
    std::stable_sort(orden.begin(), orden.end(),
                     [&clave](qsizetype a, qsizetype b) { return clave(a) < clave(b); });
    QStringList nombres;
    for (const qsizetype i : orden)
        nombres << codigos.at(i);
    return nombres;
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
    // The first codes of a kind, and how many more.
    const auto codigosDe = [](const Dejados& d, long cuenta) {
        if (d.codigos.isEmpty())
            return QString();
        QString codigos = QStringLiteral(": ") + d.ordenados().join(QStringLiteral(", "));
        if (cuenta > d.codigos.size())
            codigos += QStringLiteral(" y ") + num(cuenta - d.codigos.size()) + QStringLiteral(" mas");
        return codigos;
    };
    if (r.articulosSinRestaurar > 0)
        quedan << num(r.articulosSinRestaurar) + QStringLiteral(" articulos que ya no existen") +
                      codigosDe(r.articulosIdos, r.articulosSinRestaurar);
    if (r.filasSinRestaurar > 0)
        quedan << num(r.filasSinRestaurar) + QStringLiteral(" filas de listas de precios que ya no existen") +
                      codigosDe(r.filasIdas, r.filasSinRestaurar);
    if (r.borradoresSinRestaurar > 0)
        quedan << num(r.borradoresSinRestaurar) + QStringLiteral(" precios borrador que ya no existen") +
                      codigosDe(r.borradoresIdos, r.borradoresSinRestaurar);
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
        QString codigos = d.ordenados().join(QStringLiteral(", "));
        if (d.cuenta > d.codigos.size())
            codigos += QStringLiteral(" y ") + num(d.cuenta - d.codigos.size()) + QStringLiteral(" mas");
        quedan << num(d.cuenta) + QLatin1Char(' ') + que + QStringLiteral(": ") + codigos;
    };
    const QString cambiaron = QStringLiteral(" cambiaron despues de esta sincronizacion y quedan como estan");
    dejados(r.articulosCambiados, QStringLiteral("articulos") + cambiaron);
    dejados(r.articulosDurante,
            QStringLiteral(
                "articulos cambiaron durante esta sincronizacion (otro programa los escribio entre dos "
                "de sus tramos) y quedan como estan"));
    dejados(r.filasCambiadas, QStringLiteral("filas de listas de precios") + cambiaron);
    dejados(r.borradoresDejados, QStringLiteral("precios borrador") + cambiaron);
    dejados(r.creadosCambiados, QStringLiteral("articulos que dio de alta") + cambiaron);
    dejados(r.creadosNombrados,
            QStringLiteral("articulos que dio de alta y que otros datos nombran (movimientos de stock, "
                           "comprobantes u otra sincronizacion), que quedan"));
    const auto linea = [&crlf](long cuenta, const QString& texto) {
        return cuenta > 0 ? texto + num(cuenta) + crlf : QString();
    };
    // What is left, one kind a line; what could not be checked; "exactamente" only when neither.
    QStringList cierre;
    if (!quedan.isEmpty())
        cierre << QStringLiteral("No se pudo volver a todos los valores previos a la sincronizacion:") +
                      crlf + QStringLiteral("- ") + quedan.join(crlf + QStringLiteral("- "));
    if (r.sinComprobar.cuenta > 0) {
        const QDateTime desde = QDateTime::fromString(r.registroDesde, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QString codigos = r.sinComprobar.codigos.join(QStringLiteral(", "));
        if (r.sinComprobar.cuenta > r.sinComprobar.codigos.size())
            codigos += QStringLiteral(" y ") + num(r.sinComprobar.cuenta - r.sinComprobar.codigos.size()) +
                       QStringLiteral(" mas");
        cierre << (r.anteriorAlRegistro
                       ? QStringLiteral("Esta sincronizacion es anterior al registro de versiones")
                       : QStringLiteral(
                             "Se completo la anulacion de una sincronizacion anterior al registro de "
                             "versiones")) +
                      (desde.isValid() ? QStringLiteral(" (que empezo el ") +
                                             Regional::formatDateTime(desde) + QLatin1Char(')')
                                       : QString()) +
                      QStringLiteral(": no se pudo comprobar que otro programa no haya cambiado antes ") +
                      (desde.isValid() ? QStringLiteral("de esa fecha ") : QString()) +
                      QStringLiteral("lo que se devolvio o se borro (") + num(r.sinComprobar.cuenta) +
                      QStringLiteral("): ") + codigos;
    }
    if (!r.desdeSnapshot)
        cierre << QStringLiteral(
            "Esta sincronizacion es anterior al respaldo completo: se reconstruyo desde el "
            "historial de precios. Revise algunos articulos.");
    else if (cierre.isEmpty())
        cierre << QStringLiteral("Se volvio exactamente a los valores previos a la sincronizacion.");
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
           crlf + cierre.join(crlf);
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

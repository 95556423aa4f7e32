#include "pricing/AnulacionInterna.h"

#include "data/CodigoDisposiciones.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/schema/FamilySchema.h"
#include "pricing/RecepcionesPrecios.h"
#include "pricing/SnapshotPrecios.h"

#include <functional>

// --- A reception made before the versions (or by a program without them) ----------------------
// Its undo cannot tell who wrote a row last; it leaves every row that something after it shows
// changed: a later reception that copied the article (taken for each step, through the snapshot's
// index, in a temporary table), a record of what a reception of the version before wrote that the
// row no longer holds (or a later one's), a version the row got since the versions began (on the
// embedded database), or a price history row of the article written after the reception's time.
// The rows it writes back it could not check for what others wrote before the versions began: it
// names them. A reception older than the snapshot is rebuilt from the price histories.

namespace corvina::pricing {
namespace anulacion {

// A record of what reception W.Transmision wrote that says the row changed after reception n: a
// later reception's that was not undone, or n's own when the row no longer holds it (or n found
// someone else's write there, or left the row).
QString registroPosterior(int n, const QString& difiere, bool sqlite)
{
    return QStringLiteral("W.Transmision >= ") + num(n) + QStringLiteral(" AND (W.Transmision > ") + num(n) +
           QStringLiteral(" AND NOT ") + recepcionDeshecha(QStringLiteral("W.Transmision"), sqlite) +
           QStringLiteral(" OR W.Transmision = ") + num(n) +
           QStringLiteral(" AND (W.Ajeno = 1 OR W.Quedo = 1 OR ") + difiere + QStringLiteral("))");
}

// The later reception T counts for what it copied unless it was undone: its undo gave back what it
// wrote, and where the row no longer holds what T found, that tells (see comoLaHalloLaSiguiente).
QString posteriorVigente(bool sqlite)
{
    return QStringLiteral(" AND NOT ") + recepcionDeshecha(QStringLiteral("T.Transmision"), sqlite);
}

namespace {

const QStringList kColumnasPrecio = {
    QStringLiteral("COSTO"),   QStringLiteral("PRECIO1"), QStringLiteral("PRECIO2"),
    QStringLiteral("PRECIO3"), QStringLiteral("PRECIO4"), QStringLiteral("PRECIO5"),
    QStringLiteral("PRECIO6"), QStringLiteral("PRECIO7"), QStringLiteral("PRECIO8")};

constexpr int kPorGrupo = 40;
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
        for (auto& par : datosDeArticulo(fila, QStringLiteral("L"), sqlite))
            p.push_back(std::move(par));
        break;
    case Clase::Fila:
        p = preciosDeFila(fila, kPreciosFila, QStringLiteral("L"));
        p.push_back(actualizaBaseDeFila(fila, QStringLiteral("L")));
        break;
    case Clase::Borrador:
        p = preciosDeFila(fila, {QStringLiteral("Costo"), QStringLiteral("Precio4")}, QStringLiteral("L"));
        p.push_back(textoDeFila(fila + QStringLiteral(".Nombre"), sqlite, QStringLiteral("L")));
        break;
    }
    const QString clave = QStringLiteral(".IdArticulo = S.IdArticulo AND %1.IdLista = S.IdLista AND "
                                         "%1.TipoLista = S.TipoLista");
    // Where no later reception that stands copied the row (see libreDespues), the first later one that
    // copied it is the first undone one that did (by an undo's record or its mark alone): sought among
    // the undone receptions, through their key.
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot L WHERE L.Transmision = (SELECT "
                          "MIN(Z.Transmision) FROM ") +
           (sqlite ? kTablaDeshechasSqlite : kTablaDeshechas) +
           QStringLiteral(" Z JOIN V_AV_AzeciosSnapshot L2 ON L2.Transmision = Z.Transmision AND L2") +
           clave.arg(QStringLiteral("L2")) + QStringLiteral(" WHERE Z.Transmision > ") + num(n) +
           QStringLiteral(") AND L") + clave.arg(QStringLiteral("L")) + QStringLiteral(" AND ") +
           difieren(p, sqlite) + QLatin1Char(')');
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
                registroPosterior(n, difieren(paresRegistro(c, fila, sqlite), sqlite), sqlite) +
                QStringLiteral(") AND ") + comoLaHalloLaSiguiente(n, c, sqlite);
    if (sqlite)
        r += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + QLatin1String(kVersionTable) +
             QStringLiteral(" V WHERE V.Fila = ") + fila + QStringLiteral(".ID * 4 + ") +
             QString::number(claseDeVersion(c)) + QStringLiteral(" AND ") + versionPosterior(n) +
             QLatin1Char(')');
    return r;
}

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

// The article A the undo leaves no longer holds its copy S whole: its prices (or what else
// articuloDifiere compares), or the date of its last cost change. One whose prices someone wrote
// back after the reception, but not the date the reception stamped, cannot go back whole: it stays,
// named, and its rows with it. (The date alone does not make a free article go back: see
// preciosDeFila.)
QString articuloDejadoDifiere(bool sqlite, const QString& copia = QStringLiteral("S"))
{
    return QLatin1Char('(') + articuloDifiere(sqlite, copia) + QStringLiteral(" OR ") +
           difieren({{QStringLiteral("A.FHULTIMOCOSTO"), copia + QStringLiteral(".FhUltimoCosto")}}, sqlite) +
           QLatin1Char(')');
}

// The price-list row P no longer holds its copy S, and its article goes back with it: an article
// and its rows go back or stay together, named once, by the article (one the undo leaves that no
// longer holds its copy whole).
QString filaDelArticuloDifiere(int n, bool sqlite)
{
    Pares articulo = preciosDeFila(QStringLiteral("A"), kPreciosArticulo, QStringLiteral("SA"));
    articulo.push_back(textoDeFila(QStringLiteral("A.OBSERVACIONES"), sqlite, QStringLiteral("SA")));
    for (auto& par : datosDeArticulo(QStringLiteral("A"), QStringLiteral("SA"), sqlite))
        articulo.push_back(std::move(par));
    articulo.emplace_back(QStringLiteral("A.FHULTIMOCOSTO"), QStringLiteral("SA.FhUltimoCosto"));
    return filaEnteraDifiere(sqlite) + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") +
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

} // namespace
} // namespace anulacion

using namespace anulacion;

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
    return {QStringLiteral("UPDATE P SET ") + asignacionesFilaEntera() +
                QStringLiteral(" FROM V_AV_AzeciosSnapshot S JOIN V_MA_PRECIOS P ON ") +
                claveDeFila(tipoNulo) + QStringLiteral(" WHERE ") + condicion(false),
            QStringLiteral("UPDATE V_MA_PRECIOS AS P SET ") + asignacionesFilaEntera() +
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
                num(n) + posteriorVigente(false) +
                QStringLiteral(" AND L.IdArticulo > ? AND L.IdArticulo <= ? GROUP BY L.IdArticulo"),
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

namespace anulacion {
namespace {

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
            {QStringLiteral("SELECT Fecha, Hora FROM MV_TRANSMISIONES WHERE TIPO = 'P' AND TRANSMISION = ?"),
             QString()},
            {ado::Value(n)}, inicio, error))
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
    const ado::Value propia(static_cast<std::int64_t>(version));
    return EjecutarSqlAnulacion(soloSqlite(QStringLiteral(R"(
               DELETE FROM %1 WHERE Version = ? AND Fila IN (
                   SELECT A.ID * 4 + 1 FROM %2 X JOIN V_MA_ARTICULOS A ON A.IDARTICULO = X.IdArticulo
                   WHERE X.Orden > ? AND X.Orden <= ?))")
                                               .arg(QLatin1String(kVersionTable), kTablaXSqlite)),
                                error, {propia, grupo[0], grupo[1]}) &&
           EjecutarSqlAnulacion(
               soloSqlite(QStringLiteral(R"(
               DELETE FROM %1 WHERE Version = ? AND Fila IN (
                   SELECT P.ID * 4 + 2 FROM %2 X JOIN V_MA_PRECIOS P ON %3
                   WHERE X.Orden > ? AND X.Orden <= ?))")
                              .arg(QLatin1String(kVersionTable), kTablaXSqlite,
                                   codigoDe(QStringLiteral("P.IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"),
                                            QStringLiteral("X.IdArticulo"), kAnchoArticulo, true))),
               error, {propia, grupo[0], grupo[1]});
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
        const QString dejada = c == Clase::Articulo ? articuloDejadoDifiere(sqlite) : difiere;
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
               dejada + QStringLiteral(" AND NOT (") + libre(n, c, sqlite) +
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
        const QString difiere = c == Clase::Articulo
                                    ? (dejadas ? articuloDejadoDifiere(sqlite) : articuloDifiere(sqlite))
                                : c == Clase::Fila ? filaDelArticuloDifiere(n, sqlite)
                                                   : borradorDifiere(sqlite);
        const qsizetype desde = cuenta.lastIndexOf(QStringLiteral(" FROM V_AV_AzeciosSnapshot S LEFT JOIN "));
        return QStringLiteral("SELECT ") +
               (sqlite ? QString() : QStringLiteral("TOP ") + num(cuantas) + QLatin1Char(' ')) +
               QStringLiteral("S.IdArticulo, S.IdLista, ") +
               (c == Clase::Articulo
                    ? proveedorDeArticulo(fila)
                    : proveedorDe(fila + QStringLiteral(".IDARTICULO"),
                                  c == Clase::Fila ? QStringLiteral("P.IDARTICULOPROVEEDOR") : QString())) +
               cuenta.mid(desde) + QStringLiteral(" AND ") + fila +
               QStringLiteral(".IDARTICULO IS NOT NULL AND ") + difiere + QStringLiteral(" AND ") +
               (dejadas ? QStringLiteral("NOT (") + libre(n, c, sqlite) + QLatin1Char(')')
                        : libre(n, c, sqlite)) +
               QStringLiteral(" ORDER BY S.IdArticulo, S.IdLista") +
               (sqlite ? QStringLiteral(" LIMIT ") + num(cuantas) : QString());
    };
    return {sql(cuentas.sqlServer, false), sql(cuentas.sqlite, true)};
}

// On the embedded database the undo's writes are its own (Tramos). Each row of the step's copies of a
// kind that it wrote back (it holds the undo's own version) is taken, with the reception whose copy
// it holds (Desde: this one, or an earlier one completarAnterior went down to), so that it ends with
// the version of the write that copy stands for, as the undo of a reception with versions leaves
// its rows (see versionesDeLasEscritas).
const QString kEscritas = QStringLiteral("temp.\"#AnulacionEscritas\"");

bool tomarEscritas(int n, Clase c, const std::vector<ado::Value>& paso, qint64 version, QString& error)
{
    if (!enSqlite() || version <= 0)
        return true;
    const QString fila = aliasDe(c);
    // A price-list row is sought by its article ("+" keeps the list's code out of the search, which
    // would otherwise walk the whole list for each copy).
    const QString une = c == Clase::Articulo ? QStringLiteral("A.IDARTICULO = S.IdArticulo")
                        : c == Clase::Fila
                            ? QStringLiteral("+P.IDLISTA = S.IdLista AND IFNULL(P.TIPOLISTA,'') = "
                                             "S.TipoLista AND P.IDARTICULO = S.IdArticulo")
                            : QStringLiteral("B.IDARTICULO = S.IdArticulo AND B.TIPOLISTA = 'V' AND "
                                             "B.idLista = S.IdLista");
    const QString copias = c == Clase::Articulo ? copiaDeArticulo(n)
                           : c == Clase::Fila
                               ? copiaDeFila(n)
                               : pasoSnapshot(n, QStringLiteral("S")) +
                                     QStringLiteral(" AND S.TipoLista = ") + literalTipo(kSnapshotBorrador);
    return EjecutarSqlAnulacion(soloSqlite(QStringLiteral(R"(
               CREATE TEMP TABLE IF NOT EXISTS "#AnulacionEscritas" (Fila INTEGER PRIMARY KEY,
                   IdFila INTEGER NOT NULL, IdArticulo TEXT COLLATE SQLSERVER_CI, IdLista TEXT COLLATE SQLSERVER_CI,
                   TipoLista TEXT COLLATE SQLSERVER_CI, Desde INTEGER NOT NULL, Copio INTEGER, Creo INTEGER, Previa INTEGER,
                   Version INTEGER))")),
                                error) &&
           EjecutarSqlAnulacion(soloSqlite(QStringLiteral("DELETE FROM ") + kEscritas), error) &&
           EjecutarSqlAnulacion(
               soloSqlite(QStringLiteral(R"(
               INSERT OR IGNORE INTO %1 (Fila, IdFila, IdArticulo, IdLista, TipoLista, Desde)
               SELECT V.Fila, %2.ID, S.IdArticulo, S.IdLista, S.TipoLista, ?
               FROM V_AV_AzeciosSnapshot S JOIN %3 %2 ON %4
               JOIN %5 V ON V.Fila = %2.ID * 4 + ? AND V.Version = ?
               WHERE %6)")
                              .arg(kEscritas, fila, tablaDe(c), une, QLatin1String(kVersionTable), copias)),
               error,
               {ado::Value(n), ado::Value(claseDeVersion(c)), ado::Value(static_cast<std::int64_t>(version)),
                paso[0], paso[1]});
}

// The latest reception before X.<hasta> that copied the codes of the row X (walked down the
// receptions, each sought through the snapshot's index, no further than the first one that kept
// versions: one before it tells nothing).
QString copiadoraAntes(const QString& hasta)
{
    return QStringLiteral(
               "(SELECT T.Transmision FROM MV_TRANSMISIONES T WHERE T.Tipo = 'P' AND T.Transmision < ") +
           hasta +
           QStringLiteral(" AND T.Transmision >= (SELECT MIN(R.Transmision) FROM V_AV_AzeciosTramos R) AND "
                          "EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot L WHERE L.Transmision = "
                          "T.Transmision AND L.IdArticulo = X.IdArticulo AND L.IdLista = X.IdLista AND "
                          "L.TipoLista = X.TipoLista) ORDER BY T.Transmision DESC LIMIT 1)");
}

// The reception whose stretch gave the article of the row X (of kind c) its ID, before X.<hasta> (a
// stretch's IDs lie after its ArticuloDesde, up to its ArticuloHasta: the first stretch that created
// any article and whose last ID reaches the article's is the one that may have given it). A stretch
// that created nothing is passed over: after the highest articles were deleted the database gives
// their IDs again, and a later stretch's empty range can end at or above an ID an earlier one gave.
QString creadoraAntes(Clase c, const QString& hasta)
{
    const QString articulo = c == Clase::Articulo
                                 ? QStringLiteral("X.IdFila")
                                 : QStringLiteral("(SELECT A.ID FROM V_MA_ARTICULOS A WHERE A.IDARTICULO = "
                                                  "X.IdArticulo)");
    return QStringLiteral("(SELECT CASE WHEN T.ArticuloDesde < ") + articulo +
           QStringLiteral(" AND T.Transmision < ") + hasta +
           QStringLiteral(" THEN T.Transmision END FROM V_AV_AzeciosTramos T WHERE T.ArticuloHasta >= ") +
           articulo +
           QStringLiteral(" AND T.ArticuloDesde < T.ArticuloHasta ORDER BY T.ArticuloHasta, T.ArticuloDesde "
                          "LIMIT 1)");
}

// Of the two (X.Copio, X.Creo), the reception that wrote the row X last before them: the
// creating one where it came after every reception that copied the codes; else the latest copying
// one, when its copy is of this very row.
QString previaEntre()
{
    return QStringLiteral(R"(CASE
                   WHEN X.Creo IS NOT NULL AND (X.Copio IS NULL OR X.Creo > X.Copio) THEN X.Creo
                   WHEN EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot L WHERE L.Transmision = X.Copio
                                AND L.IdArticulo = X.IdArticulo AND L.IdLista = X.IdLista
                                AND L.TipoLista = X.TipoLista AND L.IdFila = X.IdFila) THEN X.Copio END)");
}

// The undo of reception `previa` (one with versions) came after the reception without versions whose
// copy of the row X the undo gives back (`hasta`) had copied it: as the undo's record of it and the
// copy's own moment tell (an undo known by a mark alone, or of the very second, tells nothing). Such
// an undo found the row written since (the later reception's write, as far as anything tells) and left
// it for that reception's undo; one that came before left it only where someone else had written it,
// and gave back any other row: what the later reception copied then is not the earlier one's write.
QString anuladaDespuesDeLaCopia(const QString& previa, const QString& hasta)
{
    return QStringLiteral("IFNULL((SELECT datetime(MIN(D.FechaHora)) FROM V_AV_AzeciosAnuladas D WHERE "
                          "D.Transmision = ") +
           previa +
           QStringLiteral(") > (SELECT datetime(MAX(L.FechaHora)) FROM V_AV_AzeciosSnapshot L WHERE "
                          "L.Transmision = ") +
           hasta +
           QStringLiteral(" AND L.IdArticulo = X.IdArticulo AND L.IdLista = X.IdLista AND L.TipoLista = "
                          "X.TipoLista), 0)");
}

// The rows the step wrote back (kEscritas) get the version of the write their copy stands for: the
// version the copy recorded (a copy of a reception that kept versions), else, where the row is the
// one the latest reception before it that copied or (an article) created it, and that reception kept
// versions, no gap of the versions came after it, and it was not undone (or was undone only after
// the copy: anuladaDespuesDeLaCopia), a version of that reception's: what the copy holds is what that
// reception left (nothing between the two can be told; the undo names those rows as unchecked). A
// later undo of that reception (or the completion of its undo: completarAnterior) then finds the row
// as it left it. Any other row gets no version, as before the versions.
bool versionesDeLasEscritas(Clase c, qint64 version, QString& error)
{
    if (!enSqlite() || version <= 0)
        return true;
    const auto nativa = [&](const QString& sql, const std::vector<ado::Value>& valores = {}) {
        return EjecutarSqlAnulacion(soloSqlite(sql), error, valores);
    };
    // The row's codes in a copy L, for the row X took (each statement goes through the step's rows,
    // X, and seeks the rest).
    const QString clave =
        QStringLiteral("L.IdArticulo = X.IdArticulo AND L.IdLista = X.IdLista AND L.TipoLista = X.TipoLista");
    const QString ultimaDeLaPrevia =
        QStringLiteral("(SELECT MAX(T.Version) FROM V_AV_AzeciosTramos T WHERE T.Transmision = X.Previa)");
    const QString vigente =
        QStringLiteral("(NOT %1 OR %2)")
            .arg(recepcionDeshecha(QStringLiteral("X.Previa"), true),
                 anuladaDespuesDeLaCopia(QStringLiteral("X.Previa"), QStringLiteral("X.Desde")));
    return nativa(QStringLiteral(R"(
               UPDATE %1 AS X SET Version = (SELECT L.Version FROM V_AV_AzeciosSnapshot L
                                             WHERE L.Transmision = X.Desde AND %2 AND L.IdFila = X.IdFila
                                             ORDER BY L.Id LIMIT 1))")
                      .arg(kEscritas, clave)) &&
           nativa(QStringLiteral("UPDATE %1 AS X SET Copio = %2, Creo = %3 WHERE X.Version IS NULL")
                      .arg(kEscritas, copiadoraAntes(QStringLiteral("X.Desde")),
                           creadoraAntes(c, QStringLiteral("X.Desde")))) &&
           nativa(QStringLiteral("UPDATE %1 AS X SET Previa = %2 WHERE X.Version IS NULL")
                      .arg(kEscritas, previaEntre())) &&
           nativa(QStringLiteral(R"(
               UPDATE %1 AS X SET Version = %2
               WHERE X.Version IS NULL AND X.Previa IS NOT NULL AND %3
                 AND NOT EXISTS (SELECT 1 FROM %4 H WHERE H.Clase = X.Fila % 4 AND H.Version > %2))")
                      .arg(kEscritas, ultimaDeLaPrevia, vigente, kTablaHuecosVersiones)) &&
           // Not checked: a later undo of that reception names them (kTablaDevueltasSinComprobar).
           nativa(QStringLiteral(R"(
               INSERT OR REPLACE INTO %1 (Fila, Version, Transmision)
               SELECT X.Fila, X.Version, X.Desde FROM %2 X
               WHERE X.Version IS NOT NULL AND EXISTS (SELECT 1 FROM %3 V WHERE V.Fila = X.Fila AND V.Version = ?))")
                      .arg(kTablaDevueltasSinComprobar, kEscritas, QLatin1String(kVersionTable)),
                  {ado::Value(static_cast<std::int64_t>(version))}) &&
           nativa(QStringLiteral(R"(
               INSERT OR REPLACE INTO %1 (Fila, Version)
               SELECT X.Fila, X.Version FROM %2 X
               WHERE X.Version IS NOT NULL AND EXISTS (SELECT 1 FROM %1 V WHERE V.Fila = X.Fila AND V.Version = ?))")
                      .arg(QLatin1String(kVersionTable), kEscritas),
                  {ado::Value(static_cast<std::int64_t>(version))}) &&
           nativa(QStringLiteral(R"(
               DELETE FROM %1 WHERE Version = ? AND Fila IN (SELECT Fila FROM %2))")
                      .arg(QLatin1String(kVersionTable), kEscritas),
                  {ado::Value(static_cast<std::int64_t>(version))});
}

// The articles the undone receptions before reception n created, by reception and code (their 'A'
// price history rows), taken the first time the undo asks: the history's index seeks a reception's
// rows of a kind, never an article among them. The table goes with the undo (quitarNombrados).
bool tomarAltasDeshechas(int n, QString& error)
{
    ado::Value hay;
    if (!ValorEscalarSql(soloSqlite(QStringLiteral("SELECT COUNT(*) FROM temp.sqlite_master WHERE type = "
                                                   "'table' AND name = '#AnulacionAltasDeshechas'")),
                         hay, error))
        return false;
    if (hay.toInt64() > 0)
        return true;
    return EjecutarSqlAnulacion(soloSqlite(QStringLiteral(R"(
               CREATE TEMP TABLE "#AnulacionAltasDeshechas" (Transmision INTEGER NOT NULL,
                   IdArticulo TEXT COLLATE SQLSERVER_CI NOT NULL, PRIMARY KEY (Transmision, IdArticulo)))")),
                                error) &&
           EjecutarSqlAnulacion(soloSqlite(QStringLiteral(R"(
               INSERT OR IGNORE INTO %1 (Transmision, IdArticulo)
               SELECT H.Transmision, H.IdArticulo FROM %2 D
               JOIN V_AV_AzeciosProvHis H ON H.Transmision = D.Transmision AND H.Tipo = 'A'
               WHERE D.Transmision < ? AND H.IdArticulo IS NOT NULL)")
                                               .arg(kAltasDeshechas, kTablaDeshechasSqlite)),
                                error, {ado::Value(n)});
}

// The articles of a step (of a reception made without versions) the completion of earlier undos
// (completarAnterior) does not take below the step's copies: those the step leaves, or one of whose
// price-list rows it leaves (another program wrote it since, or deleted it and inserted it again under
// a new row), while the article goes back. An article and its rows stay together there; the
// completion would otherwise take the article, or the rows it gives back, further down alone. Taken
// before the step's writes, which make the rows written look changed since. `Nombrado`: named once.
const QString kParadas = QStringLiteral("temp.\"#AnulacionCadenaParadas\"");

bool tomarParadas(int n, const std::vector<ado::Value>& paso, QString& error)
{
    const QString fila = QStringLiteral(R"(
        INSERT OR IGNORE INTO %1 (IdArticulo)
        SELECT S.IdArticulo FROM V_AV_AzeciosSnapshot S
        JOIN V_MA_PRECIOS P ON +P.IDLISTA = S.IdLista AND IFNULL(P.TIPOLISTA,'') = S.TipoLista
            AND P.IDARTICULO = S.IdArticulo
        WHERE %2 AND NOT (%3))")
                             .arg(kParadas, copiaDeFila(n), libre(n, Clase::Fila, true, false));
    const QString articulo = QStringLiteral(R"(
        INSERT OR IGNORE INTO %1 (IdArticulo)
        SELECT S.IdArticulo FROM V_AV_AzeciosSnapshot S JOIN V_MA_ARTICULOS A ON A.IDARTICULO = S.IdArticulo
        WHERE %2 AND NOT (%3))")
                                 .arg(kParadas, copiaDeArticulo(n), libre(n, Clase::Articulo, true, false));
    return EjecutarSqlAnulacion(soloSqlite(QStringLiteral(R"(
               CREATE TEMP TABLE IF NOT EXISTS "#AnulacionCadenaParadas" (
                   IdArticulo TEXT COLLATE SQLSERVER_CI PRIMARY KEY, Nombrado INTEGER NOT NULL DEFAULT 0))")),
                                error) &&
           EjecutarSqlAnulacion(soloSqlite(QStringLiteral("DELETE FROM ") + kParadas), error) &&
           EjecutarSqlAnulacion(soloSqlite(fila), error, paso) &&
           EjecutarSqlAnulacion(soloSqlite(articulo), error, paso);
}

// The rows of the completion's first level (kCadena) whose article stays at the step's copies
// (kParadas) go no further; each such article not named yet is named as changed since.
bool pararUnidades(ResultadoAnulacion& r, QString& error)
{
    const QString nuevas =
        QStringLiteral(" FROM %1 D WHERE D.Nombrado = 0 AND EXISTS (SELECT 1 FROM %2 X WHERE "
                       "X.IdArticulo = D.IdArticulo)")
            .arg(kParadas, kCadena);
    ado::BatchResult nombres;
    if (!correr(soloSqlite(QStringLiteral("SELECT D.IdArticulo, ") +
                           proveedorDe(QStringLiteral("D.IdArticulo")) + nuevas +
                           QStringLiteral(" ORDER BY D.IdArticulo")),
                {}, nombres, error))
        return false;
    if (nombres.rows)
        for (const auto& f : nombres.rows->rows)
            r.articulosCambiados.agregar(TextoCampo(f.at(0)), TextoCampo(f.at(1)));
    return EjecutarSqlAnulacion(
               soloSqlite(
                   QStringLiteral("UPDATE %1 AS D SET Nombrado = 1 WHERE D.Nombrado = 0 AND EXISTS (SELECT "
                                  "1 FROM %2 X WHERE X.IdArticulo = D.IdArticulo)")
                       .arg(kParadas, kCadena)),
               error) &&
           EjecutarSqlAnulacion(soloSqlite(QStringLiteral("DELETE FROM %1 WHERE IdArticulo IN (SELECT "
                                                          "IdArticulo FROM %2)")
                                               .arg(kCadena, kParadas)),
                                error);
}

// The undo of a reception made without versions completes, on the embedded database, what the undos
// of earlier receptions left for it: a row it just gave back (it holds the undo's own version) holds
// what the latest earlier reception that recorded writing it wrote there; when that reception was
// undone and its record says it wrote just that (nobody else's write was in the row, nor did it leave
// the row), its undo left the row for this one's, and the row goes on down to that reception's copy,
// level by level. So too where the latest reception before it that copied (or created) the row kept
// versions and was undone after the copy given back was taken (anuladaDespuesDeLaCopia): what the
// copy holds is that reception's write, its undo left the row for this one's, and the row goes down
// to its copy; from a copy that recorded its row's version, on down while that version is of an
// undone reception's stretch (no gap of the versions since), as seguirCopias follows them. An
// article such a reception created (it has no copy of it) is taken for deletion as that reception's
// undo would have deleted it (completarCreadosAnterior). Each row completed is counted and named as
// unchecked, as every row such an undo writes: nothing tells another program's write between the two
// receptions.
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
    // A price-list row is sought by its article (see sinVersionPropia).
    const QString une = c == Clase::Articulo
                            ? QStringLiteral("A.IDARTICULO = S.IdArticulo")
                            : QStringLiteral("+P.IDLISTA = S.IdLista AND IFNULL(P.TIPOLISTA,'') = "
                                             "S.TipoLista AND P.IDARTICULO = S.IdArticulo");
    const QString copias = c == Clase::Articulo ? copiaDeArticulo(n) : copiaDeFila(n);
    if (!nativa(QStringLiteral(R"(
            CREATE TEMP TABLE IF NOT EXISTS "#AnulacionCadena" (IdFila INTEGER PRIMARY KEY,
                IdArticulo TEXT COLLATE SQLSERVER_CI, IdLista TEXT COLLATE SQLSERVER_CI,
                TipoLista TEXT COLLATE SQLSERVER_CI, Hasta INTEGER NOT NULL, Previa INTEGER, Copio INTEGER,
                Creo INTEGER, PorVersion INTEGER, ConVersiones INTEGER NOT NULL DEFAULT 0))")) ||
        !nativa(QStringLiteral(R"(
            CREATE TEMP TABLE IF NOT EXISTS "#AnulacionAltasCadena" (IdFila INTEGER PRIMARY KEY,
                Transmision INTEGER NOT NULL))")) ||
        !nativa(QStringLiteral("DELETE FROM %1").arg(kCadena)) ||
        // The rows of the step's copies this undo just wrote (its own version), the copies in (?, ?].
        !nativa(QStringLiteral(R"(
            INSERT OR IGNORE INTO %1 (IdFila, IdArticulo, IdLista, TipoLista, Hasta)
            SELECT %2.ID, S.IdArticulo, S.IdLista, S.TipoLista, ?
            FROM V_AV_AzeciosSnapshot S
            JOIN %3 %2 ON %4
            JOIN %5 V ON V.Fila = %2.ID * 4 + ? AND V.Version = ?
            WHERE %6)")
                    .arg(kCadena, fila, tabla, une, QLatin1String(kVersionTable), copias),
                {ado::Value(n), ado::Value(claseDeVersion(c)), ado::Value(static_cast<std::int64_t>(version)),
                 paso[0], paso[1]}))
        return false;
    // And those it gave back without writing them: they held their copy already (taken before the
    // step's writes, see restaurarAnterior).
    if (!nativa(QStringLiteral("INSERT OR IGNORE INTO ") + kCadena +
                    QStringLiteral(" (IdFila, IdArticulo, IdLista, TipoLista, Hasta) SELECT ") + fila +
                    QStringLiteral(".ID, S.IdArticulo, S.IdLista, S.TipoLista, ") + num(n) +
                    QStringLiteral(" FROM V_AV_AzeciosSnapshot S JOIN ") + tabla + QLatin1Char(' ') + fila +
                    QStringLiteral(" ON ") + une + QStringLiteral(" JOIN ") + kYaEstaban +
                    QStringLiteral(" Y ON Y.IdFila = ") + fila + QStringLiteral(".ID WHERE ") + copias,
                paso))
        return false;
    // The purchase rows named for an ActualizaBase no copy kept: those this step gave back from its
    // own copies (nombrarSinActualizaBase), then those each earlier copy it goes down to leaves so.
    const QString sinActualizaBase = QStringLiteral("temp.\"#AnulacionCadenaSinActualizaBase\"");
    if (c == Clase::Fila &&
        (!nativa(
             QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"#AnulacionCadenaSinActualizaBase\" (IdFila "
                            "INTEGER PRIMARY KEY)")) ||
         !nativa(QStringLiteral("DELETE FROM ") + sinActualizaBase) ||
         !nativa(QStringLiteral("INSERT INTO ") + sinActualizaBase +
                 QStringLiteral(R"( (IdFila)
                SELECT X.IdFila FROM %1 X
                JOIN V_AV_AzeciosSnapshot S ON S.Transmision = %2 AND S.IdArticulo = X.IdArticulo
                    AND S.IdLista = X.IdLista AND S.TipoLista = X.TipoLista
                WHERE S.TipoLista = 'C' AND S.ActualizaBase IS NULL
                  AND NOT EXISTS (SELECT 1 FROM %3 Y WHERE Y.IdFila = X.IdFila))")
                     .arg(kCadena, num(n), kYaEstaban))))
        return false;
    // Those an earlier copy just written left with the 1 a run sets, not named yet.
    const QString nuevasSinActualizaBase =
        QStringLiteral(" FROM ") + kCadena +
        QStringLiteral(
            " X JOIN V_AV_AzeciosSnapshot S ON S.Transmision = X.Previa AND S.IdArticulo = "
            "X.IdArticulo AND S.IdLista = X.IdLista AND S.TipoLista = X.TipoLista JOIN V_MA_PRECIOS "
            "P ON P.ID = X.IdFila WHERE S.TipoLista = 'C' AND S.ActualizaBase IS NULL AND "
            "P.ACTUALIZABASE = 1 AND NOT EXISTS (SELECT 1 FROM ") +
        sinActualizaBase + QStringLiteral(" Y WHERE Y.IdFila = X.IdFila)");
    Pares registro = paresRegistro(c, fila, true);
    const QString clave =
        QStringLiteral("L.IdArticulo = X.IdArticulo AND L.IdLista = X.IdLista AND L.TipoLista = X.TipoLista");
    // The earlier reception with versions whose write the row held when X.Hasta copied it, as far as
    // the records tell: below a reception without versions, the latest reception that copied or
    // created the row, where its undo came after the copy; below one with versions, the reception
    // whose stretch gave the version its copy recorded. Kept only where that reception was undone and
    // no gap of the versions came after it.
    const QString sinVersiones =
        QStringLiteral("NOT EXISTS (SELECT 1 FROM V_AV_AzeciosTramos R WHERE R.Transmision = X.Hasta)");
    const QString ultimaDeLaPrevia = QStringLiteral(
        "(SELECT MAX(T.Version) FROM V_AV_AzeciosTramos T WHERE T.Transmision = X.PorVersion)");
    // Sought only where such a reception was undone before this one.
    ado::Value hayConVersiones;
    if (!leerValor(
            soloSqlite(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 Z WHERE Z.Transmision < ? AND "
                                      "EXISTS (SELECT 1 FROM V_AV_AzeciosTramos R WHERE R.Transmision = "
                                      "Z.Transmision))")
                           .arg(kTablaDeshechasSqlite)),
            {ado::Value(n)}, hayConVersiones, error))
        return false;
    const auto porVersiones = [&]() {
        if (hayConVersiones.toInt64() == 0)
            return true;
        return nativa(QStringLiteral("UPDATE %1 AS X SET Copio = %2, Creo = %3 WHERE %4")
                          .arg(kCadena, copiadoraAntes(QStringLiteral("X.Hasta")),
                               creadoraAntes(c, QStringLiteral("X.Hasta")), sinVersiones)) &&
               nativa(
                   QStringLiteral("UPDATE %1 AS X SET PorVersion = CASE WHEN %2 THEN %3 ELSE (SELECT "
                                  "T.Transmision FROM V_AV_AzeciosSnapshot L JOIN V_AV_AzeciosTramos T ON "
                                  "T.Version = L.Version AND T.Transmision < X.Hasta WHERE L.Transmision = "
                                  "X.Hasta AND %4 AND L.IdFila = X.IdFila ORDER BY L.Id LIMIT 1) END")
                       .arg(kCadena, sinVersiones, previaEntre(), clave)) &&
               nativa(QStringLiteral(R"(
                UPDATE %1 AS X SET PorVersion = NULL
                WHERE X.PorVersion IS NOT NULL
                  AND NOT IFNULL(%2 AND EXISTS (SELECT 1 FROM V_AV_AzeciosTramos R WHERE R.Transmision = X.PorVersion)
                                 AND NOT EXISTS (SELECT 1 FROM %3 H WHERE H.Version > %4)
                                 AND (NOT %5 OR %6), 0))")
                          .arg(kCadena, recepcionDeshecha(QStringLiteral("X.PorVersion"), true),
                               QLatin1String(kVersionGapTable), ultimaDeLaPrevia, sinVersiones,
                               anuladaDespuesDeLaCopia(QStringLiteral("X.PorVersion"),
                                                       QStringLiteral("X.Hasta")))) &&
               // The later of the two writers the records name.
               nativa(QStringLiteral(
                          "UPDATE %1 AS X SET Previa = X.PorVersion, ConVersiones = 1 WHERE "
                          "X.PorVersion IS NOT NULL AND (X.Previa IS NULL OR X.PorVersion > X.Previa)")
                          .arg(kCadena));
    };
    for (int nivel = 0; nivel < 1000; ++nivel) {
        // The latest earlier reception that recorded writing the row, while undone and its record
        // holds what the row holds now.
        if (!nativa(QStringLiteral(R"(
                UPDATE %1 AS X SET Previa = (
                    SELECT MAX(W.Transmision) FROM V_AV_AzeciosGrabados W
                    WHERE W.IdArticulo = X.IdArticulo AND W.IdLista = X.IdLista AND W.TipoLista = X.TipoLista
                      AND W.Transmision < X.Hasta), ConVersiones = 0)")
                        .arg(kCadena)) ||
            !porVersiones() ||
            !nativa(QStringLiteral(R"(
                DELETE FROM %1 AS X
                WHERE X.Previa IS NULL
                   OR X.ConVersiones = 0 AND NOT %2
                   OR X.ConVersiones = 0 AND NOT EXISTS (SELECT 1 FROM %3 %4
                                  JOIN V_AV_AzeciosGrabados W ON W.Transmision = X.Previa
                                      AND W.IdArticulo = X.IdArticulo AND W.IdLista = X.IdLista
                                      AND W.TipoLista = X.TipoLista
                                  WHERE %4.ID = X.IdFila AND W.Ajeno = 0 AND W.Quedo = 0 AND NOT %5))")
                        .arg(kCadena, recepcionDeshecha(QStringLiteral("X.Previa"), true), tabla, fila,
                             difieren(registro, true))))
            return false;
        // An article one of whose rows the step leaves (kParadas) stays at the step's copy with all its
        // rows: named once, by the article, as changed since.
        if (nivel == 0 && !pararUnidades(r, error))
            return false;
        // An article that reception created (no copy of it): its undo's deletion is completed. The
        // price history is sought by reception only, so its created articles are looked up in the
        // table taken once for the undo (tomarAltasDeshechas), not read again for each row.
        // One with versions created it where its stretch gave the article's ID.
        if (c == Clase::Articulo && (!tomarAltasDeshechas(n, error) ||
                                     !nativa(QStringLiteral(R"(
                INSERT OR IGNORE INTO %1 (IdFila, Transmision)
                SELECT X.IdFila, X.Previa FROM %2 X
                WHERE NOT EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot L
                                  WHERE L.Transmision = X.Previa AND L.IdArticulo = X.IdArticulo
                                    AND L.IdLista = X.IdLista AND L.TipoLista = X.TipoLista)
                  AND CASE WHEN X.ConVersiones = 0
                           THEN EXISTS (SELECT 1 FROM %3 H
                                        WHERE H.Transmision = X.Previa AND H.IdArticulo = X.IdArticulo)
                           ELSE %4 IS X.Previa END)")
                                                 .arg(kAltasCadena, kCadena, kAltasDeshechas,
                                                      creadoraAntes(c, QStringLiteral("X.Hasta"))))))
            return false;
        // A reception with versions copied the row itself (its copy names the row's ID).
        if (!nativa(QStringLiteral(R"(
                DELETE FROM %1 AS X
                WHERE NOT EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot L
                                  WHERE L.Transmision = X.Previa AND %2
                                    AND (X.ConVersiones = 0 OR L.IdFila = X.IdFila)))")
                        .arg(kCadena, clave)))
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
        // Each row down to that reception's copy, and on to the reception before it. The step's rows
        // lead (+X.IdFila): a temporary table has no statistics, and sought by its key from each row
        // of the whole table it would cost a pass over the table per level of every step.
        if (!nativa(QStringLiteral(R"(
                UPDATE %1 AS %2 SET %3
                FROM %4 X
                JOIN V_AV_AzeciosSnapshot S ON S.Transmision = X.Previa AND S.IdArticulo = X.IdArticulo
                    AND S.IdLista = X.IdLista AND S.TipoLista = X.TipoLista
                WHERE %2.ID = +X.IdFila)")
                        .arg(tabla, fila,
                             c == Clase::Articulo ? asignacionesArticulo(true) +
                                                        QStringLiteral(", FHULTIMOCOSTO = S.FhUltimoCosto")
                                                  : asignacionesFilaEntera(),
                             kCadena)) ||
            !nativa(QStringLiteral(R"(
                INSERT OR REPLACE INTO %1 (Fila, IdFila, IdArticulo, IdLista, TipoLista, Desde)
                SELECT X.IdFila * 4 + %2, X.IdFila, X.IdArticulo, X.IdLista, X.TipoLista, X.Previa FROM %3 X)")
                        .arg(kEscritas, num(claseDeVersion(c)), kCadena)))
            return false;
        if (c == Clase::Fila) {
            long nuevas = 0;
            if (!leerCuentas(soloSqlite(QStringLiteral("SELECT COUNT(*)") + nuevasSinActualizaBase), {},
                             {&nuevas}, error))
                return false;
            if (nuevas > 0 &&
                (!nombrar(soloSqlite(QStringLiteral("SELECT X.IdArticulo, X.IdLista, ") +
                                     proveedorDe(QStringLiteral("X.IdArticulo"),
                                                 QStringLiteral("P.IDARTICULOPROVEEDOR")) +
                                     nuevasSinActualizaBase +
                                     QStringLiteral(" ORDER BY X.IdArticulo, X.IdLista LIMIT ") +
                                     num(Dejados::kNombrados)),
                          {}, true, r.filasSinActualizaBase, error) ||
                 !nativa(QStringLiteral("INSERT OR IGNORE INTO ") + sinActualizaBase +
                         QStringLiteral(" (IdFila) SELECT X.IdFila") + nuevasSinActualizaBase)))
                return false;
            r.filasSinActualizaBase.cuenta += nuevas;
        }
        if (!nativa(QStringLiteral("UPDATE %1 SET Hasta = Previa, Previa = NULL").arg(kCadena)))
            return false;
    }
    return true;
}

// The step's purchase rows that go back whose copy kept no ActualizaBase (a copy of a program that
// did not keep it) and that hold the 1 a run sets: the write back leaves it, what they held before the
// reception cannot be told, and they are named. Read before the step's writes.
bool nombrarSinActualizaBase(int n, const std::vector<ado::Value>& paso, ResultadoAnulacion& r,
                             QString& error)
{
    const auto sql = [&](bool sqlite, bool cuenta) {
        const QString desde =
            QStringLiteral(" FROM V_AV_AzeciosSnapshot S JOIN V_MA_PRECIOS P ON ") + claveDeFila(false) +
            QStringLiteral(" WHERE ") + copiaDeFila(n) +
            QStringLiteral(
                " AND S.TipoLista = 'C' AND S.ActualizaBase IS NULL AND P.ACTUALIZABASE = 1 AND ") +
            filaDelArticuloDifiere(n, sqlite) + QStringLiteral(" AND ") + libre(n, Clase::Fila, sqlite);
        if (cuenta)
            return QStringLiteral("SELECT COUNT(*)") + desde;
        return QStringLiteral("SELECT ") +
               (sqlite ? QString() : QStringLiteral("TOP ") + num(Dejados::kNombrados) + QLatin1Char(' ')) +
               QStringLiteral("S.IdArticulo, S.IdLista, ") +
               proveedorDe(QStringLiteral("P.IDARTICULO"), QStringLiteral("P.IDARTICULOPROVEEDOR")) + desde +
               QStringLiteral(" ORDER BY S.IdArticulo, S.IdLista") +
               (sqlite ? QStringLiteral(" LIMIT ") + num(Dejados::kNombrados) : QString());
    };
    long cuenta = 0;
    if (!leerCuentas({sql(false, true), sql(true, true)}, paso, {&cuenta}, error))
        return false;
    if (cuenta == 0)
        return true;
    r.filasSinActualizaBase.cuenta += cuenta;
    return r.filasSinActualizaBase.codigos.size() >= Dejados::kNombrados ||
           nombrar({sql(false, false), sql(true, false)}, paso, true, r.filasSinActualizaBase, error);
}

// The copies of one kind of a step of a reception made before the versions: counted, those nothing
// after it shows changed written back (named: nothing told whether another program wrote them before
// the versions began), the others left and named.
bool restaurarAnterior(int n, Clase c, const std::vector<ado::Value>& paso, qint64 version, bool completar,
                       ResultadoAnulacion& r, std::vector<std::pair<QString, QString>>* borradores,
                       QString& error)
{
    // The rows of the step's copies that hold their copy already and nothing after the reception
    // shows changed: this undo gives them back without writing them, and what earlier undos left in
    // them is completed as in those it writes (completarAnterior). Taken before the writes, which
    // make the rows written look changed since.
    const bool seguirCadena = completar && enSqlite() && version > 0 && c != Clase::Borrador;
    if (seguirCadena &&
        (!EjecutarSqlAnulacion(soloSqlite(QStringLiteral(
                                   "CREATE TEMP TABLE IF NOT EXISTS \"#AnulacionYaEstaban\" (IdFila INTEGER "
                                   "PRIMARY KEY)")),
                               error) ||
         !EjecutarSqlAnulacion(soloSqlite(QStringLiteral("DELETE FROM ") + kYaEstaban), error)))
        return false;
    const auto yaEstaban = [&](bool tipoNulo) {
        if (c == Clase::Articulo)
            return QStringLiteral("INSERT OR IGNORE INTO ") + kYaEstaban +
                   QStringLiteral(
                       " (IdFila) SELECT A.ID FROM V_AV_AzeciosSnapshot S JOIN V_MA_ARTICULOS A ON "
                       "A.IDARTICULO = S.IdArticulo WHERE ") +
                   copiaDeArticulo(n) + QStringLiteral(" AND NOT ") + articuloDifiere(true) +
                   QStringLiteral(" AND ") + libre(n, c, true);
        return QStringLiteral("INSERT OR IGNORE INTO ") + kYaEstaban +
               QStringLiteral(" (IdFila) SELECT P.ID FROM V_AV_AzeciosSnapshot S JOIN V_MA_PRECIOS P ON ") +
               claveDeFila(tipoNulo) + QStringLiteral(" WHERE ") + copiaDeFila(n) +
               (tipoNulo ? QStringLiteral(" AND S.TipoLista = ''")
                         : QStringLiteral(" AND S.TipoLista <> ''")) +
               QStringLiteral(" AND NOT ") + filaEnteraDifiere(true) + QStringLiteral(" AND ") +
               libre(n, c, true) + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + kTablaDejadosSqlite +
               QStringLiteral(" D WHERE D.IdArticulo = S.IdArticulo)");
    };
    if (seguirCadena && c == Clase::Articulo && !tomarParadas(n, paso, error))
        return false;
    if (c == Clase::Articulo) {
        const auto dejados = [&](bool sqlite) {
            return QStringLiteral(R"(
                INSERT INTO %1 (IdArticulo)
                SELECT DISTINCT S.IdArticulo FROM V_AV_AzeciosSnapshot S
                JOIN V_MA_ARTICULOS A ON A.IDARTICULO = S.IdArticulo
                WHERE %2 AND %3 AND NOT (%4))")
                .arg(sqlite ? kTablaDejadosSqlite : kTablaDejados, copiaDeArticulo(n),
                     articuloDejadoDifiere(sqlite), libre(n, c, sqlite, false));
        };
        // Those with a price-list row left (its article not among them yet).
        const auto porFila = [&](bool tipoNulo, bool sqlite) {
            return QStringLiteral(R"(
                INSERT INTO %1 (IdArticulo)
                SELECT DISTINCT S.IdArticulo FROM V_AV_AzeciosSnapshot S
                JOIN V_MA_PRECIOS P ON %2
                WHERE %3 AND S.TipoLista %4 '' AND %5 AND NOT (%6)
                  AND NOT EXISTS (SELECT 1 FROM %1 D WHERE D.IdArticulo = S.IdArticulo))")
                .arg(sqlite ? kTablaDejadosSqlite : kTablaDejados, claveDeFila(tipoNulo), copiaDeFila(n),
                     tipoNulo ? QStringLiteral("=") : QStringLiteral("<>"), filaEnteraDifiere(sqlite),
                     libre(n, Clase::Fila, sqlite));
        };
        if (!EjecutarSqlAnulacion({QStringLiteral("DELETE FROM ") + kTablaDejados, QString()}, error) ||
            !EjecutarSqlAnulacion({dejados(false), dejados(true)}, error, paso) ||
            !EjecutarSqlAnulacion({porFila(false, false), porFila(false, true)}, error, paso) ||
            !EjecutarSqlAnulacion({porFila(true, false), porFila(true, true)}, error, paso))
            return false;
    }
    if (seguirCadena)
        for (const bool tipoNulo :
             c == Clase::Fila ? std::vector<bool>{false, true} : std::vector<bool>{false})
            if (!EjecutarSqlAnulacion(soloSqlite(yaEstaban(tipoNulo)), error, paso))
                return false;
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
        if (c == Clase::Fila && !tipoNulo && !nombrarSinActualizaBase(n, paso, r, error))
            return false;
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
    return tomarEscritas(n, c, paso, version, error) &&
           (!completar || completarAnterior(n, c, paso, version, r, error)) &&
           versionesDeLasEscritas(c, version, error);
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

} // namespace

// What the undo of a reception without versions takes once: the time of its rows, and the articles
// a price history row written after that time names (which receptions were made before the versions
// is the undo's common set-up's).
bool prepararSinVersiones(Anulacion& a)
{
    if (!ventanaRecepcion(a.n, a.t0, a.t1, a.error))
        return false;
    quitarTablaTemporal(kTablaPosteriores);
    return EjecutarSqlAnulacion(SentenciaCrearPosteriores(), a.error) &&
           EjecutarSqlAnulacion(SentenciaHistoriaPosterior(a.n, a.t1), a.error);
}

void quitarTablasSinVersiones()
{
    quitarTablaTemporal(kTablaSiguientes);
    quitarTablaTemporal(kTablaDejados);
    quitarTablaTemporal(QStringLiteral("#AnulacionCadenaParadas"));
}

// The tables of the steps, and (`completar`) whether an earlier reception was undone, whose undo
// this one may complete.
bool prepararPasosSinVersiones(Anulacion& a, bool& completar)
{
    completar = false;
    if (!EjecutarSqlAnulacion(SentenciaCrearSiguientes(), a.error) ||
        !EjecutarSqlAnulacion({QStringLiteral("CREATE TABLE ") + kTablaDejados +
                                   QStringLiteral(" (IdArticulo nvarchar(25) COLLATE "
                                                  "DATABASE_DEFAULT NOT NULL PRIMARY KEY)"),
                               QString()},
                              a.error))
        return false;
    if (!enSqlite())
        return true;
    std::vector<ado::Value> hay;
    if (!leerFila(
            soloSqlite(QStringLiteral("SELECT 1 WHERE EXISTS (SELECT 1 FROM %1 Z WHERE Z.Transmision < ?)")
                           .arg(kTablaDeshechasSqlite)),
            {ado::Value(a.n)}, hay, a.error))
        return false;
    completar = !hay.empty();
    return true;
}

// One step of the snapshot's copies of a reception without versions: the later receptions that
// copied its articles, then its articles, price-list rows and drafts, each kind counted, written back
// or left and named; what earlier undos left for it completed (`completar`); the drafts it created,
// and the rows others added since.
bool devolverPasoSinVersiones(Anulacion& a, const std::vector<ado::Value>& paso, bool completar)
{
    const int n = a.n;
    ResultadoAnulacion& r = a.r;
    QString& error = a.error;
    std::vector<std::pair<QString, QString>> borradores;
    if (!a.tramos.versionPropia(error) ||
        !EjecutarSqlAnulacion({QStringLiteral("DELETE FROM ") + kTablaSiguientes, QString()}, error) ||
        !EjecutarSqlAnulacion(SentenciaSiguientes(n), error, paso) ||
        !restaurarAnterior(n, Clase::Articulo, paso, a.tramos.version(), completar, r, nullptr, error) ||
        !restaurarAnterior(n, Clase::Fila, paso, a.tramos.version(), completar, r, nullptr, error) ||
        !restaurarAnterior(n, Clase::Borrador, paso, a.tramos.version(), completar, r, &borradores, error) ||
        (completar && !completarCreadosAnterior(a.nombran, r, error)) ||
        !borradoresCreadosAnterior(n, paso, r, error) ||
        !contarFilasAgregadas(n, paso, r, true, nullptr, error) ||
        !contarBorradoresAgregados(n, paso, r, error))
        return false;
    for (const auto& [articulo, lista] : borradores)
        replicarBorrador(OperacionReplicacion::Grabar, articulo, lista);
    return true;
}

// The rows of a step of the undo of a reception with versions (kPaso) that a level brought to the
// copy of an undone reception made without versions, and that found no earlier undone reception
// there. The copy holds the write of the latest reception before it that copied or (an article)
// created the row, where that reception kept versions and was not undone, or was undone only after
// the copy was taken (its undo's record tells: it found the row written since and left it for the
// later undo), as versionesDeLasEscritas and completarAnterior read such a copy. The row takes the
// version of that write, so that where it ends at that copy a later undo of that reception finds it
// as it left it. Where that reception was undone, the row goes on down to its copy; or, an article it
// created, ends there (Alta: as its own undo would have, it is deleted, with its rows). A price-list
// row it created ends there without it: it goes with its article, and is named as any other. No
// version is read for the copy (it kept none: what another program wrote between the two cannot be
// told, with the triggers or without), so a gap of the versions does not stand in the way; the levels
// below read versions again, and their gaps, as ever. Each row stays named as not checked.
bool anterioresConVersiones(QString& error)
{
    const auto nativa = [&](const QString& sql) { return EjecutarSqlAnulacion(soloSqlite(sql), error); };
    const QString bajada = QStringLiteral("temp.\"#AnulacionBajada\"");
    if (!nativa(QStringLiteral(R"(
            CREATE TEMP TABLE IF NOT EXISTS "#AnulacionBajada" (Fila INTEGER PRIMARY KEY,
                IdFila INTEGER NOT NULL, Clase INTEGER NOT NULL, IdArticulo TEXT COLLATE SQLSERVER_CI,
                IdLista TEXT COLLATE SQLSERVER_CI, TipoLista TEXT COLLATE SQLSERVER_CI, Desde INTEGER NOT NULL,
                Copio INTEGER, Creo INTEGER, Previa INTEGER))")) ||
        !nativa(QStringLiteral("DELETE FROM ") + bajada) ||
        // Only where a reception with versions came before the copy.
        !nativa(QStringLiteral(R"(
            INSERT INTO %1 (Fila, IdFila, Clase, IdArticulo, IdLista, TipoLista, Desde)
            SELECT X.Fila, X.IdFila, X.Clase, X.IdArticulo, X.IdLista, X.TipoLista, C.Transmision
            FROM %2 X JOIN V_AV_AzeciosSnapshot C ON C.Id = X.Copia
            WHERE X.Estado IN ('D', 'I') AND X.Sigue = 1 AND X.Anterior IS NULL AND X.Clase IN (1, 2)
              AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosTramos R WHERE R.Transmision = C.Transmision)
              AND (SELECT MIN(R.Transmision) FROM V_AV_AzeciosTramos R) < C.Transmision)")
                    .arg(bajada, kPaso)))
        return false;
    const auto creo = [&](Clase c) {
        return nativa(QStringLiteral("UPDATE %1 AS X SET Copio = %2, Creo = %3 WHERE X.Clase = %4")
                          .arg(bajada, copiadoraAntes(QStringLiteral("X.Desde")),
                               creadoraAntes(c, QStringLiteral("X.Desde")),
                               num(c == Clase::Articulo ? 1 : 2)));
    };
    const QString deshecha = recepcionDeshecha(QStringLiteral("X.Previa"), true);
    return creo(Clase::Articulo) && creo(Clase::Fila) &&
           nativa(QStringLiteral("UPDATE %1 AS X SET Previa = %2").arg(bajada, previaEntre())) &&
           nativa(QStringLiteral(R"(
               UPDATE %1 AS K SET Previa = 1,
                   Version = (SELECT MAX(T.Version) FROM V_AV_AzeciosTramos T WHERE T.Transmision = X.Previa),
                   Anterior = CASE WHEN %3 AND (K.Clase = 1
                                                OR EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot L
                                                           WHERE L.Transmision = X.Previa
                                                             AND L.IdArticulo = X.IdArticulo AND L.IdLista = X.IdLista
                                                             AND L.TipoLista = X.TipoLista))
                                   THEN X.Previa END
               FROM %2 X
               WHERE X.Fila = K.Fila AND X.Previa IS NOT NULL
                 AND EXISTS (SELECT 1 FROM V_AV_AzeciosTramos R WHERE R.Transmision = X.Previa)
                 AND (NOT %3 OR %4))")
                      .arg(kPaso, bajada, deshecha,
                           anuladaDespuesDeLaCopia(QStringLiteral("X.Previa"), QStringLiteral("X.Desde"))));
}

// The rebuild of a reception older than the snapshot, in the undo's stretches; stopped by the user
// between two groups (`detenida`), or failed (`error`).
bool reconstruirDesdeHistorial(Anulacion& a)
{
    return reconstruir(a.n, a.columnaProveedor, a.t0, a.t1, a.r, a.error, a.tramos,
                       [&a](long articulos) { return a.seguir(articulos); });
}
} // namespace anulacion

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
        ventanaRecepcion(n, t0, t1, error) && fijarAntesDeLasVersiones(n, error) &&
        EjecutarSqlAnulacion(SentenciaCrearPosteriores(), error) &&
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

} // namespace corvina::pricing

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
#include "pricing/Replicacion.h"
#include "pricing/SnapshotPrecios.h"

#include <QCoreApplication>
#include <cmath>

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

// The group source of the snapshot's article rows: numbered by article, 40 to a group.
QString grupoSnapshot(int n)
{
    return QStringLiteral("(SELECT S.*, (ROW_NUMBER() OVER (ORDER BY S.IdArticulo) - 1) / 40 AS Grupo FROM "
                          "V_AV_AzeciosSnapshot S WHERE S.Transmision = ") +
           num(n) + QStringLiteral(" AND S.IdLista = '')");
}

// The price history and the price-list rows are written by the family's other programs, under
// either layout of their codes: a join between code columns in its dialect's text (on SQLite the
// statements run natively), the form CondicionUnionCodigo builds.
QString unionCodigo(const QString& columna, const QString& tabla, const QString& otra, int ancho, bool sqlite)
{
    if (!sqlite)
        return CondicionUnionCodigo(columna, tabla, otra, ancho);
    const QString nombre = columna.mid(columna.lastIndexOf(QLatin1Char('.')) + 1);
    const QString recortada = QStringLiteral("TRIM(") + otra + QLatin1Char(')');
    return QStringLiteral("(") + columna + QStringLiteral(" = ") + otra + QStringLiteral(" OR ") + columna +
           QStringLiteral(" IN (") + recortada + QStringLiteral(", SUBSTR('") +
           QString(ancho, QLatin1Char(' ')) + QStringLiteral("' || ") + recortada + QStringLiteral(", -") +
           QString::number(ancho) + QStringLiteral(")) AND NOT EXISTS (SELECT 1 FROM ") + tabla +
           QStringLiteral(" CodigoExacto WHERE CodigoExacto.") + nombre + QStringLiteral(" = ") + otra +
           QStringLiteral("))");
}

// The history rows of the reception's articles (X), each under either layout of its article's
// code, carried by the code as the run wrote it (the article's as its row holds it): one article
// is one partition whatever layout each of its history rows holds.
QString historialDeX(bool sqlite)
{
    QString columnas = QStringLiteral("X.IdArticulo AS IDARTICULO, h.IDLISTA, h.FechaHora, h.Id");
    for (const QString& c : kColumnasPrecio)
        columnas += QStringLiteral(", h.") + c;
    return columnas + QStringLiteral(" FROM V_AV_AzeciosHis h JOIN X ON ") +
           unionCodigo(QStringLiteral("X.IdArticulo"), QStringLiteral("V_MA_ARTICULOS"),
                       QStringLiteral("h.IDARTICULO"), kAnchoArticulo, sqlite);
}

// A price-list row (P) and the history row of its article and list (FW), in either layout of
// each code.
QString filaDeHistorial(bool sqlite)
{
    return unionCodigo(QStringLiteral("FW.IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"),
                       QStringLiteral("P.IDARTICULO"), kAnchoArticulo, sqlite) +
           QStringLiteral(" AND ") +
           unionCodigo(QStringLiteral("P.IDLISTA"), QStringLiteral("V_MA_PRECIOSCAB"),
                       QStringLiteral("FW.IDLISTA"), kAnchoLista, sqlite);
}

QString cteArticulos(int n, const QString& t0, const QString& t1, bool sqlite)
{
    const QString isnull = sqlite ? QStringLiteral("IFNULL") : QStringLiteral("ISNULL");
    return (sqlite ? QStringLiteral("WITH") : QStringLiteral(";WITH")) +
           QStringLiteral(" X AS (SELECT IdArticulo, PrecioProvAnt, PrecioProv, (ROW_NUMBER() OVER (ORDER BY "
                          "IdArticulo) - 1) / 40 AS Grupo FROM") +
           QStringLiteral(" (SELECT IdArticulo, PrecioProvAnt, PrecioProv, ROW_NUMBER() OVER (PARTITION BY "
                          "IdArticulo ORDER BY ID) AS r FROM V_AV_AzeciosProvHis WHERE Transmision = ") +
           num(n) + QStringLiteral(" AND Tipo = 'M') z WHERE r = 1),") +
           QStringLiteral(" PR AS (SELECT * FROM (SELECT ROW_NUMBER() OVER (PARTITION BY X.IdArticulo ORDER "
                          "BY h.FechaHora DESC, h.Id DESC) AS r, ") +
           historialDeX(sqlite) + QStringLiteral("  WHERE ") + isnull +
           QStringLiteral("(RTRIM(h.IDLISTA),'') = '' AND h.FechaHora < ") + t0 +
           QStringLiteral(") q WHERE r = 1),") +
           QStringLiteral(" FW AS (SELECT * FROM (SELECT ROW_NUMBER() OVER (PARTITION BY X.IdArticulo ORDER "
                          "BY h.FechaHora, h.Id) AS r, ") +
           historialDeX(sqlite) + QStringLiteral("  WHERE ") + isnull +
           QStringLiteral("(RTRIM(h.IDLISTA),'') = '' AND h.FechaHora >= ") + t0 +
           QStringLiteral(" AND h.FechaHora < ") + t1 + QStringLiteral(") q WHERE r = 1) ");
}

// One history row for each article and list, whatever layout of the list's code it holds.
QString cteListas(int n, const QString& t0, const QString& t1, bool sqlite)
{
    const QString isnull = sqlite ? QStringLiteral("IFNULL") : QStringLiteral("ISNULL");
    return (sqlite ? QStringLiteral("WITH") : QStringLiteral(";WITH")) +
           QStringLiteral(
               " X AS (SELECT IdArticulo, PrecioProvAnt FROM (SELECT IdArticulo, PrecioProvAnt, "
               "ROW_NUMBER() OVER (PARTITION BY IdArticulo ORDER BY ID) AS r FROM V_AV_AzeciosProvHis "
               "WHERE Transmision = ") +
           num(n) + QStringLiteral(" AND Tipo = 'M') z WHERE r = 1),") +
           QStringLiteral(" FW AS (SELECT * FROM (SELECT ROW_NUMBER() OVER (PARTITION BY X.IdArticulo, "
                          "LTRIM(RTRIM(h.IDLISTA)) ORDER BY h.FechaHora, h.Id) AS r, ") +
           historialDeX(sqlite) + QStringLiteral("  WHERE ") + isnull +
           QStringLiteral("(RTRIM(h.IDLISTA),'') <> '' AND h.FechaHora >= ") + t0 +
           QStringLiteral(" AND h.FechaHora < ") + t1 + QStringLiteral(") q WHERE r = 1) ");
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

} // namespace

// --- Statement runners ---------------------------------------------------------------------

bool EjecutarSqlAnulacion(const SentenciaDialecto& sentencia, QString& error,
                          const std::vector<ado::Value>& valores)
{
    ado::Connection& cn = conexion();
    cn.errors().clear();
    const ado::BatchResult r = ejecutar(sentencia, valores);
    if (const ado::Error* e = primerError(cn.errors())) {
        error = e->description;
        return false;
    }
    if (r.failedStatements > 0) {
        error = QStringLiteral("La base de datos no acepto la sentencia.");
        return false;
    }
    cn.errors().clear();
    return true;
}

bool EjecutarSqlAnulacion(const QString& sqlServer, QString& error, const std::vector<ado::Value>& valores)
{
    return EjecutarSqlAnulacion(SentenciaDialecto{sqlServer, QString()}, error, valores);
}

ado::Value ValorEscalarSql(const SentenciaDialecto& consulta)
{
    ado::Connection& cn = conexion();
    const ado::ErrorList antes = cn.errors();
    const ado::BatchResult r = ejecutar(consulta, {});
    cn.errors().restore(antes);
    if (!r.rows || r.rows->rows.empty() || r.rows->rows.front().empty())
        return ado::Value();
    return r.rows->rows.front().front();
}

ado::Value ValorEscalarSql(const QString& sqlServer)
{
    return ValorEscalarSql(SentenciaDialecto{sqlServer, QString()});
}

long ValorEntero(const ado::Value& valor)
{
    return std::lround(Val(TextoCampo(valor)));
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

SentenciaDialecto SentenciaRestaurarArticulos(int n, int grupo)
{
    static const QString asignaciones =
        QStringLiteral("COSTO = S.Costo, IMPUESTOS = S.Impuestos, PRECIO1 = S.Precio1, PRECIO2 = S.Precio2, "
                       "PRECIO3 = S.Precio3, "
                       "PRECIO4 = S.Precio4, PRECIO5 = S.Precio5, PRECIO6 = S.Precio6, PRECIO7 = S.Precio7, "
                       "PRECIO8 = S.Precio8, "
                       "UTILIDAD = S.Utilidad, TASAIVA = S.TasaIVA, DESDETRIGGER = 1");
    return {QStringLiteral("UPDATE A SET ") + asignaciones + QStringLiteral(" FROM V_MA_ARTICULOS A JOIN ") +
                grupoSnapshot(n) + QStringLiteral(" S ON S.IdArticulo = A.IDARTICULO WHERE S.Grupo = ") +
                num(grupo),
            QStringLiteral("WITH S AS ") + grupoSnapshot(n) +
                QStringLiteral(" UPDATE V_MA_ARTICULOS AS A SET ") + asignaciones +
                QStringLiteral(" FROM S WHERE S.IdArticulo = A.IDARTICULO AND S.Grupo = ") + num(grupo)};
}

SentenciaDialecto SentenciaRestaurarFechaCosto(int n, int grupo)
{
    return {
        QStringLiteral("UPDATE A SET FHULTIMOCOSTO = S.FhUltimoCosto, DESDETRIGGER = 1 FROM V_MA_ARTICULOS A "
                       "JOIN ") +
            grupoSnapshot(n) + QStringLiteral(" S ON S.IdArticulo = A.IDARTICULO WHERE S.Grupo = ") +
            num(grupo),
        QStringLiteral("WITH S AS ") + grupoSnapshot(n) +
            QStringLiteral(
                " UPDATE V_MA_ARTICULOS AS A SET FHULTIMOCOSTO = S.FhUltimoCosto, DESDETRIGGER = 1 "
                "FROM S WHERE S.IdArticulo = A.IDARTICULO AND S.Grupo = ") +
            num(grupo)};
}

SentenciaDialecto SentenciaRestaurarListas(int n)
{
    static const QString asignaciones = QStringLiteral(
        "COSTO = S.Costo, PRECIO1 = S.Precio1, PRECIO2 = S.Precio2, PRECIO3 = S.Precio3, PRECIO4 = "
        "S.Precio4, "
        "PRECIO5 = S.Precio5, PRECIO6 = S.Precio6, PRECIO7 = S.Precio7, PRECIO8 = S.Precio8, UTILIDAD = "
        "S.Utilidad, DESDETRIGGER = 1");
    return {
        QStringLiteral("UPDATE P SET ") + asignaciones +
            QStringLiteral(" FROM V_MA_PRECIOS P JOIN V_AV_AzeciosSnapshot S ON S.IdArticulo = P.IDARTICULO "
                           "AND S.IdLista = P.IDLISTA AND S.TipoLista = ISNULL(P.TIPOLISTA,'') WHERE "
                           "S.Transmision = ") +
            num(n) + QStringLiteral(" AND S.IdLista <> ''"),
        QStringLiteral("UPDATE V_MA_PRECIOS AS P SET ") + asignaciones +
            QStringLiteral(" FROM V_AV_AzeciosSnapshot S WHERE S.IdArticulo = P.IDARTICULO AND S.IdLista = "
                           "P.IDLISTA AND S.TipoLista = IFNULL(P.TIPOLISTA,'') AND S.Transmision = ") +
            num(n) + QStringLiteral(" AND S.IdLista <> ''")};
}

SentenciaDialecto SentenciaBorrarPreciosCreados(int n)
{
    return {QStringLiteral("DELETE P FROM V_MA_PRECIOS P JOIN V_AV_AzeciosProvHis A ON A.IDARTICULO = "
                           "P.IDARTICULO WHERE A.Transmision = ") +
                num(n) + QStringLiteral(" AND A.Tipo = 'A'"),
            QStringLiteral("DELETE FROM V_MA_PRECIOS WHERE IDARTICULO IN (SELECT A.IDARTICULO FROM "
                           "V_AV_AzeciosProvHis A WHERE A.Transmision = ") +
                num(n) + QStringLiteral(" AND A.Tipo = 'A')")};
}

SentenciaDialecto SentenciaBorrarArticulosCreados(int n)
{
    return {QStringLiteral("DELETE B FROM V_MA_ARTICULOS AS B INNER JOIN V_AV_AzeciosProvHis AS A ON "
                           "A.IDARTICULO = B.IDARTICULO WHERE A.Transmision = ") +
                num(n) + QStringLiteral(" AND A.Tipo = 'A'"),
            QStringLiteral("DELETE FROM V_MA_ARTICULOS WHERE IDARTICULO IN (SELECT A.IDARTICULO FROM "
                           "V_AV_AzeciosProvHis A WHERE A.Transmision = ") +
                num(n) + QStringLiteral(" AND A.Tipo = 'A')")};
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

SentenciaDialecto SentenciaContarArticulosHistorial(int n, const QDateTime& t0, const QDateTime& t1)
{
    return {cteArticulos(n, momentoSqlServer(t0), momentoSqlServer(t1), false) +
                QStringLiteral("SELECT COUNT(*) FROM X"),
            cteArticulos(n, momentoSqlite(t0), momentoSqlite(t1), true) +
                QStringLiteral("SELECT COUNT(*) FROM X")};
}

SentenciaDialecto SentenciaReconstruirArticulos(int n, const QString& columnaProveedor, const QDateTime& t0,
                                                const QDateTime& t1, int grupo)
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
    return {
        cteArticulos(n, momentoSqlServer(t0), momentoSqlServer(t1), false) +
            QStringLiteral("UPDATE A SET DESDETRIGGER = 1") + sa +
            QStringLiteral(" FROM V_MA_ARTICULOS A JOIN X ON X.IdArticulo = A.IDARTICULO LEFT JOIN PR ON "
                           "PR.IDARTICULO = A.IDARTICULO LEFT JOIN FW ON FW.IDARTICULO = A.IDARTICULO") +
            QStringLiteral(" WHERE X.Grupo = ") + num(grupo),
        cteArticulos(n, momentoSqlite(t0), momentoSqlite(t1), true) +
            QStringLiteral("UPDATE V_MA_ARTICULOS AS A SET DESDETRIGGER = 1") + saSqlite +
            QStringLiteral(" FROM X LEFT JOIN PR ON PR.IDARTICULO = X.IdArticulo LEFT JOIN FW ON "
                           "FW.IDARTICULO = X.IdArticulo WHERE X.IdArticulo = A.IDARTICULO AND X.Grupo = ") +
            num(grupo)};
}

SentenciaDialecto SentenciaContarListasHistorial(int n, const QDateTime& t0, const QDateTime& t1)
{
    const QString cuenta = QStringLiteral("SELECT COUNT(*) FROM V_MA_PRECIOS P JOIN FW ON ");
    return {cteListas(n, momentoSqlServer(t0), momentoSqlServer(t1), false) + cuenta + filaDeHistorial(false),
            cteListas(n, momentoSqlite(t0), momentoSqlite(t1), true) + cuenta + filaDeHistorial(true)};
}

SentenciaDialecto SentenciaReconstruirListas(int n, const QString& columnaProveedor, const QDateTime& t0,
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
    return {cteListas(n, momentoSqlServer(t0), momentoSqlServer(t1), false) +
                QStringLiteral("UPDATE P SET DESDETRIGGER = 1") + sp +
                QStringLiteral(" FROM V_MA_PRECIOS P JOIN FW ON ") + filaDeHistorial(false) +
                QStringLiteral(" JOIN X ON X.IdArticulo = FW.IDARTICULO"),
            cteListas(n, momentoSqlite(t0), momentoSqlite(t1), true) +
                QStringLiteral("UPDATE V_MA_PRECIOS AS P SET DESDETRIGGER = 1") + spSqlite +
                QStringLiteral(" FROM FW JOIN X ON X.IdArticulo = FW.IDARTICULO WHERE ") +
                filaDeHistorial(true)};
}

// --- The undo ------------------------------------------------------------------------------

QString ObservacionRecepcion(int n)
{
    return TextoCampo(
               ValorEscalarSql(
                   QStringLiteral(
                       "SELECT OBSERVACIONES FROM MV_TRANSMISIONES WHERE TIPO = 'P' AND TRANSMISION = ") +
                   num(n)))
        .trimmed();
}

bool RecepcionAnulada(const QString& observacion)
{
    return observacion.trimmed().left(5).toUpper() == QLatin1String("ANULA");
}

bool RestaurarDesdeSnapshot(int n, long& articulos, long& filas, QString& error)
{
    articulos = ValorEntero(ValorEscalarSql(QStringLiteral("SELECT COUNT(*) FROM V_AV_AzeciosSnapshot WHERE "
                                                           "Transmision = ") +
                                            num(n) + QStringLiteral(" AND IdLista = ''")));
    filas = ValorEntero(ValorEscalarSql(
        QStringLiteral(
            "SELECT COUNT(*) FROM V_AV_AzeciosSnapshot S JOIN V_MA_PRECIOS P ON P.IDARTICULO = "
            "S.IdArticulo AND P.IDLISTA = S.IdLista AND ISNULL(P.TIPOLISTA,'') = S.TipoLista WHERE "
            "S.Transmision = ") +
        num(n) + QStringLiteral(" AND S.IdLista <> ''")));
    const long grupos = articulos > 0 ? (articulos - 1) / kPorGrupo : 0;
    for (long g = 0; g <= grupos; ++g) {
        if (!EjecutarSqlAnulacion(SentenciaRestaurarArticulos(n, static_cast<int>(g)), error))
            return false;
        if (!EjecutarSqlAnulacion(SentenciaRestaurarFechaCosto(n, static_cast<int>(g)), error))
            return false;
        entreGrupos();
    }
    return EjecutarSqlAnulacion(SentenciaRestaurarListas(n), error);
}

bool ReconstruirDesdeHistorial(int n, const QString& columnaProveedor, long& articulos, long& filas,
                               QString& error)
{
    articulos = 0;
    filas = 0;
    ado::Connection& cn = conexion();
    const ado::ErrorList antes = cn.errors();
    const ado::BatchResult inicio = cn.executeBatch(
        QStringLiteral("SELECT Fecha, Hora FROM MV_TRANSMISIONES WHERE TIPO = 'P' AND TRANSMISION = ") +
        num(n));
    cn.errors().restore(antes);
    if (!inicio.rows || inicio.rows->rows.empty()) {
        error = QStringLiteral("No se encontro la sincronizacion ") + num(n) + QLatin1Char('.');
        return false;
    }
    const auto& fila = inicio.rows->rows.front();
    const QDate dia = fila.at(0).toDateTime().date();
    const QString textoHora = TextoCampo(fila.at(1)).trimmed();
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
    const ado::Value prox = ValorEscalarSql(SentenciaProximaRecepcion(n));
    if (!prox.isNull()) {
        const QDateTime p = prox.toDateTime();
        if (p.isValid() && p > t0 && p < t1)
            t1 = p;
    }

    articulos = ValorEntero(ValorEscalarSql(SentenciaContarArticulosHistorial(n, t0, t1)));
    const long grupos = articulos > 0 ? (articulos - 1) / kPorGrupo : 0;
    for (long g = 0; g <= grupos; ++g) {
        if (!EjecutarSqlAnulacion(
                SentenciaReconstruirArticulos(n, columnaProveedor, t0, t1, static_cast<int>(g)), error))
            return false;
        entreGrupos();
    }

    filas = ValorEntero(ValorEscalarSql(SentenciaContarListasHistorial(n, t0, t1)));
    if (filas > 0 && !EjecutarSqlAnulacion(SentenciaReconstruirListas(n, columnaProveedor, t0, t1), error))
        return false;
    return true;
}

namespace {

// A row of another table that the family's other programs write too (drafts, price-list rows),
// under either layout of the code of an article the snapshot holds (S); the snapshot's copies of
// such rows hold their codes exactly as the rows do.
QString deArticuloCopiado(const QString& columna)
{
    return CondicionUnionCodigo(QStringLiteral("S.IdArticulo"), QStringLiteral("V_MA_ARTICULOS"), columna,
                                kAnchoArticulo);
}

// A snapshot row of reception n of the kind `tipo` for the row `fila` (alias of V_MA_PRECIOS_BORRADOR
// or V_MA_PRECIOS), by the codes the row holds.
QString conFilaDeSnapshot(int n, const QString& fila, const QString& tipo)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot S WHERE S.Transmision = ") + num(n) +
           QStringLiteral(" AND S.TipoLista = ") + tipo + QStringLiteral(" AND S.IdArticulo = ") + fila +
           QStringLiteral(".IDARTICULO AND S.IdLista = ") + fila + QStringLiteral(".IDLISTA)");
}

QString literalTipo(const char* tipo)
{
    return QLatin1Char('\'') + QLatin1String(tipo) + QLatin1Char('\'');
}

// The drafts the reception created ('NBV' rows): deleted.
QString condicionBorradoresCreados(int n)
{
    return QStringLiteral("TIPOLISTA = 'V' AND ") +
           conFilaDeSnapshot(n, QStringLiteral("V_MA_PRECIOS_BORRADOR"), literalTipo(kSnapshotBorradorNuevo));
}

// The drafts of the reception's articles held neither as a copy nor as the reception's own: added
// by someone else since the reception first changed the article. Left as they are.
QString condicionBorradoresAgregados(int n)
{
    return QStringLiteral("B.TIPOLISTA = 'V' AND EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot S WHERE "
                          "S.Transmision = ") +
           num(n) + QStringLiteral(" AND S.IdLista = '' AND S.TipoLista = '' AND ") +
           deArticuloCopiado(QStringLiteral("B.IDARTICULO")) + QStringLiteral(") AND NOT ") +
           conFilaDeSnapshot(n, QStringLiteral("B"), literalTipo(kSnapshotBorrador)) +
           QStringLiteral(" AND NOT ") +
           conFilaDeSnapshot(n, QStringLiteral("B"), literalTipo(kSnapshotBorradorNuevo));
}

// The (article, list) pairs a query gives; false when it failed.
bool leerPares(const QString& sql, std::vector<std::pair<QString, QString>>& pares, QString& error)
{
    ado::Connection& cn = conexion();
    cn.errors().clear();
    const ado::BatchResult r = cn.executeBatch(sql);
    if (const ado::Error* e = primerError(cn.errors())) {
        error = e->description;
        return false;
    }
    cn.errors().clear();
    if (r.rows)
        for (const auto& fila : r.rows->rows)
            pares.emplace_back(TextoCampo(fila.at(0)), TextoCampo(fila.at(1)));
    return true;
}

// The draft sale prices go back with the rest: those the snapshot holds get their values back, those
// the reception created are deleted, and each reaches the points of sale once the undo commits (a
// write of its old values, or its deletion), as the roll-up's own drafts did. Drafts others added
// since are neither changed nor sent.
bool RestaurarBorradores(int n, long& devueltosCuenta, long& quitadosCuenta, QString& error)
{
    std::vector<std::pair<QString, QString>> devueltos, quitados;
    if (!leerPares(QStringLiteral("SELECT B.IDARTICULO, B.idLista FROM V_MA_PRECIOS_BORRADOR B WHERE "
                                  "B.TIPOLISTA = 'V' AND ") +
                       conFilaDeSnapshot(n, QStringLiteral("B"), literalTipo(kSnapshotBorrador)),
                   devueltos, error) ||
        !leerPares(QStringLiteral("SELECT IDARTICULO, idLista FROM V_MA_PRECIOS_BORRADOR WHERE ") +
                       condicionBorradoresCreados(n),
                   quitados, error))
        return false;
    devueltosCuenta = static_cast<long>(devueltos.size());
    quitadosCuenta = static_cast<long>(quitados.size());
    static const QString asignaciones =
        QStringLiteral("costo = S.Costo, Precio4 = S.Precio4, desdetrigger = 1");
    const SentenciaDialecto devolver{
        QStringLiteral("UPDATE B SET ") + asignaciones +
            QStringLiteral(
                " FROM V_MA_PRECIOS_BORRADOR B JOIN V_AV_AzeciosSnapshot S ON S.IdArticulo = "
                "B.IDARTICULO AND S.IdLista = B.idLista AND S.TipoLista = 'BV' WHERE B.TIPOLISTA = 'V' "
                "AND S.Transmision = ") +
            num(n),
        QStringLiteral("UPDATE V_MA_PRECIOS_BORRADOR AS B SET ") + asignaciones +
            QStringLiteral(" FROM V_AV_AzeciosSnapshot S WHERE S.IdArticulo = B.IDARTICULO AND S.IdLista = "
                           "B.idLista AND S.TipoLista = 'BV' AND B.TIPOLISTA = 'V' AND S.Transmision = ") +
            num(n)};
    if (!devueltos.empty() && !EjecutarSqlAnulacion(devolver, error))
        return false;
    if (!quitados.empty() &&
        !EjecutarSqlAnulacion(QStringLiteral("DELETE FROM V_MA_PRECIOS_BORRADOR WHERE ") +
                                  condicionBorradoresCreados(n),
                              error))
        return false;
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

// The price-list rows the reception added to its articles ('NC', 'NV' rows), by the codes they hold.
QString filaDeLaRecepcion(int n)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot S WHERE S.Transmision = ") + num(n) +
           QStringLiteral(" AND S.IdArticulo = P.IDARTICULO AND S.IdLista = P.IDLISTA AND (S.TipoLista = ") +
           literalTipo(kSnapshotFilaCompraNueva) +
           QStringLiteral(" AND P.TIPOLISTA = 'C' OR S.TipoLista = ") + literalTipo(kSnapshotFilaVentaNueva) +
           QStringLiteral(" AND P.TIPOLISTA = 'V'))");
}

// What the snapshot holds and the undo could not put back (articles, price-list rows and drafts
// deleted since), the rows of the reception's articles that others added since (which the undo
// leaves), and the price-list rows the reception itself added (which it leaves too).
void contarSinRestaurar(int n, ResultadoAnulacion& r)
{
    r.articulosSinRestaurar = ValorEntero(ValorEscalarSql(
        QStringLiteral("SELECT COUNT(*) FROM V_AV_AzeciosSnapshot S WHERE S.Transmision = ") + num(n) +
        QStringLiteral(
            " AND S.IdLista = '' AND NOT EXISTS (SELECT 1 FROM V_MA_ARTICULOS A WHERE A.IDARTICULO = "
            "S.IdArticulo)")));
    r.filasSinRestaurar = ValorEntero(ValorEscalarSql(
        QStringLiteral("SELECT COUNT(*) FROM V_AV_AzeciosSnapshot S WHERE S.Transmision = ") + num(n) +
        QStringLiteral(" AND ") + CondicionCopiaFilaPrecios() +
        QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM V_MA_PRECIOS P WHERE P.IDARTICULO = S.IdArticulo AND "
                       "P.IDLISTA = S.IdLista AND ISNULL(P.TIPOLISTA,'') = S.TipoLista)")));
    r.borradoresSinRestaurar = ValorEntero(ValorEscalarSql(
        QStringLiteral("SELECT COUNT(*) FROM V_AV_AzeciosSnapshot S WHERE S.Transmision = ") + num(n) +
        QStringLiteral(" AND S.TipoLista = ") + literalTipo(kSnapshotBorrador) +
        QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM V_MA_PRECIOS_BORRADOR B WHERE B.IDARTICULO = "
                       "S.IdArticulo AND B.idLista = S.IdLista AND B.TIPOLISTA = 'V')")));
    r.borradoresAgregados =
        ValorEntero(ValorEscalarSql(QStringLiteral("SELECT COUNT(*) FROM V_MA_PRECIOS_BORRADOR B WHERE ") +
                                    condicionBorradoresAgregados(n)));
    const QString copiado =
        QStringLiteral("EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot S WHERE S.Transmision = ") + num(n) +
        QStringLiteral(" AND S.IdLista = '' AND S.TipoLista = '' AND ") +
        deArticuloCopiado(QStringLiteral("P.IDARTICULO")) +
        QStringLiteral(") AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot S WHERE "
                       "S.Transmision = ") +
        num(n) +
        QStringLiteral(" AND S.IdArticulo = P.IDARTICULO AND S.IdLista = P.IDLISTA AND "
                       "S.TipoLista = ISNULL(P.TIPOLISTA,''))");
    r.filasDeLaRecepcion =
        ValorEntero(ValorEscalarSql(QStringLiteral("SELECT COUNT(*) FROM V_MA_PRECIOS P WHERE ") + copiado +
                                    QStringLiteral(" AND ") + filaDeLaRecepcion(n)));
    r.filasAgregadas =
        ValorEntero(ValorEscalarSql(QStringLiteral("SELECT COUNT(*) FROM V_MA_PRECIOS P WHERE ") + copiado +
                                    QStringLiteral(" AND NOT ") + filaDeLaRecepcion(n)));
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

} // namespace

ResultadoAnulacion AnularRecepcion(int n, const QString& columnaProveedor)
{
    ResultadoAnulacion r;
    ado::Connection& cn = conexion();
    CrearTablaSnapshot();
    const int ancho = anchoObservacion();
    const QString marca = (QStringLiteral("ANULA ") + gUsuarioSistema.trimmed() + QLatin1Char(' ') +
                           Regional::formatDateTime(FechaServidor()))
                              .left(ancho);

    cn.errors().clear();
    if (!cn.beginTrans()) {
        r.error = explainedFirstError(cn.errors(), QStringLiteral("No se pudo iniciar la transaccion"),
                                      QStringLiteral("No se pudo iniciar la transaccion."));
        return r;
    }
    const auto fallar = [&](const QString& error) {
        const ado::ErrorList errores = cn.errors();
        cn.rollbackTrans();
        cn.errors().restore(errores);
        r.ok = false;
        r.error = error;
        return r;
    };

    r.desdeSnapshot =
        ValorEntero(ValorEscalarSql(QStringLiteral("SELECT COUNT(*) FROM V_AV_AzeciosSnapshot WHERE "
                                                   "Transmision = ") +
                                    num(n))) > 0;
    QString error;
    const bool restaurado = r.desdeSnapshot
                                ? RestaurarDesdeSnapshot(n, r.articulos, r.filas, error)
                                : ReconstruirDesdeHistorial(n, columnaProveedor, r.articulos, r.filas, error);
    if (!restaurado)
        return fallar(error);
    if (r.desdeSnapshot) {
        if (!RestaurarBorradores(n, r.borradores, r.borradoresQuitados, error))
            return fallar(error);
        contarSinRestaurar(n, r);
    }

    r.creados = ValorEntero(ValorEscalarSql(QStringLiteral("SELECT COUNT(DISTINCT IdArticulo) FROM "
                                                           "V_AV_AzeciosProvHis WHERE Transmision = ") +
                                            num(n) + QStringLiteral(" AND Tipo = 'A'")));
    if (r.creados > 0) {
        if (!EjecutarSqlAnulacion(SentenciaBorrarPreciosCreados(n), error))
            return fallar(error);
        if (!EjecutarSqlAnulacion(SentenciaBorrarArticulosCreados(n), error))
            return fallar(error);
    }

    if (!EjecutarSqlAnulacion(
            QStringLiteral("UPDATE MV_TRANSMISIONES SET OBSERVACIONES = ? where tipo = 'P' and "
                           "transmision = ") +
                num(n),
            error, {ado::Value(marca)}))
        return fallar(QStringLiteral("No se pudo marcar la sincronizacion como anulada: ") + error);

    cn.errors().clear();
    if (!cn.commitTrans()) {
        const QString motivo =
            explainedFirstError(cn.errors(), QStringLiteral("No se pudo confirmar la anulacion"),
                                QStringLiteral("No se pudo confirmar la anulacion."));
        if (cn.transactionLevel() > 0)
            cn.rollbackTrans();
        r.error = motivo;
        return r;
    }
    r.ok = true;
    // The drafts put back reach the points of sale now that the main database holds them.
    EnviarReplicacionesPendientes(true);
    return r;
}

QString MensajeAnulacion(int n, const ResultadoAnulacion& r)
{
    const QString crlf = QStringLiteral("\r\n");
    QStringList sinRestaurar;
    if (r.articulosSinRestaurar > 0)
        sinRestaurar << num(r.articulosSinRestaurar) + QStringLiteral(" articulos que ya no existen");
    if (r.filasSinRestaurar > 0)
        sinRestaurar << num(r.filasSinRestaurar) +
                            QStringLiteral(" filas de listas de precios que ya no existen");
    if (r.borradoresSinRestaurar > 0)
        sinRestaurar << num(r.borradoresSinRestaurar) + QStringLiteral(" precios borrador que ya no existen");
    if (r.filasAgregadas > 0)
        sinRestaurar << num(r.filasAgregadas) +
                            QStringLiteral(
                                " filas de listas de precios agregadas despues, que quedan como estan");
    if (r.borradoresAgregados > 0)
        sinRestaurar << num(r.borradoresAgregados) +
                            QStringLiteral(" precios borrador agregados despues, que quedan como estan");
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
           linea(r.filasDeLaRecepcion,
                 QStringLiteral("Filas de listas de precios que agrego la sincronizacion, que quedan: ")) +
           crlf +
           (!r.desdeSnapshot ? QStringLiteral("Esta sincronizacion es anterior al respaldo completo: se "
                                              "reconstruyo desde el historial de precios. Revise algunos "
                                              "articulos.")
            : sinRestaurar.isEmpty()
                ? QStringLiteral("Se volvio exactamente a los valores previos a la sincronizacion.")
                : QStringLiteral("No se pudo volver a todos los valores previos a la sincronizacion: ") +
                      sinRestaurar.join(QStringLiteral("; ")) + QLatin1Char('.'));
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

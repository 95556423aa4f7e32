// The synchronization run against a set-wise SQL baseline, for scripts/bench.sh run.
//   bench_run make <folder> <rows> [<sale lists>]
//                                    family database with <rows> articles and a supplier csv of
//                                    <rows> rows: half changed prices, half new articles; each
//                                    article on <sale lists> sale price lists (default 3)
//   bench_run ours <folder>          the run on a copy of the database
//   bench_run base <folder>          the same writes set-wise on another copy
//   bench_run anular <folder>        the undo of the run's reception, on a copy of the database the
//                                    run left (ours.db, from `ours` in the same round); with
//                                    --sentencias its statements counted, as for ours
//   bench_run anularbase <folder>    the same restore set-wise in SQL, on another copy of it
//   bench_run anularprimera <database>
//                                    the undo of the database's first reception, on the database itself
//                                    (for both: BENCH_RECEPCION=<n> undoes reception n instead,
//                                    BENCH_FILAS_POR_PASO=<n> makes its steps of n articles, and
//                                    BENCH_MENSAJE=1 prints the undo's message)
//   bench_run completar-make <folder> <articles>
//                                    a list that creates <articles> articles (reception 1), the same list
//                                    with every price changed (reception 2), and the undo of 1, which
//                                    leaves them: completar.db
//   bench_run completar <folder>     the undo of reception 2 on a copy of completar.db: it gives the
//                                    articles back and completes the undo of 1 by deleting them
//   bench_run completarbase <folder> the same set-wise in SQL, on another copy of it (both with
//                                    --sentencias: their statements counted, as for ours)
//   bench_run reconstruir <folder> <articles>
//                                    the undo of a reception older than the snapshot table, rebuilt
//                                    from the price histories: <articles> changed articles each
//                                    with a purchase row, three price-history rows before the
//                                    reception and two in its window, beside as many articles the
//                                    reception did not touch with the same history
//   bench_run recuento <database>    the row counts and sums of what a run writes
//   bench_run estado <database>      every article, price-list row and draft price, every column but
//                                    those that stamp who wrote the row last (DESDETRIGGER, usuario):
//                                    a line each, sorted, for comparing two states of a database whole
//   bench_run compuestos <folder>    the run with the list's option to update composites on: every
//                                    tenth article (all with a changed price) is an input of a
//                                    composite of 3 to 10 inputs, composites nest 3 levels deep
//   bench_run sentencias <folder>    the statements the run sends the database for each source row
//                                    and for each stretch, by the row's road (new article, changed
//                                    price, unchanged row), on lists of 2,500 and 5,000 rows of one
//                                    road each, in stretches of 50 and 100 rows
//   bench_run caminos <folder> <rows>
//                                    a family database of <rows> articles that every matching road finds
//                                    one to a row, and one list per road over a csv of <rows> new prices
//   bench_run caminos-nombres        the roads' lists, the account road first
//   bench_run camino <folder> <list> [--sentencias]
//                                    the run of one road's list on a copy of that database
//   bench_run lista <database> <list> [--sentencias]
//                                    one list run on the database as it is (two side by side: two runs)
//   bench_run juntas <folder> <rows> two suppliers' lists (BenchA, BenchB) of <rows> rows each, half new
//                                    prices of their <rows> articles, half new articles, for two runs
//                                    side by side
// Each timed mode prints "seconds=... peak_mb=..." and the resulting counts. With
// BENCH_FILAS_TRAMO=n a stretch of the run ends after n rows instead of its 25 ms (for profiles
// under valgrind, where the clock would make every stretch a row or two). With --sentencias after
// ours or base, each statement's count and seconds inside the backend (BackendContador): the run
// and the set-wise writes compared statement by statement.

#include "common/Configuracion.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/ado/Backend.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/schema/FamilySchema.h"
#include "platform/system/Dialogs.h"
#include "pricing/AnulacionRecepcion.h"
#include "pricing/SnapshotPrecios.h"
#include "support/ForwardingBackend.h"
#include "sync/run/Sincronizacion.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <map>
#include <sys/resource.h>
#include <tuple>
#include <unistd.h>

using namespace corvina;

namespace {

QString cadena(const QString& ruta)
{
    return QStringLiteral("Provider=SQLite;Data Source=") + ruta;
}

// Opens the database file as the program does: named by its path, so that the marks of its
// receptions (in the data folder, per database) are its own and not those of another bench's
// database on this machine.
void abrir(DB_Dll& db, const QString& ruta)
{
    db.gDBName = ruta;
    db.OpenServerADODB(false, 3, cadena(ruta));
}

// CPU seconds of this process (user + system): on a loaded machine a steadier figure than the
// wall clock, printed beside it.
double cpuSegundos()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_utime.tv_sec + uso.ru_stime.tv_sec + (uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
}

double picoMb()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss / 1024.0;
}

bool ejecutar(ado::Connection& c, const QString& sql)
{
    c.errors().clear();
    c.executeNative(sql);
    if (!c.errors().empty()) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(sql), qPrintable(c.errors().descriptions()));
        return false;
    }
    return true;
}

// Row counts and sums of what a run writes, to see that both sides did the same work.
QString recuento(ado::Connection& c)
{
    QStringList partes;
    for (const char* consulta :
         {"articulos=(SELECT COUNT(*) FROM V_MA_ARTICULOS)", "costos=(SELECT SUM(COSTO) FROM V_MA_ARTICULOS)",
          "precios=(SELECT COUNT(*) FROM V_MA_PRECIOS)", "costos_lista=(SELECT SUM(COSTO) FROM V_MA_PRECIOS)",
          "costos_venta=(SELECT SUM(COSTO) FROM V_MA_PRECIOS WHERE TIPOLISTA = 'V')",
          "historia=(SELECT COUNT(*) FROM V_AV_AzeciosProvHis)",
          "snapshot=(SELECT COUNT(*) FROM "
          "V_AV_AzeciosSnapshot)",
          "grabados=(SELECT COUNT(*) FROM V_AV_AzeciosGrabados)",
          "recepciones=(SELECT COUNT(*) FROM MV_TRANSMISIONES)"}) {
        const QString q = QString::fromLatin1(consulta);
        ado::Recordset rs;
        rs.open(QStringLiteral("SELECT ") + q.section(QLatin1Char('='), 1), c);
        partes << q.section(QLatin1Char('='), 0, 0) + QLatin1Char('=') +
                      (rs.isOpen() && !rs.eof() ? rs.value(0).toString() : QStringLiteral("?"));
    }
    return partes.join(QLatin1Char(' '));
}

// Every article, price-list row and draft price with all its columns but the stamps of who wrote it
// last, a line each ("<table> <column>=<value>|..."), sorted: two states compared line by line.
QStringList estadoEntero(ado::Connection& c)
{
    QStringList lineas;
    for (const char* tabla : {"V_MA_ARTICULOS", "V_MA_PRECIOS", "V_MA_PRECIOS_BORRADOR"}) {
        ado::Recordset rs;
        rs.open(QStringLiteral("SELECT * FROM ") + QLatin1String(tabla), c);
        if (!rs.isOpen()) {
            lineas << QLatin1String(tabla) + QStringLiteral(" ? ") + c.errors().descriptions();
            c.errors().clear();
            continue;
        }
        for (; !rs.eof(); rs.moveNext()) {
            QStringList valores;
            for (int i = 0; i < rs.fieldCount(); ++i) {
                const ado::Field f = rs.field(i);
                const QString nombre = f.name.toUpper();
                if (nombre == QLatin1String("DESDETRIGGER") || nombre == QLatin1String("USUARIO"))
                    continue;
                valores << nombre + QLatin1Char('=') +
                               (f.value.isNull() ? QStringLiteral("NULL") : f.value.toString());
            }
            lineas << QLatin1String(tabla) + QLatin1Char(' ') + valores.join(QLatin1Char('|'));
        }
    }
    lineas.sort();
    return lineas;
}

// With --sentencias: the SQLite backend under a wrapper that counts the statements reaching it
// by shape (literals and numbers blanked), the transactions' BEGIN, COMMIT and ROLLBACK among
// them, printed after the run: "<count> <seconds inside the backend> <shape>" a line each, on
// standard error. For counting only: the time of such a run is not the benchmark's figure.
class BackendContador : public corvina::test::ForwardingBackend {
public:
    explicit BackendContador(std::unique_ptr<ado::Backend> real) : ForwardingBackend(std::move(real)) {}
    ~BackendContador() override
    {
        std::vector<std::pair<long, QString>> orden;
        for (const auto& [forma, n] : m_formas)
            orden.emplace_back(n, forma);
        std::sort(orden.rbegin(), orden.rend());
        for (const auto& [n, forma] : orden)
            std::fprintf(stderr, "%8ld %8.3f s  %s\n", n, m_tiempos[forma] / 1e9,
                         qPrintable(forma.left(220)));
    }
    ado::BatchResult execute(const QString& sql, const std::vector<ado::Value>& params, int t,
                             ado::ErrorList& e) override
    {
        static const QRegularExpression literal(QStringLiteral("'(?:[^']|'')*'|\\b[0-9][0-9.]*\\b"));
        QString forma = sql;
        forma.replace(literal, QStringLiteral("_"));
        forma = forma.simplified();
        QElapsedTimer reloj;
        reloj.start();
        ado::BatchResult r = ForwardingBackend::execute(sql, params, t, e);
        contar(forma, reloj.nsecsElapsed());
        return r;
    }
    bool beginTransaction(ado::ErrorList& e) override
    {
        QElapsedTimer reloj;
        reloj.start();
        const bool r = ForwardingBackend::beginTransaction(e);
        contar(QStringLiteral("BEGIN"), reloj.nsecsElapsed());
        return r;
    }
    bool commit(ado::ErrorList& e) override
    {
        QElapsedTimer reloj;
        reloj.start();
        const bool r = ForwardingBackend::commit(e);
        contar(QStringLiteral("COMMIT"), reloj.nsecsElapsed());
        return r;
    }
    bool rollback(ado::ErrorList& e) override
    {
        QElapsedTimer reloj;
        reloj.start();
        const bool r = ForwardingBackend::rollback(e);
        contar(QStringLiteral("ROLLBACK"), reloj.nsecsElapsed());
        return r;
    }

private:
    void contar(const QString& forma, qint64 nanosegundos)
    {
        ++m_formas[forma];
        m_tiempos[forma] += nanosegundos;
    }
    std::map<QString, long> m_formas;
    std::map<QString, qint64> m_tiempos; // nanoseconds inside the backend, by shape
};

// Composites "C<n>" that follow their inputs' costs: level 1 over every tenth article, levels 2 and
// 3 over the level below, each with 3 to 10 inputs.
bool crearCompuestos(ado::Connection& c, long articulos)
{
    c.errors().clear();
    if (!c.beginTrans()) {
        std::fprintf(stderr, "%s\n", qPrintable(c.errors().descriptions()));
        return false;
    }
    QStringList nivel;
    for (long i = 10; i <= articulos; i += 10)
        nivel << QStringLiteral("%1").arg(i, 25);
    long numero = 0;
    for (int profundidad = 1; profundidad <= 3 && nivel.size() >= 3; ++profundidad) {
        QStringList siguiente;
        for (qsizetype desde = 0, k = 0; desde + 3 <= nivel.size(); ++k) {
            const qsizetype tamano = std::min<qsizetype>(3 + k % 8, nivel.size() - desde);
            const QString compuesto = QStringLiteral("C%1").arg(++numero);
            c.executeNative(
                QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO, IDUNIDAD, "
                               "ActualizaCosto) VALUES (?, ?, 0, '   1', 1)"),
                {ado::Value(compuesto), ado::Value(QStringLiteral("Compuesto ") + compuesto)});
            for (qsizetype j = desde; j < desde + tamano; ++j)
                c.executeNative(
                    QStringLiteral("INSERT INTO V_MA_INSUMOS (IdArticulo, idarticuloINSUMO, Cantidad, "
                                   "IdUnidadInsumo) VALUES (?, ?, 2, '   1')"),
                    {ado::Value(compuesto), ado::Value(nivel.at(j))});
            siguiente << compuesto;
            desde += tamano;
        }
        nivel = siguiente;
    }
    // A statement that failed leaves its error in the list, which the commit does not clear.
    if (!c.errors().empty() || !c.commitTrans()) {
        std::fprintf(stderr, "Articulos compuestos: %s\n", qPrintable(c.errors().descriptions()));
        if (c.transactionLevel() > 0)
            c.rollbackTrans();
        return false;
    }
    return true;
}

// A family database from the schema at `base`.
bool nuevaFamilia(const QString& base)
{
    QString error;
    if (createFamilyDatabase(base, false, &error))
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return false;
}

// Which rows the supplier's list gives: half changed prices of existing articles and half new
// articles (the benchmark's list), or every row of one road (the statement count's lists).
enum class Mezcla { Mitad, Nuevas, Cambiadas, Iguales };

// A new family database "familia.db" in `carpeta` (whatever was there before is removed), open on `c`.
bool abrirFamiliaNueva(const QString& carpeta, ado::Connection& c)
{
    QDir().mkpath(carpeta);
    const QString base = carpeta + QStringLiteral("/familia.db");
    for (const char* sufijo : {"", "-wal", "-shm"})
        QFile::remove(base + QLatin1String(sufijo));
    return nuevaFamilia(base) && c.open(cadena(base));
}

// The receptions' own tables (the snapshot, the stretches' versions, the undos' record) as the
// program makes them at its first run: the runs measured are the later ones, which find them made.
// The run and the baseline write their copies into the same table.
bool tablasDeRecepciones(const QString& base)
{
    DB_Dll& db = gDB();
    abrir(db, base);
    if (!db.gOpenFlag) {
        std::fprintf(stderr, "No se pudo abrir la base %s\n", qPrintable(base));
        return false;
    }
    pricing::CrearTablaSnapshot();
    ado::Recordset rs;
    rs.open(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                           "('V_AV_AzeciosSnapshot', 'V_AV_AzeciosTramos', 'V_AV_AzeciosAnuladas')"),
            db.gCnn);
    const bool hechas = rs.isOpen() && !rs.eof() && rs.value(0).toInt64() == 3;
    db.gCnn.close();
    if (!hechas)
        std::fprintf(stderr, "No se pudieron crear las tablas de las recepciones en %s\n", qPrintable(base));
    return hechas;
}

// The benchmark's data: 0 when every statement and the list's file went through, else 1 with the
// reason on the error output (the database is then incomplete, and no figure taken on it counts).
int crear(const QString& carpeta, long filas, int listasVenta, Mezcla mezcla = Mezcla::Mitad)
{
    ado::Connection c;
    if (!abrirFamiliaNueva(carpeta, c)) {
        std::fprintf(stderr, "No se pudo crear la base %s/familia.db: %s\n", qPrintable(carpeta),
                     qPrintable(c.errors().descriptions()));
        return 1;
    }
    // A million rows on a loaded machine take longer than a statement's usual limit.
    c.setCommandTimeout(0);
    const long existentes = filas;
    if (!ejecutar(c,
                  QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TIPOVISTA) VALUES ('211001', "
                                 "'Proveedor', 'PR')")))
        return 1;
    if (!ejecutar(c, QStringLiteral(
                         "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CUENTAPROVEEDOR, "
                         "CODIGOARTPROVEEDOR, COSTO, IDUNIDAD) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                         "SELECT i + 1 FROM n WHERE i < ") +
                         QString::number(existentes) +
                         QStringLiteral(") SELECT printf('%25d', i), 'Articulo ' || i, '211001', 'P' || i, "
                                        "10, '   1' FROM n")))
        return 1;
    // Loaded by this list before: its articles carry the list's name, its purchase price list
    // holds a row for each of them.
    if (!ejecutar(c, QStringLiteral("UPDATE V_MA_ARTICULOS SET PRESENTACION = 'Bench'")))
        return 1;
    if (!ejecutar(
            c, QStringLiteral("INSERT INTO V_MA_PRECIOSCAB (TIPOLISTA, IDLISTA, NOMBRE) VALUES ('C', '   7', "
                              "'Bench')")))
        return 1;
    if (!ejecutar(c, QStringLiteral(
                         "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, DESCRIPCIONARTICULO, "
                         "COSTO, IDUNIDAD, CUENTAPROVEEDOR, IDARTICULOPROVEEDOR, NOMBRE, DESDETRIGGER) "
                         "SELECT '   7', 'C', IDARTICULO, DESCRIPCION, COSTO, IDUNIDAD, CUENTAPROVEEDOR, "
                         "CODIGOARTPROVEEDOR, 'Bench', 0 FROM V_MA_ARTICULOS")))
        return 1;
    // Sale price lists, as the demo's articles have: each article on every one, its price at a
    // margin over its cost.
    for (int l = 1; l <= listasVenta; ++l) {
        const QString id = QStringLiteral("%1").arg(l, 4);
        if (!ejecutar(c, QStringLiteral(
                             "INSERT INTO V_MA_PRECIOSCAB (TIPOLISTA, IDLISTA, NOMBRE) VALUES ('V', '%1', "
                             "'Venta %2')")
                             .arg(id)
                             .arg(l)))
            return 1;
        if (!ejecutar(c,
                      QStringLiteral(
                          "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, DESCRIPCIONARTICULO, "
                          "COSTO, PRECIO1, UTILIDAD, ConIva, IDUNIDAD, NOMBRE, DESDETRIGGER) SELECT '%1', "
                          "'V', IDARTICULO, DESCRIPCION, COSTO, COSTO * (1 + %2 / 100.0), %2, 0, IDUNIDAD, "
                          "'Venta %3', 0 FROM V_MA_ARTICULOS")
                          .arg(id)
                          .arg(20 + 10 * l)
                          .arg(l)))
            return 1;
    }
    // The user the built program signs in as when the benchmark starts it unattended.
    if (!ejecutar(c, QStringLiteral(
                         "INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Password, Administrador, UNegocio, "
                         "verproforma, CLASEPUSA, GRUPO) VALUES ('SUPERVISOR', 'KORA', '!', 1, '   1', 0, "
                         "'1', 'ADMINISTRADORES')")))
        return 1;
    if (!crearCompuestos(c, existentes))
        return 1;
    if (!ejecutar(c,
                  QStringLiteral(
                      "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, "
                      "Hoja, SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, "
                      "CamposClave, PreProcesoGeneraArchivo) VALUES ('Bench', "
                      "'Provider=Microsoft.Jet.OLEDB.4.0;Data "
                      "Source=\"%1\";Extended Properties=\"text;HDR=Yes;FMT=Delimited;CharacterSet=ANSI\"', "
                      "'Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [ABREVIADA] as "
                      "ART_DESCRIPCIONABREV, [PRECIO] as ART_PRECIOPROV, [PEDIDO] as ART_PUNTOPEDIDO, "
                      "[MAXIMO] as ART_PUNTOMAXIMO from [lista.csv]', '211001', '7', '%1/lista.csv', "
                      "'lista.csv', 0, 0, 1, 0, 0, '', 0)")
                      .arg(carpeta)))
        return 1;
    c.close();
    if (!tablasDeRecepciones(carpeta + QStringLiteral("/familia.db")))
        return 1;
    QFile csv(carpeta + QStringLiteral("/lista.csv"));
    if (!csv.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(csv.fileName()), qPrintable(csv.errorString()));
        return 1;
    }
    QTextStream out(&csv);
    out << "CODIGO,DESCRIPCION,ABREVIADA,PRECIO,PEDIDO,MAXIMO\r\n";
    for (long i = 1; i <= filas; ++i) {
        const bool existente = mezcla == Mezcla::Mitad ? i % 2 == 0 : mezcla != Mezcla::Nuevas;
        if (!existente)
            out << 'Q' << i << ",Nuevo " << i << ",Nvo " << i << ",7.25,5,50\r\n"; // new article
        else if (mezcla == Mezcla::Iguales)
            out << 'P' << i << ",Articulo " << i << ",Art " << i << ",10,5,50\r\n"; // existing, same price
        else
            out << 'P' << i << ",Articulo " << i << ",Art " << i << ",12.5,5,50\r\n"; // existing, changed
    }
    out.flush();
    if (out.status() != QTextStream::Ok || !csv.flush()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(csv.fileName()), qPrintable(csv.errorString()));
        return 1;
    }
    return 0;
}

// The write-ahead log written into the database file, as closing the connection does: the
// program and the sqlite3 shell close theirs within their time, so each timed mode does it too.
void volcarRegistro(ado::Connection& c)
{
    c.executeNative(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

QString copia(const QString& carpeta, const QString& nombre,
              const QString& origen = QStringLiteral("familia.db"))
{
    const QString destino = carpeta + QLatin1Char('/') + nombre;
    for (const char* sufijo : {"", "-wal", "-shm"})
        QFile::remove(destino + QLatin1String(sufijo));
    QFile::copy(carpeta + QLatin1Char('/') + origen, destino);
    // The copy reaches the disk before the clock starts: its write-back is not the measured work's.
    QFile hecho(destino);
    if (hecho.open(QIODevice::ReadWrite))
        ::fsync(hecho.handle());
    return destino;
}

int nuestra(const QString& carpeta, bool contar, bool compuestos = false)
{
    const QString base =
        copia(carpeta, compuestos ? QStringLiteral("compuestos.db") : QStringLiteral("ours.db"));
    setDialogs(makeUnattendedDialogs([](const QString&) {}));
    gUsuarioSistema = QStringLiteral("bench");
    DB_Dll& db = gDB();
    db.SinMensajes = true;
    if (contar)
        db.gCnn.setBackend(std::make_unique<BackendContador>(ado::makeSqliteBackend()));
    abrir(db, base);
    if (!db.gOpenFlag)
        return 1;
    gTablaConfiguracion = QStringLiteral("ta_configuracion");
    if (compuestos)
        GrabaDfg(QStringLiteral("Corvina_ActualizarInsumos"), ado::Value(QStringLiteral("SI")));
    if (const int tramo = qEnvironmentVariableIntValue("BENCH_FILAS_TRAMO"); tramo > 0)
        sync::FijarFilasPorTramo(tramo);
    QElapsedTimer reloj;
    reloj.start();
    const double cpu0 = cpuSegundos();
    sync::PedidoSincronizacion pedido;
    pedido.listas = {QStringLiteral("Bench")};
    pedido.silencioso = true;
    const sync::ResultadoSincronizacion r = sync::SincronizarListas(pedido);
    volcarRegistro(db.gCnn);
    const double segundos = reloj.nsecsElapsed() / 1e9;
    if (r.listas.empty())
        return 1;
    const auto& k = r.listas[0].contadores;
    std::printf("seconds=%.3f cpu=%.3f peak_mb=%.1f altas=%.0f actualizados=%.0f sincambios=%.0f "
                "errores=%.0f %s",
                segundos, cpuSegundos() - cpu0, picoMb(), k.Altas, k.Actualizados, k.SinCambios, k.Errores,
                qPrintable(recuento(db.gCnn)));
    if (compuestos) {
        ado::Recordset rs;
        db.AbrirRecordset(
            QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE IDARTICULO LIKE 'C%' AND COSTO > 0"),
            rs);
        std::printf(" compuestos_recalculados=%s", qPrintable(rs.value(0).toString()));
    }
    std::printf("\n");
    std::fflush(stdout);
    if (contar)
        db.gCnn.setBackend(nullptr);
    return 0;
}

// Set-wise writes in one transaction, then their time and what they left, as the run's are printed.
int escribirEnConjunto(ado::Connection& c, const QStringList& sentencias, const QElapsedTimer& reloj,
                       double cpu0)
{
    c.beginTrans();
    for (const QString& sql : sentencias)
        if (!ejecutar(c, sql))
            return 1;
    c.commitTrans();
    volcarRegistro(c);
    const double segundos = reloj.nsecsElapsed() / 1e9;
    std::printf("seconds=%.3f cpu=%.3f peak_mb=%.1f %s\n", segundos, cpuSegundos() - cpu0, picoMb(),
                qPrintable(recuento(c)));
    return 0;
}

// The same writes as the run, set-wise over the loaded source table: the reception with its version
// and the record of its stretch, the snapshot of the matched articles and their price-list rows
// (each with its row's ID and version), the history, the article updates and inserts, the purchase
// price-list rows and the sale-list rows of the matched articles (the database's triggers give them
// the reception's version, as they give the run's).
int baseline(const QString& carpeta, bool contar)
{
    const QString base = copia(carpeta, QStringLiteral("base.db"));
    ado::Connection c;
    if (contar)
        c.setBackend(std::make_unique<BackendContador>(ado::makeSqliteBackend()));
    if (!c.open(cadena(base)))
        return 1;
    QElapsedTimer reloj;
    reloj.start();
    const double cpu0 = cpuSegundos();
    ejecutar(c, QStringLiteral("CREATE TEMP TABLE src (codigo TEXT COLLATE SQLSERVER_CI, descripcion TEXT, "
                               "abreviada TEXT, precio NUMERIC, pedido INTEGER, maximo INTEGER)"));
    c.beginTrans();
    QFile csv(carpeta + QStringLiteral("/lista.csv"));
    csv.open(QIODevice::ReadOnly);
    csv.readLine();
    while (!csv.atEnd()) {
        const QStringList p = QString::fromUtf8(csv.readLine()).trimmed().split(QLatin1Char(','));
        c.executeNative(QStringLiteral("INSERT INTO src VALUES (?, ?, ?, ?, ?, ?)"),
                        {ado::Value(p.at(0)), ado::Value(p.at(1)), ado::Value(p.at(2)),
                         ado::Value(p.at(3).toDouble()), ado::Value(p.at(4).toInt()),
                         ado::Value(p.at(5).toInt())});
    }
    c.commitTrans();
    ejecutar(c, QStringLiteral("CREATE INDEX temp.ix_src ON src (codigo)"));
    const QString emparejados = QStringLiteral(
        "SELECT a.IDARTICULO FROM V_MA_ARTICULOS a JOIN src s ON a.CUENTAPROVEEDOR = '211001' AND "
        "a.CODIGOARTPROVEEDOR = s.codigo AND a.PRESENTACION = 'Bench'");
    const QStringList sentencias = {
        QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, Hora, Responsable_Recepcion, "
                       "Ubicacion_Archivo, ANULADO, observaciones) VALUES ('RPRV', 1, datetime('now'), "
                       "'00:00', 'bench', 'lista.csv', 0, 'Bench')"),
        // The reception's version, which its writes take (the database's triggers give it), kept
        // with the articles' IDs before its writes, as a stretch of the run does.
        QStringLiteral("UPDATE CORVINA_VERSION SET Ultima = Ultima + 1 WHERE Clave = 1"),
        QStringLiteral(
            "INSERT INTO V_AV_AzeciosTramos (Version, Transmision, ArticuloDesde) SELECT Ultima, 1, "
            "IFNULL((SELECT MAX(ID) FROM V_MA_ARTICULOS), 0) FROM CORVINA_VERSION WHERE Clave = 1"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS V_AV_AzeciosSnapshot (Id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "Transmision int NOT NULL, FechaHora datetime NOT NULL DEFAULT (datetime('now')), "
            "IdArticulo TEXT COLLATE SQLSERVER_CI NOT NULL, IdLista TEXT COLLATE SQLSERVER_CI NOT NULL, "
            "TipoLista TEXT COLLATE SQLSERVER_CI NOT NULL, Costo NUMERIC, Impuestos NUMERIC, "
            "Precio1 NUMERIC, Precio2 NUMERIC, Precio3 NUMERIC, Precio4 NUMERIC, Precio5 NUMERIC, "
            "Precio6 NUMERIC, Precio7 NUMERIC, Precio8 NUMERIC, Utilidad REAL, TasaIVA REAL, "
            "FhUltimoCosto datetime, Usuario TEXT, Texto TEXT, IdFila int, Version bigint)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS IX_V_AV_AzeciosSnapshot_Transmision ON V_AV_AzeciosSnapshot "
            "(Transmision, IdArticulo)"),
        QStringLiteral(
            "INSERT INTO V_AV_AzeciosSnapshot (Transmision,IdArticulo,IdLista,TipoLista,Costo,"
            "Impuestos,Precio1,Precio2,Precio3,Precio4,Precio5,Precio6,Precio7,Precio8,Utilidad,"
            "TasaIVA,FhUltimoCosto,Usuario,Texto,IdFila,Version) SELECT 1,IDARTICULO,'','',COSTO,IMPUESTOS,"
            "PRECIO1,PRECIO2,PRECIO3,PRECIO4,PRECIO5,PRECIO6,PRECIO7,PRECIO8,UTILIDAD,TASAIVA,FHULTIMOCOSTO,"
            "'bench',IFNULL(OBSERVACIONES,''),ID,(SELECT Version FROM CORVINA_VERSIONES WHERE Fila = ID * 4 "
            "+ "
            "1) FROM V_MA_ARTICULOS WHERE IDARTICULO IN (%1)")
            .arg(emparejados),
        QStringLiteral(
            "INSERT INTO V_AV_AzeciosSnapshot (Transmision,IdArticulo,IdLista,TipoLista,Costo,"
            "Impuestos,Precio1,Precio2,Precio3,Precio4,Precio5,Precio6,Precio7,Precio8,Utilidad,"
            "TasaIVA,FhUltimoCosto,Usuario,IdFila,Version) SELECT 1,IDARTICULO,IFNULL(IDLISTA,''),"
            "IFNULL(TIPOLISTA,''),COSTO,NULL,PRECIO1,PRECIO2,PRECIO3,PRECIO4,PRECIO5,PRECIO6,"
            "PRECIO7,PRECIO8,UTILIDAD,NULL,NULL,'bench',ID,(SELECT Version FROM CORVINA_VERSIONES WHERE Fila "
            "= ID * 4 + 2) FROM V_MA_PRECIOS WHERE IDARTICULO IN (%1)")
            .arg(emparejados),
        QStringLiteral(
            "INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, PrecioProvAnt, "
            "Transmision) SELECT 'M', datetime('now'), a.IDARTICULO, s.precio, a.COSTO, 1 FROM "
            "V_MA_ARTICULOS a JOIN src s ON a.CUENTAPROVEEDOR = '211001' AND a.CODIGOARTPROVEEDOR = "
            "s.codigo AND a.PRESENTACION = 'Bench'"),
        QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = s.precio, FHULTIMOCOSTO = datetime('now'), "
                       "DESDETRIGGER = 0, usuario = 'bench' FROM src s WHERE "
                       "V_MA_ARTICULOS.CUENTAPROVEEDOR = '211001' AND V_MA_ARTICULOS.CODIGOARTPROVEEDOR = "
                       "s.codigo AND V_MA_ARTICULOS.PRESENTACION = 'Bench'"),
        QStringLiteral(
            "UPDATE V_MA_PRECIOS SET COSTO = a.COSTO, DESDETRIGGER = 0, usuario = 'bench', "
            "ActualizaBase = 0 FROM V_MA_ARTICULOS a WHERE V_MA_PRECIOS.IDLISTA = "
            "'   7' AND V_MA_PRECIOS.TIPOLISTA = 'C' AND V_MA_PRECIOS.IDARTICULO = a.IDARTICULO AND "
            "a.IDARTICULO IN (%1)")
            .arg(emparejados),
        QStringLiteral("UPDATE V_MA_PRECIOS SET COSTO = a.COSTO, DESDETRIGGER = 0, usuario = 'bench' FROM "
                       "V_MA_ARTICULOS a "
                       "WHERE V_MA_PRECIOS.TIPOLISTA = 'V' AND V_MA_PRECIOS.IDARTICULO = a.IDARTICULO AND "
                       "a.IDARTICULO IN "
                       "(%1)")
            .arg(emparejados),
        QStringLiteral(
            "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CUENTAPROVEEDOR, CODIGOARTPROVEEDOR, "
            "COSTO, IDUNIDAD, PRESENTACION, DESCRIPABREV, PUNTOPEDIDO, PUNTOMAXIMO, DESDETRIGGER, "
            "usuario) SELECT printf('%25d', (SELECT COUNT(*) FROM V_MA_ARTICULOS) + row_number() "
            "OVER ()), s.descripcion, '211001', s.codigo, s.precio, '   1', 'Bench', s.abreviada, "
            "s.pedido, s.maximo, 0, 'nuevo' FROM src s WHERE NOT EXISTS (SELECT 1 FROM "
            "V_MA_ARTICULOS a WHERE a.CUENTAPROVEEDOR = '211001' AND a.CODIGOARTPROVEEDOR = "
            "s.codigo AND a.PRESENTACION = 'Bench')"),
        QStringLiteral(
            "INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, PrecioProvAnt, "
            "Transmision) SELECT 'A', datetime('now'), IDARTICULO, COSTO, 0, 1 FROM V_MA_ARTICULOS "
            "WHERE usuario = 'nuevo'"),
        QStringLiteral(
            "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, DESCRIPCIONARTICULO, COSTO, "
            "IDUNIDAD, CUENTAPROVEEDOR, IDARTICULOPROVEEDOR, NOMBRE, DESDETRIGGER) SELECT '   7', "
            "'C', IDARTICULO, DESCRIPCION, COSTO, IDUNIDAD, CUENTAPROVEEDOR, CODIGOARTPROVEEDOR, "
            "'Bench', 0 FROM V_MA_ARTICULOS WHERE usuario = 'nuevo'"),
        // The stretch's record: the articles it created, and the counter past its version.
        QStringLiteral("UPDATE V_AV_AzeciosTramos SET ArticuloHasta = (SELECT MAX(ID) FROM V_MA_ARTICULOS) "
                       "WHERE Transmision = 1"),
        QStringLiteral("UPDATE CORVINA_VERSION SET Ultima = Ultima + 1 WHERE Clave = 1"),
    };
    return escribirEnConjunto(c, sentencias, reloj, cpu0);
}

// The number of the reception the run made on the database (its last one), or of its first.
int recepcion(ado::Connection& c, const char* cual)
{
    ado::Recordset rs;
    rs.open(QStringLiteral("SELECT %1(Transmision) FROM MV_TRANSMISIONES WHERE Tipo = 'P'")
                .arg(QLatin1String(cual)),
            c);
    return rs.isOpen() && !rs.eof() ? static_cast<int>(rs.value(0).toInt64()) : 0;
}

int ultimaRecepcion(ado::Connection& c)
{
    return recepcion(c, "MAX");
}

int primeraRecepcion(ado::Connection& c)
{
    return recepcion(c, "MIN");
}

// The undo of the database's last reception (or, with `primera`, its first), timed, signed in as the
// program is.
int medirAnulacion(const QString& base, bool primera = false, bool contar = false)
{
    setDialogs(makeUnattendedDialogs([](const QString&) {}));
    gUsuarioSistema = QStringLiteral("bench");
    DB_Dll& db = gDB();
    db.SinMensajes = true;
    if (contar)
        db.gCnn.setBackend(std::make_unique<BackendContador>(ado::makeSqliteBackend()));
    abrir(db, base);
    if (!db.gOpenFlag)
        return 1;
    gTablaConfiguracion = QStringLiteral("ta_configuracion");
    // BENCH_RECEPCION=<n> undoes that reception instead (to look into one undo of a longer history).
    const int elegida = qEnvironmentVariableIntValue("BENCH_RECEPCION");
    pricing::FijarFilasPorPasoAnulacion(qEnvironmentVariableIntValue("BENCH_FILAS_POR_PASO"));
    const int n = elegida > 0 ? elegida : primera ? primeraRecepcion(db.gCnn) : ultimaRecepcion(db.gCnn);
    QElapsedTimer reloj;
    reloj.start();
    const double cpu0 = cpuSegundos();
    const pricing::ResultadoAnulacion r = pricing::AnularRecepcion(n, QStringLiteral("COSTO"));
    volcarRegistro(db.gCnn);
    const double segundos = reloj.nsecsElapsed() / 1e9;
    if (!r.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
        return 1;
    }
    std::printf("seconds=%.3f cpu=%.3f peak_mb=%.1f devueltos=%ld filas=%ld borrados=%ld completadas=%ld "
                "dejados=%ld sin_actualizabase=%ld desde_snapshot=%d %s\n",
                segundos, cpuSegundos() - cpu0, picoMb(), r.articulos, r.filas, r.creados, r.completadas,
                r.articulosCambiados.cuenta + r.filasCambiadas.cuenta + r.creadosCambiados.cuenta +
                    r.creadosNombrados.cuenta,
                r.filasSinActualizaBase.cuenta, r.desdeSnapshot ? 1 : 0, qPrintable(recuento(db.gCnn)));
    if (qEnvironmentVariableIsSet("BENCH_MENSAJE"))
        std::printf("%s\n", qPrintable(pricing::MensajeAnulacion(n, r)));
    std::fflush(stdout);
    if (contar)
        db.gCnn.setBackend(nullptr);
    return 0;
}

// The undo of the run's reception, on a copy of the database the run left (ours.db, which `ours`
// writes in the same round).
int anular(const QString& carpeta, bool contar)
{
    return medirAnulacion(copia(carpeta, QStringLiteral("anular.db"), QStringLiteral("ours.db")), false,
                          contar);
}

// The undo of a reception without snapshot rows: a database made for it (not timed), then the
// rebuild of its prices from the histories.
int reconstruir(const QString& carpeta, long articulos)
{
    QDir().mkpath(carpeta);
    const QString base = carpeta + QStringLiteral("/reconstruir.db");
    for (const char* sufijo : {"", "-wal", "-shm"})
        QFile::remove(base + QLatin1String(sufijo));
    if (!nuevaFamilia(base))
        return 1;
    {
        ado::Connection c;
        if (!c.open(cadena(base)))
            return 1;
        const QString total = QString::number(2 * articulos);
        const QString cambiados = QString::number(articulos);
        c.beginTrans();
        const QStringList sentencias = {
            QStringLiteral(
                "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO, PRECIO1, DESDETRIGGER) "
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
                total + QStringLiteral(") SELECT printf('%25d', i), 'Articulo ' || i, 12.5, 20, 0 FROM n"),
            QStringLiteral(
                "INSERT INTO V_MA_PRECIOSCAB (TIPOLISTA, IDLISTA, NOMBRE) VALUES ('C', '   7', 'Bench')"),
            QStringLiteral(
                "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, COSTO, PRECIO1, "
                "DESDETRIGGER) SELECT '   7', 'C', IDARTICULO, COSTO, PRECIO1, 0 FROM V_MA_ARTICULOS"),
            QStringLiteral(
                "INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, Hora, OBSERVACIONES) VALUES "
                "('P', 1, '2026-03-10 00:00:00', '10:00', 'Bench')"),
            QStringLiteral(
                "INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, PrecioProvAnt, "
                "Transmision) SELECT 'M', '2026-03-10 10:00:00', IDARTICULO, 12.5, 10, 1 FROM "
                "V_MA_ARTICULOS WHERE ID <= ") +
                cambiados,
            QStringLiteral(
                "INSERT INTO V_AV_AzeciosHis (IDARTICULO, IDLISTA, FechaHora, COSTO, PRECIO1) SELECT "
                "a.IDARTICULO, NULL, d.m, 10, 18 FROM V_MA_ARTICULOS a, (SELECT '2026-01-05 "
                "09:00:00' AS m UNION ALL SELECT '2026-02-05 09:00:00' UNION ALL SELECT "
                "'2026-03-05 09:00:00' UNION ALL SELECT '2026-03-10 10:00:00') d"),
            QStringLiteral(
                "INSERT INTO V_AV_AzeciosHis (IDARTICULO, IDLISTA, FechaHora, COSTO, PRECIO1) SELECT "
                "IDARTICULO, '   7', '2026-03-10 10:00:00', 10, 18 FROM V_MA_ARTICULOS"),
        };
        for (const QString& sql : sentencias)
            if (!ejecutar(c, sql))
                return 1;
        c.commitTrans();
        volcarRegistro(c);
        c.close();
    }
    return medirAnulacion(base);
}

// The same restore set-wise in SQL on the database `base`: the articles and their price-list rows
// from the last reception's snapshot with the versions their copies hold, the articles created by it (or,
// with `primera`, by the first reception) and their rows deleted, the last reception's mark.
int restaurarEnConjunto(const QString& base, bool primera = false, bool contar = false)
{
    ado::Connection c;
    if (contar)
        c.setBackend(std::make_unique<BackendContador>(ado::makeSqliteBackend()));
    if (!c.open(cadena(base)))
        return 1;
    const QString n = QString::number(ultimaRecepcion(c));
    const QString alta = primera ? QString::number(primeraRecepcion(c)) : n;
    QElapsedTimer reloj;
    reloj.start();
    const double cpu0 = cpuSegundos();
    const QString articulo =
        QStringLiteral("S.Transmision = ") + n +
        QStringLiteral(" AND S.IdLista = '' AND S.TipoLista = '' AND A.IDARTICULO = S.IdArticulo");
    const QString creados =
        QStringLiteral("(SELECT IdArticulo FROM V_AV_AzeciosProvHis WHERE Transmision = ") + alta +
        QStringLiteral(" AND Tipo = 'A')");
    const QStringList sentencias = {
        QStringLiteral(
            "UPDATE V_MA_ARTICULOS AS A SET COSTO = S.Costo, IMPUESTOS = S.Impuestos, PRECIO1 = "
            "S.Precio1, PRECIO2 = S.Precio2, PRECIO3 = S.Precio3, PRECIO4 = S.Precio4, PRECIO5 = "
            "S.Precio5, PRECIO6 = S.Precio6, PRECIO7 = S.Precio7, PRECIO8 = S.Precio8, UTILIDAD = "
            "S.Utilidad, TASAIVA = S.TasaIVA, OBSERVACIONES = CASE WHEN S.Texto IS NULL OR "
            "IFNULL(A.OBSERVACIONES,'') = S.Texto THEN A.OBSERVACIONES ELSE NULLIF(S.Texto,'') END, "
            "DESDETRIGGER = 1 FROM V_AV_AzeciosSnapshot S WHERE ") +
            articulo,
        QStringLiteral(
            "UPDATE V_MA_ARTICULOS AS A SET FHULTIMOCOSTO = S.FhUltimoCosto, DESDETRIGGER = 1 FROM "
            "V_AV_AzeciosSnapshot S WHERE ") +
            articulo,
        QStringLiteral(
            "UPDATE V_MA_PRECIOS AS P SET COSTO = S.Costo, PRECIO1 = S.Precio1, PRECIO2 = S.Precio2, "
            "PRECIO3 = S.Precio3, PRECIO4 = S.Precio4, PRECIO5 = S.Precio5, PRECIO6 = S.Precio6, "
            "PRECIO7 = S.Precio7, PRECIO8 = S.Precio8, UTILIDAD = S.Utilidad, DESDETRIGGER = 1 FROM "
            "V_AV_AzeciosSnapshot S WHERE S.Transmision = ") +
            n +
            QStringLiteral(" AND S.IdLista <> '' AND S.TipoLista IN ('C','V') AND P.IDLISTA = S.IdLista AND "
                           "P.TIPOLISTA = S.TipoLista AND P.IDARTICULO = S.IdArticulo"),
        // Each row given back takes again the version its copy holds.
        QStringLiteral(
            "INSERT OR REPLACE INTO CORVINA_VERSIONES (Fila, Version) SELECT IdFila * 4 + CASE WHEN "
            "IdLista = '' AND TipoLista = '' THEN 1 ELSE 2 END, Version FROM V_AV_AzeciosSnapshot WHERE "
            "Transmision = ") +
            n + QStringLiteral(" AND Version IS NOT NULL AND TipoLista IN ('', 'C', 'V')"),
        QStringLiteral("DELETE FROM V_MA_PRECIOS WHERE IDARTICULO IN ") + creados,
        QStringLiteral("DELETE FROM V_MA_ARTICULOS WHERE IDARTICULO IN ") + creados,
        QStringLiteral("UPDATE MV_TRANSMISIONES SET OBSERVACIONES = 'ANULA bench' WHERE Tipo = 'P' AND "
                       "Transmision = ") +
            n,
    };
    return escribirEnConjunto(c, sentencias, reloj, cpu0);
}

// The undo's restore set-wise, on another copy of what the run left.
int anularBase(const QString& carpeta)
{
    return restaurarEnConjunto(copia(carpeta, QStringLiteral("anularbase.db"), QStringLiteral("ours.db")));
}

// ---- An undo that completes an earlier one's created articles ----------------------------------

// The list of `crear` with `articulos` new articles: reception 1 creates them, the same list with
// every price changed (reception 2) writes them all again, and the undo of 1 leaves them (they hold
// reception 2's writes). Made once, not timed: "completar.db" in `carpeta` is the database after the
// undo of 1, where the undo of 2 gives them back to what reception 1 left and then deletes them as
// the undo of 1 would have. Each step a child process, as the program runs each.
int crearCompletar(const QString& carpeta, long articulos)
{
    if (crear(carpeta, articulos, 1, Mezcla::Nuevas) != 0)
        return 1;
    const QString base = carpeta + QStringLiteral("/completar.db");
    for (const char* sufijo : {"", "-wal", "-shm"})
        QFile::remove(base + QLatin1String(sufijo));
    if (!QFile::rename(carpeta + QStringLiteral("/familia.db"), base))
        return 1;
    const auto paso = [&](const QStringList& argumentos) {
        QProcess hijo;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        entorno.insert(QStringLiteral("CORVINA_HOME"), carpeta + QStringLiteral("/home"));
        hijo.setProcessEnvironment(entorno);
        hijo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        hijo.start(QCoreApplication::applicationFilePath(), argumentos);
        const bool bien =
            hijo.waitForFinished(-1) && hijo.exitStatus() == QProcess::NormalExit && hijo.exitCode() == 0;
        const QString salida = QString::fromUtf8(hijo.readAllStandardOutput()).trimmed();
        std::printf("  %s: %s\n", qPrintable(argumentos.first()), qPrintable(salida));
        if (!bien)
            std::fprintf(stderr, "bench_run %s no termino bien\n",
                         qPrintable(argumentos.join(QLatin1Char(' '))));
        return bien;
    };
    if (!paso({QStringLiteral("lista"), base, QStringLiteral("Bench")}))
        return 1;
    QFile csv(carpeta + QStringLiteral("/lista.csv"));
    if (!csv.open(QIODevice::ReadOnly))
        return 1;
    QString texto = QString::fromUtf8(csv.readAll());
    csv.close();
    texto.replace(QStringLiteral(",7.25,"), QStringLiteral(",8.5,"));
    if (!csv.open(QIODevice::WriteOnly | QIODevice::Truncate) || csv.write(texto.toUtf8()) < 0 ||
        !csv.flush()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(csv.fileName()), qPrintable(csv.errorString()));
        return 1;
    }
    csv.close();
    return paso({QStringLiteral("lista"), base, QStringLiteral("Bench")}) &&
                   paso({QStringLiteral("anularprimera"), base})
               ? 0
               : 1;
}

// The undo of reception 2 on a copy of "completar.db", timed.
int completar(const QString& carpeta, bool contar)
{
    return medirAnulacion(
        copia(carpeta, QStringLiteral("completar-anular.db"), QStringLiteral("completar.db")), false, contar);
}

// The same set-wise in SQL on another copy: the articles and their rows back from reception 2's
// snapshot, reception 1's created articles and their rows deleted, the mark.
int completarBase(const QString& carpeta, bool contar)
{
    return restaurarEnConjunto(
        copia(carpeta, QStringLiteral("completar-base.db"), QStringLiteral("completar.db")), true, contar);
}

// The statements of one counting run of the list in `carpeta`, in stretches of `tramo` rows, by
// shape: a child process each, so that every run starts as the program does.
std::map<QString, long> contarSentencias(const QString& carpeta, int tramo)
{
    QProcess hijo;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("BENCH_FILAS_TRAMO"), QString::number(tramo));
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    entorno.insert(QStringLiteral("CORVINA_HOME"), carpeta + QStringLiteral("/home"));
    hijo.setProcessEnvironment(entorno);
    hijo.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("ours"), carpeta, QStringLiteral("--sentencias")});
    std::map<QString, long> formas;
    if (!hijo.waitForFinished(-1) || hijo.exitCode() != 0) {
        std::fprintf(stderr, "la corrida de %s no termino bien\n", qPrintable(carpeta));
        return formas;
    }
    static const QRegularExpression linea(QStringLiteral("^\\s*(\\d+)\\s+[0-9.]+ s  (.*)$"));
    for (const QString& texto : QString::fromUtf8(hijo.readAllStandardError()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = linea.match(texto);
        if (m.hasMatch())
            formas[m.captured(2)] += m.captured(1).toLong();
    }
    return formas;
}

long total(const std::map<QString, long>& formas)
{
    long n = 0;
    for (const auto& [forma, cuantas] : formas)
        n += cuantas;
    return n;
}

// Statements per source row and per stretch for each road of a row, worked out from three runs
// of lists of one road: 2,500 and 5,000 rows in stretches of 50, and 5,000 in stretches of 100.
// The statements of the run's start and end are the same in all three; a stretch's are those that
// double when the stretches halve; the rest, between the two lengths, are the rows'. The look-up of
// the next rows' articles (one statement per 256 rows) counts in the rows. With `detalle`, each
// statement's share as well.
int sentencias(const QString& carpeta, bool detalle)
{
    const struct {
        const char* nombre;
        const char* carpeta;
        Mezcla mezcla;
    } caminos[] = {{"articulo nuevo", "nuevas", Mezcla::Nuevas},
                   {"precio cambiado", "cambiadas", Mezcla::Cambiadas},
                   {"fila sin cambios", "iguales", Mezcla::Iguales}};
    constexpr long kCorta = 2500;
    constexpr long kLarga = 5000;
    constexpr int kTramo = 50;
    std::printf("Sentencias a la base por fila de la lista y por tramo (listas de %ld y %ld filas de un solo "
                "camino, tramos de %d y %d filas; BEGIN y COMMIT cuentan):\n",
                kCorta, kLarga, kTramo, 2 * kTramo);
    std::printf("  %-20s %9s %10s\n", "camino", "por fila", "por tramo");
    for (const auto& camino : caminos) {
        const QString base = carpeta + QStringLiteral("/sentencias-") + QLatin1String(camino.carpeta);
        const QString corta = base + QStringLiteral("-corta");
        const QString larga = base + QStringLiteral("-larga");
        if (crear(corta, kCorta, 3, camino.mezcla) != 0 || crear(larga, kLarga, 3, camino.mezcla) != 0)
            return 1;
        const std::map<QString, long> t1 = contarSentencias(corta, kTramo);
        const std::map<QString, long> t2 = contarSentencias(larga, kTramo);
        const std::map<QString, long> t3 = contarSentencias(larga, 2 * kTramo);
        if (t1.empty() || t2.empty() || t3.empty())
            return 1;
        const double tramosMenos = double(kLarga) / kTramo - double(kLarga) / (2 * kTramo);
        const double tramosMas = double(kLarga - kCorta) / kTramo;
        const auto partes = [&](long n1, long n2, long n3) {
            const double porTramo = (n2 - n3) / tramosMenos;
            return std::pair{(n2 - n1 - porTramo * tramosMas) / double(kLarga - kCorta), porTramo};
        };
        const auto [porFila, porTramo] = partes(total(t1), total(t2), total(t3));
        std::printf("  %-20s %9.2f %10.2f\n", camino.nombre, porFila, porTramo);
        if (!detalle)
            continue;
        std::map<QString, bool> todas;
        for (const auto* t : {&t1, &t2, &t3})
            for (const auto& [forma, n] : *t)
                todas[forma] = true;
        for (const auto& [forma, hay] : todas) {
            const auto cuenta = [&forma](const std::map<QString, long>& t) {
                const auto it = t.find(forma);
                return it == t.end() ? 0L : it->second;
            };
            const auto [fila, tramo] = partes(cuenta(t1), cuenta(t2), cuenta(t3));
            if (std::abs(fila) >= 0.005 || std::abs(tramo) >= 0.005)
                std::printf("      %7.3f %7.3f  %s\n", fila, tramo, qPrintable(forma.left(150)));
        }
    }
    return 0;
}

// ---- The matching roads, and two lists side by side ----------------------------------------

// A matching road of the list editor: the list's statement columns and options that take the row
// there. The first is the account road with its look-ahead, every other's baseline.
struct Camino {
    const char* nombre;      // as printed
    const char* lista;       // the list's name
    const char* columnas;    // the list's statement, before "from [caminos.csv]"
    const char* cuenta;      // the list's supplier account ("" for none)
    const char* codigoLista; // its price-list code ("" for none)
    const char* campos;      // CamposClave: "Rubro", "Marca" or ""
    bool codigoBarra;        // the barcode is the key (ClaveCodigoBarra)
    bool soloActualiza;      // update-only with the purchase list
};

constexpr Camino kCaminos[] = {
    {"cuenta + codigo + lista", "Cuenta codigo lista", "[CODIGO] as ART_CODIGOPROV", "211001", "7", "", false,
     false},
    {"cuenta + codigo sin lista", "Cuenta codigo", "[CODIGO] as ART_CODIGOPROV", "211001", "", "", false,
     false},
    {"codigo sin cuenta", "Codigo sin cuenta", "[CODIGO] as ART_CODIGOPROV", "", "7", "", false, false},
    {"descripcion", "Descripcion", "[DESCRIPCION] as ART_DESCRIPCION", "", "7", "", false, false},
    {"cuenta + descripcion", "Cuenta descripcion", "[DESCRIPCION] as ART_DESCRIPCION", "211001", "7", "",
     false, false},
    {"rubro + descripcion", "Rubro descripcion", "[DESCRIPCION] as ART_DESCRIPCION, [RUBRO] as ART_RUBRO", "",
     "7", "Rubro", false, false},
    {"rubro + codigo", "Rubro codigo", "[CODIGO] as ART_CODIGOPROV, [RUBRO] as ART_RUBRO", "211001", "7", "",
     false, false},
    {"tipo + codigo", "Tipo codigo", "[CODIGO] as ART_CODIGOPROV, [LINEA] as ART_LINEA", "211001", "7",
     "Marca", false, false},
    {"codigo propio", "Codigo propio", "[ARTCOD] as ART_CODIGO", "211001", "7", "", false, false},
    {"codigo de barras", "Codigo de barras", "[BARRA] as ART_CODIGODEBARRA, [DESCRIPCION] as ART_DESCRIPCION",
     "211001", "7", "", true, false},
    {"proveedores asociados", "Asociados", "[CODIGO] as ART_CODIGOPROV", "211009", "7", "", false, false},
    {"solo actualiza con lista de compras", "Solo actualiza", "[CODIGO] as ART_CODIGOPROV", "211001", "7", "",
     false, true},
};

// A family database of `filas` articles that every road finds one to a row (supplier account and
// code, description, barcode, category, type, own code, purchase list row, an associated supplier),
// and the list of each road over one csv of `filas` rows, each a new price of one article.
int crearCaminos(const QString& carpeta, long filas)
{
    ado::Connection c;
    if (!abrirFamiliaNueva(carpeta, c))
        return 1;
    const QString n = QString::number(filas);
    const QStringList sentencias = {
        QStringLiteral(
            "INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TIPOVISTA) VALUES ('211001', 'Proveedor', "
            "'PR'), ('211009', 'Otro proveedor', 'PR')"),
        QStringLiteral("INSERT INTO v_ta_rubros (idrubro, descripcion) VALUES ('   1', 'Ferreteria')"),
        QStringLiteral("INSERT INTO v_ta_tipoarticulo (idtipo, descripcion) VALUES ('   1', 'Linea A')"),
        QStringLiteral(
            "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CUENTAPROVEEDOR, CODIGOARTPROVEEDOR, "
            "COSTO, IDUNIDAD, PRESENTACION, CodigoBarra, IdRUBRO, IDTIPO) WITH RECURSIVE n(i) AS "
            "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
            n +
            QStringLiteral(
                ") SELECT printf('%25d', i), 'Articulo ' || i, '211001', 'P' || i, 10, '   1', 'Bench', "
                "printf('779%010d', i), '   1', '   1' FROM n"),
        QStringLiteral(
            "INSERT INTO V_MA_PRECIOSCAB (TIPOLISTA, IDLISTA, NOMBRE) VALUES ('C', '   7', 'Bench'), "
            "('V', '   1', 'Venta 1')"),
        QStringLiteral(
            "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, DESCRIPCIONARTICULO, COSTO, "
            "IDUNIDAD, CUENTAPROVEEDOR, IDARTICULOPROVEEDOR, NOMBRE, DESDETRIGGER) SELECT '   7', "
            "'C', IDARTICULO, DESCRIPCION, COSTO, IDUNIDAD, CUENTAPROVEEDOR, CODIGOARTPROVEEDOR, "
            "'Bench', 0 FROM V_MA_ARTICULOS"),
        QStringLiteral(
            "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, DESCRIPCIONARTICULO, COSTO, "
            "PRECIO1, UTILIDAD, ConIva, IDUNIDAD, NOMBRE, DESDETRIGGER) SELECT '   1', 'V', "
            "IDARTICULO, DESCRIPCION, COSTO, COSTO * 1.3, 30, 0, IDUNIDAD, 'Venta 1', 0 FROM "
            "V_MA_ARTICULOS"),
        QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS', "
                       "'ProveedoresAsociados_211009', '211001')"),
    };
    for (const QString& sql : sentencias)
        if (!ejecutar(c, sql))
            return 1;
    const QStringList snapshot = pricing::SentenciaCrearTablaSnapshot().split(QStringLiteral("\r\n"));
    for (const qsizetype parte : {2, 3}) {
        c.executeBatch(snapshot.at(parte));
        if (!c.errors().empty()) {
            std::fprintf(stderr, "%s\n", qPrintable(c.errors().descriptions()));
            return 1;
        }
    }
    const QString csv = carpeta + QStringLiteral("/caminos.csv");
    for (const Camino& camino : kCaminos) {
        c.errors().clear();
        c.executeNative(
            QStringLiteral(
                "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, Hoja, "
                "SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, CamposClave, "
                "PreProcesoGeneraArchivo) VALUES (?, ?, ?, ?, ?, ?, 'caminos.csv', 0, ?, ?, 0, 0, ?, 0)"),
            {ado::Value(QString::fromLatin1(camino.lista)),
             ado::Value(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Extended "
                                       "Properties=\"text;HDR=Yes;FMT=Delimited;CharacterSet=ANSI\"")
                            .arg(carpeta)),
             ado::Value(QStringLiteral("Select ") + QLatin1String(camino.columnas) +
                        QStringLiteral(", [PRECIO] as ART_PRECIOPROV from [caminos.csv]")),
             ado::Value(QString::fromLatin1(camino.cuenta)),
             ado::Value(QString::fromLatin1(camino.codigoLista)), ado::Value(csv),
             ado::Value(camino.soloActualiza ? 1 : 0), ado::Value(*camino.codigoLista ? 1 : 0),
             ado::Value(QString::fromLatin1(camino.campos))});
        if (!c.errors().empty()) {
            std::fprintf(stderr, "%s\n", qPrintable(c.errors().descriptions()));
            return 1;
        }
    }
    c.close();
    QFile archivo(csv);
    if (!archivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream out(&archivo);
    out << "CODIGO,ARTCOD,DESCRIPCION,BARRA,RUBRO,LINEA,PRECIO\r\n";
    for (long i = 1; i <= filas; ++i)
        out << 'P' << i << ',' << i << ",Articulo " << i << ','
            << QStringLiteral("779%1").arg(i, 10, 10, QLatin1Char('0')) << ",Ferreteria,Linea A,12.5\r\n";
    return 0;
}

// The run of one road's list on a copy of the roads' database, timed as `ours` is.
int correrCamino(const QString& carpeta, const QString& nombre, bool contar)
{
    const Camino* camino = nullptr;
    for (const Camino& c : kCaminos)
        if (nombre == QLatin1String(c.lista))
            camino = &c;
    if (!camino)
        return 2;
    const QString base = copia(carpeta, QStringLiteral("camino.db"));
    setDialogs(makeUnattendedDialogs([](const QString&) {}));
    gUsuarioSistema = QStringLiteral("bench");
    DB_Dll& db = gDB();
    db.SinMensajes = true;
    if (contar)
        db.gCnn.setBackend(std::make_unique<BackendContador>(ado::makeSqliteBackend()));
    abrir(db, base);
    if (!db.gOpenFlag)
        return 1;
    gTablaConfiguracion = QStringLiteral("ta_configuracion");
    GrabaDfg(QStringLiteral("ClaveCodigoBarra"),
             ado::Value(camino->codigoBarra ? QStringLiteral("SI") : QStringLiteral("NO")));
    // The articles this list loaded before carry its name.
    db.gCnn.executeNative(QStringLiteral("UPDATE V_MA_ARTICULOS SET PRESENTACION = ?"),
                          {ado::Value(QString::fromLatin1(camino->lista))});
    volcarRegistro(db.gCnn);
    QElapsedTimer reloj;
    reloj.start();
    const double cpu0 = cpuSegundos();
    sync::PedidoSincronizacion pedido;
    pedido.listas = {QString::fromLatin1(camino->lista)};
    pedido.silencioso = true;
    const sync::ResultadoSincronizacion r = sync::SincronizarListas(pedido);
    volcarRegistro(db.gCnn);
    const double segundos = reloj.nsecsElapsed() / 1e9;
    if (r.listas.empty())
        return 1;
    const auto& k = r.listas[0].contadores;
    std::printf(
        "seconds=%.3f cpu=%.3f peak_mb=%.1f altas=%.0f actualizados=%.0f sincambios=%.0f errores=%.0f "
        "%s\n",
        segundos, cpuSegundos() - cpu0, picoMb(), k.Altas, k.Actualizados, k.SinCambios, k.Errores,
        qPrintable(recuento(db.gCnn)));
    std::fflush(stdout);
    if (contar)
        db.gCnn.setBackend(nullptr);
    return 0;
}

// One list run on a database as it is (no copy), timed as `ours` is: two of these side by side are
// two runs on one database.
int correrLista(const QString& base, const QString& lista, bool contar)
{
    setDialogs(makeUnattendedDialogs([](const QString&) {}));
    gUsuarioSistema = QStringLiteral("bench");
    DB_Dll& db = gDB();
    db.SinMensajes = true;
    if (contar)
        db.gCnn.setBackend(std::make_unique<BackendContador>(ado::makeSqliteBackend()));
    abrir(db, base);
    if (!db.gOpenFlag)
        return 1;
    gTablaConfiguracion = QStringLiteral("ta_configuracion");
    QElapsedTimer reloj;
    reloj.start();
    const double cpu0 = cpuSegundos();
    sync::PedidoSincronizacion pedido;
    pedido.listas = {lista};
    pedido.silencioso = true;
    const sync::ResultadoSincronizacion r = sync::SincronizarListas(pedido);
    const double segundos = reloj.nsecsElapsed() / 1e9;
    if (r.listas.empty())
        return 1;
    const auto& k = r.listas[0].contadores;
    std::printf(
        "seconds=%.3f cpu=%.3f peak_mb=%.1f altas=%.0f actualizados=%.0f sincambios=%.0f errores=%.0f\n",
        segundos, cpuSegundos() - cpu0, picoMb(), k.Altas, k.Actualizados, k.SinCambios, k.Errores);
    std::fflush(stdout);
    if (contar)
        db.gCnn.setBackend(nullptr);
    return 0;
}

// Two suppliers' lists of `filas` rows each over one database (each half new prices of the
// supplier's `filas` articles, half new articles), for two runs side by side beside the same two
// one after the other.
int crearJuntas(const QString& carpeta, long filas)
{
    ado::Connection c;
    if (!abrirFamiliaNueva(carpeta, c))
        return 1;
    const QString n = QString::number(filas);
    QStringList sentencias = {
        QStringLiteral(
            "INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TIPOVISTA) VALUES ('211001', 'Proveedor A', "
            "'PR'), ('211002', 'Proveedor B', 'PR')"),
        QStringLiteral(
            "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CUENTAPROVEEDOR, CODIGOARTPROVEEDOR, "
            "COSTO, IDUNIDAD, PRESENTACION) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
            "FROM n WHERE i < ") +
            QString::number(2 * filas) +
            QStringLiteral(") SELECT printf('%25d', i), 'Articulo ' || i, CASE WHEN i <= ") + n +
            QStringLiteral(" THEN '211001' ELSE '211002' END, CASE WHEN i <= ") + n +
            QStringLiteral(" THEN 'P' || i ELSE 'R' || (i - ") + n +
            QStringLiteral(") END, 10, '   1', CASE WHEN i <= ") + n +
            QStringLiteral(" THEN 'BenchA' ELSE 'BenchB' END FROM n"),
        QStringLiteral(
            "INSERT INTO V_MA_PRECIOSCAB (TIPOLISTA, IDLISTA, NOMBRE) VALUES ('C', '   7', 'BenchA'), "
            "('C', '   8', 'BenchB'), ('V', '   1', 'Venta 1')"),
        QStringLiteral(
            "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, DESCRIPCIONARTICULO, COSTO, "
            "IDUNIDAD, CUENTAPROVEEDOR, IDARTICULOPROVEEDOR, NOMBRE, DESDETRIGGER) SELECT CASE WHEN "
            "CUENTAPROVEEDOR = '211001' THEN '   7' ELSE '   8' END, 'C', IDARTICULO, DESCRIPCION, "
            "COSTO, IDUNIDAD, CUENTAPROVEEDOR, CODIGOARTPROVEEDOR, PRESENTACION, 0 FROM V_MA_ARTICULOS"),
        QStringLiteral(
            "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, DESCRIPCIONARTICULO, COSTO, "
            "PRECIO1, UTILIDAD, ConIva, IDUNIDAD, NOMBRE, DESDETRIGGER) SELECT '   1', 'V', "
            "IDARTICULO, DESCRIPCION, COSTO, COSTO * 1.3, 30, 0, IDUNIDAD, 'Venta 1', 0 FROM "
            "V_MA_ARTICULOS"),
        QStringLiteral(
            "INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Password, Administrador, UNegocio, verproforma, "
            "CLASEPUSA, GRUPO) VALUES ('SUPERVISOR', 'KORA', '!', 1, '   1', 0, '1', "
            "'ADMINISTRADORES')"),
    };
    for (const QString& sql : sentencias)
        if (!ejecutar(c, sql))
            return 1;
    const QStringList snapshot = pricing::SentenciaCrearTablaSnapshot().split(QStringLiteral("\r\n"));
    for (const qsizetype parte : {2, 3})
        c.executeBatch(snapshot.at(parte));
    for (const auto& [nombre, cuenta, lista, archivo, letra, nuevo] :
         {std::tuple{"BenchA", "211001", "7", "a.csv", 'P', 'Q'},
          std::tuple{"BenchB", "211002", "8", "b.csv", 'R', 'S'}}) {
        c.errors().clear();
        c.executeNative(
            QStringLiteral(
                "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, Hoja, "
                "SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, CamposClave, "
                "PreProcesoGeneraArchivo) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, 1, 0, 0, '', 0)"),
            {ado::Value(QString::fromLatin1(nombre)),
             ado::Value(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Extended "
                                       "Properties=\"text;HDR=Yes;FMT=Delimited;CharacterSet=ANSI\"")
                            .arg(carpeta)),
             ado::Value(QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, "
                                       "[PRECIO] as ART_PRECIOPROV from [%1]")
                            .arg(QLatin1String(archivo))),
             ado::Value(QString::fromLatin1(cuenta)), ado::Value(QString::fromLatin1(lista)),
             ado::Value(carpeta + QLatin1Char('/') + QLatin1String(archivo)),
             ado::Value(QString::fromLatin1(archivo))});
        if (!c.errors().empty()) {
            std::fprintf(stderr, "%s\n", qPrintable(c.errors().descriptions()));
            return 1;
        }
        QFile f(carpeta + QLatin1Char('/') + QLatin1String(archivo));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        QTextStream out(&f);
        out << "CODIGO,DESCRIPCION,PRECIO\r\n";
        for (long i = 1; i <= filas; ++i) {
            if (i % 2 == 0)
                out << letra << i << ",Articulo " << letra << i << ",12.5\r\n";
            else
                out << nuevo << i << ",Nuevo " << nuevo << i << ",7.25\r\n";
        }
    }
    c.close();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() >= 4 && a.at(1) == QLatin1String("make"))
        return crear(a.at(2), a.at(3).toLong(), a.size() >= 5 ? a.at(4).toInt() : 3);
    if (a.size() >= 3 && a.at(1) == QLatin1String("ours"))
        return nuestra(a.at(2), a.contains(QLatin1String("--sentencias")));
    if (a.size() >= 3 && a.at(1) == QLatin1String("compuestos"))
        return nuestra(a.at(2), a.contains(QLatin1String("--sentencias")), true);
    if (a.size() >= 3 && a.at(1) == QLatin1String("sentencias"))
        return sentencias(a.at(2), a.contains(QLatin1String("--detalle")));
    if (a.size() >= 3 && a.at(1) == QLatin1String("base"))
        return baseline(a.at(2), a.contains(QLatin1String("--sentencias")));
    if (a.size() >= 3 && a.at(1) == QLatin1String("anular"))
        return anular(a.at(2), a.contains(QLatin1String("--sentencias")));
    if (a.size() >= 3 && a.at(1) == QLatin1String("anularbase"))
        return anularBase(a.at(2));
    if (a.size() >= 3 && a.at(1) == QLatin1String("anularprimera"))
        return medirAnulacion(a.at(2), true);
    if (a.size() >= 4 && a.at(1) == QLatin1String("completar-make"))
        return crearCompletar(a.at(2), a.at(3).toLong());
    if (a.size() >= 3 && a.at(1) == QLatin1String("completar"))
        return completar(a.at(2), a.contains(QLatin1String("--sentencias")));
    if (a.size() >= 3 && a.at(1) == QLatin1String("completarbase"))
        return completarBase(a.at(2), a.contains(QLatin1String("--sentencias")));
    if (a.size() >= 4 && a.at(1) == QLatin1String("reconstruir"))
        return reconstruir(a.at(2), a.at(3).toLong());
    if (a.size() >= 4 && a.at(1) == QLatin1String("caminos"))
        return crearCaminos(a.at(2), a.at(3).toLong());
    if (a.size() >= 2 && a.at(1) == QLatin1String("caminos-nombres")) {
        for (const Camino& c : kCaminos)
            std::printf("%s\n", c.lista);
        return 0;
    }
    if (a.size() >= 4 && a.at(1) == QLatin1String("camino"))
        return correrCamino(a.at(2), a.at(3), a.contains(QLatin1String("--sentencias")));
    if (a.size() >= 4 && a.at(1) == QLatin1String("lista"))
        return correrLista(a.at(2), a.at(3), a.contains(QLatin1String("--sentencias")));
    if (a.size() >= 4 && a.at(1) == QLatin1String("juntas"))
        return crearJuntas(a.at(2), a.at(3).toLong());
    if (a.size() >= 3 && a.at(1) == QLatin1String("estado")) {
        ado::Connection c;
        if (!c.open(cadena(a.at(2))))
            return 1;
        for (const QString& linea : estadoEntero(c))
            std::printf("%s\n", qPrintable(linea));
        return 0;
    }
    if (a.size() >= 3 && a.at(1) == QLatin1String("recuento")) {
        ado::Connection c;
        if (!c.open(cadena(a.at(2))))
            return 1;
        std::printf("%s\n", qPrintable(recuento(c)));
        return 0;
    }
    std::fprintf(stderr, "uso: bench_run make <carpeta> <filas> [<listas de venta>] | ours <carpeta> "
                         "[--sentencias] | compuestos <carpeta> | sentencias <carpeta> [--detalle] | "
                         "base <carpeta> [--sentencias] | anular <carpeta> | anularbase <carpeta> | "
                         "anularprimera <base.db> | completar-make <carpeta> <articulos> | completar "
                         "<carpeta> | completarbase <carpeta> | "
                         "reconstruir <carpeta> <articulos> | caminos <carpeta> <filas> | "
                         "camino <carpeta> <lista> | juntas <carpeta> <filas> | "
                         "recuento <base.db> | estado <base.db>\n");
    return 2;
}

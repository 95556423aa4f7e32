// The code lookup's search as the user types, on a family database of 100,000 articles: our
// search (catalogue statement, bound escaped pattern, the SQL Server dialect translated, the
// program's collation and LIKE) beside the same SELECT prepared and stepped with the sqlite3
// library alone on a copy of the same rows and index (its own LIKE, no collation), and the
// ratio ours / baseline.
//   bench_busqueda <folder> [rows]

#include "controls/BusquedaCodigo.h"
#include "platform/ado/Connection.h"
#include "platform/schema/FamilySchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

using namespace corvina;

namespace {

// Takes the vector by value, so sorting leaves the caller's order alone. It needs at least one
// element. With the 15 rounds used below it returns v[7], the eighth smallest; an even count would
// give the upper of the two middle values.
double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

// Returns 2 when the folder is missing from the command line and 1 when the database, its rows or
// a baseline statement fails.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: bench_busqueda <carpeta> [filas]\n");
        return 2;
    }
    const QString carpeta = QString::fromLocal8Bit(argv[1]);
    // Text that is not a number gives 0 here. The recursive SELECT below yields its first row
    // before testing the bound, so 0 still inserts one article.
    const long filas = argc > 2 ? std::atol(argv[2]) : 100000;
    QDir().mkpath(carpeta);
    const QString base = carpeta + QStringLiteral("/busqueda.db");
    // The file of an earlier run goes first, so that its articles do not add to the count asked
    // for.
    QFile::remove(base);
    QString error;
    if (!createFamilyDatabase(base, false, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString cadena = QStringLiteral("Provider=SQLite;Data Source=") + base;
    {
        // The block ends this connection's life before the search and the baseline open the same
        // file.
        ado::Connection c;
        if (!c.open(cadena))
            return 1;
        // Descriptions from a few words, so that short texts match many rows and long ones few.
        c.executeNative(
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, SUSPENDIDO) WITH RECURSIVE "
                           "n(i) AS (SELECT 1 "
                           "UNION ALL SELECT i + 1 FROM n WHERE i < %1) SELECT printf('%25d', i), "
                           "(CASE i % 7 WHEN 0 THEN 'Tornillo ' WHEN 1 THEN 'Arandela ' WHEN 2 THEN 'Tuerca "
                           "' WHEN 3 THEN "
                           "'Bulon ' WHEN 4 THEN 'Clavo ' WHEN 5 THEN 'Perno ' ELSE 'Taco ' END) || (i % 97) "
                           "|| 'mm ' || "
                           "(CASE i % 3 WHEN 0 THEN 'acero' WHEN 1 THEN 'bronce' ELSE 'zincado' END) || ' ' "
                           "|| i, 0 FROM n")
                .arg(filas));
        // The baseline's copy: the same rows and index, without the program's collation.
        c.executeNative(
            QStringLiteral("CREATE TABLE simple AS SELECT IDARTICULO, DESCRIPCION, SUSPENDIDO FROM "
                           "V_MA_ARTICULOS"));
        // The index holds all three columns the baseline reads, already in DESCRIPCION order, so
        // SQLite can answer from the index without a sort and stop at the hundredth match.
        c.executeNative(
            QStringLiteral("CREATE INDEX ix_simple ON simple (DESCRIPCION, IDARTICULO, SUSPENDIDO)"));
        if (!c.errors().empty()) {
            std::fprintf(stderr, "%s\n", qPrintable(c.errors().descriptions()));
            return 1;
        }
    }

    // Each text but the last matches descriptions built above. "zzz" is in none of them, so the
    // limit of 100 cannot end the baseline's scan early.
    const QStringList textos{QStringLiteral("t"),          QStringLiteral("to"),
                             QStringLiteral("tor"),        QStringLiteral("torn"),
                             QStringLiteral("tornillo 8"), QStringLiteral("tornillo 8mm acero 99"),
                             QStringLiteral("zzz")};
    // An odd number, so the median is one measured round.
    const int vueltas = 15;

    BusquedaCodigo busqueda;
    busqueda.gConnString = cadena;
    QString tabla = QStringLiteral("V_MA_ARTICULOS");
    // Called before the timed loop, so its cost is in no figure.
    busqueda.BusquedaDisponible(tabla);

    sqlite3* db = nullptr;
    sqlite3_open_v2(base.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);

    std::printf("%-24s %10s %10s %8s %6s\n", "texto", "Corvina ms", "base ms", "veces", "filas");
    // The highest of our medians over the texts, not the slowest single round.
    double peor = 0;
    for (const QString& texto : textos) {
        std::vector<double> nuestros, base_;
        std::size_t hallados = 0;
        for (int v = 0; v < vueltas; ++v) {
            QElapsedTimer t;
            t.start();
            busqueda.Buscar = texto;
            busqueda.Busqueda();
            nuestros.push_back(t.nsecsElapsed() / 1e6);
            // Read after the time is taken. The value of the last round is the one printed.
            hallados = busqueda.filas().size();

            // Built between the two timings, so it counts in neither. Spaces become wildcards:
            // "tornillo 8mm acero 99" gives "%tornillo%8mm%acero%99%", which matches "Tornillo
            // 18mm acero 9912", the description of article 9912. The texts hold no % or _, so
            // nothing needs escaping.
            const QByteArray patron =
                (QLatin1Char('%') + QString(texto).replace(QLatin1Char(' '), QLatin1Char('%')) +
                 QLatin1Char('%'))
                    .toUtf8();
            t.restart();
            sqlite3_stmt* st = nullptr;
            // Preparing, binding, stepping and finalizing all fall inside the baseline's time, in
            // every round.
            sqlite3_prepare_v2(db,
                               "select DESCRIPCION, IDARTICULO from simple where (DESCRIPCION like ?1 or "
                               "IDARTICULO like ?1) and SUSPENDIDO = 0 order by DESCRIPCION limit 100",
                               -1, &st, nullptr);
            if (!st) {
                std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
                return 1;
            }
            // One bind serves both uses of ?1. SQLITE_TRANSIENT makes SQLite take its own copy of
            // the pattern.
            sqlite3_bind_text(st, 1, patron.constData(), -1, SQLITE_TRANSIENT);
            // The rows are stepped through but their columns are not read, so the baseline leaves
            // out the cost of copying texts out.
            while (sqlite3_step(st) == SQLITE_ROW) {
            }
            sqlite3_finalize(st);
            base_.push_back(t.nsecsElapsed() / 1e6);
        }
        // The ratio n / b is above 1 when our search is the slower one.
        const double n = mediana(nuestros), b = mediana(base_);
        peor = std::max(peor, n);
        std::printf("%-24s %10.2f %10.2f %8.2f %6zu\n",
                    qPrintable(QLatin1Char('"') + texto + QLatin1Char('"')), n, b, n / b, hallados);
    }
    std::printf("peor mediana de Corvina: %.2f ms sobre %ld filas\n", peor, filas);
    sqlite3_close(db);
    return 0;
}

// Reads a whole source table through the source database (reader, load into SQLite, and a
// SELECT * over it) and prints the rows, the seconds and the peak memory, for scripts/bench.sh.
#include "platform/sources/SourceDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "uso: bench_readers ARCHIVO TABLA\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    corvina::sources::SourceDatabase db;
    if (!db.openFile(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError()));
        return 1;
    }
    long rows = 0;
    long cells = 0;
    const bool ok = db.forEachRow(QStringLiteral("SELECT * FROM [%1]").arg(QString::fromLocal8Bit(argv[2])),
                                  nullptr, [&](const std::vector<QVariant>& row) {
                                      ++rows;
                                      for (const QVariant& v : row)
                                          cells += v.isNull() ? 0 : 1;
                                      return true;
                                  });
    if (!ok) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError()));
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rows=%ld cells=%ld seconds=%.3f peak_mb=%.1f\n", rows, cells, timer.nsecsElapsed() / 1e9,
                usage.ru_maxrss / 1024.0);
    return 0;
}

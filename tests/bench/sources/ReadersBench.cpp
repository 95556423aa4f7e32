// Reads a whole source table through the source database (reader, load into SQLite, and a
// SELECT * over it), or with --solo-lector through the reader alone, and prints the rows, the
// seconds (elapsed and of the processor) and the peak memory, for scripts/bench.sh. A source
// refused prints the same figures, its own peak and that of any child it started, and the
// message, and ends with 1.
#include "platform/sources/DelimitedTextReader.h"
#include "platform/sources/SourceDatabase.h"
#include "platform/sources/XlsxReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

double cpuSeconds(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int refused(const QElapsedTimer& timer, const QString& error)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf("rows=0 seconds=%.3f cpu=%.3f peak_mb=%.1f peak_child_mb=%.1f error=%s\n",
                timer.nsecsElapsed() / 1e9, cpuSeconds(usage), usage.ru_maxrss / 1024.0,
                children.ru_maxrss / 1024.0, qPrintable(error));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "uso: bench_readers ARCHIVO TABLA\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QElapsedTimer timer;
    if (argc > 3 && QByteArray(argv[3]) == "--solo-lector") {
        // The reader alone (no database): rows handed over and dropped.
        timer.start();
        std::unique_ptr<corvina::sources::SheetSource> reader;
        QString error;
        if (path.endsWith(QLatin1String(".xlsx"))) {
            auto x = std::make_unique<corvina::sources::XlsxReader>(path);
            if (!x->open(&error))
                return 1;
            reader = std::move(x);
        } else {
            auto t = std::make_unique<corvina::sources::DelimitedTextReader>(path);
            if (!t->open(&error))
                return 1;
            reader = std::move(t);
        }
        long rows = 0;
        reader->readSheet(
            0, [&](int, const std::vector<QVariant>&) { return ++rows > 0; }, &error);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("rows=%ld seconds=%.3f peak_mb=%.1f\n", rows - 1, timer.nsecsElapsed() / 1e9,
                    usage.ru_maxrss / 1024.0);
        return 0;
    }
    timer.start();
    corvina::sources::SourceDatabase db;
    if (!db.openFile(path))
        return refused(timer, db.lastError());
    long rows = 0;
    long cells = 0;
    const bool ok = db.forEachRow(QStringLiteral("SELECT * FROM [%1]").arg(QString::fromLocal8Bit(argv[2])),
                                  nullptr, [&](const std::vector<QVariant>& row) {
                                      ++rows;
                                      for (const QVariant& v : row)
                                          cells += v.isNull() ? 0 : 1;
                                      return true;
                                  });
    if (!ok)
        return refused(timer, db.lastError());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rows=%ld cells=%ld seconds=%.3f cpu=%.3f peak_mb=%.1f\n", rows, cells,
                timer.nsecsElapsed() / 1e9, cpuSeconds(usage), usage.ru_maxrss / 1024.0);
    return 0;
}

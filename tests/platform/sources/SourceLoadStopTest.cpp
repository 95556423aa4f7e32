// A source's load heard through its progress, and stopped by it: a false stops the reading at that
// call, whatever reads (the rows of a text file, of a dBase table or of an .xls workbook's answer,
// the parts of an .xlsx, the wait for the .xls reader process or for mdb-export, a statement that
// sorts). Nothing more is read after it, the load is given up with the stop named (never kept with
// part of its rows), and the next load reads the whole table.

#include "platform/sources/SourceFixtures.h"

#include "platform/sources/SourceDatabase.h"
#include "support/XlsReaderStandIn.h"
#include "support/XlsWorkbook.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

using namespace corvina::sources;
using namespace corvina::sources::test;

namespace {

constexpr int kFilas = 10000;

// What the progress heard: its calls, and those after it said stop.
struct Escucha {
    // Whether to stop at this call.
    std::function<bool(std::int64_t hechos, std::int64_t total)> detener;
    int llamadas = 0;
    int trasDetener = 0;
    bool detenido = false;

    ProgressSink sink()
    {
        return [this](std::int64_t hechos, std::int64_t total) {
            ++llamadas;
            if (detenido) {
                ++trasDetener;
                return false;
            }
            detenido = detener(hechos, total);
            return !detenido;
        };
    }
};

void escribir(const QString& ruta, const QByteArray& bytes)
{
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray csv()
{
    QByteArray b = "CODIGO;DESCRIPCION;PRECIO\r\n";
    for (int i = 1; i <= kFilas; ++i)
        b += "C-" + QByteArray::number(i) + ";Articulo " + QByteArray::number(i) + ";" +
             QByteArray::number(i) + "\r\n";
    return b;
}

// A dBase III table of one text field CODIGO.
QByteArray dbf()
{
    constexpr int kLargo = 10;
    QByteArray b(32, '\0');
    b[0] = 0x03;
    qToLittleEndian<quint32>(kFilas, b.data() + 4);
    qToLittleEndian<quint16>(32 + 32 + 1, b.data() + 8);
    qToLittleEndian<quint16>(1 + kLargo, b.data() + 10);
    QByteArray campo(32, '\0');
    campo.replace(0, 6, "CODIGO");
    campo[11] = 'C';
    campo[16] = char(kLargo);
    b += campo + '\x0d';
    for (int i = 1; i <= kFilas; ++i)
        b += ' ' + ("C-" + QByteArray::number(i)).leftJustified(kLargo, ' ');
    return b + '\x1a';
}

class SourceLoadStop : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The source opened and its statement run, stopped as `escucha` says (a text or dBase file is
    // loaded as it is opened, a workbook's sheet when a statement names it), then run again heard
    // to its end: how many rows it gave.
    long detenerYLeerDeNuevo(const QString& archivo, const QString& sentencia, Escucha& escucha,
                             const QString& detenida)
    {
        SourceDatabase db;
        db.setProgress(escucha.sink());
        SourceResult r;
        EXPECT_FALSE(db.openFile(archivo) && db.query(sentencia, &r));
        EXPECT_TRUE(escucha.detenido);
        EXPECT_EQ(escucha.trasDetener, 0) << "it read on after the stop";
        EXPECT_TRUE(r.rows.empty());
        EXPECT_TRUE(db.lastError().contains(detenida)) << db.lastError().toStdString();
        escucha.detener = [](std::int64_t, std::int64_t) { return false; };
        escucha.detenido = false;
        if ((!db.isOpen() && !db.openFile(archivo)) || !db.query(sentencia, &r)) {
            ADD_FAILURE() << db.lastError().toStdString();
            return -1;
        }
        return static_cast<long>(r.rows.size());
    }

    QTemporaryDir dir;
};

TEST_F(SourceLoadStop, TheRowsOfATextFileOrADBaseTableStopAtTheCallThatSaysSo)
{
    const QString texto = dir.filePath(QStringLiteral("lista.csv"));
    escribir(texto, csv());
    const QString dbase = dir.filePath(QStringLiteral("lista.dbf"));
    escribir(dbase, dbf());
    const QString detenida = QStringLiteral("Se dejo de leer la tabla");
    for (const auto& [archivo, sentencia] : {std::pair{texto, QStringLiteral("SELECT * FROM [lista.csv]")},
                                             std::pair{dbase, QStringLiteral("SELECT * FROM lista")}}) {
        SCOPED_TRACE(sentencia.toStdString());
        // At the second call.
        std::vector<std::pair<std::int64_t, std::int64_t>> oido;
        Escucha escucha;
        escucha.detener = [&oido](std::int64_t hechos, std::int64_t total) {
            oido.emplace_back(hechos, total);
            return oido.size() == 2;
        };
        EXPECT_EQ(detenerYLeerDeNuevo(archivo, sentencia, escucha, detenida), kFilas);
        ASSERT_EQ(oido.size(), 2u);
        // Every 4096 rows.
        EXPECT_EQ(oido[1].first - oido[0].first, 4096);
        // A dBase table says its rows; a text file does not know them before it ends.
        EXPECT_EQ(oido[0].second, archivo == dbase ? kFilas : 0);
    }
}

TEST_F(SourceLoadStop, AStatementThatSortsStopsBeforeItsFirstRow)
{
    const QString texto = dir.filePath(QStringLiteral("lista.csv"));
    escribir(texto, csv());
    // The load goes through; the sort is heard with nothing to count, and stopped there.
    Escucha escucha;
    escucha.detener = [](std::int64_t hechos, std::int64_t total) { return hechos == 0 && total == 0; };
    EXPECT_EQ(
        detenerYLeerDeNuevo(texto,
                            QStringLiteral("SELECT DESCRIPCION FROM [lista.csv] ORDER BY DESCRIPCION DESC, "
                                           "PRECIO"),
                            escucha, QStringLiteral("Se dejo de leer el origen")),
        kFilas);
}

TEST_F(SourceLoadStop, AWorkbooksPartsAndTheAnswerOfTheXlsReaderStopAtTheCallThatSaysSo)
{
    Escucha xlsx;
    xlsx.detener = [](std::int64_t, std::int64_t) { return true; };
    EXPECT_GT(detenerYLeerDeNuevo(fixture(QStringLiteral("lista.xlsx")),
                                  QStringLiteral("SELECT * FROM [Hoja1$]"), xlsx,
                                  QStringLiteral("Se dejo de leer la tabla Hoja1$")),
              0);

    // The answer's rows, once the reader process has read the workbook.
    namespace xls = corvina::test::xls;
    const QString libro = dir.filePath(QStringLiteral("lista.xls"));
    escribir(libro, xls::workbookFile({xls::priceList(QStringLiteral("Hoja1"), kFilas)}));
    Escucha filas;
    filas.detener = [](std::int64_t hechos, std::int64_t) { return hechos > 0; };
    EXPECT_EQ(detenerYLeerDeNuevo(libro, QStringLiteral("SELECT * FROM [Hoja1$]"), filas,
                                  QStringLiteral("Se dejo de leer la tabla Hoja1$")),
              kFilas);
}

// The wait for a program that reads for the source lets the caller in, and its stop ends the
// program there; the next load runs it again.
TEST_F(SourceLoadStop, TheWaitForTheXlsReaderOrMdbExportStopsAndTheNextLoadRunsItAgain)
{
    namespace xls = corvina::test::xls;
    const QString libro = dir.filePath(QStringLiteral("lento.xls"));
    escribir(libro, xls::workbookFile({xls::priceList(QStringLiteral("Hoja1"), 3)}));
    {
        // A reader that takes its time before it reads.
        const corvina::test::XlsReaderStandIn lector("sleep 2\n" + corvina::test::XlsReaderStandIn::real());
        Escucha escucha;
        // Stopped once the reader has started (and noted its reading): on a busy machine a stop
        // asked at once can end the process before its first line runs.
        escucha.detener = [&lector](std::int64_t hechos, std::int64_t total) {
            return hechos == 0 && total == 0 && lector.readings() >= 1;
        };
        EXPECT_EQ(detenerYLeerDeNuevo(libro, QStringLiteral("SELECT * FROM [Hoja1$]"), escucha,
                                      QStringLiteral("Se dejo de leer la tabla Hoja1$")),
                  3);
        EXPECT_EQ(lector.readings(), 2);
    }

    // mdbtools cannot write a database: a stand-in mdb-export that takes its time.
    const QString herramientas = dir.filePath(QStringLiteral("mdbtools"));
    ASSERT_TRUE(QDir().mkpath(herramientas));
    const auto programa = [&](const QString& nombre, const QByteArray& cuerpo) {
        escribir(herramientas + u'/' + nombre, "#!/bin/sh\n" + cuerpo);
        QFile::setPermissions(herramientas + u'/' + nombre,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    programa(QStringLiteral("mdb-tables"), "printf 'Precios\\n'\n");
    programa(QStringLiteral("mdb-export"), "sleep 2\nprintf 'CODIGO,PRECIO\\n\"A1\",10\\n\"A2\",20\\n'\n");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", herramientas.toLocal8Bit() + ':' + path);
    const QString base = dir.filePath(QStringLiteral("lista.mdb"));
    escribir(base, "Standard Jet DB");
    Escucha escucha;
    escucha.detener = [](std::int64_t hechos, std::int64_t total) { return hechos == 0 && total == 0; };
    EXPECT_EQ(detenerYLeerDeNuevo(base, QStringLiteral("SELECT * FROM Precios"), escucha,
                                  QStringLiteral("Se dejo de leer la tabla Precios")),
              2);
    qputenv("PATH", path);
}

} // namespace

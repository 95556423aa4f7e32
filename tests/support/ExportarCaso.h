#pragma once
// A test's case written out so that another build of the program can run the very same one
// (scripts/compare-builds.sh). Nothing is written unless the test process's environment names the
// folder: CORVINA_EXPORTAR_CORRIDAS for list runs (sync/run/ExportarCorrida.h),
// CORVINA_EXPORTAR_SENTENCIAS for statements run over a source file (exportarSentencia below).
// Each case is a folder <suite>.<test>.<n> of its own (n: the test's n-th case of that kind).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>
#include <map>

namespace corvina::test {

// The current test's full name ("Suite/Instance.Test/Param"); empty outside a test.
inline QString nombrePruebaActual()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? QStringLiteral("%1.%2").arg(QString::fromUtf8(info->test_suite_name()),
                                              QString::fromUtf8(info->name()))
                : QString();
}

// The next case's folder name for the current test, counted by the folder it is written into.
inline QString nombreCasoExportado(const QString& destino)
{
    static const QRegularExpression otros(QStringLiteral("[^A-Za-z0-9_.-]"));
    QString nombre = nombrePruebaActual();
    nombre.replace(otros, QStringLiteral("_"));
    if (nombre.isEmpty())
        nombre = QStringLiteral("sin-prueba");
    static std::map<QString, int> casos;
    return nombre + QStringLiteral(".%1").arg(++casos[destino + u'/' + nombre]);
}

inline void escribirTextoExportado(const QString& ruta, const QString& texto, bool agregar = false)
{
    QFile f(ruta);
    if (!f.open(agregar ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "no se pudo escribir " << ruta.toStdString();
        return;
    }
    f.write((texto + u'\n').toUtf8());
}

// A new case folder under `destino`, with its archivos/ folder and prueba.txt; empty on failure.
inline QString crearCasoExportado(const QString& destino)
{
    QDir caso(QDir(destino).filePath(nombreCasoExportado(destino)));
    caso.removeRecursively();
    if (!caso.mkpath(QStringLiteral("archivos"))) {
        ADD_FAILURE() << "no se pudo crear " << caso.path().toStdString();
        return QString();
    }
    escribirTextoExportado(caso.filePath(QStringLiteral("prueba.txt")), nombrePruebaActual());
    return caso.path();
}

// Copies the files (not the folders) of `origen` into `destino`.
inline void copiarArchivosExportados(const QString& origen, const QString& destino)
{
    for (const QFileInfo& f : QDir(origen).entryInfoList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(QFile::copy(f.absoluteFilePath(), QDir(destino).filePath(f.fileName())))
            << f.absoluteFilePath().toStdString();
}

// With CORVINA_EXPORTAR_SENTENCIAS set: the statement `sentencia` run over the source file at
// `archivo`, as a folder holding its folder's files (archivos/, schema.ini and all), archivo.txt
// (the file's name) and sentencia.txt.
inline void exportarSentencia(const QString& archivo, const QString& sentencia)
{
    const QString destino = qEnvironmentVariable("CORVINA_EXPORTAR_SENTENCIAS");
    if (destino.isEmpty())
        return;
    const QString caso = crearCasoExportado(destino);
    if (caso.isEmpty())
        return;
    const QFileInfo info(archivo);
    copiarArchivosExportados(info.absolutePath(), QDir(caso).filePath(QStringLiteral("archivos")));
    escribirTextoExportado(QDir(caso).filePath(QStringLiteral("archivo.txt")), info.fileName());
    escribirTextoExportado(QDir(caso).filePath(QStringLiteral("sentencia.txt")), sentencia);
}

} // namespace corvina::test

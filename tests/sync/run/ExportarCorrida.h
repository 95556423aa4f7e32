#pragma once
// A test's list run written out as the unattended program runs it, so that another build of the
// program can run the very same case (scripts/compare-builds.sh): with CORVINA_EXPORTAR_CORRIDAS
// naming a folder, each run of one list that correrListas starts writes, before it runs, a folder
// <suite>.<test>.<n> (n: the test's n-th run) holding
//   base.db      the test's family database as it stands, its lists reading the copied files, with
//                the user SUPERVISOR the unattended program signs in as;
//   archivos/    the files of the list's source folder;
//   lista.txt    the list's name;   prueba.txt  the test's full name.
// A run the unattended program cannot repeat (several lists at once, options or limits the test
// sets in the process, questions to the operator) is named in the folder's no-exportadas.txt
// instead.

#include "data/DB_Dll.h"
#include "platform/ado/Connection.h"
#include "support/ExportarCaso.h"

namespace corvina::test {

inline QString carpetaExportacionCorridas()
{
    return qEnvironmentVariable("CORVINA_EXPORTAR_CORRIDAS");
}

// Names a run that is not written out, and why.
inline void noExportarCorrida(const QString& motivo)
{
    const QString destino = carpetaExportacionCorridas();
    if (destino.isEmpty())
        return;
    QDir().mkpath(destino);
    escribirTextoExportado(QDir(destino).filePath(QStringLiteral("no-exportadas.txt")),
                           nombreCasoExportado(destino) + u'\t' + motivo, true);
}

// The folder a list's source files are in: its table's (a file or a folder), else its connection's
// data source's.
inline QString carpetaOrigenLista(const QString& tabla, const QString& conexion)
{
    static const QRegularExpression origen(QStringLiteral("Data Source=\"?([^\";]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const QString& ruta : {tabla.trimmed(), origen.match(conexion).captured(1).trimmed()}) {
        const QFileInfo info(ruta);
        if (info.isAbsolute() && info.exists())
            return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    }
    return QString();
}

// Writes the run of list `lista` that is about to start (see the top of this file).
inline void exportarCorrida(const QString& lista)
{
    const QString destino = carpetaExportacionCorridas();
    if (destino.isEmpty())
        return;
    DB_Dll& db = gDB();
    if (db.gProveedor.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0) {
        noExportarCorrida(QStringLiteral("la base no es un archivo SQLite"));
        return;
    }
    const QString carpeta = crearCasoExportado(destino);
    if (carpeta.isEmpty())
        return;
    const QDir caso(carpeta);
    const QString base = caso.filePath(QStringLiteral("base.db"));
    const ado::BatchResult copia = db.gCnn.executeNative(QStringLiteral("VACUUM INTO ?"), {ado::Value(base)});
    ASSERT_EQ(copia.failedStatements, 0) << db.gCnn.errors().descriptions().toStdString();

    ado::Connection c;
    ASSERT_TRUE(c.open(QStringLiteral("Provider=SQLite;Data Source=") + base))
        << c.errors().descriptions().toStdString();
    const ado::BatchResult fila =
        c.executeBatch(QStringLiteral("SELECT odbc, Tabla FROM V_TA_TREVALO WHERE Proveedor = ?"), {lista});
    ASSERT_EQ(fila.failedStatements, 0) << c.errors().descriptions().toStdString();
    if (fila.rows && !fila.rows->rows.empty()) {
        const auto& valores = fila.rows->rows.front();
        const QString origen = carpetaOrigenLista(valores.at(1).toString(), valores.at(0).toString());
        if (!origen.isEmpty()) {
            const QString archivos = caso.filePath(QStringLiteral("archivos"));
            copiarArchivosExportados(origen, archivos);
            // Every list of the database reads the copies.
            const ado::BatchResult rutas = c.executeBatch(
                QStringLiteral("UPDATE V_TA_TREVALO SET odbc = REPLACE(odbc, ?, ?), "
                               "Tabla = REPLACE(Tabla, ?, ?), PreProceso = REPLACE(PreProceso, ?, ?)"),
                {origen, archivos, origen, archivos, origen, archivos});
            EXPECT_EQ(rutas.failedStatements, 0) << c.errors().descriptions().toStdString();
        }
    }
    const ado::BatchResult usuario = c.executeBatch(QStringLiteral(
        "INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Password, Administrador, UNegocio, verproforma, "
        "CLASEPUSA, GRUPO) SELECT 'SUPERVISOR', 'KORA', '!', 1, '   1', 0, '1', 'ADMINISTRADORES' "
        "WHERE NOT EXISTS (SELECT 1 FROM TA_USUARIOS WHERE NOMBRE = 'SUPERVISOR' AND SISTEMA = 'KORA')"));
    EXPECT_EQ(usuario.failedStatements, 0) << c.errors().descriptions().toStdString();
    c.close();
    escribirTextoExportado(caso.filePath(QStringLiteral("lista.txt")), lista);
}

} // namespace corvina::test

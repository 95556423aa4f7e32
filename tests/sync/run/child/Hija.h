#pragma once
// What the run tests' children share: a line of output, the pause a test lets go, and the
// program's connection on the test's database file.

#include "data/DB_Dll.h"
#include "platform/system/Dialogs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cstdio>

namespace corvina::test {

inline void linea(const QString& texto)
{
    std::fprintf(stdout, "%s\n", texto.toUtf8().constData());
    std::fflush(stdout);
}

// Writes the file `listo` and waits until the file `sigue` exists (at most ten minutes: a test
// that never lets the child go does not leave it behind for ever).
inline void esperarQueSiga(const QString& listo, const QString& sigue)
{
    QFile hecho(listo);
    hecho.open(QIODevice::WriteOnly);
    hecho.close();
    QElapsedTimer espera;
    espera.start();
    while (!QFile::exists(sigue) && espera.elapsed() < 600000)
        QThread::msleep(10);
}

// The program's connection (gDB) on the database file, every message of the program written as a
// line "mensaje: ..." and answered as an unattended run answers it. False when it did not open.
inline bool abrirBaseDeLaPrueba(const QString& ruta)
{
    setDialogs(makeUnattendedDialogs([](const QString& l) { linea(QStringLiteral("mensaje: ") + l); }));
    DB_Dll& db = gDB();
    db.gProveedor = QStringLiteral("SQLite");
    db.gDBName = ruta;
    db.OpenServerADODB(false, 3, QString(), false, true);
    return db.gOpenFlag;
}

} // namespace corvina::test

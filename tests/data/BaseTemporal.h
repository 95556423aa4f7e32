#pragma once
// A small SQLite file with tables of the test's own, and an instance opened on it.

#include "data/DB_Dll.h"
#include "data/Impresion.h"

#include "platform/ado/Connection.h"
#include "platform/system/ProcessControl.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvina::test {

class BaseTemporal {
public:
    // Runs `script` (SQLite text) on a fresh file.
    explicit BaseTemporal(const QString& script = QString())
    {
        m_ruta = m_dir.filePath(QStringLiteral("datos.db"));
        ado::Connection c;
        EXPECT_TRUE(c.open(cadena())) << c.errors().descriptions().toStdString();
        if (!script.isEmpty())
            c.executeNative(script);
        EXPECT_TRUE(c.errors().empty()) << c.errors().descriptions().toStdString();
    }
    QString ruta() const { return m_ruta; }
    QString carpeta() const { return m_dir.path(); }
    QString cadena() const { return QStringLiteral("Provider=SQLite;Data Source=") + m_ruta; }

    // Opens `db` on the file as the program does for the family's SQLite database; the
    // instance is left as for a user who is not an administrator.
    void abrir(DB_Dll& db) const
    {
        db.gCnn.close();
        db.gCnn.errors().clear();
        db.SinMensajes = false;
        db.gServidor.clear();
        db.gProveedor = QStringLiteral("SQLite");
        db.gDBName = m_ruta;
        db.gConnString.clear();
        db.OpenServerADODB(false, 3, QString(), false, true);
        EXPECT_TRUE(db.gOpenFlag);
        db.gEsAdmin = false;
    }

    // Runs SQLite text directly on the file (setting up or checking rows).
    long contar(const QString& tabla, const QString& donde = QString()) const
    {
        ado::Connection c;
        c.open(cadena());
        const ado::BatchResult r =
            c.executeNative(QStringLiteral("SELECT COUNT(*) FROM ") + tabla +
                            (donde.isEmpty() ? QString() : QStringLiteral(" WHERE ") + donde));
        if (!r.rows || r.rows->rows.empty())
            return -1;
        return static_cast<long>(r.rows->rows.front().front().toInt64());
    }
    void ejecutar(const QString& sqlite) const
    {
        ado::Connection c;
        c.open(cadena());
        c.executeNative(sqlite);
        EXPECT_TRUE(c.errors().empty()) << c.errors().descriptions().toStdString();
    }

private:
    QTemporaryDir m_dir;
    QString m_ruta;
};

// Program end raises TerminateRequested while a test runs.
class TerminarLanza {
public:
    TerminarLanza()
    {
        ProcessControl::setTerminateHandler([](int code) { throw TerminateRequested(code); });
    }
    ~TerminarLanza() { ProcessControl::setTerminateHandler(nullptr); }
};

} // namespace corvina::test

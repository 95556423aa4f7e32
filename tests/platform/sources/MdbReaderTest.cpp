/*
 * Tests reading an Access database through the mdbtools programs, replaced here by shell scripts.
 * SetUp writes the scripts to a temporary folder and puts that folder first in PATH, so
 * SourceDatabase finds them by name; TearDown puts the old PATH back.
 */
#include "platform/sources/SourceFixtures.h"

#include "platform/sources/SourceDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvina::sources;
using namespace corvina::sources::test;

namespace {

// mdbtools cannot write a database, so no .mdb can be made here: stand-in mdb-tables and
// mdb-export programs print what mdbtools prints for a small database, and the reader is run
// through them as it runs through the real ones.
class AccessSource : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        write("mdb-tables", "printf 'MSysObjects\\nPrecios\\nRubros de venta\\n'\n");
        // The script takes its eighth argument as the table name and fails for any table but
        // Precios, which is what makes the query on "Rubros de venta" fail below.
        write("mdb-export",
              "if [ \"$8\" != 'Precios' ]; then exit 1; fi\n"
              "printf 'CODIGO,DESC,PRECIO,ALTA\\n\"007\",\"Tornillo, grande\",10.5,\"2024-03-15 00:00:00\"\\n"
              "\"A2\",\"Tuerca\",,\\n\"A3\",\"Arandela \"\"fina\"\"\",0,\\n'\n");
        m_path = qgetenv("PATH");
        qputenv("PATH", m_dir.path().toLocal8Bit() + ':' + m_path);
        // The file holds only this header text; tables and rows come from the scripts.
        QFile base(m_dir.filePath("lista.mdb"));
        ASSERT_TRUE(base.open(QIODevice::WriteOnly));
        base.write("Standard Jet DB");
    }
    void TearDown() override { qputenv("PATH", m_path); }

    void write(const QString& name, const QByteArray& body)
    {
        QFile f(m_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir m_dir;
    QByteArray m_path;
};

TEST_F(AccessSource, UserTablesOnlyAndQuotedTextsStayTexts)
{
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(m_dir.filePath("lista.mdb"))) << db.lastError().toStdString();
    EXPECT_EQ(db.tables(), (QStringList{"Precios", "Rubros de venta"}));
    SourceResult r;
    ASSERT_TRUE(db.query("SELECT CODIGO, [DESC], PRECIO FROM Precios WHERE PRECIO >= 0", &r))
        << db.lastError().toStdString();
    // 007 keeps its zeros because the export quotes it. A2 has an empty price, which is Null and
    // so fails PRECIO >= 0, while the 0 of A3 passes.
    EXPECT_EQ(rowsOf(r), (QStringList{"007|Tornillo, grande|10.5", "A3|Arandela \"fina\"|0"}));
    EXPECT_FALSE(db.query("SELECT * FROM [Rubros de venta]", &r));
    EXPECT_TRUE(db.lastError().contains(QStringLiteral("Rubros de venta"))) << db.lastError().toStdString();
}

} // namespace

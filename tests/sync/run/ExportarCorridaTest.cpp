// A test's list run written out for another build (sync/run/ExportarCorrida.h): the case written
// holds all the run needs, so that run again from what was written alone, with the test's own files
// gone, it writes what the test's run wrote; a run the unattended program cannot repeat is named
// instead of written.

#include "sync/run/Sincronizacion.h"

#include "common/ConfiguracionFixture.h"
#include "support/RecordingDesktopOpener.h"
#include "sync/run/CorridaPrueba.h"

#include <QDir>
#include <QFile>

namespace corvina::test {
namespace {

class ExportarCorridaTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        ASSERT_TRUE(exportadas.isValid());
        qputenv("CORVINA_EXPORTAR_CORRIDAS", exportadas.path().toUtf8());
        base.exec(
            QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION) VALUES ('211001', 'Proveedor')"));
    }
    void TearDown() override
    {
        qunsetenv("CORVINA_EXPORTAR_CORRIDAS");
        BaseFamiliaTest::TearDown();
    }

    // The list `lista` over a ";" csv of the rows given in the test's folder, with its schema.ini.
    void registrar(const QString& lista, const QByteArray& filas)
    {
        QFile csv(carpeta.filePath(QStringLiteral("lista.csv")));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("CODIGO;DESCRIPCION;PRECIO\r\n" + filas);
        csv.close();
        QFile ini(carpeta.filePath(QStringLiteral("schema.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[lista.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\nDecimalSymbol=.\r\n");
        ini.close();
        base.exec(
            QStringLiteral(
                "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, Hoja, "
                "SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, CamposClave, "
                "PreProcesoGeneraArchivo) VALUES (%1, %2, %3, '211001', NULL, %4, 'Hoja1$', 0, 0, 1, 1, 0, "
                "'', "
                "0)")
                .arg(texto(lista),
                     texto(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Extended "
                                          "Properties=\"text;HDR=Yes;FMT=Delimited;CharacterSet=ANSI\"")
                               .arg(carpeta.path())),
                     texto(QStringLiteral(
                         "Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, "
                         "[PRECIO]*2 as ART_PRECIOPROV from [lista.csv]")),
                     texto(carpeta.filePath(QStringLiteral("lista.csv")))));
    }

    // What a run wrote on `db`: its articles, and its report's rejected rows.
    static QStringList escrito(TestDatabase& db, const sync::ResultadoSincronizacion& r)
    {
        QStringList lineas = db.lines(QStringLiteral(
            "SELECT DESCRIPCION, CODIGOARTPROVEEDOR, COSTO FROM V_MA_ARTICULOS ORDER BY DESCRIPCION"));
        if (r.listas.size() != 1u) {
            ADD_FAILURE() << "the run ran " << r.listas.size() << " lists";
            return lineas;
        }
        QFile reporte(r.listas.front().reporte);
        EXPECT_TRUE(reporte.open(QIODevice::ReadOnly));
        for (const QByteArray& l : reporte.readAll().split('\n'))
            if (l.contains("no numerico"))
                lineas << QString::fromLatin1(l.trimmed());
        return lineas;
    }

    RecordingDesktopOpener escritorio; // opens nothing
    QTemporaryDir carpeta;
    QTemporaryDir exportadas;
};

TEST_F(ExportarCorridaTest, TheCaseWrittenRunsAloneAsTheTestRanIt)
{
    registrar(QStringLiteral("Exportada"), "E1;Uno;1.234\r\nE2;Dos;consultar\r\nE3;Tres;2.500\r\n");
    const QStringList enLaPrueba =
        escrito(base, correrLista(QStringLiteral("Exportada"), carpeta.filePath(QStringLiteral("reportes"))));
    ASSERT_EQ(enLaPrueba.size(), 3) << enLaPrueba.join(u'\n').toStdString();
    EXPECT_TRUE(enLaPrueba.contains(QStringLiteral("Uno|E1|2.468"))) << enLaPrueba.join(u'\n').toStdString();

    const QDir caso(
        exportadas.filePath(QStringLiteral("ExportarCorridaTest.TheCaseWrittenRunsAloneAsTheTestRanIt.1")));
    QFile lista(caso.filePath(QStringLiteral("lista.txt")));
    ASSERT_TRUE(lista.open(QIODevice::ReadOnly));
    EXPECT_EQ(lista.readAll().trimmed(), "Exportada");
    // The test's files are gone: the case runs from its own copies (its schema.ini too, without
    // which "1.234" would be 1234).
    ASSERT_TRUE(carpeta.remove());
    TestDatabase copia;
    ASSERT_TRUE(QFile::remove(copia.path()));
    ASSERT_TRUE(QFile::copy(caso.filePath(QStringLiteral("base.db")), copia.path()));
    EXPECT_EQ(copia.count(QStringLiteral("TA_USUARIOS"), QStringLiteral("NOMBRE = 'SUPERVISOR'")), 1);
    qunsetenv("CORVINA_EXPORTAR_CORRIDAS");
    openAsProgram(gDB(), copia);
    QTemporaryDir reportes;
    EXPECT_EQ(escrito(copia, correrLista(QStringLiteral("Exportada"), reportes.path())), enLaPrueba);
}

TEST_F(ExportarCorridaTest, ARunTheProgramCannotRepeatIsNamedInsteadOfWritten)
{
    registrar(QStringLiteral("Exportada"), "E1;Uno;1.5\r\n");
    correrListas({QStringLiteral("Exportada"), QStringLiteral("Exportada")},
                 carpeta.filePath(QStringLiteral("reportes")));
    correrLista(QStringLiteral("Exportada"), carpeta.filePath(QStringLiteral("reportes")), true, {},
                [](sync::Sincronizacion&) {});
    QFile nombradas(exportadas.filePath(QStringLiteral("no-exportadas.txt")));
    ASSERT_TRUE(nombradas.open(QIODevice::ReadOnly));
    EXPECT_EQ(nombradas.readAll().count('\n'), 2);
    EXPECT_EQ(QDir(exportadas.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 0);
}

} // namespace
} // namespace corvina::test

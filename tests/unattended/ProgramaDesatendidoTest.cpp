/*
 * Starts the unattended program as a child process, passing it a connection string and a list
 * name, and judges it by its exit code, the rows it leaves in the database and its log. The
 * database and the home folder last for the whole test, so each run sees what the earlier ones
 * stored, such as the hash of the last file processed. The order of the runs is therefore part of
 * what is tested.
 */
#include "unattended/HashArchivo.h"
#include "unattended/SincronizacionDesatendida.h"

#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"
#include "support/TestDatabase.h"
#include "support/Waiting.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvina::test {
namespace {

// The unattended road as its own process: no display, input closed, the exit code and what it
// left in the database and the day's log.
class ProgramaDesatendidoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The path must be set before escribirOrigen opens it and before it is stored in the
        // list's row.
        origen = home.filePath(QStringLiteral("precios.csv"));
        escribirOrigen("codigo;precio\n1;10\n");
        base.exec(QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor, Tabla) VALUES ('Lista A', '%1')")
                      .arg(origen));
    }
    void escribirOrigen(const QByteArray& contenido)
    {
        QFile f(origen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenido);
    }
    // The list name travels as one argument without a shell, so its spaces arrive intact. Without
    // display variables a window has nowhere to open, and the null device gives end of file at
    // once to anything that reads input. A crash returns -1, to keep it apart from a normal exit
    // code.
    int correr(const QString& parametro)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVINA_HOME"), home.path());
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral(PROGRAMA_DESATENDIDO), {base.connectionString(), parametro});
        EXPECT_TRUE(p.waitForFinished(kGenerousWaitMs)) << "the unattended process waited for something";
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QStringList auditoria()
    {
        QStringList filas;
        ado::Recordset rs;
        EXPECT_TRUE(
            rs.open(QStringLiteral("SELECT Tipo_accion, IdComprobante FROM V_MV_CPTEACCIONES ORDER BY ID"),
                    base.connection()));
        for (; rs.isOpen() && !rs.eof(); rs.moveNext())
            filas << TextoCampo(rs.value(0)).trimmed() + QLatin1Char('|') + TextoCampo(rs.value(1));
        return filas;
    }
    QString dato(const QString& columna)
    {
        ado::Recordset rs;
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT %1 FROM V_TA_TREVALO").arg(columna), base.connection()));
        return rs.isOpen() && !rs.eof() ? TextoCampo(rs.value(0)) : QString();
    }
    // Returns an empty text unless there is exactly one log file, so checks on its content fail if
    // none or several were written.
    QString log()
    {
        const QStringList archivos = QDir(home.filePath(QStringLiteral("logs")))
                                         .entryList({QStringLiteral("sync_*.log")}, QDir::Files);
        if (archivos.size() != 1)
            return QString();
        QFile f(home.filePath(QStringLiteral("logs/") + archivos.first()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir home;
    TestDatabase base;
    QString origen;
};

TEST_F(ProgramaDesatendidoTest, RunsSkipsUnchangedFindsOtherCaseAndRefusesAnUnknownList)
{
    EXPECT_EQ(correr(QStringLiteral("Lista A")), SalidaDesatendida::Correcta);
    EXPECT_EQ(dato(QStringLiteral("UltimoHashProcesado")), HashArchivo(origen));
    EXPECT_EQ(auditoria(), (QStringList{QStringLiteral("M|Lista A"), QStringLiteral("M|Lista A")}));
    EXPECT_TRUE(log().contains(QStringLiteral(" - Sincronizar: Desea continuar?\n")));

    // The source has not changed, so this run is skipped: the counter stays at 1 and the last
    // audit row is of type B.
    EXPECT_EQ(correr(QStringLiteral("Lista A")), SalidaDesatendida::Correcta);
    EXPECT_EQ(dato(QStringLiteral("Actualizados")), QStringLiteral("1"));
    EXPECT_EQ(auditoria().last(), QStringLiteral("B|Lista A"));

    // The new price changes the file's hash, which makes the list due again. The name is given in
    // another case and with outer spaces, and must still find Lista A.
    escribirOrigen("codigo;precio\n1;11\n");
    EXPECT_EQ(correr(QStringLiteral("  LISTA a ")), SalidaDesatendida::Correcta);
    EXPECT_EQ(dato(QStringLiteral("Actualizados")), QStringLiteral("2"));
    EXPECT_EQ(dato(QStringLiteral("UltimoHashProcesado")), HashArchivo(origen));

    EXPECT_EQ(correr(QStringLiteral("Lista Z")), SalidaDesatendida::ListaNoEncontrada);
    EXPECT_TRUE(
        log().contains(QStringLiteral(" - No se encontro la lista 'Lista Z' configurada. Se aborta.\n")));
    // The first six rows belong to the three runs above, so mid(6) leaves just those of the
    // refused one.
    EXPECT_EQ(auditoria().mid(6), (QStringList{QStringLiteral("M|Lista Z"), QStringLiteral("ER|Lista Z"),
                                               QStringLiteral("M|Lista Z")}));
    // Even a refused run has to close its log with the end line.
    EXPECT_TRUE(log().endsWith(QStringLiteral(" - Fin sincronizacion automatica: Lista Z\n")))
        << log().toStdString();
}

} // namespace
} // namespace corvina::test

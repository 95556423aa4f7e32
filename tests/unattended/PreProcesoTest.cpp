/*
 * Runs small Python scripts through EjecutarPreProceso and checks the two results it gives: the
 * path of the file to read, and an exit code written through a reference. An empty path means
 * there is no output to use, and the code then tells a script that failed by itself from one that
 * was stopped at its limit or never started. Scripts live in scripts_preproceso and sources in
 * listas, both under the test's data folder, and outputs appear beside their source. The remaining
 * tests cover the mapping from a produced name to its source, the standard script name of a list
 * and the environment check.
 */
#include "unattended/EntornoDesatendido.h"

#include "unattended/CarpetasDatos.h"
#include "unattended/PreProceso.h"

#include "support/Waiting.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvina::test {
namespace {

class PreProcesoTest : public EntornoDesatendido {
protected:
    void SetUp() override
    {
        EntornoDesatendido::SetUp();
        QDir().mkpath(enDatos(QStringLiteral("scripts_preproceso")));
        QDir().mkpath(enDatos(QStringLiteral("listas")));
    }
    // The import line comes first in every script, so the bodies can use sys, os, time and json
    // directly. A body that needs another module imports it itself.
    QString script(const QString& nombre, const QByteArray& cuerpo)
    {
        return escribir(enDatos(QStringLiteral("scripts_preproceso/") + nombre),
                        "import os, sys, time, json\n" + cuerpo);
    }
    // The content is a filler: the scripts work from the path they receive and do not read the
    // file.
    QString origen(const QString& nombre = QStringLiteral("precios.xls"))
    {
        return escribir(enDatos(QStringLiteral("listas/") + nombre), "datos");
    }
    // Dates a file one day back. Qt can set the time only on an open file, and ReadWrite opens it
    // without emptying it. The function is void because ASSERT_TRUE returns from the helper, which
    // also means that a failure here does not by itself end the calling test.
    static void envejecer(const QString& ruta)
    {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }
};

TEST_F(PreProcesoTest, NewestProducedFileWins)
{
    // The second file is dated a second later than the first.
    const QString s = script(QStringLiteral("dos.py"), R"(
base = os.path.splitext(sys.argv[1])[0]
open(base + "_procesado.xls", "w").write("1")
open(base + "_procesado_2.csv", "w").write("2")
t = time.time() + 1
os.utime(base + "_procesado_2.csv", (t, t))
)");
    const QString fuente = origen();
    // Starting from 99 makes the later check for 0 prove that the call wrote the code.
    int codigo = 99;
    // Both outputs belong to precios.xls, and the later one wins although its extension differs
    // from the source's and its name carries a suffix after _procesado.
    EXPECT_EQ(EjecutarPreProceso(s, fuente, codigo, false, false),
              enDatos(QStringLiteral("listas/precios_procesado_2.csv")));
    EXPECT_EQ(codigo, 0);
}

TEST_F(PreProcesoTest, OldOrFailedOutputIsNotReturnedAndTheScriptsCodeIs)
{
    const QString fuente = origen();
    // Yesterday's output carries exactly the name a run would produce, while the script writes
    // nothing. Returning it would pass old prices off as new ones.
    envejecer(escribir(enDatos(QStringLiteral("listas/precios_procesado.xls")), "ayer"));
    int codigo = 0;
    EXPECT_EQ(
        EjecutarPreProceso(script(QStringLiteral("nada.py"), "sys.exit(3)\n"), fuente, codigo, false, false),
        QString());
    EXPECT_EQ(codigo, 3);

    // A script that fails after writing its output: the file may be incomplete and is not used.
    const QString falla = script(QStringLiteral("falla.py"), R"(
open(os.path.splitext(sys.argv[1])[0] + "_procesado.xls", "w").write("a medias")
sys.exit(2)
)");
    // The script has just rewritten the same output, so its date is now recent. The empty result
    // therefore comes from exit code 2 and not from the file's age.
    EXPECT_EQ(EjecutarPreProceso(falla, fuente, codigo, false, false), QString());
    EXPECT_EQ(codigo, 2);
}

TEST_F(PreProcesoTest, ScriptPastItsLimitIsKilledWithItsChildrenAndLeavesNothingToRead)
{
    // The script starts a child and half-writes its output, then says it is running by
    // renaming its pid file into place; only a run that got that far shows anything.
    const QString pidHijo = enDatos(QStringLiteral("hijo.pid"));
    // arg() replaces every %1 with the pid path. Writing to a .tmp name and renaming it means the
    // pid file, once visible, is complete. The child sleeps for 600 seconds, so it would still be
    // there at the final check unless it was stopped along with the script.
    const QString s = script(QStringLiteral("lento.py"), QStringLiteral(R"(import subprocess
hijo = subprocess.Popen(["sleep", "600"])
open(os.path.splitext(sys.argv[1])[0] + "_procesado.xls", "w").write("a medias")
open(r"%1.tmp", "w").write(str(hijo.pid))
os.replace(r"%1.tmp", r"%1")
time.sleep(600)
)")
                                                             .arg(pidHijo)
                                                             .toUtf8());
    const QString fuente = origen();
    OpcionesPreProceso opciones;
    int codigo = 0;
    QString producido;
    qint64 duracion = 0;
    // A slow machine may reach the limit before Python has written the pid file, and such a run
    // shows nothing about killing children. The loop then tries again with the next limit and
    // stops at the first run that got that far.
    for (const int limite : kGrowingTimeLimitsMs) {
        opciones.limiteMs = limite;
        QElapsedTimer reloj;
        reloj.start();
        producido = EjecutarPreProceso(s, fuente, codigo, false, false, opciones);
        // Keeps only the time spent beyond the limit: a call that returns after 2300 ms under a
        // limit of 2000 gives 300.
        duracion = reloj.elapsed() - limite;
        if (QFileInfo::exists(pidHijo))
            break;
    }
    ASSERT_TRUE(QFileInfo::exists(pidHijo)) << "the script never got going";
    EXPECT_EQ(producido, QString());
    EXPECT_EQ(codigo, kSalidaPreProcesoTiempoAgotado);
    // Stopped at its limit, not waited for until its ten-minute sleep ended.
    EXPECT_LT(duracion, kGenerousWaitMs);
    // The partial output must be gone as well as unreported, while the source file stays
    // untouched.
    EXPECT_FALSE(QFileInfo::exists(enDatos(QStringLiteral("listas/precios_procesado.xls"))));
    EXPECT_TRUE(QFileInfo::exists(fuente));

    QFile f(pidHijo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const qint64 pid = f.readAll().trimmed().toLongLong();
    // toLongLong gives 0 for text that is not a number, so this rejects an unreadable pid before
    // it is used to look for a process.
    ASSERT_GT(pid, 0);
    // The child may take a moment to disappear after the call returns, so its absence is polled
    // for and not checked once.
    EXPECT_TRUE(waitUntil([pid] { return processGone(pid); })) << "the script's child is still running";
}

TEST_F(PreProcesoTest, NothingRunsWhenAPreconditionFails)
{
    const QString bueno = script(QStringLiteral("bueno.py"), "sys.exit(0)\n");
    const QString afuera = escribir(enDatos(QStringLiteral("otros/afuera.py")), "import sys\nsys.exit(0)\n");
    // This folder's name begins with the name of the scripts folder, so a plain prefix comparison
    // of paths without the separator would accept it.
    const QString hermana =
        escribir(enDatos(QStringLiteral("scripts_preproceso_x/h.py")), "import sys\nsys.exit(0)\n");
    const QString fuente = origen();
    // A blank source is refused even when the source is allowed not to exist. The last case starts
    // inside the scripts folder as text but resolves to otros/afuera.py, so the path has to be
    // normalized before it is compared.
    const struct {
        QString script, origen;
        bool puedeNoExistir;
        const char* caso;
    } casos[] = {
        {bueno, QStringLiteral("   "), true, "blank source"},
        {bueno, enDatos(QStringLiteral("listas/no_existe.xls")), false, "missing source"},
        {enDatos(QStringLiteral("scripts_preproceso/no_existe.py")), fuente, false, "missing script"},
        {afuera, fuente, false, "script outside the scripts folder"},
        {hermana, fuente, false, "script in a sibling folder"},
        {enDatos(QStringLiteral("scripts_preproceso/../otros/afuera.py")), fuente, false, "escape with .."},
    };
    for (const auto& c : casos) {
        // The scripts that do exist here exit with 0, so a code left at 0 would look like a run.
        // The expected value has to be set by the refusal itself.
        int codigo = 0;
        EXPECT_EQ(EjecutarPreProceso(c.script, c.origen, codigo, c.puedeNoExistir, false), QString())
            << c.caso;
        EXPECT_EQ(codigo, kSalidaPreProcesoNoIniciado) << c.caso;
    }
}

TEST_F(PreProcesoTest, ConfiguredRuntimeIsUsedAndAMissingOneRunsNothing)
{
    // The script only creates an empty file, which is enough to count as output.
    const QString s =
        script(QStringLiteral("uno.py"), "open(os.path.splitext(sys.argv[1])[0] + '_procesado.xls', 'w')\n");
    const QString fuente = origen();
    int codigo = 1;
    escribir(enDatos(QStringLiteral("corvina.ini")), "[PreProceso]\nPython=python3\n");
    EXPECT_EQ(EjecutarPreProceso(s, fuente, codigo, false, false),
              enDatos(QStringLiteral("listas/precios_procesado.xls")));
    EXPECT_EQ(codigo, 0);

    // The setting is changed between two calls in the same process, so it has to be read again for
    // each run. The file produced by the first call is still there and recent, yet nothing is
    // returned because no script ran.
    escribir(enDatos(QStringLiteral("corvina.ini")), "[PreProceso]\nPython=/no/existe/python3\n");
    EXPECT_EQ(EjecutarPreProceso(s, fuente, codigo, false, false), QString());
    EXPECT_EQ(codigo, kSalidaPreProcesoNoIniciado);
    // The expected message is registered before the check that shows it.
    dialogos->expectMessage(AnswerOK, QStringLiteral("- No se encuentra /no/existe/python3"));
    VerificarEntornoPreProceso();
}

TEST_F(PreProcesoTest, ScriptThatCreatesItsSourceRunsOnTheSourceAProducedFileStandsFor)
{
    const QString s = script(QStringLiteral("descarga.py"), "open(sys.argv[1], 'w').write('descargado')\n");
    int codigo = 1;
    const QString esperado = enDatos(QStringLiteral("listas/lista.xlsx"));
    // The path given is a produced name and neither file exists. The script is handed
    // listas/lista.xlsx, creates it, and that source is itself the result because no _procesado
    // file appears.
    EXPECT_EQ(
        EjecutarPreProceso(s, enDatos(QStringLiteral("listas/lista_procesado.xlsx")), codigo, true, false),
        esperado);
    EXPECT_EQ(codigo, 0);
    EXPECT_TRUE(QFileInfo::exists(esperado));
}

TEST_F(PreProcesoTest, CustomerScriptGetsTheUserAsArgumentAndThePasswordOnlyInItsEnvironment)
{
    const QByteArray cuerpo = R"(
json.dump({"args": sys.argv[1:], "clave": os.environ.get("CORVINA_CLAVE_ORIGEN")},
          open(os.path.splitext(sys.argv[1])[0] + "_procesado.json", "w"))
)";
    const QString fuente = origen();
    OpcionesPreProceso opciones;
    opciones.usuario = QStringLiteral(" ana ");
    opciones.clave = QStringLiteral("s3creta");
    // Both scripts get the same options, and only the file name differs. The first receives the
    // user, trimmed from " ana " to "ana", and the password in its environment. The second
    // receives neither, and Python's None arrives as a JSON null, equal to an empty QJsonValue.
    // Comparing the whole argument list also proves that the password is not among them.
    const struct {
        QString nombre;
        QStringList args;
        QJsonValue clave;
    } casos[] = {
        {QStringLiteral("bajar_tiendavolta.py"),
         {fuente, QStringLiteral("--visible"), QStringLiteral("--usuario"), QStringLiteral("ana")},
         QStringLiteral("s3creta")},
        {QStringLiteral("otro.py"), {fuente, QStringLiteral("--visible")}, QJsonValue()},
    };
    for (const auto& c : casos) {
        int codigo = 1;
        const QString producido =
            EjecutarPreProceso(script(c.nombre, cuerpo), fuente, codigo, false, true, opciones);
        ASSERT_EQ(codigo, 0) << c.nombre.toStdString();
        QFile f(producido);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.nombre.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        EXPECT_EQ(o.value(QStringLiteral("args")).toVariant().toStringList(), c.args)
            << c.nombre.toStdString();
        EXPECT_EQ(o.value(QStringLiteral("clave")), c.clave) << c.nombre.toStdString();
        // Both cases share one source and so one output name. Removing the file keeps the second
        // case from reading the first one's answer.
        QFile::remove(producido);
    }
}

TEST(RutaOrigenDesdeProcesadoTest, ProducedNameMapsBackToItsSource)
{
    // The marker is found in any case, and a suffix such as _2 after it is dropped too. A name
    // without an extension gets .xls. A name with nothing before the marker would leave an empty
    // file name, so it comes back unchanged, as does a blank path.
    const struct {
        const char* ruta;
        const char* origen;
    } casos[] = {
        {"/l/lista_procesado.xlsx", "/l/lista.xlsx"},
        {"/l/Lista_PROCESADO_2.csv", "/l/Lista.csv"},
        {"/l/lista", "/l/lista.xls"},
        {"/l/_procesado.xls", "/l/_procesado.xls"},
        {"/l/precios.xls", "/l/precios.xls"},
        {"  ", "  "},
    };
    for (const auto& c : casos)
        EXPECT_EQ(RutaOrigenDesdeProcesado(QString::fromUtf8(c.ruta)), QString::fromUtf8(c.origen)) << c.ruta;
}

TEST_F(PreProcesoTest, StandardScriptNameOfAList)
{
    // The outer spaces are trimmed, then each space, slash and colon becomes one underscore. The
    // colon and the space after it give the two underscores before 2024. A blank name yields no
    // path.
    EXPECT_EQ(NombreScriptLista(QStringLiteral(" Lista A/B: 2024 ")),
              enDatos(QStringLiteral("scripts_preproceso/procesar_lista_precios_Lista_A_B__2024.py")));
    EXPECT_EQ(NombreScriptLista(QStringLiteral("  ")), QString());
}

TEST_F(PreProcesoTest, EnvironmentCheckAddsTheColumnAndReportsAMissingScriptsFolder)
{
    QDir(enDatos(QStringLiteral("scripts_preproceso"))).removeRecursively();
    base.exec(QStringLiteral("ALTER TABLE V_TA_TREVALO DROP COLUMN PreProcesoGeneraArchivo"));
    const QString carpeta = enDatos(QStringLiteral("scripts_preproceso/"));

    dialogos->expectMessage(AnswerOK, QStringLiteral("- No existe la carpeta ") + carpeta);
    // The returned text mentions only the folder: the dropped column is added back without being
    // reported as a problem.
    EXPECT_EQ(VerificarEntornoPreProceso(),
              QStringLiteral("- No existe la carpeta ") + carpeta + QLatin1Char('\n'));
    EXPECT_TRUE(
        gDB().ExisteCampoDB(QStringLiteral("V_TA_TREVALO"), QStringLiteral("PreProcesoGeneraArchivo")));

    // Unattended: an error row and a log line instead of the box.
    const auto anteriores = setDialogs(makeDialogosDesatendidos());
    VerificarEntornoPreProceso();
    setDialogs(anteriores);
    EXPECT_EQ(leer(QStringLiteral("SELECT Tipo_accion FROM V_MV_CPTEACCIONES")).trimmed(),
              QStringLiteral("ER"));
    // The whole log is compared, so this also shows that the earlier check, answered through the
    // box, wrote no lines to it.
    EXPECT_EQ(lineasLog(), (QStringList{QStringLiteral("Entorno de PreProceso incompleto:"),
                                        QStringLiteral("- No existe la carpeta ") + carpeta}));
}

} // namespace
} // namespace corvina::test

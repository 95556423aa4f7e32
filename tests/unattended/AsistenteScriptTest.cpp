/*
 * Follows the script assistant from loading a script, through asking an AI for a version and
 * running that version in Python, to accepting it over the original. AsistenteScript gets its AI
 * component from a factory; here that is mostly a copy of the fixture's `falsa`, so a test changes
 * `falsa` to steer the next command and reads the prompts back from `pedidos`. Steps depend on
 * each other: a run needs a generated version, and acceptance needs a successful run. Dialog
 * answers are queued before the call that asks for them. Some tests use the real client against a
 * local TCP server, and the plain tests check the text and file-name functions.
 */
#include "unattended/EntornoDesatendido.h"

#include "support/FixedClock.h"
#include "unattended/AsistenteScript.h"
#include "unattended/CarpetasDatos.h"

#include "platform/koranet/NumberedError.h"
#include "support/Waiting.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace corvina::test {

namespace {

// A component that writes the script it was given, as the HTTP client would.
struct IAFalsa : ComponenteIA {
    QString script = QStringLiteral("print('hola')\n");
    QString error;
    QString archivoForzado; // answered as the produced file instead of a new one
    QString respuesta;
    // Makes MejorarPrompt return no value, which sends the assistant to its fallback through
    // ResponderPrompt.
    bool sinMejorarPrompt = false;
    bool lanzar = false; // the creation raises a numbered error
    // Points at the fixture's list because each component lives for one command while the prompts
    // are read later. The factory must set it before any call: the methods write through it
    // without a check.
    QStringList* pedidos = nullptr;
    QString archivo;

    bool ConfigurarRuntime(const QString&) override { return true; }
    // With an error set, or a forced path, nothing is written; `archivo` is then the forced path
    // or empty. Otherwise it is the path EscribirArchivoNuevo returns, which is the one the
    // assistant gets to see.
    void escribir(const QString& ruta)
    {
        archivo = archivoForzado;
        if (!error.isEmpty() || !archivo.isEmpty())
            return;
        archivo = EscribirArchivoNuevo(ruta, script);
    }
    void CrearPythonDesdeTexto(const QString&, const QString& p, const QString& salida) override
    {
        // Raised before the prompt is noted, so a command that fails this way leaves `pedidos` as
        // it was.
        if (lanzar)
            throw NumberedError(5, QStringLiteral("Argumento no válido."));
        *pedidos << p;
        escribir(salida);
    }
    // Adds ` ADJUNTO=` and the path to the noted prompt, so that a test could tell this call from
    // the one without an attachment.
    void CrearPythonDesdeTextoConArchivo(const QString&, const QString& p, const QString& salida,
                                         const QString& adjunto) override
    {
        *pedidos << p + QStringLiteral(" ADJUNTO=") + adjunto;
        escribir(salida);
    }
    void CrearPythonMejorado(const QString& s, const QString& p) override
    {
        *pedidos << p + QStringLiteral(" BASE=") + s;
        // Drops the last three characters, taken to be ".py": `lista_a.py` gives `lista_a_ia.py`
        // in the same folder. The ` BASE=` noted with the prompt shows which script was the
        // starting point.
        escribir(s.left(s.size() - 3) + QStringLiteral("_ia.py"));
    }
    void CrearPythonDesdeArchivoConAdjunto(const QString& s, const QString& p, const QString&,
                                           const QString&) override
    {
        CrearPythonMejorado(s, p);
    }
    QString ObtenerUltimoError() const override { return error; }
    QString ObtenerUltimoArchivo() const override { return archivo; }
    QString ResponderPrompt(const QString& p) override
    {
        *pedidos << p;
        return respuesta;
    }
    QString ResponderPromptConAdjunto(const QString& p, const QString&) override
    {
        return ResponderPrompt(p);
    }
    // Does not note the prompt, so whatever appears in `pedidos` after an improvement came through
    // the fallback.
    std::optional<QString> MejorarPrompt(const QString&, const QString&, const QString&) override
    {
        if (sinMejorarPrompt)
            return std::nullopt;
        return respuesta;
    }
};

// Meets what a test run asks for: from `listas/precios.xls` it writes
// `listas/precios_procesado.xls`, beside the source it is given as first argument.
const QByteArray kScriptBueno = "import sys\nfrom pathlib import Path\no = Path(sys.argv[1]).resolve()\n"
                                "(o.parent / (o.stem + '_procesado.xls')).write_text('ok')\n";
// The same, except that the result lands beside the script instead of beside the source. It ends
// with code 0 and still has to count as a failure.
const QByteArray kScriptEnCarpetaScripts = "import sys\nfrom pathlib import Path\n"
                                           "o = Path(sys.argv[1]).resolve()\n"
                                           "(Path(__file__).resolve().parent / (o.stem + '_procesado.xls'))"
                                           ".write_text('ok')\n";

// Gives each test a scripts folder, a source file and the path of a script to edit, along with the
// settings of the fake component and the prompts it received.
class AsistenteScriptTest : public EntornoDesatendido {
protected:
    void SetUp() override
    {
        EntornoDesatendido::SetUp();
        QDir().mkpath(enDatos(QStringLiteral("scripts_preproceso")));
        origen = escribir(enDatos(QStringLiteral("listas/precios.xls")), "datos");
        // Only the path is set. Tests about an existing script write the file themselves; for the
        // others its absence makes the script a new one.
        original = enDatos(QStringLiteral("scripts_preproceso/lista_a.py"));
    }
    // The assistant with a fresh fake component for each command.
    AsistenteScript asistente()
    {
        // `falsa` is copied when a command asks for its component, not when the assistant is
        // built. A test can therefore set an error or an answer between two commands and the next
        // one picks it up.
        return AsistenteScript([this] {
            auto ia = std::make_unique<IAFalsa>(falsa);
            ia->pedidos = &pedidos;
            return ia;
        });
    }
    static QString leerArchivo(const QString& ruta)
    {
        QFile f(ruta);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    // Lists files only, so a backup folder does not show up in it. Sorted by name to compare with
    // a fixed list.
    QStringList archivosScripts() const
    {
        return QDir(enDatos(QStringLiteral("scripts_preproceso"))).entryList(QDir::Files, QDir::Name);
    }

    IAFalsa falsa;
    QStringList pedidos;
    QString origen;
    QString original;
};

} // namespace

TEST_F(AsistenteScriptTest, LoadedGeneratedTestedAcceptedBacksUpTheOldScript)
{
    escribir(original, "print('viejo')\n");
    falsa.script = QString::fromUtf8(kScriptBueno);
    // Holds the time still so that the backup's name can be foretold: 31 January 2025, 15:45:02
    // becomes `20250131_154502`.
    ScopedFixedClock reloj(QDateTime(QDate(2025, 1, 31), QTime(15, 45, 2)));
    AsistenteScript a = asistente();
    a.CargarScript(original, origen, false);
    EXPECT_EQ(a.estado, QStringLiteral("Script cargado. Puede continuar pidiendo cambios."));
    EXPECT_FALSE(a.probarHabilitado);
    a.setPrompt(QStringLiteral("generar el _procesado"));
    a.GenerarScriptTemporal();
    ASSERT_TRUE(a.probarHabilitado) << a.resultado.toStdString();
    // A version that has not been run cannot be accepted, and until it is accepted the script on
    // disk keeps its old text.
    EXPECT_FALSE(a.aceptarHabilitado);
    EXPECT_EQ(leerArchivo(original), QStringLiteral("print('viejo')\n"));
    EXPECT_TRUE(pedidos.last().startsWith(QStringLiteral("REGLA OBLIGATORIA DE RUTAS:")));

    // The generated code is shown (a diff) before it first runs.
    dialogos->expectMessage(AnswerYes, QStringLiteral("+ import sys"));
    // The second box of the same run: first the code is approved, then the outcome is reported.
    dialogos->expectMessage(AnswerOK, QStringLiteral("La prueba finalizó correctamente."));
    a.ProbarScript();
    ASSERT_TRUE(a.pruebaExitosa()) << a.resultado.toStdString();
    EXPECT_TRUE(a.aceptarHabilitado);
    // The file beside the source proves that Python really ran the version, beyond what the
    // assistant says of itself.
    EXPECT_TRUE(QFileInfo::exists(enDatos(QStringLiteral("listas/precios_procesado.xls"))));

    // Acceptance shows the differences once more, now with the line that will be lost, and then
    // names the backup it made.
    dialogos->expectMessage(AnswerYes, QStringLiteral("- print('viejo')"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("backup/lista_a_20250131_154502.py"));
    ASSERT_TRUE(a.AceptarCambio());
    EXPECT_TRUE(a.CambioAceptado);
    EXPECT_EQ(leerArchivo(enDatos(QStringLiteral("scripts_preproceso/backup/lista_a_20250131_154502.py"))),
              QStringLiteral("print('viejo')\n"));
    EXPECT_EQ(leerArchivo(original), QString::fromUtf8(kScriptBueno));
    // The temporary version is gone from the folder once its content has become the script.
    EXPECT_EQ(archivosScripts(), QStringList{QStringLiteral("lista_a.py")});
    // The audit column keeps 255 characters, however long the data folder's path.
    EXPECT_EQ(leer(QStringLiteral("SELECT SYSTEMUSER FROM V_MV_CPTEACCIONES WHERE TC = 'PSYN'")).trimmed(),
              (QStringLiteral("Script de pre-proceso aceptado: ") + original).left(255));
}

TEST_F(AsistenteScriptTest, TypingAfterAPassDisablesAcceptAndSecondGenerationImprovesTheVersion)
{
    falsa.script = QString::fromUtf8(kScriptBueno);
    AsistenteScript a = asistente();
    a.CargarScript(original, origen, false);
    // No file exists at `original`, and that alone makes the script a new one.
    EXPECT_TRUE(a.esScriptNuevo());
    EXPECT_EQ(a.estado, QStringLiteral("Nueva automatizacion. Describa el proceso que necesita."));
    a.setPrompt(QStringLiteral("crear"));
    a.GenerarScriptTemporal();
    const QString primera = a.rutaPyTemporal();
    ASSERT_FALSE(primera.isEmpty());
    dialogos->expectMessage(AnswerYes).expectMessage(AnswerOK);
    a.ProbarScript();
    ASSERT_TRUE(a.aceptarHabilitado);
    // One more character is enough to withdraw the pass: the run was made for the earlier
    // instruction, so its result does not count for the new one.
    a.setPrompt(QStringLiteral("crear."));
    EXPECT_FALSE(a.aceptarHabilitado);
    EXPECT_FALSE(a.pruebaExitosa());

    // The second generation starts from the first version; only the new version remains.
    a.GenerarScriptTemporal();
    // The fake writes `BASE=` only in CrearPythonMejorado, so its presence proves that the
    // assistant asked for an improvement and not for a script from nothing.
    EXPECT_TRUE(pedidos.last().contains(QStringLiteral("BASE="))) << pedidos.last().toStdString();
    EXPECT_NE(a.rutaPyTemporal(), primera);
    EXPECT_EQ(archivosScripts(), QStringList{QFileInfo(a.rutaPyTemporal()).fileName()});

    // Accepting a new script makes no backup folder.
    dialogos->expectMessage(AnswerYes).expectMessage(AnswerOK);
    // The second version is different code, so the review is asked again although the first
    // version had been approved.
    a.ProbarScript();
    dialogos->expectMessage(AnswerYes).expectMessage(AnswerOK,
                                                     QStringLiteral("La nueva automatizacion se creo"));
    ASSERT_TRUE(a.AceptarCambio());
    EXPECT_FALSE(QFileInfo::exists(enDatos(QStringLiteral("scripts_preproceso/backup"))));
}

TEST_F(AsistenteScriptTest, ScriptWritingIntoTheScriptsFolderFailsWithCause)
{
    falsa.script = QString::fromUtf8(kScriptEnCarpetaScripts);
    AsistenteScript a = asistente();
    a.CargarScript(original, origen, false);
    a.setPrompt(QStringLiteral("crear"));
    a.GenerarScriptTemporal();
    dialogos->expectMessage(AnswerYes).expectMessage(AnswerOK,
                                                     QStringLiteral("no genero un archivo _procesado"));
    // The script ends without an error but leaves no `_procesado` beside the source, and the
    // missing file decides: exit code 0 is not enough.
    a.ProbarScript();
    EXPECT_FALSE(a.pruebaExitosa());
    EXPECT_FALSE(a.aceptarHabilitado);
    EXPECT_EQ(a.estado, QStringLiteral("La prueba fallo: el script no genero el archivo _procesado."));
    // The output seen by the user gains the exit code and the cause, including where the file was
    // found, so that the next request can be built on it.
    EXPECT_TRUE(a.ultimaSalidaPrueba().contains(QStringLiteral("ERROR: el script termino con codigo 0")));
    EXPECT_TRUE(
        a.ultimaSalidaPrueba().contains(QStringLiteral("CAUSA: el _procesado se genero en la carpeta del "
                                                       "script (") +
                                        enDatos(QStringLiteral("scripts_preproceso/precios_procesado.xls"))));
    // The next generation sends that output to the AI.
    a.GenerarScriptTemporal();
    EXPECT_TRUE(pedidos.last().contains(QStringLiteral("CAUSA:")));
    dialogos->expectMessage(AnswerOK, QStringLiteral("Primero debés probar"));
    // The version just generated has not been run, so acceptance is refused whatever came before
    // it.
    EXPECT_FALSE(a.AceptarCambio());
}

TEST_F(AsistenteScriptTest, FailingScriptsAndRefusedReview)
{
    // Writes to both output streams and ends with code 3, so the joining of the streams and the
    // code can each be checked.
    falsa.script =
        QStringLiteral("import sys\nprint('salida')\nprint('fallo', file=sys.stderr)\nsys.exit(3)\n");
    AsistenteScript a = asistente();
    a.CargarScript(original, origen, false);
    a.setPrompt(QStringLiteral("crear"));
    a.GenerarScriptTemporal();
    // Declining the review runs nothing.
    dialogos->expectMessage(AnswerNo, QStringLiteral("Revisá el script generado"));
    a.ProbarScript();
    // Still empty: without a Yes in the review the script was not started.
    EXPECT_EQ(a.ultimaSalidaPrueba(), QString());
    dialogos->expectMessage(AnswerYes).expectMessage(AnswerOK, QStringLiteral("Código de salida: 3"));
    // print() ends both texts with a line break. The one after `salida` stays, followed by the
    // added break, while the one after `fallo` is trimmed.
    a.ProbarScript();
    // Standard output, then a line break, then standard error.
    EXPECT_EQ(a.ultimaSalidaPrueba(), QStringLiteral("salida\n\r\nfallo"));
    EXPECT_EQ(a.estado, QStringLiteral("La prueba falló. El original permanece sin cambios."));
    // Reviewed once: the next run of the same version asks nothing.
    dialogos->expectMessage(AnswerOK, QStringLiteral("Código de salida: 3"));
    // Only the result box is queued, so a second review would come up as an unexpected question.
    a.ProbarScript();
}

TEST_F(AsistenteScriptTest, GenerationFailuresLeaveTheOriginalAndThePreviousVersion)
{
    escribir(original, "print('viejo')\n");
    AsistenteScript a = asistente();
    a.CargarScript(original, origen, false);
    a.setPrompt(QStringLiteral("cambiar"));
    a.GenerarScriptTemporal();
    // Kept to compare with later: the failed generations below must leave this version in place.
    const QString version = a.rutaPyTemporal();
    ASSERT_FALSE(version.isEmpty());

    falsa.error = QStringLiteral("El servicio de IA respondió con un error (HTTP 500).");
    dialogos->expectMessage(AnswerOK, QStringLiteral("HTTP 500"));
    a.GenerarScriptTemporal();
    EXPECT_EQ(a.rutaPyTemporal(), version);
    // The version survives the failed request, but running it is turned off.
    EXPECT_FALSE(a.probarHabilitado);
    EXPECT_TRUE(a.resultado.contains(QStringLiteral("Ocurrió un error al generar el script.")));

    falsa.error.clear();
    // The component now claims the original as the file it produced. Taking it for a version would
    // put the original in line for deletion, as cancelling removes the version's file.
    falsa.archivoForzado = original;
    dialogos->expectMessage(AnswerOK, QStringLiteral("KoraIA devolvio la ruta del original"));
    a.GenerarScriptTemporal();
    EXPECT_EQ(leerArchivo(original), QStringLiteral("print('viejo')\n"));
    EXPECT_TRUE(QFileInfo::exists(version));

    // Cancel asks before it discards the version; closing otherwise asks the same.
    dialogos->expectMessage(AnswerNo, QStringLiteral("Existe una version temporal"));
    // Answering No keeps the version and the assistant stays open.
    EXPECT_FALSE(a.PuedeCerrar());
    dialogos->expectMessage(AnswerYes, QStringLiteral("Existe una versión temporal"));
    // Answering Yes deletes the version and leaves nothing accepted.
    EXPECT_TRUE(a.CancelarEditor());
    EXPECT_FALSE(QFileInfo::exists(version));
    EXPECT_FALSE(a.CambioAceptado);
}

TEST_F(AsistenteScriptTest, AttachmentLimitAndResumedConversation)
{
    // One file of exactly the limit and one a single byte larger: the limit itself is still
    // allowed.
    const QString justo = escribir(enDatos(QStringLiteral("justo.pdf")), QByteArray(kLimiteAdjunto, 'x'));
    const QString grande =
        escribir(enDatos(QStringLiteral("grande.pdf")), QByteArray(kLimiteAdjunto + 1, 'x'));
    AsistenteScript a = asistente();
    a.CargarScript(original, origen, true);
    a.PrepararPrompt(QStringLiteral("notas"), QStringLiteral("USUARIO: hola\r\n"), enDatos("no_existe.png"));
    // The attachment handed over no longer exists on disk, so it is dropped and not carried into
    // the conversation.
    EXPECT_EQ(a.AdjuntoParaContinuar, QString());
    EXPECT_TRUE(a.resultado.startsWith(QStringLiteral("CONVERSACION ANTERIOR SOBRE ESTA LISTA")));
    dialogos->expectOpenFile(justo);
    a.Adjuntar();
    EXPECT_EQ(a.AdjuntoParaContinuar, justo);
    EXPECT_EQ(a.textoBotonAdjunto(), QStringLiteral("Adjunto listo"));
    dialogos->expectOpenFile(grande).expectMessage(AnswerOK,
                                                   QStringLiteral("El archivo supera el limite de 15 MB."));
    // Neither a file that is too large nor, below, a cancelled dialog replaces the attachment
    // already chosen.
    a.Adjuntar();
    EXPECT_EQ(a.AdjuntoParaContinuar, justo);
    dialogos->expectOpenFile(QString());
    a.Adjuntar();
    EXPECT_EQ(a.AdjuntoParaContinuar, justo);
    a.QuitarAdjunto();
    EXPECT_FALSE(a.quitarAdjuntoHabilitado());
    EXPECT_EQ(a.textoBotonAdjunto(), QStringLiteral("Adjuntar archivo..."));

    // A consultation adds to the conversation, which is cut at 8,000 characters.
    falsa.respuesta = QStringLiteral("**DIAGNOSTICO**\\nfalta columna\n\n\n\n\nQUE HACER");
    // With 9,000 characters the question alone goes past the limit, so the cut is certain whatever
    // the answer's length.
    a.setPrompt(QString(9000, u'p'));
    a.ConsultarAsistente();
    // The limit counts the text kept; the 31 are the mark put in place of the middle: 27
    // characters of text and dots plus two line breaks of two characters.
    EXPECT_EQ(a.historial().size(), 8000 + 31);
    // The end of the conversation survives the cut. In the answer the asterisks are gone and the
    // written-out `\n` has become a line break, while the run of bare line feeds stays as it came.
    EXPECT_TRUE(a.historial().endsWith(
        QStringLiteral("ASISTENTE: DIAGNOSTICO\r\nfalta columna\n\n\n\n\nQUE HACER\r\n\r\n")));
    EXPECT_EQ(a.HistorialParaContinuar, a.historial());
    // The question was sent with the conversation handed over by PrepararPrompt, so the earlier
    // exchange comes before the new text.
    EXPECT_TRUE(pedidos.last().contains(QStringLiteral("CONVERSACION RECIENTE:\r\nUSUARIO: hola")));
    EXPECT_EQ(a.estado,
              QStringLiteral(
                  "Respuesta lista. Puede preguntar de nuevo o pedir una correccion con Generar con IA."));
}

TEST_F(AsistenteScriptTest, ImprovingTheInstructionFallsBackAndDropsEmptyLines)
{
    AsistenteScript a = asistente();
    a.CargarScript(original, origen, false);
    falsa.sinMejorarPrompt = true;
    falsa.respuesta = QStringLiteral("Paso uno\r\n\r\n\r\nPaso dos");
    a.setPrompt(QStringLiteral("hacer algo"));
    a.MejorarConsulta();
    // Three line breaks in a row shrink to one: the improved instruction keeps its steps and loses
    // the empty lines between them.
    EXPECT_EQ(a.prompt(), QStringLiteral("Paso uno\r\nPaso dos"));
    // The request seen here went through ResponderPrompt, with the instruction to improve wrapped
    // in an explanation of the task.
    EXPECT_TRUE(pedidos.last().startsWith(QStringLiteral("Mejora esta instruccion tecnica")));
    EXPECT_TRUE(pedidos.last().endsWith(QStringLiteral("INSTRUCCION ORIGINAL:\r\nhacer algo")));
}

TEST(AsistenteTextos, RecortarYLimpiar)
{
    // A text exactly as long as the limit comes back whole, without the mark.
    EXPECT_EQ(RecortarTexto(QString(10, u'a'), 10), QString(10, u'a'));
    const QString largo = QString(5, u'a') + QString(6, u'b');
    // Eleven characters against a limit of 10: the first five and the last five are kept and one
    // "b" is lost in the middle. The result is longer than the limit, since the mark is not
    // counted.
    EXPECT_EQ(RecortarTexto(largo, 10), QStringLiteral("aaaaa\r\n... contenido recortado ...\r\nbbbbb"));
    // An odd limit is halved rounding down, 11 to 5, so 10 characters are kept and the length is
    // 10 + 31 = 41.
    EXPECT_EQ(RecortarTexto(QString(20, u'x'), 11).size(), 2 * 5 + 31);

    // In `entrada` a double backslash is a real backslash followed by a letter, as a model writes
    // it in its answer. Only the lower-case `python` after a fence is taken as its language;
    // `Python` stays as text.
    struct Caso {
        const char* entrada;
        const char* salida;
    } casos[] = {
        {"a\\nb", "a\r\nb"},
        {"a\\r\\nb\\tc", "a\r\nb    c"},
        {"a\r\n\r\n\r\n\r\n\r\nb", "a\r\n\r\nb"},
        {"titulo # medio", "titulo medio"},
        {"```python\nx\n```", "x"},
        {"```Python\nx", "Python\nx"},
        {"## **Hola**", "Hola"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(LimpiarRespuestaIA(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.salida)) << c.entrada;
}

TEST(AsistenteTextos, NombresDeVersiones)
{
    // The 7 milliseconds appear only in the revision's name, as `_007`; the temporary version and
    // the backup stop at the second.
    const QDateTime t(QDate(2025, 1, 31), QTime(15, 45, 2, 7));
    EXPECT_EQ(NombreTemporal(QStringLiteral("/x/lista_a.py"), t),
              QStringLiteral("/x/lista_a_temporal_20250131_154502.py"));
    // A name without an extension gets ".py" all the same.
    EXPECT_EQ(NombreTemporal(QStringLiteral("/x/lista"), t),
              QStringLiteral("/x/lista_temporal_20250131_154502.py"));
    // A name that is only ".py" counts as a name and not as an extension, so it is kept whole in
    // front of the suffix.
    EXPECT_EQ(NombreTemporal(QStringLiteral("/x/.py"), t),
              QStringLiteral("/x/.py_temporal_20250131_154502.py"));
    EXPECT_EQ(NombreBaseRevision(QStringLiteral("/x/a.py"), t),
              QStringLiteral("/x/a_base_revision_20250131_154502_007.py"));
    EXPECT_EQ(RutaBackupScript(QStringLiteral("/x/lista_a.py"), t),
              QStringLiteral("/x/backup/lista_a_20250131_154502.py"));
    // Equal lines get two spaces, and where a line was replaced the new one comes before the old
    // one.
    EXPECT_EQ(DiferenciaTextos(QStringLiteral("a\nb\nc"), QStringLiteral("a\nx\nc")),
              QStringLiteral("  a\n+ x\n- b\n  c"));
}

} // namespace corvina::test

namespace corvina::test {

// A new script for the supplier that has a validated template starts from that template, without
// the AI; an existing script naming it still goes to the AI.
TEST_F(AsistenteScriptTest, ANewScriptForTheTemplateSupplierStartsFromItsTemplate)
{
    AsistenteScript a = asistente();
    a.CargarScript(original, origen, false);
    a.setPrompt(QStringLiteral("Bajar la lista de https://www.TiendaVolta.com.ar/precios"));
    // The name is found inside a longer address and in mixed case.
    EXPECT_TRUE(a.MencionaProveedorConPlantilla(a.prompt()));
    dialogos->expectMessage(AnswerOK,
                            QStringLiteral("No se encontro la plantilla validada de tiendavolta:\r\n\r\n") +
                                RutaPlantillaValidada());
    a.GenerarScriptTemporal();
    // Without the template the command ends with a message and no version; it does not turn to the
    // AI as a second choice.
    EXPECT_TRUE(pedidos.isEmpty());
    EXPECT_EQ(a.rutaPyTemporal(), QString());
    EXPECT_FALSE(a.probarHabilitado);

    escribir(RutaPlantillaValidada(), kScriptBueno);
    // The same command on the same assistant, now that the template exists: the version is its
    // text, and the AI has still not been asked.
    a.GenerarScriptTemporal();
    EXPECT_TRUE(pedidos.isEmpty());
    ASSERT_TRUE(a.probarHabilitado) << a.resultado.toStdString();
    EXPECT_EQ(leerArchivo(a.rutaPyTemporal()), QString::fromUtf8(kScriptBueno));

    // The script's own path counts too; an existing script is improved by the AI as usual.
    escribir(original, "print('viejo')\n");
    AsistenteScript b = asistente();
    b.CargarScript(enDatos(QStringLiteral("scripts_preproceso/tiendavolta.py")), origen, false);
    // The instruction names no supplier; the match comes from the path of the script loaded just
    // before.
    EXPECT_TRUE(b.MencionaProveedorConPlantilla(QStringLiteral("agregar columna")));
    b.CargarScript(original, origen, false);
    b.setPrompt(QStringLiteral("ajustar tiendavolta"));
    b.GenerarScriptTemporal();
    // Nothing had been asked until now, so the single prompt belongs to the existing script,
    // although its instruction names the supplier.
    EXPECT_EQ(pedidos.size(), 1);
}

// A test run passes "--visible"; without a source it runs on "prueba_automatizacion.xls" of the
// scripts folder.
TEST_F(AsistenteScriptTest, ATestRunIsVisibleAndWithoutSourceUsesTheTestAnchor)
{
    // Prints its own arguments as a Python list, which shows `'--visible'` in quotes, and then
    // leaves the file a run needs in order to pass.
    falsa.script = QStringLiteral("import sys\nfrom pathlib import Path\nprint(sys.argv[1:])\n"
                                  "o = Path(sys.argv[1]).resolve()\n"
                                  "(o.parent / (o.stem + '_procesado.xls')).write_text('ok')\n");
    AsistenteScript a = asistente();
    a.CargarScript(original, QString(), false);
    a.setPrompt(QStringLiteral("crear"));
    a.GenerarScriptTemporal();
    dialogos->expectMessage(AnswerYes).expectMessage(AnswerOK,
                                                     QStringLiteral("La prueba finalizó correctamente."));
    a.ProbarScript();
    // The file name is added straight after the folder, so CarpetaScriptsPreProceso() must end in
    // a separator.
    const QString ancla = CarpetaScriptsPreProceso() + QStringLiteral("prueba_automatizacion.xls");
    EXPECT_TRUE(a.resultado.startsWith(QStringLiteral("COMANDO DE PRUEBA:\r\n\"")));
    // The command shown to the user quotes the path, and the option follows it outside the quotes.
    EXPECT_TRUE(a.resultado.contains(QStringLiteral("\"") + ancla + QStringLiteral("\" --visible\r\n")))
        << a.resultado.toStdString();
    EXPECT_TRUE(a.ultimaSalidaPrueba().contains(QStringLiteral("'--visible'")))
        << a.ultimaSalidaPrueba().toStdString();
    // The script received the same path the command shows, and not merely a text that mentions it.
    EXPECT_TRUE(a.ultimaSalidaPrueba().contains(ancla));
    EXPECT_TRUE(a.pruebaExitosa());
}

// A version kept outside the scripts folder is not run, and the message says why.
TEST_F(AsistenteScriptTest, AVersionOutsideTheScriptsFolderIsNotRunAndTheUserIsToldWhy)
{
    falsa.script = QString::fromUtf8(kScriptBueno);
    const QString fuera = escribir(enDatos(QStringLiteral("otros/lista_b.py")), "print('viejo')\n");
    AsistenteScript a = asistente();
    a.CargarScript(fuera, origen, false);
    a.setPrompt(QStringLiteral("cambiar"));
    a.GenerarScriptTemporal();
    // Generating works outside the scripts folder; it is only the run that is refused.
    ASSERT_TRUE(a.probarHabilitado);
    dialogos->expectMessage(AnswerYes).expectMessage(AnswerOK,
                                                     QStringLiteral("no está en la carpeta de scripts"));
    a.ProbarScript();
    EXPECT_FALSE(a.pruebaExitosa());
    EXPECT_FALSE(QFileInfo::exists(enDatos(QStringLiteral("listas/precios_procesado.xls"))));
    // No exit code is reported, because no process was started for the version.
    EXPECT_FALSE(dialogos->prompts().back().text.contains(QStringLiteral("Código de salida")));
}

// A cancelled test run stops the script; nothing it wrote remains and nothing can be accepted.
TEST_F(AsistenteScriptTest, CancellingATestRunStopsTheScriptAndChangesNothing)
{
    // Writes its result at once and then sleeps for 300 seconds. The cancel thus meets a script
    // that is still running and has already left a file to clear away.
    falsa.script =
        QStringLiteral("import sys, time\nfrom pathlib import Path\no = Path(sys.argv[1]).resolve()\n"
                       "(o.parent / (o.stem + '_procesado.xls')).write_text('medio')\n"
                       "time.sleep(300)\n");
    AsistenteScript a = asistente();
    a.CargarScript(original, origen, false);
    a.setPrompt(QStringLiteral("crear"));
    a.GenerarScriptTemporal();
    const QString procesado = enDatos(QStringLiteral("listas/precios_procesado.xls"));
    // Cancelled once the script has written its file: the window's "Cancelar" while it waits.
    QTimer vigia;
    // The timer can fire because ProbarScript keeps handling events while it waits. Waiting for
    // the file makes the cancel fall after the write and not before it.
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (QFileInfo::exists(procesado))
            a.CancelarEspera();
    });
    vigia.start(20);
    // Only the review is answered: a cancelled run must not follow with a result box.
    dialogos->expectMessage(AnswerYes);
    a.ProbarScript();
    EXPECT_EQ(a.estado, QStringLiteral("Prueba cancelada. El original permanece sin cambios."));
    EXPECT_FALSE(a.pruebaExitosa());
    EXPECT_FALSE(a.aceptarHabilitado);
    EXPECT_FALSE(a.ocupado);
    // The result written before the cancel is removed, so it cannot be taken for the outcome of a
    // finished run.
    EXPECT_FALSE(QFileInfo::exists(procesado));
}

// The real client against a stand-in that never answers: "Cancelar" ends the generation, the
// previous version stays and nothing new is written.
TEST_F(AsistenteScriptTest, CancellingTheAiWaitKeepsThePreviousVersion)
{
    falsa.script = QString::fromUtf8(kScriptBueno);
    QTcpServer mudo;
    // Port 0 lets the system choose a free one; serverPort() then gives the number for the
    // address.
    ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost, 0));
    int pedidosMudo = 0;
    // Takes the connection, counts it and never replies, so the client stays waiting. The sockets
    // belong to the server, which deletes them with itself.
    QObject::connect(&mudo, &QTcpServer::newConnection, [&] {
        while (mudo.nextPendingConnection())
            ++pedidosMudo;
    });
    const ConfiguracionIA config{
        QStringLiteral("http://127.0.0.1:%1/v1/chat/completions").arg(mudo.serverPort()), QString(),
        QStringLiteral("sk-secreta"), kGenerousWaitMs};
    // Captured by reference, so setting it later changes what the factory makes: the first version
    // comes from the fake and the second request goes through the real client.
    bool real = false;
    AsistenteScript a([&]() -> std::unique_ptr<ComponenteIA> {
        if (real)
            return std::make_unique<ClienteIA>(config);
        auto ia = std::make_unique<IAFalsa>(falsa);
        ia->pedidos = &pedidos;
        return ia;
    });
    a.CargarScript(original, origen, false);
    a.setPrompt(QStringLiteral("crear"));
    a.GenerarScriptTemporal();
    const QString version = a.rutaPyTemporal();
    ASSERT_FALSE(version.isEmpty());
    const QStringList antes = archivosScripts();

    real = true;
    QTimer vigia;
    // Cancels only once the request has arrived, so that what is interrupted is the wait for the
    // answer and not the start of the command.
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (pedidosMudo > 0)
            a.CancelarEspera();
    });
    vigia.start(20);
    a.GenerarScriptTemporal(); // no box: a cancel is no error
    // A single connection: the client does not try again after the cancel.
    EXPECT_EQ(pedidosMudo, 1);
    EXPECT_EQ(a.rutaPyTemporal(), version);
    EXPECT_EQ(archivosScripts(), antes);
    EXPECT_EQ(a.estado, QStringLiteral("Generación cancelada. El original permanece sin cambios."));
    // A cancel the user chose is no error to take to support.
    EXPECT_EQ(a.resultado, QStringLiteral("Generación cancelada. No se realizó ningún cambio."));
    EXPECT_FALSE(a.ocupado);
}

// The AI's key stays in the request's header: the version's test run gets it neither on its
// command line nor in its environment, and no message of the assistant shows it.
TEST_F(AsistenteScriptTest, TheAiKeyReachesNoCommandLineNorMessage)
{
    // Prints its arguments and the values of its environment, so a key passed along either way
    // would turn up in the run's output.
    const QByteArray script = "import os, sys\nfrom pathlib import Path\nprint(' '.join(sys.argv))\n"
                              "print(' '.join(os.environ.values()))\no = Path(sys.argv[1]).resolve()\n"
                              "(o.parent / (o.stem + '_procesado.xls')).write_text('ok')\n";
    QByteArray contenido = "```python\n" + script + "```";
    // Backslashes are escaped first. Done last, the ones just added for quotes and line breaks
    // would be doubled and the JSON would carry a different script.
    contenido.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n");
    const QByteArray cuerpo = R"({"choices":[{"message":{"content":")" + contenido + R"("}}]})";
    QTcpServer servidor;
    ASSERT_TRUE(servidor.listen(QHostAddress::LocalHost, 0));
    QByteArray pedido;
    QObject::connect(&servidor, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = servidor.nextPendingConnection())
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                // A request may arrive in several pieces, so they are gathered until it is whole.
                pedido += socket->readAll();
                const qsizetype fin = pedido.indexOf("\r\n\r\n");
                // The number starts 16 characters after the header's name, the length of
                // `Content-Length: `, and ends at the carriage return.
                const qsizetype largo =
                    pedido.mid(pedido.indexOf("Content-Length: ") + 16, 12).split('\r').first().toLongLong();
                // Answers only when the headers, the four characters that close them and the whole
                // body are there. Before that it waits for the next piece, and a length read too
                // early does no harm because `fin` is still negative.
                if (fin < 0 || pedido.size() < fin + 4 + largo)
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(cuerpo.size()) +
                              "\r\nConnection: close\r\n\r\n" + cuerpo);
                socket->disconnectFromHost();
            });
    });
    const ConfiguracionIA config{QStringLiteral("http://127.0.0.1:%1/v1").arg(servidor.serverPort()),
                                 QString(), QStringLiteral("sk-secreta-123"), kGenerousWaitMs};
    AsistenteScript a([&] { return std::make_unique<ClienteIA>(config); });
    a.CargarScript(original, origen, false);
    a.setPrompt(QStringLiteral("crear"));
    a.GenerarScriptTemporal();
    ASSERT_TRUE(a.probarHabilitado) << a.resultado.toStdString();
    // The key did travel in the request; without this the checks for its absence below would also
    // pass for a client that never used it.
    EXPECT_TRUE(pedido.contains("Authorization: Bearer sk-secreta-123"));
    dialogos->expectMessage(AnswerYes).expectMessage(AnswerOK,
                                                     QStringLiteral("La prueba finalizó correctamente."));
    a.ProbarScript();
    // Finding the option proves that the output really holds the script's arguments, which gives
    // the next check its meaning.
    EXPECT_TRUE(a.ultimaSalidaPrueba().contains(QStringLiteral("--visible")))
        << a.ultimaSalidaPrueba().toStdString();
    EXPECT_FALSE(a.ultimaSalidaPrueba().contains(QStringLiteral("sk-secreta")));
    EXPECT_FALSE(a.resultado.contains(QStringLiteral("sk-secreta")));
    // Looks through the boxes shown during the whole test, the review of the code among them.
    for (const auto& p : dialogos->prompts())
        EXPECT_FALSE(p.text.contains(QStringLiteral("sk-secreta")));
}

TEST_F(AsistenteScriptTest, EmptyAnswerAndRaisedErrorsAreShown)
{
    AsistenteScript a = asistente();
    a.CargarScript(original, origen, false);
    a.setPrompt(QStringLiteral("¿por qué falla?"));
    // Two spaces: an answer that is blank once trimmed counts as no answer.
    falsa.respuesta = QStringLiteral("  ");
    dialogos->expectMessage(AnswerOK, QStringLiteral("El asistente no devolvio una respuesta."));
    a.ConsultarAsistente();
    // The question is not kept either, so a failed consultation leaves no half exchange in the
    // conversation.
    EXPECT_EQ(a.historial(), QString());

    // An error raised inside a command is shown with its number; the window carries on.
    falsa.lanzar = true;
    dialogos->expectMessage(AnswerOK, QStringLiteral("Error al generar el script temporal.\r\n\r\nNro: 5\r\n"
                                                     "Detalle: Argumento no válido."));
    a.GenerarScriptTemporal();
    // The error leaves the command through its normal end, which clears the busy mark so that
    // another command can start.
    EXPECT_FALSE(a.ocupado);
    EXPECT_TRUE(a.resultado.contains(QStringLiteral("Argumento no válido.")));
}

// A file named "backup" beside the script makes the backup fail: error 2101 with its "Nro:" line,
// the script unchanged and the version kept for another try.
TEST_F(AsistenteScriptTest, AFailedBackupShowsItsNumberAndLeavesTheScript)
{
    escribir(original, "print('viejo')\n");
    // A file already has the name the backup folder needs, so the folder cannot be created.
    escribir(enDatos(QStringLiteral("scripts_preproceso/backup")), "no soy una carpeta");
    falsa.script = QString::fromUtf8(kScriptBueno);
    AsistenteScript a = asistente();
    a.CargarScript(original, origen, false);
    a.setPrompt(QStringLiteral("cambiar"));
    a.GenerarScriptTemporal();
    dialogos->expectMessage(AnswerYes).expectMessage(AnswerOK);
    a.ProbarScript();
    // The run has to pass first, so that the refusal below can only come from the backup.
    ASSERT_TRUE(a.pruebaExitosa());
    // The number is 2101 added to the base COM keeps for an application's own errors: -2147221504
    // + 2101 = -2147219403.
    dialogos->expectMessage(AnswerYes).expectMessage(
        AnswerOK, QStringLiteral("Error al aceptar el cambio del script.\r\n\r\nNro: -2147219403\r\n"
                                 "Detalle: No se pudo verificar el backup del original."));
    EXPECT_FALSE(a.AceptarCambio());
    EXPECT_FALSE(a.CambioAceptado);
    EXPECT_EQ(leerArchivo(original), QStringLiteral("print('viejo')\n"));
    // The backup comes before the script is overwritten, so its failure stops the change with both
    // files still in place.
    EXPECT_TRUE(QFileInfo::exists(a.rutaPyTemporal()));
}

} // namespace corvina::test

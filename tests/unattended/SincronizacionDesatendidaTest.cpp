/*
 * Exercises the unattended synchronization of a price list from the outside: each test inserts
 * list rows, writes source files, calls SincronizarListaSilenciosa and looks at what the run
 * leaves behind, such as its exit code, the list's row, the audit rows and the day's log. The
 * synchronization itself is replaced by a double that records its calls, so a test can tell a
 * skipped or refused run from one that went ahead. The dialog service, the installed run and the
 * user name are shared by the whole process, so the fixture replaces them before a test and puts
 * them back afterwards. The last tests check the log file's naming and the file hash directly.
 */
#include "unattended/EntornoDesatendido.h"

#include "unattended/EjecutorSincronizacion.h"
#include "unattended/HashArchivo.h"
#include "unattended/SincronizacionDesatendida.h"

#include "platform/koranet/SqlLiteral.h"
#include "support/FixedClock.h"

#include <QDir>
#include <functional>

namespace corvina::test {
namespace {

// Stands in for the synchronization run: counts the list's runs in its row through the real
// database and asks one Yes/No question, as the run's messages do.
class EjecutorDePrueba : public EjecutorSincronizacion {
public:
    // Returns whatever the test has left in resultado and touches the row in either case, so
    // Actualizados counts calls to the run, not successful runs.
    ResultadoSincronizacion sincronizar(const QString& nombreLista) override
    {
        listas << nombreLista;
        // ISNULL lets the first run count from 0: in SQL NULL + 1 stays NULL, and the counter
        // would never leave it.
        gDB().EjecutaConsultaSQL(
            QStringLiteral("UPDATE V_TA_TREVALO SET Actualizados = ISNULL(Actualizados, 0) + 1 "
                           "WHERE Proveedor = ") +
            SQLValue(ado::Value(nombreLista), QStringLiteral("'")));
        // The answer is only stored, not acted on, so a test can check what the dialog service
        // replies when nobody is there to press a button.
        respuesta = MostrarMensaje(QStringLiteral("Desea continuar?"), MsgStyle::YesNo | MsgStyle::Question,
                                   QStringLiteral("Sincronizar"));
        return resultado;
    }
    QStringList listas;
    int respuesta = 0;
    // Success with one updated row unless a test says otherwise; the log reports these values as
    // "altas 0, actualizados 1, sin cambios 0, errores 0". The last member is the reason that is
    // logged when the run fails.
    ResultadoSincronizacion resultado{true, 0, 1, 0, 0, QString()};
};

// GoogleTest builds a new fixture object for each test, so the double starts with no recorded
// lists and a successful result. Tests change its behaviour through ejecutor->resultado before
// calling the run.
class SincronizacionDesatendidaTest : public EntornoDesatendido {
protected:
    // The base set-up comes first and its tear-down last, so the replaced services live entirely
    // inside the environment it prepares. The two setters return what was installed before, which
    // must be kept for TearDown.
    void SetUp() override
    {
        EntornoDesatendido::SetUp();
        m_dialogosAnteriores = setDialogs(makeDialogosDesatendidos());
        m_ejecutorAnterior = setEjecutorSincronizacion(ejecutor);
        gUsuarioSistema = QStringLiteral("ANA");
    }
    // Undoes SetUp in reverse. It also covers the tests that install a null run halfway, because
    // the saved pointer is put back whatever is installed at that moment.
    void TearDown() override
    {
        setEjecutorSincronizacion(m_ejecutorAnterior);
        setDialogs(m_dialogosAnteriores);
        gUsuarioSistema.clear();
        EntornoDesatendido::TearDown();
    }

    // Inserts one list. The hash and the run counter are left out of the statement, so they hold
    // nothing until a run writes them. With genera set, the list's script is the one that creates
    // the source, and tabla may then be empty.
    void lista(const QString& nombre, const QString& tabla, const QString& script = QString(),
               bool genera = false)
    {
        base.exec(
            QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor, Tabla, PreProceso, PreProcesoGeneraArchivo) "
                           "VALUES (%1, %2, %3, %4)")
                .arg(texto(nombre), texto(tabla), texto(script),
                     genera ? QStringLiteral("1") : QStringLiteral("0")));
    }
    // Reads one column of one list as text. The column name goes into the SQL as it stands, so
    // pass a literal column name; the list name is quoted by texto().
    QString dato(const QString& columna, const QString& nombre = QStringLiteral("Lista A"))
    {
        return leer(
            QStringLiteral("SELECT %1 FROM V_TA_TREVALO WHERE Proveedor = %2").arg(columna, texto(nombre)));
    }
    // The audit rows in order, as "kind|list|text".
    QStringList auditoria()
    {
        // The message text of an audit row is read from SYSTEMUSER and the list name from
        // IdComprobante. TC is not part of the result but is checked on each row, so a row written
        // under another mark fails the test that reads it.
        QStringList filas;
        ado::Recordset rs;
        EXPECT_TRUE(
            rs.open(QStringLiteral("SELECT Tipo_accion, IdComprobante, SYSTEMUSER, TC FROM V_MV_CPTEACCIONES "
                                   "ORDER BY ID"),
                    base.connection()));
        // A failed open is reported by the EXPECT above without stopping the helper, hence the
        // isOpen() test before the recordset is touched.
        for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
            EXPECT_EQ(TextoCampo(rs.value(3)), QStringLiteral("PSYN"));
            // The kind is trimmed so that "M", "B" and "ER" compare equal whatever padding the
            // column adds; the other two values are compared exactly.
            filas << TextoCampo(rs.value(0)).trimmed() + QLatin1Char('|') + TextoCampo(rs.value(1)) +
                         QLatin1Char('|') + TextoCampo(rs.value(2));
        }
        return filas;
    }

    // Ownership is shared with the installed service, so the recorded calls can still be read
    // after a test has replaced the installed run with null.
    std::shared_ptr<EjecutorDePrueba> ejecutor = std::make_shared<EjecutorDePrueba>();

private:
    std::shared_ptr<Dialogs> m_dialogosAnteriores;
    std::shared_ptr<EjecutorSincronizacion> m_ejecutorAnterior;
};

// Follows one list through three starts: no stored hash, so it runs; the same hash, so it is
// skipped; a changed file, so it runs again. The double's call count goes 1, 1, 2.
TEST_F(SincronizacionDesatendidaTest, FirstRunSynchronizesAndStoresTheHashSecondSkipsUntilTheSourceChanges)
{
    const QString origen = escribir(enDatos(QStringLiteral("fuentes/precios.csv")), "codigo;precio\n1;10\n");
    lista(QStringLiteral("Lista A"), origen);

    EXPECT_EQ(SincronizarListaSilenciosa(QStringLiteral("Lista A")), SalidaDesatendida::Correcta);
    EXPECT_EQ(ejecutor->listas, QStringList{QStringLiteral("Lista A")});
    // Nobody can answer, so a Yes/No question gets the answer that does not go ahead.
    EXPECT_EQ(ejecutor->respuesta, AnswerNo);
    EXPECT_EQ(dato(QStringLiteral("UltimoHashProcesado")), HashArchivo(origen));
    EXPECT_EQ(auditoria(), (QStringList{QStringLiteral("M|Lista A|Inicio sincronizacion automatica"),
                                        QStringLiteral("M|Lista A|Fin sincronizacion automatica")}));
    // The question the double asked shows up between the start line and the totals as "title:
    // text", which is the only trace an unanswered message leaves for whoever reads the log.
    EXPECT_EQ(lineasLog(), (QStringList{QStringLiteral("Inicio sincronizacion automatica: Lista A"),
                                        QStringLiteral("Sincronizar: Desea continuar?"),
                                        QStringLiteral("Lista 'Lista A': altas 0, actualizados 1, "
                                                       "sin cambios 0, errores 0"),
                                        QStringLiteral("Fin sincronizacion automatica: Lista A")}));
    EXPECT_TRUE(QFileInfo(RutaLogSync()).fileName().startsWith(QStringLiteral("sync_")));
    EXPECT_EQ(QFileInfo(RutaLogSync()).absolutePath(), enDatos(QStringLiteral("logs")));

    // A skipped run is still a success for the caller. What proves the skip is the unchanged call
    // count and the row's counter staying at 1.
    EXPECT_EQ(SincronizarListaSilenciosa(QStringLiteral("Lista A")), SalidaDesatendida::Correcta);
    EXPECT_EQ(ejecutor->listas.size(), 1);
    EXPECT_EQ(dato(QStringLiteral("Actualizados")), QStringLiteral("1"));
    // mid(2) passes over the two rows of the first run. The skipped run closes with a "B" row in
    // place of the usual end row, so code that pairs start and end rows must accept both.
    EXPECT_EQ(auditoria().mid(2),
              (QStringList{QStringLiteral("M|Lista A|Inicio sincronizacion automatica"),
                           QStringLiteral("B|Lista A|Sin cambios respecto al ultimo procesado, se omite")}));
    EXPECT_EQ(lineasLog().last(), QStringLiteral("Sin cambios en 'Lista A', se omite la sincronizacion."));

    // The new text is as long as the old one, with 12 in place of 10, so comparing file sizes
    // would miss the change; the contents have to be hashed.
    escribir(origen, "codigo;precio\n1;12\n");
    EXPECT_EQ(SincronizarListaSilenciosa(QStringLiteral("Lista A")), SalidaDesatendida::Correcta);
    EXPECT_EQ(ejecutor->listas.size(), 2);
    EXPECT_EQ(dato(QStringLiteral("UltimoHashProcesado")), HashArchivo(origen));
}

TEST_F(SincronizacionDesatendidaTest, NameWithBlanksInAnotherLetterCaseStillRuns)
{
    const QString origen = escribir(enDatos(QStringLiteral("precios.csv")), "a;b\n");
    lista(QStringLiteral("Lista A"), origen);
    // A second list on the same source: if the hash were stored by source, or without a filter on
    // the name, Lista B would receive it too and the last check would fail.
    lista(QStringLiteral("Lista B"), origen);

    EXPECT_EQ(SincronizarListaSilenciosa(QStringLiteral("  LISTA a ")), SalidaDesatendida::Correcta);
    // The run gets the list as configured; the audit rows carry the name as it was passed.
    EXPECT_EQ(ejecutor->listas, QStringList{QStringLiteral("Lista A")});
    // The outer blanks are gone but the letter case is the caller's, so audit rows of one list can
    // carry differently written names.
    EXPECT_EQ(auditoria().first(), QStringLiteral("M|LISTA a|Inicio sincronizacion automatica"));
    EXPECT_EQ(dato(QStringLiteral("UltimoHashProcesado")), HashArchivo(origen));
    EXPECT_EQ(dato(QStringLiteral("UltimoHashProcesado"), QStringLiteral("Lista B")), QString());
}

TEST_F(SincronizacionDesatendidaTest, StoredHashInUpperCaseStillCountsAsUnchanged)
{
    const QString origen = escribir(enDatos(QStringLiteral("precios.csv")), "a;b\n");
    lista(QStringLiteral("Lista A"), origen);
    // HashArchivo returns lower-case hexadecimal, so the stored text differs from the computed one
    // in case alone. The update needs no WHERE because the table holds a single list here.
    base.exec(QStringLiteral("UPDATE V_TA_TREVALO SET UltimoHashProcesado = %1")
                  .arg(texto(HashArchivo(origen).toUpper())));

    EXPECT_EQ(SincronizarListaSilenciosa(QStringLiteral("Lista A")), SalidaDesatendida::Correcta);
    EXPECT_TRUE(ejecutor->listas.isEmpty());
}

TEST_F(SincronizacionDesatendidaTest, UnknownListIsLoggedAndEndsWithANonZeroCode)
{
    // Another list is present, so the lookup has to fail on the name and not merely because the
    // table is empty.
    lista(QStringLiteral("Lista A"), enDatos(QStringLiteral("precios.csv")));

    EXPECT_EQ(SincronizarListaSilenciosa(QStringLiteral("Lista Z")), SalidaDesatendida::ListaNoEncontrada);
    EXPECT_TRUE(ejecutor->listas.isEmpty());
    // The refusal is an "ER" row between the ordinary start and end rows. The log line for the
    // same refusal also ends in " Se aborta.", which the audit text does not have.
    EXPECT_EQ(auditoria(),
              (QStringList{QStringLiteral("M|Lista Z|Inicio sincronizacion automatica"),
                           QStringLiteral("ER|Lista Z|No se encontro la lista 'Lista Z' configurada"),
                           QStringLiteral("M|Lista Z|Fin sincronizacion automatica")}));
    EXPECT_EQ(lineasLog(),
              (QStringList{QStringLiteral("Inicio sincronizacion automatica: Lista Z"),
                           QStringLiteral("No se encontro la lista 'Lista Z' configurada. Se aborta."),
                           QStringLiteral("Fin sincronizacion automatica: Lista Z")}));
}

// A run refused before the list is read ends its day's log and its audit as every run does.
TEST_F(SincronizacionDesatendidaTest, ARunRefusedAtStartStillWritesItsEndLine)
{
    // One way for a run to be refused. An empty string from preparar means that no row is
    // inserted, which is how the unknown list is produced.
    struct Caso {
        const char* nombre;
        std::function<QString()> preparar; // the list's source
        int salida;
        const char* motivo; // a line of the log before the end
    };
    // The cases follow the checks from the list to its file: no row, a path with nothing behind
    // it, a path that is a folder, and a file of 0 bytes. Each has its own exit code, so a
    // scheduler can tell them apart.
    const std::vector<Caso> casos{
        {"unknown list", [] { return QString(); }, SalidaDesatendida::ListaNoEncontrada,
         "No se encontro la lista 'Lista A' configurada. Se aborta."},
        {"missing source", [this] { return enDatos(QStringLiteral("no-esta.csv")); },
         SalidaDesatendida::OrigenInexistente, "Archivo origen no existe: "},
        {"source is a folder",
         [this] {
             const QString carpeta = enDatos(QStringLiteral("carpeta.csv"));
             QDir().mkpath(carpeta);
             return carpeta;
         },
         SalidaDesatendida::OrigenIlegible, "El origen es una carpeta, no un archivo: "},
        {"empty source", [this] { return escribir(enDatos(QStringLiteral("vacio.csv")), ""); },
         SalidaDesatendida::OrigenSinFilas, "esta vacio (0 bytes)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Rows and log are cleared for each case, because the checks on the first and last entries
        // would otherwise read those of the case before.
        base.exec(QStringLiteral("DELETE FROM V_TA_TREVALO"));
        base.exec(QStringLiteral("DELETE FROM V_MV_CPTEACCIONES"));
        QFile::remove(RutaLogSync());
        const QString origen = c.preparar();
        if (!origen.isEmpty())
            lista(QStringLiteral("Lista A"), origen);
        EXPECT_EQ(SincronizarListaSilenciosa(QStringLiteral("Lista A")), c.salida);
        const QStringList lineas = lineasLog();
        // Stops the test before at(size - 2) is used: a refused run has at least a start line, a
        // reason and an end line.
        ASSERT_GE(lineas.size(), 3);
        EXPECT_EQ(lineas.first(), QStringLiteral("Inicio sincronizacion automatica: Lista A"));
        EXPECT_TRUE(lineas.at(lineas.size() - 2).contains(QLatin1String(c.motivo)))
            << lineas.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(lineas.last(), QStringLiteral("Fin sincronizacion automatica: Lista A"));
        EXPECT_EQ(auditoria().last(), QStringLiteral("M|Lista A|Fin sincronizacion automatica"));
    }
    EXPECT_TRUE(ejecutor->listas.isEmpty());

    // Nor does a run stop without it when no synchronization is installed.
    QFile::remove(RutaLogSync());
    // The source exists and has rows, so none of the refusals above applies and the missing run is
    // the one thing left to stop the list.
    lista(QStringLiteral("Lista B"), escribir(enDatos(QStringLiteral("b.csv")), "a;b\n1;2\n"));
    setEjecutorSincronizacion(nullptr);
    EXPECT_EQ(SincronizarListaSilenciosa(QStringLiteral("Lista B")), SalidaDesatendida::SinEjecutor);
    EXPECT_EQ(lineasLog().last(), QStringLiteral("Fin sincronizacion automatica: Lista B"));
}

// A database that asks for a later program (0.10.0, above 0.2.0 by numbers, below it as text): no list
// runs, the day's log says which version it needs and the start ends with its own code; the list's
// settings are read as before and the database keeps what it asks for.
TEST_F(SincronizacionDesatendidaTest, ADatabaseThatAsksForALaterProgramRunsNoListAndSaysWhichVersion)
{
    lista(QStringLiteral("Lista A"), escribir(enDatos(QStringLiteral("a.csv")), "a;b\n1;2\n"));
    // Leaves exactly one requirement row, so the version read back later is known to be this one.
    base.exec(QStringLiteral("DELETE FROM CORVINA_PROGRAMA"));
    base.exec(QStringLiteral("INSERT INTO CORVINA_PROGRAMA (Clave, VersionMinima) VALUES (1, '0.10.0')"));

    EXPECT_EQ(SincronizarListaSilenciosa(QStringLiteral("Lista A")), SalidaDesatendida::VersionAnterior);
    EXPECT_TRUE(ejecutor->listas.isEmpty());
    const QStringList lineas = lineasLog();
    // Just three lines, start, refusal and end, which shows that nothing about the list or its
    // source was logged. The assertion also guards the at(1) calls below.
    ASSERT_EQ(lineas.size(), 3) << lineas.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(
        lineas.at(1).startsWith(QStringLiteral("Esta base de datos pide la version 0.10.0 de Corvina")))
        << lineas.at(1).toStdString();
    EXPECT_TRUE(lineas.at(1).contains(QStringLiteral("este programa es la version 0.2.0")));
    EXPECT_TRUE(lineas.at(1).endsWith(QStringLiteral(" Se aborta.")));
    EXPECT_EQ(lineas.last(), QStringLiteral("Fin sincronizacion automatica: Lista A"));
    // No hash was stored, so the list is not taken for processed when a program that is new enough
    // starts it later.
    EXPECT_EQ(dato(QStringLiteral("UltimoHashProcesado")), QString());
    EXPECT_EQ(leer(QStringLiteral("SELECT VersionMinima FROM CORVINA_PROGRAMA")), QStringLiteral("0.10.0"));

    // Asking for this version or an earlier one, the list runs, and the database asks for this one.
    base.exec(QStringLiteral("UPDATE CORVINA_PROGRAMA SET VersionMinima = '0.1.0'"));
    EXPECT_EQ(SincronizarListaSilenciosa(QStringLiteral("Lista A")), SalidaDesatendida::Correcta);
    EXPECT_EQ(ejecutor->listas, QStringList{QStringLiteral("Lista A")});
    EXPECT_EQ(leer(QStringLiteral("SELECT VersionMinima FROM CORVINA_PROGRAMA")), QStringLiteral("0.2.0"));
}

TEST_F(SincronizacionDesatendidaTest, FailedRunKeepsTheOldHashSoTheNextRunTriesAgain)
{
    const QString origen = escribir(enDatos(QStringLiteral("precios.csv")), "a;b\n");
    lista(QStringLiteral("Lista A"), origen);
    // Only the first member and the reason matter here; the reason is expected at the end of the
    // log line, after the list's name.
    ejecutor->resultado =
        ResultadoSincronizacion{false, 0, 0, 0, 0, QStringLiteral("no se pudo abrir el origen")};

    EXPECT_EQ(SincronizarListaSilenciosa(QStringLiteral("Lista A")),
              SalidaDesatendida::SincronizacionFallida);
    // Storing the hash despite the failure would make the next start see an unchanged source and
    // skip a list that was never synchronized.
    EXPECT_EQ(dato(QStringLiteral("UltimoHashProcesado")), QString());
    EXPECT_TRUE(lineasLog().contains(
        QStringLiteral("No se pudo sincronizar la lista 'Lista A': no se pudo abrir el origen")));
    EXPECT_EQ(auditoria().last(), QStringLiteral("M|Lista A|Fin sincronizacion automatica"));

    // The reason text stays in resultado, so this also shows that correcto alone decides the
    // outcome. The file has not changed, so the second call happens only because no hash was kept.
    ejecutor->resultado.correcto = true;
    EXPECT_EQ(SincronizarListaSilenciosa(QStringLiteral("Lista A")), SalidaDesatendida::Correcta);
    EXPECT_EQ(ejecutor->listas.size(), 2);
    EXPECT_EQ(dato(QStringLiteral("UltimoHashProcesado")), HashArchivo(origen));
}

TEST_F(SincronizacionDesatendidaTest, ListWithAUsableScriptRunsEveryTimeAndStoresNoHash)
{
    const QString origen = escribir(enDatos(QStringLiteral("precios.csv")), "a;b\n");
    // The script has to exist on disk under the data folder's scripts_preproceso; its contents do
    // not matter, since the double never runs it.
    const QString script = escribir(enDatos(QStringLiteral("scripts_preproceso/p.py")), "pass\n");
    lista(QStringLiteral("Lista A"), origen, script);

    EXPECT_EQ(SincronizarListaSilenciosa(QStringLiteral("Lista A")), SalidaDesatendida::Correcta);
    EXPECT_EQ(SincronizarListaSilenciosa(QStringLiteral("Lista A")), SalidaDesatendida::Correcta);
    // Two starts on an untouched source give two runs, where a list without a script would have
    // skipped the second. An unchanged source does not mean unchanged output once a script works
    // on it.
    EXPECT_EQ(ejecutor->listas.size(), 2);
    EXPECT_EQ(dato(QStringLiteral("UltimoHashProcesado")), QString());
}

TEST_F(SincronizacionDesatendidaTest, ListWhoseScriptCreatesTheSourceGetsAnAnchorPath)
{
    // No source path, no script path, but the flag that says a script creates the source. Without
    // that flag an empty path is a missing source and the run is refused.
    lista(QStringLiteral("Lista A/B: 2024"), QString(), QString(), true);

    EXPECT_EQ(SincronizarListaSilenciosa(QStringLiteral("Lista A/B: 2024")), SalidaDesatendida::Correcta);
    // Characters that cannot be used in a file name become "_" one by one and blanks stay: "Lista
    // A/B: 2024" gives "Lista A_B_ 2024.xls". The path is also written back to the list's Tabla.
    const QString ancla = enDatos(QStringLiteral("ListasDescargadas/Lista A_B_ 2024.xls"));
    EXPECT_EQ(dato(QStringLiteral("Tabla"), QStringLiteral("Lista A/B: 2024")), ancla);
    EXPECT_TRUE(QFileInfo(enDatos(QStringLiteral("ListasDescargadas"))).isDir());
    EXPECT_TRUE(
        lineasLog().contains(QStringLiteral("Lista 'Lista A/B: 2024' sin ruta ancla configurada; se asigna "
                                            "automaticamente: ") +
                             ancla));
    EXPECT_EQ(ejecutor->listas, QStringList{QStringLiteral("Lista A/B: 2024")});
}

TEST_F(SincronizacionDesatendidaTest, MissingSourceIsAnErrorRowAndNoRun)
{
    const struct {
        const char* tabla;
        const char* texto;
    } casos[] = {
        // The audit writer trims the text.
        {"", "Archivo origen no existe:"},
        {"/no/existe/precios.csv", "Archivo origen no existe: /no/existe/precios.csv"},
    };
    // Both cases use the same list name, so the rows and the audit are emptied first; otherwise
    // the second case could find the error row of the first.
    for (const auto& c : casos) {
        base.exec(QStringLiteral("DELETE FROM V_TA_TREVALO"));
        base.exec(QStringLiteral("DELETE FROM V_MV_CPTEACCIONES"));
        lista(QStringLiteral("Lista A"), QString::fromUtf8(c.tabla));
        EXPECT_EQ(SincronizarListaSilenciosa(QStringLiteral("Lista A")),
                  SalidaDesatendida::OrigenInexistente);
        EXPECT_TRUE(auditoria().contains(QStringLiteral("ER|Lista A|") + QString::fromUtf8(c.texto)))
            << auditoria().join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(ejecutor->listas.isEmpty());
}

TEST_F(SincronizacionDesatendidaTest, WithoutAnInstalledRunTheListIsNotSynchronized)
{
    const QString origen = escribir(enDatos(QStringLiteral("precios.csv")), "a;b\n");
    lista(QStringLiteral("Lista A"), origen);
    setEjecutorSincronizacion(nullptr);

    EXPECT_EQ(SincronizarListaSilenciosa(QStringLiteral("Lista A")), SalidaDesatendida::SinEjecutor);
    // With no hash stored, the list is still pending and runs as soon as a synchronization is
    // installed.
    EXPECT_EQ(dato(QStringLiteral("UltimoHashProcesado")), QString());
}

TEST_F(SincronizacionDesatendidaTest, LogFileIsChosenAtTheFirstLineAndKeptPastMidnight)
{
    // The clock starts one second before midnight and is then moved six seconds on, so the two
    // lines fall on different days.
    ScopedFixedClock reloj(QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)));
    EscribirLogSync(QStringLiteral("primera"));
    reloj->set(QDateTime(QDate(2026, 4, 1), QTime(0, 0, 5)));
    // A text with a line break is written as one entry: the stamp stands before "segunda" and the
    // line "sigue" has none, so a reader of the log cannot expect a date on each line.
    EscribirLogSync(QStringLiteral("segunda\nsigue"));

    // The name keeps the date of the first line, 20260331, while the second line's own stamp
    // already shows 2026-04-01. One run therefore stays in one file.
    EXPECT_EQ(RutaLogSync(), enDatos(QStringLiteral("logs/sync_20260331.log")));
    QFile f(RutaLogSync());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("2026-03-31 23:59:59 - primera\n"
                                                             "2026-04-01 00:00:05 - segunda\nsigue\n"));
}

TEST(HashArchivoTest, Md5OfTheBytesOrEmptyWhenUnreadable)
{
    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath(QStringLiteral("abc.txt"));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("abc");
    // Closing writes out QFile's buffer; hashing before that could read an empty file.
    f.close();
    // The published MD5 test value for "abc", in lower-case hexadecimal.
    EXPECT_EQ(HashArchivo(ruta), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // A missing file and a folder both give an empty string and not the hash of no bytes, so
    // callers can tell "could not be read" from "empty file".
    EXPECT_EQ(HashArchivo(carpeta.filePath(QStringLiteral("no.txt"))), QString());
    EXPECT_EQ(HashArchivo(carpeta.path()), QString());
}

} // namespace
} // namespace corvina::test

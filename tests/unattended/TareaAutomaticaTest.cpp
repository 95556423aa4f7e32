/*
 * Checks how a list is turned into a row of TA_TAREAS_AUTOMATICAS that starts the program for that
 * list. The first tests compare pure text: the task code made from the list's name and the SQL
 * statement built from the task's data. The others call ProgramarTareaLista against the database,
 * with each message box announced beforehand through expectMessage, and then read the row back.
 * The rule behind them is that a new task starts disabled and that later calls refresh what ties
 * it to the program and the machine, never the schedule somebody has set.
 */
#include "common/ConfiguracionFixture.h"

#include "unattended/TareaAutomatica.h"

#include "common/Archivos.h"
#include "platform/koranet/KoraSistema.h"
#include "platform/system/AppInfo.h"

namespace corvina::test {
namespace {

// The name is put in upper case, each run of other characters becomes one "_", and none is kept at
// either end; accented letters count as letters. If nothing is left, as with "---", the word LISTA
// stands in.
TEST(CodigoTareaListaTest, CodeKeepsLettersAndDigitsUpToTwentyOneCharacters)
{
    // The cut at 21 comes before the final trim. "abcdefghijklmnopqrst--x" becomes 20 letters, "_"
    // and "X"; the first 21 characters end in "_", which is then dropped, leaving 20.
    const struct {
        const char* nombre;
        const char* codigo;
    } casos[] = {
        {"Lista A/B: 2024", "CORVINA_SYNC_LISTA_A_B_2024"},
        {"---", "CORVINA_SYNC_LISTA"},
        {"   ", "CORVINA_SYNC_LISTA"},
        {"abcdefghijklmnopqrstuvwxyzabcd", "CORVINA_SYNC_ABCDEFGHIJKLMNOPQRSTU"},
        {"abcdefghijklmnopqrstu--x", "CORVINA_SYNC_ABCDEFGHIJKLMNOPQRSTU"},
        {"abcdefghijklmnopqrst--x", "CORVINA_SYNC_ABCDEFGHIJKLMNOPQRST"},
        {"-- Ñandú  Sur --", "CORVINA_SYNC_ÑANDÚ_SUR"},
        {"D'Angelo", "CORVINA_SYNC_D_ANGELO"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(CodigoTareaLista(QString::fromUtf8(c.nombre)), QString::fromUtf8(c.codigo)) << c.nombre;
    // The older name follows another rule: case and blanks are kept and "/" and ":" are each
    // replaced by "_", so it cannot be derived from the code.
    EXPECT_EQ(NombreTareaAnterior(QStringLiteral("Lista A/B: 2024")),
              QStringLiteral("Corvina_Sync_Lista A_B_ 2024"));
}

TEST(SentenciaTareaAutomaticaTest, StatementTextWithApostrophesDoubled)
{
    // The members are, in order, the code, the list, the executable, the working folder and the
    // machine. The list's apostrophe must be doubled in both places where it appears, NOMBRE and
    // PARAMETROS.
    const DatosTarea datos{QStringLiteral("CORVINA_SYNC_D_ANGELO"), QStringLiteral("D'Angelo"),
                           QStringLiteral("/opt/corvina/corvina"), QStringLiteral("/opt/corvina"),
                           QStringLiteral("CAJA1")};
    // One statement covers both cases. The UPDATE branch leaves out HABILITADA, HORAEJECUCION,
    // INTERVALOMINUTOS and ESTADO, so a schedule already set survives; the INSERT branch gives
    // them their starting values, with 0 for disabled and an interval of 60 minutes.
    // FECHAMODIFICACION is set by the update alone.
    EXPECT_EQ(
        SentenciaTareaAutomatica(datos).toStdString(),
        "IF EXISTS(SELECT 1 FROM TA_TAREAS_AUTOMATICAS WHERE CODIGO='CORVINA_SYNC_D_ANGELO') "
        "UPDATE TA_TAREAS_AUTOMATICAS SET NOMBRE='Sincronizar lista: D''Angelo',"
        "EJECUTABLE='/opt/corvina/corvina',PARAMETROS='@ParametroAdicional=D''Angelo;',"
        "DIRECTORIOTRABAJO='/opt/corvina',EQUIPOEJECUCION='CAJA1',FECHAMODIFICACION=GETDATE() "
        "WHERE CODIGO='CORVINA_SYNC_D_ANGELO' "
        "ELSE INSERT INTO TA_TAREAS_AUTOMATICAS "
        "(CODIGO,NOMBRE,HABILITADA,TIPOEJECUCION,EJECUTABLE,PARAMETROS,DIRECTORIOTRABAJO,"
        "HORAEJECUCION,INTERVALOMINUTOS,TIMEOUTMINUTOS,MOSTRARVENTANA,EQUIPOEJECUCION,"
        "ESTADO,PROXIMAEJECUCION) VALUES ('CORVINA_SYNC_D_ANGELO','Sincronizar lista: D''Angelo',0,"
        "'INTERVALO','/opt/corvina/corvina','@ParametroAdicional=D''Angelo;','/opt/corvina','00:00',60,120,0,"
        "'CAJA1','ESPERANDO',NULL)");
}

// Adds readers for the task row to the family's database fixture, so a whole row can be compared
// as one string.
class TareaAutomaticaTest : public BaseFamiliaTest {
protected:
    // The row columns joined by "|" (bits read as True/False), NULL for a null.
    QString columnas(const QString& codigo,
                     const QString& lista = QStringLiteral(
                         "NOMBRE, HABILITADA, TIPOEJECUCION, EJECUTABLE, PARAMETROS, "
                         "DIRECTORIOTRABAJO, HORAEJECUCION, INTERVALOMINUTOS, TIMEOUTMINUTOS, "
                         "MOSTRARVENTANA, EQUIPOEJECUCION, ESTADO, PROXIMAEJECUCION"))
    {
        // If no row has the code, the result is an empty string, which differs from the "NULL"
        // given for a null column.
        ado::Recordset rs;
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT %1 FROM TA_TAREAS_AUTOMATICAS WHERE CODIGO = %2")
                                .arg(lista, texto(codigo)),
                            base.connection()));
        QStringList valores;
        for (int i = 0; rs.isOpen() && !rs.eof() && i < rs.fieldCount(); ++i)
            valores << (rs.value(i).isNull() ? QStringLiteral("NULL") : TextoCampo(rs.value(i)));
        return valores.join(QLatin1Char('|'));
    }
    QString carpeta() const
    {
        // RutaAplicacion() ends in a separator, since the executable's name is appended to it
        // directly. The task's working folder is stored without it, so the last character is cut
        // off.
        QString c = RutaAplicacion();
        c.chop(1);
        return c;
    }
};

TEST_F(TareaAutomaticaTest, FirstPressInsertsADisabledTaskSecondRefreshesOnlyItsOwnColumns)
{
    const QString ejecutable = RutaAplicacion() + AppInfo::exeName();
    const QString codigo = QStringLiteral("CORVINA_SYNC_D_ANGELO");

    // The expected message has to be announced before the call, because the box is answered while
    // ProgramarTareaLista is still running.
    dialogos->expectMessage(AnswerOK, QStringLiteral("creada deshabilitada en Tarvexo"));
    // The outer blanks must not reach the row: both NOMBRE and PARAMETROS are expected with the
    // bare D'Angelo.
    EXPECT_EQ(ProgramarTareaLista(QStringLiteral(" D'Angelo ")), ResultadoProgramacion::Creada);
    EXPECT_EQ(columnas(codigo).toStdString(),
              (QStringLiteral("Sincronizar lista: D'Angelo|False|INTERVALO|") + ejecutable +
               QStringLiteral("|@ParametroAdicional=D'Angelo;|") + carpeta() +
               QStringLiteral("|00:00|60|120|False|") + NombrePC() + QStringLiteral("|ESPERANDO|NULL"))
                  .toStdString());
    // Still null after the insert; a value here would mean that the update branch ran.
    EXPECT_EQ(columnas(codigo, QStringLiteral("FECHAMODIFICACION")), QStringLiteral("NULL"));

    // The administrator schedules and enables it; an older build wrote other values.
    base.exec(QStringLiteral(
        "UPDATE TA_TAREAS_AUTOMATICAS SET HABILITADA = 1, INTERVALOMINUTOS = 15, ESTADO = 'OK', "
        "HORAEJECUCION = '06:30', NOMBRE = 'viejo', EQUIPOEJECUCION = 'OTRA'"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("conserva su programacion actual"));
    // The name without blanks must lead to the same task. NOMBRE and EQUIPOEJECUCION go back from
    // 'viejo' and 'OTRA' to the right values, while the enabled flag, 06:30, 15 minutes and 'OK'
    // stay as the administrator left them.
    EXPECT_EQ(ProgramarTareaLista(QStringLiteral("D'Angelo")), ResultadoProgramacion::Actualizada);
    // Nothing is done about a task of the older installations: the message says nothing of one.
    EXPECT_EQ(dialogos->prompts().back().text,
              QStringLiteral("La tarea centralizada fue actualizada y conserva su programacion actual."));
    EXPECT_EQ(columnas(codigo).toStdString(),
              (QStringLiteral("Sincronizar lista: D'Angelo|True|INTERVALO|") + ejecutable +
               QStringLiteral("|@ParametroAdicional=D'Angelo;|") + carpeta() +
               QStringLiteral("|06:30|15|120|False|") + NombrePC() + QStringLiteral("|OK|NULL"))
                  .toStdString());
    EXPECT_NE(columnas(codigo, QStringLiteral("FECHAMODIFICACION")), QStringLiteral("NULL"));
    EXPECT_EQ(base.count(QStringLiteral("TA_TAREAS_AUTOMATICAS")), 1);
}

TEST_F(TareaAutomaticaTest, NothingIsWrittenWithoutAListOrWithoutTheTaskRunnersTables)
{
    // A name of blanks alone counts as no list, and the check comes before any work on the tables.
    dialogos->expectMessage(AnswerOK, QStringLiteral("Primero seleccione o cargue una lista"));
    EXPECT_EQ(ProgramarTareaLista(QStringLiteral("  ")), ResultadoProgramacion::SinLista);

    // Only the control table is dropped. The tasks table is still there, so the call has to refuse
    // because the set is incomplete, and the row count below can still be read.
    base.exec(QStringLiteral("DROP TABLE CONTROL_TAREAS_AUTOMATICAS"));
    EXPECT_FALSE(ExistenTablasTareas());
    dialogos->expectMessage(AnswerOK, QStringLiteral("No estan instaladas las tablas de tareas automaticas"));
    EXPECT_EQ(ProgramarTareaLista(QStringLiteral("Lista A")), ResultadoProgramacion::SinTablas);
    EXPECT_EQ(base.count(QStringLiteral("TA_TAREAS_AUTOMATICAS")), 0);
    // The missing table has to be noticed by asking for it, not by running into a failed
    // statement, which would show up here as a connection error.
    EXPECT_TRUE(gDB().gCnn.errors().empty());
}

TEST_F(TareaAutomaticaTest, ListWhoseCodeAnotherListHoldsGetsItsOwnTaskAndSemicolonsAreRefused)
{
    // "Lista A/B" and "Lista A-B" give the same code: neither task is repointed at the other list.
    dialogos->expectMessage(AnswerOK, QStringLiteral("creada deshabilitada"))
        .expectMessage(AnswerOK, QStringLiteral("creada deshabilitada"))
        .expectMessage(AnswerOK, QStringLiteral("conserva su programacion"));
    EXPECT_EQ(ProgramarTareaLista(QStringLiteral("Lista A/B")), ResultadoProgramacion::Creada);
    EXPECT_EQ(ProgramarTareaLista(QStringLiteral("Lista A-B")), ResultadoProgramacion::Creada);
    // The repeated call must find the task already held by "Lista A-B", the one ending in _2, and
    // refresh it. Taking the plain code would repoint the other list's task, and always looking
    // for a free code would add a third row.
    EXPECT_EQ(ProgramarTareaLista(QStringLiteral("Lista A-B")), ResultadoProgramacion::Actualizada);
    EXPECT_EQ(columnas(QStringLiteral("CORVINA_SYNC_LISTA_A_B"), QStringLiteral("PARAMETROS")),
              QStringLiteral("@ParametroAdicional=Lista A/B;"));
    EXPECT_EQ(columnas(QStringLiteral("CORVINA_SYNC_LISTA_A_B_2"), QStringLiteral("PARAMETROS")),
              QStringLiteral("@ParametroAdicional=Lista A-B;"));
    EXPECT_EQ(base.count(QStringLiteral("TA_TAREAS_AUTOMATICAS")), 2);

    // PARAMETROS closes the list's name with ";", so in "@ParametroAdicional=Lista;C;" the name
    // would end at "Lista". Such a name is refused and no row is added.
    dialogos->expectMessage(AnswerOK, QStringLiteral("no puede contener \";\""));
    EXPECT_EQ(ProgramarTareaLista(QStringLiteral("Lista;C")), ResultadoProgramacion::NombreInvalido);
    EXPECT_EQ(base.count(QStringLiteral("TA_TAREAS_AUTOMATICAS")), 2);
}

} // namespace
} // namespace corvina::test

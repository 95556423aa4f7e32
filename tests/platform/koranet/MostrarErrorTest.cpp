/*
 * Checks the error message box with its log file, and the dialog that picks a file to open or
 * save. Scripted dialogs supply the answers in the order they were queued and record each prompt,
 * so the tests run without a user and can inspect what would have been shown. A fixed clock makes
 * the time stamp in the log predictable. The log path is a shared setting, given before the error
 * is shown and cleared afterwards.
 */
#include "platform/koranet/KoraDialogo.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/system/Files.h"
#include "support/FixedClock.h"
#include "support/ScriptedDialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvina;

// One call must do three things: show the message, return the operator's answer and append that
// answer to the log.
TEST(MostrarError, ShowsTheFamilysTextAndLogsTheAnswer)
{
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("BXERR.LOG"));
    RutaLogErrores(logPath);
    test::ScopedFixedClock reloj(QDateTime(QDate(2025, 1, 31), QTime(14, 5, 9)));
    ScopedScriptedDialogs script;
    script->expectMessage(AnswerRetry,
                          QStringLiteral("Ha ocurrido el Siguiente Error (3704) La operación falló"));
    // The blanks around the description must not reach the message, which is expected with a
    // single space after the number and nothing after the last word.
    const ErrorInfo error{3704, QStringLiteral("  La operación falló  "), QStringLiteral("DB_Dll")};
    EXPECT_EQ(MostrarError(error, 18, QStringLiteral("AbrirRecordset")), AnswerRetry);
    // Stops the test before prompts()[0] is read from an empty list.
    ASSERT_EQ(script->prompts().size(), 1u);
    EXPECT_EQ(script->prompts()[0].title, QStringLiteral("DB_Dll - AbrirRecordset Aviso al operador!!! "));
    EXPECT_EQ(script->prompts()[0].style, 18);
    EXPECT_TRUE(script->prompts()[0].text.endsWith(QStringLiteral("falló")));

    // Number 0 shows nothing.
    EXPECT_EQ(MostrarError(ErrorInfo{}, 18), 0);

    // The same ANSI text with CR LF as the data-access class writes into this file.
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    EXPECT_TRUE(bytes.endsWith("Respondio : Reintentar\r\n"));
    // The first 19 characters are the stamp, "01-31-2025 14:05:09". The other arguments can be
    // empty because they only affect what comes after it.
    EXPECT_TRUE(bytes.startsWith(
        LineaLogErrores(QDateTime(QDate(2025, 1, 31), QTime(14, 5, 9)), QString(), QString(), 0)
            .left(19)
            .toLatin1()))
        << bytes.constData();
    // In Windows-1252 the letter ó is the single byte F3; in UTF-8 it would take two bytes and
    // this search would fail.
    EXPECT_TRUE(bytes.contains("operaci\xF3n fall\xF3")) << bytes.constData();
    const QString line = Files::fromWindows1252(bytes);
    EXPECT_TRUE(line.contains(
        QStringLiteral(" Rutina: - AbrirRecordset Mensaje Ha ocurrido el Siguiente Error (3704)")));
    RutaLogErrores(QString());
}

TEST(LineaLogErrores, RoutinePartIsTrimmedAsAWhole)
{
    const QDateTime when(QDate(2025, 1, 31), QTime(14, 5, 9));
    struct Case {
        const char* routine;
        const char* start;
    };
    // The dash and the routine are joined first and trimmed together. So " Cfg " keeps its leading
    // blank behind the dash, two blanks leave the dash alone, and an empty routine has no dash,
    // only the two spaces around nothing.
    const Case cases[] = {
        {"Cfg", "01-31-2025 14:05:09 Rutina: - Cfg Mensaje "},
        {" Cfg ", "01-31-2025 14:05:09 Rutina: -  Cfg Mensaje "},
        {"", "01-31-2025 14:05:09 Rutina:  Mensaje "},
        {"  ", "01-31-2025 14:05:09 Rutina: - Mensaje "},
    };
    for (const auto& c : cases) {
        // The message is trimmed and its line break becomes a space, which keeps a log entry on
        // one line.
        const QString line = LineaLogErrores(when, QString::fromLatin1(c.routine),
                                             QStringLiteral(" texto\nde dos "), AnswerIgnore);
        EXPECT_EQ(line, QString::fromLatin1(c.start) + QStringLiteral("texto de dos Respondio : Ignorar"))
            << '"' << c.routine << '"';
    }
}

TEST(KoraDialogo, ChoiceAndCancel)
{
    ScopedScriptedDialogs script;
    // Queued in the order the test uses them: open, open cancelled, save cancelled, save. An empty
    // path stands for a cancel.
    script->expectOpenFile(QStringLiteral("/datos/base.mdb"), QStringLiteral("Buscar Base de Datos"));
    script->expectOpenFile(QString());
    script->expectSaveFile(QString());
    script->expectSaveFile(QStringLiteral("/x/libro.xls"));

    KoraDialogo dlg;
    dlg.TituloDialogo = QStringLiteral("Buscar Base de Datos");
    dlg.Filtro = QStringLiteral("Base de Datos de Microsoft Access |*.MDB");
    dlg.CarpetaInicial = QStringLiteral("/datos");
    EXPECT_TRUE(dlg.MostrarAbrir());
    EXPECT_EQ(dlg.NombreArchivo, QStringLiteral("/datos/base.mdb"));
    EXPECT_EQ(dlg.CodigoCancelacion(), 0);
    // The scripted prompt carries the filter in its title and the starting folder in its default
    // text.
    EXPECT_EQ(script->prompts()[0].title, dlg.Filtro);
    EXPECT_EQ(script->prompts()[0].defaultText, QStringLiteral("/datos"));

    // A cancel clears the previous choice and, when asked, raises the cancel error.
    dlg.ErrorAlCancelar = true;
    try {
        dlg.MostrarAbrir();
        ADD_FAILURE() << "a cancel did not raise";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), KoraDialogo::kErrorCancelacion);
    }
    EXPECT_EQ(dlg.NombreArchivo, QString());
    // The code is set even though the cancel left the method through an exception.
    EXPECT_NE(dlg.CodigoCancelacion(), 0);

    KoraDialogo save;
    save.NombreArchivo = QStringLiteral("libro.xls");
    save.CarpetaInicial = QStringLiteral("/x");
    // ErrorAlCancelar was not set on this dialog, so a cancel is reported by the return value.
    EXPECT_FALSE(save.MostrarGuardar());
    // Index 2 is the third prompt of the script, after the two open dialogs. Folder and proposed
    // name are joined into one path.
    EXPECT_EQ(script->prompts()[2].defaultText, QStringLiteral("/x/libro.xls"));
    EXPECT_EQ(save.NombreArchivo, QString()); // never the proposed name after a cancel
    EXPECT_TRUE(save.MostrarGuardar());
    // A choice after a cancel resets the code, so the same dialog can be used again.
    EXPECT_EQ(save.CodigoCancelacion(), 0);
    // Proves that each queued answer was used, so no dialog was skipped.
    EXPECT_EQ(script->pending(), 0u);
}

#include "platform/system/FileFilter.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace corvina;

TEST(ScriptedDialogs, AnswersQueuedYesNoInOrderAndRecordsPrompts)
{
    ScopedScriptedDialogs scripted;
    scripted->expectMessage(AnswerYes, QStringLiteral("¿Desea continuar")).expectMessage(AnswerNo);

    EXPECT_EQ(dialogs().message(QStringLiteral("¿Desea continuar?"), MsgStyle::YesNo | MsgStyle::Question,
                                QStringLiteral("Sincronizar")),
              AnswerYes);
    EXPECT_EQ(dialogs().message(QStringLiteral("¿Borra la lista?"), MsgStyle::YesNo, QString()), AnswerNo);

    ASSERT_EQ(scripted->prompts().size(), 2u);
    EXPECT_EQ(scripted->prompts()[0].title, QStringLiteral("Sincronizar"));
    EXPECT_EQ(scripted->prompts()[0].style, MsgStyle::YesNo | MsgStyle::Question);
    EXPECT_EQ(scripted->pending(), 0u);
}

TEST(ScriptedDialogs, UnexpectedPromptsThrow)
{
    ScopedScriptedDialogs scripted;
    // Nothing queued.
    EXPECT_THROW(dialogs().message(QStringLiteral("Hola"), MsgStyle::OKOnly, QString()), UnexpectedPrompt);
    // Another kind than the one queued.
    scripted->expectInput(QStringLiteral("x"));
    EXPECT_THROW(dialogs().message(QStringLiteral("Hola"), MsgStyle::OKOnly, QString()), UnexpectedPrompt);
    // A text that does not contain the expected words.
    ScopedScriptedDialogs other;
    other->expectMessage(AnswerOK, QStringLiteral("Conexión"));
    EXPECT_THROW(dialogs().message(QStringLiteral("Error de permisos"), MsgStyle::OKOnly, QString()),
                 UnexpectedPrompt);
}

TEST(ScriptedDialogs, InputAndFileAnswers)
{
    ScopedScriptedDialogs scripted;
    scripted->expectInput(QStringLiteral("Lista 1"), QStringLiteral("Nombre"))
        .expectInput(std::nullopt)
        .expectOpenFile(QStringLiteral("/tmp/base.mdb"), QStringLiteral("Buscar"))
        .expectSaveFile(QString());
    EXPECT_EQ(dialogs().input(QStringLiteral("Nombre de la lista"), QString()), QStringLiteral("Lista 1"));
    EXPECT_EQ(dialogs().input(QStringLiteral("Otro"), QString()), std::nullopt);
    EXPECT_EQ(dialogs().openFile(QStringLiteral("Buscar Base de Datos"), QStringLiteral("Access |*.MDB")),
              QStringLiteral("/tmp/base.mdb"));
    EXPECT_EQ(dialogs().saveFile(QStringLiteral("Guardar"), QString()), QString());
    EXPECT_EQ(scripted->prompts()[2].title, QStringLiteral("Access |*.MDB"));
}

TEST(ScriptedDialogs, ScopeRestoresPreviousService)
{
    Dialogs* before = &dialogs();
    {
        ScopedScriptedDialogs scripted;
        EXPECT_NE(&dialogs(), before);
    }
    EXPECT_EQ(&dialogs(), before);
}

TEST(UnattendedDialogs, AnswerForEachStyle)
{
    const struct {
        int style;
        int answer;
    } cases[] = {
        {MsgStyle::OKOnly, AnswerOK},
        {MsgStyle::OKCancel, AnswerCancel},
        {MsgStyle::AbortRetryIgnore | MsgStyle::Critical, AnswerAbort}, // 18, the error dialog
        {MsgStyle::YesNoCancel | MsgStyle::DefaultButton3, AnswerNo},
        {MsgStyle::YesNo | MsgStyle::Critical, AnswerNo}, // 20
        {MsgStyle::YesNo | MsgStyle::Question | MsgStyle::DefaultButton2, AnswerNo},
        {MsgStyle::RetryCancel, AnswerCancel}, // 5
        {MsgStyle::Critical, AnswerOK},        // 16
        {MsgStyle::Exclamation, AnswerOK},     // 48
    };
    for (const auto& c : cases)
        EXPECT_EQ(unattendedAnswer(c.style), c.answer) << "style " << c.style;
}

TEST(UnattendedDialogs, EachPromptIsOneLineAndNothingWaits)
{
    QStringList lines;
    auto previous = setDialogs(makeUnattendedDialogs([&lines](const QString& l) { lines << l; }));
    EXPECT_TRUE(dialogs().unattended());
    EXPECT_EQ(dialogs().message(QStringLiteral("Falló la conexión\nReintente"), 18, QStringLiteral("Aviso")),
              AnswerAbort);
    EXPECT_EQ(dialogs().input(QStringLiteral("Clave"), QStringLiteral("Ingreso")), std::nullopt);
    EXPECT_EQ(dialogs().openFile(QStringLiteral("Abrir"), QString()), QString());
    setDialogs(previous);

    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Aviso: Falló la conexión Reintente"));
    EXPECT_EQ(lines[1], QStringLiteral("Ingreso: Clave"));
}

TEST(UnattendedDialogs, DefaultServiceIsUnattended)
{
    auto previous = setDialogs(nullptr);
    EXPECT_TRUE(dialogs().unattended());
    setDialogs(previous);
}

TEST(FileFilter, OriginalFormBecomesQtForm)
{
    const struct {
        const char* original;
        const char* qt;
    } cases[] = {
        {"", ""},
        {"Base de Datos de Microsoft Access |*.MDB", "Base de Datos de Microsoft Access (*.MDB *.mdb)"},
        {"Libro de Excel 97-2003|*.xls", "Libro de Excel 97-2003 (*.xls *.XLS)"},
        {"Planillas|*.xls;*.xlsx|Todos|*.*", "Planillas (*.xls *.XLS *.xlsx *.XLSX);;Todos (*.*)"},
        {"Texto (*.txt)", "Texto (*.txt)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qtFileFilter(QString::fromUtf8(c.original)), QString::fromUtf8(c.qt)) << c.original;
}

/*
 * Holds the program-wide dialog service and supplies the one that needs no person. dialogs() hands
 * out whatever setDialogs() installed last, or an unattended service that prints to stderr. An
 * unattended prompt is first written as a line and then answered at once: messages by their button
 * style, inputs and file dialogs as cancelled.
 */
#include "platform/system/Dialogs.h"

#include <cstdio>

namespace corvina {

int unattendedAnswer(int style)
{
    // The mask drops the icon and default-button bits before comparing: Exclamation + YesNo is 48
    // + 4 = 52, and 52 & 15 = 4, so the answer is AnswerNo. DefaultButton2 and DefaultButton3
    // therefore have no influence on the answer.
    switch (style & MsgStyle::ButtonsMask) {
    case MsgStyle::OKCancel:
        return AnswerCancel;
    case MsgStyle::AbortRetryIgnore:
        return AnswerAbort;
    case MsgStyle::YesNoCancel:
        return AnswerNo;
    case MsgStyle::YesNo:
        return AnswerNo;
    case MsgStyle::RetryCancel:
        return AnswerCancel;
    default:
        return AnswerOK;
    }
}

namespace {

// ---- Unattended ------------------------------------------------------------------------------

class UnattendedDialogs : public Dialogs {
public:
    explicit UnattendedDialogs(std::function<void(const QString&)> writeLine)
        : m_writeLine(std::move(writeLine))
    {
    }

    int message(const QString& text, int style, const QString& title) override
    {
        write(title, text);
        return unattendedAnswer(style);
    }
    std::optional<QString> input(const QString& prompt, const QString& title, const QString&) override
    {
        write(title, prompt);
        // Not an empty text: that would mean the box was accepted with nothing typed in it.
        return std::nullopt;
    }
    QString openFile(const QString& title, const QString&, const QString&) override
    {
        write(title, QStringLiteral("(diálogo de apertura de archivo cancelado)"));
        return QString();
    }
    QString saveFile(const QString& title, const QString&, const QString&) override
    {
        write(title, QStringLiteral("(diálogo de guardado de archivo cancelado)"));
        return QString();
    }
    bool unattended() const override { return true; }

private:
    void write(const QString& title, const QString& text)
    {
        // An empty function is allowed: prompts are then answered without leaving a trace.
        if (!m_writeLine)
            return;
        // One log line per prompt: messages with several lines are joined.
        QString line = title.trimmed() + QStringLiteral(": ") + text;
        // The pair goes first so that a Windows line end becomes one blank; replacing the single
        // characters first would leave two.
        line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        line.replace(QLatin1Char('\r'), QLatin1Char(' '));
        m_writeLine(line);
    }

    std::function<void(const QString&)> m_writeLine;
};

std::shared_ptr<Dialogs> makeStderrDialogs()
{
    return makeUnattendedDialogs([](const QString& line) {
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    });
}

std::shared_ptr<Dialogs>& current()
{
    static std::shared_ptr<Dialogs> service = makeStderrDialogs();
    return service;
}

} // namespace

Dialogs& dialogs()
{
    return *current();
}

std::shared_ptr<Dialogs> setDialogs(std::shared_ptr<Dialogs> service)
{
    std::shared_ptr<Dialogs> previous = current();
    // current() is never left null, since dialogs() dereferences it unchecked. A reference
    // obtained earlier from dialogs() stays valid only while somebody holds the previous service,
    // for instance through the returned pointer.
    current() = service ? std::move(service) : makeStderrDialogs();
    return previous;
}

std::shared_ptr<Dialogs> makeUnattendedDialogs(std::function<void(const QString& line)> writeLine)
{
    return std::make_shared<UnattendedDialogs>(std::move(writeLine));
}

} // namespace corvina

#include "platform/system/Dialogs.h"

#include "platform/system/FileFilter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace corvina {

int unattendedAnswer(int style)
{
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

// ---- Qt ------------------------------------------------------------------------------------

struct ButtonAnswer {
    QMessageBox::StandardButton button;
    Answer answer;
};

std::vector<ButtonAnswer> buttonsFor(int style)
{
    switch (style & MsgStyle::ButtonsMask) {
    case MsgStyle::OKCancel:
        return {{QMessageBox::Ok, AnswerOK}, {QMessageBox::Cancel, AnswerCancel}};
    case MsgStyle::AbortRetryIgnore:
        return {{QMessageBox::Abort, AnswerAbort},
                {QMessageBox::Retry, AnswerRetry},
                {QMessageBox::Ignore, AnswerIgnore}};
    case MsgStyle::YesNoCancel:
        return {
            {QMessageBox::Yes, AnswerYes}, {QMessageBox::No, AnswerNo}, {QMessageBox::Cancel, AnswerCancel}};
    case MsgStyle::YesNo:
        return {{QMessageBox::Yes, AnswerYes}, {QMessageBox::No, AnswerNo}};
    case MsgStyle::RetryCancel:
        return {{QMessageBox::Retry, AnswerRetry}, {QMessageBox::Cancel, AnswerCancel}};
    default:
        return {{QMessageBox::Ok, AnswerOK}};
    }
}

QMessageBox::Icon iconFor(int style)
{
    switch (style & MsgStyle::IconMask) {
    case MsgStyle::Critical:
        return QMessageBox::Critical;
    case MsgStyle::Question:
        return QMessageBox::Question;
    case MsgStyle::Exclamation:
        return QMessageBox::Warning;
    case MsgStyle::Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QString windowTitle(const QString& title)
{
    if (!title.isEmpty())
        return title;
    return QGuiApplication::applicationDisplayName();
}

class QtDialogs : public Dialogs {
public:
    int message(const QString& text, int style, const QString& title) override
    {
        QMessageBox box(iconFor(style), windowTitle(title), text, QMessageBox::NoButton,
                        QApplication::activeWindow());
        const std::vector<ButtonAnswer> buttons = buttonsFor(style);
        QMessageBox::StandardButtons all;
        for (const ButtonAnswer& b : buttons)
            all |= b.button;
        box.setStandardButtons(all);
        std::size_t defaultIndex = 0;
        if (style & MsgStyle::DefaultButton3)
            defaultIndex = 2;
        else if (style & MsgStyle::DefaultButton2)
            defaultIndex = 1;
        if (defaultIndex >= buttons.size())
            defaultIndex = 0;
        box.setDefaultButton(buttons[defaultIndex].button);
        box.exec();
        const auto clicked = box.standardButton(box.clickedButton());
        for (const ButtonAnswer& b : buttons)
            if (b.button == clicked)
                return b.answer;
        // Closed without a button (only possible where there is no Cancel): the safe answer.
        return unattendedAnswer(style);
    }

    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& defaultText) override
    {
        bool ok = false;
        const QString text = QInputDialog::getText(QApplication::activeWindow(), windowTitle(title), prompt,
                                                   QLineEdit::Normal, defaultText, &ok);
        if (!ok)
            return std::nullopt;
        return text;
    }

    QString openFile(const QString& title, const QString& filter, const QString& folder) override
    {
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, folder,
                                            qtFileFilter(filter));
    }

    QString saveFile(const QString& title, const QString& filter, const QString& folder) override
    {
        // Qt's save dialog asks before replacing an existing file.
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, folder,
                                            qtFileFilter(filter));
    }
};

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
        if (!m_writeLine)
            return;
        // One log line per prompt: messages with several lines are joined.
        QString line = title.trimmed() + QStringLiteral(": ") + text;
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

QString kindName(PromptKind kind)
{
    switch (kind) {
    case PromptKind::Message:
        return QStringLiteral("mensaje");
    case PromptKind::Input:
        return QStringLiteral("ingreso de texto");
    case PromptKind::OpenFile:
        return QStringLiteral("abrir archivo");
    case PromptKind::SaveFile:
        return QStringLiteral("guardar archivo");
    }
    return QString();
}

} // namespace

Dialogs& dialogs()
{
    return *current();
}

std::shared_ptr<Dialogs> setDialogs(std::shared_ptr<Dialogs> service)
{
    std::shared_ptr<Dialogs> previous = current();
    current() = service ? std::move(service) : makeStderrDialogs();
    return previous;
}

std::shared_ptr<Dialogs> makeQtDialogs()
{
    return std::make_shared<QtDialogs>();
}

std::shared_ptr<Dialogs> makeUnattendedDialogs(std::function<void(const QString& line)> writeLine)
{
    return std::make_shared<UnattendedDialogs>(std::move(writeLine));
}

// ---- Scripted --------------------------------------------------------------------------------

ScriptedDialogs& ScriptedDialogs::expectMessage(int answer, const QString& textContains)
{
    m_queue.push_back({PromptKind::Message, answer, std::nullopt, textContains});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectInput(std::optional<QString> answer, const QString& textContains)
{
    m_queue.push_back({PromptKind::Input, 0, std::move(answer), textContains});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectOpenFile(const QString& path, const QString& textContains)
{
    m_queue.push_back({PromptKind::OpenFile, 0, path, textContains});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectSaveFile(const QString& path, const QString& textContains)
{
    m_queue.push_back({PromptKind::SaveFile, 0, path, textContains});
    return *this;
}

ScriptedDialogs::Expected ScriptedDialogs::take(const Prompt& p)
{
    m_prompts.push_back(p);
    const QString seen = QStringLiteral("%1 «%2» (título «%3»)").arg(kindName(p.kind), p.text, p.title);
    if (m_queue.empty())
        throw UnexpectedPrompt(QStringLiteral("Pregunta inesperada: ") + seen);
    const Expected& next = m_queue.front();
    if (next.kind != p.kind)
        throw UnexpectedPrompt(QStringLiteral("Se esperaba %1 y llegó %2").arg(kindName(next.kind), seen));
    if (!next.textContains.isEmpty() && !p.text.contains(next.textContains))
        throw UnexpectedPrompt(
            QStringLiteral("Se esperaba un texto con «%1» y llegó %2").arg(next.textContains, seen));
    Expected e = next;
    m_queue.pop_front();
    return e;
}

int ScriptedDialogs::message(const QString& text, int style, const QString& title)
{
    return take({PromptKind::Message, text, title, style, QString()}).answer;
}

std::optional<QString> ScriptedDialogs::input(const QString& prompt, const QString& title,
                                              const QString& defaultText)
{
    return take({PromptKind::Input, prompt, title, 0, defaultText}).text;
}

QString ScriptedDialogs::openFile(const QString& title, const QString& filter, const QString& folder)
{
    return take({PromptKind::OpenFile, title, filter, 0, folder}).text.value_or(QString());
}

QString ScriptedDialogs::saveFile(const QString& title, const QString& filter, const QString& folder)
{
    return take({PromptKind::SaveFile, title, filter, 0, folder}).text.value_or(QString());
}

ScopedScriptedDialogs::ScopedScriptedDialogs()
    : m_service(std::make_shared<ScriptedDialogs>()), m_previous(setDialogs(m_service))
{
}

ScopedScriptedDialogs::~ScopedScriptedDialogs()
{
    setDialogs(m_previous);
}

} // namespace corvina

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

} // namespace corvina

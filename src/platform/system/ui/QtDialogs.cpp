#include "platform/system/ui/QtDialogs.h"

#include "platform/system/FileFilter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <vector>

namespace corvina {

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

} // namespace

std::shared_ptr<Dialogs> makeQtDialogs()
{
    return std::make_shared<QtDialogs>();
}

} // namespace corvina

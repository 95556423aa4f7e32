#pragma once
// The one message service: every message box, input box, error dialog and file dialog of the
// program goes through dialogs(). Three implementations: Qt (interactive), unattended (each
// message becomes a log line and gets the unattended answer; nothing ever waits for a person)
// and scripted (tests queue the answers; an unexpected prompt is an error).

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace corvina {

// Answers, with the codes the original message boxes returned (callers compare with 4, 5, ...).
enum Answer : int {
    AnswerOK = 1,
    AnswerCancel = 2,
    AnswerAbort = 3,
    AnswerRetry = 4,
    AnswerIgnore = 5,
    AnswerYes = 6,
    AnswerNo = 7
};

// Style bits of a message box, as the original's: buttons + icon + default button.
namespace MsgStyle {
constexpr int OKOnly = 0;
constexpr int OKCancel = 1;
constexpr int AbortRetryIgnore = 2;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int RetryCancel = 5;
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
constexpr int DefaultButton2 = 256;
constexpr int DefaultButton3 = 512;
constexpr int ButtonsMask = 0x0F;
constexpr int IconMask = 0x70;
} // namespace MsgStyle

// Which kind of prompt reached the service (the scripted service checks it).
enum class PromptKind { Message, Input, OpenFile, SaveFile };

struct Prompt {
    PromptKind kind = PromptKind::Message;
    QString text;  // message or input prompt; file-dialog title
    QString title; // window title; file-dialog filter
    int style = 0; // message style bits
    QString defaultText;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A message box; returns one of Answer.
    virtual int message(const QString& text, int style, const QString& title) = 0;
    // An input box; std::nullopt when cancelled.
    virtual std::optional<QString> input(const QString& prompt, const QString& title,
                                         const QString& defaultText = QString()) = 0;
    // File dialogs; an empty text when cancelled. `filter` in the original's form
    // ("Bases Access |*.MDB" or "Texto (*.txt)").
    virtual QString openFile(const QString& title, const QString& filter,
                             const QString& folder = QString()) = 0;
    virtual QString saveFile(const QString& title, const QString& filter,
                             const QString& folder = QString()) = 0;
    // True for the unattended service: callers that would show a window skip it.
    virtual bool unattended() const { return false; }
};

// The answer an unattended run gives to a message of this style: No where there is a No,
// Abort for the error dialog's Abort/Retry/Ignore, Cancel where there is a Cancel, else OK.
int unattendedAnswer(int style);

// The program-wide service. Until one is installed, an unattended service that writes to stderr.
Dialogs& dialogs();
// Installs a service and returns the previous one (tests restore it).
std::shared_ptr<Dialogs> setDialogs(std::shared_ptr<Dialogs> service);

// Unattended: every prompt becomes one line "title: text" given to `writeLine`, answered by
// unattendedAnswer(); inputs are cancelled, file dialogs return "".
std::shared_ptr<Dialogs> makeUnattendedDialogs(std::function<void(const QString& line)> writeLine);

// Thrown by the scripted service on a prompt nobody queued an answer for.
class UnexpectedPrompt : public std::runtime_error {
public:
    explicit UnexpectedPrompt(const QString& what) : std::runtime_error(what.toStdString()) {}
};

} // namespace corvina

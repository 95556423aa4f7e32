#pragma once
// The scripted message service of the tests: answers are queued in order and an unexpected
// prompt throws UnexpectedPrompt, so a test sees every dialog the code under test raises.

#include "platform/system/Dialogs.h"
#include "support/PrintTo.h"

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace corvina {

// Tests: queue the answers in order; each prompt takes the next one. A prompt with no queued
// answer, or of another kind than queued, or whose text does not contain `textContains`,
// throws UnexpectedPrompt. Every prompt is recorded.
class ScriptedDialogs : public Dialogs {
public:
    ScriptedDialogs& expectMessage(int answer, const QString& textContains = QString());
    ScriptedDialogs& expectInput(std::optional<QString> answer, const QString& textContains = QString());
    ScriptedDialogs& expectOpenFile(const QString& path, const QString& textContains = QString());
    ScriptedDialogs& expectSaveFile(const QString& path, const QString& textContains = QString());

    int message(const QString& text, int style, const QString& title) override;
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& defaultText = QString()) override;
    QString openFile(const QString& title, const QString& filter, const QString& folder = QString()) override;
    QString saveFile(const QString& title, const QString& filter, const QString& folder = QString()) override;

    const std::vector<Prompt>& prompts() const { return m_prompts; }
    // Answers queued but never asked for.
    std::size_t pending() const { return m_queue.size(); }

private:
    struct Expected {
        PromptKind kind;
        int answer = 0;
        std::optional<QString> text;
        QString textContains;
    };
    Expected take(const Prompt& p);
    std::deque<Expected> m_queue;
    std::vector<Prompt> m_prompts;
};

// Installs a scripted service for the lifetime of the object and restores the previous one.
class ScopedScriptedDialogs {
public:
    ScopedScriptedDialogs();
    ~ScopedScriptedDialogs();
    ScriptedDialogs& operator*() { return *m_service; }
    ScriptedDialogs* operator->() { return m_service.get(); }

private:
    std::shared_ptr<ScriptedDialogs> m_service;
    std::shared_ptr<Dialogs> m_previous;
};

} // namespace corvina

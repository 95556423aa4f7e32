/*
 * Matches the dialogs raised by the code under test against a queue of prepared answers. The
 * expect methods append entries and return the object so calls can be chained, and the four
 * overrides turn their arguments into a Prompt and pass it to take(), which records it, checks it
 * and hands back the entry's answer. The scoped class swaps the scripted service in through
 * setDialogs() and puts the previous one back.
 */
#include "support/ScriptedDialogs.h"

namespace corvina {

namespace {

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
    // Recorded before the checks, so a prompt that ends in a throw still shows up in prompts().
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
    // Copied before pop_front(), which destroys the entry `next` refers to. A mismatch throws
    // earlier and leaves its entry queued, so pending() still counts it.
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

// The window title travels as the prompt's text and the filter as its title, so `textContains` is
// matched against the window title.
QString ScriptedDialogs::openFile(const QString& title, const QString& filter, const QString& folder)
{
    return take({PromptKind::OpenFile, title, filter, 0, folder}).text.value_or(QString());
}

QString ScriptedDialogs::saveFile(const QString& title, const QString& filter, const QString& folder)
{
    return take({PromptKind::SaveFile, title, filter, 0, folder}).text.value_or(QString());
}

// setDialogs() needs m_service already built, which holds because m_service is declared before
// m_previous.
ScopedScriptedDialogs::ScopedScriptedDialogs()
    : m_service(std::make_shared<ScriptedDialogs>()), m_previous(setDialogs(m_service))
{
}

ScopedScriptedDialogs::~ScopedScriptedDialogs()
{
    setDialogs(m_previous);
}

} // namespace corvina

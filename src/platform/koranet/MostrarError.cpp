#include "KoraUtil.h"

#include "platform/system/Dialogs.h"
#include "platform/system/Files.h"

#include <QDateTime>

namespace corvina {

namespace {

QString& logPath()
{
    static QString path;
    return path;
}

QString answerWord(int answer)
{
    switch (answer) {
    case AnswerRetry:
        return QStringLiteral("Reintentar");
    case AnswerIgnore:
        return QStringLiteral("Ignorar");
    case AnswerAbort:
        return QStringLiteral("Abortar");
    case AnswerCancel:
        return QStringLiteral("Cancelar");
    case AnswerYes:
        return QStringLiteral("Si");
    case AnswerNo:
        return QStringLiteral("No");
    default:
        return QString();
    }
}

} // namespace

void RutaLogErrores(const QString& path) { logPath() = path; }
QString RutaLogErrores() { return logPath(); }

void EscribirLogErrores(const QString& routine, const QString& message, int answer)
{
    if (logPath().isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    QString line = now.toString(QStringLiteral("MM-dd-yyyy")) + QLatin1Char(' ') + now.toString(QStringLiteral("HH:mm:ss"))
                   + QStringLiteral(" Rutina: ");
    if (!routine.isEmpty())
        line += QStringLiteral("- ") + routine;
    // One entry is one line, whatever the description holds.
    QString text = message;
    text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    line += QStringLiteral(" Mensaje ") + text + QStringLiteral(" Respondio : ") + answerWord(answer);
    Files::appendLine(logPath(), line);
}

int MostrarError(const ErrorInfo& error, int buttons, const QString& routine)
{
    if (error.number == 0)
        return 0;
    const QString message = QStringLiteral("Ha ocurrido el Siguiente Error (") + QString::number(error.number)
                            + QStringLiteral(") ") + error.description.trimmed();
    QString title = error.source;
    if (!routine.isEmpty())
        title += QStringLiteral(" - ") + routine;
    title += QStringLiteral(" Aviso al operador!!! ");
    int answer = AnswerAbort;
    try {
        answer = dialogs().message(message, buttons, title);
    } catch (const UnexpectedPrompt&) {
        throw; // a test that did not expect the dialog must see it
    } catch (const std::exception&) {
        answer = AnswerAbort;
    }
    try {
        EscribirLogErrores(routine, message, answer);
    } catch (const std::exception&) {
        // The log is a courtesy: the caller only needs the answer.
    }
    return answer;
}

int MostrarError(const NumberedError& error, int buttons, const QString& routine)
{
    return MostrarError(error.info(), buttons, routine);
}

} // namespace corvina

#include "platform/koranet/KoraUtil.h"

#include "platform/koranet/DatabaseErrorText.h"
#include "platform/system/Clock.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Files.h"

#include <QDateTime>
#include <QFile>

namespace corvina {

namespace {

QString& logPath()
{
    static QString path;
    return path;
}

} // namespace

void RutaLogErrores(const QString& path)
{
    logPath() = path;
}
QString RutaLogErrores()
{
    return logPath();
}

QString PalabraRespuesta(int respuesta)
{
    switch (respuesta) {
    case AnswerCancel:
        return QStringLiteral("Cancelar");
    case AnswerAbort:
        return QStringLiteral("Abortar");
    case AnswerRetry:
        return QStringLiteral("Reintentar");
    case AnswerIgnore:
        return QStringLiteral("Ignorar");
    case AnswerYes:
        return QStringLiteral("Si");
    case AnswerNo:
        return QStringLiteral("No");
    default:
        return QString();
    }
}

QString LineaLogErrores(const QDateTime& momento, const QString& rutina, const QString& mensaje,
                        int respuesta)
{
    // The date is month first whatever the regional settings: the family's readers of this log
    // expect it so.
    // " - " + the routine, trimmed as a whole: a named routine reads "- Cfg", none reads "".
    const QString parteRutina = rutina.isEmpty() ? QString() : (QStringLiteral(" - ") + rutina).trimmed();
    QString texto = mensaje.trimmed();
    texto.replace(QLatin1String("\r\n"), QLatin1String(" "))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
    return momento.toString(QStringLiteral("MM-dd-yyyy")) + QLatin1Char(' ') +
           momento.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" Rutina: ") + parteRutina +
           QStringLiteral(" Mensaje ") + texto + QStringLiteral(" Respondio : ") +
           PalabraRespuesta(respuesta);
}

namespace {

QString operatorErrorMessage(const ErrorInfo& error)
{
    return QStringLiteral("Ha ocurrido el Siguiente Error (") + QString::number(error.number) +
           QStringLiteral(") ") + explainedError(error).trimmed();
}

void appendLogLine(const QString& path, const QString& routine, const QString& message, int answer)
{
    if (path.isEmpty())
        return;
    // Every log of the family is the same ANSI text with CR LF endings, so a file shared by
    // several writers never mixes two encodings; it holds error texts that may show table
    // contents, so only its owner reads it.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(Files::toWindows1252(LineaLogErrores(currentDateTime(), routine, message, answer) +
                                    QStringLiteral("\r\n")));
}

} // namespace

void EscribirLogErrores(const QString& routine, const QString& message, int answer)
{
    try {
        appendLogLine(logPath(), routine, message, answer);
    } catch (const std::exception&) {
        // The log is a courtesy: nothing stops for it.
    }
}

int showOperatorError(const ErrorInfo& error, int buttons, const QString& routine, const QString& titleEnd,
                      const QString& logPath)
{
    if (error.number == 0)
        return 0;
    const QString message = operatorErrorMessage(error);
    QString title = error.source;
    if (!routine.isEmpty())
        title += QStringLiteral(" - ") + routine;
    title += QStringLiteral(" Aviso al operador!!! ") + titleEnd;
    int answer = AnswerAbort;
    try {
        answer = dialogs().message(message, buttons, title);
    } catch (const UnexpectedPrompt&) {
        throw; // a test that did not expect the dialog must see it
    } catch (const std::exception&) {
        answer = AnswerAbort;
    }
    try {
        appendLogLine(logPath, routine, message, answer);
    } catch (const std::exception&) {
        // The log is a courtesy: the caller only needs the answer.
    }
    return answer;
}

int MostrarError(const ErrorInfo& error, int buttons, const QString& routine)
{
    return showOperatorError(error, buttons, routine, QString(), logPath());
}

int MostrarError(const NumberedError& error, int buttons, const QString& routine)
{
    return MostrarError(error.info(), buttons, routine);
}

} // namespace corvina

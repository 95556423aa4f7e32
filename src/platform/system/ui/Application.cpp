#include "platform/system/ui/Application.h"

#include "platform/system/Dialogs.h"

#include <exception>

namespace corvina {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

QString escapedErrorText(const QString& what)
{
    const QString causa = what.trimmed().isEmpty() ? QStringLiteral("error desconocido") : what.trimmed();
    return QStringLiteral("No se pudo completar la operacion: %1").arg(causa);
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    QString causa;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        causa = QString::fromUtf8(e.what());
    } catch (...) {
        causa = QString();
    }
    // Shown outside the handler that failed; a service that cannot show it (a test's scripted
    // one with no answer queued) lets its own error go on, as it would anywhere else.
    dialogs().message(escapedErrorText(causa), MsgStyle::OKOnly | MsgStyle::Critical,
                      QStringLiteral("Aviso al Operador"));
    return false;
}

} // namespace corvina

#pragma once
// The program's QApplication: one place catches any error that escapes an event handler of any
// window and shows it through the message service, so that no command ends the program; the
// window stays open.

#include <QApplication>

namespace corvina {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// The message shown for an error that escaped an event handler.
QString escapedErrorText(const QString& what);

} // namespace corvina

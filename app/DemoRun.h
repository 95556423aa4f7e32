#pragma once
// The demo job: creates the demo family database in the data folder when it is missing and
// starts the program against it without windows, printing what it did.

#include <QTextStream>

namespace corvina {

int ejecutarDemo(QTextStream& out);

} // namespace corvina

#pragma once
// The process's environment where it carries secrets: a variable taken once and wiped where the
// kernel shows it, and the environment scripts are started with.

#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace corvina::Environment {

// The value of `name` when it is set. The variable leaves the environment, and its text is
// overwritten in the block the process started with: /proc/<pid>/environ shows that block, not
// the environment as it is now, to every process of the same user (a script this program starts
// included) for as long as this one runs.
std::optional<QString> takeSecret(const char* name);

// What a script is started with: only what a program needs from the session (search path, home,
// user, language, time zone, temporary folder, display, proxies and certificates, Python's own
// settings), never the rest of this program's environment.
QProcessEnvironment forScript();

} // namespace corvina::Environment

#include "platform/system/Environment.h"

#include <QFile>

#include <cstdlib>
#include <cstring>

namespace corvina::Environment {

namespace {

// Where the kernel keeps the block the process started with (env_start and env_end, fields 50
// and 51 of /proc/self/stat); false when it does not say.
bool originalBlock(quintptr& start, quintptr& end)
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The command name (field 2) may hold blanks and parentheses: the fields after it follow its
    // last ')', starting with field 3.
    const qsizetype afterName = text.lastIndexOf(')');
    if (afterName < 0)
        return false;
    const QList<QByteArray> fields = text.mid(afterName + 1).simplified().split(' ');
    constexpr qsizetype kEnvStart = 50 - 3;
    if (fields.size() <= kEnvStart + 1)
        return false;
    bool okStart = false, okEnd = false;
    start = static_cast<quintptr>(fields.at(kEnvStart).toULongLong(&okStart));
    end = static_cast<quintptr>(fields.at(kEnvStart + 1).toULongLong(&okEnd));
    return okStart && okEnd && start != 0 && start < end;
}

// The variables a script gets from the session, by name or by prefix (a name ending in '*').
constexpr const char* kScriptVariables[] = {
    "PATH",
    "HOME",
    "USER",
    "LOGNAME",
    "LANG",
    "LANGUAGE",
    "LC_*",
    "TZ",
    "TMPDIR",
    "DISPLAY",
    "WAYLAND_DISPLAY",
    "XAUTHORITY",
    "XDG_RUNTIME_DIR",
    "DBUS_SESSION_BUS_ADDRESS",
    "http_proxy",
    "https_proxy",
    "no_proxy",
    "HTTP_PROXY",
    "HTTPS_PROXY",
    "NO_PROXY",
    "SSL_CERT_FILE",
    "SSL_CERT_DIR",
    "REQUESTS_CA_BUNDLE",
    "PYTHON*",
    "VIRTUAL_ENV",
};

bool forScripts(const QString& name)
{
    for (const char* entry : kScriptVariables) {
        const QLatin1String e(entry);
        if (e.endsWith(QLatin1Char('*')) ? name.startsWith(e.chopped(1)) : name == e)
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> takeSecret(const char* name)
{
    char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    const QString taken = QString::fromLocal8Bit(value);
    qunsetenv(name);
    // Only the block the process started with is ours to write: a value this process set itself
    // lives in the C library's own memory (and /proc does not show it). A launcher may have put
    // the variable there more than once; getenv finds the first, /proc shows every copy.
    quintptr start = 0, end = 0;
    if (!originalBlock(start, end))
        return taken;
    const std::size_t nameLength = std::strlen(name);
    char* entry = reinterpret_cast<char*>(start);
    char* const last = reinterpret_cast<char*>(end);
    while (entry < last) {
        const std::size_t length = ::strnlen(entry, static_cast<std::size_t>(last - entry));
        if (length > nameLength && std::strncmp(entry, name, nameLength) == 0 && entry[nameLength] == '=')
            ::explicit_bzero(entry, length);
        entry += length + 1;
    }
    return taken;
}

QProcessEnvironment forScript()
{
    const QProcessEnvironment session = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment script;
    for (const QString& name : session.keys())
        if (forScripts(name))
            script.insert(name, session.value(name));
    return script;
}

} // namespace corvina::Environment

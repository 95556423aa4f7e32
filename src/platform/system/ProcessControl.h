#pragma once
// "End the program at once": the one way out for start-up failures, a declined reconnection
// and the like. Production runs the shutdown hooks and exits with the code; a terminate handler
// (installed by tests, which throw TerminateRequested from it) is called first and may leave by
// an exception instead.

#include <functional>
#include <stdexcept>
#include <string>

namespace corvina {

class TerminateRequested : public std::runtime_error {
public:
    explicit TerminateRequested(int code)
        : std::runtime_error("terminate(" + std::to_string(code) + ")"), exitCode(code)
    {
    }
    int exitCode;
};

class ProcessControl {
public:
    // Never returns.
    [[noreturn]] static void terminate(int code);
    // Called before exit (logs flush themselves here).
    static void addShutdownHook(std::function<void()> hook);
    // Called by terminate() before anything else; an empty handler removes it.
    static void setTerminateHandler(std::function<void(int code)> handler);
};

} // namespace corvina

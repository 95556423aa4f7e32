#pragma once
// "End the program at once": the one way out for start-up failures, a declined reconnection
// and the like. Production flushes the logs and exits with the code; tests install a handler
// that throws TerminateRequested so the caller can be observed.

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
    // Tests: terminate() throws TerminateRequested instead of exiting while `on` is true.
    static void setThrowForTests(bool on);
};

} // namespace corvina

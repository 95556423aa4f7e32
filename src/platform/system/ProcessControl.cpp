/*
 * Ends the process through one function, with the handler and hooks held in a single shared state.
 * The handler runs first; if it throws, neither the hooks nor the exit are reached, and if it
 * returns, both follow.
 */
#include "platform/system/ProcessControl.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

namespace corvina {

namespace {

struct State {
    std::vector<std::function<void()>> hooks;
    std::function<void(int)> handler;
    bool terminating = false;
};

State& state()
{
    // Built on first use, so hooks can be registered even during static initialisation.
    static State s;
    return s;
}

} // namespace

void ProcessControl::terminate(int code)
{
    State& s = state();
    if (s.handler)
        s.handler(code);

    // A hook that itself ends the program must not run the hooks again.
    if (!s.terminating) {
        s.terminating = true;
        // Last registered, first run; an exception from one hook is reported and the next still
        // runs.
        for (auto it = s.hooks.rbegin(); it != s.hooks.rend(); ++it) {
            try {
                if (*it)
                    (*it)();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "Error al cerrar el programa: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "Error desconocido al cerrar el programa\n");
            }
        }
    }
    std::fflush(nullptr);
    std::exit(code);
}

void ProcessControl::addShutdownHook(std::function<void()> hook)
{
    state().hooks.push_back(std::move(hook));
}

void ProcessControl::setTerminateHandler(std::function<void(int code)> handler)
{
    state().handler = std::move(handler);
}

} // namespace corvina

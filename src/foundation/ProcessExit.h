#pragma once

#include <functional>

// Ending the process goes through here so that tests can observe it instead of dying.
namespace ProcessExit {

// Ends the process at once with the code: no window is closed, no destructor runs.
[[noreturn]] void exitNow(int code);
// Ends the process at once with the code after the program's finalization steps (the newest first):
// no window's close handling runs, but what the finalization owns (connections, locks, temp folder) is
// cleaned up. A step that fails is skipped.
[[noreturn]] void finishNow(int code);
// Tests install a handler that throws; it must not return. An empty function restores the real exit.
void setHandler(std::function<void(int)> handler);

// A finalization step of the program, registered for as long as the object lives.
class Finalization
{
public:
    explicit Finalization(std::function<void()> step);
    ~Finalization();
    Finalization(const Finalization &) = delete;
    Finalization &operator=(const Finalization &) = delete;

private:
    std::function<void()> m_step;
    friend void finishNow(int code);
};

} // namespace ProcessExit

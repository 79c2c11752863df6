#pragma once

#include <functional>

// Ending the process goes through here so that tests can observe it instead of dying.
namespace ProcessExit {

// Ends the process at once with the code: no window is closed, no destructor runs.
[[noreturn]] void exitNow(int code);
// Tests install a handler that throws; it must not return. An empty function restores the real exit.
void setHandler(std::function<void(int)> handler);

} // namespace ProcessExit

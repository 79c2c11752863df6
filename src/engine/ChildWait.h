#pragma once

#include <functional>

class TestRun;

// The waits of the balloon game and the practice pictures for the child's click: the question repeat is
// polled and messages are dispatched until done() holds, the run is aborted or a navigation key is
// pending. A repeat timer that a pause switched off meanwhile runs again (the pause itself brings it back
// only while repeatArmed is set), so the instruction keeps coming back.
void WaitForChild(TestRun &run, const char *what, const std::function<bool()> &done);

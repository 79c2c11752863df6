#pragma once

#include "EngineParts.h"

#include <functional>

class TestRun;

// The modal results of the pause dialog.
enum PauseResult : int
{
    pauseContinue = 1,
    pauseAbort = 2,
};

// The operator's pause (F5, Pause or the pause picture): freezes timers, sound, clip and the hidden
// pointer, logs the pause and asks the dialog whether to continue or abort. Continuing repeats the
// interrupted question: a clip goes on where it stopped, a practice phase that waits for a click plays
// its instruction again at once, a step of an ordinary part is presented again from its start, or else
// the paused sound goes on. In review mode the review ends instead, without a dialog.
class OperatorPause final : public PauseControl
{
public:
    // showDialog shows the pause dialog modally and returns its PauseResult; without one the pause
    // aborts.
    OperatorPause(TestRun &run, std::function<int()> showDialog);
    void PauseTest() override;

private:
    int askOperator();
    void carryOn(bool playerWasPlaying, bool clipWasPlaying, bool repeatWasRunning);

    TestRun &m_run;
    std::function<int()> m_showDialog;
};

/*
 * Loops on the caller's condition, each pass polling the repeat, restarting a stopped repeat timer
 * unless a repeat is due, and dispatching under the wait's name.
 */
#include "ChildWait.h"

#include "Clock.h"
#include "TestRun.h"

void WaitForChild(TestRun &run, const char *what, const std::function<bool()> &done)
{
    const EngineState &st = run.state();
    while (!done() && !st.abort && st.pendingNavKey == NavKey::None) {
        run.steps().HandleRepeat();
        if (!run.tmrRepeat().isEnabled() && !st.repeatDue && !st.abort)
            run.tmrRepeat().setEnabled(true);
        run.DispatchNext(QLatin1String(what));
    }
}

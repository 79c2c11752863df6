#include "RepeatControl.h"

#include "Clock.h"
#include "EventLog.h"
#include "PlayedItems.h"
#include "TestRun.h"
#include "foundation/RunContext.h"

void RepeatControl::tmrRepeatTimer()
{
    EngineState &st = m_run.state();
    RunContext &c = ctx();
    if (st.pendingNavKey != NavKey::None)
        return;
    m_run.tmrRepeat().setEnabled(false);
    if (st.abort)
        return;
    st.repeatDue = true;
    ++c.stepRepeatCount;
    if (c.warnPanelEnabled && c.stepIsScored && c.stepRepeatCount > 1)
        m_run.SetWarnBar(true);
}

void RepeatControl::HandleRepeat()
{
    EngineState &st = m_run.state();
    if (!st.repeatDue)
        return;
    const bool wasHidden = st.MouseHidden;
    const bool leaveMouse = st.intro3Running || st.keepMouseVisible;
    const auto showAgain = [&] {
        if (!leaveMouse && !wasHidden)
            m_run.mouse().ShowMouse();
    };
    try {
        // Hidden only when it shows: hiding again would lose the place the pointer returns to. HideMouse
        // sets MouseHidden itself, after keeping that place.
        if (!leaveMouse && !st.MouseHidden)
            m_run.mouse().HideMouse(true);
        st.repeatDue = false;
        carryOut();
    } catch (...) {
        showAgain();
        throw;
    }
    showAgain();
}

void RepeatControl::carryOut()
{
    EngineState &st = m_run.state();
    const RunContext &c = ctx();
    if (st.presenterSpokeLast) {
        // The presenter says its item again; nothing is counted or logged.
        m_run.presenter().PlayPresenter(st.stepRepeatItem, st.presenterFolder, st.presenterWidth,
                                        st.presenterFirstFrame, st.presenterLastFrame, false, -1, true, true, false);
        m_run.tmrRepeat().setEnabled(true);
        return;
    }
    ++st.repeatCounter;
    m_run.LogEvent(c.curPart, c.curStep, evQuestionRepeated, 0);
    const bool lockedBefore = m_lockedAtLastRepeat && st.repeatCounter > 2;
    m_lockedAtLastRepeat = st.ClickLock;
    if (st.ClickLock) {
        // Blocked clicks: a click in progress (its shake or flash) holds the lock for well under one
        // interval, so the repeat comes back and the answer is awaited. A question whose clicks stayed
        // blocked for a whole interval past its limit is closed unanswered instead of waiting for ever.
        if (lockedBefore && st.repeatCounter > st.stepRepeatLimit)
            st.answer = -1;
        else
            m_run.tmrRepeat().setEnabled(true);
        return;
    }
    if (st.repeatCounter > st.stepRepeatLimit) {
        st.answer = -1;
        return;
    }
    replay();
    // The interval starts anew after the replay.
    m_run.tmrRepeat().setEnabled(true);
}

void RepeatControl::replay()
{
    const EngineState &st = m_run.state();
    for (const QString &name : PlayedNames(st.stepRepeatItem, m_run.settings().test.ver)) {
        if (interrupted())
            return;
        m_run.WaitMs(450);
        if (interrupted())
            return;
        PlayItemWithActions(m_run, name, 999999, false);
    }
}

bool RepeatControl::interrupted() const
{
    const EngineState &st = m_run.state();
    return st.abort || ctx().skipSequence || st.pendingNavKey != NavKey::None;
}

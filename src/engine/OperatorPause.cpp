#include "OperatorPause.h"

#include "Clock.h"
#include "EventLog.h"
#include "KeyboardLock.h"
#include "Pointer.h"
#include "TestRun.h"
#include "foundation/RunContext.h"
#include "platform/AudioPlayer.h"

OperatorPause::OperatorPause(TestRun &run, std::function<int()> showDialog)
    : m_run(run), m_showDialog(std::move(showDialog))
{
}

void OperatorPause::PauseTest()
{
    EngineState &st = m_run.state();
    RunContext &c = ctx();
    m_run.tmrEnableClick().setEnabled(false);
    const bool repeatWasRunning = m_run.tmrRepeat().isEnabled();
    m_run.tmrRepeat().setEnabled(false);
    m_run.LogEvent(0, 0, evTestPause, 0);

    // Player and clip errors count as "was not playing": the pause goes on regardless.
    bool playerWasPlaying = false;
    if (AudioPlayer *player = m_run.player()) {
        try {
            playerWasPlaying = player->isPlaying();
            if (playerWasPlaying)
                player->pause();
        } catch (...) {
            playerWasPlaying = false;
        }
    }
    bool clipWasPlaying = false;
    try {
        clipWasPlaying = m_run.playback().StopClip();
    } catch (...) {
        clipWasPlaying = false;
    }

    // The operator needs a pointer; the child's hidden one comes back where it was.
    MouseControl &mouse = m_run.mouse();
    const bool mouseWasHidden = st.MouseHidden;
    const bool iconWasVisible = mouse.offIconVisible();
    const QPoint savedPos = mouse.savedCursorPos();
    if (mouseWasHidden)
        mouse.ShowMouse();

    if (askOperator() == pauseAbort) {
        // Sound, clip and pointer stay as they are; every loop unwinds and the stored answers stay.
        st.abort = true;
        c.testRunning = false;
        return;
    }

    if (AudioPlayer *player = m_run.player()) {
        try {
            player->setPlayerVolume(c.soundVolume, c.soundVolume);
        } catch (...) {
        }
    }
    m_run.LogEvent(0, 0, evTestResume, 0);
    if (mouseWasHidden) {
        m_run.pointer().setPos(savedPos);
        mouse.HideMouse(iconWasVisible);
    }
    carryOn(playerWasPlaying, clipWasPlaying, repeatWasRunning);
}

int OperatorPause::askOperator()
{
    if (m_run.state().reviewMode || !m_showDialog)
        return pauseAbort;
    // The dialog needs the keyboard the run holds.
    KeyboardLockPause unlocked(m_run.keyboardLock());
    return m_showDialog();
}

void OperatorPause::carryOn(bool playerWasPlaying, bool clipWasPlaying, bool repeatWasRunning)
{
    EngineState &st = m_run.state();
    RunContext &c = ctx();
    if (clipWasPlaying) {
        st.stepRepeatItem.clear();
        try {
            m_run.playback().ResumeClip();
        } catch (...) {
        }
    } else if (c.repeatArmed) {
        m_run.tmrRepeat().setEnabled(true);
        st.repeatDue = true;
        return;
    } else if (c.sequencePlaying) {
        // The step starts again from its beginning and arms its own repeat.
        c.skipSequence = true;
        st.stepRepeatItem.clear();
        return;
    } else if (playerWasPlaying) {
        try {
            m_run.player()->resume();
        } catch (...) {
        }
    }
    // Nothing else restarts the repeat timer: a wait that had it running (the balloon game's) would
    // otherwise never repeat its question again.
    if (repeatWasRunning)
        m_run.tmrRepeat().setEnabled(true);
}

#pragma once

#include "EngineParts.h"
#include "EngineServices.h"
#include "EngineState.h"
#include "EventLog.h"
#include "RunDatabase.h"
#include "RunSetup.h"

#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>

class AudioPlayer;
class Clock;
class ContentSource;
class EngineTimer;
class KeyboardLock;
class PartSequence;
class Pointer;
class RepeatControl;
class RunView;

// The logic of the test window for one run, without any widget: the shared state, the timers, the
// message-dispatching waits, click mode, stage reset, keys, the event log and the run from its checks
// to its end. The window (TtestEngine3) owns one, implements RunView and only wires widgets to it.
// The routines of the other engine parts plug in through the interfaces of EngineParts.h: whoever builds
// the run (the window) sets them before it starts; a part that was never set raises AppException.
class TestRun
{
public:
    TestRun(const EngineServices &services, RunView &view);
    ~TestRun();
    TestRun(const TestRun &) = delete;
    TestRun &operator=(const TestRun &) = delete;

    // Services and shared state.
    Tdmod &dmod() { return *m_services.dmod; }
    const ContentSource &config() const { return *m_services.config; }
    const ContentSource &media() const { return *m_services.media; }
    Clock &clock() { return *m_services.clock; }
    Pointer &pointer() { return *m_services.pointer; }
    KeyboardLock &keyboardLock() { return *m_services.keyboardLock; }
    // The window's audio player; none after a failed creation.
    AudioPlayer *player() { return m_player.get(); }
    RunView &view() { return m_view; }
    EngineState &state() { return m_state; }
    const EngineState &state() const { return m_state; }
    EventLog &eventLog() { return m_eventLog; }
    RunDatabase &database() { return m_database; }
    const RunSettings &settings() const { return m_settings; }
    // The settings of a review, which reads them without the checks of a run.
    void useSettings(RunSettings settings) { m_settings = std::move(settings); }
    const IniFile &testsIni() const { return m_settings.tests; }
    // The file of the current ordinary part.
    const IniFile &partIni() const { return m_partIni; }
    void loadPartIni(const QString &partName);
    void setPartIni(IniFile ini) { m_partIni = std::move(ini); }

    // The other engine parts.
    StepPlayer &steps() { return *m_steps; }
    SpecialParts &specialParts() { return part(m_special); }
    PauseControl &pause() { return *m_pause; }
    MouseControl &mouse() { return part(m_mouse); }
    PictureRow &pictures() { return part(m_pictures); }
    ItemPlayback &playback() { return part(m_playback); }
    ItemActions &items() { return part(m_itemActions); }
    PresenterFigure &presenter() { return part(m_presenter); }
    // The question repeat (the handler of tmrRepeat); StepPlayer::HandleRepeat hands over to it.
    RepeatControl &repeats() { return *m_repeats; }
    void setStepPlayer(std::unique_ptr<StepPlayer> steps);
    void setSpecialParts(std::unique_ptr<SpecialParts> special);
    void setPauseControl(std::unique_ptr<PauseControl> pause);
    void setMouseControl(std::unique_ptr<MouseControl> mouse);
    void setPictureRow(std::unique_ptr<PictureRow> pictures);
    void setItemPlayback(std::unique_ptr<ItemPlayback> playback);
    void setItemActions(std::unique_ptr<ItemActions> actions);
    void setPresenter(std::unique_ptr<PresenterFigure> presenter);

    // The window's timers, all on the engine's clock: balloon flight (25 ms), presenter pause items
    // (25 ms), question repeat (the test's wait time), click release before a sound ends.
    EngineTimer &Timer1() { return *m_timer1; }
    EngineTimer &Timer2() { return *m_timer2; }
    EngineTimer &tmrRepeat() { return *m_tmrRepeat; }
    EngineTimer &tmrEnableClick() { return *m_tmrEnableClick; }

    // Waits ms milliseconds while dispatching messages; returns early when the run is aborted, the
    // step is cut short (skipSequence) or a navigation key is pending, also when that happens during
    // the wait.
    void WaitMs(unsigned ms);
    // Dispatches what is pending without waiting.
    void DispatchPending();
    // Dispatches messages until done() holds, the run is aborted or a navigation key is pending; true
    // when done() ended the wait. what names the wait for a stall report.
    bool DispatchUntil(const QString &what, const std::function<bool()> &done);
    // One pass of a polling loop: waits for the next message or timer and dispatches it.
    void DispatchNext(const QString &what);
    // One pass of a loop that polls something outside the clock (a playing sound or clip): dispatches
    // what is pending, waiting a few milliseconds at most.
    void DispatchSlice(const QString &what);

    void SetClickMode(bool allow, bool park);
    void ResetStage();
    void LogEvent(int subtest, int step, int event, int distance);
    void SetWarnBar(bool show);
    // Parks the cursor alternately above (y 25) and below the row of pictures (the first picture's
    // bottom x 12 / 10, 25 without pictures), as a click does; x is the centre of the stage when centreX
    // is set, else the cursor's own.
    void ParkCursorBesideRow(bool centreX);
    // A child's click on picture index (1-based) of the row: park the cursor, block clicks, stop the
    // sound, take the answer.
    void PictureClicked(int index);
    // Where the cursor is parked (client coordinates): the horizontal centre of the stage, 25 pixels from
    // the top (top) or else at 12/10 of the first picture's bottom.
    QPoint parkingPoint(bool top) const;

    // Handlers of the window.
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // A press on the window background; visibleBalloon is the balloon's rectangle while it shows, else
    // empty.
    void FormMouseDown(const QPoint &pos, const QRect &visibleBalloon);
    void imgPauseClick();
    void imgPBInstrClick();
    void FormClose(const QPoint &screenCentre);

    // The run, in the order the window calls it.
    // Reads and checks everything before the keyboard is locked; raises TestRefused.
    void Prepare();
    // Test settings, player volume, resume point, the start event; testRunning from here on.
    void Begin(bool navigationMode, bool waitForCtrlZ);
    void RunParts(bool navigationMode);
    // The window's modal loop: dispatches until testRunning is cleared.
    void WaitWhileRunning();
    // Timers off; testRunning cleared (also after an error).
    void Finish();

    // The completion update gave up: the slot could not be marked complete.
    bool completionFailed() const { return m_completionFailed; }
    void setCompletionFailed() { m_completionFailed = true; }

    // Names of the run loop's own waits (currentWait()).
    static constexpr const char *AnswerWait = "answer wait";
    static constexpr const char *EndOfTestWait = "end of the test (navigation)";
    static constexpr const char *CompletionPanelWait = "completion panel (Ctrl+Z)";
    static constexpr const char *ModalLoopWait = "end of the run";

    // Where the run is: part, step and the wait in progress (stall reports of the tests).
    QString where() const;
    QString currentWait() const { return m_wait; }
    // Layout scale of the design stage in percent (set by the window when it shows).
    int layoutScale() const { return m_layoutScale; }
    void setLayoutScale(int scale) { m_layoutScale = scale; }

private:
    // The part that the builder of the run set; raises AppException when it set none.
    template <class Part> static Part &part(const std::unique_ptr<Part> &set)
    {
        if (!set)
            missingPart();
        return *set;
    }
    [[noreturn]] static void missingPart();
    class WaitLabel;
    void stopPlayerIfPlaying() noexcept;
    void tmrEnableClickTimer();
    void Timer2Timer();

    EngineServices m_services;
    RunView &m_view;
    EngineState m_state;
    EventLog m_eventLog;
    RunDatabase m_database;
    RunSettings m_settings;
    IniFile m_partIni;
    std::unique_ptr<AudioPlayer> m_player;
    std::unique_ptr<EngineTimer> m_timer1;
    std::unique_ptr<EngineTimer> m_timer2;
    std::unique_ptr<EngineTimer> m_tmrRepeat;
    std::unique_ptr<EngineTimer> m_tmrEnableClick;
    std::unique_ptr<StepPlayer> m_steps;
    std::unique_ptr<SpecialParts> m_special;
    std::unique_ptr<PauseControl> m_pause;
    std::unique_ptr<MouseControl> m_mouse;
    std::unique_ptr<PictureRow> m_pictures;
    std::unique_ptr<ItemPlayback> m_playback;
    std::unique_ptr<ItemActions> m_itemActions;
    std::unique_ptr<PresenterFigure> m_presenter;
    std::unique_ptr<RepeatControl> m_repeats;
    std::unique_ptr<PartSequence> m_sequence;
    QString m_wait;
    int m_layoutScale = 100;
    bool m_completionFailed = false;
};

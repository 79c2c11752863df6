/*
 * Holds one test run: its services, its engine state, four timers, the parts that present steps,
 * pause the test, control the mouse and play items, and the event-loop helpers every wait goes
 * through. The constructor checks the required services and creates the default step, pause,
 * repeat and part-sequence objects; the setters replace parts afterwards. Prepare must run before
 * Begin, because Begin reads the settings that Prepare fills in; RunParts, WaitWhileRunning and
 * Finish follow. The waits pump the clock and return early on abort, a skipped sequence or a
 * pending navigation key, which FormKeyDown sets.
 */
#include "TestRun.h"

#include "BalloonFlight.h"
#include "Clock.h"
#include "ContentSource.h"
#include "EngineMath.h"
#include "KeyboardLock.h"
#include "OperatorPause.h"
#include "PartSequence.h"
#include "Pointer.h"
#include "RepeatControl.h"
#include "RunView.h"
#include "StepDefinition.h"
#include "StepPresentation.h"
#include "foundation/RunContext.h"
#include "platform/AudioPlayer.h"

#include <limits>

// Names the wait in progress for where(), restoring the outer one when it ends.
class TestRun::WaitLabel
{
public:
    // The outer label is saved and put back on destruction, so nested waits show the innermost
    // wait and where() reverts when it ends.
    WaitLabel(TestRun &run, const QString &what) : m_run(run), m_outer(run.m_wait) { m_run.m_wait = what; }
    ~WaitLabel() { m_run.m_wait = m_outer; }

private:
    TestRun &m_run;
    QString m_outer;
};

namespace {

// All six of these services must be set; makePlayer and showPauseDialog may be missing.
const EngineServices &complete(const EngineServices &services)
{
    if (!services.dmod || !services.config || !services.media || !services.clock || !services.pointer ||
        !services.keyboardLock)
        throw AppException(QStringLiteral("Dem Testablauf fehlt ein Dienst."));
    return services;
}

} // namespace

TestRun::TestRun(const EngineServices &services, RunView &view)
    : m_services(complete(services)), m_view(view), m_eventLog(*services.dmod),
      m_database(*services.dmod, *services.clock)
{
    // Events are not logged while the review tree is visible.
    m_eventLog.setSuppressed([this] { return m_view.treeVisible(); });
    // timer1 and timer2 tick every 25 ms. The repeat timer starts at 10000 ms until Begin sets it
    // from waittime, and the click-release timer starts at 0.
    m_timer1 = clock().createTimer(25);
    m_timer2 = clock().createTimer(25);
    m_tmrRepeat = clock().createTimer(10000);
    m_tmrEnableClick = clock().createTimer(0);
    m_timer2->setHandler([this] { Timer2Timer(); });
    m_tmrEnableClick->setHandler([this] { tmrEnableClickTimer(); });

    // Without makePlayer, or when it returns null, m_player stays null. Every use of the player
    // checks for that.
    if (m_services.makePlayer) {
        m_player = m_services.makePlayer();
        if (m_player)
            m_player->setPlayerVolume(ctx().soundVolume, ctx().soundVolume);
    }

    m_steps = std::make_unique<StepPresentation>(*this);
    m_pause = std::make_unique<OperatorPause>(*this, m_services.showPauseDialog);
    m_repeats = std::make_unique<RepeatControl>(*this);
    // The handler is bound only after m_repeats exists, because the lambda calls into it.
    m_tmrRepeat->setHandler([this] { m_repeats->tmrRepeatTimer(); });
    m_sequence = std::make_unique<PartSequence>(*this);

    // Dev mode starts with navigation on; Begin sets it again from its argument.
    if (ctx().devMode)
        m_state.navigationMode = true;
}

TestRun::~TestRun() = default;

void TestRun::missingPart()
{
    throw AppException(QStringLiteral("Dem Testablauf fehlt ein Bestandteil."));
}

void TestRun::loadPartIni(const QString &partName)
{
    m_partIni = config().GetIni(PartFileName(partName));
}

void TestRun::setStepPlayer(std::unique_ptr<StepPlayer> steps)
{
    m_steps = std::move(steps);
}

void TestRun::setSpecialParts(std::unique_ptr<SpecialParts> special)
{
    m_special = std::move(special);
}

void TestRun::setPauseControl(std::unique_ptr<PauseControl> pause)
{
    m_pause = std::move(pause);
}

void TestRun::setMouseControl(std::unique_ptr<MouseControl> mouse)
{
    m_mouse = std::move(mouse);
}

void TestRun::setPictureRow(std::unique_ptr<PictureRow> pictures)
{
    m_pictures = std::move(pictures);
}

void TestRun::setItemPlayback(std::unique_ptr<ItemPlayback> playback)
{
    m_playback = std::move(playback);
}

void TestRun::setItemActions(std::unique_ptr<ItemActions> actions)
{
    m_itemActions = std::move(actions);
}

void TestRun::setPresenter(std::unique_ptr<PresenterFigure> presenter)
{
    m_presenter = std::move(presenter);
}

void TestRun::WaitMs(unsigned ms)
{
    if (m_state.abort || ctx().skipSequence)
        return;
    WaitLabel label(*this, QStringLiteral("WaitMs(%1)").arg(ms));
    // For example, WaitMs(450) called at 1000 ms pumps until 1450 ms unless a navigation key, an
    // abort or a skip comes first.
    const qint64 end = clock().nowMs() + ms;
    while (clock().nowMs() < end && m_state.pendingNavKey == NavKey::None && !m_state.abort && !ctx().skipSequence)
        clock().pump(end);
}

void TestRun::DispatchPending()
{
    clock().pump(clock().nowMs());
}

bool TestRun::DispatchUntil(const QString &what, const std::function<bool()> &done)
{
    WaitLabel label(*this, what);
    // done is checked before each pump, so a condition that already holds returns true without
    // dispatching anything. An abort or a navigation key returns false instead.
    while (!done()) {
        if (m_state.abort || m_state.pendingNavKey != NavKey::None)
            return false;
        clock().pump(-1);
    }
    return true;
}

void TestRun::DispatchNext(const QString &what)
{
    WaitLabel label(*this, what);
    clock().pump(-1);
}

void TestRun::DispatchSlice(const QString &what)
{
    WaitLabel label(*this, what);
    clock().pump(clock().nowMs() + 5);
}

void TestRun::SetClickMode(bool allow, bool park)
{
    // Parking sets the cursor to the upper point. The x coordinate is centred only when
    // centreParkedCursor is set; otherwise the cursor keeps its current x.
    if (park) {
        m_state.cursorParkTop = true;
        QPoint target = m_view.clientToGlobal(parkingPoint(true));
        if (!m_state.centreParkedCursor)
            target.setX(pointer().pos().x());
        pointer().setPos(target);
    }
    if (allow) {
        m_state.ClickLock = false;
        if (m_state.MouseHidden)
            mouse().ShowMouse();
    } else {
        m_state.ClickLock = true;
        // Blocking hides the mouse unless it must stay visible or is already hidden. Allowing
        // shows it only if it was hidden.
        if (!m_state.keepMouseVisible && !m_state.MouseHidden)
            mouse().HideMouse(true);
    }
}

// The click-release timer is left running. abort is cleared last, so ResetStage also ends an
// aborted state.
void TestRun::ResetStage()
{
    m_timer1->setEnabled(false);
    m_timer2->setEnabled(false);
    m_tmrRepeat->setEnabled(false);
    m_view.hideStageItems();
    stopPlayerIfPlaying();
    pictures().ClearPictures();
    m_state.figurePlaced = false;
    m_state.abort = false;
}

void TestRun::LogEvent(int subtest, int step, int event, int distance)
{
    m_eventLog.LogEvent(subtest, step, event, distance);
}

void TestRun::SetWarnBar(bool show)
{
    // Only a change of visibility is logged and applied.
    if (show == m_view.warnBarVisible())
        return;
    LogEvent(ctx().curPart, ctx().curStep, show ? evWarningBarOn : evWarningBarOff, 0);
    m_view.setWarnBarVisible(show);
}

void TestRun::ParkCursorBesideRow(bool centreX)
{
    // Each call flips between the upper and lower parking points, so successive clicks alternate
    // the cursor between them.
    m_state.cursorParkTop = !m_state.cursorParkTop;
    QPoint target = m_view.clientToGlobal(parkingPoint(m_state.cursorParkTop));
    if (!centreX)
        target.setX(pointer().pos().x());
    pointer().setPos(target);
}

void TestRun::PictureClicked(int index)
{
    // The cursor is parked, clicks are blocked and the sound is stopped before the answer is set.
    ParkCursorBesideRow(true);
    SetClickMode(false, false);
    stopPlayerIfPlaying();
    m_state.answer = index;
}

QPoint TestRun::parkingPoint(bool top) const
{
    const QSize client = m_view.clientSize();
    const int left = m_view.leftPanelWidth();
    const int bottom = m_pictures->pictureCount() > 0 ? m_pictures->PictureBottom(1) * 12 / 10 : 25;
    // For example, a client 1000 wide with a 200 wide left panel gives x = 600. A row whose
    // PictureBottom(1) is 400 gives a lower y of 480; with no pictures the lower y is 25.
    return {left + (client.width() - left) / 2, top ? 25 : bottom};
}

void TestRun::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Re-entry guard. Release clears the busy flag on every return path below.
    if (m_state.loadingAnimation || m_state.keyHandlerBusy)
        return;
    m_state.keyHandlerBusy = true;
    struct Release
    {
        bool &busy;
        ~Release() { busy = false; }
    } release{m_state.keyHandlerBusy};

    // While the completion panel is shown, only Ctrl+Z acts, and it ends the run by clearing
    // testRunning.
    if (m_view.completionPanelVisible()) {
        if (key == Qt::Key_Z && modifiers.testFlag(Qt::ControlModifier))
            ctx().testRunning = false;
        return;
    }
    // With the review tree visible, F5 or Pause ends the review. Otherwise it pauses the test,
    // then reaches the switch and returns at default.
    if (key == Qt::Key_F5 || key == Qt::Key_Pause) {
        if (m_view.treeVisible()) {
            m_state.reviewRunning = false;
            return;
        }
        pause().PauseTest();
    }
    if (!m_state.navigationMode)
        return;
    NavKey nav = NavKey::None;
    switch (key) {
    case Qt::Key_Left:
        nav = NavKey::Left;
        break;
    case Qt::Key_Up:
        nav = NavKey::Up;
        break;
    case Qt::Key_Right:
        nav = NavKey::Right;
        break;
    case Qt::Key_Down:
        nav = NavKey::Down;
        break;
    default:
        return;
    }
    // The stored key ends WaitMs and the item loops at their next check. Stopping the player cuts
    // the current sound.
    m_state.pendingNavKey = nav;
    if (m_state.MouseHidden)
        mouse().ShowMouse();
    stopPlayerIfPlaying();
}

void TestRun::FormMouseDown(const QPoint &pos, const QRect &visibleBalloon)
{
    // Every mouse down counts as a miss. The distance is computed only when a balloon is visible,
    // from its centre, and scaled by the layout scale.
    m_state.missClick = true;
    if (visibleBalloon.isNull())
        return;
    const double dx = pos.x() - (visibleBalloon.left() + visibleBalloon.width() / 2.0);
    const double dy = pos.y() - (visibleBalloon.top() + visibleBalloon.height() / 2.0);
    m_state.missDistance = BalloonMissDistance(dx, dy, m_layoutScale);
}

void TestRun::imgPauseClick()
{
    m_state.reviewRunning = false;
    pause().PauseTest();
}

void TestRun::imgPBInstrClick()
{
    LogEvent(0, 0, evPBInstructionClicked, 0);
}

void TestRun::FormClose(const QPoint &screenCentre)
{
    // Failures while showing the mouse or moving the pointer are ignored so the player is still
    // stopped.
    try {
        mouse().ShowMouse();
        pointer().setPos(screenCentre);
    } catch (...) {
    }
    // The player stays alive with the window: a part still running must not find it freed.
    stopPlayerIfPlaying();
}

void TestRun::Prepare()
{
    m_settings = PrepareRun(config(), m_eventLog, m_database);
}

void TestRun::Begin(bool navigationMode, bool waitForCtrlZ)
{
    RunContext &c = ctx();
    m_state.pendingNavKey = NavKey::None;
    m_state.navigationMode = navigationMode;
    m_state.waitForCtrlZ = waitForCtrlZ;
    m_state.centreParkedCursor = true;
    m_completionFailed = false;

    c.langCode = m_settings.langCode;
    // Version "2" sets both channels to 85, replacing the volume taken from the context in the
    // constructor.
    if (m_settings.test.ver == QLatin1String("2") && m_player)
        m_player->setPlayerVolume(85, 85);
    // A wait time of 0 or less never fires the repeat, as with the original's timer.
    const qint64 interval = qint64(m_settings.test.waittime) * 1000;
    // For example, waittime 10 gives 10000 ms. A negative value is clamped to 0 and a huge one to
    // the largest int.
    m_tmrRepeat->setInterval(static_cast<int>(qBound(qint64(0), interval, qint64(std::numeric_limits<int>::max()))));

    // A continued run: the part sequence advances to the stored part before its first pass.
    if (c.curPart > 0) {
        // For example, a stored part 4 becomes 3, and the resume is logged with that part and the
        // stored step.
        --c.curPart;
        LogEvent(c.curPart, c.resumeStep, evTestResume, 0);
    } else {
        LogEvent(0, 0, evTestStart, 0);
    }

    // Pending events are dispatched before abort is cleared and the run is marked running.
    DispatchPending();
    m_state.abort = false;
    c.testRunning = true;
}

void TestRun::RunParts(bool navigationMode)
{
    m_sequence->RunParts(navigationMode);
}

void TestRun::WaitWhileRunning()
{
    // The label is chosen once, from whether the completion panel is visible on entry.
    WaitLabel label(*this, QLatin1String(m_view.completionPanelVisible() ? CompletionPanelWait : ModalLoopWait));
    while (ctx().testRunning)
        clock().pump(-1);
}

void TestRun::Finish()
{
    // All four timers are stopped here, unlike ResetStage, which leaves the click-release timer
    // running.
    m_tmrRepeat->setEnabled(false);
    m_timer1->setEnabled(false);
    m_timer2->setEnabled(false);
    m_tmrEnableClick->setEnabled(false);
    ctx().testRunning = false;
}

QString TestRun::where() const
{
    const RunContext &c = ctx();
    const QString name = ReadPartName(m_settings.tests, m_settings.test.section, c.curPart);
    // For example, "part 2 (A1), step 5, WaitMs(450)". Part 0, or a part with no name, reads as
    // "end", and "running" is shown when no wait is in progress.
    return QStringLiteral("part %1 (%2), step %3, %4")
        .arg(c.curPart)
        .arg(name.isEmpty() ? QStringLiteral("end") : name)
        .arg(c.curStep)
        .arg(m_wait.isEmpty() ? QStringLiteral("running") : m_wait);
}

void TestRun::stopPlayerIfPlaying() noexcept
{
    // Any exception from the player is swallowed to keep the noexcept promise.
    try {
        if (m_player && m_player->isPlaying())
            m_player->stop();
    } catch (...) {
    }
}

void TestRun::tmrEnableClickTimer()
{
    // While a navigation key is pending the timer stays enabled, so the release is tried again on
    // its next tick.
    if (m_state.pendingNavKey != NavKey::None)
        return;
    m_tmrEnableClick->setEnabled(false);
    if (!m_state.abort)
        SetClickMode(true, false);
}

void TestRun::Timer2Timer()
{
    // timer2 acts once: its first tick ends the pause item and switches it off.
    m_state.pauseItemRunning = false;
    m_timer2->setEnabled(false);
}

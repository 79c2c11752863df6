/*
 * Drives the engine window and TestRun through the harness on a virtual clock. The full-run tests
 * build one question with setUpOneQuestion, hook their checks into the answer wait with script.at,
 * and end the step with a click or a key. The remaining tests call TestRun methods directly: waits
 * and their early exits, the click-release timer, click mode with cursor parking, the miss
 * distance of background clicks and sound length in virtual time. Where a test runs several
 * phases, it resets shared run-context settings and EngineState fields by hand between them.
 */
#include "EngineHarness.h"
#include "engine/Clock.h"
#include "engine/StageLook.h"
#include "engine/TestRun.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/RunContext.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds one test with one part and one two-picture step whose ident is 12, counting 20 in score
// slot 1. ver is spliced in raw, so an empty string writes no ver line, and any other value must
// end in a newline.
void setUpOneQuestion(EngineHarness &h, const QString &ver)
{
    h.setTests(QStringLiteral("[general]\nslot1=de\n[TEST1]\ntitle=T\nlanguage=1\n%1score1=1\nscore1anz=20\n"
                              "part1=TEIL1\n")
                   .arg(ver));
    h.setPart(QStringLiteral("TEIL1"), QStringLiteral("[STEP1]\nident=12\ncorrect=0\npic0=a\npic1=b\n"));
    h.prepareFresh(1, 1);
}

} // namespace

TEST(TestWindow, ARunFillsTheScreenWithItsCounterWarningBarAndPauseButton)
{
    EngineHarness h;
    setUpOneQuestion(h, QString());
    RunContext &c = ctx();
    c.counterColor = QStringLiteral("0000ff");
    c.counterSize = QStringLiteral("40");
    c.warnPanelEnabled = true;
    c.warnPanelColor = QStringLiteral("00ff00");
    c.warnPanelHeight = QStringLiteral("21");
    TtestEngine3 &w = h.window();
    // The lambda runs when part 1, step 1 reaches its answer wait; the last argument labels the
    // hook.
    h.script.at(
        TestRun::AnswerWait, 1, 1,
        [&] {
            EXPECT_TRUE(w.isFullScreen());
            EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
            EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            EXPECT_TRUE(h.keyboardLock.isEngaged());
            // The layout scale must equal one computed from the client size alone, with 0 as the
            // second argument.
            EXPECT_EQ(h.run().layoutScale(), LayoutScale(w.clientSize(), 0));
            const auto *counter = w.findChild<QLabel *>(QStringLiteral("pnlCount"));
            ASSERT_TRUE(counter);
            EXPECT_TRUE(counter->isVisible());
            EXPECT_EQ(counter->text(), QStringLiteral("9")); // 20 + 1 - 12
            // The counter's bottom-right corner sits 30 pixels inside the window's on both axes.
            EXPECT_EQ(counter->geometry().right() + 1, w.width() - 30);
            EXPECT_EQ(counter->geometry().bottom() + 1, w.height() - 30);
            EXPECT_EQ(counter->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
            EXPECT_EQ(counter->font().pointSize(), 40);
            const auto *bar = w.findChild<QWidget *>(QStringLiteral("pnlWarn"));
            ASSERT_TRUE(bar);
            // The bar is built with its configured height and colour but stays hidden, since no
            // error has been made yet.
            EXPECT_FALSE(bar->isVisible());
            EXPECT_EQ(bar->height(), 21);
            EXPECT_EQ(bar->palette().color(QPalette::Window), QColor(0, 0xFF, 0));
            const auto *pause = w.findChild<QWidget *>(QStringLiteral("imgPause"));
            ASSERT_TRUE(pause);
            EXPECT_TRUE(pause->isVisible());
            // The pause button touches the window's top-right corner.
            EXPECT_EQ(pause->geometry().topRight(), QPoint(w.width() - 1, 0));
            // Answering ends the only step and lets the run finish.
            h.script.clickPicture(1);
        },
        QStringLiteral("look"));
    ASSERT_TRUE(h.runTest(false, false, true));
    // A test without ver counts as version 2: the player plays at 85.
    EXPECT_EQ(h.player->volumeLeft, 85);
    EXPECT_EQ(h.player->volumeRight, 85);
}

TEST(TestWindow, OtherVersionsPlayAtTheConfiguredVolume)
{
    EngineHarness h;
    setUpOneQuestion(h, QStringLiteral("ver=1\n"));
    h.script.click(1, 1, 1);
    ASSERT_TRUE(h.runTest());
    EXPECT_EQ(h.player->volumeLeft, 50);
    EXPECT_EQ(h.player->volumeRight, 50);
}

TEST(TestWindow, NavigationKeysStopTheSoundAndBringTheMouseBackOnlyInNavigationMode)
{
    // The same scenario runs in both modes, each with a fresh harness so no state carries over.
    for (const bool navigation : {false, true}) {
        SCOPED_TRACE(navigation);
        EngineHarness h;
        setUpOneQuestion(h, QString());
        h.script.at(
            TestRun::AnswerWait, 1, 1,
            [&] {
                // Hides the pointer first, so the check below can see whether the key brought it
                // back.
                h.run().mouse().HideMouse(true);
                h.player->scriptedLengthMs = 5000;
                h.player->openStream("sound");
                h.player->play();
                h.script.pressKey(Qt::Key_Down);
                // In navigation mode the key is recorded as pending, the sound stops and the
                // pointer returns; otherwise all three stay as they were.
                EXPECT_EQ(h.run().state().pendingNavKey, navigation ? NavKey::Down : NavKey::None);
                EXPECT_EQ(h.player->isPlaying(), !navigation);
                EXPECT_EQ(h.pointer.isHidden(), !navigation);
                if (!navigation) {
                    // The child can reach the pictures only with a visible pointer.
                    h.run().mouse().ShowMouse();
                    h.script.clickPicture(1);
                }
            },
            QStringLiteral("Down"));
        if (navigation) // Down left the only part; the operator ends the run at the end of the test
            h.script.keyAtEnd(2, Qt::Key_F5);
        // runTest receives the mode as its first argument.
        ASSERT_TRUE(h.runTest(navigation));
    }
}

TEST(TestWindow, ThePauseButtonAndASystemCloseDuringTheRun)
{
    EngineHarness h;
    setUpOneQuestion(h, QString());
    TtestEngine3 &w = h.window();
    h.script.at(
        TestRun::AnswerWait, 1, 1,
        [&] {
            // Closing the window while the run is going on must leave it visible.
            w.close(); // refused while the run goes on
            EXPECT_TRUE(w.isVisible());
            // Clicking the pause picture ends the run without an answer.
            QTest::mouseClick(w.findChild<QWidget *>(QStringLiteral("imgPause")), Qt::LeftButton);
        },
        QStringLiteral("close, then pause"));
    ASSERT_TRUE(h.runTest());
    // Past the first two events, only the pause and the end of the test may follow.
    EXPECT_EQ(h.events().mid(2), (QList<EngineHarness::Event>{{1, 1, evTestPause, 0}, {1, 1, evTestEnd, 0}}));
    EXPECT_FALSE(w.isVisible());
    // A run ended by pause stores no results.
    EXPECT_TRUE(h.results().isEmpty());
}

namespace {

struct WaitCase
{
    const char *name;
    std::function<void(TestRun &)> during; // happens 1000 ms into the wait
    // Expected virtual milliseconds from the start to the end of each wait: 5000 when nothing
    // interrupts it, 1000 when the trigger cuts it short.
    qint64 lasted;
};

} // namespace

TEST(TestWindow, WaitsEndOnAbortSkipAndNavigationKeysAlsoWhileTheyWait)
{
    const QList<WaitCase> cases = {
        {"nothing", [](TestRun &) {}, 5000},
        {"navigation key", [](TestRun &r) { r.state().pendingNavKey = NavKey::Right; }, 1000},
        {"abort", [](TestRun &r) { r.state().abort = true; }, 1000},
        {"skip", [](TestRun &) { ctx().skipSequence = true; }, 1000},
    };
    for (const WaitCase &c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        TestRun &run = h.run();
        // Fires at 1000 ms and then disables itself, so during runs once per phase; it is
        // re-enabled before each later phase.
        auto trigger = h.clock.createTimer(1000);
        trigger->setHandler([&] {
            c.during(run);
            trigger->setEnabled(false);
        });

        trigger->setEnabled(true);
        qint64 start = h.clock.nowMs();
        run.WaitMs(5000);
        EXPECT_EQ(h.clock.nowMs() - start, c.lasted);

        // Clears what the first phase left behind, so the second starts from a fresh EngineState
        // with no skip flag.
        ctx().skipSequence = false;
        run.state() = EngineState();
        trigger->setEnabled(true);
        start = h.clock.nowMs();
        bool done = false;
        auto finish = h.clock.createTimer(5000);
        finish->setHandler([&] { done = true; });
        finish->setEnabled(true);
        // The predicate is met by the finish timer at 5000 ms or by the skip flag. A navigation
        // key or an abort ends the dispatch at 1000 ms with false instead.
        const bool ended = run.DispatchUntil(QStringLiteral("test wait"), [&] { return done || ctx().skipSequence; });
        EXPECT_EQ(h.clock.nowMs() - start, c.lasted);
        EXPECT_EQ(ended, c.lasted == 5000 || QLatin1String(c.name) == QLatin1String("skip"));

        // Already aborted or cut short: the wait returns at once.
        run.state().abort = true;
        start = h.clock.nowMs();
        run.WaitMs(5000);
        EXPECT_EQ(h.clock.nowMs(), start);
        // skipSequence lives in the shared context, so it is cleared before the next case.
        ctx().skipSequence = false;
    }
}

TEST(TestWindow, ClicksAreReleasedBeforeTheSoundEndsUnlessANavigationKeyIsPending)
{
    EngineHarness h;
    TestRun &run = h.run();
    // Pumps the virtual clock until ms more have passed; one pump may stop short of the target,
    // hence the loop.
    const auto advance = [&](qint64 ms) {
        const qint64 until = h.clock.nowMs() + ms;
        while (h.clock.nowMs() < until)
            h.clock.pump(until);
    };
    run.state().keepMouseVisible = true;
    // Blocks clicks; keepMouseVisible keeps the pointer shown in the meantime.
    run.SetClickMode(false, false);
    EngineTimer &timer = run.tmrEnableClick();
    // A 200 ms interval. While the Left key is pending, five intervals pass without a release;
    // once it is cleared, the next tick releases the lock and stops the timer.
    timer.setInterval(200);
    timer.setEnabled(true);
    run.state().pendingNavKey = NavKey::Left;
    advance(1000);
    EXPECT_TRUE(timer.isEnabled());
    EXPECT_TRUE(run.state().ClickLock);

    run.state().pendingNavKey = NavKey::None;
    advance(200);
    EXPECT_FALSE(run.state().ClickLock);
    EXPECT_FALSE(timer.isEnabled());

    // After an abort the timer stops without allowing clicks.
    run.SetClickMode(false, false);
    timer.setEnabled(true);
    run.state().abort = true;
    advance(500);
    EXPECT_FALSE(timer.isEnabled());
    EXPECT_TRUE(run.state().ClickLock);
}

TEST(TestWindow, ClickModeParksTheCursorAndHidesTheMouseWhileClicksAreBlocked)
{
    EngineHarness h;
    TestRun &run = h.run();
    TtestEngine3 &w = h.window();
    w.resize(1000, 700);
    h.pointer.setPos(QPoint(7, 7));
    run.SetClickMode(false, true);
    EXPECT_TRUE(run.state().ClickLock);
    // Parking keeps the pointer's screen x (7) and moves it to row 25 of the client area; the x is
    // converted to client coordinates first.
    EXPECT_EQ(h.pointer.pos(), w.clientToGlobal(QPoint(7 - w.clientToGlobal(QPoint()).x(), 25)));
    EXPECT_TRUE(h.pointer.isHidden());
    EXPECT_TRUE(run.state().MouseHidden);

    // Allowing clicks brings the pointer back where it was hidden; a park then goes to the stage's centre.
    run.state().centreParkedCursor = true;
    run.SetClickMode(true, false);
    EXPECT_EQ(h.pointer.pos(), w.clientToGlobal(QPoint(7 - w.clientToGlobal(QPoint()).x(), 25)));
    EXPECT_FALSE(run.state().ClickLock);
    EXPECT_FALSE(h.pointer.isHidden());
    // With centreParkedCursor set, the park x is half the 1000-pixel width, which is 500.
    run.SetClickMode(true, true);
    EXPECT_EQ(h.pointer.pos(), w.clientToGlobal(QPoint(500, 25)));

    run.state().keepMouseVisible = true;
    // With keepMouseVisible set, clicks are blocked without hiding the pointer.
    run.SetClickMode(false, false);
    EXPECT_TRUE(run.state().ClickLock);
    EXPECT_FALSE(h.pointer.isHidden());
}

TEST(TestWindow, BackgroundClicksMeasureTheirDistanceFromTheBalloon)
{
    EngineHarness h;
    TestRun &run = h.run();
    const QRect balloon(100, 100, 20, 20); // centre 110, 110
    const QList<std::tuple<QPoint, int, int>> cases = {
        {QPoint(130, 100), 100, 22},                                                        // sqrt(500) = 22.36
        {QPoint(130, 100), 50, 45},  {QPoint(113, 114), 100, 5}, {QPoint(112, 110), 80, 2}, // 2.5 rounds to even
        {QPoint(110, 110), 100, 0},                                                         // the centre itself
        {QPoint(130, 100), 0, 0},                                                           // no scale: no distance
    };
    // The distance from the balloon's centre is multiplied by 100 / scale and rounded. At scale 50
    // the 22.36 becomes 44.7, so 45; at scale 80 the distance of 2 becomes 2.5.
    for (const auto &[pos, scale, distance] : cases) {
        run.setLayoutScale(scale);
        // Both fields are reset before each click so a stale value cannot pass the check.
        run.state().missClick = false;
        run.state().missDistance = -1;
        run.FormMouseDown(pos, balloon);
        EXPECT_TRUE(run.state().missClick);
        EXPECT_EQ(run.state().missDistance, distance) << pos.x() << "," << pos.y() << " at " << scale;
    }
    run.state().missDistance = 7;
    // An empty balloon rectangle leaves the previous distance untouched.
    run.FormMouseDown(QPoint(1, 1), QRect()); // no balloon on screen
    EXPECT_EQ(run.state().missDistance, 7);
}

TEST(TestWindow, ASoundPlaysForItsLengthOfVirtualTime)
{
    EngineHarness h;
    TestRun &run = h.run();
    // The fake player's stream lasts 300 ms of virtual time, and WaitMs advances that clock. The
    // sound is therefore still playing after 200 ms and finished after 400, with the clock
    // starting from 0.
    h.player->scriptedLengthMs = 300;
    h.player->openStream("sound");
    h.player->play();
    run.WaitMs(200);
    EXPECT_TRUE(h.player->isPlaying());
    run.WaitMs(200);
    EXPECT_FALSE(h.player->isPlaying());
    EXPECT_EQ(h.clock.nowMs(), 400);
}

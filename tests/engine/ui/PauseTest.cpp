// The operator's pause: what it freezes, what the dialog's answer does, and which way a continued run goes
// on (the clip, the practice phase's instruction, the step from its start, the paused sound).
#include "EngineHarness.h"
#include "engine/OperatorPause.h"
#include "engine/TestRun.h"
#include "engine/ui/TtestEngine3.h"
#include "engine/ui/Tpause.h"
#include "FakeAudioPlayer.h"
#include "foundation/RunContext.h"
#include "foundation/SampleSound.h"
#include "platform/MasterMixer.h"

#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using Event = EngineHarness::Event;

namespace {

// Plays nothing; a clip "plays" while clipPlaying is set.
class ClipOnlyPlayback final : public ItemPlayback
{
public:
    void PlayItem(const QString &, int, bool) override {}
    bool PlayFlash(const QString &, int, int, const QString &) override { return true; }
    void HideClipPanel() override {}
    bool StopClip() override { return std::exchange(clipPlaying, false); }
    void ResumeClip() override { resumed = true; }
    void btnPlaySoundClick() override {}

    bool clipPlaying = false;
    bool resumed = false;
};

struct PauseCase
{
    const char *name;
    // Before the pause.
    bool playing, clip, mouseHidden, offIcon, repeatArmed, sequencePlaying, reviewMode, repeatRunning;
    int result;
    // After it.
    bool resumeLogged, aborted, playerPlaying, clipResumed, skipSequence, repeatDue, repeatOn, itemCleared;
};

void PrintTo(const PauseCase &c, std::ostream *os)
{
    *os << c.name;
}

class PauseDecision : public ::testing::TestWithParam<PauseCase>
{
};

} // namespace

TEST_P(PauseDecision, FreezesLogsAndGoesOnTheWayTheRunStandsIn)
{
    const PauseCase &c = GetParam();
    // Each row builds its own harness, so the run, the shared context values set below and the log
    // start afresh.
    EngineHarness h;
    // One test with one part gives the run a test to log the pause and resume entries against.
    h.setTests(QStringLiteral("[general]\nslot1=de\n[TEST1]\ntitle=T\nlanguage=1\npart1=TEIL1\n"));
    TestRun &run = h.run();
    // The log table has to exist before PauseTest writes to it, or h.events() would have nothing
    // to read back.
    run.eventLog().EnsureLogTable();
    // A raw pointer is taken before ownership moves into the run; it stays valid as long as h,
    // which owns the run, lives.
    auto clips = std::make_unique<ClipOnlyPlayback>();
    ClipOnlyPlayback *clip = clips.get();
    run.setItemPlayback(std::move(clips));
    EngineState &st = run.state();
    RunContext &x = ctx();
    x.testRunning = true;
    // 50 is the volume before the pause and 80 the one the dialog sets; the checks after PauseTest
    // expect 50 on an aborted run and 80 on a continued one.
    x.soundVolume = 50;
    x.repeatArmed = c.repeatArmed;
    x.sequencePlaying = c.sequencePlaying;
    st.reviewMode = c.reviewMode;
    // A non-empty item lets the itemCleared column be seen as an empty string afterwards.
    st.stepRepeatItem = QStringLiteral("frage");
    // The sound is opened and started so the pause has something to freeze; afterwards a player
    // that played but does not play again is expected to be paused, not stopped.
    if (c.playing) {
        h.player->openStream("sound");
        h.player->play();
    }
    clip->clipPlaying = c.clip;
    // The position is recorded before the pointer is hidden, because a continued run is expected
    // to put it back there even though it is moved to (10, 10) meanwhile.
    const QPoint childPointer(300, 200);
    h.pointer.setPos(childPointer);
    if (c.mouseHidden)
        run.mouse().HideMouse(c.offIcon);
    h.pointer.setPos(QPoint(10, 10)); // a hidden pointer may drift; it comes back where it was hidden
    // The repeat timer runs or not by row; its interval is set so that a run that goes on can
    // restart it.
    run.tmrRepeat().setInterval(5000);
    run.tmrRepeat().setEnabled(c.repeatRunning);
    // The click-enable timer runs in every row before the pause and is expected off in every row
    // after it.
    run.tmrEnableClick().setInterval(300);
    run.tmrEnableClick().setEnabled(true);
    h.keyboardLock.engage();

    bool asked = false;
    h.pauseDialog = [&] {
        asked = true;
        // Everything is frozen while the operator decides, and the operator has pointer and keyboard.
        EXPECT_FALSE(run.tmrRepeat().isEnabled());
        EXPECT_FALSE(run.tmrEnableClick().isEnabled());
        EXPECT_FALSE(h.player->isPlaying());
        EXPECT_FALSE(clip->clipPlaying);
        EXPECT_FALSE(h.pointer.isHidden());
        EXPECT_FALSE(st.MouseHidden);
        EXPECT_FALSE(h.keyboardLock.isEngaged());
        x.soundVolume = 80; // moved in the dialog
        return c.result;
    };
    run.pause().PauseTest();

    EXPECT_EQ(asked, !c.reviewMode);
    EXPECT_TRUE(h.keyboardLock.isEngaged());
    // The pause entry is logged in every row; a resume entry follows it only when the row expects
    // the run to go on.
    QList<Event> expected{{0, 0, evTestPause, 0}};
    if (c.resumeLogged)
        expected << Event{0, 0, evTestResume, 0};
    EXPECT_EQ(h.events(), expected);
    EXPECT_EQ(st.abort, c.aborted);
    EXPECT_EQ(x.testRunning, !c.aborted);
    EXPECT_EQ(h.player->isPlaying(), c.playerPlaying);
    // Only a sound that was playing can be left paused; in rows that start nothing the player is
    // neither playing nor paused.
    EXPECT_EQ(h.player->isPaused(), c.playing && !c.playerPlaying);
    EXPECT_EQ(clip->resumed, c.clipResumed);
    EXPECT_EQ(x.skipSequence, c.skipSequence);
    EXPECT_EQ(st.repeatDue, c.repeatDue);
    EXPECT_EQ(run.tmrRepeat().isEnabled(), c.repeatOn);
    EXPECT_FALSE(run.tmrEnableClick().isEnabled());
    EXPECT_EQ(st.stepRepeatItem.isEmpty(), c.itemCleared);
    // The volume moved in the dialog takes effect only when the run goes on.
    EXPECT_EQ(h.player->volumeLeft, c.aborted ? 50 : 80);
    EXPECT_EQ(h.player->volumeRight, c.aborted ? 50 : 80);
    // An aborted run leaves the pointer to the operator; a continued one hides it again where it was.
    const bool hiddenAgain = c.mouseHidden && !c.aborted;
    EXPECT_EQ(st.MouseHidden, hiddenAgain);
    EXPECT_EQ(h.pointer.isHidden(), hiddenAgain);
    EXPECT_EQ(run.mouse().offIconVisible(), hiddenAgain && c.offIcon);
    // The pointer position is compared only when it was hidden, since otherwise it stays where it
    // was moved.
    if (c.mouseHidden) {
        EXPECT_EQ(h.pointer.pos(), childPointer);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Pause, PauseDecision, ::testing::Values(
    //            name                                  play   clip   hidden icon   armed  seq    review repeat res   resume abort  playing resumed skip   due    rptOn  cleared
    PauseCase{"AbortLeavesEverythingStopped",           true,  true,  true,  true,  true,  true,  false, true,  2,    false, true,  false, false,  false, false, false, false},
    PauseCase{"TheReviewEndsWithoutADialog",            true,  false, false, false, false, true,  true,  false, 1,    false, true,  false, false,  false, false, false, false},
    PauseCase{"AClipGoesOnWhereItStopped",              true,  true,  true,  false, true,  true,  false, false, 1,    true,  false, false, true,   false, false, false, true},
    PauseCase{"APracticePhaseRepeatsItsInstruction",    true,  false, true,  true,  true,  true,  false, false, 1,    true,  false, false, false,  false, true,  true,  false},
    PauseCase{"AStepStartsAgain",                       true,  false, true,  true,  false, true,  false, true,  1,    true,  false, false, false,  true,  false, false, true},
    PauseCase{"ThePausedSoundGoesOn",                   true,  false, false, false, false, false, false, false, 1,    true,  false, true,  false,  false, false, false, false},
    PauseCase{"AWaitKeepsItsRepeatTimer",               false, false, true,  false, false, false, false, true,  1,    true,  false, false, false,  false, false, true,  false},
    PauseCase{"NothingRunningStaysSo",                  false, false, false, false, false, false, false, false, 1,    true,  false, false, false,  false, false, false, false}),
    [](const ::testing::TestParamInfo<PauseCase> &info) { return std::string(info.param.name); });
// clang-format on

TEST(Pause, ContinuingAQuestionAsksItAgainAtTheVolumeSetInTheDialog)
{
    EngineHarness h;
    h.setTests(QStringLiteral("[general]\nslot1=de\n[TEST1]\ntitle=T\nlanguage=1\npart1=TEIL1\n"));
    // A single question step with two pictures, so one click ends the run.
    h.setPart(QStringLiteral("TEIL1"), QStringLiteral("[STEP1]\nident=i1\ncorrect=1\npic0=a\npic1=b\n"));
    h.prepareFresh(1, 1);
    h.pauseDialog = [] {
        ctx().soundVolume = 80;
        return int(pauseContinue);
    };
    int volumeBefore = 0;
    int volumeAfter = 0;
    // Both actions hang on the same answer wait of part 1, step 1 and run in order: F5 pauses
    // during the first wait, continuing asks the question again so the wait comes a second time,
    // and the second action answers by clicking picture 2.
    h.script
        .at(
            TestRun::AnswerWait, 1, 1,
            [&] {
                volumeBefore = h.player->volumeLeft;
                h.script.pressKey(Qt::Key_F5);
            },
            QStringLiteral("pause"))
        .at(
            TestRun::AnswerWait, 1, 1,
            [&] {
                volumeAfter = h.player->volumeLeft;
                h.script.clickPicture(2);
            },
            QStringLiteral("answer after the pause"));
    ASSERT_TRUE(h.runTest());
    EXPECT_EQ(volumeBefore, 85) << "content of version 2 starts at 85";
    EXPECT_EQ(volumeAfter, 80);
    EXPECT_EQ(h.player->volumeRight, 80);
    const QList<Event> events = h.events();
    // The events are compared from the first question entry on, so whatever the run logs before
    // the question does not matter.
    const qsizetype first = events.indexOf(Event{1, 1, evQuestionAsked, 0});
    ASSERT_GE(first, 0);
    EXPECT_EQ(events.mid(first), (QList<Event>{{1, 1, evQuestionAsked, 0},
                                               {1, 1, evTestPause, 0},
                                               {1, 1, evTestResume, 0},
                                               {1, 1, evQuestionAsked, 0},
                                               {1, 1, evClickHit, 0},
                                               {1, 1, evTestEnd, 0}}));
    EXPECT_EQ(h.results(), (QList<EngineHarness::Row>{{1, 1, 1, 1, 1}}));
    // A finished run leaves the slot at "1", where the aborting test below expects "0".
    EXPECT_EQ(h.slotStatus(1), QStringLiteral("1"));
}

namespace {

// Scans the top-level widgets for a visible pause dialog; it returns null when none is up yet.
Tpause *shownPauseDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = dynamic_cast<Tpause *>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

} // namespace

TEST(Pause, TheWindowShowsItsDialogAboveTheRunWithTheKeyboardFree)
{
    EngineHarness h;
    h.realPauseDialog = true;
    h.setTests(QStringLiteral("[general]\nslot1=de\n[TEST1]\ntitle=T\nlanguage=1\npart1=TEIL1\n"));
    h.setPart(QStringLiteral("TEIL1"), QStringLiteral("[STEP1]\nident=i1\ncorrect=1\npic0=a\npic1=b\n"));
    h.prepareFresh(1, 1);
    bool shown = false;
    bool onTop = false;
    bool keyboardFree = false;
    bool escIgnored = false;
    h.script.at(
        TestRun::AnswerWait, 1, 1,
        [&] {
            // The zero-delay timer is queued before F5 opens the modal dialog; the dialog's own
            // event loop then runs it, so the lambda acts while the dialog is up, and it is
            // dropped if the window is gone.
            QTimer::singleShot(0, &h.window(), [&] {
                Tpause *d = shownPauseDialog();
                // A failed assertion returns only from the lambda and leaves shown false, which
                // the check after the run reports.
                ASSERT_NE(d, nullptr);
                shown = true;
                onTop = d->windowFlags().testFlag(Qt::WindowStaysOnTopHint) && d->isModal();
                keyboardFree = !h.keyboardLock.isEngaged();
                // Escape is tried first and visibility read at once, then F8 leaves by aborting.
                QTest::keyClick(d, Qt::Key_Escape);
                escIgnored = d->isVisible();
                QTest::keyClick(d, Qt::Key_F8);
            });
            h.script.pressKey(Qt::Key_F5);
        },
        QStringLiteral("pause, then abort"));
    ASSERT_TRUE(h.runTest());
    EXPECT_TRUE(shown);
    EXPECT_TRUE(onTop);
    EXPECT_TRUE(keyboardFree);
    EXPECT_TRUE(escIgnored);
    // The run ends straight after the pause, with no resume entry between, and stores no result.
    EXPECT_EQ(h.events().mid(h.events().size() - 2),
              (QList<Event>{{1, 1, evTestPause, 0}, {1, 1, evTestEnd, 0}}));
    EXPECT_TRUE(h.results().isEmpty());
    EXPECT_EQ(h.slotStatus(1), QStringLiteral("0"));
}

namespace {

// Shows the dialog modally and acts on it once it is up; its result.
int runDialog(Tpause &d, const std::function<void()> &act)
{
    // The timer is posted before exec so act runs inside the dialog's modal loop; exec returns the
    // code the dialog was closed with.
    QTimer::singleShot(0, &d, act);
    return d.exec();
}

} // namespace

TEST(PauseDialog, OnlyF5ContinuesEveryOtherWayOutAborts)
{
    const struct
    {
        const char *how;
        std::function<void(Tpause &)> leave;
        int result;
    } cases[] = {
        {"F5", [](Tpause &d) { QTest::keyClick(&d, Qt::Key_F5); }, pauseContinue},
        {"F5 picture", [](Tpause &d) { QTest::mouseClick(d.findChild<QLabel *>(QStringLiteral("imgF5")), Qt::LeftButton); },
         pauseContinue},
        {"F8", [](Tpause &d) { QTest::keyClick(&d, Qt::Key_F8); }, pauseAbort},
        {"F8 picture", [](Tpause &d) { QTest::mouseClick(d.findChild<QLabel *>(QStringLiteral("imgF8")), Qt::LeftButton); },
         pauseAbort},
        {"system close", [](Tpause &d) { d.close(); }, pauseAbort},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        Tpause d;
        bool stayedOpen = false;
        // Escape, Return and F6 are pressed first; the dialog must still be visible before the
        // case's own way out is tried.
        const int result = runDialog(d, [&] {
            QTest::keyClick(&d, Qt::Key_Escape);
            QTest::keyClick(&d, Qt::Key_Return);
            QTest::keyClick(&d, Qt::Key_F6);
            stayedOpen = d.isVisible();
            c.leave(d);
        });
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(result, c.result);
    }
}

TEST(PauseDialog, OpensCollapsedWithTheTestsVolumeAndTheSystemVolumeAtHalf)
{
    const struct
    {
        int soundVolume;
        int shown;
    } cases[] = {{40, 40}, {99, 99}, {5, 10}, {100, 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.soundVolume);
        ctx().soundVolume = c.soundVolume;
        Tpause d;
        d.show();
        EXPECT_EQ(d.findChild<QSlider *>(QStringLiteral("trkVol"))->value(), c.shown);
        EXPECT_EQ(d.findChild<QSlider *>(QStringLiteral("trksysvol"))->value(), 50);
        EXPECT_EQ(ctx().soundVolume, c.soundVolume) << "showing the value is no change by the operator";
        EXPECT_EQ(d.height(), Tpause::CollapsedHeight);
        EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("lblWeitere"))->text(), QStringLiteral("Klicken für Lautstärkeregler"));
        // Each dialog is closed before the next case so only one is shown at a time.
        d.done(pauseAbort);
    }
}

TEST(PauseDialog, TheVolumeControlsGrowAboutTheCentreButNeverAboveTheScreen)
{
    Tpause d;
    d.show();
    const auto *label = d.findChild<QLabel *>(QStringLiteral("lblWeitere"));
    // Half the height difference: the dialog grows by this much upward and downward, so its centre
    // stays in place.
    const int shift = (Tpause::ExpandedHeight - Tpause::CollapsedHeight) / 2;
    d.move(100, 300);
    d.lblWeitereClick();
    EXPECT_EQ(d.height(), Tpause::ExpandedHeight);
    // Expanding at y = 300 moves the top up by shift; collapsing brings it back to 300.
    EXPECT_EQ(d.y(), 300 - shift);
    EXPECT_EQ(label->text(), QStringLiteral("Lautstärkeregler verstecken"));
    d.lblWeitereClick();
    EXPECT_EQ(d.height(), Tpause::CollapsedHeight);
    EXPECT_EQ(d.y(), 300);
    EXPECT_EQ(label->text(), QStringLiteral("Klicken für Lautstärkeregler"));

    d.move(100, 20);
    // At y = 20 growing about the centre would put the top above the screen, so it stops at 0.
    d.lblWeitereClick();
    EXPECT_TRUE(d.expanded());
    EXPECT_EQ(d.y(), 0);
    d.done(pauseAbort);
}

namespace {

// Accepts volumes in steps of 1000, or fails.
class SteppedMixer final : public MasterMixer
{
public:
    // Each value asked for is recorded; on failure it returns 11 and leaves readBack alone,
    // otherwise it reports the value cut to a multiple of 1000, e.g. 45875 reads back as 45000.
    int setVolume(quint16 value, quint16 *readBack) override
    {
        written << value;
        if (fail)
            return 11;
        *readBack = static_cast<quint16>(value / 1000 * 1000);
        return 0;
    }
    QList<int> written;
    bool fail = false;
};

} // namespace

TEST(PauseDialog, TheSlidersSetTheTestsVolumeTheLiveSampleAndTheMasterVolumeReadBack)
{
    ctx().soundVolume = 50;
    FakeAudioPlayer sample;
    ctx().samplePlayer = &sample;
    auto owned = std::make_unique<SteppedMixer>();
    SteppedMixer *mixer = owned.get();
    setMasterMixer(std::move(owned));
    {
        Tpause d;
        d.show();
        d.findChild<QSlider *>(QStringLiteral("trkVol"))->setValue(70);
        EXPECT_EQ(ctx().soundVolume, 70);
        EXPECT_EQ(sample.volumeLeft, 70);
        EXPECT_EQ(sample.volumeRight, 70);

        auto *master = d.findChild<QSlider *>(QStringLiteral("trksysvol"));
        master->setValue(70);
        EXPECT_EQ(mixer->written, QList<int>{45875}); // 70 % of 65535, rounded
        EXPECT_EQ(master->value(), 69) << "settles on the 45000 the mixer took, without writing again";
        mixer->fail = true;
        // A failed write keeps the slider at 30, and the count of two writes shows that one write
        // happened for each slider move.
        master->setValue(30);
        EXPECT_EQ(master->value(), 30);
        EXPECT_EQ(mixer->written.size(), 2);
        d.done(pauseAbort);
    }
    // The global sample player and mixer are cleared before sample goes out of scope, so later
    // tests never reach this test's objects.
    ctx().samplePlayer = nullptr;
    setMasterMixer(nullptr);
}

TEST(PauseDialog, TheSampleIsTheRunningTestsAndClosingTheDialogStopsIt)
{
    // The services are copied here and put back at the end, so the replaced factory and reader do
    // not leak into other tests.
    const SampleSoundServices saved = sampleSoundServices();
    QStringList entries;
    int volume = -1;
    sampleSoundServices().makePlayer = [] { return std::make_unique<FakeAudioPlayer>(); };
    // The reader records which entry the dialog asked for and the volume at that moment.
    sampleSoundServices().readEntry = [&](const QString &entry) {
        entries << entry;
        volume = ctx().soundVolume;
        return QByteArray(); // a missing sample plays nothing and returns at once
    };
    // With test "3" running the dialog asks for the entry test3.ogg.
    ctx().curTest = QStringLiteral("3");
    ctx().soundVolume = 60;
    {
        Tpause d;
        d.show();
        QTest::mouseClick(d.findChild<QToolButton *>(QStringLiteral("btnPlaySample")), Qt::LeftButton);
        EXPECT_EQ(entries, QStringList{QStringLiteral("test3.ogg")});
        EXPECT_EQ(volume, 60);

        // A playing fake is installed as the sample player after the click to check that leaving
        // through F5 stops it.
        FakeAudioPlayer playing;
        playing.openStream("sample");
        playing.play();
        ctx().samplePlayer = &playing;
        d.imgF5Click();
        EXPECT_FALSE(playing.isPlaying());
        // Cleared before playing is destroyed at the end of the block.
        ctx().samplePlayer = nullptr;
    }
    sampleSoundServices() = saved;
}

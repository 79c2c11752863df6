/*
 * Drives whole test runs through EngineHarness: a tests file names slots and parts, part files
 * hold the steps, and a script acts at wait points named by part and step. After each run the
 * tests compare the stored result rows (slot, part, step, answer, right picture), the logged
 * events (part, step, event and a fourth value), the slot's completion status, the keyboard lock
 * and the run context with traced expectations. Special part names read no file; some tests swap
 * in SpecialPartsSpy to record which of them run.
 */
#include "EngineHarness.h"
#include "engine/TestRun.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "platform/AppException.h"

#include <gtest/gtest.h>

using Row = EngineHarness::Row;
using Event = EngineHarness::Event;

namespace {

// Parts 1 and 4 are special and read no file, while teil1 and Teil2 are found under the files set
// as TEIL1 and TEIL2. Slot 1's language is de.
const char *kTests = "[general]\nslot1=de\nslot2=tr\nslot3=\n"
                     "[TEST1]\ntitle=Sprachtest\nlanguage=1\nver=1\n"
                     "part1=INTRO3\npart2=teil1\npart3=Teil2\npart4=OUTTRO3\n";

// Step 1 has neither a right picture nor pictures and is stored as -1, -1; steps 2 and 3 have
// right pictures 1 and 0, counted from 0.
const char *kTeil1 = "[STEP1]\nintro0=hallo\n"
                     "[STEP2]\ncorrect=1\npic0=ball\npic1=hund\npic2=katze\n"
                     "[STEP3]\ncorrect=0\npic0=a\npic1=b\n";

// Its only step does not count: though it is clicked right and logged as a hit, it is stored as
// -1, -1.
const char *kTeil2 = "[STEP1]\ncorrect=1\ndontcount=1\npic0=x\npic1=y\n";

// Keeps only the question events, in log order.
QList<Event> asked(const QList<Event> &events)
{
    QList<Event> list;
    for (const Event &e : events) {
        if (e.event == evQuestionAsked)
            list << e;
    }
    return list;
}

} // namespace

TEST(RunTest, FreshRunStoresEveryAnswerLogsEveryEventAndCompletesTheSlot)
{
    EngineHarness h;
    h.setTests(QString::fromLatin1(kTests));
    h.setPart(QStringLiteral("TEIL1"), QString::fromLatin1(kTeil1));
    h.setPart(QStringLiteral("TEIL2"), QString::fromLatin1(kTeil2));
    h.prepareFresh(1, 1);
    // The spy takes over the special parts and records one call per special part, in run order.
    auto spy = std::make_unique<SpecialPartsSpy>(h.run());
    SpecialPartsSpy *special = spy.get();
    h.run().setSpecialParts(std::move(spy));
    bool lockedDuringRun = false;
    // click(2, 2, 2) clicks the second picture in part 2 step 2, stored as answer 1; the look at
    // step 3 records the lock while the run waits for an answer.
    h.script.click(2, 2, 2)
        .at(
            TestRun::AnswerWait, 2, 3, [&] { lockedDuringRun = h.keyboardLock.isEngaged(); }, QStringLiteral("look"))
        .click(2, 3, 2)
        .click(3, 1, 2);

    ASSERT_TRUE(h.runTest());

    // Traced: step 2 answers 1 against right 1 and step 3 answers 1 against right 0, both kept as
    // clicked; the step without a right picture and the uncounted one keep -1, -1.
    EXPECT_EQ(h.results(), (QList<Row>{{1, 2, 1, -1, -1}, {1, 2, 2, 1, 1}, {1, 2, 3, 1, 0}, {1, 3, 1, -1, -1}}));
    EXPECT_EQ(h.events(), (QList<Event>{{0, 0, evTestStart, 0},
                                        {2, 1, evQuestionAsked, 0},
                                        {2, 1, evClickHit, 0},
                                        {2, 2, evQuestionAsked, 0},
                                        {2, 2, evClickHit, 0},
                                        {2, 3, evQuestionAsked, 0},
                                        {2, 3, evClickMiss, 0},
                                        {3, 1, evQuestionAsked, 0},
                                        {3, 1, evClickHit, 0},
                                        {3, 1, evTestEnd, 0}}));
    // Status 1 marks slot 1 as completed.
    EXPECT_EQ(h.slotStatus(1), QStringLiteral("1"));
    EXPECT_EQ(special->calls, (QStringList{QStringLiteral("INTRO3 1"), QStringLiteral("OUTTRO3")}));
    EXPECT_TRUE(lockedDuringRun);
    EXPECT_FALSE(h.keyboardLock.isEngaged());
    // The lock was engaged once for the whole run and released at its end.
    EXPECT_EQ(h.keyboardLock.engageCount(), 1);
    EXPECT_FALSE(ctx().testRunning);
    EXPECT_FALSE(h.window().isVisible());
    EXPECT_EQ(ctx().langCode, QStringLiteral("de"));
    EXPECT_TRUE(h.messages.errors.isEmpty());
    // The whole run passes in under a minute of virtual time.
    EXPECT_LT(h.clock.nowMs(), 60 * 1000);
}

namespace {

// Part 1: three steps; part 2: eight steps, of which 8 is a question; part 3: two questions.
void setUpLongTest(EngineHarness &h)
{
    // One row per step gives 3 + 8 + 2 = 13 rows for a full run; only TEIL2 step 8 and both TEIL3
    // steps wait for a click, all with right picture 0.
    h.setTests(QStringLiteral("[general]\nslot1=de\nslot2=tr\n[TEST1]\ntitle=Lang\nlanguage=1\n"
                              "part1=TEIL1\npart2=TEIL2\npart3=TEIL3\n"));
    h.setPart(QStringLiteral("TEIL1"), QStringLiteral("[STEP1]\n[STEP2]\n[STEP3]\n"));
    h.setPart(
        QStringLiteral("TEIL2"),
        QStringLiteral("[STEP1]\n[STEP2]\n[STEP3]\n[STEP4]\n[STEP5]\n[STEP6]\n[STEP7]\n[STEP8]\ncorrect=0\npic0=a\n"));
    h.setPart(QStringLiteral("TEIL3"), QStringLiteral("[STEP1]\ncorrect=0\npic0=a\n[STEP2]\ncorrect=0\npic0=a\n"));
}

} // namespace

TEST(RunTest, AContinuedRunGoesOnBehindTheLastStoredAnswer)
{
    EngineHarness h;
    setUpLongTest(h);
    // Part 1, part 2 steps 1 to 9 and part 3 step 1 hold rows of 5, 5 before the resume.
    for (int step = 1; step <= 3; ++step)
        h.storeResult(1, 1, step, 5, 5);
    for (int step = 1; step <= 9; ++step) // step 9 lies behind the resume point
        h.storeResult(1, 2, step, 5, 5);
    h.storeResult(1, 3, 1, 5, 5);
    h.storeResult(2, 2, 8, 7, 7); // another slot of the child
    // Events of earlier runs: the log has no slot, so they may belong to any slot and are kept.
    h.storeEvent(2, 8, evQuestionAsked);
    h.storeEvent(3, 1, evQuestionAsked);
    // Baseline: events above this row belong to the resumed run.
    const qint64 before = h.maxLogRowId();
    // Slot 1 of test 1 resumes behind part 2 step 7, the last row kept; the run goes on at step 8.
    h.prepareResume(1, 1, 2, 7);
    // Clicking picture 1 against right picture 0 stores 0, 0.
    h.script.click(2, 8, 1).click(3, 1, 1).click(3, 2, 1);

    ASSERT_TRUE(h.runTest());

    QList<Row> expected;
    for (int step = 1; step <= 3; ++step)
        expected << Row{1, 1, step, 5, 5};
    for (int step = 1; step <= 7; ++step)
        expected << Row{1, 2, step, 5, 5};
    // The rows behind the resume point are replaced: part 2 steps 8 and 9 and part 3 step 1. Step
    // 9 gets no new row, and slot 2's row stays.
    expected << Row{1, 2, 8, 0, 0} << Row{1, 3, 1, 0, 0} << Row{1, 3, 2, 0, 0} << Row{2, 2, 8, 7, 7};
    EXPECT_EQ(h.results(), expected);
    EXPECT_EQ(h.events().mid(0, 2), (QList<Event>{{2, 8, evQuestionAsked, 0}, {3, 1, evQuestionAsked, 0}}));
    const QList<Event> run = h.events(before);
    ASSERT_FALSE(run.isEmpty());
    // The resumed run logs evTestResume, not evTestStart, and asks only the three questions behind
    // step 7.
    EXPECT_EQ(run.first(), (Event{0, 0, evTestResume, 0}));
    EXPECT_EQ(asked(run),
              (QList<Event>{{2, 8, evQuestionAsked, 0}, {3, 1, evQuestionAsked, 0}, {3, 2, evQuestionAsked, 0}}));
    EXPECT_EQ(h.slotStatus(1), QStringLiteral("1"));
}

TEST(RunTest, AResumePointThePartDoesNotHaveRestartsThePart)
{
    EngineHarness h;
    setUpLongTest(h);
    for (int step = 1; step <= 3; ++step)
        h.storeResult(1, 2, step, 5, 5);
    // Part 2 has only eight steps, so resume point 20 cannot be found.
    h.prepareResume(1, 1, 2, 20);
    h.script.click(2, 8, 1).click(3, 1, 1).click(3, 2, 1);
    ASSERT_TRUE(h.runTest());
    // Everything of part 2 was deleted and the part ran from its first step.
    const QList<Row> rows = h.results();
    // 10 = 8 rows of part 2 + 2 of part 3: part 1 is not run again, and part 2's stored 5, 5 rows
    // are gone.
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(rows.first(), (Row{1, 2, 1, -1, -1}));
    EXPECT_EQ(asked(h.events()).first(), (Event{2, 1, evQuestionAsked, 0}));
}

TEST(RunTest, AbortFromThePauseKeepsTheStoredAnswersAndLeavesTheSlotOpen)
{
    EngineHarness h;
    setUpLongTest(h);
    h.prepareFresh(1, 1);
    // F5 at the first question of part 3 ends the run from the pause.
    h.script.click(2, 8, 1).key(3, 1, Qt::Key_F5);
    ASSERT_TRUE(h.runTest());
    const QList<Row> rows = h.results();
    // 11 = 3 + 8: parts 1 and 2 are complete, and nothing is stored for part 3.
    ASSERT_EQ(rows.size(), 11);
    EXPECT_EQ(rows.last(), (Row{1, 2, 8, 0, 0})); // nothing for the interrupted step
    EXPECT_EQ(h.events().mid(h.events().size() - 3),
              (QList<Event>{{3, 1, evQuestionAsked, 0}, {3, 1, evTestPause, 0}, {3, 1, evTestEnd, 0}}));
    // Status 0: the slot is not completed.
    EXPECT_EQ(h.slotStatus(1), QStringLiteral("0"));
    EXPECT_FALSE(h.keyboardLock.isEngaged());
    EXPECT_FALSE(ctx().testRunning);
}

TEST(RunTest, AfterAPauseTheInterruptedStepIsPresentedAgain)
{
    EngineHarness h;
    setUpLongTest(h);
    h.prepareFresh(1, 1);
    // What the pause does when the operator continues during a step.
    const auto pauseAndContinue = [&] {
        h.run().LogEvent(0, 0, evTestPause, 0);
        h.run().LogEvent(0, 0, evTestResume, 0);
        // With skipSequence set, the run presents the step it was waiting on again, as the
        // repeated question event at part 2 step 8 shows.
        ctx().skipSequence = true;
    };
    h.script.at(TestRun::AnswerWait, 2, 8, pauseAndContinue, QStringLiteral("pause"))
        .click(2, 8, 1)
        .click(3, 1, 1)
        .click(3, 2, 1);
    ASSERT_TRUE(h.runTest());
    const QList<Event> events = h.events();
    // The pause and resume logged with 0, 0 appear under part 2 step 8, between the two question
    // events.
    const qsizetype first = events.indexOf(Event{2, 8, evQuestionAsked, 0});
    ASSERT_GE(first, 0);
    EXPECT_EQ(events.mid(first, 5), (QList<Event>{{2, 8, evQuestionAsked, 0},
                                                  {2, 8, evTestPause, 0},
                                                  {2, 8, evTestResume, 0},
                                                  {2, 8, evQuestionAsked, 0},
                                                  {2, 8, evClickHit, 0}}));
    // The step asked twice still leaves one row, 13 in all.
    EXPECT_EQ(h.results().size(), 13);
}

TEST(RunTest, TheCompletionPanelWaitsForCtrlZAndIgnoresEveryOtherKey)
{
    EngineHarness h;
    setUpLongTest(h);
    h.prepareFresh(1, 1);
    bool panelShown = false;
    h.script.click(2, 8, 1).click(3, 1, 1).click(3, 2, 1);
    // The completion panel waits after the last part, under part 4 with step -1.
    h.script
        .at(
            TestRun::CompletionPanelWait, 4, -1,
            [&] {
                // F5, Right and a plain Z change nothing: the second wait entry is reached only
                // because the panel still waits.
                panelShown = h.window().completionPanelVisible();
                h.script.pressKey(Qt::Key_F5);
                h.script.pressKey(Qt::Key_Right);
                h.script.pressKey(Qt::Key_Z);
            },
            QStringLiteral("other keys"))
        .at(
            TestRun::CompletionPanelWait, 4, -1, [&] { h.script.pressKey(Qt::Key_Z, Qt::ControlModifier); },
            QStringLiteral("Ctrl+Z"));
    ASSERT_TRUE(h.runTest(false, true));
    EXPECT_TRUE(panelShown);
    EXPECT_EQ(h.events().last(), (Event{3, 2, evTestEnd, 0}));
    EXPECT_EQ(h.slotStatus(1), QStringLiteral("1"));
    // The ignored keys leave no navigation key pending.
    EXPECT_EQ(h.run().state().pendingNavKey, NavKey::None);
    EXPECT_FALSE(h.window().isVisible());
}

TEST(RunTest, ACompletionThatCannotBeStoredIsToldAfterTheWindowHasClosed)
{
    EngineHarness h;
    setUpLongTest(h);
    h.prepareFresh(1, 1);
    // The data database is pointed at a path that cannot be opened, so storing the completion
    // fails, while the final evTestEnd is still logged.
    const QString dataDb = h.data.dmod().DB.database();
    h.data.dmod().DB.setDatabase(h.data.file(QStringLiteral("unreachable/data.db")));
    bool lockedAtMessage = true;
    bool visibleAtMessage = true;
    // Records the lock and window state at the moment the error is shown; both must already be
    // released and hidden.
    h.messages.onShow = [&] {
        lockedAtMessage = h.keyboardLock.isEngaged();
        visibleAtMessage = h.window().isVisible();
    };
    h.script.click(2, 8, 1).click(3, 1, 1).click(3, 2, 1);
    ASSERT_TRUE(h.runTest());
    EXPECT_EQ(h.messages.errors, QStringList{TtestEngine3::completionFailedMessage()});
    EXPECT_FALSE(lockedAtMessage);
    EXPECT_FALSE(visibleAtMessage);
    EXPECT_EQ(h.clock.sleeps().size(), 10);
    // The database is set back before the slot status is read, which stays 0.
    h.data.dmod().DB.setDatabase(dataDb);
    EXPECT_EQ(h.slotStatus(1), QStringLiteral("0"));
    EXPECT_EQ(h.events().last().event, evTestEnd);
}

TEST(RunTest, APartFileTheContentDoesNotHoldIsPassedOver)
{
    EngineHarness h;
    // TEST4 names only slot 2, and its first part FEHLT has no file; with the config left as it
    // is, that part is passed over.
    h.setTests(QStringLiteral("[general]\nslot2=tr\n[TEST4]\ntitle=T\nlanguage=2\npart1=FEHLT\npart2=TEIL1\n"));
    h.setPart(QStringLiteral("TEIL1"), QStringLiteral("[STEP1]\ncorrect=0\npic0=a\n"));
    h.prepareFresh(4, 2);
    h.script.click(2, 1, 1);
    ASSERT_TRUE(h.runTest());
    // The only row is slot 2, part 2 step 1, answer 0 against right 0; the run's language comes
    // from slot 2.
    EXPECT_EQ(h.results(), (QList<Row>{{2, 2, 1, 0, 0}}));
    EXPECT_EQ(h.slotStatus(2), QStringLiteral("1"));
    EXPECT_EQ(ctx().langCode, QStringLiteral("tr"));
}

TEST(RunTest, AnErrorDuringTheRunReleasesTheKeyboardAndEndsTheRun)
{
    EngineHarness h;
    setUpLongTest(h);
    h.prepareFresh(1, 1);
    // The next part's file turns out damaged while the run is on.
    h.script.at(
        TestRun::AnswerWait, 2, 8,
        [&] {
            // From now on reading TEIL3.ini fails, which the run hits once this click ends part 2.
            h.config.failOn(QStringLiteral("TEIL3.ini"));
            h.script.clickPicture(1);
        },
        QStringLiteral("damage"));
    // RunTest passes the FileError on, and the checks below show that the lock is released,
    // testRunning is cleared and the window is hidden.
    EXPECT_THROW(h.window().RunTest(false, false, false, false), FileError);
    EXPECT_FALSE(h.keyboardLock.isEngaged());
    EXPECT_FALSE(ctx().testRunning);
    EXPECT_FALSE(h.window().isVisible());
    EXPECT_EQ(h.results().size(), 11); // every answer before the error is stored
    EXPECT_EQ(h.slotStatus(1), QStringLiteral("0"));
}

TEST(RunTest, TheWarningBarIsHiddenAtTheStartOfEveryPart)
{
    EngineHarness h;
    setUpLongTest(h);
    h.prepareFresh(1, 1);
    h.script
        .at(
            TestRun::AnswerWait, 2, 8,
            [&] {
                h.run().SetWarnBar(true);
                h.run().SetWarnBar(true); // shown already: nothing more is logged
                h.script.clickPicture(1);
            },
            QStringLiteral("warning bar"))
        .at(
            TestRun::AnswerWait, 3, 1,
            [&] {
                // At part 3's first step the bar is hidden again.
                EXPECT_FALSE(h.window().warnBarVisible());
                h.script.clickPicture(1);
            },
            QStringLiteral("look"))
        .click(3, 2, 1);
    ASSERT_TRUE(h.runTest());
    QList<Event> bar;
    for (const Event &e : h.events()) {
        if (e.event == evWarningBarOn || e.event == evWarningBarOff)
            bar << e;
    }
    // Hidden when part 3 starts, before its first step; the part's clearing keeps the event.
    EXPECT_EQ(bar, (QList<Event>{{2, 8, evWarningBarOn, 0}, {3, 0, evWarningBarOff, 0}}));
}

TEST(RunTest, SpecialPartsRunInPlaceOfPartFiles)
{
    EngineHarness h;
    h.setTests(QStringLiteral("[general]\nslot1=de\n[TEST1]\ntitle=T\nlanguage=1\npart1=intro2\npart2=INTRO3\n"
                              "part3=BallonGame\npart4=TEIL1\npart5=OUTTRO3\npart6=outtro2\n"));
    h.setPart(QStringLiteral("TEIL1"), QStringLiteral("[STEP1]\n"));
    // Runs twice on the same harness, once with each value of showOuttro.
    for (const bool showOuttro : {true, false}) {
        SCOPED_TRACE(showOuttro);
        // Each round prepares afresh, so the second round also ends with only one row.
        h.prepareFresh(1, 1);
        auto spy = std::make_unique<SpecialPartsSpy>(h.run());
        SpecialPartsSpy *special = spy.get();
        h.run().setSpecialParts(std::move(spy));
        h.run().state().showOuttro = showOuttro;
        ASSERT_TRUE(h.runTest());
        // Part names match in any case and reach the spy upper case: intro2 becomes INTRO2 and
        // BallonGame becomes BALLONGAME.
        QStringList expected{QStringLiteral("INTRO2"), QStringLiteral("INTRO3 1"), QStringLiteral("BALLONGAME")};
        // showOuttro gates OUTTRO3 only; OUTTRO2 runs either way.
        if (showOuttro)
            expected << QStringLiteral("OUTTRO3");
        expected << QStringLiteral("OUTTRO2");
        EXPECT_EQ(special->calls, expected);
        // TEIL1 is part 4, and its single step without a right picture is stored as -1, -1.
        EXPECT_EQ(h.results(), (QList<Row>{{1, 4, 1, -1, -1}}));
    }
}

// The presentation of one step, called as the part sequence calls it, on the virtual clock.
#include "PlaybackFixture.h"
#include "engine/Clock.h"
#include "engine/EventLog.h"
#include "engine/TestRun.h"
#include "engine/ui/StagePictureRow.h"
#include "engine/ui/TQImg.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/RunContext.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

using Timed = std::pair<QString, qint64>;

// Runs one step through the part sequence as the run does; it returns false when the step does not
// exist or the run has been aborted.
bool playStep(PlaybackFixture &f)
{
    return f.run().steps().PlayStep();
}

// The journal's entries with their times from t0.
QList<Timed> timedEntries(const PlaybackJournal &journal, qint64 t0)
{
    QList<Timed> list;
    // Entries and times are paired by index.
    for (qsizetype i = 0; i < journal.entries.size(); ++i)
        list.append({journal.entries[i], journal.times[i] - t0});
    return list;
}

// Turns Latin-1 literals into expected journal entries with their times.
QList<Timed> timed(std::initializer_list<std::pair<const char *, qint64>> list)
{
    QList<Timed> result;
    for (const auto &[entry, ms] : list)
        result.append({QString::fromLatin1(entry), ms});
    return result;
}

struct OrderCase
{
    const char *name;
    // These set prevPartIsIntro3 and nextPartIsOuttro3 on the state before the step plays.
    bool afterIntro3;
    bool beforeOuttro3;
    QList<Timed> expected;
};

// Lets gtest print the case by its name.
void PrintTo(const OrderCase &c, std::ostream *os)
{
    *os << c.name;
}

class ItemOrder : public ::testing::TestWithParam<OrderCase>
{
};

} // namespace

// The presenter's families, then the instruction items; every presenter item is followed by 450 ms,
// every plain item preceded by 450 ms. Items take 1000 ms, the presenter speaks at once.
TEST_P(ItemOrder, PresenterAndInstructionItemsInTheirOrderAndTiming)
{
    const OrderCase &c = GetParam();
    PlaybackFixture f;
    // The step has one key per family: primofirst pf, a radav range ra_001-002, primonotlast pn,
    // and the intro range fr_001-002 followed by frage.
    f.prepare(QStringLiteral("1"), QStringLiteral("[STEP1]\ncorrect=0\npic0=a\nprimofirst0=pf\nradav0=ra_001-002\n"
                                                  "primonotlast0=pn\nintro0=fr_001-002\nintro1=frage\n"));
    PlaybackJournal journal;
    // The journal records each start, play, presenter, teacher and end entry with the clock time.
    journal.install(f.run());
    f.state().prevPartIsIntro3 = c.afterIntro3;
    f.state().nextPartIsOuttro3 = c.beforeOuttro3;
    const qint64 t0 = f.now();
    ASSERT_TRUE(playStep(f));
    EXPECT_EQ(timedEntries(journal, t0), c.expected);
    // After presenting, the answer is 0, the repeat timer runs with counter 1 and the sequence
    // counts as playing.
    EXPECT_EQ(f.state().answer, 0);
    EXPECT_TRUE(f.run().tmrRepeat().isEnabled());
    EXPECT_EQ(f.state().repeatCounter, 1);
    EXPECT_TRUE(ctx().sequencePlaying);
}

// After the introduction pf leads and each presenter item adds 450 ms (0, 450, 900, 1350); then
// each intro item waits 450 ms and plays 1000 ms, so fr_001 plays at 2250 and ends at 3250. Just
// before the closing sequence pf and pn are left out, so fr_001 plays at 1350.
INSTANTIATE_TEST_SUITE_P(Step, ItemOrder,
                         ::testing::Values(OrderCase{"FirstPartAfterTheIntroduction", true, false,
                                                     timed({{"start pf", 0},
                                                            {"presenter pf p03 250 50 -1", 0},
                                                            {"end pf", 0},
                                                            {"start ra_001", 450},
                                                            {"presenter ra_001 p03 250 50 -1", 450},
                                                            {"end ra_001", 450},
                                                            {"start ra_002", 900},
                                                            {"presenter ra_002 p03 250 50 -1", 900},
                                                            {"end ra_002", 900},
                                                            // no item actions for primonotlast
                                                            {"presenter pn p03 250 50 -1", 1350},
                                                            {"start fr_001", 1800},
                                                            {"play fr_001", 2250},
                                                            {"end fr_001", 3250},
                                                            {"start fr_002", 3250},
                                                            {"play fr_002", 3700},
                                                            {"end fr_002", 4700},
                                                            {"start frage", 4700},
                                                            {"play frage", 5150},
                                                            {"end frage", 6150}})},
                                           OrderCase{"APartJustBeforeTheClosingSequence", false, true,
                                                     timed({{"start ra_001", 0},
                                                            {"presenter ra_001 p03 250 50 -1", 0},
                                                            {"end ra_001", 0},
                                                            {"start ra_002", 450},
                                                            {"presenter ra_002 p03 250 50 -1", 450},
                                                            {"end ra_002", 450},
                                                            {"start fr_001", 900},
                                                            {"play fr_001", 1350},
                                                            {"end fr_001", 2350},
                                                            {"start fr_002", 2350},
                                                            {"play fr_002", 2800},
                                                            {"end fr_002", 3800},
                                                            {"start frage", 3800},
                                                            {"play frage", 4250},
                                                            {"end frage", 5250}})}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StepPresentation, TheTeacherStartsAfter1500MsPausesTwiceAfterEachItemAnd800MsAtTheEnd)
{
    PlaybackFixture f;
    f.prepare(QStringLiteral("1"),
              QStringLiteral("[STEP1]\ncorrect=0\npic0=a\nlehrerin=1\nintro0=le_001-002\nintro1=le_003\n"));
    PlaybackJournal journal;
    journal.install(f.run());
    const qint64 t0 = f.now();
    ASSERT_TRUE(playStep(f));
    // le_001 is spoken 1500 ms after its start and ends 900 ms later; the next items follow at
    // once, each ending 900 ms after it starts, and 800 ms after the last end the step returns at
    // 5000.
    EXPECT_EQ(timedEntries(journal, t0), timed({{"start le_001", 0},
                                                {"teacher le_001", 1500},
                                                {"end le_001", 2400},
                                                {"start le_002", 2400},
                                                {"teacher le_002", 2400},
                                                {"end le_002", 3300},
                                                {"start le_003", 3300},
                                                {"teacher le_003", 3300},
                                                {"end le_003", 4200}}));
    EXPECT_EQ(f.now() - t0, 5000);
    // The teacher releases no clicks: the question accepts them when it has been presented.
    EXPECT_FALSE(f.state().ClickLock);
}

TEST(StepPresentation, ClicksAreReleased250MsBeforeTheEndOfTheLastSoundOfARange)
{
    PlaybackFixture f;
    f.prepare(QStringLiteral("1"), QStringLiteral("[STEP1]\ncorrect=0\npic0=a\nintro0=x_001-003\n"));
    for (const char *name : {"x_001", "x_002", "x_003"})
        f.addSound(QString::fromLatin1(name));
    // Sounds at 450-1450, 1900-2900 and 3350-4350.
    QList<std::pair<int, bool>> locked;
    std::vector<std::unique_ptr<EngineTimer>> probes;
    // The last sound ends at 4350, so the release is due at 4100: the probe at 4090 still sees the
    // lock, the one at 4110 not. The probe timers are kept in the vector so they stay alive during
    // the step.
    for (int ms : {100, 1440, 2890, 4090, 4110})
        probes.push_back(runAt(f.h.clock, ms, [&, ms] { locked.append({ms, f.state().ClickLock}); }));
    ASSERT_TRUE(playStep(f));
    EXPECT_EQ(locked,
              (QList<std::pair<int, bool>>{{100, true}, {1440, true}, {2890, true}, {4090, true}, {4110, false}}));
}

namespace {

struct ReleaseCase
{
    const char *name;
    const char *step;
    // When set, it adjusts the fixture after the sound and the teacher are added.
    std::function<void(PlaybackFixture &)> setUp;
};

void PrintTo(const ReleaseCase &c, std::ostream *os)
{
    *os << c.name;
}

class ClickRelease : public ::testing::TestWithParam<ReleaseCase>
{
};

} // namespace

// Questions whose items release no clicks on their own still take a click once presented.
TEST_P(ClickRelease, AQuestionAcceptsClicksOnceItIsPresented)
{
    const ReleaseCase &c = GetParam();
    PlaybackFixture f;
    f.prepare(QStringLiteral("1"),
              QStringLiteral("[STEP1]\ncorrect=0\npic0=a\npic1=b\n") + QString::fromLatin1(c.step));
    // Each case gets a sound "ton" and the teacher, whether its step uses them or not.
    f.addSound(QStringLiteral("ton"));
    f.addTeacher();
    if (c.setUp)
        c.setUp(f);
    // Looked at while the first item is due (a step without items takes no time).
    bool lockedWhilePresented = true;
    const auto probe = runAt(f.h.clock, 100, [&] { lockedWhilePresented = f.state().ClickLock; });
    ASSERT_TRUE(playStep(f));
    EXPECT_TRUE(lockedWhilePresented);
    // A release still due comes with the next dispatch.
    f.h.clock.runUntil(f.now() + 2);
    EXPECT_FALSE(f.state().ClickLock);
    EXPECT_EQ(f.state().answer, 0);
    EXPECT_TRUE(f.run().tmrRepeat().isEnabled());
}

// The cases cover a clip, a teacher item, no intro item, only a presenter item, a missing sound, a
// 200 ms sound (shorter than the 250 ms lead) and a range whose last number lies below its first.
INSTANTIATE_TEST_SUITE_P(Step, ClickRelease,
                         ::testing::Values(ReleaseCase{"LastItemIsASound", "intro0=ton\n", {}},
                                           ReleaseCase{"LastItemIsAClip", "intro0=ton\nintro1=film.swf\n",
                                                       [](PlaybackFixture &f) { f.clips.frames = 20; }},
                                           ReleaseCase{"LastItemIsTheTeachers", "lehrerin=1\nintro0=ton\n", {}},
                                           ReleaseCase{"NoIntroItem", "", {}},
                                           ReleaseCase{"OnlyAPresenterItem", "radav0=ton\n",
                                                       [](PlaybackFixture &f) { f.addPresenter(); }},
                                           ReleaseCase{"LastSoundIsMissing", "intro0=ton\nintro1=fehlt\n", {}},
                                           ReleaseCase{"LastSoundIsVeryShort", "intro0=ton\n",
                                                       [](PlaybackFixture &f) { f.h.player->scriptedLengthMs = 200; }},
                                           ReleaseCase{"ARangeThatNamesNothing", "intro0=ton\nintro1=x_010-008\n", {}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StepPresentation, AnInstructionStepIsClosedAtOnceWithItsClicksBlocked)
{
    PlaybackFixture f;
    // Without correct= the step is an instruction step.
    f.prepare(QStringLiteral("1"), QStringLiteral("[STEP1]\npic0=a\n"));
    const qint64 t0 = f.now();
    ASSERT_TRUE(playStep(f));
    // No time passes; the answer stays -1, clicks stay locked and the repeat timer stays off.
    EXPECT_EQ(f.now(), t0);
    EXPECT_EQ(f.state().answer, -1);
    EXPECT_TRUE(f.state().ClickLock);
    EXPECT_FALSE(f.run().tmrRepeat().isEnabled());
}

TEST(StepPresentation, AMissingStepEndsThePartAndAnAbortedRunPresentsNothing)
{
    PlaybackFixture f;
    f.prepare(QStringLiteral("1"), QStringLiteral("[STEP1]\ncorrect=0\npic0=a\n"));
    ctx().curStep = 2;
    // Step 2 does not exist, so the part ends.
    EXPECT_FALSE(playStep(f));
    ctx().curStep = 1;
    f.state().abort = true;
    EXPECT_FALSE(playStep(f));
    // An aborted run loads no pictures.
    EXPECT_EQ(f.run().pictures().pictureCount(), 0);
}

namespace {

struct StateCase
{
    const char *name;
    int step;
    const char *keys;
    int partItemCount;
    // The expected text of the pnlCount label.
    QString caption;
    bool scored;
    int repeatLimit;
    int navigationJump;
    QString repeatItem;
};

void PrintTo(const StateCase &c, std::ostream *os)
{
    *os << c.name;
}

class StepState : public ::testing::TestWithParam<StateCase>
{
};

} // namespace

TEST_P(StepState, TheStepSetsCountdownScoringRepeatLimitJumpAndRepeatItem)
{
    const StateCase &c = GetParam();
    PlaybackFixture f;
    f.prepare(QStringLiteral("1"),
              QStringLiteral("[STEP%1]\ncorrect=0\npic0=a\n").arg(c.step) + QString::fromLatin1(c.keys));
    ctx().curStep = c.step;
    ctx().partItemCount = c.partItemCount;
    // Repeat count 5 and repeatDue are set beforehand so the test sees the step reset them to 0
    // and false.
    ctx().stepRepeatCount = 5;
    f.state().repeatDue = true;
    ASSERT_TRUE(playStep(f));
    const auto *counter = f.h.window().findChild<QLabel *>(QStringLiteral("pnlCount"));
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->text(), c.caption);
    EXPECT_EQ(ctx().stepIsScored, c.scored);
    EXPECT_EQ(ctx().stepRepeatCount, 0);
    EXPECT_EQ(f.state().stepRepeatLimit, c.repeatLimit);
    EXPECT_EQ(f.state().navigationJump, c.navigationJump);
    EXPECT_EQ(f.state().stepRepeatItem, c.repeatItem);
    EXPECT_FALSE(f.state().repeatDue);
}

// "12" with 20 part items shows 9 and "I3" is scored with an empty countdown; the repeat item is
// the last intro item, replaced by that item's own repeat key and overruled by a step repeat= key;
// dontcount=1 lifts the repeat limit to 9999; jumpifcorrect=5 on step 2 gives a jump of 4 instead
// of 1; a clip as last item leaves no repeat item.
INSTANTIATE_TEST_SUITE_P(
    Step, StepState,
    ::testing::Values(
        StateCase{"NumericLabelCountsDown", 1, "ident=12\nintro0=a\n", 20, QStringLiteral("9"), false, 2, 1,
                  QStringLiteral("a")},
        StateCase{"ScoredLabelLeavesTheCountdownEmpty", 1, "ident=I3\nintro0=a\nrepeat0=b\nintro1=c\n", 20, QString(),
                  true, 2, 1, QStringLiteral("c")},
        StateCase{"RepeatOfTheItemReplacesIt", 1, "ident=x\nintro0=a\nintro1=c\nrepeat1=d\n", 0, QString(), false, 2, 1,
                  QStringLiteral("d")},
        StateCase{"StepRepeatTakesPrecedence", 1, "intro0=a\nrepeat0=b\nrepeat=r\n", 0, QString(), false, 2, 1,
                  QStringLiteral("r")},
        StateCase{"UnscoredStepHasNoRepeatLimit", 1, "dontcount=1\n", 0, QString(), false, 9999, 1, QString()},
        StateCase{"JumpOfARightAnswerMovesTheRightKey", 2, "jumpifcorrect=5\n", 0, QString(), false, 2, 4, QString()},
        StateCase{"AClipClearsTheRepeatItem", 1, "intro0=film.swf\n", 0, QString(), false, 2, 1, QString()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StepPresentation, PicturesInKeyOrderAndTheLastStepHidesTheWarningBar)
{
    PlaybackFixture f;
    // pic0, pic2 and pic11 fill positions 1 to 3 in the order of their key numbers.
    f.prepare(QStringLiteral("1"),
              QStringLiteral("[STEP1]\ncorrect=1\npic0=eins.jpg\npic2=drei\npic11=zwoelf.bmp\npicstatic2=1\nend=1\n"));
    f.h.window().setWarnBarVisible(true);
    ASSERT_TRUE(playStep(f));
    auto &row = dynamic_cast<StagePictureRow &>(f.run().pictures());
    ASSERT_EQ(row.pictureCount(), 3);
    // Names drop the extension: "eins.jpg", "drei" and "zwoelf.bmp" become img\eins, img\drei and
    // img\zwoelf.
    EXPECT_EQ(row.at(1).name(), QStringLiteral("img\\eins"));
    EXPECT_EQ(row.at(2).name(), QStringLiteral("img\\drei"));
    EXPECT_EQ(row.at(3).name(), QStringLiteral("img\\zwoelf"));
    // end=1 hides the bar and logs evWarningBarOff as the last event.
    EXPECT_FALSE(f.h.window().warnBarVisible());
    EXPECT_EQ(f.h.events().last(), (EngineHarness::Event{1, 1, evWarningBarOff, 0}));
}

TEST(StepPresentation, ThePauseCutsThePresentationShortWithoutClosingTheStep)
{
    PlaybackFixture f;
    f.prepare(QStringLiteral("1"),
              QStringLiteral("[STEP1]\ncorrect=0\npic0=a\nradav0=r\nintro0=a_001-003\nintro1=b\n"));
    PlaybackJournal journal;
    journal.install(f.run());
    // Setting skipSequence when a_002 starts to play stands for the pause.
    journal.onEntry = [&](const QString &entry) {
        if (entry == QLatin1String("play a_002"))
            ctx().skipSequence = true;
    };
    ASSERT_TRUE(playStep(f));
    // a_002 still ends, then nothing more: a_003 and b are never started.
    EXPECT_EQ(journal.entries.last(), QStringLiteral("end a_002"));
    EXPECT_EQ(f.state().answer, 0);
    // The step stays open with answer 0, but the repeat timer stays off and clicks stay locked.
    EXPECT_FALSE(f.run().tmrRepeat().isEnabled());
    EXPECT_TRUE(f.state().ClickLock);
}

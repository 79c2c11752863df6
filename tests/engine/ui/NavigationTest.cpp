#include "EngineHarness.h"
#include "StandInParts.h"
#include "engine/StepPresentation.h"
#include "engine/TestRun.h"
#include "foundation/RunContext.h"

#include <gtest/gtest.h>

using Row = EngineHarness::Row;
using Event = EngineHarness::Event;

namespace {

// Part 1: four questions, Right on step 2 jumps behind step 3; parts 2 and 3: two questions each;
// part 4 the closing sequence; part 5: one question.
void setUpNavigationTest(EngineHarness &h)
{
    h.setTests(QStringLiteral("[general]\nslot1=de\n[TEST1]\ntitle=Demo\nlanguage=1\n"
                              "part1=TEIL1\npart2=TEIL2\npart3=TEIL3\npart4=OUTTRO3\npart5=TEIL5\n"));
    const QString question = QStringLiteral("correct=0\npic0=a\n");
    h.setPart(QStringLiteral("TEIL1"),
              QStringLiteral("[STEP1]\n%1[STEP2]\njumpifcorrect=3\n%1[STEP3]\n%1[STEP4]\n%1").arg(question));
    h.setPart(QStringLiteral("TEIL2"), QStringLiteral("[STEP1]\n%1[STEP2]\n%1").arg(question));
    h.setPart(QStringLiteral("TEIL3"), QStringLiteral("[STEP1]\n%1[STEP2]\n%1").arg(question));
    h.setPart(QStringLiteral("TEIL5"), QStringLiteral("[STEP1]\n%1").arg(question));
    // The closing sequence is passed over: only the moves between the ordinary parts count here.
    h.run().setSpecialParts(std::make_unique<SkippedSpecialParts>());
}

// Records every step presented. (The log cannot tell: a part that starts again clears the run's own
// events behind its start.)
class PresentedSteps final : public StepPlayer
{
public:
    explicit PresentedSteps(TestRun &run) : m_steps(run) {}
    bool PlayStep() override
    {
        const bool presented = m_steps.PlayStep();
        if (presented)
            steps << std::make_pair(ctx().curPart, ctx().curStep);
        return presented;
    }
    void HandleRepeat() override { m_steps.HandleRepeat(); }
    void StoreAnswer() override { m_steps.StoreAnswer(); }

    QList<std::pair<int, int>> steps;

private:
    StepPresentation m_steps;
};

PresentedSteps &recordSteps(EngineHarness &h)
{
    auto recorder = std::make_unique<PresentedSteps>(h.run());
    PresentedSteps &r = *recorder;
    h.run().setStepPlayer(std::move(recorder));
    return r;
}

QList<std::pair<int, int>> askedSteps(const QList<Event> &events)
{
    QList<std::pair<int, int>> list;
    for (const Event &e : events) {
        if (e.event == evQuestionAsked)
            list << std::make_pair(e.part, e.step);
    }
    return list;
}

struct KeyPress
{
    int part;
    int step; // -1: at the end of the test
    int key;
};

struct NavigationCase
{
    const char *name;
    QList<KeyPress> keys;
    QList<std::pair<int, int>> asked;
};

void PrintTo(const NavigationCase &c, std::ostream *os)
{
    *os << c.name;
}

class Navigation : public ::testing::TestWithParam<NavigationCase>
{
};

} // namespace

TEST_P(Navigation, KeysMoveBetweenStepsAndParts)
{
    const NavigationCase &c = GetParam();
    EngineHarness h;
    setUpNavigationTest(h);
    h.prepareFresh(1, 1);
    const PresentedSteps &presented = recordSteps(h);
    for (const KeyPress &k : c.keys) {
        if (k.step < 0)
            h.script.keyAtEnd(k.part, k.key);
        else
            h.script.key(k.part, k.step, k.key);
    }
    // The operator leaves through the pause where the last move has led.
    h.script.key(c.asked.last().first, c.asked.last().second, Qt::Key_F5);
    ASSERT_TRUE(h.runTest(true));
    EXPECT_EQ(presented.steps, c.asked);
    EXPECT_TRUE(h.results().isEmpty()); // moving never stores an answer
    EXPECT_EQ(h.slotStatus(1), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(
    RunTest, Navigation,
    ::testing::Values(
        NavigationCase{"RightGoesToTheNextStep", {{1, 1, Qt::Key_Right}}, {{1, 1}, {1, 2}}},
        NavigationCase{"RightFollowsTheJumpOfARightAnswer",
                       {{1, 1, Qt::Key_Right}, {1, 2, Qt::Key_Right}},
                       {{1, 1}, {1, 2}, {1, 4}}},
        NavigationCase{"LeftGoesBackOneStep", {{1, 1, Qt::Key_Right}, {1, 2, Qt::Key_Left}}, {{1, 1}, {1, 2}, {1, 1}}},
        NavigationCase{"LeftOnTheFirstStepStays", {{1, 1, Qt::Key_Left}}, {{1, 1}, {1, 1}}},
        NavigationCase{"UpInTheFirstPartStays", {{1, 1, Qt::Key_Up}}, {{1, 1}, {1, 1}}},
        NavigationCase{"DownSkipsTheRestOfThePart", {{1, 1, Qt::Key_Down}}, {{1, 1}, {2, 1}}},
        NavigationCase{"UpGoesToThePreviousPart",
                       {{1, 1, Qt::Key_Down}, {2, 1, Qt::Key_Right}, {2, 2, Qt::Key_Up}},
                       {{1, 1}, {2, 1}, {2, 2}, {1, 1}}},
        NavigationCase{"DownBeforeTheClosingSequenceStays",
                       {{1, 1, Qt::Key_Down}, {2, 1, Qt::Key_Down}, {3, 1, Qt::Key_Down}},
                       {{1, 1}, {2, 1}, {3, 1}, {3, 1}}},
        // At the end Up and Left lead back to the last part, not two parts back.
        NavigationCase{"UpAtTheEndLandsOnTheLastPart",
                       {{1, 1, Qt::Key_Down},
                        {2, 1, Qt::Key_Down},
                        {3, 1, Qt::Key_Right},
                        {3, 2, Qt::Key_Right},
                        {5, 1, Qt::Key_Down},
                        {6, -1, Qt::Key_Up}},
                       {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {5, 1}, {5, 1}}},
        NavigationCase{"LeftAtTheEndLandsOnTheLastPart",
                       {{1, 1, Qt::Key_Down},
                        {2, 1, Qt::Key_Down},
                        {3, 1, Qt::Key_Right},
                        {3, 2, Qt::Key_Right},
                        {5, 1, Qt::Key_Right},
                        {6, -1, Qt::Key_Right},
                        {6, -1, Qt::Key_Left}},
                       {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {5, 1}, {5, 1}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RunTest, APartThatStartsAgainClearsTheRunsOwnEventsBehindIt)
{
    EngineHarness h;
    setUpNavigationTest(h);
    h.storeEvent(2, 1, evQuestionAsked); // an earlier run's event (of any slot) stays
    const qint64 before = h.maxLogRowId();
    h.prepareFresh(1, 1);
    h.script.key(1, 1, Qt::Key_Down).key(2, 1, Qt::Key_Up).key(1, 1, Qt::Key_F5);
    ASSERT_TRUE(h.runTest(true));
    EXPECT_EQ(h.events().first(), (Event{2, 1, evQuestionAsked, 0}));
    EXPECT_EQ(h.events(before),
              (QList<Event>{
                  {0, 0, evTestStart, 0}, {1, 1, evQuestionAsked, 0}, {1, 1, evTestPause, 0}, {1, 1, evTestEnd, 0}}));
}

TEST(RunTest, AContinuedRunInNavigationModeStartsAtItsStoredPart)
{
    EngineHarness h;
    setUpNavigationTest(h);
    h.storeResult(1, 2, 1, 0, 0);
    h.storeResult(1, 3, 1, 0, 0);
    h.storeResult(1, 5, 1, 0, 0);
    h.prepareResume(1, 1, 3, 1);
    h.script.key(3, 2, Qt::Key_F5);
    ASSERT_TRUE(h.runTest(true));
    EXPECT_EQ(askedSteps(h.events()), (QList<std::pair<int, int>>{{3, 2}}));
    // The stored step of part 3 and everything before it stay; what lies behind the point goes.
    EXPECT_EQ(h.results(), (QList<Row>{{1, 2, 1, 0, 0}, {1, 3, 1, 0, 0}}));
}

TEST(RunTest, KeysDuringIntroductionsAndTheClosingSequence)
{
    struct Case
    {
        const char *parts;
        const char *keyDuring;
        NavKey key;
        QList<KeyPress> keys;
        QList<std::pair<int, int>> asked;
    };
    const QList<Case> cases = {
        // Right during the introductory clip skips the part after it.
        {"part1=INTRO2\npart2=TEIL2\npart3=TEIL3\n", "INTRO2", NavKey::Right, {}, {{3, 1}}},
        // Down during the mouse training goes on with the next part from its start; the key is used up.
        {"part1=INTRO3\npart2=TEIL2\n", "INTRO3", NavKey::Down, {}, {{2, 1}}},
        // Up during the closing sequence goes back to the part before it.
        {"part1=TEIL2\npart2=OUTTRO3\npart3=TEIL3\n",
         "OUTTRO3",
         NavKey::Up,
         {{1, 1, Qt::Key_Right}, {1, 2, Qt::Key_Right}},
         {{1, 1}, {1, 2}, {1, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.parts);
        EngineHarness h;
        setUpNavigationTest(h);
        h.setTests(QStringLiteral("[general]\nslot1=de\n[TEST1]\ntitle=Demo\nlanguage=1\n") +
                   QString::fromLatin1(c.parts));
        h.prepareFresh(1, 1);
        h.run().setSpecialParts(std::make_unique<SpecialPartsSpy>(h.run(), QString::fromLatin1(c.keyDuring), c.key));
        const PresentedSteps &presented = recordSteps(h);
        for (const KeyPress &k : c.keys)
            h.script.key(k.part, k.step, k.key);
        h.script.key(c.asked.last().first, c.asked.last().second, Qt::Key_F5);
        ASSERT_TRUE(h.runTest(true));
        EXPECT_EQ(presented.steps, c.asked);
    }
}

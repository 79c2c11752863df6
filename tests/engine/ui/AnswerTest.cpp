#include "EngineHarness.h"
#include "engine/AnswerHandling.h"
#include "engine/TestRun.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/ProcessExit.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

using Row = EngineHarness::Row;
using Event = EngineHarness::Event;

namespace {

void setUpTest(EngineHarness &h, const QString &part)
{
    h.setTests(QStringLiteral("[general]\nslot1=de\n[TEST1]\ntitle=T\nlanguage=1\nver=1\npart1=TEIL1\n"));
    h.setPart(QStringLiteral("TEIL1"), part);
    h.prepareFresh(1, 1);
}

QList<int> askedSteps(const QList<Event> &events)
{
    QList<int> steps;
    for (const Event &e : events) {
        if (e.event == evQuestionAsked)
            steps << e.step;
    }
    return steps;
}

QList<Event> ofKind(const QList<Event> &events, std::initializer_list<int> kinds)
{
    QList<Event> list;
    for (const Event &e : events) {
        if (std::find(kinds.begin(), kinds.end(), e.event) != kinds.end())
            list << e;
    }
    return list;
}

QStringList feedbackOf(std::initializer_list<const char *> names)
{
    QStringList entries;
    for (const char *name : names) {
        const QString n = QString::fromLatin1(name);
        entries << QStringLiteral("start ") + n << QStringLiteral("play ") + n << QStringLiteral("end ") + n;
    }
    return entries;
}

struct AnswerCase
{
    const char *name;
    const char *step1; // keys of STEP1; steps 2 to 4 are instruction steps
    int click;         // picture clicked, 0 = none (an instruction step needs none)
    Row row;
    int clickEvent;
    QStringList feedback;
    QList<int> presentedNext;
};

void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

class Answers : public ::testing::TestWithParam<AnswerCase>
{
};

} // namespace

TEST_P(Answers, FeedbackJumpLogAndStoredRow)
{
    const AnswerCase &c = GetParam();
    PlaybackJournal journal;
    EngineHarness h;
    setUpTest(h, QStringLiteral("[STEP1]\n") + QString::fromLatin1(c.step1) +
                     QStringLiteral("[STEP2]\n[STEP3]\n[STEP4]\n"));
    journal.install(h.run());
    if (c.click > 0)
        h.script.click(1, 1, c.click);

    ASSERT_TRUE(h.runTest());

    ASSERT_FALSE(h.results().isEmpty());
    EXPECT_EQ(h.results().first(), c.row);
    const QList<Event> events = h.events();
    ASSERT_GE(events.size(), 3);
    EXPECT_EQ(events[2], (Event{1, 1, c.clickEvent, 0}));
    EXPECT_EQ(journal.entries, c.feedback);
    EXPECT_EQ(askedSteps(events).mid(1), c.presentedNext);
    EXPECT_EQ(h.slotStatus(1), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(
    Engine, Answers,
    ::testing::Values(AnswerCase{"RightAnswer",
                                 "correct=1\npic0=a\npic1=b\npic2=c\nfeedback0=gut\nfeedback1=schade\n",
                                 2,
                                 {1, 1, 1, 1, 1},
                                 evClickHit,
                                 feedbackOf({"gut"}),
                                 {2, 3, 4}},
                      AnswerCase{"RightAnswerOfAnUnscoredStep",
                                 "correct=1\ndontcount=1\npic0=a\npic1=b\npic2=c\nfeedback0=gut\nfeedback1=schade\n",
                                 2,
                                 {1, 1, 1, -1, -1},
                                 evClickHit,
                                 feedbackOf({"gut"}),
                                 {2, 3, 4}},
                      AnswerCase{"WrongAnswerPlaysEveryNameOfItsFeedback",
                                 "correct=0\npic0=a\npic1=b\nfeedback0=gut\nfeedback1=fb_001-003\n",
                                 2,
                                 {1, 1, 1, 1, 0},
                                 evClickMiss,
                                 feedbackOf({"fb_001", "fb_002", "fb_003"}),
                                 {2, 3, 4}},
                      AnswerCase{"WrongAnswerJumps",
                                 "correct=0\npic0=a\npic1=b\njumpifcorrect=3\njumpifwrong=4\n",
                                 2,
                                 {1, 1, 1, 1, 0},
                                 evClickMiss,
                                 {},
                                 {4}},
                      AnswerCase{"RightAnswerJumps",
                                 "correct=0\npic0=a\npic1=b\njumpifcorrect=3\njumpifwrong=4\n",
                                 1,
                                 {1, 1, 1, 0, 0},
                                 evClickHit,
                                 {},
                                 {3, 4}},
                      // No part file has a step 0: the part ends there.
                      AnswerCase{"JumpToStepZeroEndsThePart",
                                 "correct=0\npic0=a\njumpifcorrect=0\n",
                                 1,
                                 {1, 1, 1, 0, 0},
                                 evClickHit,
                                 {},
                                 {}},
                      AnswerCase{"InstructionStepHasNoFeedbackAndNoJump",
                                 "pic0=a\nfeedback0=gut\nfeedback1=schade\njumpifcorrect=4\njumpifwrong=4\n",
                                 0,
                                 {1, 1, 1, -1, -1},
                                 evClickHit,
                                 {},
                                 {2, 3, 4}},
                      // A correct that is not a number counts as -1: a click is a miss without feedback.
                      AnswerCase{"CorrectThatIsNotANumber",
                                 "correct=x\npic0=a\npic1=b\nfeedback1=schade\njumpifwrong=4\n",
                                 1,
                                 {1, 1, 1, 0, -1},
                                 evClickMiss,
                                 {},
                                 {2, 3, 4}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Answers, AJumpBackPresentsTheEarlierStepsAgainAndReplacesTheRow)
{
    EngineHarness h;
    setUpTest(
        h, QStringLiteral("[STEP1]\n[STEP2]\n[STEP3]\n[STEP4]\n[STEP5]\ncorrect=1\npic0=a\npic1=b\njumpifwrong=2\n"));
    h.script.click(1, 5, 1).click(1, 5, 2);
    ASSERT_TRUE(h.runTest());
    EXPECT_EQ(askedSteps(h.events()), (QList<int>{1, 2, 3, 4, 5, 2, 3, 4, 5}));
    EXPECT_EQ(
        h.results(),
        (QList<Row>{{1, 1, 1, -1, -1}, {1, 1, 2, -1, -1}, {1, 1, 3, -1, -1}, {1, 1, 4, -1, -1}, {1, 1, 5, 1, 1}}));
    EXPECT_EQ(ofKind(h.events(), {evClickHit, evClickMiss}).mid(4, 1), (QList<Event>{{1, 5, evClickMiss, 0}}));
}

TEST(Answers, FeedbackPlaysAfterTheClickWithClicksBlockedAndThePauseCutsItShort)
{
    PlaybackJournal journal;
    EngineHarness h;
    setUpTest(h,
              QStringLiteral("[STEP1]\ncorrect=0\npic0=a\npic1=b\nfeedback0=fb_001-003\n[STEP2]\ncorrect=0\npic0=a\n"));
    journal.install(h.run());
    bool blockedDuringFeedback = false;
    qint64 clickedAt = -1;
    journal.onEntry = [&](const QString &entry) {
        if (entry == QLatin1String("start fb_001"))
            blockedDuringFeedback = h.run().state().ClickLock && !h.run().tmrRepeat().isEnabled();
        if (entry == QLatin1String("play fb_002"))
            h.script.pressKey(Qt::Key_F5); // the pause without its dialog aborts
    };
    h.script.at(
        TestRun::AnswerWait, 1, 1,
        [&] {
            clickedAt = h.clock.nowMs();
            h.script.clickPicture(1);
        },
        QStringLiteral("click"));

    ASSERT_TRUE(h.runTest());

    EXPECT_TRUE(blockedDuringFeedback);
    EXPECT_EQ(journal.entries, (QStringList{QStringLiteral("start fb_001"), QStringLiteral("play fb_001"),
                                            QStringLiteral("end fb_001"), QStringLiteral("start fb_002"),
                                            QStringLiteral("play fb_002"), QStringLiteral("end fb_002")}));
    // The clicked picture shakes for 200 ms before it reports the answer.
    const qint64 answeredAt = clickedAt + 200;
    EXPECT_EQ(journal.times.first(), answeredAt);
    EXPECT_EQ(journal.times[3], answeredAt + 1000);
    // The answer was given before the pause: it is logged and stored, and the run ends.
    EXPECT_EQ(h.results(), (QList<Row>{{1, 1, 1, 0, 0}}));
    EXPECT_EQ(h.events().mid(1),
              (QList<Event>{
                  {1, 1, evQuestionAsked, 0}, {1, 1, evTestPause, 0}, {1, 1, evClickHit, 0}, {1, 1, evTestEnd, 0}}));
    EXPECT_EQ(h.slotStatus(1), QStringLiteral("0"));
}

TEST(Answers, AStepClosedWithoutAClickParksTheCursorAboveOrBelowTheRow)
{
    EngineHarness h;
    // Step 1: no pictures; step 2: two pictures; step 3: a question that times out.
    h.setTests(QStringLiteral("[general]\nslot1=de\n[TEST1]\ntitle=T\nlanguage=1\nrepeats=0\nwaittime=1\n"
                              "part1=TEIL1\n"));
    h.setPart(QStringLiteral("TEIL1"),
              QStringLiteral("[STEP1]\n[STEP2]\npic0=a\npic1=b\n[STEP3]\ncorrect=0\npic0=a\npic1=b\n"));
    h.prepareFresh(1, 1);
    int rowBottom = 0;
    qsizetype movesBefore = 0;
    h.script.at(
        TestRun::AnswerWait, 1, 3,
        [&] {
            rowBottom = h.run().pictures().PictureBottom(1);
            // Outside a run the cursor keeps its x.
            h.run().state().centreParkedCursor = false;
            h.pointer.setPos(QPoint(7, 9));
            movesBefore = h.pointer.moves().size();
        },
        QStringLiteral("look"));

    ASSERT_TRUE(h.runTest());

    TtestEngine3 &w = h.window();
    const int centre = w.clientSize().width() / 2;
    ASSERT_GT(rowBottom, 0);
    const QList<QPoint> moves = h.pointer.moves();
    ASSERT_GT(moves.size(), movesBefore);
    // The part's start parks above the row; then steps 1 (no row: 25), 2 (above) and 3 (below) alternate.
    EXPECT_EQ(moves.mid(0, 3),
              (QList<QPoint>{w.clientToGlobal(QPoint(centre, 25)), w.clientToGlobal(QPoint(centre, 25)),
                             w.clientToGlobal(QPoint(centre, 25))}));
    // The time-out's repeat hides the pointer and brings it back to its place; then it is parked below
    // the row, keeping its x.
    ASSERT_GT(moves.size(), movesBefore + 1);
    EXPECT_EQ(moves[movesBefore], QPoint(7, 9));
    EXPECT_EQ(moves[movesBefore + 1], QPoint(7, w.clientToGlobal(QPoint(0, rowBottom * 12 / 10)).y()));
    EXPECT_EQ(h.results().last(), (Row{1, 1, 3, -1, 0}));
}

TEST(Answers, TheReviewTreeMarksTheSelectedNode)
{
    EngineHarness h;
    setUpTest(h, QStringLiteral("[STEP1]\ncorrect=0\npic0=a\npic1=b\n[STEP2]\ncorrect=0\npic0=a\npic1=b\n"
                                "[STEP3]\ncorrect=0\ndontcount=1\npic0=a\n"));
    auto *tree = h.window().findChild<QTreeWidget *>();
    ASSERT_TRUE(tree);
    QList<QTreeWidgetItem *> nodes;
    const auto select = [&](int click) {
        nodes << new QTreeWidgetItem(tree);
        tree->setCurrentItem(nodes.last());
        if (click > 0)
            h.script.clickPicture(click);
    };
    h.script
        .at(
            TestRun::AnswerWait, 1, 1, [&] { select(1); }, QStringLiteral("right"))
        .at(
            TestRun::AnswerWait, 1, 2, [&] { select(2); }, QStringLiteral("wrong"))
        .at(
            TestRun::AnswerWait, 1, 3, [&] { select(1); }, QStringLiteral("unscored"));
    h.window().RunTest(true, false, false, false);
    ASSERT_EQ(nodes.size(), 3);
    EXPECT_EQ(nodes[0]->data(0, TtestEngine3::TreeNodeImageRole).toInt(), 1);
    EXPECT_EQ(nodes[1]->data(0, TtestEngine3::TreeNodeImageRole).toInt(), 2);
    EXPECT_EQ(nodes[2]->data(0, TtestEngine3::TreeNodeImageRole).toInt(), 0);
    EXPECT_EQ(h.results().size(), 3);
    EXPECT_TRUE(h.events().isEmpty()); // nothing is logged while the tree shows
}

namespace {

struct ExitCalled
{
    int code;
};

class AnswerNotStored : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProcessExit::setHandler([](int code) { throw ExitCalled{code}; });
    }
    void TearDown() override { ProcessExit::setHandler(nullptr); }
};

} // namespace

TEST_F(AnswerNotStored, AResultDatabaseLockedForEveryAttemptEndsTheProgramWithAMessage)
{
    EngineHarness h;
    setUpTest(h,
              QStringLiteral("[STEP1]\ncorrect=0\npic0=a\n[STEP2]\ncorrect=0\npic0=a\n[STEP3]\ncorrect=0\npic0=a\n"));
    Tdmod &d = h.data.dmod();
    d.DBTe.setTimeOut(20); // the real busy time-out would make every attempt last 2 s
    std::unique_ptr<DatabaseFileLock> lock;
    bool keyboardLockedAtMessage = true;
    bool mouseHiddenAtMessage = true;
    h.messages.onShow = [&] {
        keyboardLockedAtMessage = h.keyboardLock.isEngaged();
        mouseHiddenAtMessage = h.pointer.isHidden();
    };
    h.script.click(1, 1, 1).at(
        TestRun::AnswerWait, 1, 2,
        [&] {
            // Another station holds the child's result database from here on.
            lock = std::make_unique<DatabaseFileLock>(d.DBTe.database());
            h.script.clickPicture(1);
        },
        QStringLiteral("lock and click"));

    EXPECT_THROW(h.window().RunTest(false, false, false, false), ExitCalled);

    EXPECT_EQ(h.messages.errors, QStringList{AnswerHandling::answerNotStoredMessage()});
    EXPECT_TRUE(AnswerHandling::answerNotStoredMessage().contains(
        QStringLiteral("Netzwerkunterbrechung vor. \r\n\nAlle vorhergehenden Antworten")));
    EXPECT_FALSE(keyboardLockedAtMessage);
    EXPECT_FALSE(mouseHiddenAtMessage);
    const QList<int> pauses = h.clock.sleeps();
    EXPECT_EQ(pauses.size(), 3);
    for (int ms : pauses) {
        EXPECT_GE(ms, 0);
        EXPECT_LT(ms, 1000);
    }
    EXPECT_FALSE(d.DBTe.connected());
    EXPECT_FALSE(h.keyboardLock.isEngaged());
    lock.reset();
    // Every earlier answer is stored; the run can be continued behind it.
    EXPECT_EQ(h.results(), (QList<Row>{{1, 1, 1, 0, 0}}));
    EXPECT_EQ(h.slotStatus(1), QStringLiteral("0"));
}

#include "EngineHarness.h"
#include "engine/Clock.h"
#include "engine/TestRun.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/RunContext.h"
#include "platform/AppException.h"

#include <gtest/gtest.h>

using Row = EngineHarness::Row;
using Event = EngineHarness::Event;

namespace {

// One question (STEP1 of a single part, then the steps given, by default an instruction step) on the
// virtual clock with the warning bar enabled and the played items journaled. t0 is the moment the
// question starts to wait for its answer; at() runs actions at fixed times after it.
class QuestionRun
{
public:
    QuestionRun(const QString &testKeys, const QString &step1, const QString &more = QStringLiteral("[STEP2]\n"))
    {
        ctx().warnPanelEnabled = true;
        h.setTests(QStringLiteral("[general]\nslot1=de\n[TEST1]\ntitle=T\nlanguage=1\nver=1\npart1=TEIL1\n") +
                   testKeys);
        h.setPart(QStringLiteral("TEIL1"), QStringLiteral("[STEP1]\n") + step1 + more);
        h.prepareFresh(1, 1);
        journal.install(h.run());
        h.script.at(
            TestRun::AnswerWait, 1, 1,
            [this] {
                t0 = h.clock.nowMs();
                for (const auto &action : m_atStart)
                    action();
                for (const auto &probe : m_probes)
                    probe->setEnabled(true);
            },
            QStringLiteral("start the clock"));
    }

    void at(int ms, std::function<void()> action)
    {
        if (ms == 0) {
            m_atStart.push_back(std::move(action));
            return;
        }
        auto timer = h.clock.createTimer(ms);
        EngineTimer *t = timer.get();
        t->setHandler([t, action] {
            t->setEnabled(false);
            action();
        });
        m_probes.push_back(std::move(timer));
    }

    bool run(bool navigationMode = false) { return h.runTest(navigationMode); }

    // Journal entries beginning with prefix, with their times after t0.
    QList<std::pair<QString, qint64>> entries(const QString &prefix) const
    {
        QList<std::pair<QString, qint64>> list;
        for (qsizetype i = 0; i < journal.entries.size(); ++i) {
            if (journal.entries[i].startsWith(prefix))
                list.append({journal.entries[i], journal.times[i] - t0});
        }
        return list;
    }

    QList<Event> eventsOfStep1()
    {
        QList<Event> list;
        for (const Event &e : h.events()) {
            if (e.part == 1 && e.step == 1 && e.event != evTestEnd)
                list << e;
        }
        return list;
    }

    PlaybackJournal journal;
    EngineHarness h;
    qint64 t0 = -1;

private:
    std::vector<std::function<void()>> m_atStart;
    std::vector<std::unique_ptr<EngineTimer>> m_probes;
};

using Timed = std::pair<QString, qint64>;

Timed timed(const char *entry, qint64 ms)
{
    return {QString::fromLatin1(entry), ms};
}

} // namespace

TEST(Repeats, AnUnansweredQuestionIsReplayedOnceAndThenClosedWithoutAnAnswer)
{
    QuestionRun q(QString(), QStringLiteral("ident=i1\ncorrect=0\npic0=a\npic1=b\nintro0=frage\nrepeat=noch_001-002\n"
                                            "feedback1=schade\n"));
    bool hiddenDuringReplay = false;
    bool hiddenBetween = true;
    q.journal.onEntry = [&](const QString &entry) {
        if (entry == QLatin1String("play noch_001"))
            hiddenDuringReplay = q.h.pointer.isHidden();
    };
    q.at(15000, [&] { hiddenBetween = q.h.pointer.isHidden(); });

    ASSERT_TRUE(q.run());

    // The question ends with its item; the repeat after 10 s plays each name of the repeat item 450 ms
    // after the one before; the interval starts anew after it, and the second firing closes the question.
    EXPECT_EQ(q.entries(QStringLiteral("play")),
              (QList<Timed>{timed("play frage", -1000), timed("play noch_001", 10450), timed("play noch_002", 11900),
                            timed("play schade", 22900)}));
    EXPECT_EQ(q.journal.entries.mid(3, 3),
              (QStringList{QStringLiteral("start noch_001"), QStringLiteral("play noch_001"),
                           QStringLiteral("end noch_001")}));
    EXPECT_TRUE(hiddenDuringReplay);
    EXPECT_FALSE(hiddenBetween);
    EXPECT_EQ(q.eventsOfStep1(), (QList<Event>{{1, 1, evQuestionAsked, 0},
                                               {1, 1, evQuestionRepeated, 0},
                                               {1, 1, evWarningBarOn, 0},
                                               {1, 1, evQuestionRepeated, 0},
                                               {1, 1, evClickMiss, 0}}));
    EXPECT_EQ(q.h.results().first(), (Row{1, 1, 1, -1, 0}));
}

namespace {

struct LimitCase
{
    const char *name;
    const char *testKeys;
    const char *step1;
    int clickAfterReplays; // -1: no click
    int repeated;          // "Question repeated" events
    int replays;
    int warnBarOn;
    Row row;
};

void PrintTo(const LimitCase &c, std::ostream *os)
{
    *os << c.name;
}

class RepeatLimits : public ::testing::TestWithParam<LimitCase>
{
};

} // namespace

TEST_P(RepeatLimits, TheRepeatLimitOfTheStepClosesTheQuestion)
{
    const LimitCase &c = GetParam();
    QuestionRun q(QString::fromLatin1(c.testKeys),
                  QString::fromLatin1(c.step1) + QStringLiteral("pic0=a\npic1=b\nrepeat=noch\n"));
    int replays = 0;
    // The child clicks once the replay is over and the pointer shows again.
    q.journal.onEntry = [&](const QString &entry) {
        if (entry == QLatin1String("end noch") && ++replays == c.clickAfterReplays)
            q.h.script.click(1, 1, 1);
    };
    ASSERT_TRUE(q.run());
    const QList<Event> events = q.eventsOfStep1();
    EXPECT_EQ(events.count(Event{1, 1, evQuestionRepeated, 0}), c.repeated);
    EXPECT_EQ(events.count(Event{1, 1, evWarningBarOn, 0}), c.warnBarOn);
    EXPECT_EQ(replays, c.replays);
    EXPECT_EQ(q.h.results().first(), c.row);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, RepeatLimits,
    ::testing::Values(
        LimitCase{"OneRepeatClosesAtTheFirstFiring",
                  "repeats=1\nwaittime=3\n",
                  "ident=i2\ncorrect=1\n",
                  -1,
                  1,
                  0,
                  0,
                  {1, 1, 1, -1, 1}},
        LimitCase{"ThreeRepeatsReplayTwice", "repeats=3\n", "ident=i2\ncorrect=1\n", -1, 3, 2, 1, {1, 1, 1, -1, 1}},
        LimitCase{
            "AnUnscoredLabelNeverRaisesTheBar", "repeats=3\n", "ident=7\ncorrect=1\n", -1, 3, 2, 0, {1, 1, 1, -1, 1}},
        // An unscored step has no limit: it is replayed until the child answers.
        LimitCase{"AnUnscoredStepIsReplayedWithoutEnd",
                  "",
                  "ident=i2\ncorrect=0\ndontcount=1\n",
                  5,
                  5,
                  5,
                  1,
                  {1, 1, 1, -1, -1}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Repeats, BlockedClicksKeepTheRepeatAliveUntilTheQuestionCanCloseSafely)
{
    const QString step = QStringLiteral("correct=1\npic0=a\npic1=b\nrepeat=noch\nfeedback1=schade\n");
    {
        SCOPED_TRACE("clicks never released: closed at the limit instead of waiting for ever");
        QuestionRun q(QString(), step);
        q.at(0, [&] { q.h.run().SetClickMode(false, false); });
        ASSERT_TRUE(q.run());
        EXPECT_EQ(q.entries(QStringLiteral("play")), (QList<Timed>{timed("play schade", 20000)}));
        EXPECT_EQ(q.eventsOfStep1().count(Event{1, 1, evQuestionRepeated, 0}), 2);
        EXPECT_EQ(q.h.results().first(), (Row{1, 1, 1, -1, 1}));
    }
    {
        SCOPED_TRACE("clicks released after the first firing: the repeat goes on from there");
        QuestionRun q(QStringLiteral("repeats=3\n"), step);
        q.at(0, [&] { q.h.run().SetClickMode(false, false); });
        q.at(15000, [&] { q.h.run().SetClickMode(true, false); });
        ASSERT_TRUE(q.run());
        // Closed by the firing at 31450; the answer wait ends at once, without waiting for another message.
        EXPECT_EQ(q.entries(QStringLiteral("play")),
                  (QList<Timed>{timed("play noch", 20450), timed("play schade", 31450)}));
        EXPECT_EQ(q.eventsOfStep1().count(Event{1, 1, evQuestionRepeated, 0}), 3);
        EXPECT_EQ(q.h.results().first(), (Row{1, 1, 1, -1, 1}));
    }
    {
        SCOPED_TRACE("a click in progress when the limit is passed is still taken");
        QuestionRun q(QStringLiteral("repeats=1\n"), step);
        // A picture is clicked just before the firing; its shake reports it just after.
        q.at(9900, [&] { q.h.run().state().ClickLock = true; });
        q.at(10100, [&] { q.h.run().PictureClicked(2); });
        ASSERT_TRUE(q.run());
        EXPECT_EQ(q.eventsOfStep1().count(Event{1, 1, evQuestionRepeated, 0}), 1);
        EXPECT_EQ(q.h.results().first(), (Row{1, 1, 1, 1, 1}));
    }
}

TEST(Repeats, WhenThePresenterSpokeLastItSpeaksTheRepeatItemAgainWithoutCounting)
{
    QuestionRun q(QString(), QStringLiteral("ident=i2\ncorrect=0\npic0=a\npic1=b\nrepeat=noch\n"));
    q.at(0, [&] {
        q.h.run().presenter().PlayPresenter(QStringLiteral("hallo"), QStringLiteral("p05"), 350, 10, 20, false, -1,
                                            true, true, false);
    });
    q.at(35000, [&] { q.h.script.clickPicture(1); });
    ASSERT_TRUE(q.run());
    EXPECT_EQ(
        q.entries(QStringLiteral("presenter")),
        (QList<Timed>{timed("presenter hallo p05 350 10 20", 0), timed("presenter noch p05 350 10 20", 10000),
                      timed("presenter noch p05 350 10 20", 20000), timed("presenter noch p05 350 10 20", 30000)}));
    // The firings still count for the warning bar of a scored step.
    EXPECT_EQ(q.eventsOfStep1(),
              (QList<Event>{{1, 1, evQuestionAsked, 0}, {1, 1, evWarningBarOn, 0}, {1, 1, evClickHit, 0}}));
    EXPECT_EQ(q.h.results().first(), (Row{1, 1, 1, 0, 0}));
}

namespace {

// Hides and shows the system pointer, without the off icon and the confinement, and records the calls.
class RecordingMouse final : public MouseControl
{
public:
    RecordingMouse(TestRun &run, QStringList &calls) : m_run(run), m_calls(calls) {}
    void HideMouse(bool) override
    {
        m_calls << QStringLiteral("hide");
        m_run.pointer().hide();
        m_run.state().MouseHidden = true;
    }
    void ShowMouse() override
    {
        m_calls << QStringLiteral("show");
        m_run.pointer().show();
        m_run.state().MouseHidden = false;
    }
    QPoint savedCursorPos() const override { return m_saved; }
    void setSavedCursorPos(const QPoint &global) override { m_saved = global; }
    bool offIconVisible() const override { return false; }

private:
    TestRun &m_run;
    QStringList &m_calls;
    QPoint m_saved;
};

} // namespace

TEST(Repeats, TheMouseIsHiddenDuringTheReplayUnlessItMustStayOrIsHiddenAlready)
{
    const struct
    {
        const char *name;
        std::function<void(TestRun &)> before;
        QStringList calls; // of the repeat
        bool hiddenDuring;
        bool hiddenAfter;
    } cases[] = {
        {"plain", [](TestRun &) {}, {QStringLiteral("hide"), QStringLiteral("show")}, true, false},
        {"INTRO3 runs", [](TestRun &r) { r.state().intro3Running = true; }, {}, false, false},
        {"kept visible", [](TestRun &r) { r.state().keepMouseVisible = true; }, {}, false, false},
        // Hiding again would lose the place the pointer returns to.
        {"hidden already", [](TestRun &r) { r.mouse().HideMouse(true); }, {}, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QuestionRun q(QString(), QStringLiteral("correct=0\npic0=a\nrepeat=noch\n"));
        QStringList calls;
        q.h.run().setMouseControl(std::make_unique<RecordingMouse>(q.h.run(), calls));
        QStringList callsOfRepeat;
        bool hiddenDuring = false;
        bool hiddenAfter = false;
        q.journal.onEntry = [&](const QString &entry) {
            if (entry == QLatin1String("play noch"))
                hiddenDuring = q.h.pointer.isHidden();
        };
        q.at(0, [&] {
            c.before(q.h.run());
            calls.clear();
        });
        q.at(12000, [&] {
            callsOfRepeat = calls;
            hiddenAfter = q.h.pointer.isHidden();
            q.h.script.clickPicture(1);
        });
        ASSERT_TRUE(q.run());
        EXPECT_EQ(callsOfRepeat, c.calls);
        EXPECT_EQ(hiddenDuring, c.hiddenDuring);
        EXPECT_EQ(hiddenAfter, c.hiddenAfter);
    }
}

TEST(Repeats, AnErrorDuringTheReplayShowsTheMouseAgainAndEndsTheRun)
{
    QuestionRun q(QString(), QStringLiteral("correct=0\npic0=a\nrepeat=noch\n"));
    QStringList calls;
    q.h.run().setMouseControl(std::make_unique<RecordingMouse>(q.h.run(), calls));
    q.journal.onEntry = [&](const QString &entry) {
        if (entry == QLatin1String("play noch"))
            throw FileError(QStringLiteral("Die Datei noch.ogg fehlt."));
    };
    q.at(0, [&] { calls.clear(); });
    EXPECT_THROW(q.h.window().RunTest(false, false, false, false), FileError);
    EXPECT_EQ(calls.mid(0, 2), (QStringList{QStringLiteral("hide"), QStringLiteral("show")}));
    EXPECT_FALSE(q.h.keyboardLock.isEngaged());
}

TEST(Repeats, ARepeatDueWhenTheAnswerComesIsNotCarriedIntoTheNextStep)
{
    const QString question = QStringLiteral("correct=0\npic0=a\nrepeat=noch\n");
    QuestionRun q(QString(), question, QStringLiteral("[STEP2]\n") + question);
    // The repeat timer fired in the same dispatch in which the answer was taken.
    q.at(0, [&] {
        q.h.run().state().repeatDue = true;
        q.h.run().PictureClicked(1);
    });
    q.h.script.click(1, 2, 1);
    ASSERT_TRUE(q.run());
    EXPECT_TRUE(q.journal.entries.isEmpty());
    for (const Event &e : q.h.events())
        EXPECT_NE(e.event, evQuestionRepeated);
    EXPECT_EQ(q.h.results(), (QList<Row>{{1, 1, 1, 0, 0}, {1, 1, 2, 0, 0}}));
}

TEST(Repeats, ANavigationKeyDuringTheReplayEndsItAndMovesOn)
{
    QuestionRun q(QString(), QStringLiteral("correct=0\npic0=a\nrepeat=noch_001-003\n"));
    q.journal.onEntry = [&](const QString &entry) {
        if (entry == QLatin1String("play noch_001"))
            q.h.script.pressKey(Qt::Key_Right);
    };
    q.h.script.keyAtEnd(2, Qt::Key_F5);
    ASSERT_TRUE(q.run(true));
    EXPECT_EQ(q.journal.entries, (QStringList{QStringLiteral("start noch_001"), QStringLiteral("play noch_001"),
                                              QStringLiteral("end noch_001")}));
    QList<int> asked;
    for (const Event &e : q.h.events()) {
        if (e.event == evQuestionAsked)
            asked << e.step;
    }
    EXPECT_EQ(asked, (QList<int>{1, 2}));
    EXPECT_EQ(q.h.results(), (QList<Row>{{1, 1, 2, -1, -1}}));
}

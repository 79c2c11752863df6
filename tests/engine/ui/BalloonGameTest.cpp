#include "IntroFixture.h"
#include "engine/EngineParts.h"
#include "engine/EventLog.h"

#include <gtest/gtest.h>

namespace {

QStringList flyingBalloonsLoaded(const MemoryContentSource &media)
{
    QStringList letters;
    for (const QString &read : media.reads()) {
        if (read.startsWith(QLatin1String("p00\\b")))
            letters << read.mid(5, 1);
    }
    return letters;
}

// The pause as the operator uses it: the first pause continues the test (bringing back the repeat only
// where it is armed, as the pause does), every later one aborts.
class ContinuingPause final : public PauseControl
{
public:
    explicit ContinuingPause(TestRun &run) : m_run(run) {}
    void PauseTest() override
    {
        m_run.tmrEnableClick().setEnabled(false);
        m_run.tmrRepeat().setEnabled(false);
        m_run.LogEvent(0, 0, evTestPause, 0);
        if (++m_pauses > 1) {
            m_run.state().abort = true;
            ctx().testRunning = false;
            return;
        }
        m_run.LogEvent(0, 0, evTestResume, 0);
        if (ctx().repeatArmed) {
            m_run.tmrRepeat().setEnabled(true);
            m_run.state().repeatDue = true;
        }
    }

private:
    TestRun &m_run;
    int m_pauses = 0;
};

} // namespace

// A child who hits every balloon at its resting place, misses once and hits again, until the operator
// aborts: the balloons are numbered 0, 1 to 9 and 1 to 9 again, rest in the columns 0 to 3 in turn,
// take the ten colours by their number, and the presenter gives two spoken hints and a silent one by
// turns and a hint after the miss.
TEST(BalloonGame, NumbersColumnsColoursAndHintsOfAFreeGame)
{
    IntroFixture f(QStringLiteral("part1=BALLONGAME\npart2=TEIL1\n"));
    f.h.window();
    f.h.player->scriptedLengthMs = 300;
    QList<int> columns;
    const auto hitResting = [&] {
        columns << qRound(f.game().flight().target().x() * 5.0 / f.h.window().clientSize().width()) - 1;
        f.hitBalloon();
    };
    for (int i = 0; i < 20; ++i)
        f.child.when([&] { return f.balloonResting(); }, hitResting, QStringLiteral("hit"));
    f.child.when([&] { return f.balloonResting(); }, [&] { f.clickBackground(); }, QStringLiteral("miss"));
    f.child.when([&] { return f.balloonResting(); }, hitResting, QStringLiteral("hit"));
    f.child.when([&] { return f.balloonResting(); }, [&] { f.press(Qt::Key_F5); }, QStringLiteral("abort"));
    ASSERT_TRUE(f.runTest());

    QStringList expected;
    QList<int> numbers{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2};
    for (const int n : numbers)
        expected << QStringLiteral("2:%1").arg(n) << QStringLiteral("3:%1").arg(n) << QStringLiteral("0:%1").arg(n);
    expected << QStringLiteral("2:3") << QStringLiteral("3:3");
    expected.insert(expected.size() - 3, QStringLiteral("1:2:d")); // the miss, on balloon 2 before its hit
    EXPECT_EQ(f.balloonEvents(), expected);

    QList<int> expectedColumns;
    for (int i = 0; i < 21; ++i)
        expectedColumns << i % 4;
    EXPECT_EQ(columns, expectedColumns);
    EXPECT_EQ(flyingBalloonsLoaded(f.h.media).join(QString()),
              QStringLiteral("brygpdfmko") + QStringLiteral("rygpdfmko") + QStringLiteral("ryg"));

    QStringList items{QStringLiteral("1000"), QStringLiteral("mm_008.ogg"), QStringLiteral("mm_009.ogg")};
    for (int k = 0; k < 20; ++k) {
        if (k % 3 < 2)
            items << (k % 3 == 0 ? QStringLiteral("mm_010.ogg") : QStringLiteral("mm_011.ogg"));
    }
    items << QStringLiteral("mm_013.ogg"); // the miss; hit k = 20 gets the silent hint
    EXPECT_EQ(f.presenter->items, items);
    EXPECT_EQ(f.presenter->calls.first(), QStringLiteral("1000 p03 350 50..63 mouse -1 fade mouth"));
    EXPECT_EQ(f.presenter->calls[1], QStringLiteral("mm_008.ogg p03 350 63..50 mouse -1 fade mouth"));
    // The run ended in the game; the part after it never started.
    EXPECT_TRUE(f.h.results().isEmpty());
}

// Clicks that do not hit: the first balloon hit while the presenter speaks cuts him short and skips his
// instruction; a click on the presenter's mouth is logged and the wait goes on, and the miss that ends
// it writes no miss event; a click on the chest ends the wait without one; the balloon picture's
// transparent corner is a miss with its distance that leaves the balloon open to a hit at once (the hit
// is logged as it happens, the miss when the wait ends). The miss hints take turns.
TEST(BalloonGame, HitsMissesAndClicksBesideTheBalloon)
{
    IntroFixture f(QStringLiteral("part1=BALLONGAME\n"));
    f.h.window();
    f.presenter->lengthMs = 2000;
    f.child
        .when([&] { return f.saying(QStringLiteral("mm_008.ogg")) && !f.game().flight().rising(); },
              [&] { f.hitBalloon(); }, QStringLiteral("hit while the presenter speaks"))
        .when([&] { return f.balloonResting(); },
              [&] {
                  f.game().imgMundMouseDown();
                  f.clickBackground();
              },
              QStringLiteral("mouth, then background"))
        .when([&] { return f.balloonResting(); }, [&] { QTest::mouseClick(f.widget("imgChest"), Qt::LeftButton); },
              QStringLiteral("chest"))
        .when([&] { return f.balloonResting(); },
              [&] {
                  f.clickBalloonCorner();
                  f.hitBalloon();
              },
              QStringLiteral("corner, then the balloon"))
        .when([&] { return f.balloonResting(); }, [&] { f.press(Qt::Key_F5); }, QStringLiteral("abort"));
    ASSERT_TRUE(f.runTest());

    EXPECT_EQ(f.balloonEvents(),
              (QStringList{QStringLiteral("2:0"), QStringLiteral("3:0"), QStringLiteral("0:0"), QStringLiteral("2:1"),
                           QStringLiteral("3:1"), QStringLiteral("11:1"), QStringLiteral("12:1"), QStringLiteral("0:1"),
                           QStringLiteral("1:1:d"), QStringLiteral("2:2"), QStringLiteral("3:2")}));
    EXPECT_EQ(f.presenter->items,
              (QStringList{QStringLiteral("1000"), QStringLiteral("mm_008.ogg"), QStringLiteral("mm_010.ogg"),
                           QStringLiteral("mm_013.ogg"), QStringLiteral("mm_014.ogg"), QStringLiteral("mm_013.ogg"),
                           QStringLiteral("mm_011.ogg")}));
}

// A pause while the game waits switches the repeat timer off and brings it back only for the
// introduction; the game's wait runs it again, so the instruction still returns after the wait time.
TEST(BalloonGame, APauseDuringTheWaitLeavesTheRepeatRunning)
{
    IntroFixture f(QStringLiteral("part1=BALLONGAME\n"), QStringLiteral("waittime=5\n"));
    f.h.clock.setStallLimitMs(60000);
    f.h.run().setPauseControl(std::make_unique<ContinuingPause>(f.h.run()));
    qint64 pausedAt = 0;
    qint64 repeatedAt = 0;
    f.child
        .when([&] { return f.balloonResting(); },
              [&] {
                  pausedAt = f.h.clock.nowMs();
                  f.press(Qt::Key_F5);
              },
              QStringLiteral("pause"))
        .when([&] { return f.presenter->items.count(QStringLiteral("mm_009.ogg")) == 2; },
              [&] {
                  repeatedAt = f.h.clock.nowMs();
                  f.press(Qt::Key_F5);
              },
              QStringLiteral("abort while the instruction repeats"));
    ASSERT_TRUE(f.runTest());
    EXPECT_GE(repeatedAt - pausedAt, 5000);
    EXPECT_LT(repeatedAt - pausedAt, 5100);
}

// The branches for a sound that still plays when the wait for the child ends (the presenter's sound
// outlasts his call): a miss is logged but gets no hint; at a hit the free game cuts the sound short and
// pops at once, while the introduction lets the sound finish before the pop.
class BalloonGameSound : public testing::TestWithParam<bool>
{
};

TEST_P(BalloonGameSound, AMissGetsNoHintAndAHitStopsOrAwaitsTheSound)
{
    const bool intro = GetParam();
    IntroFixture f(intro ? QStringLiteral("part1=INTRO3\n") : QStringLiteral("part1=BALLONGAME\n"));
    f.h.window();
    f.h.run().state().showIntro = false;
    f.presenter->soundOnPlayer = true;
    f.presenter->lengthMs = 500;
    f.h.player->scriptedLengthMs = 3000;
    const auto soundPlaying = [&] { return f.h.player->isPlaying() && f.h.player->openedData != "plopp"; };
    qint64 hitAt = -1;
    qint64 soundEnd = -1;
    int stopsAtHit = -1;
    qint64 poppedAt = -1;
    f.child
        .when([&] { return f.balloonResting() && soundPlaying(); }, [&] { f.clickBackground(); },
              QStringLiteral("miss while a sound plays"))
        .when([&] { return f.balloonResting() && soundPlaying(); },
              [&] {
                  hitAt = f.h.clock.nowMs();
                  soundEnd = hitAt + f.h.player->lengthMs() - f.h.player->positionMs();
                  stopsAtHit = f.h.player->stopCount;
                  f.hitBalloon();
              },
              QStringLiteral("hit while a sound plays"))
        .when([&] { return f.h.player->openedData == "plopp"; }, [&] { poppedAt = f.h.clock.nowMs(); },
              QStringLiteral("the pop"))
        .when([&] { return f.balloonResting(); }, [&] { f.press(Qt::Key_F5); }, QStringLiteral("abort"));
    ASSERT_TRUE(f.runTest());

    EXPECT_EQ(f.balloonEvents().mid(0, 5),
              (QStringList{QStringLiteral("2:0"), QStringLiteral("3:0"), QStringLiteral("1:0:d"), QStringLiteral("0:0"),
                           QStringLiteral("2:1")}));
    EXPECT_FALSE(f.presenter->items.contains(QStringLiteral("mm_013.ogg")));
    EXPECT_FALSE(f.presenter->items.contains(QStringLiteral("mm_014.ogg")));
    if (intro) {
        EXPECT_GE(poppedAt, soundEnd) << "the pop waits for the sound";
    } else {
        EXPECT_GT(f.h.player->stopCount, stopsAtHit) << "the sound was stopped";
        EXPECT_LT(poppedAt - hitAt, 100) << "the pop comes at once";
        EXPECT_LT(poppedAt, soundEnd);
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, BalloonGameSound, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("IntroductionBalloonPhase") : std::string("FreeGame");
                         });

#include "engine/BalloonFlight.h"
#include "engine/BalloonGame.h"

#include <gtest/gtest.h>

namespace {

const BalloonGeometry kStage{QSize(1400, 1050), 0, 300};

struct Checkpoint
{
    int tick;
    int x;
    int y;
};

} // namespace

// The balloon of column 0 on a stage of 1400 x 1050 with a chest 300 high: it starts at the chest's
// middle, rises straight at first and swings ever faster; after 33 ticks it is still 3 px short of its
// height and arrives on tick 34. Every position of the rise is drawn.
TEST(BalloonFlight, RisesOutOfTheChestAndSwingsToItsColumn)
{
    BalloonFlight f;
    f.Start(kStage, 0);
    EXPECT_EQ(f.position(), QPoint(700, 900));
    EXPECT_EQ(f.target(), QPoint(280, 105));
    EXPECT_EQ(f.step(), QPoint(-12, -24));

    const QList<Checkpoint> checkpoints{{1, 694, 876},  {11, 634, 636}, {12, 622, 612}, {22, 502, 372},
                                        {23, 484, 348}, {33, 304, 108}, {34, 286, 84}};
    const auto never = [] {
        ADD_FAILURE() << "no jitter while rising";
        return 0;
    };
    qsizetype next = 0;
    for (int tick = 1; tick <= 34; ++tick) {
        SCOPED_TRACE(tick);
        const BalloonFlight::Tick t = f.Advance(never);
        EXPECT_TRUE(t.place);
        EXPECT_EQ(t.at, f.position());
        EXPECT_EQ(t.settled, tick == 34);
        EXPECT_EQ(t.releaseClicks, tick > 4);
        if (next < checkpoints.size() && checkpoints[next].tick == tick) {
            EXPECT_EQ(f.position(), QPoint(checkpoints[next].x, checkpoints[next].y));
            ++next;
        }
    }
    EXPECT_FALSE(f.rising());
}

// At rest the balloon is drawn every third tick at -1 or 0 pixels around its place, which stays; the
// resting ticks no longer release the clicks.
TEST(BalloonFlight, HoversWithAJitterEveryThirdTick)
{
    BalloonFlight f;
    f.Start(kStage, 0);
    for (int tick = 1; tick <= 34; ++tick)
        f.Advance([] { return 0; });
    QList<int> random{0, 0, 1, 0, 1, 1};
    const auto next = [&] { return random.takeFirst(); };

    BalloonFlight::Tick t = f.Advance(next); // tick 35: the counter is far above 2
    EXPECT_TRUE(t.place);
    EXPECT_EQ(t.at, QPoint(285, 83));
    EXPECT_TRUE(t.releaseClicks);
    for (const QPoint expected : {QPoint(286, 83), QPoint(286, 84)}) {
        for (int quiet = 0; quiet < 2; ++quiet) {
            t = f.Advance(next);
            EXPECT_FALSE(t.place);
            EXPECT_FALSE(t.releaseClicks);
        }
        t = f.Advance(next);
        EXPECT_TRUE(t.place);
        EXPECT_EQ(t.at, expected);
        EXPECT_FALSE(t.settled);
    }
    EXPECT_EQ(f.position(), QPoint(286, 84));
    EXPECT_TRUE(random.isEmpty());
}

// Without a remainder of the divisions the balloon arrives on tick 33 exactly; the columns rest at 1/5
// to 4/5 of the stage right of the left panel, and the flight starts above the chest's centre.
TEST(BalloonFlight, ColumnsAndTheExactArrival)
{
    BalloonFlight exact;
    exact.Start(BalloonGeometry{QSize(1400, 1050), 0, 42}, 3);
    EXPECT_EQ(exact.step().y(), -28);
    int ticks = 0;
    while (exact.rising() && ticks < 100) {
        exact.Advance([] { return 0; });
        ++ticks;
    }
    EXPECT_EQ(ticks, 33);
    EXPECT_EQ(exact.position().y(), exact.target().y());

    for (int column = 0; column < 4; ++column) {
        BalloonFlight f;
        f.Start(BalloonGeometry{QSize(1630, 1050), 230, 300}, column);
        EXPECT_EQ(f.target().x(), 230 + 280 * (column + 1)) << column;
        EXPECT_EQ(f.position().x(), 930);
    }
}

TEST(BalloonFlight, TheBalloonShowsOnlyAboveTheChestLine)
{
    // Cut line: 1050 - 165 - 53 = 832 below the balloon's top.
    EXPECT_EQ(VisibleBalloonHeight(200, kStage, 900), 0); // at launch, inside the chest
    EXPECT_EQ(VisibleBalloonHeight(200, kStage, 832), 0);
    EXPECT_EQ(VisibleBalloonHeight(200, kStage, 700), 132);
    EXPECT_EQ(VisibleBalloonHeight(200, kStage, 84), 200);
}

TEST(BalloonFlight, MissDistanceInDesignPixels)
{
    struct Case
    {
        double dx, dy;
        int scale;
        int distance;
    };
    for (const Case &c : {Case{3, 4, 100, 5}, Case{-3, -4, 50, 10}, Case{30, 40, 137, 36}, Case{0, 0, 100, 0},
                          Case{2.5, 0, 100, 2}, Case{3.5, 0, 100, 4}, Case{3, 4, 0, 0}, Case{1e300, 1e300, 100, 0}}) {
        EXPECT_EQ(BalloonMissDistance(c.dx, c.dy, c.scale), c.distance) << c.dx << " " << c.dy << " " << c.scale;
    }
}

// The introduction's balloon phase: which hit of a sequence of hits (H) and waits ended otherwise (M)
// ends it; 0 when none does.
TEST(IntroBalloonScore, EndsByMaximumOrBySeries)
{
    struct Case
    {
        int min, max, serie;
        const char *sequence;
        int endingHit;
    };
    const Case cases[] = {
        {4, 7, 3, "HHMHHH", 5},              // a series of three brings the hits to five
        {4, 7, 3, "MHMHMHMHMHMHMH", 7},      // a miss before every hit: the maximum
        {4, 7, 3, "HHHH", 4},                // a child who never misses pops four balloons
        {4, 7, 3, "HHHMHHH", 6},             // three in a row are not enough before the minimum
        {4, 7, 3, "HHMHHMHH", 0},            // six hits, no series of three after the third
        {4, 1, 3, "H", 1},                   // a maximum of 1 ends after the first hit
        {4, 7, 1, "MHMHMHMH", 4},            // a series of one: the minimum
    };
    for (const Case &c : cases) {
        IntroBalloonScore score(c.min, c.max, c.serie);
        int ending = 0;
        for (const char *s = c.sequence; *s && !ending; ++s) {
            if (*s == 'M')
                score.Miss();
            else if (score.Hit())
                ending = score.hits();
        }
        EXPECT_EQ(ending, c.endingHit) << c.sequence;
    }
}

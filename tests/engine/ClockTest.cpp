/*
 * Tests VirtualClock, whose time moves only inside pump. The first test checks when timers with
 * different intervals fire, and that re-enabling a timer keeps its running interval while setting
 * a new interval restarts it. The second checks that pumping with no end throws StalledRun, which
 * carries the text of the stall probe.
 */
#include "TestSupport.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

TEST(VirtualClock, TimersKeepTheTimerComponentsRules)
{
    VirtualClock clock;
    QList<std::pair<char, qint64>> fired;
    auto a = clock.createTimer(100);
    auto b = clock.createTimer(250);
    // An interval of 0 leaves the timer enabled but it never fires: no '0' entry shows up in the
    // expected list.
    auto never = clock.createTimer(0);
    a->setHandler([&] { fired << std::make_pair('a', clock.nowMs()); });
    b->setHandler([&] {
        fired << std::make_pair('b', clock.nowMs());
        b->setEnabled(false);
    });
    never->setHandler([&] { fired << std::make_pair('0', clock.nowMs()); });
    a->setEnabled(true);
    b->setEnabled(true);
    never->setEnabled(true);
    // pump is called again until the clock has actually reached the limit.
    while (clock.nowMs() < 320)
        clock.pump(320);
    a->setEnabled(true);  // already enabled: its interval goes on
    a->setInterval(1000); // a new interval starts anew
    while (clock.nowMs() < 1400)
        clock.pump(1400);
    // a's new 1000 ms interval counts from 320, when it was set, so a fires at 1320; b disabled
    // itself in its own handler after firing at 250.
    EXPECT_EQ(fired, (QList<std::pair<char, qint64>>{{'a', 100}, {'a', 200}, {'b', 250}, {'a', 300}, {'a', 1320}}));
    EXPECT_TRUE(never->isEnabled());
}

TEST(VirtualClock, AWaitThatNeverEndsNamesItsPlace)
{
    VirtualClock clock;
    // pump(-1) has no time limit, and the repeating focus timer alone would keep it going forever;
    // the 60 s stall limit ends it just past that mark.
    clock.setStallLimitMs(60 * 1000);
    QString where = QStringLiteral("part 1, step 2, answer wait");
    clock.setStallProbe([&] { return where; });
    auto focus = clock.createTimer(100);
    focus->setEnabled(true);
    try {
        for (;;)
            clock.pump(-1);
    } catch (const StalledRun &e) {
        EXPECT_TRUE(e.where().startsWith(where)) << e.what();
        EXPECT_GT(clock.nowMs(), 60 * 1000);
        EXPECT_LT(clock.nowMs(), 61 * 1000);
    }
    EXPECT_THROW(clock.pump(-1), StalledRun); // stays stalled

    VirtualClock idle;
    // A clock with no timers at all throws at the first unlimited pump.
    EXPECT_THROW(idle.pump(-1), StalledRun); // nothing could ever happen
}

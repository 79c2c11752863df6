#include "foundation/Delay.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <ctime>
#include <gtest/gtest.h>

namespace {

qint64 cpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

} // namespace

// The timers of these tests belong to an object of the test, so none outlives the test when it fails.

TEST(Delay, ZeroStillProcessesPendingEvents)
{
    QObject context;
    bool ran = false;
    QTimer::singleShot(0, &context, [&ran] { ran = true; });
    Delay(0);
    EXPECT_TRUE(ran);
}

TEST(Delay, WaitsAtLeastTheTimeWhileTimersFireAndDoesNotSpin)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &timer, [&ticks] { ++ticks; });
    timer.start(20);
    QElapsedTimer wall;
    wall.start();
    const qint64 cpuBefore = cpuMilliseconds();

    Delay(300);

    const qint64 cpu = cpuMilliseconds() - cpuBefore;
    EXPECT_GE(wall.elapsed(), 300);
    EXPECT_GE(ticks, 5);
    // A busy loop would burn about as much processor time as it waits.
    EXPECT_LT(cpu, wall.elapsed() / 2) << cpu << " ms of processor time";
}

TEST(Delay, HandlersMayWaitInsideAWait)
{
    QObject context;
    bool innerDone = false;
    QTimer::singleShot(10, &context, [&innerDone] {
        Delay(50);
        innerDone = true;
    });
    QElapsedTimer wall;
    wall.start();
    Delay(30);
    EXPECT_TRUE(innerDone);
    // The outer wait outlasted its own 30 ms by the inner one's; the margin absorbs early timers and
    // whole-millisecond clocks (about 60 ms in all).
    EXPECT_GE(wall.elapsed(), 45);
}

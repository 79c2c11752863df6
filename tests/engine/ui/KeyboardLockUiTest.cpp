/*
 * Checks the keyboard lock and the real clock. Inside a guard, Alt+Tab and Ctrl+Escape are
 * swallowed while Alt+F4 and F5 still reach the window; a pause hands the keys back until it ends,
 * and the lock lets go when the guard leaves scope. The clock test pumps until a 5 ms timer fires,
 * while a zero-interval timer stays enabled yet never fires.
 */
#include "TestSupport.h"
#include "engine/Clock.h"
#include "engine/ui/GrabKeyboardLock.h"

#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class KeyCounter final : public QWidget
{
public:
    int presses = 0;

protected:
    // Each key click then counts once, so the expected totals read 2 after F4 and F5, 3 after the
    // paused Alt+Tab, and 4 after the unguarded Alt+Escape.
    void keyPressEvent(QKeyEvent *event) override
    {
        // QTest presses the modifier keys on their own too; only the main keys count.
        if (event->key() != Qt::Key_Alt && event->key() != Qt::Key_Control)
            ++presses;
    }
};

} // namespace

TEST(GrabKeyboardLock, SwallowsTheLeavingCombinationsOnlyWhileEngaged)
{
    KeyCounter window;
    window.show();
    GrabKeyboardLock lock(&window);
    {
        KeyboardLockGuard guard(lock);
        EXPECT_TRUE(lock.isEngaged());
        QTest::keyClick(&window, Qt::Key_Tab, Qt::AltModifier);
        QTest::keyClick(&window, Qt::Key_Escape, Qt::ControlModifier);
        EXPECT_EQ(window.presses, 0);
        QTest::keyClick(&window, Qt::Key_F4, Qt::AltModifier);
        QTest::keyClick(&window, Qt::Key_F5);
        EXPECT_EQ(window.presses, 2);
        {
            // A modal dialog gets the keyboard back while it is up.
            KeyboardLockPause dialog(lock);
            EXPECT_FALSE(lock.isEngaged());
            QTest::keyClick(&window, Qt::Key_Tab, Qt::AltModifier);
            EXPECT_EQ(window.presses, 3);
        }
        EXPECT_TRUE(lock.isEngaged());
    }
    EXPECT_FALSE(lock.isEngaged());
    QTest::keyClick(&window, Qt::Key_Escape, Qt::AltModifier);
    EXPECT_EQ(window.presses, 4);
}

TEST(RealClock, TimersFireWhileTheClockPumpsAndAZeroIntervalNeverFires)
{
    RealClock clock;
    int fired = 0;
    int zeroFired = 0;
    auto timer = clock.createTimer(5);
    auto zero = clock.createTimer(0);
    // Disabling the timer inside its handler keeps the count at exactly one even if pumping
    // continues.
    timer->setHandler([&] {
        ++fired;
        timer->setEnabled(false);
    });
    zero->setHandler([&] { ++zeroFired; });
    timer->setEnabled(true);
    zero->setEnabled(true);
    const qint64 start = clock.nowMs();
    // The 10-second bound makes a timer that never fires fail the test instead of hanging it.
    while (fired == 0 && clock.nowMs() - start < 10000)
        clock.pump(-1);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(zeroFired, 0);
    EXPECT_TRUE(zero->isEnabled());
}

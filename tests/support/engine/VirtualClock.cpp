/*
 * Virtual time for the engine: timers join the clock's list when created and leave it when
 * destroyed, and pump, runUntil and sleepMs move the one now value that every due time is measured
 * from. A timer sets its next due time before its handler runs. A stall stores its place in
 * m_stalled and throws; fire and every later pump throw again from that record.
 */
#include "VirtualClock.h"

#include <QCoreApplication>
#include <limits>

StalledRun::StalledRun(const QString &where)
    : std::runtime_error("the run stalled: " + where.toStdString()), m_where(where)
{
}

class VirtualClock::Timer final : public EngineTimer
{
public:
    Timer(VirtualClock &clock, int intervalMs) : m_clock(clock), m_interval(qMax(0, intervalMs))
    {
        m_clock.m_timers << this;
    }
    ~Timer() override { m_clock.m_timers.removeOne(this); }

    void setInterval(int ms) override
    {
        m_interval = qMax(0, ms);
        // Changing the interval restarts the count from now, so a 500 ms timer reset at 1200 falls
        // due at 1700.
        m_due = m_clock.m_now + m_interval;
    }
    int interval() const override { return m_interval; }
    void setEnabled(bool enabled) override
    {
        // Only a switch from off to on restarts the count; enabling a timer that is already
        // enabled keeps its due time.
        if (enabled && !m_enabled)
            m_due = m_clock.m_now + m_interval;
        m_enabled = enabled;
    }
    bool isEnabled() const override { return m_enabled; }

    // A timer with interval 0 never fires, because nextDue passes over it.
    bool armed() const { return m_enabled && m_interval > 0; }
    qint64 due() const { return m_due; }
    void trigger()
    {
        m_due = m_clock.m_now + m_interval;
        fire();
    }

private:
    VirtualClock &m_clock;
    int m_interval;
    bool m_enabled = false;
    qint64 m_due = 0;
};

VirtualClock::VirtualClock() = default;

VirtualClock::~VirtualClock() = default;

std::unique_ptr<EngineTimer> VirtualClock::createTimer(int intervalMs)
{
    return std::make_unique<Timer>(*this, intervalMs);
}

VirtualClock::Timer *VirtualClock::nextDue() const
{
    Timer *next = nullptr;
    for (Timer *t : m_timers) {
        // Strict less-than: among timers due at the same moment, the one registered first fires.
        if (t->armed() && (!next || t->due() < next->due()))
            next = t;
    }
    return next;
}

void VirtualClock::fire(Timer *timer)
{
    timer->trigger();
    // A stall inside a timer handler is caught by the handler's boundary; it stays recorded.
    if (!m_stalled.isEmpty())
        throw StalledRun(m_stalled);
}

void VirtualClock::pump(qint64 deadlineMs)
{
    if (!m_stalled.isEmpty())
        throw StalledRun(m_stalled);
    ++m_pumps;
    // More than 100000 pumps without time moving means the waits spin in place; moveTo resets this
    // count.
    if (++m_pumpsAtThisTime > 100000)
        stall(QStringLiteral("no time passes"));
    QCoreApplication::processEvents();
    if (m_hook && m_hook())
        return;
    Timer *next = nextDue();
    if (next && next->due() <= m_now) {
        fire(next);
        checkStall();
        return;
    }
    // Example: now 1000, next timer due 1500, deadline 1200: time moves to 1200 and the timer does
    // not fire; with deadline 2000, time moves to 1500 and it fires.
    qint64 target = next ? next->due() : std::numeric_limits<qint64>::max();
    if (deadlineMs >= 0)
        target = qMin(target, deadlineMs);
    if (target == std::numeric_limits<qint64>::max())
        stall(QStringLiteral("nothing is scheduled"));
    if (target > m_now)
        moveTo(target);
    if (next && next->due() <= m_now)
        fire(next);
    checkStall();
}

void VirtualClock::runUntil(qint64 time)
{
    for (;;) {
        QCoreApplication::processEvents();
        Timer *next = nextDue();
        if (!next || next->due() > time)
            break;
        if (next->due() > m_now)
            moveTo(next->due());
        fire(next);
    }
    if (time > m_now)
        moveTo(time);
}

void VirtualClock::sleepMs(int ms)
{
    m_sleeps << ms;
    if (ms > 0)
        moveTo(m_now + ms);
    if (m_sleepHook)
        m_sleepHook(ms);
}

void VirtualClock::moveTo(qint64 time)
{
    const qint64 delta = time - m_now;
    m_now = time;
    m_pumpsAtThisTime = 0;
    if (m_advanceHook)
        m_advanceHook(static_cast<int>(qMin<qint64>(delta, std::numeric_limits<int>::max())));
}

void VirtualClock::checkStall()
{
    if (!m_probe)
        return;
    const QString where = m_probe();
    if (where != m_where) {
        m_where = where;
        m_whereSince = m_now;
    } else if (m_now - m_whereSince > m_stallLimit) {
        stall(QStringLiteral("no progress for %1 s").arg((m_now - m_whereSince) / 1000));
    }
}

void VirtualClock::stall(const QString &reason)
{
    m_stalled =
        (m_probe ? m_probe() : QStringLiteral("unknown place")) + QStringLiteral(" (") + reason + QLatin1Char(')');
    throw StalledRun(m_stalled);
}

/*
 * Runs the engine's clock on Qt: time comes from a monotonic elapsed timer, pump gives the event
 * dispatcher one round, and createTimer hands out QTimer-based timers whose timeout calls fire,
 * which logs and drops AppException and std::exception. DropPendingClicks filters one round of
 * events application-wide, discarding clicks and holding keys and timer events to post them again
 * afterwards.
 */
#include "Clock.h"

#include "platform/AppException.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <memory>
#include <utility>
#include <vector>

void EngineTimer::fire()
{
    // A timer with no handler ticks without effect.
    if (!m_handler)
        return;
    try {
        m_handler();
    } catch (const AppException &e) {
        qWarning("Timer handler failed: %s", qUtf8Printable(e.message()));
    } catch (const std::exception &e) {
        qWarning("Timer handler failed: %s", e.what());
    }
}

namespace {

class QtEngineTimer final : public EngineTimer
{
public:
    explicit QtEngineTimer(int intervalMs)
    {
        m_timer.setInterval(qMax(0, intervalMs));
        // m_timer is the connection's context, so the connection ends with the timer.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { fire(); });
    }

    void setInterval(int ms) override
    {
        // Negative intervals clamp to 0, which stops the timer; an enabled timer restarts, so the
        // new interval counts from now.
        m_timer.setInterval(qMax(0, ms));
        update(true);
    }
    int interval() const override { return m_timer.interval(); }
    void setEnabled(bool enabled) override
    {
        // An unchanged state returns early, so a running interval is not restarted.
        if (enabled == m_enabled)
            return;
        m_enabled = enabled;
        update(true);
    }
    bool isEnabled() const override { return m_enabled; }

private:
    // An enabled timer with interval 0 never fires (a Qt timer of interval 0 would fire all the time).
    void update(bool restart)
    {
        if (m_enabled && m_timer.interval() > 0) {
            if (restart || !m_timer.isActive())
                m_timer.start();
        } else {
            m_timer.stop();
        }
    }

    QTimer m_timer;
    bool m_enabled = false;
};

} // namespace

RealClock::RealClock()
{
    m_elapsed.start();
}

qint64 RealClock::nowMs() const
{
    return m_elapsed.elapsed();
}

void RealClock::pump(qint64 deadlineMs)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    // processEvents reports whether any event was handled; without a dispatcher the general
    // processEvents runs and the round counts as idle.
    const bool handled = dispatcher ? dispatcher->processEvents(QEventLoop::AllEvents) : false;
    if (!dispatcher)
        QCoreApplication::processEvents();
    // Idle polls yield the processor for a millisecond instead of spinning a core for the whole test.
    if (!handled && (deadlineMs < 0 || deadlineMs - nowMs() > 1))
        QThread::msleep(1);
}

namespace {

// While Qt delivers what is queued: clicks are dropped, keys and timer ticks are held back and queued
// again afterwards in their order; paints and everything else go through.
class ClickDropper final : public QObject
{
public:
    ClickDropper() { QCoreApplication::instance()->installEventFilter(this); }
    ~ClickDropper() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        // Held events are posted back in the order caught; receivers deleted meanwhile are skipped
        // through their null QPointer.
        for (auto &[receiver, event] : m_held) {
            if (receiver)
                QCoreApplication::postEvent(receiver, event.release());
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Timer:
            // A copy is kept, since the filtered event is not owned here.
            m_held.emplace_back(QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone()));
            return true;
        default:
            return false;
        }
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_held;
};

} // namespace

void RealClock::DropPendingClicks()
{
    if (!QCoreApplication::instance())
        return;
    // The filter lives only for this one processEvents round.
    const ClickDropper dropper;
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->processEvents(QEventLoop::AllEvents);
}

void RealClock::sleepMs(int ms)
{
    // Zero or negative durations return at once.
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

std::unique_ptr<EngineTimer> RealClock::createTimer(int intervalMs)
{
    return std::make_unique<QtEngineTimer>(intervalMs);
}

#pragma once

#include <QElapsedTimer>
#include <QtGlobal>
#include <functional>
#include <memory>

// A timer of the engine, with the behaviour of the original's timer component: enabling an enabled
// timer changes nothing, changing the interval of an enabled timer starts the interval anew, an
// interval of 0 never fires, and the handler runs while the engine dispatches messages. The handler is a boundary:
// nothing it throws leaves it.
class EngineTimer
{
public:
    virtual ~EngineTimer() = default;

    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;

    void setHandler(std::function<void()> handler) { m_handler = std::move(handler); }

protected:
    // Runs the handler; exceptions are reported and dropped.
    void fire();

private:
    std::function<void()> m_handler;
};

// Time and message dispatch of the engine. Every wait of the engine measures time and dispatches
// messages only through its clock, so a virtual clock can run a whole test in milliseconds.
class Clock
{
public:
    virtual ~Clock() = default;

    // Milliseconds on a monotonic scale.
    virtual qint64 nowMs() const = 0;
    // Dispatches the pending messages and due timers once, returning no later than deadlineMs; with
    // deadlineMs < 0 it may wait for the next message or timer. Callers loop on their own conditions.
    virtual void pump(qint64 deadlineMs) = 0;
    // Sleeps without dispatching anything (the retry pauses of the database writes).
    virtual void sleepMs(int ms) = 0;
    // Removes the pending mouse clicks, so that none made before this moment counts later. Every other
    // pending message stays pending: no key and no timer is handled here. Without a message queue of
    // its own a clock dispatches what is pending.
    virtual void DropPendingClicks() { pump(nowMs()); }
    // A new, disabled timer.
    virtual std::unique_ptr<EngineTimer> createTimer(int intervalMs) = 0;
};

// The clock of the running program: a monotonic timer, the Qt event loop and Qt timers.
class RealClock final : public Clock
{
public:
    RealClock();

    qint64 nowMs() const override;
    void pump(qint64 deadlineMs) override;
    void sleepMs(int ms) override;
    void DropPendingClicks() override;
    std::unique_ptr<EngineTimer> createTimer(int intervalMs) override;

private:
    QElapsedTimer m_elapsed;
};

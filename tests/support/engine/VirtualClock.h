#pragma once

#include "engine/Clock.h"

#include <QList>
#include <QString>
#include <functional>
#include <stdexcept>

// A wait of the engine that never ends: the run stayed at the same place for longer than the stall
// limit of virtual time, or nothing was left that could move it on.
class StalledRun : public std::runtime_error
{
public:
    explicit StalledRun(const QString &where);
    QString where() const { return m_where; }

private:
    QString m_where;
};

// A clock whose time moves only when the engine waits: each pump dispatches Qt's pending events, lets
// the script act, and otherwise jumps to the next due timer or the wait's deadline. A whole test runs in
// milliseconds. A wait that stays at the same place (the stall probe's text) for more than the stall
// limit of virtual time throws StalledRun naming that place; once stalled, every later pump throws too.
class VirtualClock final : public Clock
{
public:
    VirtualClock();
    ~VirtualClock() override;

    qint64 nowMs() const override { return m_now; }
    void pump(qint64 deadlineMs) override;
    void sleepMs(int ms) override;
    std::unique_ptr<EngineTimer> createTimer(int intervalMs) override;
    // Lets time run to the given moment outside any wait of the engine, firing in order every timer
    // due until then, those due at that moment included.
    void runUntil(qint64 time);

    // Runs at every pump before time moves; returns true when it acted (the pump then returns).
    void setPumpHook(std::function<bool()> hook) { m_hook = std::move(hook); }
    // Describes where the run is; the stall limit counts while the text stays the same.
    void setStallProbe(std::function<QString()> probe) { m_probe = std::move(probe); }
    void setStallLimitMs(qint64 ms) { m_stallLimit = ms; }
    // Called whenever time moves forward, with the milliseconds it moved (players that keep time follow).
    void setAdvanceHook(std::function<void(int)> hook) { m_advanceHook = std::move(hook); }
    // Called for every plain sleep with its length (after time has moved).
    void setSleepHook(std::function<void(int)> hook) { m_sleepHook = std::move(hook); }
    QList<int> sleeps() const { return m_sleeps; }
    qint64 pumpCount() const { return m_pumps; }

private:
    class Timer;
    friend class Timer;
    Timer *nextDue() const;
    void fire(Timer *timer);
    void checkStall();
    [[noreturn]] void stall(const QString &reason);
    void moveTo(qint64 time);

    qint64 m_now = 0;
    qint64 m_pumps = 0;
    qint64 m_pumpsAtThisTime = 0;
    QList<Timer *> m_timers;
    std::function<bool()> m_hook;
    std::function<QString()> m_probe;
    std::function<void(int)> m_sleepHook;
    std::function<void(int)> m_advanceHook;
    qint64 m_stallLimit = 15 * 60 * 1000;
    QString m_where;
    qint64 m_whereSince = 0;
    QString m_stalled;
    QList<int> m_sleeps;
};

#pragma once

#include <Qt>

// Keeps the child from leaving the test window with system key combinations while a run is on.
class KeyboardLock
{
public:
    virtual ~KeyboardLock() = default;
    virtual void engage() = 0;
    virtual void release() = 0;
    virtual bool isEngaged() const = 0;
};

// Engages the lock for its lifetime: released on every way out, also when an exception leaves.
class KeyboardLockGuard
{
public:
    explicit KeyboardLockGuard(KeyboardLock &lock) : m_lock(lock) { m_lock.engage(); }
    ~KeyboardLockGuard() { m_lock.release(); }
    KeyboardLockGuard(const KeyboardLockGuard &) = delete;
    KeyboardLockGuard &operator=(const KeyboardLockGuard &) = delete;

private:
    KeyboardLock &m_lock;
};

// Lifts an engaged lock while a modal dialog is up and engages it again afterwards.
class KeyboardLockPause
{
public:
    explicit KeyboardLockPause(KeyboardLock &lock) : m_lock(lock), m_wasEngaged(lock.isEngaged())
    {
        if (m_wasEngaged)
            m_lock.release();
    }
    ~KeyboardLockPause()
    {
        if (m_wasEngaged)
            m_lock.engage();
    }
    KeyboardLockPause(const KeyboardLockPause &) = delete;
    KeyboardLockPause &operator=(const KeyboardLockPause &) = delete;

private:
    KeyboardLock &m_lock;
    bool m_wasEngaged;
};

// The combinations the lock swallows, on press and release alike: Ctrl+Esc, Alt+Tab, Alt+Esc and the
// Windows (Meta/Super) keys. Every other key, Alt+F4 among them, passes.
bool SwallowedDuringRun(int key, Qt::KeyboardModifiers modifiers);

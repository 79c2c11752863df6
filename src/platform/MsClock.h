#pragma once

#include <QtGlobal>

// A time source in milliseconds. Players that keep time take one, so a test can drive them.
class MsClock
{
public:
    virtual ~MsClock() = default;
    virtual qint64 nowMs() const = 0;
};

// The monotonic clock of the system.
const MsClock &steadyMsClock();

/*
 * Provides one process-wide MsClock that reads std::chrono::steady_clock in whole milliseconds,
 * counted from that clock's unspecified epoch.
 */
#include "MsClock.h"

#include <chrono>

namespace {

class SteadyMsClock final : public MsClock
{
public:
    qint64 nowMs() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace

const MsClock &steadyMsClock()
{
    static const SteadyMsClock clock;
    return clock;
}

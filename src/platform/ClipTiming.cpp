/*
 * Accumulates played time from an injected millisecond clock. Every change first settles the
 * stretch since m_since, which counts only while running with the first frame shown.
 */
#include "ClipTiming.h"

#include <algorithm>
#include <cmath>

void ClipTiming::reset()
{
    m_running = false;
    m_shown = false;
    m_playedMs = 0;
}

void ClipTiming::settle()
{
    const qint64 now = m_clock->nowMs();
    if (m_running && m_shown)
        m_playedMs += now - m_since;
    m_since = now;
}

void ClipTiming::setRunning(bool running)
{
    settle();
    m_running = running;
}

void ClipTiming::markFirstFrame()
{
    if (m_shown)
        return;
    settle();
    m_shown = true;
}

qint64 ClipTiming::playedMs() const
{
    return m_playedMs + (m_running && m_shown ? m_clock->nowMs() - m_since : 0);
}

int ClipTiming::frame(int totalFrames, double frameRate) const
{
    if (totalFrames <= 0)
        return 0;
    // 1500 ms at 25 fps gives floor(37.5) = 37.
    const auto f = qint64(std::floor(double(playedMs()) * frameRate / 1000.0));
    return int(std::clamp<qint64>(f, 0, totalFrames - 1));
}

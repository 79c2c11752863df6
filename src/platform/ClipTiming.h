#pragma once

#include "platform/MsClock.h"

// The played time of a clip and the frame it gives: counting starts at the first frame shown and
// halts while the clip is stopped.
class ClipTiming
{
public:
    explicit ClipTiming(const MsClock &clock) : m_clock(&clock) {}

    // Forgets everything: a new clip.
    void reset();
    void setRunning(bool running);
    bool isRunning() const { return m_running; }
    // The first frame is on screen: time counts from now on while running.
    void markFirstFrame();
    bool hasFirstFrame() const { return m_shown; }
    qint64 playedMs() const;
    // The 0-based frame the played time gives, clamped at the last frame; 0 for an empty clip.
    int frame(int totalFrames, double frameRate) const;

private:
    void settle();

    const MsClock *m_clock;
    bool m_running = false;
    bool m_shown = false;
    qint64 m_playedMs = 0;
    qint64 m_since = 0; // when the current stretch of counting began
};

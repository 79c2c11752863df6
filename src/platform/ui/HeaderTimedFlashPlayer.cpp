/*
 * Replaces the Flash player's own frame tracking with a clock-driven timing object, using the
 * frame count and rate read from the movie file's header. setMovie resets the timing, Play starts
 * it and marks the first frame, and CurrentFrame and IsPlaying derive the position from it. Mouse
 * events go to filterMouseEvent and are consumed. The factory creates these players for a shared
 * clock.
 */
#include "HeaderTimedFlashPlayer.h"

#include "platform/SwfHeader.h"

#include <QMouseEvent>

HeaderTimedFlashPlayer::HeaderTimedFlashPlayer(QWidget *parent, const MsClock &clock)
    : TShockwaveFlashEx(parent), m_timing(clock)
{
}

HeaderTimedFlashPlayer::~HeaderTimedFlashPlayer() = default;

void HeaderTimedFlashPlayer::setMovie(const QString &path)
{
    setMovieName(path);
    m_timing.reset();
    // A blank path skips reading the header, so the default SwfInfo supplies the frame count and
    // rate.
    const SwfInfo info = path.trimmed().isEmpty() ? SwfInfo() : readSwfInfo(path);
    m_totalFrames = info.frameCount;
    m_frameRate = info.frameRate;
}

void HeaderTimedFlashPlayer::Play()
{
    m_timing.setRunning(true);
    m_timing.markFirstFrame();
}

void HeaderTimedFlashPlayer::Stop()
{
    m_timing.setRunning(false);
}

int HeaderTimedFlashPlayer::CurrentFrame() const
{
    return m_timing.frame(m_totalFrames, m_frameRate);
}

bool HeaderTimedFlashPlayer::IsPlaying() const
{
    // With 100 frames, playing ends at frame 99 even while the timing still runs.
    return m_timing.isRunning() && CurrentFrame() < m_totalFrames - 1;
}

bool HeaderTimedFlashPlayer::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        filterMouseEvent(mouse, mouse->position().toPoint());
        return true; // no clip behind it
    }
    default:
        return TShockwaveFlashEx::event(event);
    }
}

ClipPlayerFactory headerTimedClipPlayers(const MsClock &clock)
{
    // The lambda holds clock by reference, so the clock must outlive the factory and every player
    // it makes.
    return [&clock](QWidget *parent) -> TShockwaveFlashEx * { return new HeaderTimedFlashPlayer(parent, clock); };
}

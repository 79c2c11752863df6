#pragma once

#include "platform/ClipTiming.h"
#include "platform/ui/TShockwaveFlashEx.h"

// A clip control that shows nothing: it reads the clip's frame count and rate from the file header and
// advances the current frame with the played time of its clock. The engine's tests use it, and the
// program falls back to it where the web engine cannot run.
class HeaderTimedFlashPlayer final : public TShockwaveFlashEx
{
    Q_OBJECT

public:
    explicit HeaderTimedFlashPlayer(QWidget *parent = nullptr, const MsClock &clock = steadyMsClock());
    ~HeaderTimedFlashPlayer() override;

    void setMovie(const QString &path) override;
    void Play() override;
    void Stop() override;
    int TotalFrames() const override { return m_totalFrames; }
    int CurrentFrame() const override;
    bool IsPlaying() const override;

protected:
    bool event(QEvent *event) override;

private:
    ClipTiming m_timing;
    int m_totalFrames = 0;
    double m_frameRate = 0.0;
};

// Header-timed controls on the given clock.
ClipPlayerFactory headerTimedClipPlayers(const MsClock &clock = steadyMsClock());

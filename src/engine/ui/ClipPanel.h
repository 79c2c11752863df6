#pragma once

#include "engine/ClipStage.h"
#include "platform/MsClock.h"
#include "platform/ui/TShockwaveFlashEx.h"

#include <QPointer>

class Clock;
class QFrame;
class QWidget;

// The engine's clock as the clip players' clock, so that clips keep the run's time (also a virtual one).
class EngineMsClock final : public MsClock
{
public:
    explicit EngineMsClock(const Clock &clock) : m_clock(clock) {}
    qint64 nowMs() const override;

private:
    const Clock &m_clock;
};

// The clip panel of the test window (Panel1, hidden until a clip plays) with the clip control of the
// playing clip, made by the given factory; without one, by header-timed players on the engine's clock
// (the clip runs its time unseen).
class ClipPanel final : public ClipStage
{
public:
    ClipPanel(QWidget *window, const Clock &clock, ClipPlayerFactory factory);
    ~ClipPanel() override;

    void OpenClip(const QRect &panel, const QString &file, const QString &alignment) override;
    bool hasClip() const override { return !m_clip.isNull(); }
    int TotalFrames() const override;
    int CurrentFrame() const override;
    bool IsPlaying() const override;
    void Play() override;
    void Stop() override;
    void CloseClip() override;
    void setPanelVisible(bool visible) override;

    QFrame *panel() const { return m_panel; }
    TShockwaveFlashEx *clip() const { return m_clip; }

private:
    EngineMsClock m_clock;
    ClipPlayerFactory m_factory;
    QPointer<QFrame> m_panel;
    QPointer<TShockwaveFlashEx> m_clip;
};

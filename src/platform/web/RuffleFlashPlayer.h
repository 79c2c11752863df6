#pragma once

#include "platform/ClipTiming.h"
#include "platform/SwfHeader.h"
#include "platform/ui/TShockwaveFlashEx.h"

#include <QPointer>
#include <memory>

class QTemporaryFile;
class RuffleView;

// The clip control that renders: the SWF player runs in a web view. Frame count and rate come from the
// file header. Clips of the first script versions play inside a generated host movie that reports the
// exact current frame; for others the frame follows the played time since the first frame showed.
class RuffleFlashPlayer final : public TShockwaveFlashEx
{
    Q_OBJECT

public:
    RuffleFlashPlayer(const QString &ruffleDir, QWidget *parent = nullptr, const MsClock &clock = steadyMsClock());
    ~RuffleFlashPlayer() override;

    void setMovie(const QString &path) override;
    void Play() override;
    void Stop() override;
    int TotalFrames() const override { return m_info.frameCount; }
    int CurrentFrame() const override;
    bool IsPlaying() const override;
    // The first frame of the clip is on screen (or the page failed and the clip runs unseen).
    bool hasShownFirstFrame() const { return m_timing.hasFirstFrame(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void watchSurface();
    void fallBack(const QString &why);

    QPointer<RuffleView> m_view;
    SwfInfo m_info;
    std::unique_ptr<QTemporaryFile> m_host;
    ClipTiming m_timing;
    bool m_loaded = false;   // the clip went to the page
    int m_reportedFrame = 0; // 1-based, 0 = no report yet
    bool m_fallback = false; // the page failed: frames come from the played time alone
};

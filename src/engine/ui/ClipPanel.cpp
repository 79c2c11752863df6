/*
 * Hosts one clip player at a time in a frame on the window that stays hidden until a clip opens.
 * OpenClip places and shows the frame, has the factory make a player in it and starts it;
 * CloseClip stops and deletes that player. While no clip is open, the frame counts read 0 and
 * IsPlaying reads false. Players take their time from the engine's clock through EngineMsClock.
 */
#include "ClipPanel.h"

#include "engine/Clock.h"
#include "platform/ui/HeaderTimedFlashPlayer.h"

#include <QFrame>
#include <QVBoxLayout>

qint64 EngineMsClock::nowMs() const
{
    return m_clock.nowMs();
}

ClipPanel::ClipPanel(QWidget *window, const Clock &clock, ClipPlayerFactory factory)
    : m_clock(clock), m_factory(factory ? std::move(factory) : headerTimedClipPlayers(m_clock))
{
    m_panel = new QFrame(window);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    m_panel->setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel->hide();
}

ClipPanel::~ClipPanel()
{
    CloseClip();
}

void ClipPanel::OpenClip(const QRect &panel, const QString &file, const QString &alignment)
{
    // Any earlier clip is closed first, so only one player lives in the panel.
    CloseClip();
    m_panel->setGeometry(panel);
    m_panel->show();
    m_panel->raise();
    m_clip = m_factory(m_panel);
    m_clip->setObjectName(QStringLiteral("clip"));
    m_clip->setMovie(QStringLiteral(" "));
    m_clip->setMovie(file);
    m_panel->layout()->addWidget(m_clip);
    m_clip->show();
    m_clip->setSAlign(alignment);
    m_clip->Play();
}

int ClipPanel::TotalFrames() const
{
    return m_clip ? m_clip->TotalFrames() : 0;
}

int ClipPanel::CurrentFrame() const
{
    return m_clip ? m_clip->CurrentFrame() : 0;
}

bool ClipPanel::IsPlaying() const
{
    return m_clip && m_clip->IsPlaying();
}

void ClipPanel::Play()
{
    if (m_clip)
        m_clip->Play();
}

void ClipPanel::Stop()
{
    if (m_clip)
        m_clip->Stop();
}

void ClipPanel::CloseClip()
{
    if (!m_clip)
        return;
    TShockwaveFlashEx *clip = m_clip;
    // m_clip is cleared before Stop and delete, so any call reached while they run sees no clip.
    m_clip = nullptr;
    clip->Stop();
    clip->hide();
    delete clip;
}

void ClipPanel::setPanelVisible(bool visible)
{
    if (m_panel)
        m_panel->setVisible(visible);
}

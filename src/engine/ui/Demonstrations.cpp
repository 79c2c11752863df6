/*
 * Plays the practice demonstrations on the row of pictures. DemoClick glides the hand picture from
 * the parking point towards the centre of a picture in 15 steps, then drives the picture's enter,
 * press and leave handlers, waiting for its zoom, its shake and the click sound. DemoHover enters
 * and leaves a picture twice. DemoRunning stays set for each demonstration, and after a click
 * demonstration, even one ended by an exception, the hand is hidden and the pointer hidden and
 * parked.
 */
#include "Demonstrations.h"

#include "HandCursor.h"
#include "StageImages.h"
#include "StageMouse.h"
#include "TQImg.h"
#include "engine/Clock.h"
#include "engine/ContentSource.h"
#include "engine/RunView.h"
#include "engine/SoundItems.h"
#include "engine/TestRun.h"
#include "foundation/ui/TXImage.h"
#include "platform/AudioPlayer.h"

namespace {

constexpr int kGlideSteps = 15;
constexpr int kGlideSliceMs = 25;
constexpr int kPauseMs = 300;

// Sets DemoRunning for the scope of a demonstration, also when it fails.
class DemoScope
{
public:
    explicit DemoScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~DemoScope() { m_flag = false; }

private:
    bool &m_flag;
};

} // namespace

Demonstrations::Demonstrations(QWidget *stage, TestRun &run, StageMouse &mouse) : m_run(run), m_mouse(mouse)
{
    m_hand = new TXImage(stage);
    m_hand->setObjectName(QStringLiteral("imgCursor"));
    m_hand->setPicture(BigHandPicture().toImage());
    m_hand->hide();
    LogClicksOn(*m_hand, m_run);
}

Demonstrations::~Demonstrations()
{
    // If the hand was already deleted along with its parent, the QPointer is null and this delete
    // does nothing.
    delete m_hand.data();
}

void Demonstrations::DemoClick(TQImg &picture)
{
    EngineState &st = m_run.state();
    DemoScope scope(st.DemoRunning);
    // Park is declared after the DemoScope, so it is destroyed first and parks the pointer while
    // DemoRunning is still set. Its catch keeps a throw from leaving a destructor during
    // unwinding, which would terminate.
    struct Park
    {
        Demonstrations &d;
        ~Park()
        {
            d.m_hand->hide();
            try {
                const EngineState &s = d.m_run.state();
                d.m_mouse.HideMouseParked(d.m_run.view().clientToGlobal(d.m_run.parkingPoint(s.cursorParkTop)));
            } catch (const std::exception &e) {
                qWarning("Parking the pointer failed: %s", e.what());
            }
        }
    };

    const QPoint start = m_run.parkingPoint(st.cursorParkTop);
    // Flipping the flag here makes Park use the other side from the one the glide starts at.
    st.cursorParkTop = !st.cursorParkTop;
    Park park{*this};
    const QRect target = picture.geometry();
    const QPoint centre(target.left() + target.width() / 2, target.top() + target.height() / 2);
    // Integer steps: a distance of 100 in x gives 6 per step, 90 in all, so the hand can stop a
    // few pixels short of the centre.
    const QPoint step((centre.x() - start.x()) / kGlideSteps, (centre.y() - start.y()) / kGlideSteps);
    m_hand->move(start);
    m_hand->show();
    m_mouse.hideOffIcon();
    m_hand->raise();
    for (int i = 0; i < kGlideSteps; ++i) {
        m_hand->move(m_hand->pos() + step);
        // Each slice dispatches pending messages so the move is painted, then sleeps 25 ms, about
        // 375 ms for the whole glide.
        m_run.DispatchPending();
        m_run.clock().sleepMs(kGlideSliceMs);
    }
    picture.PictureEnterDemo(m_hand);
    waitForZoom(picture);
    m_hand->raise();
    m_run.clock().sleepMs(kPauseMs);
    picture.PictureMouseDown(true);
    m_hand->hide();
    playClickSound();
    waitForShake(picture);
    m_run.clock().sleepMs(kPauseMs);
    picture.PictureLeave();
    waitForZoom(picture);
}

void Demonstrations::DemoHover(TQImg &picture)
{
    DemoScope scope(m_run.state().DemoRunning);
    for (int i = 0; i < 2; ++i) {
        picture.PictureEnter();
        waitForZoom(picture);
        m_run.clock().sleepMs(kPauseMs);
        picture.PictureLeave();
        waitForZoom(picture);
        m_run.clock().sleepMs(kPauseMs);
    }
}

void Demonstrations::playClickSound()
{
    AudioPlayer *player = m_run.player();
    if (!player)
        return;
    QByteArray sound;
    try {
        sound = m_run.media().GetStream(ClickSoundEntry());
    } catch (const std::exception &e) {
        // The demonstration goes on without its sound.
        qWarning("The click sound cannot be read: %s", e.what());
        return;
    }
    // If the stream cannot be opened or played, the demonstration goes on without waiting.
    if (!player->openStream(sound) || !player->play())
        return;
    // Like every DispatchUntil wait, this one also ends on an abort or a pending navigation key.
    m_run.DispatchUntil(QStringLiteral("click sound of a demonstration"), [player] { return !player->isPlaying(); });
}

void Demonstrations::waitForZoom(TQImg &picture)
{
    // A picture without animation has no zoom to wait for, so nothing is dispatched.
    if (picture.options().animated)
        m_run.DispatchUntil(QStringLiteral("zoom of a demonstration"), [&picture] { return !picture.zooming(); });
}

void Demonstrations::waitForShake(TQImg &picture)
{
    if (picture.options().animated)
        m_run.DispatchUntil(QStringLiteral("shake of a demonstration"), [&picture] { return !picture.shaking(); });
}

/*
 * Runs the balloon game and its introduction on the test window: a chest at the bottom, a balloon
 * rising from it on Timer1 by a BalloonFlight, and the presenter speaking between balloons. play()
 * loops on WaitForChild, while the click handlers set EngineState's missClick and ClickLock and
 * this class's hit and click flags, which the loop then reads. pop() plays the pop sound and a
 * hint and starts the next balloon. The Timer1 handler is bound in the constructor and unbound in
 * the destructor, and every play leaves the timer off.
 */
#include "BalloonGame.h"

#include "BalloonStage.h"
#include "ChildWait.h"
#include "Clock.h"
#include "ContentSource.h"
#include "EngineMath.h"
#include "EventLog.h"
#include "PictureLoader.h"
#include "RunView.h"
#include "SoundItems.h"
#include "StageLook.h"
#include "TestRun.h"
#include "foundation/RunContext.h"
#include "platform/AppException.h"
#include "platform/AudioPlayer.h"

#include <QRandomGenerator>

namespace {

constexpr int kPresenterWidth = 350;
constexpr int kHeldFrame = 50;
// Indexed by the balloon number modulo 10 for the colourful balloons.
constexpr char kColourLetters[] = "brygpdfmko";
const QString kRepeatItem = QStringLiteral("mm_009.ogg");

} // namespace

// before is the number of hits prior to this one. With min 3, max 6 and serie 2, the third hit
// ends the phase when m_series has reached 2 by then, and the sixth ends it in any case.
bool IntroBalloonScore::Hit()
{
    ++m_series;
    const int before = m_hits++;
    return before >= m_max - 1 || (before >= m_min - 1 && m_series >= m_serie);
}

// Stops the balloon timer when a game or phase ends, however it ends: a balloon never flies on into
// what follows (its ticks would release the clicks and log an arrival there).
class BalloonGame::FlightOff
{
public:
    explicit FlightOff(EngineTimer &timer) : m_timer(timer) {}
    ~FlightOff() { m_timer.setEnabled(false); }
    FlightOff(const FlightOff &) = delete;
    FlightOff &operator=(const FlightOff &) = delete;

private:
    EngineTimer &m_timer;
};

// m_random yields 0 or 1 from the global generator for the resting jitter.
BalloonGame::BalloonGame(TestRun &run, BalloonStage &stage)
    : m_run(run), m_stage(stage), m_random([] { return static_cast<int>(QRandomGenerator::global()->bounded(2)); })
{
    m_run.Timer1().setHandler([this] { Timer1Timer(); });
}

BalloonGame::~BalloonGame()
{
    // The timer is stopped and its handler cleared, so no tick calls into a destroyed game.
    m_run.Timer1().setEnabled(false);
    m_run.Timer1().setHandler({});
}

BalloonGeometry BalloonGame::geometry() const
{
    // The chest height is taken from the stage, so it reflects the chest that ShowChest placed.
    return {m_run.view().clientSize(), m_run.view().leftPanelWidth(), m_stage.geometry(BalloonImage::Chest).height()};
}

QImage BalloonGame::loadPicture(const QString &entry, const QSize &box, bool antiAlias, int whitenThreshold) const
{
    const QImage picture = LoadPicture(m_run.media(), entry + QStringLiteral(".jpg"), box.width(), box.height(),
                                       antiAlias, whitenThreshold);
    // The game cannot go on without its pictures.
    if (picture.isNull())
        throw FileError(QStringLiteral("Das Bild \"%1.jpg\" fehlt.").arg(entry));
    return picture;
}

QString BalloonGame::balloonEntry(bool popped) const
{
    const QString prefix = popped ? QStringLiteral("p00\\p") : QStringLiteral("p00\\b");
    if (!m_colourful)
        return prefix + (m_colour < ctx().balloonMin ? QLatin1Char('g') : QLatin1Char('y'));
    // Ten colours for the numbers 0 to 9; a higher number (a long introduction) starts them again.
    return prefix + QLatin1Char(kColourLetters[m_colour % 10]);
}

void BalloonGame::HideChest()
{
    m_stage.setVisible(BalloonImage::Chest, false);
}

void BalloonGame::HideBalloon()
{
    m_stage.setVisible(BalloonImage::Balloon, false);
}

void BalloonGame::showProgress()
{
    m_stage.showProgress();
}

void BalloonGame::ShowChest()
{
    const int scale = m_run.layoutScale();
    const int balloonWidth = ScaleDesign(150, scale);
    const int chestWidth = ScaleDesign(340, scale);
    // Both boxes are five times as tall as they are wide.
    m_balloonBox = QSize(balloonWidth, 5 * balloonWidth);
    m_chestBox = QSize(chestWidth, 5 * chestWidth);
    m_stage.setVisible(BalloonImage::Balloon, false);
    m_stage.setVisible(BalloonImage::Chest, false);

    const QImage chest = loadPicture(QStringLiteral("p01\\p0"), m_chestBox, false, 255);
    m_stage.setPicture(BalloonImage::Chest, chest);
    const QSize client = m_run.view().clientSize();
    const int left = m_run.view().leftPanelWidth();
    // Centred in the stage right of the panel, with its bottom 5 % of the height above the
    // client's bottom: client 1000x600, panel 200 and chest 300x120 give x 450 and y 450.
    m_stage.setGeometry(BalloonImage::Chest,
                        QRect(QPoint(left + (client.width() - left - chest.width()) / 2,
                                     client.height() - chest.height() - MulDiv(client.height(), 5, 100)),
                              chest.size()));
    m_stage.setVisible(BalloonImage::Chest, true);
}

void BalloonGame::StartBalloon(int number, int column)
{
    flushMouse();
    const QImage open = loadPicture(QStringLiteral("p01\\p1"), m_chestBox, false, 255);
    m_stage.setPicture(BalloonImage::Chest, open);
    // The open chest keeps the closed one's top-left corner.
    m_stage.setGeometry(BalloonImage::Chest, QRect(m_stage.geometry(BalloonImage::Chest).topLeft(), open.size()));

    // The balloon is shown at (3000, 3000) until the first timer tick places it.
    m_stage.setGeometry(BalloonImage::Balloon, QRect(QPoint(3000, 3000), m_balloonBox));
    m_stage.setVisible(BalloonImage::Balloon, true);
    m_colour = number;
    // Anti-aliased and whitened, so that the light background around the balloon becomes pure white.
    const QImage balloon = loadPicture(balloonEntry(false), m_balloonBox, true, 180);
    m_stage.setPicture(BalloonImage::Balloon, balloon);
    // The uncut height, used to cut the shown picture and as the box of the popped picture.
    m_fullHeight = balloon.height();
    m_stage.setGeometry(BalloonImage::Balloon, QRect(QPoint(3000, 3000), balloon.size()));

    m_flight.Start(geometry(), column);
    // Clearing the hit lets the timer release clicks again for the new balloon.
    m_flightHit = false;
    m_run.Timer1().setEnabled(true);
    m_run.LogEvent(-1, number, evBalloonStart, 0);
    m_balloonNo = number;
    // Flushed again after loading, so clicks made during the launch are dropped as well.
    flushMouse();
}

void BalloonGame::PlaceBalloon(int centreX, int top)
{
    const int width = m_stage.geometry(BalloonImage::Balloon).width();
    // The box is centred on centreX and cut to the height above the chest line.
    m_stage.setGeometry(BalloonImage::Balloon,
                        QRect(centreX - width / 2, top, width, VisibleBalloonHeight(m_fullHeight, geometry(), top)));
}

void BalloonGame::Timer1Timer()
{
    EngineState &st = m_run.state();
    // The balloon freezes while a navigation key is pending.
    if (st.pendingNavKey != NavKey::None)
        return;
    const BalloonFlight::Tick t = m_flight.Advance(m_random);
    // A popped balloon keeps the clicks blocked until the next one is out.
    if (t.releaseClicks && !m_flightHit)
        st.ClickLock = false;
    if (t.place)
        PlaceBalloon(t.at.x(), t.at.y());
    // settled is true only on the tick that reaches the resting height, so the arrival is logged
    // once.
    if (t.settled)
        m_run.LogEvent(-1, m_balloonNo, evBalloonSettled, 0);
}

void BalloonGame::flushMouse()
{
    // While the clicks are dropped the handlers ignore everything; the flag is reset on both the
    // normal and the raising path.
    m_flushing = true;
    try {
        // Only clicks go: a key (the pause) or a timer handled here would act in the middle of the launch.
        m_run.clock().DropPendingClicks();
    } catch (...) {
        m_flushing = false;
        throw;
    }
    m_flushing = false;
}

bool BalloonGame::ignoresClicks() const
{
    return m_flushing || m_run.state().ClickLock;
}

void BalloonGame::imgBallMouseDown(const QPoint &pos)
{
    EngineState &st = m_run.state();
    if (ignoresClicks())
        return;
    // A hit keeps the lock until a timer tick of the next balloon releases it; a miss lifts it at
    // once.
    st.ClickLock = true;
    const QRect box = m_stage.geometry(BalloonImage::Balloon);
    const QImage shown = m_stage.picture(BalloonImage::Balloon);
    // pos is relative to the balloon image; a hit is a pixel that differs from the top-left pixel,
    // which the whitening made background.
    const bool onBalloon =
        pos.x() < box.width() && pos.y() < box.height() && shown.valid(pos) && shown.pixel(pos) != shown.pixel(0, 0);
    if (onBalloon) {
        st.BalloonPopped = true;
        m_flightHit = true;
        // The popped picture fills the balloon's width and its uncut height.
        const QImage popped = loadPicture(balloonEntry(true), QSize(box.width(), m_fullHeight), false, 255);
        m_stage.setPicture(BalloonImage::Balloon, popped);
        m_balloonHit = true;
        m_run.LogEvent(-1, m_balloonNo, evClickHit, 0);
        return;
    }
    st.missClick = true;
    st.ClickLock = false;
    // Measured from the centre of the cut box shown: a click 30 right of it and 40 below it at
    // scale 100 gives 50.
    st.missDistance =
        BalloonMissDistance(pos.x() - box.width() / 2.0, pos.y() - box.height() / 2.0, m_run.layoutScale());
}

void BalloonGame::imgAniMouseDown()
{
    if (ignoresClicks())
        return;
    // The wait ends as a miss, but play logs no miss for it because m_presenterClicked is set.
    m_run.state().missClick = true;
    m_presenterClicked = true;
    if (m_stage.isVisible(BalloonImage::Balloon))
        m_run.LogEvent(-1, m_balloonNo, evZididClicked, 0);
}

void BalloonGame::imgMundMouseDown()
{
    if (ignoresClicks())
        return;
    // The wait goes on; the next click that ends it writes no miss.
    m_presenterClicked = true;
    if (m_stage.isVisible(BalloonImage::Balloon))
        m_run.LogEvent(-1, m_balloonNo, evZididClicked, 0);
}

void BalloonGame::imgMausMouseDown()
{
    if (ignoresClicks())
        return;
    m_run.state().missClick = true;
    // Like the presenter click, this ends the wait without a logged miss.
    m_chestClicked = true;
    if (m_stage.isVisible(BalloonImage::Balloon))
        m_run.LogEvent(-1, m_balloonNo, evChestClicked, 0);
}

QRect BalloonGame::visibleBalloon() const
{
    return m_stage.isVisible(BalloonImage::Balloon) ? m_stage.geometry(BalloonImage::Balloon) : QRect();
}

bool BalloonGame::say(const QString &item, int firstFrame, int lastFrame)
{
    // After an abort nothing more is loaded or played.
    if (m_run.state().abort)
        return false;
    return m_run.presenter().PlayPresenter(item, QStringLiteral("p03"), kPresenterWidth, firstFrame, lastFrame, false,
                                           -1, true, true, false);
}

void BalloonGame::waitWhilePlaying()
{
    AudioPlayer *player = m_run.player();
    const EngineState &st = m_run.state();
    // Returns when the sound ends, on an abort, or when a navigation key is pending, and
    // dispatches events meanwhile.
    while (player && player->isPlaying() && !st.abort && st.pendingNavKey == NavKey::None)
        m_run.DispatchSlice(QLatin1String(PopWait));
}

void BalloonGame::RunBalloonGame()
{
    play(Caller::Game);
    EngineState &st = m_run.state();
    // Only Right and Down are used up here; other keys stay pending for the caller.
    if (st.pendingNavKey == NavKey::Right || st.pendingNavKey == NavKey::Down) {
        st.pendingNavKey = NavKey::None;
        // The next part starts on a clear stage, without the chest and the last balloon.
        m_run.ResetStage();
    }
}

void BalloonGame::IntroBalloonPhase()
{
    play(Caller::Intro);
}

void BalloonGame::play(Caller caller)
{
    EngineState &st = m_run.state();
    RunContext &c = ctx();
    const bool intro = caller == Caller::Intro;
    if (st.abort)
        return;
    // Stops Timer1 on each return below, including those after an abort mid-speech.
    const FlightOff flightOff(m_run.Timer1());
    EngineTimer &repeat = m_run.tmrRepeat();

    // Only the game shows progress, switches to colourful balloons and resets the stage; the
    // introduction keeps the stage as it is.
    if (!intro) {
        showProgress();
        m_colourful = true;
        m_run.ResetStage();
    }
    ShowChest();
    m_run.SetClickMode(true, false);
    if (!say(QStringLiteral("1000"), 50, 63))
        return;
    m_column = 0;
    m_count = 0;
    StartBalloon(0, 0);
    st.missClick = false;
    m_balloonHit = false;
    // Alternates, so successive misses say mm_013 and mm_014 in turn.
    bool missHint = false;
    if (!say(QStringLiteral("mm_008.ogg"), 63, 50))
        return;
    if (intro) {
        m_run.WaitMs(450);
        st.stepRepeatItem = kRepeatItem;
        c.repeatArmed = true;
    }
    // A hit while the presenter spoke cuts him short and skips the instruction.
    if (!st.BalloonPopped && !say(kRepeatItem, kHeldFrame, -1))
        return;

    IntroBalloonScore score(c.balloonMin, c.balloonMax, c.balloonSerie);
    int gameHits = 0;
    bool end = false;
    m_presenterClicked = false;
    m_chestClicked = false;
    do {
        repeat.setEnabled(false);
        repeat.setEnabled(true);
        if (!intro)
            st.stepRepeatItem = kRepeatItem;
        st.missClick = false;
        if (intro)
            c.repeatArmed = true;
        // The wait ends on the miss flag or a hit; the mouth click sets neither.
        WaitForChild(m_run, BalloonWait, [&] { return st.missClick || m_balloonHit; });
        if (intro)
            c.repeatArmed = false;
        // Sampled right after the wait, before the hint can start a sound.
        const bool playing = m_run.player() && m_run.player()->isPlaying();

        if (st.missClick) {
            // The distance is logged only for a click beside the balloon; a presenter, mouth or
            // chest click since the last miss suppresses this log once.
            if (!m_presenterClicked && !m_chestClicked)
                m_run.LogEvent(-1, m_balloonNo, evClickMiss, st.missDistance);
            m_presenterClicked = false;
            m_chestClicked = false;
            score.Miss();
        }
        // A miss while a sound plays gets no hint.
        if (st.missClick && !playing) {
            missHint = !missHint;
            st.missClick = false;
            repeat.setEnabled(false);
            if (!say(missHint ? QStringLiteral("mm_013.ogg") : QStringLiteral("mm_014.ogg"), kHeldFrame, -1))
                return;
            st.missClick = false;
            repeat.setEnabled(true);
        }
        if (m_balloonHit && !pop(caller, score, gameHits, end))
            return;
    } while (!st.abort && st.pendingNavKey == NavKey::None && !end);
}

bool BalloonGame::pop(Caller caller, IntroBalloonScore &score, int &gameHits, bool &end)
{
    EngineState &st = m_run.state();
    const bool intro = caller == Caller::Intro;
    AudioPlayer *player = m_run.player();
    // The hit is used up here, while BalloonPopped stays set.
    m_balloonHit = false;
    st.BalloonPopped = true;
    // The game cuts a sound short; the introduction lets it finish.
    if (!intro && player && player->isPlaying())
        player->stop();
    waitWhilePlaying();

    m_run.tmrRepeat().setEnabled(false);
    if (st.abort)
        return false;
    // The pop sound plays to its end before the balloon disappears.
    const QByteArray plopp = ReadMediaItem(m_run.media(), BalloonSoundEntry());
    if (player) {
        player->openStream(plopp);
        player->play();
        waitWhilePlaying();
    }
    m_stage.setVisible(BalloonImage::Balloon, false);
    if (player && player->isPlaying())
        player->stop();
    st.BalloonPopped = true;
    if (st.abort)
        return false;

    // In the introduction before is read before Hit counts this hit; in the game gameHits is
    // raised only after the new balloon starts.
    const int before = intro ? score.hits() : gameHits;
    if (intro && score.Hit()) {
        end = true;
        // The introduction ends with mm_012 and no new balloon.
        return say(QStringLiteral("mm_012.ogg"), kHeldFrame, -1);
    }
    // The hints: two spoken, then a silent second; the introduction gives none from its tenth hit on.
    const int hint = intro && before >= 9 ? -1 : before % 3;
    if (hint == 0 && !say(QStringLiteral("mm_010.ogg"), kHeldFrame, -1))
        return false;
    if (hint == 1 && !say(QStringLiteral("mm_011.ogg"), kHeldFrame, -1))
        return false;
    if (hint == 2)
        m_run.WaitMs(1000);
    // No new balloon after an abort, nor into a navigation key that ends the game anyway.
    if (st.abort || st.pendingNavKey != NavKey::None)
        return false;

    // Columns cycle 0, 1, 2, 3, 0.
    m_column = (m_column + 1) % 4;
    ++m_count;
    // Game numbers: m_count 8 becomes 9, balloon 9 starts, then m_count drops to 0 so the next
    // balloon is 1; the introduction's numbers keep rising.
    StartBalloon(m_count, m_column);
    m_run.tmrRepeat().setEnabled(true);
    if (!intro) {
        ++gameHits;
        // After the first balloon (number 0) the game's numbers run 1 to 9 and again.
        if (m_count == 9)
            m_count = 0;
    }
    return true;
}

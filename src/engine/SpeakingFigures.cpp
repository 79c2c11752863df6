/*
 * Drives the teacher and presenter figures while a sound item plays. Each play routine starts the
 * sound, then on every pass reads the player's level, feeds it to the lip-sync, swaps the figure
 * or mouth picture and waits. placeFigure loads the frames and places the figure, and sets
 * figurePlaced so later items reuse that placement until ZoomPresenter or ReleaseFrames clears the
 * flag. SoundGuard stops the sound whenever a play routine leaves. Both loops end on abort, a
 * pending navigation key or the end of the sound; the presenter loop also ends on skipSequence, a
 * popped balloon or, with stopAtLast, the last frame.
 */
#include "SpeakingFigures.h"

#include "Clock.h"
#include "ContentSource.h"
#include "EngineMath.h"
#include "FigurePictures.h"
#include "RunView.h"
#include "SoundItems.h"
#include "StageLook.h"
#include "TestRun.h"
#include "foundation/RunContext.h"
#include "platform/AudioPlayer.h"

#include <cstdlib>

namespace {

// Design width of the teacher's box, scaled by stageBox (at scale 50 it becomes 190 x 950).
constexpr int kTeacherWidth = 380;
// Wait between two teacher passes, so the picture follows the level about eleven times a second.
constexpr int kTeacherWaitMs = 90;
// Base wait of one presenter pass, multiplied by the frame rate, so a rate of 2 waits 100 ms and
// advances two frames.
constexpr int kPresenterPassMs = 50;

QString presenterFrame(int number)
{
    // Frame names carry no padding: 7 gives "p7".
    return QStringLiteral("p%1").arg(number);
}

} // namespace

// Stops the window's sound when a play routine leaves, also by an exception.
class SpeakingFigures::SoundGuard
{
public:
    explicit SoundGuard(AudioPlayer *player) : m_player(player) {}
    ~SoundGuard()
    {
        // An exception leaving a destructor during stack unwinding would call std::terminate, so
        // any failure of the player here is swallowed.
        try {
            if (m_player && m_player->isPlaying())
                m_player->stop();
        } catch (...) {
        }
    }
    SoundGuard(const SoundGuard &) = delete;
    SoundGuard &operator=(const SoundGuard &) = delete;

private:
    AudioPlayer *m_player;
};

// The fade of the mouse picture: the lightness moves by step per pass while it lies strictly between
// 0 and 255.
struct SpeakingFigures::Fade
{
    // A default Fade is returned for every case without a fade, so the play loop never touches the
    // mouse picture then.
    bool running = false;
    int lightness = 0;
    int step = 0;
};

SpeakingFigures::SpeakingFigures(TestRun &run, FigureStage &stage, const FigurePictures &pictures)
    : m_run(run), m_stage(stage), m_pictures(pictures), m_frames(run, stage, pictures)
{
}

QSize SpeakingFigures::stageBox(int designWidth) const
{
    // Only the width comes from the design; the height is five times it, so the loaded frames are
    // limited by width.
    const int width = ScaleDesign(designWidth, m_run.layoutScale());
    return {width, 5 * width};
}

void SpeakingFigures::showPicture(FigureImage which, const QImage &picture)
{
    const QRect old = m_stage.geometry(which);
    m_stage.setPicture(which, picture);
    // A null picture keeps the old geometry, so a missing frame does not collapse the figure's
    // box.
    if (!picture.isNull())
        m_stage.setGeometry(which, QRect(old.topLeft(), picture.size()));
}

void SpeakingFigures::placeFigure(const QString &folder, int designWidth, const QString &startFrame)
{
    const QSize box = stageBox(designWidth);
    // The figure stays hidden from here until it has its final place below.
    m_stage.setVisible(FigureImage::Figure, false);
    m_stage.setGeometry(FigureImage::Figure, QRect(m_stage.geometry(FigureImage::Figure).topLeft(), box));
    const bool loaded = m_frames.LoadAnimation(folder, box.width(), box.height(), 255);
    showPicture(FigureImage::Figure, m_frames.FindAnimFrame(startFrame));
    const QSize client = m_run.view().clientSize();
    const int left = m_run.view().leftPanelWidth();
    // Read after showPicture, which resized the figure to the loaded frame.
    const QSize size = m_stage.geometry(FigureImage::Figure).size();
    // Left edge 3% into the stage width right of the panel, bottom 5% of the client height above
    // the client bottom; client 1000 x 800, panel 200, figure height 600 gives (224, 160).
    m_stage.setGeometry(FigureImage::Figure,
                        QRect(QPoint(left + MulDiv(client.width() - left, 3, 100),
                                     client.height() - size.height() - MulDiv(client.height(), 5, 100)),
                              size));
    m_stage.setVisible(FigureImage::Figure, true);
    // A load cut short by the Down key leaves the figure unplaced, so the next item loads it again.
    m_run.state().figurePlaced = loaded;
}

void SpeakingFigures::placeMouth(const TAnim *frame)
{
    if (!frame)
        return;
    const QRect figure = m_stage.geometry(FigureImage::Figure);
    const QRect mouth = m_stage.geometry(FigureImage::Mouth);
    // The mouth is centred horizontally on the frame's scaled mouth point, with its top half a
    // mouth height below that point; without a frame it stays where it was.
    const QPoint at = ScaledMouth(*frame, figure.width());
    m_stage.setGeometry(FigureImage::Mouth, QRect(QPoint(figure.left() + at.x() - mouth.width() / 2,
                                                         figure.top() + at.y() + mouth.height() / 2),
                                                  mouth.size()));
}

void SpeakingFigures::showPresenterFrame(int number)
{
    const TAnim *frame = m_frames.FindAnim(presenterFrame(number));
    // A frame missing from the dictionary shows a null picture, which keeps the figure's box, and
    // leaves the mouth unmoved.
    showPicture(FigureImage::Figure, frame ? frame->picture : QImage());
    placeMouth(frame);
}

bool SpeakingFigures::startSound(const QString &item)
{
    AudioPlayer *player = m_run.player();
    // The media entry is read before the player is checked; with no player nothing plays and false
    // is returned.
    const QByteArray data = ReadMediaItem(m_run.media(), SoundEntry(item, m_run.settings().test.ver, ctx().langCode));
    if (!player)
        return false;
    player->openStream(data);
    player->play();
    return player->isPlaying();
}

unsigned SpeakingFigures::level() const
{
    const AudioPlayer *player = m_run.player();
    if (!player)
        return 0;
    int left = 0;
    int right = 0;
    player->vuData(&left, &right);
    // The louder channel, with negative readings taken as silence.
    return static_cast<unsigned>(qMax(0, qMax(left, right)));
}

bool SpeakingFigures::PlayTeacher(const QString &item)
{
    EngineState &st = m_run.state();
    m_run.Timer1().setEnabled(false);
    // The teacher is loaded only when nothing is placed yet, so a placed presenter figure is
    // reused as it stands.
    if (!st.figurePlaced)
        placeFigure(QStringLiteral("p02"), kTeacherWidth, QStringLiteral("a3"));
    m_stage.setVisible(FigureImage::Figure, true);

    SoundGuard guard(m_run.player());
    bool playing = startSound(item);
    m_lipSync.UpdateReferenceLevel(0);
    while (playing && !st.abort && st.pendingNavKey == NavKey::None) {
        // Reached only when startSound returned true, which needs a player.
        playing = m_run.player()->isPlaying();
        // Pending events are dispatched on each pass so that a key press can set abort or
        // pendingNavKey and end the loop.
        m_run.DispatchPending();
        const unsigned l = level();
        m_lipSync.UpdateReferenceLevel(l);
        showPicture(FigureImage::Figure, m_frames.FindAnimFrame(m_lipSync.TeacherFrame(l)));
        m_run.WaitMs(kTeacherWaitMs);
    }
    // A pending navigation key or the end of the sound both count as success; only an abort gives
    // false.
    return !st.abort;
}

SpeakingFigures::Fade SpeakingFigures::prepareMouse(const QString &folder, int designWidth, int mouse, bool fade)
{
    // -2 leaves the mouse picture as it is and -1 hides it, both without a fade.
    if (mouse == -2)
        return {};
    if (mouse == -1) {
        m_stage.setVisible(FigureImage::Mouse, false);
        return {};
    }
    // The mouse box is 2.2 times the design width: 380 gives 836 before scaling.
    const QSize box = stageBox(designWidth * 2200 / 1000);
    m_mousePicture = m_pictures.LoadPicture(folder + QStringLiteral("\\p%1.jpg").arg(std::abs(mouse)), box.width(),
                                            box.height(), true, 235);
    m_stage.setPicture(FigureImage::Mouse, m_mousePicture);
    // When the picture fails to load, the box size still positions the empty picture.
    const QSize size = m_mousePicture.isNull() ? box : m_mousePicture.size();
    const QSize client = m_run.view().clientSize();
    const int left = m_run.view().leftPanelWidth();
    const int figureWidth = m_stage.geometry(FigureImage::Figure).width();
    // Centred in the stage space right of the figure, bottom 5% of the client height above the
    // client bottom like the figure.
    m_stage.setGeometry(FigureImage::Mouse,
                        QRect(QPoint(left + figureWidth + (client.width() - left - size.width() - figureWidth) / 2,
                                     client.height() - size.height() - MulDiv(client.height(), 5, 100)),
                              size));
    if (!fade) {
        m_stage.setVisible(FigureImage::Mouse, true);
        return {};
    }
    // Fade in starts at 260 and steps down by 15; fade out, and mouse 0, start at 0 and step up by
    // 15.
    return mouse > 0 ? Fade{true, 260, -15} : Fade{true, 0, 15};
}

bool SpeakingFigures::PlayPresenter(const QString &item, const QString &folder, int designWidth, int firstFrame,
                                    int lastFrame, bool loop, int mouse, bool fade, bool withMouth, bool stopAtLast)
{
    EngineState &st = m_run.state();
    const RunContext &c = ctx();
    // Checked before any state is touched, so a pending key leaves the previous item's records in
    // place.
    if (st.pendingNavKey != NavKey::None)
        return false;
    m_stage.setVisible(FigureImage::Mouth, false);
    // The loop ends on BalloonPopped, so a pop left from an earlier item would end this one at
    // once.
    st.BalloonPopped = false;
    // Only a running repeat timer is switched off and on again; one that is off stays off.
    if (m_run.tmrRepeat().isEnabled()) {
        m_run.tmrRepeat().setEnabled(false);
        m_run.tmrRepeat().setEnabled(true);
    }
    // The call's folder, width and frames stay in the state, as SilentPresenter also records them.
    st.presenterFolder = folder;
    st.presenterWidth = designWidth;
    st.presenterFirstFrame = firstFrame;
    st.presenterLastFrame = lastFrame;
    st.presenterSpokeLast = true;
    // lastFrame -1 holds the first frame (0); 1 to 12 runs forward (1); 12 to 1, and equal first
    // and last frames, run backward (-1).
    const int direction = lastFrame == -1 ? 0 : lastFrame > firstFrame ? 1 : -1;
    // A frame rate below 1 would never advance nor wait.
    const int rate = qMax(1, st.frameRate);
    int current = firstFrame;
    const auto reachedLast = [&] {
        // With a held frame this is always true, so stopAtLast together with lastFrame -1 skips
        // the loop entirely and the guard stops the sound at once.
        return direction > 0 ? current >= lastFrame : direction < 0 ? current <= lastFrame : true;
    };

    // Mouth pictures are loaded only together with the figure, so a placed figure keeps the mouth
    // it has.
    if (!st.figurePlaced) {
        placeFigure(folder, designWidth, presenterFrame(firstFrame));
        if (withMouth) {
            // The mouth box is 15.7% of the design width: 380 gives 59 before scaling.
            const QSize box = stageBox(designWidth * 157 / 1000);
            m_stage.setGeometry(FigureImage::Mouth, QRect(m_stage.geometry(FigureImage::Mouth).topLeft(), box));
            m_frames.LoadMouthPictures(QStringLiteral("p04"), box.width(), box.height());
            showPicture(FigureImage::Mouth, m_frames.FindMouth(QStringLiteral("m1")));
            placeMouth(m_frames.FindAnim(presenterFrame(firstFrame)));
        }
    }
    Fade mouseFade = prepareMouse(folder, designWidth, mouse, fade);

    SoundGuard guard(m_run.player());
    st.pauseItemRunning = false;
    int pauseMs = 0;
    // A numeric item such as "1500" is a pause run by Timer2; the loop runs while pauseItemRunning
    // stays true.
    const bool pauseItem = TryStrToInt(item, pauseMs);
    bool playing = false;
    if (pauseItem) {
        // A pause of 0 ms or less ends at once (its timer would never fire).
        if (pauseMs > 0) {
            m_run.Timer2().setInterval(pauseMs);
            m_run.Timer2().setEnabled(true);
            st.pauseItemRunning = true;
        }
    } else {
        playing = startSound(item);
    }
    m_lipSync.UpdateReferenceLevel(0);

    while ((playing || st.pauseItemRunning) && !st.abort && !c.skipSequence && !st.BalloonPopped &&
           !(stopAtLast && reachedLast())) {
        // Forward from 1 to 10 at rate 2 shows 1, 3, 5, 7, 9 and stops showing at 11; with loop at
        // rate 1 it shows 1 to 10 and goes back to 1.
        if (direction != 0 && st.pendingNavKey == NavKey::None && (!reachedLast() || loop)) {
            showPresenterFrame(current);
            current += rate * direction;
            // The wrap applies only to forward runs.
            if (loop && direction > 0 && current > lastFrame)
                current = firstFrame;
        }
        if (mouseFade.running && st.pendingNavKey == NavKey::None) {
            mouseFade.lightness += mouseFade.step;
            // Fade in passes 245, 230, …, 5 and stops at -10; fade out passes 15, 30, …, 240 and
            // stops at 255. The picture is shown only below 230, and the last picture stays when
            // the fade stops.
            mouseFade.running = mouseFade.lightness > 0 && mouseFade.lightness < 255;
            if (mouseFade.running) {
                m_stage.setPicture(FigureImage::Mouse, m_pictures.Lightened(m_mousePicture, mouseFade.lightness));
                m_stage.setVisible(FigureImage::Mouse, mouseFade.lightness < 230);
            }
        }
        if (withMouth) {
            QString mouth = QStringLiteral("m1");
            // A pause shows m1 on every pass; a sound item also refreshes playing, dispatches
            // pending events and picks the mouth from the level on this pass.
            if (!pauseItem) {
                playing = m_run.player()->isPlaying();
                m_run.DispatchPending();
                const unsigned l = level();
                m_lipSync.UpdateReferenceLevel(l);
                mouth = LipSync::MouthPicture(l);
            }
            showPicture(FigureImage::Mouth, m_frames.FindMouth(mouth));
            m_stage.setVisible(FigureImage::Mouth, true);
        }
        if (st.pendingNavKey == NavKey::None)
            m_run.WaitMs(static_cast<unsigned>(rate * kPresenterPassMs));
        // A key pressed during the wait ends the loop before the next pass.
        if (st.pendingNavKey != NavKey::None)
            break;
    }

    if (st.abort || c.skipSequence || st.pendingNavKey != NavKey::None)
        showPicture(FigureImage::Mouth, m_frames.FindMouth(QStringLiteral("m1")));
    // A pending navigation key at the end still gives true; only abort and skipSequence give
    // false.
    return !st.abort && !c.skipSequence;
}

void SpeakingFigures::ZoomPresenter(int designWidth)
{
    m_stage.setVisible(FigureImage::Mouth, false);
    const QRect start = m_stage.geometry(FigureImage::Figure);
    const int target = ScaleDesign(designWidth, m_run.layoutScale());
    // A figure never placed has no size to grow from.
    const int step = start.width() > 0 ? (target - start.width()) / 10 : 0;
    // 190 to 380 steps by 19 through 190, 209, …, 380, eleven sizes, each keeping the aspect
    // ratio.
    for (int w = start.width(); (step > 0 && w < target + step) || (step < 0 && w > target + step); w += step) {
        const int h = MulDiv(w, start.height(), start.width());
        // QRect's bottom is top + height - 1, so the top is bottom + 1 - h and the bottom edge
        // stays put.
        m_stage.setGeometry(FigureImage::Figure, QRect(start.left(), start.bottom() + 1 - h, w, h));
        m_run.WaitMs(2);
    }
    // The zoomed size is not the placed size, so the next item places the figure afresh.
    m_run.state().figurePlaced = false;
}

void SpeakingFigures::ReleaseFrames()
{
    m_frames.Clear();
    // Without frames the figure must be loaded again, so the next item places it anew.
    m_run.state().figurePlaced = false;
}

void SpeakingFigures::HideFigure()
{
    m_stage.setVisible(FigureImage::Mouth, false);
    // The mouse picture is left as it is.
    m_stage.setVisible(FigureImage::Figure, false);
}

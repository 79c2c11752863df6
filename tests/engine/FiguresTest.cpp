// The teacher and the presenter on the virtual clock: frames, mouth, mouse picture, zoom and loading.
#include "PlaybackFixture.h"
#include "engine/Clock.h"
#include "engine/EngineMath.h"
#include "engine/RunView.h"
#include "engine/SpeakingFigures.h"
#include "engine/TestRun.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/RunContext.h"
#include "platform/AppException.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds the tags "pN" from first to last inclusive, moving by step in either direction:
// frames(50, 62, 3) gives p50, p53, p56, p59, p62, and frames(69, 51, -1) counts down.
QStringList frames(int first, int last, int step)
{
    QStringList list;
    for (int n = first; step > 0 ? n <= last : n >= last; n += step)
        list << QStringLiteral("p%1").arg(n);
    return list;
}

// Each test gets a run with a one-step test, a presenter, a teacher and the sound "hallo".
class Figures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.prepare(QStringLiteral("2"), QStringLiteral("[STEP1]\ncorrect=0\npic0=a\n"));
        f.addPresenter();
        f.addTeacher();
        f.addSound(QStringLiteral("hallo"));
    }

    // Plays an item with the presenter from folder p03 at width 250; by default it does not loop,
    // uses no mouse picture, fades, moves the mouth and does not stop at the last frame.
    bool presenter(const QString &item, int first, int last, bool loop = false, int mouse = -1, bool fade = true,
                   bool withMouth = true, bool stopAtLast = false)
    {
        return f.figures->PlayPresenter(item, QStringLiteral("p03"), 250, first, last, loop, mouse, fade, withMouth,
                                        stopAtLast);
    }
    // The fake stage keeps one record per image, whose history lists every picture tag it showed.
    const FakeFigureStage::Image &figure() const { return f.stage.at(FigureImage::Figure); }
    const FakeFigureStage::Image &mouth() const { return f.stage.at(FigureImage::Mouth); }
    const FakeFigureStage::Image &mouse() const { return f.stage.at(FigureImage::Mouse); }

    PlaybackFixture f;
};

} // namespace

struct FrameCase
{
    int first, last, frameRate;
    bool loop, stopAtLast;
    QStringList shown; // after the starting frame the placement shows; the start of the list for a loop
    qint64 elapsedMs;  // -1: the item ends with its sound
};

TEST_F(Figures, PresenterFrameSequences)
{
    // The last frame is never shown: 50..63 stops on p62. Each pass lasts 50 ms times the frame
    // rate and advances by that many frames, so rate 3 shows p50, p53, p56, p59, p62 in 5 passes
    // of 150 ms, which is 750 ms.
    const QList<FrameCase> cases = {
        {50, -1, 1, false, false, {}, -1},                    // the first frame held still
        {50, 63, 1, false, false, frames(50, 62, 1), -1},     // stays on p62 until the sound ends
        {50, 63, 1, false, true, frames(50, 62, 1), 13 * 50}, // ends when p62 has been shown
        {50, 63, 2, false, true, frames(50, 62, 2), 7 * 100}, // two frames per pass, one pass per 100 ms
        {50, 63, 3, false, true, frames(50, 62, 3), 5 * 150},
        {69, 50, 1, false, false, frames(69, 51, -1), -1}, // backwards
        {50, 53, 1, true, false, frames(50, 53, 1) + frames(50, 53, 1), -1},
        {50, 50, 1, false, true, {}, 0}, // first = last: nothing to run
    };
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1..%2 rate %3").arg(c.first).arg(c.last).arg(c.frameRate).toStdString());
        // Unplacing the figure makes every case place it anew with its first frame; clearing the
        // history keeps only this case's frames.
        f.state().figurePlaced = false;
        f.state().frameRate = c.frameRate;
        // Every case has a 2000 ms sound; cases that do not stop at the last frame must last at
        // least that long.
        f.player().scriptedLengthMs = 2000;
        f.stage.at(FigureImage::Figure).history.clear();
        const qint64 start = f.now();
        EXPECT_TRUE(presenter(QStringLiteral("hallo"), c.first, c.last, c.loop, -1, true, true, c.stopAtLast));
        const QStringList history = figure().history;
        ASSERT_FALSE(history.isEmpty());
        // The placement shows the first frame, and the sequence that follows begins with that same
        // frame again.
        EXPECT_EQ(history.first(), QStringLiteral("p%1").arg(c.first)); // placed with its first frame
        if (c.loop)
            EXPECT_EQ(history.mid(1, c.shown.size()), c.shown);
        else
            EXPECT_EQ(history.mid(1), c.shown);
        if (c.elapsedMs >= 0)
            EXPECT_EQ(f.now() - start, c.elapsedMs);
        else
            EXPECT_GE(f.now() - start, 2000);
        EXPECT_FALSE(f.player().isPlaying());
    }
}

TEST_F(Figures, TheMouthFollowsTheLevelWithFixedLimitsAndSitsOnTheFrame)
{
    f.player().scriptedLengthMs = 250;
    f.player().levelStepMs = 50;
    // Levels up to 30 keep the mouth closed (m1), 31 to 65 give m2, and 66 or more give m3: 10,
    // 31, 65, 66 and 30 show m1, m2, m2, m3 and m1 after the closed placement.
    f.player().levels = {10, 31, 65, 66, 30};
    EXPECT_TRUE(presenter(QStringLiteral("hallo"), 50, -1));
    // Placed closed; then one picture per pass; the pass that finds the sound ended shows it closed.
    EXPECT_EQ(mouth().history, (texts({"m1", "m1", "m2", "m2", "m3", "m1", "m1"})));
    EXPECT_TRUE(mouth().visible);

    // The figure 250 px wide (200 x 400 fitted by width) at 3 % of the stage from the left and 5 % of
    // the client height above the bottom; the mouth box 39 px wide (250 x 157 / 1000); the mouth at
    // (100, 150) of a 200 px frame is (125, 188) on the figure, the picture's centre on x and half its
    // height below y.
    const QSize client = f.run().view().clientSize();
    const QRect fig = figure().geometry;
    EXPECT_EQ(fig,
              QRect(MulDiv(client.width(), 3, 100), client.height() - 500 - MulDiv(client.height(), 5, 100), 250, 500));
    EXPECT_EQ(mouth().geometry, QRect(fig.left() + 125 - 19, fig.top() + 188 + 10, 39, 20));
    EXPECT_EQ(f.pictures.loads.last().entry, QStringLiteral("p04\\m3.jpg"));
    EXPECT_TRUE(f.pictures.loads.last().antiAlias);
}

TEST_F(Figures, AFrameWithoutReferenceWidthKeepsItsMouthPositionUnscaled)
{
    struct Case
    {
        QStringList cfg;
        QPoint mouth; // on the figure
    };
    const QList<Case> cases = {
        {{}, {0, 0}},                                                                      // no description
        {{QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("40")}, {90, 40}},     // width 0
        {{QStringLiteral("100")}, {0, 0}},                                                 // missing lines count 0
        {{QStringLiteral("400"), QStringLiteral("100"), QStringLiteral("101")}, {62, 63}}, // 62.5 and 63.125
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cfg.join(QLatin1Char(',')).toStdString());
        // Replaces the description of frame p50: lines with width, mouth x and mouth y, separated
        // by CRLF. Item "100" is a pause, so no sound is needed.
        f.h.media.add(QStringLiteral("p03\\p50.cfg"), c.cfg.join(QStringLiteral("\r\n")).toLatin1());
        f.state().figurePlaced = false;
        EXPECT_TRUE(presenter(QStringLiteral("100"), 50, -1));
        const QRect fig = figure().geometry;
        // 19 and 10 are half the width and half the height of the 39 x 20 mouth picture.
        EXPECT_EQ(mouth().geometry.topLeft(), QPoint(fig.left() + c.mouth.x() - 19, fig.top() + c.mouth.y() + 10));
    }
}

TEST_F(Figures, APauseItemKeepsTheMouthClosedForItsTime)
{
    struct Case
    {
        const char *item;
        qint64 elapsed;
    };
    // A pause of 0 ms or less ends at once instead of waiting for a timer that never fires.
    for (const Case &c : {Case{"1000", 1000}, Case{"120", 150}, Case{"0", 0}, Case{"-5", 0}}) {
        SCOPED_TRACE(c.item);
        f.stage.at(FigureImage::Mouth).history.clear();
        const qint64 start = f.now();
        EXPECT_TRUE(presenter(QString::fromLatin1(c.item), 50, -1));
        EXPECT_EQ(f.now() - start, c.elapsed);
        // Every mouth picture shown during a pause is the closed m1.
        EXPECT_EQ(mouth().history.count(QStringLiteral("m1")), mouth().history.size());
        EXPECT_FALSE(f.state().pauseItemRunning);
    }
    // No pause opened the sound player.
    EXPECT_EQ(f.player().openCount, 0);
}

TEST_F(Figures, TheMousePictureAppearsFadesInOrOutBesideTheFigure)
{
    f.addFrame(QStringLiteral("p03"), QStringLiteral("p42"), QSize(300, 200));
    struct Case
    {
        int mouse;
        bool fade;
        int soundMs;
        QString lastTag;
        bool visible;
    };
    // The cases run one after another on the same picture, so each one starts from the state the
    // previous one left. A fade-in lowers the tag's value by 15 per pass from 245, and the picture
    // becomes visible only below 230; a fade-out raises it by 15 from 15. A mouse of -2 keeps the
    // visibility of the case before, and -1 hides the picture at once.
    const QList<Case> cases = {
        {42, false, 100, QStringLiteral("p42"), true},    // at once
        {42, true, 2000, QStringLiteral("p42@5"), true},  // 17 passes: 245, 230 .. 5
        {42, true, 50, QStringLiteral("p42@230"), false}, // shown only below 230
        {42, true, 100, QStringLiteral("p42@215"), true},
        {-42, true, 2000, QStringLiteral("p42@240"), false}, // 16 passes: 15 .. 240
        {-42, true, 100, QStringLiteral("p42@45"), true},
        {-2, true, 100, QStringLiteral("p42@45"), true},  // left as it is
        {-1, true, 100, QStringLiteral("p42@45"), false}, // hidden at once
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("mouse %1, fade %2, %3 ms").arg(c.mouse).arg(c.fade).arg(c.soundMs).toStdString());
        f.player().scriptedLengthMs = c.soundMs;
        EXPECT_TRUE(presenter(QStringLiteral("hallo"), 50, -1, false, c.mouse, c.fade));
        EXPECT_EQ(mouse().tag, c.lastTag);
        EXPECT_EQ(mouse().visible, c.visible);
    }
    // From the last plain p42 on, the tags climb by 15 per pass up to 45.
    const QStringList fadeOut = mouse().history.mid(mouse().history.lastIndexOf(QStringLiteral("p42")));
    EXPECT_EQ(fadeOut, (texts({"p42", "p42@15", "p42@30", "p42@45"})));
    // 550 design px wide (250 x 2200 / 1000): 300 x 200 fitted to 550 x 367, centred right of the figure.
    const QSize client = f.run().view().clientSize();
    EXPECT_EQ(mouse().geometry, QRect(250 + (client.width() - 550 - 250) / 2,
                                      client.height() - 367 - MulDiv(client.height(), 5, 100), 550, 367));
    const FakeFigurePictures::Load load = f.pictures.loads.last();
    EXPECT_EQ(load.entry, QStringLiteral("p03\\p42.jpg"));
    EXPECT_TRUE(load.antiAlias);
    // The mouse picture is whitened from 235 up, while the teacher's frames use 255.
    EXPECT_EQ(load.whitenThreshold, 235);
}

TEST_F(Figures, TheTeacherSwapsHerFrameSetAfterEverySilence)
{
    f.player().scriptedLengthMs = 360;
    f.player().levelStepMs = 90;
    f.player().levels = {40, 80, 20, 50};
    const SpeakingFigures &figures = *f.figures;
    QList<unsigned> references;
    f.stage.onPicture = [&](FigureImage which, const QString &) {
        if (which == FigureImage::Figure)
            references << figures.lipSync().referenceLevel();
    };
    // Each figure picture change records the lip sync's reference level; the value recorded at
    // placement is left out below.
    EXPECT_TRUE(f.figures->PlayTeacher(QStringLiteral("hallo")));
    // Placed with a3; levels 40, 80, 20, 50; the pass after the end reads silence and swaps again.
    EXPECT_EQ(figure().history, (texts({"a3", "a2", "a3", "b1", "b2", "a1"})));
    EXPECT_EQ(references.mid(1), (QList<unsigned>{52, 61, 65, 57, 65}));
    // The teacher's frames are loaded into a 380 x 1900 box.
    EXPECT_EQ(f.pictures.loads.first().box, QSize(380, 1900));
    EXPECT_EQ(f.pictures.loads.first().whitenThreshold, 255);

    // The next item starts in that silence: no second swap.
    f.stage.at(FigureImage::Figure).history.clear();
    f.player().levels = {90};
    f.player().scriptedLengthMs = 90;
    EXPECT_TRUE(f.figures->PlayTeacher(QStringLiteral("hallo")));
    EXPECT_EQ(figure().history, (texts({"a3", "b1"})));
}

TEST_F(Figures, TheFigureStaysPlacedAcrossItemsAndKeepsTheCallForTheRepeat)
{
    EXPECT_TRUE(presenter(QStringLiteral("100"), 50, -1));
    // The second item has other frames and width 300, yet loads nothing because the figure is
    // still placed.
    const qsizetype loads = f.pictures.loads.size();
    EXPECT_TRUE(f.state().figurePlaced);
    EXPECT_TRUE(f.figures->PlayPresenter(QStringLiteral("100"), QStringLiteral("p03"), 300, 55, 60, false, -1, true,
                                         true, false));
    EXPECT_EQ(f.pictures.loads.size(), loads); // nothing loaded again
    const EngineState &st = f.state();
    // The call's folder, width and frame range stay in the state, so a repeat can replay the
    // presenter.
    EXPECT_TRUE(st.presenterSpokeLast);
    EXPECT_EQ(st.presenterFolder, QStringLiteral("p03"));
    EXPECT_EQ(st.presenterWidth, 300);
    EXPECT_EQ(st.presenterFirstFrame, 55);
    EXPECT_EQ(st.presenterLastFrame, 60);
    f.playback->PlayItem(QStringLiteral("hallo"), 999999, false);
    // A plain PlayItem clears the mark that the presenter spoke last.
    EXPECT_FALSE(st.presenterSpokeLast);
}

TEST_F(Figures, WaysAPresenterItemEnds)
{
    struct Case
    {
        const char *name;
        std::function<void()> interrupt;
        bool result;
        bool mouthClosed;
    };
    EngineState &st = f.state();
    const QList<Case> cases = {
        {"balloon hit", [&] { st.BalloonPopped = true; }, true, false},
        {"skip", [&] { ctx().skipSequence = true; }, false, true},
        {"abort", [&] { st.abort = true; }, false, true},
        {"navigation key", [&] { st.pendingNavKey = NavKey::Right; }, true, true},
    };
    // The sound would last 5000 ms; each interrupt comes at 300 ms, so every case must end within
    // 350 ms. A balloon hit returns true with the mouth left on its open level-80 picture, while
    // skip and abort return false.
    f.player().scriptedLengthMs = 5000;
    f.player().levels = {80};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        st.abort = false;
        st.pendingNavKey = NavKey::None;
        ctx().skipSequence = false;
        const qint64 start = f.now();
        const auto timer = runAt(f.h.clock, 300, c.interrupt);
        EXPECT_EQ(presenter(QStringLiteral("hallo"), 50, -1), c.result);
        EXPECT_LE(f.now() - start, 350);
        EXPECT_FALSE(f.player().isPlaying());
        EXPECT_EQ(mouth().tag == QLatin1String("m1"), c.mouthClosed);
    }
    // A key pending at the call: nothing plays.
    const int opened = f.player().openCount;
    EXPECT_FALSE(presenter(QStringLiteral("hallo"), 50, -1));
    EXPECT_EQ(f.player().openCount, opened);
}

TEST_F(Figures, ZoomKeepsTheBottomEdgeAndReleasesThePlace)
{
    struct Case
    {
        int to;
        QList<int> widths;
    };
    // The width moves in steps of 10 px and the height stays twice the width of the 200 x 400
    // frame; a change of only 5 px, from 250 to 255, makes no step.
    const QList<Case> cases = {
        {350, {250, 260, 270, 280, 290, 300, 310, 320, 330, 340, 350}},
        {255, {}}, // less than 10 px: nothing changes
        {150, {250, 240, 230, 220, 210, 200, 190, 180, 170, 160, 150}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.to);
        f.state().figurePlaced = false;
        EXPECT_TRUE(presenter(QStringLiteral("0"), 50, -1));
        const QRect start = figure().geometry;
        // Only the geometries set by the zoom are recorded.
        f.stage.at(FigureImage::Figure).geometries.clear();
        f.figures->ZoomPresenter(c.to);
        QList<int> widths;
        for (const QRect &r : figure().geometries) {
            widths << r.width();
            EXPECT_EQ(r.height(), 2 * r.width());
            EXPECT_EQ(r.bottom(), start.bottom());
            EXPECT_EQ(r.left(), start.left());
        }
        EXPECT_EQ(widths, c.widths);
        EXPECT_FALSE(mouth().visible);
        // After a zoom the mouth is hidden and the figure counts as unplaced, so the next item
        // places it anew.
        EXPECT_FALSE(f.state().figurePlaced);
    }
}

TEST_F(Figures, LoadingIgnoresKeysAndADownKeyPendingBeforeItLeavesTheFigureUnplaced)
{
    EngineState &st = f.state();
    st.navigationMode = true;
    st.pendingNavKey = NavKey::Down;
    f.player().scriptedLengthMs = 90;
    EXPECT_TRUE(f.figures->PlayTeacher(QStringLiteral("hallo")));
    // With navigation mode on, a Down key pending before the load is used up by the load, which
    // then leaves the figure unplaced with no frames and no progress shown.
    EXPECT_EQ(st.pendingNavKey, NavKey::None); // used up by the load
    EXPECT_FALSE(st.figurePlaced);
    EXPECT_EQ(f.figures->frames().frameCount(), 0);
    EXPECT_TRUE(f.stage.progress.isEmpty());

    // The next item loads again; a key pressed while frames load is ignored.
    f.pictures.onLoad = [&](const QString &) { QTest::keyClick(&f.h.window(), Qt::Key_Right); };
    EXPECT_TRUE(f.figures->PlayTeacher(QStringLiteral("hallo")));
    EXPECT_TRUE(st.figurePlaced);
    EXPECT_EQ(f.figures->frames().frameCount(), 6);
    EXPECT_EQ(st.pendingNavKey, NavKey::None);
    EXPECT_EQ(f.stage.progressMaximum, 6);
    EXPECT_EQ(f.stage.progress, (QList<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(st.loadingAnimation);
    QTest::keyClick(&f.h.window(), Qt::Key_Right); // outside the load the key counts
    EXPECT_EQ(st.pendingNavKey, NavKey::Right);
}

TEST_F(Figures, AFolderWithoutFramesOrWithABadDescriptionFailsToLoad)
{
    f.state().figurePlaced = false;
    EXPECT_THROW(
        f.figures->PlayPresenter(QStringLiteral("0"), QStringLiteral("p09"), 250, 50, -1, false, -1, true, true, false),
        AppException);
    // Frame p51's description has a line that is not a number, so loading p03 fails with that
    // conversion error; afterwards neither the loading flag nor the placed flag is set.
    f.h.media.add(QStringLiteral("p03\\p51.cfg"), "200\r\nabc\r\n");
    try {
        presenter(QStringLiteral("0"), 50, -1);
        ADD_FAILURE() << "loaded";
    } catch (const AppException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'abc' ist kein gültiger Integerwert"));
    }
    EXPECT_FALSE(f.state().loadingAnimation);
    EXPECT_FALSE(f.state().figurePlaced);
}

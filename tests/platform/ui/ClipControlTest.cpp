/*
 * Tests the TShockwaveFlashEx clip control. The HeaderTimedClip fixture gets a player from
 * headerTimedClipPlayers, driven by a FakeMsClock, and loads demo clips that writeClip puts in a
 * scratch directory. It checks that the current frame follows the played time at the clip's frame
 * rate, stays put while stopped, holds on the last frame, and stays at zero for broken or missing
 * files. ProbeClip stubs out playback and records which mouse events get past filterMouseEvent, so
 * the ClipControlMouse tests can compare what the clip sees with the signals the control emits
 * under the lock, menu and popup settings.
 */
#include "FakeMsClock.h"
#include "TestSupport.h"
#include "platform/ui/HeaderTimedFlashPlayer.h"
#include "swf/DemoClip.h"

#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Writes a demo clip with the given frame count, frame rate and compression from makeDemoClip, and
// returns its path; a failed open only counts as a failed expectation, so the test goes on.
QString writeClip(const ScratchDir &dir, const QString &name, int frames, double rate,
                  SwfWriter::Compression compression = SwfWriter::Plain)
{
    DemoClipSpec spec;
    spec.frames = frames;
    spec.frameRate = rate;
    spec.compression = compression;
    QFile f(dir.file(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(makeDemoClip(spec));
    return f.fileName();
}

class HeaderTimedClip : public testing::Test
{
protected:
    ScratchDir dir;
    FakeMsClock clock;
    // Declared after the clock, so the clock is built before the player that uses it and destroyed
    // after it, since members are destroyed in reverse order.
    std::unique_ptr<TShockwaveFlashEx> clip{headerTimedClipPlayers(clock)(nullptr)};
};

TEST_F(HeaderTimedClip, FramesFollowThePlayedTimeAndFreezeOnStop)
{
    // A blank path is loaded first; the next load must still report the real clip's 40 frames from
    // frame 0.
    clip->setMovie(QStringLiteral(" "));
    clip->setMovie(writeClip(dir, QStringLiteral("a.swf"), 40, 10, SwfWriter::Zlib));
    clip->setSAlign(QStringLiteral("BL"));
    EXPECT_EQ(clip->TotalFrames(), 40);
    EXPECT_EQ(clip->CurrentFrame(), 0);
    EXPECT_FALSE(clip->IsPlaying());

    clip->Play();
    EXPECT_TRUE(clip->IsPlaying());
    // At 10 frames a second, 1050 ms is 10.5 frames, and the expected frame is 10.
    clock.advance(1050);
    EXPECT_EQ(clip->CurrentFrame(), 10);

    clip->Stop();
    EXPECT_FALSE(clip->IsPlaying());
    clock.advance(5000);
    EXPECT_EQ(clip->CurrentFrame(), 10) << "a stopped clip keeps its frame";

    clip->Play();
    // Another 1000 ms adds 10 frames to 10, giving 20, so the 5000 ms spent stopped do not count.
    clock.advance(1000);
    EXPECT_EQ(clip->CurrentFrame(), 20) << "play goes on where stop halted";
    clock.advance(60000);
    // 60 s would be 600 frames past the start; the clip has 40, numbered 0 to 39, so it stays on
    // 39 and stops playing.
    EXPECT_EQ(clip->CurrentFrame(), 39) << "the last frame holds";
    EXPECT_FALSE(clip->IsPlaying()) << "the end is reached";
}

TEST_F(HeaderTimedClip, ANewMovieStartsAfresh)
{
    clip->setMovie(writeClip(dir, QStringLiteral("a.swf"), 40, 10));
    clip->Play();
    clock.advance(2000);
    clip->setMovie(writeClip(dir, QStringLiteral("b.swf"), 5, 25));
    EXPECT_EQ(clip->TotalFrames(), 5);
    EXPECT_EQ(clip->CurrentFrame(), 0);
    clip->Play();
    // At 25 frames a second, 120 ms is exactly 3 frames, counted from 0 because the new movie
    // starts over.
    clock.advance(120);
    EXPECT_EQ(clip->CurrentFrame(), 3);
}

TEST_F(HeaderTimedClip, BrokenOrMissingClipHasNoFrames)
{
    const QString good = writeClip(dir, QStringLiteral("a.swf"), 40, 10);
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    QFile cut(dir.file(QStringLiteral("cut.swf")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Keeping only the first half of a valid clip gives the broken file.
    cut.write(data.left(data.size() / 2));
    cut.close();

    for (const QString &path : {cut.fileName(), dir.file(QStringLiteral("missing.swf")), QString()}) {
        SCOPED_TRACE(path.toStdString());
        clip->setMovie(path);
        EXPECT_EQ(clip->TotalFrames(), 0);
        clip->Play();
        clock.advance(500);
        EXPECT_EQ(clip->CurrentFrame(), 0);
        EXPECT_FALSE(clip->IsPlaying());
    }
}

// A clip control that records the mouse events its clip would receive.
class ProbeClip final : public TShockwaveFlashEx
{
public:
    QStringList seen;

    void setMovie(const QString &) override {}
    void Play() override {}
    void Stop() override {}
    int TotalFrames() const override { return 0; }
    int CurrentFrame() const override { return 0; }
    bool IsPlaying() const override { return false; }

protected:
    // Every mouse event ends here and returns true without reaching the base class; only those
    // that filterMouseEvent does not reject are recorded, and moves are left out to keep the
    // record short.
    bool event(QEvent *e) override
    {
        if (auto *m = dynamic_cast<QMouseEvent *>(e)) {
            if (!filterMouseEvent(m, m->position().toPoint()) && e->type() != QEvent::MouseMove)
                seen << name(m);
            return true;
        }
        return TShockwaveFlashEx::event(e);
    }

private:
    // Any button other than the left one reads as "R", and any type other than press or release
    // (here the double click) reads as "dbl".
    static QString name(const QMouseEvent *m)
    {
        const QString button = m->button() == Qt::LeftButton ? QStringLiteral("L") : QStringLiteral("R");
        switch (m->type()) {
        case QEvent::MouseButtonPress:
            return button + QStringLiteral("down");
        case QEvent::MouseButtonRelease:
            return button + QStringLiteral("up");
        default:
            return button + QStringLiteral("dbl");
        }
    }
};

// Every event lands at (12, 7) with Shift held; a release reports no buttons still down, while a
// press or double click reports its own button.
void send(QWidget *w, QEvent::Type type, Qt::MouseButton button)
{
    const QPointF pos(12, 7);
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                  Qt::ShiftModifier);
    QCoreApplication::sendEvent(w, &e);
}

TEST(ClipControlMouse, EventsFireAndTheLockAndMenuDecideWhatTheClipSees)
{
    // clipSees lists, in the order sent, the events the clip should receive: the lock withholds
    // the left events and the right release, and a disabled menu withholds the right press.
    const struct
    {
        bool lock;
        bool menu;
        const char *clipSees;
    } cases[] = {
        {false, true, "Ldown Lup Ldbl Rdown Rup"},
        {true, true, "Rdown"},
        {false, false, "Ldown Lup Ldbl Rup"},
        {true, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "lock " << c.lock << " menu " << c.menu);
        ProbeClip clip;
        clip.setLockMouseClick(c.lock);
        clip.setMenu(c.menu);
        QSignalSpy downs(&clip, &TShockwaveFlashEx::mouseDown);
        QSignalSpy ups(&clip, &TShockwaveFlashEx::mouseUp);
        QSignalSpy clicks(&clip, &TShockwaveFlashEx::clicked);
        send(&clip, QEvent::MouseButtonPress, Qt::LeftButton);
        send(&clip, QEvent::MouseButtonRelease, Qt::LeftButton);
        send(&clip, QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(&clip, QEvent::MouseButtonPress, Qt::RightButton);
        send(&clip, QEvent::MouseButtonRelease, Qt::RightButton);
        EXPECT_EQ(clip.seen.join(QLatin1Char(' ')), QLatin1String(c.clipSees));
        // Only the left press and release should raise mouseDown, mouseUp and clicked; the double
        // click and the right button add none.
        ASSERT_EQ(downs.count(), 1) << "the events fire whatever the lock";
        EXPECT_EQ(ups.count(), 1);
        EXPECT_EQ(clicks.count(), 1);
        // mouseDown carries the button, the modifiers and then x and y in widget coordinates.
        EXPECT_EQ(downs[0][0].value<Qt::MouseButton>(), Qt::LeftButton);
        EXPECT_EQ(downs[0][1].value<Qt::KeyboardModifiers>(), Qt::ShiftModifier);
        EXPECT_EQ(downs[0][2].toInt(), 12);
        EXPECT_EQ(downs[0][3].toInt(), 7);
    }
}

TEST(ClipControlMouse, ClickNeedsAPressAndMoveReportsThePosition)
{
    ProbeClip clip;
    QSignalSpy clicks(&clip, &TShockwaveFlashEx::clicked);
    QSignalSpy moves(&clip, &TShockwaveFlashEx::mouseMove);
    send(&clip, QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0) << "a release without a press is no click";
    send(&clip, QEvent::MouseButtonPress, Qt::LeftButton);
    send(&clip, QEvent::MouseButtonRelease, Qt::LeftButton);
    // The second release follows a release that already made a click, so clicked must stay at one.
    send(&clip, QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);

    QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), clip.mapToGlobal(QPointF(30, 40)), Qt::NoButton, Qt::NoButton,
                     Qt::ControlModifier);
    QCoreApplication::sendEvent(&clip, &move);
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves[0][1].toInt(), 30);
    EXPECT_EQ(moves[0][2].toInt(), 40);
}

TEST(ClipControlMouse, RightClickOpensThePopupMenuAndStillReachesTheClip)
{
    ProbeClip clip;
    QMenu menu;
    menu.addAction(QStringLiteral("x"));
    clip.setPopupMenu(&menu);
    send(&clip, QEvent::MouseButtonRelease, Qt::RightButton);
    EXPECT_FALSE(menu.isVisible()) << "no press before";
    send(&clip, QEvent::MouseButtonPress, Qt::RightButton);
    send(&clip, QEvent::MouseButtonRelease, Qt::RightButton);
    EXPECT_TRUE(menu.isVisible());
    // The stray first release reaches the clip as well, and opening the menu does not keep the
    // right press or release from the clip.
    EXPECT_EQ(clip.seen.join(QLatin1Char(' ')), QStringLiteral("Rup Rdown Rup"));
    menu.hide();
}

} // namespace

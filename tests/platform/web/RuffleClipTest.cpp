#include "TestSupport.h"
#include "platform/web/ClipPlayers.h"
#include "platform/web/RuffleFlashPlayer.h"
#include "swf/DemoClip.h"

#include <QFile>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr quint32 kSquare = 0xD02020;

QString writeClip(const ScratchDir &dir, const QString &name, int frames)
{
    DemoClipSpec spec;
    spec.frames = frames;
    spec.frameRate = 24;
    spec.shapeColor = kSquare;
    spec.secondColor = 0x2040C0;
    spec.compression = SwfWriter::Zlib;
    QFile f(dir.file(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(makeDemoClip(spec));
    return f.fileName();
}

int squarePixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qAbs(qRed(p) - 0xD0) < 24 && qGreen(p) < 64 && qBlue(p) < 64;
        }
    return n;
}

// Loads clips in the real web engine (offscreen platform): the square shows, frames come from the clip
// itself, stop freezes them and play goes on; a second clip plays in the same page to its end.
// The first clip runs for minutes: a loaded machine may put its first picture on the screen long after
// the frames began to advance, and a short clip would have reached its end before it could be stopped.
TEST(RuffleClip, RendersTheClipAndFollowsItsFrames)
{
    ScratchDir dir;
    const ClipPlayerFactory factory = makeClipPlayerFactory();
    QWidget panel;
    panel.resize(400, 300);
    panel.show();

    std::unique_ptr<TShockwaveFlashEx> clip(factory(&panel));
    ASSERT_NE(dynamic_cast<RuffleFlashPlayer *>(clip.get()), nullptr) << "the web engine player is available";
    clip->setGeometry(panel.rect());
    clip->show();
    clip->setMovie(QStringLiteral(" "));
    constexpr int frames = 24 * 180;
    clip->setMovie(writeClip(dir, QStringLiteral("ruvo1.swf"), frames));
    clip->setSAlign(QStringLiteral("BL"));
    clip->Play();
    EXPECT_EQ(clip->TotalFrames(), frames) << "known at once";

    ASSERT_TRUE(QTest::qWaitFor([&] { return clip->CurrentFrame() >= 4; }, kStartMs)) << "frames advance";
    ASSERT_TRUE(QTest::qWaitFor([&] { return squarePixels(panel.grab().toImage()) > 1000; }, kStartMs))
        << "the square is drawn";

    clip->Stop();
    EXPECT_FALSE(clip->IsPlaying());
    // A report on its way may still arrive; after that the frame holds.
    int stoppedAt = clip->CurrentFrame();
    for (int settle = 0; settle < 20; ++settle) {
        QTest::qWait(500);
        if (clip->CurrentFrame() == stoppedAt)
            break;
        stoppedAt = clip->CurrentFrame();
    }
    QTest::qWait(500);
    EXPECT_EQ(clip->CurrentFrame(), stoppedAt) << "stop freezes the clip";
    EXPECT_LT(stoppedAt, frames - 1);
    EXPECT_GT(squarePixels(panel.grab().toImage()), 1000) << "the stopped clip stays in the picture";

    clip->Play();
    EXPECT_TRUE(clip->IsPlaying());
    EXPECT_TRUE(QTest::qWaitFor([&] { return clip->CurrentFrame() > stoppedAt; }, kStartMs)) << "play goes on";
    clip->Stop();
    clip.reset();

    std::unique_ptr<TShockwaveFlashEx> next(factory(&panel));
    next->setGeometry(panel.rect());
    next->show();
    next->setMovie(writeClip(dir, QStringLiteral("ruvo2.swf"), 24));
    next->Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return next->CurrentFrame() >= 23; }, kStartMs))
        << "a later clip plays to its end";
    EXPECT_FALSE(next->IsPlaying());
}

} // namespace

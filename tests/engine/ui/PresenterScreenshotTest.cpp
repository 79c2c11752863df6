// A step with the presenter on a real X display (Xvfb): the window is grabbed from the screen while he
// speaks and saved in the build folder (screenshots/), so that a person can look at it; the checks
// catch a figure or a mouth that is missing or out of place.
#include "DemoFigures.h"
#include "DemoPictures.h"
#include "EngineHarness.h"
#include "JpegWriter.h"
#include "ScreenshotPixels.h"
#include "engine/TestRun.h"
#include "engine/ui/TtestEngine3.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

TEST(Screenshot, AStepWithThePresenter)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    EngineHarness h;
    h.setTests(QStringLiteral("[general]\nslot1=de\n[TEST1]\ntitle=T\nlanguage=1\nver=2\npart1=TEIL1\n"));
    h.setPart(QStringLiteral("TEIL1"),
              QStringLiteral("[STEP1]\nident=i1\ncorrect=0\npic0=ball\npic1=haus\npic2=sonne\n"));
    h.media.add(QStringLiteral("snd2de\\hallo.ogg"), "hallo");
    for (const QString &name : DemoPictures::names())
        h.media.add(QStringLiteral("img\\%1.jpg").arg(name), encodeJpeg(DemoPictures::draw(name)));
    for (const DemoFigures::Frame &frame : DemoFigures::frames()) {
        h.media.add(frame.entry + QStringLiteral(".jpg"), encodeJpeg(frame.picture));
        if (!frame.description.isEmpty())
            h.media.add(frame.entry + QStringLiteral(".cfg"), frame.description);
    }
    h.prepareFresh(1, 1);
    TtestEngine3 &w = h.window();

    // While the step waits for its answer the presenter speaks (as a presenter item of a step does),
    // and the window is grabbed in the middle of it.
    QImage shot;
    h.script
        .at(
            TestRun::AnswerWait, 1, 1,
            [&] {
                h.run().presenter().PlayPresenter(QStringLiteral("hallo"), QStringLiteral("p03"), 250, 50, -1, false,
                                                  -1, true, true, false);
                h.script.clickPicture(1);
            },
            QStringLiteral("presenter"))
        .at(
            "WaitMs(50)", 1, 1,
            [&] {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(&w, kStartMs));
                QTest::qWait(100);
                shot = w.screen()->grabWindow(w.winId()).toImage();
            },
            QStringLiteral("look"));
    h.player->scriptedLengthMs = 3000;
    h.player->levels = {80};
    ASSERT_TRUE(h.runTest());

    ASSERT_FALSE(shot.isNull());
    const QString dir = testBinaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    ASSERT_TRUE(shot.save(dir + QStringLiteral("/engine-presenter.png")));
    EXPECT_EQ(shot.size(), QSize(1400, 1050));

    // The presenter stands in the lower left corner: 250 px wide at scale 100, 3 % from the left edge,
    // 5 % of the height above the bottom; his jumper is green and his mouth is open.
    const auto *figure = w.findChild<QLabel *>(QStringLiteral("imgAni"));
    const auto *mouth = w.findChild<QLabel *>(QStringLiteral("imgMund"));
    ASSERT_TRUE(figure && mouth);
    const QRect body = figure->geometry();
    EXPECT_EQ(body.left(), 42);
    EXPECT_EQ(body.width(), 250);
    EXPECT_EQ(body.bottom() + 1, 1050 - 53); // 52.5 rounded
    EXPECT_GT(pixelsLike(shot, body, QColor(40, 160, 80)), 5000);
    const QRect mouthArea = mouth->geometry();
    EXPECT_TRUE(body.contains(mouthArea.center()));
    EXPECT_GT(pixelsLike(shot, mouthArea, QColor(90, 20, 30)), 20); // the open mouth's inside
    // The face around the mouth is not covered by the picture's background.
    EXPECT_EQ(pixelsLike(shot, mouthArea.adjusted(-3, -3, 3, 3), Qt::white), 0);
}

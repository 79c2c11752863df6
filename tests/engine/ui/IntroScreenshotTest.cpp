// The demo introduction and closing part on a real X display (Xvfb), on the virtual clock: the window
// is grabbed at the moments worth looking at and saved in the build folder (screenshots/intro-*.png);
// the checks catch a stage element that is missing or out of place.
#include "DemoFigures.h"
#include "DemoIntro.h"
#include "EngineHarness.h"
#include "JpegWriter.h"
#include "ScreenshotPixels.h"
#include "engine/BalloonGame.h"
#include "engine/IntroParts.h"
#include "engine/TestRun.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/RunContext.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

TEST(Screenshot, TheDemoIntroductionAndFarewell)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    EngineHarness h;
    h.setTests(QStringLiteral("[general]\nslot1=de\n[TEST1]\ntitle=T\nlanguage=1\nver=1\npart1=INTRO3\n"
                              "part2=OUTTRO3\n"));
    for (const DemoIntro::Entry &e : DemoIntro::mediaEntries())
        h.media.add(e.name, e.bytes);
    for (const DemoFigures::Frame &frame : DemoFigures::frames()) {
        h.media.add(frame.entry + QStringLiteral(".jpg"), encodeJpeg(frame.picture));
        if (!frame.description.isEmpty())
            h.media.add(frame.entry + QStringLiteral(".cfg"), frame.description);
    }
    // Every spoken item lasts a second and a half; the squeak runs as long as the animations.
    for (const char *item : {"mm_001", "mm_002", "mm_004", "mm_008", "mm_009", "mm_018", "TV_I_036"})
        h.media.add(QStringLiteral("snd1de\\%1.ogg").arg(QLatin1String(item)), "speech");
    RunContext &c = ctx();
    c.balloonMin = 4;
    c.balloonMax = 7;
    c.balloonSerie = 3;
    h.prepareFresh(1, 1);
    TtestEngine3 &w = h.window();
    h.player->scriptedLengthMs = 4300;
    h.player->levels = {10, 80, 50, 90, 20};
    h.run().setSpecialParts(std::make_unique<IntroParts>(
        h.run(), w.balloonGame(), [] { return QPoint(700, 525); }, [] { return false; }));

    const QString dir = testBinaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    QMap<QString, QImage> shots;
    const auto grab = [&](const QString &name) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w, kStartMs));
        QTest::qWait(60);
        const QImage shot = w.screen()->grabWindow(w.winId()).toImage();
        EXPECT_TRUE(shot.save(dir + QStringLiteral("/intro-%1.png").arg(name)));
        shots.insert(name, shot);
    };
    const EngineState &st = h.run().state();
    // The moment the presenter began to play an animation of the folder.
    QMap<QString, qint64> since;
    const auto folderFor = [&](const char *folder, int ms) {
        const QString key = QLatin1String(folder);
        if (st.presenterFolder != key) {
            since.remove(key);
            return false;
        }
        if (!since.contains(key))
            since.insert(key, h.clock.nowMs());
        return h.clock.nowMs() - since.value(key) >= ms;
    };
    QStringList taken;
    int hits = 0;
    QRect ball;
    QRect chest;
    h.clock.setPumpHook([&] {
        TestRun &run = h.run();
        const QString wait = run.currentWait();
        const auto once = [&](const QString &name) {
            if (taken.contains(name))
                return false;
            taken << name;
            grab(name);
            return true;
        };
        if (!taken.contains(QStringLiteral("1-opening")) && folderFor("p05", 2000))
            return once(QStringLiteral("1-opening"));
        if (!taken.contains(QStringLiteral("2-explanation")) && st.presenterFolder == QLatin1String("p03") &&
            st.presenterLastFrame == 69 && w.findChild<QWidget *>(QStringLiteral("imgMaus"))->isVisible() &&
            h.player->positionMs() > 1000)
            return once(QStringLiteral("2-explanation"));
        if (wait == QLatin1String(BalloonGame::BalloonWait) && !w.balloonGame().flight().rising() &&
            w.balloonGame().visibleBalloon().height() > 0 && !st.ClickLock) {
            if (hits == 1 && !taken.contains(QStringLiteral("3-balloon"))) {
                ball = w.findChild<QWidget *>(QStringLiteral("imgBall"))->geometry();
                chest = w.findChild<QWidget *>(QStringLiteral("imgChest"))->geometry();
                return once(QStringLiteral("3-balloon"));
            }
            ++hits;
            QWidget *ball = w.findChild<QWidget *>(QStringLiteral("imgBall"));
            QTest::mouseClick(ball, Qt::LeftButton, {}, QPoint(ball->width() / 2, ball->height() / 2));
            return true;
        }
        if (wait == QLatin1String(IntroParts::PracticeWait) && !st.ClickLock) {
            once(QStringLiteral("4-practice"));
            h.script.clickPicture(2);
            return true;
        }
        if (!taken.contains(QStringLiteral("5-farewell")) && folderFor("p06", 1500))
            return once(QStringLiteral("5-farewell"));
        return false;
    });
    ASSERT_TRUE(h.runTest());
    EXPECT_EQ(taken,
              (QStringList{QStringLiteral("1-opening"), QStringLiteral("2-explanation"), QStringLiteral("3-balloon"),
                           QStringLiteral("4-practice"), QStringLiteral("5-farewell")}));

    // The balloon rests 10 % below the top edge above the chest at the bottom centre; the practice row
    // shows the green circle.
    const QImage balloon = shots.value(QStringLiteral("3-balloon"));
    ASSERT_FALSE(balloon.isNull());
    EXPECT_NEAR(ball.top(), w.clientSize().height() / 10, 2);
    EXPECT_GT(chest.top(), w.clientSize().height() / 2);
    // The introduction's first balloons are green (the two-colour scheme below the minimum).
    EXPECT_GT(pixelsLike(balloon, ball, QColor(30, 170, 60)), 2000);
    EXPECT_GT(pixelsLike(balloon, chest, QColor(150, 90, 40)), 5000);
    EXPECT_GT(pixelsLike(shots.value(QStringLiteral("4-practice")), QRect(0, 0, w.width(), w.height() / 2),
                         QColor(40, 170, 70)),
              5000);
    // The opening animation spans the stage.
    EXPECT_GT(
        pixelsLike(shots.value(QStringLiteral("1-opening")), QRect(0, 0, w.width(), w.height()), QColor(120, 190, 90)),
        10000);
}

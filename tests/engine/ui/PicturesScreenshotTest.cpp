// A question step with its pictures on a real X display (Xvfb), grabbed from the screen in the middle of
// a demonstrated click and saved in the build folder (screenshots/) so that a person can look at it.
// The checks catch a stage that lost its row, the zoom, the hand or the extra picture.
#include "DemoPictures.h"
#include "EngineHarness.h"
#include "JpegWriter.h"
#include "ScreenshotPixels.h"
#include "engine/TestRun.h"
#include "engine/ui/StageItemActions.h"
#include "engine/ui/StagePictureRow.h"
#include "engine/ui/TQImg.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/RunContext.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

TEST(Screenshot, AQuestionStepWithPicturesDuringADemonstration)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    EngineHarness h;
    h.setTests(QStringLiteral("[general]\nslot1=de\n[TEST1]\ntitle=T\nlanguage=1\nusebw=1\nanimated=1\npart1=TEIL1\n"));
    h.setPart(QStringLiteral("TEIL1"),
              QStringLiteral("[STEP1]\nident=i1\ncorrect=0\npic0=ball\npic1=haus\npic2=sonne\n"));
    for (const QString &name : DemoPictures::names())
        h.media.add(QStringLiteral("img\\%1.jpg").arg(name), encodeJpeg(DemoPictures::draw(name)));
    for (const QString &name : DemoPictures::namesWithAlternative())
        h.media.add(QStringLiteral("img\\%1a.jpg").arg(name), encodeJpeg(DemoPictures::drawAlternative(name)));
    h.media.add(QStringLiteral("snd3de\\click.ogg"), "click");
    h.prepareFresh(1, 1);

    TtestEngine3 &w = h.window();
    QImage shot;
    QRect zoomed;
    h.script.at(
        TestRun::AnswerWait, 1, 1,
        [&] {
            auto &items = dynamic_cast<StageItemActions &>(h.run().items());
            auto &row = dynamic_cast<StagePictureRow &>(h.run().pictures());
            items.extraPicture().ShowExtraPicture(QStringLiteral("ohr"), true, -1);
            // The moment before the click: the hand rests on the grown second picture.
            h.clock.setSleepHook([&](int ms) {
                if (ms != 300 || !shot.isNull())
                    return;
                zoomed = row.at(2).geometry();
                QTest::qWait(300);
                shot = w.screen()->grabWindow(w.winId()).toImage();
            });
            items.demonstrations().DemoClick(row.at(2));
            h.clock.setSleepHook({});
            h.run().SetClickMode(true, false);
            h.script.clickPicture(1);
        },
        QStringLiteral("demonstration, then the answer"));
    ASSERT_TRUE(h.runTest());
    EXPECT_EQ(h.results(), (QList<EngineHarness::Row>{{1, 1, 1, 0, 0}}));

    ASSERT_FALSE(shot.isNull());
    const QString dir = testBinaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    ASSERT_TRUE(shot.save(dir + QStringLiteral("/question-step-demonstration.png")));
    ASSERT_EQ(shot.size(), QSize(1400, 1050));

    // Three upright pictures of 200 x 300 (600 x 300 boxes) with gaps of 56: lefts 344, 600, 856.
    EXPECT_GT(pixelsLike(shot, QRect(344, 105, 200, 300), QColor(220, 40, 40), 40), 5000) << "the red ball";
    // The second picture grew to 130 % on its alternative picture (warm background) about its centre.
    EXPECT_EQ(zoomed, QRect(570, 60, 260, 390));
    EXPECT_GT(pixelsLike(shot, QRect(570, 60, 260, 40), QColor(255, 236, 170), 40), 8000) << "the grown house";
    // The hand with its black outline lies on the house.
    const QPoint hand = w.findChild<QWidget *>(QStringLiteral("imgCursor"))->pos();
    EXPECT_GT(pixelsLike(shot, QRect(hand, QSize(37, 36)), QColor(0, 0, 0), 40), 40) << "the hand";
    // The ear below the row, centred, 90 below the first picture.
    EXPECT_GT(pixelsLike(shot, QRect(500, 495, 400, 300), QColor(240, 190, 160), 40), 3000) << "the ear";
}

// A question with four pictures as the step presentation shows it, with the countdown and the warning
// bar. The shot is grabbed from the screen while the question waits for its answer.
TEST(Screenshot, AQuestionStepWithFourPicturesTheCounterAndTheWarningBar)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    EngineHarness h;
    h.setTests(QStringLiteral("[general]\nslot1=de\n[TEST1]\ntitle=T\nlanguage=1\nver=1\npart1=TEIL1\nscore1=1\n"
                              "score1anz=2\n"));
    h.setPart(QStringLiteral("TEIL1"), QStringLiteral("[STEP1]\nident=1\ncorrect=0\npic0=ball\npic1=haus\npic2=sonne\n"
                                                      "pic3=auto\nintro0=frage\n"));
    // The demo's upright pictures: four fit side by side.
    for (const QString &name : DemoPictures::names())
        h.media.add(QStringLiteral("img\\%1.jpg").arg(name), encodeJpeg(DemoPictures::draw(name)));
    h.media.add(QStringLiteral("snd1de\\frage.ogg"), "frage");
    h.prepareFresh(1, 1);
    RunContext &c = ctx();
    c.counterColor = QStringLiteral("e0e0e0");
    c.counterSize = QStringLiteral("50");
    c.warnPanelEnabled = true;
    c.warnPanelColor = QStringLiteral("80ffff");
    c.warnPanelHeight = QStringLiteral("20");

    TtestEngine3 &w = h.window();
    QImage shot;
    h.script.at(
        TestRun::AnswerWait, 1, 1,
        [&] {
            h.run().SetWarnBar(true);
            QTest::qWait(300);
            shot = w.screen()->grabWindow(w.winId()).toImage();
            h.script.clickPicture(1);
        },
        QStringLiteral("look, then answer"));
    ASSERT_TRUE(h.runTest(false, false, true));
    EXPECT_EQ(h.results(), (QList<EngineHarness::Row>{{1, 1, 1, 0, 0}}));

    ASSERT_FALSE(shot.isNull());
    const QString dir = testBinaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    ASSERT_TRUE(shot.save(dir + QStringLiteral("/question-step-four-pictures.png")));
    ASSERT_EQ(shot.size(), QSize(1400, 1050));

    // Four pictures of 200 x 300 with gaps of 56 (4 % of the stage): lefts 216, 472, 728 and 984, top 105.
    const struct
    {
        int left;
        QColor colour;
        const char *what;
    } pictures[] = {{216, QColor(220, 40, 40), "the red ball"},
                    {472, QColor(240, 200, 120), "the house"},
                    {728, QColor(255, 200, 0), "the sun"},
                    {984, QColor(40, 90, 200), "the blue car"}};
    for (const auto &p : pictures) {
        EXPECT_GT(pixelsLike(shot, QRect(p.left, 105, 200, 300), p.colour, 40), 2000) << p.what;
        EXPECT_EQ(pixelsLike(shot, QRect(p.left - 40, 105, 30, 300), p.colour, 40), 0)
            << p.what << " stays in its place";
    }
    // The row ends well inside the screen: nothing of the fourth picture right of its place.
    EXPECT_EQ(pixelsLike(shot, QRect(1184, 105, 1400 - 1184, 300), QColor(40, 90, 200), 40), 0);
    // The warning bar: 20 pixels of light yellow across the bottom edge.
    EXPECT_GT(pixelsLike(shot, QRect(0, 1030, 1400, 20), QColor(255, 255, 128), 40), 1400 * 20 * 9 / 10);
    EXPECT_EQ(pixelsLike(shot, QRect(0, 1000, 1400, 20), QColor(255, 255, 128), 40), 0);
    // The countdown "2" in light grey, 30 pixels from the right edge, above the bar.
    EXPECT_GT(pixelsLike(shot, QRect(1150, 850, 220, 170), QColor(224, 224, 224), 40), 300) << "the counter";
}

// The demo's widest question, four pictures, on whatever screen the display has (ctest runs it on a
// 1024 x 768 screen as well): the whole row lies inside the screen, the fourth picture included.
TEST(Screenshot, AFourPictureDemoStepFitsTheScreen)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    EngineHarness h;
    h.setTests(QStringLiteral("[general]\nslot1=de\n[TEST1]\ntitle=T\nlanguage=1\nver=1\npart1=TEIL1\n"));
    h.setPart(QStringLiteral("TEIL1"), QStringLiteral("[STEP1]\nident=1\ncorrect=0\npic0=blume\npic1=ball\npic2=haus\n"
                                                      "pic3=auto\nintro0=frage\n"));
    for (const QString &name : DemoPictures::names())
        h.media.add(QStringLiteral("img\\%1.jpg").arg(name), encodeJpeg(DemoPictures::draw(name)));
    h.media.add(QStringLiteral("snd1de\\frage.ogg"), "frage");
    h.prepareFresh(1, 1);

    TtestEngine3 &w = h.window();
    QImage shot;
    QList<QRect> places;
    h.script.at(
        TestRun::AnswerWait, 1, 1,
        [&] {
            QTest::qWait(300);
            shot = w.screen()->grabWindow(w.winId()).toImage();
            const auto &row = dynamic_cast<StagePictureRow &>(h.run().pictures());
            for (int i = 1; i <= row.pictureCount(); ++i)
                places << row.at(i).geometry();
            h.script.clickPicture(1);
        },
        QStringLiteral("look, then answer"));
    ASSERT_TRUE(h.runTest(false, false, false));

    ASSERT_FALSE(shot.isNull());
    const QString dir = testBinaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    ASSERT_TRUE(shot.save(dir + QStringLiteral("/demo-four-pictures-%1x%2.png").arg(shot.width()).arg(shot.height())));
    ASSERT_EQ(places.size(), 4);
    for (const QRect &place : places)
        EXPECT_TRUE(shot.rect().contains(place)) << place.x() << "," << place.y() << " " << place.width();
    // The blue car, the fourth picture, shows inside its place and nothing of it beyond.
    const QRect car = places.last();
    EXPECT_GT(pixelsLike(shot, car, QColor(40, 90, 200), 40), 500);
    EXPECT_EQ(pixelsLike(shot, QRect(car.right() + 1, car.top(), shot.width(), car.height()), QColor(40, 90, 200), 40),
              0);
}

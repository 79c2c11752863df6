/*
 * Tests the demonstration items that the stage runs: a hand gliding to a picture and clicking it,
 * a hover shown while the pointer is hidden, extra pictures fading in under the row, items that
 * hide, show and centre the pointer, and logging of clicks on the extra picture and the hand. Each
 * test fills a Stage with pictures, names items in the step actions between commas, and fires
 * ItemStarted or ItemFinished. The virtual clock's sleep hook inspects the widgets at every pause,
 * and the recorded sleep lengths show the timing of each sequence.
 */
#include "StageFixture.h"
#include "engine/EventLog.h"
#include "engine/ui/StageFrame.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Two pictures of 300 x 300 on the 1400 x 1050 stage: lefts 372 and 728, top 105, bottom 405.
void twoPictures(Stage &s, bool animated)
{
    for (const char *name : {"a", "b"}) {
        // Each name gets a media entry with the .jpg extension and a row picture that refers to it
        // without one. The animated flag decides whether a hovered picture grows, to 390 instead
        // of 300 in these tests.
        s.addPicture(QStringLiteral("img\\%1.jpg").arg(QLatin1String(name)), QColor(0, 0, 255));
        s.row().AddPicture(QStringLiteral("img\\") + QLatin1String(name), animated, false, true, false, false, false);
    }
}

bool inFrontOf(const QWidget *upper, const QWidget *lower)
{
    // Later children of a parent are painted above earlier ones, so the index order is the
    // stacking order. Both widgets must share a parent. indexOf gives -1 for a widget that is not
    // a child, so such a lower widget always counts as behind.
    const QObjectList &stack = upper->parent()->children();
    return stack.indexOf(upper) > stack.indexOf(lower);
}

} // namespace

TEST(Demonstrations, TheHandGlidesToThePictureAndClicksItWithoutAnAnswer)
{
    struct Case
    {
        bool animated;
        QList<int> sleepsAfterTheGlide; // the pause before the click, the flash of a still picture, the pause after
    };
    // The animated picture has two pauses after the glide. The still one has a 500 ms flash
    // between them.
    for (const Case &c : {Case{true, {300, 300}}, Case{false, {300, 500, 300}}}) {
        SCOPED_TRACE(c.animated);
        Stage s;
        twoPictures(s, c.animated);
        s.h.media.add(QStringLiteral("snd3de\\click.ogg"), "click");
        s.h.player->scriptedLengthMs = 400;
        s.state().stepActions.klick1 = QStringLiteral(",mm_001,");
        TQImg &target = s.picture(2);
        TXImage *hand = s.items().demonstrations().hand();
        const auto *flash = s.w.findChild<StageFrame *>(QStringLiteral("picture2Frame"));

        QList<QPoint> glide;
        int sleepIndex = 0;
        // The hook sorts each pause by its order. The first 15 are 25 ms glide steps, the
        // sixteenth is the hover before the click, a 500 ms pause is the flash, and any later
        // pause comes after the click.
        s.h.clock.setSleepHook([&](int ms) {
            EXPECT_TRUE(s.state().DemoRunning);
            if (sleepIndex < 15) {
                EXPECT_EQ(ms, 25);
                EXPECT_TRUE(hand->isVisibleTo(&s.w));
                glide << hand->pos();
            } else if (sleepIndex == 15) { // hovered, before the click
                EXPECT_EQ(target.geometry().width(), c.animated ? 390 : 300);
                EXPECT_TRUE(hand->isVisibleTo(&s.w));
                EXPECT_TRUE(inFrontOf(hand, target.control()));
            } else if (ms == 500) {
                EXPECT_TRUE(flash->isVisibleTo(&s.w));
                EXPECT_EQ(flash->colour(), QColor(0xFF, 0xCC, 0x00));
            } else {
                EXPECT_FALSE(hand->isVisibleTo(&s.w));
                EXPECT_EQ(s.h.player->playCount, 1);
            }
            ++sleepIndex;
        });
        // The action lists "mm_001" in lower case, so item names are matched regardless of case.
        s.items().ItemFinished(QStringLiteral("MM_001"));

        // From the top parking point (700, 25) to the centre (878, 255) in 15 steps of (11, 15).
        QList<QPoint> expected;
        // The hand's position is sampled at each pause after it has moved, so the list starts at k
        // = 1. The last step, k = 15, gives (865, 250).
        for (int k = 1; k <= 15; ++k)
            expected << QPoint(700 + 11 * k, 25 + 15 * k);
        EXPECT_EQ(glide, expected);
        // mid(15) drops the 15 glide pauses.
        EXPECT_EQ(s.h.clock.sleeps().mid(15), c.sleepsAfterTheGlide);
        EXPECT_EQ(s.h.player->openedData, QByteArray("click"));
        // After the click the picture is back at 300 x 300, the animated one too.
        EXPECT_EQ(target.geometry(), QRect(728, 105, 300, 300));
        EXPECT_FALSE(target.shaking());

        // No answer, clicks stay blocked, the pointer hidden and parked below the row (405 x 12 / 10).
        EXPECT_EQ(s.state().answer, 0);
        EXPECT_TRUE(s.state().ClickLock);
        EXPECT_FALSE(s.state().DemoRunning);
        EXPECT_FALSE(s.state().cursorParkTop);
        EXPECT_TRUE(s.state().MouseHidden);
        EXPECT_TRUE(s.h.pointer.isHidden());
        EXPECT_FALSE(hand->isVisibleTo(&s.w));
        // x 700 is half the 1400 stage width, and y 486 is 405 * 12 / 10.
        EXPECT_EQ(s.mouse().savedCursorPos(), s.w.clientToGlobal(QPoint(700, 486)));
        EXPECT_TRUE(s.mouse().offIconVisible());
        // The icon sits 18 left of and 12 above the saved point, as it does at (300, 400) → (282,
        // 388) below.
        EXPECT_EQ(s.mouse().offIcon()->pos(), QPoint(682, 474));

        // Showing the pointer returns it to the saved position.
        s.mouse().ShowMouse();
        EXPECT_EQ(s.h.pointer.pos(), s.w.clientToGlobal(QPoint(700, 486)));
    }
}

TEST(Demonstrations, AHoverIsShownTwiceAlsoWhileThePointerIsHidden)
{
    Stage s;
    twoPictures(s, true);
    s.state().stepActions.animi0 = QStringLiteral(",mm_002,");
    s.mouse().HideMouse(true);
    QList<int> widths;
    s.h.clock.setSleepHook([&](int) { widths << s.picture(1).geometry().width(); });
    s.items().ItemFinished(QStringLiteral("mm_002"));
    EXPECT_EQ(s.h.clock.sleeps(), (QList<int>{300, 300, 300, 300}));
    // Each sampled width is 390 while hovered and 300 once back, so the hover runs twice.
    EXPECT_EQ(widths, (QList<int>{390, 300, 390, 300}));
    EXPECT_FALSE(s.state().DemoRunning);
    // Unlike the click demonstration, a hover leaves clicks open.
    EXPECT_FALSE(s.state().ClickLock);
    EXPECT_TRUE(s.state().MouseHidden);
}

TEST(Demonstrations, ActionsOnPicturesTheRowDoesNotHaveFail)
{
    Stage s;
    StepActions &a = s.state().stepActions;
    a.zus1on = QStringLiteral(",x,");
    // An empty row has no first picture.
    EXPECT_THROW(s.items().ItemStarted(QStringLiteral("x")), PictureIndexError) << "no first picture";
    s.addPicture(QStringLiteral("img\\a.jpg"), QColor(0, 0, 255));
    s.row().AddPicture(QStringLiteral("img\\a"), true, false, true, false, false, false);
    // Resetting the actions leaves only the ones set below in force.
    a = StepActions();
    a.klick1 = QStringLiteral(",x,");
    a.animi1 = QStringLiteral(",y,");
    a.zus1on1 = QStringLiteral(",z,");
    // The row has a single picture, so each action that names picture 1 throws. No pause is
    // recorded, so each fails before any animation starts.
    EXPECT_THROW(s.items().ItemFinished(QStringLiteral("x")), PictureIndexError);
    EXPECT_THROW(s.items().ItemFinished(QStringLiteral("y")), PictureIndexError);
    EXPECT_THROW(s.items().ItemStarted(QStringLiteral("z")), PictureIndexError);
    EXPECT_FALSE(s.state().DemoRunning);
    EXPECT_TRUE(s.h.clock.sleeps().isEmpty());
}

TEST(Demonstrations, ExtraPicturesFadeInBelowTheRowAndOut)
{
    Stage s;
    twoPictures(s, true);
    s.addPicture(QStringLiteral("img\\ohr.jpg"), QSize(200, 100), QColor(0, 0, 128));
    s.addPicture(QStringLiteral("img\\stern.jpg"), QSize(100, 100), QColor(0, 0, 128));
    StepActions &a = s.state().stepActions;
    a.zuspic1 = QStringLiteral("ohr");
    a.zuspic2 = QStringLiteral("stern");
    a.zus1on = QStringLiteral(",centred,");
    a.zus1on0 = QStringLiteral(",under1,");
    a.zus2on1 = QStringLiteral(",under2,");
    a.zus2off = QStringLiteral(",away,");
    ExtraPicture &extra = s.items().extraPicture();
    TXImage *control = extra.control();

    // The box is as wide as the first picture and five times as high: "ohr" 300 x 150, "stern" 300 x 300.
    const QList<std::pair<QString, QRect>> cases = {
        {QStringLiteral("centred"), {550, 495, 300, 150}}, // centred, 90 below the first picture
        {QStringLiteral("under1"), {372, 475, 300, 150}},  // under the centre of picture 1, 70 below
        {QStringLiteral("under2"), {728, 475, 300, 300}},  // the second picture replaces the first
    };
    for (const auto &[item, place] : cases) {
        SCOPED_TRACE(item.toStdString());
        // Counting from here isolates the pauses of this item's fade.
        const qsizetype before = s.h.clock.sleeps().size();
        QColor firstLook;
        s.h.clock.setSleepHook([&](int) {
            // Only the first pause sets firstLook, so it holds the starting brightness.
            if (!firstLook.isValid())
                firstLook = control->Picture().pixelColor(150, 75);
        });
        s.items().ItemStarted(item);
        // 81 pauses of 6 ms each.
        EXPECT_EQ(s.h.clock.sleeps().mid(before), QList<int>(81, 6));
        EXPECT_EQ(control->geometry(), place);
        EXPECT_TRUE(control->isVisibleTo(&s.w));
        EXPECT_TRUE(inFrontOf(control, s.picture(2).control()));
        EXPECT_EQ(extra.brightness(), 100);
        // Brightness 180 first (80 % of the way to white), at last the picture's own colour.
        EXPECT_GT(firstLook.red(), 190);
        // The picture's own colour is (0, 0, 128), so red ends near 0.
        EXPECT_LT(control->Picture().pixelColor(150, 75).red(), 20);
    }

    // The old hook refers to a firstLook local to the loop. Clearing the hook stops later sleeps
    // from touching it.
    s.h.clock.setSleepHook({});
    const qsizetype before = s.h.clock.sleeps().size();
    s.items().ItemFinished(QStringLiteral("away"));
    EXPECT_EQ(s.h.clock.sleeps().mid(before), QList<int>(81, 6));
    // The fade-out ends at brightness 180 and hides the control.
    EXPECT_EQ(extra.brightness(), 180);
    EXPECT_FALSE(control->isVisibleTo(&s.w));
}

TEST(Demonstrations, TheMouseIsHiddenShownAndCentredByItems)
{
    Stage s;
    StepActions &a = s.state().stepActions;
    a.mouseoff = QStringLiteral(",off,");
    a.mouseon = QStringLiteral(",on,");
    a.mousepos = QStringLiteral(",pos,");
    const QPoint place = s.w.clientToGlobal(QPoint(300, 400));
    s.h.pointer.setPos(place);

    s.items().ItemStarted(QStringLiteral("off"));
    EXPECT_TRUE(s.state().MouseHidden);
    EXPECT_TRUE(s.h.pointer.isHidden());
    EXPECT_TRUE(s.mouse().offIconVisible());
    // The icon is offset by (-18, -12) from the hidden pointer's place.
    EXPECT_EQ(s.mouse().offIcon()->pos(), QPoint(282, 388));
    // Hiding the hidden pointer again keeps the place it returns to.
    s.h.pointer.setPos(s.w.clientToGlobal(QPoint(1399, 1049)));
    // A second hide must not overwrite the saved place with the pointer's current position.
    s.mouse().HideMouse(false);
    EXPECT_EQ(s.mouse().savedCursorPos(), place);
    EXPECT_TRUE(s.mouse().offIconVisible());

    s.items().ItemStarted(QStringLiteral("on"));
    EXPECT_FALSE(s.state().MouseHidden);
    EXPECT_FALSE(s.h.pointer.isHidden());
    EXPECT_EQ(s.h.pointer.pos(), place);
    EXPECT_FALSE(s.mouse().offIconVisible());

    // Clearing the flag first shows that the item sets it.
    s.state().cursorParkTop = false;
    s.items().ItemStarted(QStringLiteral("pos"));
    // x 700 is half the 1400 stage width.
    EXPECT_EQ(s.h.pointer.pos(), s.w.clientToGlobal(QPoint(700, 70))); // 1050 / 15
    EXPECT_TRUE(s.state().cursorParkTop);

    s.items().HideDemoItems();
    EXPECT_FALSE(s.items().extraPicture().control()->isVisibleTo(&s.w));
}

TEST(Demonstrations, ClicksOnTheExtraPictureAndTheHandAreLogged)
{
    Stage s;
    // The log table must exist before any click can be recorded.
    s.h.run().eventLog().EnsureLogTable();
    twoPictures(s, true);
    s.addPicture(QStringLiteral("img\\ohr.jpg"), QSize(200, 100), QColor(0, 0, 128));
    s.items().extraPicture().ShowExtraPicture(QStringLiteral("ohr"), true, -1);
    QTest::mouseClick(s.items().extraPicture().control(), Qt::LeftButton);
    QTest::mouseClick(s.items().demonstrations().hand(), Qt::LeftButton);
    // Both clicks log the same instruction event with zero part, step and distance.
    EXPECT_EQ(s.h.events(),
              (QList<EngineHarness::Event>{{0, 0, evPBInstructionClicked, 0}, {0, 0, evPBInstructionClicked, 0}}));
}

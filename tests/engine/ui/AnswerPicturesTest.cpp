/*
 * Exercises the row of answer pictures on the Stage fixture. It covers the row's layout, pictures
 * read ahead, hover zoom and swap, the click shake and answer, the amber frame, missing pictures,
 * the chosen/correct frames, a hidden pointer, stage-image sizing and load errors. Each picture is
 * a plain-colour JPEG entry in the fixture's media. An entry with an "a" suffix is the
 * alternative, and colour samples tell which entry is on screen. Time moves only through s.advance
 * and the fixture clock, so animations step in fixed 10 or 50 ms ticks that the expected widths
 * and offsets follow.
 */
#include "StageFixture.h"
#include "engine/ui/StageFrame.h"
#include "engine/ui/StageImages.h"
#include "foundation/RunContext.h"
#include "platform/JpegDecoder.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

// The loose thresholds absorb the colour drift of JPEG compression.
bool isRed(const QColor &c)
{
    return c.red() > 200 && c.blue() < 60;
}

bool isBlue(const QColor &c)
{
    return c.blue() > 200 && c.red() < 60;
}

// The second argument makes the picture animated. The third and fourth are nospacing and usebw, as
// the layout and marking tests show. The last three flags stay off here.
void addAnimated(Stage &s, const QString &name, bool usebw = false)
{
    s.row().AddPicture(name, true, false, usebw, false, false, false);
}

void addStill(Stage &s, const QString &name, bool usebw = false)
{
    s.row().AddPicture(name, false, false, usebw, false, false, false);
}

} // namespace

TEST(AnswerPictures, TheRowIsFittedAndCentredOnTheStage)
{
    struct Case
    {
        QSize client;
        bool nospacing;
        QList<QRect> places;
    };
    // Without spacing the pictures touch. Their total width is 880, so the lefts are (1400 - 880)
    // / 2 = 260, then 560 and 860. The narrower third picture keeps its own width in every case.
    const QList<Case> cases = {
        // Box 600 x 300; gap 4 % of the stage (56); lefts (1400 - 992) / 2 = 204, then + width + gap.
        {{1400, 1050}, false, {{204, 105, 300, 300}, {560, 105, 300, 300}, {916, 105, 280, 300}}},
        {{1400, 1050}, true, {{260, 105, 300, 300}, {560, 105, 300, 300}, {860, 105, 280, 300}}},
        // Scale 73: box 438 x 219, gap 41, top 77 (MulDiv); 280 x 0.73 = 204.4 -> 204.
        {{1024, 768}, false, {{150, 77, 219, 219}, {410, 77, 219, 219}, {670, 77, 204, 219}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.client.width());
        Stage s(c.client);
        s.addPicture(QStringLiteral("img\\eins.jpg"), kBlue);
        s.addPicture(QStringLiteral("img\\zwei.jpg"), kBlue);
        s.addPicture(QStringLiteral("img\\drei.jpg"), QSize(280, 300), kBlue);
        // The answer is set beforehand to prove that adding pictures resets it to 0.
        s.state().answer = 5;
        for (const char *name : {"img\\eins", "img\\zwei", "img\\drei"})
            s.row().AddPicture(QLatin1String(name), true, c.nospacing, true, false, false, false);
        EXPECT_EQ(s.state().answer, 0);
        ASSERT_EQ(s.row().pictureCount(), 3);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(s.picture(i).geometry(), c.places[i - 1]) << i;
            EXPECT_TRUE(s.picture(i).control()->isVisibleTo(&s.w));
            EXPECT_EQ(s.picture(i).control()->objectName(), QStringLiteral("picture%1").arg(i));
        }
        // PictureBottom is one past the last row of the picture. For an index beyond the row it
        // gives 0, while at() throws instead.
        EXPECT_EQ(s.row().PictureBottom(1), c.places[0].bottom() + 1);
        EXPECT_EQ(s.row().PictureBottom(4), 0);
        EXPECT_THROW(s.row().at(4), PictureIndexError);

        // Clearing deletes the controls, so findChild no longer sees picture1.
        s.row().ClearPictures();
        EXPECT_EQ(s.row().pictureCount(), 0);
        EXPECT_FALSE(s.w.findChild<QWidget *>(QStringLiteral("picture1")));
    }
}

TEST(AnswerPictures, APreparedRowReadsEachEntryOnceAndShowsTheSamePictures)
{
    Stage s;
    s.addPicture(QStringLiteral("img\\eins.jpg"), kBlue);
    s.addPicture(QStringLiteral("img\\einsa.jpg"), kRed);
    s.addPicture(QStringLiteral("img\\zwei.jpg"), QSize(280, 300), kBlue);
    const QStringList names = {QStringLiteral("img\\eins"), QStringLiteral("img\\zwei")};
    // Preparing reads the entries ahead of time. The read count must not grow when the same names
    // are then added with the same usebw.
    s.row().PreparePictures(names, false);
    const qsizetype prepared = s.h.media.reads().size();
    for (const QString &name : names)
        addStill(s, name);
    EXPECT_EQ(s.h.media.reads().size(), prepared) << "the prepared pictures are used";
    // With usebw off the resting picture is the red alternative entry.
    EXPECT_TRUE(isRed(s.picture(1).control()->grab().toImage().pixelColor(150, 150)));
    EXPECT_EQ(s.picture(2).geometry().width(), 280);

    // Prepared for another usebw: the picture reads its own entries and rests on the normal picture.
    s.row().ClearPictures();
    s.row().PreparePictures(names, false);
    const qsizetype again = s.h.media.reads().size();
    addStill(s, names[0], true);
    // The prepared pictures were read with usebw off, so adding with usebw on reads again and
    // rests on the blue normal entry.
    EXPECT_GT(s.h.media.reads().size(), again);
    EXPECT_TRUE(isBlue(s.picture(1).control()->grab().toImage().pixelColor(150, 150)));
}

TEST(AnswerPictures, HoverZoomsAnAnimatedPictureAboutItsCentre)
{
    for (const bool usebw : {false, true}) {
        SCOPED_TRACE(usebw);
        Stage s;
        s.addPicture(QStringLiteral("img\\ball.jpg"), kBlue);
        s.addPicture(QStringLiteral("img\\balla.jpg"), kRed);
        addAnimated(s, QStringLiteral("img\\ball"), usebw);
        TQImg &p = s.picture(1);
        const auto *hover = s.w.findChild<StageFrame *>(QStringLiteral("picture1Hover"));
        ASSERT_TRUE(hover);
        // A single 300 x 300 picture is centred: (1400 - 300) / 2 = 550.
        EXPECT_EQ(p.geometry(), QRect(550, 105, 300, 300));
        EXPECT_TRUE(usebw ? isBlue(shownColour(p)) : isRed(shownColour(p))) << "the resting picture";

        Stage::enter(p.control());
        QList<int> widths;
        for (int tick = 0; tick < 6; ++tick) {
            s.advance(10);
            widths << p.geometry().width();
            EXPECT_TRUE(isRed(shownColour(p)));
            EXPECT_TRUE(hover->isVisibleTo(&s.w));
            EXPECT_EQ(hover->geometry(), p.geometry().adjusted(-2, -2, 2, 2));
        }
        // The width grows by 21 per 10 ms tick and stops at 390, which is 130 % of 300. The centre
        // stays put: 550 - 45 = 505 and 105 - 45 = 60. The hover frame follows 2 px outside the
        // picture.
        EXPECT_EQ(widths, (QList<int>{321, 342, 363, 384, 390, 390}));
        EXPECT_EQ(p.geometry(), QRect(505, 60, 390, 390));
        EXPECT_FALSE(p.zooming());

        Stage::leave(p.control());
        widths.clear();
        for (int tick = 0; tick < 6; ++tick) {
            s.advance(10);
            widths << p.geometry().width();
            EXPECT_FALSE(hover->isVisibleTo(&s.w));
        }
        // Shrinking uses the same 21 px steps back down to 300.
        EXPECT_EQ(widths, (QList<int>{369, 348, 327, 306, 300, 300}));
        EXPECT_EQ(p.geometry(), QRect(550, 105, 300, 300));
        EXPECT_TRUE(usebw ? isBlue(shownColour(p)) : isRed(shownColour(p))) << "back at rest";

        // A leave during the growth starts the shrink at its first step.
        Stage::enter(p.control());
        s.advance(20);
        EXPECT_EQ(p.geometry().width(), 342);
        Stage::leave(p.control());
        s.advance(10);
        // 369 is 390 - 21, the first width of a full shrink, not 342 - 21.
        EXPECT_EQ(p.geometry().width(), 369);
    }
}

TEST(AnswerPictures, HoverSwapsAStillPicture)
{
    struct Case
    {
        bool usebw;
        bool alternative;
        bool restsRed, hoversRed;
    };
    // After the mouse has left, a still picture always shows its normal picture.
    const QList<Case> cases = {{false, true, true, true}, {true, true, false, true}, {false, false, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "usebw " << c.usebw << ", alternative " << c.alternative);
        Stage s;
        s.addPicture(QStringLiteral("img\\haus.jpg"), kBlue);
        if (c.alternative)
            s.addPicture(QStringLiteral("img\\hausa.jpg"), kRed);
        addStill(s, QStringLiteral("img\\haus"), c.usebw);
        TQImg &p = s.picture(1);
        const auto *hover = s.w.findChild<StageFrame *>(QStringLiteral("picture1Hover"));
        EXPECT_EQ(isRed(shownColour(p)), c.restsRed);

        Stage::enter(p.control());
        EXPECT_FALSE(p.zooming());
        EXPECT_EQ(isRed(shownColour(p)), c.hoversRed);
        EXPECT_EQ(p.geometry(), QRect(550, 105, 300, 300));
        EXPECT_TRUE(hover->isVisibleTo(&s.w));
        // A still picture does not zoom, so the grey hover frame sits 2 px outside its unchanged
        // 300 x 300 place.
        EXPECT_EQ(hover->geometry(), QRect(548, 103, 304, 304));
        EXPECT_EQ(hover->colour(), QColor(0xBB, 0xBB, 0xBB));

        Stage::leave(p.control());
        EXPECT_TRUE(isBlue(shownColour(p)));
        EXPECT_FALSE(hover->isVisibleTo(&s.w));
    }
}

TEST(AnswerPictures, AClickShakesAndReportsTheAnswerAfter200Ms)
{
    Stage s;
    s.addPicture(QStringLiteral("img\\a.jpg"), kBlue);
    s.addPicture(QStringLiteral("img\\b.jpg"), kBlue);
    addAnimated(s, QStringLiteral("img\\a"));
    addAnimated(s, QStringLiteral("img\\b"));
    TQImg &p = s.picture(1);
    const int base = p.geometry().left();
    // The sound is left playing so the test can show that the answer stops it.
    s.h.player->scriptedLengthMs = 5000;
    s.h.player->openStream("sound");
    s.h.player->play();

    // The click sets ClickLock at once. The shake moves the picture -2, +2, -2 and back to 0 over
    // four 50 ms ticks. Only after the fourth tick, at 200 ms, is the answer 1 reported, and
    // ClickLock stays set.
    QTest::mouseClick(p.control(), Qt::LeftButton);
    EXPECT_TRUE(s.state().ClickLock);
    QList<int> offsets;
    for (int tick = 0; tick < 4; ++tick) {
        if (tick == 1) // a click while the first one shakes does nothing
            QTest::mouseClick(s.picture(2).control(), Qt::LeftButton);
        EXPECT_EQ(s.state().answer, 0);
        s.advance(50);
        offsets << p.geometry().left() - base;
    }
    EXPECT_EQ(offsets, (QList<int>{-2, 2, -2, 0}));
    EXPECT_FALSE(p.shaking());
    EXPECT_FALSE(s.picture(2).shaking());
    EXPECT_EQ(s.state().answer, 1);
    EXPECT_TRUE(s.state().ClickLock);
    EXPECT_FALSE(s.h.player->isPlaying());
    // The cursor is parked below the row this time: 405 x 12 / 10.
    EXPECT_FALSE(s.state().cursorParkTop);
    EXPECT_EQ(s.h.pointer.pos(), s.w.clientToGlobal(QPoint(700, 486)));
}

TEST(AnswerPictures, AClickOnAStillPictureFlashesTheAmberFrame)
{
    Stage s;
    s.addPicture(QStringLiteral("img\\a.jpg"), kBlue);
    addStill(s, QStringLiteral("img\\a"));
    TQImg &p = s.picture(1);
    auto *frame = s.w.findChild<StageFrame *>(QStringLiteral("picture1Frame"));
    ASSERT_TRUE(frame);
    bool checked = false;
    // The hook runs during the blocking 500 ms wait. By then the frame is shown 8 px around the
    // picture (550 - 8 = 542, 300 + 16 = 316) in amber, and the answer is still unset.
    s.h.clock.setSleepHook([&](int ms) {
        EXPECT_EQ(ms, 500);
        EXPECT_TRUE(frame->isVisibleTo(&s.w));
        EXPECT_EQ(frame->geometry(), QRect(542, 97, 316, 316));
        EXPECT_EQ(frame->grab().toImage().pixelColor(3, 3), QColor(0xFF, 0xCC, 0x00));
        EXPECT_EQ(s.state().answer, 0);
        checked = true;
    });
    QTest::mouseClick(p.control(), Qt::LeftButton);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(frame->isVisibleTo(&s.w));
    EXPECT_EQ(s.state().answer, 1);
    EXPECT_FALSE(p.busy());

    s.state().answer = 0;
    QTest::mouseClick(p.control(), Qt::LeftButton); // clicks are blocked now
    // The second click added no sleep, so it never reached the frame.
    EXPECT_EQ(s.h.clock.sleeps(), QList<int>{500});
    EXPECT_EQ(s.state().answer, 0);
}

TEST(AnswerPictures, AMissingPictureIsAnEmptyClickableBox)
{
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated);
        Stage s;
        WarningCatcher catcher;
        // A missing entry leaves the control without a picture at the size of the full 600 x 300
        // box, centred at (1400 - 600) / 2 = 400. The warning names the entry.
        s.row().AddPicture(QStringLiteral("img\\fehlt"), animated, false, false, false, false, false);
        TQImg &p = s.picture(1);
        EXPECT_FALSE(p.hasPicture());
        EXPECT_TRUE(p.control()->Picture().isNull());
        EXPECT_EQ(p.geometry(), QRect(400, 105, 600, 300)); // the box itself
        EXPECT_TRUE(catcher.warnings().join(QLatin1Char('\n')).contains(QStringLiteral("img\\fehlt")));

        Stage::enter(p.control());
        s.advance(100);
        Stage::leave(p.control());
        EXPECT_EQ(p.geometry(), QRect(400, 105, 600, 300)) << "neither zoom nor swap";
        QTest::mouseClick(p.control(), Qt::LeftButton);
        s.advance(200);
        EXPECT_EQ(s.state().answer, 1);
    }
}

TEST(AnswerPictures, TheReviewFramesTheChosenAndTheRightPicture)
{
    Stage s;
    struct Case
    {
        bool chosen, correct;
        QColor colour;
    };
    const QList<Case> cases = {
        {true, true, QColor(0x00, 0x80, 0x00)},
        {true, false, QColor(0xFF, 0x00, 0x00)},
        {false, true, QColor(0x00, 0xFF, 0x00)},
        {false, false, QColor()},
    };
    // Every picture is added with the fifth flag on, and its chosen and correct flags come from
    // the case. Chosen and right gives dark green, chosen and wrong gives red, right but not
    // chosen gives bright green, and neither gives no frame.
    for (qsizetype i = 0; i < cases.size(); ++i) {
        s.addPicture(QStringLiteral("img\\r%1.jpg").arg(i), kBlue);
        s.row().AddPicture(QStringLiteral("img\\r%1").arg(i), false, false, false, true, cases[i].chosen,
                           cases[i].correct);
    }
    for (int index = 1; index <= 4; ++index) {
        const Case &c = cases[index - 1];
        SCOPED_TRACE(index);
        auto *frame = s.w.findChild<StageFrame *>(QStringLiteral("picture%1Frame").arg(index));
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->isVisibleTo(&s.w), c.colour.isValid());
        if (!c.colour.isValid())
            continue;
        // The frame sits 10 px outside the picture with an 8 px pen. Pixel (4, 4) lies in the band
        // and (12, 12) lies past it.
        EXPECT_EQ(frame->geometry(), s.picture(index).geometry().adjusted(-10, -10, 10, 10));
        EXPECT_EQ(frame->penWidth(), 8);
        EXPECT_EQ(frame->grab().toImage().pixelColor(4, 4), c.colour);
        EXPECT_NE(frame->grab().toImage().pixelColor(12, 12), c.colour) << "clear inside the band";
    }
    // No picture of the review reacts to the mouse.
    for (int index = 1; index <= 4; ++index) {
        Stage::enter(s.picture(index).control());
        EXPECT_FALSE(s.picture(index).zooming());
        QTest::mouseClick(s.picture(index).control(), Qt::LeftButton);
    }
    EXPECT_FALSE(s.w.findChild<StageFrame *>(QStringLiteral("picture4Hover"))->isVisibleTo(&s.w));
    EXPECT_FALSE(s.state().ClickLock);
    EXPECT_TRUE(s.h.clock.sleeps().isEmpty());
    EXPECT_EQ(s.state().answer, 0);
}

TEST(AnswerPictures, WhileThePointerIsHiddenTheStageIgnoresHoverAndTakesPressesAsBackgroundClicks)
{
    Stage s;
    s.addPicture(QStringLiteral("img\\a.jpg"), kBlue);
    addAnimated(s, QStringLiteral("img\\a"));
    TQImg &p = s.picture(1);
    // While hidden, a press on a picture counts as a missed background click: no lock, no shake.
    s.mouse().HideMouse(true);
    Stage::enter(p.control());
    EXPECT_FALSE(p.zooming());
    QTest::mouseClick(p.control(), Qt::LeftButton);
    EXPECT_TRUE(s.state().missClick);
    EXPECT_FALSE(s.state().ClickLock);
    EXPECT_FALSE(p.shaking());

    s.mouse().ShowMouse();
    s.state().missClick = false;
    Stage::enter(p.control());
    EXPECT_TRUE(p.zooming());
    QTest::mouseClick(p.control(), Qt::LeftButton);
    EXPECT_FALSE(s.state().missClick);
    EXPECT_TRUE(p.shaking());
}

TEST(AnswerPictures, StageImagesAreFittedByTheirWidth)
{
    Stage s;
    s.addPicture(QStringLiteral("p01\\p0.jpg"), QSize(100, 50), kRed);
    TXImage chest(&s.w);
    chest.show();
    SizeStageImage(chest, 250, 73); // 182.5 rounds to the even 182
    EXPECT_FALSE(chest.isVisible());
    // The control is hidden by sizing. 182 is the width and 910 the height that SizeStageImage
    // sets.
    EXPECT_EQ(chest.size(), QSize(182, 910));
    ShowPicture(s.h.media, QStringLiteral("p01\\p0"), chest, false, 255);
    // The 100 x 50 picture is scaled to the width 182, giving 182 x 91, while the control keeps
    // its size.
    EXPECT_EQ(chest.Picture().size(), QSize(182, 91));
    EXPECT_EQ(chest.size(), QSize(182, 910)) << "auto-size stays off";
    // A missing entry clears the shown picture.
    ShowPicture(s.h.media, QStringLiteral("p01\\fehlt"), chest, false, 255);
    EXPECT_TRUE(chest.Picture().isNull());
}

// A picture that cannot be loaded stops the step with an error that names the entry and the step, whether
// the row was prepared or not.
TEST(AnswerPictures, APictureThatCannotBeLoadedIsNamedWithItsStep)
{
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(kRed);
    QByteArray huge = encodeJpeg(small, 90, true);
    // The progressive frame header declares 8192 x 8192.
    const qsizetype sof = huge.indexOf(QByteArray("\xFF\xC2", 2));
    ASSERT_GT(sof, 0);
    huge.replace(sof + 5, 4, QByteArray("\x20\x00\x20\x00", 4));

    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared);
        Stage s;
        s.addPicture(QStringLiteral("img\\ball.jpg"), kRed);
        s.h.media.add(QStringLiteral("img\\balla.jpg"), huge);
        // The current part and step are global and appear in the message. They are reset after the
        // loop so later tests start from 0.
        ctx().curPart = 3;
        ctx().curStep = 7;
        try {
            if (prepared)
                s.row().PreparePictures({QStringLiteral("img\\ball")}, false);
            addAnimated(s, QStringLiteral("img\\ball"));
            ADD_FAILURE() << "no error";
        } catch (const ImageError &e) {
            // The entry named is balla.jpg, the oversized alternative, although the added name is
            // img\ball. Whether or not the row was prepared, it stays empty afterwards.
            EXPECT_EQ(e.message(), QStringLiteral("Das Bild \"img\\balla.jpg\" (Teil 3, Schritt 7) kann nicht geladen "
                                                  "werden: Das Bild ist zu groß: 8192 × 8192 Bildpunkte, höchstens 16 "
                                                  "Megapixel sind erlaubt."));
        }
        EXPECT_EQ(s.row().pictureCount(), 0);
    }
    ctx().curPart = 0;
    ctx().curStep = 0;
}

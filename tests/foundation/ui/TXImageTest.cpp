/*
 * Tests TXImage, a picture control that can swap to a hover picture while the mouse is over it,
 * and to a click picture while a left, right or middle button is held. It also emits enter, leave,
 * button and mouse signals. Helpers send synthetic enter, leave and mouse events through
 * sendEvent. Recorder turns each signal into a string, so a whole sequence can be compared with a
 * single QStringList. filled builds solid-colour images, so comparing Picture() with kNormal,
 * kHover or kClick shows which picture is current.
 */
#include "foundation/ui/TXImage.h"

#include "TestSupport.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// QImage equality compares pixels, so one solid colour per image is enough to tell the images
// apart.
QImage filled(QColor color, QSize size = QSize(12, 8))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

const QImage kNormal = filled(Qt::red);
const QImage kHover = filled(Qt::green);
const QImage kClick = filled(Qt::blue);

// Records the control's events in order.
class Recorder
{
public:
    explicit Recorder(TXImage &image)
    {
        // The image is the context object, so the connections end with the control.
        QObject::connect(&image, &TXImage::OnMouseEnter, &image, [this](TXImage *) { log << QStringLiteral("enter"); });
        QObject::connect(&image, &TXImage::OnMouseLeave, &image, [this](TXImage *) { log << QStringLiteral("leave"); });
        QObject::connect(&image, &TXImage::OnMouseButtonDown, &image,
                         [this](TXImage *) { log << QStringLiteral("buttonDown"); });
        QObject::connect(&image, &TXImage::OnMouseButtonUp, &image,
                         [this](TXImage *) { log << QStringLiteral("buttonUp"); });
        // A button is logged as its Qt value (left 1, right 2, middle 4, back 8), followed by the
        // local position.
        QObject::connect(&image, &TXImage::OnMouseDown, &image, [this](TXImage *, Qt::MouseButton b, QPoint p) {
            log << QStringLiteral("down %1 %2,%3").arg(b).arg(p.x()).arg(p.y());
        });
        QObject::connect(&image, &TXImage::OnMouseUp, &image,
                         [this](TXImage *, Qt::MouseButton b, QPoint) { log << QStringLiteral("up %1").arg(b); });
    }
    QStringList log;
};

void enter(TXImage &image)
{
    // The local, scene and global positions are all set to (1,1).
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&image, &event);
}

void leave(TXImage &image)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&image, &event);
}

bool mouse(TXImage &image, QEvent::Type type, Qt::MouseButton button, QPoint at = QPoint(2, 3))
{
    // A press carries its button as held, while a release carries no held buttons, as for the last
    // button let go.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent event(type, at, image.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&image, &event);
    return event.isAccepted();
}

void click(TXImage &image, Qt::MouseButton button)
{
    mouse(image, QEvent::MouseButtonPress, button);
    mouse(image, QEvent::MouseButtonRelease, button);
}

} // namespace

// The defaults are hover off, click swap off and auto size on. Even with all three pictures set,
// the normal picture stays. Each left, right or middle click yields buttonDown, down, buttonUp and
// up in that order.
TEST(TXImage, WithBothSwapsOffItShowsItsPictureAndRaisesTheEvents)
{
    TXImage image;
    EXPECT_FALSE(image.HoverEnabled());
    EXPECT_FALSE(image.ChangeOnClick());
    EXPECT_TRUE(image.AutoSize());
    image.setPicture(kNormal);
    image.setHoverPicture(kHover);
    image.setHoverClick(kClick);
    Recorder events(image);

    enter(image);
    click(image, Qt::LeftButton);
    click(image, Qt::RightButton);
    click(image, Qt::MiddleButton);
    leave(image);

    EXPECT_EQ(image.Picture(), kNormal);
    QStringList expected = {QStringLiteral("enter")};
    for (const int button : {1, 2, 4}) {
        expected << QStringLiteral("buttonDown") << QStringLiteral("down %1 2,3").arg(button)
                 << QStringLiteral("buttonUp") << QStringLiteral("up %1").arg(button);
    }
    expected << QStringLiteral("leave");
    EXPECT_EQ(events.log, expected);
}

TEST(TXImage, ClickSwapNeedsAClickPictureAndALeftRightOrMiddleButton)
{
    struct Case
    {
        Qt::MouseButton button;
        bool withClickPicture;
        QStringList log;
    };
    // BackButton gives only down and up, with no button signals and no swap. A left button without
    // a click picture gives all four signals but still no swap.
    const Case cases[] = {
        // Other buttons raise only the plain mouse events.
        {Qt::BackButton, true, {QStringLiteral("down 8 2,3"), QStringLiteral("up 8")}},
        // Without a click picture nothing is swapped, but both button events come.
        {Qt::LeftButton,
         false,
         {QStringLiteral("buttonDown"), QStringLiteral("down 1 2,3"), QStringLiteral("buttonUp"),
          QStringLiteral("up 1")}},
    };
    for (const Case &c : cases) {
        TXImage image;
        image.setChangeOnClick(true);
        image.setPicture(kNormal);
        if (c.withClickPicture)
            image.setHoverClick(kClick);
        Recorder events(image);
        mouse(image, QEvent::MouseButtonPress, c.button);
        EXPECT_EQ(image.Picture(), kNormal) << c.button;
        mouse(image, QEvent::MouseButtonRelease, c.button);
        EXPECT_EQ(image.Picture(), kNormal) << c.button;
        EXPECT_EQ(events.log, c.log);
    }
}

TEST(TXImage, PressesDoNotReachTheWindowBelow)
{
    QWidget window;
    auto *image = new TXImage(&window);
    int pressesBelow = 0;
    // Counts presses reaching the parent window. Mouse events that the control leaves unaccepted
    // propagate to the parent, so a count of 0 shows TXImage accepted the press.
    struct Counter : QObject
    {
        int *count;
        explicit Counter(int *c) : count(c) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::MouseButtonPress)
                ++*count;
            return false;
        }
    } counter(&pressesBelow);
    window.installEventFilter(&counter);
    EXPECT_TRUE(mouse(*image, QEvent::MouseButtonPress, Qt::LeftButton));
    EXPECT_EQ(pressesBelow, 0);
}

TEST(TXImage, HoverSwapsToTheHoverPictureAndBack)
{
    TXImage image;
    image.setHoverEnabled(true);
    image.setPicture(kNormal);
    enter(image);
    // Hover is enabled but there is no hover picture yet, so entering changes nothing and raises
    // no swap.
    EXPECT_EQ(image.Picture(), kNormal); // no hover picture: nothing to swap
    leave(image);

    image.setHoverPicture(kHover);
    Recorder events(image);
    enter(image);
    EXPECT_EQ(image.Picture(), kHover);
    leave(image);
    EXPECT_EQ(image.Picture(), kNormal);
    EXPECT_EQ(events.log, (QStringList{QStringLiteral("enter"), QStringLiteral("leave")}));
}

TEST(TXImage, ClickPictureWhileAButtonIsHeld)
{
    struct Step
    {
        const char *action;
        const QImage *shown;
    };
    // Hover and click swaps both on.
    const Step steps[] = {
        {"enter", &kHover},    {"press", &kClick}, {"release", &kHover}, // inside: back to the hover picture
        {"press", &kClick},    {"leave", &kClick},                       // held while leaving
        {"release", &kNormal}, {"enter", &kHover}, {"leave", &kNormal},
    };
    TXImage image;
    image.setHoverEnabled(true);
    image.setChangeOnClick(true);
    image.setPicture(kNormal);
    image.setHoverPicture(kHover);
    image.setHoverClick(kClick);
    for (const Step &step : steps) {
        const QByteArray action(step.action);
        if (action == "enter")
            enter(image);
        else if (action == "leave")
            leave(image);
        else
            mouse(image, action == "press" ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, Qt::LeftButton);
        EXPECT_EQ(image.Picture(), *step.shown) << step.action;
    }
}

TEST(TXImage, APictureAssignedWhileHoveringBecomesTheNormalPicture)
{
    TXImage image;
    image.setHoverEnabled(true);
    image.setPicture(kNormal);
    image.setHoverPicture(kHover);
    enter(image);
    const QImage assigned = filled(Qt::yellow);
    // A picture set while hovering shows at once and becomes the new normal picture. Leaving keeps
    // it, and the next enter shows the hover picture again.
    image.setPicture(assigned);
    EXPECT_EQ(image.Picture(), assigned);
    leave(image);
    EXPECT_EQ(image.Picture(), assigned);
    enter(image);
    EXPECT_EQ(image.Picture(), kHover);
}

TEST(TXImage, TakesThePicturesSizeAndPaintsIt)
{
    TXImage image;
    // With auto size on, the control takes the picture's 30x20 size. The pixel checks sample the
    // middle of the hover picture and the bottom-right corner of the normal one.
    image.setPicture(filled(Qt::red, QSize(30, 20)));
    EXPECT_EQ(image.size(), QSize(30, 20));
    image.setHoverEnabled(true);
    image.setHoverPicture(filled(Qt::green, QSize(30, 20)));
    enter(image);
    EXPECT_EQ(image.grab().toImage().pixelColor(15, 10), QColor(Qt::green));
    leave(image);
    EXPECT_EQ(image.grab().toImage().pixelColor(29, 19), QColor(Qt::red));

    // With auto size off, a larger picture leaves the control at its old size.
    image.setAutoSize(false);
    image.setPicture(filled(Qt::blue, QSize(50, 50)));
    EXPECT_EQ(image.size(), QSize(30, 20));
}

TEST(TXImage, RealMouseMovesRaiseEnterAndLeave)
{
    QWidget window;
    window.resize(200, 200);
    auto *image = new TXImage(&window);
    image->setPicture(filled(Qt::red, QSize(40, 40)));
    image->move(50, 50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kStartMs));
    Recorder events(*image);
    // The image covers 50..89 in the window, so the three moves go outside, inside and outside
    // again, raising exactly one enter and one leave.
    QTest::mouseMove(&window, QPoint(10, 10));
    QTest::mouseMove(&window, QPoint(70, 70));
    QTest::mouseMove(&window, QPoint(150, 150));
    EXPECT_EQ(events.log, (QStringList{QStringLiteral("enter"), QStringLiteral("leave")}));
}

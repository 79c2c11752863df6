/*
 * Draws the test window's hand pictures in code. handOutline unites rounded rectangles for the
 * index finger, three further fingers and the palm with an ellipse rotated 50 degrees for the
 * thumb. drawHand fills that outline on a transparent pixmap, shifted by an offset, and adds
 * crease lines. The big hand and the off icon differ only in size, offset and colours.
 */
#include "HandCursor.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// A hand pointing up with its index finger; the finger tip is at (10, 1).
QPainterPath handOutline()
{
    QPainterPath hand;
    hand.addRoundedRect(QRectF(7, 1, 7, 22), 3.5, 3.5); // index finger
    const QRectF fingers[] = {{14, 11, 6.5, 14}, {20, 12.5, 6, 13}, {26, 14.5, 5.5, 11}};
    for (const QRectF &f : fingers) {
        QPainterPath finger;
        finger.addRoundedRect(f, 3, 3);
        hand = hand.united(finger);
    }
    QPainterPath palm;
    palm.addRoundedRect(QRectF(7, 17, 24.5, 18), 6, 6);
    hand = hand.united(palm);
    QPainterPath thumb;
    thumb.addEllipse(QRectF(-5, -3.5, 11, 7));
    QTransform t;
    t.translate(6, 24);
    t.rotate(50);
    hand = hand.united(t.map(thumb));
    // simplified merges the overlapping shapes, so the stroke traces only the outer contour and
    // not the seams between fingers, palm and thumb.
    return hand.simplified();
}

QPixmap drawHand(const QSize &size, const QPointF &offset, const QColor &fill, const QColor &line)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(offset);
    p.setPen(QPen(line, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(handOutline());
    // Creases between the fingers.
    p.setPen(QPen(line, 1.0));
    p.drawLine(QPointF(14.5, 19), QPointF(14.5, 24));
    p.drawLine(QPointF(20.5, 19.5), QPointF(20.5, 24.5));
    p.drawLine(QPointF(26.2, 20.5), QPointF(26.2, 25));
    return pixmap;
}

} // namespace

QPixmap BigHandPicture()
{
    return drawHand(QSize(37, 36), QPointF(0.5, 0), Qt::white, Qt::black);
}

QPoint BigHandHotSpot()
{
    // The outline's tip (10, 1), shifted by the picture's offset (0.5, 0), lies at (10.5, 1),
    // which is taken here as pixel (11, 1).
    return {11, 1};
}

QCursor BigHandCursor()
{
    const QPoint hot = BigHandHotSpot();
    return QCursor(BigHandPicture(), hot.x(), hot.y());
}

QPixmap CursorOffPicture()
{
    // Offset (7.5, 11) moves the tip (10, 1) to (17.5, 12), near the (18, 12) that StageMouse
    // subtracts to put the tip on the saved pointer position.
    return drawHand(QSize(48, 48), QPointF(7.5, 11), QColor(235, 235, 235), QColor(170, 170, 170));
}

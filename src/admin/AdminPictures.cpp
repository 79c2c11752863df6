/*
 * Paints every picture in code on each call, except the list pictures, which are cached. The
 * helper draw gives a painting function a transparent, antialiased pixmap of the requested size.
 * The shape helpers ball, person, arrow and sheet draw into a rectangle or between points in that
 * pixmap's pixel coordinates. Each public function picks a drawing by index with a switch, and an
 * index not named by a case gets the default drawing. Several helpers leave the painter with
 * changed pen and brush, so each drawing step sets its own.
 */
#include "AdminPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <functional>

namespace {

QPixmap draw(int w, int h, const std::function<void(QPainter &)> &paint)
{
    // The pixmap starts fully transparent, so whatever the painting function leaves untouched
    // stays see-through around the shapes.
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return pm;
}

void ball(QPainter &p, const QRectF &r, const QColor &c)
{
    // The gradient centre sits at 35% of the width and height from the top-left, with a radius of
    // 0.7 times the width, which puts the highlight at the upper left. For r = (4, 4, 40, 40) the
    // centre is (18, 18) and the radius is 28.
    QRadialGradient g(r.left() + r.width() * 0.35, r.top() + r.height() * 0.35, r.width() * 0.7);
    g.setColorAt(0, c.lighter(170));
    g.setColorAt(1, c.darker(130));
    p.setPen(QPen(c.darker(180), 0.8));
    p.setBrush(g);
    p.drawEllipse(r);
}

// A child or adult figure: head and shoulders, scaled into r.
void person(QPainter &p, const QRectF &r, const QColor &body, const QColor &skin = QColor(250, 205, 160))
{
    const qreal w = r.width();
    const qreal h = r.height();
    p.setPen(QPen(body.darker(160), w * 0.06));
    p.setBrush(body);
    QPainterPath shoulders;
    shoulders.moveTo(r.left() + w * 0.08, r.bottom());
    // Both control points lie at 55% of the height, so the curve's top reaches only about 66%
    // down. The head, whose bottom is at 52%, stands slightly above the shoulders.
    shoulders.cubicTo(r.left() + w * 0.08, r.top() + h * 0.55, r.right() - w * 0.08, r.top() + h * 0.55,
                      r.right() - w * 0.08, r.bottom());
    shoulders.closeSubpath();
    p.drawPath(shoulders);
    p.setPen(QPen(skin.darker(150), w * 0.05));
    p.setBrush(skin);
    // The head's diameter is bounded by both the width and the height. For r = (3, 10, 24, 34) it
    // is min(12, 14.28) = 12, and its top lies at 10 + 17.68 - 12 = 15.68.
    const qreal head = qMin(w * 0.5, h * 0.42);
    p.drawEllipse(QRectF(r.center().x() - head / 2, r.top() + h * 0.52 - head, head, head));
}

void arrow(QPainter &p, QPointF from, QPointF to, const QColor &c, qreal width)
{
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    // The line runs backwards from the tip, so its angle points back along the shaft. Turning
    // copies of it by 35 degrees either way gives the two rear corners of the head, each 2.2 times
    // the width from the tip: 8.8 px for width 4.
    const QLineF line(to, from);
    QLineF a = line;
    a.setLength(width * 2.2);
    a.setAngle(line.angle() + 35);
    QLineF b = line;
    b.setLength(width * 2.2);
    b.setAngle(line.angle() - 35);
    p.setBrush(c);
    // The head is filled without an outline. The pen stays cleared and the brush stays set after
    // return.
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({to, a.p2(), b.p2()}));
}

void sheet(QPainter &p, const QRectF &r, int lines)
{
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(QColor(120, 140, 190), 1));
    for (int i = 1; i <= lines; ++i) {
        // The lines are spaced height / (lines + 1) apart, so none touches the top or bottom edge.
        // A height of 30 with 5 lines puts one every 5 px, each inset 3 px from the sides.
        const qreal y = r.top() + i * r.height() / (lines + 1);
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
    }
}

QPixmap outlookPicture(int index)
{
    return draw(48, 48, [index](QPainter &p) {
        switch (index) {
        case 0: // children
            person(p, QRectF(3, 10, 24, 34), QColor(230, 90, 60));
            person(p, QRectF(21, 6, 24, 38), QColor(60, 120, 220));
            break;
        case 1: { // administration: a gear
            // The gear is drawn around its centre, so each tooth only needs a rotation.
            p.translate(24, 24);
            p.setPen(QPen(QColor(60, 60, 60), 1.5));
            p.setBrush(QColor(170, 175, 185));
            QPainterPath gear;
            for (int i = 0; i < 8; ++i) {
                // save and restore make every rotation start again from the translated frame
                // instead of adding up.
                p.save();
                p.rotate(i * 45);
                p.drawRoundedRect(QRectF(-4, -21, 8, 10), 1.5, 1.5);
                p.restore();
            }
            // The body, with radius 14, covers the inner ends of the teeth, which reach from 21 to
            // 11 px from the centre, so 7 px of each tooth shows.
            p.drawEllipse(QPointF(0, 0), 14, 14);
            p.setBrush(QColor(240, 240, 240));
            p.drawEllipse(QPointF(0, 0), 5, 5);
            break;
        }
        case 2: // import / export: a sheet with two arrows
            sheet(p, QRectF(14, 4, 22, 30), 5);
            arrow(p, QPointF(4, 40), QPointF(20, 40), QColor(40, 150, 40), 4);
            arrow(p, QPointF(44, 40), QPointF(30, 26), QColor(200, 60, 40), 4);
            break;
        default: { // information
            ball(p, QRectF(4, 4, 40, 40), QColor(40, 100, 210));
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(24, 14), 3.5, 3.5);
            p.drawRoundedRect(QRectF(20.5, 20, 7, 17), 2, 2);
            break;
        }
        }
    });
}

QPixmap toolbarPicture(int index)
{
    return draw(24, 24, [index](QPainter &p) {
        switch (index) {
        case 0: // new
            sheet(p, QRectF(3.5, 2.5, 14, 19), 4);
            p.setPen(QPen(QColor(20, 150, 20), 3));
            p.drawLine(QPointF(17, 11), QPointF(17, 21));
            p.drawLine(QPointF(12, 16), QPointF(22, 16));
            break;
        case 1: { // edit: a pencil over a sheet
            sheet(p, QRectF(2.5, 2.5, 14, 19), 4);
            // The pencil is drawn upright in local coordinates and then turned 45 degrees about
            // (15, 12). Its tip triangle hangs below the body, from 4 to 9 units.
            p.translate(15, 12);
            p.rotate(45);
            p.setPen(QPen(QColor(120, 80, 20), 1));
            p.setBrush(QColor(240, 190, 40));
            p.drawRect(QRectF(-2.5, -10, 5, 14));
            p.setBrush(QColor(250, 220, 170));
            p.drawPolygon(QPolygonF({QPointF(-2.5, 4), QPointF(2.5, 4), QPointF(0, 9)}));
            break;
        }
        case 2: // delete
            p.setPen(QPen(QColor(210, 30, 30), 4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(5, 5), QPointF(19, 19));
            p.drawLine(QPointF(19, 5), QPointF(5, 19));
            break;
        case 3: // test: a green play mark
            p.setPen(QPen(QColor(20, 110, 20), 1));
            p.setBrush(QColor(50, 180, 50));
            p.drawPolygon(QPolygonF({QPointF(6, 3), QPointF(21, 12), QPointF(6, 21)}));
            break;
        case 4: // report
            sheet(p, QRectF(4.5, 1.5, 15, 21), 6);
            break;
        case 5: { // refresh: a circular arrow
            p.setPen(QPen(QColor(30, 110, 200), 2.6, Qt::SolidLine, Qt::RoundCap));
            // Angles are in sixteenths of a degree. The arc starts at 60 degrees and runs 280,
            // which leaves an 80-degree gap at the upper right where the head polygon sits.
            p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 280 * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(30, 110, 200));
            p.drawPolygon(QPolygonF({QPointF(14, 1), QPointF(20, 5.5), QPointF(13.5, 9)}));
            break;
        }
        default: // replay: a loudspeaker with a play mark
            p.setPen(QPen(QColor(60, 60, 60), 1));
            p.setBrush(QColor(120, 120, 130));
            p.drawPolygon(QPolygonF(
                {QPointF(2, 9), QPointF(7, 9), QPointF(12, 4), QPointF(12, 20), QPointF(7, 15), QPointF(2, 15)}));
            p.setBrush(QColor(50, 180, 50));
            p.drawPolygon(QPolygonF({QPointF(14, 7), QPointF(23, 12), QPointF(14, 17)}));
            break;
        }
    });
}

QPixmap listPicture(int index)
{
    return draw(16, 16, [index](QPainter &p) {
        switch (index) {
        case 0:
        case 1: {
            // Cases 0 and 1 share the colours and differ only in which triangle is drawn.
            const bool up = index == 0;
            p.setPen(QPen(QColor(20, 110, 20), 1));
            p.setBrush(QColor(40, 170, 40));
            if (up)
                p.drawPolygon(QPolygonF({QPointF(8, 3), QPointF(14, 12), QPointF(2, 12)}));
            else
                p.drawPolygon(QPolygonF({QPointF(2, 4), QPointF(14, 4), QPointF(8, 13)}));
            break;
        }
        case 7:
            person(p, QRectF(2, 1, 12, 15), QColor(60, 120, 220));
            break;
        case 8: // person at a board
            p.setPen(QPen(QColor(90, 60, 30), 1));
            p.setBrush(QColor(30, 90, 60));
            p.drawRect(QRectF(5.5, 1.5, 10, 8));
            person(p, QRectF(0, 5, 9, 11), QColor(230, 90, 60));
            break;
        default: {
            static const QColor colors[] = {QColor(150, 150, 150), QColor(220, 30, 30), QColor(240, 210, 20),
                                            QColor(30, 170, 30), QColor(40, 90, 220)};
            // qBound maps indexes 2 to 6 onto the five colours 0 to 4. Any other index not handled
            // above is clamped first, so below 2 gives grey and above 6 gives blue.
            ball(p, QRectF(2.5, 2.5, 11, 11), colors[qBound(2, index, 6) - 2]);
            break;
        }
        }
    });
}

} // namespace

namespace AdminPictures {

QPixmap outlook(int index)
{
    return outlookPicture(index);
}

QIcon toolbar(int index)
{
    return QIcon(toolbarPicture(index));
}

QPixmap list(int index)
{
    // The cache is static, so it is shared by all callers. Each slot is painted on its first
    // request and the same pixmap is returned afterwards.
    static QPixmap cache[9];
    QPixmap &pm = cache[qBound(0, index, 8)];
    if (pm.isNull())
        pm = listPicture(index);
    return pm;
}

QIcon speaker()
{
    return QIcon(draw(16, 16, [](QPainter &p) {
        p.setPen(QPen(QColor(50, 50, 50), 1));
        p.setBrush(QColor(110, 110, 120));
        p.drawPolygon(QPolygonF(
            {QPointF(1.5, 6), QPointF(5, 6), QPointF(9, 2), QPointF(9, 14), QPointF(5, 10), QPointF(1.5, 10)}));
        p.setBrush(Qt::NoBrush);
        // Both arcs span from -60 to +60 degrees, so the sound waves open to the right of the
        // speaker.
        p.drawArc(QRectF(7, 4, 6, 8), -60 * 16, 120 * 16);
        p.drawArc(QRectF(6, 1.5, 9.5, 13), -60 * 16, 120 * 16);
    }));
}

QPixmap hourglass()
{
    return draw(48, 48, [](QPainter &p) {
        p.setPen(QPen(QColor(110, 70, 30), 3));
        p.drawLine(QPointF(10, 5), QPointF(38, 5));
        p.drawLine(QPointF(10, 43), QPointF(38, 43));
        p.setPen(QPen(QColor(60, 90, 140), 1.5));
        p.setBrush(QColor(220, 235, 250));
        QPainterPath glass;
        glass.moveTo(13, 7);
        glass.lineTo(35, 7);
        // The outline runs as two cubic halves that meet in a neck 4 px wide, from x 22 to 26, at
        // y 24.
        glass.cubicTo(35, 18, 26, 20, 26, 24);
        glass.cubicTo(26, 28, 35, 30, 35, 41);
        glass.lineTo(13, 41);
        glass.cubicTo(13, 30, 22, 28, 22, 24);
        glass.cubicTo(22, 20, 13, 18, 13, 7);
        p.drawPath(glass);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 180, 60));
        // The sand is two triangles: one narrowing toward the neck in the upper bulb and one
        // heaped on the bottom.
        p.drawPolygon(QPolygonF({QPointF(17, 14), QPointF(31, 14), QPointF(24, 22)}));
        p.drawPolygon(QPolygonF({QPointF(24, 32), QPointF(32, 40), QPointF(16, 40)}));
    });
}

QPixmap info(int index)
{
    // Index 0 gives the round sign. Every other index gives the two figures with the book.
    if (index == 0) {
        return draw(96, 96, [](QPainter &p) {
            ball(p, QRectF(4, 4, 88, 88), QColor(240, 150, 30));
            QFont f(QStringLiteral("Arial"));
            f.setPixelSize(40);
            f.setBold(true);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRectF(4, 4, 88, 88), Qt::AlignCenter, QStringLiteral("RZ"));
        });
    }
    return draw(96, 64, [](QPainter &p) {
        person(p, QRectF(4, 14, 30, 48), QColor(230, 90, 60));
        person(p, QRectF(60, 10, 32, 52), QColor(60, 120, 220));
        p.setPen(QPen(QColor(120, 40, 40), 1.5));
        p.setBrush(QColor(250, 240, 210));
        // The book is a six-point polygon between the two figures. The line drawn at x 48 is its
        // spine.
        p.drawPolygon(QPolygonF(
            {QPointF(30, 44), QPointF(48, 40), QPointF(66, 44), QPointF(66, 60), QPointF(48, 56), QPointF(30, 60)}));
        p.drawLine(QPointF(48, 40), QPointF(48, 56));
    });
}

} // namespace AdminPictures

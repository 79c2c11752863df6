/*
 * Draws the demo's answer and instruction pictures from painter calls. Each drawing function
 * paints on a 400 x 300 card around its middle (200, 150). A name table maps entry names to these
 * functions, and paint looks a name up, prepares a fresh image and painter, fits the card into the
 * picture and runs the drawing. The public functions only choose the background: white for the
 * plain picture, warm yellow for the alternatives.
 */
#include "DemoPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <map>

namespace {

using Drawing = std::function<void(QPainter &)>;

void ball(QPainter &p)
{
    // Drawn in this order, the yellow upright band lies over the white flat band where the two
    // cross.
    p.setBrush(QColor(220, 40, 40));
    p.drawEllipse(QPointF(200, 150), 110, 110);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(200, 150), 110, 28);
    p.setBrush(QColor(255, 210, 40));
    p.drawEllipse(QPointF(200, 150), 28, 110);
}

void house(QPainter &p)
{
    p.setBrush(QColor(240, 200, 120));
    p.drawRect(110, 130, 180, 140);
    p.setBrush(QColor(180, 50, 40));
    p.drawPolygon(QPolygonF({QPointF(90, 135), QPointF(200, 35), QPointF(310, 135)}));
    p.setBrush(QColor(120, 80, 40));
    p.drawRect(180, 190, 40, 80);
    p.setBrush(QColor(150, 200, 240));
    p.drawRect(130, 160, 35, 35);
    p.drawRect(235, 160, 35, 35);
}

void tree(QPainter &p)
{
    p.setBrush(QColor(120, 80, 40));
    p.drawRect(180, 170, 40, 110);
    p.setBrush(QColor(50, 150, 60));
    p.drawEllipse(QPointF(200, 120), 100, 90);
    p.drawEllipse(QPointF(140, 160), 55, 45);
    p.drawEllipse(QPointF(260, 160), 55, 45);
}

void sun(QPainter &p)
{
    p.setBrush(QColor(255, 200, 0));
    p.setPen(QPen(QColor(255, 170, 0), 10, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 12; ++i) {
        // save and restore give each ray the unrotated painter, so ray i lies at i x 30 degrees
        // around the middle and 12 rays fill the circle.
        p.save();
        p.translate(200, 150);
        p.rotate(i * 30);
        p.drawLine(QPointF(85, 0), QPointF(130, 0));
        p.restore();
    }
    // With the pen off, the disc gets no orange outline; its radius of 70 against the rays' start
    // at 85 leaves a ring of background between them.
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(200, 150), 70, 70);
}

void car(QPainter &p)
{
    p.setBrush(QColor(40, 90, 200));
    QPainterPath body;
    body.moveTo(40, 200);
    body.lineTo(40, 150);
    body.lineTo(110, 145);
    body.lineTo(150, 90);
    body.lineTo(270, 90);
    body.lineTo(310, 145);
    body.lineTo(360, 155);
    body.lineTo(360, 200);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(QColor(180, 220, 250));
    p.drawPolygon(QPolygonF({QPointF(160, 100), QPointF(205, 100), QPointF(205, 140), QPointF(130, 140)}));
    p.drawPolygon(QPolygonF({QPointF(215, 100), QPointF(262, 100), QPointF(292, 140), QPointF(215, 140)}));
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(110, 205), 35, 35);
    p.drawEllipse(QPointF(290, 205), 35, 35);
}

void flower(QPainter &p)
{
    p.setPen(QPen(QColor(50, 140, 50), 10));
    p.drawLine(QPointF(200, 150), QPointF(200, 285));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 90, 160));
    for (int i = 0; i < 6; ++i) {
        p.save();
        p.translate(200, 120);
        p.rotate(i * 60);
        // Each petal's centre lies 50 above the pivot (200, 120), and six turns of 60 degrees
        // place the petals all round the yellow centre drawn last.
        p.drawEllipse(QPointF(0, -50), 28, 45);
        p.restore();
    }
    p.setBrush(QColor(255, 210, 40));
    p.drawEllipse(QPointF(200, 120), 32, 32);
}

// Extra picture "hear well": an ear.
void ear(QPainter &p)
{
    p.setBrush(QColor(240, 190, 160));
    p.drawEllipse(QPointF(200, 150), 85, 120);
    p.setBrush(QColor(215, 150, 120));
    p.drawEllipse(QPointF(205, 140), 45, 75);
    p.setBrush(QColor(240, 190, 160));
    p.drawEllipse(QPointF(220, 165), 22, 40);
}

// Extra picture "click": a computer mouse.
void mouse(QPainter &p)
{
    p.setPen(QPen(QColor(90, 90, 90), 6, Qt::SolidLine, Qt::RoundCap));
    QPainterPath cable;
    cable.moveTo(200, 45);
    cable.cubicTo(200, 10, 300, 40, 330, 10);
    // Without a brush only the line of the open cable path is drawn, so the area under the curve
    // is not filled.
    p.setBrush(Qt::NoBrush);
    p.drawPath(cable);
    p.setPen(QPen(QColor(90, 90, 90), 4));
    p.setBrush(QColor(225, 225, 230));
    // Corner radii of 70 are half the width of 140, so the top and bottom of the body are full
    // half circles.
    p.drawRoundedRect(QRectF(130, 45, 140, 230), 70, 70);
    p.drawLine(QPointF(200, 45), QPointF(200, 130));
    p.drawLine(QPointF(133, 130), QPointF(267, 130));
    p.setBrush(QColor(230, 60, 60));
    p.drawRoundedRect(QRectF(134, 49, 64, 79), 30, 30);
}

const std::map<QString, Drawing> &drawings()
{
    // Built once, on the first call; std::map keeps the names sorted, so names() lists them in
    // that order and not as written here.
    static const std::map<QString, Drawing> all = {
        {QStringLiteral("auto"), car},     {QStringLiteral("ball"), ball},  {QStringLiteral("baum"), tree},
        {QStringLiteral("blume"), flower}, {QStringLiteral("haus"), house}, {QStringLiteral("sonne"), sun},
        {QStringLiteral("maus"), mouse},   {QStringLiteral("ohr"), ear},
    };
    return all;
}

QImage paint(const QString &name, const QColor &background)
{
    const auto it = drawings().find(name);
    // An unknown name gives a null image and draws nothing.
    if (it == drawings().end())
        return {};
    QImage image(DemoPictures::kSize, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The drawings are made on a 400 x 300 card; the picture shows them at 60 % in its middle.
    constexpr double scale = 0.6;
    // For the 200 x 300 picture the card becomes 240 x 180, so the shift is (200 - 240) / 2 = -20
    // across and (300 - 180) / 2 = 60 down. This puts the card's middle (200, 150) at -20 + 120 =
    // 100 and 60 + 90 = 150, the picture's middle.
    painter.translate((image.width() - 400 * scale) / 2, (image.height() - 300 * scale) / 2);
    painter.scale(scale, scale);
    it->second(painter);
    return image;
}

} // namespace

namespace DemoPictures {

QStringList names()
{
    QStringList result;
    for (const auto &[name, drawing] : drawings())
        result << name;
    return result;
}

QImage draw(const QString &name)
{
    return paint(name, Qt::white);
}

QStringList namesWithAlternative()
{
    return {QStringLiteral("ball"), QStringLiteral("haus"), QStringLiteral("sonne")};
}

QImage drawAlternative(const QString &name)
{
    // A drawable name outside the fixed list of three still gives a null image here.
    return namesWithAlternative().contains(name) ? paint(name, QColor(255, 236, 170)) : QImage();
}

} // namespace DemoPictures

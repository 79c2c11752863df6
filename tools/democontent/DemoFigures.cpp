#include "DemoFigures.h"

#include "OggVorbisWriter.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

const QColor kSkin(250, 210, 175);
const QColor kLips(190, 50, 60);

// The presenter's frame: 300 x 500, the mouth (drawn by the mouth pictures) at kMouth.
constexpr int kPresenterWidth = 300;
constexpr int kPresenterHeight = 500;
const QPointF kPresenterMouth(150, 168);
// The mouth pictures are 80 x 40; on the figure a mouth picture is 157/1000 of the design width wide,
// about 47 px of a 300 px frame and 24 px high. Its top stands at MouthY + half its height, so MouthY
// lies one picture height above the centre of the mouth.
constexpr int kMouthPictureHeightOnFrame = 24;

QImage canvas(int width, int height, const QColor &background = Qt::white)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(background);
    return image;
}

QByteArray description(int refWidth, QPointF mouthCentre)
{
    return QStringLiteral("%1\r\n%2\r\n%3\r\n")
        .arg(refWidth)
        .arg(std::lround(mouthCentre.x()))
        .arg(std::lround(mouthCentre.y()) - kMouthPictureHeightOnFrame)
        .toLatin1();
}

// Frame p<n> of the presenter: a round fellow in a green jumper who raises his right arm from frame
// 50 to frame 69 (towards the mouse picture beside him).
QImage presenter(int n)
{
    QImage image = canvas(kPresenterWidth, kPresenterHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double raise = qBound(0.0, (n - 50) / 19.0, 1.0);

    // Legs and shoes.
    p.setBrush(QColor(60, 70, 120));
    p.drawRoundedRect(QRectF(105, 360, 38, 110), 14, 14);
    p.drawRoundedRect(QRectF(157, 360, 38, 110), 14, 14);
    p.setBrush(QColor(80, 50, 30));
    p.drawEllipse(QRectF(90, 455, 60, 30));
    p.drawEllipse(QRectF(150, 455, 60, 30));
    // Arms: the left one hangs, the right one rises.
    p.setPen(QPen(QColor(40, 140, 70), 30, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(85, 250), QPointF(60, 350));
    const double angle = (60 - 130 * raise) * std::numbers::pi / 180; // from the hanging arm to above
    const QPointF shoulder(215, 250);
    const QPointF hand = shoulder + QPointF(std::cos(angle) * 100 * 0.5 + 10, std::sin(angle) * 100);
    p.drawLine(shoulder, hand);
    p.setPen(Qt::NoPen);
    p.setBrush(kSkin);
    p.drawEllipse(QPointF(60, 355), 17, 17);
    p.drawEllipse(hand, 17, 17);
    // Body.
    p.setBrush(QColor(40, 160, 80));
    p.drawRoundedRect(QRectF(75, 220, 150, 160), 50, 50);
    p.setBrush(QColor(255, 220, 60));
    p.drawEllipse(QPointF(150, 290), 22, 22);
    // Head with hair, ears, eyes and nose; the mouth comes from the mouth pictures.
    p.setBrush(kSkin);
    p.drawEllipse(QPointF(82, 130), 16, 22);
    p.drawEllipse(QPointF(218, 130), 16, 22);
    p.drawEllipse(QPointF(150, 130), 70, 80);
    p.setBrush(QColor(150, 80, 30));
    QPainterPath hair;
    hair.moveTo(80, 110);
    hair.cubicTo(80, 20, 220, 20, 220, 110);
    hair.cubicTo(190, 70, 120, 70, 80, 110);
    p.drawPath(hair);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(122, 120), 15, 17);
    p.drawEllipse(QPointF(178, 120), 15, 17);
    p.setBrush(QColor(40, 60, 120));
    p.drawEllipse(QPointF(124 + 3 * raise, 123), 7, 8);
    p.drawEllipse(QPointF(180 + 3 * raise, 123), 7, 8);
    p.setBrush(QColor(230, 160, 130));
    p.drawEllipse(QPointF(150, 145), 9, 7);
    return image;
}

// The presenter's mouth: closed (m1), half open (m2), open (m3), on the colour of his face.
QImage mouth(int stage)
{
    QImage image = canvas(80, 40, kSkin);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (stage == 1) {
        p.setPen(QPen(kLips, 5, Qt::SolidLine, Qt::RoundCap));
        QPainterPath smile;
        smile.moveTo(14, 16);
        smile.quadTo(40, 30, 66, 16);
        p.drawPath(smile);
        return image;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kLips);
    const double open = stage == 2 ? 9 : 16;
    p.drawEllipse(QPointF(40, 20), 26, open);
    p.setBrush(QColor(90, 20, 30));
    p.drawEllipse(QPointF(40, 20), 20, open - 4);
    if (stage == 3) {
        p.setBrush(QColor(230, 110, 120));
        p.drawEllipse(QPointF(40, 30), 12, 5);
    }
    return image;
}

// A computer mouse beside the presenter: p42 alone, p84 with its cable, p841 with the left button
// pressed.
QImage computerMouse(bool cable, bool pressed)
{
    QImage image = canvas(360, 300);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (cable) {
        p.setPen(QPen(QColor(60, 60, 60), 6));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(180, 60);
        path.cubicTo(180, 10, 300, 40, 340, 10);
        p.drawPath(path);
    }
    p.setPen(QPen(QColor(70, 70, 80), 4));
    p.setBrush(QColor(225, 228, 235));
    p.drawRoundedRect(QRectF(110, 60, 140, 220), 70, 70);
    p.setBrush(pressed ? QColor(220, 60, 60) : QColor(200, 204, 214));
    QPainterPath left;
    left.moveTo(180, 62);
    left.lineTo(180, 150);
    left.lineTo(112, 150);
    left.cubicTo(112, 90, 140, 62, 180, 62);
    p.drawPath(left);
    p.drawLine(QPointF(180, 62), QPointF(180, 150));
    p.drawLine(QPointF(180, 150), QPointF(248, 150));
    return image;
}

// Frame <set><stage> of the teacher: set a looks at the child, set b aside; stage 1 silent, 2 speaking,
// 3 speaking loudly.
QImage teacher(QChar set, int stage)
{
    QImage image = canvas(300, 450);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Hair behind, body, neck.
    p.setBrush(QColor(110, 60, 30));
    p.drawRoundedRect(QRectF(70, 60, 160, 200), 70, 70);
    p.setBrush(QColor(200, 60, 110));
    p.drawRoundedRect(QRectF(50, 260, 200, 190), 60, 60);
    p.setBrush(kSkin);
    p.drawRect(QRectF(130, 220, 40, 50));
    // Face, fringe, eyes.
    p.drawEllipse(QPointF(150, 150), 62, 75);
    p.setBrush(QColor(110, 60, 30));
    QPainterPath fringe;
    fringe.moveTo(88, 130);
    fringe.cubicTo(90, 60, 210, 60, 212, 130);
    fringe.cubicTo(180, 95, 120, 95, 88, 130);
    p.drawPath(fringe);
    const double look = set == QLatin1Char('a') ? 0 : 6;
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(127, 140), 13, 10);
    p.drawEllipse(QPointF(173, 140), 13, 10);
    p.setBrush(QColor(60, 110, 60));
    p.drawEllipse(QPointF(127 + look, 141), 6, 6);
    p.drawEllipse(QPointF(173 + look, 141), 6, 6);
    // Mouth.
    p.setBrush(kLips);
    if (stage == 1) {
        p.drawRoundedRect(QRectF(132, 183, 36, 6), 3, 3);
    } else {
        const double open = stage == 2 ? 7 : 13;
        p.drawEllipse(QPointF(150, 186), 18, open);
        p.setBrush(QColor(90, 20, 30));
        p.drawEllipse(QPointF(150, 186), 13, open - 3);
    }
    // Earrings for set b, so the swap shows.
    if (set == QLatin1Char('b')) {
        p.setBrush(QColor(255, 200, 0));
        p.drawEllipse(QPointF(88, 175), 6, 6);
        p.drawEllipse(QPointF(212, 175), 6, 6);
    }
    return image;
}

} // namespace

namespace DemoFigures {

QList<Frame> frames()
{
    QList<Frame> list;
    for (int n = 50; n <= 69; ++n)
        list.append({QStringLiteral("p03/p%1").arg(n), presenter(n), description(kPresenterWidth, kPresenterMouth)});
    list.append({QStringLiteral("p03/p42"), computerMouse(false, false), {}});
    list.append({QStringLiteral("p03/p84"), computerMouse(true, false), {}});
    list.append({QStringLiteral("p03/p841"), computerMouse(true, true), {}});
    for (int stage = 1; stage <= 3; ++stage)
        list.append({QStringLiteral("p04/m%1").arg(stage), mouth(stage), {}});
    for (const QChar set : {QLatin1Char('a'), QLatin1Char('b')}) {
        for (int stage = 1; stage <= 3; ++stage)
            list.append({QStringLiteral("p02/%1%2").arg(set).arg(stage), teacher(set, stage),
                         description(300, QPointF(150, 186))});
    }
    return list;
}

QByteArray clickSound()
{
    constexpr int rate = 22050;
    std::vector<qint16> samples(rate * 60 / 1000);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        const double knock =
            std::sin(2 * std::numbers::pi * 1800 * t) + 0.5 * std::sin(2 * std::numbers::pi * 3100 * t);
        samples[i] = qint16(std::lround(12000 * knock * std::exp(-t / 0.008)));
    }
    return encodeOggVorbis(samples, 1, rate, 0x636c6963);
}

} // namespace DemoFigures

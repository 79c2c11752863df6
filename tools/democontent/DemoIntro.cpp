/*
 * Draws and synthesises the media of the mouse training, balloon game and farewell, adds their
 * test to tests.ini and lists the sentences to be spoken. writeDefinitions expects tests.ini to
 * exist already, since it reads the file and appends to it. mediaEntries produces every picture
 * and sound as a name with its bytes, writeMedia stores them under the media folder, and
 * spokenSounds only pairs each sentence with its target path; the speaking itself is left to the
 * caller.
 */
#include "DemoIntro.h"

#include "ContentFiles.h"
#include "DemoFigures.h"
#include "JpegWriter.h"
#include "OggVorbisWriter.h"
#include "platform/Cp1252.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>
#include <random>

namespace {

// item is the sound's file name without extension under snd1de; text is what is spoken into it.
struct SpokenItem
{
    const char *item;
    const char *text;
};

constexpr SpokenItem kSpokenItems[] = {
    {"mm_001", "Hallo! Ich bin Zidi. Heute lernst du die Maus kennen."},
    {"mm_002", "Das ist eine Computermaus."},
    {"mm_003", "Mit ihr kannst du auf dem Bildschirm etwas zeigen."},
    {"mm_004", "Leg deine Hand so auf die Maus."},
    {"mm_005", "Mit dem Zeigefinger drückst du auf die linke Taste."},
    {"mm_006", "Hör mal, so klingt ein Klick."},
    {"mm_007", "Jetzt bist du dran!"},
    {"mm_008", "Schau, aus der Kiste fliegt ein Luftballon."},
    {"mm_009", "Klicke auf den Luftballon, dann platzt er."},
    {"mm_010", "Super!"},
    {"mm_011", "Toll gemacht!"},
    {"mm_012", "Prima, das kannst du schon sehr gut."},
    {"mm_013", "Das war daneben. Versuch es noch einmal."},
    {"mm_014", "Fast! Klicke genau auf den Ballon."},
    {"mm_015", "Jetzt kommen vier Bilder."},
    {"mm_016", "Schau sie dir gut an."},
    {"mm_017", "Ich sage dir, welches Bild du anklicken sollst."},
    {"mm_018", "Klicke auf den grünen Kreis."},
    {"mm_019", "Richtig! Das ist der grüne Kreis."},
    {"mm_020", "Das war nicht der grüne Kreis."},
    {"mm_021", "Schau noch einmal genau hin."},
    {"mm_022", "Jetzt kannst du mit der Maus umgehen."},
    {"mm_023", "Dann fangen wir an!"},
    {"mm_030", "Jetzt mache ich mich ein bisschen kleiner."},
    {"mm_031", "So haben die Bilder mehr Platz."},
    {"TV_I_034", "Du hast alle Aufgaben geschafft."},
    {"TV_I_035", "Das hast du ganz toll gemacht."},
    {"TV_I_036", "Auf Wiedersehen!"},
};

// The balloons' colours in the order of their letters b, r, y, g, p, d, f, m, k, o.
const QColor kBalloonColours[] = {QColor(40, 90, 220),  QColor(220, 30, 40),  QColor(250, 215, 0),
                                  QColor(30, 170, 60),  QColor(150, 60, 190), QColor(20, 40, 110),
                                  QColor(0, 170, 170),  QColor(220, 40, 160), QColor(120, 200, 40),
                                  QColor(250, 130, 20)};
// Letter i names balloon colour i; the loops use only the ten letters, not the terminating NUL.
constexpr char kBalloonLetters[] = "brygpdfmko";

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QImage chest(bool open)
{
    // The lid is drawn before the body so that the body covers the lid's lower edge; the body and
    // the lock are drawn in both states.
    QImage image = canvas(340, 240);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 50, 20), 4));
    if (open) {
        p.setBrush(QColor(60, 30, 10));
        p.drawRect(QRectF(20, 70, 300, 40)); // the dark opening
        p.setBrush(QColor(170, 110, 50));
        p.drawPolygon(QPolygonF({QPointF(20, 70), QPointF(320, 70), QPointF(300, 10), QPointF(40, 10)}));
    } else {
        p.setBrush(QColor(170, 110, 50));
        p.drawRoundedRect(QRectF(20, 50, 300, 60), 30, 30);
    }
    p.setBrush(QColor(150, 90, 40));
    p.drawRect(QRectF(20, 100, 300, 130));
    p.setBrush(QColor(230, 190, 60));
    p.drawRect(QRectF(150, 110, 40, 40));
    return image;
}

QImage balloon(const QColor &colour, bool popped)
{
    QImage image = canvas(150, 200);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A popped balloon is ten rays, 36 degrees apart, from radius 20 to 60 around the balloon's
    // centre.
    if (popped) {
        p.setPen(QPen(colour, 8, Qt::SolidLine, Qt::RoundCap));
        for (int ray = 0; ray < 10; ++ray) {
            const double a = ray * 2 * std::numbers::pi / 10;
            p.drawLine(QPointF(75 + 20 * std::cos(a), 80 + 20 * std::sin(a)),
                       QPointF(75 + 60 * std::cos(a), 80 + 60 * std::sin(a)));
        }
        return image;
    }
    p.setPen(QPen(QColor(80, 80, 80), 2));
    p.drawLine(QPointF(75, 150), QPointF(70, 198));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Body first, then the knot below it and a lighter highlight on top; the string is drawn
    // before them so the body hides its upper end.
    p.drawEllipse(QRectF(15, 10, 120, 140));
    p.drawPolygon(QPolygonF({QPointF(68, 148), QPointF(82, 148), QPointF(75, 158)}));
    p.setBrush(colour.lighter(160));
    p.drawEllipse(QRectF(40, 35, 22, 30));
    return image;
}

// The four practice pictures: a red square, the green circle (the right one), a blue triangle and an
// orange star. Square, so that the row of four fits the stage.
QImage practice(int index)
{
    QImage image = canvas(300, 300);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes are laid out around x = 200; shifting by 50 centres them in the 300 px picture,
    // e.g. the square 110 to 290 lands at 60 to 240.
    p.translate(-50, 0);
    p.setPen(QPen(QColor(60, 60, 60), 4));
    switch (index) {
    case 0:
        p.setBrush(QColor(220, 40, 40));
        p.drawRect(QRectF(110, 60, 180, 180));
        break;
    case 1:
        p.setBrush(QColor(40, 170, 70));
        p.drawEllipse(QPointF(200, 150), 95, 95);
        break;
    case 2:
        p.setBrush(QColor(50, 90, 220));
        p.drawPolygon(QPolygonF({QPointF(200, 50), QPointF(310, 250), QPointF(90, 250)}));
        break;
    default: {
        p.setBrush(QColor(250, 140, 20));
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            // Ten points starting at the top, 36 degrees apart, alternating outer radius 110 and
            // inner radius 45, give a five-pointed star.
            const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
            const double r = i % 2 ? 45 : 110;
            star << QPointF(200 + r * std::cos(a), 155 + r * std::sin(a));
        }
        p.drawPolygon(star);
    }
    }
    return image;
}

// A frame of the opening animation (the mouse runs across the stage to a heap of balloons) or the closing
// one (balloons rise and a sun comes up). Wide and low, so that the stage-wide frames stay small.
QImage animationFrame(bool opening, int n, int count)
{
    QImage image = canvas(420, 90);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // t runs from 0 at frame 1 to 1 at frame count, so count must be above 1; with 84 frames,
    // frame 43 gives t = 42/83.
    const double t = double(n - 1) / (count - 1);
    // The ground keeps a white edge below it: the bottom left pixel's colour is the frame's transparent one.
    p.setBrush(QColor(120, 190, 90));
    // The ground ends at y 84, leaving six white rows below it in the 90 px frame.
    p.drawRect(QRectF(0, 76, 420, 8));
    if (opening) {
        // The mouse runs from x 20 to x 350, ending just before the heap at x 370; its tail swings
        // with sin(n) from frame to frame.
        const double x = 20 + 330 * t;
        p.setBrush(QColor(140, 140, 150));
        p.drawEllipse(QRectF(x, 55, 44, 24));
        p.drawEllipse(QRectF(x + 32, 50, 16, 16));
        p.setPen(QPen(QColor(140, 140, 150), 2));
        p.drawLine(QPointF(x, 68), QPointF(x - 18, 60 + 6 * std::sin(n)));
        p.setPen(Qt::NoPen);
        for (int b = 0; b < 3; ++b) {
            // Colours 0, 3 and 6 of the balloon table.
            p.setBrush(kBalloonColours[b * 3]);
            p.drawEllipse(QRectF(370 + b * 14, 20 + (b % 2) * 10, 16, 20));
        }
    } else {
        p.setBrush(QColor(250, 210, 40));
        p.drawEllipse(QPointF(210, 95 - 60 * t), 22, 22);
        for (int b = 0; b < 6; ++b) {
            p.setBrush(kBalloonColours[b]);
            // Each balloon rises at its own speed, 0.6 to 1.1 times 80 px; at t = 1 the last one
            // reaches y 70 - 88 = -18, out of the frame.
            const double y = 70 - 80 * t * (0.6 + 0.1 * b);
            p.drawEllipse(QRectF(30 + b * 65, y, 18, 22));
        }
    }
    return image;
}

std::vector<qint16> tone(int ms, const std::function<double(double)> &wave)
{
    constexpr int rate = 22050;
    // The rate is widened before multiplying; 250 ms gives 22050 * 250 / 1000 = 5512 samples after
    // truncation.
    std::vector<qint16> samples(static_cast<size_t>(rate) * ms / 1000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = qint16(std::lround(12000 * qBound(-1.0, wave(double(i) / rate), 1.0)));
    return samples;
}

QByteArray poppingSound()
{
    // A fixed seed gives the same noise, and so the same sound file, on every build.
    std::mt19937 noise(7);
    std::uniform_real_distribution<double> d(-1, 1);
    return encodeOggVorbis(tone(250, [&](double t) { return d(noise) * std::exp(-t / 0.04); }), 1, 22050,
                           0x706c6f70);
}

// The squeak under the animations: a mouse's rising chirps, as long as the animation runs.
QByteArray squeakSound(int ms)
{
    return encodeOggVorbis(tone(ms,
                                [](double t) {
                                    // Each 0.6 s period starts with a 0.18 s chirp rising from
                                    // 1800 to 2250 Hz and then stays silent; 4300 ms give eight
                                    // chirp starts, the last cut after 0.1 s.
                                    const double chirp = std::fmod(t, 0.6);
                                    const double f = 1800 + 2500 * chirp;
                                    return chirp < 0.18 ? 0.6 * std::sin(2 * std::numbers::pi * f * t) : 0.0;
                                }),
                           1, 22050, 0x73717565);
}

QByteArray jpeg(const QImage &image)
{
    return encodeJpeg(image, 90);
}

} // namespace

namespace DemoIntro {

void writeDefinitions(const QString &configDir)
{
    const QString path = configDir + QStringLiteral("tests.ini");
    QByteArray ini = ContentFiles::read(path);
    // The empty first string makes the block start with CRLF, separating it from what tests.ini
    // already holds, and the empty last one ends it with CRLF; the text is written in code page
    // 1252.
    ini += Cp1252::encode(QStringList{
        QString(),
        QStringLiteral("; Mouse training, balloon game, the vocabulary part and the farewell. The balloon game"),
        QStringLiteral("; has no end of its own: the pause's abort ends it (in navigation mode Right or Down)."),
        QStringLiteral("[TEST2]"),
        QStringLiteral("title=Maustraining mit Kurztest (Demo)"),
        QStringLiteral("order=002"),
        QStringLiteral("language=1"),
        QStringLiteral("ver=1"),
        QStringLiteral("usebw=1"),
        QStringLiteral("animated=1"),
        QStringLiteral("repeats=2"),
        QStringLiteral("waittime=10"),
        QStringLiteral("part1=INTRO3"),
        QStringLiteral("part2=BALLONGAME"),
        QStringLiteral("part3=wortschatz"),
        QStringLiteral("part4=OUTTRO3"),
        QStringLiteral("score1=3"),
        QStringLiteral("score1anz=3"),
        QStringLiteral("score1name=Wortschatz"),
        QString(),
    }.join(QLatin1String("\r\n")));
    ContentFiles::write(path, ini);
}

QList<Entry> mediaEntries()
{
    QList<Entry> list;
    list.append({QStringLiteral("p01/p0.jpg"), jpeg(chest(false))});
    list.append({QStringLiteral("p01/p1.jpg"), jpeg(chest(true))});
    for (int i = 0; i < 10; ++i) {
        list.append({QStringLiteral("p00/b%1.jpg").arg(QLatin1Char(kBalloonLetters[i])),
                     jpeg(balloon(kBalloonColours[i], false))});
        list.append({QStringLiteral("p00/p%1.jpg").arg(QLatin1Char(kBalloonLetters[i])),
                     jpeg(balloon(kBalloonColours[i], true))});
    }
    // The four practice pictures are named pw03a to pw03d, their index added to 'a'.
    for (int i = 0; i < 4; ++i)
        list.append({QStringLiteral("img/pw03%1.jpg").arg(QLatin1Char('a' + i)), jpeg(practice(i))});
    // The opening animation has 84 frames and the closing one 49, numbered from 1.
    for (int n = 1; n <= 84; ++n)
        list.append({QStringLiteral("p05/p%1.jpg").arg(n), jpeg(animationFrame(true, n, 84))});
    for (int n = 1; n <= 49; ++n)
        list.append({QStringLiteral("p06/p%1.jpg").arg(n), jpeg(animationFrame(false, n, 49))});
    list.append({QStringLiteral("snd3de/plopp.ogg"), poppingSound()});
    // The presenter's items come from the spoken folder of version 2: the click and the squeak as well.
    list.append({QStringLiteral("snd1de/click.ogg"), DemoFigures::clickSound()});
    list.append({QStringLiteral("snd1de/squeak.ogg"), squeakSound(4300)});
    return list;
}

void writeMedia(const QString &mediaDir)
{
    // Every entry name is relative, so each file lands under mediaDir in its subfolder.
    for (const Entry &e : mediaEntries())
        ContentFiles::write(mediaDir + e.name, e.bytes);
}

QList<DemoSpeech::Utterance> spokenSounds(const QString &mediaDir)
{
    QList<DemoSpeech::Utterance> result;
    // One utterance per spoken item, targeted at mediaDir/snd1de/<item>.ogg, with its UTF-8 text.
    for (const SpokenItem &s : kSpokenItems)
        result.append(
            {mediaDir + QStringLiteral("snd1de/%1.ogg").arg(QLatin1String(s.item)), QString::fromUtf8(s.text)});
    return result;
}

} // namespace DemoIntro

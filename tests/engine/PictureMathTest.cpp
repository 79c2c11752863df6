/*
 * Tests the picture arithmetic. It covers the fixed-point bilinear SmoothResized against worked
 * values and a plain reference formula, AntiAlias on inner pixels, whitening and lightening, the
 * aspect-keeping FittedSize, and LoadPicture over an in-memory content source. Small helpers
 * convert between nested pixel lists and RGB32 images so that expected results can be written as
 * literal tables. Each colour is masked to its 24 colour bits, so alpha takes no part in those
 * table comparisons.
 */
#include "engine/PictureMath.h"

#include "EngineFakes.h"
#include "JpegWriter.h"
#include "engine/PictureLoader.h"
#include "platform/JpegDecoder.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using Pixels = QList<QList<QRgb>>;

// Builds an RGB32 image as wide as the first row. The list must not be empty, and every row must
// be at least that long.
QImage bitmap(const Pixels &rows)
{
    QImage image(static_cast<int>(rows.first().size()), static_cast<int>(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, rows[y][x]);
    }
    return image;
}

// Reads an image back row by row with alpha masked off, the inverse of bitmap.
Pixels pixels(const QImage &image)
{
    Pixels rows;
    for (int y = 0; y < image.height(); ++y) {
        QList<QRgb> row;
        for (int x = 0; x < image.width(); ++x)
            row << (image.pixel(x, y) & 0xFFFFFF);
        rows << row;
    }
    return rows;
}

// The mask drops the opaque alpha that qRgb sets, so values match what pixels returns.
QRgb grey(int v)
{
    return qRgb(v, v, v) & 0xFFFFFF;
}

QRgb rgb(int r, int g, int b)
{
    return qRgb(r, g, b) & 0xFFFFFF;
}

// The resize written plainly, pixel by pixel, as the fast one must compute it.
QImage plainResize(const QImage &source, QSize size)
{
    // Gives target index i in source coordinates as a 17.15 fixed-point value, i (W-1) / w, so i =
    // 0 is exactly source pixel 0. Example: growing 2 to 4, i = 3 gives 3·1·32768/4 = 24576, which
    // is pixel 0 with fraction 0.75, and mix(0, 255, 24576) gives 191.
    const auto at = [](int i, int sourceLength, int targetLength) {
        return (qint64(i) * (sourceLength - 1) << 15) / targetLength;
    };
    // Blends a and b with weight f out of 32768 and truncates through the shift; f = 0 returns a
    // unchanged.
    const auto mix = [](int a, int b, int f) { return (a * (32768 - f) + b * f) >> 15; };
    QImage target(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        const qint64 py = at(y, source.height(), size.height());
        const int y0 = int(py >> 15);
        // The clamp only takes effect for a source one pixel wide or tall, because positions stay
        // below W-1 and so x0 + 1 never passes the last pixel otherwise.
        const int y1 = std::min(y0 + 1, source.height() - 1);
        const int fy = int(py & 32767);
        for (int x = 0; x < size.width(); ++x) {
            const qint64 px = at(x, source.width(), size.width());
            const int x0 = int(px >> 15);
            const int x1 = std::min(x0 + 1, source.width() - 1);
            const int fx = int(px & 32767);
            int channels[3];
            for (int c = 0; c < 3; ++c) {
                // Red, green and blue are read at shifts 16, 8 and 0 and interpolated separately,
                // first along both rows and then between them.
                const int shift = 16 - 8 * c;
                const auto channel = [&](int sx, int sy) { return int(source.pixel(sx, sy) >> shift & 0xFF); };
                channels[c] =
                    mix(mix(channel(x0, y0), channel(x1, y0), fx), mix(channel(x0, y1), channel(x1, y1), fx), fy);
            }
            target.setPixel(x, y, qRgb(channels[0], channels[1], channels[2]));
        }
    }
    return target;
}

} // namespace

TEST(PictureMath, SmoothResizeSamplesBilinearlyInFixedPoint)
{
    struct Case
    {
        const char *name;
        Pixels source;
        QSize size;
        Pixels expected;
    };
    // Shrinking 4 to 2 puts the second pixel at 1.5, halfway between 100 and 200, which gives 150.
    // In the square, (1,0) sits at fraction 10922/32768, and 255·10922 >> 15 gives 84, not 85,
    // which shows the truncation.
    const QList<Case> cases = {
        // Target x is taken at x (W-1) / w: the last column stops short of the source's last pixel.
        {"grow a row", {{grey(0), grey(255)}}, {4, 1}, {{grey(0), grey(63), grey(127), grey(191)}}},
        {"shrink a row", {{grey(0), grey(100), grey(200), grey(250)}}, {2, 1}, {{grey(0), grey(150)}}},
        {"one pixel fills all", {{rgb(1, 2, 3)}}, {2, 2}, {{rgb(1, 2, 3), rgb(1, 2, 3)}, {rgb(1, 2, 3), rgb(1, 2, 3)}}},
        // Both axes, each channel on its own, results truncated.
        {"grow a square",
         {{rgb(0, 10, 200), rgb(255, 20, 100)}, {rgb(255, 30, 0), rgb(0, 40, 50)}},
         {3, 3},
         {{rgb(0, 10, 200), rgb(84, 13, 166), rgb(169, 16, 133)},
          {rgb(84, 16, 133), rgb(112, 19, 116), rgb(141, 22, 99)},
          {rgb(169, 23, 66), rgb(141, 26, 66), rgb(113, 29, 66)}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage result = SmoothResized(bitmap(c.source), c.size);
        EXPECT_EQ(result.format(), QImage::Format_RGB32);
        EXPECT_EQ(pixels(result), c.expected);
    }
    // A null source and a target with a zero side both give a null image.
    EXPECT_TRUE(SmoothResized(QImage(), QSize(2, 2)).isNull());
    EXPECT_TRUE(SmoothResized(bitmap({{grey(1)}}), QSize(0, 3)).isNull());
}

TEST(PictureMath, SmoothResizeMatchesThePlainFormulaOnEveryShape)
{
    // Odd widths leave remainders beside whole groups of pixels; neighbouring target rows share source
    // rows when growing and skip some when shrinking; exact source positions (fraction 0) occur at
    // whole ratios. Random pixels, alpha included, reach every channel value.
    const QList<std::pair<QSize, QSize>> cases = {
        {{200, 200}, {75, 75}}, {{200, 200}, {150, 150}}, {{150, 150}, {97, 97}}, {{17, 9}, {53, 31}},
        {{5, 5}, {5, 5}},       {{9, 3}, {5, 2}},         {{1, 7}, {6, 3}},       {{7, 1}, {2, 9}},
        {{2, 2}, {1, 1}},       {{101, 33}, {7, 66}},
    };
    // A fixed seed gives the same pixels on every run, so a failing shape can be reproduced.
    QRandomGenerator random(1234);
    for (const auto &[from, to] : cases) {
        QImage source(from, QImage::Format_RGB32);
        for (int y = 0; y < from.height(); ++y) {
            // Writing whole 32-bit words into the scan lines also fills the alpha byte with random
            // values.
            auto *line = reinterpret_cast<quint32 *>(source.scanLine(y));
            for (int x = 0; x < from.width(); ++x)
                line[x] = random.generate();
        }
        const QImage fast = SmoothResized(source, to);
        const QImage plain = plainResize(source, to);
        ASSERT_EQ(fast.size(), to);
        EXPECT_EQ(fast, plain) << from.width() << "x" << from.height() << " -> " << to.width() << "x" << to.height();
    }
}

TEST(PictureMath, AntiAliasWorksInPlaceOnDarkInnerPixels)
{
    const QRgb b = grey(100);
    const QRgb d = grey(60);
    QImage image = bitmap({
        {b, b, b, b, b},
        {rgb(10, 20, 30), rgb(0, 0, 0), rgb(50, 150, 250), rgb(10, 200, 10), grey(7)},
        {d, d, d, d, d},
    });
    const QImage shared = image; // the routine must not write into another holder's pixels
    // Worked green for (2,1): (100 + 60 + 82 + 200) / 4 = 110.5, truncated to 110, where 82 is the
    // value just written at (1,1).
    AntiAlias(image);
    // (1,1): mean of 100, 60, left (10,20,30) and right (50,150,250); (2,1) already sees the new left
    // neighbour; (3,1) has green 200 and stays; the border stays.
    EXPECT_EQ(pixels(image), (Pixels{
                                 {b, b, b, b, b},
                                 {rgb(10, 20, 30), rgb(55, 82, 110), rgb(56, 110, 70), rgb(10, 200, 10), grey(7)},
                                 {d, d, d, d, d},
                             }));
    // The other holder still sees the original black pixel, so AntiAlias detached the shared image
    // before writing.
    EXPECT_EQ(pixels(shared)[1][1], rgb(0, 0, 0));

    QImage small = bitmap({{grey(0), grey(0)}, {grey(0), grey(0)}}); // no inner pixel
    AntiAlias(small);
    EXPECT_EQ(pixels(small), (Pixels{{grey(0), grey(0)}, {grey(0), grey(0)}}));
}

TEST(PictureMath, WhitenAndLightenTowardsWhite)
{
    // Only pixels with all three channels above 200 turn white: grey 201 and (255, 255, 201) do,
    // while a single channel of 200 or 199 keeps the pixel as it was.
    QImage image = bitmap({{grey(201), rgb(200, 255, 255), rgb(255, 255, 201), rgb(255, 199, 255)}});
    WhitenBitmap(image, 200); // all three channels strictly above the threshold
    EXPECT_EQ(pixels(image), (Pixels{{grey(255), rgb(200, 255, 255), grey(255), rgb(255, 199, 255)}}));

    const QList<std::pair<int, Pixels>> lightened = {
        {0, {{grey(0), rgb(100, 200, 255)}}},
        {128, {{grey(128), rgb(177, 227, 255)}}}, // c + 128 (255 - c) / 255, truncated
        {255, {{grey(255), grey(255)}}},
    };
    // For amount 128, red 100 becomes 100 + 128·155/255 = 177 and green 200 becomes 227. Amount 0
    // changes nothing, and 255 makes every pixel white.
    for (const auto &[amount, expected] : lightened) {
        QImage picture = bitmap({{grey(0), rgb(100, 200, 255)}});
        LightenTowardsWhite(picture, amount);
        EXPECT_EQ(pixels(picture), expected) << amount;
    }
}

TEST(PictureMath, FittedSizeKeepsTheAspectAndRoundsHalvesToEven)
{
    struct Case
    {
        QSize source;
        QSize box;
        QSize fitted;
    };
    // The expected sizes use the smaller of the width and height ratios. Halves round to even: 8 x
    // 10 scaled by 0.25 gives a height of 2.5, which becomes 2, while 3.5 becomes 4.
    const QList<Case> cases = {
        {{400, 300}, {600, 300}, {400, 300}},  // the height limits
        {{400, 300}, {1200, 600}, {800, 600}}, // smaller pictures grow
        {{300, 400}, {600, 300}, {225, 300}},
        {{8, 6}, {2, 100}, {2, 2}},     // 1.5 -> 2
        {{8, 10}, {2, 100}, {2, 2}},    // 2.5 -> 2
        {{8, 14}, {2, 100}, {2, 4}},    // 3.5 -> 4
        {{1000, 1}, {10, 10}, {10, 1}}, // never thinner than one pixel
        {{0, 10}, {10, 10}, {}},        // nothing to fit
    };
    for (const Case &c : cases)
        EXPECT_EQ(FittedSize(c.source, c.box.width(), c.box.height()), c.fitted)
            << c.source.width() << "x" << c.source.height();
}

TEST(PictureMath, LoadPictureFitsTheEntryAndTellsAMissingOne)
{
    // One readable light JPEG and one entry whose bytes are not a JPEG cover the fitted, missing
    // and broken cases.
    MemoryContentSource media;
    QImage light(40, 20, QImage::Format_RGB32);
    light.fill(QColor(240, 240, 240));
    media.add(QStringLiteral("img\\hell.jpg"), encodeJpeg(light, 95));
    media.add(QStringLiteral("img\\kaputt.jpg"), "no jpeg");

    // A 40 x 20 picture in a 10 x 10 box scales by 0.25 to 10 x 5. The centre's green is only
    // checked to within 2 because JPEG is lossy.
    const QImage fitted = LoadPicture(media, QStringLiteral("img\\hell.jpg"), 10, 10, false, 255);
    ASSERT_EQ(fitted.size(), QSize(10, 5));
    EXPECT_NEAR(qGreen(fitted.pixel(5, 2)), 240, 2);
    // The same entry is found with different case and forward slashes, and threshold 230 turns the
    // 240 grey fully white.
    const QImage whitened = LoadPicture(media, QStringLiteral("IMG/HELL.JPG"), 10, 10, true, 230);
    EXPECT_EQ(whitened.pixel(5, 2), qRgb(255, 255, 255));

    // A missing entry gives a null image, while an entry that cannot be decoded throws ImageError
    // naming the entry and the reason.
    EXPECT_TRUE(LoadPicture(media, QStringLiteral("img\\fehlt.jpg"), 10, 10, false, 255).isNull());
    try {
        LoadPicture(media, QStringLiteral("img\\kaputt.jpg"), 10, 10, false, 255);
        ADD_FAILURE() << "no error";
    } catch (const ImageError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Das Bild \"img\\kaputt.jpg\" kann nicht geladen werden: "
                                                          "Das Bild ist kein lesbares JPEG-Bild")))
            << e.message().toStdString();
    }
}

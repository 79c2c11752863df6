#include "platform/JpegDecoder.h"

#include "JpegWriter.h"

#include <QPainter>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

// Left half red, right half blue, 64 x 48.
QImage twoColours()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, 32, 48, Qt::red);
    return image;
}

// JPEG is lossy: colours come back close, not equal.
void expectNear(QRgb actual, QRgb expected)
{
    EXPECT_NEAR(qRed(actual), qRed(expected), 12);
    EXPECT_NEAR(qGreen(actual), qGreen(expected), 12);
    EXPECT_NEAR(qBlue(actual), qBlue(expected), 12);
}

QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 x = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int i = 0; i < image.width(); ++i) {
            x = x * 1103515245u + 12345u;
            image.setPixel(i, y, x >> 8);
        }
    }
    return image;
}

// The JPEG with the size in its frame header (SOF0, or SOF2 of a progressive one) replaced.
QByteArray withDeclaredSize(QByteArray jpeg, quint16 width, quint16 height)
{
    qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof < 0)
        sof = jpeg.indexOf(QByteArray("\xFF\xC2", 2));
    if (sof < 0)
        return {};
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

} // namespace

TEST(JpegDecoder, DecodesColourAndGreyscale)
{
    const QImage colour = decodeJpeg(encodeJpeg(twoColours(), 95));
    ASSERT_EQ(colour.size(), QSize(64, 48));
    expectNear(colour.pixel(8, 24), qRgb(255, 0, 0));
    expectNear(colour.pixel(56, 24), qRgb(0, 0, 255));

    QImage grey(30, 20, QImage::Format_Grayscale8);
    grey.fill(QColor(100, 100, 100));
    const QImage decoded = decodeJpeg(encodeJpeg(grey, 95));
    ASSERT_EQ(decoded.size(), QSize(30, 20));
    expectNear(decoded.pixel(15, 10), qRgb(100, 100, 100));
}

TEST(JpegDecoder, RejectsDataThatIsNoJpeg)
{
    const QByteArray jpeg = encodeJpeg(twoColours());
    const QByteArray cases[] = {
        QByteArray(), QByteArray("Dies ist kein Bild."), QByteArray("\x89PNG\r\n\x1a\n", 8),
        jpeg.left(20), // the header ends before the picture's size
    };
    for (const QByteArray &bytes : cases) {
        try {
            decodeJpeg(bytes);
            ADD_FAILURE() << "no error for " << bytes.size() << " bytes";
        } catch (const ImageError &e) {
            EXPECT_THAT(e.message().toStdString(), HasSubstr("Das Bild ist kein lesbares JPEG-Bild (JPEG: "));
        }
    }
}

TEST(JpegDecoder, PictureThatEndsEarlyGivesWhatWasRead)
{
    // Noise, so that most of the file is picture data rather than tables.
    const QImage original = noise(200, 150);
    const QByteArray jpeg = encodeJpeg(original);
    const QImage image = decodeJpeg(jpeg.left(jpeg.size() / 2));
    ASSERT_EQ(image.size(), QSize(200, 150));
    // Decoding stops at the end of the data: the top rows are the picture, the rest is plain white
    // (not rows made up one by one from nothing).
    const QImage whole = decodeJpeg(jpeg);
    EXPECT_EQ(image.pixel(100, 2), whole.pixel(100, 2));
    for (const int x : {0, 100, 199})
        EXPECT_EQ(image.pixel(x, 149), qRgb(255, 255, 255)) << x;
}

TEST(JpegDecoder, RefusesPicturesAboveSixteenMegapixelsBeforeAllocating)
{
    // A few hundred bytes that declare huge pictures, whole or cut off in the scan; among them the
    // progressive 8192 x 8192 picture whose decoding once took 480 MB.
    const QByteArray small = encodeJpeg(noise(16, 16));
    const QByteArray progressive = encodeJpeg(noise(16, 16), 85, true);
    const struct
    {
        QByteArray bytes;
        const char *size;
    } cases[] = {
        {withDeclaredSize(small, 65472, 65496), "65472 × 65496"},
        {withDeclaredSize(small, 19720, 26430).left(small.indexOf(QByteArray("\xFF\xDA", 2)) + 20), "19720 × 26430"},
        {withDeclaredSize(progressive, 8192, 8192), "8192 × 8192"},
        {withDeclaredSize(small, 4097, 4096), "4097 × 4096"},
    };
    for (const auto &c : cases) {
        ASSERT_FALSE(c.bytes.isEmpty());
        for (const bool headerOnly : {false, true}) {
            try {
                headerOnly ? (void)jpegSize(c.bytes) : (void)decodeJpeg(c.bytes);
                ADD_FAILURE() << "no error for " << c.size;
            } catch (const ImageError &e) {
                EXPECT_EQ(e.message().toStdString(), std::string("Das Bild ist zu groß: ") + c.size +
                                                         " Bildpunkte, höchstens 16 Megapixel sind erlaubt.");
            }
        }
    }
    // At the limit, a damaged scan ends decoding at once: the picture comes back white below the damage.
    const QByteArray atLimit = withDeclaredSize(progressive, 4096, 4096);
    EXPECT_EQ(jpegSize(atLimit), QSize(4096, 4096));
    const QImage decoded = decodeJpeg(atLimit);
    ASSERT_EQ(decoded.size(), QSize(4096, 4096));
    EXPECT_EQ(decoded.pixel(2000, 4095), qRgb(255, 255, 255));
}

TEST(JpegDecoder, TheSizeComesFromTheHeaderAlone)
{
    const QByteArray jpeg = encodeJpeg(twoColours(), 90, true);
    // The scan is not read: a picture cut off right after its header has its size.
    EXPECT_EQ(jpegSize(jpeg.left(jpeg.indexOf(QByteArray("\xFF\xDA", 2)) + 20)), QSize(64, 48));
    EXPECT_EQ(decodeJpeg(jpeg).size(), QSize(64, 48));
    EXPECT_THROW(jpegSize("Dies ist kein Bild."), ImageError);
}

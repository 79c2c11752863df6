#include "JpegWriter.h"
#include "platform/JpegDecoder.h"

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
            EXPECT_THAT(e.message().toStdString(), HasSubstr("JPEG: "));
        }
    }
}

TEST(JpegDecoder, PictureThatEndsEarlyGivesWhatWasRead)
{
    // Noise, so that most of the file is picture data rather than tables.
    QImage noise(200, 150, QImage::Format_RGB32);
    quint32 x = 1;
    for (int y = 0; y < noise.height(); ++y) {
        for (int i = 0; i < noise.width(); ++i) {
            x = x * 1103515245u + 12345u;
            noise.setPixel(i, y, x >> 8);
        }
    }
    const QByteArray jpeg = encodeJpeg(noise);
    const QImage image = decodeJpeg(jpeg.left(jpeg.size() / 2));
    EXPECT_EQ(image.size(), QSize(200, 150));
}

#include "engine/PictureSet.h"

#include "EngineFakes.h"
#include "JpegWriter.h"
#include "engine/PictureMath.h"
#include "platform/JpegDecoder.h"

#include <gtest/gtest.h>

namespace {

QByteArray jpeg(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return encodeJpeg(image, 90);
}

QImage fitted(const QByteArray &bytes, int boxWidth, int boxHeight)
{
    return FitPicture(decodeJpeg(bytes), boxWidth, boxHeight, false, 255);
}

} // namespace

TEST(PictureSet, RestsOnTheRightPictureAndKeepsBothAtTwiceTheBox)
{
    const QByteArray ball = jpeg(80, 40, Qt::red);
    const QByteArray ballAlt = jpeg(40, 40, Qt::blue);
    MemoryContentSource media;
    media.add(QStringLiteral("img\\ball.jpg"), ball);
    media.add(QStringLiteral("img\\balla.jpg"), ballAlt);
    media.add(QStringLiteral("img\\auto.jpg"), jpeg(30, 60, Qt::green));
    const QByteArray car = media.GetStream(QStringLiteral("img\\auto.jpg"));

    struct Case
    {
        const char *name;
        bool usebw;
        QByteArray resting;
        QByteArray normal;
        QByteArray alternative; // empty: none
    };
    const QList<Case> cases = {
        {"img\\ball", false, ballAlt, ball, ballAlt}, // the alternative rests
        {"img\\ball", true, ball, ball, ballAlt},
        {"img\\auto", false, car, car, {}}, // no alternative: the normal one rests
    };
    const int size = 30;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.usebw ? " usebw" : ""));
        const PictureSet set(media, QString::fromLatin1(c.name), size, c.usebw);
        EXPECT_TRUE(set.hasPicture());
        EXPECT_EQ(set.resting(), fitted(c.resting, 2 * size, size));
        EXPECT_EQ(set.normal(), fitted(c.normal, 4 * size, 2 * size));
        EXPECT_EQ(set.alternative(), c.alternative.isEmpty() ? QImage() : fitted(c.alternative, 4 * size, 2 * size));
    }
}

TEST(PictureSet, AMissingPictureIsEmptyAndABrokenOneRaisesFromEveryPicture)
{
    MemoryContentSource media;
    media.add(QStringLiteral("img\\ball.jpg"), jpeg(20, 20, Qt::red));
    media.add(QStringLiteral("img\\balla.jpg"), "no jpeg");

    const PictureSet missing(media, QStringLiteral("img\\fehlt"), 30, false);
    EXPECT_FALSE(missing.hasPicture());
    EXPECT_TRUE(missing.resting().isNull());
    EXPECT_TRUE(missing.normal().isNull());

    // The broken alternative fails the picture even where the normal one rests.
    const PictureSet broken(media, QStringLiteral("img\\ball"), 30, true);
    EXPECT_THROW(broken.resting(), ImageError);
    EXPECT_THROW(broken.normal(), ImageError);
    EXPECT_THROW(broken.alternative(), ImageError);
}

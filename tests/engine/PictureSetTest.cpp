/*
 * Tests PictureSet and PixelBudget. PictureSet loads a picture entry and its alternative (the same
 * name with an appended a), each fitted to a box derived from a size. PixelBudget limits how many
 * pixels are decoded at once. Expected images are built by decoding the same JPEG bytes and
 * fitting them with FitPicture, so each comparison shows which source and which box a set used,
 * without needing exact pixel values.
 */
#include "engine/PictureSet.h"

#include "EngineFakes.h"
#include "JpegWriter.h"
#include "engine/PictureMath.h"
#include "platform/JpegDecoder.h"

#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

QByteArray jpeg(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return encodeJpeg(image, 90);
}

// Fits without anti-aliasing or whitening, so a result equals the set's picture whenever the
// source and the box match.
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
    // The bytes are read back through the source so that the expected car image is decoded from
    // exactly what the set reads.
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
    // With size 30, the resting picture fits 60 x 30, and the normal and alternative pictures fit
    // 120 x 60.
    const int size = 30;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.usebw ? " usebw" : ""));
        // With usebw, the normal picture rests even when an alternative exists; without an
        // alternative, the normal one rests either way.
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

    // A name with no entry gives no picture and null images, not an error.
    const PictureSet missing(media, QStringLiteral("img\\fehlt"), 30, false);
    EXPECT_FALSE(missing.hasPicture());
    EXPECT_TRUE(missing.resting().isNull());
    EXPECT_TRUE(missing.normal().isNull());

    // The broken alternative fails the picture even where the normal one rests.
    const PictureSet broken(media, QStringLiteral("img\\ball"), 30, true);
    // All three accessors throw, so the broken alternative surfaces whichever picture is asked for
    // first.
    EXPECT_THROW(broken.resting(), ImageError);
    EXPECT_THROW(broken.normal(), ImageError);
    EXPECT_THROW(broken.alternative(), ImageError);
}

TEST(PictureSet, AnEntryThatCannotBeDecodedIsNamedWithItsReason)
{
    QImage huge(16, 16, QImage::Format_RGB32);
    huge.fill(Qt::red);
    // The picture is encoded progressively so that the frame header searched for below exists;
    // only its declared size is changed.
    QByteArray tooLarge = encodeJpeg(huge, 90, true);
    // The progressive frame header declares 8192 x 8192.
    const qsizetype sof = tooLarge.indexOf(QByteArray("\xFF\xC2", 2));
    ASSERT_GT(sof, 0);
    // In that header, the two-byte height and width follow the marker, the segment length and the
    // precision byte, hence the offset of 5. The scan data stays small, so only the declared size
    // is too large.
    tooLarge.replace(sof + 5, 4, QByteArray("\x20\x00\x20\x00", 4));

    MemoryContentSource media;
    media.add(QStringLiteral("img\\ball.jpg"), jpeg(20, 20, Qt::red));
    media.add(QStringLiteral("img\\balla.jpg"), tooLarge);
    media.add(QStringLiteral("img\\auto.jpg"), "no jpeg");
    const struct
    {
        const char *name;
        const char *entry;
        const char *message;
    } cases[] = {
        {"img\\ball", "img\\balla.jpg",
         "Das Bild \"img\\balla.jpg\" kann nicht geladen werden: Das Bild ist zu groß: 8192 × 8192 "
         "Bildpunkte, höchstens 16 Megapixel sind erlaubt."},
        {"img\\auto", "img\\auto.jpg",
         "Das Bild \"img\\auto.jpg\" kann nicht geladen werden: Das Bild ist kein lesbares JPEG-Bild"},
    };
    for (const auto &c : cases) {
        // With usebw the normal picture rests, yet resting() still fails on ball because its
        // broken alternative is loaded too.
        const PictureSet set(media, QString::fromLatin1(c.name), 30, true);
        try {
            set.resting();
            ADD_FAILURE() << c.name;
        } catch (const PictureEntryError &e) {
            // The error names the .jpg entry that failed, not the picture name the set was built
            // with.
            EXPECT_EQ(e.entry(), QString::fromLatin1(c.entry));
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
}

TEST(PictureSet, TheSetsOfAStepDecodeWithinOneBudget)
{
    // Six pictures of 9 megapixels: within the budget of 16 only one of them decodes at a time, however
    // many workers there are.
    QImage large(3000, 3000, QImage::Format_RGB32);
    large.fill(Qt::darkCyan);
    const QByteArray bytes = encodeJpeg(large, 80, true);
    MemoryContentSource media;
    for (int i = 0; i < 6; ++i)
        media.add(QStringLiteral("img\\p%1.jpg").arg(i), bytes);
    std::vector<std::unique_ptr<PictureSet>> sets;
    for (int i = 0; i < 6; ++i)
        sets.push_back(std::make_unique<PictureSet>(media, QStringLiteral("img\\p%1").arg(i), 30, false));
    for (const auto &set : sets)
        EXPECT_EQ(set->normal().size(), QSize(60, 60));
    // The budget is the static one shared by all sets. Its peak reached at least one picture's 9
    // million pixels and never went past kMaxJpegPixels, even though each normal picture ends up
    // only 60 x 60.
    EXPECT_GE(PictureSet::decodeBudget().peak(), quint64(9'000'000));
    EXPECT_LE(PictureSet::decodeBudget().peak(), kMaxJpegPixels);
}

TEST(PixelBudget, ReservationsWaitUntilTheirPixelsFit)
{
    // Twelve threads reserve 40 or 250 pixels of a budget of 100 and record under a mutex how many
    // hold a reservation at the same moment.
    PixelBudget budget(100);
    std::mutex mutex;
    int small = 0;
    int big = 0;
    int mostSmall = 0;
    bool bigShared = false;
    std::vector<std::thread> threads;
    for (int i = 0; i < 12; ++i) {
        // Every fourth asks for more than the whole budget: it goes alone.
        const bool isBig = i % 4 == 3;
        threads.emplace_back([&, isBig] {
            // The reservation is declared first, so it is released only after the counter has been
            // decremented under the lock.
            const PixelBudget::Reservation reservation(budget, isBig ? 250 : 40);
            {
                const std::lock_guard lock(mutex);
                (isBig ? big : small)++;
                mostSmall = std::max(mostSmall, small);
                // Set when a 250-pixel holder ever overlaps any other holder.
                bigShared = bigShared || (big > 0 && small + big > 1);
            }
            // The sleep holds each reservation long enough for other threads to contend for the
            // budget.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const std::lock_guard lock(mutex);
            (isBig ? big : small)--;
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_FALSE(bigShared);
    // Two of 40 fit beside each other, three do not.
    EXPECT_LE(mostSmall, 2);
    // A request larger than the whole budget is still granted alone, so the peak is 250, not the
    // capacity of 100.
    EXPECT_EQ(budget.peak(), 250u);
}

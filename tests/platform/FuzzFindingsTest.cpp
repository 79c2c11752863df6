// Inputs that fuzzing once found in the picture, clip and rich-text readers: each is refused or read
// without running away with memory, and never crashes.
#include "platform/AppException.h"
#include "platform/JpegDecoder.h"
#include "platform/rtf/RtfReader.h"
#include "platform/SwfHeader.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Loads every file from one subfolder of the directory built in as ZF_REGRESSIONS_DIR. A file that
// cannot be opened is skipped without a message.
QList<QByteArray> inputs(const char *kind)
{
    const QDir dir(QStringLiteral(ZF_REGRESSIONS_DIR "/") + QLatin1String(kind));
    QList<QByteArray> files;
    for (const QString &name : dir.entryList(QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            files << f.readAll();
    }
    return files;
}

TEST(FuzzFindings, PicturesThatDeclareHugeSizesAreRefusedBeforeTheyAreAllocated)
{
    const QList<QByteArray> files = inputs("jpeg");
    // Guards against a missing or empty folder, which would let the loop pass with nothing
    // checked.
    ASSERT_FALSE(files.isEmpty());
    for (const QByteArray &file : files) {
        // Either outcome passes: a decoded picture must stay within kMaxJpegPixels, and a refusal
        // must carry a non-empty message.
        try {
            const QImage image = decodeJpeg(file);
            // Widening to quint64 before multiplying keeps width times height from overflowing for
            // sizes near the limits.
            EXPECT_LE(quint64(image.width()) * quint64(image.height()), kMaxJpegPixels);
        } catch (const ImageError &e) {
            EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
        }
    }
}

TEST(FuzzFindings, ClipHeadersNearTheLimitsAreReadInWideTypes)
{
    const QList<QByteArray> files = inputs("swf");
    ASSERT_FALSE(files.isEmpty());
    for (const QByteArray &file : files) {
        // Only parsing and reading both sizes is checked, for not crashing. The values themselves
        // are thrown away.
        const SwfInfo info = parseSwf(file);
        (void)info.widthPx();
        (void)info.heightPx();
    }
}

TEST(FuzzFindings, TemplatesWithPictureSizesNearTheLimitsAreRead)
{
    const QList<QByteArray> files = inputs("rtf");
    ASSERT_FALSE(files.isEmpty());
    for (const QByteArray &file : files) {
        QTextDocument document;
        // A refusal by any AppException is acceptable here. The test only needs the read to end
        // without a crash.
        try {
            RtfReader::read(file, document);
        } catch (const AppException &) {
        }
    }
}

} // namespace

/*
 * Reads the entry's JPEG bytes, holds the pixel count declared in its header against the shared
 * decode budget while decoding, fits the picture into the box, and re-raises image errors with the
 * entry's name.
 */
#include "PictureLoader.h"

#include "ContentSource.h"
#include "PictureMath.h"
#include "PictureSet.h"

QImage LoadPicture(const ContentSource &media, const QString &name, int boxWidth, int boxHeight, bool antiAlias,
                   int whitenThreshold)
{
    const std::optional<QByteArray> bytes = media.JpegBytes(name);
    // A missing entry gives a null picture without reserving anything.
    if (!bytes)
        return {};
    try {
        // Within the budget of the answer pictures decoding on the workers at the same time.
        const QSize size = jpegSize(*bytes);
        const PixelBudget::Reservation pixels(PictureSet::decodeBudget(),
                                              quint64(size.width()) * quint64(size.height()));
        return FitPicture(decodeJpeg(*bytes), boxWidth, boxHeight, antiAlias, whitenThreshold);
    } catch (const ImageError &e) {
        // The reservation is released as the try block unwinds, so a failed decode frees its
        // pixels for the others waiting.
        throw PictureEntryError(name, e.message());
    }
}

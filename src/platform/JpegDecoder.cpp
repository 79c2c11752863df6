#include "JpegDecoder.h"

#include "JpegErrorHandler.h"

#include <cstring>

namespace {

enum class Outcome
{
    Done,
    Failed,
    TooLarge
};

// Only plain C objects live in this frame, so the jump back from libjpeg's error handler skips no
// destructor; the picture lives in the caller. Without a picture to fill, only the header is read.
Outcome decodeInto(const unsigned char *data, unsigned long size, QImage *out, char *message, QSize *declared)
{
    jpeg_decompress_struct cinfo;
    JpegErrorHandler errors;
    cinfo.err = errors.install();
    if (setjmp(errors.jump)) {
        errors.copyMessage(message);
        jpeg_destroy_decompress(&cinfo);
        return Outcome::Failed;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    // The header alone may declare gigabytes; nothing is allocated for the picture before this check.
    *declared = QSize(int(cinfo.image_width), int(cinfo.image_height));
    if (quint64(cinfo.image_width) * quint64(cinfo.image_height) > kMaxJpegPixels) {
        jpeg_destroy_decompress(&cinfo);
        return Outcome::TooLarge;
    }
    if (!out) {
        jpeg_destroy_decompress(&cinfo);
        return Outcome::Done;
    }
    // Straight into the layout of QImage::Format_RGB32 (0xffRRGGBB in native byte order).
    cinfo.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    // Warnings met in the header (stray bytes before a marker) are harmless; one met from here on
    // means the scan data is corrupt or ends early.
    const long headerWarnings = cinfo.err->num_warnings;
    jpeg_start_decompress(&cinfo);
    *out = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
    if (out->isNull()) {
        qstrncpy(message, "picture too large", JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&cinfo);
        return Outcome::Failed;
    }
    // libjpeg would go on making up every remaining row, which for a huge damaged picture takes
    // seconds; the rows after the damage are filled plainly instead.
    while (cinfo.output_scanline < cinfo.output_height && cinfo.err->num_warnings == headerWarnings) {
        JSAMPROW row = out->scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    for (int y = int(cinfo.output_scanline); y < out->height(); ++y)
        std::memset(out->scanLine(y), 0xFF, size_t(out->bytesPerLine()));
    jpeg_destroy_decompress(&cinfo);
    return Outcome::Done;
}

// Decodes into the picture, or reads only the header when there is none; throws ImageError.
void decode(QByteArrayView data, QImage *image, QSize *declared)
{
    char message[JMSG_LENGTH_MAX] = {};
    switch (decodeInto(reinterpret_cast<const unsigned char *>(data.data()), static_cast<unsigned long>(data.size()),
                       image, message, declared)) {
    case Outcome::Done:
        return;
    case Outcome::TooLarge:
        throw ImageError(
            QStringLiteral("Das Bild ist zu groß: %1 × %2 Bildpunkte, höchstens %3 Megapixel sind erlaubt.")
                .arg(declared->width())
                .arg(declared->height())
                .arg(kMaxJpegPixels >> 20));
    case Outcome::Failed:
        break;
    }
    throw ImageError(
        QStringLiteral("Das Bild ist kein lesbares JPEG-Bild (JPEG: %1).").arg(QString::fromLatin1(message)));
}

} // namespace

QImage decodeJpeg(QByteArrayView data)
{
    QImage image;
    QSize declared;
    decode(data, &image, &declared);
    return image;
}

QSize jpegSize(QByteArrayView data)
{
    QSize declared;
    decode(data, nullptr, &declared);
    return declared;
}

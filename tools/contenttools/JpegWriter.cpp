/*
 * Encodes a QImage to JPEG bytes in memory with libjpeg. encodeJpeg brings the picture to
 * greyscale or RGB32 and hands it to encodeInto. encodeInto runs the compressor under the
 * setjmp-based error handler and reports failure through a message buffer, so the throwing happens
 * in encodeJpeg, outside the frame that setjmp guards.
 */
#include "JpegWriter.h"

#include "platform/JpegDecoder.h"
#include "platform/JpegErrorHandler.h"

#include <cstdlib>

namespace {

// Only plain C objects live in this frame (see JpegErrorHandler); the picture is the caller's.
bool encodeInto(const QImage *image, int quality, bool progressive, unsigned char **buffer, unsigned long *size,
                char *message)
{
    jpeg_compress_struct cinfo;
    JpegErrorHandler errors;
    cinfo.err = errors.install();
    // A libjpeg error jumps back here with setjmp returning nonzero; the message is copied before
    // the compressor is destroyed.
    if (setjmp(errors.jump)) {
        errors.copyMessage(message);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = JDIMENSION(image->width());
    cinfo.image_height = JDIMENSION(image->height());
    const bool grey = image->format() == QImage::Format_Grayscale8;
    cinfo.input_components = grey ? 1 : 4;
    // RGB32 holds each pixel as a 32-bit 0xffRRGGBB word, so in memory it reads B, G, R, X on a
    // little-endian machine and X, R, G, B on a big-endian one.
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        auto row = const_cast<JSAMPROW>(image->constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

QByteArray encodeJpeg(const QImage &image, int quality, bool progressive)
{
    const QImage source =
        image.format() == QImage::Format_Grayscale8 ? image : image.convertToFormat(QImage::Format_RGB32);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = encodeInto(&source, quality, progressive, &buffer, &size, message);
    const QByteArray bytes = ok ? QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(size)) : QByteArray();
    // jpeg_mem_dest allocates and grows buffer with malloc, so it is released with std::free,
    // after a failure too.
    std::free(buffer);
    if (!ok)
        throw ImageError(QStringLiteral("JPEG: %1").arg(QString::fromLatin1(message)));
    return bytes;
}

#include "JpegDecoder.h"

#include "JpegErrorHandler.h"

namespace {

// Only plain C objects live in this frame, so the jump back from libjpeg's error handler skips no
// destructor; the picture lives in the caller.
bool decodeInto(const unsigned char *data, unsigned long size, QImage *out, char *message)
{
    jpeg_decompress_struct cinfo;
    JpegErrorHandler errors;
    cinfo.err = errors.install();
    if (setjmp(errors.jump)) {
        errors.copyMessage(message);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    // Straight into the layout of QImage::Format_RGB32 (0xffRRGGBB in native byte order).
    cinfo.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_start_decompress(&cinfo);
    *out = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
    if (out->isNull()) {
        qstrncpy(message, "picture too large", JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out->scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

QImage decodeJpeg(QByteArrayView data)
{
    QImage image;
    char message[JMSG_LENGTH_MAX] = {};
    if (!decodeInto(reinterpret_cast<const unsigned char *>(data.data()), static_cast<unsigned long>(data.size()),
                    &image, message))
        throw ImageError(QStringLiteral("JPEG: %1").arg(QString::fromLatin1(message)));
    return image;
}

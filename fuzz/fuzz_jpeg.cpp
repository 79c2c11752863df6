// The JPEG wrapper over libjpeg-turbo: the size from the header, and the whole picture.
#include "FuzzSupport.h"
#include "platform/JpegDecoder.h"

#include <QImage>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initApplication(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    try {
        // The header alone, as the pictures of a step are sized up before they decode.
        (void)jpegSize(bytes);
    } catch (const ImageError &) {
    }
    try {
        (void)decodeJpeg(bytes);
    } catch (const ImageError &) {
    }
    return 0;
}

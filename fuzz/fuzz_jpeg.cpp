// The JPEG wrapper over libjpeg-turbo.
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
    try {
        (void)decodeJpeg(QByteArrayView(data, qsizetype(size)));
    } catch (const ImageError &) {
    }
    return 0;
}

// The SWF header parser: plain, zlib and LZMA files.
#include "FuzzSupport.h"
#include "platform/SwfHeader.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initApplication(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const SwfInfo info = parseSwf(Fuzz::bytes(data, size));
    (void)info.widthPx();
    (void)info.heightPx();
    return 0;
}

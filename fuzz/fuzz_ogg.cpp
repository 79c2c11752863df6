// The Ogg Vorbis wrapper: a whole sound decoded and resampled for the mixer.
#include "FuzzSupport.h"
#include "platform/OggDecoder.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initApplication(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    (void)decodeOgg(Fuzz::bytes(data, size), 44100);
    return 0;
}

// Code page 1252 and the UTF-8 check: decoding any bytes, and encoding what was decoded.
#include "FuzzSupport.h"
#include "platform/Cp1252.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initApplication(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    (void)Cp1252::isValidUtf8(bytes);
    (void)Cp1252::encode(Cp1252::decode(bytes));
    (void)Cp1252::encode(Cp1252::decodeLenient(bytes));
    (void)Cp1252::encode(QString::fromUtf8(bytes));
    return 0;
}

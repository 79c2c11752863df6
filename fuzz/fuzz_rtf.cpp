// The RTF reader into a text document.
#include "FuzzSupport.h"
#include "platform/RtfReader.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initApplication(argc, argv, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTextDocument document;
    RtfReader::read(Fuzz::bytes(data, size), document);
    return 0;
}

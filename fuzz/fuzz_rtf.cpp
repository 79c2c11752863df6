// The RTF reader into a text document.
#include "FuzzSupport.h"
#include "platform/AppException.h"
#include "platform/rtf/RtfReader.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initApplication(argc, argv, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTextDocument document;
    try {
        RtfReader::read(Fuzz::bytes(data, size), document);
    } catch (const AppException &) {
        // Too deep or too many cells: refused with a message.
    }
    return 0;
}

// The BIFF8 cell reader on a workbook stream directly, past the compound file around it.
#include "FuzzSupport.h"
#include "platform/workbook/XlsBiff8Reader.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initApplication(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const Biff8Reader reader(Fuzz::bytes(data, size));
        for (int i = 0; i < reader.sheetCount(); ++i) {
            try {
                for (const int column : {1, 2, 256})
                    (void)reader.sheet(i).cell(1, column).toText();
            } catch (const Biff8Error &) {
            }
        }
    } catch (const Biff8Error &) {
    }
    return 0;
}

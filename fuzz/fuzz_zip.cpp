// The zip reader on any archive: open, list, look up and read every entry.
#include "FuzzSupport.h"
#include "foundation/Secrets.h"
#include "platform/Cp1252.h"
#include "platform/ZipArchive.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initApplication(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QByteArray password = Cp1252::encode(Secrets::archivePassword());
    const QString path = Fuzz::writeInput(data, size, ".zip");
    try {
        ZipArchive zip(path, password);
        for (qsizetype i = 0; i < zip.entryCount(); ++i) {
            (void)zip.find(zip.entryName(i));
            try {
                (void)zip.read(i);
            } catch (const ArchiveError &) {
            }
        }
    } catch (const ArchiveError &) {
    }
    return 0;
}

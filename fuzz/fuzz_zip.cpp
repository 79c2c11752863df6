// The zip reader on any archive: open, list, look up and read every entry, whole and piece by piece,
// check it whole, and open every entry as an archive inside it (as an update package carries its
// payload) and read that through.
#include "FuzzSupport.h"
#include "foundation/Secrets.h"
#include "platform/Cp1252.h"
#include "platform/ZipArchive.h"
#include "platform/ZipEntryStream.h"

namespace {

void readPieces(const ZipArchive &zip, qsizetype index)
{
    try {
        ZipEntryStream stream(zip, index);
        char buffer[4096];
        while (stream.read(buffer, sizeof buffer) > 0) {
        }
    } catch (const ArchiveError &) {
    }
}

} // namespace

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
            readPieces(zip, i);
            try {
                const ZipArchive inner(zip, i, password, ZipArchive::kContentLimits);
                for (qsizetype j = 0; j < inner.entryCount(); ++j)
                    readPieces(inner, j);
            } catch (const ArchiveError &) {
            }
        }
    } catch (const ArchiveError &) {
    }
    try {
        ZipArchive::checkReadable(path, password, ZipArchive::kContentLimits);
    } catch (const ArchiveError &) {
    }
    return 0;
}

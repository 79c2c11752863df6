// The content archive as the run reads it: entry lists, streams, text lines, INI files and pictures,
// and as the update installer checks it. The seeds keep their entries in the folder "f" and a tests.ini
// at the top.
#include "FuzzSupport.h"
#include "foundation/TozmZipFileSys.h"
#include "platform/AppException.h"

#include <QImage>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initApplication(argc, argv, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = Fuzz::writeInput(data, size, ".lib");
    try {
        const TozmZipFileSys content(path, false);
        (void)content.GetStringList(QStringLiteral("tests.ini"));
        for (const QString &name : content.ListFiles(QStringLiteral("f"), QStringLiteral("*"))) {
            const QString entry = QStringLiteral("f\\") + name;
            try {
                (void)content.GetStream(entry);
                (void)content.GetStringList(entry);
                (void)content.GetIni(entry);
                if (name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
                    (void)content.LoadJpeg(entry);
            } catch (const AppException &) {
            }
        }
    } catch (const AppException &) {
    }
    try {
        TozmZipFileSys::CheckReadable(path);
    } catch (const AppException &) {
    }
    return 0;
}

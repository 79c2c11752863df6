// Packs a content folder into an encrypted content archive: zf_packer <folder> <archive.lib>
#include "ArchivePacker.h"
#include "foundation/Secrets.h"
#include "platform/AppException.h"
#include "platform/Cp1252.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fputs("usage: zf_packer <content folder> <archive.lib>\n"
                   "The archive is encrypted with the program's archive password.\n",
                   stderr);
        return 2;
    }
    try {
        ArchivePacker::packFolder(args[1], args[2], Cp1252::encode(Secrets::archivePassword()));
    } catch (const AppException &e) {
        std::fprintf(stderr, "zf_packer: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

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
    // Two arguments are required, the content folder and the archive path; any other count prints
    // the usage to stderr and exits with 2.
    if (args.size() != 3) {
        std::fputs("Aufruf: zf_packer <Inhaltsordner> <Archiv.lib>\n"
                   "Verschlüsselt wird mit dem Archivkennwort der Einstellungen.\n",
                   stderr);
        return 2;
    }
    try {
        // The archive password of the settings is turned into CP1252 bytes for the packer; an
        // AppException is printed in the local 8-bit encoding and gives exit code 1.
        ArchivePacker::packFolder(args[1], args[2], Cp1252::encode(Secrets::archivePassword()));
    } catch (const AppException &e) {
        std::fprintf(stderr, "zf_packer: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

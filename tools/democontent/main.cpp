// Writes the demo program folder: zf_democontent <folder>
#include "DemoContent.h"
#include "foundation/Secrets.h"
#include "platform/AppException.h"
#include "platform/Cp1252.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Only one argument besides the program name is accepted, the target folder; any other count
    // prints the usage to stderr and exits with 2.
    if (args.size() != 2) {
        std::fputs("Aufruf: zf_democontent <Ordner, den es noch nicht gibt>\n"
                   "Schreibt einen Demo-Programmordner; verschlüsselt wird mit dem Archivkennwort der Einstellungen.\n",
                   stderr);
        return 2;
    }
    try {
        // The settings' archive password is encoded as CP1252 bytes before it reaches the builder;
        // an AppException from the build is printed on stderr and gives exit code 1.
        DemoContent::build(args[1], Cp1252::encode(Secrets::archivePassword()));
    } catch (const AppException &e) {
        std::fprintf(stderr, "zf_democontent: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

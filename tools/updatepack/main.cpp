// Makes an update source: zf_updatepack <folder> [--program <version> <program file> <config folder>]
//                                                [--media <version> <media folder>]
#include "UpdatePack.h"
#include "platform/AppException.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// Prints the German call syntax to standard error; every malformed call ends here.
int usage()
{
    std::fputs("Aufruf: zf_updatepack <Zielordner> [--program <Version> <Programmdatei> <Konfigurationsordner>]\n"
               "                      [--media <Version> <Medienordner>]\n"
               "Schreibt die Pakete und die Aktualisierungsliste upd.ini einer Aktualisierungsquelle.\n"
               "Versionen haben sechs Ziffern; verschlüsselt wird mit den Kennwörtern der Einstellungen.\n",
               stderr);
    // Exit code 2 marks a wrong call, set apart from 1 for a failed run.
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2)
        return usage();
    try {
        const UpdatePack::Passwords passwords = UpdatePack::settingsPasswords();
        QList<UpdatePack::Component> components;
        // Options are taken in groups: --program consumes three arguments and --media two; a word
        // that is neither, or an option with too few arguments left, ends with the usage text.
        for (qsizetype i = 2; i < args.size();) {
            // For example, with six arguments and i = 2, i + 3 = 5 < 6, so args[3] to args[5]
            // exist.
            if (args[i] == QLatin1String("--program") && i + 3 < args.size()) {
                components.append(UpdatePack::programComponent(args[i + 1], args[i + 2], args[i + 3], passwords));
                i += 4;
            } else if (args[i] == QLatin1String("--media") && i + 2 < args.size()) {
                components.append(UpdatePack::mediaComponent(args[i + 1], args[i + 2], passwords));
                i += 3;
            } else {
                return usage();
            }
        }
        if (components.isEmpty())
            return usage();
        // Runs only after every component was built, so a refused input never reaches the target
        // folder.
        UpdatePack::writeSource(args[1], components, passwords);
    } catch (const AppException &e) {
        std::fprintf(stderr, "zf_updatepack: %s\n", e.message().toLocal8Bit().constData());
        // Errors thrown as AppException while building or writing end with exit code 1.
        return 1;
    }
    return 0;
}

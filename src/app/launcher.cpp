// The launcher: starts the program file that [spawn] runexe of zunderfeld.ini in its own folder names.
#include "update/Launcher.h"

#include "foundation/FileVersion.h"
#include "foundation/StrUtils.h"

#include <QCoreApplication>
#include <cstdio>

ZF_EMBED_FILE_VERSION();

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString error = StartSpawnedProgram(AddBackslash(QCoreApplication::applicationDirPath()));
    if (error.isEmpty())
        return 0;
    std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    return 1;
}

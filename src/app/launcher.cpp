// The launcher: makes the archives that [spawn] of zunderfeld.ini in its own folder names the ones the
// program opens and starts the program file named there. With --wait (the update's restart) it first
// waits until the running program has ended.
#include "update/Launcher.h"

#include "foundation/FileVersion.h"
#include "foundation/StrUtils.h"

#include <QCoreApplication>
#include <cstdio>

ZF_EMBED_FILE_VERSION();

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool wait = QCoreApplication::arguments().contains(LauncherWaitArgument());
    const QString error = StartSpawnedProgram(AddBackslash(QCoreApplication::applicationDirPath()), wait ? 30000 : 0);
    if (error.isEmpty())
        return 0;
    std::fprintf(stderr, "zunderfeld-launcher: %s\n", error.toLocal8Bit().constData());
    return 1;
}

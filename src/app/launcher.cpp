// The launcher: makes the archives that [spawn] of zunderfeld.ini in its own folder names the ones the
// program opens and starts the program file named there. With --wait <process id> (the update's
// restart) it first waits until that process, the old program, has ended.
#include "update/Launcher.h"

#include "foundation/FileVersion.h"
#include "foundation/StrUtils.h"
#include "foundation/ui/MessageBoxSink.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>

ZF_EMBED_FILE_VERSION();

// How long the update's restart waits for the old program; a test build of the launcher waits less.
#ifndef ZF_LAUNCHER_WAIT_MS
#define ZF_LAUNCHER_WAIT_MS kLauncherWaitMs
#endif

namespace {

// After an update nobody reads the error output the launcher inherited: where there is a display, the
// reason is shown in a box too.
void showOnDisplay(int &argc, char **argv, const QString &error)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    // A display that cannot be reached falls back to no window at all instead of aborting.
    const QByteArray platforms = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
                                     ? QByteArrayLiteral("xcb;wayland;offscreen")
                                     : qgetenv("QT_QPA_PLATFORM") + ";offscreen";
    qputenv("QT_QPA_PLATFORM", platforms);
    const QApplication app(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
        QGuiApplication::platformName() == QLatin1String("minimal"))
        return;
    MessageBoxSink box;
    box.show(MessageKind::Error, QStringLiteral("Der Zunderfeld kann nicht gestartet werden:\n") + error);
}

} // namespace

int main(int argc, char *argv[])
{
    QString error;
    {
        const QCoreApplication app(argc, argv);
        const QStringList arguments = QCoreApplication::arguments();
        const qsizetype wait = arguments.indexOf(LauncherWaitArgument());
        const qint64 pid = wait > 0 ? arguments.value(wait + 1).toLongLong() : 0;
        error = StartSpawnedProgram(AddBackslash(QCoreApplication::applicationDirPath()),
                                    wait > 0 ? ZF_LAUNCHER_WAIT_MS : 0, pid);
    }
    if (error.isEmpty())
        return 0;
    std::fprintf(stderr, "zunderfeld-launcher: %s\n", error.toLocal8Bit().constData());
    std::fflush(stderr);
    showOnDisplay(argc, argv, error);
    return 1;
}

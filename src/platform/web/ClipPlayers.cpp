/*
 * Chooses how clips are played. It looks for the folder holding ruffle.js and checks that the web
 * engine's process exists. If both are found, it hands out a factory for rendering players;
 * otherwise it hands out one for header-timed players. Runs as root get the engine's sandbox
 * switched off.
 */
#include "ClipPlayers.h"

#include "platform/ui/HeaderTimedFlashPlayer.h"
#include "platform/web/RuffleFlashPlayer.h"
#include "platform/web/RuffleView.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <unistd.h>

namespace {

bool holdsPlayer(const QString &dir)
{
    return !dir.isEmpty() && QFileInfo::exists(dir + QStringLiteral("/ruffle.js"));
}

void switchOffSandboxForRoot()
{
    // Only for an effective root user, and never over a value the environment already sets.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace

void prepareClipPlayers()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    switchOffSandboxForRoot();
}

QString ruffleDir()
{
    const QString fromEnv = qEnvironmentVariable("ZF_RUFFLE_DIR");
    // A set variable wins outright. If its folder lacks the player, the result is empty and the
    // other places are not tried.
    if (!fromEnv.isEmpty())
        return holdsPlayer(fromEnv) ? fromEnv : QString();
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/ruffle");
    if (holdsPlayer(beside))
        return beside;
    const QString built = QStringLiteral(ZF_RUFFLE_BUILD_DIR);
    return holdsPlayer(built) ? built : QString();
}

ClipPlayerFactory makeClipPlayerFactory()
{
    // Repeated here for callers that skipped prepareClipPlayers; the isSet check makes a second
    // call harmless.
    switchOffSandboxForRoot();
    const QString dir = ruffleDir();
    QString missing;
    if (dir.isEmpty())
        missing = QStringLiteral("die Skripte des SWF-Players wurden nicht gefunden");
    else if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) +
                                QStringLiteral("/QtWebEngineProcess")) &&
             !qEnvironmentVariableIsSet("QTWEBENGINEPROCESS_PATH"))
        missing = QStringLiteral("der Prozess der Web-Engine fehlt");
    if (!missing.isEmpty()) {
        qWarning("Clip-Player: %s; Clips laufen ohne Bild.", qUtf8Printable(missing));
        return headerTimedClipPlayers();
    }
    // The web engine and the page take seconds to come up the first time: start them now, so the first
    // clip of a test finds them ready.
    RuffleView::release(RuffleView::acquire(dir));
    // The factory keeps its own copy of the folder. Each call makes a player that borrows a view
    // when it is constructed.
    return [dir](QWidget *parent) -> TShockwaveFlashEx * { return new RuffleFlashPlayer(dir, parent); };
}

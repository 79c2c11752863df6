#include "Launcher.h"

#include "ComponentVersions.h"
#include "foundation/FileUtils.h"
#include "foundation/InstalledFiles.h"
#include "platform/IniFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <unistd.h>

namespace {

bool startDetached(const QString &program, const QString &folder, const QStringList &arguments = {})
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(folder);
    return process.startDetached();
}

// The reason of the last failed system call, in German.
QString systemError()
{
    switch (errno) {
    case EACCES:
    case EPERM:
        return QStringLiteral("keine Berechtigung");
    case EROFS:
        return QStringLiteral("der Datenträger ist schreibgeschützt");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("kein Platz auf dem Datenträger");
    case EISDIR:
    case ENOTEMPTY:
        return QStringLiteral("an dieser Stelle steht ein Ordner");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("der Ordner ist nicht vorhanden");
    default:
        return QStringLiteral("Systemfehler %1").arg(errno);
    }
}

// fixed becomes a link to target (both plain names in progDir), through a link under a temporary name
// that is renamed over fixed: rename replaces atomically.
QString linkArchive(const QString &progDir, const QString &fixed, const QString &target)
{
    if (target.isEmpty() || target == fixed)
        return QString();
    if (!IsPlainFileName(target))
        return QStringLiteral("Ungültiger Archivname in zunderfeld.ini: ") + target;
    if (!QFileInfo(progDir + target).isFile())
        return progDir + target + QStringLiteral(" nicht vorhanden!");
    const QFileInfo current(progDir + fixed);
    if (current.isSymLink() && current.canonicalFilePath() == QFileInfo(progDir + target).canonicalFilePath())
        return QString();

    const QByteArray linkTarget = QFile::encodeName(target);
    const QByteArray finalName = QFile::encodeName(progDir + fixed);
    QByteArray temporary;
    for (int attempt = 0;; ++attempt) {
        temporary = QFile::encodeName(progDir + QLatin1Char('.') + fixed +
                                      QStringLiteral(".%1.%2").arg(::getpid()).arg(attempt));
        if (::symlink(linkTarget.constData(), temporary.constData()) == 0)
            break;
        if (errno != EEXIST || attempt >= 100)
            return QStringLiteral("Kann den Verweis ") + progDir + fixed + QStringLiteral(" auf ") + target +
                   QStringLiteral(" nicht anlegen: ") + systemError();
    }
    if (::rename(temporary.constData(), finalName.constData()) != 0) {
        const QString reason = systemError();
        ::unlink(temporary.constData());
        return QStringLiteral("Kann ") + progDir + fixed + QStringLiteral(" nicht durch einen Verweis auf ") + target +
               QStringLiteral(" ersetzen: ") + reason;
    }
    return QString();
}

bool programRunning()
{
    QLocalSocket socket;
    socket.connectToServer(InstalledFiles::instanceSocket());
    const bool connected = socket.waitForConnected(500);
    socket.abort();
    return connected;
}

} // namespace

QString LauncherFileName()
{
    return QStringLiteral("zunderfeld-launcher");
}

QString LauncherWaitArgument()
{
    return QStringLiteral("--wait");
}

bool StartLauncher(const QString &progDir, bool waitForProgramEnd)
{
    return startDetached(progDir + LauncherFileName(), progDir,
                         waitForProgramEnd ? QStringList{LauncherWaitArgument()} : QStringList());
}

QString PrepareSpawnedProgram(const QString &progDir)
{
    const IniFile ini(progDir + QStringLiteral("zunderfeld.ini"));
    const QString spawn = QStringLiteral("spawn");
    QString error =
        linkArchive(progDir, InstalledFiles::configArchive(), ini.readString(spawn, QStringLiteral("config")));
    if (error.isEmpty())
        error = linkArchive(progDir, InstalledFiles::mediaArchive(), ini.readString(spawn, QStringLiteral("media")));
    if (!error.isEmpty())
        return error;

    const QString runexe = SpawnRunExe(progDir);
    if (!IsPlainFileName(runexe))
        return QStringLiteral("Ungültiger Programmname in zunderfeld.ini: ") + runexe;
    const QFileInfo program(progDir + runexe);
    if (!program.isFile() || !program.isExecutable())
        return progDir + runexe + QStringLiteral(" nicht vorhanden!");
    return QString();
}

QString StartSpawnedProgram(const QString &progDir, int waitMs)
{
    const QString error = PrepareSpawnedProgram(progDir);
    if (!error.isEmpty())
        return error;
    if (waitMs > 0) {
        const QDeadlineTimer deadline(waitMs);
        while (programRunning()) {
            if (deadline.hasExpired())
                return QStringLiteral("Der Zunderfeld läuft noch; die neue Version wird nicht gestartet.");
            QThread::msleep(100);
        }
    }
    const QString program = progDir + SpawnRunExe(progDir);
    if (!startDetached(program, progDir))
        return program + QStringLiteral(" kann nicht gestartet werden!");
    return QString();
}

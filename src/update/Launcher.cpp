#include "Launcher.h"

#include "ComponentVersions.h"
#include "DetachedStart.h"
#include "foundation/FileUnit.h"
#include "foundation/FileUtils.h"
#include "foundation/InstalledFiles.h"
#include "platform/IniFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <optional>
#include <unistd.h>

namespace {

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

// The process's start time in clock ticks since boot (field 22 of /proc/<pid>/stat), which tells it
// from a later process under the same id; nullopt when there is no such process or it has ended (a
// zombie that its parent has not collected yet).
std::optional<quint64> processStart(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    // The name in parentheses may hold anything; the fields follow its last ")".
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 1).simplified().split(' ');
    if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X")
        return std::nullopt;
    return fields[19].toULongLong();
}

// Waits until the process has ended; false when it is still there at the deadline. A process that is
// stopped or hangs is still there: a second copy must not start beside it.
bool waitForProcessEnd(qint64 pid, const QDeadlineTimer &deadline)
{
    const std::optional<quint64> start = processStart(pid);
    while (start && processStart(pid) == start) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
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

bool StartLauncher(const QString &progDir, qint64 waitForPid)
{
    return StartDetached(progDir + LauncherFileName(), progDir,
                         waitForPid > 0 ? QStringList{LauncherWaitArgument(), QString::number(waitForPid)}
                                        : QStringList())
        .isEmpty();
}

QString PrepareSpawnedProgram(const QString &progDir)
{
    // An installation that was killed in the middle is finished or undone: every file that [spawn]
    // names is whole under its name again.
    FileUnit::recover(progDir, FileUnit::Kind::Install);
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
    if (!program.exists())
        return progDir + runexe + QStringLiteral(" nicht vorhanden!");
    if (program.isDir())
        return progDir + runexe + QStringLiteral(" kann nicht gestartet werden: Es ist ein Ordner.");
    if (::access(QFile::encodeName(program.filePath()).constData(), X_OK) != 0) {
        const QString reason = errno == EACCES ? QStringLiteral("Die Datei darf nicht ausgeführt werden (ihr fehlt "
                                                                "das Recht zum Ausführen).")
                                               : systemError();
        return progDir + runexe + QStringLiteral(" kann nicht gestartet werden: ") + reason;
    }
    return QString();
}

QString StartSpawnedProgram(const QString &progDir, int waitMs, qint64 waitForPid)
{
    const QString error = PrepareSpawnedProgram(progDir);
    if (!error.isEmpty())
        return error;
    if (waitMs > 0) {
        const QDeadlineTimer deadline(waitMs);
        if (waitForPid > 0 && !waitForProcessEnd(waitForPid, deadline))
            return QStringLiteral("Der Zunderfeld (Prozess %1) läuft nach %2 Sekunden noch; die neue Version wird "
                                  "nicht gestartet. Bitte beenden Sie ihn und starten Sie den Zunderfeld danach neu.")
                .arg(waitForPid)
                .arg(waitMs / 1000);
        while (waitForPid <= 0 && programRunning()) {
            if (deadline.hasExpired())
                return QStringLiteral("Der Zunderfeld läuft noch; die neue Version wird nicht gestartet.");
            QThread::msleep(100);
        }
    }
    const QString program = progDir + SpawnRunExe(progDir);
    const QString failure = StartDetached(program, progDir);
    if (!failure.isEmpty())
        return program + QStringLiteral(" kann nicht gestartet werden: ") + failure;
    return QString();
}

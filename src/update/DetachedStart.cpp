#include "DetachedStart.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// What the child reports through the pipe when it cannot go on.
struct ChildFailure
{
    enum Step : int
    {
        Fork,
        Folder,
        Exec
    } step;
    int error;
};

// In the child after fork only async-signal-safe calls.
[[noreturn]] void failChild(int pipe, ChildFailure::Step step)
{
    const ChildFailure failure{step, errno};
    [[maybe_unused]] const ssize_t written = ::write(pipe, &failure, sizeof failure);
    ::_exit(127);
}

QString systemText(int error)
{
    return QStringLiteral("Systemfehler %1: %2").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
}

// Why execv refused the file. The file was there a moment before, so a missing file is mostly the
// interpreter of a script or the loader of a program for another system.
QString execReason(int error)
{
    switch (error) {
    case ENOEXEC:
        return QStringLiteral("Die Datei ist kein Programm, das auf diesem Rechner laufen kann (unbekanntes Format).");
    case ENOENT:
        return QStringLiteral("Die Datei oder das Programm, das sie ausführen soll (ihr Interpreter oder "
                              "Programmlader), ist nicht vorhanden.");
    case EACCES:
        return QStringLiteral("Die Datei oder ihr Interpreter darf nicht ausgeführt werden (ihr fehlt das Recht zum "
                              "Ausführen, oder der Datenträger erlaubt keine Programme).");
    case EPERM:
        return QStringLiteral("Das System erlaubt nicht, die Datei auszuführen.");
    case ETXTBSY:
        return QStringLiteral("Die Datei wird gerade geschrieben.");
    case EISDIR:
        return QStringLiteral("Der Programmlader, den die Datei verlangt, ist ein Ordner.");
    case ELIBBAD:
        return QStringLiteral("Der Programmlader, den die Datei verlangt, ist beschädigt.");
    case ELOOP:
        return QStringLiteral("Die Datei führt über zu viele Verweise oder Interpreter.");
    case ENOTDIR:
        return QStringLiteral("Ein Teil des Pfades der Datei oder ihres Interpreters ist kein Ordner.");
    case ENAMETOOLONG:
        return QStringLiteral("Der Pfad der Datei oder ihres Interpreters ist zu lang.");
    case EIO:
        return QStringLiteral("Die Datei kann nicht gelesen werden (Fehler des Datenträgers).");
    case ENOMEM:
    case E2BIG:
    case EAGAIN:
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Dem System fehlt Speicher, um die Datei zu starten.");
    default:
        return QStringLiteral("Das System kann die Datei nicht starten (%1).").arg(systemText(error));
    }
}

QString folderReason(const QString &folder, int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Der Ordner %1 ist nicht vorhanden.").arg(folder);
    case EACCES:
        return QStringLiteral("Der Ordner %1 ist nicht zugänglich (keine Berechtigung).").arg(folder);
    default:
        return QStringLiteral("Der Ordner %1 ist nicht zugänglich (%2).").arg(folder, systemText(error));
    }
}

QString forkReason(int error)
{
    return QStringLiteral("Es kann kein neuer Prozess angelegt werden (%1).").arg(systemText(error));
}

} // namespace

QString StartDetached(const QString &program, const QString &folder, const QStringList &arguments)
{
    // All the child needs is made before the fork.
    const QByteArray path = QFile::encodeName(program);
    const QByteArray dir = QFile::encodeName(folder);
    std::vector<QByteArray> encoded{path};
    for (const QString &argument : arguments)
        encoded.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return forkReason(errno);
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return forkReason(error);
    }
    if (child == 0) {
        // A new session, and a second fork so that the program's parent is the system's, not ours.
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild < 0)
            failChild(report[1], ChildFailure::Fork);
        if (grandchild > 0)
            ::_exit(0);
        // What this process ignores or blocks is none of the program's business.
        ::sigaction(SIGPIPE, &defaultAction, nullptr);
        ::sigprocmask(SIG_SETMASK, &noSignals, nullptr);
        if (::chdir(dir.constData()) != 0)
            failChild(report[1], ChildFailure::Folder);
        ::execv(path.constData(), argv.data());
        failChild(report[1], ChildFailure::Exec);
    }
    ::close(report[1]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes on a successful exec without a word; a failure writes its step and errno first.
    ChildFailure failure{};
    ssize_t got;
    while ((got = ::read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (got != ssize_t(sizeof failure))
        return QString();
    switch (failure.step) {
    case ChildFailure::Fork:
        return forkReason(failure.error);
    case ChildFailure::Folder:
        return folderReason(folder, failure.error);
    case ChildFailure::Exec:
        break;
    }
    return execReason(failure.error);
}

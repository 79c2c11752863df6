/*
 * Keeps library diagnostics off the console. prepare runs before the application object exists: it
 * makes a private runtime folder when needed, silences ALSA, caps the web engine's log level and
 * filters its GL report. routeMessagesToLog runs afterwards and installs toLog as Qt's message
 * handler. toLog writes every message, with a timestamp, to the diagnostics log in g_log, and also
 * prints critical and fatal ones to stderr.
 */
#include "QuietStart.h"

#include "TSimpleExceptionLog.h"
#include "platform/MasterMixer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder Qt would make, but ours, mode 0700, so Qt has nothing to warn about.
void ensureRuntimeFolder()
{
    const QByteArray current = qgetenv("XDG_RUNTIME_DIR");
    struct stat st
    {
    };
    // An existing runtime folder is kept only if it is a directory owned by this user with exactly
    // mode 0700, which is what Qt checks before warning.
    if (!current.isEmpty() && ::stat(current.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700)
        return;
    QByteArray base = qgetenv("TMPDIR");
    if (base.isEmpty())
        base = "/tmp";
    const QByteArray folder = base + "/runtime-" + QByteArray::number(::geteuid());
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return;
    // lstat rather than stat, so a symbolic link or a folder of another user planted at that name
    // is rejected and the variable stays unchanged.
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return;
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.constData(), 0700) != 0)
        return;
    qputenv("XDG_RUNTIME_DIR", folder);
}

void addChromiumFlag(const QByteArray &flag)
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Only the flag's name (before '=') is matched, so a log level the user already set, such as
    // "--log-level=1", is kept rather than overridden.
    if (flags.contains(flag.split('=').first()))
        return;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.isEmpty() ? flag : flags + ' ' + flag);
}

std::FILE *g_log = nullptr;

void toLog(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    const QByteArray text = message.toUtf8();
    // Without a log file, debug, info and warning messages are dropped entirely.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", text.constData());
    if (g_log) {
        const char *kind = type == QtDebugMsg     ? "debug"
                           : type == QtInfoMsg    ? "info"
                           : type == QtWarningMsg ? "warning"
                                                  : "critical";
        std::fprintf(g_log, "%s %s: %s\n", QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8().constData(),
                     kind, text.constData());
        // Flushed per line so the messages written before a crash or abort reach the file.
        std::fflush(g_log);
    }
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

namespace QuietStart {

void prepare()
{
    ensureRuntimeFolder();
    SilenceAlsaDiagnostics();
    addChromiumFlag("--log-level=3");
    // The web engine's report of the GL it found, printed when it finds none.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false\nqt.webenginecontext.debug=false"));
}

QString diagnosticsLogFile()
{
    const QString report = TSimpleExceptionLog::defaultFileName();
    // Drops the report name's last four characters: "prog.log" becomes "prog-diagnose.log".
    return report.left(report.size() - 4) + QStringLiteral("-diagnose.log");
}

void routeMessagesToLog()
{
    const QString file = diagnosticsLogFile();
    // One run's messages are enough to diagnose; an old log does not grow without end.
    if (QFileInfo(file).size() > 1024 * 1024)
        QFile::remove(file);
    // O_NOFOLLOW refuses a link at the log's name. O_APPEND and mode 0600 keep the log private to
    // this user and appended to.
    const int fd =
        ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        g_log = ::fdopen(fd, "a");
        if (!g_log)
            ::close(fd);
    }
    // Installed even when the file could not be opened, so low-level messages still stay off the
    // console.
    qInstallMessageHandler(toLog);
}

} // namespace QuietStart

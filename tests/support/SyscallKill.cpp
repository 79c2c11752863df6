/*
 * Uses strace twice over one program. points() runs it once, logs the chosen system calls and
 * turns each logged call into a point made of the call's name and its count within its process.
 * runKilledAt() runs the program again, with strace injecting SIGKILL at one such point. Both go
 * through run(), which waits up to two minutes and reports -1 when the run did not end.
 * available() probes whether tracing works here by tracing "true".
 */
#include "SyscallKill.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// A run under strace may take long on a loaded machine: its start and end are waited for generously.
constexpr int kRunLimitMs = 120'000;

QString strace()
{
    // Empty when strace is not on the PATH.
    return QStandardPaths::findExecutable(QStringLiteral("strace"));
}

// Runs the command to its end; the exit status, or -1 when it did not end.
int run(const QStringList &command, QProcess::ExitStatus *status = nullptr)
{
    QProcess process;
    // LeakSanitizer cannot run under ptrace.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The option is appended to any existing ASAN_OPTIONS, with the colon separating it from what
    // was already there.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    process.setProcessEnvironment(env);
    // Only standard error reaches the test's output; standard output is discarded.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(kRunLimitMs)) {
        process.kill();
        process.waitForFinished();
        // -1 can never equal the exit code 0 that available() and points() require.
        return -1;
    }
    if (status)
        *status = process.exitStatus();
    return process.exitCode();
}

} // namespace

namespace SyscallKill {

bool available()
{
    if (strace().isEmpty())
        return false;
    // -f follows child processes, -qq silences the attach and exit notes, and -o to the null
    // device discards the trace. Where tracing is refused, strace exits nonzero and this returns
    // false.
    return run({strace(), QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QProcess::nullDevice(),
                QStringLiteral("true")}) == 0;
}

QStringList fileChanges()
{
    return {QStringLiteral("rename"),   QStringLiteral("renameat"), QStringLiteral("renameat2"),
            QStringLiteral("unlink"),   QStringLiteral("unlinkat"), QStringLiteral("rmdir"),
            QStringLiteral("mkdir"),    QStringLiteral("mkdirat"),  QStringLiteral("fsync"),
            QStringLiteral("fdatasync")};
}

QList<Point> points(const QString &program, const QStringList &args, const QStringList &syscalls)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("trace"));
    // Any nonzero exit, including a failure of the program itself, yields an empty list.
    if (run(QStringList{strace(), QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), log,
                        QStringLiteral("-e"), QStringLiteral("trace=") + syscalls.join(QLatin1Char(',')), program} +
            args) != 0)
        return {};
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // "<pid> <syscall>(...": counted per process, as strace counts for :when=.
    static const QRegularExpression call(QStringLiteral("^(\\d+)\\s+(?:<\\.\\.\\. )?([a-z0-9_]+)\\("));
    QHash<QString, int> counts;
    QList<Point> result;
    while (!file.atEnd()) {
        const QRegularExpressionMatch m = call.match(QString::fromUtf8(file.readLine()));
        if (!m.hasMatch() || !syscalls.contains(m.captured(2)))
            continue;
        const QString key = m.captured(1) + QLatin1Char(' ') + m.captured(2);
        // The key joins pid and call name, so each process counts on its own. For example, one
        // rename by pid 10 and two by pid 11 give rename 1, rename 1 and rename 2, in log order.
        result.append({m.captured(2), ++counts[key]});
    }
    return result;
}

bool runKilledAt(const QString &program, const QStringList &args, const Point &point)
{
    QProcess::ExitStatus status = QProcess::NormalExit;
    const int code =
        run(QStringList{strace(), QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                        QProcess::nullDevice(), QStringLiteral("-e"),
                        QStringLiteral("inject=%1:signal=KILL:when=%2").arg(point.syscall).arg(point.n), program} +
                args,
            &status);
    // strace ends with the status of the traced program: killed by signal 9.
    return code == 128 + 9 || status == QProcess::CrashExit;
}

} // namespace SyscallKill

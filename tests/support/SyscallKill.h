#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Kills a program at each of its system calls in turn, as a power cut or a kill would stop it: strace
// delivers SIGKILL on entry to the n-th call of a system call, before the call takes effect.
namespace SyscallKill {

struct Point
{
    QString syscall;
    int n = 0; // 1-based, counted per system call and process
};

// True when strace can trace a child here; tests that need it are skipped otherwise.
bool available();
// The kill points of one whole run of the program: one per call of each of the system calls, in the
// order of the calls. Empty when the run fails.
QList<Point> points(const QString &program, const QStringList &args, const QStringList &syscalls);
// Runs the program killed at the point; true when it was killed (false when it ended before).
bool runKilledAt(const QString &program, const QStringList &args, const Point &point);
// The calls that change which file a name stands for, and those that put files on the disk.
QStringList fileChanges();

} // namespace SyscallKill

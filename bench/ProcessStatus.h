#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>

// A value of /proc/self/status in kB ("VmRSS", "VmHWM"), or -1 where there is none.
inline qint64 ProcessStatusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Peak resident size, in kB, of a fresh process of this program started with the arguments: it does
// its work, prints its own VmHWM (its rusage would start from this process's size) and ends. -1 when it
// fails.
inline double PeakKbOfChild(const QStringList &arguments, int timeoutMs)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(timeoutMs) || child.exitCode() != 0)
        return -1;
    return child.readAllStandardOutput().trimmed().toDouble();
}

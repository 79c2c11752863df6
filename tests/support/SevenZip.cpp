/*
 * Runs the 7z program to build PPMd zip archives from a folder and to list which entries of an
 * archive use PPMd. Each call waits for 7z to finish and throws with 7z's output when it fails.
 */
#include "SevenZip.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <stdexcept>

namespace SevenZip {

bool available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("7z")).isEmpty();
}

namespace {

QByteArray run(const QStringList &args, const QString &workingDir = QString())
{
    QProcess sevenZip;
    sevenZip.setWorkingDirectory(workingDir);
    sevenZip.setProcessChannelMode(QProcess::MergedChannels);
    sevenZip.start(QStringLiteral("7z"), args);
    // The limit is five minutes. A timeout, a crash or a nonzero exit code all throw
    // std::runtime_error carrying the merged output.
    if (!sevenZip.waitForFinished(300000) || sevenZip.exitStatus() != QProcess::NormalExit || sevenZip.exitCode() != 0)
        throw std::runtime_error("7z failed: " + sevenZip.readAll().toStdString());
    return sevenZip.readAllStandardOutput();
}

} // namespace

void packPpmd(const QString &folder, const QString &archive, const QByteArray &password)
{
    // The old archive is removed first, so "a" creates a new archive instead of adding to an
    // existing one.
    QFile::remove(archive);
    QStringList args{QStringLiteral("a"),
                     QStringLiteral("-tzip"),
                     QStringLiteral("-mm=PPMd"),
                     QStringLiteral("-r"),
                     QStringLiteral("-bd"),
                     QStringLiteral("-y"),
                     archive,
                     QStringLiteral("*")};
    // The -p switch goes in at index 3, before the archive name, with the password joined to it
    // without a space.
    if (!password.isEmpty())
        args.insert(3, QStringLiteral("-p") + QString::fromLatin1(password));
    // Running inside the folder with "*" and -r makes the entry names relative to the folder.
    run(args, folder);
}

QStringList ppmdEntries(const QString &archive)
{
    QStringList entries;
    QString path;
    // The technical listing: a block of "Key = value" lines for each entry, its path first.
    for (const QByteArray &line : run({QStringLiteral("l"), QStringLiteral("-slt"), archive}).split('\n')) {
        if (line.startsWith("Path = "))
            path = QString::fromUtf8(line.mid(7).trimmed());
        else if (line.startsWith("Method = ") && line.split(' ').contains("PPMd"))
            entries << path;
    }
    return entries;
}

} // namespace SevenZip

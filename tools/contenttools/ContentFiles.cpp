/*
 * Reads and writes the content tools' files, and turns each failure into a German sentence that
 * names what stands in the way. The reasons come from obstacleOnTheWay, which walks the given path
 * folder by folder as the system would. A missing folder, a non-folder or a closed folder on the
 * way is named rather than the file at the end. Only when nothing is in the way do the checks turn
 * to the target itself, and after that to the system's error number or Qt's text. Writes go
 * through QSaveFile: openForWriting makes the parent folders, the bytes are written, then commit
 * runs, and any failure ends in writeFailed.
 */
#include "ContentFiles.h"

#include "foundation/FileReasons.h"
#include "platform/AppException.h"
#include "platform/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <sys/stat.h>

namespace ContentFiles {

namespace {

// The first folder on the way to a path, as the system follows it (".." included), that is missing,
// is no folder or cannot be entered.
struct Obstacle
{
    // For each folder the tests run in this order, so a missing folder is never reported as
    // closed; None means every folder on the way could be entered.
    enum Kind
    {
        None,
        Missing,
        NoFolder,
        Closed
    } kind = None;
    QString folder; // as far as the path names it
};

// Checks every part but the last, which is the target itself. Empty parts, from a leading or
// doubled "/", only add their separator: for "/a/b" only "/a" is checked, for "a/../b" both "a"
// and "a/..". Entering a folder needs its execute bit, hence isExecutable.
Obstacle obstacleOnTheWay(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    QString way;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        way += (i > 0 ? QStringLiteral("/") : QString()) + parts[i];
        if (parts[i].isEmpty())
            continue;
        const QFileInfo folder(way);
        if (!folder.exists())
            return {Obstacle::Missing, way};
        if (!folder.isDir())
            return {Obstacle::NoFolder, way};
        if (!folder.isExecutable())
            return {Obstacle::Closed, way};
    }
    return {};
}

QString closedFolder(const QString &folder)
{
    return QStringLiteral("Der Ordner \"%1\" kann nicht geöffnet werden: Es fehlt die Berechtigung.").arg(folder);
}

// What stands at path, where a folder was wanted, as a sentence.
QString notAFolder(const QString &path)
{
    // stat follows links, so a link counts as what it points to. Only when stat fails is lstat
    // asked whether a link with a missing target stands there. A mode that NonRegularKind gives no
    // word for is called a file.
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) == 0) {
        const QString kind = NonRegularKind(st.st_mode);
        return QStringLiteral("\"%1\" ist %2, kein Ordner.")
            .arg(path, kind.isEmpty() ? QStringLiteral("eine Datei") : kind);
    }
    if (::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return QStringLiteral("\"%1\" ist ein Verweis, dessen Ziel fehlt, kein Ordner.").arg(path);
    return QStringLiteral("\"%1\" ist kein Ordner.").arg(path);
}

// The German reason why path could not be written, found from what stands in its way; Qt's own text
// only where none of them applies, after a German sentence.
QString writeReason(const QString &path, const QFileDevice &file)
{
    // A folder under the file's own name is reported first, since the way to it may be clear and
    // the permission test below could pass.
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("Unter diesem Namen steht ein Ordner.");
    const Obstacle obstacle = obstacleOnTheWay(path);
    switch (obstacle.kind) {
    case Obstacle::Missing: {
        // The folder that holds the file was to be made, with the folders above it; one that the path
        // only passes through (on its way to "..") was not.
        const QString missing = QFileInfo(obstacle.folder).absoluteFilePath();
        // made is true when the missing folder is the file's own folder or one above it, which
        // openForWriting would have tried to make. For "out/x/f.bin" with "out" missing, the
        // file's folder ".../out/x" starts with ".../out/".
        const bool made = info.absolutePath() == missing || info.absolutePath().startsWith(missing + QLatin1Char('/'));
        return QStringLiteral("Der Ordner \"%1\" ist nicht vorhanden%2.")
            .arg(obstacle.folder, made ? QStringLiteral(" und kann nicht angelegt werden") : QString());
    }
    case Obstacle::NoFolder:
        return QStringLiteral("\"%1\" ist kein Ordner.").arg(obstacle.folder);
    case Obstacle::Closed:
        return closedFolder(obstacle.folder);
    case Obstacle::None:
        break;
    }
    // With the way clear, a folder that can't be written, or an existing file that can't be
    // written, is a permission matter. Anything else is put down to the medium, with Qt's error
    // text.
    const QFileInfo folder(info.absolutePath());
    if (!folder.isWritable() || (info.exists() && !info.isWritable()))
        return QStringLiteral("Es fehlt die Berechtigung, dort zu schreiben.");
    return QStringLiteral("Der Datenträger ist voll oder nicht beschreibbar (%1).").arg(file.errorString());
}

} // namespace

QString whyUnreadable(const QString &path, bool folder)
{
    const QString subject =
        (folder ? QStringLiteral("Der Ordner \"%1\"") : QStringLiteral("Die Datei \"%1\"")).arg(path);
    // The walk comes first because a path behind a closed folder looks missing to QFileInfo, which
    // would hide the real reason.
    const Obstacle obstacle = obstacleOnTheWay(path);
    switch (obstacle.kind) {
    case Obstacle::Missing:
        return subject + QStringLiteral(" ist nicht vorhanden.");
    case Obstacle::NoFolder:
        return subject + QStringLiteral(" kann nicht gelesen werden: \"%1\" ist kein Ordner.").arg(obstacle.folder);
    case Obstacle::Closed:
        return subject + QStringLiteral(" kann nicht gelesen werden: ") + closedFolder(obstacle.folder);
    case Obstacle::None:
        break;
    }
    const QFileInfo info(path);
    if (!info.exists())
        return subject + QStringLiteral(" ist nicht vorhanden.");
    if (folder && !info.isDir())
        return subject + QStringLiteral(" ist kein Ordner.");
    if (!folder && !info.isFile())
        return subject + QStringLiteral(" ist keine gewöhnliche Datei.");
    // whyClosed gives an empty string when the entry can be read, so the result is empty when
    // nothing can be seen in the way.
    return whyClosed(info);
}

QString whyClosed(const QFileInfo &entry)
{
    const bool folder = entry.isDir();
    // A folder needs read permission to be listed and execute permission to be entered; a file
    // needs only read permission.
    if (entry.isReadable() && (!folder || entry.isExecutable()))
        return QString();
    return (folder ? QStringLiteral("Der Ordner \"%1\"") : QStringLiteral("Die Datei \"%1\"")).arg(entry.filePath()) +
           QStringLiteral(" kann nicht gelesen werden: Es fehlt die Berechtigung.");
}

// Unlike one mkpath call, the folders are made one at a time, so the first one that fails is the
// one named. Empty parts, and parts that already stand as folders, are passed over. A non-folder
// in a folder's place reaches mkdir and gives EEXIST.
QString makeFolders(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("Es ist kein Ordner angegeben.");
    const QStringList parts = path.split(QLatin1Char('/'));
    QString way;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        way += (i > 0 ? QStringLiteral("/") : QString()) + parts[i];
        if (parts[i].isEmpty() || QFileInfo(way).isDir())
            continue;
        if (::mkdir(QFile::encodeName(way).constData(), 0777) != 0) {
            // errno is saved at once, before the QFileInfo call below can change it.
            const int error = errno;
            // Another process may have made it meanwhile.
            if (error != EEXIST || !QFileInfo(way).isDir())
                return whyNoFolder(way, error);
        }
    }
    return QString();
}

QString whyNoFolder(const QString &path, int error)
{
    // Obstacles on the way are reported before the error number, since ENOENT or ENOTDIR alone
    // would not say which folder.
    const Obstacle obstacle = obstacleOnTheWay(path);
    switch (obstacle.kind) {
    case Obstacle::Missing:
        return QStringLiteral("Der Ordner \"%1\" ist nicht vorhanden.").arg(obstacle.folder);
    case Obstacle::NoFolder:
        return notAFolder(obstacle.folder);
    case Obstacle::Closed:
        return closedFolder(obstacle.folder);
    case Obstacle::None:
        break;
    }
    switch (error) {
    // With the way clear, EEXIST means that something other than a folder holds the name.
    case EEXIST:
        return notAFolder(path);
    case EACCES:
    case EPERM: {
        // For a bare name such as "out" the parent is ".", which is replaced by the current folder
        // so that the sentence names a real place.
        const QString parent = QFileInfo(path).path();
        return QStringLiteral("Es fehlt die Berechtigung, im Ordner \"%1\" etwas anzulegen.")
            .arg(parent == QLatin1String(".") ? QDir::currentPath() : parent);
    }
    case EROFS:
        return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Auf dem Datenträger ist kein Platz mehr.");
    default:
        return QStringLiteral("Das System meldet einen Fehler (%1).").arg(qt_error_string(error));
    }
}

void writeFailed(const QString &path, const QFileDevice &file)
{
    throw FileError(
        QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2").arg(path, writeReason(path, file)));
}

void openForReading(QFileDevice &file)
{
    const QString path = file.fileName();
    // Only a regular file is opened: a pipe in its place would hold the reader for good.
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly))
        return;
    // whyUnreadable can come back empty when the open failed for a reason it cannot see; Qt's
    // error text is used then.
    const QString why = whyUnreadable(path, false);
    throw FileError(why.isEmpty() ? QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: Das Öffnen ist "
                                                   "fehlgeschlagen (%2).")
                                        .arg(path, file.errorString())
                                  : why);
}

QByteArray read(const QString &path)
{
    QFile f(path);
    openForReading(f);
    return f.readAll();
}

void openForWriting(QSaveFile &file)
{
    // mkpath's result is not looked at: if the folders cannot be made, open fails and writeReason
    // names the missing folder.
    QDir().mkpath(QFileInfo(file.fileName()).absolutePath());
    if (!file.open(QIODevice::WriteOnly))
        writeFailed(file.fileName(), file);
}

void commit(QSaveFile &file)
{
    if (!file.commit())
        writeFailed(file.fileName(), file);
}

void write(const QString &path, const QByteArray &bytes)
{
    // Without commit, a QSaveFile drops its temporary file when it goes out of scope, so a write
    // that throws leaves any existing file at path as it was.
    QSaveFile f(path);
    openForWriting(f);
    if (f.write(bytes) != bytes.size())
        writeFailed(path, f);
    commit(f);
}

void writeIni(const QString &path, const QStringList &lines)
{
    // Every line ends in CR LF, the last one too: ["a", "b"] becomes "a\r\nb\r\n", and an empty
    // list still writes one CR LF.
    write(path, Cp1252::encode(lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")));
}

} // namespace ContentFiles

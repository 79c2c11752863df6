#include "PrivateTempDir.h"

#include "platform/LockFile.h"
#include "platform/SharedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPattern = QStringLiteral("zunderfeld-XXXXXX");
// Held by the run that made the folder for as long as it lives: a later run knows by it whether the
// folder's run is gone.
const QByteArray kRunLock = QByteArrayLiteral(".run.lck");

// Removes the private folders under parent that runs of this user left when they were killed: those
// whose run lock nobody holds. A folder without the lock is left alone (a run that is just starting).
void removeAbandoned(const QString &parent)
{
    const SharedFolder folder(parent);
    if (!folder.isOpen())
        return;
    QString glob = kPattern;
    glob.replace(QLatin1Char('X'), QLatin1Char('?'));
    for (const QString &name :
         QDir(folder.path()).entryList({glob}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        struct stat st = {};
        if (!folder.stat(name, st) || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const int dir = folder.open(name, O_RDONLY | O_DIRECTORY);
        const int lock = dir < 0 ? -1 : LockFile::acquireAt(dir, kRunLock, false);
        if (lock >= 0) {
            SharedFolder::removeTreeAt(folder.fd(), QFile::encodeName(name));
            ::close(lock);
        }
        if (dir >= 0)
            ::close(dir);
    }
}

// The folders made here, each with its held run lock.
QHash<QString, int> &ownFolders()
{
    static QHash<QString, int> folders;
    return folders;
}

QString normalized(const QString &path)
{
    QString p = QDir::cleanPath(path);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

} // namespace

namespace PrivateTempDir {

QString create(const QString &base)
{
    const QString parent = base.isEmpty() ? QDir::tempPath() : base;
    QByteArray templ = QFile::encodeName(QDir(parent).absoluteFilePath(kPattern));
    if (!::mkdtemp(templ.data()))
        return QString();
    const QString path = normalized(QFile::decodeName(templ));
    // Held until the process ends (not handed to the programs it starts).
    const int dir = ::open(templ.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ownFolders().insert(path, dir < 0 ? -1 : LockFile::acquireAt(dir, kRunLock, true));
    if (dir >= 0)
        ::close(dir);
    removeAbandoned(parent);
    return path + QLatin1Char('/');
}

bool isOwn(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return false;
    return ownFolders().contains(normalized(path));
}

bool removeRecursively(const QString &path)
{
    if (!isOwn(path))
        return false;
    const bool removed = QDir(path).removeRecursively();
    if (removed) {
        const int lock = ownFolders().take(normalized(path));
        if (lock >= 0)
            ::close(lock);
    }
    return removed;
}

} // namespace PrivateTempDir

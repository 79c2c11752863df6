#include "LockFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A lock file is a regular file of one name: a file under a second name (a hard link) may be anyone's
// data, and a lock on it would hold up its owner.
bool isLockFile(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

bool lockOf(int fd, short type, int command)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    return ::fcntl(fd, command, &fl) == 0 && (command != F_OFD_GETLK || fl.l_type == F_UNLCK);
}

enum class LockState
{
    Missing,
    Held,
    Unheld,
    Foreign // no lock file: a link, a pipe, a folder, a file of several names, or not to be opened
};

LockState lockState(int dirFd, const char *name)
{
    // Without waiting, should something other than a file stand under the name.
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? LockState::Missing : LockState::Foreign;
    struct stat st = {};
    LockState state = LockState::Foreign;
    if (::fstat(fd, &st) == 0 && isLockFile(st))
        state = lockOf(fd, F_WRLCK, F_OFD_GETLK) ? LockState::Unheld : LockState::Held;
    ::close(fd);
    return state;
}

} // namespace

namespace LockFile {

int acquireAt(int dirFd, const QByteArray &name, bool create)
{
    // A holder that releases between our open and our lock unlinks the file we opened; then the
    // name may point at a newer file, so check and try again a few times.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Readable and writable for every user of a shared data folder (the umask still applies).
        const int fd = ::openat(dirFd, name.constData(),
                                O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
        if (fd < 0) {
            // A stale file of another user that we may not open for writing: remove it when nobody
            // holds it, as the lock protocol deletes a left-over file before creating its own.
            if (create && errno == EACCES && lockState(dirFd, name.constData()) == LockState::Unheld) {
                ::unlinkat(dirFd, name.constData(), 0);
                continue;
            }
            return -1;
        }
        struct stat held = {}, named = {};
        if (::fstat(fd, &held) != 0 || !isLockFile(held) || !lockOf(fd, F_WRLCK, F_OFD_SETLK)) {
            ::close(fd);
            return -1;
        }
        if (::fstatat(dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(held, named)) {
            if (create && ::ftruncate(fd, 0) != 0) {
                // Keep the lock anyway: the file's content means nothing, only the lock does.
            }
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

int acquire(const QString &path)
{
    return acquireAt(AT_FDCWD, QFile::encodeName(path), true);
}

bool isHeldAt(int dirFd, const QByteArray &name)
{
    return lockState(dirFd, name.constData()) == LockState::Held;
}

bool isHeld(const QString &path)
{
    return isHeldAt(AT_FDCWD, QFile::encodeName(path));
}

void releaseAt(int fd, int dirFd, const QByteArray &name)
{
    if (fd < 0)
        return;
    // Someone may have put another file (another station's lock) under the name meanwhile.
    struct stat held = {}, named = {};
    if (::fstat(fd, &held) == 0 && ::fstatat(dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(held, named))
        ::unlinkat(dirFd, name.constData(), 0);
    ::close(fd);
}

void release(int fd, const QString &path)
{
    releaseAt(fd, AT_FDCWD, QFile::encodeName(path));
}

} // namespace LockFile

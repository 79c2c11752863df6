#include "LockFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class LockState
{
    Missing, // or not to be opened
    Held,
    Unheld
};

LockState lockState(const QByteArray &name)
{
    // Without waiting, should something other than a file stand under the name.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return LockState::Missing;
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const bool unheld = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_UNLCK;
    ::close(fd);
    return unheld ? LockState::Unheld : LockState::Held;
}

} // namespace

namespace LockFile {

int acquire(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // A holder that releases between our open and our lock unlinks the file we opened; then the
    // name may point at a newer file, so check and try again a few times.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Readable and writable for every user of a shared data folder (the umask still applies).
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            // A stale file of another user that we may not open for writing: remove it when nobody
            // holds it, as the lock protocol deletes a left-over file before creating its own.
            if (errno == EACCES && lockState(name) == LockState::Unheld) {
                ::unlink(name.constData());
                continue;
            }
            return -1;
        }
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
            ::close(fd);
            return -1;
        }
        struct stat held = {}, named = {};
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            if (::ftruncate(fd, 0) != 0) {
                // Keep the lock anyway: the file's content means nothing, only the lock does.
            }
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

bool isHeld(const QString &path)
{
    return lockState(QFile::encodeName(path)) == LockState::Held;
}

void release(int fd, const QString &path)
{
    if (fd < 0)
        return;
    ::unlink(QFile::encodeName(path).constData());
    ::close(fd);
}

} // namespace LockFile

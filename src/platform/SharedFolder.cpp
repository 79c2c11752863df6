/*
 * Confines file operations to one folder tree by resolving relative paths one component at a time
 * through folder descriptors, starting from a descriptor of the root that the object holds for its
 * lifetime. isPlainName checks a path's shape, openParent walks every component except the last,
 * and atParent hands the parent descriptor and leaf name to an operation, then closes whatever it
 * opened. Each public operation wraps one *at system call in atParent, and tree removal recurses
 * down to a fixed depth.
 */
#include "SharedFolder.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A tree in a shared folder is anybody's: deeper than the program ever makes one, it is not walked.
constexpr int kMaxDepth = 32;

// O_NOFOLLOW makes the open fail when name is a symbolic link, so the walk does not leave the tree
// through a link; the result is -1 on failure.
int openFolderAt(int dirFd, const char *name)
{
    return ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The starting folder is depth 0, so anything nested more than kMaxDepth below it is left in place
// and false comes back; otherwise files are unlinked during the scan and subfolders are recursed
// into after it.
bool removeTreeDepth(int dirFd, const QByteArray &name, int depth)
{
    if (depth > kMaxDepth)
        return false;
    const int fd = openFolderAt(dirFd, name.constData());
    if (fd < 0)
        return false;
    // On success the DIR owns fd and closedir releases it, so close is only called here on
    // failure.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool all = true;
    QList<QByteArray> folders;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray child(entry->d_name);
        if (child == "." || child == "..")
            continue;
        struct stat st = {};
        // An entry that cannot be examined is skipped without clearing all; if it remains, the
        // final rmdir fails instead.
        if (::fstatat(fd, child.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            folders << child;
        else if (::unlinkat(fd, child.constData(), 0) != 0)
            all = false;
    }
    for (const QByteArray &child : std::as_const(folders))
        all = removeTreeDepth(fd, child, depth + 1) && all;
    ::closedir(dir);
    return ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR) == 0 && all;
}

} // namespace

// The trailing slash makes relativeOf's prefix test match whole components only: root "/a/b/" does
// not match "/a/bc". If the root cannot be opened, m_fd stays -1 and every operation fails.
SharedFolder::SharedFolder(const QString &path) : m_path(QDir::cleanPath(QDir(path).absolutePath()) + QLatin1Char('/'))
{
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

SharedFolder::~SharedFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Accepts "x/y.txt"; rejects "", "/x", "x//y", "x/", "./x", "a/../b" and control characters.
bool SharedFolder::isPlainName(const QString &rel)
{
    if (rel.isEmpty() || rel.startsWith(QLatin1Char('/')) ||
        std::any_of(rel.begin(), rel.end(), [](QChar c) { return c.unicode() < 0x20; }))
        return false;
    const QStringList parts = rel.split(QLatin1Char('/'));
    return std::none_of(parts.begin(), parts.end(), [](const QString &p) {
        return p.isEmpty() || p == QLatin1String(".") || p == QLatin1String("..");
    });
}

QString SharedFolder::relativeOf(const QString &absolute) const
{
    const QString clean = QDir::cleanPath(absolute);
    // The root path itself cleans to a form without the trailing slash, fails this test and yields
    // an empty string.
    if (!clean.startsWith(m_path))
        return QString();
    const QString rel = clean.mid(m_path.size());
    return isPlainName(rel) ? rel : QString();
}

int SharedFolder::openParent(const QString &rel, QByteArray &leaf) const
{
    if (m_fd < 0 || !isPlainName(rel))
        return -1;
    const QList<QByteArray> parts = QFile::encodeName(rel).split('/');
    int fd = m_fd;
    // Each intermediate descriptor is closed as soon as the next one is open; closeParent never
    // closes m_fd.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const int next = openFolderAt(fd, parts[i].constData());
        closeParent(fd);
        if (next < 0)
            return -1;
        fd = next;
    }
    leaf = parts.last();
    return fd;
}

void SharedFolder::closeParent(int fd) const
{
    if (fd >= 0 && fd != m_fd)
        ::close(fd);
}

bool SharedFolder::atParent(const QString &rel, const std::function<bool(int, const char *)> &op) const
{
    QByteArray leaf;
    const int parent = openParent(rel, leaf);
    const bool done = parent >= 0 && op(parent, leaf.constData());
    closeParent(parent);
    return done;
}

bool SharedFolder::stat(const QString &rel, struct stat &st) const
{
    return atParent(
        rel, [&st](int parent, const char *leaf) { return ::fstatat(parent, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0; });
}

SharedFolder::Kind SharedFolder::kind(const QString &rel) const
{
    struct stat st = {};
    if (!stat(rel, st))
        return Kind::Missing;
    if (S_ISREG(st.st_mode))
        return Kind::File;
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
}

bool SharedFolder::rename(const QString &from, const QString &to) const
{
    // Both parents are held open together, so renameat can move an entry between folders.
    return atParent(from, [&](int fromParent, const char *fromLeaf) {
        return atParent(to, [&](int toParent, const char *toLeaf) {
            return ::renameat(fromParent, fromLeaf, toParent, toLeaf) == 0;
        });
    });
}

bool SharedFolder::remove(const QString &rel) const
{
    return atParent(rel, [](int parent, const char *leaf) { return ::unlinkat(parent, leaf, 0) == 0; });
}

bool SharedFolder::makeFolder(const QString &rel) const
{
    return atParent(rel, [](int parent, const char *leaf) { return ::mkdirat(parent, leaf, 0777) == 0; });
}

bool SharedFolder::removeFolder(const QString &rel) const
{
    return atParent(rel, [](int parent, const char *leaf) { return ::unlinkat(parent, leaf, AT_REMOVEDIR) == 0; });
}

bool SharedFolder::removeTree(const QString &rel) const
{
    return atParent(rel, [](int parent, const char *leaf) { return removeTreeAt(parent, QByteArray(leaf)); });
}

bool SharedFolder::removeTreeAt(int dirFd, const QByteArray &name)
{
    return removeTreeDepth(dirFd, name, 0);
}

int SharedFolder::open(const QString &rel, int flags, mode_t mode) const
{
    int fd = -1;
    atParent(rel, [&](int parent, const char *leaf) {
        fd = ::openat(parent, leaf, flags | O_NOFOLLOW | O_CLOEXEC, mode);
        return fd >= 0;
    });
    return fd;
}

bool SharedFolder::sync(const QString &rel) const
{
    // An empty rel syncs the root through a duplicate, so closing it leaves m_fd open; O_NONBLOCK
    // keeps the open from waiting on a FIFO.
    const int fd = rel.isEmpty() ? ::dup(m_fd) : open(rel, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool done = ::fsync(fd) == 0;
    ::close(fd);
    return done;
}

#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <sys/stat.h>

// A folder that other users write too (the data folder, the program folder). Every name in it is
// resolved beneath it part by part without following a symbolic link: a link planted in the folder
// never leads an operation outside, and a name with an empty, "." or ".." part is refused. Names are
// relative ("a/b"); the folder's own path is the program's configuration and is taken as given.
class SharedFolder
{
public:
    explicit SharedFolder(const QString &path);
    ~SharedFolder();
    SharedFolder(const SharedFolder &) = delete;
    SharedFolder &operator=(const SharedFolder &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // The folder's path with a trailing separator.
    const QString &path() const { return m_path; }

    // A name the folder can resolve: relative, no empty, "." or ".." part, no control characters.
    static bool isPlainName(const QString &rel);
    // rel of an absolute path inside the folder; empty when the path lies elsewhere or is no plain name.
    QString relativeOf(const QString &absolute) const;

    enum class Kind
    {
        Missing, // also when a part on the way is missing, a link or no folder
        File,
        Folder,
        Other // a link, a pipe, a device, a socket
    };
    Kind kind(const QString &rel) const;
    // lstat of the name; false when it cannot be reached without a link.
    bool stat(const QString &rel, struct stat &st) const;

    bool rename(const QString &from, const QString &to) const;
    // A file or a link (the link itself).
    bool remove(const QString &rel) const;
    bool makeFolder(const QString &rel) const;
    // Only an empty folder.
    bool removeFolder(const QString &rel) const;
    // A folder with everything in it; links in it are removed, never followed.
    bool removeTree(const QString &rel) const;
    // open(2) of the name with O_NOFOLLOW and O_CLOEXEC added; -1 when it fails.
    int open(const QString &rel, int flags, mode_t mode = 0666) const;
    // Puts a file or folder (empty rel: the folder itself) on the disk.
    bool sync(const QString &rel) const;

    // What removeTree does, beneath an open folder: the entry name of dirFd and all it holds.
    static bool removeTreeAt(int dirFd, const QByteArray &name);

private:
    // The folder that holds the last part of rel, opened without following a link; -1 when a part is
    // missing, a link or no folder. leaf gets the last part. The result is m_fd itself for a name
    // without folders (not to be closed: see closeParent).
    int openParent(const QString &rel, QByteArray &leaf) const;
    void closeParent(int fd) const;
    // op(parent, leaf) on the folder that holds rel's last part; false when it cannot be reached.
    bool atParent(const QString &rel, const std::function<bool(int, const char *)> &op) const;

    QString m_path;
    int m_fd = -1;
};

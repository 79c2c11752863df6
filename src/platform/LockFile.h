#pragma once

#include <QByteArray>
#include <QString>

// A lock held by keeping a file open, seen by every process on the machine and, through the file
// server, by other stations of the same kind. The file is held with an open-file-description lock:
// unlinking an open file succeeds on Linux, so the lock, not the open handle, is what keeps a second
// holder out.
//
// Lock files lie in shared folders that other users write: the name is never followed when it is a
// link, and only a regular file with no other name is used. Anything else under the name counts as a
// lock that someone else holds.
namespace LockFile {

// Opens (creating it when missing) and locks the file and empties it. Returns the open descriptor, or
// -1 when another process holds it or the file cannot be created. A stale file that no process holds
// is taken over.
int acquire(const QString &path);
// The same beneath an open folder; with create false only a file that is there is taken (and left as
// it is), so that a lock that someone removed is never made anew.
int acquireAt(int dirFd, const QByteArray &name, bool create);
// Deletes the file while still holding it (when the name still is that file), then closes it; errors
// are ignored.
void release(int fd, const QString &path);
void releaseAt(int fd, int dirFd, const QByteArray &name);
// True when a process (this one too) holds the lock file; the file is left as it is.
bool isHeld(const QString &path);
bool isHeldAt(int dirFd, const QByteArray &name);

} // namespace LockFile

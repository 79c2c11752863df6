#pragma once

#include <QString>

// A lock held by keeping a file open, seen by every process on the machine and, through the file
// server, by other stations of the same kind. The file is held with an open-file-description lock:
// unlinking an open file succeeds on Linux, so the lock, not the open handle, is what keeps a second
// holder out.
namespace LockFile {

// Opens (creating it when missing) and locks the file and empties it. Returns the open descriptor, or
// -1 when another process holds it or the file cannot be created. A stale file that no process holds
// is taken over.
int acquire(const QString &path);
// Deletes the file while still holding it, then closes it; errors are ignored.
void release(int fd, const QString &path);
// True when a process (this one too) holds the file; the file is left as it is.
bool isHeld(const QString &path);

} // namespace LockFile

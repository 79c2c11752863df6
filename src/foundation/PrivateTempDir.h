#pragma once

#include <QString>

// The run's private temp folder: made with mkdtemp (mode 0700) under the system's temp folder. Only a
// folder made here counts as the run's own, so nothing else is ever deleted as "the temp folder".
namespace PrivateTempDir {

// Creates a new private folder below base (the system temp folder when empty) and returns it with a
// trailing separator; empty when it cannot be created. The folder holds a lock for as long as this
// process lives; the private folders below base that runs of this user left behind when they were
// killed (their lock held by nobody) are removed, with the copies of backups and packages in them.
QString create(const QString &base = QString());
// True when path (with or without trailing separator) is a folder that create() made in this process.
bool isOwn(const QString &path);
// Deletes an own folder with everything in it; does nothing for any other path.
bool removeRecursively(const QString &path);

} // namespace PrivateTempDir

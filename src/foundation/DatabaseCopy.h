#pragma once

#include <QString>

// Copies a database with SQLite's backup API, so a file another station is writing is copied as a
// consistent snapshot, never torn. The target is created exclusively: an existing file is never
// written, so two stations never write the same copy.
enum class DatabaseCopyResult
{
    Done,
    NameTaken, // the target exists
    Failed     // nothing is left at the target; error says why
};

// busyMs: how long to wait for another connection's write lock on the source.
DatabaseCopyResult CopyDatabase(const QString &source, const QString &target, int busyMs, QString *error = nullptr);

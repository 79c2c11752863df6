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

// Copies what a database file that a person picked holds as committed into target (created
// exclusively, in rollback-journal mode), as SQLite reads it and no more of it: the pages that the
// database's own size names, never the rest of a file padded beyond it. The picked file is only read,
// and nothing is created beside it. Refused, with a German message naming the picked file: what is no
// regular file (PickedFile); a file with a journal, WAL or shared-memory file beside it that is no
// regular file; a file whose writer died in the middle of a change (a hot journal beside it) or whose
// WAL file lacks its shared-memory file ("nicht fertig geschrieben"); a file that another program holds
// locked for writing longer than busyMs ("wird gerade ... geschrieben"); a file without a valid size in
// its header (as SQLite before 3.7 wrote them) that has holes, as only a padded file has. A file that is
// no database or is damaged throws the DatabaseError of SqliteConnection::error for the picked file.
// Rows that a WAL file beside it holds committed come along. Nothing is left at target on failure.
void CopyPickedDatabase(const QString &picked, const QString &target, int busyMs);

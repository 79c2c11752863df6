#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class SqliteConnection;
class Tdmod;
class WorkProgress;

// The backup file (extension "zdb"): a copy of the main database whose table ergebnis holds every
// child's results and whose added table logall holds every child's test events, with the ini row
// ERGEBEXT set to "NO".

// A child found in a backup file.
struct BackupChild
{
    QVariant id; // its id in the file
    QString guid;
    QString vor;
    QString nach;
    QString geb; // as shown: DD.MM.YYYY when it is a date
    // "vor nach (*geb)", as the restore dialog lists it.
    QString caption() const;
};

struct BackupContents
{
    QStringList columns;         // the columns of the file's student table except id, in the file's order
    QList<BackupChild> children; // in surname order
    bool hasEvents = false;      // the file has the event table (files written before it existed have not)
};

namespace BackupFile {

// The longest value, in bytes as stored, that a backup holds in a field that the restore reads: far
// beyond what the record dialog and the master-data import take and what earlier versions wrote (lines
// of 32,767 characters, notes of any length), so that a longer value marks the file as damaged before
// it costs time or memory. The free notes of a child; every other value of a child (names, birth date,
// look-up values, numbers, the guid); a value of the results and the events (numbers and a time). The
// backup refuses to write a value that its restore would refuse.
inline constexpr qint64 kMaxNotesBytes = 1'048'576;
inline constexpr qint64 kMaxFieldBytes = 131'072;
inline constexpr qint64 kMaxResultBytes = 100;

// The table of the test events in a backup file.
inline constexpr const char *LogAllTable =
    "CREATE TABLE logall (studentid integer,ts timestamp, subtest integer, step integer, event integer, "
    "distance integer);";

// Writes the whole data set into target: a snapshot of the main database (dmod.DB's file) in the run's
// temp folder gets the rows of every result database of the data folder, then replaces target as a
// whole (the file a link names; refused before any work when SaveTargetPath refuses it). The main
// database and the result databases are only read. Throws on any failure, and, naming the child and the
// field, when a value is longer than the limits above.
void write(Tdmod &dmod, const QString &target, WorkProgress *progress);

// The children of a backup file, read through the restore connection DB2 (disconnected afterwards);
// file is the restore's private copy, which loses its views and triggers here (the restore reads
// neither, and attaching the file would parse them). The file is data, never a program: under the names
// of the tables that the restore reads (student, ergebnis, logall) there must be ordinary tables without
// computed columns, as a backup has them, and no value that the restore reads may be longer than the
// limits above. Throws when the file is no database, is damaged, lacks the student or the ergebnis
// table, keeps its texts in another encoding than the main database or is no such data.
BackupContents read(Tdmod &dmod, const QString &file);

// Bounds the work of every statement on the connection in proportion to the size of the backup file
// that it reads, far above what reading a backup takes: a file made to keep a statement running ends
// in a German refusal. Set the budget to 0 when the connection is done with the file.
void limitWork(SqliteConnection &db, const QString &file);

// The child id that names a result database: "result12.db" gives 12. Anything else (no id, not a
// plain decimal number, another name) gives none.
std::optional<qint64> resultFileId(const QString &fileName);

// A work file in the run's temp folder; throws when there is none.
QString workFile(const QString &name);

// Attaches the database file under the alias (our own constant); the path is bound, in the file
// system's encoding, and an error names that file. detach ignores errors.
void attach(SqliteConnection &db, const QString &path, const char *alias);
void detach(SqliteConnection &db, const char *alias) noexcept;

} // namespace BackupFile

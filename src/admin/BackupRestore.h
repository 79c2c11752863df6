#pragma once

#include "BackupFile.h"

#include <QSet>

class Tdmod;
class WorkProgress;

// What the restore dialog asked for.
struct RestoreChoice
{
    bool replaceAll = false; // replace every child of the data set by every child of the file
    QSet<int> ticked;        // merge: the indexes of the children to add
};

namespace BackupRestore {

// Restores children of a backup file into the data set: in replace mode every child of the file
// after deleting every child (id > 0), every result database and every numbered backup of the data
// folder; in merge mode the ticked children, each replacing a local child with the same guid. A
// restored child gets a new id and a new result database with its results and events from the file.
// All of it happens or none of it: the main database changes in one transaction, the new result
// databases are built aside and swapped in just before the commit. Old files go to the trash in
// replace mode and are deleted in merge mode, after the commit; the new ones are on the disk before
// it. One progress step per child of the file. file is the private copy of the backup file: its rows
// are only read, and it gets indexes for the look-ups. A child of the file whose id is missing or
// shared with another child, or two children of the file with one guid (ticked or not), refuse the
// whole restore (DatabaseError, German, naming the children). Every statement on the file has a budget
// of work (BackupFile::limitWork).
void restore(Tdmod &dmod, const QString &file, const BackupContents &contents, const RestoreChoice &choice,
             WorkProgress *progress);

} // namespace BackupRestore

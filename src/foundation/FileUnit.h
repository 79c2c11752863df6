#pragma once

#include "platform/SharedFolder.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// A change to several files of one folder that holds as a whole or not at all, also against a kill at
// any moment. The unit writes down what it will move and puts that on the disk before the first move;
// whoever opens the folder next (recover()) finishes a unit that was committed and undoes one that was
// not.
//
// The unit lives in the folder as ".zf-unit-XXXXXX/" (its work folder: files staged there reach their
// place by a rename). Its journal says which kind of change it is (a restore of the data set, an
// installation), and holds, relative to the folder, the folders it makes, the moves in order and the
// files to drop once it holds. The unit is held by a lock on the file "lock" in its work folder, which
// only the unit makes: a unit whose lock file is gone is never taken over, so removing a file cannot
// hand a unit at work to another process. The folder is shared with other users: every name of a
// journal is resolved beneath it without following a link.
class FileUnit
{
public:
    enum class Kind
    {
        Restore, // the data folder's result files and data.db
        Install  // the program folder's files
    };
    using MoveCheck = std::function<bool(const QString &from, const QString &to)>;

    // Takes the lock and makes the work folder in folder; throws FileError when it cannot.
    FileUnit(const QString &folder, Kind kind);
    // A unit that was neither finished nor undone is undone.
    ~FileUnit();
    FileUnit(const FileUnit &) = delete;
    FileUnit &operator=(const FileUnit &) = delete;

    // The unit's name (".zf-unit-XXXXXX"), unique in its folder: a token for a commit kept elsewhere.
    QString name() const { return m_name; }
    // The work folder, with a trailing separator.
    QString workFolder() const;
    // Asked before each move that apply() makes; false makes that move fail (the tests' seam).
    void setMoveCheck(MoveCheck check) { m_check = std::move(check); }

    // What an undone unit does with a move it made.
    enum class OnUndo
    {
        MoveBack,
        Keep // a new file under a name that was free: it may stay
    };
    // Paths are absolute and lie inside the folder. A move's target must not exist when it is made.
    void addMove(const QString &from, const QString &to, OnUndo onUndo = OnUndo::MoveBack);
    // A file removed once the unit holds (what the unit replaced).
    void addDrop(const QString &path);
    int moveCount() const { return int(m_moves.size()); }

    // Writes the journal and puts it on the disk; before the first move.
    void plan();
    // Puts the files that come from the work folder on the disk, then makes the moves in order (each
    // with the folders its target needs) and puts the folders' entries on the disk. Throws FileError at
    // the first move that fails (failedMove() tells which); undo() then puts back what has moved.
    void apply();
    int failedMove() const { return m_failed; }
    // From now on the unit holds: a kill after this is finished at the next opening.
    void commit();
    // Removes the dropped files, the work folder and the lock. Never throws.
    void finish() noexcept;
    // Moves back, in reverse order, what has moved, and removes the work folder and the lock. False when
    // a file could not go back: the work folder and the journal then stay for the next recover().
    bool undo() noexcept;
    // Throws FileError when the work folder, its lock file or the journal is no longer the one this unit
    // made (someone removed or replaced it): the unit may have been handed over and must not go on or
    // report success. plan(), apply() and commit() check it themselves.
    void verify() const;
    // Lets go of the unit as it stands, for the next opening to finish or undo: nothing is moved back
    // or removed. Never throws.
    void abandon() noexcept;

    // True when a unit (of the kind, when given; a unit whose kind is not written yet counts) other than
    // the one named except is at work in folder, here or at another station.
    static bool isAnyAtWork(const QString &folder, std::optional<Kind> kind = std::nullopt,
                            const QString &except = QString());

    // Finishes or undoes every unit of the kind in folder that nobody holds; a unit counts as committed
    // when its journal says so or committedElsewhere(name) is true. Units of the other kind are left to
    // their own opener. A unit whose journal is damaged, names a path that cannot be reached without a
    // link, or whose lock file is gone, is left as it is and reported (qWarning). Returns the names of
    // the units recovered. Never throws.
    static QStringList recover(const QString &folder, Kind kind,
                               const std::function<bool(const QString &name)> &committedElsewhere = {});

    // What the journal holds; names relative to the folder.
    struct Move
    {
        QString from;
        QString to;
        OnUndo onUndo = OnUndo::MoveBack;
    };

private:
    void writeJournal(const char *state);
    void release(bool remove) noexcept;

    SharedFolder m_root;
    Kind m_kind;
    QString m_name;
    int m_dir = -1;  // the work folder
    int m_lock = -1; // its lock file
    bool m_journalWritten = false;
    quint64 m_journalDev = 0;
    quint64 m_journalIno = 0;
    MoveCheck m_check;
    QList<Move> m_moves;
    QStringList m_drops;
    QStringList m_madeFolders;
    int m_failed = -1;
    bool m_planned = false;
    bool m_done = false;
};

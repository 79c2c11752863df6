#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// A change to several files of one folder that holds as a whole or not at all, also against a kill at
// any moment. The unit writes down what it will move and puts that on the disk before the first move;
// whoever opens the folder next (recover()) finishes a unit that was committed and undoes one that was
// not. A unit is held by its lock file, so a unit of another process or station is never touched.
//
// The unit lives in the folder as ".zf-unit-XXXXXX/" (its work folder: files staged there reach their
// place by a rename) beside ".zf-unit-XXXXXX.lck". Its journal holds, relative to the folder, the
// folders it makes, the moves in order and the files to drop once it holds.
class FileUnit
{
public:
    using Rename = std::function<bool(const QString &from, const QString &to)>;

    // Takes the lock and makes the work folder in folder; throws FileError when it cannot.
    explicit FileUnit(const QString &folder);
    // A unit that was neither finished nor undone is undone.
    ~FileUnit();
    FileUnit(const FileUnit &) = delete;
    FileUnit &operator=(const FileUnit &) = delete;

    // The unit's name (".zf-unit-XXXXXX"), unique in its folder: a token for a commit kept elsewhere.
    QString name() const { return m_name; }
    // The work folder, with a trailing separator.
    QString workFolder() const;
    // The installer's tests replace the renames that apply() makes.
    void setRename(Rename rename) { m_rename = std::move(rename); }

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

    // True when a unit of another process or station is at work in folder (or one of this process).
    static bool isAnyAtWork(const QString &folder);

    // Finishes or undoes every unit in folder that nobody holds; a unit counts as committed when its
    // journal says so or committedElsewhere(name) is true. Leftover work folders without a journal are
    // removed. Returns the names of the units recovered. Never throws.
    static QStringList recover(const QString &folder,
                               const std::function<bool(const QString &name)> &committedElsewhere = {});

    struct Move
    {
        QString from;
        QString to;
        OnUndo onUndo = OnUndo::MoveBack;
    };

private:
    void writeJournal(bool committed);
    void release() noexcept;

    QString m_folder; // with a trailing separator
    QString m_name;
    int m_lock = -1;
    Rename m_rename;
    QList<Move> m_moves;
    QStringList m_drops;
    QStringList m_madeFolders;
    int m_failed = -1;
    bool m_planned = false;
    bool m_done = false;
};

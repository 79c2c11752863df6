#include "FileUnit.h"

#include "platform/AppException.h"
#include "platform/LockFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral(".zf-unit-");
// Units of the journal's first version are held by a lock file beside their work folder.
const QByteArray kLegacyLockSuffix = QByteArrayLiteral(".lck");
const QByteArray kLock = QByteArrayLiteral("lock");
const QByteArray kJournal = QByteArrayLiteral("journal");
const QByteArray kJournalNew = QByteArrayLiteral("journal.new");
// The journal of a unit that is done, while what is left of its folder goes.
const QByteArray kJournalDone = QByteArrayLiteral("journal.done");
const QByteArray kHeader1 = QByteArrayLiteral("zunderfeld file unit 1");
const QByteArray kHeader2 = QByteArrayLiteral("zunderfeld file unit 2");
// A journal is a short list of names; a larger file is none of ours.
constexpr qint64 kMaxJournal = 64 * 1024 * 1024;

const char *kindName(FileUnit::Kind kind)
{
    return kind == FileUnit::Kind::Restore ? "restore" : "install";
}

QString parentOf(const QString &rel)
{
    const qsizetype slash = rel.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : rel.left(slash);
}

struct Journal
{
    int version = 0;
    std::optional<FileUnit::Kind> kind; // none in the first version
    QByteArray state;                   // "open", "planned" or "committed"
    QStringList madeFolders;
    QList<FileUnit::Move> moves;
    QStringList drops;

    QStringList names() const
    {
        QStringList all = madeFolders + drops;
        for (const FileUnit::Move &move : moves)
            all << move.from << move.to;
        return all;
    }
};

enum class JournalRead
{
    Read,
    Missing,
    Damaged // or not one of ours: nothing of it is trusted
};

bool parseJournal(const QByteArray &text, Journal &journal)
{
    const QList<QByteArray> lines = text.split('\n');
    qsizetype i = 1;
    if (!lines.isEmpty() && lines[0] == kHeader2 && lines.size() > 2) {
        journal.version = 2;
        if (lines[1] == "kind restore")
            journal.kind = FileUnit::Kind::Restore;
        else if (lines[1] == "kind install")
            journal.kind = FileUnit::Kind::Install;
        else
            return false;
        i = 2;
    } else if (!lines.isEmpty() && lines[0] == kHeader1 && lines.size() > 1) {
        journal.version = 1;
    } else {
        return false;
    }
    if (!lines[i].startsWith("state "))
        return false;
    journal.state = lines[i].mid(6);
    const QList<QByteArray> states = journal.version == 1 ? QList<QByteArray>{"planned", "committed"}
                                                          : QList<QByteArray>{"open", "planned", "committed"};
    if (!states.contains(journal.state))
        return false;
    const auto name = [](const QByteArray &rel, QString &out) {
        out = QString::fromUtf8(rel);
        return SharedFolder::isPlainName(out);
    };
    for (++i; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        if (line.isEmpty())
            continue;
        QString a, b;
        if (line.startsWith("mkdir ")) {
            if (!name(line.mid(6), a))
                return false;
            journal.madeFolders << a;
        } else if (line.startsWith("drop ")) {
            if (!name(line.mid(5), a))
                return false;
            journal.drops << a;
        } else if (line.startsWith("move ") || line.startsWith("keep ")) {
            const QList<QByteArray> pair = line.mid(5).split('\t');
            if (pair.size() != 2 || !name(pair[0], a) || !name(pair[1], b))
                return false;
            journal.moves.append(
                {a, b, line.startsWith("keep ") ? FileUnit::OnUndo::Keep : FileUnit::OnUndo::MoveBack});
        } else {
            return false;
        }
    }
    return true;
}

// Only a regular file is read, without waiting: a pipe or a link under the name in a shared folder must
// not hold every station that opens it.
JournalRead readJournal(int unitDir, Journal &journal)
{
    const int fd = ::openat(unitDir, kJournal.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? JournalRead::Missing : JournalRead::Damaged;
    QFile file;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxJournal ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return JournalRead::Damaged;
    }
    // Qt sets aside the whole amount asked for: what the file holds.
    return parseJournal(file.read(st.st_size), journal) ? JournalRead::Read : JournalRead::Damaged;
}

// True when every folder on the way to the name is a real folder or not there yet: a name that leads
// through a link (or a file) is not acted on.
bool reachable(const SharedFolder &root, const QString &rel)
{
    const QStringList parts = rel.split(QLatin1Char('/'));
    QString path;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += (path.isEmpty() ? QString() : QStringLiteral("/")) + parts[i];
        struct stat st = {};
        if (!root.stat(path, st))
            return errno == ENOENT; // what is missing holds nothing further down
        if (!S_ISDIR(st.st_mode))
            return false;
    }
    return true;
}

bool present(const SharedFolder &root, const QString &rel)
{
    return root.kind(rel) != SharedFolder::Kind::Missing;
}

void makePath(const SharedFolder &root, const QString &rel)
{
    QString path;
    for (const QString &part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += (path.isEmpty() ? QString() : QStringLiteral("/")) + part;
        if (!present(root, path))
            root.makeFolder(path);
    }
}

// Puts back every move that was made, last first. A move was made when its source is gone and its
// target is there: each is one rename, so there is no state between.
bool undoMoves(const SharedFolder &root, const Journal &journal)
{
    bool all = true;
    for (auto it = journal.moves.crbegin(); it != journal.moves.crend(); ++it) {
        if (it->onUndo == FileUnit::OnUndo::Keep || present(root, it->from) || !present(root, it->to))
            continue;
        makePath(root, parentOf(it->from));
        if (!root.rename(it->to, it->from))
            all = false;
    }
    for (auto it = journal.madeFolders.crbegin(); it != journal.madeFolders.crend(); ++it)
        root.removeFolder(*it); // only when empty
    return all;
}

// A unit commits only once every move is made: what is left is to drop what it replaced. (Its moves are
// not made again: a dropped file would look like a move not yet made.)
void dropReplaced(const SharedFolder &root, const Journal &journal)
{
    for (const QString &drop : journal.drops)
        root.remove(drop);
}

// The names in a unit's work folder; with a limit, at most that many: enough to tell what it holds.
QList<QByteArray> entriesOf(int dirFd, qsizetype limit = 4)
{
    QList<QByteArray> names;
    const int fd = ::dup(dirFd);
    DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return {QByteArrayLiteral("?")};
    }
    ::rewinddir(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
        if (limit > 0 && names.size() >= limit)
            break;
    }
    ::closedir(dir);
    return names;
}

// What a unit holds when it was cut short before its journal said what it is.
bool holdsNothingBut(int dirFd, const QList<QByteArray> &allowed)
{
    const QList<QByteArray> names = entriesOf(dirFd);
    return std::all_of(names.begin(), names.end(), [&allowed](const QByteArray &n) { return allowed.contains(n); });
}

// Removes the work folder of a unit that is done. The journal is marked done first and goes last but
// the lock: what a kill leaves of the folder is removed by the next opening, never acted on again.
void removeUnitFolder(int rootFd, const QByteArray &name, int dirFd)
{
    if (::renameat(dirFd, kJournal.constData(), dirFd, kJournalDone.constData()) == 0)
        ::fsync(dirFd);
    for (const QByteArray &entry : entriesOf(dirFd, 0)) {
        if (entry == kLock || entry == kJournalDone)
            continue;
        struct stat st = {};
        if (::fstatat(dirFd, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            SharedFolder::removeTreeAt(dirFd, entry);
        else
            ::unlinkat(dirFd, entry.constData(), 0);
    }
    ::unlinkat(dirFd, kJournalDone.constData(), 0);
    ::unlinkat(dirFd, kLock.constData(), 0);
    ::unlinkat(rootFd, name.constData(), AT_REMOVEDIR);
}

void leftAlone(const QString &folder, const QString &name, const char *why)
{
    qWarning("Die unterbrochene Änderung %s im Ordner %s bleibt unbearbeitet: %s", qPrintable(name), qPrintable(folder),
             why);
}

QString randomName()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = kPrefix;
    for (int i = 0; i < 8; ++i)
        name += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters) - 1)]);
    return name;
}

int openUnitFolder(const SharedFolder &root, const QString &name)
{
    return ::openat(root.fd(), QFile::encodeName(name).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The names of the units (work folders and the lock files of the first version) in the folder.
QStringList unitEntries(const SharedFolder &root)
{
    return QDir(root.path())
        .entryList({kPrefix + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Recovers the unit in the work folder name of root, when it is of the kind and nobody holds it.
bool recoverUnit(const SharedFolder &root, const QString &name, FileUnit::Kind kind,
                 const std::function<bool(const QString &name)> &committedElsewhere)
{
    const int dir = openUnitFolder(root, name);
    if (dir < 0)
        return false;
    const auto closeDir = qScopeGuard([dir] { ::close(dir); });
    const QByteArray rawName = QFile::encodeName(name);
    int lockDir = dir;
    QByteArray lockName = kLock;
    struct stat st = {};
    if (::fstatat(dir, kLock.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // No lock of its own: a unit that is just being made, one of the first version (its lock lies
        // beside it, and only a restore wrote those where a data set lies), or one whose lock was
        // removed, which is nobody's to take over.
        if (holdsNothingBut(dir, {})) {
            ::unlinkat(root.fd(), rawName.constData(), AT_REMOVEDIR);
            return false;
        }
        lockDir = root.fd();
        lockName = rawName + kLegacyLockSuffix;
        if (::fstatat(lockDir, lockName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            leftAlone(root.path(), name, "ihre Sperrdatei fehlt.");
            return false;
        }
    }
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
        leftAlone(root.path(), name, "ihre Sperrdatei ist keine gewöhnliche Datei.");
        return false;
    }
    const int lock = LockFile::acquireAt(lockDir, lockName, false);
    if (lock < 0)
        return false; // a unit at work, here or at another station
    const bool legacy = lockDir != dir;
    bool removable = false;
    bool recovered = false;
    Journal journal;
    const bool done = ::fstatat(dir, kJournalDone.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    switch (done ? JournalRead::Missing : readJournal(dir, journal)) {
    case JournalRead::Missing:
        // Done, or cut short before its journal was written.
        removable = done || holdsNothingBut(dir, {kLock, kJournalNew});
        if (!removable)
            leftAlone(root.path(), name, "sie hat kein Journal.");
        break;
    case JournalRead::Damaged:
        leftAlone(root.path(), name, "ihr Journal ist beschädigt oder keine Datei.");
        break;
    case JournalRead::Read: {
        const FileUnit::Kind of = journal.kind.value_or(FileUnit::Kind::Restore);
        const QStringList names = journal.names();
        if (legacy != (journal.version == 1)) {
            leftAlone(root.path(), name, "ihre Sperrdatei passt nicht zu ihrem Journal.");
        } else if (of != kind) {
            // Another opener's unit.
        } else if (!std::all_of(names.begin(), names.end(),
                                [&root](const QString &rel) { return reachable(root, rel); })) {
            leftAlone(root.path(), name, "ihr Journal nennt einen Pfad, der über eine Verknüpfung führt.");
        } else if (journal.state == "open") {
            removable = true;
        } else {
            bool committed = journal.state == "committed";
            try {
                committed = committed || (committedElsewhere && committedElsewhere(name));
            } catch (...) {
                // Without the answer nothing is decided: the unit stays for the next opening.
                ::close(lock);
                return false;
            }
            if (committed) {
                dropReplaced(root, journal);
                removable = true;
            } else {
                removable = undoMoves(root, journal);
            }
            recovered = true;
        }
        break;
    }
    }
    if (removable)
        removeUnitFolder(root.fd(), rawName, dir);
    if (removable && legacy)
        LockFile::releaseAt(lock, root.fd(), lockName);
    else
        ::close(lock);
    root.sync(QString());
    return recovered;
}

} // namespace

FileUnit::FileUnit(const QString &folder, Kind kind) : m_root(folder), m_kind(kind)
{
    for (int attempt = 0; attempt < 10 && m_root.isOpen() && m_lock < 0; ++attempt) {
        const QString name = randomName();
        const QByteArray rawName = QFile::encodeName(name);
        if (::mkdirat(m_root.fd(), rawName.constData(), 0777) != 0)
            continue;
        const int dir = openUnitFolder(m_root, name);
        // Made inside the new folder, which a recovery removes while it is empty: then this fails.
        const int lock = dir < 0 ? -1 : LockFile::acquireAt(dir, kLock, true);
        if (lock < 0) {
            if (dir >= 0)
                ::close(dir);
            ::unlinkat(m_root.fd(), rawName.constData(), AT_REMOVEDIR);
            continue;
        }
        m_dir = dir;
        m_lock = lock;
        m_name = name;
    }
    if (m_lock < 0)
        throw FileError(QStringLiteral("Im Ordner %1 kann kein Arbeitsordner angelegt werden.").arg(m_root.path()));
    try {
        writeJournal("open");
    } catch (...) {
        release(true);
        throw;
    }
}

FileUnit::~FileUnit()
{
    if (!m_done)
        undo();
}

QString FileUnit::workFolder() const
{
    return m_root.path() + m_name + QLatin1Char('/');
}

void FileUnit::addMove(const QString &from, const QString &to, OnUndo onUndo)
{
    Q_ASSERT(!m_planned);
    const QString relFrom = m_root.relativeOf(from), relTo = m_root.relativeOf(to);
    if (relFrom.isEmpty() || relTo.isEmpty())
        throw FileError(
            QStringLiteral("Die Datei %1 liegt nicht im Ordner %2.").arg(relFrom.isEmpty() ? from : to, m_root.path()));
    m_moves.append({relFrom, relTo, onUndo});
}

void FileUnit::addDrop(const QString &path)
{
    Q_ASSERT(!m_planned);
    const QString rel = m_root.relativeOf(path);
    if (rel.isEmpty())
        throw FileError(QStringLiteral("Die Datei %1 liegt nicht im Ordner %2.").arg(path, m_root.path()));
    m_drops << rel;
}

void FileUnit::verify() const
{
    struct stat dir = {}, dirNamed = {}, lock = {}, lockNamed = {}, journal = {};
    const bool same =
        ::fstat(m_dir, &dir) == 0 &&
        ::fstatat(m_root.fd(), QFile::encodeName(m_name).constData(), &dirNamed, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(dir, dirNamed) && ::fstat(m_lock, &lock) == 0 &&
        ::fstatat(m_dir, kLock.constData(), &lockNamed, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(lock, lockNamed) &&
        (!m_journalWritten || (::fstatat(m_dir, kJournal.constData(), &journal, AT_SYMLINK_NOFOLLOW) == 0 &&
                               quint64(journal.st_dev) == m_journalDev && quint64(journal.st_ino) == m_journalIno));
    if (!same)
        throw FileError(QStringLiteral("Die Arbeitsdateien der Änderung %1 im Ordner %2 wurden von außen gelöscht "
                                       "oder ersetzt; die Änderung wird nicht fortgesetzt.")
                            .arg(m_name, m_root.path()));
}

void FileUnit::writeJournal(const char *state)
{
    verify();
    QByteArray text = kHeader2 + "\nkind " + kindName(m_kind) + "\nstate " + state + '\n';
    for (const QString &folder : std::as_const(m_madeFolders))
        text += "mkdir " + folder.toUtf8() + '\n';
    for (const Move &move : std::as_const(m_moves))
        text += (move.onUndo == OnUndo::Keep ? "keep " : "move ") + move.from.toUtf8() + '\t' + move.to.toUtf8() + '\n';
    for (const QString &drop : std::as_const(m_drops))
        text += "drop " + drop.toUtf8() + '\n';

    // Written aside and renamed over the journal, so that a reader sees the old one or the new one.
    const int fd =
        ::openat(m_dir, kJournalNew.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    struct stat st = {};
    bool written = fd >= 0;
    for (qsizetype done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        written = n > 0;
        done += n > 0 ? n : 0;
    }
    written = written && ::fsync(fd) == 0 && ::fstat(fd, &st) == 0;
    if (fd >= 0)
        ::close(fd);
    written =
        written && ::renameat(m_dir, kJournalNew.constData(), m_dir, kJournal.constData()) == 0 && ::fsync(m_dir) == 0;
    if (!written) {
        ::unlinkat(m_dir, kJournalNew.constData(), 0);
        throw FileError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden. Der Datenträger ist voll oder "
                                       "nicht beschreibbar.")
                            .arg(workFolder() + QString::fromLatin1(kJournal)));
    }
    m_journalWritten = true;
    m_journalDev = quint64(st.st_dev);
    m_journalIno = quint64(st.st_ino);
}

void FileUnit::plan()
{
    // The folders that the targets need and that do not exist yet, outermost first.
    QSet<QString> seen;
    for (const Move &move : std::as_const(m_moves)) {
        QStringList missing;
        for (QString dir = parentOf(move.to); !dir.isEmpty() && !present(m_root, dir); dir = parentOf(dir))
            missing.prepend(dir);
        for (const QString &dir : std::as_const(missing)) {
            if (!seen.contains(dir)) {
                seen.insert(dir);
                m_madeFolders << dir;
            }
        }
    }
    writeJournal("planned");
    m_planned = true;
}

void FileUnit::apply()
{
    Q_ASSERT(m_planned);
    verify();
    const QString work = m_name + QLatin1Char('/');
    for (const Move &move : std::as_const(m_moves)) {
        if (move.from.startsWith(work) && !m_root.sync(move.from))
            throw FileError(
                QStringLiteral("Die Datei %1 kann nicht gespeichert werden.").arg(m_root.path() + move.from));
    }
    QSet<QString> touched;
    qsizetype made = 0;
    for (int i = 0; i < m_moves.size(); ++i) {
        const Move &move = m_moves[i];
        verify();
        m_failed = i;
        // The folders this target needs, outermost first; the list holds them in the order needed.
        for (; made < m_madeFolders.size() && move.to.startsWith(m_madeFolders[made] + QLatin1Char('/')); ++made) {
            if (!m_root.makeFolder(m_madeFolders[made]) &&
                m_root.kind(m_madeFolders[made]) != SharedFolder::Kind::Folder)
                throw FileError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.")
                                    .arg(m_root.path() + m_madeFolders[made]));
            touched.insert(parentOf(m_madeFolders[made]));
        }
        if (present(m_root, move.to))
            throw FileError(QStringLiteral("Die Datei %1 existiert bereits.").arg(m_root.path() + move.to));
        if ((m_check && !m_check(m_root.path() + move.from, m_root.path() + move.to)) ||
            !m_root.rename(move.from, move.to))
            throw FileError(
                QStringLiteral("Die Datei %1 kann nicht verschoben werden.").arg(m_root.path() + move.from));
        touched.insert(parentOf(move.from));
        touched.insert(parentOf(move.to));
    }
    m_failed = -1;
    for (const QString &folder : std::as_const(touched)) {
        if (!m_root.sync(folder))
            throw FileError(QStringLiteral("Der Ordner %1 kann nicht gespeichert werden.").arg(m_root.path() + folder));
    }
}

void FileUnit::commit()
{
    writeJournal("committed");
}

void FileUnit::finish() noexcept
{
    for (const QString &drop : std::as_const(m_drops))
        m_root.remove(drop);
    release(true);
}

bool FileUnit::undo() noexcept
{
    if (m_done)
        return true;
    Journal journal;
    journal.moves = m_moves;
    journal.madeFolders = m_madeFolders;
    const bool all = undoMoves(m_root, journal);
    release(all || !m_planned);
    return all;
}

void FileUnit::abandon() noexcept
{
    release(false);
}

void FileUnit::release(bool remove) noexcept
{
    // The work folder goes while its lock is still held, the lock file with it.
    if (remove && m_dir >= 0)
        removeUnitFolder(m_root.fd(), QFile::encodeName(m_name), m_dir);
    if (m_dir >= 0)
        ::close(m_dir);
    if (m_lock >= 0)
        ::close(m_lock);
    m_dir = -1;
    m_lock = -1;
    m_done = true;
}

bool FileUnit::isAnyAtWork(const QString &folder, std::optional<Kind> kind, const QString &except)
{
    const SharedFolder root(folder);
    if (!root.isOpen())
        return false;
    for (const QString &entry : unitEntries(root)) {
        const QByteArray rawEntry = QFile::encodeName(entry);
        if (entry.endsWith(QLatin1String(kLegacyLockSuffix))) {
            // A unit of the first version: always a restore.
            if ((!kind || *kind == Kind::Restore) && LockFile::isHeldAt(root.fd(), rawEntry))
                return true;
            continue;
        }
        if (entry == except || root.kind(entry) != SharedFolder::Kind::Folder)
            continue;
        const int dir = openUnitFolder(root, entry);
        if (dir < 0)
            continue;
        Journal journal;
        const bool atWork = LockFile::isHeldAt(dir, kLock) &&
                            (!kind || readJournal(dir, journal) != JournalRead::Read || journal.kind == kind);
        ::close(dir);
        if (atWork)
            return true;
    }
    return false;
}

QStringList FileUnit::recover(const QString &folder, Kind kind,
                              const std::function<bool(const QString &name)> &committedElsewhere)
{
    QStringList recovered;
    const SharedFolder root(folder);
    if (!root.isOpen())
        return recovered;
    const QStringList entries = unitEntries(root);
    for (const QString &entry : entries) {
        if (entry.endsWith(QLatin1String(kLegacyLockSuffix))) {
            // A lock of the first version without its folder is what such a unit leaves while it starts
            // or after it ended: it goes, unless it is held.
            if (!entries.contains(entry.chopped(kLegacyLockSuffix.size()))) {
                const QByteArray rawEntry = QFile::encodeName(entry);
                const int fd = LockFile::acquireAt(root.fd(), rawEntry, false);
                LockFile::releaseAt(fd, root.fd(), rawEntry);
            }
            continue;
        }
        if (root.kind(entry) == SharedFolder::Kind::Folder && recoverUnit(root, entry, kind, committedElsewhere))
            recovered << entry;
    }
    return recovered;
}

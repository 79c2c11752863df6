#include "FileUnit.h"

#include "platform/AppException.h"
#include "platform/LockFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral(".zf-unit-");
const QString kLockSuffix = QStringLiteral(".lck");
const QString kJournal = QStringLiteral("journal");
const QByteArray kHeader = QByteArrayLiteral("zunderfeld file unit 1");
// A journal is a short list of names; a larger file is none of ours.
constexpr qint64 kMaxJournal = 64 * 1024 * 1024;

// A file, folder or link under that name (a dangling link too).
bool present(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool isRealFolder(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool syncPath(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool done = ::fsync(fd) == 0;
    ::close(fd);
    return done;
}

QString parentOf(const QString &path)
{
    return QFileInfo(path).path();
}

// A name the journal can hold and that stays inside the folder.
bool isSafeRelative(const QString &rel)
{
    if (rel.isEmpty() || rel.startsWith(QLatin1Char('/')) || rel.contains(QLatin1Char('\n')) ||
        rel.contains(QLatin1Char('\t')) || rel.contains(QLatin1Char('\r')))
        return false;
    const QStringList parts = rel.split(QLatin1Char('/'));
    return std::none_of(parts.begin(), parts.end(), [](const QString &p) {
        return p.isEmpty() || p == QLatin1String(".") || p == QLatin1String("..");
    });
}

struct Journal
{
    bool committed = false;
    QStringList madeFolders;
    QList<FileUnit::Move> moves;
    QStringList drops;
};

// Reads a journal; false when it is missing or not one of ours (then nothing of it is trusted). Only a
// regular file is read, without waiting: a pipe or a link under the name in a shared folder must not
// hold every station that opens it.
bool readJournal(const QString &folder, const QString &path, Journal &journal)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    QFile file;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxJournal ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    // Qt sets aside the whole amount asked for: what the file holds.
    const QList<QByteArray> lines = file.read(st.st_size).split('\n');
    if (lines.size() < 2 || lines[0] != kHeader)
        return false;
    if (lines[1] == "state committed")
        journal.committed = true;
    else if (lines[1] != "state planned")
        return false;
    const auto absolute = [&folder](const QByteArray &rel, QString &out) {
        const QString text = QString::fromUtf8(rel);
        if (!isSafeRelative(text))
            return false;
        out = folder + text;
        return true;
    };
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        if (line.isEmpty())
            continue;
        QString a, b;
        if (line.startsWith("mkdir ")) {
            if (!absolute(line.mid(6), a))
                return false;
            journal.madeFolders << a;
        } else if (line.startsWith("drop ")) {
            if (!absolute(line.mid(5), a))
                return false;
            journal.drops << a;
        } else if (line.startsWith("move ") || line.startsWith("keep ")) {
            const QList<QByteArray> pair = line.mid(5).split('\t');
            if (pair.size() != 2 || !absolute(pair[0], a) || !absolute(pair[1], b))
                return false;
            journal.moves.append(
                {a, b, line.startsWith("keep ") ? FileUnit::OnUndo::Keep : FileUnit::OnUndo::MoveBack});
        } else {
            return false;
        }
    }
    return true;
}

bool plainRename(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Puts back every move that was made, last first. A move was made when its source is gone and its
// target is there: each is one rename, so there is no state between.
bool undoMoves(const Journal &journal)
{
    bool all = true;
    for (auto it = journal.moves.crbegin(); it != journal.moves.crend(); ++it) {
        if (it->onUndo == FileUnit::OnUndo::Keep || present(it->from) || !present(it->to))
            continue;
        QDir().mkpath(parentOf(it->from));
        if (!plainRename(it->to, it->from))
            all = false;
    }
    for (auto it = journal.madeFolders.crbegin(); it != journal.madeFolders.crend(); ++it)
        QDir().rmdir(*it); // only when empty
    return all;
}

// A unit commits only once every move is made: what is left is to drop what it replaced. (Its moves are
// not made again: a dropped file would look like a move not yet made.)
void dropReplaced(const Journal &journal)
{
    for (const QString &drop : journal.drops)
        QFile::remove(drop);
}

QString randomName()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = kPrefix;
    for (int i = 0; i < 8; ++i)
        name += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters) - 1)]);
    return name;
}

} // namespace

FileUnit::FileUnit(const QString &folder)
    : m_folder(QDir::cleanPath(QDir(folder).absolutePath()) + QLatin1Char('/')), m_rename(plainRename)
{
    for (int attempt = 0; attempt < 10 && m_lock < 0; ++attempt) {
        const QString name = randomName();
        if (present(m_folder + name))
            continue;
        const int fd = LockFile::acquire(m_folder + name + kLockSuffix);
        if (fd < 0)
            continue;
        if (!QDir().mkdir(m_folder + name)) {
            LockFile::release(fd, m_folder + name + kLockSuffix);
            continue;
        }
        m_lock = fd;
        m_name = name;
    }
    if (m_lock < 0)
        throw FileError(QStringLiteral("Im Ordner %1 kann kein Arbeitsordner angelegt werden.").arg(m_folder));
}

FileUnit::~FileUnit()
{
    if (!m_done)
        undo();
}

QString FileUnit::workFolder() const
{
    return m_folder + m_name + QLatin1Char('/');
}

void FileUnit::addMove(const QString &from, const QString &to, OnUndo onUndo)
{
    Q_ASSERT(!m_planned);
    m_moves.append({from, to, onUndo});
}

void FileUnit::addDrop(const QString &path)
{
    Q_ASSERT(!m_planned);
    m_drops << path;
}

void FileUnit::writeJournal(bool committed)
{
    const auto relative = [this](const QString &path) {
        const QString clean = QDir::cleanPath(path);
        const QString rel = clean.startsWith(m_folder) ? clean.mid(m_folder.size()) : QString();
        if (!isSafeRelative(rel))
            throw FileError(QStringLiteral("Die Datei %1 liegt nicht im Ordner %2.").arg(path, m_folder));
        return rel.toUtf8();
    };
    QByteArray text = kHeader + (committed ? "\nstate committed\n" : "\nstate planned\n");
    for (const QString &folder : std::as_const(m_madeFolders))
        text += "mkdir " + relative(folder) + '\n';
    for (const Move &move : std::as_const(m_moves))
        text +=
            (move.onUndo == OnUndo::Keep ? "keep " : "move ") + relative(move.from) + '\t' + relative(move.to) + '\n';
    for (const QString &drop : std::as_const(m_drops))
        text += "drop " + relative(drop) + '\n';

    const QString path = workFolder() + kJournal;
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush() ||
        ::fsync(file.handle()) != 0 || !file.commit() || !syncPath(workFolder()))
        throw FileError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden. Der Datenträger ist voll oder "
                                       "nicht beschreibbar.")
                            .arg(path));
}

void FileUnit::plan()
{
    // The folders that the targets need and that do not exist yet, outermost first.
    QSet<QString> seen;
    for (const Move &move : std::as_const(m_moves)) {
        QStringList missing;
        for (QString dir = parentOf(QDir::cleanPath(move.to));
             (dir + QLatin1Char('/')).startsWith(m_folder) && dir + QLatin1Char('/') != m_folder && !present(dir);
             dir = parentOf(dir))
            missing.prepend(dir);
        for (const QString &dir : std::as_const(missing)) {
            if (!seen.contains(dir)) {
                seen.insert(dir);
                m_madeFolders << dir;
            }
        }
    }
    writeJournal(false);
    m_planned = true;
}

void FileUnit::apply()
{
    Q_ASSERT(m_planned);
    const QString work = workFolder();
    for (const Move &move : std::as_const(m_moves)) {
        if (move.from.startsWith(work) && !syncPath(move.from))
            throw FileError(QStringLiteral("Die Datei %1 kann nicht gespeichert werden.").arg(move.from));
    }
    QSet<QString> touched;
    qsizetype made = 0;
    for (int i = 0; i < m_moves.size(); ++i) {
        const Move &move = m_moves[i];
        m_failed = i;
        // The folders this target needs, outermost first; the list holds them in the order needed.
        const QString target = QDir::cleanPath(move.to);
        for (; made < m_madeFolders.size() && target.startsWith(m_madeFolders[made] + QLatin1Char('/')); ++made) {
            if (!QDir().mkdir(m_madeFolders[made]) && !isRealFolder(m_madeFolders[made]))
                throw FileError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(m_madeFolders[made]));
            touched.insert(parentOf(m_madeFolders[made]));
        }
        if (present(move.to))
            throw FileError(QStringLiteral("Die Datei %1 existiert bereits.").arg(move.to));
        if (!m_rename(move.from, move.to))
            throw FileError(QStringLiteral("Die Datei %1 kann nicht verschoben werden.").arg(move.from));
        touched.insert(parentOf(move.from));
        touched.insert(parentOf(move.to));
    }
    m_failed = -1;
    for (const QString &folder : std::as_const(touched)) {
        if (!syncPath(folder))
            throw FileError(QStringLiteral("Der Ordner %1 kann nicht gespeichert werden.").arg(folder));
    }
}

void FileUnit::commit()
{
    writeJournal(true);
}

void FileUnit::finish() noexcept
{
    for (const QString &drop : std::as_const(m_drops))
        QFile::remove(drop);
    QDir(workFolder()).removeRecursively();
    release();
}

bool FileUnit::undo() noexcept
{
    if (m_done)
        return true;
    Journal journal;
    journal.moves = m_moves;
    journal.madeFolders = m_madeFolders;
    const bool all = undoMoves(journal);
    if (all || !m_planned)
        QDir(workFolder()).removeRecursively();
    release();
    return all;
}

void FileUnit::release() noexcept
{
    if (m_lock >= 0)
        LockFile::release(m_lock, m_folder + m_name + kLockSuffix);
    m_lock = -1;
    m_done = true;
}

bool FileUnit::isAnyAtWork(const QString &folder)
{
    const QDir dir(folder);
    const QStringList locks = dir.entryList({kPrefix + QLatin1Char('*') + kLockSuffix},
                                            QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    return std::any_of(locks.begin(), locks.end(),
                       [&dir](const QString &name) { return LockFile::isHeld(dir.filePath(name)); });
}

QStringList FileUnit::recover(const QString &folder, const std::function<bool(const QString &name)> &committedElsewhere)
{
    QStringList recovered;
    const QString root = QDir::cleanPath(QDir(folder).absolutePath()) + QLatin1Char('/');
    const QStringList entries =
        QDir(root).entryList({kPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System |
                                                               QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &entry : entries) {
        const bool isLock = entry.endsWith(kLockSuffix);
        const QString name = isLock ? entry.chopped(kLockSuffix.size()) : entry;
        // A lock without its folder is what a unit leaves while it starts or after it ended: taking it
        // over removes it, unless it is held.
        if (isLock && entries.contains(name))
            continue;
        const QString lockPath = root + name + kLockSuffix;
        const int fd = LockFile::acquire(lockPath);
        if (fd < 0)
            continue; // a unit at work, here or at another station
        if (!isLock && isRealFolder(root + name)) {
            Journal journal;
            const QString work = root + name + QLatin1Char('/');
            bool removable = true;
            if (readJournal(root, work + kJournal, journal)) {
                bool committed = journal.committed;
                try {
                    committed = committed || (committedElsewhere && committedElsewhere(name));
                } catch (...) {
                    // Without the answer nothing is decided: the unit stays for the next opening.
                    LockFile::release(fd, lockPath);
                    continue;
                }
                if (committed)
                    dropReplaced(journal);
                else
                    removable = undoMoves(journal);
                recovered << name;
            } else if (present(work + kJournal)) {
                removable = false; // not ours to judge: left as it is
            }
            if (removable)
                QDir(work).removeRecursively();
            syncPath(root);
        }
        LockFile::release(fd, lockPath);
    }
    return recovered;
}

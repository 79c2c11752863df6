#include "BackupRestore.h"

#include "WorkProgress.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "platform/AppException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

QString quoted(const QString &column)
{
    return QLatin1Char('"') + QString(column).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString resultFile(qint64 id)
{
    return QStringLiteral("result%1.db").arg(id);
}

// The indexes that the restore's look-ups by id use in its copy of the file; named in every look-up, so
// that neither a missing index nor statistics in the file make a look-up read the whole file for each
// child. The copy is the restore's own: it may be changed.
struct CopyIndex
{
    const char *name;
    const char *table;
    const char *column;
};
constexpr CopyIndex kStudentIndex{"restore_student", "student", "id"};
constexpr CopyIndex kResultsIndex{"restore_ergebnis", "ergebnis", "studentid"};
constexpr CopyIndex kEventsIndex{"restore_logall", "logall", "studentid"};

void createIndex(SqliteConnection &db, const CopyIndex &index)
{
    // An index of the file's own by that name may index anything: it goes.
    db.execute(QStringLiteral("drop index if exists main.%1; create index main.%1 on %2(%3)")
                   .arg(QLatin1String(index.name), QLatin1String(index.table), QLatin1String(index.column)));
}

// Puts a file's content, or a folder's entries, on the disk.
void syncToDisk(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool done = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!done)
        throw FileError(QStringLiteral("Die Datei ") + path + QStringLiteral(" kann nicht gespeichert werden."));
#else
    Q_UNUSED(path);
#endif
}

// One restore: the transaction on the main database, the result databases built aside in a private
// folder of the data folder (so that moving them in is a rename), and the files moved out of the way.
class RestoreRun
{
public:
    RestoreRun(Tdmod &dmod, const QString &file, const BackupContents &contents, bool replaceAll)
        : m_dmod(dmod), m_file(file), m_dataDir(ctx().dataDir), m_replaceAll(replaceAll),
          m_hasEvents(contents.hasEvents), m_work(ctx().dataDir + QStringLiteral(".restore-XXXXXX"))
    {
        if (!m_work.isValid() || !QDir(m_work.path()).mkdir(QStringLiteral("new")) ||
            !QDir(m_work.path()).mkdir(QStringLiteral("old")))
            throw FileError(QStringLiteral("Im Datenverzeichnis %1 kann kein Arbeitsordner für die Wiederherstellung "
                                           "angelegt werden. %2")
                                .arg(m_dataDir, m_work.errorString())
                                .trimmed());
        for (const QString &c : contents.columns)
            m_columns << quoted(c);
    }

    void begin()
    {
        // The copy, with its indexes, before the main database reads it.
        m_copy.setDatabase(m_file);
        m_copy.setMustExist(true);
        BackupFile::limitWork(m_copy, m_file);
        m_copy.connect();
        m_copy.execute(QStringLiteral("pragma synchronous=OFF"));
        createIndex(m_copy, kStudentIndex);
        createIndex(m_copy, kResultsIndex);
        if (m_hasEvents)
            createIndex(m_copy, kEventsIndex);

        m_dmod.DB.connect();
        BackupFile::attach(m_dmod.DB, m_file, "bak");
        m_dmod.DB.beginTransaction();
        if (m_replaceAll) {
            m_dmod.ExecSQL(QStringLiteral("delete from student where id > 0"));
            for (const QString &name :
                 QDir(m_dataDir).entryList({QStringLiteral("*.bak"), QStringLiteral("result*.db")},
                                           QDir::Files | QDir::Hidden | QDir::System))
                addOld(name);
        }
        // The local children by guid, each guid with its lowest id, as "select id from student where
        // guid=? order by id" finds it. Read once: the children of the file have guids of their own, so
        // none of them finds another restored one, and a look-up per child would read the whole table.
        SqliteStatement q(m_dmod.DB);
        q.setSql(QStringLiteral("select guid, id from student where typeof(guid)='text' order by id"));
        for (q.open(); !q.eof(); q.next()) {
            if (!m_localGuids.contains(q.text(0)))
                m_localGuids.insert(q.text(0), q.integer(1));
        }
    }

    void restoreChild(const BackupChild &child)
    {
        // A child without guid is nobody's copy: it never replaces a local child.
        if (!child.guid.isEmpty()) {
            if (const auto existing = m_localGuids.constFind(child.guid); existing != m_localGuids.constEnd()) {
                const qint64 id = *existing;
                m_localGuids.erase(existing);
                m_dmod.ExecSQL(QStringLiteral("delete from student where id=?"), {id});
                dropResults(id);
            }
        }
        const QString columns = m_columns.join(QLatin1Char(','));
        {
            // The one statement of the main database that reads the file.
            BackupFile::limitWork(m_dmod.DB, m_file);
            const auto unlimited = qScopeGuard([this] { m_dmod.DB.setStatementBudget(0); });
            m_dmod.ExecSQL(
                QStringLiteral("insert into student (%1) select %1 from bak.student indexed by %2 where id=?")
                    .arg(columns, QLatin1String(kStudentIndex.name)),
                {child.id});
        }
        // A child without id (none is added) or with the id of another (both are added) cannot be told
        // apart from the others: the whole restore is refused and rolled back.
        if (m_dmod.DB.changes() != 1)
            throw DatabaseError(QStringLiteral("Die Sicherung kann nicht zurückgespielt werden: Das Kind \"%1\" hat "
                                               "in der Sicherungsdatei keine eindeutige Nummer (sie fehlt oder kommt "
                                               "mehrfach vor). Der Datenbestand bleibt unverändert.")
                                    .arg(child.caption()));
        const qint64 newId = m_dmod.DB.lastInsertRowId();
        m_staged.insert(newId, buildResults(newId, child.id));
    }

    // Puts the new files on the disk, moves the old files out and the new ones in, then commits. Any
    // failure puts every file back.
    void finish()
    {
        try {
            for (const QString &path : std::as_const(m_staged))
                syncToDisk(path);
            for (const QString &name : std::as_const(m_oldFiles))
                move(m_dataDir + name, m_work.filePath(QStringLiteral("old/") + name));
            for (auto it = m_staged.cbegin(); it != m_staged.cend(); ++it) {
                const QString target = m_dataDir + resultFile(it.key());
                for (const QString &file : withCompanions(target)) {
                    if (QFileInfo::exists(file))
                        throw FileError(QStringLiteral("Die Datei ") + file + QStringLiteral(" existiert bereits."));
                }
                move(it.value(), target);
            }
            // The renames are on the disk before the main database says that the children exist.
            if (!m_moved.isEmpty())
                syncToDisk(m_dataDir);
            m_dmod.DB.commit();
        } catch (...) {
            undo();
            throw;
        }
        BackupFile::detach(m_dmod.DB, "bak");
        const QDir old(m_work.filePath(QStringLiteral("old")));
        for (const QString &name : old.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (!m_replaceAll || !QFile::moveToTrash(old.filePath(name)))
                QFile::remove(old.filePath(name));
        }
    }

    void undo() noexcept
    {
        for (auto it = m_moved.crbegin(); it != m_moved.crend(); ++it) {
            // A file that cannot go back stays in the work folder, which is then kept.
            if (!QDir().rename(it->second, it->first))
                m_work.setAutoRemove(false);
        }
        m_moved.clear();
        try {
            m_dmod.DB.rollback();
        } catch (...) {
        }
        BackupFile::detach(m_dmod.DB, "bak");
    }

private:
    // The result database of a child that is deleted now goes too: a file of this run is dropped at
    // once, a file of the data folder at the swap.
    void dropResults(qint64 id)
    {
        if (m_staged.contains(id)) {
            QFile::remove(m_staged.take(id));
            return;
        }
        addOld(resultFile(id));
    }

    // A database file goes together with its journal: a journal left behind would be played into the
    // new file of the same name.
    static QStringList withCompanions(const QString &file)
    {
        return {file, file + QStringLiteral("-journal"), file + QStringLiteral("-wal"), file + QStringLiteral("-shm")};
    }

    void addOld(const QString &name)
    {
        for (const QString &file : withCompanions(name)) {
            if (!m_oldFiles.contains(file) && QFileInfo::exists(m_dataDir + file))
                m_oldFiles << file;
        }
    }

    // The file is built in one transaction without syncs: until the swap it is nobody's, and a failure
    // throws it away. finish() puts it on the disk.
    QString buildResults(qint64 newId, const QVariant &oldId)
    {
        const QString path = m_work.filePath(QStringLiteral("new/") + resultFile(newId));
        // An empty file is an empty database; the copy's connection may create none.
        if (QFile file(path); !file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw FileError(QStringLiteral("Die Datei ") + path + QStringLiteral(" kann nicht angelegt werden."));
        BackupFile::attach(m_copy, path, "resi");
        const auto detach = qScopeGuard([this] { BackupFile::detach(m_copy, "resi"); });
        m_copy.execute(QStringLiteral("pragma resi.synchronous=OFF; pragma resi.journal_mode=MEMORY"));
        m_copy.beginTransaction();
        auto rollback = qScopeGuard([this] {
            try {
                m_copy.rollback();
            } catch (...) {
            }
        });
        m_copy.execute(QStringLiteral("create table resi.ergebnis(studentid integer,slot integer,subtest integer, step "
                                      "integer,answer integer,correct integer);"
                                      "create table resi.log (ts timestamp, subtest integer, step integer, event "
                                      "integer, distance integer)"));
        SqliteStatement q(m_copy);
        q.setSql(QStringLiteral("insert into resi.ergebnis (studentid,slot,subtest,step,answer,correct) "
                                "select ?,slot,subtest,step,answer,correct from main.ergebnis indexed by %1 "
                                "where studentid=?")
                     .arg(QLatin1String(kResultsIndex.name)));
        q.bindAll({newId, oldId});
        q.exec();
        // Files written before the event table existed bring no events.
        if (m_hasEvents) {
            q.setSql(QStringLiteral("insert into resi.log (ts,subtest,step,event,distance) "
                                    "select ts,subtest,step,event,distance from main.logall indexed by %1 "
                                    "where studentid=?")
                         .arg(QLatin1String(kEventsIndex.name)));
            q.bindAll({oldId});
            q.exec();
        }
        q.close();
        m_copy.commit();
        rollback.dismiss();
        return path;
    }

    void move(const QString &from, const QString &to)
    {
        if (!QDir().rename(from, to))
            throw FileError(QStringLiteral("Die Datei ") + from + QStringLiteral(" kann nicht verschoben werden."));
        m_moved.append({from, to});
    }

    Tdmod &m_dmod;
    QString m_file;
    QString m_dataDir;
    bool m_replaceAll;
    bool m_hasEvents;
    QTemporaryDir m_work;
    // The private copy of the file (declared after the work folder: closed before that goes).
    SqliteConnection m_copy;
    QStringList m_columns;
    QHash<QString, qint64> m_localGuids;
    QStringList m_oldFiles;         // names in the data folder that go
    QMap<qint64, QString> m_staged; // new id -> its result database, built aside
    QList<QPair<QString, QString>> m_moved;
};

// Children of the file that share a guid would be restored one over the other: the later one
// replaces the earlier (and in merge mode the local child of that guid goes as well), so one of them
// would be lost without a word. Even one of them alone would replace the local child of the other's
// guid, which may be a different child. The whole restore is refused instead, whatever is ticked.
void refuseSharedGuids(const BackupContents &contents)
{
    QHash<QString, QStringList> byGuid;
    QString shared;
    for (const BackupChild &child : contents.children) {
        if (child.guid.isEmpty())
            continue;
        QStringList &names = byGuid[child.guid];
        names << QLatin1Char('"') + child.caption() + QLatin1Char('"');
        if (names.size() == 2 && shared.isEmpty())
            shared = child.guid;
    }
    if (shared.isEmpty())
        return;
    const QStringList names = byGuid.value(shared);
    throw DatabaseError(QStringLiteral("Die Sicherung kann nicht zurückgespielt werden: Die Kinder %1 und %2 haben in "
                                       "der Sicherungsdatei dieselbe Kennung, eines von ihnen ginge verloren. Der "
                                       "Datenbestand bleibt unverändert.")
                            .arg(names.mid(0, names.size() - 1).join(QStringLiteral(", ")), names.last()));
}

} // namespace

namespace BackupRestore {

void restore(Tdmod &dmod, const QString &file, const BackupContents &contents, const RestoreChoice &choice,
             WorkProgress *progress)
{
    refuseSharedGuids(contents);
    RestoreRun run(dmod, file, contents, choice.replaceAll);
    if (progress)
        progress->setMaximum(static_cast<int>(contents.children.size()));
    try {
        run.begin();
        for (int i = 0; i < contents.children.size(); ++i) {
            if (choice.replaceAll || choice.ticked.contains(i))
                run.restoreChild(contents.children[i]);
            if (progress)
                progress->step();
        }
    } catch (...) {
        run.undo();
        throw;
    }
    run.finish();
}

} // namespace BackupRestore

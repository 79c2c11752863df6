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

bool hasTable(SqliteConnection &db, const QString &table)
{
    SqliteStatement q(db);
    q.setSql(QStringLiteral("select count(*) from sqlite_master where type='table' and lower(name)=?"));
    q.bind(1, table);
    q.open();
    return q.integer(0) > 0;
}

// Each child's rows are looked up by their id in the file; without an index every child would read
// every row of the file. The file is the restore's own copy, so it may be changed, and it needs no
// durability. A copy that cannot be indexed is read the slow way.
void indexCopy(const QString &file)
{
    try {
        SqliteConnection copy;
        copy.setDatabase(file);
        copy.setMustExist(true);
        copy.connect();
        copy.execute(QStringLiteral("pragma synchronous=OFF"));
        if (hasTable(copy, QStringLiteral("ergebnis")))
            copy.execute(QStringLiteral("create index if not exists restore_ergebnis on ergebnis(studentid)"));
        if (hasTable(copy, QStringLiteral("logall")))
            copy.execute(QStringLiteral("create index if not exists restore_logall on logall(studentid)"));
    } catch (const AppException &) {
    }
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
          m_work(ctx().dataDir + QStringLiteral(".restore-XXXXXX"))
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
        m_dmod.DB.connect();
        indexCopy(m_file);
        BackupFile::attach(m_dmod.DB, m_file, "bak");
        m_hasEvents = m_dmod.QueryInt(QStringLiteral("select count(*) from bak.sqlite_master "
                                                     "where type='table' and lower(name)='logall'")) > 0;
        m_dmod.DB.beginTransaction();
        if (m_replaceAll) {
            m_dmod.ExecSQL(QStringLiteral("delete from student where id > 0"));
            for (const QString &name :
                 QDir(m_dataDir).entryList({QStringLiteral("*.bak"), QStringLiteral("result*.db")},
                                           QDir::Files | QDir::Hidden | QDir::System))
                addOld(name);
        }
    }

    void restoreChild(const BackupChild &child)
    {
        // A child without guid is nobody's copy: it never replaces a local child.
        if (!child.guid.isEmpty()) {
            const QString existing =
                m_dmod.QueryStr(QStringLiteral("select id from student where guid=? order by id"), {child.guid});
            if (!existing.isEmpty()) {
                const qint64 id = existing.toLongLong();
                m_dmod.ExecSQL(QStringLiteral("delete from student where id=?"), {id});
                dropResults(id);
            }
        }
        const QString columns = m_columns.join(QLatin1Char(','));
        m_dmod.ExecSQL(QStringLiteral("insert into student (%1) select %1 from bak.student where id=?").arg(columns),
                       {child.id});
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
        SqliteConnection db;
        db.setDatabase(path);
        db.setMustExist(false);
        db.connect();
        db.execute(QStringLiteral("pragma synchronous=OFF; pragma journal_mode=MEMORY"));
        BackupFile::attach(db, m_file, "bak");
        const auto detach = qScopeGuard([&db] { BackupFile::detach(db, "bak"); });
        db.beginTransaction();
        auto rollback = qScopeGuard([&db] {
            try {
                db.rollback();
            } catch (...) {
            }
        });
        db.execute(QStringLiteral("create table ergebnis(studentid integer,slot integer,subtest integer, step "
                                  "integer,answer integer,correct integer);"
                                  "create table log (ts timestamp, subtest integer, step integer, event integer, "
                                  "distance integer)"));
        SqliteStatement q(db);
        q.setSql(QStringLiteral("insert into ergebnis (studentid,slot,subtest,step,answer,correct) "
                                "select ?,slot,subtest,step,answer,correct from bak.ergebnis where studentid=?"));
        q.bindAll({newId, oldId});
        q.exec();
        // Files written before the event table existed bring no events.
        if (m_hasEvents) {
            q.setSql(QStringLiteral("insert into log (ts,subtest,step,event,distance) "
                                    "select ts,subtest,step,event,distance from bak.logall where studentid=?"));
            q.bindAll({oldId});
            q.exec();
        }
        q.close();
        db.commit();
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
    QTemporaryDir m_work;
    QStringList m_columns;
    bool m_hasEvents = false;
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

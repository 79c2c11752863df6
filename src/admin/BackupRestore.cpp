#include "BackupRestore.h"

#include "WorkProgress.h"
#include "foundation/FileUnit.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "platform/AppException.h"
#include "platform/LockFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <sys/stat.h>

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

// A column that names the row id under another name: a file cannot choose the ids that the restore
// gives.
bool isRowId(const QString &column)
{
    for (const char *name : {"id", "rowid", "oid", "_rowid_"}) {
        if (column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The record locks of the local children that the restore replaces, held until it has ended, so that
// no other station tests, edits or reviews one of them meanwhile.
class ChildLocks
{
public:
    ChildLocks() = default;
    ~ChildLocks()
    {
        for (auto it = m_held.cbegin(); it != m_held.cend(); ++it)
            LockFile::release(it.value(), it.key());
    }
    ChildLocks(const ChildLocks &) = delete;
    ChildLocks &operator=(const ChildLocks &) = delete;

    // False when another station (or another window of this one) holds the child's lock. Only a lock
    // that has a file can be held; a station that takes one later sees the restore at work and gives
    // it up (Tdmod::AcquireLock), so a data set of many children needs no open file per child.
    bool take(const QString &dataDir, qint64 id)
    {
        const QString path = dataDir + QString::number(id) + QStringLiteral(".lck");
        struct stat st = {};
        if (m_held.contains(path) || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return true;
        const int fd = LockFile::acquire(path);
        if (fd < 0)
            return false;
        m_held.insert(path, fd);
        return true;
    }

private:
    QHash<QString, int> m_held;
};

// One restore: the transaction on the main database and the result databases built aside in a unit of
// the data folder (so that moving them in is a rename, and a kill in the middle is finished or undone
// by the next opening of the data set), under the record locks of every child it replaces.
class RestoreRun
{
public:
    RestoreRun(Tdmod &dmod, const QString &file, const BackupContents &contents, bool replaceAll)
        : m_dmod(dmod), m_file(file), m_dataDir(ctx().dataDir), m_replaceAll(replaceAll),
          m_hasEvents(contents.hasEvents), m_unit(ctx().dataDir, FileUnit::Kind::Restore)
    {
        if (!QDir().mkdir(m_unit.workFolder() + QStringLiteral("new")) ||
            !QDir().mkdir(m_unit.workFolder() + QStringLiteral("old")))
            throw FileError(QStringLiteral("Im Datenverzeichnis %1 kann kein Arbeitsordner für die Wiederherstellung "
                                           "angelegt werden.")
                                .arg(m_dataDir));
        for (const QString &c : contents.columns) {
            if (!isRowId(c))
                m_columns << quoted(c);
        }
    }

    // guids: those of the children of the file that are to be restored.
    void begin(const QSet<QString> &guids)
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
        // The first write takes the main database for this restore: no other station adds or changes a
        // child until it ends, so the children read now are the ones it replaces. The row also tells a
        // later opening whether the transaction was committed (Tdmod::RecoverUnits).
        m_dmod.ExecSQL(QStringLiteral("insert into ini (akey, aval) values (?, 'restore')"),
                       {Tdmod::UnitKey(m_unit.name())});
        if (m_replaceAll) {
            lockChildren(QStringLiteral("select id from student order by id"));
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
            if (guids.contains(q.text(0)) && !m_localGuids.contains(q.text(0)))
                m_localGuids.insert(q.text(0), q.integer(1));
        }
        q.close();
        if (!m_replaceAll) {
            QList<qint64> ids = m_localGuids.values();
            std::sort(ids.begin(), ids.end());
            for (const qint64 id : std::as_const(ids))
                lockChild(id);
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

    // Writes down the moves, moves the old files out and the new ones in, then commits. Any failure puts
    // every file back; a kill is finished or undone at the next opening of the data set.
    void finish()
    {
        // Replaced files of a replaced data set are kept in a dated folder of the data folder; those of
        // single children go.
        const QString kept = m_replaceAll ? keptFolder() : m_unit.workFolder() + QStringLiteral("old/");
        for (const QString &name : std::as_const(m_oldFiles))
            m_unit.addMove(m_dataDir + name, kept + name);
        for (auto it = m_staged.cbegin(); it != m_staged.cend(); ++it) {
            const QString target = m_dataDir + resultFile(it.key());
            for (const QString &file : withCompanions(resultFile(it.key()))) {
                if (QFileInfo::exists(m_dataDir + file) && !m_oldFiles.contains(file))
                    throw FileError(QStringLiteral("Die Datei ") + m_dataDir + file +
                                    QStringLiteral(" existiert bereits."));
            }
            m_unit.addMove(it.value(), target);
        }
        m_unit.plan();
        m_unit.apply();
        // A unit that is no longer this restore's own may have been undone by another station: the data
        // set must not take children whose files are not in place.
        m_unit.verify();
        m_dmod.DB.commit();
        m_committed = true;
        // From here on the restore holds (the row in ini says so); what follows only tidies up.
        try {
            m_unit.commit();
        } catch (...) {
        }
        try {
            m_unit.verify();
        } catch (const FileError &e) {
            // The next opening finishes the unit by its row, if it is still there to finish.
            m_unit.abandon();
            BackupFile::detach(m_dmod.DB, "bak");
            throw FileError(QStringLiteral("Die Daten wurden eingelesen, aber während des Einlesens wurden die "
                                           "Arbeitsdateien im Datenverzeichnis von außen verändert. Bitte prüfen "
                                           "Sie die Ergebnisse der eingelesenen Kinder. ") +
                            e.message());
        }
        try {
            m_dmod.ExecSQL(QStringLiteral("delete from ini where akey=?"), {Tdmod::UnitKey(m_unit.name())});
        } catch (...) {
        }
        BackupFile::detach(m_dmod.DB, "bak");
        m_unit.finish();
    }

    void undo() noexcept
    {
        // Once the data set has taken the restore, its files stay where they are.
        if (m_committed)
            return;
        try {
            m_dmod.DB.rollback();
        } catch (...) {
        }
        // After the rollback: the files go back under the ids that the main database names again.
        m_unit.undo();
        BackupFile::detach(m_dmod.DB, "bak");
    }

private:
    // Takes the record lock of every local child that the query lists; one that another station
    // holds refuses the whole restore before anything has changed.
    void lockChildren(const QString &query)
    {
        QList<qint64> ids;
        SqliteStatement q(m_dmod.DB);
        q.setSql(query);
        for (q.open(); !q.eof(); q.next())
            ids << q.integer(0);
        q.close();
        for (const qint64 id : std::as_const(ids))
            lockChild(id);
    }

    void lockChild(qint64 id)
    {
        if (m_locks.take(m_dataDir, id))
            return;
        const QString name = m_dmod.QueryStr(
            QStringLiteral("select coalesce(vor,'') || ' ' || coalesce(nach,'') from student where id=?"), {id});
        throw DatabaseError(QStringLiteral("Die Sicherung kann nicht zurückgespielt werden: Das Kind \"%1\" wird "
                                           "gerade an einer anderen Station bearbeitet oder getestet. Der "
                                           "Datenbestand bleibt unverändert.")
                                .arg(name.trimmed()));
    }

    // A new folder name in the data folder for the files that a replaced data set leaves.
    QString keptFolder() const
    {
        const QString base = m_dataDir + QStringLiteral("ersetzt-") +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString folder = base;
        for (int n = 2; QFileInfo::exists(folder); ++n)
            folder = base + QLatin1Char('-') + QString::number(n);
        return folder + QLatin1Char('/');
    }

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
    // throws it away. The unit puts it on the disk before it moves it in.
    QString buildResults(qint64 newId, const QVariant &oldId)
    {
        const QString path = m_unit.workFolder() + QStringLiteral("new/") + resultFile(newId);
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

    Tdmod &m_dmod;
    QString m_file;
    QString m_dataDir;
    bool m_replaceAll;
    bool m_hasEvents;
    bool m_committed = false;
    ChildLocks m_locks; // released last, when every file is in its place
    FileUnit m_unit;
    // The private copy of the file (declared after the unit: closed before its work folder goes).
    SqliteConnection m_copy;
    QStringList m_columns;
    QHash<QString, qint64> m_localGuids;
    QStringList m_oldFiles;         // names in the data folder that go
    QMap<qint64, QString> m_staged; // new id -> its result database, built aside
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
    // A restore that was cut short is finished or undone before this one reads the data set.
    dmod.RecoverUnits();
    RestoreRun run(dmod, file, contents, choice.replaceAll);
    if (progress)
        progress->setMaximum(static_cast<int>(contents.children.size()));
    QSet<QString> guids;
    for (int i = 0; i < contents.children.size(); ++i) {
        if (choice.replaceAll || choice.ticked.contains(i))
            guids.insert(contents.children[i].guid);
    }
    guids.remove(QString());
    try {
        run.begin(guids);
        for (int i = 0; i < contents.children.size(); ++i) {
            if (choice.replaceAll || choice.ticked.contains(i))
                run.restoreChild(contents.children[i]);
            if (progress)
                progress->step();
        }
        run.finish();
    } catch (...) {
        run.undo();
        throw;
    }
}

} // namespace BackupRestore

/*
 * Tests the schema repair SchemaUpgrade::run and the results migration
 * SchemaUpgrade::ResultsMigration against a main database shaped like an older one. The repair
 * adds the log table and the aktz and demok columns. The migration copies each student's ergebnis
 * rows into a result<id>.db beside data.db, writes the ERGEBEXT marker into ini and leaves no
 * SYSTEM.lck behind. The fixture builds data.db fresh in a scratch folder for every test and reads
 * results back as comma-joined text. The tests cover repeat starts, the exact marker check, a
 * missing legacy table, half-built result files, a rerun after a failure, a lock held elsewhere
 * and a failing repair statement.
 */
#include "admin/SchemaUpgrade.h"

#include "AdminFixture.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "platform/LockFile.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// A main database as an older version left it: no action log, no aktz and demok columns, every
// child's answers in the legacy table ergebnis, no migration marker.
class OldDataSet : public ::testing::Test
{
protected:
    // The ergebnis rows give three shapes to check: child 1 has three distinct rows (one answer
    // -1, one NULL), child 2 has one row stored twice, and child 3 has none.
    void SetUp() override
    {
        resetRunContext();
        // The result databases and SYSTEM.lck are looked for in this same scratch folder, next to
        // data.db.
        ctx().dataDir = m_dir.path();
        run({QStringLiteral("create table student(id integer primary key, nach varchar(50), vor varchar(50), "
                            "geb date, date1 date, status1 varchar(1))"),
             QStringLiteral("create table ini(akey varchar(50), aval varchar(255))"),
             QStringLiteral("create table ergebnis(studentid integer,slot integer,subtest integer,step integer,"
                            "answer integer,correct integer)"),
             QStringLiteral("insert into student(id,nach,vor) values(1,'A','a'),(2,'B','b'),(3,'C','c')"),
             // Child 1: two rows, one with the answer -1; a NULL value; a row stored twice on purpose.
             QStringLiteral("insert into ergebnis values(1,1,1,1,2,1),(1,1,1,2,-1,0),(1,1,2,1,NULL,0),"
                            "(2,1,1,1,3,0),(2,1,1,1,3,0)")});
        // dmod is pointed at the data file only after its tables exist.
        dmod.DB.setDatabase(dataDb());
    }

    QString dataDb() const { return m_dir.file(QStringLiteral("data.db")); }

    // Opens its own connection for each call, on data.db unless another file is given, and
    // executes the statements in the given order.
    void run(const QStringList &statements, const QString &file = QString())
    {
        SqliteConnection db;
        db.setDatabase(file.isEmpty() ? dataDb() : file);
        for (const QString &s : statements)
            db.execute(s);
    }

    // Each result row becomes one string with its cells joined by commas and NULL cells written as
    // the text NULL. For example, the stored row (1,1,2,1,NULL,0) compares as "1,1,2,1,NULL,0".
    QStringList rows(const QString &file, const QString &query)
    {
        SqliteConnection db;
        db.setMustExist(true);
        db.setDatabase(file);
        SqliteStatement q(db);
        q.setSql(query);
        QStringList out;
        for (q.open(); !q.eof(); q.next()) {
            QStringList cells;
            for (int i = 0; i < q.columnCount(); ++i)
                cells << (q.isNull(i) ? QStringLiteral("NULL") : q.text(i));
            out << cells.join(QLatin1Char(','));
        }
        return out;
    }

    // Reads result<id>.db in rowid order, so the insertion order and any duplicate rows stay
    // visible; for example, id "2" reads result2.db.
    QStringList results(const QString &id)
    {
        return rows(m_dir.file(QStringLiteral("result%1.db").arg(id)),
                    QStringLiteral("select * from ergebnis order by rowid"));
    }

    // The first hook records "panel on" or "panel off" into events when a list is given; the
    // second hook is left empty. Exceptions from the migration pass straight through to the test.
    SchemaUpgrade::MigrationResult migrate(QStringList *events = nullptr)
    {
        SchemaUpgrade::MigrationHooks hooks{[events](bool on) {
                                                if (events)
                                                    *events << (on ? QStringLiteral("panel on")
                                                                   : QStringLiteral("panel off"));
                                            },
                                            {}};
        return SchemaUpgrade::ResultsMigration(dmod, hooks);
    }

    // The migration must remove this file again whatever its outcome; the tests check that it is
    // gone after each run.
    bool lockFileExists() const { return QFileInfo::exists(m_dir.file(QStringLiteral("SYSTEM.lck"))); }

    ScratchDir m_dir;
    Tdmod dmod;
};

// After the repair, the migration shows the panel once, on and then off. The student gets aktz
// NULL and demok N, and every ergebnis row reaches its child's file unchanged, including -1, NULL
// and child 2's duplicate.
TEST_F(OldDataSet, UpgradeAndMigrationBringItUpToDate)
{
    SchemaUpgrade::run(dmod);
    QStringList events;
    EXPECT_EQ(migrate(&events), SchemaUpgrade::MigrationResult::Migrated);
    EXPECT_EQ(events, QStringList({QStringLiteral("panel on"), QStringLiteral("panel off")}));

    EXPECT_EQ(rows(dataDb(), QStringLiteral("select count(*) from log")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(rows(dataDb(), QStringLiteral("select aktz,demok from student where id=1")),
              QStringList{QStringLiteral("NULL,N")});
    EXPECT_EQ(results(QStringLiteral("1")), QStringList({QStringLiteral("1,1,1,1,2,1"), QStringLiteral("1,1,1,2,-1,0"),
                                                         QStringLiteral("1,1,2,1,NULL,0")}));
    EXPECT_EQ(results(QStringLiteral("2")),
              QStringList({QStringLiteral("2,1,1,1,3,0"), QStringLiteral("2,1,1,1,3,0")}));
    EXPECT_TRUE(results(QStringLiteral("3")).isEmpty()); // a child without rows gets an empty result database
    EXPECT_EQ(rows(dataDb(), QStringLiteral("select aval from ini where akey='ERGEBEXT'")),
              QStringList{QStringLiteral("YEA!")});
    // The legacy rows stay where they were.
    EXPECT_EQ(rows(dataDb(), QStringLiteral("select count(*) from ergebnis")), QStringList{QStringLiteral("5")});
    EXPECT_FALSE(lockFileExists());
    // The run context keeps no lock name once the migration has ended.
    EXPECT_TRUE(ctx().lockName.isEmpty());

    // Every later start only probes and reads the marker.
    SchemaUpgrade::run(dmod);
    // The second migration finds the marker, and child 1 still has three rows rather than six.
    EXPECT_EQ(migrate(), SchemaUpgrade::MigrationResult::AlreadyDone);
    EXPECT_EQ(results(QStringLiteral("1")).size(), 3);
}

// The marker is compared exactly and case-sensitively. "yea!" and "NO" both lead to a full
// migration, which then rewrites the marker to YEA!.
TEST_F(OldDataSet, OnlyTheExactMarkerSkipsTheMigration)
{
    struct Case
    {
        const char *marker;
        SchemaUpgrade::MigrationResult expected;
    };
    for (const Case &c : {Case{"YEA!", SchemaUpgrade::MigrationResult::AlreadyDone},
                          Case{"yea!", SchemaUpgrade::MigrationResult::Migrated},
                          Case{"NO", SchemaUpgrade::MigrationResult::Migrated}}) {
        // The ini table is emptied first, so only the one ERGEBEXT row of this case exists.
        run({QStringLiteral("delete from ini"),
             QStringLiteral("insert into ini values('ERGEBEXT','%1')").arg(QLatin1String(c.marker))});
        // The result files are removed between cases, so whether result1.db exists shows whether
        // this case migrated.
        for (const QString &id : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")})
            QFile::remove(m_dir.file(QStringLiteral("result%1.db").arg(id)));
        EXPECT_EQ(migrate(), c.expected) << c.marker;
        EXPECT_EQ(QFileInfo::exists(m_dir.file(QStringLiteral("result1.db"))),
                  c.expected == SchemaUpgrade::MigrationResult::Migrated)
            << c.marker;
        EXPECT_FALSE(lockFileExists());
        EXPECT_EQ(rows(dataDb(), QStringLiteral("select aval from ini where akey='ERGEBEXT'")),
                  QStringList{QStringLiteral("YEA!")})
            << c.marker;
    }
}

// Without ergebnis, the migration still succeeds, gives child 1 an empty result database and sets
// the marker.
TEST_F(OldDataSet, AMissingLegacyTableMeansNothingToCopy)
{
    run({QStringLiteral("drop table ergebnis")});
    EXPECT_EQ(migrate(), SchemaUpgrade::MigrationResult::Migrated);
    EXPECT_TRUE(results(QStringLiteral("1")).isEmpty());
    EXPECT_EQ(rows(dataDb(), QStringLiteral("select aval from ini where akey='ERGEBEXT'")),
              QStringList{QStringLiteral("YEA!")});
}

// Both damaged files are completed rather than skipped: result1.db receives both tables and its 3
// rows, and result2.db receives ergebnis and its 2 rows. Every file, including the new result3.db,
// ends with an empty log table.
TEST_F(OldDataSet, AKillWhileCreatingAResultDatabaseIsRepairedOnTheNextRun)
{
    // What kills part-way through the migration leave behind: an empty file (created, no table yet)
    // and a file with only one of its two tables.
    QFile(m_dir.file(QStringLiteral("result1.db"))).open(QIODevice::WriteOnly);
    run({QStringLiteral("create table log (ts timestamp, subtest integer, step integer, event integer, "
                        "distance integer)")},
        m_dir.file(QStringLiteral("result2.db")));
    EXPECT_EQ(migrate(), SchemaUpgrade::MigrationResult::Migrated);
    EXPECT_EQ(results(QStringLiteral("1")).size(), 3);
    EXPECT_EQ(results(QStringLiteral("2")).size(), 2);
    for (const char *id : {"1", "2", "3"})
        EXPECT_EQ(rows(m_dir.file(QStringLiteral("result%1.db").arg(QLatin1String(id))),
                       QStringLiteral("select count(*) from log")),
                  QStringList{QStringLiteral("0")})
            << id;
}

// A folder named result2.db blocks that file. The run throws after child 1's three rows are
// written and before the marker is set.
TEST_F(OldDataSet, ARerunAfterAFailurePartWayCopiesNoRowTwice)
{
    // Child 2's result database cannot be created: the migration stops there with an error.
    QDir(m_dir.path()).mkdir(QStringLiteral("result2.db"));
    EXPECT_ANY_THROW(migrate());
    EXPECT_EQ(results(QStringLiteral("1")).size(), 3);
    EXPECT_TRUE(rows(dataDb(), QStringLiteral("select aval from ini where akey='ERGEBEXT'")).isEmpty());
    // The thrown run left DBTe open and the lock held; both are released here before the rerun.
    dmod.DBTe.disconnect();
    dmod.ReleaseLock();

    QDir(m_dir.path()).rmdir(QStringLiteral("result2.db"));
    // The rerun leaves child 1 at 3 rows instead of 6, and it copies both of child 2's identical
    // legacy rows.
    EXPECT_EQ(migrate(), SchemaUpgrade::MigrationResult::Migrated);
    EXPECT_EQ(results(QStringLiteral("1")).size(), 3);
    EXPECT_EQ(results(QStringLiteral("2")).size(), 2); // the legacy table's own duplicate stays
}

TEST_F(OldDataSet, AnotherStationHoldingTheSystemLockChangesNothing)
{
    // A non-negative handle means this test now holds the system lock.
    const int held = LockFile::acquire(m_dir.file(QStringLiteral("SYSTEM.lck")));
    ASSERT_GE(held, 0);
    QStringList events;
    // With the lock taken, the migration returns before any hook runs, any connection opens, any
    // file is created or the marker is written.
    EXPECT_EQ(migrate(&events), SchemaUpgrade::MigrationResult::LockedElsewhere);
    EXPECT_TRUE(events.isEmpty()); // the panel is never shown
    EXPECT_FALSE(dmod.DB.connected());
    EXPECT_FALSE(QFileInfo::exists(m_dir.file(QStringLiteral("result1.db"))));
    EXPECT_TRUE(rows(dataDb(), QStringLiteral("select aval from ini where akey='ERGEBEXT'")).isEmpty());
    LockFile::release(held, m_dir.file(QStringLiteral("SYSTEM.lck")));

    // Once the other station is done, a new start migrates.
    EXPECT_EQ(migrate(), SchemaUpgrade::MigrationResult::Migrated);
}

// The view stands in the way of both steps: probing log fails and creating log fails.
TEST_F(OldDataSet, AFailingRepairStatementPropagates)
{
    // A view named log makes the probe fail and the create statement fail as well.
    run({QStringLiteral("create view log as select 1 as x")});
    // The failed create statement surfaces as an exception from run instead of being ignored.
    EXPECT_ANY_THROW(SchemaUpgrade::run(dmod));
}

} // namespace

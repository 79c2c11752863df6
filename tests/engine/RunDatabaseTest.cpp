/*
 * Tests RunDatabase against the SQLite databases of a DataFixture for one student, with a virtual
 * clock that records the pauses between retries. SetUp opens the student's results database, makes
 * sure the event log table exists and leaves that connection closed; the exec and list helpers
 * open and close it around each statement, so after each RunDatabase call the tests can check that
 * the connection was closed again. The cases cover clearing results and events behind a position,
 * replacing the row of a step, and the retry counts and pauses of completion and result writes,
 * including a write that fails halfway.
 */
#include "engine/RunDatabase.h"

#include "EngineFakes.h"
#include "TestSupport.h"
#include "VirtualClock.h"
#include "engine/EventLog.h"
#include "foundation/Tdmod.h"
#include "platform/AppException.h"

#include <gtest/gtest.h>

namespace {

class RunDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        id = f.addStudent(QStringLiteral("Tom"), QStringLiteral("Test")).toLongLong();
        // The main connection is closed before the results database for this student's id is
        // opened.
        f.dmod().DB.disconnect();
        f.dmod().OpenResultsDB(QString::number(id), false, true, true);
        EventLog(f.dmod()).EnsureLogTable();
        // DBTe starts closed so that an open connection seen later was left by the code under
        // test.
        f.dmod().DBTe.disconnect();
    }
    void exec(const QString &sql, const QVariantList &values = {})
    {
        f.dmod().DBTe.connect();
        f.dmod().ExecSQLTe(sql, values);
        f.dmod().DBTe.disconnect();
    }
    // Returns the first column of each row as text and closes DBTe afterwards.
    QStringList list(const QString &sql, const QVariantList &values = {})
    {
        QStringList rows;
        SqliteStatement q(f.dmod().DBTe);
        q.setSql(sql);
        q.bindAll(values);
        q.open();
        for (; !q.eof(); q.next())
            rows << q.text(0);
        q.close();
        f.dmod().DBTe.disconnect();
        return rows;
    }

    DataFixture f;
    qint64 id = 0;
    // The clock is handed to RunDatabase, which records its retry pauses on it.
    VirtualClock clock;
};

} // namespace

TEST_F(RunDatabaseTest, ClearingBehindAPartKeepsOtherSlotsAndEventsNotOfThisRun)
{
    // Eighteen result rows: slots 1 and 2, parts 1 to 3, steps 1, 3 and 4 each.
    for (int slot : {1, 2})
        for (int part : {1, 2, 3})
            for (int step : {1, 3, 4})
                exec(QStringLiteral("insert into ergebnis values(?,?,?,?,0,0)"), {id, slot, part, step});
    exec(QStringLiteral("insert into ergebnis values(999,1,2,9,0,0)")); // a row of another child stays
    // Events of earlier runs (any slot) and then of this run.
    for (int part : {1, 2, 3})
        exec(QStringLiteral("insert into log values('old',?,5,4,0)"), {part});
    RunDatabase db(f.dmod(), clock);
    // After the three earlier events the anchor reads 3; events added after it count as this
    // run's.
    const qint64 anchor = db.ReadLogAnchor();
    EXPECT_EQ(anchor, 3);
    exec(QStringLiteral("insert into log values('new',0,0,6,0)"));
    exec(QStringLiteral("insert into log values('new',-1,1,2,0)"));
    for (int part : {1, 2, 3})
        for (int step : {3, 4})
            exec(QStringLiteral("insert into log values('new',?,?,4,0)"), {part, step});

    // Clearing behind part 2, step 3 of slot 1 removes the later steps of that part and all of
    // part 3: 1/2/4 and 1/3/x go, 1/2/3 stays.
    db.ClearBehind(id, 1, 2, 3, anchor);
    EXPECT_FALSE(f.dmod().DBTe.connected());

    EXPECT_EQ(list(QStringLiteral("select slot||'/'||subtest||'/'||step from ergebnis where studentid<>999 and slot=1 "
                                  "order by subtest,step")),
              (QStringList{QStringLiteral("1/1/1"), QStringLiteral("1/1/3"), QStringLiteral("1/1/4"),
                           QStringLiteral("1/2/1"), QStringLiteral("1/2/3")}));
    // Slot 2 keeps all nine rows and the other child's row is untouched.
    EXPECT_EQ(list(QStringLiteral("select count(*) from ergebnis where slot=2")), QStringList{QStringLiteral("9")});
    EXPECT_EQ(list(QStringLiteral("select count(*) from ergebnis where studentid=999")),
              QStringList{QStringLiteral("1")});
    // Of this run's events 2/4, 3/3 and 3/4 are removed while parts 0 and -1 stay; the events
    // before the anchor stay even where they lie behind the position.
    EXPECT_EQ(list(QStringLiteral("select ts||' '||subtest||'/'||step from log order by rowid")),
              (QStringList{QStringLiteral("old 1/5"), QStringLiteral("old 2/5"), QStringLiteral("old 3/5"),
                           QStringLiteral("new 0/0"), QStringLiteral("new -1/1"), QStringLiteral("new 1/3"),
                           QStringLiteral("new 1/4"), QStringLiteral("new 2/3")}));
}

TEST_F(RunDatabaseTest, AFailedClearLeavesEverythingAndTheConnectionClosed)
{
    exec(QStringLiteral("insert into ergebnis values(?,1,2,5,0,0)"), {id});
    // Without the log table the clear fails.
    exec(QStringLiteral("drop table log"));
    RunDatabase db(f.dmod(), clock);
    EXPECT_THROW(db.ClearBehind(id, 1, 1, 0, 0), DatabaseError);
    EXPECT_FALSE(f.dmod().DBTe.connected());
    // The result row survives, so the failed clear left ergebnis as it was.
    EXPECT_EQ(list(QStringLiteral("select count(*) from ergebnis")), QStringList{QStringLiteral("1")});
}

TEST_F(RunDatabaseTest, AResultRowReplacesTheOlderRowOfItsStep)
{
    RunDatabase db(f.dmod(), clock);
    db.WriteResultRow(id, 1, 2, 3, 0, 1);
    // The second write for slot 1, part 2, step 3 replaces the first; slot 2 gets its own row,
    // with its -1 values kept.
    db.WriteResultRow(id, 1, 2, 3, 1, 1);
    db.WriteResultRow(id, 2, 2, 3, -1, -1);
    EXPECT_EQ(list(QStringLiteral("select slot||':'||answer||':'||correct from ergebnis order by slot")),
              (QStringList{QStringLiteral("1:1:1"), QStringLiteral("2:-1:-1")}));
    EXPECT_FALSE(f.dmod().DBTe.connected());
}

TEST_F(RunDatabaseTest, CompletionUpdateRetriesAndReportsWhenItGivesUp)
{
    Tdmod &d = f.dmod();
    const QString dataDb = d.DB.database();
    RunDatabase db(d, clock);

    // The main database cannot be reached for the first two attempts.
    d.DB.setDatabase(f.file(QStringLiteral("unreachable/data.db")));
    // After the second pause the hook points the connection back at the real file, so the third
    // attempt succeeds.
    clock.setSleepHook([&](int) {
        if (clock.sleeps().size() == 2)
            d.DB.setDatabase(dataDb);
    });
    EXPECT_TRUE(db.MarkSlotComplete(id, 3));
    EXPECT_EQ(db.completionAttempts(), 3);
    EXPECT_EQ(d.QueryStr(QStringLiteral("select status3 from student where id=?"), {id}), QStringLiteral("1"));
    d.DB.disconnect();

    // Never reachable: eleven attempts with ten pauses below two seconds, then it gives up.
    clock.setSleepHook(nullptr);
    d.DB.setDatabase(f.file(QStringLiteral("unreachable/data.db")));
    // This time the call gives up, leaves the connection closed and status4 unset.
    EXPECT_FALSE(db.MarkSlotComplete(id, 4));
    EXPECT_EQ(db.completionAttempts(), 11);
    // The two pauses of the first call are skipped.
    const QList<int> pauses = clock.sleeps().mid(2);
    EXPECT_EQ(pauses.size(), 10);
    for (int ms : pauses) {
        EXPECT_GE(ms, 0);
        EXPECT_LT(ms, 2000);
    }
    EXPECT_FALSE(d.DB.connected());
    d.DB.setDatabase(dataDb);
    EXPECT_EQ(d.QueryStr(QStringLiteral("select coalesce(status4,'') from student where id=?"), {id}), QString());
}

TEST_F(RunDatabaseTest, AResultRowIsTriedThreeTimesWhileTheDatabaseIsLocked)
{
    Tdmod &d = f.dmod();
    d.DBTe.setTimeOut(20); // the real busy time-out would make every attempt last 2 s
    RunDatabase db(d, clock);
    // The database is held locked by another station for this many attempts.
    for (int lockedAttempts : {1, 2, 3}) {
        SCOPED_TRACE(lockedAttempts);
        const qsizetype sleepsBefore = clock.sleeps().size();
        DatabaseFileLock lock(d.DBTe.database());
        clock.setSleepHook([&](int) {
            if (clock.sleeps().size() - sleepsBefore == lockedAttempts)
                lock.release();
        });
        // The step number equals the case so each case's row can be counted apart.
        const bool stored = db.StoreResultRow(id, 1, 2, lockedAttempts, 1, 0);
        clock.setSleepHook(nullptr);
        // The lock is released before the next case takes a new one.
        lock.release();

        EXPECT_EQ(stored, lockedAttempts < 3);
        // Attempts are the locked ones plus one, at most 3: 1 gives 2, 2 gives 3, 3 gives 3.
        EXPECT_EQ(db.resultAttempts(), qMin(lockedAttempts + 1, 3));
        const QList<int> pauses = clock.sleeps().mid(sleepsBefore);
        // Each failed attempt is followed by a pause, the last one included, so the count equals
        // the locked attempts.
        EXPECT_EQ(pauses.size(), lockedAttempts);
        for (int ms : pauses) {
            EXPECT_GE(ms, 0);
            EXPECT_LT(ms, 1000);
        }
        EXPECT_FALSE(d.DBTe.connected());
        EXPECT_EQ(list(QStringLiteral("select count(*) from ergebnis where step=?"), {lockedAttempts}),
                  QStringList{QString::number(stored ? 1 : 0)});
    }
}

TEST_F(RunDatabaseTest, AFailedResultWriteKeepsTheOlderRowOfItsStep)
{
    exec(QStringLiteral("insert into ergebnis values(?,1,2,3,0,0)"), {id});
    // The insert fails after the delete: both are undone together.
    exec(QStringLiteral("create trigger refuse before insert on ergebnis begin select raise(abort,'voll'); end"));
    RunDatabase db(f.dmod(), clock);
    // The write reports false and the old row 0:0 is still there.
    EXPECT_FALSE(db.StoreResultRow(id, 1, 2, 3, 1, 0));
    EXPECT_EQ(list(QStringLiteral("select answer||':'||correct from ergebnis")), QStringList{QStringLiteral("0:0")});
    EXPECT_FALSE(f.dmod().DBTe.connected());
}

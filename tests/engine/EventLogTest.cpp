/*
 * Tests EventLog writing events into the log table of a student's result database, opened through
 * the fixture's data module. The fixture creates one student and a result database without a log
 * table. Each test calls EnsureLogTable before LogEvent and reads the rows back in rowid order.
 * The tests cover creating the table, which events take over the place of the last logged event,
 * the UTC timestamp format, suppression, a lost database and the event names.
 */
#include "engine/EventLog.h"

#include "TestSupport.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "platform/AppException.h"

#include <QDateTime>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class EventLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        id = f.addStudent(QStringLiteral("Tom"), QStringLiteral("Test"));
        f.dmod().OpenResultsDB(id, false, true, true); // the administration creates it without a log table
        // Leaves the database disconnected, so the tests can check that EnsureLogTable and
        // LogEvent close their own connection again.
        f.dmod().DBTe.disconnect();
    }
    // Reads subtest, step, event code and distance in insertion order, then disconnects again so
    // the next logging call starts from the same state.
    QList<QList<int>> rows()
    {
        QList<QList<int>> list;
        SqliteStatement q(f.dmod().DBTe);
        q.setSql(QStringLiteral("select subtest,step,event,distance from log order by rowid"));
        q.open();
        for (; !q.eof(); q.next())
            list << QList<int>{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt()};
        q.close();
        f.dmod().DBTe.disconnect();
        return list;
    }

    DataFixture f;
    QString id;
};

} // namespace

TEST_F(EventLogTest, TheTableIsCreatedWhenMissingAndKeptWhenPresent)
{
    EventLog log(f.dmod());
    log.EnsureLogTable();
    EXPECT_FALSE(f.dmod().DBTe.connected());
    log.LogEvent(1, 2, evQuestionAsked, 0);
    log.EnsureLogTable(); // a second time changes nothing
    // 4 is the stored code of evQuestionAsked; only one row exists, so the second EnsureLogTable
    // neither recreated nor emptied the table.
    EXPECT_EQ(rows(), (QList<QList<int>>{{1, 2, 4, 0}}));
}

TEST_F(EventLogTest, PauseResumeEndAndInstructionClicksCarryTheLastEventsPlace)
{
    EventLog log(f.dmod());
    log.EnsureLogTable();
    log.LogEvent(5, 5, evTestPause, 0); // nothing logged before: 0, 0
    log.LogEvent(0, 0, evTestStart, 0);
    log.LogEvent(3, 4, evQuestionAsked, 0);
    log.LogEvent(0, 0, evTestPause, 0);
    log.LogEvent(0, 0, evTestResume, 0);
    log.LogEvent(0, 0, evPBInstructionClicked, 0);
    log.LogEvent(-1, 7, evClickMiss, 42);
    log.LogEvent(9, 9, evTestEnd, 0);
    // Pause (8), resume (9), instruction click (15) and end (7) are stored with the subtest and
    // step of the last logged event, not with their own arguments: the end row gets -1, 7 from the
    // miss. The miss is stored with its own place and its distance of 42.
    EXPECT_EQ(rows(), (QList<QList<int>>{{0, 0, 8, 0},
                                         {0, 0, 6, 0},
                                         {3, 4, 4, 0},
                                         {3, 4, 8, 0},
                                         {3, 4, 9, 0},
                                         {3, 4, 15, 0},
                                         {-1, 7, 1, 42},
                                         {-1, 7, 7, 0}}));
    // The end carried the miss's subtest, so the last event's part is -1.
    EXPECT_EQ(log.lastEventPart(), -1);
    EXPECT_FALSE(f.dmod().DBTe.connected());
}

TEST_F(EventLogTest, TimestampsAreUtcWithMilliseconds)
{
    EventLog log(f.dmod());
    log.EnsureLogTable();
    // A second of margin on each side, since the stored stamp is cut to milliseconds.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    log.LogEvent(1, 1, evQuestionAsked, 0);
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    const QString ts = f.dmod().QueryStrTe(QStringLiteral("select ts from log"));
    f.dmod().DBTe.disconnect();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$")).match(ts).hasMatch())
        << ts.toStdString();
    QDateTime stored = QDateTime::fromString(ts, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // The stored text has no zone, so it is marked UTC before being compared with the UTC bounds.
    stored.setTimeSpec(Qt::UTC);
    EXPECT_GE(stored, before);
    EXPECT_LE(stored, after);
}

TEST_F(EventLogTest, NothingIsWrittenWhileSuppressedAndFailuresAreSwallowed)
{
    EventLog log(f.dmod());
    log.EnsureLogTable();
    bool treeShown = true;
    // The suppression callback is asked at each LogEvent; the event logged while it returns true
    // never reaches the table.
    log.setSuppressed([&] { return treeShown; });
    log.LogEvent(1, 1, evQuestionAsked, 0);
    treeShown = false;
    EXPECT_TRUE(rows().isEmpty());

    // A result database that is gone loses the event without an error.
    f.dmod().DBTe.setDatabase(f.file(QStringLiteral("no/such/folder/result.db")));
    EXPECT_NO_THROW(log.LogEvent(1, 1, evQuestionAsked, 0));
    EXPECT_FALSE(f.dmod().DBTe.connected());
    EXPECT_THROW(log.EnsureLogTable(), DatabaseError);
}

TEST(EventLog, CodeNames)
{
    EXPECT_EQ(TestEventName(evClickHit), QStringLiteral("Click Hit"));
    EXPECT_EQ(TestEventName(evQuestionRepeated), QStringLiteral("Question repeated"));
    EXPECT_EQ(TestEventName(evPBClickedWhileDemo), QStringLiteral("PB Clicked while demo"));
    EXPECT_EQ(TestEventName(evWarningBarOff), QStringLiteral("Warning bar off"));
    // Codes outside the known events, here 19 and -1, give an empty name.
    EXPECT_EQ(TestEventName(19), QString());
    EXPECT_EQ(TestEventName(-1), QString());
}

/*
 * Tests StudentList::shownDate, which turns stored date text into a QDate, and StudentList::load,
 * which reads student rows in the order of a key and a direction. It also tests
 * StudentList::exists and the ordering of ActionLog::load. The StudentRows fixture stores four
 * students whose date text, as text, sorts differently than by date value, so a load that compared
 * text would fail the order checks.
 */
#include "admin/StudentList.h"

#include "AdminFixture.h"
#include "admin/ActionLog.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"

#include <gtest/gtest.h>

namespace {

// Reduces loaded rows to their surnames in load order, so an ordering can be compared as one list.
QStringList surnames(const QList<StudentRow> &rows)
{
    QStringList out;
    for (const StudentRow &r : rows)
        out << r.nach;
    return out;
}

// Accepted forms are year-month-day with or without leading zeros, with or without a time, and
// day.month.year. Empty text, text that is not a date, an impossible day such as 2019-2-30 and a
// five-digit year give an invalid QDate. 1927-5-19 is accepted and 1927-5-18 is not.
TEST(StudentList, ShownDates)
{
    struct Case
    {
        const char *stored;
        QDate shown;
    };
    for (const Case &c : {Case{"", QDate()}, Case{"2019-3-5", QDate(2019, 3, 5)}, Case{"2019-03-05", QDate(2019, 3, 5)},
                          Case{"2019-3-5 14:07:09", QDate(2019, 3, 5)}, Case{"05.03.2019", QDate(2019, 3, 5)},
                          Case{"1927-5-18", QDate()}, Case{"1927-5-19", QDate(1927, 5, 19)}, Case{"2019-2-30", QDate()},
                          Case{"kein Datum", QDate()}, Case{"20190-1-1", QDate()}})
        EXPECT_EQ(StudentList::shownDate(QString::fromUtf8(c.stored)), c.shown) << c.stored;
}

class StudentRows : public ::testing::Test
{
protected:
    // As text "2019-10-2" sorts before "2019-9-30", and "2024-10-01" before "2024-9-1", the
    // reverse of their date order.
    void SetUp() override
    {
        // Stored dates with and without leading zeros; their text order differs from their date order.
        folder.addStudent(
            QStringLiteral("Berg"), QStringLiteral("Zoe"), QStringLiteral("2019-10-2"),
            {{QStringLiteral("date1"), QStringLiteral("2024-9-1")}, {QStringLiteral("status1"), QStringLiteral("1")}});
        folder.addStudent(QStringLiteral("Adler"), QStringLiteral("Max"), QStringLiteral("2019-9-30"),
                          {{QStringLiteral("date1"), QStringLiteral("2024-10-01")},
                           {QStringLiteral("status1"), QStringLiteral("1")}});
        folder.addStudent(QStringLiteral("Cremer"), QStringLiteral("Ida"), QStringLiteral("2019-02-01"),
                          {{QStringLiteral("date1"), QStringLiteral("2024-2-1")},
                           {QStringLiteral("status1"), QStringLiteral("0")},
                           {QStringLiteral("demok"), QStringLiteral("J")}});
        // Dorn has an empty birthday and no date1 or status1, so he tests the empty case of every
        // key.
        folder.addStudent(QStringLiteral("Dorn"), QStringLiteral("Al"), QString());
        ctx().dataDir = folder.dataDir();
        folder.dmod().DB.setDatabase(folder.dataDir() + QStringLiteral("data.db"));
    }
    ProgramFolder folder;
};

// With these rows, keys 0 and 10 order by surname, and key 11 orders by first name: Al, Ida, Max,
// Zoe.
TEST_F(StudentRows, OrderOfEveryKey)
{
    struct Case
    {
        int key;
        bool descending;
        QStringList order;
    };
    const QList<Case> cases{
        {0, false, {QStringLiteral("Adler"), QStringLiteral("Berg"), QStringLiteral("Cremer"), QStringLiteral("Dorn")}},
        {10, true, {QStringLiteral("Dorn"), QStringLiteral("Cremer"), QStringLiteral("Berg"), QStringLiteral("Adler")}},
        {11,
         false,
         {QStringLiteral("Dorn"), QStringLiteral("Cremer"), QStringLiteral("Adler"), QStringLiteral("Berg")}},
        // By date value: 1.2., 30.9., 2.10.; an empty birthday first.
        {12,
         false,
         {QStringLiteral("Dorn"), QStringLiteral("Cremer"), QStringLiteral("Adler"), QStringLiteral("Berg")}},
        {12, true, {QStringLiteral("Berg"), QStringLiteral("Adler"), QStringLiteral("Cremer"), QStringLiteral("Dorn")}},
        // By status, then date: empty, started, complete 1.9., complete 1.10.
        {1, false, {QStringLiteral("Dorn"), QStringLiteral("Cremer"), QStringLiteral("Berg"), QStringLiteral("Adler")}},
        {1, true, {QStringLiteral("Adler"), QStringLiteral("Berg"), QStringLiteral("Cremer"), QStringLiteral("Dorn")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(surnames(StudentList::load(folder.dmod(), c.descending, c.key)), c.order) << c.key << c.descending;
    // Loading leaves the database connection open.
    EXPECT_TRUE(folder.dmod().DB.connected());
}

TEST_F(StudentRows, RowContents)
{
    // In key 10 ascending order Adler comes first and Cremer third; name is the first name
    // followed by the surname.
    const QList<StudentRow> rows = StudentList::load(folder.dmod(), false, 10);
    const StudentRow &adler = rows[0];
    EXPECT_EQ(adler.name, QStringLiteral("Max Adler"));
    EXPECT_EQ(adler.geb, QDate(2019, 9, 30));
    EXPECT_TRUE(adler.complete[1]);
    // complete is indexed by the date number, so status1 of 1 sets complete[1], and the missing
    // date2 leaves complete[2] false.
    EXPECT_FALSE(adler.complete[2]);
    const StudentRow &cremer = rows[2];
    EXPECT_FALSE(cremer.complete[1]); // started, not complete
    EXPECT_EQ(cremer.demok, QStringLiteral("J"));
}

TEST_F(StudentRows, ExistenceCheckBindsTheId)
{
    EXPECT_TRUE(StudentList::exists(folder.dmod(), QStringLiteral("1")));
    EXPECT_FALSE(StudentList::exists(folder.dmod(), QStringLiteral("99")));
    // The id text "99 or 1=1" finds nothing, which shows the id is bound as a value and not
    // spliced into the query.
    EXPECT_FALSE(StudentList::exists(folder.dmod(), QStringLiteral("99 or 1=1")));
}

// The rows are grouped by station, with PC1 before PC2. Within a station they are newest first by
// time value: 1.12. before 10.3. before 9.3. 17:30, although "2024-3-10" is less than "2024-12-1"
// as text. The unreadable time kaputt sorts last.
TEST(ActionLog, GroupedByStationNewestFirstByTimeValue)
{
    ProgramFolder folder;
    folder.sql(QStringLiteral("insert into log values('PC2/anna','Start','R','2024-3-9 8:05:00'),"
                              "('PC1/ben','Start','R','2024-3-10 09:00:00'),"
                              "('PC1/ben','Ende','R','2024-3-9 17:30:00'),"
                              "('PC1/ben','Alt','R','kaputt'),"
                              "('PC1/ben','Neu','R','2024-12-1 7:00:00')"));
    ctx().dataDir = folder.dataDir();
    folder.dmod().DB.setDatabase(folder.dataDir() + QStringLiteral("data.db"));
    QStringList order;
    for (const ActionLogRow &r : ActionLog::load(folder.dmod()))
        order << r.station + QLatin1Char(' ') + r.event;
    EXPECT_EQ(order, QStringList({QStringLiteral("PC1/ben Neu"), QStringLiteral("PC1/ben Start"),
                                  QStringLiteral("PC1/ben Ende"), QStringLiteral("PC1/ben Alt"),
                                  QStringLiteral("PC2/anna Start")}));
}

} // namespace

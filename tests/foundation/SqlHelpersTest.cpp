/*
 * Tests the SQL helpers of Tdmod on a DataFixture database. ExecSQL and ExecSQLTe do nothing while
 * their connection is closed. QueryStr and the other query helpers connect on demand: QueryStr and
 * QueryInt read the first column of the first row, and QueryList reads one value per row. A value
 * list binds to '?' placeholders. Stored text is read and written as code page 1252, and WriteLog
 * records station, event and time only while connected, never raising.
 */
#include "TestSupport.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "platform/AppException.h"

#include <QDateTime>

#include <gtest/gtest.h>

TEST(SqlHelpers, ExecSqlOnAClosedConnectionDoesNothing)
{
    DataFixture f;
    Tdmod &d = f.dmod();
    ASSERT_FALSE(d.DB.connected());
    // The statement is not run at all, so even text that is not SQL raises nothing and the
    // connection stays closed.
    d.ExecSQL(QStringLiteral("insert into ini values('x','y')"));
    d.ExecSQL(QStringLiteral("this is not sql"));
    EXPECT_FALSE(d.DB.connected());
    d.ExecSQLTe(QStringLiteral("this is not sql either"));
    EXPECT_FALSE(d.DBTe.connected());

    EXPECT_EQ(d.QueryStr(QStringLiteral("select aval from ini where akey='x'")), QString());
    EXPECT_TRUE(d.DB.connected()); // the query connected it and left it so
}

TEST(SqlHelpers, QueriesReadTheFirstColumnOfTheFirstRow)
{
    DataFixture f;
    Tdmod &d = f.dmod();
    d.DB.connect();
    d.ExecSQL(QStringLiteral("insert into ini values('a','1'),('b',NULL),('c','x y')"));
    // Three inserted rows plus the migration marker row give 4.
    EXPECT_EQ(d.QueryInt(QStringLiteral("select count(*) from ini")), 4); // with the migration marker
    EXPECT_EQ(d.QueryInt(QStringLiteral("select aval from ini where akey='a'")), 1);
    // A NULL value and a missing row both come back as an empty string.
    EXPECT_EQ(d.QueryStr(QStringLiteral("select aval from ini where akey='b'")), QString());
    EXPECT_EQ(d.QueryStr(QStringLiteral("select aval from ini where akey='zzz'")), QString());
    // Excluding the marker key 'ERGEBEXT' leaves only the three inserted keys, in ascending order.
    EXPECT_EQ(d.QueryList(QStringLiteral("select akey from ini where akey<>'ERGEBEXT' order by akey")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

    // Text that is no number and a missing row both raise ConvertError rather than yielding 0.
    EXPECT_THROW(d.QueryInt(QStringLiteral("select aval from ini where akey='c'")), ConvertError);
    EXPECT_THROW(d.QueryInt(QStringLiteral("select aval from ini where akey='zzz'")), ConvertError);
    // Probing for a missing table raises with SQLite's message; callers rely on it.
    try {
        d.QueryStr(QStringLiteral("select x from missing_table"));
        FAIL();
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.libraryText(), QStringLiteral("no such table: missing_table"));
    }
}

TEST(SqlHelpers, BoundValuesCannotChangeTheStatement)
{
    DataFixture f;
    Tdmod &d = f.dmod();
    d.DB.connect();
    const QString hostile = QStringLiteral("x'); drop table student; --");
    // The hostile text is bound as a value, so it is stored as is and read back unchanged. The
    // student table survives, which the count on it checks.
    d.ExecSQL(QStringLiteral("insert into ini(akey,aval) values(?,?)"), {QStringLiteral("k"), hostile});
    EXPECT_EQ(d.QueryStr(QStringLiteral("select aval from ini where akey=?"), {QStringLiteral("k")}), hostile);
    EXPECT_EQ(d.QueryInt(QStringLiteral("select count(*) from student")), 0);
}

TEST(SqlHelpers, TextFromExistingInstallationsReadsAsCodePage1252)
{
    DataFixture f;
    Tdmod &d = f.dmod();
    d.DB.connect();
    // Rows as the stations of existing installations wrote them: single-byte text.
    d.ExecSQL(QStringLiteral("insert into student(vor,nach,geb) values(CAST(X'4A7572676E' AS TEXT),"
                             "CAST(X'4DFC6C6C6572' AS TEXT),'2014-3-5')"));
    // The raw single-byte text inserted above reads back as this name only because it is decoded
    // as code page 1252.
    EXPECT_EQ(d.QueryStr(QStringLiteral("select nach from student")), QStringLiteral("Müller"));
    const QString id = f.addStudent(QStringLiteral("Jörg"), QStringLiteral("Müller"));
    // Writing goes the same way: the name added through addStudent is stored as the same bytes as
    // the existing row.
    EXPECT_EQ(d.QueryStr(QStringLiteral("select hex(nach) from student where id=?"), {id}),
              QStringLiteral("4DFC6C6C6572"));
    // A bound value is encoded the same way, so the comparison matches both the existing row and
    // the new one.
    EXPECT_EQ(d.QueryInt(QStringLiteral("select count(*) from student where nach=?"), {QStringLiteral("Müller")}), 2);
}

TEST(SqlHelpers, DisconnectingTheMainDatabaseClosesItsQueries)
{
    DataFixture f;
    Tdmod &d = f.dmod();
    f.addStudent(QStringLiteral("A"), QStringLiteral("B"));
    d.query1.setSql(QStringLiteral("select * from student"));
    d.query1.open();
    ASSERT_TRUE(d.query1.active());
    // Disconnecting the main database also deactivates query1, which was opened on it.
    d.DB.disconnect();
    EXPECT_FALSE(d.query1.active());
}

TEST(SqlHelpers, WriteLogStoresOnlyWhileConnectedAndNeverRaises)
{
    DataFixture f;
    Tdmod &d = f.dmod();
    // Before connect, the entry is dropped and WriteLog leaves the database closed.
    d.WriteLog(QStringLiteral("lost"));
    EXPECT_FALSE(d.DB.connected());
    d.DB.connect();
    EXPECT_EQ(d.QueryInt(QStringLiteral("select count(*) from log")), 0);

    // An apostrophe in the event is stored as is.
    d.WriteLog(QStringLiteral("Start von O'Brien"));
    const QString station = d.QueryStr(QStringLiteral("select station from log"));
    EXPECT_EQ(station, StationName());
    EXPECT_TRUE(station.contains(QLatin1Char('/')));
    EXPECT_EQ(d.QueryStr(QStringLiteral("select event from log")), QStringLiteral("Start von O'Brien"));
    const QDateTime ts = QDateTime::fromString(d.QueryStr(QStringLiteral("select ts from log")),
                                               QStringLiteral("yyyy-M-d HH:mm:ss"));
    // The timestamp is stored in local time as "yyyy-M-d HH:mm:ss" and must lie within 5 seconds
    // of now.
    EXPECT_LE(qAbs(ts.secsTo(QDateTime::currentDateTime())), 5);

    d.ExecSQL(QStringLiteral("drop table log"));
    // With the table gone the insert fails, and WriteLog swallows the error.
    d.WriteLog(QStringLiteral("no table")); // swallowed
}

TEST(SqlHelpers, WriteLogCutsAfterDoublingWithoutSplittingAQuote)
{
    struct Case
    {
        QString text;
        QString stored;
    };
    const QString x999 = QString(999, QLatin1Char('x'));
    // The event is cut to 1000 characters after quotes are doubled, never splitting a doubled
    // quote. Worked: 600 quotes double to 1200, are cut to 1000 and read back as 500. 999 x's plus
    // "'y" double to 1002; the first 1000 would end halfway through the quote pair, so only the
    // 999 x's are kept. With 998 x's the pair fits exactly, and only "y" is lost.
    const Case cases[] = {
        {QString(1200, QLatin1Char('a')), QString(1000, QLatin1Char('a'))},
        {QString(600, QLatin1Char('\'')), QString(500, QLatin1Char('\''))},
        {x999 + QStringLiteral("'y"), x999},
        {QString(998, QLatin1Char('x')) + QStringLiteral("'y"), QString(998, QLatin1Char('x')) + QLatin1Char('\'')},
    };
    DataFixture f;
    Tdmod &d = f.dmod();
    d.DB.connect();
    for (const Case &c : cases) {
        d.ExecSQL(QStringLiteral("delete from log"));
        d.WriteLog(c.text);
        EXPECT_EQ(d.QueryStr(QStringLiteral("select event from log")), c.stored) << c.text.size();
    }
}

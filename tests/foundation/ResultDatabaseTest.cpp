/*
 * Tests Tdmod::OpenResultsDB for per-student files result<id>.db. The flags are, in order: take a
 * backup, create when missing, raise when missing. Backups are named by BackupName, take the
 * smallest free number from 1 to 999 and are complete copies. A file that lacks one or both tables
 * is completed under any of the flag combinations tried. The last test checks CreateMainDatabase's
 * schema and that calling it on the fixture's data.db raises FileError.
 */
#include "TestSupport.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "platform/AppException.h"
#include "platform/SqliteConnection.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(ResultDatabase, BackupNamesHaveThreeDigitsAtLeast)
{
    // ".db" becomes "_NNN.bak", with the number padded to at least three digits: 7 gives _007, and
    // 1234 keeps all four digits.
    EXPECT_EQ(BackupName(QStringLiteral("/d/result12.db"), 7), QStringLiteral("/d/result12_007.bak"));
    EXPECT_EQ(BackupName(QStringLiteral("/d/result12.db"), 999), QStringLiteral("/d/result12_999.bak"));
    EXPECT_EQ(BackupName(QStringLiteral("/d/result12.db"), 1234), QStringLiteral("/d/result12_1234.bak"));
}

TEST(ResultDatabase, MissingFileFollowsTheFlags)
{
    DataFixture f;
    Tdmod &d = f.dmod();
    const QString path = f.file(QStringLiteral("result7.db"));

    // With no create and no raise, a missing file gives false and leaves DBTe unconnected.
    EXPECT_FALSE(d.OpenResultsDB(QStringLiteral("7"), true, false, false));
    EXPECT_FALSE(d.DBTe.connected());
    try {
        // With the raise flag set, a missing file raises DatabaseError whose message is the path
        // followed by " nicht vorhanden!".
        d.OpenResultsDB(QStringLiteral("7"), true, false, true);
        FAIL();
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.message(), path + QStringLiteral(" nicht vorhanden!"));
    }
    // Neither of the two calls created the file.
    EXPECT_FALSE(QFileInfo::exists(path));

    // The create flag is honoured even though raise is also set: the file is made with an empty
    // ergebnis table.
    EXPECT_TRUE(d.OpenResultsDB(QStringLiteral("7"), true, true, true));
    EXPECT_TRUE(d.DBTe.connected());
    EXPECT_EQ(d.QueryIntTe(QStringLiteral("select count(*) from ergebnis")), 0);
    // The backup flag is set, but a file that was only just created gives no backup.
    EXPECT_FALSE(QFileInfo::exists(f.file(QStringLiteral("result7_001.bak")))); // nothing to back up yet
}

TEST(ResultDatabase, BackupsTakeTheSmallestFreeNumber)
{
    DataFixture f;
    Tdmod &d = f.dmod();
    // The database is created without a backup and gets one row, so later backups have content to
    // check.
    ASSERT_TRUE(d.OpenResultsDB(QStringLiteral("3"), false, true, false));
    d.ExecSQLTe(QStringLiteral("insert into ergebnis values(3,1,1,1,2,2)"));

    // Three opens with backup give _001, _002 and _003 in turn.
    ASSERT_TRUE(d.OpenResultsDB(QStringLiteral("3"), true, false, true));
    ASSERT_TRUE(d.OpenResultsDB(QStringLiteral("3"), true, false, true));
    ASSERT_TRUE(d.OpenResultsDB(QStringLiteral("3"), true, false, true));
    for (const char *name : {"result3_001.bak", "result3_002.bak", "result3_003.bak"})
        EXPECT_TRUE(QFileInfo::exists(f.file(QLatin1String(name)))) << name;

    // Removing _002 leaves a gap, which the next backup fills instead of taking _004.
    QFile::remove(f.file(QStringLiteral("result3_002.bak")));
    ASSERT_TRUE(d.OpenResultsDB(QStringLiteral("3"), true, false, true));
    EXPECT_TRUE(QFileInfo::exists(f.file(QStringLiteral("result3_002.bak"))));
    EXPECT_FALSE(QFileInfo::exists(f.file(QStringLiteral("result3_004.bak"))));

    // A backup is a complete database, taken while the file is open.
    SqliteConnection backup;
    backup.setDatabase(f.file(QStringLiteral("result3_002.bak")));
    backup.setMustExist(true);
    SqliteStatement q(backup);
    q.setSql(QStringLiteral("select answer from ergebnis"));
    q.open();
    // The row's fifth value, answer = 2, is found in the backup.
    EXPECT_EQ(q.integer(0), 2);
}

TEST(ResultDatabase, NoBackupWhenAllNumbersAreTaken)
{
    DataFixture f;
    Tdmod &d = f.dmod();
    ASSERT_TRUE(d.OpenResultsDB(QStringLiteral("9"), false, true, false));
    // Disconnecting means the next OpenResultsDB has to reopen the file.
    d.DBTe.disconnect();
    const QString path = f.file(QStringLiteral("result9.db"));
    // Empty files take every number from 1 to 999.
    for (int n = 1; n <= 999; ++n) {
        QFile file(BackupName(path, n));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The open still succeeds without a backup: _001 stays empty and no _1000 appears.
    EXPECT_TRUE(d.OpenResultsDB(QStringLiteral("9"), true, false, true));
    EXPECT_TRUE(d.DBTe.connected());
    EXPECT_EQ(QFileInfo(BackupName(path, 1)).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(BackupName(path, 1000)));
}

TEST(ResultDatabase, AFileWithoutItsTablesIsCompletedByEveryCaller)
{
    // A kill between creating the file and its tables leaves it empty; one between the engine's two
    // tables leaves one of them. Each caller (test start, report, export) finds both tables.
    const struct
    {
        const char *label;
        QStringList statements; // run on the file; none: the file is empty
    } files[] = {
        {"empty file", {}},
        {"only ergebnis",
         {QStringLiteral("CREATE TABLE ergebnis(studentid integer,slot integer,subtest integer, step integer,"
                         "answer integer,correct integer)"),
          QStringLiteral("insert into ergebnis values(4,1,1,1,0,0)")}},
        {"only log",
         {QStringLiteral("create table log (ts timestamp, subtest integer, step integer, event integer, distance "
                         "integer)"),
          QStringLiteral("insert into log values('x',1,1,1,0)")}},
    };
    // Each entry is one combination of OpenResultsDB's three flags, and every one is tried against
    // each file kind.
    const struct
    {
        bool makeBackup, createIfMissing, raiseIfMissing;
    } callers[] = {{true, true, true}, {false, false, true}, {false, false, false}};
    for (const auto &file : files) {
        for (const auto &caller : callers) {
            SCOPED_TRACE(file.label);
            DataFixture f;
            Tdmod &d = f.dmod();
            const QString path = f.file(QStringLiteral("result4.db"));
            if (file.statements.isEmpty()) {
                QFile empty(path);
                ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
            } else {
                SqliteConnection db;
                db.setDatabase(path);
                for (const QString &sql : file.statements)
                    db.execute(sql);
            }
            ASSERT_TRUE(
                d.OpenResultsDB(QStringLiteral("4"), caller.makeBackup, caller.createIfMissing, caller.raiseIfMissing));
            // Each non-empty case put one row into one of the tables, so the two counts add up to
            // 1; the empty file gives 0.
            const int rows = file.statements.isEmpty() ? 0 : 1;
            EXPECT_EQ(d.QueryIntTe(QStringLiteral("select count(*) from ergebnis")) +
                          d.QueryIntTe(QStringLiteral("select count(*) from log")),
                      rows);
            // Inserting into both tables shows that each exists with the number of columns these
            // rows supply.
            d.ExecSQLTe(QStringLiteral("insert into ergebnis values(4,1,2,1,0,0)"));
            d.ExecSQLTe(QStringLiteral("insert into log values('y',2,1,1,0)"));
            // Closes the result file before this iteration's fixture and its folder go away.
            d.DBTe.disconnect();
        }
    }
}

TEST(ResultDatabase, FreshMainDatabaseHasTheCurrentSchema)
{
    DataFixture f;
    Tdmod &d = f.dmod();
    d.DB.connect();
    // id=0 matches no row; the query is run only for its column names.
    d.query1.setSql(QStringLiteral("select * from student where id=0"));
    d.query1.open();
    QStringList columns;
    for (int i = 0; i < d.query1.columnCount(); ++i)
        columns << d.query1.columnName(i);
    d.query1.close();
    for (const char *c :
         {"id",       "nach",      "vor",        "geb",       "sex",        "kiga",   "kigabez", "kigaseit",
          "schule",   "gebland",   "geblandmu",  "geblandva", "anderespra", "sprava", "spramu",  "sprabest",
          "warfoerd", "foerdseit", "kursnummer", "notizen",   "aktz",       "demok",  "guid",    "date1",
          "status1",  "test1",     "date5",      "status5",   "test5"})
        EXPECT_TRUE(columns.contains(QLatin1String(c))) << c;
    for (const char *table : {"ini", "log", "ergebnis", "schule", "kiga", "country", "language"})
        EXPECT_EQ(d.QueryInt(QStringLiteral("select count(*) from sqlite_master where name=?"), {QLatin1String(table)}),
                  1)
            << table;
    // A new main database carries this marker row in ini.
    EXPECT_EQ(d.QueryStr(QStringLiteral("select aval from ini where akey='ERGEBEXT'")), QStringLiteral("YEA!"));
    const QString id = f.addStudent(QStringLiteral("A"), QStringLiteral("B"));
    // A student added without a value for demok gets "N".
    EXPECT_EQ(d.QueryStr(QStringLiteral("select demok from student where id=?"), {id}), QStringLiteral("N"));
    // The fixture's folder already holds data.db, and creating the main database there again
    // raises FileError.
    EXPECT_THROW(CreateMainDatabase(f.file(QStringLiteral("data.db"))), FileError);
}

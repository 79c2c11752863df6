/*
 * Tests SqliteConnection and SqliteStatement against real SQLite files in scratch folders. A
 * connection opens on demand: execute, exec or open connects it first, while an explicit connect
 * honours the mustExist flag. disconnect runs the beforeDisconnect hook and deactivates the
 * statements bound to the connection. Text is stored and read back as code page 1252 bytes, never
 * as UTF-8. Failures arrive as DatabaseError with SQLite's code and text behind a German sentence
 * that names the file. A statement that exceeds the budget instead carries the caller's own
 * message and code 0.
 */
#include "platform/SqliteConnection.h"

#include "TestSupport.h"
#include "platform/AppException.h"
#include "platform/SqliteStatement.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

TEST(SqliteConnection, MustExistRefusesAMissingFileAndCreatesNothing)
{
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("data.db"));
    SqliteConnection db;
    // With mustExist, connect checks for the file itself and refuses before SQLite would create an
    // empty one.
    db.setDatabase(path);
    db.setMustExist(true);
    try {
        db.connect();
        FAIL() << "no error";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Die Datenbank ") + path +
                                   QStringLiteral(" kann nicht geöffnet werden, weil die Datei nicht vorhanden ist."));
    }
    EXPECT_FALSE(db.connected());
    EXPECT_FALSE(QFileInfo::exists(path));

    // Without the flag, the same connect creates the file.
    db.setMustExist(false);
    db.connect();
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST(SqliteConnection, BadFilesGiveTheComponentsError)
{
    ScratchDir dir;
    QFile junk(dir.file(QStringLiteral("junk.db")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' form no SQLite header, so opening fails and no connection is left behind.
    junk.write(QByteArray(4096, 'x'));
    junk.close();

    SqliteConnection db;
    db.setDatabase(junk.fileName());
    db.setMustExist(true);
    EXPECT_THROW(db.connect(), DatabaseError);
    EXPECT_FALSE(db.connected());

    // A path inside a missing folder fails, and connect creates no folders.
    db.setDatabase(dir.file(QStringLiteral("missing-folder/data.db")));
    db.setMustExist(false);
    EXPECT_THROW(db.connect(), DatabaseError);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("missing-folder"))));
}

TEST(SqliteConnection, QueryConnectsAndDisconnectClosesStatements)
{
    ScratchDir dir;
    SqliteConnection db;
    db.setDatabase(dir.file(QStringLiteral("t.db")));
    // Both statements are bound to the connection before it is opened.
    SqliteStatement q1(db);
    SqliteStatement q2(db);
    int before = 0;
    // Counts the hook's calls, to show it runs once per real disconnect.
    db.beforeDisconnect = [&] { ++before; };

    db.disconnect(); // a closed connection ignores it
    EXPECT_EQ(before, 0);

    // Several statements in one text run in a single exec. The one placeholder, in the last
    // insert, is numbered 1.
    q1.setSql(
        QStringLiteral("create table t(a integer, b text); insert into t values(1,'x'); insert into t values(2,?)"));
    q1.bind(1, QStringLiteral("Müller"));
    q1.exec();
    EXPECT_TRUE(db.connected());

    q1.setSql(QStringLiteral("select a, b from t order by a"));
    q1.open();
    q2.setSql(QStringLiteral("select count(*) from t"));
    q2.open();
    ASSERT_TRUE(q1.active());
    EXPECT_EQ(q1.integer(0), 1);
    q1.next();
    // Column lookup ignores case: "B" finds column b.
    EXPECT_EQ(q1.text(q1.columnIndex(QStringLiteral("B"))), QStringLiteral("Müller"));

    // Both open statements end with the connection, not only the one last used.
    db.disconnect();
    EXPECT_EQ(before, 1);
    EXPECT_FALSE(q1.active());
    EXPECT_FALSE(q2.active());
    EXPECT_FALSE(db.connected());
}

TEST(SqliteConnection, TextIsStoredAsCodePage1252Bytes)
{
    ScratchDir dir;
    SqliteConnection db;
    db.setDatabase(dir.file(QStringLiteral("t.db")));
    // Text written as a literal inside the SQL goes through the same conversion as a bound value.
    db.execute(QStringLiteral("create table t(s text); insert into t values('Müller')"));
    SqliteStatement q(db);
    q.setSql(QStringLiteral("insert into t values(?)"));
    q.bind(1, QStringLiteral("Müller"));
    q.exec();
    q.setSql(QStringLiteral("select hex(s), s from t"));
    q.open();
    // Row one holds the literal and row two the bound value. hex() shows one byte per character
    // for both.
    for (int row = 0; row < 2; ++row, q.next()) {
        EXPECT_EQ(q.text(0), QStringLiteral("4DFC6C6C6572"));
        EXPECT_EQ(q.text(1), QStringLiteral("Müller"));
    }
}

TEST(SqliteConnection, TextThatLooksLikeUtf8IsStillCodePage1252)
{
    // A sharp s or a capital umlaut followed by a dash, a quote or a degree sign makes bytes that are
    // valid UTF-8 as well; they are code page 1252 all the same.
    ScratchDir dir;
    SqliteConnection db;
    db.setDatabase(dir.file(QStringLiteral("t.db")));
    db.execute(QStringLiteral("create table t(s text)"));
    // Each text contains a character pair whose 1252 bytes also form a valid UTF-8 sequence.
    const QString texts[] = {QStringLiteral("Weiß–Schmidt"), QStringLiteral("Fuß–Weg, Ä§"), QStringLiteral("Ö“Zitat”"),
                             QStringLiteral("Ü° und ß’")};
    SqliteStatement q(db);
    for (const QString &text : texts) {
        q.setSql(QStringLiteral("insert into t values(?)"));
        q.bind(1, text);
        q.exec();
    }
    q.setSql(QStringLiteral("select s from t order by rowid"));
    q.open();
    for (const QString &text : texts) {
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.text(0), text);
        // Reading through value() decodes the same way as text().
        EXPECT_EQ(q.value(0).toString(), text);
        q.next();
    }
}

TEST(SqliteConnection, BusyDatabaseFailsAfterItsTimeOut)
{
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("t.db"));
    SqliteConnection holder;
    holder.setDatabase(path);
    holder.execute(QStringLiteral("create table t(a)"));
    // The exclusive transaction keeps every other connection from even reading the schema.
    holder.setTransactionType(QStringLiteral("EXCLUSIVE"));
    holder.beginTransaction();

    SqliteConnection other;
    other.setDatabase(path);
    // A busy database is retried for 300 ms before the error is raised.
    other.setTimeOut(300);
    QElapsedTimer timer;
    timer.start();
    // The connect itself reads the schema, which the exclusive lock blocks.
    try {
        other.connect();
        other.execute(QStringLiteral("insert into t values(1)"));
        FAIL() << "no error";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("locked"))) << e.what();
    }
    // The bound of 250 ms leaves 50 ms below the configured time for timer granularity.
    EXPECT_GE(timer.elapsed(), 250);
    // Releases the lock the holder still has.
    holder.rollback();
}

TEST(SqliteConnection, ErrorsCarrySqlitesMessage)
{
    ScratchDir dir;
    SqliteConnection db;
    db.setDatabase(dir.file(QStringLiteral("t.db")));
    SqliteStatement q(db);
    q.setSql(QStringLiteral("select nope from missing_table"));
    try {
        q.open();
        FAIL();
    } catch (const DatabaseError &e) {
        // libraryText is SQLite's own message alone, without the German sentence.
        EXPECT_EQ(e.libraryText(), QStringLiteral("no such table: missing_table"));
        EXPECT_EQ(e.code(), SQLITE_ERROR);
    }
    // A failed prepare leaves the connection open and only the statement inactive.
    EXPECT_TRUE(db.connected());
    EXPECT_FALSE(q.active());
}

namespace {

// A database file with a table t of some pages.
void makeTable(const QString &path)
{
    SqliteConnection db;
    db.setDatabase(path);
    // Two hundred rows of 100-digit zero-padded text spread the table over pages past the first.
    db.execute(QStringLiteral("create table t(a); with recursive n(i) as (select 1 union all select i+1 from n "
                              "where i<200) insert into t select printf('%0100d', i) from n"));
}

} // namespace

// What an operator reads first is German and says what could not be done with which file; SQLite's
// own text follows.
TEST(SqliteConnection, EveryErrorBeginsWithAGermanSentenceThatNamesTheFile)
{
    // Each case gives its SQLite code, the German sentence with %1 for the file, SQLite's text,
    // and an action that must throw.
    const struct
    {
        const char *what;
        int code;
        QString sentence; // %1: the file
        QString library;
        std::function<void(const QString &)> act;
    } cases[] = {
        {"no database", SQLITE_NOTADB,
         QStringLiteral("Die Datei %1 kann nicht gelesen werden, weil sie keine Datenbank ist."),
         QStringLiteral("file is not a database"),
         [](const QString &path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // A text file is no database, so connecting reports SQLITE_NOTADB.
             f.write("das ist Text, keine Datenbank\n");
             f.close();
             SqliteConnection db;
             db.setDatabase(path);
             db.connect();
         }},
        {"corrupt", SQLITE_CORRUPT,
         QStringLiteral("Die Datenbank %1 kann nicht gelesen werden, weil sie beschädigt ist."),
         QStringLiteral("database disk image is malformed"),
         [](const QString &path) {
             makeTable(path);
             // The table's root page (the second) becomes garbage; the schema on the first stays readable.
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // With SQLite's default page size of 4096, this offset is the start of the second
             // page.
             f.seek(4096);
             f.write(QByteArray(4096, '\xee'));
             f.close();
             SqliteConnection db;
             db.setDatabase(path);
             SqliteStatement q(db);
             q.setSql(QStringLiteral("select count(a) from t"));
             q.open();
         }},
        {"locked by another station", SQLITE_BUSY,
         QStringLiteral("Auf die Datenbank %1 kann zur Zeit nicht zugegriffen werden, weil sie gesperrt ist, "
                        "vermutlich von einer anderen Station. Bitte versuchen Sie es gleich noch einmal."),
         QStringLiteral("database is locked"),
         [](const QString &path) {
             makeTable(path);
             SqliteConnection holder;
             holder.setDatabase(path);
             holder.setTransactionType(QStringLiteral("EXCLUSIVE"));
             // While the holder keeps its exclusive lock, the second connection's insert waits 50
             // ms and then fails as busy.
             holder.beginTransaction();
             SqliteConnection db;
             db.setDatabase(path);
             db.setTimeOut(50);
             db.execute(QStringLiteral("insert into t values(1)"));
         }},
        {"read-only", SQLITE_READONLY,
         QStringLiteral("In die Datenbank %1 kann nicht geschrieben werden, weil sie schreibgeschützt ist."),
         QStringLiteral("attempt to write a readonly database"),
         [](const QString &path) {
             makeTable(path);
             SqliteConnection db;
             db.setDatabase(path);
             // query_only makes SQLite refuse every write with SQLITE_READONLY, although the file
             // itself is writable.
             db.execute(QStringLiteral("pragma query_only=1"));
             SqliteStatement q(db);
             q.setSql(QStringLiteral("insert into t values(?)"));
             q.bind(1, 1);
             q.exec();
         }},
        {"disk full", SQLITE_FULL,
         QStringLiteral("In die Datenbank %1 kann nicht geschrieben werden, weil der Datenträger voll ist."),
         QStringLiteral("database or disk is full"),
         [](const QString &path) {
             makeTable(path);
             SqliteConnection db;
             db.setDatabase(path);
             // Copying the table into itself needs more than the eight pages allowed, so SQLite
             // reports a full database.
             db.execute(QStringLiteral("pragma max_page_count=8; insert into t select a from t"));
         }},
        {"cannot open", SQLITE_CANTOPEN, QStringLiteral("Die Datenbank %1 kann nicht geöffnet werden."),
         QStringLiteral("unable to open database file"),
         [](const QString &path) {
             SqliteConnection db;
             // The folder does not exist, so SQLite cannot open the file.
             db.setDatabase(path + QStringLiteral(".folder/t.db"));
             db.connect();
         }},
        {"any other", SQLITE_ERROR, QStringLiteral("Eine Anweisung an die Datenbank %1 ist fehlgeschlagen."),
         QStringLiteral("no such table: missing_table"),
         [](const QString &path) {
             SqliteConnection db;
             db.setDatabase(path);
             db.execute(QStringLiteral("delete from missing_table"));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, so no file carries over from one case to the next.
        ScratchDir dir;
        QString path = dir.file(QStringLiteral("result12.db"));
        try {
            c.act(path);
            ADD_FAILURE() << "no error";
            continue;
        } catch (const DatabaseError &e) {
            // This case opened a path below the given one, and the message names the path that was
            // actually used.
            if (c.code == SQLITE_CANTOPEN)
                path += QStringLiteral(".folder/t.db");
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.libraryText(), c.library);
            // The full message is the sentence with the path filled in, then " Meldung von SQLite:
            // " and SQLite's text.
            EXPECT_EQ(e.message(), c.sentence.arg(path) + QStringLiteral(" Meldung von SQLite: ") + c.library);
        }
    }
}

// A statement beyond its budget of steps ends with the refusal, through a query and through execute;
// the budget holds for every statement on its own and across a reconnect, and 0 lifts it.
TEST(SqliteConnection, AStatementBeyondItsBudgetEndsWithTheRefusal)
{
    ScratchDir dir;
    SqliteConnection db;
    db.setDatabase(dir.file(QStringLiteral("t.db")));
    db.execute(QStringLiteral("create table t(x); insert into t values(1)"));
    const QString refusal = QStringLiteral("Zu viel Arbeit.");
    // Each statement may take 200,000 steps; past that it ends with the given message.
    db.setStatementBudget(200'000, refusal);
    // This recursion has no end condition, so only the budget stops it.
    const QString endless = QStringLiteral("with recursive n(x) as (select 1 union all select x+1 from n) ");
    const auto refused = [&](const std::function<void()> &work) {
        try {
            work();
            ADD_FAILURE() << "no refusal";
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.message(), refusal);
            // Code 0 tells a budget refusal apart from any SQLite code.
            EXPECT_EQ(e.code(), 0);
        }
    };
    SqliteStatement q(db);
    q.setSql(endless + QStringLiteral("select count(*) from n"));
    refused([&q] { q.open(); });
    refused([&] { db.execute(endless + QStringLiteral("insert into t select x from n")); });
    // The refused insert left no row behind.
    EXPECT_EQ(db.changes(), 0);
    // Many statements within their budget add up to far more than it.
    for (int i = 0; i < 50; ++i) {
        q.setSql(QStringLiteral("with recursive n(x) as (select 1 union all select x+1 from n where x<10000) "
                                "select count(*) from n"));
        q.open();
        // A count of 10,000 rows stays within the budget.
        EXPECT_EQ(q.integer(0), 10000);
    }
    // After the disconnect, open reconnects, and the budget still applies on the new connection.
    db.disconnect();
    refused([&q, &endless] {
        q.setSql(endless + QStringLiteral("select max(x) from n"));
        q.open();
    });
    // Any other error is SQLite's own, also after a refusal.
    q.setSql(QStringLiteral("select * from fehlt"));
    EXPECT_THROW(q.open(), DatabaseError);
    try {
        q.open();
    } catch (const DatabaseError &e) {
        // The missing table gives SQLite's own nonzero code, not the refusal's 0.
        EXPECT_NE(e.code(), 0);
    }
    // A budget of 0 removes the limit, so a million-row count runs to its end.
    db.setStatementBudget(0);
    q.setSql(QStringLiteral("with recursive n(x) as (select 1 union all select x+1 from n where x<1000000) "
                            "select count(*) from n"));
    q.open();
    EXPECT_EQ(q.integer(0), 1000000);
}

#pragma once

#include "ProcessExit.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <QStringList>
#include <QVariantList>

// The data module: owns the three SQLite connections of the program and their statements, and offers
// the SQL helpers, the result-database and action-log services, the record locks and the emergency
// stop. One instance per program (ctx().dmod).
class Tdmod
{
public:
    Tdmod();
    ~Tdmod();
    Tdmod(const Tdmod &) = delete;
    Tdmod &operator=(const Tdmod &) = delete;

    // Main database data.db.
    SqliteConnection DB{QStringLiteral("DB")};
    // Result database of the current child (pointed at its file by OpenResultsDB).
    SqliteConnection DBTe{QStringLiteral("DBTe")};
    // A backup file opened for a restore.
    SqliteConnection DB2{QStringLiteral("DB2")};

    SqliteStatement query1{DB};
    SqliteStatement queryint{DB};
    SqliteStatement query2{DB};
    SqliteStatement QTE{DBTe};
    SqliteStatement q2{DB2};

    // Statement helpers. ExecSQL on a closed connection does nothing and reports nothing; the queries
    // connect a closed connection and leave it connected. The forms with values bind them as
    // parameters ("?" in the text).
    void ExecSQL(const QString &sql, const QVariantList &values = {});
    int QueryInt(const QString &sql, const QVariantList &values = {});
    QString QueryStr(const QString &sql, const QVariantList &values = {});
    QStringList QueryList(const QString &sql, const QVariantList &values = {});
    void ExecSQLTe(const QString &sql, const QVariantList &values = {});
    int QueryIntTe(const QString &sql, const QVariantList &values = {});
    QString QueryStrTe(const QString &sql, const QVariantList &values = {});

    // Points DBTe at the child's result database, backing it up and creating it as asked. True when
    // DBTe is connected to the child's file; its tables ergebnis and log then exist (a file that lacks
    // them, as a kill while creating it leaves, is completed).
    bool OpenResultsDB(const QString &studentId, bool makeBackup, bool createIfMissing, bool raiseIfMissing);
    // Appends a row to the action log; stored only while DB is connected. Never raises.
    void WriteLog(const QString &text);

    // Finishes or undoes every change to several files of the data folder that was cut short (a
    // restore killed in the middle), so that data.db and the result files agree. Connects DB. A unit
    // counts as committed when data.db holds its key in ini (UnitKey), written in the transaction that
    // the unit belongs to. Never raises.
    void RecoverUnits() noexcept;
    static QString UnitKey(const QString &unitName);

    // Takes the named record lock (a child's id or "SYSTEM"), giving up any other lock first. A child's
    // lock is refused while a restore is at work in the data folder.
    bool AcquireLock(const QString &name);
    void ReleaseLock();

    // Orderly emergency stop: closes the databases, releases the lock, removes this run's temp folder
    // and ends the process at once.
    [[noreturn]] void ShutDown();
    // The program's finalization of the data module, run when the program ends at once
    // (ProcessExit::finishNow): releases the lock, closes the databases and removes this run's temp
    // folder. Never raises.
    void Finalize();

private:
    void ensureResultTables();
    void DBBeforeDisconnect();
    void DBTeBeforeDisconnect();
    ProcessExit::Finalization m_finalization;
};

// The texts the action log's station column holds: computer name (at most 15 characters), "/", user.
QString StationName();
// Path of the n-th numbered backup of a database file: result12.db, 7 -> result12_007.bak.
QString BackupName(const QString &path, int n);
// The text of every table and index of a fresh, empty main database.
QStringList MainDatabaseSchema();
// Creates an empty main database with the current schema; throws when the file exists already or
// cannot be created.
void CreateMainDatabase(const QString &path);

/*
 * Implements the data module around three SQLite connections. The constructor sets each
 * connection's timeout, transaction kind and whether its file must exist, hooks a commit onto DB
 * and DBTe before they disconnect, and hands Finalize to a ProcessExit::Finalization. Every
 * statement helper goes through runOn, so the main-database helpers share queryint and the result
 * helpers share QTE; calling one helper while another still reads that statement closes it. The
 * record lock lives in ctx() as lockName and lockFile, which AcquireLock, ReleaseLock, ShutDown,
 * Finalize and the destructor all share.
 */
#include "Tdmod.h"

#include "DatabaseCopy.h"
#include "FileUnit.h"
#include "FileVersion.h"
#include "PrivateTempDir.h"
#include "ProcessExit.h"
#include "RunContext.h"
#include "SqlLiterals.h"
#include "platform/AppException.h"
#include "platform/LockFile.h"

#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSysInfo>
#include <QThread>
#include <pwd.h>
#include <unistd.h>

namespace {

// Reads column 0 of the current row. Integers are narrowed and doubles are rounded by qRound, so
// 2.5 gives 3. Text is trimmed, so " 42 " gives 42, while "abc" throws ConvertError; a missing row
// throws as well.
int toInteger(SqliteStatement &q)
{
    if (!q.active() || q.eof() || q.columnCount() < 1)
        throw ConvertError(QStringLiteral("'' ist kein gültiger Integerwert"));
    const QVariant v = q.value(0);
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return static_cast<int>(v.toLongLong());
    case QMetaType::Double:
        return qRound(v.toDouble());
    default: {
        const QString text = v.toString();
        bool ok = false;
        const int n = text.trimmed().toInt(&ok);
        if (!ok)
            throw ConvertError(QLatin1Char('\'') + text + QStringLiteral("' ist kein gültiger Integerwert"));
        return n;
    }
    }
}

void runOn(SqliteStatement &q, const QString &sql, const QVariantList &values)
{
    // Closing first resets a statement that an earlier helper left open, for instance when
    // toInteger threw before its close.
    q.close();
    q.setSql(sql);
    q.bindAll(values);
}

} // namespace

Tdmod::Tdmod() : m_finalization([this] { Finalize(); })
{
    DB.setTimeOut(4500);
    DB.setTransactionType(QStringLiteral("IMMEDIATE"));
    DB.setMustExist(true);
    DB.beforeDisconnect = [this] { DBBeforeDisconnect(); };

    DB2.setTimeOut(2000);
    DB2.setTransactionType(QStringLiteral("IMMEDIATE"));
    DB2.setMustExist(false);

    DBTe.setTimeOut(2000);
    DBTe.setTransactionType(QStringLiteral("EXCLUSIVE"));
    DBTe.setMustExist(true);
    DBTe.beforeDisconnect = [this] { DBTeBeforeDisconnect(); };

    ctx().progVersion = GetFileVersionStr(QString());
    // Only the first instance registers itself, and the destructor clears the entry only when it
    // is this one.
    if (!ctx().dmod)
        ctx().dmod = this;
}

Tdmod::~Tdmod()
{
    // The lock is released before DB closes, and a failing disconnect is swallowed so the
    // destructor does not throw.
    ReleaseLock();
    try {
        DB.disconnect();
    } catch (...) {
    }
    if (ctx().dmod == this)
        ctx().dmod = nullptr;
}

void Tdmod::Finalize()
{
    try {
        ReleaseLock();
    } catch (...) {
    }
    // Each connection gets its own try, so one failing disconnect still lets the others close and
    // the temp folder be removed.
    for (SqliteConnection *connection : {&DBTe, &DB2, &DB}) {
        try {
            connection->disconnect();
        } catch (...) {
        }
    }
    PrivateTempDir::removeRecursively(ctx().tempDir);
}

void Tdmod::DBBeforeDisconnect()
{
    // Installed as DB's beforeDisconnect, so an open transaction is committed rather than left
    // open when the connection goes.
    if (DB.inTransaction())
        DB.commit();
}

void Tdmod::DBTeBeforeDisconnect()
{
    if (DBTe.inTransaction())
        DBTe.commit();
}

void Tdmod::ExecSQL(const QString &sql, const QVariantList &values)
{
    if (!DB.connected())
        return;
    runOn(queryint, sql, values);
    queryint.exec();
}

int Tdmod::QueryInt(const QString &sql, const QVariantList &values)
{
    runOn(queryint, sql, values);
    queryint.open();
    // If toInteger throws, queryint stays open until the next runOn closes it.
    const int n = toInteger(queryint);
    queryint.close();
    return n;
}

QString Tdmod::QueryStr(const QString &sql, const QVariantList &values)
{
    runOn(queryint, sql, values);
    queryint.open();
    // A result with no row or no column gives an empty string rather than an error.
    const QString s = queryint.eof() || queryint.columnCount() < 1 ? QString() : queryint.text(0);
    queryint.close();
    return s;
}

QStringList Tdmod::QueryList(const QString &sql, const QVariantList &values)
{
    runOn(queryint, sql, values);
    queryint.open();
    QStringList list;
    // Collects column 0 of every row in order; an empty result gives an empty list.
    for (; !queryint.eof(); queryint.next())
        list << queryint.text(0);
    queryint.close();
    return list;
}

void Tdmod::ExecSQLTe(const QString &sql, const QVariantList &values)
{
    if (!DBTe.connected())
        return;
    runOn(QTE, sql, values);
    QTE.exec();
}

int Tdmod::QueryIntTe(const QString &sql, const QVariantList &values)
{
    runOn(QTE, sql, values);
    QTE.open();
    const int n = toInteger(QTE);
    QTE.close();
    return n;
}

QString Tdmod::QueryStrTe(const QString &sql, const QVariantList &values)
{
    runOn(QTE, sql, values);
    QTE.open();
    const QString s = QTE.eof() || QTE.columnCount() < 1 ? QString() : QTE.text(0);
    QTE.close();
    return s;
}

bool Tdmod::OpenResultsDB(const QString &studentId, bool makeBackup, bool createIfMissing, bool raiseIfMissing)
{
    // For id "12" this is dataDir followed by "result12.db".
    const QString path = ctx().dataDir + QStringLiteral("result") + studentId + QStringLiteral(".db");
    DBTe.disconnect();
    DBTe.setDatabase(path);
    if (!QFileInfo::exists(path)) {
        if (createIfMissing) {
            // A missing file may be created here; must-exist is set again before any existing file
            // is opened.
            DBTe.setMustExist(false);
            DBTe.connect();
            ensureResultTables();
            return true;
        }
        if (raiseIfMissing)
            throw DatabaseError(path + QStringLiteral(" nicht vorhanden!"));
        return false;
    }
    if (makeBackup) {
        // Uses the first free number: with _001 and _002 present, the copy goes to
        // result12_003.bak. When all 999 names are taken, no backup is made and the file still
        // opens.
        for (int n = 1; n <= 999; ++n) {
            const QString backup = BackupName(path, n);
            if (QFileInfo::exists(backup))
                continue;
            // A failed backup does not stop the caller; a name taken meanwhile moves to the next.
            if (CopyDatabase(path, backup, 2000) != DatabaseCopyResult::NameTaken)
                break;
        }
    }
    DBTe.setMustExist(true);
    DBTe.connect();
    ensureResultTables();
    return true;
}

void Tdmod::ensureResultTables()
{
    // A kill between creating the file and its tables leaves an empty file (or one with a single table);
    // it is completed here rather than failing every later start with "no such table". The check reads
    // only, so a complete file is never locked for writing.
    if (QueryIntTe(QStringLiteral(
            "select count(*) from sqlite_master where type='table' and name in ('ergebnis','log')")) == 2)
        return;
    // Both statements use IF NOT EXISTS, so a file that holds one table gains only the other; any
    // failure rolls both back and rethrows.
    DBTe.beginTransaction();
    try {
        ExecSQLTe(QStringLiteral("CREATE TABLE IF NOT EXISTS ergebnis(studentid integer,slot integer,subtest integer, "
                                 "step integer,answer integer,correct integer);"));
        ExecSQLTe(QStringLiteral("create table if not exists log (ts timestamp, subtest integer, step integer, "
                                 "event integer, distance integer)"));
        DBTe.commit();
    } catch (...) {
        DBTe.rollback();
        throw;
    }
}

QString StationName()
{
    // The host name is cut to 15 characters. The user comes from the password database entry of
    // the effective user, and from the USER variable when there is no entry.
    QString computer = QSysInfo::machineHostName().left(15);
    QString user;
    if (const passwd *pw = ::getpwuid(::geteuid()))
        user = QString::fromLocal8Bit(pw->pw_name);
    else
        user = QString::fromLocal8Bit(qgetenv("USER"));
    return computer + QLatin1Char('/') + user;
}

void Tdmod::WriteLog(const QString &text)
{
    // The stored text is what the first 1000 characters of the quote-doubled text would store; a cut
    // never splits a doubled quote.
    QString stored;
    int length = 0;
    for (const QChar c : text) {
        // A quote counts twice: after 999 plain characters, a quote would make 1001, so the quote
        // and everything after it are dropped.
        const int add = c == QLatin1Char('\'') ? 2 : 1;
        if (length + add > 1000)
            break;
        length += add;
        stored += c;
    }
    try {
        // The values fill station, event and ts, and the license column gets 'R'. Errors are
        // swallowed so that logging does not raise.
        ExecSQL(QStringLiteral("insert into log values(?,?,'R',?)"),
                {StationName(), stored, SqlTimestampText(QDateTime::currentDateTime())});
    } catch (...) {
    }
}

QString Tdmod::UnitKey(const QString &unitName)
{
    return QStringLiteral("UNIT ") + unitName;
}

void Tdmod::RecoverUnits() noexcept
{
    try {
        const QStringList recovered =
            FileUnit::recover(ctx().dataDir, FileUnit::Kind::Restore, [this](const QString &name) {
                // A unit is treated as committed when its key row exists in ini.
                return QueryInt(QStringLiteral("select count(*) from ini where akey=?"), {UnitKey(name)}) > 0;
            });
        // ExecSQL does nothing on a closed connection, so DB is connected before the keys of the
        // recovered units are deleted.
        if (!recovered.isEmpty())
            DB.connect();
        for (const QString &name : recovered)
            ExecSQL(QStringLiteral("delete from ini where akey=?"), {UnitKey(name)});
    } catch (const std::exception &e) {
        qWarning("The data folder's interrupted changes cannot be recovered: %s", e.what());
    }
}

bool Tdmod::AcquireLock(const QString &name)
{
    RunContext &c = ctx();
    // Asking again for the lock already held succeeds without touching the file.
    if (!c.lockName.isEmpty() && name == c.lockName)
        return true;
    // The old lock is released first, so at most one is held, and a refused request leaves none
    // held.
    ReleaseLock();
    const QString path = c.dataDir + name + QStringLiteral(".lck");
    const int fd = LockFile::acquire(path);
    if (fd < 0)
        return false;
    // A restore at work replaces the children's files: it checks the locks that are held when it
    // begins, and a lock taken after that must not be used until it has ended. (Checked after taking
    // the lock, so that one of the two always sees the other.)
    if (name != QLatin1String("SYSTEM") && FileUnit::isAnyAtWork(c.dataDir, FileUnit::Kind::Restore)) {
        // The lock just taken is released again, and ctx() keeps no lock name.
        LockFile::release(fd, path);
        return false;
    }
    c.lockFile = fd;
    c.lockName = name;
    return true;
}

void Tdmod::ReleaseLock()
{
    RunContext &c = ctx();
    // An empty lockName means no lock is held; the file path is rebuilt from the name the same way
    // AcquireLock built it.
    if (c.lockName.isEmpty())
        return;
    LockFile::release(c.lockFile, c.dataDir + c.lockName + QStringLiteral(".lck"));
    c.lockFile = -1;
    c.lockName.clear();
}

void Tdmod::ShutDown()
{
    const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (gui)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    try {
        // DBTe closes first, then the lock is released, and DB closes last. Each step swallows its
        // own error, so the stop still reaches the exit.
        DBTe.disconnect();
    } catch (...) {
    }
    try {
        ReleaseLock();
    } catch (...) {
    }
    try {
        DB.disconnect();
    } catch (...) {
    }
    const QString temp = ctx().tempDir;
    // Only the run's own temp folder is ever emptied: an empty or foreign path deletes nothing.
    if (PrivateTempDir::isOwn(temp)) {
        QDir dir(temp);
        // Only the files directly inside are removed, and rmdir succeeds only on an empty folder,
        // so a subfolder keeps the folder in place.
        const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &f : files)
            QFile::remove(dir.filePath(f));
        QDir().rmdir(temp);
    }
    if (gui)
        QGuiApplication::restoreOverrideCursor();
    ProcessExit::exitNow(1);
}

QString BackupName(const QString &path, int n)
{
    const QFileInfo info(path);
    QString base = path;
    const QString suffix = info.suffix();
    // The suffix is kept when the name is just a dot and that suffix, so ".db" gives
    // ".db_001.bak". The width of 3 is a minimum, so n = 1000 gives "_1000".
    if (!suffix.isEmpty() && !info.fileName().startsWith(QLatin1Char('.') + suffix))
        base.chop(suffix.size() + 1);
    return base + QLatin1Char('_') + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')) + QStringLiteral(".bak");
}

QStringList MainDatabaseSchema()
{
    QString student = QStringLiteral(
        "create table student(id integer primary key, nach varchar(50), vor varchar(50), geb date, sex char(1), "
        "kiga char(1), kigabez varchar(100), kigaseit integer, schule varchar(100), gebland varchar(50), "
        "geblandmu varchar(50), geblandva varchar(50), anderespra char(1), sprava varchar(50), spramu varchar(50), "
        "sprabest varchar(50), warfoerd char(1), foerdseit integer, kursnummer varchar(25), notizen text, "
        "guid varchar(32)");
    for (int slot = 1; slot <= 5; ++slot)
        student += QStringLiteral(", date%1 date, status%1 varchar(1), test%1 integer").arg(slot);
    student += QStringLiteral(", aktz varchar(25), demok char(1) default 'N')");
    return {
        student,
        QStringLiteral("create table ini(akey varchar(50), aval varchar(255))"),
        QStringLiteral("create table log(station varchar(25),event varchar(512),license char(1),ts timestamp)"),
        QStringLiteral("create table ergebnis(studentid integer,slot integer,subtest integer,step integer,"
                       "answer integer,correct integer)"),
        QStringLiteral("create table schule(decode varchar(100))"),
        QStringLiteral("create table kiga(decode varchar(100))"),
        QStringLiteral("create table country(decode varchar(100))"),
        QStringLiteral("create table language(decode varchar(100))"),
        // A new data set has nothing to migrate.
        QStringLiteral("insert into ini(akey,aval) values('ERGEBEXT','YEA!')"),
    };
}

void CreateMainDatabase(const QString &path)
{
    if (QFileInfo::exists(path))
        throw FileError(QStringLiteral("Die Datei ") + path + QStringLiteral(" existiert bereits."));
    SqliteConnection db;
    db.setDatabase(path);
    db.setMustExist(false);
    // All statements run in one transaction. On any failure the connection closes and the possibly
    // half-written file is removed before the error is rethrown.
    try {
        db.connect();
        db.beginTransaction();
        for (const QString &sql : MainDatabaseSchema())
            db.execute(sql);
        db.commit();
        db.disconnect();
    } catch (...) {
        db.disconnect();
        QFile::remove(path);
        throw;
    }
}

#include "SqliteConnection.h"

#include "AppException.h"
#include "Cp1252.h"
#include "SqliteStatement.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

SqliteConnection::SqliteConnection(QString name) : m_name(std::move(name)) {}

SqliteConnection::~SqliteConnection()
{
    beforeDisconnect = nullptr;
    try {
        disconnect();
    } catch (...) {
    }
    for (SqliteStatement *s : std::as_const(m_statements))
        s->forgetConnection();
}

void SqliteConnection::setTimeOut(int ms)
{
    m_timeOut = ms;
    if (m_db)
        sqlite3_busy_timeout(m_db, ms);
}

void SqliteConnection::throwError() const
{
    throw DatabaseError(m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                             : QStringLiteral("Die Datenbank ist nicht verbunden."));
}

void SqliteConnection::connect()
{
    if (m_db)
        return;
    if (m_mustExist && !QFileInfo::exists(m_database))
        throw DatabaseError(QStringLiteral("Database ") + m_database + QStringLiteral(" does not exist"));
    if (m_database.isEmpty())
        throw DatabaseError(QStringLiteral("Der Datenbank fehlt der Dateiname."));

    const int flags = SQLITE_OPEN_READWRITE | (m_mustExist ? 0 : SQLITE_OPEN_CREATE);
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(m_database).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DatabaseError(msg);
    }
    sqlite3_busy_timeout(db, m_timeOut);
    // Reading the schema now makes a file that is no database fail here, not at some later statement.
    char *err = nullptr;
    if (sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
        sqlite3_free(err);
        sqlite3_close_v2(db);
        throw DatabaseError(msg);
    }
    m_db = db;
}

void SqliteConnection::disconnect()
{
    if (!m_db)
        return;
    if (beforeDisconnect)
        beforeDisconnect();
    for (SqliteStatement *s : std::as_const(m_statements))
        s->close();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool SqliteConnection::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

void SqliteConnection::beginTransaction()
{
    execute(QStringLiteral("BEGIN ") + m_transactionType);
}

void SqliteConnection::commit()
{
    if (inTransaction())
        execute(QStringLiteral("COMMIT"));
}

void SqliteConnection::rollback()
{
    if (inTransaction())
        execute(QStringLiteral("ROLLBACK"));
}

void SqliteConnection::execute(const QString &sql)
{
    connect();
    char *err = nullptr;
    if (sqlite3_exec(m_db, Cp1252::encode(sql).constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(m_db));
        sqlite3_free(err);
        throw DatabaseError(msg);
    }
}

qint64 SqliteConnection::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int SqliteConnection::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

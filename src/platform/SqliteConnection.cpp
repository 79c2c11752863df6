/*
 * Wraps one SQLite file handle that connect() opens on demand and disconnect() closes, and keeps
 * the set of statements attached to it so that closing or destroying the connection can reach each
 * of them. Every failure goes through throwError and error(), which turn SQLite's result code into
 * a DatabaseError carrying a German sentence that names the file. The statement budget works in
 * three parts: installBudget registers checkBudget as SQLite's progress handler, startBudget seeds
 * the count before each run, and throwError reports an interrupt caused by the budget with the
 * refusal text.
 */
#include "SqliteConnection.h"

#include "AppException.h"
#include "Cp1252.h"
#include "SqliteStatement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

SqliteConnection::SqliteConnection(QString name) : m_name(std::move(name)) {}

SqliteConnection::~SqliteConnection()
{
    // Cleared first so that closing from the destructor runs no callback; errors from disconnect
    // are swallowed because a destructor must not throw.
    beforeDisconnect = nullptr;
    try {
        disconnect();
    } catch (...) {
    }
    // Statements that outlive the connection get a null connection pointer, so a later open()
    // throws instead of using a dangling pointer, and their destructors skip detach.
    for (SqliteStatement *s : std::as_const(m_statements))
        s->forgetConnection();
}

void SqliteConnection::setTimeOut(int ms)
{
    m_timeOut = ms;
    if (m_db)
        sqlite3_busy_timeout(m_db, ms);
}

DatabaseError SqliteConnection::error(int code, const QString &file, const QString &libraryText)
{
    QString sentence;
    // Masking keeps the primary code of an extended one: SQLITE_IOERR_READ is 266 (0x10A), and 266
    // & 0xff is 10, which is SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        sentence = QStringLiteral("Auf die Datenbank %1 kann zur Zeit nicht zugegriffen werden, weil sie gesperrt ist, "
                                  "vermutlich von einer anderen Station. Bitte versuchen Sie es gleich noch einmal.");
        break;
    case SQLITE_NOTADB:
        sentence = QStringLiteral("Die Datei %1 kann nicht gelesen werden, weil sie keine Datenbank ist.");
        break;
    case SQLITE_CORRUPT:
        sentence = QStringLiteral("Die Datenbank %1 kann nicht gelesen werden, weil sie beschädigt ist.");
        break;
    case SQLITE_READONLY:
        sentence = QStringLiteral("In die Datenbank %1 kann nicht geschrieben werden, weil sie schreibgeschützt ist.");
        break;
    case SQLITE_FULL:
        sentence = QStringLiteral("In die Datenbank %1 kann nicht geschrieben werden, weil der Datenträger voll ist.");
        break;
    case SQLITE_CANTOPEN:
        sentence = QStringLiteral("Die Datenbank %1 kann nicht geöffnet werden.");
        break;
    case SQLITE_IOERR:
        sentence = QStringLiteral("Die Datenbank %1 kann nicht gelesen oder geschrieben werden, weil ein Ein- oder "
                                  "Ausgabefehler aufgetreten ist.");
        break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        sentence = QStringLiteral("Der Zugriff auf die Datenbank %1 ist nicht erlaubt.");
        break;
    default:
        sentence = QStringLiteral("Eine Anweisung an die Datenbank %1 ist fehlgeschlagen.");
        break;
    }
    sentence = sentence.arg(QDir::toNativeSeparators(file));
    if (!libraryText.isEmpty())
        sentence += QStringLiteral(" Meldung von SQLite: ") + libraryText;
    return DatabaseError(code & 0xff, sentence, libraryText);
}

void SqliteConnection::throwError() const
{
    if (!m_db)
        throw DatabaseError(QStringLiteral("Die Datenbank ist nicht verbunden."));
    throwError(sqlite3_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
}

void SqliteConnection::throwError(int code, const QString &libraryText) const
{
    // Only an interrupt raised by checkBudget gets the refusal text; the flag is reset so a later
    // interrupt with another cause gets the usual sentence.
    if ((code & 0xff) == SQLITE_INTERRUPT && m_budgetExceeded) {
        m_budgetExceeded = false;
        throw DatabaseError(m_budgetRefusal);
    }
    throw error(code, m_database, libraryText);
}

void SqliteConnection::setStatementBudget(qint64 steps, const QString &refusal)
{
    m_budget = steps;
    m_budgetRefusal = refusal;
    m_budgetExceeded = false;
    installBudget();
}

namespace {

// How often the budget is looked at, in virtual machine steps.
constexpr int kBudgetInterval = 1000;

} // namespace

// Seeding with the steps already done makes the budget cover a statement's whole run across next()
// calls: with a budget of 5000 and 3000 steps done, the handler counts 4000, 5000, then 6000 and
// interrupts.
void SqliteConnection::startBudget(sqlite3_stmt *statement)
{
    // SQLite adds a statement's steps to its count only when a step returns.
    m_budgetUsed = statement ? sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_VM_STEP, 0) : 0;
}

// A nonzero return makes SQLite abort the running call with SQLITE_INTERRUPT, which throwError
// then maps to the refusal.
int SqliteConnection::checkBudget(void *connection)
{
    auto *self = static_cast<SqliteConnection *>(connection);
    self->m_budgetUsed += kBudgetInterval;
    if (self->m_budgetUsed <= self->m_budget)
        return 0;
    self->m_budgetExceeded = true;
    return 1;
}

void SqliteConnection::installBudget()
{
    // Without a handle the budget only stays stored; connect() installs it, which is why it holds
    // across reconnects.
    if (!m_db)
        return;
    if (m_budget > 0)
        sqlite3_progress_handler(m_db, kBudgetInterval, &SqliteConnection::checkBudget, this);
    else
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

void SqliteConnection::connect()
{
    if (m_db)
        return;
    // The existence check comes before opening, and SQLITE_OPEN_CREATE is left out with mustExist,
    // so a missing file is never created.
    if (m_mustExist && !QFileInfo::exists(m_database))
        throw DatabaseError(SQLITE_CANTOPEN,
                            QStringLiteral("Die Datenbank %1 kann nicht geöffnet werden, weil die Datei nicht "
                                           "vorhanden ist.")
                                .arg(QDir::toNativeSeparators(m_database)),
                            QString());
    if (m_database.isEmpty())
        throw DatabaseError(QStringLiteral("Der Datenbank fehlt der Dateiname."));

    const int flags = SQLITE_OPEN_READWRITE | (m_mustExist ? 0 : SQLITE_OPEN_CREATE);
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(m_database).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open may still hand back a handle that carries the message; it is released
        // before throwing.
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throwError(rc, msg);
    }
    // The busy time-out is set before the schema check, so a locked file is waited on there too.
    sqlite3_busy_timeout(db, m_timeOut);
    // Reading the schema now makes a file that is no database fail here, not at some later statement.
    char *err = nullptr;
    if (const int check = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, &err);
        check != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
        sqlite3_free(err);
        sqlite3_close_v2(db);
        throwError(check, msg);
    }
    // The handle is stored only after the check passes, so a failed connect leaves connected()
    // false.
    m_db = db;
    installBudget();
}

void SqliteConnection::disconnect()
{
    if (!m_db)
        return;
    if (beforeDisconnect)
        beforeDisconnect();
    // Statements are finalized before the handle is closed; sqlite3_close_v2 would otherwise leave
    // the connection open until they were finalized.
    for (SqliteStatement *s : std::as_const(m_statements))
        s->close();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool SqliteConnection::inTransaction() const
{
    // With autocommit off, a transaction is open.
    return m_db && !sqlite3_get_autocommit(m_db);
}

void SqliteConnection::beginTransaction()
{
    // The stored type is appended as given, giving for example "BEGIN DEFERRED".
    execute(QStringLiteral("BEGIN ") + m_transactionType);
}

void SqliteConnection::commit()
{
    // A no-op when no transaction is open, also when not connected.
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
    // sqlite3_exec runs all of the text in one call, so the count starts at zero and the whole
    // text draws on a single budget.
    startBudget(nullptr);
    char *err = nullptr;
    if (const int rc = sqlite3_exec(m_db, Cp1252::encode(sql).constData(), nullptr, nullptr, &err); rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(m_db));
        sqlite3_free(err);
        throwError(rc, msg);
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

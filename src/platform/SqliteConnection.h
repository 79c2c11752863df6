#pragma once

#include <QSet>
#include <QString>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;
class DatabaseError;
class SqliteStatement;

// One SQLite database file with the behaviour the program relies on from its connection component:
// with mustExist a missing file fails with "Database <path> does not exist" and nothing is created;
// the busy time-out applies after opening; a statement that is opened on a closed connection connects
// it; disconnecting runs beforeDisconnect, closes every statement of the connection and closes the
// file; a closed connection ignores a disconnect. Errors are thrown as DatabaseError: a German
// sentence for SQLite's code that names the file, then SQLite's own message.
class SqliteConnection
{
public:
    explicit SqliteConnection(QString name = QString());
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    QString name() const { return m_name; }

    void setDatabase(const QString &path) { m_database = path; }
    QString database() const { return m_database; }
    void setTimeOut(int ms);
    int timeOut() const { return m_timeOut; }
    void setMustExist(bool mustExist) { m_mustExist = mustExist; }
    bool mustExist() const { return m_mustExist; }
    // "DEFERRED", "IMMEDIATE" or "EXCLUSIVE": how beginTransaction() locks.
    void setTransactionType(const QString &type) { m_transactionType = type; }
    QString transactionType() const { return m_transactionType; }

    bool connected() const { return m_db != nullptr; }
    void connect();
    void disconnect();
    std::function<void()> beforeDisconnect;

    bool inTransaction() const;
    void beginTransaction();
    void commit();
    void rollback();
    // Runs one or more statements without results (connects first).
    void execute(const QString &sql);

    // Ends every statement (each execute() counts as one) that runs more than about steps virtual
    // machine steps (0: no limit) with a DatabaseError whose message is refusal, so that a database file
    // from outside cannot keep a statement running without end. Holds across reconnects until it is set
    // to 0.
    void setStatementBudget(qint64 steps, const QString &refusal = QString());

    qint64 lastInsertRowId() const;
    int changes() const;
    sqlite3 *handle() const { return m_db; }

    // The connection's last error; the one with that code and SQLite's text.
    [[noreturn]] void throwError() const;
    [[noreturn]] void throwError(int code, const QString &libraryText) const;
    // The error of an SQLite call on the file: the German sentence for the code (busy or locked, not a
    // database, corrupt, read-only, disk full, cannot open, input/output, no permission, any other), then
    // SQLite's text.
    static DatabaseError error(int code, const QString &file, const QString &libraryText);

private:
    friend class SqliteStatement;
    void attach(SqliteStatement *statement) { m_statements.insert(statement); }
    void detach(SqliteStatement *statement) { m_statements.remove(statement); }
    void installBudget();
    // Before each call that runs statements: the steps that the statement (none: sqlite3_exec) has done.
    void startBudget(sqlite3_stmt *statement);
    static int checkBudget(void *connection);

    QString m_name;
    QString m_database;
    int m_timeOut = 0;
    bool m_mustExist = false;
    QString m_transactionType = QStringLiteral("DEFERRED");
    sqlite3 *m_db = nullptr;
    qint64 m_budget = 0;
    qint64 m_budgetUsed = 0;
    QString m_budgetRefusal;
    mutable bool m_budgetExceeded = false;
    QSet<SqliteStatement *> m_statements;
};

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

struct sqlite3_stmt;
class SqliteConnection;

// A statement on one connection, the thin RAII wrapper the program's datasets are made of. open()
// runs a query and stands on its first row; exec() runs statements to their end. Parameters are bound
// by position (1-based, as "?" in the text) or by name (":name"). Text goes in and out as code page
// 1252 bytes, strictly: stored text is never taken for UTF-8.
class SqliteStatement
{
public:
    explicit SqliteStatement(SqliteConnection &connection);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    SqliteConnection *connection() const { return m_connection; }

    // Closes the statement and replaces its text; bound values are dropped.
    void setSql(const QString &sql);
    QString sql() const { return m_sql; }
    void bind(int index, const QVariant &value);
    void bind(const QString &name, const QVariant &value);
    void bindAll(const QVariantList &values);

    // Connects a closed connection, prepares the text and moves to the first row.
    void open();
    // Connects a closed connection and runs every statement of the text.
    void exec();
    void close();

    bool active() const { return m_stmt != nullptr; }
    bool eof() const { return m_eof; }
    void next();

    int columnCount() const;
    QString columnName(int column) const;
    // Case-insensitive; -1 when there is no such column.
    int columnIndex(const QString &name) const;
    bool isNull(int column) const;
    QVariant value(int column) const;
    QString text(int column) const;
    QByteArray bytes(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;

private:
    friend class SqliteConnection;
    void forgetConnection()
    {
        m_connection = nullptr;
        m_stmt = nullptr;
        m_eof = true;
    }
    void ensureConnection();
    void bindValues();
    void step();
    void checkRow(int column) const;

    SqliteConnection *m_connection;
    QString m_sql;
    QByteArray m_sqlBytes;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_eof = true;
    QList<QPair<QVariant, QVariant>> m_bindings; // (index or name, value)
};

/*
 * Runs SQL text on one SqliteConnection, registering itself with the connection for its whole
 * life. setSql keeps the text and its code page 1252 bytes; bind records values, which bindValues
 * applies after every prepare. open() prepares the first statement and steps onto its first row,
 * and next() steps further; exec() prepares, binds and steps every statement in turn. m_eof marks
 * whether a current row exists, and the column accessors check it first.
 */
#include "SqliteStatement.h"

#include "AppException.h"
#include "Cp1252.h"
#include "SqliteConnection.h"

#include <sqlite3.h>

SqliteStatement::SqliteStatement(SqliteConnection &connection) : m_connection(&connection)
{
    // Registration lets the connection close this statement on disconnect and clear its pointer
    // when the connection is destroyed.
    m_connection->attach(this);
}

SqliteStatement::~SqliteStatement()
{
    close();
    // After forgetConnection the pointer is null and there is nothing to detach from.
    if (m_connection)
        m_connection->detach(this);
}

void SqliteStatement::setSql(const QString &sql)
{
    close();
    m_sql = sql;
    // The encoded bytes are kept, and exec walks through them with the tail pointers SQLite
    // returns.
    m_sqlBytes = Cp1252::encode(sql);
    m_bindings.clear();
}

void SqliteStatement::bind(int index, const QVariant &value)
{
    // Bindings are only recorded here and are applied at each open/exec, so they survive a reopen;
    // when one index is bound twice, the later entry wins because it is applied last.
    m_bindings.append({QVariant(index), value});
}

void SqliteStatement::bind(const QString &name, const QVariant &value)
{
    m_bindings.append({QVariant(name), value});
}

void SqliteStatement::bindAll(const QVariantList &values)
{
    // Positions are 1-based: values[0] binds to ?1.
    for (qsizetype i = 0; i < values.size(); ++i)
        bind(static_cast<int>(i + 1), values[i]);
}

void SqliteStatement::ensureConnection()
{
    if (!m_connection)
        throw DatabaseError(QStringLiteral("Die Abfrage hat keine Datenbankverbindung."));
    m_connection->connect();
}

void SqliteStatement::bindValues()
{
    const int count = sqlite3_bind_parameter_count(m_stmt);
    for (const auto &[where, value] : std::as_const(m_bindings)) {
        int index;
        // An int key is a position; any other key is taken as a name.
        if (where.typeId() == QMetaType::Int) {
            index = where.toInt();
        } else {
            QByteArray name = where.toString().toUtf8();
            // A bare name gets ':' so that "id" finds ":id".
            if (!name.startsWith(':') && !name.startsWith('@') && !name.startsWith('$'))
                name.prepend(':');
            index = sqlite3_bind_parameter_index(m_stmt, name.constData());
        }
        // Unknown names (index 0) and out-of-range positions are skipped silently; in exec this
        // drops bindings that belong to another statement in the text.
        if (index < 1 || index > count)
            continue;
        int rc;
        switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(m_stmt, index);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            rc = sqlite3_bind_blob64(m_stmt, index, b.constData(), static_cast<sqlite3_uint64>(b.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        // Any other type (a string, a date and so on) is bound as code page 1252 text, and as NULL
        // when the value is null.
        default: {
            if (value.isNull()) {
                rc = sqlite3_bind_null(m_stmt, index);
                break;
            }
            const QByteArray b = Cp1252::encode(value.toString());
            rc = sqlite3_bind_text64(m_stmt, index, b.constData(), static_cast<sqlite3_uint64>(b.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
        if (rc != SQLITE_OK)
            m_connection->throwError();
    }
}

void SqliteStatement::step()
{
    // Each step seeds the budget with the steps this statement has already done.
    m_connection->startBudget(m_stmt);
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_eof = false;
        return;
    }
    m_eof = true;
    // On an error the statement is finalized and m_eof stays true before the throw.
    if (rc != SQLITE_DONE) {
        // The message belongs to the statement's connection; read it before the reset clears it.
        const QString msg = QString::fromUtf8(sqlite3_errmsg(m_connection->handle()));
        close();
        m_connection->throwError(rc, msg);
    }
}

void SqliteStatement::open()
{
    // Closing first makes a reopen start over from the first row.
    close();
    ensureConnection();
    const char *tail = nullptr;
    // Only the first statement of the text is prepared; any tail is ignored.
    if (sqlite3_prepare_v2(m_connection->handle(), m_sqlBytes.constData(), static_cast<int>(m_sqlBytes.size()), &m_stmt,
                           &tail) != SQLITE_OK) {
        m_stmt = nullptr;
        m_connection->throwError();
    }
    // Prepare succeeds with no statement when the text holds only blanks or a comment.
    if (!m_stmt)
        throw DatabaseError(QStringLiteral("Leere SQL-Anweisung."));
    bindValues();
    step();
}

void SqliteStatement::exec()
{
    close();
    ensureConnection();
    sqlite3 *db = m_connection->handle();
    const char *pos = m_sqlBytes.constData();
    const char *end = pos + m_sqlBytes.size();
    while (pos < end) {
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(db, pos, static_cast<int>(end - pos), &m_stmt, &tail) != SQLITE_OK) {
            m_stmt = nullptr;
            m_connection->throwError();
        }
        // pos moves on before the null check, so a blank tail still reaches end and the loop
        // stops.
        pos = tail;
        if (!m_stmt)
            continue; // only blanks or a comment were left
        bindValues();
        // Steps to the end and discards any rows.
        do {
            step();
        } while (!m_eof);
        // Each statement is finalized before the next prepare overwrites m_stmt.
        close();
    }
}

void SqliteStatement::close()
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    m_eof = true;
}

void SqliteStatement::next()
{
    // Does nothing when closed or past the last row.
    if (m_stmt && !m_eof)
        step();
}

int SqliteStatement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString SqliteStatement::columnName(int column) const
{
    return m_stmt ? Cp1252::decode(sqlite3_column_name(m_stmt, column)) : QString();
}

int SqliteStatement::columnIndex(const QString &name) const
{
    const int n = columnCount();
    for (int i = 0; i < n; ++i) {
        // Linear search; when names repeat, the first match wins.
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void SqliteStatement::checkRow(int column) const
{
    if (!m_stmt || m_eof)
        throw DatabaseError(QStringLiteral("Kein aktueller Datensatz."));
    if (column < 0 || column >= sqlite3_column_count(m_stmt))
        throw DatabaseError(QStringLiteral("Der Spaltenindex liegt außerhalb des gültigen Bereichs."));
}

bool SqliteStatement::isNull(int column) const
{
    checkRow(column);
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QVariant SqliteStatement::value(int column) const
{
    checkRow(column);
    // The type is that of the value in the current row, so one column can give different types
    // from row to row.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_BLOB:
        return QVariant(bytes(column));
    case SQLITE_TEXT:
        return QVariant(text(column));
    default:
        return QVariant();
    }
}

QString SqliteStatement::text(int column) const
{
    checkRow(column);
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!p)
        return QString();
    // Strictly code page 1252: a byte sequence that happens to be valid UTF-8 ("ß–") is still 1252.
    return Cp1252::decode(QByteArrayView(p, sqlite3_column_bytes(m_stmt, column)));
}

QByteArray SqliteStatement::bytes(int column) const
{
    checkRow(column);
    const void *p = sqlite3_column_blob(m_stmt, column);
    // NULL and a zero-length blob both give an empty array.
    return p ? QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(m_stmt, column)) : QByteArray();
}

qint64 SqliteStatement::integer(int column) const
{
    checkRow(column);
    return sqlite3_column_int64(m_stmt, column);
}

double SqliteStatement::real(int column) const
{
    checkRow(column);
    return sqlite3_column_double(m_stmt, column);
}

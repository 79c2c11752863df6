/*
 * A test installation for backup and restore: a DataFixture data folder plus a scratch temp folder
 * that the run context points at. Children are added through the data module, and result<id>.db
 * files and arbitrary statements are written through short-lived connections of their own. rows
 * renders query results as "|"-joined text, and files lists every entry of the data folder, so
 * tests can compare whole states before and after an operation.
 */
#include "BackupFixture.h"

#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <QDir>

Installation::Installation()
{
    // Pointing the run's temp folder here lets tests check afterwards that any work copies were
    // removed.
    ctx().tempDir = temp.path();
}

Installation::~Installation() = default;

QString Installation::addChild(const QString &vor, const QString &nach, const QString &guid, const QString &geb)
{
    const QString id = data.addStudent(vor, nach, geb);
    data.dmod().ExecSQL(QStringLiteral("update student set guid=? where id=?"), {guid, id});
    // Once the guid is set, the data module's main connection is closed, so it holds no open
    // connection on data.db while the test goes on.
    data.dmod().DB.disconnect();
    return id;
}

void Installation::addResults(const QString &id, const QStringList &answers, const std::optional<QStringList> &events)
{
    const QString file = path(QStringLiteral("result") + id + QStringLiteral(".db"));
    QString statements = QStringLiteral("create table ergebnis(studentid integer,slot integer,subtest integer, "
                                        "step integer,answer integer,correct integer);");
    for (const QString &a : answers)
        statements += QStringLiteral("insert into ergebnis values(%1,%2);").arg(id, a);
    // An empty list still creates an empty log table; only nullopt leaves it out.
    if (events) {
        statements += QStringLiteral("create table log (ts timestamp, subtest integer, step integer, event integer, "
                                     "distance integer);");
        for (const QString &e : *events)
            statements += QStringLiteral("insert into log values(%1);").arg(e);
    }
    sql(file, statements);
}

QStringList Installation::rows(const QString &file, const QString &query)
{
    SqliteConnection db;
    db.setDatabase(file);
    // Reading requires the file to exist, while sql below allows it to be created.
    db.setMustExist(true);
    SqliteStatement q(db);
    q.setSql(query);
    QStringList out;
    for (q.open(); !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.columnCount(); ++i)
            cells << (q.isNull(i) ? QStringLiteral("NULL") : q.text(i));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList Installation::files() const
{
    // Hidden and system entries and directories are included and sorted by name, so leftover
    // journals or work folders change the list.
    return QDir(data.dataDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name);
}

void Installation::sql(const QString &file, const QString &statements)
{
    SqliteConnection db;
    db.setDatabase(file);
    db.setMustExist(false);
    db.execute(statements);
}

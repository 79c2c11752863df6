/*
 * Upgrades the main database in place and moves legacy answer rows into per-child result
 * databases. run repairs the schema by probing: each probe query that throws is followed by the
 * statement that adds the missing table or column. ResultsMigration checks the ERGEBEXT marker,
 * takes the SYSTEM lock, checks again, then opens each child's result database in turn and lets
 * copyChild copy that child's rows. The marker is written last, so a run that throws earlier is
 * repeated at the next start.
 */
#include "SchemaUpgrade.h"

#include "foundation/Tdmod.h"

#include <QHash>
#include <QVariantList>

namespace {

// Stored under the ini key ERGEBEXT once the migration is done; the insert in ResultsMigration
// writes the same text as a literal, so the two must stay equal.
const QString kMarker = QStringLiteral("YEA!");

void probe(Tdmod &dmod, const QString &query, const QString &repair)
{
    try {
        dmod.QueryStr(query);
    } catch (...) {
        dmod.ExecSQL(repair);
    }
}

bool legacyTableExists(Tdmod &dmod)
{
    return dmod.QueryInt(QStringLiteral("select count(*) from sqlite_master where type='table' and name='ergebnis'")) >
           0;
}

// Copies one child's legacy rows. Rows already present (from an earlier run that failed part-way) are
// counted, so each legacy row is added only as often as it is still missing. One transaction per child.
void copyChild(Tdmod &dmod, const QString &id, const SchemaUpgrade::MigrationHooks &hooks)
{
    // "is" instead of "=" makes NULL match NULL, so a legacy row with a null column is still found
    // in the result database.
    static const QString kCount = QStringLiteral(
        "select count(*) from ergebnis where studentid is ? and slot is ? and subtest is ? and step is ? "
        "and answer is ? and correct is ?");
    static const QString kInsert =
        QStringLiteral("insert into ergebnis (studentid,slot,subtest,step,answer,correct) values (?,?,?,?,?,?)");

    SqliteStatement &q = dmod.query1;
    q.close();
    q.setSql(QStringLiteral("select studentid,slot,subtest,step,answer,correct from ergebnis where studentid=?"));
    q.bindAll({id});
    q.open();
    QList<QVariantList> rows;
    for (; !q.eof(); q.next()) {
        QVariantList row;
        for (int col = 0; col < 6; ++col)
            row << (q.isNull(col) ? QVariant() : q.value(col));
        rows << row;
    }
    q.close();

    dmod.DBTe.beginTransaction();
    try {
        QHash<QString, int> seen;
        for (const QVariantList &row : rows) {
            if (hooks.progressStep)
                hooks.progressStep();
            QString key;
            for (const QVariant &v : row)
                key += (v.isNull() ? QStringLiteral("\x01") : v.toString()) + QLatin1Char('\x02');
            // wanted counts how often this exact row has appeared so far. Example: the legacy
            // table holds a row twice and an earlier run copied it once; at its first occurrence
            // wanted is 1 against a count of 1, so nothing is inserted; at the second wanted is 2
            // against 1, so one copy is added.
            const int wanted = ++seen[key];
            if (dmod.QueryIntTe(kCount, row) < wanted)
                dmod.ExecSQLTe(kInsert, row);
        }
        dmod.DBTe.commit();
    } catch (...) {
        dmod.DBTe.rollback();
        throw;
    }
}

} // namespace

namespace SchemaUpgrade {

void run(Tdmod &dmod)
{
    probe(dmod, QStringLiteral("select event from log where event='x'"),
          QStringLiteral("create table log(station varchar(25),event varchar(512),license char(1),ts timestamp)"));
    probe(dmod, QStringLiteral("select aktz from student where id=0"),
          QStringLiteral("alter table student add aktz varchar(25)"));
    probe(dmod, QStringLiteral("select demok from student where id=0"),
          QStringLiteral("alter table student add demok char(1) default 'N'"));
}

MigrationResult ResultsMigration(Tdmod &dmod, const SchemaUpgrade::MigrationHooks &hooks)
{
    if (dmod.QueryStr(QStringLiteral("select aval from ini where akey='ERGEBEXT'")) == kMarker)
        return MigrationResult::AlreadyDone;
    if (!dmod.AcquireLock(QStringLiteral("SYSTEM"))) {
        dmod.DB.disconnect();
        return MigrationResult::LockedElsewhere;
    }
    if (hooks.showProgress)
        hooks.showProgress(true);
    // Another station may have finished while this one waited for the lock.
    if (dmod.QueryStr(QStringLiteral("select aval from ini where akey='ERGEBEXT'")) != kMarker) {
        // No result database from before may still be connected when the first child is opened.
        dmod.DBTe.disconnect();
        const bool legacy = legacyTableExists(dmod);
        const QStringList ids = dmod.QueryList(QStringLiteral("select id from student"));
        for (const QString &id : ids) {
            if (hooks.progressStep)
                hooks.progressStep();
            // A child whose result database does not open is skipped without error; the marker is
            // still written at the end.
            if (!dmod.OpenResultsDB(id, false, true, false))
                continue;
            if (legacy)
                copyChild(dmod, id, hooks);
            dmod.DBTe.disconnect();
        }
        dmod.DB.beginTransaction();
        dmod.ExecSQL(QStringLiteral("delete from ini where akey='ERGEBEXT'"));
        dmod.ExecSQL(QStringLiteral("insert into ini (aval,akey) values ('YEA!','ERGEBEXT')"));
        dmod.DB.commit();
    }
    dmod.ReleaseLock();
    if (hooks.showProgress)
        hooks.showProgress(false);
    return MigrationResult::Migrated;
}

} // namespace SchemaUpgrade

#include "BackupFile.h"

#include "WorkProgress.h"
#include "foundation/DatabaseCopy.h"
#include "foundation/DateUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "platform/AppException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <sqlite3.h>

namespace {

bool hasTable(SqliteConnection &db, const char *schema, const char *table)
{
    SqliteStatement q(db);
    q.setSql(QStringLiteral("select count(*) from %1.sqlite_master where type='table' and lower(name)=?")
                 .arg(QLatin1String(schema)));
    q.bind(1, QString::fromLatin1(table));
    q.open();
    return q.integer(0) > 0;
}

void run(SqliteConnection &db, const QString &sql, const QVariantList &values)
{
    SqliteStatement q(db);
    q.setSql(sql);
    q.bindAll(values);
    q.exec();
}

// Adds one child's results and events. Both reads run in one transaction, so they see the same state
// of a file that a running test may be writing.
void gather(SqliteConnection &work, const QString &path, qint64 id)
{
    BackupFile::attach(work, path, "src");
    const auto detach = qScopeGuard([&work] { BackupFile::detach(work, "src"); });
    work.beginTransaction();
    try {
        run(work,
            QStringLiteral("insert into ergebnis (studentid,slot,subtest,step,answer,correct) "
                           "select ?,slot,subtest,step,answer,correct from src.ergebnis"),
            {id});
        // A result database that never ran a test has no event table.
        if (hasTable(work, "src", "log"))
            run(work,
                QStringLiteral("insert into logall (studentid,ts,subtest,step,event,distance) "
                               "select ?, datetime(ts) ,subtest,step,event,distance from src.log"),
                {id});
        work.commit();
    } catch (...) {
        work.rollback();
        throw;
    }
}

[[noreturn]] void targetMissing(const QString &target)
{
    throw FileError(QStringLiteral("Zieldatei \"") + target +
                    QStringLiteral("\" wurde aus unbekannten Gründen nicht erzeugt."));
}

} // namespace

QString BackupChild::caption() const
{
    return vor + QLatin1Char(' ') + nach + QStringLiteral(" (*") + geb + QLatin1Char(')');
}

namespace BackupFile {

std::optional<qint64> resultFileId(const QString &fileName)
{
    static const QRegularExpression name(QStringLiteral("^result(0|[1-9][0-9]{0,17})\\.db$"));
    const QRegularExpressionMatch m = name.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toLongLong();
}

void attach(SqliteConnection &db, const QString &path, const char *alias)
{
    try {
        run(db, QStringLiteral("attach database ? as %1").arg(QLatin1String(alias)), {QFile::encodeName(path)});
    } catch (const DatabaseError &e) {
        // The error is about the attached file, not about the connection's own.
        if (e.code() == 0)
            throw;
        throw SqliteConnection::error(e.code(), path, e.libraryText());
    }
}

void detach(SqliteConnection &db, const char *alias) noexcept
{
    try {
        if (db.connected())
            run(db, QStringLiteral("detach database %1").arg(QLatin1String(alias)), {});
    } catch (...) {
    }
}

QString workFile(const QString &name)
{
    if (ctx().tempDir.isEmpty())
        throw FileError(QStringLiteral("Kein temporäres Verzeichnis vorhanden."));
    return ctx().tempDir + name;
}

void write(Tdmod &dmod, const QString &target, WorkProgress *progress)
{
    const QString workName = workFile(QStringLiteral("$tmp$.db"));
    QFile::remove(workName);
    // Declared before the connection, so it runs after the connection has closed the file.
    const auto removeWork = qScopeGuard([&workName] { QFile::remove(workName); });
    QString error;
    if (CopyDatabase(dmod.DB.database(), workName, dmod.DB.timeOut(), &error) != DatabaseCopyResult::Done)
        throw DatabaseError(QStringLiteral("Die Datenbank %1 kann nicht nach %2 kopiert werden. %3")
                                .arg(dmod.DB.database(), workName, error)
                                .trimmed());

    SqliteConnection work;
    work.setDatabase(workName);
    work.setMustExist(true);
    work.connect();
    work.execute(QStringLiteral("delete from ergebnis"));
    // A data set that was made from a backup file carries that file's old event table.
    work.execute(QStringLiteral("drop table if exists logall"));
    work.execute(QString::fromLatin1(LogAllTable));

    const QString dataDir = ctx().dataDir;
    QList<QPair<QString, qint64>> files;
    for (const QString &name : QDir(dataDir).entryList({QStringLiteral("result*.db")},
                                                       QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (const std::optional<qint64> id = resultFileId(name))
            files.append({dataDir + name, *id});
    }
    if (progress)
        progress->setMaximum(static_cast<int>(files.size()));
    for (const auto &[path, id] : std::as_const(files)) {
        if (progress)
            progress->step();
        gather(work, path, id);
    }
    work.execute(QStringLiteral("update ini set aval='NO' where akey='ERGEBEXT'"));
    work.disconnect();

    // The target is replaced only by a complete copy.
    if (!CopyFileStream(workName, target) || !QFileInfo::exists(target))
        targetMissing(target);
}

BackupContents read(Tdmod &dmod, const QString &file)
{
    BackupContents contents;
    dmod.DB2.disconnect();
    dmod.DB2.setDatabase(file);
    const auto disconnect = qScopeGuard([&dmod] { dmod.DB2.disconnect(); });
    SqliteStatement &q2 = dmod.q2;
    // A damaged file is refused before anything is taken from it.
    q2.setSql(QStringLiteral("pragma quick_check(1)"));
    q2.open();
    if (const QString check = q2.eof() ? QString() : q2.text(0); check != QLatin1String("ok"))
        throw SqliteConnection::error(SQLITE_CORRUPT, file, check);
    q2.setSql(QStringLiteral("select * from student order by nach"));
    q2.open();
    for (int i = 0; i < q2.columnCount(); ++i) {
        if (q2.columnName(i).toUpper() != QStringLiteral("ID"))
            contents.columns << q2.columnName(i);
    }
    const int id = q2.columnIndex(QStringLiteral("id"));
    const int guid = q2.columnIndex(QStringLiteral("guid"));
    const int vor = q2.columnIndex(QStringLiteral("vor"));
    const int nach = q2.columnIndex(QStringLiteral("nach"));
    const int geb = q2.columnIndex(QStringLiteral("geb"));
    const auto text = [&q2](int column) { return column < 0 ? QString() : q2.text(column); };
    for (; !q2.eof(); q2.next()) {
        BackupChild child;
        child.id = id < 0 ? QVariant() : q2.value(id);
        child.guid = text(guid);
        child.vor = text(vor);
        child.nach = text(nach);
        const QDate date = DateUtils::parseDate(text(geb));
        child.geb = date.isValid() ? DateUtils::formatDate(date) : text(geb);
        contents.children << child;
    }
    q2.close();
    return contents;
}

} // namespace BackupFile

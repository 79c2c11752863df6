#include "BackupFile.h"

#include "StudentRecords.h"
#include "WorkProgress.h"
#include "foundation/DatabaseCopy.h"
#include "foundation/DateUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/RunContext.h"
#include "foundation/SaveTarget.h"
#include "foundation/Tdmod.h"
#include "platform/AppException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <sqlite3.h>

namespace {

// What is entered and imported (line breaks of the notes stored as two characters) is always restored.
static_assert(2 * StudentRecords::kMaxNotesLength <= BackupFile::kMaxNotesBytes);
static_assert(StudentRecords::kMaxFieldLength <= BackupFile::kMaxFieldBytes);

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

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// What stands in the file under a name that the restore reads, if it is no ordinary table.
QString kindOf(const QString &type)
{
    if (type == QLatin1String("view"))
        return QStringLiteral("eine Sicht (View)");
    if (type == QLatin1String("virtual"))
        return QStringLiteral("eine virtuelle Tabelle");
    return QStringLiteral("ein Objekt der Art \"%1\"").arg(type);
}

// The names of a table's columns in its order; refuses computed columns, whose reading would run
// what the file says.
QStringList columnsOf(SqliteConnection &db, const char *table)
{
    SqliteStatement q(db);
    q.setSql(QStringLiteral("pragma main.table_xinfo(%1)").arg(QLatin1String(table)));
    QStringList columns;
    for (q.open(); !q.eof(); q.next()) {
        if (q.integer(q.columnIndex(QStringLiteral("hidden"))) != 0)
            throw DatabaseError(QStringLiteral("Die Tabelle \"%1\" der Datei hat die berechnete Spalte \"%2\"; eine "
                                               "Sicherung enthält nur gespeicherte Werte.")
                                    .arg(QLatin1String(table), q.text(q.columnIndex(QStringLiteral("name")))));
        columns << q.text(q.columnIndex(QStringLiteral("name")));
    }
    return columns;
}

// Which of the tables that the restore reads the file has. Under their names there may stand nothing
// but an ordinary table: a view or a virtual table would run what the file says (a recursive view
// without end). Each found is checked for computed columns.
QStringList restoredTables(SqliteConnection &db)
{
    static const QStringList names = {QStringLiteral("student"), QStringLiteral("ergebnis"), QStringLiteral("logall")};
    QStringList found;
    SqliteStatement q(db);
    q.setSql(QStringLiteral("pragma main.table_list"));
    for (q.open(); !q.eof(); q.next()) {
        const QString name = q.text(q.columnIndex(QStringLiteral("name"))).toLower();
        if (q.text(q.columnIndex(QStringLiteral("schema"))) != QLatin1String("main") || !names.contains(name))
            continue;
        const QString type = q.text(q.columnIndex(QStringLiteral("type")));
        if (type != QLatin1String("table"))
            throw DatabaseError(QStringLiteral("Unter dem Namen \"%1\" steht in der Datei keine Tabelle, sondern %2.")
                                    .arg(name, kindOf(type)));
        found << name;
    }
    q.close();
    for (const QString &name : std::as_const(found))
        columnsOf(db, qPrintable(name));
    return found;
}

// The encoding of a database's texts ("UTF-8", "UTF-16le", ...).
QString encodingOf(SqliteConnection &db)
{
    SqliteStatement q(db);
    q.setSql(QStringLiteral("pragma main.encoding"));
    q.open();
    return q.text(0);
}

// Views and triggers are never read by the restore, but attaching the file parses them: one that names
// another schema ("main.student") makes the attachment fail. They go from the restore's copy.
void dropViewsAndTriggers(SqliteConnection &db)
{
    QStringList drops;
    SqliteStatement q(db);
    q.setSql(QStringLiteral("select type, name from main.sqlite_master where type in ('view','trigger')"));
    for (q.open(); !q.eof(); q.next())
        drops << QStringLiteral("drop %1 if exists main.%2").arg(q.text(0), quoted(q.text(1)));
    q.close();
    for (const QString &drop : std::as_const(drops))
        db.execute(drop);
}

struct ColumnLimit
{
    QString column;
    qint64 bytes;
};

// The limits of the values that the restore reads in a table of the file; the student table's columns
// are its own.
QList<ColumnLimit> limitsOf(SqliteConnection &db, const char *table)
{
    QList<ColumnLimit> limits;
    if (qstrcmp(table, "student") == 0) {
        for (const QString &c : columnsOf(db, table))
            limits.append({c, c.compare(QLatin1String("notizen"), Qt::CaseInsensitive) == 0
                                  ? BackupFile::kMaxNotesBytes
                                  : BackupFile::kMaxFieldBytes});
        return limits;
    }
    const char *names = qstrcmp(table, "ergebnis") == 0 ? "studentid,slot,subtest,step,answer,correct"
                                                        : "studentid,ts,subtest,step,event,distance";
    for (const QString &c : QString::fromLatin1(names).split(QLatin1Char(',')))
        limits.append({c, BackupFile::kMaxResultBytes});
    return limits;
}

// The longest value, in bytes, of each column (of one row when row is given), none when a value in
// them is longer than limit bytes. SQLite is told the longest value it may take from the file: a longer
// one fails before it is read into memory.
std::optional<QList<qint64>> longestValues(SqliteConnection &db, const char *table, const QList<ColumnLimit> &columns,
                                           qint64 limit, std::optional<qint64> row = std::nullopt)
{
    QStringList lengths;
    for (const ColumnLimit &c : columns)
        lengths << QStringLiteral("max(length(cast(%1 as blob)))").arg(quoted(c.column));
    sqlite3 *handle = db.handle();
    const int before = sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, int(limit));
    const auto restoreLimit = qScopeGuard([handle, before] { sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, before); });
    SqliteStatement q(db);
    q.setSql(QStringLiteral("select %1 from main.%2").arg(lengths.join(QLatin1Char(',')), QLatin1String(table)) +
             (row ? QStringLiteral(" where rowid=?") : QString()));
    if (row)
        q.bind(1, *row);
    try {
        q.open();
    } catch (const DatabaseError &e) {
        if (e.code() == SQLITE_TOOBIG)
            return std::nullopt;
        throw;
    }
    QList<qint64> longest;
    for (int i = 0; i < columns.size(); ++i)
        longest << q.integer(i);
    return longest;
}

// The first column holding a value longer than its limit. One pass over the table; a value too long to
// be read at all is looked for column by column.
std::optional<ColumnLimit> overlongColumn(SqliteConnection &db, const char *table, const QList<ColumnLimit> &columns)
{
    qint64 limit = 0;
    for (const ColumnLimit &c : columns)
        limit = qMax(limit, c.bytes);
    const std::optional<QList<qint64>> longest = longestValues(db, table, columns, limit);
    for (int i = 0; i < columns.size(); ++i) {
        const ColumnLimit &c = columns[i];
        const std::optional<QList<qint64>> own = longest ? longest->mid(i, 1) : longestValues(db, table, {c}, c.bytes);
        if (!own || own->first() > c.bytes)
            return c;
    }
    return std::nullopt;
}

// A value far longer than its field ever holds marks the file as damaged.
void refuseOverlongValues(SqliteConnection &db, const char *table)
{
    if (const std::optional<ColumnLimit> c = overlongColumn(db, table, limitsOf(db, table)))
        throw DatabaseError(QStringLiteral("In der Tabelle \"%1\" steht in der Spalte \"%2\" ein Wert von mehr als %3 "
                                           "Zeichen; so lange Werte hat keine Sicherung.")
                                .arg(QLatin1String(table), c->column, QLocale(QLocale::German).toString(c->bytes)));
}

// The first row whose value in the column is longer than its limit.
std::optional<qint64> overlongRow(SqliteConnection &db, const char *table, const ColumnLimit &c)
{
    QList<qint64> rows;
    {
        SqliteStatement q(db);
        q.setSql(QStringLiteral("select rowid from main.%1").arg(QLatin1String(table)));
        for (q.open(); !q.eof(); q.next())
            rows << q.integer(0);
    }
    for (const qint64 row : std::as_const(rows)) {
        const std::optional<QList<qint64>> longest = longestValues(db, table, {c}, c.bytes, row);
        if (!longest || longest->first() > c.bytes)
            return row;
    }
    return std::nullopt;
}

// The child a row of the table belongs to, as a message names it ("des Kindes Anna Zorn (ID 3)").
QString childOf(SqliteConnection &db, const char *table, std::optional<qint64> row)
{
    if (!row)
        return QStringLiteral("eines Kindes");
    SqliteStatement q(db);
    q.setSql(qstrcmp(table, "student") == 0
                 ? QStringLiteral("select id,vor,nach from main.student where rowid=?")
                 : QStringLiteral("select t.studentid,s.vor,s.nach from main.%1 t left join main.student s on "
                                  "s.id=t.studentid where t.rowid=?")
                       .arg(QLatin1String(table)));
    q.bind(1, *row);
    q.open();
    const QString name = (q.text(1) + QLatin1Char(' ') + q.text(2)).trimmed();
    return name.isEmpty() ? QStringLiteral("des Kindes mit der ID %1").arg(q.text(0))
                          : QStringLiteral("des Kindes %1 (ID %2)").arg(name, q.text(0));
}

// A backup is never written with a value that its restore refuses as too long (an earlier version may
// have stored one): the message names the child and the field.
void refuseUnrestorableValues(SqliteConnection &work)
{
    for (const char *table : {"student", "ergebnis", "logall"}) {
        const std::optional<ColumnLimit> c = overlongColumn(work, table, limitsOf(work, table));
        if (!c)
            continue;
        const QString child = childOf(work, table, overlongRow(work, table, *c));
        const QString where = qstrcmp(table, "student") == 0
                                  ? QStringLiteral("Im Feld \"%1\" %2").arg(StudentRecords::fieldName(c->column), child)
                                  : QStringLiteral("In den %1 %2 in der Spalte \"%3\"")
                                        .arg(qstrcmp(table, "ergebnis") == 0 ? QStringLiteral("Testergebnissen")
                                                                             : QStringLiteral("Testereignissen"),
                                             child, c->column);
        throw DatabaseError(where + QStringLiteral(" steht ein Wert von mehr als %1 Zeichen. Eine Sicherung mit so "
                                                   "langen Werten könnte nicht wieder eingelesen werden; bitte kürzen "
                                                   "Sie den Wert und sichern Sie dann erneut.")
                                        .arg(QLocale(QLocale::German).toString(c->bytes)));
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
    const QString path = SaveTargetPath(target);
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
    QSet<qint64> ids;
    for (const QString &name : QDir(dataDir).entryList({QStringLiteral("result*.db")},
                                                       QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (const std::optional<qint64> id = resultFileId(name)) {
            files.append({dataDir + name, *id});
            ids.insert(*id);
        }
    }
    // A child whose id the names above do not spell (a negative one, as older restores could give)
    // still has its results in the file named by its id: they are never left out.
    {
        SqliteStatement q(work);
        q.setSql(QStringLiteral("select id from student where typeof(id)='integer' order by id"));
        for (q.open(); !q.eof(); q.next()) {
            const qint64 id = q.integer(0);
            const QString path = dataDir + QStringLiteral("result%1.db").arg(id);
            if (!ids.contains(id) && QFileInfo::exists(path)) {
                files.append({path, id});
                ids.insert(id);
            }
        }
    }
    if (progress)
        progress->setMaximum(static_cast<int>(files.size()));
    for (const auto &[path, id] : std::as_const(files)) {
        if (progress)
            progress->step();
        gather(work, path, id);
    }
    work.execute(QStringLiteral("update ini set aval='NO' where akey='ERGEBEXT'"));
    refuseUnrestorableValues(work);
    work.disconnect();

    // The target is replaced only by a complete copy.
    if (!CopyFileStream(workName, path) || !QFileInfo::exists(path))
        targetMissing(target);
}

void limitWork(SqliteConnection &db, const QString &file)
{
    // A statement of the restore reads each row a few times: well below 16 steps per byte of the file.
    constexpr qint64 kBase = 10'000'000;
    constexpr qint64 kPerByte = 16;
    db.setStatementBudget(
        kBase + kPerByte * QFileInfo(file).size(),
        QStringLiteral("Das Lesen der Datei wurde abgebrochen, weil es weit mehr Arbeit verlangt, als "
                       "eine Sicherung ihrer Größe braucht."));
}

BackupContents read(Tdmod &dmod, const QString &file)
{
    BackupContents contents;
    SqliteConnection &db = dmod.DB2;
    db.disconnect();
    db.setDatabase(file);
    limitWork(db, file);
    const auto disconnect = qScopeGuard([&db] {
        db.disconnect();
        db.setStatementBudget(0);
    });
    db.connect();
    // The file's CHECK constraints are expressions of its own, which the check below would evaluate.
    db.execute(QStringLiteral("pragma ignore_check_constraints=ON"));
    // Attached to the main database, the file must keep its texts the same way.
    dmod.DB.connect();
    if (const QString encoding = encodingOf(db), own = encodingOf(dmod.DB); encoding != own)
        throw DatabaseError(QStringLiteral("Die Datei speichert ihre Texte als %1, der Datenbestand als %2; so "
                                           "schreibt dieses Programm keine Sicherung.")
                                .arg(encoding, own));
    const QStringList tables = restoredTables(db);
    if (!tables.contains(QLatin1String("student")) || !tables.contains(QLatin1String("ergebnis")))
        throw DatabaseError(QStringLiteral("Der Datei fehlt die Tabelle \"%1\", die jede Sicherung hat.")
                                .arg(tables.contains(QLatin1String("student")) ? QStringLiteral("ergebnis")
                                                                               : QStringLiteral("student")));
    contents.hasEvents = tables.contains(QLatin1String("logall"));
    dropViewsAndTriggers(db);
    // Every value that the restore reads, of every child, ticked or not. Before the check below, which
    // reads each text of a column of numeric affinity (the answers, the event times) whole.
    for (const QString &table : tables)
        refuseOverlongValues(db, qPrintable(table));
    // A damaged file is refused before anything is taken from it. Only the tables that are read are
    // checked: the check of another table would evaluate its computed columns.
    SqliteStatement &q2 = dmod.q2;
    for (const QString &table : tables) {
        q2.setSql(QStringLiteral("pragma main.quick_check(%1)").arg(table));
        q2.open();
        if (const QString check = q2.eof() ? QString() : q2.text(0); check != QLatin1String("ok"))
            throw SqliteConnection::error(SQLITE_CORRUPT, file, check);
    }
    // The columns that the restore copies, and the ones the list shows.
    const QStringList studentColumns = columnsOf(db, "student");
    const auto column = [&studentColumns](const char *name) {
        for (const QString &c : studentColumns) {
            if (c.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return quoted(c);
        }
        return QStringLiteral("NULL");
    };
    for (const QString &c : studentColumns) {
        if (c.toUpper() != QStringLiteral("ID"))
            contents.columns << c;
    }
    q2.setSql(QStringLiteral("select %1,%2,%3,%4,%5 from student order by nach")
                  .arg(column("id"), column("guid"), column("vor"), column("nach"), column("geb")));
    q2.open();
    for (; !q2.eof(); q2.next()) {
        BackupChild child;
        child.id = q2.value(0);
        child.guid = q2.text(1);
        child.vor = q2.text(2);
        child.nach = q2.text(3);
        const QString geb = q2.text(4);
        const QDate date = DateUtils::parseDate(geb);
        child.geb = date.isValid() ? DateUtils::formatDate(date) : geb;
        contents.children << child;
    }
    q2.close();
    return contents;
}

} // namespace BackupFile

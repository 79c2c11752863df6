// Backup and restore of a data set of 1,000 children with 60 answers and 200 test events each. The
// backup is set against what sqlite3's own ".backup" takes for the same files (data.db and every result
// database, one sqlite3 run), the restore against the backup of the same data set; both ratios are
// printed. Then hostile backups, each restored in a process of its own as "Einlesen" does it: the time
// and the peak memory of that process (at most 10 s and 200 MB each).
#include "ProcessStatus.h"
#include "admin/BackupFile.h"
#include "admin/BackupRestore.h"
#include "foundation/DatabaseCopy.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "platform/AppException.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr int kChildren = 1000;
constexpr int kAnswers = 60;
constexpr int kEvents = 200;

struct DataSet
{
    QTemporaryDir dir;
    QTemporaryDir temp;
    QString dataDir = dir.path() + QStringLiteral("/data/");
    Tdmod dmod;

    DataSet()
    {
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        ctx().dataDir = dataDir;
        ctx().tempDir = temp.path() + QLatin1Char('/');
        CreateMainDatabase(dataDir + QStringLiteral("data.db"));
        dmod.DB.setDatabase(dataDir + QStringLiteral("data.db"));
        SqliteConnection db;
        db.setDatabase(dataDir + QStringLiteral("data.db"));
        db.beginTransaction();
        SqliteStatement q(db);
        q.setSql(QStringLiteral("insert into student(id,nach,vor,geb,sex,guid,date1,status1,test1) "
                                "values(?,?,?,?,'W',?,'2024-9-1','1',1)"));
        for (int id = 1; id <= kChildren; ++id) {
            q.bindAll({id, QStringLiteral("Nach%1").arg(id), QStringLiteral("Vor%1").arg(id),
                       QStringLiteral("2019-%1-%2").arg(id % 12 + 1).arg(id % 28 + 1),
                       QStringLiteral("%1").arg(id, 32, 16, QLatin1Char('0')).toUpper()});
            q.exec();
        }
        db.commit();
        for (int id = 1; id <= kChildren; ++id)
            writeResults(id);
    }

    void writeResults(int id) const
    {
        SqliteConnection db;
        db.setDatabase(dataDir + QStringLiteral("result%1.db").arg(id));
        db.execute(QStringLiteral("create table ergebnis(studentid integer,slot integer,subtest integer, step integer,"
                                  "answer integer,correct integer);"
                                  "create table log (ts timestamp, subtest integer, step integer, event integer, "
                                  "distance integer)"));
        db.beginTransaction();
        SqliteStatement q(db);
        q.setSql(QStringLiteral("insert into ergebnis values(?,1,?,?,?,?)"));
        for (int i = 0; i < kAnswers; ++i) {
            q.bindAll({id, i / 20 + 1, i % 20 + 1, i % 4, (i + id) % 4});
            q.exec();
        }
        q.setSql(QStringLiteral("insert into log values(?,?,?,?,?)"));
        for (int i = 0; i < kEvents; ++i) {
            q.bindAll({QStringLiteral("2024-09-01 10:%1:%2.%3")
                           .arg(i / 60, 2, 10, QLatin1Char('0'))
                           .arg(i % 60, 2, 10, QLatin1Char('0'))
                           .arg(i % 1000, 3, 10, QLatin1Char('0')),
                       i / 70 + 1, i % 20 + 1, i % 12, i % 3 ? 0 : 40 + i % 50});
            q.exec();
        }
        db.commit();
    }

    // sqlite3's ".backup" of data.db and of every result database, in one run of the shell.
    double sqliteBackupSeconds(const QString &outDir) const
    {
        QByteArray script =
            ".open '" + QFile::encodeName(dataDir) + "data.db'\n.backup '" + QFile::encodeName(outDir) + "/x.db'\n";
        for (int id = 1; id <= kChildren; ++id)
            script += ".open '" + QFile::encodeName(dataDir) + "result" + QByteArray::number(id) + ".db'\n.backup '" +
                      QFile::encodeName(outDir) + "/r" + QByteArray::number(id) + ".db'\n";
        QProcess sqlite;
        QElapsedTimer timer;
        timer.start();
        sqlite.start(QStringLiteral("sqlite3"), {});
        sqlite.write(script);
        sqlite.closeWriteChannel();
        if (!sqlite.waitForFinished(600000) || sqlite.exitCode() != 0)
            return -1;
        return double(timer.nsecsElapsed()) / 1e9;
    }
};

DataSet &dataSet()
{
    static DataSet data;
    return data;
}

// Each iteration times our backup and the sqlite3 reference on the same files, one after the other.
void BM_Backup(benchmark::State &state)
{
    DataSet &data = dataSet();
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("sicherung.zdb"));
    double ours = 0;
    double reference = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        BackupFile::write(data.dmod, target, nullptr);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        ours += seconds;
        QTemporaryDir refOut;
        const double ref = data.sqliteBackupSeconds(refOut.path());
        if (ref <= 0) {
            state.SkipWithError("sqlite3 failed");
            return;
        }
        reference += ref;
    }
    state.counters["sqlite3_s"] = reference / double(state.iterations());
    state.counters["ratio"] = ours / reference;
    std::printf("Backup of %d children: %.3f s, sqlite3 .backup of the same files: %.3f s, ratio %.2f (at most 1.5)\n",
                kChildren, ours / double(state.iterations()), reference / double(state.iterations()), ours / reference);
}
BENCHMARK(BM_Backup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Restores every child of the backup file over the data set (merge mode, every child ticked: each
// replaces its own original by a copy with a new id). Each iteration restores from a fresh private copy
// of the file, taken as the restore button does, and the copy is timed with it.
void BM_Restore(benchmark::State &state)
{
    DataSet &data = dataSet();
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("sicherung.zdb"));
    const QString copy = out.filePath(QStringLiteral("impdb.db"));
    QElapsedTimer backupTimer;
    backupTimer.start();
    BackupFile::write(data.dmod, target, nullptr);
    const double backup = double(backupTimer.nsecsElapsed()) / 1e9;
    const BackupContents contents = BackupFile::read(data.dmod, target);
    RestoreChoice choice;
    for (int i = 0; i < contents.children.size(); ++i)
        choice.ticked.insert(i);
    double ours = 0;
    for (auto _ : state) {
        QFile::remove(copy);
        QElapsedTimer timer;
        timer.start();
        try {
            CopyPickedDatabase(target, copy, 0);
        } catch (const AppException &e) {
            state.SkipWithError(e.what());
            return;
        }
        BackupRestore::restore(data.dmod, copy, contents, choice, nullptr);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        ours += seconds;
        data.dmod.DB.disconnect();
    }
    const double restore = ours / double(state.iterations());
    state.counters["backup_s"] = backup;
    state.counters["ratio"] = restore / backup;
    std::printf("Restore of %d children: %.3f s, backup of the same data set: %.3f s, ratio %.2f\n", kChildren, restore,
                backup, restore / backup);
}
BENCHMARK(BM_Restore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A small data set of two children with results and events, in a folder of its own.
struct SmallDataSet
{
    QTemporaryDir dir;
    QTemporaryDir temp;
    Tdmod dmod;

    SmallDataSet()
    {
        ctx().dataDir = dir.path() + QLatin1Char('/');
        ctx().tempDir = temp.path() + QLatin1Char('/');
        CreateMainDatabase(ctx().dataDir + QStringLiteral("data.db"));
        dmod.DB.setDatabase(ctx().dataDir + QStringLiteral("data.db"));
        dmod.DB.execute(
            QStringLiteral("insert into student(id,nach,vor,geb,sex,guid) values"
                           "(1,'Berger','Mia','2019-5-1','W','A1'),(2,'Weber','Jonas','2018-12-24','M','B2')"));
        for (int id = 1; id <= 2; ++id) {
            SqliteConnection db;
            db.setDatabase(ctx().dataDir + QStringLiteral("result%1.db").arg(id));
            db.execute(QStringLiteral("create table ergebnis(studentid integer,slot integer,subtest integer, step "
                                      "integer,answer integer,correct integer);"
                                      "create table log (ts timestamp, subtest integer, step integer, event integer, "
                                      "distance integer);"
                                      "insert into ergebnis values(%1,1,1,1,2,1);"
                                      "insert into log values('2024-09-01 10:11:12',1,1,4,0)")
                           .arg(id));
        }
    }
};

// SQL that turns a backup file into a hostile one; empty for the kinds that are no database at all.
const struct
{
    const char *kind;
    const char *sql;
} kHostile[] = {
    {"student-view-without-end", "alter table student rename to s0; create view student as with recursive "
                                 "n(x) as (select 1 union all select x+1 from n) select s0.* from n, s0"},
    {"results-view-without-end", "alter table ergebnis rename to e0; create view ergebnis as with recursive "
                                 "n(x) as (select 1 union all select x+1 from n) select e0.* from n, e0"},
    {"link-to-dev-zero", ""},
    {"fifo", ""},
    {"padded-to-8-GiB", ""},
    {"padded-to-8-GiB-without-size-in-header", ""},
    {"note-of-500-MB", "update student set notizen=zeroblob(500*1024*1024) where id=1"},
    {"names-of-400-MB", "update student set vor=printf('%.*c', 200000000, 'x'), nach=vor"},
    // A text in a column of numeric affinity, which SQLite's quick check reads whole.
    {"answer-of-300-MB", "update ergebnis set answer=printf('%.*c', 300000000, 'x') where studentid=1"},
    {"event-time-of-300-MB", "update logall set ts=printf('%.*c', 300000000, 'x') where studentid=1"},
    {"computed-first-name", "alter table student rename to s0; create table student(id integer primary key, guid, "
                            "nach, geb, vor as (printf('%.*c', 150000000, 'x'))); insert into student(id, guid, "
                            "nach, geb) select id, guid, nach, geb from s0; drop table s0"},
    {"check-of-150-MB-per-row", "alter table student rename to s0; create table student(id integer primary key, "
                                "guid, nach, vor, geb check(length(printf('%.*c', 150000000, 'x')) > 0)); "
                                "insert into student select id, guid, nach, vor, geb from s0; drop table s0"},
    {"computed-column-in-another-table", "create table other(x, y as (length(printf('%.*c', 150000000, 'x'))) "
                                         "not null); insert into other(x) values(1),(2),(3)"},
    // 250 children, 1,000,000 answers, and an index of the file's own under the name of the restore's
    // index for the answers, on another column, with statistics: without an index of the restore's own,
    // each child would read every answer.
    {"planted-index-and-many-answers",
     "delete from student; delete from ergebnis; delete from logall;"
     "with recursive n(x) as (select 1 union all select x+1 from n where x<250) "
     "insert into student(id,nach,vor,geb,sex,guid) select x,'Nach'||x,'Vor'||x,'2019-1-1','W',printf('G%08d',x) "
     "from n;"
     "with recursive n(x) as (select 0 union all select x+1 from n where x<999999) "
     "insert into ergebnis select x%250+1, x%5, x%20, x%30, x%4, x%3 from n;"
     "create index restore_ergebnis on ergebnis(slot); analyze"},
};

// The hostile file of that kind, made from a small backup in folder.
QString makeHostile(const QString &folder, const char *kind, const char *sql)
{
    const QString file = folder + QLatin1Char('/') + QLatin1String(kind) + QStringLiteral(".zdb");
    if (std::strcmp(kind, "link-to-dev-zero") == 0)
        return QFile::link(QStringLiteral("/dev/zero"), file) ? file : QString();
    if (std::strcmp(kind, "fifo") == 0)
        return ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0 ? file : QString();
    {
        SmallDataSet source;
        BackupFile::write(source.dmod, file, nullptr);
    }
    if (std::strncmp(kind, "padded-", 7) == 0) {
        QFile f(file);
        if (!f.open(QIODevice::ReadWrite))
            return QString();
        // Another change counter at 92: the size in the header no longer counts, the file's does.
        if (std::strstr(kind, "without-size") && !(f.seek(92) && f.write("\x7f\x7f\x7f\x7f", 4) == 4))
            return QString();
        return f.resize(qint64(8) << 30) ? file : QString();
    }
    SqliteConnection db;
    db.setDatabase(file);
    db.execute(QString::fromLatin1(sql));
    return file;
}

// In the child process: restores the file over a small data set as "Einlesen" does (a private copy of the
// chosen file, its children read, every child merged) and prints the peak resident size in kB; what
// became of the file goes to the error output.
int restoreHostile(const QString &file)
{
    SmallDataSet data;
    const QString copy = ctx().tempDir + QStringLiteral("impdb.db");
    try {
        CopyPickedDatabase(file, copy, 2000);
        const BackupContents contents = BackupFile::read(data.dmod, copy);
        // Merge mode, every child ticked: the children of the same guid go without a trip to the trash.
        RestoreChoice all;
        for (int i = 0; i < contents.children.size(); ++i)
            all.ticked.insert(i);
        BackupRestore::restore(data.dmod, copy, contents, all, nullptr);
        std::fprintf(stderr, "restored %lld children\n", static_cast<long long>(contents.children.size()));
    } catch (const AppException &e) {
        std::fprintf(stderr, "refused: %s\n", e.what());
    }
    std::printf("%lld\n", static_cast<long long>(ProcessStatusKb("VmHWM")));
    return 0;
}

void BM_HostileBackups(benchmark::State &state)
{
    QTemporaryDir folder;
    QList<std::pair<const char *, QString>> files;
    for (const auto &h : kHostile) {
        const QString file = makeHostile(folder.path(), h.kind, h.sql);
        if (file.isEmpty()) {
            state.SkipWithError("a hostile file could not be made");
            return;
        }
        files.append({h.kind, file});
    }
    double worstSeconds = 0;
    double worstPeakMb = 0;
    for (auto _ : state) {
        for (const auto &[kind, file] : std::as_const(files)) {
            QElapsedTimer timer;
            timer.start();
            const double peakKb = PeakKbOfChild({QStringLiteral("--restore-hostile"), file}, 120000);
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            if (peakKb < 0) {
                std::printf("%-40s did not end within 120 s\n", kind);
                state.SkipWithError("a restore did not end");
                return;
            }
            std::printf("%-40s %6.2f s, peak %6.1f MB (at most 10 s, 200 MB)\n", kind, seconds, peakKb / 1024);
            worstSeconds = std::max(worstSeconds, seconds);
            worstPeakMb = std::max(worstPeakMb, peakKb / 1024);
        }
    }
    state.counters["worst_s"] = worstSeconds;
    state.counters["worst_peak_MB"] = worstPeakMb;
}
BENCHMARK(BM_HostileBackups)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--restore-hostile") == 0) {
        QCoreApplication app(argc, argv);
        return restoreHostile(QFile::decodeName(argv[2]));
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

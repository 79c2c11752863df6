// Backup and restore of a data set of 1,000 children with 60 answers and 200 test events each. The
// backup is set against what sqlite3's own ".backup" takes for the same files (data.db and every result
// database, one sqlite3 run), the restore against the backup of the same data set; both ratios are
// printed.
#include "admin/BackupFile.h"
#include "admin/BackupRestore.h"
#include "foundation/FileUtils.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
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
// of the file, as the restore button does, and the copy is timed with it.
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
        if (!CopyFileStream(target, copy)) {
            state.SkipWithError("copy failed");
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

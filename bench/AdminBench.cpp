// The main window with a data set of 10,000 children: the whole start-up to the filled list, and a
// reload of the list.
#include "admin/ui/ChildrenList.h"
#include "admin/ui/TmainForm.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The count of children, also the modulus that spreads the surnames over 0 to 9999.
constexpr int kChildren = 10000;

// A program folder with plain content folders and a data set of kChildren children, half of them
// tested in slot 1, a quarter in slot 3.
struct ProgramFolder
{
    // The folder and everything written into it are removed when the ProgramFolder is destroyed,
    // so each benchmark gets a fresh copy.
    QTemporaryDir dir;

    ProgramFolder()
    {
        // The root ends in a slash, so the names below are simply appended to it.
        const QString root = dir.path() + QLatin1Char('/');
        for (const char *sub : {"data", "configdemob", "mediademob"})
            QDir(root).mkpath(QLatin1String(sub));
        write(root + QStringLiteral("configdemob/tests.ini"),
              "[general]\r\nslot1=Eins\r\nslot3=Drei\r\n[TEST1]\r\ntitle=A\r\n[TEST2]\r\ntitle=B\r\n");
        write(root + QStringLiteral("configdemob/lizenz.rtf"), "{\\rtf1 Bedingungen\\par}");
        write(root + QStringLiteral("zunderfeld.ini"), "[config]\r\n");
        // The main database is created first, so the student table exists before the connection
        // below inserts into it.
        CreateMainDatabase(root + QStringLiteral("data/data.db"));
        SqliteConnection db;
        db.setDatabase(root + QStringLiteral("data/data.db"));
        // All 10,000 inserts share one transaction, committed after the loop.
        db.beginTransaction();
        SqliteStatement q(db);
        q.setSql(QStringLiteral("insert into student(nach,vor,geb,date1,status1,date3,status3,demok) "
                                "values(?,?,?,?,?,?,?,'N')"));
        // Because 7919 and 10000 share no factor, each surname number from 0 to 9999 appears once,
        // in scrambled order (i=1 gives Nach7919, i=2 gives Nach5838). Odd i get a slot 1 date
        // with status 1, and i%4==1 also get a slot 3 date with status 0 (i=5 gives 2024-6-6 and
        // 2024-09-06).
        for (int i = 0; i < kChildren; ++i) {
            q.bindAll({QStringLiteral("Nach%1").arg((i * 7919) % kChildren), QStringLiteral("Vor%1").arg(i),
                       QStringLiteral("2019-%1-%2").arg(i % 12 + 1).arg(i % 28 + 1),
                       i % 2 ? QStringLiteral("2024-%1-%2").arg(i % 12 + 1).arg(i % 28 + 1) : QString(),
                       i % 2 ? QStringLiteral("1") : QString(),
                       i % 4 == 1 ? QStringLiteral("2024-09-0%1").arg(i % 9 + 1) : QString(),
                       i % 4 == 1 ? QStringLiteral("0") : QString()});
            q.exec();
        }
        db.commit();
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }

    // The same path with a trailing slash as root in the constructor, in the form FormCreate is
    // given.
    QString progDir() const { return dir.path() + QLatin1Char('/'); }
};

void BM_StartupToFilledList(benchmark::State &state)
{
    ProgramFolder folder;
    for (auto _ : state) {
        // Each round starts from a reset run context, a new Tdmod and a new window, so every round
        // times the whole start-up.
        resetRunContext();
        Tdmod dmod;
        TmainForm window(dmod);
        if (window.FormCreate(folder.progDir()) != TmainForm::StartupResult::Started)
            state.SkipWithError("start-up failed");
        // Reading the row count keeps the filled list from being optimised away.
        benchmark::DoNotOptimize(window.lv()->model()->rowCount());
        // The window is torn down outside the timed part.
        state.PauseTiming();
        window.discard();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToFilledList)->Unit(benchmark::kMillisecond);

void BM_ReloadList(benchmark::State &state)
{
    ProgramFolder folder;
    // The start-up happens once, before the loop, so only the reload is timed.
    resetRunContext();
    Tdmod dmod;
    TmainForm window(dmod);
    if (window.FormCreate(folder.progDir()) != TmainForm::StartupResult::Started)
        state.SkipWithError("start-up failed");
    for (auto _ : state) {
        window.lv()->reload();
        benchmark::DoNotOptimize(window.lv()->model()->rowCount());
    }
    window.discard();
}
BENCHMARK(BM_ReloadList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is set before QApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Content archives: opening an archive of 3,000 entries and reading 1,000 random entries from it,
// against Info-ZIP's unzip started once per entry (what reading without a kept-open archive costs).
#include "ZipWriter.h"
#include "platform/ZipArchive.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

// Passed to posix_spawnp so that each unzip child inherits this process's own environment.
extern char **environ;

namespace {

constexpr int kEntries = 3000;
constexpr int kReads = 1000;
const QByteArray kPassword = "bench_password1";

QString entryName(int i)
{
    // Zero-padded to four digits, so entry 7 is "img/pic0007.jpg"; every index below 3000 gives a
    // name of the same width.
    return QStringLiteral("img/pic%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
}

// An archive like the media archive: entries of 2 to 30 KB, half of them incompressible.
const QString &archivePath()
{
    static QTemporaryDir dir;
    // Built on the first call only and seeded, so each run writes the same archive; the static
    // directory keeps it until the process exits.
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("media.lib"));
        std::mt19937 random(7);
        ZipWriter writer(kPassword);
        for (int i = 0; i < kEntries; ++i) {
            // Sizes run from 2000 to 29999 bytes.
            QByteArray data(int(2000 + random() % 28000), Qt::Uninitialized);
            for (char &c : data)
                c = i % 2 ? char(random()) : char('a' + random() % 6);
            writer.addFile(entryName(i), data);
        }
        writer.save(p);
        return p;
    }();
    return path;
}

std::vector<int> randomEntries()
{
    // The fixed seed gives the same 1000 picks on every call, so unzip and the kept-open archive
    // read the same entries; a pick may repeat.
    std::mt19937 random(11);
    std::vector<int> picks(kReads);
    for (int &p : picks)
        p = int(random() % kEntries);
    return picks;
}

double ourEntriesPerSecond()
{
    // The archive is opened before the clock starts, so the rate counts only find and read.
    const ZipArchive zip(archivePath(), kPassword);
    const auto start = std::chrono::steady_clock::now();
    for (const int i : randomEntries())
        benchmark::DoNotOptimize(zip.read(zip.find(entryName(i))));
    // Entries per second, e.g. 1000 reads in 0.05 s give 20000.
    return kReads / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OpenArchive(benchmark::State &state)
{
    // Builds the archive before the timed loop, so the first iteration does not pay for writing
    // it.
    archivePath();
    for (auto _ : state) {
        const ZipArchive zip(archivePath(), kPassword);
        benchmark::DoNotOptimize(zip.entryCount());
    }
}
BENCHMARK(BM_OpenArchive)->Unit(benchmark::kMillisecond);

void BM_Read1000RandomEntries(benchmark::State &state)
{
    const ZipArchive zip(archivePath(), kPassword);
    const std::vector<int> picks = randomEntries();
    for (auto _ : state) {
        for (const int i : picks)
            benchmark::DoNotOptimize(zip.read(zip.find(entryName(i))));
    }
    state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_Read1000RandomEntries)->Unit(benchmark::kMillisecond);

// One "unzip -p -P" per entry, output thrown away; the counter "ours_x" says how many times faster the
// kept-open archive reads the same random entries.
void BM_UnzipPerEntry(benchmark::State &state)
{
    const QByteArray archive = QFile::encodeName(archivePath());
    const std::vector<int> picks = randomEntries();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    size_t next = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Each iteration takes the next pick, wrapping after 1000; with 200 iterations only the
        // first 200 picks are used.
        const QByteArray name = entryName(picks[next++ % picks.size()]).toUtf8();
        const char *argv[] = {"unzip",          "-p",   "-P", kPassword.constData(), archive.constData(),
                              name.constData(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "unzip", &actions, nullptr, const_cast<char **>(argv), environ) != 0) {
            state.SkipWithError("unzip is missing: run scripts/install-deps.sh");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    // The span covers every spawn and wait of the loop.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    state.SetItemsProcessed(state.iterations());
    // Our rate divided by unzip's rate, e.g. 20000 against 200 per second gives 100.
    state.counters["ours_x"] = ourEntriesPerSecond() / (double(state.iterations()) / seconds);
}
BENCHMARK(BM_UnzipPerEntry)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

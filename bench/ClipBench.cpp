// Clips in the web engine: time from Play to the first frame shown, for the first clip of the run (the
// factory has just started the web engine; the program does so at start-up, well before a test) and for
// later ones (the page stays up), and the CPU share (all processes of the program) while one plays.
#include "platform/web/ClipPlayers.h"
#include "platform/web/RuffleFlashPlayer.h"
#include "swf/DemoClip.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

// Writes a 120-frame clip at 24 frames per second (five seconds long), 700 x 450 pixels, as
// clip<n>.swf in the directory, so that each start plays a file of its own.
QString clipFile(const QTemporaryDir &dir, int n)
{
    DemoClipSpec spec;
    spec.frames = 120;
    spec.frameRate = 24;
    spec.widthPx = 700;
    spec.heightPx = 450;
    const QString path = dir.filePath(QStringLiteral("clip%1.swf").arg(n));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(makeDemoClip(spec));
    return path;
}

// CPU seconds of this process and all processes below it (the web engine's).
double treeCpuSeconds()
{
    // The utime and stime fields of /proc/<pid>/stat are counted in clock ticks, so they are
    // divided by this rate.
    const double tick = double(sysconf(_SC_CLK_TCK));
    QList<qint64> pids{qint64(getpid())};
    double total = 0;
    // The list grows while it is walked, so it is indexed rather than iterated. Each pass over
    // /proc adds the CPU time of pids[i] and appends its children, which gives a breadth-first
    // walk of the whole process tree.
    for (int i = 0; i < pids.size(); ++i) {
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString &e : entries) {
            bool ok = false;
            const qint64 pid = e.toLongLong(&ok);
            if (!ok)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            // The command name in parentheses may contain spaces, so fields are taken from after
            // the last ')' and its following space. f[1] is then the parent pid, and f[11] and
            // f[12] are utime and stime.
            const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (f.size() < 13)
                continue;
            if (pid == pids[i])
                total += (f[11].toDouble() + f[12].toDouble()) / tick;
            else if (f[1].toLongLong() == pids[i] && !pids.contains(pid))
                pids << pid;
        }
    }
    return total;
}

// One shown widget is shared by every benchmark, and the counter numbers the clip files.
struct Panel
{
    QTemporaryDir dir;
    QWidget widget;
    ClipPlayerFactory factory = makeClipPlayerFactory();
    int count = 0;
    Panel()
    {
        widget.resize(1400, 450);
        widget.show();
    }
    std::unique_ptr<TShockwaveFlashEx> start()
    {
        std::unique_ptr<TShockwaveFlashEx> clip(factory(&widget));
        clip->setGeometry(widget.rect());
        clip->show();
        clip->setMovie(clipFile(dir, ++count));
        clip->setSAlign(QStringLiteral("BL"));
        clip->Play();
        return clip;
    }
};

Panel &panel()
{
    // Built on the first call, which is made inside the first timed measurement.
    static Panel p;
    return p;
}

// Milliseconds from Play to the first shown frame. Returns -1 if the player is not Ruffle's or
// shows no frame within 30 seconds. The timer starts before panel(), so the first call also times
// the building of the panel.
double msToFirstFrame()
{
    QElapsedTimer t;
    t.start();
    auto clip = panel().start();
    auto *ruffle = dynamic_cast<RuffleFlashPlayer *>(clip.get());
    // qWaitFor keeps processing events while it polls.
    if (!ruffle || !QTest::qWaitFor([ruffle] { return ruffle->hasShownFirstFrame(); }, 30000))
        return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

void FirstClipToFirstFrame(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(msToFirstFrame() / 1000.0);
}
// Registered first and run once, so it alone times the first clip. The later benchmark times clips
// 2 to 6.
BENCHMARK(FirstClipToFirstFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void LaterClipToFirstFrame(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(msToFirstFrame() / 1000.0);
}
BENCHMARK(LaterClipToFirstFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void CpuWhileAClipPlays(benchmark::State &state)
{
    for (auto _ : state) {
        auto clip = panel().start();
        // Waiting until frame 2 keeps start-up work out of the CPU window.
        if (!QTest::qWaitFor([&clip] { return clip->CurrentFrame() >= 2; }, 30000)) {
            state.SkipWithError("the clip does not play");
            break;
        }
        const double cpu0 = treeCpuSeconds();
        QElapsedTimer t;
        t.start();
        // The event loop keeps running, so the clip plays during the wait.
        QTest::qWait(3000);
        const double wall = double(t.nsecsElapsed()) / 1e9;
        // For example, 1.5 CPU seconds over 3.0 seconds gives 50. With several cores the value can
        // exceed 100.
        state.counters["cpu_percent_of_one_core"] = 100.0 * (treeCpuSeconds() - cpu0) / wall;
        state.SetIterationTime(wall);
    }
}
BENCHMARK(CpuWhileAClipPlays)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    prepareClipPlayers();
    // A platform the user has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

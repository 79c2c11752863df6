// Peak memory of the demo content's introduction (INTRO3) and farewell (OUTTRO3) at layout scale 100
// and 137: the real stage loads and fits every frame of the stage-wide animations, on the virtual clock,
// with a child who pops the balloons and picks the practice picture. The counters are the process's
// peak resident memory after the first and after all rounds; it must not grow with the number of
// rounds (it settles within a few megabytes after the first).
#include "DemoFigures.h"
#include "DemoIntro.h"
#include "EngineFakes.h"
#include "FakeAudioPlayer.h"
#include "JpegWriter.h"
#include "VirtualClock.h"
#include "engine/BalloonGame.h"
#include "engine/IntroParts.h"
#include "engine/StageLook.h"
#include "engine/TestRun.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"

#include <QApplication>
#include <QTest>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

namespace {

double maxRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_IntroAndFarewellPeakMemory(benchmark::State &state)
{
    const int scale = static_cast<int>(state.range(0));
    // ROUNDS in the environment sets another number of rounds.
    const int rounds = qEnvironmentVariableIntValue("ROUNDS") > 0 ? qEnvironmentVariableIntValue("ROUNDS") : 4;
    resetRunContext();
    RunContext &c = ctx();
    c.balloonMin = 4;
    c.balloonMax = 7;
    c.balloonSerie = 3;

    MemoryContentSource config;
    MemoryContentSource media;
    for (const DemoIntro::Entry &e : DemoIntro::mediaEntries())
        media.add(e.name, e.bytes);
    for (const DemoFigures::Frame &frame : DemoFigures::frames()) {
        media.add(frame.entry + QStringLiteral(".jpg"), encodeJpeg(frame.picture));
        if (!frame.description.isEmpty())
            media.add(frame.entry + QStringLiteral(".cfg"), frame.description);
    }
    Tdmod dmod;
    VirtualClock clock;
    FakePointer pointer;
    FakeKeyboardLock keyboard;
    FakeAudioPlayer *player = nullptr;
    EngineServices services;
    services.dmod = &dmod;
    services.config = &config;
    services.media = &media;
    services.clock = &clock;
    services.pointer = &pointer;
    services.keyboardLock = &keyboard;
    services.makePlayer = [&player] {
        auto p = std::make_unique<FakeAudioPlayer>();
        player = p.get();
        p->scriptedLengthMs = 300;
        return p;
    };
    clock.setAdvanceHook([&player](int ms) {
        if (player)
            player->advance(ms);
    });
    TtestEngine3 w(services);
    w.resize(1400 * scale / 100, 1050 * scale / 100);
    TestRun &run = w.run();
    run.setLayoutScale(LayoutScale(w.clientSize(), 0));
    run.setSpecialParts(std::make_unique<IntroParts>(
        run, w.balloonGame(), [] { return QPoint(); }, [] { return false; }));
    clock.setPumpHook([&] {
        const QString wait = run.currentWait();
        if (wait == QLatin1String(BalloonGame::BalloonWait) && !w.balloonGame().flight().rising() &&
            w.balloonGame().visibleBalloon().height() > 0 && !run.state().ClickLock) {
            QWidget *ball = w.findChild<QWidget *>(QStringLiteral("imgBall"));
            QTest::mouseClick(ball, Qt::LeftButton, {}, QPoint(ball->width() / 2, ball->height() / 2));
            return true;
        }
        if (wait == QLatin1String(IntroParts::PracticeWait) && !run.state().ClickLock) {
            QTest::mouseClick(w.findChild<QWidget *>(QStringLiteral("picture2")), Qt::LeftButton);
            return true;
        }
        return false;
    });

    for (auto _ : state) {
        for (int r = 1; r <= rounds; ++r) {
            run.state().abort = false;
            if (!run.specialParts().RunIntro3(1))
                state.SkipWithError("the introduction was aborted");
            run.specialParts().RunOuttro3();
            if (r == 1)
                state.counters["maxrss_mb_after_1"] = maxRssMb();
        }
    }
    state.counters["layout_scale"] = run.layoutScale();
    state.counters["rounds"] = rounds;
    state.counters["maxrss_mb_after_all"] = maxRssMb();
}
// Ascending scales, as the peak of the process only grows.
BENCHMARK(BM_IntroAndFarewellPeakMemory)->Arg(100)->Arg(137)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Large pictures always come from and go back to the system, so that the peak shows what is held,
    // not how the allocator's heap happened to fragment.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

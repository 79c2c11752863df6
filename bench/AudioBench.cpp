// Decoding speed of the audio player against the reference decoder oggdec on the same 10 s file.
#include "OggEncode.h"
#include "platform/AudioOutput.h"
#include "platform/OggDecoder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

const QByteArray &tenSeconds()
{
    // The file is encoded once and reused by the oggdec reference and by every decoding round.
    static const QByteArray ogg = [] {
        quint32 seed = 7;
        // 441000 frames at 44100 Hz in 2 channels make 10 s. With seed 7, the same file comes out
        // on every run.
        return encodeOgg(44100, 2, 441000, [&seed](int i, int c) {
            seed = seed * 1664525u + 1013904223u;
            const double t = double(i) / 44100.0;
            // The top 24 bits of the seed scaled to [0,1) and centred give noise of at most ±0.05.
            // Channel 0 gets 220 Hz and channel 1 gets 330 Hz, and the peak stays at 0.55.
            const double noise = (double(seed >> 8) / double(1 << 24) - 0.5) * 0.1;
            return float(0.3 * std::sin(2 * std::numbers::pi * (220 + 110 * c) * t) +
                         0.2 * std::sin(2 * std::numbers::pi * 1375 * t) + noise);
        });
    }();
    return ogg;
}

double oggdecMs()
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("ten.ogg")));
    // A return of 0 means no reference, and the counters from oggdec are then left out.
    if (!f.open(QIODevice::WriteOnly))
        return 0;
    f.write(tenSeconds());
    f.close();
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        const int rc = QProcess::execute(QStringLiteral("oggdec"), {QStringLiteral("-Q"), QStringLiteral("-o"),
                                                                    QStringLiteral("/dev/null"), f.fileName()});
        if (rc != 0)
            return 0;
        runs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    // The median of five runs, runs[2] after sorting. Each run includes starting the process.
    return runs[runs.size() / 2];
}

void DecodeTenSecondOgg(benchmark::State &state)
{
    const QByteArray &ogg = tenSeconds();
    const double reference = oggdecMs();
    QElapsedTimer total;
    total.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeOgg(ogg, AudioOutput::rate));
    // One timer spans all rounds, so this is the mean per round, loop overhead included.
    const double ours = double(total.nsecsElapsed()) / 1e6 / double(state.iterations());
    state.counters["ours_ms"] = ours;
    if (reference > 0) {
        state.counters["oggdec_ms"] = reference;
        state.counters["ratio"] = ours / reference; // below 1: faster than oggdec (which also starts a process)
    }
}
BENCHMARK(DecodeTenSecondOgg)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

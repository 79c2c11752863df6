// The test window's speed and size.
// - From the start of a step to its pictures on screen (read from the content archive, decoded,
//   resized, anti-aliased, shown and painted) for a row of four 800 x 800 JPEG pictures, against
//   decoding the same four JPEGs with libjpeg-turbo alone (the floor).
// - The peak memory of a whole demo run: the run driver plays the demo test in the real window in real
//   time (offscreen, SDL's dummy sound output) with a scripted child; its maximum resident size.
// - The peak memory of a fresh process preparing one step of four answer pictures (normal and
//   alternative, eight JPEGs) on all cores: of the content's size, and of the largest size the decoder
//   takes (progressive, as the pictures were that once took 1.5 GB at 8192 x 8192).
#include "DemoContent.h"
#include "JpegWriter.h"
#include "ZipWriter.h"
#include "engine/Clock.h"
#include "engine/ContentSource.h"
#include "engine/EngineParts.h"
#include "engine/PictureSet.h"
#include "engine/TestRun.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/RunContext.h"
#include "foundation/Secrets.h"
#include "foundation/Tdmod.h"
#include "foundation/TozmZipFileSys.h"
#include "platform/AudioPlayer.h"
#include "platform/Cp1252.h"
#include "platform/JpegDecoder.h"
#include "platform/ProcessMemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Times of the measured iterations, by benchmark, for the medians printed at the end.
std::vector<double> g_floorMs;
std::vector<double> g_stepMs;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A photo-like picture: gradients and shapes, so the JPEG is not trivially small.
QImage photo(int seed)
{
    QImage image(800, 800, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] =
                qRgb((x * 255 / 800 + seed * 40) % 256, (y * 255 / 800 + seed * 70) % 256, ((x ^ y) + seed) % 256);
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(20 + seed * 50, 200 - seed * 30, 120));
    p.drawEllipse(150 + seed * 20, 150, 400, 500);
    return image;
}

// Four pictures in a content archive as the media archive holds them, and the part file of a question
// that shows them.
struct FourPictures
{
    FourPictures()
    {
        const QByteArray password = Cp1252::encode(Secrets::archivePassword());
        ZipWriter media(password);
        ZipWriter config(password);
        for (int i = 0; i < 4; ++i) {
            jpegs.push_back(encodeJpeg(photo(i), 85));
            media.addFile(QStringLiteral("img/bild%1.jpg").arg(i), jpegs.back());
        }
        config.addFile(QStringLiteral("TEIL1.ini"),
                       "[STEP1]\r\ncorrect=0\r\npic0=bild0\r\npic1=bild1\r\npic2=bild2\r\npic3=bild3\r\n");
        media.save(dir.filePath(QStringLiteral("media.lib")));
        config.save(dir.filePath(QStringLiteral("config.lib")));
    }
    QTemporaryDir dir;
    std::vector<QByteArray> jpegs;
};

const FourPictures &fourPictures()
{
    static const FourPictures pictures;
    return pictures;
}

// libjpeg-turbo's own decode into a 32-bit buffer, nothing else.
void decodeAlone(const QByteArray &jpeg, std::vector<unsigned char> &pixels)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    const size_t stride = size_t(info.output_width) * 4;
    pixels.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        unsigned char *row = pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

void BM_DecodeFourJpegsAlone(benchmark::State &state)
{
    const FourPictures &pictures = fourPictures();
    std::vector<unsigned char> pixels;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const QByteArray &jpeg : pictures.jpegs) {
            decodeAlone(jpeg, pixels);
            benchmark::DoNotOptimize(pixels.data());
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        g_floorMs.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
}
BENCHMARK(BM_DecodeFourJpegsAlone)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_StepToFourPicturesOnScreen(benchmark::State &state)
{
    const FourPictures &pictures = fourPictures();
    const TozmZipFileSys configFS(pictures.dir.filePath(QStringLiteral("config.lib")), false);
    const TozmZipFileSys mediaFS(pictures.dir.filePath(QStringLiteral("media.lib")), false);
    const ArchiveContentSource config(configFS);
    const ArchiveContentSource media(mediaFS);
    Tdmod dmod;
    EngineServices services;
    services.dmod = &dmod;
    services.config = &config;
    services.media = &media;
    services.makePlayer = [] { return std::unique_ptr<AudioPlayer>(); };
    TtestEngine3 window(services);
    window.resize(1400, 1050);
    window.show();
    TestRun &run = window.run();
    run.setLayoutScale(100);
    run.loadPartIni(QStringLiteral("TEIL1"));
    ctx().curPart = 1;
    for (auto _ : state) {
        ctx().curStep = 1;
        const auto start = Clock::now();
        run.steps().PlayStep();
        window.repaint();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        g_stepMs.push_back(ms);
        state.SetIterationTime(ms / 1000);
        run.tmrRepeat().setEnabled(false);
    }
    state.counters["pictures"] = run.pictures().pictureCount();
}
BENCHMARK(BM_StepToFourPicturesOnScreen)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// The whole demo test in the run driver; the peak resident size of that process.
void BM_DemoRunPeakMemory(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString demo = dir.filePath(QStringLiteral("demo/"));
    DemoContent::build(demo, Cp1252::encode(Secrets::archivePassword()));
    for (auto _ : state) {
        QProcess driver;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        driver.setProcessEnvironment(env);
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(QStringLiteral(ZF_RUNDRIVER),
                     {demo, demo + QStringLiteral("data/"), QStringLiteral("1"), QStringLiteral("2"),
                      QStringLiteral("--counter"), QStringLiteral("--answers"), QStringLiteral("1,1,3,2,2,1")});
        if (!driver.waitForFinished(300000) || driver.exitCode() != 0) {
            state.SkipWithError("the demo run failed");
            return;
        }
    }
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_DemoRunPeakMemory)->Iterations(1)->Unit(benchmark::kSecond);

// Every JPEG entry is the same picture.
class SamePicture final : public ContentSource
{
public:
    explicit SamePicture(QByteArray jpeg) : m_jpeg(std::move(jpeg)) {}
    QByteArray GetStream(const QString &) const override { return m_jpeg; }
    std::optional<QByteArray> JpegBytes(const QString &) const override { return m_jpeg; }
    QStringList ListFiles(const QString &, const QString &) const override { return {}; }

private:
    QByteArray m_jpeg;
};

// In the child process: the four pictures of a step prepared as the row does, until all are fitted.
int preparePictures(const QString &jpegPath)
{
    QFile file(jpegPath);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const SamePicture media(file.readAll());
    std::vector<std::unique_ptr<PictureSet>> sets;
    for (int i = 0; i < 4; ++i)
        sets.push_back(std::make_unique<PictureSet>(media, QStringLiteral("img\\bild%1").arg(i), 300, false));
    try {
        for (const auto &set : sets)
            benchmark::DoNotOptimize(set->alternative().width());
    } catch (const ImageError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss); // kB
    return 0;
}

// A photo-like picture of the given side, progressive.
QByteArray progressivePicture(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = qRgb(x * 255 / side, y * 255 / side, (x ^ y) & 0xFF);
    }
    return encodeJpeg(image, 85, true);
}

void BM_StepOfPicturesPeakMemory(benchmark::State &state)
{
    QTemporaryDir dir;
    const int side = int(state.range(0));
    const QString path = dir.filePath(QStringLiteral("bild.jpg"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(progressivePicture(side)) < 0) {
            state.SkipWithError("the picture could not be written");
            return;
        }
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--prepare-pictures"), path});
        if (!child.waitForFinished(300000) || child.exitCode() != 0) {
            state.SkipWithError("preparing the pictures failed");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["peak_MB"] = child.readAllStandardOutput().trimmed().toDouble() / 1024;
    }
    state.counters["cores"] = QThread::idealThreadCount();
}
BENCHMARK(BM_StepOfPicturesPeakMemory)
    ->Arg(800)
    ->Arg(4096)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--prepare-pictures") == 0)
        return preparePictures(QFile::decodeName(argv[2]));
    // As the program does: the step is measured with the memory the program's process keeps.
    KeepFreedMemory();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_floorMs.empty() && !g_stepMs.empty()) {
        const double floor = median(g_floorMs);
        const double step = median(g_stepMs);
        std::printf("Step to four 800x800 pictures on screen: median %.2f ms; decoding them alone: median %.2f ms; "
                    "ratio %.2f (aim: below 1.5)\n",
                    step, floor, step / floor);
    }
    return 0;
}

// Single large entries of a content archive:
// - a 5 MB text entry that 7-Zip packed with PPMd under the archive password, read by our reader against
//   "7z x -so" of the same entry, side by side in each round (wanted: ours_to_7z at most 1.5);
// - a text entry of the largest size a text may have (4 MiB) with CR LF line ends, read as lines
//   (GetStringList) against reading its bytes (GetStream) (wanted: lines_to_bytes at most 2), and the
//   peak memory of a process that reads it as lines, above that of a process that reads nothing
//   (wanted: peak_to_size at most 4). A result is freed outside the timed part;
// - the peak memory of a process that reads, as lines, 32 MiB of short lines ("x" CR LF), and the
//   fullest text of short lines the reader admits (4 MiB in as many lines as allowed) (wanted: each
//   below 200 MB, or refused).
#include "ArchivePacker.h"
#include "ContentFiles.h"
#include "ProcessStatus.h"
#include "SevenZip.h"
#include "ZipWriter.h"
#include "foundation/Secrets.h"
#include "foundation/TozmZipFileSys.h"
#include "platform/Cp1252.h"
#include "platform/ProcessMemory.h"
#include "platform/ZipArchive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

QByteArray password()
{
    return Cp1252::encode(Secrets::archivePassword());
}

// Text like the content's INI files and rich text: lines of 20 to 100 characters from German words,
// with code page 1252 umlauts, CR LF after each.
QByteArray contentText(qsizetype size)
{
    static const char *const words[] = {
        "Ball",  "Haus", "Sonne",    "Auto", "Blume",      "der",    "die",           "das",       "und",   "Kind",
        "zeigt", "auf",  "richtige", "Bild", "M\xE4rchen", "T\xFCr", "intro0=ws_001", "pic1=baum", "\\par", "gro\xDF"};
    std::mt19937 random(3);
    QByteArray text;
    text.reserve(size + 128);
    while (text.size() < size) {
        const qsizetype lineEnd = text.size() + 20 + qsizetype(random() % 81);
        while (text.size() < lineEnd) {
            text += words[random() % std::size(words)];
            text += ' ';
        }
        text += "\r\n";
    }
    text.truncate(size - 2);
    text += "\r\n";
    return text;
}

// Lines of length - 2 characters and CR LF, size bytes in all.
QByteArray shortLines(qsizetype size, qsizetype length)
{
    QByteArray line(length, 'x');
    line[length - 2] = '\r';
    line[length - 1] = '\n';
    QByteArray text;
    text.reserve(size);
    while (text.size() + length <= size)
        text += line;
    return text;
}

struct Archives
{
    QTemporaryDir dir;
    QString ppmd;  // ppmd.lib: "text.rtf", 5 MB, PPMd by 7-Zip
    QString lines; // lines.lib, as our packer writes it: "p01/frames.cfg", the largest text allowed
    qsizetype linesSize = TozmZipFileSys::kMaxTextBytes;
    // short.lib: "p01/frames.cfg", 32 MiB of "x" CR LF; full.lib: the text limits filled with short lines
    QString shortLines;
    QString fullLines;
    QString error;
};

Archives &archives()
{
    static Archives a;
    static bool made = false;
    if (made)
        return a;
    made = true;
    try {
        const auto pack = [](const QString &name, const QByteArray &text) {
            ContentFiles::write(a.dir.filePath(name + QStringLiteral("/p01/frames.cfg")), text);
            const QString archive = a.dir.filePath(name + QStringLiteral(".lib"));
            ArchivePacker::packFolder(a.dir.filePath(name), archive, password());
            return archive;
        };
        a.lines = pack(QStringLiteral("lines"), contentText(a.linesSize));
        // The packer refuses a text over the limits: this one is written as another zip tool would.
        a.shortLines = a.dir.filePath(QStringLiteral("short.lib"));
        ZipWriter writer(password());
        writer.addFile(QStringLiteral("p01/frames.cfg"), shortLines(qsizetype(32) << 20, 3));
        writer.save(a.shortLines);
        // Lines just long enough that the bytes allowed make no more lines than allowed.
        const qsizetype length =
            (TozmZipFileSys::kMaxTextBytes + TozmZipFileSys::kMaxTextLines - 1) / TozmZipFileSys::kMaxTextLines;
        a.fullLines = pack(QStringLiteral("full"), shortLines(TozmZipFileSys::kMaxTextBytes, length));
        if (!SevenZip::available()) {
            a.error = QStringLiteral("7z is missing: run scripts/install-deps.sh");
            return a;
        }
        ContentFiles::write(a.dir.filePath(QStringLiteral("ppmd/text.rtf")), contentText(5000000));
        a.ppmd = a.dir.filePath(QStringLiteral("ppmd.lib"));
        SevenZip::packPpmd(a.dir.filePath(QStringLiteral("ppmd")), a.ppmd, password());
    } catch (const std::exception &e) {
        a.error = QString::fromLocal8Bit(e.what());
    }
    return a;
}

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_PpmdEntryAgainst7z(benchmark::State &state)
{
    Archives &a = archives();
    if (a.ppmd.isEmpty()) {
        state.SkipWithError(qPrintable(a.error));
        return;
    }
    const ZipArchive zip(a.ppmd, password());
    const qsizetype index = zip.find(u"text.rtf");
    double ours = 0, sevenZip = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(zip.read(index));
        const double o = seconds(timer);
        timer.restart();
        QProcess x;
        x.setStandardOutputFile(QProcess::nullDevice());
        x.start(QStringLiteral("7z"),
                {QStringLiteral("x"), QStringLiteral("-so"), QStringLiteral("-p") + QString::fromLatin1(password()),
                 a.ppmd, QStringLiteral("text.rtf")});
        if (!x.waitForFinished(60000) || x.exitCode() != 0) {
            state.SkipWithError("7z x failed");
            return;
        }
        const double s = seconds(timer);
        ours += o;
        sevenZip += s;
        state.SetIterationTime(o);
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n * 1000;
    state.counters["7z_ms"] = sevenZip / n * 1000;
    state.counters["ours_to_7z"] = ours / sevenZip;
}
BENCHMARK(BM_PpmdEntryAgainst7z)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Peak resident size, in kB, of a process that reads the entry as lines (or nothing, for an empty path).
double peakKbOfReading(const QString &archive)
{
    return PeakKbOfChild({QStringLiteral("--read-lines"), archive}, 120000);
}

bool refusedAsText(const QString &archive)
{
    try {
        TozmZipFileSys(archive, false).GetStringList(QStringLiteral("p01\\frames.cfg"));
    } catch (const ArchiveError &) {
        return true;
    }
    return false;
}

void BM_TextEntryAsLines(benchmark::State &state)
{
    Archives &a = archives();
    if (a.lines.isEmpty()) {
        state.SkipWithError(qPrintable(a.error));
        return;
    }
    const TozmZipFileSys content(a.lines, false);
    const QString entry = QStringLiteral("p01\\frames.cfg");
    // One read of each first: the program keeps freed memory (KeepFreedMemory), so only its first read
    // pays for fresh pages, which cost a page fault each (tens of microseconds on a virtual machine).
    content.GetStream(entry);
    content.GetStringList(entry);
    double lines = 0, bytes = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QByteArray read = content.GetStream(entry);
        const double b = seconds(timer);
        benchmark::DoNotOptimize(read);
        read = QByteArray();
        timer.restart();
        const QStringList split = content.GetStringList(entry);
        const double l = seconds(timer);
        benchmark::DoNotOptimize(split);
        bytes += b;
        lines += l;
        state.SetIterationTime(l);
    }
    const double n = double(state.iterations());
    state.counters["bytes_ms"] = bytes / n * 1000;
    state.counters["lines_ms"] = lines / n * 1000;
    state.counters["lines_to_bytes"] = lines / bytes;
    const double peak = peakKbOfReading(a.lines);
    const double idle = peakKbOfReading(QString());
    state.counters["peak_MB_reading"] = peak / 1024;
    state.counters["peak_MB_idle"] = idle / 1024;
    state.counters["peak_to_size"] = (peak - idle) * 1024 / double(a.linesSize);
}
BENCHMARK(BM_TextEntryAsLines)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Argument 0: 32 MiB of short lines; 1: the text limits filled with short lines.
void BM_ShortLinesPeak(benchmark::State &state)
{
    Archives &a = archives();
    if (a.lines.isEmpty()) {
        state.SkipWithError(qPrintable(a.error));
        return;
    }
    const QString archive = state.range(0) == 0 ? a.shortLines : a.fullLines;
    double peak = 0;
    for (auto _ : state)
        peak = peakKbOfReading(archive);
    const double idle = peakKbOfReading(QString());
    state.counters["peak_MB_reading"] = peak / 1024;
    state.counters["peak_MB_above_idle"] = (peak - idle) / 1024;
    state.counters["refused"] = refusedAsText(archive) ? 1 : 0;
}
BENCHMARK(BM_ShortLinesPeak)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // As the program reads content: with the memory its process keeps.
    KeepFreedMemory();
    if (argc == 3 && std::strcmp(argv[1], "--read-lines") == 0) {
        QCoreApplication app(argc, argv);
        // An empty path: the process alone, for comparison.
        if (argv[2][0] != '\0') {
            const TozmZipFileSys content(QFile::decodeName(argv[2]), false);
            try {
                if (content.GetStringList(QStringLiteral("p01\\frames.cfg")).isEmpty())
                    return 1;
            } catch (const ArchiveError &) {
                // Refused: what counts is the memory it took to find out.
            }
        }
        std::printf("%lld\n", static_cast<long long>(ProcessStatusKb("VmHWM")));
        return 0;
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

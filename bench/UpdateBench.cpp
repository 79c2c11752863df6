// The update's way with large packages, each failing the run when memory does not stay flat:
// - the download of a package: 1 GiB over loopback into a file. Its counter peak_above_MB is how far the
//   peak resident memory rose above the memory before the download (wanted: below 100 MB);
// - packing a 200 MB media folder into an update source as zf_updatepack does, in a process of its own:
//   its peak (wanted: peak_MB below 200);
// - installing that package as the wizard does, in a process of its own, against installing the
//   demo's small media package (wanted: peak_above_demo_MB below 100).
#include "DemoContent.h"
#include "ProcessStatus.h"
#include "UpdatePack.h"
#include "platform/ProcessMemory.h"
#include "update/UpdateHttpClient.h"
#include "update/UpdatePackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 kBytes = qint64(1) << 30;
constexpr double kAllowedMB = 100;

// One HTTP answer of kBytes on 127.0.0.1, from a thread of its own; a plain socket, so the server
// itself adds nothing worth counting.
class OneAnswerServer
{
public:
    OneAnswerServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("no loopback port");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~OneAnswerServer()
    {
        m_thread.join();
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    void serve()
    {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        char request[4096];
        (void)::recv(client, request, sizeof request, 0);
        const std::string head =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBytes) + "\r\nConnection: close\r\n\r\n";
        bool ok = ::send(client, head.data(), head.size(), MSG_NOSIGNAL) == ssize_t(head.size());
        const std::vector<char> block(1 << 16, 'z');
        for (qint64 sent = 0; ok && sent < kBytes; sent += qint64(block.size()))
            ok = ::send(client, block.data(), block.size(), MSG_NOSIGNAL) == ssize_t(block.size());
        ::close(client);
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

void BM_DownloadPackage(benchmark::State &state)
{
    QTemporaryDir dir;
    UpdateHttpClient client;
    double above = 0;
    for (auto _ : state) {
        OneAnswerServer server;
        // Resets the peak to the present size.
        QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
        if (clearRefs.open(QIODevice::WriteOnly))
            clearRefs.write("5");
        clearRefs.close();
        const double before = ProcessStatusKb("VmRSS") / 1024.0;
        client.download(QUrl(QStringLiteral("http://127.0.0.1:%1/paket.zip").arg(server.port())),
                        dir.filePath(QStringLiteral("paket.zip")));
        above = std::max(above, ProcessStatusKb("VmHWM") / 1024.0 - before);
    }
    state.counters["peak_above_MB"] = above;
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
    if (above >= kAllowedMB) {
        static std::string message;
        message = "the download's memory rose by " + std::to_string(int(above)) + " MB, 100 MB or more";
        state.SkipWithError(message.c_str());
    }
}
BENCHMARK(BM_DownloadPackage)->Unit(benchmark::kMillisecond)->Iterations(2);

constexpr qint64 kContentBytes = qint64(200) << 20;

// The folders of the packing and installing benchmarks, made once: a media folder of 200 MB (pictures and
// sounds do not compress: random bytes in files of 1 to 4 MB), the demo's media folder, and the
// sources packed from them.
struct Sources
{
    QTemporaryDir dir;
    QString content = dir.filePath(QStringLiteral("content"));
    QString demo = dir.filePath(QStringLiteral("demo"));
    QString big = dir.filePath(QStringLiteral("big"));
    QString small = dir.filePath(QStringLiteral("small"));
    QString error;
};

Sources &sources()
{
    static Sources s;
    static bool made = false;
    if (made)
        return s;
    made = true;
    try {
        QRandomGenerator random(11);
        QByteArray bytes;
        qint64 written = 0;
        for (int i = 0; written < kContentBytes; ++i) {
            const qint64 size = std::min<qint64>(kContentBytes - written, (1 << 20) + qint64(random.bounded(3 << 20)));
            bytes.resize(size);
            random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
            const QString path = QStringLiteral("%1/p%2/%3.ogg").arg(s.content).arg(i % 7).arg(i);
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != size)
                throw std::runtime_error("cannot write the content folder");
            written += size;
        }
        const UpdatePack::Passwords passwords = UpdatePack::settingsPasswords();
        DemoContent::build(s.demo, passwords.archive);
        UpdatePack::writeSource(
            s.small,
            {UpdatePack::mediaComponent(QStringLiteral("000001"), s.demo + QStringLiteral("/mediademob"), passwords)},
            passwords);
    } catch (const std::exception &e) {
        s.error = QString::fromLocal8Bit(e.what());
    }
    return s;
}

// The peak of a child process that runs the arguments, in MB (-1 when it failed), and how long it
// took, in seconds.
std::pair<double, double> childPeak(const QStringList &arguments)
{
    QElapsedTimer timer;
    timer.start();
    const double kb = PeakKbOfChild(arguments, 600000);
    return {kb < 0 ? -1 : kb / 1024, double(timer.nsecsElapsed()) / 1e9};
}

// Fails the run when a child failed or value reached limit.
void failAbove(benchmark::State &state, bool childFailed, double value, double limit, const char *what)
{
    static std::string message;
    if (childFailed)
        message = "the child process failed";
    else if (value >= limit)
        message = std::string(what) + ": " + std::to_string(int(value)) + " MB, wanted below " +
                  std::to_string(int(limit)) + " MB";
    else
        return;
    state.SkipWithError(message.c_str());
}

void BM_PackMediaFolder(benchmark::State &state)
{
    Sources &s = sources();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    double peak = 0;
    bool failed = false;
    for (auto _ : state) {
        QDir(s.big).removeRecursively();
        const auto [mb, seconds] = childPeak({QStringLiteral("--pack"), s.content, s.big});
        failed = failed || mb < 0;
        peak = std::max(peak, mb);
        state.SetIterationTime(seconds);
    }
    state.counters["peak_MB"] = peak;
    state.SetBytesProcessed(int64_t(state.iterations()) * kContentBytes);
    failAbove(state, failed, peak, 200, "packing 200 MB raised the peak to");
}
BENCHMARK(BM_PackMediaFolder)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

void BM_InstallPackage(benchmark::State &state)
{
    Sources &s = sources();
    if (s.error.isEmpty() && !QFile::exists(s.big + QStringLiteral("/media000001.zip"))) {
        const UpdatePack::Passwords passwords = UpdatePack::settingsPasswords();
        UpdatePack::writeSource(s.big, {UpdatePack::mediaComponent(QStringLiteral("000001"), s.content, passwords)},
                                passwords);
    }
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    double big = 0, small = 0;
    bool failed = false;
    for (auto _ : state) {
        const QTemporaryDir target;
        const auto [mb, seconds] =
            childPeak({QStringLiteral("--install"), s.big + QStringLiteral("/media000001.zip"), target.path()});
        state.SetIterationTime(seconds);
        const QTemporaryDir demoTarget;
        const double demo =
            childPeak({QStringLiteral("--install"), s.small + QStringLiteral("/media000001.zip"), demoTarget.path()})
                .first;
        failed = failed || mb < 0 || demo < 0;
        big = std::max(big, mb);
        small = std::max(small, demo);
    }
    state.counters["peak_MB"] = big;
    state.counters["peak_demo_MB"] = small;
    state.counters["peak_above_demo_MB"] = big - small;
    state.SetBytesProcessed(int64_t(state.iterations()) * kContentBytes);
    failAbove(state, failed, big - small, 100, "installing 200 MB raised the peak above the demo's by");
}
BENCHMARK(BM_InstallPackage)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The work of a child process: packs or installs, then prints its own peak in kB.
int runChild(const char *mode, const QString &from, const QString &to)
{
    try {
        if (std::strcmp(mode, "--pack") == 0) {
            const UpdatePack::Passwords passwords = UpdatePack::settingsPasswords();
            UpdatePack::writeSource(to, {UpdatePack::mediaComponent(QStringLiteral("000001"), from, passwords)},
                                    passwords);
        } else if (!InstallUpdatePackage(from, to + QLatin1Char('/')).isEmpty()) {
            return 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(ProcessStatusKb("VmHWM")));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && (std::strcmp(argv[1], "--pack") == 0 || std::strcmp(argv[1], "--install") == 0)) {
        // As the program installs: with the memory its process keeps.
        if (std::strcmp(argv[1], "--install") == 0)
            KeepFreedMemory();
        QCoreApplication app(argc, argv);
        return runChild(argv[1], QFile::decodeName(argv[2]), QFile::decodeName(argv[3]));
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

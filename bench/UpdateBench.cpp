// The update's download of a package: 1 GiB over loopback into a file. Its counter peak_above_MB is
// how far the peak resident memory rose above the memory before the download; the download streams,
// so it stays below 100 MB (the run fails otherwise).
#include "ProcessStatus.h"
#include "update/UpdateHttpClient.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

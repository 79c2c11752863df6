#include "update/UpdateHttpClient.h"

#include "LocalHttpServer.h"
#include "UpdateFixtures.h"
#include "foundation/TLocSettings.h"
#include "platform/AppException.h"
#include "update/ProxySettings.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using ::PrintTo;

// Some bytes larger than one network read, so that progress comes in steps.
QByteArray packageBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 300000; ++i)
        bytes.append(char(i * 7 % 251));
    return bytes;
}

TEST(UpdateHttpClient, GetsTheBodyWithTheRequestHeadersOfTheUpdate)
{
    LocalHttpServer server;
    server.route("/portal/ozmupd.php?action=pt", "http://127.0.0.1/pakete/");
    UpdateHttpClient client;
    EXPECT_EQ(client.get(QUrl(server.address() + QStringLiteral("/portal/ozmupd.php?action=pt"))),
              "http://127.0.0.1/pakete/");

    ASSERT_EQ(server.requests().size(), 1);
    const auto &headers = server.requests()[0].headers;
    EXPECT_EQ(headers.value("accept"), "text/html, */*");
    EXPECT_EQ(headers.value("content-type"), "text/html");
    EXPECT_EQ(headers.value("cache-control"), "no-cache");
    EXPECT_EQ(headers.value("user-agent"), "Mozilla/3.0 (compatible; Indy Library)");
}

TEST(UpdateHttpClient, DownloadsIntoTheTargetAndReportsTheProgress)
{
    LocalHttpServer server;
    const QByteArray bytes = packageBytes();
    server.route("/pakete/prog.zip", bytes);
    UpdateHttpClient client;
    QList<qint64> begins;
    QList<qint64> work;
    client.onWorkBegin = [&begins](qint64 size) { begins.append(size); };
    client.onWork = [&work](qint64 received) { work.append(received); };

    ScratchDir dir;
    client.download(QUrl(server.address() + QStringLiteral("/pakete/prog.zip")), dir.file(QStringLiteral("prog.zip")));

    EXPECT_EQ(readFile(dir.file(QStringLiteral("prog.zip"))), bytes);
    EXPECT_EQ(begins, QList<qint64>{bytes.size()});
    ASSERT_FALSE(work.isEmpty());
    EXPECT_EQ(work.last(), bytes.size());
    EXPECT_TRUE(std::is_sorted(work.begin(), work.end()));
}

// An answer longer than its limit stops the transfer at the limit, or at once when its announced size
// is larger, and leaves no file behind: a server can fill neither the memory nor the disk.
TEST(UpdateHttpClient, StopsAnAnswerAtItsLimit)
{
    LocalHttpServer server;
    server.route("/endless", LocalHttpServer::Response{200, "0123456789", false, true});
    server.route("/announced", LocalHttpServer::Response{200, "PK", false, false, qint64(3) << 30});
    server.route("/exact", QByteArray(1 << 20, 'p'));
    UpdateHttpClient client;
    ScratchDir dir;
    const QString file = dir.file(QStringLiteral("paket.zip"));
    const auto refusal = [](const std::function<void()> &request) {
        try {
            request();
        } catch (const AppException &e) {
            return e.message();
        }
        return QStringLiteral("no error");
    };

    // The text answers at their own limit of 4 MB, the packages at 2 GiB.
    const QString endlessText = refusal([&] { client.get(QUrl(server.address() + QStringLiteral("/endless"))); });
    EXPECT_EQ(endlessText, QStringLiteral("Die Antwort von ") + server.address() +
                               QStringLiteral("/endless ist größer als die erlaubten 4 MB; die "
                                              "Übertragung wurde abgebrochen."));
    const QString announced =
        refusal([&] { client.download(QUrl(server.address() + QStringLiteral("/announced")), file); });
    EXPECT_TRUE(announced.contains(QStringLiteral("größer als die erlaubten 2048 MB"))) << announced.toStdString();
    EXPECT_FALSE(QFile::exists(file));

    const qint64 sentBefore = server.bodyBytesSent();
    const QString endlessPackage =
        refusal([&] { client.download(QUrl(server.address() + QStringLiteral("/endless")), file, qint64(8) << 20); });
    EXPECT_TRUE(endlessPackage.contains(QStringLiteral("größer als die erlaubten 8 MB")))
        << endlessPackage.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_LT(server.bodyBytesSent() - sentBefore, qint64(32) << 20) << "the client read on past its limit";

    // An answer of exactly the limit is whole.
    client.download(QUrl(server.address() + QStringLiteral("/exact")), file, 1 << 20);
    EXPECT_EQ(QFileInfo(file).size(), 1 << 20);
}

// Zeros in gzip, which deflate packs about a thousandfold: the stream's start, and a block that may
// follow it any number of times, 1 MiB of zeros each.
struct GzipZeros
{
    QByteArray head;
    QByteArray block;
};

GzipZeros gzipZeros()
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray zeros(1 << 20, '\0');
    // A full flush ends each block on a byte boundary without reference to the one before.
    const auto flush = [&stream, &zeros] {
        QByteArray out(1 << 16, '\0');
        stream.next_in = reinterpret_cast<Bytef *>(zeros.data());
        stream.avail_in = uInt(zeros.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        EXPECT_EQ(deflate(&stream, Z_FULL_FLUSH), Z_OK);
        out.truncate(out.size() - qsizetype(stream.avail_out));
        return out;
    };
    GzipZeros gzip;
    gzip.head = flush();
    gzip.block = flush();
    deflateEnd(&stream);
    return gzip;
}

// An answer compressed on the wire is taken as it comes, never expanded: the limits count what
// arrives, which is what is kept, so a small answer cannot grow into gigabytes.
TEST(UpdateHttpClient, TakesAnAnswerCompressedOnTheWireAsItArrives)
{
    const GzipZeros gzip = gzipZeros();
    QByteArray bomb = gzip.head; // 8 MB that expand to about 8 GiB
    while (bomb.size() < (8 << 20))
        bomb += gzip.block;
    LocalHttpServer server;
    LocalHttpServer::Response compressed{200, bomb, false};
    compressed.headers = "Content-Encoding: gzip\r\n";
    server.route("/paket.zip", compressed);
    LocalHttpServer::Response endless{200, gzip.block, false, true};
    endless.headers = compressed.headers;
    endless.lead = gzip.head;
    server.route("/upd.ini", endless);
    UpdateHttpClient client;
    ScratchDir dir;
    const QString file = dir.file(QStringLiteral("paket.zip"));

    client.download(QUrl(server.address() + QStringLiteral("/paket.zip")), file);
    EXPECT_EQ(QFileInfo(file).size(), bomb.size());
    EXPECT_EQ(server.requests().last().headers.value("accept-encoding"), "identity");

    try {
        client.get(QUrl(server.address() + QStringLiteral("/upd.ini")));
        ADD_FAILURE() << "no error";
    } catch (const AppException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ist größer als die erlaubten 4 MB")))
            << e.message().toStdString();
    }
}

// A line that trickles ends once its rate has stayed below the floor for the window, and leaves no
// file behind; a slow line above the floor passes, however long it takes.
TEST(UpdateHttpClient, EndsATransferWhoseRateStaysBelowTheFloor)
{
    LocalHttpServer server;
    LocalHttpServer::Response trickle{200, QByteArray(2000, 't'), false};
    trickle.trickleMs = 20; // 50 bytes a second
    server.route("/paket.zip", trickle);
    LocalHttpServer::Response slow{200, packageBytes().left(40000), false};
    slow.trickleMs = 20; // 20 KB a second, for two windows of a second
    slow.trickleBytes = 400;
    server.route("/langsam.zip", slow);
    UpdateHttpClient client;
    client.setRateFloor(300, 1024);
    ScratchDir dir;
    const QString file = dir.file(QStringLiteral("paket.zip"));

    try {
        client.download(QUrl(server.address() + QStringLiteral("/paket.zip")), file);
        ADD_FAILURE() << "no error";
    } catch (const AppException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Die Übertragung von ") + server.address() +
                                   QStringLiteral("/paket.zip ist zu langsam (weniger als 1 KB/s in 0,3 Sekunden); "
                                                  "sie wurde abgebrochen."));
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_LT(server.bodyBytesSent(), 2000);

    // A window of a second: a busy machine may hold the server's thread for a few tenths.
    client.setRateFloor(1000, 1024);
    client.download(QUrl(server.address() + QStringLiteral("/langsam.zip")), file);
    EXPECT_EQ(readFile(file), slow.body);
}

struct FailureCase
{
    const char *what;
    std::function<QString(LocalHttpServer &)> url;
    const char *message; // part of the German message
    // Short only where the time-out is what is tested: a server that answers may take its time.
    int timeoutMs = kStartMs;
};

class UpdateHttpClientFailure : public testing::TestWithParam<FailureCase>
{
};

TEST_P(UpdateHttpClientFailure, Throws)
{
    LocalHttpServer server;
    server.route("/silent", LocalHttpServer::Response{200, QByteArray(), true});
    server.route("/broken", LocalHttpServer::Response{500, "kaputt", false});
    UpdateHttpClient client;
    client.setTimeout(GetParam().timeoutMs);
    try {
        client.get(QUrl(GetParam().url(server)));
        ADD_FAILURE() << "no error";
    } catch (const AppException &e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(GetParam().message))) << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateHttpClientFailure,
    testing::Values(
        FailureCase{"NotFound", [](LocalHttpServer &s) { return s.address() + QStringLiteral("/fehlt.zip"); },
                    "/fehlt.zip ist auf dem Server nicht vorhanden."},
        FailureCase{"ServerError", [](LocalHttpServer &s) { return s.address() + QStringLiteral("/broken"); },
                    "/broken den Fehler 500."},
        FailureCase{"TimeOut", [](LocalHttpServer &s) { return s.address() + QStringLiteral("/silent"); },
                    "Der Server 127.0.0.1 antwortet nicht (Zeitüberschreitung).", 300},
        FailureCase{"Refused",
                    [](LocalHttpServer &) { return QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort()); },
                    "Der Server 127.0.0.1 hat die Verbindung abgelehnt."},
        FailureCase{"FileScheme", [](LocalHttpServer &) { return QStringLiteral("file:///etc/hostname"); },
                    "Ungültige Adresse: file:///etc/hostname"},
        FailureCase{"FtpScheme", [](LocalHttpServer &) { return QStringLiteral("ftp://127.0.0.1/x.zip"); },
                    "Ungültige Adresse"}),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.what); });

// The proxy of the settings carries the request, with the deciphered credentials.
TEST(UpdateHttpClient, GoesThroughTheProxyOfTheSettings)
{
    UpdateStation station;
    LocalHttpServer proxy;
    proxy.route("http://update.test/portal/ozmupd.php?action=lea", "[RZF]\r\n");
    proxy.requireProxyAuthorization("Basic " + QByteArray("anna:geheim 1").toBase64());
    TLocSettings &settings = station.settings();
    settings.proxy = QStringLiteral("J");
    settings.proxyserver = QStringLiteral("127.0.0.1");
    settings.proxyport = proxy.port();
    settings.proxyuser = EncryptProxyCredential(QStringLiteral("anna"));
    settings.proxypw = EncryptProxyCredential(QStringLiteral("geheim 1"));

    UpdateHttpClient client;
    client.setProxy(ProxyFromSettings(settings));
    EXPECT_EQ(client.get(QUrl(QStringLiteral("http://update.test/portal/ozmupd.php?action=lea"))), "[RZF]\r\n");
    ASSERT_FALSE(proxy.requests().isEmpty());
    EXPECT_EQ(proxy.requests().last().target, "http://update.test/portal/ozmupd.php?action=lea");
}

// Without "J" the client goes direct, whatever the environment names as proxy.
TEST(UpdateHttpClient, GoesDirectWithoutTheProxySwitch)
{
    UpdateStation station;
    const ScopedEnv env("http_proxy", "http://127.0.0.1:" + QByteArray::number(closedPort()));
    LocalHttpServer server;
    server.route("/x", "direct");
    station.settings().proxy = QStringLiteral("N");
    station.settings().proxyserver = QStringLiteral("127.0.0.1");
    station.settings().proxyport = closedPort();

    UpdateHttpClient client;
    client.setProxy(ProxyFromSettings(station.settings()));
    EXPECT_EQ(client.proxy().type(), QNetworkProxy::NoProxy);
    EXPECT_EQ(client.get(QUrl(server.address() + QStringLiteral("/x"))), "direct");
}

} // namespace

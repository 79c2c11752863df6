#include "update/UpdateHttpClient.h"

#include "LocalHttpServer.h"
#include "UpdateFixtures.h"
#include "foundation/TLocSettings.h"
#include "platform/AppException.h"
#include "update/ProxySettings.h"

#include <QBuffer>
#include <gtest/gtest.h>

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

    QBuffer target;
    target.open(QIODevice::WriteOnly);
    client.download(QUrl(server.address() + QStringLiteral("/pakete/prog.zip")), target);

    EXPECT_EQ(target.data(), bytes);
    EXPECT_EQ(begins, QList<qint64>{bytes.size()});
    ASSERT_FALSE(work.isEmpty());
    EXPECT_EQ(work.last(), bytes.size());
    EXPECT_TRUE(std::is_sorted(work.begin(), work.end()));
}

struct FailureCase
{
    const char *what;
    std::function<QString(LocalHttpServer &)> url;
    const char *message; // part of the German message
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
    client.setTimeout(300);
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
                    "Der Server 127.0.0.1 antwortet nicht (Zeitüberschreitung)."},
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

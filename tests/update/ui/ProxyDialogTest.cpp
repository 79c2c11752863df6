#include "UpdateFixtures.h"
#include "foundation/Settings.h"
#include "foundation/ui/TEditN.h"
#include "platform/AppException.h"
#include "update/ProxySettings.h"
#include "update/ui/TadminUpdateProxy.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using ::PrintTo;

struct ProxyTextCase
{
    const char *what;
    const char *text;
    const char *server;
    int port;
};

class ProxyText : public testing::TestWithParam<ProxyTextCase>
{
};

TEST_P(ProxyText, GivesServerAndPortOfTheHttpEntry)
{
    const TIEProxyServer r = ProxyServerFromText(QString::fromLatin1(GetParam().text), QStringLiteral("HTTP"));
    EXPECT_EQ(r.protocol, QStringLiteral("HTTP"));
    EXPECT_EQ(r.server, QString::fromLatin1(GetParam().server));
    EXPECT_EQ(r.port, GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyText,
    testing::Values(ProxyTextCase{"PerProtocol", "HTTP=web:8080;HTTPS=secure:8443", "web", 8080},
                    ProxyTextCase{"HttpLast", "HTTPS=secure:8443;HTTP=web:8080", "web", 8080},
                    ProxyTextCase{"OneForAll", "proxy.schule.local:3128", "proxy.schule.local", 3128},
                    // Lower-case protocol names are no "HTTP=": the first ":" of the whole text splits it.
                    ProxyTextCase{"LowerCase", "http=web:8080;https=secure:8443", "http=web", 0},
                    ProxyTextCase{"NoPort", "proxy.schule.local", "", 0},
                    ProxyTextCase{"PortNoNumber", "proxy:abc", "proxy", 0}, ProxyTextCase{"Direct", "", "", 0}),
    [](const testing::TestParamInfo<ProxyTextCase> &info) { return std::string(info.param.what); });

struct EnvironmentCase
{
    const char *what;
    const char *httpProxy;
    const char *text;
};

class SystemProxy : public testing::TestWithParam<EnvironmentCase>
{
};

// The system's proxy is the environment's http_proxy, without scheme, credentials or path.
TEST_P(SystemProxy, IsReadFromTheEnvironment)
{
    const ScopedEnv env("http_proxy", GetParam().httpProxy);
    EXPECT_EQ(GetIEProxyString(), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemProxy,
    testing::Values(EnvironmentCase{"Full", "http://anna:geheim@proxy.local:3128/", "proxy.local:3128"},
                    EnvironmentCase{"NoScheme", "10.0.0.1:8080", "10.0.0.1:8080"},
                    EnvironmentCase{"NoPort", "http://proxy.local", "proxy.local"}, EnvironmentCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<EnvironmentCase> &info) { return std::string(info.param.what); });

TEST(ProxyFromSettings, UsesTheStoredProxyOnlyWithJ)
{
    UpdateStation station;
    TLocSettings &s = station.settings();
    s.proxyserver = QStringLiteral("proxy.local");
    s.proxyport = 3128;
    s.proxyuser = EncryptProxyCredential(QStringLiteral("anna"));
    s.proxypw = EncryptProxyCredential(QStringLiteral("geheim"));

    s.proxy = QStringLiteral("N");
    EXPECT_EQ(ProxyFromSettings(s).type(), QNetworkProxy::NoProxy);

    s.proxy = QStringLiteral("J");
    const QNetworkProxy proxy = ProxyFromSettings(s);
    EXPECT_EQ(proxy.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(proxy.hostName(), QStringLiteral("proxy.local"));
    EXPECT_EQ(proxy.port(), 3128);
    EXPECT_EQ(proxy.user(), QStringLiteral("anna"));
    EXPECT_EQ(proxy.password(), QStringLiteral("geheim"));
}

class ProxyDialog : public testing::Test
{
protected:
    // The settings as the next start loads them.
    std::unique_ptr<TLocSettings> stored()
    {
        auto loaded = std::make_unique<TLocSettings>();
        LoadSettings(*loaded);
        return loaded;
    }

    UpdateStation m_station;
};

TEST_F(ProxyDialog, ShowsTheStoredSettingsWithTheCredentialsDeciphered)
{
    TLocSettings &s = m_station.settings();
    s.proxy = QStringLiteral("J");
    s.proxyserver = QStringLiteral("proxy.local");
    s.proxyport = 3128;
    s.proxyuser = EncryptProxyCredential(QStringLiteral("anna"));
    s.proxypw = EncryptProxyCredential(QStringLiteral("geheim"));

    TadminUpdateProxy dialog(s);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Proxy für Internet-Verbindung"));
    EXPECT_TRUE(dialog.cbProxy->isChecked());
    EXPECT_EQ(dialog.edIP->text(), QStringLiteral("proxy.local"));
    EXPECT_EQ(dialog.edPort->text(), QStringLiteral("3128"));
    EXPECT_EQ(dialog.eduser->text(), QStringLiteral("anna"));
    EXPECT_EQ(dialog.edpw->text(), QStringLiteral("geheim"));
    // The password is never shown.
    EXPECT_EQ(dialog.edpw->echoMode(), QLineEdit::Password);
}

TEST_F(ProxyDialog, OkStoresTheFieldsWithTheCredentialsEnciphered)
{
    TadminUpdateProxy dialog(m_station.settings());
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog, kStartMs));
    QTest::mouseClick(dialog.cbProxy, Qt::LeftButton);
    QTest::keyClicks(dialog.edIP, QStringLiteral("proxy.local"));
    dialog.edPort->clear();
    QTest::keyClicks(dialog.edPort, QStringLiteral("8080"));
    QTest::keyClicks(dialog.eduser, QStringLiteral("anna"));
    QTest::keyClicks(dialog.edpw, QStringLiteral("geheim"));
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const auto s = stored();
    EXPECT_EQ(s->proxy, QStringLiteral("J"));
    EXPECT_EQ(s->proxyserver, QStringLiteral("proxy.local"));
    EXPECT_EQ(s->proxyport, 8080);
    EXPECT_NE(s->proxyuser, QStringLiteral("anna"));
    EXPECT_NE(s->proxypw, QStringLiteral("geheim"));
    EXPECT_EQ(DecryptProxyCredential(s->proxyuser), QStringLiteral("anna"));
    EXPECT_EQ(DecryptProxyCredential(s->proxypw), QStringLiteral("geheim"));
    // Empty credentials are stored as the empty text.
    TadminUpdateProxy again(m_station.settings());
    again.eduser->clear();
    again.edpw->clear();
    again.btnOKClick();
    EXPECT_EQ(stored()->proxyuser, QString());
    EXPECT_EQ(stored()->proxypw, QString());
}

// A port that is no whole number raises before anything changes, in memory or stored.
TEST_F(ProxyDialog, APortThatIsNoNumberChangesNothing)
{
    TLocSettings &s = m_station.settings();
    s.proxy = QStringLiteral("N");
    s.proxyserver = QStringLiteral("alt");
    SaveSettings(s);
    TadminUpdateProxy dialog(s);
    dialog.cbProxy->setChecked(true);
    dialog.edIP->setText(QStringLiteral("neu"));
    dialog.edPort->setText(QStringLiteral("80a"));
    dialog.eduser->setText(QStringLiteral("anna"));

    EXPECT_THROW(dialog.btnOKClick(), ConvertError);
    EXPECT_EQ(s.proxy, QStringLiteral("N"));
    EXPECT_EQ(s.proxyserver, QStringLiteral("alt"));
    EXPECT_EQ(s.proxyuser, QString());
    EXPECT_EQ(stored()->proxyserver, QStringLiteral("alt"));
}

struct DetectCase
{
    const char *what;
    const char *httpProxy;
    const char *host;
    const char *port;
    bool ticked;
};

class ProxyDetection : public ProxyDialog, public testing::WithParamInterface<DetectCase>
{
};

TEST_P(ProxyDetection, FillsHostAndPortAndTicksWhenBothAreThere)
{
    const ScopedEnv env("http_proxy", GetParam().httpProxy);
    TadminUpdateProxy dialog(m_station.settings());
    dialog.edIP->setText(QStringLiteral("alt"));
    dialog.cbProxy->setChecked(!GetParam().ticked);
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    EXPECT_EQ(dialog.edIP->text(), QString::fromLatin1(GetParam().host));
    EXPECT_EQ(dialog.edPort->text(), QString::fromLatin1(GetParam().port));
    EXPECT_EQ(dialog.cbProxy->isChecked(), GetParam().ticked);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProxyDetection,
                         testing::Values(DetectCase{"Proxy", "http://proxy.local:3128", "proxy.local", "3128", true},
                                         DetectCase{"NoPort", "http://proxy.local", "", "0", false},
                                         DetectCase{"Direct", "", "", "0", false}),
                         [](const testing::TestParamInfo<DetectCase> &info) { return std::string(info.param.what); });

} // namespace

/*
 * Turns proxy data into the forms the update uses. The environment's http_proxy becomes a
 * "host:port" text, and that text becomes a server and port for one protocol. The per-user
 * settings become a QNetworkProxy whose user name and password are deciphered from hex with the
 * credential key. The functions keep no state of their own.
 */
#include "ProxySettings.h"

#include "foundation/Crypt.h"
#include "foundation/Secrets.h"
#include "foundation/TLocSettings.h"

#include <QUrl>

QString GetIEProxyString()
{
    QString text = qEnvironmentVariable("http_proxy").trimmed();
    if (text.isEmpty())
        return QString();
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("http://"));
    const QUrl url(text);
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    // port() is -1 when the URL names no port, and then the host stands alone.
    return url.port() < 0 ? url.host() : url.host() + QLatin1Char(':') + QString::number(url.port());
}

TIEProxyServer ProxyServerFromText(const QString &text, const QString &protocol)
{
    TIEProxyServer r;
    r.protocol = protocol;
    QString s = text;
    if (s.isEmpty())
        return r;
    const QString marker = protocol + QLatin1Char('=');
    const qsizetype at = s.indexOf(marker);
    // For example, "http=p1:80;https=p2:443" with protocol "https" leaves "p2:443", which gives
    // server "p2" and port 443. Without the marker the whole text is read as one server.
    if (at >= 0) {
        s = s.mid(at + marker.size());
        const qsizetype semicolon = s.indexOf(QLatin1Char(';'));
        if (semicolon >= 0)
            s.truncate(semicolon);
    }
    const qsizetype colon = s.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        bool ok = false;
        const int port = s.mid(colon + 1).toInt(&ok);
        r.port = ok ? port : 0;
        r.server = s.left(colon);
    }
    return r;
}

void GetIEProxyServer(const QString &protocol, TIEProxyServer &r)
{
    r = ProxyServerFromText(GetIEProxyString(), protocol);
}

QString EncryptProxyCredential(const QString &plain)
{
    return EncryptToHex(plain, Secrets::proxyCredentialKey());
}

QString DecryptProxyCredential(const QString &hex)
{
    return DecryptFromHex(hex, Secrets::proxyCredentialKey());
}

QNetworkProxy ProxyFromSettings(const TLocSettings &settings)
{
    if (settings.proxy != QLatin1String("J"))
        return QNetworkProxy(QNetworkProxy::NoProxy);
    // The stored port is clamped so it cannot wrap in quint16: 70000 becomes 65535 and -1 becomes
    // 0.
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, settings.proxyserver,
                        quint16(std::clamp(settings.proxyport, 0, 65535)));
    // Both values are deciphered before either is set, and a CryptError clears both. The proxy
    // then runs without credentials rather than with half of them.
    try {
        const QString password = DecryptProxyCredential(settings.proxypw);
        const QString user = DecryptProxyCredential(settings.proxyuser);
        proxy.setUser(user);
        proxy.setPassword(password);
    } catch (const CryptError &) {
        proxy.setUser(QString());
        proxy.setPassword(QString());
    }
    return proxy;
}

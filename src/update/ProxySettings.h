#pragma once

#include <QNetworkProxy>
#include <QString>

class TLocSettings;

// The system's proxy for one protocol, as read by GetIEProxyServer.
struct TIEProxyServer
{
    QString protocol;
    QString server;
    int port = 0;
};

// The system's proxy text: the host and port of the environment variable http_proxy as "host:port"
// (scheme, user, password and path left out), the host alone when it names no port; "" when unset.
QString GetIEProxyString();
// Fills r with the system's proxy for the protocol (ProxyServerFromText of GetIEProxyString).
void GetIEProxyServer(const QString &protocol, TIEProxyServer &r);
// Reads a proxy text for the protocol: when it holds protocol + "=" (case-sensitive), the part after
// it up to ";"; then server and port are the parts before and after its first ":" (port 0 when that is
// no number). Without ":" server and port stay empty and 0.
TIEProxyServer ProxyServerFromText(const QString &text, const QString &protocol);

// The user name and password of the proxy are stored enciphered under the credential key.
QString EncryptProxyCredential(const QString &plain);
QString DecryptProxyCredential(const QString &hex);

// The proxy the update's HTTP client uses under the per-user settings: none unless proxy is "J";
// else proxyserver and proxyport with the deciphered user name and password (both empty when
// deciphering fails).
QNetworkProxy ProxyFromSettings(const TLocSettings &settings);

#include "UpdateHttpClient.h"

#include "UpdateError.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// What went wrong, for the operator: Qt's own texts are English.
QString failureText(const QNetworkReply &reply, const QUrl &url)
{
    const QString address = url.toDisplayString(QUrl::RemoveUserInfo);
    const QString host = url.host();
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Der Server ") + host + QStringLiteral(" hat die Verbindung abgelehnt.");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("Der Server ") + host + QStringLiteral(" hat die Verbindung vorzeitig beendet.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Der Server ") + host + QStringLiteral(" wurde nicht gefunden.");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("Der Server ") + host + QStringLiteral(" antwortet nicht (Zeitüberschreitung).");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Die sichere Verbindung zum Server ") + host +
               QStringLiteral(" konnte nicht aufgebaut werden.");
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return QStringLiteral("Es besteht keine Netzwerkverbindung.");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("Der Proxy-Server ist nicht erreichbar.");
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("Der Proxy-Server verlangt eine Anmeldung mit gültigem Benutzer und Kennwort.");
    case QNetworkReply::AuthenticationRequiredError:
        return QStringLiteral("Der Server verlangt eine Anmeldung für ") + address + QLatin1Char('.');
    case QNetworkReply::ContentNotFoundError:
        return address + QStringLiteral(" ist auf dem Server nicht vorhanden.");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("Der Server leitet ") + address + QStringLiteral(" nicht zulässig weiter.");
    default:
        break;
    }
    if (status >= 400)
        return QStringLiteral("Der Server meldet für ") + address + QStringLiteral(" den Fehler %1.").arg(status);
    return QStringLiteral("Die Übertragung von ") + address +
           QStringLiteral(" ist fehlgeschlagen (Netzwerkfehler %1).").arg(int(reply.error()));
}

} // namespace

UpdateHttpClient::UpdateHttpClient(QObject *parent) : QObject(parent)
{
    m_nam.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

UpdateHttpClient::~UpdateHttpClient() = default;

QByteArray UpdateHttpClient::get(const QUrl &url)
{
    QByteArray body;
    run(url, [&body](const QByteArray &chunk) {
        body += chunk;
        return true;
    });
    return body;
}

void UpdateHttpClient::download(const QUrl &url, QIODevice &target)
{
    run(url, [&target](const QByteArray &chunk) { return target.write(chunk) == chunk.size(); });
}

void UpdateHttpClient::disconnectFromHost()
{
    m_nam.clearConnectionCache();
}

void UpdateHttpClient::run(const QUrl &url, const std::function<bool(const QByteArray &)> &sink)
{
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw UpdateError(QStringLiteral("Ungültige Adresse: ") + url.toDisplayString(QUrl::RemoveUserInfo));

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/html"));
    request.setRawHeader("Cache-Control", "no-cache");
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    request.setTransferTimeout(m_timeoutMs);
    m_nam.setProxy(m_proxy);

    QNetworkReply *reply = m_nam.get(request);
    bool written = true;
    QEventLoop loop;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (onWorkBegin)
            onWorkBegin(std::max<qint64>(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), 0));
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, &sink, &written] {
        if (written && !sink(reply->readAll())) {
            written = false;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (onWork)
            onWork(received);
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();

    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = error == QNetworkReply::NoError ? QString() : failureText(*reply, url);
    if (written && error == QNetworkReply::NoError && !sink(reply->readAll()))
        written = false;
    reply->deleteLater();
    if (!written)
        throw UpdateError(QStringLiteral("Die Daten von ") + url.toDisplayString(QUrl::RemoveUserInfo) +
                          QStringLiteral(" können nicht gespeichert werden."));
    if (error != QNetworkReply::NoError)
        throw UpdateError(errorText);
}

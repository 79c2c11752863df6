#include "UpdateHttpClient.h"

#include "UpdateError.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkReply>
#include <QNetworkRequest>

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
    const QString errorText = reply->errorString();
    if (written && error == QNetworkReply::NoError && !sink(reply->readAll()))
        written = false;
    reply->deleteLater();
    if (!written)
        throw UpdateError(QStringLiteral("Die Daten von ") + url.toDisplayString(QUrl::RemoveUserInfo) +
                          QStringLiteral(" können nicht gespeichert werden."));
    if (error != QNetworkReply::NoError)
        throw UpdateError(errorText);
}

#pragma once

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QObject>
#include <QUrl>
#include <functional>

class QIODevice;

// The HTTP client of the online update. Requests block their caller but run the event loop while
// they wait, so windows stay responsive. Only http and https; a request that transfers nothing for
// the time-out fails. Every failure throws UpdateError.
class UpdateHttpClient final : public QObject
{
    Q_OBJECT

public:
    explicit UpdateHttpClient(QObject *parent = nullptr);
    ~UpdateHttpClient() override;

    void setProxy(const QNetworkProxy &proxy) { m_proxy = proxy; }
    QNetworkProxy proxy() const { return m_proxy; }
    // Milliseconds without any transfer after which a request fails.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }

    // The body of a GET request.
    QByteArray get(const QUrl &url);
    // A GET request whose body is written to target as it arrives.
    void download(const QUrl &url, QIODevice &target);
    // Closes the open connections.
    void disconnectFromHost();

    // The announced size of the transfer that begins (0 when unknown), then the bytes received so far.
    std::function<void(qint64)> onWorkBegin;
    std::function<void(qint64)> onWork;

private:
    void run(const QUrl &url, const std::function<bool(const QByteArray &)> &sink);

    QNetworkAccessManager m_nam;
    QNetworkProxy m_proxy{QNetworkProxy::NoProxy};
    int m_timeoutMs = 30000;
};

#pragma once

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QObject>
#include <QUrl>
#include <functional>

// The HTTP client of the online update. Requests block their caller but run the event loop while
// they wait, so windows stay responsive. Only http and https; a request that transfers nothing for
// the time-out fails, so does one whose rate stays below the floor for the floor's window (a line that
// trickles), and so does an answer longer than its limit, as soon as it is announced or received. The
// answer is asked for and taken as the server sends it, never expanded on the way: a server can neither
// fill the memory nor the disk. Every failure throws UpdateError.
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
    // A transfer that receives fewer than bytesPerSecond on average over the last windowMs fails.
    void setRateFloor(int windowMs, qint64 bytesPerSecond)
    {
        m_floorWindowMs = windowMs;
        m_floorBytesPerSecond = bytesPerSecond;
    }

    // The largest answer to a request for a text (the update list, the package location).
    static constexpr qint64 kTextLimit = qint64(4) << 20;
    // The largest package: what the installer takes from one.
    static constexpr qint64 kPackageLimit = qint64(2) << 30;

    // The body of a GET request, at most limit bytes.
    QByteArray get(const QUrl &url, qint64 limit = kTextLimit);
    // The limit of download() without one; kPackageLimit unless a test sets a smaller one.
    void setPackageLimit(qint64 bytes) { m_packageLimit = bytes; }
    qint64 packageLimit() const { return m_packageLimit; }

    // A GET request whose body is written to the new file path as it arrives, at most limit bytes.
    // After a failure no file is left there.
    void download(const QUrl &url, const QString &path, qint64 limit);
    void download(const QUrl &url, const QString &path) { download(url, path, m_packageLimit); }
    // Closes the open connections.
    void disconnectFromHost();

    // The announced size of the transfer that begins (0 when unknown), then the bytes received so far.
    std::function<void(qint64)> onWorkBegin;
    std::function<void(qint64)> onWork;

private:
    void run(const QUrl &url, qint64 limit, const std::function<bool(const QByteArray &)> &sink);

    QNetworkAccessManager m_nam;
    QNetworkProxy m_proxy{QNetworkProxy::NoProxy};
    int m_timeoutMs = 30000;
    qint64 m_packageLimit = kPackageLimit;
    // 1 KB/s: a slow school line passes, a server that sends a byte now and then does not.
    int m_floorWindowMs = 30000;
    qint64 m_floorBytesPerSecond = 1024;
};

/*
 * Performs the update's blocking GET requests over one QNetworkAccessManager. get collects the
 * body in memory and download streams it into a file; both pass each chunk through a sink to run.
 * run builds the request with the client's proxy and time-out, then spins a local event loop until
 * the reply finishes. On the way it watches the announced length, the bytes actually taken and a
 * timer-driven rate floor. Afterwards the flags set by the handlers become German UpdateError
 * texts, checked in a fixed order, with Qt's own errors translated by failureText.
 */
#include "UpdateHttpClient.h"

#include "UpdateError.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <deque>

namespace {

// How far the network may read ahead of what was taken.
constexpr qint64 kReadAhead = qint64(1) << 20;

// A network time-out and a transfer that stalled before its first byte both use this text, so the
// user sees one message for both.
QString noAnswer(const QString &host)
{
    return QStringLiteral("Der Server ") + host + QStringLiteral(" antwortet nicht (Zeitüberschreitung).");
}

// What went wrong, for the operator: Qt's own texts are English.
QString failureText(const QNetworkReply &reply, const QUrl &url)
{
    // User info is removed, so a password inside the URL never reaches a message.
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
    // A transfer time-out ends the reply as cancelled, so both cases read as no answer. run's own
    // aborts also end here, but run reports its flags before it uses this text.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return noAnswer(host);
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
    // Errors not named above fall back to the HTTP status when there is one; for example, 503
    // gives "den Fehler 503". Otherwise Qt's error number is shown.
    if (status >= 400)
        return QStringLiteral("Der Server meldet für ") + address + QStringLiteral(" den Fehler %1.").arg(status);
    return QStringLiteral("Die Übertragung von ") + address +
           QStringLiteral(" ist fehlgeschlagen (Netzwerkfehler %1).").arg(int(reply.error()));
}

} // namespace

UpdateHttpClient::UpdateHttpClient(QObject *parent) : QObject(parent)
{
    // Redirects are followed, except those from https to http.
    m_nam.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

UpdateHttpClient::~UpdateHttpClient() = default;

QByteArray UpdateHttpClient::get(const QUrl &url, qint64 limit)
{
    QByteArray body;
    // This sink never refuses, so only the limit or the network can end the transfer early. run
    // then throws and the partial body is dropped.
    run(url, limit, [&body](const QByteArray &chunk) {
        body += chunk;
        return true;
    });
    return body;
}

void UpdateHttpClient::download(const QUrl &url, const QString &path, qint64 limit)
{
    QFile file(path);
    // Truncate means an existing file under that name is overwritten from its start.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw UpdateError(QStringLiteral("Kann ") + path + QStringLiteral(" nicht anlegen."));
    try {
        // A short write makes the sink return false, so run aborts the reply and throws.
        run(url, limit, [&file](const QByteArray &chunk) { return file.write(chunk) == chunk.size(); });
        if (!file.flush())
            throw UpdateError(QStringLiteral("Kann ") + path + QStringLiteral(" nicht schreiben."));
    } catch (...) {
        // Whatever fails, run's errors included, the partial file is removed and the error is
        // rethrown unchanged.
        file.remove();
        throw;
    }
}

void UpdateHttpClient::disconnectFromHost()
{
    // Dropping the cached connections makes the next request open a fresh one.
    m_nam.clearConnectionCache();
}

void UpdateHttpClient::run(const QUrl &url, qint64 limit, const std::function<bool(const QByteArray &)> &sink)
{
    const QString scheme = url.scheme();
    // Schemes other than http and https are refused before any request exists.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw UpdateError(QStringLiteral("Ungültige Adresse: ") + url.toDisplayString(QUrl::RemoveUserInfo));

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/html"));
    request.setRawHeader("Cache-Control", "no-cache");
    // Naming the encoding turns off the network's own expansion of compressed answers: the limits count
    // what arrives, which is what is kept, and a few megabytes cannot grow into gigabytes.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    request.setTransferTimeout(m_timeoutMs);
    // The proxy is set anew for every request, so a setProxy between requests takes effect on the
    // next one.
    m_nam.setProxy(m_proxy);

    QNetworkReply *reply = m_nam.get(request);
    // The network reads no further ahead than this, so memory stays flat however fast data comes.
    reply->setReadBufferSize(kReadAhead);
    bool written = true;
    bool tooLarge = false;
    bool stalled = false;
    qint64 received = 0;
    qint64 arrived = 0;
    QEventLoop loop;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, limit, &tooLarge] {
        // A missing or unreadable Content-Length counts as 0 and never exceeds the limit. The
        // limit is then enforced on the bytes themselves by takeArrived.
        const qint64 announced = std::max<qint64>(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), 0);
        if (announced > limit) {
            tooLarge = true;
            // The abort emits finished, which ends the event loop.
            reply->abort();
            return;
        }
        if (onWorkBegin)
            onWorkBegin(announced);
    });
    // Takes what has arrived, up to one byte past the limit, and stops the transfer at a fault.
    const auto takeArrived = [reply, limit, &sink, &written, &tooLarge, &received] {
        while (written && !tooLarge && reply->bytesAvailable() > 0) {
            // Reading at most limit - received + 1 bytes is enough to prove an excess. For
            // example, with the whole limit already taken exactly one more byte is read, received
            // becomes limit + 1 and tooLarge is set. That chunk never reaches the sink.
            const QByteArray chunk = reply->read(std::min(reply->bytesAvailable(), limit - received + 1));
            received += chunk.size();
            if (received > limit)
                tooLarge = true;
            else if (!sink(chunk))
                written = false;
        }
        if (!written || tooLarge)
            reply->abort();
    };
    connect(reply, &QNetworkReply::readyRead, this, takeArrived);
    // arrived counts what the network received, including bytes not yet read. The rate floor
    // measures this count, not what the sink took.
    connect(reply, &QNetworkReply::downloadProgress, this, [this, &arrived](qint64 bytes, qint64) {
        arrived = bytes;
        if (onWork)
            onWork(bytes);
    });
    // The time-out sees silence only; a server that sends a byte now and then is ended by the rate over
    // the last window, measured from what had arrived at each tick.
    QTimer floorCheck;
    QElapsedTimer clock;
    // Holds samples of (ms since start, arrived). The (0, 0) entry lets the first window be
    // measured from the start of the transfer.
    std::deque<std::pair<qint64, qint64>> marks{{0, 0}};
    if (m_floorWindowMs > 0 && m_floorBytesPerSecond > 0) {
        // The timer ticks about 30 times per window, and at most every 10 ms; the default 30000 ms
        // window ticks every 1000 ms.
        floorCheck.setInterval(std::max(m_floorWindowMs / 30, 10));
        connect(&floorCheck, &QTimer::timeout, this, [this, reply, &clock, &marks, &arrived, &stalled] {
            const qint64 now = clock.elapsed();
            marks.emplace_back(now, arrived);
            // The front sample is dropped only while the second one is already a full window old.
            // The front thus stays the newest sample that is at least one window back, and the
            // rate spans a full window.
            while (marks.size() > 2 && now - marks[1].first >= m_floorWindowMs)
                marks.pop_front();
            const auto [since, before] = marks.front();
            // Multiplying instead of dividing keeps the test in integers. With the defaults of
            // 1024 B/s over 30000 ms, fewer than 30720 bytes in that span abort the transfer.
            if (now - since >= m_floorWindowMs && (arrived - before) * 1000 < m_floorBytesPerSecond * (now - since)) {
                stalled = true;
                reply->abort();
            }
        });
        clock.start();
        floorCheck.start();
    }
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that is already finished has already emitted its finished signal, and exec would
    // wait for it forever.
    if (!reply->isFinished())
        loop.exec();
    // Once the loop has ended, no further tick may sample or abort.
    floorCheck.stop();

    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = error == QNetworkReply::NoError ? QString() : failureText(*reply, url);
    // Data that came after the last readyRead is taken only on success; what a failed reply left
    // unread is dropped.
    if (error == QNetworkReply::NoError)
        takeArrived();
    reply->deleteLater();
    // run's own flags are checked before the network error, because its aborts also show as a
    // cancel error. limit >> 20 shows whole megabytes: kPackageLimit shows 2048.
    if (tooLarge)
        throw UpdateError(
            QStringLiteral("Die Antwort von ") + url.toDisplayString(QUrl::RemoveUserInfo) +
            QStringLiteral(" ist größer als die erlaubten %1 MB; die Übertragung wurde abgebrochen.").arg(limit >> 20));
    if (!written)
        throw UpdateError(QStringLiteral("Die Daten von ") + url.toDisplayString(QUrl::RemoveUserInfo) +
                          QStringLiteral(" können nicht gespeichert werden."));
    if (stalled && arrived == 0)
        throw UpdateError(noAnswer(url.host()));
    if (stalled) {
        // The German locale writes the figures with 'g' and three digits: the defaults show as 1
        // KB/s and 30 seconds.
        const QLocale german(QLocale::German);
        throw UpdateError(QStringLiteral("Die Übertragung von ") + url.toDisplayString(QUrl::RemoveUserInfo) +
                          QStringLiteral(" ist zu langsam (weniger als %1 KB/s in %2 Sekunden); sie wurde "
                                         "abgebrochen.")
                              .arg(german.toString(double(m_floorBytesPerSecond) / 1024, 'g', 3),
                                   german.toString(m_floorWindowMs / 1000.0, 'g', 3)));
    }
    if (error != QNetworkReply::NoError)
        throw UpdateError(errorText);
}

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>

// A small HTTP server on 127.0.0.1 for the update tests. It answers GET requests from a table of
// routes (404 for any other target), can stay silent for one target (time-outs), send without end or
// trickle, records every request, and serves as an HTTP proxy too: a proxy request's target is the
// absolute URL, and the server can insist on proxy credentials first.
class LocalHttpServer final : public QObject
{
    Q_OBJECT

public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        bool silent = false; // never answers
        // Sends body over and over without end (no Content-Length), as a broken or hostile server
        // would; it stops when the client goes, after kEndlessLimit bytes or after kEndlessSeconds.
        bool endless = false;
        qint64 announced = -1; // a Content-Length to send in place of the body's size
        QByteArray headers{};  // further header lines, each ending in CR LF ("Content-Encoding: gzip\r\n")
        QByteArray lead{};     // an endless answer's bytes before the first repetition of body
        // Sends the body trickleBytes at a time, one piece every trickleMs, as a stalling line would.
        int trickleMs = 0;
        int trickleBytes = 1;
    };
    static constexpr qint64 kEndlessLimit = qint64(16) << 30;
    static constexpr int kEndlessSeconds = 300;
    struct Request
    {
        QByteArray target;                     // path and query, or the absolute URL of a proxy request
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    LocalHttpServer();
    ~LocalHttpServer() override;

    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>"
    QString address() const;

    void route(const QByteArray &target, const Response &response) { m_routes.insert(target, response); }
    void route(const QByteArray &target, const QByteArray &body) { route(target, Response{200, body, false}); }
    // Requests without this Proxy-Authorization value get 407 with a Basic challenge.
    void requireProxyAuthorization(const QByteArray &value) { m_proxyAuthorization = value; }

    const QList<Request> &requests() const { return m_requests; }
    QList<QByteArray> targets() const;
    // The bytes of bodies sent so far.
    qint64 bodyBytesSent() const { return m_bodyBytes; }

private:
    void serve(QTcpSocket *socket);
    void sendEndless(QTcpSocket *socket, const QByteArray &lead, const QByteArray &block);
    void sendTrickle(QTcpSocket *socket, const Response &response);

    QTcpServer m_server;
    QHash<QByteArray, Response> m_routes;
    QByteArray m_proxyAuthorization;
    QList<Request> m_requests;
    qint64 m_bodyBytes = 0;
};

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort();

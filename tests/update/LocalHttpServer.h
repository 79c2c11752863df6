#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>

// A small HTTP server on 127.0.0.1 for the update tests. It answers GET requests from a table of
// routes (404 for any other target), can stay silent for one target (time-outs), records every
// request, and serves as an HTTP proxy too: a proxy request's target is the absolute URL, and the
// server can insist on proxy credentials first.
class LocalHttpServer final : public QObject
{
    Q_OBJECT

public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        bool silent = false; // never answers
    };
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

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QByteArray, Response> m_routes;
    QByteArray m_proxyAuthorization;
    QList<Request> m_requests;
};

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort();

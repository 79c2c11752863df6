/*
 * Runs the test HTTP server. The constructor listens on a free local port and sends each new
 * connection's readyRead to serve. serve gathers a request head, records it, picks a route or 404,
 * applies the proxy check, and writes the status and headers. The body then goes out in one of
 * three ways: a single write, sendEndless (which refills on bytesWritten), or sendTrickle (which
 * writes one piece per timer tick). Each of the three adds what it writes to m_bodyBytes. Sockets
 * are children of the server, so they end with it.
 */
#include "LocalHttpServer.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Only the status codes the tests use get their own phrase; any other, 500 included, says Error.
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 407:
        return "Proxy Authentication Required";
    default:
        return "Error";
    }
}

} // namespace

LocalHttpServer::LocalHttpServer()
{
    EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // Loops because several connections may be pending for one signal; parenting each socket
        // to the server ties its life to the server's.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

LocalHttpServer::~LocalHttpServer() = default;

QString LocalHttpServer::address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QList<QByteArray> LocalHttpServer::targets() const
{
    QList<QByteArray> result;
    for (const Request &request : m_requests)
        result.append(request.target);
    return result;
}

void LocalHttpServer::serve(QTcpSocket *socket)
{
    // The head of a GET request, which has no body; more data waits for the next readyRead.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    // Until the blank line that ends the head arrives, the bytes so far stay in the socket's
    // buffer property and serve waits for the next readyRead.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("buffer", buffer);
        return;
    }
    // Bytes after the head are kept as the start of a next request on the same socket.
    socket->setProperty("buffer", buffer.mid(end + 4));
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    Request request;
    // The target is the second word of the request line, e.g. "/x" in "GET /x HTTP/1.1"; a request
    // line without a space gives an empty target.
    request.target = lines.value(0).split(' ').value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // colon > 0 skips lines with no header name, such as an empty one or one starting with a
        // colon.
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    m_requests.append(request);

    Response response = m_routes.value(request.target, Response{404, "not found", false});
    QByteArray extra;
    // The proxy check overrides any route, even a silent one, so a request without the expected
    // credentials always gets 407.
    if (!m_proxyAuthorization.isEmpty() && request.headers.value("proxy-authorization") != m_proxyAuthorization) {
        response = Response{407, QByteArray(), false};
        extra = "Proxy-Authenticate: Basic realm=\"proxy\"\r\n";
    }
    // A silent route records the request but writes nothing, leaving the client to time out.
    if (response.silent)
        return;
    const QByteArray status =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    extra += response.headers;
    if (response.endless) {
        socket->write(status + extra + "Connection: close\r\n\r\n");
        sendEndless(socket, response.lead, response.body);
        return;
    }
    // announced lets Content-Length differ from the body, e.g. 3 GiB announced for a 2-byte body.
    const qint64 length = response.announced >= 0 ? response.announced : response.body.size();
    socket->write(status + "Content-Length: " + QByteArray::number(length) + "\r\n" + extra +
                  "Connection: close\r\n\r\n");
    if (response.trickleMs > 0) {
        sendTrickle(socket, response);
        return;
    }
    socket->write(response.body);
    m_bodyBytes += response.body.size();
    // disconnectFromHost closes the connection only once the pending bytes have been written.
    socket->disconnectFromHost();
}

void LocalHttpServer::sendEndless(QTcpSocket *socket, const QByteArray &lead, const QByteArray &block)
{
    // Writes a few blocks ahead of the client, more as they leave, so the server's own memory stays flat.
    QByteArray chunk = block.isEmpty() ? QByteArray(1 << 16, 'x') : block;
    // Doubles until at least 64 KiB, e.g. a 10-byte block becomes 81920 bytes after 13 doublings.
    while (chunk.size() < (1 << 16))
        chunk += chunk;
    QElapsedTimer clock;
    clock.start();
    const auto fill = [this, socket, chunk, clock] {
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        if (m_bodyBytes >= kEndlessLimit || clock.hasExpired(qint64(kEndlessSeconds) * 1000)) {
            socket->disconnectFromHost();
            return;
        }
        // Keeps about four chunks queued; each bytesWritten tops the queue up again.
        while (socket->bytesToWrite() < 4 * chunk.size()) {
            socket->write(chunk);
            m_bodyBytes += chunk.size();
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, this, fill);
    socket->write(lead);
    m_bodyBytes += lead.size();
    fill();
}

void LocalHttpServer::sendTrickle(QTcpSocket *socket, const Response &response)
{
    // The timer is a child of the socket, so it goes with the socket; sent is shared so the count
    // survives between ticks.
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, this,
            [this, socket, timer, sent, body = response.body, piece = response.trickleBytes] {
                if (socket->state() != QAbstractSocket::ConnectedState || *sent >= body.size()) {
                    timer->stop();
                    socket->disconnectFromHost();
                    return;
                }
                const QByteArray chunk = body.mid(*sent, piece);
                socket->write(chunk);
                *sent += chunk.size();
                m_bodyBytes += chunk.size();
            });
    timer->start(response.trickleMs);
}

// The listening server is destroyed on return, so the port it had is closed when the caller gets
// it.
quint16 closedPort()
{
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    return server.serverPort();
}

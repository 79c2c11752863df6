/*
 * Keeps one running instance per key: start first tries to hand its arguments to an instance that
 * already listens, and only when none connects within a second does it open its own local server.
 * A later start sends its arguments as a QDataStream-encoded QStringList; the listening instance
 * decodes them and emits activationRequested.
 */
#include "SingleInstance.h"

#include "foundation/InstalledFiles.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent), m_key(key) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultKey()
{
    return InstalledFiles::instanceSocket();
}

bool SingleInstance::sendToRunning(const QStringList &arguments)
{
    QLocalSocket socket;
    socket.connectToServer(m_key);
    if (!socket.waitForConnected(1000))
        return false;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << arguments;
    socket.write(data);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::start(const QStringList &arguments)
{
    if (sendToRunning(arguments))
        return false;
    m_server = new QLocalServer(this);
    // Restricts the socket to the user who runs the program.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_key)) {
        // A socket file left by a program that died: nobody answered on it, so it is stale.
        QLocalServer::removeServer(m_key);
        if (!m_server->listen(m_key))
            return true; // no guard possible; run anyway rather than refuse to start
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readConnection);
    return true;
}

void SingleInstance::readConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Each readyRead decodes all bytes received so far as one argument list.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QStringList arguments;
            QDataStream in(socket->readAll());
            in >> arguments;
            emit activationRequested(arguments);
        });
    }
}

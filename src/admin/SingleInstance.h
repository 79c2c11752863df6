#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

// One running program per user: the first start listens on a local socket in the user's private
// runtime folder; a later start hands it its command line and ends.
class SingleInstance final : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket of this user.
    static QString defaultKey();

    // True when this process is the first instance and now listens. False when another instance runs;
    // it has then been sent the arguments and asked to come to the front.
    bool start(const QStringList &arguments);

signals:
    // A later start asked this instance to come to the front.
    void activationRequested(const QStringList &arguments);

private:
    bool sendToRunning(const QStringList &arguments);
    void readConnection();

    QString m_key;
    QLocalServer *m_server = nullptr;
};

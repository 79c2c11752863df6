#pragma once

#include <QObject>

// What the clip page may call: the only object it sees through the web channel.
class RuffleBridge final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

public slots:
    void pageReady() { emit ready(); }
    void firstFrame() { emit shown(); }
    void frame(int frame1Based) { emit frameReported(frame1Based); }
    void failed(const QString &why) { emit loadFailed(why); }

signals:
    void ready();
    void shown();
    void frameReported(int frame1Based);
    void loadFailed(const QString &why);
};

#pragma once

#include "RunContext.h"
#include "Settings.h"

#include <QString>

// The settings of the Windows user, rather than of the station or of all stations: update source,
// proxy and the last backup folder. One instance, ctx().locSettings.
class TLocSettings final : public TSettings
{
    Q_OBJECT
    Q_PROPERTY(double lastRun MEMBER lastRun)
    Q_PROPERTY(bool initialized MEMBER initialized)
    Q_PROPERTY(bool nowaitaftertest MEMBER nowaitaftertest)
    Q_PROPERTY(int proxyport MEMBER proxyport)
    Q_PROPERTY(QString updDir MEMBER updDir)
    Q_PROPERTY(QString proxy MEMBER proxy)
    Q_PROPERTY(QString proxyserver MEMBER proxyserver)
    Q_PROPERTY(QString proxyuser MEMBER proxyuser)
    Q_PROPERTY(QString proxypw MEMBER proxypw)
    Q_PROPERTY(QString savedir MEMBER savedir)

public:
    explicit TLocSettings(QObject *parent = nullptr);
    ~TLocSettings() override;

    TDateTime lastRun = 0;
    bool initialized = false;
    bool nowaitaftertest = false;
    int proxyport = 0;
    QString updDir; // last update source folder
    QString proxy;  // "J": download through the proxy
    QString proxyserver;
    QString proxyuser; // enciphered, hexadecimal
    QString proxypw;   // enciphered, hexadecimal
    QString savedir;   // folder of the last backup or restore file
};

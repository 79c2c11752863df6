#include "RemoteSession.h"

bool IsRemoteSession(const QProcessEnvironment &env)
{
    if (!env.value(QStringLiteral("XRDP_SESSION")).isEmpty())
        return true;
    // "host:display.screen"; a local display has no host part (":0") or the "unix" pseudo-host.
    const QString display = env.value(QStringLiteral("DISPLAY"));
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    const QString host = colon < 0 ? QString() : display.left(colon);
    return !host.isEmpty() && host != QLatin1String("unix") && !host.startsWith(QLatin1Char('/'));
}

bool IsRemoteSession()
{
    return IsRemoteSession(QProcessEnvironment::systemEnvironment());
}

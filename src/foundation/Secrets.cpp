#include "Secrets.h"

#include <QSettings>

namespace {

// Settings of the user in the platform's native store (the registry on Windows, an INI file under the
// user's configuration folder elsewhere).
QString secretSetting(const QString &key, const QString &builtIn)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ruvowelt"),
                       QStringLiteral("zunderfeld"));
    settings.beginGroup(QStringLiteral("secrets"));
    return settings.value(key, builtIn).toString();
}

} // namespace

namespace Secrets {

QString archivePassword()
{
    return secretSetting(QStringLiteral("archivepassword"), QStringLiteral("kv7_mirol_q2x4z"));
}

} // namespace Secrets

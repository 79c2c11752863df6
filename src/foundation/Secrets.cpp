#include "Secrets.h"

#include "Settings.h"

#include <QSettings>

namespace {

// Kept in the user's settings store beside the per-user settings, in a group of their own.
QString secretSetting(const QString &key, const QString &builtIn)
{
    const std::unique_ptr<QSettings> settings = OpenUserSettings();
    settings->beginGroup(QStringLiteral("secrets"));
    return settings->value(key, builtIn).toString();
}

} // namespace

namespace Secrets {

QString archivePassword()
{
    return secretSetting(QStringLiteral("archivepassword"), QStringLiteral("kv7_mirol_q2x4z"));
}

} // namespace Secrets

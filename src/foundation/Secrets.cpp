/*
 * Reads each secret from the group "secrets" of the per-user store through OpenUserSettings,
 * falling back to the value compiled in. A store is opened on every call, so a changed setting
 * takes effect without a restart.
 */
#include "Secrets.h"

#include "Settings.h"

#include <QSettings>

namespace {

// Kept in the user's settings store beside the per-user settings, in a group of their own.
QString secretSetting(const QString &key, const QString &builtIn)
{
    const std::unique_ptr<QSettings> settings = OpenUserSettings();
    settings->beginGroup(QStringLiteral("secrets"));
    // The built-in value is used only when the key is absent. A stored empty text is returned as
    // empty.
    return settings->value(key, builtIn).toString();
}

} // namespace

namespace Secrets {

QString archivePassword()
{
    return secretSetting(QStringLiteral("archivepassword"), QStringLiteral("kv7_mirol_q2x4z"));
}

QString updateOuterPassword()
{
    return secretSetting(QStringLiteral("updateouterpassword"),
                         QStringLiteral("Tq4!wZ8r#Lm2-Hx9@Vc6;Pn3$Kd7&Fs1*Jb5+Rg0?Ye8%Un4"));
}

QString updateInnerPassword()
{
    return secretSetting(QStringLiteral("updateinnerpassword"), QStringLiteral("m7#Qz2!Wk9-Rt4@Xv8;Lp3$Hs6&Nd1*Gb5"));
}

QString proxyCredentialKey()
{
    return secretSetting(QStringLiteral("proxycredentialkey"),
                         QStringLiteral("{6F3A9C21-84D7-4B5E-A0C3-9D28E71F45B6}"));
}

} // namespace Secrets

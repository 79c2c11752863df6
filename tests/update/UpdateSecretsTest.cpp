#include "UpdateFixtures.h"
#include "foundation/Secrets.h"
#include "platform/AppException.h"
#include "update/ProxySettings.h"
#include "update/UpdatePackage.h"

#include <QRegularExpression>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

bool matches(const char *pattern, const QString &text)
{
    return QRegularExpression(QString::fromLatin1(pattern)).match(text).hasMatch();
}

// The update's secrets have their built-in form and are settings: an installation can change them,
// and packages and credentials follow.
TEST(UpdateSecrets, AreSettingsWhoseDefaultsAreTheBuiltInValues)
{
    UpdateStation station;
    const QString outer = Secrets::updateOuterPassword();
    EXPECT_TRUE(matches("^[\\x21-\\x7e]{48}$", outer));
    EXPECT_TRUE(matches("^[\\x21-\\x7e]{34}$", Secrets::updateInnerPassword()));
    const QString key = Secrets::proxyCredentialKey();
    EXPECT_TRUE(matches("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$", key));
    const QString hex = EncryptProxyCredential(QStringLiteral("anna"));

    ScratchDir packages;
    PackageSpec spec;
    spec.payload = {{QStringLiteral("a.txt"), "a"}};
    const QString builtIn = packages.file(QStringLiteral("alt.zip"));
    writePackage(builtIn, spec);

    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ruvowelt"),
                       QStringLiteral("zunderfeld"));
    settings.setValue(QStringLiteral("secrets/updateouterpassword"), QStringLiteral("anderes aeusseres Kennwort"));
    settings.setValue(QStringLiteral("secrets/updateinnerpassword"), QStringLiteral("anderes inneres Kennwort"));
    settings.setValue(QStringLiteral("secrets/proxycredentialkey"),
                      QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
    settings.sync();

    ScratchDir target;
    const QString changed = packages.file(QStringLiteral("neu.zip"));
    writePackage(changed, spec);
    EXPECT_EQ(InstallUpdatePackage(changed, target.path()), QString());
    EXPECT_THROW(InstallUpdatePackage(builtIn, target.path()), AppException);
    EXPECT_NE(EncryptProxyCredential(QStringLiteral("anna")), hex);

    settings.remove(QStringLiteral("secrets"));
    settings.sync();
    EXPECT_EQ(Secrets::updateOuterPassword(), outer);
    EXPECT_EQ(Secrets::proxyCredentialKey(), key);
}

} // namespace

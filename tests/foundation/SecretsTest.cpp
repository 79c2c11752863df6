/*
 * Tests that Secrets::archivePassword reads "secrets/archivepassword" from the user settings of
 * "ruvowelt"/"zunderfeld". When that key is absent, it falls back to a built-in 15-character
 * value. Pointing the native user-scope settings at a scratch folder keeps the machine's real
 * settings untouched. A folder packed with the set password is then read back through
 * TozmZipFileSys.
 */
#include "ArchivePacker.h"
#include "ContentFiles.h"
#include "TestSupport.h"
#include "foundation/Secrets.h"
#include "foundation/TozmZipFileSys.h"

#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

TEST(Secrets, ArchivePasswordIsASettingWhoseDefaultIsTheBuiltInValue)
{
    ScratchDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    const QString builtIn = Secrets::archivePassword();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z0-9_]{15}$")).match(builtIn).hasMatch());

    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ruvowelt"),
                       QStringLiteral("zunderfeld"));
    settings.setValue(QStringLiteral("secrets/archivepassword"), QStringLiteral("anderes_kennwort"));
    settings.sync();
    EXPECT_EQ(Secrets::archivePassword(), QStringLiteral("anderes_kennwort"));

    // The content archives follow the setting.
    ScratchDir dir;
    ContentFiles::write(dir.file(QStringLiteral("content/tests.ini")), "[general]\r\nslot1=de\r\n");
    ArchivePacker::packFolder(dir.file(QStringLiteral("content")), dir.file(QStringLiteral("content.lib")),
                              "anderes_kennwort");
    const TozmZipFileSys fs(dir.file(QStringLiteral("content.lib")), false);
    EXPECT_EQ(fs.GetStream(QStringLiteral("tests.ini")), QByteArray("[general]\r\nslot1=de\r\n"));

    // Removing the secrets group deletes the key, so the built-in value returns.
    settings.remove(QStringLiteral("secrets"));
    settings.sync();
    EXPECT_EQ(Secrets::archivePassword(), builtIn);
}

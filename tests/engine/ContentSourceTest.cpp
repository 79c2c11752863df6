/*
 * Tests FolderContentSource over a scratch folder. Names are matched in any letter case, with
 * backslashes as separators. A name resolves to an empty path, and GetStream throws FileError,
 * when it leads outside the root (through "..", an absolute path, a drive letter or a link to an
 * outside file), when it names nothing or a folder, or when it is empty.
 */
#include "TestSupport.h"
#include "engine/ContentSource.h"
#include "platform/AppException.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Creates any missing parent folders first; the ASSERT ends only this helper, not the test.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(FolderContentSource, FindsEntriesInAnyCaseAndNeverLeavesTheFolder)
{
    ScratchDir dir;
    const QString root = dir.file(QStringLiteral("configdemob"));
    write(root + QStringLiteral("/tests.ini"), "[general]\nslot1=de\n");
    write(root + QStringLiteral("/img/Ball.jpg"), "jpeg");
    // secret.txt lies beside the root, not inside it, and is the target that every escape attempt
    // aims for.
    write(dir.file(QStringLiteral("secret.txt")), "secret");
    QFile::link(dir.file(QStringLiteral("secret.txt")), root + QStringLiteral("/link.ini"));
    // A link whose target stays inside the root is followed, as the read of inner.ini shows.
    QFile::link(root + QStringLiteral("/tests.ini"), root + QStringLiteral("/inner.ini"));

    FolderContentSource source(root);
    EXPECT_EQ(source.GetIni(QStringLiteral("TESTS.INI")).readString(QStringLiteral("GENERAL"), QStringLiteral("slot1")),
              QStringLiteral("de"));
    EXPECT_EQ(source.GetStream(QStringLiteral("IMG\\ball.JPG")), QByteArray("jpeg"));
    EXPECT_EQ(source.GetStream(QStringLiteral("inner.ini")).left(9), QByteArray("[general]")); // a link inside

    for (const char *outside : {"..\\secret.txt", "img\\..\\..\\secret.txt", "/etc/passwd", "c:\\x.ini", "link.ini",
                                "missing.ini", "img", ""}) {
        EXPECT_TRUE(source.resolve(QString::fromLatin1(outside)).isEmpty()) << outside;
        EXPECT_THROW(source.GetStream(QString::fromLatin1(outside)), FileError) << outside;
    }
}

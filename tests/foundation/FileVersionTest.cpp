/*
 * Checks that GetFileVersionStr gives the build's ZF_VERSION for the running program, whether it
 * is named by an empty path, a blank path or its own path. For other files it gives the text after
 * ZF_FILE_VERSION_MARKER up to a zero byte, or an empty string when there is no such version. A
 * missing file gives a null string.
 */
#include "TestSupport.h"
#include "foundation/FileVersion.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

TEST(FileVersion, ProgramReportsTheBuildVersion)
{
    EXPECT_EQ(GetFileVersionStr(QString()), QStringLiteral(ZF_VERSION));
    EXPECT_EQ(GetFileVersionStr(QStringLiteral("  ")), QStringLiteral(ZF_VERSION));
    EXPECT_EQ(GetFileVersionStr(QCoreApplication::applicationFilePath()), QStringLiteral(ZF_VERSION));
    EXPECT_EQ(QStringLiteral(ZF_VERSION).split(QLatin1Char('.')).size(), 4);
}

TEST(FileVersion, OtherFilesCarryTheirOwnMarkerOrNone)
{
    ScratchDir dir;
    struct Case
    {
        QByteArray content;
        const char *version;
    };
    // The third case has the marker followed by "1.2" and no closing zero byte, yet it still gives
    // an empty string, as does an empty file.
    const Case cases[] = {
        {QByteArray("\x7f" "ELF...") + ZF_FILE_VERSION_MARKER + "3.1.4.15" + QByteArray(1, '\0') + "tail", "3.1.4.15"},
        {"no version in here", ""},
        {QByteArray(ZF_FILE_VERSION_MARKER) + "1.2", ""},
        {"", ""},
    };
    int i = 0;
    for (const Case &c : cases) {
        // Each case gets its own file name (f0, f1, …), so a result cannot come from an earlier
        // case's file.
        const QString path = dir.file(QStringLiteral("f%1").arg(i++));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        EXPECT_EQ(GetFileVersionStr(path), QLatin1String(c.version));
    }
    EXPECT_EQ(GetFileVersionStr(dir.file(QStringLiteral("missing"))), QString());
}

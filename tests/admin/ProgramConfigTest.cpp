/*
 * Tests ProgramConfig, which reads and writes zunderfeld.ini in the program folder named by the
 * shared run context ctx(). The readers take an IniFile, either opened by ProgramConfig::open or
 * built from bytes, and either fill RunContext fields or return plain values. The writers
 * (SaveOptions, writeTestEnabled, writeGlobalVolume) rewrite single keys in the file and report
 * success as a bool. Because ctx() is global, each test sets progDir, or resets the whole context,
 * before relying on it.
 */
#include "admin/ProgramConfig.h"

#include "AdminFixture.h"
#include "foundation/DateUtils.h"
#include "foundation/RunContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(ProgramConfig, StartupKeysIntoTheRunContext)
{
    // One ini text and the three run-context values expected after reading it.
    struct Case
    {
        const char *ini;
        const char *dataDir; // relative to the program folder, or absolute when starting with '/'
        const char *counterColor;
        const char *counterSize;
    };
    // An empty file gives the defaults. A trailing slash is added only when it is missing, a
    // relative value like daten becomes progDir + "daten/", and section and key names match
    // regardless of case.
    const Case cases[] = {
        {"", "data/", "e0e0e0", "50"},
        {"[config]\r\ndatadir=/srv/zf/daten\r\n", "/srv/zf/daten/", "e0e0e0", "50"},
        {"[config]\r\ndatadir=/srv/zf/daten/\r\n", "/srv/zf/daten/", "e0e0e0", "50"},
        // An empty value is the root, as on the original system.
        {"[config]\r\ndatadir=\r\n", "/", "e0e0e0", "50"},
        {"[CONFIG]\r\nDataDir=daten\r\n", "daten/", "e0e0e0", "50"},
        // Garbage is kept as text; the test window decides what it means.
        {"[config]\r\ncountercolor=zz\x01\r\ncountersize=-x\r\n", "data/", "zz\x01", "-x"},
    };
    ProgramFolder folder;
    // Every case rewrites the same file, and progDir is set again each time so that earlier state
    // cannot leak between cases.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ini);
        ctx().progDir = folder.progDir();
        folder.writeFile(QStringLiteral("zunderfeld.ini"), c.ini);
        ProgramConfig::readStartupKeys(ProgramConfig::open());
        const QString dataDir = QString::fromUtf8(c.dataDir);
        EXPECT_EQ(ctx().dataDir, dataDir.startsWith(QLatin1Char('/')) ? dataDir : folder.progDir() + dataDir);
        EXPECT_EQ(ctx().counterColor, QString::fromUtf8(c.counterColor));
        EXPECT_EQ(ctx().counterSize, QString::fromUtf8(c.counterSize));
    }
}

TEST(ProgramConfig, TestVariantsCarryTitleHintsAndChecks)
{
    // Only sections with a non-empty title become variants: TEST9 is dropped, leaving 1, 3 and 7
    // in number order.
    const IniFile tests = IniFile::fromBytes("[TEST1]\r\ntitle=A\r\n[TEST3]\r\ntitle=B\r\n[TEST7]\r\ntitle=C\r\n"
                                             "[TEST9]\r\ntitle=\r\n");
    const IniFile ini = IniFile::fromBytes("[config]\r\ntestuntil3=01.08.2010\r\ntestfrom3=01.08.2008\r\ntest3=0\r\n"
                                           "test7=yes\r\ntestfrom7=kein Datum\r\n");
    // Limits are appended to the title verbatim, with "geb. vor" from testuntilN first and then
    // "geb. ab" from testfromN, even when the value is not a date. The tick comes from testN: "0"
    // and "yes" both count as unticked.
    const QList<ProgramConfig::TestVariant> list = ProgramConfig::testVariants(tests, ini);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].number, 1);
    EXPECT_EQ(list[0].text, QStringLiteral("A"));
    EXPECT_TRUE(list[0].checked); // a missing key counts as ticked
    EXPECT_EQ(list[1].number, 3);
    EXPECT_EQ(list[1].text, QStringLiteral("B (geb. vor 01.08.2010) (geb. ab 01.08.2008)"));
    EXPECT_FALSE(list[1].checked);
    EXPECT_EQ(list[2].text, QStringLiteral("C (geb. ab kein Datum)"));
    EXPECT_FALSE(list[2].checked); // anything but "1" is not offered
}

TEST(ProgramConfig, AgeLimitsFromTheFile)
{
    // Clears limits left in the shared context by earlier tests.
    resetRunContext();
    const IniFile ini = IniFile::fromBytes("[config]\r\ntestuntil3=01.08.2010\r\ntestfrom3=1.8.2008\r\ntest3=0\r\n"
                                           "testfrom4=31.02.2010\r\ntestuntil4=morgen\r\n"
                                           "testfrom5=2010-08-01\r\ntestuntil5=2012-8-1\r\n"
                                           "testfrom6=01.08.2010 12:00\r\ntestuntil6=1.8.12\r\n");
    // testEnabled is indexed by test number, and a number without a testN key (4, 50) counts as
    // enabled. 0.0 and 90000.0 are the no-limit values the assertions expect. Single-digit day and
    // month (1.8.2008) are accepted, and so is a two-digit year (1.8.12 becomes 2012). Impossible
    // dates, words, ISO forms and values with a time all give no limit.
    ProgramConfig::LoadTestAgeLimits(ini);
    const RunContext &c = ctx();
    EXPECT_FALSE(c.testEnabled[3]);
    EXPECT_TRUE(c.testEnabled[4]);
    EXPECT_TRUE(c.testEnabled[50]);
    EXPECT_EQ(c.testUntil[3], DateUtils::toDateTime(QDate(2010, 8, 1)));
    EXPECT_EQ(c.testFrom[3], DateUtils::toDateTime(QDate(2008, 8, 1)));
    // No valid date: no limit.
    EXPECT_EQ(c.testFrom[4], 0.0);
    EXPECT_EQ(c.testUntil[4], 90000.0);
    EXPECT_EQ(c.testUntil[1], 90000.0);
    // Only day.month.year is a date here, as at every station that shares the file.
    EXPECT_EQ(c.testFrom[5], 0.0);
    EXPECT_EQ(c.testUntil[5], 90000.0);
    EXPECT_EQ(c.testFrom[6], 0.0);
    EXPECT_EQ(c.testUntil[6], DateUtils::toDateTime(QDate(2012, 8, 1)));
}

TEST(ProgramConfig, VolumeAndWaitOption)
{
    // Missing or non-numeric values give 25, and numbers are clamped to 0–100 (500 gives 100, -3
    // gives 0).
    const auto volume = [](const char *text) { return ProgramConfig::globalVolume(IniFile::fromBytes(text)); };
    EXPECT_EQ(volume(""), 25);
    EXPECT_EQ(volume("[config]\r\nglobvol=60\r\n"), 60);
    EXPECT_EQ(volume("[config]\r\nglobvol=laut\r\n"), 25);
    EXPECT_EQ(volume("[config]\r\nglobvol=5\r\n"), 5);
    EXPECT_EQ(volume("[config]\r\nglobvol=500\r\n"), 100);
    EXPECT_EQ(volume("[config]\r\nglobvol=-3\r\n"), 0);
    // "1" turns waiting on, while "ja" does not.
    EXPECT_TRUE(ProgramConfig::waitAfterTest(IniFile::fromBytes("[config]\r\nwaitaftertest=1\r\n")));
    EXPECT_FALSE(ProgramConfig::waitAfterTest(IniFile::fromBytes("[config]\r\nwaitaftertest=ja\r\n")));
}

TEST(ProgramConfig, WritesChangeOnlyTheirKeys)
{
    ProgramFolder folder;
    ctx().progDir = folder.progDir();
    ctx().counterColor = QStringLiteral("00ff00");
    ctx().warnPanelColor = QStringLiteral("80FFFF");
    folder.writeFile(
        QStringLiteral("zunderfeld.ini"),
        "; Station 3\r\n[spawn]\r\nrunexe=zunderfeld_3.exe\r\n\r\n[Config]\r\nDataDir = \\\\server\\daten \r\n"
        "waitaftertest=0\r\n; Farbe\r\ncountercolor=e0e0e0\r\ntest3=1\r\nglobvol=25\r\n[ballons]\r\n"
        "minimum=4\r\n");
    // The three writes run in sequence on one file. waitaftertest becomes 1 and countercolor takes
    // ctx's value, test3 and globvol are replaced, and warnpanelcolor, missing before, is added at
    // the end of the Config section ahead of [ballons]. Comments, the blank line, other sections,
    // CRLF endings and the spacing of DataDir stay byte for byte.
    ASSERT_TRUE(ProgramConfig::SaveOptions(true));
    ASSERT_TRUE(ProgramConfig::writeTestEnabled(3, false));
    ASSERT_TRUE(ProgramConfig::writeGlobalVolume(61));
    EXPECT_EQ(
        folder.readFile(QStringLiteral("zunderfeld.ini")),
        QByteArray("; Station 3\r\n[spawn]\r\nrunexe=zunderfeld_3.exe\r\n\r\n[Config]\r\n"
                   "DataDir = \\\\server\\daten \r\nwaitaftertest=1\r\n; Farbe\r\ncountercolor=00ff00\r\ntest3=0\r\n"
                   "globvol=61\r\nwarnpanelcolor=80FFFF\r\n[ballons]\r\nminimum=4\r\n"));
}

TEST(ProgramConfig, AFileThatCannotBeWrittenStaysAsItWas)
{
    ProgramFolder folder;
    ctx().progDir = folder.progDir();
    // A folder in place of the file: neither readable nor writable as a file, even for root.
    QFile::remove(folder.file(QStringLiteral("zunderfeld.ini")));
    QDir(folder.progDir()).mkdir(QStringLiteral("zunderfeld.ini"));
    // Each writer reports failure instead of replacing the folder with a file.
    EXPECT_FALSE(ProgramConfig::SaveOptions(true));
    EXPECT_FALSE(ProgramConfig::writeTestEnabled(3, false));
    EXPECT_FALSE(ProgramConfig::writeGlobalVolume(50));
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("zunderfeld.ini"))).isDir());
    // Reading it gives the defaults.
    EXPECT_EQ(ProgramConfig::globalVolume(ProgramConfig::open()), 25);
}

// A shared installation: the program folder is closed to the user, only zunderfeld.ini is writable.
// The save writes the file in place; it keeps its owner and mode. Runs in a child process under an
// unprivileged user, as root passes every permission check.
TEST(ProgramConfig, ASharedFolderSavesTheFileInPlace)
{
    ProgramFolder folder;
    const QString dir = folder.file(QStringLiteral("shared/"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString file = dir + QStringLiteral("zunderfeld.ini");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("; gemeinsam\r\n[config]\r\nglobvol=10\r\n");
    }
    constexpr uid_t user = 65534; // nobody
    // Under root the file is given to the unprivileged user the child switches to; otherwise the
    // current user owns it and is already unprivileged.
    const uid_t owner = geteuid() == 0 ? user : geteuid();
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0664), 0);
    // With the folder read-only, a save that writes a new file and renames it over the old one
    // cannot work, so only writing into the existing file succeeds.
    ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0555), 0);
    // The other user may pass through the scratch folder to reach the program folder.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.progDir()).constData(), 0711), 0);
    // The child exits with 0 on success, 1 on a failed save and 3 if it cannot drop root. _exit
    // skips atexit handlers, so gtest's state is not torn down in the child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(user) != 0 || setuid(user) != 0))
            _exit(3);
        ctx().progDir = dir;
        _exit(ProgramConfig::writeGlobalVolume(70) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    // Write access to the folder was restored just above, before any ASSERT can end the test
    // early.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save failed";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("; gemeinsam\r\n[config]\r\nglobvol=70\r\n"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // In-place writing keeps the owner and the 0664 mode, and leaves no extra file in the folder.
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("zunderfeld.ini")})
        << "a temporary file was left behind";
}

} // namespace

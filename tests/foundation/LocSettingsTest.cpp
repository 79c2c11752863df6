/*
 * Exercises LoadSettings and SaveSettings for TLocSettings against a per-user store that is
 * redirected into a scratch folder. Before each test the fixture points QSettings' user path there
 * and checks that OpenUserSettings resolves inside it. Afterwards it restores the default locale,
 * because several tests switch to German. Tests write raw bytes to stand for older, corrupt or
 * binary files. They check that unreadable values load as defaults, that a save writes all keys
 * with owner-only permissions and keeps other groups, and that a store that cannot be written
 * raises FileError.
 */
#include "TestSupport.h"
#include "foundation/TLocSettings.h"
#include "platform/AppException.h"

#include <QFile>
#include <QLocale>
#include <QSettings>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// These are the keys expected in group SETTINGS, kept in sorted order so they compare directly
// with the sorted childKeys list.
const QStringList kNames = {
    QStringLiteral("initialized"), QStringLiteral("lastRun"),   QStringLiteral("nowaitaftertest"),
    QStringLiteral("proxy"),       QStringLiteral("proxyport"), QStringLiteral("proxypw"),
    QStringLiteral("proxyserver"), QStringLiteral("proxyuser"), QStringLiteral("savedir"),
    QStringLiteral("updDir"),
};

// Points the per-user store at a scratch folder, never at the real user's configuration.
class LocSettings : public testing::Test
{
protected:
    void SetUp() override
    {
        // This must run before OpenUserSettings. The resulting file name is then checked so that
        // no test writes outside the scratch folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home.path());
        m_file = OpenUserSettings()->fileName();
        ASSERT_TRUE(m_file.startsWith(m_home.path())) << m_file.toStdString();
    }
    // m_locale was taken as the default when the fixture was built, so a test's setDefault does
    // not carry over into later tests.
    void TearDown() override { QLocale::setDefault(m_locale); }

    void writeRaw(const QByteArray &bytes)
    {
        // The settings file's folder may not exist yet on the first write.
        QDir().mkpath(QFileInfo(m_file).absolutePath());
        QFile f(m_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The flush comes before setFileTime, so no buffered bytes written later can change the
        // time again. Each call sets a time one second later than the one before.
        f.flush();
        // QSettings caches a file by its size and time: give every version a time of its own.
        f.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(++m_writes), QFileDevice::FileModificationTime);
    }
    QByteArray readRaw() const
    {
        QFile f(m_file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    unsigned mode() const
    {
        struct stat st
        {
        };
        // Returns only the permission bits, for example 0600 for owner read and write, or 0 when
        // stat fails.
        return ::stat(QFile::encodeName(m_file).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
    }

    ScratchDir m_home;
    QString m_file;
    QLocale m_locale;
    int m_writes = 0;
};

// Checks the zero, false or empty value of every TLocSettings field.
void expectDefaults(const TLocSettings &s)
{
    EXPECT_EQ(s.lastRun, 0.0);
    EXPECT_FALSE(s.initialized);
    EXPECT_FALSE(s.nowaitaftertest);
    EXPECT_EQ(s.proxyport, 0);
    for (const QString *text : {&s.updDir, &s.proxy, &s.proxyserver, &s.proxyuser, &s.proxypw, &s.savedir})
        EXPECT_EQ(*text, QString());
}

} // namespace

TEST_F(LocSettings, FirstLoadGivesTheDefaultsAndCreatesNothing)
{
    // The fields start away from their defaults, so the test shows that LoadSettings resets each
    // of them even when there is no file.
    TLocSettings s;
    s.proxyport = 99;
    s.initialized = true;
    s.lastRun = 5;
    s.proxy = QStringLiteral("J");
    LoadSettings(s);
    expectDefaults(s);
    EXPECT_FALSE(QFile::exists(m_file));
}

TEST_F(LocSettings, FirstSaveWritesAllTenValuesReadableByTheUserOnly)
{
    SaveSettings(TLocSettings());
    // 0600 means read and write for the owner and nothing for group or others.
    EXPECT_EQ(mode(), 0600u);
    QSettings raw(m_file, QSettings::IniFormat);
    raw.beginGroup(QStringLiteral("SETTINGS"));
    QStringList keys = raw.childKeys();
    keys.sort();
    EXPECT_EQ(keys, kNames);
    // Booleans and numbers are stored as the text "0", and empty strings as empty values.
    for (const char *zero : {"lastRun", "initialized", "nowaitaftertest", "proxyport"})
        EXPECT_EQ(raw.value(QLatin1String(zero)).toString(), QStringLiteral("0")) << zero;
    EXPECT_EQ(raw.value(QStringLiteral("updDir")).toString(), QString());
}

TEST_F(LocSettings, SaveTightensAnOlderFileAndKeepsOtherEntries)
{
    writeRaw("[other]\nkeep=1\n");
    // The file is made readable by others (0604), so the save has to take that bit away.
    ASSERT_TRUE(QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    SaveSettings(TLocSettings());
    EXPECT_EQ(mode(), 0600u);
    EXPECT_EQ(QSettings(m_file, QSettings::IniFormat).value(QStringLiteral("other/keep")).toString(),
              QStringLiteral("1"));
}

TEST_F(LocSettings, EveryValueRoundTrips)
{
    // With a German default locale, SaveSettings writes lastRun with a decimal comma, which the
    // raw-byte check below looks for.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TLocSettings s;
    s.lastRun = 45000.75;
    s.initialized = true;
    s.nowaitaftertest = true;
    s.proxyport = 8080;
    // The strings hold commas, quotes, backslashes, semicolons, equals signs and non-ASCII
    // letters, all of which must survive the INI format.
    s.updDir = QStringLiteral("/media/stick/Aktualisierung, neu");
    s.proxy = QStringLiteral("J");
    s.proxyserver = QStringLiteral("@proxy.schule.de");
    s.proxyuser = QStringLiteral("A1B2C3D4E5F60718");
    s.proxypw = QStringLiteral("key=value; \"quoted\" \\ back");
    s.savedir = QStringLiteral("/home/kita/Sicherungen/Müller & Söhne");
    SaveSettings(s);
    // The locale's decimal comma, as the stations of a German installation write it.
    EXPECT_TRUE(readRaw().contains("45000,75")) << readRaw().toStdString();

    TLocSettings back;
    LoadSettings(back);
    // An exact comparison is possible because 45000.75 is exact in binary, so the text round trip
    // loses nothing.
    EXPECT_EQ(back.lastRun, s.lastRun);
    EXPECT_TRUE(back.initialized);
    EXPECT_TRUE(back.nowaitaftertest);
    EXPECT_EQ(back.proxyport, 8080);
    EXPECT_EQ(back.updDir, s.updDir);
    EXPECT_EQ(back.proxy, s.proxy);
    EXPECT_EQ(back.proxyserver, s.proxyserver);
    EXPECT_EQ(back.proxyuser, s.proxyuser);
    EXPECT_EQ(back.proxypw, s.proxypw);
    EXPECT_EQ(back.savedir, s.savedir);
}

TEST_F(LocSettings, GarbageValuesLoadAsDefaults)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Each entry is broken in its own way: numbers and booleans that are not numbers, variant and
    // rect syntax, an unclosed quote, a key with no value and a value with no key. A comma in
    // updDir must still load as one plain string.
    writeRaw("[SETTINGS]\n"
             "proxyport=80x\n"
             "initialized=ja\n"
             "nowaitaftertest=99999999999\n"
             "lastRun=gestern\n"
             "updDir=/a,/b\n"
             "proxy=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1cgarbage)\n"
             "proxyserver=@Rect(1 2 3 4)\n"
             "savedir=\"nicht geschlossen\n"
             "proxyuser\n"
             "=ohne Namen\n");
    TLocSettings s;
    s.proxyport = 7;
    s.initialized = true;
    s.lastRun = 3;
    LoadSettings(s);
    EXPECT_EQ(s.proxyport, 0);
    EXPECT_FALSE(s.initialized);
    EXPECT_FALSE(s.nowaitaftertest);
    EXPECT_EQ(s.lastRun, 0.0);
    // The comma in updDir does not split it into a list.
    EXPECT_EQ(s.updDir, QStringLiteral("/a,/b"));
    EXPECT_EQ(s.proxyserver, QString());
    // Saving over such a file gives a clean one.
    SaveSettings(s);
    // After the save, the same values load back from the rewritten file.
    TLocSettings back;
    LoadSettings(back);
    EXPECT_EQ(back.updDir, QStringLiteral("/a,/b"));
    EXPECT_EQ(back.proxyport, 0);
}

TEST_F(LocSettings, NumbersAreReadByTheirTextWithTheLocalesSeparator)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case
    {
        const char *port;
        int expectedPort;
        const char *lastRun;
        double expectedLastRun;
    };
    // Both fields are read as plain text. Surrounding spaces are tolerated, a negative port is
    // accepted, and group separators, exponents, the point decimal separator, values beyond int
    // range, nan and inf all give 0.
    const Case cases[] = {
        {"8080", 8080, "45000,5", 45000.5},
        {" 3128 ", 3128, "45000", 45000},
        {"-1", -1, "45.000", 0},  // no group separators
        {"1e3", 0, "45000.5", 0}, // not the German form
        {"", 0, "nan", 0},
        {"2147483648", 0, "inf", 0},
    };
    for (const Case &c : cases) {
        // Every case rewrites the file with a fresh modification time through writeRaw, so
        // QSettings reads each version anew.
        writeRaw(QByteArray("[SETTINGS]\nproxyport=") + c.port + "\nlastRun=" + c.lastRun + "\n");
        TLocSettings s;
        LoadSettings(s);
        EXPECT_EQ(s.proxyport, c.expectedPort) << c.port;
        EXPECT_EQ(s.lastRun, c.expectedLastRun) << c.lastRun;
    }
}

TEST_F(LocSettings, BinaryJunkDoesNotCrash)
{
    QByteArray junk;
    // A fixed, repeatable byte sequence follows the group header, so any failure reproduces the
    // same way.
    for (int i = 0; i < 4096; ++i)
        junk.append(static_cast<char>((i * 7919 + 13) % 256));
    writeRaw(QByteArray("[SETTINGS]\n") + junk);
    TLocSettings s;
    EXPECT_NO_THROW(LoadSettings(s));
    s.proxyserver = QStringLiteral("proxy.example");
    ASSERT_NO_THROW(SaveSettings(s));
    TLocSettings back;
    LoadSettings(back);
    // The save replaces the junk, and the new value reads back.
    EXPECT_EQ(back.proxyserver, QStringLiteral("proxy.example"));
}

TEST_F(LocSettings, AStoreThatCannotBeWrittenRaises)
{
    // A regular file where the settings folder belongs: not even root can create the file below it.
    const QString blocker = m_home.file(QStringLiteral("blocker"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The store's folder path now names a regular file, so no settings file can be created below
    // it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker);
    EXPECT_THROW(SaveSettings(TLocSettings()), FileError);
    TLocSettings s;
    // Loading from such a store raises nothing and leaves every field at its default.
    EXPECT_NO_THROW(LoadSettings(s));
    expectDefaults(s);
}

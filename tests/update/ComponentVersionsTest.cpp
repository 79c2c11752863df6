/*
 * Tests how an update reads and writes the installed component versions in the station's settings
 * file, and how it builds the offer of newer components. GetComponentVersion takes each version
 * from the file names under [spawn]. RegisterComponentVersion writes new names there, but only
 * after it finds the versioned files in the program folder. ReadUpdateOffer compares an update
 * list against the installed versions, and OfferHtml renders the rows it returns. Most tests first
 * write zunderfeld.ini into the fixture station's program folder, because these calls read that
 * file.
 */
#include "update/ComponentVersions.h"

#include "UpdateFixtures.h"
#include "platform/AppException.h"
#include "platform/IniFile.h"
#include "update/UpdateOffer.h"

#include <gtest/gtest.h>

namespace {

using ::PrintTo;

// The station's settings file with other sections and a comment that every write must keep.
const QByteArray kIni = "; Stationseinstellungen\r\n"
                        "[config]\r\n"
                        "datadir=data\\\r\n"
                        "[spawn]\r\n"
                        "runexe=kelvorn020000.exe\r\n"
                        "config=config020000.lib\r\n"
                        "media=media010000.lib\r\n"
                        "[ballons]\r\n"
                        "min=3\r\n";

class ComponentVersions : public testing::Test
{
protected:
    // Concatenates without a separator, so file paths are only valid when progDir() already ends
    // in one.
    QString prog(const QString &name) const { return m_station.progDir() + name; }
    void writeIni(const QByteArray &bytes) { writeFile(prog(QStringLiteral("zunderfeld.ini")), bytes); }
    QByteArray ini() const { return readFile(prog(QStringLiteral("zunderfeld.ini"))); }

    UpdateStation m_station;
};

// One read case: spawn is the whole ini written, kind is the component asked for in any case, and
// version is the expected answer.
struct VersionCase
{
    const char *what;
    QByteArray spawn;
    const char *kind;
    const char *version;
};

class InstalledVersion : public ComponentVersions, public testing::WithParamInterface<VersionCase>
{
};

TEST_P(InstalledVersion, IsReadFromTheSpawnSection)
{
    writeIni(GetParam().spawn);
    EXPECT_EQ(GetComponentVersion(QString::fromLatin1(GetParam().kind)), QString::fromLatin1(GetParam().version));
}

// The program version comes from runexe and the media version from media: kelvorn020000.exe gives
// 020000. An unknown kind gives "_", and a missing [spawn] gives 000000 for the program. A runexe
// with too few digits is padded on the right with zeros, so kelvorn12 gives 120000.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstalledVersion,
    testing::Values(VersionCase{"Program", kIni, "RZFPROG", "020000"}, VersionCase{"Media", kIni, "RZFMEDIA", "010000"},
                    VersionCase{"KindInLowerCase", kIni, "rzfprog", "020000"},
                    VersionCase{"OtherKind", kIni, "RZFHELP", "_"},
                    VersionCase{"ProgramWithoutSpawn", "[config]\r\n", "RZFPROG", "000000"},
                    // Any six-digit media version compares as newer than this.
                    VersionCase{"MediaWithoutSpawn", "[config]\r\n", "RZFMEDIA", ".lib00"},
                    VersionCase{"ShortRunexeFilledWithZeros", "[spawn]\r\nrunexe=kelvorn12\r\n", "RZFPROG", "120000"}),
    [](const testing::TestParamInfo<VersionCase> &info) { return std::string(info.param.what); });

TEST_F(ComponentVersions, RegisteringTheProgramWritesItsFilesAndKeepsEveryOtherLine)
{
    writeIni(kIni);
    // Registering checks that the versioned files exist, so all three are created before the
    // calls.
    writeFile(prog(QStringLiteral("kelvorn020100.exe")), "p");
    writeFile(prog(QStringLiteral("config020100.lib")), "c");
    writeFile(prog(QStringLiteral("media010100.lib")), "m");

    // The kind is matched ignoring case. The program kind rewrites both runexe and config, and the
    // media kind rewrites only media. RZFHELP changes nothing, so the expected file is kIni with
    // just those numbers swapped, keeping the comment, the other sections and the CRLF endings.
    RegisterComponentVersion(QStringLiteral("rzfprog"), QStringLiteral("020100"));
    RegisterComponentVersion(QStringLiteral("RZFMEDIA"), QStringLiteral("010100"));
    RegisterComponentVersion(QStringLiteral("RZFHELP"), QStringLiteral("999999"));

    QByteArray expected = kIni;
    expected.replace("020000", "020100").replace("010000", "010100");
    EXPECT_EQ(ini(), expected);
    EXPECT_EQ(GetComponentVersion(QStringLiteral("RZFPROG")), QStringLiteral("020100"));
    // Reads runexe back through a second reader, so the new name is visible to the launcher's
    // lookup as well.
    EXPECT_EQ(SpawnRunExe(m_station.progDir()), QStringLiteral("kelvorn020100.exe"));
}

// present lists the files created beforehand, and missing is the one file the error must name.
struct MissingCase
{
    const char *what;
    const char *kind;
    QStringList present;
    const char *missing;
};

class RegisterMissing : public ComponentVersions, public testing::WithParamInterface<MissingCase>
{
};

TEST_P(RegisterMissing, RaisesNamingTheFileAndLeavesTheSection)
{
    writeIni(kIni);
    for (const QString &name : GetParam().present)
        writeFile(prog(name), "x");
    try {
        RegisterComponentVersion(QString::fromLatin1(GetParam().kind), QStringLiteral("020100"));
        FAIL() << "no error";
    } catch (const AppException &e) {
        // The message is the full path followed by "nicht vorhanden!". The ini must stay byte for
        // byte unchanged, so the check has to run before any write.
        EXPECT_EQ(e.message(), prog(QString::fromLatin1(GetParam().missing)) + QStringLiteral(" nicht vorhanden!"));
    }
    EXPECT_EQ(ini(), kIni);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterMissing,
    testing::Values(MissingCase{"Program", "RZFPROG", {QStringLiteral("config020100.lib")}, "kelvorn020100.exe"},
                    MissingCase{"Config", "RZFPROG", {QStringLiteral("kelvorn020100.exe")}, "config020100.lib"},
                    MissingCase{"Media", "RZFMEDIA", {}, "media020100.lib"}),
    [](const testing::TestParamInfo<MissingCase> &info) { return std::string(info.param.what); });

// The version becomes part of the file name the launcher starts.
TEST_F(ComponentVersions, AVersionThatNamesAnotherFolderIsRefused)
{
    writeIni(kIni);
    // Both files the version would name exist: only the check refuses it.
    for (const char *name : {"kelvorn/x", "config/x", "sub/kelvorn.exe", "sub/kelvorn.lib"})
        writeFile(prog(QString::fromLatin1(name)), "x");
    // Substituted into kelvorn<version>.exe, this version gives kelvorn/../sub/kelvorn.exe, which
    // resolves to sub/kelvorn.exe. The dummy kelvorn and config folders exist so that such paths
    // can resolve.
    EXPECT_THROW(RegisterComponentVersion(QStringLiteral("RZFPROG"), QStringLiteral("/../sub/kelvorn")), AppException);
    EXPECT_EQ(ini(), kIni);
}

TEST_F(ComponentVersions, TheOfferHoldsOnlyNewerComponentsInListOrder)
{
    // The installed program version is 000099, taken from runexe, and the installed media version
    // is 010000.
    writeIni("[spawn]\r\nrunexe=kelvorn000099.exe\r\nmedia=media010000.lib\r\n");
    const IniFile updIni = IniFile::fromBytes(
        "[RZF]\r\n"
        "1=RZFMEDIA\r\n"
        "2=RZFPROG\r\n"
        "3=RZFHELP\r\n"
        "[RZFPROG]\r\n"
        "aname=Programm\r\nafile=prog000100.zip\r\naver=000100\r\naverdisp=1.0\r\nadesc=<i>neu</i>\r\n"
        "[RZFMEDIA]\r\n"
        "aname=Medien\r\nafile=media.zip\r\naver=010000\r\n"
        "[RZFHELP]\r\n"
        "aname=Hilfe\r\nafile=help.zip\r\naver=999999\r\n");
    // Only the program row remains: 000100 is newer than 000099, the offered media 010000 equals
    // the installed one, and RZFHELP is not offered. Fields follow aname, afile, aver, averdisp
    // and adesc, then the section name as acomp.
    const QList<UpdateOfferRow> expected = {{QStringLiteral("Programm"), QStringLiteral("prog000100.zip"),
                                             QStringLiteral("000100"), QStringLiteral("1.0"),
                                             QStringLiteral("<i>neu</i>"), QStringLiteral("RZFPROG")}};
    EXPECT_EQ(ReadUpdateOffer(updIni), expected);

    // Without spawn every six-digit version is newer: the media first, as listed.
    writeIni("[config]\r\n");
    // The [RZF] values are visited in list order, so media (key 1) comes before program (key 2).
    const QList<UpdateOfferRow> both = ReadUpdateOffer(updIni);
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0].acomp, QStringLiteral("RZFMEDIA"));
    EXPECT_EQ(both[1].acomp, QStringLiteral("RZFPROG"));
}

TEST_F(ComponentVersions, OfferFieldsAreCutToTheirSizes)
{
    const QString longText(600, QLatin1Char('x'));
    const QString section = QStringLiteral("RZFPROG");
    // The [RZF] key "a" is arbitrary, because only its value names the section. aver starts with 9
    // and the row is offered. Each field is at least 600 characters long, so every cap shows.
    const IniFile updIni = IniFile::fromLines(
        {QStringLiteral("[RZF]"), QStringLiteral("a=") + section, QStringLiteral("[RZFPROG]"),
         QStringLiteral("aver=9") + longText, QStringLiteral("aname=") + longText, QStringLiteral("afile=") + longText,
         QStringLiteral("averdisp=") + longText, QStringLiteral("adesc=") + longText});
    const QList<UpdateOfferRow> rows = ReadUpdateOffer(updIni);
    ASSERT_EQ(rows.size(), 1);
    // The caps are 50 for aname, afile and averdisp, 30 for aver and 512 for adesc.
    EXPECT_EQ(rows[0].aname.size(), 50);
    EXPECT_EQ(rows[0].afile.size(), 50);
    EXPECT_EQ(rows[0].aver.size(), 30);
    EXPECT_EQ(rows[0].averdisp.size(), 50);
    EXPECT_EQ(rows[0].adesc.size(), 512);
}

TEST(UpdateOfferHtml, ListsTheRowsOrSaysThatThereIsNothingNewer)
{
    const QList<UpdateOfferRow> rows = {
        {QStringLiteral("Programm"), QString(), QString(), QStringLiteral("2.1"), QStringLiteral("Neu"), QString()},
        {QStringLiteral("Medien"), QString(), QString(), QStringLiteral("1.1"), QStringLiteral("Bilder"), QString()}};
    // Each row becomes the bold name, a non-breaking space and averdisp, then adesc and two
    // breaks. The second argument picks the empty-offer text: true for a disk or package, false
    // for online.
    EXPECT_EQ(OfferHtml(rows, false),
              QStringLiteral("<html><font face=helvetica size=2><b>Programm&nbsp;2.1</b><br>Neu<br><br>"
                             "<b>Medien&nbsp;1.1</b><br>Bilder<br><br></font></html>"));
    EXPECT_EQ(
        OfferHtml({}, true),
        QStringLiteral("<html><font face=helvetica size=2>Der Datenträger bzw. das Aktualisierungspaket "
                       "enthält keine\r\nKomponenten, die neuer sind, als die aktuell installierten.</font></html>"));
    EXPECT_EQ(OfferHtml({}, false), QStringLiteral("<html><font face=helvetica size=2>Online sind zur Zeit keine "
                                                   "Aktualisierungen für Ihr System vorhanden.</font></html>"));
}

} // namespace

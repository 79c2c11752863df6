#include "update/UpdatePackage.h"

#include "UpdateFixtures.h"
#include "ZipWriter.h"
#include "foundation/Secrets.h"
#include "platform/AppException.h"
#include "platform/Cp1252.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using ::PrintTo;

const QString kNotSigned = QStringLiteral("Das Datenpaket ist nicht korrekt signiert!");

// A target folder with an old program, and the packages of one test beside it. The work folders of
// the installer go to a scratch temp folder of its own, so the tests see that none stays behind.
class Installer : public testing::Test
{
protected:
    void SetUp() override
    {
        writeFile(target(QStringLiteral("kelvorn.exe")), "old program");
        writeFile(target(QStringLiteral("config.lib")), "old config");
        writeFile(target(QStringLiteral("img/logo.jpg")), "old logo");
    }

    QString target(const QString &name = QString()) const { return m_target.path() + name; }
    QString package(const QString &name = QStringLiteral("prog020100.zip")) const { return m_packages.file(name); }
    // Work folders in the temp folder, and units (with their locks) in the target.
    QStringList workFolders() const
    {
        return QDir(m_temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) +
               QDir(m_target.path())
                   .entryList({QStringLiteral(".zf-unit-*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QString install(const PackageSpec &spec, PackageFileOps *ops = nullptr)
    {
        writePackage(package(), spec);
        return UpdatePackageInstaller(ops).install(package(), target());
    }

    static PackageSpec newVersion()
    {
        PackageSpec spec;
        spec.payload = {{QStringLiteral("kelvorn.exe"), "new program"},
                        {QStringLiteral("config.lib"), contentArchive("new config")},
                        {QStringLiteral("img/logo.jpg"), "new logo"},
                        {QStringLiteral("kelvorn020100.exe"), "program 2.1"},
                        {QStringLiteral("snd/de/hallo.ogg"), "new sound"}};
        return spec;
    }

    ScratchDir m_target;
    ScratchDir m_packages;
    ScratchDir m_temp;
    ScopedEnv m_tmpdir{"TMPDIR", QFile::encodeName(m_temp.path())};
};

TEST_F(Installer, LaysThePayloadOverTheTargetAndLeavesNoBackupOrWorkFolder)
{
    ASSERT_EQ(install(newVersion()), QString());

    const QMap<QString, QByteArray> expected = {{QStringLiteral("kelvorn.exe"), "new program"},
                                                {QStringLiteral("config.lib"), contentArchive("new config")},
                                                {QStringLiteral("img/logo.jpg"), "new logo"},
                                                {QStringLiteral("kelvorn020100.exe"), "program 2.1"},
                                                {QStringLiteral("snd/de/hallo.ogg"), "new sound"}};
    EXPECT_EQ(snapshot(target()), expected);
    // Zip entries carry no modes: program files become executable, the rest does not.
    EXPECT_TRUE(QFileInfo(target(QStringLiteral("kelvorn020100.exe"))).isExecutable());
    EXPECT_FALSE(QFileInfo(target(QStringLiteral("snd/de/hallo.ogg"))).isExecutable());
    EXPECT_EQ(workFolders(), QStringList());
}

TEST_F(Installer, ALeftoverBackupIsReplacedAndTheNameIsComparedWithoutCase)
{
    writeFile(target(QStringLiteral("config.lib$$$")), "leftover");
    PackageSpec spec = newVersion();
    spec.shaName = QStringLiteral("PROG020100.ZIP");
    ASSERT_EQ(install(spec), QString());
    EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("config.lib$$$"))));
    EXPECT_EQ(readFile(target(QStringLiteral("config.lib"))), contentArchive("new config"));
}

struct SignatureCase
{
    const char *what;
    std::optional<QString> shaName;
    std::optional<QString> shaDigest;
    bool withSha;
};

class InstallerSignature : public Installer, public testing::WithParamInterface<SignatureCase>
{
};

// Nothing of a package whose signature does not hold reaches the target folder, whatever the payload.
TEST_P(InstallerSignature, RefusesThePackageAndChangesNothing)
{
    const QMap<QString, QByteArray> before = snapshot(target());
    PackageSpec spec = newVersion();
    spec.shaName = GetParam().shaName;
    spec.shaDigest = GetParam().shaDigest;
    spec.withSha = GetParam().withSha;
    if (spec.shaDigest == QStringLiteral("lower")) {
        // The right digest, in lower-case digits.
        const QByteArray content = payloadZip(spec.payload, Cp1252::encode(Secrets::updateInnerPassword()));
        spec.shaDigest = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex());
    }
    EXPECT_EQ(install(spec), kNotSigned);
    EXPECT_EQ(snapshot(target()), before);
    EXPECT_EQ(workFolders(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerSignature,
    testing::Values(SignatureCase{"OtherName", QStringLiteral("media020100.zip"), std::nullopt, true},
                    SignatureCase{"WrongDigest", std::nullopt, QString(40, QLatin1Char('A')), true},
                    SignatureCase{"LowerCaseDigest", std::nullopt, QStringLiteral("lower"), true},
                    // An installation is never unchecked: a short or missing digest fails.
                    SignatureCase{"ShortDigest", std::nullopt, QStringLiteral("0123456789ABCDEF"), true},
                    SignatureCase{"NoDigestLine", std::nullopt, QString(), true},
                    SignatureCase{"NoShaFile", std::nullopt, std::nullopt, false}),
    [](const testing::TestParamInfo<SignatureCase> &info) { return std::string(info.param.what); });

struct BrokenPackageCase
{
    const char *what;
    std::function<void(const QString &path)> write;
};

class InstallerBrokenPackage : public Installer, public testing::WithParamInterface<BrokenPackageCase>
{
};

// A package that cannot be opened or read at all raises, as the caller reports it like an error text.
TEST_P(InstallerBrokenPackage, RaisesAndChangesNothing)
{
    const QMap<QString, QByteArray> before = snapshot(target());
    GetParam().write(package());
    EXPECT_THROW(UpdatePackageInstaller().install(package(), target()), AppException);
    EXPECT_EQ(snapshot(target()), before);
    EXPECT_EQ(workFolders(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerBrokenPackage,
    testing::Values(BrokenPackageCase{"Missing", [](const QString &) {}},
                    BrokenPackageCase{"NotAZip", [](const QString &path) { writeFile(path, "PK no zip at all"); }},
                    BrokenPackageCase{"WrongOuterPassword",
                                      [](const QString &path) {
                                          PackageSpec spec;
                                          spec.payload = {{QStringLiteral("a.txt"), "a"}};
                                          spec.outerPassword = "not the password";
                                          writePackage(path, spec);
                                      }},
                    // A package in the clear, correct in all else, did not come from the update's source.
                    BrokenPackageCase{"Unencrypted",
                                      [](const QString &path) {
                                          PackageSpec spec;
                                          spec.payload = {{QStringLiteral("kelvorn000001.exe"), "fremd"}};
                                          spec.outerPassword = QByteArray();
                                          spec.innerPassword = QByteArray();
                                          writePackage(path, spec);
                                      }},
                    BrokenPackageCase{"UnencryptedOuterZip",
                                      [](const QString &path) {
                                          PackageSpec spec;
                                          spec.payload = {{QStringLiteral("a.txt"), "a"}};
                                          spec.outerPassword = QByteArray();
                                          writePackage(path, spec);
                                      }},
                    BrokenPackageCase{"NoContentZip",
                                      [](const QString &path) {
                                          PackageSpec spec;
                                          spec.withContentZip = false;
                                          writePackage(path, spec);
                                      }}),
    [](const testing::TestParamInfo<BrokenPackageCase> &info) { return std::string(info.param.what); });

struct PayloadCase
{
    const char *what;
    QString entry;
    std::optional<QByteArray> innerPassword;
};

class InstallerPayload : public Installer, public testing::WithParamInterface<PayloadCase>
{
};

// A payload that cannot be unpacked, or whose paths would leave the target folder, is refused before
// anything in the target changes.
TEST_P(InstallerPayload, IsRefusedAsAnUnpackingError)
{
    const QMap<QString, QByteArray> before = snapshot(target());
    PackageSpec spec = newVersion();
    spec.payload.append({GetParam().entry, "evil"});
    spec.innerPassword = GetParam().innerPassword;
    const QString err = install(spec);
    EXPECT_TRUE(err.startsWith(QStringLiteral("Fehler beim Entpacken des Pakets ("))) << err.toStdString();
    EXPECT_TRUE(err.endsWith(QLatin1Char(')')));
    EXPECT_EQ(snapshot(target()), before);
    EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("../evil.txt"))));
    EXPECT_EQ(workFolders(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerPayload,
    testing::Values(PayloadCase{"WrongInnerPassword", QStringLiteral("extra.txt"), QByteArray("wrong")},
                    PayloadCase{"UnencryptedPayload", QStringLiteral("extra.txt"), QByteArray()},
                    PayloadCase{"ParentFolder", QStringLiteral("../evil.txt"), std::nullopt},
                    PayloadCase{"ParentFolderInside", QStringLiteral("img/../../evil.txt"), std::nullopt},
                    PayloadCase{"Backslashes", QStringLiteral("..\\evil.txt"), std::nullopt},
                    PayloadCase{"AbsolutePath", QStringLiteral("/tmp/evil.txt"), std::nullopt},
                    PayloadCase{"DrivePath", QStringLiteral("C:/evil.txt"), std::nullopt}),
    [](const testing::TestParamInfo<PayloadCase> &info) { return std::string(info.param.what); });

// An entry of the payload that inflates far past the size it declares (with the CRC of all it inflates
// to) stops the unpacking: the installation fails with the reader's reason, before the target changes.
TEST_F(Installer, APayloadEntryLargerThanDeclaredFailsAndChangesNothing)
{
    const QMap<QString, QByteArray> before = snapshot(target());
    const QByteArray bomb(8 << 20, 'a');
    // qCompress: 4 bytes of size, the zlib header, the raw deflate stream, the Adler-32 checksum.
    const QByteArray deflated = qCompress(bomb).mid(6).chopped(4);
    ZipWriter content(Cp1252::encode(Secrets::updateInnerPassword()), 7);
    // Entries before it are unpacked already when it fails; they must not reach the target either.
    content.addFile(QStringLiteral("kelvorn.exe"), "new program");
    content.addFile(QStringLiteral("config.lib"), "new config");
    content.addRaw(QStringLiteral("img/logo.jpg"), 8, deflated, zipCrc32(bomb), 100);
    content.addFile(QStringLiteral("kelvorn020100.exe"), "program 2.1");
    PackageSpec spec;
    spec.contentZip = content.finish();
    writePackage(package(), spec);
    const QByteArray packageBytes = readFile(package());

    const QString err = UpdatePackageInstaller().install(package(), target());

    EXPECT_TRUE(err.startsWith(QStringLiteral("Fehler beim Entpacken des Pakets ("))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Der Eintrag \"img/logo.jpg\"")) &&
                err.contains(QStringLiteral("er ergibt mehr Daten, als er angibt")))
        << err.toStdString();
    EXPECT_EQ(snapshot(target()), before);
    EXPECT_EQ(readFile(package()), packageBytes);
    EXPECT_EQ(workFolders(), QStringList());
}

// File operations that look into the installer's work folder (in the target folder) when the first file
// moves, after the payload is unpacked.
class WorkFolderSpy final : public PackageFileOps
{
public:
    explicit WorkFolderSpy(QString target) : m_target(std::move(target)) {}
    QMap<QString, QByteArray> seen;

    bool mayRename(const QString &from, const QString &to) override
    {
        if (seen.isEmpty()) {
            const QMap<QString, QByteArray> all = snapshot(m_target);
            for (auto it = all.begin(); it != all.end(); ++it) {
                if (it.key().startsWith(QStringLiteral(".zf-unit-")) && it.key().contains(QLatin1Char('/')) &&
                    !it.key().endsWith(QStringLiteral("/journal")) && !it.key().endsWith(QStringLiteral("/lock")))
                    seen.insert(it.key(), it.value());
            }
        }
        return PackageFileOps::mayRename(from, to);
    }

private:
    QString m_target;
};

// The payload goes from the package straight to its files: the work folder holds it once, never
// content.zip beside it.
TEST_F(Installer, TheWorkFolderHoldsThePayloadOnce)
{
    const PackageSpec spec = newVersion();
    WorkFolderSpy spy(target());
    ASSERT_EQ(install(spec, &spy), QString());

    QMap<QString, QByteArray> payload;
    for (const PackageSpec::File &file : spec.payload)
        payload.insert(file.name, file.data);
    QMap<QString, QByteArray> unpacked;
    for (auto it = spy.seen.begin(); it != spy.seen.end(); ++it) {
        const qsizetype folder = it.key().indexOf(QStringLiteral("/a/"));
        unpacked.insert(folder < 0 ? it.key() : it.key().mid(folder + 3), it.value());
    }
    EXPECT_EQ(unpacked.keys(), payload.keys()) << "the payload's files and nothing else";
    EXPECT_TRUE(unpacked == payload);
}

// Entry by entry, piece by piece: an entry of 32 MB (zeros, so the package stays small) raises the
// memory by a small part of it.
TEST_F(Installer, UnpacksWithoutHoldingTheEntries)
{
    constexpr qsizetype size = qsizetype(32) << 20;
    {
        PackageSpec spec;
        spec.payload = {{QStringLiteral("media/big.bin"), QByteArray(size, '\0')}};
        writePackage(package(), spec);
    }
    const double rise =
        PeakRiseMb([this] { EXPECT_EQ(UpdatePackageInstaller().install(package(), target()), QString()); });
    EXPECT_LT(rise, 16.0);
    EXPECT_EQ(QFileInfo(target(QStringLiteral("media/big.bin"))).size(), size);
}

struct ContentArchiveCase
{
    const char *what;
    QString name; // in the payload
    std::function<QByteArray()> archive;
    const char *reason;
};

class InstallerContentArchive : public Installer, public testing::WithParamInterface<ContentArchiveCase>
{
};

// A content archive that the program's reader would refuse is refused before anything is installed, the
// new files of the package included.
TEST_P(InstallerContentArchive, IsRefusedBeforeAnythingIsInstalled)
{
    const QMap<QString, QByteArray> before = snapshot(target());
    PackageSpec spec = newVersion();
    spec.payload.append({GetParam().name, GetParam().archive()});

    const QString err = install(spec);

    const QString start = QStringLiteral("Das Programm könnte das Inhaltsarchiv ") + GetParam().name +
                          QStringLiteral(" des Pakets nicht lesen: ");
    EXPECT_TRUE(err.startsWith(start)) << err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromUtf8(GetParam().reason))) << err.toStdString();
    EXPECT_FALSE(err.contains(m_temp.path())) << err.toStdString();
    EXPECT_EQ(snapshot(target()), before);
    EXPECT_EQ(workFolders(), QStringList());
}

QByteArray archiveWith(const QByteArray &password, const std::function<void(ZipWriter &)> &fill)
{
    ZipWriter writer(password, 5);
    fill(writer);
    return writer.finish();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerContentArchive,
    testing::Values(
        ContentArchiveCase{"AnEntryOverTheLimit", QStringLiteral("media020100.lib"),
                           [] {
                               return archiveWith(Cp1252::encode(Secrets::archivePassword()), [](ZipWriter &w) {
                                   w.addFile(QStringLiteral("img/a.jpg"), "jpeg");
                                   w.addRaw(QStringLiteral("snd/lang.ogg"), 0, "x", zipCrc32("x"), quint64(300) << 20);
                               });
                           },
                           "Er ist zu groß (300 MB, höchstens 256 MB sind erlaubt)"},
        ContentArchiveCase{"ANameOutOfTheArchive", QStringLiteral("config020100.lib"),
                           [] {
                               return archiveWith(Cp1252::encode(Secrets::archivePassword()), [](ZipWriter &w) {
                                   w.addFile(QStringLiteral("..\\tests.ini"), "[general]");
                               });
                           },
                           "Sein Name führt aus dem Ordner des Archivs hinaus"},
        ContentArchiveCase{"AnotherPassword", QStringLiteral("config020100.lib"),
                           [] {
                               return archiveWith("not the archive password", [](ZipWriter &w) {
                                   w.addFile(QStringLiteral("tests.ini"), "[general]");
                               });
                           },
                           "Falsches Kennwort oder beschädigte Daten"},
        ContentArchiveCase{"ADamagedEntryInAFolder", QStringLiteral("extra/MEDIA.LIB"),
                           [] {
                               return archiveWith(Cp1252::encode(Secrets::archivePassword()), [](ZipWriter &w) {
                                   w.addRaw(QStringLiteral("img/a.jpg"), 0, "jpeg", 1234, 4);
                               });
                           },
                           "Falsches Kennwort oder beschädigte Daten"},
        ContentArchiveCase{"NoArchive", QStringLiteral("config020100.lib"), [] { return QByteArray("config"); },
                           "kein Zip-Archiv"},
        // The texts that the program reads are held to its text limits: the program would stop at its
        // next start.
        ContentArchiveCase{"ATextOverItsSizeLimit", QStringLiteral("config020100.lib"),
                           [] { return contentArchive(iniTextOfSize(4924 << 10)); },
                           "Der Text \"tests.ini\" im Archiv \"config020100.lib\" wird nicht gelesen: Er ist zu "
                           "groß (4924 KB, höchstens 4096 KB sind erlaubt)."},
        ContentArchiveCase{"ATextOverItsLineLimit", QStringLiteral("media020100.lib"),
                           [] {
                               return archiveWith(Cp1252::encode(Secrets::archivePassword()), [](ZipWriter &w) {
                                   w.addFile(QStringLiteral("p01/frame1.jpg"), "jpeg");
                                   w.addFile(QStringLiteral("P01/FRAME1.CFG"), QByteArray("\r\n").repeated(100001));
                               });
                           },
                           "Der Text \"P01/FRAME1.CFG\" im Archiv \"media020100.lib\" wird nicht gelesen: Er hat "
                           "100001 Zeilen, höchstens 100000 sind erlaubt."},
        // Its size is what the archive's directory states, taken before the entry is unpacked.
        ContentArchiveCase{"ATextThatStatesTooLargeASize", QStringLiteral("config020100.lib"),
                           [] {
                               return archiveWith(Cp1252::encode(Secrets::archivePassword()), [](ZipWriter &w) {
                                   w.addRaw(QStringLiteral("wort.ini"), 0, "x", zipCrc32("x"), quint64(250) << 20);
                               });
                           },
                           "Er ist zu groß (256000 KB, höchstens 4096 KB sind erlaubt)."}),
    [](const testing::TestParamInfo<ContentArchiveCase> &info) { return std::string(info.param.what); });

// File operations that fail for one chosen path.
class FailingOps final : public PackageFileOps
{
public:
    QString failRemove, failRename, failPlace;

    bool mayRemove(const QString &path) override { return path != failRemove; }
    // failRename: moving that file away; failPlace: putting the new file under that name.
    bool mayRename(const QString &from, const QString &to) override { return from != failRename && to != failPlace; }
};

struct SecondFileCase
{
    const char *what;
    std::function<void(const QString &logo, FailingOps &ops)> arrange;
    QString message; // after the path of img/logo.jpg
};

class InstallerSecondFile : public Installer, public testing::WithParamInterface<SecondFileCase>
{
};

// The replaced files in order are config.lib, img/logo.jpg and kelvorn.exe. When the second cannot
// be replaced, the first is back under its name, the second untouched and the third never touched.
TEST_P(InstallerSecondFile, RollsBackTheFirstAndLeavesTheOthers)
{
    const QString logo = target(QStringLiteral("img/logo.jpg"));
    FailingOps ops;
    GetParam().arrange(logo, ops);
    const QMap<QString, QByteArray> before = snapshot(target());

    EXPECT_EQ(install(newVersion(), &ops), QStringLiteral("Kann ") + logo + GetParam().message);

    QFile::setPermissions(logo, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(snapshot(target()), before);
    EXPECT_EQ(workFolders(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerSecondFile,
    testing::Values(SecondFileCase{"Locked", [](const QString &logo, FailingOps &ops) { ops.failRename = logo; },
                                   QStringLiteral(" nicht umbenennen (gesperrt)!")},
                    SecondFileCase{
                        "ReadOnly",
                        [](const QString &logo, FailingOps &) { QFile::setPermissions(logo, QFile::ReadOwner); },
                        QStringLiteral(" nicht umbenennen (Hidden/Readonly)!")},
                    SecondFileCase{"OldBackupStuck",
                                   [](const QString &logo, FailingOps &ops) {
                                       writeFile(logo + QStringLiteral("$$$"), "stuck");
                                       ops.failRemove = logo + QStringLiteral("$$$");
                                   },
                                   QStringLiteral("$$$ nicht löschen!")}),
    [](const testing::TestParamInfo<SecondFileCase> &info) { return std::string(info.param.what); });

// A new file that cannot be put in place after its old version went to the backup name: every replaced
// file is back, and a new file without an older version stays.
TEST_F(Installer, AFailedPlacementPutsEveryOldVersionBack)
{
    writeFile(target(QStringLiteral("snd/de/hallo.ogg")), "old sound");
    QMap<QString, QByteArray> expected = snapshot(target());
    expected.insert(QStringLiteral("kelvorn020100.exe"), "program 2.1");
    FailingOps ops;
    ops.failPlace = target(QStringLiteral("snd/de/hallo.ogg"));

    EXPECT_EQ(install(newVersion(), &ops), QStringLiteral("Kann ") + ops.failPlace + QStringLiteral(" nicht anlegen."));
    EXPECT_EQ(snapshot(target()), expected);
}

// A file in the way of a folder the payload needs: the new file cannot be put there, on a real file
// system.
TEST_F(Installer, AFolderThatCannotBeMadeRollsBack)
{
    writeFile(target(QStringLiteral("snd")), "a file, not a folder");
    QMap<QString, QByteArray> expected = snapshot(target());
    expected.insert(QStringLiteral("kelvorn020100.exe"), "program 2.1");
    EXPECT_EQ(install(newVersion()),
              QStringLiteral("Kann ") + target(QStringLiteral("snd/de/hallo.ogg")) + QStringLiteral(" nicht anlegen."));
    EXPECT_EQ(snapshot(target()), expected);
}

// A package file named like a folder of the program folder never moves that folder aside.
TEST_F(Installer, AFileOverAFolderIsRefusedAndRolledBack)
{
    writeFile(target(QStringLiteral("data/data.db")), "the children");
    const QMap<QString, QByteArray> before = snapshot(target());
    PackageSpec spec;
    spec.payload = {{QStringLiteral("config.lib"), contentArchive("new config")},
                    {QStringLiteral("data"), "no folder"}};

    EXPECT_EQ(install(spec),
              QStringLiteral("Kann ") + target(QStringLiteral("data")) + QStringLiteral(" nicht anlegen."));
    EXPECT_EQ(snapshot(target()), before);
    EXPECT_TRUE(QFileInfo(target(QStringLiteral("data"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("data$$$"))));
}

struct BackupNameCase
{
    const char *what;
    bool refused; // a later file of the package cannot be created
    QMap<QString, QByteArray> after;
};

class InstallerBackupNames : public Installer, public testing::WithParamInterface<BackupNameCase>
{
};

// A package may carry a file under the backup name of another: the backups then take other names, so
// neither the package's file is deleted as a backup nor a backup put back over the package's file.
TEST_P(InstallerBackupNames, NeverMeetThePackagesFiles)
{
    writeFile(target(QStringLiteral("kelvorn.exe$$$")), "old file under the backup name");
    PackageSpec spec;
    spec.payload = {{QStringLiteral("kelvorn.exe"), "new program"},
                    {QStringLiteral("kelvorn.exe$$$"), "new file under the backup name"},
                    {QStringLiteral("zzz.txt"), "last file"}};
    FailingOps ops;
    if (GetParam().refused)
        ops.failPlace = target(QStringLiteral("zzz.txt"));

    QMap<QString, QByteArray> expected = snapshot(target());
    EXPECT_EQ(install(spec, &ops).isEmpty(), !GetParam().refused);
    for (auto it = GetParam().after.begin(); it != GetParam().after.end(); ++it)
        expected.insert(it.key(), it.value());
    EXPECT_EQ(snapshot(target()), expected) << "every file as expected, and no backup left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerBackupNames,
    testing::Values(BackupNameCase{"Installed",
                                   false,
                                   {{QStringLiteral("kelvorn.exe"), "new program"},
                                    {QStringLiteral("kelvorn.exe$$$"), "new file under the backup name"},
                                    {QStringLiteral("zzz.txt"), "last file"}}},
                    BackupNameCase{"Refused",
                                   true,
                                   {{QStringLiteral("kelvorn.exe"), "old program"},
                                    {QStringLiteral("kelvorn.exe$$$"), "old file under the backup name"}}}),
    [](const testing::TestParamInfo<BackupNameCase> &info) { return std::string(info.param.what); });

// Zip entries carry no modes: a replaced file keeps the modes of the file it replaces (the launcher
// stays executable, a private file private); a new file gets the defaults, and a program file may be
// run by everyone who may read it.
TEST_F(Installer, ReplacedFilesKeepTheirModesAndNewProgramFilesRun)
{
    const auto modes = [this](const char *name) {
        return QFile::permissions(target(QLatin1String(name))) &
               ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    const QFile::Permissions launcher = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther;
    const QFile::Permissions config = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    writeFile(target(QStringLiteral("zunderfeld-launcher")), "old launcher");
    QFile::setPermissions(target(QStringLiteral("zunderfeld-launcher")), launcher);
    QFile::setPermissions(target(QStringLiteral("config.lib")), config);
    const QFile::Permissions readable = modes("img/logo.jpg");
    PackageSpec spec = newVersion();
    spec.payload.append({QStringLiteral("zunderfeld-launcher"), "new launcher"});

    ASSERT_EQ(install(spec), QString());
    EXPECT_EQ(modes("zunderfeld-launcher"), launcher);
    EXPECT_EQ(modes("config.lib"), config);
    EXPECT_EQ(modes("img/logo.jpg"), readable);
    EXPECT_EQ(modes("snd/de/hallo.ogg"), readable);
    QFile::Permissions program = readable | QFileDevice::ExeOwner;
    if (readable & QFileDevice::ReadGroup)
        program |= QFileDevice::ExeGroup;
    if (readable & QFileDevice::ReadOther)
        program |= QFileDevice::ExeOther;
    EXPECT_EQ(modes("kelvorn020100.exe"), program);
}

TEST(BakSuffix, AddsAndStripsTheBackupSuffix)
{
    EXPECT_EQ(AddBakSuffix(QStringLiteral("/p/a.exe")), QStringLiteral("/p/a.exe$$$"));
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"/p/a.exe$$$", "/p/a.exe"}, {"/p/a.exe", "/p/a.exe"}, {"a$$$", "a"}, {"$$$", "$$$"}, {"a$$", "a$$"}, {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(StripBakSuffix(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

} // namespace

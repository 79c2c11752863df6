/*
 * Tests the archive packer and the command-line tools built on it (zf_packer, zf_updatepack,
 * zf_democontent). The first tests call ArchivePacker::packFolder directly on a small folder from
 * makeContent and read the result back with ZipArchive and with Info-ZIP's unzip. The others start
 * the tools as separate processes through runTool, from a chosen working folder and optionally as
 * the user nobody. They check exit codes, the German messages on standard error, and that nothing
 * is written when a tool refuses. The PackersRefuse cases place one unreadable entry into
 * otherwise good content and expect both packers to reject it.
 */
#include "ArchivePacker.h"
#include "ContentFiles.h"
#include "TestSupport.h"
#include "foundation/Secrets.h"
#include "platform/AppException.h"
#include "platform/Cp1252.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using ::testing::HasSubstr;

namespace {

// A fixed password of its own, used for the direct packFolder calls.
const QByteArray kPassword = "pack_test_pw_01";

// A content folder with text, binary and nested entries, some names in upper case.
QString makeContent(const ScratchDir &dir)
{
    ContentFiles::write(dir.file(QStringLiteral("content/tests.ini")), "[general]\r\nslot1=de\r\n");
    ContentFiles::write(dir.file(QStringLiteral("content/WORT.ini")), "[STEP1]\r\nintro0=a\r\n");
    // 5000 bytes computed from the index, so this entry is binary rather than text.
    QByteArray binary;
    for (int i = 0; i < 5000; ++i)
        binary.append(char((i * 7919) & 0xFF));
    ContentFiles::write(dir.file(QStringLiteral("content/img/Bild.jpg")), binary);
    // An empty file in a nested folder checks that empty entries and deep paths are packed.
    ContentFiles::write(dir.file(QStringLiteral("content/p01/sub/frame1.cfg")), "");
    return dir.file(QStringLiteral("content"));
}

} // namespace

TEST(ArchivePacker, PacksEveryFileSortedByRelativeName)
{
    ScratchDir dir;
    const QString archive = dir.file(QStringLiteral("content.lib"));
    ArchivePacker::packFolder(makeContent(dir), archive, kPassword);

    ZipArchive zip(archive, kPassword);
    QStringList names;
    for (qsizetype i = 0; i < zip.entryCount(); ++i)
        names << zip.entryName(i);
    // Byte order puts upper-case names first: W (0x57) sorts before i (0x69), so WORT.ini leads
    // and tests.ini comes last.
    EXPECT_EQ(names, QStringList({QStringLiteral("WORT.ini"), QStringLiteral("img/Bild.jpg"),
                                  QStringLiteral("p01/sub/frame1.cfg"), QStringLiteral("tests.ini")}));
    // Each entry must read back byte for byte as the file it came from.
    for (qsizetype i = 0; i < zip.entryCount(); ++i)
        EXPECT_EQ(zip.read(i), ContentFiles::read(dir.file(QStringLiteral("content/") + names[i])));
}

TEST(ArchivePacker, SameContentGivesTheSameBytesThatInfoZipAccepts)
{
    ScratchDir dir;
    const QString content = makeContent(dir);
    // Packing twice must give identical archive bytes, so nothing that changes between runs may
    // enter them.
    ArchivePacker::packFolder(content, dir.file(QStringLiteral("a.lib")), kPassword);
    ArchivePacker::packFolder(content, dir.file(QStringLiteral("b.lib")), kPassword);
    EXPECT_EQ(ContentFiles::read(dir.file(QStringLiteral("a.lib"))),
              ContentFiles::read(dir.file(QStringLiteral("b.lib"))));

    // A second, independent reader: Info-ZIP checks the encryption and every CRC.
    QProcess unzip;
    // -t tests every entry, -qq keeps the output quiet and -P passes the password as Latin-1 text.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tqq"), QStringLiteral("-P"), QString::fromLatin1(kPassword),
                                          dir.file(QStringLiteral("a.lib"))});
    // Both a timeout and a missing unzip fail here.
    ASSERT_TRUE(unzip.waitForFinished(30000)) << "unzip is missing: run scripts/install-deps.sh";
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();
}

TEST(ArchivePacker, RefusesLinksAndMissingFolders)
{
    ScratchDir dir;
    const QString content = makeContent(dir);
    ContentFiles::write(dir.file(QStringLiteral("private.txt")), "not content");
    // A symbolic link inside the content points at a file outside it.
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("private.txt")), dir.file(QStringLiteral("content/img/link.txt"))));
    const QString archive = dir.file(QStringLiteral("content.lib"));
    // The folder with the link and the folder that does not exist must each throw FileError.
    // Either reason text is accepted for either folder.
    for (const QString &folder : {content, dir.file(QStringLiteral("fehlt"))}) {
        try {
            ArchivePacker::packFolder(folder, archive, kPassword);
            ADD_FAILURE() << "no error for " << folder.toStdString();
        } catch (const FileError &e) {
            EXPECT_THAT(e.message().toStdString(), testing::AnyOf(HasSubstr("Verweis"), HasSubstr("nicht vorhanden")));
        }
    }
    // Neither refusal may leave a partial archive behind.
    EXPECT_FALSE(QFile::exists(archive));
}

namespace {

struct ToolRun
{
    // -1 stands for a run that did not start or did not end normally.
    int exitCode = -1;
    // What the tool wrote on standard error, or Qt's error text when it did not start.
    QString errors;
};

// Runs a tool as a person does from a shell: from the folder workDir, with the arguments as typed. An
// unprivileged run is one as the user "nobody" where the tests run as root, who may read everything.
ToolRun runTool(const QString &program, const QString &workDir, const QStringList &arguments, bool unprivileged = false)
{
    QProcess tool;
    tool.setWorkingDirectory(workDir);
    // Only root can switch users. Any other user already runs without root's rights, so the tool
    // simply keeps that user.
    if (unprivileged && ::geteuid() == 0) {
        // The modifier runs in the child between fork and exec. Supplementary groups are dropped
        // first and the group is set before the user, since after setuid the process may no longer
        // change them. Any failure ends the child with code 3 instead of running the tool as root.
        tool.setChildProcessModifier([] {
            constexpr uid_t nobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(3);
        });
    }
    tool.start(program, arguments);
    // A program that does not start gives exit code -1 and Qt's error text.
    if (!tool.waitForStarted(kStartMs))
        return {-1, tool.errorString()};
    EXPECT_TRUE(tool.waitForFinished(120000)) << program.toStdString();
    // A crash counts as -1, so it never matches an expected exit code.
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromLocal8Bit(tool.readAllStandardError())};
}

QStringList entryNames(const QString &archive, const QByteArray &password)
{
    // Returns the entry names in archive order.
    const ZipArchive zip(archive, password, ZipArchive::kUpdateLimits);
    QStringList names;
    for (qsizetype i = 0; i < zip.entryCount(); ++i)
        names << zip.entryName(i);
    return names;
}

} // namespace

// The commands of the README, typed in a folder that holds demo/, and the same folders given
// absolutely from somewhere else.
TEST(ContentToolCommands, TakeRelativeAndAbsoluteFoldersFromAnyWorkingFolder)
{
    ScratchDir dir;
    ContentFiles::write(dir.file(QStringLiteral("demo/configdemob/VERSTEHEN.ini")), "[STEP1]\r\n");
    ContentFiles::write(dir.file(QStringLiteral("demo/configdemob/sub/tests.ini")), "[general]\r\n");
    ContentFiles::write(dir.file(QStringLiteral("demo/mediademob/img/a.jpg")), "jpeg");
    ContentFiles::write(dir.file(QStringLiteral("build/zunderfeld")), "program");
    // A folder with one file from which the tools are also run, with absolute paths.
    ContentFiles::write(dir.file(QStringLiteral("elsewhere/.keep")), "");
    const QString packer = QStringLiteral(ZF_PACKER);
    const QString updatepack = QStringLiteral(ZF_UPDATEPACK);
    const QByteArray archivePassword = Cp1252::encode(Secrets::archivePassword());
    const QStringList configNames{QStringLiteral("VERSTEHEN.ini"), QStringLiteral("sub/tests.ini")};

    // The relative source and target resolve against the working folder dir.
    ToolRun run = runTool(packer, dir.path(), {QStringLiteral("demo/configdemob"), QStringLiteral("x.lib")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(entryNames(dir.file(QStringLiteral("x.lib")), archivePassword), configNames);
    // From elsewhere the source is absolute, and ../y.lib puts the archive back in dir.
    run = runTool(packer, dir.file(QStringLiteral("elsewhere")),
                  {dir.file(QStringLiteral("demo/configdemob")), QStringLiteral("../y.lib")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(entryNames(dir.file(QStringLiteral("y.lib")), archivePassword), configNames);

    // Packs a program update (program file plus config folder) and a media update into quelle,
    // which does not exist beforehand.
    run = runTool(updatepack, dir.path(),
                  {QStringLiteral("quelle"), QStringLiteral("--program"), QStringLiteral("000001"),
                   QStringLiteral("build/zunderfeld"), QStringLiteral("demo/configdemob"), QStringLiteral("--media"),
                   QStringLiteral("000001"), QStringLiteral("demo/mediademob")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // Update packages are read with the outer password, and each must hold exactly content.zip and
    // content.sha.
    const QByteArray outer = Cp1252::encode(Secrets::updateOuterPassword());
    for (const char *package : {"quelle/prog000001.zip", "quelle/media000001.zip"})
        EXPECT_EQ(entryNames(dir.file(QLatin1String(package)), outer),
                  QStringList({QStringLiteral("content.zip"), QStringLiteral("content.sha")}));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("quelle/upd.ini"))));
    // The relative target ../quelle2, given from elsewhere, lands in dir.
    run = runTool(updatepack, dir.file(QStringLiteral("elsewhere")),
                  {QStringLiteral("../quelle2"), QStringLiteral("--media"), QStringLiteral("000002"),
                   dir.file(QStringLiteral("demo/mediademob"))});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("quelle2/media000002.zip"))));

    // A folder that is not there is named in German, with exit code 1.
    run = runTool(packer, dir.path(), {QStringLiteral("demo/fehlt"), QStringLiteral("z.lib")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.errors.toStdString(), HasSubstr("Der Ordner \"demo/fehlt\" ist nicht vorhanden."));
    run = runTool(
        updatepack, dir.path(),
        {QStringLiteral("quelle3"), QStringLiteral("--media"), QStringLiteral("000001"), QStringLiteral("demo/fehlt")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.errors.toStdString(), HasSubstr("demo/fehlt"));
    EXPECT_THAT(run.errors.toStdString(), HasSubstr("nicht vorhanden"));
}

namespace {

// One refused case: the entry written below the content folder and the reason that both packers
// must give.
struct RefusedCase
{
    // Used as the test name and in gtest's output.
    const char *what;
    QString file; // below the content folder
    qint64 size;  // of zeros, when there is no text
    const char *reason;
    // Content written instead of zeros; when empty, size zeros are written.
    QByteArray text = QByteArray();
};

// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.what;
}

// A parameter fixture with no state of its own.
class PackersRefuse : public testing::TestWithParam<RefusedCase>
{
};

} // namespace

// What the program's reader would refuse, both packers refuse in German before they write anything: an
// entry over its size limit (a sparse file, which costs nothing), a name that leads out of the archive,
// a text (an INI file, a frame description) over the limits of the reader's texts.
TEST_P(PackersRefuse, ContentTheProgramCouldNotRead)
{
    ScratchDir dir;
    ContentFiles::write(dir.file(QStringLiteral("media/img/a.jpg")), "jpeg");
    // The name may contain backslashes or a colon; on this system they stay part of a single file
    // name.
    QFile file(dir.file(QStringLiteral("media/") + GetParam().file));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()) && file.open(QIODevice::WriteOnly));
    // Without text, resize grows the file to size and fills it with zeros.
    if (GetParam().text.isEmpty())
        ASSERT_TRUE(file.resize(GetParam().size));
    else
        ASSERT_EQ(file.write(GetParam().text), GetParam().text.size());
    file.close();
    const std::string reason = GetParam().reason;

    // zf_packer must exit with code 1, name the file by its path, give the reason and write no
    // archive.
    ToolRun run =
        runTool(QStringLiteral(ZF_PACKER), dir.path(), {QStringLiteral("media"), QStringLiteral("media.lib")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.errors.toStdString(),
                HasSubstr("zf_packer: Die Datei \"" + file.fileName().toStdString() + "\" wird nicht gepackt: "));
    EXPECT_THAT(run.errors.toStdString(), HasSubstr(reason));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("media.lib"))));

    // zf_updatepack checks the same content and must write neither the package nor upd.ini.
    run = runTool(
        QStringLiteral(ZF_UPDATEPACK), dir.path(),
        {QStringLiteral("quelle"), QStringLiteral("--media"), QStringLiteral("000001"), QStringLiteral("media")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.errors.toStdString(), HasSubstr(reason));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("quelle/media000001.zip"))));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("quelle/upd.ini"))));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackersRefuse,
    testing::Values(RefusedCase{"AnEntryOverTheLimit", QStringLiteral("snd/lang.ogg"), qint64(257) << 20,
                                "Als Eintrag \"snd/lang.ogg\" könnte das Programm sie nicht lesen. Er ist zu groß "
                                "(257 MB, höchstens 256 MB sind erlaubt)."},
                    RefusedCase{"ANameOutOfTheArchive", QStringLiteral("img/..\\..\\evil.ini"), 3,
                                "Sein Name führt aus dem Ordner des Archivs hinaus."},
                    RefusedCase{"ADriveName", QStringLiteral("c:evil.ini"), 3,
                                "Sein Name führt aus dem Ordner des Archivs hinaus."},
                    RefusedCase{"ATextOverItsSizeLimit", QStringLiteral("tests.ini"), 0,
                                "Als Eintrag \"tests.ini\" könnte das Programm sie nicht lesen. Er ist zu groß (4924 "
                                "KB, höchstens 4096 KB sind erlaubt).",
                                iniTextOfSize(4924 << 10)},
                    RefusedCase{"ATextOverItsLineLimit", QStringLiteral("p01/Frame1.CFG"), 0,
                                "Als Eintrag \"p01/Frame1.CFG\" könnte das Programm sie nicht lesen. Er hat 100001 "
                                "Zeilen, höchstens 100000 sind erlaubt.",
                                QByteArray("\r\n").repeated(100001)}),
    [](const testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.what); });

// A target the tools cannot write is named with a German reason: a folder in its place, a folder on its
// way that is not there (a path through ".." needs it) or that is a file.
TEST(ContentToolCommands, SayInGermanWhyTheyCannotWrite)
{
    ScratchDir dir;
    ContentFiles::write(dir.file(QStringLiteral("media/img/a.jpg")), "jpeg");
    ContentFiles::write(dir.file(QStringLiteral("datei")), "keine Ordner");
    // A folder that bears the target's name makes writing impossible; the same goes for the
    // package name below quelle.
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("ziel.lib"))));
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("quelle/media000001.zip"))));

    const struct
    {
        const char *target;
        const char *reason;
    } targets[] = {
        {"ziel.lib", "Unter diesem Namen steht ein Ordner."},
        {"nix/../neu.lib", "Der Ordner \"nix\" ist nicht vorhanden."},
        {"datei/../neu.lib", "\"datei\" ist kein Ordner."},
    };
    // Each target must fail with exactly one line that names it as typed. nix/../neu.lib shows the
    // path is not shortened to neu.lib, since nix must exist.
    for (const auto &t : targets) {
        const ToolRun run =
            runTool(QStringLiteral(ZF_PACKER), dir.path(), {QStringLiteral("media"), QString::fromLatin1(t.target)});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.errors, QStringLiteral("zf_packer: Die Datei \"%1\" kann nicht geschrieben werden: %2\n")
                                  .arg(QLatin1String(t.target), QString::fromUtf8(t.reason)));
    }
    // No attempt may have created neu.lib through the .. path.
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("neu.lib"))));
    ToolRun run;
    // zf_updatepack finds its package name taken by a folder.
    run = runTool(
        QStringLiteral(ZF_UPDATEPACK), dir.path(),
        {QStringLiteral("quelle"), QStringLiteral("--media"), QStringLiteral("000001"), QStringLiteral("media")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.errors.toStdString(), HasSubstr("media000001.zip\" kann nicht geschrieben werden: Unter diesem "
                                                    "Namen steht ein Ordner."));
}

// A folder that the user may not enter or read is said to be such, never "nicht vorhanden", and never
// packed as far as it can be seen: the folder given, a folder on its way, a folder inside it, and the
// program file behind a closed folder.
TEST(ContentToolCommands, SayThatAFolderTheyMayNotReadCannotBeRead)
{
    ScratchDir dir;
    // Four folders, each with a picture: offen stays open, gesperrt and zu get closed, and teils
    // is closed only below snd.
    for (const char *folder : {"offen", "gesperrt", "zu", "teils"})
        ContentFiles::write(dir.file(QLatin1String(folder) + QStringLiteral("/img/a.jpg")), "jpeg");
    ContentFiles::write(dir.file(QStringLiteral("gesperrt/zunderfeld")), "program");
    ContentFiles::write(dir.file(QStringLiteral("teils/snd/de/a.ogg")), "ogg");
    const auto setMode = [&](const char *name, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(dir.file(QLatin1String(name))).constData(), mode), 0) << name;
    };
    // The other user may pass through the scratch folder and write the results there.
    setMode("", 0777);
    // Mode 0 shuts out nobody. Root would pass through anyway, which is why these runs are
    // unprivileged.
    setMode("gesperrt", 0);
    setMode("zu", 0);
    setMode("teils/snd", 0);
    // Where the build or the scratch folder lies in a folder closed to others, nobody cannot start the
    // tools there.
    if (runTool(QStringLiteral(ZF_PACKER), dir.path(), {}, true).exitCode != 2) {
        // The modes are restored first so the scratch folder can still be removed when the test is
        // skipped.
        for (const char *name : {"gesperrt", "zu", "teils/snd"})
            setMode(name, 0755);
        GTEST_SKIP() << "the user nobody cannot run the tools from this build folder";
    }
    // The common ending of the messages about a folder that cannot be read.
    const QString closed = QStringLiteral(" kann nicht gelesen werden: Es fehlt die Berechtigung.");
    const struct
    {
        QStringList media; // the arguments that name what is packed
        QString message;
    } cases[] = {
        {{QStringLiteral("gesperrt/img")},
         QStringLiteral("Der Ordner \"gesperrt/img\" kann nicht gelesen werden: Der Ordner \"gesperrt\" kann nicht "
                        "geöffnet werden: Es fehlt die Berechtigung.")},
        {{QStringLiteral("zu")}, QStringLiteral("Der Ordner \"zu\"") + closed},
        {{QStringLiteral("teils")},
         QStringLiteral("Der Ordner \"%1\"").arg(dir.file(QStringLiteral("teils/snd"))) + closed},
    };
    // The cases are a closed folder on the way (gesperrt), the closed folder given (zu), and a
    // closed folder met inside teils, named by its full path. Each tool must print the message
    // under its own name.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.media.join(QLatin1Char(' ')).toStdString());
        ToolRun run =
            runTool(QStringLiteral(ZF_PACKER), dir.path(), c.media + QStringList{QStringLiteral("x.lib")}, true);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_THAT(run.errors.toStdString(), HasSubstr("zf_packer: " + c.message.toStdString() + "\n"));
        run = runTool(
            QStringLiteral(ZF_UPDATEPACK), dir.path(),
            QStringList{QStringLiteral("quelle"), QStringLiteral("--media"), QStringLiteral("000001")} + c.media, true);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_THAT(run.errors.toStdString(), HasSubstr("zf_updatepack: " + c.message.toStdString() + "\n"));
    }
    // The program file lies behind the closed gesperrt, while the config folder offen can be read.
    const ToolRun run = runTool(QStringLiteral(ZF_UPDATEPACK), dir.path(),
                                {QStringLiteral("quelle"), QStringLiteral("--program"), QStringLiteral("000001"),
                                 QStringLiteral("gesperrt/zunderfeld"), QStringLiteral("offen")},
                                true);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.errors.toStdString(),
                HasSubstr("zf_updatepack: Die Datei \"gesperrt/zunderfeld\" kann nicht gelesen werden: Der Ordner "
                          "\"gesperrt\" kann nicht geöffnet werden: Es fehlt die Berechtigung.\n"));
    // No refusal may leave an archive or an update list behind.
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("x.lib"))));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("quelle/upd.ini"))));
    // The scratch folder removes what it can enter.
    for (const char *name : {"gesperrt", "zu", "teils/snd"})
        setMode(name, 0755);
}

// The folder that a tool makes for what it writes is refused with the system's reason: a file in its place
// or on its way, a folder the user may not write in.
TEST(ContentToolCommands, SayWhyTheyCannotMakeTheirFolder)
{
    ScratchDir dir;
    ContentFiles::write(dir.file(QStringLiteral("media/img/a.jpg")), "jpeg");
    ContentFiles::write(dir.file(QStringLiteral("datei")), "kein Ordner");
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("nurlesen"))));
    // The scratch folder is opened to everyone so that nobody can create in it. nurlesen allows
    // reading and entering but not writing.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.file(QStringLiteral("nurlesen"))).constData(), 0555), 0);
    const QStringList media{QStringLiteral("--media"), QStringLiteral("000001"), QStringLiteral("media")};
    // The reasons that several cases share.
    const QString aFile = QStringLiteral("\"datei\" ist eine Datei, kein Ordner.");
    const QString readOnly = QStringLiteral("Es fehlt die Berechtigung, im Ordner \"nurlesen\" etwas anzulegen.");
    const struct
    {
        QString program;
        QStringList arguments;
        QString message;
    } cases[] = {
        {QStringLiteral(ZF_UPDATEPACK), QStringList{QStringLiteral("datei")} + media,
         QStringLiteral("zf_updatepack: Der Ordner \"datei\" kann nicht angelegt werden: ") + aFile},
        {QStringLiteral(ZF_UPDATEPACK), QStringList{QStringLiteral("datei/quelle")} + media,
         QStringLiteral("zf_updatepack: Der Ordner \"datei/quelle\" kann nicht angelegt werden: ") + aFile},
        {QStringLiteral(ZF_UPDATEPACK), QStringList{QStringLiteral("nurlesen/quelle")} + media,
         QStringLiteral("zf_updatepack: Der Ordner \"nurlesen/quelle\" kann nicht angelegt werden: ") + readOnly},
        {QStringLiteral(ZF_DEMOCONTENT),
         {QStringLiteral("datei/demo")},
         QStringLiteral("zf_democontent: Neben \"datei/demo\" kann kein Ordner angelegt werden: ") + aFile},
        {QStringLiteral(ZF_DEMOCONTENT),
         {QStringLiteral("nurlesen/demo")},
         QStringLiteral("zf_democontent: Neben \"nurlesen/demo\" kann kein Ordner angelegt werden: ") + readOnly},
    };
    // Exit code 2 means nobody could start the packer and got its usage text; any other result
    // skips the test.
    if (runTool(QStringLiteral(ZF_PACKER), dir.path(), {}, true).exitCode != 2)
        GTEST_SKIP() << "the user nobody cannot run the tools from this build folder";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.first().toStdString());
        // Each tool must print exactly this one message and no other line.
        const ToolRun run = runTool(c.program, dir.path(), c.arguments, true);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.errors, c.message + QLatin1Char('\n'));
    }
    // None of the refused runs may have left anything in nurlesen.
    EXPECT_TRUE(
        QDir(dir.file(QStringLiteral("nurlesen"))).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// The demo-content builder answers in German, and leaves a folder that is there as it is.
TEST(ContentToolCommands, TheDemoBuilderAnswersInGerman)
{
    ScratchDir dir;
    ContentFiles::write(dir.file(QStringLiteral("demo/zunderfeld.ini")), "[spawn]\r\n");
    // An existing demo folder is refused with code 1, and its file keeps its bytes.
    ToolRun run = runTool(QStringLiteral(ZF_DEMOCONTENT), dir.path(), {QStringLiteral("demo")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors,
              QStringLiteral("zf_democontent: \"demo\" ist bereits vorhanden; es wird nicht überschrieben.\n"));
    EXPECT_EQ(ContentFiles::read(dir.file(QStringLiteral("demo/zunderfeld.ini"))), "[spawn]\r\n");
    // Without a folder argument the builder prints its usage and exits with code 2.
    run = runTool(QStringLiteral(ZF_DEMOCONTENT), dir.path(), {});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.errors.startsWith(QStringLiteral("Aufruf: zf_democontent <Ordner, den es noch nicht gibt>\n")))
        << run.errors.toStdString();
}

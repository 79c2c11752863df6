/*
 * Tests TozmZipFileSys, which reads content either from a password-protected zip archive or, in
 * folder mode, from the folder named like the archive without its suffix. ContentFixture writes
 * one Windows-style content folder and packs it into content.lib beside it, so each test can
 * compare both modes on the same bytes. errorOf turns a thrown AppException into "Class: message",
 * which the tests match against the German messages. Archives that the packers would refuse, such
 * as oversized, lying or unknown-method entries, are built entry by entry with ZipWriter.
 */
#include "foundation/TozmZipFileSys.h"

#include "ArchivePacker.h"
#include "ContentFiles.h"
#include "JpegWriter.h"
#include "SevenZip.h"
#include "TestSupport.h"
#include "ZipWriter.h"
#include "foundation/Secrets.h"
#include "platform/Cp1252.h"
#include "platform/JpegDecoder.h"
#include "platform/ZipArchive.h"

#include <QFile>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <utility>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The archive password as code page 1252 bytes, the form ArchivePacker, SevenZip and ZipWriter
// take here; tests also use it to check that no error message contains it.
QByteArray archivePassword()
{
    return Cp1252::encode(Secrets::archivePassword());
}

// A plain one-colour JPEG; the tests only check the decoded size, never the pixels.
QByteArray jpegOfSize(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return encodeJpeg(image);
}

// A small content folder "content" (as made on Windows: mixed case, code page 1252, CR LF) with its
// archive "content.lib" beside it, and a file outside both that no entry name may reach.
class ContentFixture
{
public:
    // The archive as our packer writes it, or as 7-Zip does with PPMd, with the archive password or none.
    enum class Packing
    {
        Ours,
        SevenZipEncrypted,
        SevenZipPlain
    };

    // Every content file goes below dir/content, and then that folder is packed into
    // dir/content.lib. secret.txt lies beside the folder, so a name like "..\\secret.txt" would
    // reach it if names could leave the folder.
    explicit ContentFixture(Packing packing = Packing::Ours)
    {
        // Encoded as code page 1252, the ü is not valid UTF-8, so reading "Türkisch" back needs
        // the reader's 1252 fallback.
        write(QStringLiteral("tests.ini"),
              Cp1252::encode(QString::fromUtf8("[general]\r\nslot1=de\r\nslot2=Türkisch\r\n")));
        // Mixes CR LF, LF and CR line ends in one text.
        write(QStringLiteral("notes.txt"), "eins\r\nzwei\ndrei\rvier\r\n");
        write(QStringLiteral("IMG/Ball.jpg"), jpegOfSize(40, 30));
        // A .jpg whose bytes are no JPEG, for the ImageError test.
        write(QStringLiteral("img2/kaputt.jpg"), "kein JPEG");
        // p01 holds files and a subfolder, so ListFiles can show how the two modes treat deeper
        // entries.
        write(QStringLiteral("p01/frame1.jpg"), jpegOfSize(8, 8));
        write(QStringLiteral("p01/frame1.cfg"), "1\r\n");
        write(QStringLiteral("p01/sub/x.jpg"), jpegOfSize(4, 4));
        // The repeated paragraph gives PPMd text worth compressing, so 7-Zip packs it with PPMd
        // rather than storing it. The 200 paragraph lines (the first also carries the RTF header)
        // plus the closing brace line make the 201 lines checked later.
        QByteArray terms = "{\\rtf1\\ansi\\ansicpg1252 ";
        for (int i = 0; i < 200; ++i)
            terms += "Nutzungsbedingungen der Inhalte, Absatz " + QByteArray::number(i) + "\\par\r\n";
        write(QStringLiteral("lizenz.rtf"), terms + "}\r\n");
        ContentFiles::write(dir.file(QStringLiteral("secret.txt")), "outside");
        if (packing == Packing::Ours)
            ArchivePacker::packFolder(dir.file(QStringLiteral("content")), archive(), archivePassword());
        else
            SevenZip::packPpmd(dir.file(QStringLiteral("content")), archive(),
                               packing == Packing::SevenZipEncrypted ? archivePassword() : QByteArray());
    }

    QString archive() const { return dir.file(QStringLiteral("content.lib")); }
    // file() maps an entry name to its path in the content folder; outside() maps a name to a path
    // beside that folder.
    QString file(const QString &name) const { return dir.file(QStringLiteral("content/") + name); }
    QString outside(const QString &name) const { return dir.file(name); }

private:
    void write(const QString &name, const QByteArray &bytes) { ContentFiles::write(file(name), bytes); }

    // Owns every file the fixture writes, so the content lives exactly as long as the fixture.
    ScratchDir dir;
};

// Catches only AppException; any other exception leaves the lambda and fails the test. "<no
// error>" makes a substring expectation fail visibly when nothing was thrown.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const AppException &e) {
        return e.className() + QStringLiteral(": ") + e.message();
    }
    return QStringLiteral("<no error>");
}

// Runs each test in archive mode (false) and in folder mode (true) on the same content.
class ContentModeTest : public ::testing::TestWithParam<bool>
{
protected:
    bool folderMode() const { return GetParam(); }
    ContentFixture content;
    // Members initialise in declaration order, so content has packed content.lib before fs opens
    // it in archive mode.
    TozmZipFileSys fs{content.archive(), folderMode()};
};

} // namespace

// Names use backslashes and any case while the stored names mix case and use slashes; GetStream
// must match the bytes read straight from the file.
TEST_P(ContentModeTest, ReadsEntriesByNamesThatDifferInCaseAndSeparators)
{
    QFile ball(content.file(QStringLiteral("IMG/Ball.jpg")));
    ASSERT_TRUE(ball.open(QIODevice::ReadOnly));
    EXPECT_EQ(fs.GetStream(QStringLiteral("img\\BALL.JPG")), ball.readAll());
    EXPECT_EQ(fs.LoadJpeg(QStringLiteral("Img\\ball.jpg")).size(), QSize(40, 30));
    EXPECT_EQ(fs.GetIni(QStringLiteral("TESTS.INI")).readString(QStringLiteral("general"), QStringLiteral("slot2")),
              QString::fromUtf8("Türkisch"));
    EXPECT_EQ(
        fs.GetStringList(QStringLiteral("Notes.TXT")),
        QStringList({QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei"), QStringLiteral("vier")}));
}

// In both modes, LoadJpeg gives a null image and GetStringList an empty list; the modes differ
// only for GetStream and GetIni.
TEST_P(ContentModeTest, MissingEntriesAsEachModeGivesThem)
{
    const QString missing = QStringLiteral("img\\fehlt.jpg");
    EXPECT_TRUE(fs.LoadJpeg(missing).isNull());
    EXPECT_TRUE(fs.GetStringList(missing).isEmpty());
    if (folderMode()) {
        // Developer mode: a missing file is an error, so broken content shows at once.
        EXPECT_THAT(errorOf([&] { fs.GetStream(missing); }).toStdString(), HasSubstr("FileError: Die Datei \""));
        EXPECT_THAT(errorOf([&] { fs.GetIni(missing); }).toStdString(), HasSubstr("FileError: Die Datei \""));
    } else {
        // Archive mode gives empty bytes and an INI with no sections instead of raising.
        EXPECT_TRUE(fs.GetStream(missing).isEmpty());
        EXPECT_TRUE(fs.GetIni(missing).readSections().isEmpty());
    }
}

// Three ways out: a leading "..", more ".." than folders entered, and a path that re-enters
// content before it leaves.
TEST_P(ContentModeTest, RefusesNamesThatLeaveTheFolder)
{
    const QString names[] = {QStringLiteral("..\\secret.txt"), QStringLiteral("img\\..\\..\\secret.txt"),
                             QStringLiteral("../content/../secret.txt")};
    for (const QString &name : names) {
        for (const auto &action : std::initializer_list<std::function<void()>>{
                 [&] { fs.GetStream(name); }, [&] { fs.LoadJpeg(name); }, [&] { fs.GetIni(name); },
                 [&] { fs.ListFiles(name, QStringLiteral("*")); }})
            EXPECT_THAT(errorOf(action).toStdString(), HasSubstr("ArchiveError: Der Name \"")) << name.toStdString();
        // GetStringList gives an empty list rather than raising, even for such names.
        EXPECT_TRUE(fs.GetStringList(name).isEmpty());
    }
}

TEST_P(ContentModeTest, EntryThatIsNoJpegRaises)
{
    // The decoder's own text follows "(JPEG: ", so only the prefix is matched.
    EXPECT_THAT(errorOf([&] { fs.LoadJpeg(QStringLiteral("img2\\kaputt.jpg")); }).toStdString(),
                HasSubstr("ImageError: Das Bild ist kein lesbares JPEG-Bild (JPEG: "));
}

// Bool gives false and then true; the generator names the instances Archive and Folder.
INSTANTIATE_TEST_SUITE_P(Modes, ContentModeTest, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "Folder" : "Archive"); });

// EXPECT_EQ compares lists in order, so ListFiles must return them in the order given. A trailing
// backslash and the case of folder and extension make no difference. "p0" lists nothing, so the
// folder must match a whole path segment.
TEST(TozmZipFileSys, ListFilesByMode)
{
    ContentFixture content;
    const TozmZipFileSys archive(content.archive(), false);
    const TozmZipFileSys folder(content.archive(), true);
    const struct
    {
        const TozmZipFileSys *fs;
        const char *folder;
        const char *ext;
        QStringList expected;
    } cases[] = {
        // Archive mode lists every entry below the folder, deeper ones with their inner path.
        {&archive, "p01", "jpg", {QStringLiteral("frame1.jpg"), QStringLiteral("sub/x.jpg")}},
        {&archive, "P01\\", "JPG", {QStringLiteral("frame1.jpg"), QStringLiteral("sub/x.jpg")}},
        {&archive,
         "p01",
         "*",
         {QStringLiteral("frame1.cfg"), QStringLiteral("frame1.jpg"), QStringLiteral("sub/x.jpg")}},
        {&archive, "p01", "cfg", {QStringLiteral("frame1.cfg")}},
        {&archive, "p0", "*", {}},
        {&archive, "fehlt", "*", {}},
        // Folder mode lists the folder's own files and subfolders.
        {&folder, "p01", "jpg", {QStringLiteral("frame1.jpg")}},
        {&folder, "P01\\", "JPG", {QStringLiteral("frame1.jpg")}},
        {&folder, "p01", "*", {QStringLiteral("frame1.cfg"), QStringLiteral("frame1.jpg"), QStringLiteral("sub")}},
        {&folder, "fehlt", "*", {}},
    };
    for (const auto &c : cases) {
        // On a failure, prints the mode, folder and extension of the case.
        EXPECT_EQ(c.fs->ListFiles(QString::fromLatin1(c.folder), QString::fromLatin1(c.ext)), c.expected)
            << (c.fs == &archive ? "archive " : "folder ") << c.folder << " " << c.ext;
    }
}

// The archive opens without error (the constructor is outside errorOf), yet a wrong password makes
// every entry unreadable.
TEST(TozmZipFileSys, EntryThatCannotBeReadRaisesExceptInGetStringList)
{
    ScratchDir dir;
    ContentFiles::write(dir.file(QStringLiteral("content/tests.ini")), "[general]\r\nslot1=de\r\n");
    ContentFiles::write(dir.file(QStringLiteral("content/img/a.jpg")), jpegOfSize(4, 4));
    const QByteArray otherPassword = "not_the_archive_pw";
    ArchivePacker::packFolder(dir.file(QStringLiteral("content")), dir.file(QStringLiteral("content.lib")),
                              otherPassword);

    const TozmZipFileSys fs(dir.file(QStringLiteral("content.lib")), false);
    for (const auto &action : std::initializer_list<std::function<void()>>{
             [&] { fs.GetStream(QStringLiteral("tests.ini")); }, [&] { fs.GetIni(QStringLiteral("tests.ini")); },
             [&] { fs.LoadJpeg(QStringLiteral("img\\a.jpg")); }}) {
        const std::string error = errorOf(action).toStdString();
        EXPECT_THAT(error, HasSubstr("ArchiveError: Der Eintrag \""));
        // Neither the right nor the wrong password may appear in the message.
        EXPECT_THAT(error, Not(HasSubstr(archivePassword().toStdString())));
        EXPECT_THAT(error, Not(HasSubstr(otherPassword.toStdString())));
    }
    EXPECT_TRUE(fs.GetStringList(QStringLiteral("tests.ini")).isEmpty());

    // An entry packed with a method the reader does not know fails its own reads, not the opening.
    ZipWriter writer(archivePassword());
    writer.addFile(QStringLiteral("tests.ini"), "[general]\r\nslot1=de\r\n");
    // Zip method 77 stands for no method the reader can unpack.
    writer.addRaw(QStringLiteral("lizenz.rtf"), 77, "junk", 1, 4);
    writer.save(dir.file(QStringLiteral("other.lib")));
    const TozmZipFileSys other(dir.file(QStringLiteral("other.lib")), false);
    // The other entry of the same archive still reads, so only lizenz.rtf fails and the archive as
    // a whole stays usable.
    EXPECT_EQ(other.GetIni(QStringLiteral("tests.ini")).readString(QStringLiteral("general"), QStringLiteral("slot1")),
              QStringLiteral("de"));
    EXPECT_THAT(errorOf([&] { other.GetStream(QStringLiteral("lizenz.rtf")); }).toStdString(),
                HasSubstr("ArchiveError: Der Eintrag \"lizenz.rtf\""));
    EXPECT_TRUE(other.GetStringList(QStringLiteral("lizenz.rtf")).isEmpty());
}

// A text beyond the limits is refused with a message that names it, by GetStringList too, however few
// bytes it packs into; a text at the limits reads whole, and the entry's bytes stay readable. The
// archive's directory decides the size before anything is unpacked: an entry that states 250 MiB is
// refused as too large whatever its data.
TEST(TozmZipFileSys, RefusesTextsBeyondTheTextLimits)
{
    // The expected messages spell out 100000 lines and 4096 KB, so they hold only while
    // kMaxTextLines is 100000 and kMaxTextBytes is 4096 KiB.
    const qsizetype maxLines = TozmZipFileSys::kMaxTextLines;
    const QByteArray atLimit = QByteArray("x\r\n").repeated(maxLines);
    // maxLines + 1 line ends: empty lines, yet one line over the limit.
    const QByteArray empty = QByteArray("\r\n").repeated(maxLines + 1);
    // kMaxTextBytes + 1 bytes: 4194305 bytes, shown as 4097 KB, so the KB figure rounds up.
    const QByteArray tooLarge = iniTextOfSize(TozmZipFileSys::kMaxTextBytes + 1);
    // 250 << 20 = 262144000 bytes, shown as 256000 KB (262144000 / 1024).
    constexpr qint64 stated = qint64(250) << 20;
    ScratchDir dir;
    const QString archive = dir.file(QStringLiteral("content.lib"));
    // The packers refuse such texts: the archive is written as a hostile one would be.
    ZipWriter writer(archivePassword());
    // Each text goes both into the folder and into the archive, so both modes read the same bytes.
    for (const auto &[name, bytes] :
         {std::pair{"p01/frame1.cfg", atLimit}, std::pair{"p01/leer.cfg", empty}, std::pair{"teil.ini", tooLarge}}) {
        ContentFiles::write(dir.file(QStringLiteral("content/") + QLatin1String(name)), bytes);
        writer.addFile(QLatin1String(name), bytes);
    }
    // Stored (method 0), with its three real bytes and a matching CRC-32, but with 250 MiB stated
    // in the directory; only the stated size can cause the refusal.
    writer.addRaw(QStringLiteral("p01/riesig.cfg"), 0, "x\r\n", zipCrc32("x\r\n"), quint64(stated));
    writer.save(archive);
    QFile riesig(dir.file(QStringLiteral("content/p01/riesig.cfg")));
    // Folder mode needs a file of that size too; resize sets the length without the test writing
    // 250 MiB.
    ASSERT_TRUE(riesig.open(QIODevice::WriteOnly) && riesig.resize(stated));
    riesig.close();

    for (const bool folderMode : {false, true}) {
        SCOPED_TRACE(folderMode ? "folder" : "archive");
        const TozmZipFileSys fs(archive, folderMode);
        // A text exactly at the line limit reads whole in both modes.
        EXPECT_EQ(fs.GetStringList(QStringLiteral("p01\\frame1.cfg")).size(), maxLines);
        // Folder mode names the full file path; archive mode names the entry and then the archive,
        // e.g. "p01/leer.cfg" im Archiv "…/content.lib".
        const QString where =
            folderMode ? QStringLiteral("\"%1").arg(dir.file(QStringLiteral("content/"))) : QStringLiteral("\"");
        const QString in = folderMode ? QStringLiteral("\"") : QStringLiteral("\" im Archiv \"%1\"").arg(archive);
        const struct
        {
            const char *name;
            QString message;
        } refused[] = {
            {"p01\\leer.cfg", where + QStringLiteral("p01/leer.cfg") + in +
                                  QStringLiteral(" wird nicht gelesen: Er hat 100001 Zeilen, höchstens 100000 sind "
                                                 "erlaubt.")},
            {"teil.ini", where + QStringLiteral("teil.ini") + in +
                             QStringLiteral(" wird nicht gelesen: Er ist zu groß (4097 KB, höchstens 4096 KB sind "
                                            "erlaubt).")},
            {"p01\\riesig.cfg", where + QStringLiteral("p01/riesig.cfg") + in +
                                    QStringLiteral(" wird nicht gelesen: Er ist zu groß (256000 KB, höchstens 4096 KB "
                                                   "sind erlaubt).")},
        };
        for (const auto &r : refused) {
            const QString name = QString::fromLatin1(r.name);
            const QString expected = QStringLiteral("ArchiveError: Der Text ") + r.message;
            EXPECT_EQ(errorOf([&] { fs.GetStringList(name); }), expected);
            EXPECT_EQ(errorOf([&] { fs.GetIni(name); }), expected);
        }
        // GetStream has no text limit: the oversized INI comes back byte for byte.
        EXPECT_EQ(fs.GetStream(QStringLiteral("teil.ini")), tooLarge);
    }
}

// An entry whose data turns out larger than its directory states stops there: it is damaged, as for
// every other read, and not read on to the end of its data.
TEST(TozmZipFileSys, ATextLargerThanItsDirectoryStatesIsDamaged)
{
    // 4 << 20 = 4194304 CR LF pairs, 8 MiB of text that deflate shrinks to very little.
    const QByteArray lines = QByteArray("\r\n").repeated(4 << 20);
    // qCompress: 4 bytes of size, the zlib header, the raw deflate stream, the Adler-32 checksum.
    const QByteArray deflated = qCompress(lines).mid(6).chopped(4);
    ScratchDir dir;
    const QString archive = dir.file(QStringLiteral("content.lib"));
    ZipWriter writer(archivePassword());
    // Deflate with the true CRC-32 of the whole text, but a stated size of 100 bytes; the reader
    // must stop once output passes 100 bytes.
    writer.addRaw(QStringLiteral("p01/frame1.cfg"), 8, deflated, zipCrc32(lines), 100);
    writer.save(archive);

    const TozmZipFileSys fs(archive, false);
    EXPECT_EQ(errorOf([&] { fs.GetIni(QStringLiteral("p01\\frame1.cfg")); }),
              QStringLiteral("ArchiveError: Der Eintrag \"p01/frame1.cfg\" im Archiv \"%1\" kann nicht gelesen "
                             "werden: Falsches Kennwort oder beschädigte Daten (er ergibt mehr Daten, als er angibt).")
                  .arg(archive));
    // The same damage gives GetStringList an empty list, not an error.
    EXPECT_TRUE(fs.GetStringList(QStringLiteral("p01\\frame1.cfg")).isEmpty());
}

TEST(TozmZipFileSys, SplitLinesAsATextListLoadsThem)
{
    // The second to last case is valid UTF-8 throughout. In the last one, \xFC alone is invalid
    // UTF-8, so the whole text decodes as code page 1252, and C3 9F on the first line becomes two
    // characters.
    const struct
    {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"\r\n", {}},
        {"eins", {QStringLiteral("eins")}},
        {"eins\r\nzwei\ndrei\rvier\r\n",
         {QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei"), QStringLiteral("vier")}},
        // Only the last line end adds no line.
        {"a\r\n\r\nb\r\n\r\n", {QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}},
        {"a\r\r\n", {QStringLiteral("a"), QString()}},
        {"a\n\r", {QStringLiteral("a"), QString()}},
        {"\n\n", {QString(), QString()}},
        {"\xEF\xBB\xBF[general]\r\n", {QStringLiteral("[general]")}},
        // The whole text decides: UTF-8 where all of it is valid UTF-8, else code page 1252 for every line.
        {"T\xC3\xBCr\r\n\xC3\x84pfel", {QString::fromUtf8("Tür"), QString::fromUtf8("Äpfel")}},
        {"\xC3\x9F\r\nT\xFCr", {QString::fromUtf8("Ã\u0178"), QString::fromUtf8("Tür")}},
    };
    // On a failure, prints the raw bytes of the case.
    for (const auto &c : cases)
        EXPECT_EQ(TozmZipFileSys::SplitLines(c.bytes), c.lines) << c.bytes.toStdString();
}

// In archive mode the constructor opens the archive and raises if it is missing; folder mode only
// derives the folder path and never touches the archive.
TEST(TozmZipFileSys, CreateOpensTheArchiveOnlyInArchiveMode)
{
    ScratchDir dir;
    const QString missing = dir.file(QStringLiteral("mediademob.lib"));
    EXPECT_THAT(errorOf([&] { TozmZipFileSys fs(missing, false); }).toStdString(),
                HasSubstr("ArchiveError: Das Archiv \""));
    const TozmZipFileSys folder(missing, true);
    EXPECT_TRUE(folder.folderMode());
    EXPECT_EQ(folder.FolderPath(), dir.file(QStringLiteral("mediademob/")));
}

TEST(TozmZipFileSys, FolderPathAndNormName)
{
    EXPECT_EQ(TozmZipFileSys(QStringLiteral("/prog/configdemob.lib"), true).FolderPath(),
              QStringLiteral("/prog/configdemob/"));
    // Only a suffix of the last name is dropped: the ".d" of a parent folder stays, and a name
    // without a suffix just gains "/".
    EXPECT_EQ(TozmZipFileSys(QStringLiteral("/prog.d/archiv"), true).FolderPath(), QStringLiteral("/prog.d/archiv/"));
    // NormName turns backslashes into slashes.
    EXPECT_EQ(TozmZipFileSys::NormName(QStringLiteral("snd2de\\a\\b.ogg")), QStringLiteral("snd2de/a/b.ogg"));
}

// A symbolic link whose target lies outside the content folder is refused like a ".." name, while
// one that points inside reads as its target.
TEST(TozmZipFileSys, FolderModeRefusesLinksThatLeaveTheFolder)
{
    ContentFixture content;
    ContentFiles::write(content.outside(QStringLiteral("outside.jpg")), jpegOfSize(4, 4));
    ASSERT_TRUE(
        QFile::link(content.outside(QStringLiteral("outside.jpg")), content.file(QStringLiteral("IMG/link.jpg"))));
    ASSERT_TRUE(
        QFile::link(content.file(QStringLiteral("IMG/Ball.jpg")), content.file(QStringLiteral("IMG/inside.jpg"))));

    const TozmZipFileSys fs(content.archive(), true);
    EXPECT_THAT(errorOf([&] { fs.LoadJpeg(QStringLiteral("img\\link.jpg")); }).toStdString(),
                HasSubstr("ArchiveError: Der Name \""));
    EXPECT_EQ(fs.LoadJpeg(QStringLiteral("img\\inside.jpg")).size(), QSize(40, 30));
}

namespace {

class SevenZipContentTest : public ::testing::TestWithParam<ContentFixture::Packing>
{
};

} // namespace

// Content that 7-Zip packed with PPMd, with the archive password and without, reads in archive mode as
// its folder does in folder mode.
TEST_P(SevenZipContentTest, PpmdArchiveReadsAsItsFolder)
{
    // Needs the 7z tool; without it the test is skipped, not failed.
    if (!SevenZip::available())
        GTEST_SKIP() << "7z is missing (scripts/install-deps.sh installs it)";
    const ContentFixture content(GetParam());
    // Unless lizenz.rtf really is PPMd-packed, the test would only read stored entries and never
    // run the PPMd decoder.
    const QStringList ppmd = SevenZip::ppmdEntries(content.archive());
    // 7-Zip stores what PPMd cannot shrink (the small files).
    ASSERT_TRUE(ppmd.contains(QStringLiteral("lizenz.rtf"))) << ppmd.join(QLatin1Char(' ')).toStdString();
    const TozmZipFileSys archive(content.archive(), false);
    const TozmZipFileSys folder(content.archive(), true);
    // Mixed case and backslashes again, so archive lookup by normalised name is checked against
    // folder mode.
    for (const char *name : {"lizenz.rtf", "TESTS.INI", "notes.txt", "img\\ball.jpg", "p01\\frame1.cfg"}) {
        const QString entry = QString::fromLatin1(name);
        EXPECT_EQ(archive.GetStream(entry), folder.GetStream(entry)) << name;
        EXPECT_EQ(archive.GetStringList(entry), folder.GetStringList(entry)) << name;
    }
    // 200 paragraph lines, the first also carrying the RTF header, plus the closing brace line.
    EXPECT_EQ(archive.GetStringList(QStringLiteral("lizenz.rtf")).size(), 201);
    EXPECT_EQ(archive.LoadJpeg(QStringLiteral("img\\ball.jpg")).size(), QSize(40, 30));
    EXPECT_EQ(
        archive.GetIni(QStringLiteral("tests.ini")).readString(QStringLiteral("general"), QStringLiteral("slot2")),
        QString::fromUtf8("Türkisch"));
    EXPECT_EQ(archive.ListFiles(QStringLiteral("p01"), QStringLiteral("cfg")),
              QStringList{QStringLiteral("frame1.cfg")});
}

INSTANTIATE_TEST_SUITE_P(Passwords, SevenZipContentTest,
                         ::testing::Values(ContentFixture::Packing::SevenZipEncrypted,
                                           ContentFixture::Packing::SevenZipPlain),
                         [](const auto &info) {
                             // Names the two instances Encrypted and Plain.
                             return std::string(info.param == ContentFixture::Packing::SevenZipEncrypted ? "Encrypted"
                                                                                                         : "Plain");
                         });

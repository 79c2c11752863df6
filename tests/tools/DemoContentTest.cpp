/*
 * Tests the demo folder that DemoContent::build writes: its program settings and student database,
 * and the completeness of both content archives read through TozmZipFileSys in archive and in
 * folder mode. They also check that the archives match the plain folders, that the build gives the
 * same result each time, that it refuses to overwrite, and the permissions of what it leaves.
 * Every test builds a fresh folder through DemoFolder. Ogg durations are measured in memory by
 * libvorbisfile callbacks over a QByteArray. expectCompleteTests walks tests.ini, the part INI
 * files and their steps, checking that every picture and sound they name exists and decodes.
 */
#include "DemoContent.h"

#include "ContentFiles.h"
#include "DemoIntro.h"
#include "DemoTests.h"
#include "TestSupport.h"
#include "engine/PictureMath.h"
#include "engine/SoundItems.h"
#include "engine/StepDefinition.h"
#include "foundation/Secrets.h"
#include "foundation/TozmZipFileSys.h"
#include "platform/AppException.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"
#include "platform/SwfHeader.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utility>
#include <vorbis/vorbisfile.h>

namespace {

// Builds the demo folder once per test into a scratch folder, with the program's archive password.
class DemoFolder
{
public:
    // The build runs in the constructor, so a DemoFolder is complete once it is declared. The
    // password is passed as its CP1252 bytes.
    DemoFolder() { DemoContent::build(path(), Cp1252::encode(Secrets::archivePassword())); }
    // The trailing slash lets file() append a name directly.
    QString path() const { return m_dir.file(QStringLiteral("demo/")); }
    QString file(const QString &name) const { return path() + name; }

private:
    ScratchDir m_dir;
};

// A read cursor over bytes owned by the caller; pos stays between 0 and the size.
struct MemoryFile
{
    const QByteArray *bytes;
    qsizetype pos;
};

// Read callback in the manner of fread: copies at most size*count bytes from pos and returns whole
// items. For example, size 1 and count 4096 with 100 bytes left returns 100. A size of 0 returns 0
// instead of dividing by zero.
size_t readMemory(void *dst, size_t size, size_t count, void *source)
{
    auto *m = static_cast<MemoryFile *>(source);
    const size_t n = std::min(size * count, size_t(m->bytes->size() - m->pos));
    std::memcpy(dst, m->bytes->constData() + m->pos, n);
    m->pos += qsizetype(n);
    return size ? n / size : 0;
}

// A target before the start or past the end returns -1 and leaves pos unchanged; SEEK_END counts
// from the size.
int seekMemory(void *source, ogg_int64_t offset, int whence)
{
    auto *m = static_cast<MemoryFile *>(source);
    const qsizetype base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m->bytes->size();
    if (base + offset < 0 || base + offset > m->bytes->size())
        return -1;
    m->pos = qsizetype(base + offset);
    return 0;
}

long tellMemory(void *source)
{
    return long(static_cast<MemoryFile *>(source)->pos);
}

// Playing time of an Ogg Vorbis stream in seconds; -1 when libvorbisfile cannot read it.
double oggSeconds(const QByteArray &ogg)
{
    // No close callback is given, since the buffer belongs to the caller and outlives vf.
    MemoryFile file{&ogg, 0};
    OggVorbis_File vf;
    const ov_callbacks callbacks{readMemory, seekMemory, nullptr, tellMemory};
    if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0)
        return -1;
    // Index -1 asks for the length of the whole stream rather than of one logical bitstream.
    const double seconds = ov_time_total(&vf, -1);
    // ov_clear releases the decoder state that the successful open allocated.
    ov_clear(&vf);
    return seconds;
}

QStringList filesBelow(const QString &folder)
{
    QStringList names;
    // Hidden files are listed too, so anything stray shows up when the list is compared with the
    // archive entries.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    // Sorting makes two listings comparable whatever order the directory returns.
    names.sort();
    return names;
}

// Reads the test definitions as the engine does and checks that every file, picture and sound they
// name is there and readable.
void expectCompleteTests(const TozmZipFileSys &configFS, const TozmZipFileSys &mediaFS)
{
    const IniFile tests = configFS.GetIni(QStringLiteral("tests.ini"));
    QStringList slotNames;
    // There are five language slots; unset keys read as empty strings, which the expected list
    // requires for slots 3 to 5.
    for (int n = 1; n <= 5; ++n)
        slotNames << tests.readString(QStringLiteral("general"), QStringLiteral("slot%1").arg(n));
    EXPECT_EQ(slotNames, QStringList({QStringLiteral("de"), QStringLiteral("tr"), {}, {}, {}}));

    int testCount = 0;
    for (int n = 1; n <= 50; ++n) {
        const QString section = QStringLiteral("TEST%1").arg(n);
        // A section without a title is an unused test number and is skipped.
        if (tests.readString(section, QStringLiteral("title")).isEmpty())
            continue;
        ++testCount;
        // A missing language key gives 0 and fails this assertion. The ASSERT ends only this
        // helper, and it also keeps slotNames[slot - 1] within range.
        const int slot = tests.readInteger(section, QStringLiteral("language"), 0);
        ASSERT_TRUE(slot >= 1 && slot <= 5 && !slotNames[slot - 1].isEmpty()) << section.toStdString();
        // With ver absent (default 2) and slot 1, the folder is snd2de\.
        const QString soundFolder = QStringLiteral("snd") +
                                    tests.readString(section, QStringLiteral("ver"), QStringLiteral("2")) +
                                    slotNames[slot - 1] + QLatin1Char('\\');
        // An introduction opens every test, so that part p is named by score<p-1>name in the review.
        EXPECT_TRUE(tests.readString(section, QStringLiteral("part1")).toUpper().startsWith(QLatin1String("INTRO")))
            << section.toStdString();
        // The opening animation of INTRO2 is taken from the slot's version 2 folder, whatever ver
        // says.
        const QString opening = QStringLiteral("snd2") + slotNames[slot - 1] + QStringLiteral("\\radav_rennt.swf");
        if (tests.readString(section, QStringLiteral("part1")).toUpper() == QLatin1String("INTRO2")) {
            EXPECT_TRUE(parseSwf(mediaFS.GetStream(opening)).valid);
        }
        int partCount = 0;
        // Parts run from part1 to the first missing key, so a gap in the numbering ends the list.
        for (int i = 1;; ++i) {
            const QString part = tests.readString(section, QStringLiteral("part%1").arg(i));
            if (part.isEmpty())
                break;
            ++partCount;
            // The introduction, closing and balloon parts have no part file.
            if (QStringList{QStringLiteral("INTRO2"), QStringLiteral("INTRO3"), QStringLiteral("OUTTRO2"),
                            QStringLiteral("OUTTRO3"), QStringLiteral("BALLONGAME")}
                    .contains(part.toUpper()))
                continue;
            // Part files are looked up in upper case, so tests.ini may name them in any case.
            const IniFile steps = configFS.GetIni(part.toUpper() + QStringLiteral(".ini"));
            ASSERT_TRUE(steps.sectionExists(QStringLiteral("STEP1"))) << part.toStdString();
            // Steps likewise run from STEP1 to the first missing section.
            for (int s = 1; steps.sectionExists(QStringLiteral("STEP%1").arg(s)); ++s) {
                const QString step = QStringLiteral("STEP%1").arg(s);
                int pictures = 0;
                // Gaps among pic0 to pic11 are allowed; pictures counts only the filled keys.
                for (int p = 0; p < 12; ++p) {
                    const QString pic = steps.readString(step, QStringLiteral("pic%1").arg(p));
                    if (pic.isEmpty())
                        continue;
                    ++pictures;
                    const QImage picture = mediaFS.LoadJpeg(QStringLiteral("img\\") + pic + QStringLiteral(".jpg"));
                    // A picture that does not load ends the helper, since the width check needs
                    // its size. The fitted width may be at most 214, because 4 × 214 + 3 × 56 =
                    // 1024.
                    ASSERT_FALSE(picture.isNull()) << pic.toStdString();
                    // In its 600 x 300 box at a layout scale of 100, four of it and three gaps of 56 fit a
                    // 1024-pixel-wide screen.
                    EXPECT_LE(4 * FittedSize(picture.size(), 600, 300).width() + 3 * 56, 1024) << pic.toStdString();
                }
                // Extra pictures, and the click sound of demonstrated clicks.
                for (const QString &key : {QStringLiteral("zuspic1"), QStringLiteral("zuspic2")}) {
                    const QString extra = steps.readString(step, key);
                    if (!extra.isEmpty()) {
                        EXPECT_FALSE(
                            mediaFS.LoadJpeg(QStringLiteral("img\\") + extra + QStringLiteral(".jpg")).isNull())
                            << extra.toStdString();
                    }
                }
                // A key in either klick0 or klick1 makes the step need the shared click sound.
                if (!(steps.readString(step, QStringLiteral("klick0")) +
                      steps.readString(step, QStringLiteral("klick1")))
                         .isEmpty()) {
                    EXPECT_GT(oggSeconds(mediaFS.GetStream(QStringLiteral("snd3de\\click.ogg"))), 0.05);
                }
                // correct must index one of the filled pictures: with four pictures only 0 to 3
                // pass.
                const QString correct = steps.readString(step, QStringLiteral("correct"));
                if (!correct.isEmpty()) {
                    EXPECT_LT(correct.toInt(), pictures) << part.toStdString() << " " << step.toStdString();
                }
                // Spoken items (the presenter's, the repeats and the feedback too) are sounds of the test's
                // folder, every name of a range; a clip lies in the clips' folder of the slot's language.
                QStringList items;
                // The key families are read with the engine's ReadKeyFamily and each value is
                // expanded with ExpandSoundItem, so the names checked are the ones produced by
                // that shared code.
                for (const char *family : {"intro", "radav", "primofirst", "primonotlast", "repeat"})
                    items << ReadKeyFamily(steps, step, QLatin1String(family));
                for (const char *key : {"repeat", "feedback0", "feedback1"})
                    items << steps.readString(step, QLatin1String(key));
                // Empty values are dropped before expansion, so absent optional keys check
                // nothing.
                items.removeAll(QString());
                for (const QString &value : std::as_const(items)) {
                    for (const QString &item : ExpandSoundItem(
                             value, tests.readString(section, QStringLiteral("ver"), QStringLiteral("2")))) {
                        // A name containing .SWF is a clip in the slot's version 2 folder and must
                        // run longer than one second (frame count over frame rate). Every other
                        // item is an Ogg file of the test's own sound folder and must last over
                        // half a second.
                        if (item.toUpper().contains(QLatin1String(".SWF"))) {
                            const SwfInfo clip = parseSwf(mediaFS.GetStream(
                                QStringLiteral("snd2") + slotNames[slot - 1] + QLatin1Char('\\') + item));
                            EXPECT_TRUE(clip.valid) << item.toStdString();
                            EXPECT_GT(clip.frameCount / clip.frameRate, 1.0) << item.toStdString();
                        } else {
                            EXPECT_GT(oggSeconds(mediaFS.GetStream(soundFolder + item + QStringLiteral(".ogg"))), 0.5)
                                << item.toStdString();
                        }
                    }
                }
            }
        }
        // Every titled test needs at least one part.
        EXPECT_GT(partCount, 0);
    }
    // Exactly two sections among TEST1 to TEST50 carry a title.
    EXPECT_EQ(testCount, 2);

    // The introduction's, the balloon game's and the closing part's pictures, animations and sounds.
    for (const DemoIntro::Entry &e : DemoIntro::mediaEntries())
        EXPECT_EQ(mediaFS.GetStream(e.name), e.bytes) << e.name.toStdString();
    // Each spoken sound of the introduction must decode and last over 0.3 seconds.
    for (const DemoSpeech::Utterance &u : DemoIntro::spokenSounds(QString()))
        EXPECT_GT(oggSeconds(mediaFS.GetStream(u.file)), 0.3) << u.file.toStdString();

    // The speaking figures: the presenter's frames with their descriptions, his mouth and mouse
    // pictures, the teacher's two frame sets; and the click of the click demonstration.
    QStringList presenter = mediaFS.ListFiles(QStringLiteral("p03"), QStringLiteral("jpg"));
    presenter.sort();
    EXPECT_EQ(presenter.size(), 23);
    for (const QString &frame : presenter) {
        EXPECT_FALSE(mediaFS.LoadJpeg(QStringLiteral("p03\\") + frame).isNull()) << frame.toStdString();
        // The body frames p50 .. p69 have a description, the mouse pictures none.
        const int number = frame.mid(1, frame.size() - 5).toInt();
        const QString description = QStringLiteral("p03\\") + frame.chopped(4) + QStringLiteral(".cfg");
        // A description has three lines when the frame is in range and none otherwise.
        EXPECT_EQ(mediaFS.GetStringList(description).size(), number >= 50 && number <= 69 ? 3 : 0)
            << frame.toStdString();
    }
    for (const char *folder : {"p02", "p04"}) {
        QStringList pictures = mediaFS.ListFiles(QLatin1String(folder), QStringLiteral("jpg"));
        pictures.sort();
        // Comparing the joined sorted names checks the whole set, so an extra or a missing picture
        // fails as well.
        EXPECT_EQ(pictures.join(QLatin1Char(' ')), QLatin1String(folder) == QLatin1String("p02")
                                                       ? QStringLiteral("a1.jpg a2.jpg a3.jpg b1.jpg b2.jpg b3.jpg")
                                                       : QStringLiteral("m1.jpg m2.jpg m3.jpg"));
    }
    // Here the click is bounded on both sides, unlike the lower bound checked per step.
    const double click = oggSeconds(mediaFS.GetStream(QStringLiteral("snd3de\\click.ogg")));
    EXPECT_GT(click, 0.02);
    EXPECT_LT(click, 0.2);
}

} // namespace

TEST(DemoContent, WritesProgramSettingsAndData)
{
    const DemoFolder demo;
    const IniFile ini(demo.file(QStringLiteral("zunderfeld.ini")));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("config"), QStringLiteral("datadir"))) << "the default data folder";
    EXPECT_EQ(ini.readString(QStringLiteral("config"), QStringLiteral("test1")), QStringLiteral("1"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("ballons"), QStringLiteral("maximum"), 0), 7);
    // An installation of version 000000: [spawn] names the versioned files, the names the program opens
    // link to them, and the program file is left to run.sh.
    const QString spawn = QStringLiteral("spawn");
    EXPECT_EQ(ini.readString(spawn, QStringLiteral("runexe")), QStringLiteral("kelvorn000000.exe"));
    EXPECT_EQ(ini.readString(spawn, QStringLiteral("config")), QStringLiteral("config000000.lib"));
    EXPECT_EQ(ini.readString(spawn, QStringLiteral("media")), QStringLiteral("media000000.lib"));
    // Each name the program opens must be a symbolic link to the versioned file in the same
    // folder, and that file must be a regular file.
    for (const auto &[link, file] : {std::pair{DemoContent::kConfigArchive, DemoContent::kConfigFile},
                                     std::pair{DemoContent::kMediaArchive, DemoContent::kMediaFile}}) {
        const QFileInfo info(demo.file(QLatin1String(link)));
        EXPECT_TRUE(info.isSymLink()) << link;
        EXPECT_EQ(QFile::symLinkTarget(info.filePath()), demo.file(QLatin1String(file))) << link;
        EXPECT_TRUE(QFileInfo(demo.file(QLatin1String(file))).isFile()) << file;
    }

    SqliteConnection db;
    db.setDatabase(demo.file(QStringLiteral("data/data.db")));
    db.setMustExist(true);
    SqliteStatement q(db);
    // Five students, one with demok J, and five distinct guids, so no guid repeats.
    q.setSql(QStringLiteral("select count(*), sum(demok='J'), count(distinct guid) from student"));
    q.open();
    EXPECT_EQ(q.integer(0), 5);
    EXPECT_EQ(q.integer(1), 1);
    EXPECT_EQ(q.integer(2), 5);
    q.setSql(QStringLiteral("select nach from student where vor='Jonas'"));
    q.open();
    // The name with an umlaut must come back intact from the database.
    EXPECT_EQ(q.text(0), QString::fromUtf8("Müller"));
}

TEST(DemoContent, ContentIsCompleteInArchiveAndFolderMode)
{
    const DemoFolder demo;
    // Both access modes run the same checks; SCOPED_TRACE tells their failures apart.
    for (const bool folderMode : {false, true}) {
        SCOPED_TRACE(folderMode ? "folder mode" : "archive mode");
        const TozmZipFileSys configFS(demo.file(QLatin1String(DemoContent::kConfigArchive)), folderMode);
        const TozmZipFileSys mediaFS(demo.file(QLatin1String(DemoContent::kMediaArchive)), folderMode);
        expectCompleteTests(configFS, mediaFS);
        // Some answer pictures have an alternative picture.
        EXPECT_FALSE(mediaFS.LoadJpeg(QStringLiteral("img\\balla.jpg")).isNull());
        // autoa has no alternative picture, so loading it must fail.
        EXPECT_TRUE(mediaFS.LoadJpeg(QStringLiteral("img\\autoa.jpg")).isNull());
        // Both texts must begin with the RTF signature.
        EXPECT_TRUE(configFS.GetStream(QStringLiteral("lizenz.rtf")).startsWith("{\\rtf1"));
        EXPECT_TRUE(configFS.GetStream(QStringLiteral("berichttemplate.rtf")).startsWith("{\\rtf1"));
        for (const QString &sample : {QStringLiteral("test.ogg"), QStringLiteral("test1.ogg")})
            EXPECT_GT(oggSeconds(configFS.GetStream(sample)), 1.0) << sample.toStdString();
    }

    // Both modes read the same bytes: the archives hold exactly the plain folders.
    for (const char *archive : {DemoContent::kConfigArchive, DemoContent::kMediaArchive}) {
        // The archive is opened with the program's password in its CP1252 bytes.
        const ZipArchive zip(demo.file(QLatin1String(archive)), Cp1252::encode(Secrets::archivePassword()));
        // The path of the folder-mode reader is the folder that is compared with the archive entry
        // by entry.
        const QString folder = TozmZipFileSys(zip.path(), true).FolderPath();
        QStringList entries;
        for (qsizetype i = 0; i < zip.entryCount(); ++i) {
            entries << zip.entryName(i);
            EXPECT_EQ(zip.read(i), ContentFiles::read(folder + zip.entryName(i))) << zip.entryName(i).toStdString();
        }
        // The sorted file list must equal the entry names in archive order. The archive therefore
        // holds its entries sorted, with nothing more and nothing less than the folder.
        EXPECT_EQ(entries, filesBelow(folder)) << archive;
    }
}

TEST(DemoContent, IsDeterministicAndNeverOverwrites)
{
    // Two independent builds must give the same file names and, file by file, the same bytes.
    const DemoFolder first;
    const DemoFolder second;
    const QStringList files = filesBelow(first.path());
    EXPECT_EQ(files, filesBelow(second.path()));
    // More than 20 files are required, so an empty or almost empty build cannot pass just by being
    // equal.
    EXPECT_GT(files.size(), 20);
    for (const QString &name : files)
        EXPECT_EQ(ContentFiles::read(first.file(name)), ContentFiles::read(second.file(name))) << name.toStdString();

    // A second build into an existing folder must throw FileError and leave the earlier files
    // where they are.
    EXPECT_THROW(DemoContent::build(first.path(), "pw"), FileError);
    EXPECT_TRUE(QFile::exists(first.file(QStringLiteral("zunderfeld.ini"))));
}

// The demo folder is made as any folder is, its mode left to the umask, so that other users of the
// machine may read and pack it; its private staging folder is gone.
TEST(DemoContent, IsAFolderAsAnyOtherWithNothingBesideIt)
{
    // A folder created with mode 0777 under umask 027 gets 0750 (0777 & ~027), which the stat
    // check expects. The old umask is restored right after the build.
    const mode_t before = ::umask(027);
    const DemoFolder demo;
    ::umask(before);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(demo.path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    // The scratch parent must hold demo alone, hidden entries included, so no staging folder is
    // left behind.
    EXPECT_EQ(
        QDir(demo.path() + QStringLiteral("..")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("demo")});
}

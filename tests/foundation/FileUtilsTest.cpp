/*
 * Tests the temp folder lookup, the two file copy routines, the plain file name check and
 * PickedFile. Copies are made in a ScratchDir and compared byte for byte with a generated pattern.
 * A RecordingProgress captures each progress call, so the tests can check the block size and the
 * order of positions. A FileSizeLimit forces a write to fail partway. After most cases the folder
 * is listed, so a leftover temporary or partial file makes the test fail.
 */
#include "foundation/FileUtils.h"

#include "TestSupport.h"
#include "foundation/PickedFile.h"
#include "platform/AppException.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

QByteArray pattern(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // An ASSERT here leaves only this helper, but the failure is still recorded for the test.
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString &dir)
{
    // Hidden and system entries are included and sorted by name, so a leftover temporary file
    // shows up in any comparison.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct RecordingProgress final : CopyProgress
{
    // Stays at -1 when setMaximum is never called, which tells that apart from a reported size of
    // 0.
    qint64 maximum = -1;
    // Holds every reported position in call order, including repeats.
    QList<qint64> positions;
    void setMaximum(qint64 bytes) override { maximum = bytes; }
    void setPosition(qint64 bytes) override { positions.append(bytes); }
};

// Makes every write past the given size fail (EFBIG), as a full disk would.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The old limit is kept for the destructor. The hard maximum stays, so the lower soft
        // limit can be raised again.
        getrlimit(RLIMIT_FSIZE, &m_old);
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of the signal
        // ending the test process.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is restored before the handler, so the signal is never back in force while the
        // low limit still holds.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

TEST(GetTempDir, GivesTheSystemTempFolderWithSeparatorAndLeavesNothingThere)
{
    ScratchDir temp;
    const QString folder = QDir::cleanPath(temp.path());
    const ScopedEnv env("TMPDIR", QFile::encodeName(folder));
    // The result is the TMPDIR folder with one '/' appended.
    EXPECT_EQ(GetTempDir(), folder + QLatin1Char('/'));
    // Any probe file the lookup makes there must be gone again.
    EXPECT_TRUE(entries(folder).isEmpty()) << entries(folder).join(QLatin1Char(' ')).toStdString();
}

TEST(GetTempDir, FallsBackToTmpWhenTheSystemTempFolderIsUnusable)
{
    ScratchDir dir;
    // A regular file where the folder should be: no file can be made inside, also not by root.
    writeFile(dir.file(QStringLiteral("blocker")), "x");
    const ScopedEnv env("TMPDIR", QFile::encodeName(dir.file(QStringLiteral("blocker"))));
    // An unusable TMPDIR yields "/tmp/" rather than an error.
    EXPECT_EQ(GetTempDir(), QStringLiteral("/tmp/"));
}

TEST(CopyFileWithProgress, CopiesEveryByteInBlocksAndReportsProgress)
{
    // The sizes straddle the 8193-byte block: empty, one byte, one short of a block, exact, one
    // over, and three blocks plus 5.
    for (const qsizetype size : {0, 1, 8192, 8193, 8194, 3 * 8193 + 5}) {
        ScratchDir dir;
        const QByteArray data = pattern(size);
        writeFile(dir.file(QStringLiteral("quelle.bin")), data);
        RecordingProgress progress;
        ASSERT_TRUE(CopyFileWithProgress(dir.file(QStringLiteral("quelle.bin")), dir.file(QStringLiteral("ziel.bin")),
                                         &progress))
            << size;
        EXPECT_EQ(readFile(dir.file(QStringLiteral("ziel.bin"))), data) << size;
        EXPECT_EQ(progress.maximum, size);
        ASSERT_FALSE(progress.positions.isEmpty());
        EXPECT_EQ(progress.positions.first(), 0);
        EXPECT_EQ(progress.positions.last(), size);
        // Progress is reported once at 0 and then once per block, so there are 1 + ceil(size/8193)
        // calls. Size 8194 gives 1 + 16386/8193 = 3 calls (0, 8193, 8194), and size 0 gives 1.
        EXPECT_EQ(progress.positions.size(), 1 + (size + 8192) / 8193) << size;
        for (qsizetype i = 1; i < progress.positions.size(); ++i) {
            const qint64 step = progress.positions[i] - progress.positions[i - 1];
            // Positions rise strictly, by at most one block at a time.
            EXPECT_TRUE(step > 0 && step <= 8193) << step;
        }
        EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("quelle.bin"), QStringLiteral("ziel.bin")}));
    }
}

TEST(CopyFileWithProgress, KeepsTimeAndPermissionsAndProcessesEventsWhileCopying)
{
    ScratchDir dir;
    const QString source = dir.file(QStringLiteral("quelle.bin"));
    writeFile(source, pattern(20000));
    const QDateTime stamp(QDate(2001, 2, 3), QTime(4, 5, 6));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(source, permissions));
    bool eventRan = false;
    // Nothing else runs the event loop, so this zero-delay timer fires only if the copy processes
    // events.
    QTimer::singleShot(0, qApp, [&eventRan] { eventRan = true; });

    ASSERT_TRUE(CopyFileWithProgress(source, dir.file(QStringLiteral("ziel.bin"))));
    EXPECT_TRUE(eventRan);
    const QFileInfo target(dir.file(QStringLiteral("ziel.bin")));
    EXPECT_EQ(target.lastModified(), stamp);
    // The user flags reflect the running user's access rather than the file mode, so they are
    // masked out. The remaining flags, group read included, must match.
    EXPECT_EQ(target.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), permissions);
}

TEST(CopyFileWithProgress, ReplacesAnExistingTarget)
{
    ScratchDir dir;
    writeFile(dir.file(QStringLiteral("quelle.bin")), "neu");
    // The old target is longer than the source, so a leftover tail would show if the content were
    // only overwritten in place.
    writeFile(dir.file(QStringLiteral("ziel.bin")), "alter, längerer Inhalt");
    ASSERT_TRUE(CopyFileWithProgress(dir.file(QStringLiteral("quelle.bin")), dir.file(QStringLiteral("ziel.bin"))));
    EXPECT_EQ(readFile(dir.file(QStringLiteral("ziel.bin"))), "neu");
}

TEST(CopyFileWithProgress, RefusesToCopyAFileOntoItselfUnderAnySpelling)
{
    ScratchDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString source = dir.file(QStringLiteral("daten.db"));
    writeFile(source, pattern(30000));
    ASSERT_TRUE(QFile::link(source, dir.file(QStringLiteral("verweis.db"))));
    const QString spellings[] = {
        source,
        dir.file(QStringLiteral("sub/../daten.db")),
        dir.file(QStringLiteral("./daten.db")),
        dir.path() + QStringLiteral("/daten.db"), // "//"
        dir.file(QStringLiteral("verweis.db")),
    };
    for (const QString &target : spellings) {
        // Both routines must refuse every spelling, and the source must keep all 30000 bytes.
        EXPECT_FALSE(CopyFileWithProgress(source, target)) << target.toStdString();
        EXPECT_FALSE(CopyFileStream(source, target)) << target.toStdString();
        EXPECT_EQ(readFile(source), pattern(30000)) << target.toStdString();
    }
    EXPECT_EQ(entries(dir.path()),
              (QStringList{QStringLiteral("daten.db"), QStringLiteral("sub"), QStringLiteral("verweis.db")}));
}

TEST(CopyFileWithProgress, FailsWhenSourceOrTargetCannotBeUsed)
{
    ScratchDir dir;
    writeFile(dir.file(QStringLiteral("quelle.bin")), "inhalt");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ordner")));
    struct Case
    {
        const char *source;
        const char *target;
    };
    const Case cases[] = {
        {"fehlt.bin", "ziel.bin"},        // no source
        {"ordner", "ziel.bin"},           // a folder is no source
        {"quelle.bin", "fehlt/ziel.bin"}, // target folder missing
        {"quelle.bin", "ordner"},         // target is a folder
    };
    // Each case is tried with both routines.
    for (const Case &c : cases) {
        RecordingProgress progress;
        const QString source = dir.file(QLatin1String(c.source));
        const QString target = dir.file(QLatin1String(c.target));
        EXPECT_FALSE(CopyFileWithProgress(source, target, &progress)) << c.source << " -> " << c.target;
        EXPECT_FALSE(CopyFileStream(source, target)) << c.source << " -> " << c.target;
    }
    // No target was created beside the source or inside the folder.
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("ordner"), QStringLiteral("quelle.bin")}));
    EXPECT_TRUE(entries(dir.file(QStringLiteral("ordner"))).isEmpty());
}

TEST(CopyFileWithProgress, AFailedWriteLeavesNoPartialTargetAndKeepsTheOldOne)
{
    ScratchDir dir;
    const QString source = dir.file(QStringLiteral("gross.bin"));
    writeFile(source, pattern(200000));
    writeFile(dir.file(QStringLiteral("alt.bin")), "alter Inhalt");
    bool copied = true;
    bool streamed = true;
    {
        // A 50000-byte limit on a 200000-byte source makes both copies fail partway. The limit
        // ends with this block, before the checks run.
        const FileSizeLimit limit(50000);
        copied = CopyFileWithProgress(source, dir.file(QStringLiteral("alt.bin")));
        streamed = CopyFileStream(source, dir.file(QStringLiteral("neu.bin")));
    }
    EXPECT_FALSE(copied);
    EXPECT_FALSE(streamed);
    // The failed replacement leaves the old content in place, and the failed stream copy leaves
    // neither neu.bin nor a temporary file.
    EXPECT_EQ(readFile(dir.file(QStringLiteral("alt.bin"))), "alter Inhalt");
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("alt.bin"), QStringLiteral("gross.bin")}));
}

TEST(CopyFileStream, CopiesTheContent)
{
    ScratchDir dir;
    writeFile(dir.file(QStringLiteral("zunderfeld.exe")), pattern(70000));
    // 70000 bytes span several blocks, and an empty source must give an empty copy rather than a
    // failure.
    ASSERT_TRUE(CopyFileStream(dir.file(QStringLiteral("zunderfeld.exe")), dir.file(QStringLiteral("zunderfeld.ini"))));
    EXPECT_EQ(readFile(dir.file(QStringLiteral("zunderfeld.ini"))), pattern(70000));
    writeFile(dir.file(QStringLiteral("leer")), QByteArray());
    ASSERT_TRUE(CopyFileStream(dir.file(QStringLiteral("leer")), dir.file(QStringLiteral("leer2"))));
    EXPECT_EQ(readFile(dir.file(QStringLiteral("leer2"))), QByteArray());
}

TEST(IsPlainFileName, AcceptsOnlyANameWithoutFolder)
{
    // Dots are allowed anywhere in the name, also leading or doubled.
    for (const char *name : {"kelvorn020100.exe", "media.lib", "a..b", ".hidden"})
        EXPECT_TRUE(IsPlainFileName(QString::fromLatin1(name))) << name;
    // These are rejected: an empty name, "." and "..", any '/' or '\\', and a trailing separator.
    for (const char *name : {"", ".", "..", "../x.zip", "sub/x.zip", "..\\x.zip", "/x.zip", "x/"})
        EXPECT_FALSE(IsPlainFileName(QString::fromLatin1(name))) << name;
}

// A picked file is read only as far as it reached when it was opened: what is written to it later stays
// out of both the content and the copy. (FIFOs, devices and folders: the restore's and the imports'
// tests.)
TEST(PickedFile, ReadsAndCopiesNoMoreThanTheSizeAtOpening)
{
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("wächst.xlsx"));
    const QByteArray first = pattern(100'000);
    writeFile(path, first);
    PickedFile picked(path);
    // The size is taken at opening, here 100000.
    EXPECT_EQ(picked.size(), first.size());
    QFile more(path);
    ASSERT_TRUE(more.open(QIODevice::Append));
    more.write(pattern(50'000));
    more.close();
    // The 50000 bytes appended after opening are not read, although the 1 MiB limit would allow
    // them.
    EXPECT_EQ(picked.readAll(1 << 20), first);

    // This one is opened after the file has grown to 150000 bytes, so the copy holds those bytes
    // and not the later text.
    PickedFile again(path);
    more.open(QIODevice::Append);
    more.write("und noch mehr");
    more.close();
    const QString copy = dir.file(QStringLiteral("kopie"));
    again.copyTo(copy);
    EXPECT_EQ(readFile(copy), first + pattern(50'000));

    // One byte over the 1 << 20 limit that readAll gets, so it must throw a FileError naming the
    // path.
    writeFile(path, pattern((1 << 20) + 1));
    try {
        PickedFile(path).readAll(1 << 20);
        ADD_FAILURE() << "no error";
    } catch (const FileError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Die Datei ") + path + QStringLiteral(" ist zu groß zum Einlesen (höchstens 1 MB)."));
    }
}

// A file that cannot be opened is named with a German reason, also behind a link.
TEST(PickedFile, SaysInGermanWhyItCannotBeOpened)
{
    ScratchDir dir;
    const QString missing = dir.file(QStringLiteral("fehlt.xlsx"));
    const QString dangling = dir.file(QStringLiteral("verweis.xlsx"));
    const QString circle = dir.file(QStringLiteral("kreis.xlsx"));
    // A dangling link to the missing file; the next line makes a link to itself, which forms a
    // loop.
    ASSERT_TRUE(QFile::link(missing, dangling));
    ASSERT_TRUE(QFile::link(circle, circle));
    // A missing folder in the path gives the same reason as a missing file.
    const QList<std::pair<QString, QString>> cases = {
        {missing, QStringLiteral("sie nicht vorhanden ist")},
        {dangling, QStringLiteral("sie auf ") + missing + QStringLiteral(" verweist und es diese Datei nicht gibt")},
        {circle, QStringLiteral("ihre Verweise im Kreis führen")},
        {missing + QStringLiteral("/x.xlsx"), QStringLiteral("sie nicht vorhanden ist")},
    };
    for (const auto &[path, reason] : cases) {
        try {
            PickedFile picked(path);
            ADD_FAILURE() << "no error";
        } catch (const FileError &e) {
            // The message quotes the path as given, then the reason after "weil", then a full
            // stop.
            EXPECT_EQ(e.message(), QStringLiteral("Die Datei ") + path +
                                       QStringLiteral(" kann nicht geöffnet werden, weil ") + reason +
                                       QLatin1Char('.'));
        }
    }
}

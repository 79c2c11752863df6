/*
 * Exercises ZipArchive on archives written by libzip, ZipWriter or ZipFixtures in each storage
 * method, plain and encrypted. Entries are read whole through read and in pieces through
 * ZipEntryStream, and failures are caught as ArchiveError and checked by fragments of their German
 * messages, which must name the entry and the archive's path. Bad files, unsafe names and declared
 * sizes over the limits fail when the archive is constructed; damage, a wrong password or an
 * unknown method fail only the read of that entry, and the others stay readable. Further tests
 * cover name lookup, size limits, an archive opened from an entry of another, and checkReadable.
 */
#include "platform/ZipArchive.h"

#include "ContentFiles.h"
#include "SevenZip.h"
#include "TestSupport.h"
#include "ZipFixtures.h"
#include "ZipWriter.h"
#include "platform/ZipEntryStream.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tuple>
#include <zip.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Archives are written with kPassword; kOtherPassword opens them wrongly or encrypts an inner
// archive.
const QByteArray kPassword = "pw_of_the_tests";
const QByteArray kOtherPassword = "not_the_right_1";

// The entry read through a ZipEntryStream in pieces of the given size.
QByteArray streamed(const ZipArchive &zip, qsizetype index, qint64 piece = 777)
{
    // The loop ends at the first read that returns 0, so an entry larger than piece comes out over
    // several calls and is joined in order.
    ZipEntryStream stream(zip, index);
    QByteArray all;
    QByteArray buffer(piece, Qt::Uninitialized);
    while (const qint64 n = stream.read(buffer.data(), piece))
        all.append(buffer.constData(), n);
    return all;
}

// Returns the message of the ArchiveError that action throws, or a placeholder that none of the
// checked fragments contains, so a missing error makes those checks fail; other exceptions pass
// through.
QString messageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ArchiveError &e) {
        return e.message();
    }
    return QStringLiteral("<no ArchiveError>");
}

// Every way an entry can be stored that the reader must read.
enum class Kind
{
    LibzipStored,
    LibzipDeflate,
    LibzipBzip2,
    WriterDeflate,
    Lzma,
    WavPack8Mono,
    WavPack16Stereo,
    Ppmd
};
// kKinds lists every Kind and feeds both parameterised suites.
const Kind kKinds[] = {Kind::LibzipStored, Kind::LibzipDeflate, Kind::LibzipBzip2,     Kind::WriterDeflate,
                       Kind::Lzma,         Kind::WavPack8Mono,  Kind::WavPack16Stereo, Kind::Ppmd};

const char *label(Kind kind)
{
    // Indexed by int(kind), so the names must stay in the order of Kind's enumerators.
    static const char *const names[] = {"LibzipStored", "LibzipDeflate", "LibzipBzip2",     "WriterDeflate",
                                        "Lzma",         "WavPack8Mono",  "WavPack16Stereo", "Ppmd"};
    return names[int(kind)];
}

// The PPMd payload comes from 7-Zip.
bool canWrite(Kind kind)
{
    // Only PPMd depends on 7-Zip; every other kind can always be written.
    return kind != Kind::Ppmd || SevenZip::available();
}

// Writes an archive whose first entry is "dir/Data.bin" stored that way, followed by a small second
// entry; returns the first entry's content.
QByteArray writeArchive(const QString &path, Kind kind, const QByteArray &password)
{
    // The 20000 sample bytes serve every kind except the two WavPack ones, which store a generated
    // wave file instead.
    const QByteArray text = ZipFixtures::sampleBytes(20000);
    const QString name = QStringLiteral("dir/Data.bin");
    const QByteArray second = "second entry";
    const auto viaLibzip = [&](int method) {
        ZipFixtures::writeWithLibzip(path, {{name, text}, {QStringLiteral("second.txt"), second}}, method, password);
        return text;
    };
    // addRaw stores a payload packed elsewhere under the given method number, together with the
    // CRC and size of the unpacked content, so the reader passes only by unpacking it back to
    // content.
    const auto viaWriter = [&](quint16 method, const QByteArray &content, const QByteArray &payload) {
        ZipWriter writer(password);
        writer.addRaw(name, method, payload, zipCrc32(content), quint64(content.size()));
        writer.addFile(QStringLiteral("second.txt"), second);
        writer.save(path);
        return content;
    };
    switch (kind) {
    case Kind::LibzipStored:
        return viaLibzip(ZIP_CM_STORE);
    case Kind::LibzipDeflate:
        return viaLibzip(ZIP_CM_DEFLATE);
    case Kind::LibzipBzip2:
        return viaLibzip(ZIP_CM_BZIP2);
    case Kind::WriterDeflate: {
        ZipWriter writer(password);
        writer.addFile(name, text);
        writer.addFile(QStringLiteral("second.txt"), second);
        writer.save(path);
        return text;
    }
    case Kind::Lzma:
        // 14, 97 and 98 are the zip method numbers for LZMA, WavPack and PPMd.
        return viaWriter(14, text, ZipFixtures::lzmaPayload(text));
    case Kind::WavPack8Mono: {
        const ZipFixtures::Wave wave = ZipFixtures::makeWave(1, 1, 3000, false);
        // For WavPack the expected bytes are the wave file, not the WavPack payload it was packed
        // into.
        return viaWriter(97, wave.file, wave.wavPack);
    }
    case Kind::WavPack16Stereo: {
        const ZipFixtures::Wave wave = ZipFixtures::makeWave(2, 2, 5000, true);
        return viaWriter(97, wave.file, wave.wavPack);
    }
    case Kind::Ppmd:
        return viaWriter(98, text, ZipFixtures::ppmdPayload(text));
    }
    // Reached only for a value outside Kind.
    return {};
}

// Parameters are the storage kind and whether the archive is encrypted; every kind of kKinds runs
// with both flags.
class ZipMethodTest : public ::testing::TestWithParam<std::tuple<Kind, bool>>
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp skips the test body as well.
        if (!canWrite(kind()))
            GTEST_SKIP() << "7z is missing (scripts/install-deps.sh installs it)";
    }
    Kind kind() const { return std::get<0>(GetParam()); }
    // An empty password writes an unencrypted archive, yet each test opens it with kPassword, so a
    // given password must not disturb plain entries.
    QByteArray password() const { return std::get<1>(GetParam()) ? kPassword : QByteArray(); }
    // dir is declared before path, so it already exists when path is built from it.
    ScratchDir dir;
    QString path = dir.file(QStringLiteral("a.zip"));
};

} // namespace

TEST_P(ZipMethodTest, ReadsEntry)
{
    const QByteArray expected = writeArchive(path, kind(), password());
    ZipArchive zip(path, kPassword);
    ASSERT_EQ(zip.entryCount(), 2);
    // Upper case and a backslash still find entry 0, dir/Data.bin.
    const qsizetype index = zip.find(u"DIR\\data.BIN");
    ASSERT_EQ(index, 0);
    EXPECT_EQ(zip.read(index), expected);
    EXPECT_EQ(streamed(zip, index), expected);
    EXPECT_EQ(zip.read(zip.find(u"second.txt")), QByteArray("second entry"));
}

TEST_P(ZipMethodTest, DamagedDataRaisesOnRead)
{
    writeArchive(path, kind(), password());
    QByteArray bytes = ContentFiles::read(path);
    const qsizetype start = ZipFixtures::firstPayloadOffset(bytes);
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    // The first entry is written first, so its local header starts at offset 0, and bytes 18 to 21
    // of that header hold its compressed size, little-endian.
    const quint32 payloadSize = p[18] | p[19] << 8 | p[20] << 16 | quint32(p[21]) << 24;
    // XOR with 0x5A changes one byte in the middle of the first entry's payload, whatever its
    // method.
    bytes[start + payloadSize / 2] = char(bytes[start + payloadSize / 2] ^ 0x5A);
    ContentFiles::write(path, bytes);

    ZipArchive zip(path, kPassword);
    // Both ways of reading must fail with the entry name and the same reason.
    for (const QString &message : {messageOf([&] { zip.read(0); }), messageOf([&] { streamed(zip, 0); })}) {
        EXPECT_THAT(message.toStdString(), HasSubstr("Data.bin"));
        EXPECT_THAT(message.toStdString(), HasSubstr("Falsches Kennwort oder beschädigte Daten"));
    }
    // The undamaged entry stays readable.
    EXPECT_EQ(zip.read(1), QByteArray("second entry"));
}

// Each test name joins the kind's label and Encrypted or Plain, such as LzmaEncrypted.
INSTANTIATE_TEST_SUITE_P(AllMethods, ZipMethodTest, ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::Bool()),
                         [](const auto &info) {
                             return std::string(label(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) ? "Encrypted" : "Plain");
                         });

// Each kind is written encrypted with kPassword and opened with kOtherPassword.
class ZipPasswordTest : public ::testing::TestWithParam<Kind>
{
protected:
    void SetUp() override
    {
        if (!canWrite(GetParam()))
            GTEST_SKIP() << "7z is missing (scripts/install-deps.sh installs it)";
    }
};

TEST_P(ZipPasswordTest, WrongPasswordRaisesOnReadAndIsNeverShown)
{
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("a.zip"));
    writeArchive(path, GetParam(), kPassword);
    ZipArchive zip(path, kOtherPassword);
    for (const QString &message : {messageOf([&] { zip.read(0); }), messageOf([&] { streamed(zip, 0); })}) {
        EXPECT_THAT(message.toStdString(), HasSubstr("Data.bin"));
        EXPECT_THAT(message.toStdString(), HasSubstr("Falsches Kennwort"));
        // Neither the right password nor the one given may appear in the message.
        EXPECT_THAT(message.toStdString(), Not(HasSubstr(kPassword.toStdString())));
        EXPECT_THAT(message.toStdString(), Not(HasSubstr(kOtherPassword.toStdString())));
    }
}

INSTANTIATE_TEST_SUITE_P(AllMethods, ZipPasswordTest, ::testing::ValuesIn(kKinds),
                         [](const auto &info) { return std::string(label(info.param)); });

namespace {

struct OpenCase
{
    const char *label;
    // Builds whatever file the case needs at path, or leaves the path empty.
    std::function<void(const QString &path)> make;
    std::vector<std::string> fragments; // expected in the message besides the archive's path
};

// Entries are encrypted with kPassword, the password the open tests pass.
void writeEntries(const QString &path, const std::function<void(ZipWriter &)> &fill)
{
    ZipWriter writer(kPassword);
    fill(writer);
    writer.save(path);
}

// Each case makes a file ZipArchive must refuse at construction: absent, empty, plain text, cut
// off, entry names leading out of the archive's folder, and an entry that claims more than the
// allowed size.
const OpenCase kOpenCases[] = {
    {"Missing", [](const QString &) {}, {"Das Archiv \"", "wurde nicht gefunden."}},
    {"EmptyFile",
     [](const QString &path) { ContentFiles::write(path, {}); },
     {"kann nicht geöffnet werden: Es ist beschädigt oder kein Zip-Archiv"}},
    {"NotAZip",
     [](const QString &path) { ContentFiles::write(path, "Dies ist kein Archiv, nur Text.\r\n"); },
     {"kann nicht geöffnet werden", "(Not a zip archive)"}},
    {"Truncated",
     [](const QString &path) {
         writeEntries(path, [](ZipWriter &w) {
             w.addFile(QStringLiteral("a.txt"), ZipFixtures::sampleBytes(3000, 1));
             w.addFile(QStringLiteral("b.txt"), ZipFixtures::sampleBytes(3000, 2));
         });
         const QByteArray whole = ContentFiles::read(path);
         // Keeping the first 60% of the bytes removes the end of central directory record and at
         // least part of the directory before it.
         ContentFiles::write(path, whole.left(whole.size() * 6 / 10));
     },
     {"Das Archiv \"", "kann nicht geöffnet werden"}},
    {"NameWithDotDot",
     [](const QString &path) {
         writeEntries(path, [](ZipWriter &w) { w.addFile(QStringLiteral("img/../../evil.txt"), "x"); });
     },
     {"Der Eintrag \"img/../../evil.txt\" im Archiv", "Sein Name führt aus dem Ordner des Archivs hinaus"}},
    {"NameWithBackslashDotDot",
     [](const QString &path) {
         writeEntries(path, [](ZipWriter &w) { w.addFile(QStringLiteral("..\\evil.txt"), "x"); });
     },
     {"Sein Name führt aus dem Ordner des Archivs hinaus"}},
    {"AbsoluteName",
     [](const QString &path) { writeEntries(path, [](ZipWriter &w) { w.addFile(QStringLiteral("/etc/x"), "x"); }); },
     {"Sein Name führt aus dem Ordner des Archivs hinaus"}},
    {"HugeSizeClaimed",
     [](const QString &path) {
         // 0xFFFFFFF0 bytes are just under 4096 MiB, which the message shows as 4096 MB against
         // the 256 MB allowed when no limits are passed.
         writeEntries(path, [](ZipWriter &w) { w.addRaw(QStringLiteral("big.bin"), 8, "\x03", 0, 0xFFFFFFF0u); });
     },
     {"Der Eintrag \"big.bin\" im Archiv", "Er ist zu groß (4096 MB, höchstens 256 MB sind erlaubt)"}},
};

class ZipOpenErrorTest : public ::testing::TestWithParam<OpenCase>
{
};

} // namespace

TEST_P(ZipOpenErrorTest, RaisesClearErrorAtOpen)
{
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("content.lib"));
    GetParam().make(path);
    // The archive is only constructed, so the error must come from the constructor.
    const QString message = messageOf([&] { ZipArchive zip(path, kPassword); });
    for (const std::string &fragment : GetParam().fragments)
        EXPECT_THAT(message.toStdString(), HasSubstr(fragment));
    // Every message must also name the archive's path.
    EXPECT_THAT(message.toStdString(), HasSubstr(path.toStdString()));
}

INSTANTIATE_TEST_SUITE_P(BadArchives, ZipOpenErrorTest, ::testing::ValuesIn(kOpenCases),
                         [](const auto &info) { return std::string(info.param.label); });

TEST(ZipArchive, AnEntryThatCannotBeExtractedFailsOnlyItsOwnRead)
{
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("content.lib"));
    // Opening succeeds despite the two bad entries: method 98 with a payload that cannot decode,
    // and method 77, which the reader does not know.
    writeEntries(path, [](ZipWriter &w) {
        w.addFile(QStringLiteral("ok.txt"), "fine");
        w.addRaw(QStringLiteral("p01/text.txt"), 98, "junk", 1234, 100);
        w.addRaw(QStringLiteral("odd.bin"), 77, "junk", 1, 4);
    });
    const ZipArchive zip(path, kPassword);
    ASSERT_EQ(zip.entryCount(), 3);
    const struct
    {
        const char *name;
        std::vector<std::string> fragments;
    } cases[] = {
        {"p01/text.txt", {"Der Eintrag \"p01/text.txt\" im Archiv", "Falsches Kennwort oder beschädigte Daten"}},
        {"odd.bin", {"Der Eintrag \"odd.bin\" im Archiv", "gepackt, das nicht gelesen werden kann (Methode 77)"}},
    };
    for (const auto &c : cases) {
        const std::string message = messageOf([&] { zip.read(zip.find(QString::fromLatin1(c.name))); }).toStdString();
        for (const std::string &fragment : c.fragments)
            EXPECT_THAT(message, HasSubstr(fragment)) << c.name;
        EXPECT_THAT(message, HasSubstr(path.toStdString()));
    }
    // The good entry still reads after the failures of the others.
    EXPECT_EQ(zip.read(zip.find(u"ok.txt")), QByteArray("fine"));
}

TEST(ZipArchive, FindsNamesIgnoringAsciiCaseAndBackslashes)
{
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("content.lib"));
    writeEntries(path, [](ZipWriter &w) {
        w.addFile(QStringLiteral("img/Ball.JPG"), "ball");
        // A non-ASCII name is kept as decoded UTF-8, as entryName(1) shows.
        w.addFile(QString::fromUtf8("Äpfel.txt"), "apfel");
        w.addFile(QStringLiteral("a.txt"), "first");
        w.addFile(QStringLiteral("A.TXT"), "second");
        w.addFile(QStringLiteral("snd2de/tv_a..b.ogg"), "dots");
    });
    ZipArchive zip(path, kPassword);
    EXPECT_EQ(zip.entryName(1), QString::fromUtf8("Äpfel.txt"));

    const struct
    {
        const char *name;
        const char *content; // nullptr: not found
    } cases[] = {
        {"img/Ball.JPG", "ball"},
        {"IMG\\BALL.jpg", "ball"},
        {"img\\ball.jpg", "ball"},
        {"img/ball", nullptr},
        {"ball.jpg", nullptr},
        {"Äpfel.TXT", "apfel"},
        {"äpfel.txt", nullptr},          // only ASCII letters fold
        {"A.txt", "first"},              // the first of names equal but for case
        {"snd2de\\TV_A..B.ogg", "dots"}, // two dots inside a name are no way out
    };
    for (const auto &c : cases) {
        // find returns a negative index when nothing matches; it compares whole names, so neither
        // the name without extension nor the part after the last slash is enough.
        const qsizetype index = zip.find(QString::fromUtf8(c.name));
        EXPECT_EQ(index >= 0 ? zip.read(index) : QByteArray("<none>"), QByteArray(c.content ? c.content : "<none>"))
            << c.name;
    }
}

TEST(ZipArchive, KeepsTheArchiveOpen)
{
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("content.lib"));
    writeEntries(path, [](ZipWriter &w) { w.addFile(QStringLiteral("a.txt"), ZipFixtures::sampleBytes(5000)); });
    ZipArchive zip(path, kPassword);
    // Once open, reads need the file no longer under its name.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(zip.read(0), ZipFixtures::sampleBytes(5000));
    EXPECT_EQ(zip.read(0), ZipFixtures::sampleBytes(5000));
}

TEST(ZipArchive, StopsAtTheDeclaredSize)
{
    // Entries that inflate to far more than they declare, with the CRC of all they inflate to: a
    // small archive that would otherwise fill memory (or disk, in an update).
    const QByteArray bomb(8 << 20, 'a');
    // qCompress: 4 bytes of size, the zlib header, the raw deflate stream, the Adler-32 checksum.
    const QByteArray deflated = qCompress(bomb).mid(6).chopped(4);
    ScratchDir dir;
    for (const bool encrypted : {false, true}) {
        // The same path is used in both rounds; the second save replaces the first archive after
        // its ZipArchive has gone out of scope.
        const QString path = dir.file(QStringLiteral("bomb.zip"));
        ZipWriter writer(encrypted ? kPassword : QByteArray());
        // Method 8 with the CRC of all 8 MiB but a declared size of 100 bytes: the reader must
        // stop once output passes 100 bytes instead of inflating to the end.
        writer.addRaw(QStringLiteral("sheet.xml"), 8, deflated, zipCrc32(bomb), 100);
        writer.addFile(QStringLiteral("ok.txt"), "fine");
        writer.save(path);
        ZipArchive zip(path, kPassword);
        for (const QString &message :
             {messageOf([&] { zip.read(0); }), messageOf([&] { streamed(zip, 0, 1 << 20); })}) {
            EXPECT_THAT(message.toStdString(), HasSubstr("Der Eintrag \"sheet.xml\" im Archiv"));
            EXPECT_THAT(message.toStdString(),
                        HasSubstr("Falsches Kennwort oder beschädigte Daten (er ergibt mehr Daten, als er angibt)"));
        }
        // Only the entry that exceeds its size fails.
        EXPECT_EQ(zip.read(1), QByteArray("fine"));
    }
}

TEST(ZipArchive, HoldsDeclaredSizesToTheLimitsOfItsUse)
{
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("big.zip"));
    // Three entries that declare 60 MB each (the payloads are tiny; only the directory counts here).
    ZipWriter writer{QByteArray()};
    for (const char *name : {"a.bin", "b.bin", "c.bin"})
        writer.addRaw(QString::fromLatin1(name), 8, "\x03", 0, 60u << 20);
    writer.save(path);

    // kContentLimits and kUpdateLimits allow these sizes, while kWorkbookLimits refuses the 180
    // MiB total against its 100 MB.
    EXPECT_NO_THROW(ZipArchive(path, QByteArray(), ZipArchive::kContentLimits));
    EXPECT_NO_THROW(ZipArchive(path, QByteArray(), ZipArchive::kUpdateLimits));
    const QString message = messageOf([&] { ZipArchive(path, QByteArray(), ZipArchive::kWorkbookLimits); });
    EXPECT_THAT(message.toStdString(),
                HasSubstr("ist zu groß: Seine Einträge ergeben ausgepackt mehr als die erlaubten "
                          "100 MB."));
    EXPECT_THAT(message.toStdString(), HasSubstr(path.toStdString()));
    // With 50 MiB per entry and 1 GiB in all, the first entry already exceeds the per-entry limit,
    // so the message names a.bin.
    const QString one = messageOf([&] { ZipArchive(path, QByteArray(), ZipArchive::Limits{50u << 20, 1u << 30}); });
    EXPECT_THAT(one.toStdString(), HasSubstr("Der Eintrag \"a.bin\" im Archiv"));
    EXPECT_THAT(one.toStdString(), HasSubstr("Er ist zu groß (60 MB, höchstens 50 MB sind erlaubt)"));
}

namespace {

// An archive of several entries stored inside another one, each under its own password.
struct NestedArchive
{
    ScratchDir dir;
    QString outer = dir.file(QStringLiteral("outer.zip"));
    // Keeps each inner entry's name and data for comparison with what is read back.
    QList<ZipFixtures::Entry> entries;

    explicit NestedArchive(int count)
    {
        // The inner archive is built in memory under kOtherPassword and stored in the outer one as
        // content.zip, after first.txt, under kPassword.
        ZipWriter inner(kOtherPassword, 9);
        for (int i = 0; i < count; ++i) {
            entries.append({QStringLiteral("dir/entry%1.bin").arg(i), ZipFixtures::sampleBytes(3000 + 1000 * i, i)});
            inner.addFile(entries.last().name, entries.last().data);
        }
        ZipWriter writer(kPassword, 3);
        writer.addFile(QStringLiteral("first.txt"), "first");
        writer.addFile(QStringLiteral("content.zip"), inner.finish());
        writer.save(outer);
    }
};

} // namespace

// Read in archive order, out of it (going back makes the reader start the outer entry again) and
// through a stream: the same bytes as the entries hold.
TEST(ZipArchive, OpensAnArchiveInsideAnother)
{
    const NestedArchive nested(6);
    const ZipArchive outer(nested.outer, kPassword);
    // The inner archive is opened from an entry of outer rather than from a file, and its path is
    // that entry's name.
    const ZipArchive inner(outer, outer.find(u"content.zip"), kOtherPassword, ZipArchive::kContentLimits);
    EXPECT_EQ(inner.path(), QStringLiteral("content.zip"));
    ASSERT_EQ(inner.entryCount(), 6);
    // The indices go forward and then back, so later reads must return to earlier parts of the
    // outer entry.
    for (const int i : {0, 1, 2, 3, 4, 5, 3, 0, 5, 1}) {
        EXPECT_EQ(inner.entryName(i), nested.entries[i].name);
        EXPECT_EQ(inner.read(i), nested.entries[i].data) << i;
    }
    // The nested reader also streams, here in 100-byte pieces.
    EXPECT_EQ(streamed(inner, 4, 100), nested.entries[4].data);
}

// What goes wrong with the outer archive is said in its own words, from each of the inner one's reads.
TEST(ZipArchive, AnArchiveInsideAnotherFailsWithTheOuterOnesReason)
{
    const NestedArchive nested(3);
    // The outer archive opens despite the wrong password; the failure comes when the inner archive
    // is opened, which reads the entry.
    const ZipArchive wrongPassword(nested.outer, kOtherPassword);
    const QString open = messageOf([&] {
        ZipArchive(wrongPassword, wrongPassword.find(u"content.zip"), kOtherPassword, ZipArchive::kContentLimits);
    });
    // The message names the inner archive, the outer entry and the reason.
    EXPECT_THAT(open.toStdString(), HasSubstr("Das Archiv \"content.zip\" kann nicht geöffnet werden"));
    EXPECT_THAT(open.toStdString(), HasSubstr("Der Eintrag \"content.zip\" im Archiv"));
    EXPECT_THAT(open.toStdString(), HasSubstr("Falsches Kennwort"));

    // A byte near the end of content.zip damaged: opening the inner archive reads the outer entry to
    // its end, where the damage shows.
    QByteArray bytes = ContentFiles::read(nested.outer);
    const auto *eocd = reinterpret_cast<const uchar *>(bytes.constData() + bytes.size() - 22);
    // The last 22 bytes are the end of central directory record, whose bytes 16 to 19 give where
    // the directory starts; content.zip is written last, so 40 bytes before that lie in its data.
    const qsizetype at = qsizetype(qFromLittleEndian<quint32>(eocd + 16)) - 40;
    bytes[at] = char(bytes[at] ^ 0x5A);
    ContentFiles::write(nested.outer, bytes);
    const ZipArchive outer(nested.outer, kPassword);
    const qsizetype index = outer.find(u"content.zip");
    const QString read = messageOf([&] { ZipArchive(outer, index, kOtherPassword, ZipArchive::kContentLimits); });
    EXPECT_THAT(read.toStdString(), HasSubstr("Das Archiv \"content.zip\" kann nicht geöffnet werden"));
    // The outer entry's read error appears in parentheses inside the inner open error, together
    // with the outer path.
    EXPECT_THAT(read.toStdString(), HasSubstr("(Der Eintrag \"content.zip\" im Archiv \"" + nested.outer.toStdString() +
                                              "\" kann nicht gelesen werden: "
                                              "Falsches Kennwort oder beschädigte Daten ("));
}

// Entries whose data lie in the reverse order of their directory: reading them in that order would start
// the outer entry again for each. It stops with a clear message instead of taking time in proportion to
// the square of the size.
TEST(ZipArchive, AnArchiveInsideAnotherThatWouldBeReadOverAndOverFails)
{
    ZipWriter writer(kOtherPassword, 9);
    // The fixed seed makes the same random data, and so the same archive, on every run.
    QRandomGenerator random(5);
    for (int i = 0; i < 24; ++i) {
        QByteArray data(16000, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
        writer.addFile(QStringLiteral("e%1.bin").arg(i), data);
    }
    QByteArray inner = writer.finish();
    const auto u16 = [&inner](qsizetype at) { return qsizetype(qFromLittleEndian<quint16>(inner.constData() + at)); };
    // In the 22-byte end record, offset 16, six bytes from the end, holds the start of the central
    // directory.
    const auto start = qsizetype(qFromLittleEndian<quint32>(inner.constData() + inner.size() - 6));
    QList<QByteArray> records;
    for (qsizetype at = start; at < inner.size() - 22;) {
        // A central directory record is 46 bytes plus the name, extra field and comment lengths
        // stored at its offsets 28, 30 and 32.
        const qsizetype length = 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
        // Prepending reverses the order of the records.
        records.prepend(inner.mid(at, length));
        at += length;
    }
    // The data and the end record stay as they were, and the directory keeps its length and place,
    // so only the order of entries changes: e23.bin, whose data lies last, becomes entry 0.
    inner = inner.left(start) + records.join() + inner.right(22);
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("outer.zip"));
    writeEntries(path, [&](ZipWriter &w) { w.addFile(QStringLiteral("content.zip"), inner); });

    const ZipArchive outer(path, kPassword);
    const ZipArchive nested(outer, 0, kOtherPassword, ZipArchive::kContentLimits);
    ASSERT_EQ(nested.entryName(0), QStringLiteral("e23.bin"));
    // Streaming in directory order goes back in the outer entry for every entry; the reader must
    // refuse this with the message below instead of reading from the start again and again.
    const QString message = messageOf([&] {
        for (qsizetype i = 0; i < nested.entryCount(); ++i)
            streamed(nested, i, 4096);
    });
    EXPECT_THAT(message.toStdString(), HasSubstr("Das Archiv \"content.zip\" ist so angelegt, dass es wieder und "
                                                 "wieder von vorn gelesen werden müsste"));
}

TEST(ZipArchive, ChecksWhetherEveryEntryReads)
{
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("content.lib"));
    writeEntries(path, [](ZipWriter &w) {
        w.addFile(QStringLiteral("ok.txt"), ZipFixtures::sampleBytes(200000));
        // An entry for a directory, with no data, must pass as well.
        w.addFile(QStringLiteral("img/"), QByteArray());
    });
    // checkReadable takes a path instead of an open archive and raises an ArchiveError naming the
    // entry that does not read.
    EXPECT_NO_THROW(ZipArchive::checkReadable(path, kPassword, ZipArchive::kContentLimits));
    const QString wrong =
        messageOf([&] { ZipArchive::checkReadable(path, kOtherPassword, ZipArchive::kContentLimits); });
    EXPECT_THAT(wrong.toStdString(), HasSubstr("Der Eintrag \"ok.txt\" im Archiv"));
    // The same path is rewritten so that an unknown method follows a good entry; checkReadable
    // must then fail on odd.bin.
    writeEntries(path, [](ZipWriter &w) {
        w.addFile(QStringLiteral("ok.txt"), "fine");
        w.addRaw(QStringLiteral("odd.bin"), 77, "junk", 1, 4);
    });
    EXPECT_THAT(
        messageOf([&] { ZipArchive::checkReadable(path, kPassword, ZipArchive::kContentLimits); }).toStdString(),
        HasSubstr("Der Eintrag \"odd.bin\" im Archiv"));
}

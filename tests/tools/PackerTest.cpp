#include "ArchivePacker.h"
#include "ContentFiles.h"
#include "TestSupport.h"
#include "platform/AppException.h"
#include "platform/ZipArchive.h"

#include <QFile>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

const QByteArray kPassword = "pack_test_pw_01";

// A content folder with text, binary and nested entries, some names in upper case.
QString makeContent(const ScratchDir &dir)
{
    ContentFiles::write(dir.file(QStringLiteral("content/tests.ini")), "[general]\r\nslot1=de\r\n");
    ContentFiles::write(dir.file(QStringLiteral("content/WORT.ini")), "[STEP1]\r\nintro0=a\r\n");
    QByteArray binary;
    for (int i = 0; i < 5000; ++i)
        binary.append(char((i * 7919) & 0xFF));
    ContentFiles::write(dir.file(QStringLiteral("content/img/Bild.jpg")), binary);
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
    EXPECT_EQ(names, QStringList({QStringLiteral("WORT.ini"), QStringLiteral("img/Bild.jpg"),
                                  QStringLiteral("p01/sub/frame1.cfg"), QStringLiteral("tests.ini")}));
    for (qsizetype i = 0; i < zip.entryCount(); ++i)
        EXPECT_EQ(zip.read(i), ContentFiles::read(dir.file(QStringLiteral("content/") + names[i])));
}

TEST(ArchivePacker, SameContentGivesTheSameBytesThatInfoZipAccepts)
{
    ScratchDir dir;
    const QString content = makeContent(dir);
    ArchivePacker::packFolder(content, dir.file(QStringLiteral("a.lib")), kPassword);
    ArchivePacker::packFolder(content, dir.file(QStringLiteral("b.lib")), kPassword);
    EXPECT_EQ(ContentFiles::read(dir.file(QStringLiteral("a.lib"))),
              ContentFiles::read(dir.file(QStringLiteral("b.lib"))));

    // A second, independent reader: Info-ZIP checks the encryption and every CRC.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tqq"), QStringLiteral("-P"), QString::fromLatin1(kPassword),
                                          dir.file(QStringLiteral("a.lib"))});
    ASSERT_TRUE(unzip.waitForFinished(30000)) << "unzip is missing: run scripts/install-deps.sh";
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();
}

TEST(ArchivePacker, RefusesLinksAndMissingFolders)
{
    ScratchDir dir;
    const QString content = makeContent(dir);
    ContentFiles::write(dir.file(QStringLiteral("private.txt")), "not content");
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("private.txt")), dir.file(QStringLiteral("content/img/link.txt"))));
    const QString archive = dir.file(QStringLiteral("content.lib"));
    for (const QString &folder : {content, dir.file(QStringLiteral("fehlt"))}) {
        try {
            ArchivePacker::packFolder(folder, archive, kPassword);
            ADD_FAILURE() << "no error for " << folder.toStdString();
        } catch (const FileError &e) {
            EXPECT_THAT(e.message().toStdString(), testing::AnyOf(HasSubstr("link"), HasSubstr("does not exist")));
        }
    }
    EXPECT_FALSE(QFile::exists(archive));
}

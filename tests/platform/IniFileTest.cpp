/*
 * Exercises IniFile both as a reader and as an in-place editor of Windows-style settings files.
 * Reading matches section and key names regardless of case, trims blanks, and lets the first
 * occurrence win. It ignores lines before the first section and comment lines. Values are decoded
 * as code page 1252 unless a UTF-8 byte order mark comes first. Writing changes only the lines it
 * must, and keeps comments, blank lines, line endings and the original key spelling. fromBytes and
 * toBytes let the tests work in memory. save writes to the path given at construction and raises
 * FileError when it cannot.
 */
#include "platform/IniFile.h"

#include "TestSupport.h"
#include "platform/AppException.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// ASSERT_TRUE inside a void helper returns only from the helper, so the calling test goes on after
// a failed open.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(IniFile, ReadsWithWindowsSemantics)
{
    // The input holds a key before any section, a comment line, one key in two spellings, a hex
    // value, a malformed number, and a second header for the same section.
    const IniFile ini = IniFile::fromBytes("ignored=before sections\r\n"
                                           "[Config]\r\n"
                                           "  DataDir =  C:\\Daten  \r\n"
                                           "; comment=1\r\n"
                                           "volume=80\r\n"
                                           "VOLUME=20\r\n"
                                           "hex=$1F\r\n"
                                           "bad=12abc\r\n"
                                           "flag=0\r\n"
                                           "[config]\r\n"
                                           "late=1\r\n"
                                           "[Empty]\r\n");
    // Section and key are found in any case, and the blanks around both key and value are trimmed.
    EXPECT_EQ(ini.readString(QStringLiteral("CONFIG"), QStringLiteral("datadir")), QStringLiteral("C:\\Daten"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("config"), QStringLiteral("Volume"), 0), 80); // first wins
    // The leading '$' marks hexadecimal: 1F is 16 + 15 = 31.
    EXPECT_EQ(ini.readInteger(QStringLiteral("config"), QStringLiteral("hex"), 0), 31);
    // Trailing letters make the whole value invalid, so the default -7 comes back rather than 12.
    EXPECT_EQ(ini.readInteger(QStringLiteral("config"), QStringLiteral("bad"), -7), -7);
    EXPECT_EQ(ini.readInteger(QStringLiteral("config"), QStringLiteral("missing"), 5), 5);
    // The stored "0" reads false even though the default is true.
    EXPECT_FALSE(ini.readBool(QStringLiteral("config"), QStringLiteral("flag"), true));
    EXPECT_TRUE(ini.readBool(QStringLiteral("config"), QStringLiteral("missing"), true));
    // A line starting with ';' is a comment, so "comment=1" defines no key.
    EXPECT_FALSE(ini.valueExists(QStringLiteral("config"), QStringLiteral("comment")));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("config"), QStringLiteral("ignored")));
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("empty")));
    // Keys come in file order, with their original spelling and with both volume and VOLUME
    // listed. The "late" key under the second [config] header is not among them.
    EXPECT_EQ(ini.readSection(QStringLiteral("config")),
              (QStringList{QStringLiteral("DataDir"), QStringLiteral("volume"), QStringLiteral("VOLUME"),
                           QStringLiteral("hex"), QStringLiteral("bad"), QStringLiteral("flag")}));
    // The second [config] header adds no section. Names keep the spelling of their first header.
    EXPECT_EQ(ini.readSections(), (QStringList{QStringLiteral("Config"), QStringLiteral("Empty")}));
}

TEST(IniFile, DecodesCodePage1252StrictlyAndUtf8OnlyWithItsMark)
{
    // Without the byte order mark the bytes are read as 1252, even when they also happen to be
    // valid UTF-8. Only the last case, which starts with the mark, is read as UTF-8.
    const struct
    {
        QByteArray bytes;
        QString name;
    } cases[] = {
        {"[a]\nname=M\xFCller\n", QStringLiteral("Müller")},
        // 1252 text whose bytes happen to be valid UTF-8: a sharp s or a capital umlaut before a dash,
        // quote or degree sign.
        {"[a]\nname=Wei\xDF\x96Schmidt\n", QStringLiteral("Weiß–Schmidt")},
        {"[a]\nname=\xC4\x93"
         "a\xDC\xB0\n",
         QStringLiteral("Ä“aÜ°")},
        {"\xEF\xBB\xBF[a]\nname=M\xC3\xBCller\n", QStringLiteral("Müller")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IniFile::fromBytes(c.bytes).readString(QStringLiteral("a"), QStringLiteral("name")), c.name)
            << c.bytes.toHex().constData();
}

TEST(IniFile, WritingKeepsEveryOtherByte)
{
    // The file mixes a comment, a value with a trailing blank, a 1252 byte and a blank line
    // between sections, so the test shows what an edit leaves alone.
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("zunderfeld.ini"));
    const QByteArray original = "; Einstellungen\r\n"
                                "[config]\r\n"
                                "DataDir=C:\\Daten\r\n"
                                "GlobVol=50 \r\n"
                                "name=Gr\xF6\xDF"
                                "e\r\n"
                                "\r\n"
                                "[spawn]\r\n"
                                "runexe=zunderfeld.exe\r\n";
    writeAll(path, original);

    IniFile ini(path);
    // Matches the existing GlobVol line despite the different case. The line keeps its spelling
    // and loses the trailing blank of "50 ".
    ini.writeInteger(QStringLiteral("CONFIG"), QStringLiteral("globvol"), 75);
    // A new key goes after the last key of its section, before the blank line that separates it
    // from [spawn]. Its value is written as one 1252 byte.
    ini.writeString(QStringLiteral("config"), QStringLiteral("newkey"), QStringLiteral("ä"));
    // A missing section is appended at the end of the file, after a blank separator line, using
    // the file's CRLF endings.
    ini.writeString(QStringLiteral("ballons"), QStringLiteral("min"), QStringLiteral("3"));
    // The file on disk stays unchanged until save.
    ini.save();

    EXPECT_EQ(readAll(path), QByteArray("; Einstellungen\r\n"
                                        "[config]\r\n"
                                        "DataDir=C:\\Daten\r\n"
                                        "GlobVol=75\r\n"
                                        "name=Gr\xF6\xDF"
                                        "e\r\n"
                                        "newkey=\xE4\r\n"
                                        "\r\n"
                                        "[spawn]\r\n"
                                        "runexe=zunderfeld.exe\r\n"
                                        "\r\n"
                                        "[ballons]\r\n"
                                        "min=3\r\n"));
}

TEST(IniFile, KeepsUnixLineEndingsAndMissingFinalNewline)
{
    // The file uses LF endings and has no final newline.
    IniFile ini = IniFile::fromBytes("[a]\nx=1");
    ini.writeString(QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("2"));
    // Replacing a value in place keeps the missing final newline.
    EXPECT_EQ(ini.toBytes(), QByteArray("[a]\nx=2"));
    ini.writeString(QStringLiteral("a"), QStringLiteral("y"), QStringLiteral("3"));
    // Appending a key after the last line first supplies the newline that was missing, then ends
    // the new line with LF as well.
    EXPECT_EQ(ini.toBytes(), QByteArray("[a]\nx=2\ny=3\n"));
}

TEST(IniFile, DeletesKeysAndSections)
{
    IniFile ini = IniFile::fromBytes("[a]\r\nx=1\r\ny=2\r\n[b]\r\nz=3\r\n");
    // Matching ignores case, and the whole line goes together with its line ending.
    ini.deleteKey(QStringLiteral("A"), QStringLiteral("X"));
    // Removes the header together with every line below it.
    ini.eraseSection(QStringLiteral("b"));
    EXPECT_EQ(ini.toBytes(), QByteArray("[a]\r\ny=2\r\n"));
}

TEST(IniFile, FailedSaveRaises)
{
    ScratchDir dir;
    // A plain file stands where the folder should be, so the settings path can never be created.
    writeAll(dir.file(QStringLiteral("notafolder")), "x");
    // Constructing on a missing file does not throw; the failure only shows at save.
    IniFile ini(dir.file(QStringLiteral("notafolder/settings.ini")));
    ini.writeString(QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("2"));
    EXPECT_THROW(ini.save(), FileError);
}

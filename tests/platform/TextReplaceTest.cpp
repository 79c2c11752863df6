/*
 * Checks that ReplaceInDocument replaces every occurrence of a placeholder in a QTextDocument,
 * whatever its case and also inside words, and that it returns how many it replaced. A second test
 * loads RTF through RtfReader and checks that inserted text takes the placeholder's character
 * format, and that line ends in the replacement start new paragraphs keeping the alignment and tab
 * stops of the placeholder's paragraph.
 */
#include "platform/TextReplace.h"

#include "TestSupport.h"
#include "platform/RtfReader.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

TEST(ReplaceInDocument, EveryOccurrenceInAnyCaseAlsoInsideWords)
{
    // The rows cover matches at the start, middle and end, a replacement that contains the pattern
    // and is not searched again, an empty replacement that deletes, no match with a count of 0,
    // and two adjacent matches.
    const struct
    {
        QString text;
        QString find;
        QString replacement;
        QString result;
        int count;
    } cases[] = {
        {QStringLiteral("$X am Anfang, mitten$xdrin und am Ende $x"), QStringLiteral("$x"), QStringLiteral("Y"),
         QStringLiteral("Y am Anfang, mittenYdrin und am Ende Y"), 3},
        {QStringLiteral("vor $a nach"), QStringLiteral("$A"), QStringLiteral("[$a $A]"),
         QStringLiteral("vor [$a $A] nach"), 1},
        {QStringLiteral("weg$leer"), QStringLiteral("$leer"), QString(), QStringLiteral("weg"), 1},
        {QStringLiteral("nichts"), QStringLiteral("$fehlt"), QStringLiteral("x"), QStringLiteral("nichts"), 0},
        {QStringLiteral("$a$a"), QStringLiteral("$a"), QStringLiteral("$"), QStringLiteral("$$"), 2},
    };
    for (const auto &c : cases) {
        QTextDocument doc;
        doc.setPlainText(c.text);
        EXPECT_EQ(ReplaceInDocument(doc, c.find, c.replacement), c.count) << c.text.toStdString();
        EXPECT_EQ(doc.toPlainText(), c.result);
    }
}

// The text takes the placeholder's character format; line ends start paragraphs of its paragraph format.
TEST(ReplaceInDocument, KeepsTheFormatsOfThePlaceholder)
{
    QTextDocument doc;
    RtfReader::read("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\qc\\tx2880 vor {\\b\\fs30 $Liste} nach\\par"
                    "\\pard Ende\\par}",
                    doc);
    // Each of \r\n, \r and \n counts as one line end, so the three split the paragraph into four;
    // with the trailing Ende paragraph that makes five blocks.
    ReplaceInDocument(doc, QStringLiteral("$liste"), QStringLiteral("a\tb\r\nc\rd\ne"));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("vor a\tb\nc\nd\ne nach\nEnde"));
    ASSERT_EQ(doc.blockCount(), 5);
    // \tx2880 gave the placeholder's paragraph one tab stop; each paragraph split from it must
    // carry the same list.
    const QList<QTextOption::Tab> tabs = doc.begin().blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 1);
    int block = 0;
    for (QTextBlock b = doc.begin(); block < 4; b = b.next(), ++block) {
        EXPECT_EQ(b.blockFormat().alignment(), Qt::AlignHCenter) << block;
        EXPECT_EQ(b.blockFormat().tabPositions(), tabs) << block;
    }
    // Ende began with its own \pard and stays left-aligned.
    EXPECT_EQ(doc.lastBlock().blockFormat().alignment(), Qt::AlignLeft);

    const auto formatAt = [&doc](int position) {
        QTextCursor c(&doc);
        // A cursor's charFormat is the format of the character before its position, so position +
        // 1 reads the character at position.
        c.setPosition(position + 1);
        return c.charFormat();
    };
    const QString text = doc.toPlainText();
    for (const QString &inserted : {QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("e")}) {
        const QTextCharFormat f = formatAt(int(text.indexOf(inserted)));
        EXPECT_EQ(f.fontWeight(), QFont::Bold) << inserted.toStdString();
        // RTF \fs counts half-points, so \fs30 is 15 points.
        EXPECT_EQ(f.fontPointSize(), 15) << inserted.toStdString();
    }
    // Text after the placeholder keeps its normal weight, so the bold does not spread past the
    // inserted text.
    EXPECT_EQ(formatAt(int(text.indexOf(QStringLiteral("nach")))).fontWeight(), QFont::Normal);
}

} // namespace

/*
 * Checks that ReplaceInDocument replaces every match of the placeholder in a QTextDocument
 * regardless of case and even inside words, and returns how many it replaced. The inserted text
 * takes the placeholder's character format, and each of its line ends starts a new paragraph with
 * the placeholder paragraph's format. Inside a table the text stays in its own cell. Documents
 * come from plain text or from RtfReader.
 */
#include "platform/rtf/TextReplace.h"

#include "TestSupport.h"
#include "platform/rtf/RtfReader.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>

namespace {

TEST(ReplaceInDocument, EveryOccurrenceInAnyCaseAlsoInsideWords)
{
    // Each case lists the text, the placeholder, the replacement, the expected text and the count
    // ReplaceInDocument should return; the last two cases show that inserted text is not searched
    // again, since "$a" inside "[$a $A]" survives and "$a$a" turns into exactly "$$".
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
    // "\r\n", "\r" and "\n" each count as one line end, so the placeholder's paragraph becomes
    // four paragraphs, "vor a\tb", "c", "d" and "e nach", plus "Ende": five blocks in all, with
    // the tab kept as text.
    ReplaceInDocument(doc, QStringLiteral("$liste"), QStringLiteral("a\tb\r\nc\rd\ne"));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("vor a\tb\nc\nd\ne nach\nEnde"));
    ASSERT_EQ(doc.blockCount(), 5);
    const QList<QTextOption::Tab> tabs = doc.begin().blockFormat().tabPositions();
    ASSERT_FALSE(tabs.isEmpty());
    // \tx2880 is in twips (1/1440 inch), so the stop lies two inches in, converted with
    // RtfReader::documentDpi.
    EXPECT_DOUBLE_EQ(tabs.first().position, 2880.0 * RtfReader::documentDpi() / 1440);
    int block = 0;
    // Only the four blocks cut from the placeholder's paragraph must carry its centring and tab
    // stops; "Ende" keeps its own left alignment.
    for (QTextBlock b = doc.begin(); block < 4; b = b.next(), ++block) {
        EXPECT_EQ(b.blockFormat().alignment(), Qt::AlignHCenter) << block;
        EXPECT_EQ(b.blockFormat().tabPositions(), tabs) << block;
    }
    EXPECT_EQ(doc.lastBlock().blockFormat().alignment(), Qt::AlignLeft);

    // QTextCursor::charFormat gives the format of the character before the cursor, so the cursor
    // is set one past the position to read that character's own format.
    const auto formatAt = [&doc](int position) {
        QTextCursor c(&doc);
        c.setPosition(position + 1);
        return c.charFormat();
    };
    const QString text = doc.toPlainText();
    for (const QString &inserted : {QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("e")}) {
        const QTextCharFormat f = formatAt(int(text.indexOf(inserted)));
        EXPECT_EQ(f.fontWeight(), QFont::Bold) << inserted.toStdString();
        // \fs30 is in half points, so the placeholder's 15 pt must carry over to each inserted
        // line.
        EXPECT_EQ(f.fontPointSize(), 15) << inserted.toStdString();
    }
    EXPECT_EQ(formatAt(int(text.indexOf(QStringLiteral("nach")))).fontWeight(), QFont::Normal);
}

// A placeholder in a table cell is replaced in that cell; its lines become paragraphs of the cell, and
// the cells beside and below keep their texts.
TEST(ReplaceInDocument, StaysInsideTableCells)
{
    QTextDocument doc;
    RtfReader::read("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\trowd\\cellx2000\\cellx6000"
                    "\\intbl Daten\\cell vor {\\b $liste} nach\\cell\\row\\trowd\\cellx2000\\cellx6000"
                    "\\intbl unten\\cell $liste\\cell\\row\\pard Ende\\par}",
                    doc);
    // "$LISTE" matches the lower-case placeholder in both cells, so two replacements, each
    // splitting into three paragraphs at "\r\n" and "\r".
    EXPECT_EQ(ReplaceInDocument(doc, QStringLiteral("$LISTE"), QStringLiteral("Name:\tAnna\r\nAlter:\t5\rx")), 2);
    QTextTable *table = nullptr;
    for (QTextFrame *f : doc.rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable *>(f);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows(), 2);
    ASSERT_EQ(table->columns(), 2);
    const auto text = [table](int row, int column) {
        QTextCursor c = table->cellAt(row, column).firstCursorPosition();
        c.setPosition(table->cellAt(row, column).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        // selectedText separates paragraphs with QChar::ParagraphSeparator; mapping it to '|'
        // makes the cell's paragraphs comparable as one string.
        return c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('|'));
    };
    EXPECT_EQ(text(0, 0), QStringLiteral("Daten"));
    EXPECT_EQ(text(0, 1), QStringLiteral("vor Name:\tAnna|Alter:\t5|x nach"));
    EXPECT_EQ(text(1, 0), QStringLiteral("unten"));
    EXPECT_EQ(text(1, 1), QStringLiteral("Name:\tAnna|Alter:\t5|x"));
    EXPECT_EQ(doc.lastBlock().text(), QStringLiteral("Ende"));
    // The replaced text keeps the placeholder's bold.
    QTextCursor c = table->cellAt(0, 1).firstCursorPosition();
    // Six steps right from the cell's start puts the cursor after the "a" of "Name", so charFormat
    // reads a character of the replacement.
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 6);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
}

} // namespace

#include "platform/rtf/RtfReader.h"

#include "TestSupport.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <gtest/gtest.h>

namespace {

// One line per paragraph: its alignment, then each run of equal format as "|format:text".
QString describe(const QTextDocument &document)
{
    QStringList blocks;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        const Qt::Alignment a = b.blockFormat().alignment();
        QString line = a & Qt::AlignHCenter   ? QStringLiteral("C")
                       : a & Qt::AlignRight   ? QStringLiteral("R")
                       : a & Qt::AlignJustify ? QStringLiteral("J")
                                              : QStringLiteral("L");
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat c = f.charFormat();
            QStringList attrs{c.fontFamilies().toStringList().value(0), QString::number(c.fontPointSize())};
            if (c.fontWeight() >= QFont::Bold)
                attrs << QStringLiteral("b");
            if (c.fontItalic())
                attrs << QStringLiteral("i");
            if (c.fontUnderline())
                attrs << QStringLiteral("u");
            if (c.fontStrikeOut())
                attrs << QStringLiteral("s");
            if (c.verticalAlignment() == QTextCharFormat::AlignSuperScript)
                attrs << QStringLiteral("^");
            if (c.hasProperty(QTextFormat::ForegroundBrush))
                attrs << c.foreground().color().name();
            if (c.hasProperty(QTextFormat::BackgroundBrush))
                attrs << QStringLiteral("bg") + c.background().color().name();
            line += QLatin1Char('|') + attrs.join(QLatin1Char(' ')) + QLatin1Char(':') + f.text();
        }
        blocks << line;
    }
    return blocks.join(QLatin1Char('\n'));
}

QByteArray document(const QByteArray &body)
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman Times New "
           "Roman;}}\r\n{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n" +
           body + "}";
}

QString read(const QByteArray &rtf)
{
    QTextDocument doc;
    RtfReader::read(rtf, doc);
    return describe(doc);
}

struct Case
{
    const char *name;
    QByteArray body;
    QString expected;
};

TEST(RtfReader, TextAndCharacterFormats)
{
    const Case cases[] = {
        {"character formats",
         "\\f0\\fs20 normal {\\b fett} {\\i kursiv}{\\ul unter}{\\strike weg}\\b0 \\cf1 rot\\cf0 "
         "{\\highlight2 blau}{\\super 2}\\par",
         QStringLiteral("L|Arial 10:normal |Arial 10 b:fett|Arial 10: |Arial 10 i:kursiv|Arial 10 u:unter"
                        "|Arial 10 s:weg|Arial 10 #ff0000:rot|Arial 10 bg#0000ff:blau|Arial 10 ^:2")},
        {"paragraphs and resets",
         "\\pard\\qc\\f1\\fs28\\b Titel\\par\\pard\\plain Text\\par\\qr rechts\\par\\qj b\\'fcndig",
         QStringLiteral("C|Times New Roman 14 b:Titel\nL|Arial 12:Text\nR|Arial 12:rechts\nJ|Arial 12:bündig")},
        {"escapes and unicode",
         "a\\'e4\\'80 \\u8364\\'3f \\uc0\\u8211 \\uc2\\u252 xyz \\{\\}\\\\\\~\\-\\_"
         "\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote",
         QStringLiteral("L|Arial 12:aä€ € –üz {}\\") + QChar(0xA0) + QChar(0xAD) + QChar(0x2011) +
             QStringLiteral("—–•‘’“”")},
        {"tabs and line breaks", "a\\tab b\\line c\tmit Tab\\par",
         QStringLiteral("L|Arial 12:a\tb") + QChar::LineSeparator + QStringLiteral("c\tmit Tab")},
        {"destinations without text",
         "{\\*\\generator W;}{\\info{\\title T}{\\author A}}{\\stylesheet{\\s0 Normal;}}"
         "{\\header Kopf}{\\footer Fuss}{\\footnote Fu\\'dfnote}{\\*\\unbekannt x}{\\nonshppict{\\pict\\wmetafile8 01}}"
         "{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt Link}} Rest\\par",
         QStringLiteral("L|Arial 12:Link Rest")},
        {"text after the last paragraph mark", "A\\par B", QStringLiteral("L|Arial 12:A\nL|Arial 12:B")},
        {"no empty last paragraph", "A\\par\r\n", QStringLiteral("L|Arial 12:A")},
        {"an empty paragraph", "A\\par\\par", QStringLiteral("L|Arial 12:A\nL")},
        {"text after the document's end", "a}} b\\par", QStringLiteral("L|Arial 12:a")},
        {"a group left open", "{\\b fett", QStringLiteral("L|Arial 12 b:fett")},
        {"unknown font number and default size", "\\f7 x\\fs0 y\\par", QStringLiteral("L|Arial 12:xy")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(read(document(c.body)), c.expected) << c.name;
}

TEST(RtfReader, ParagraphFormatsInDocumentPixels)
{
    QTextDocument doc;
    RtfReader::read(document("\\deftab720\\pard\\li720\\ri360\\fi-360\\sb120\\sa240\\tx1440\\tqr\\tx5760\\tqc\\tx3000"
                             "\\tx360 x\\par\\pard y\\page z\\par\\pard\\pagebb w\\par\\pard v\\par"),
                    doc);
    const auto px = [](int twips) { return qreal(twips) * RtfReader::documentDpi() / 1440; };
    ASSERT_EQ(doc.blockCount(), 5);
    const QTextBlockFormat f = doc.begin().blockFormat();
    EXPECT_DOUBLE_EQ(f.leftMargin(), px(720));
    EXPECT_DOUBLE_EQ(f.rightMargin(), px(360));
    EXPECT_DOUBLE_EQ(f.textIndent(), px(-360));
    EXPECT_DOUBLE_EQ(f.topMargin(), px(120));
    EXPECT_DOUBLE_EQ(f.bottomMargin(), px(240));
    // Sorted and measured from where the first line begins (360 twips from the margin): the stop at 360 is
    // dropped, the hanging indent at 720 is a stop, the default stops go on from the last stop on the grid
    // of the margin.
    const QList<QTextOption::Tab> tabs = f.tabPositions();
    ASSERT_GE(tabs.size(), 6);
    EXPECT_EQ(tabs[0], QTextOption::Tab(px(360), QTextOption::LeftTab));
    EXPECT_EQ(tabs[1], QTextOption::Tab(px(1080), QTextOption::LeftTab));
    EXPECT_EQ(tabs[2], QTextOption::Tab(px(2640), QTextOption::CenterTab));
    EXPECT_EQ(tabs[3], QTextOption::Tab(px(5400), QTextOption::RightTab));
    EXPECT_EQ(tabs[4], QTextOption::Tab(px(6480 - 360), QTextOption::LeftTab));
    EXPECT_EQ(tabs[5], QTextOption::Tab(px(7200 - 360), QTextOption::LeftTab));
    EXPECT_LE(tabs.size(), 60);
    EXPECT_DOUBLE_EQ(doc.defaultTextOption().tabStopDistance(), px(720));

    // Without \deftab (pandoc and LibreOffice from HTML leave it out) tab stops lie every half inch.
    QTextDocument plain;
    RtfReader::read("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 \\fswiss Helvetica;}}\n{\\pard \\ql \\f0 \\sa180 "
                    "Name:\\tab Berg\\par}\n}",
                    plain);
    EXPECT_DOUBLE_EQ(plain.defaultTextOption().tabStopDistance(), px(720));

    // \pard resets the paragraph; \page puts the next paragraph on a new page, and so does \pagebb (Word's
    // page break as LibreOffice writes it) its own paragraph.
    const QTextBlock second = doc.begin().next();
    EXPECT_DOUBLE_EQ(second.blockFormat().leftMargin(), 0);
    EXPECT_EQ(second.blockFormat().tabPositions().value(0), QTextOption::Tab(px(720), QTextOption::LeftTab));
    EXPECT_EQ(second.blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_Auto);
    EXPECT_EQ(second.next().blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
    EXPECT_EQ(second.next().next().blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
    EXPECT_EQ(doc.lastBlock().blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_Auto);
}

// Line spacing as RTF defines it: a multiple of the line (\\slmult1, in 240ths), at least or exactly a height;
// \\htmautsp asks for the larger of two paragraphs' spacings between them.
TEST(RtfReader, LineSpacingAndAutoSpacing)
{
    const auto px = [](int twips) { return qreal(twips) * RtfReader::documentDpi() / 1440; };
    const struct
    {
        const char *words;
        int type;
        qreal height;
    } cases[] = {
        {"", QTextBlockFormat::SingleHeight, 0},
        {"\\sl0\\slmult1", QTextBlockFormat::SingleHeight, 0},
        {"\\sl276\\slmult1", QTextBlockFormat::ProportionalHeight, 115},
        {"\\sl480\\slmult1", QTextBlockFormat::ProportionalHeight, 200},
        {"\\sl-400\\slmult0", QTextBlockFormat::FixedHeight, px(400)},
        {"\\sl400\\slmult0", QTextBlockFormat::MinimumHeight, px(400)},
        {"\\sl400", QTextBlockFormat::MinimumHeight, px(400)},
    };
    for (const auto &c : cases) {
        QTextDocument doc;
        RtfReader::read(document(QByteArray("\\pard") + c.words + " x\\par\\pard y\\par"), doc);
        const QTextBlockFormat f = doc.begin().blockFormat();
        EXPECT_EQ(f.lineHeightType(), c.type) << c.words;
        if (c.type != QTextBlockFormat::SingleHeight) {
            EXPECT_DOUBLE_EQ(f.lineHeight(), c.height) << c.words;
        }
        EXPECT_EQ(doc.begin().next().blockFormat().lineHeightType(), QTextBlockFormat::SingleHeight) << "after \\pard";
        EXPECT_FALSE(doc.rootFrame()->frameFormat().boolProperty(RtfReader::kCollapsedSpacing));
    }
    QTextDocument collapsed;
    RtfReader::read(document("\\htmautsp\\pard\\sa120 x\\par"), collapsed);
    EXPECT_TRUE(collapsed.rootFrame()->frameFormat().boolProperty(RtfReader::kCollapsedSpacing));
}

// Numbers of list paragraphs come from the list table (\\ls names a list through \\listoverridetable): decimal,
// roman and letters, a level's own start, deeper levels counted anew under each item of the level above, lists
// counted apart and the overrides of one list together (AbiWord's nested lists); \\listtext stands only for a list
// the table lacks. Nothing before the text where the level has no number, not even the tab LibreOffice writes into
// \\listtext there (its headings), a blank after the number where the level asks for one.
TEST(RtfReader, ListNumbersFromTheListTable)
{
    const QByteArray table =
        "{\\*\\listtable{\\list\\listtemplateid1"
        "{\\listlevel\\levelnfc0\\levelstartat1\\levelfollow0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
        "{\\listlevel\\levelnfc4\\levelstartat1\\levelfollow1{\\leveltext\\'03\\'00.\\'01;}{\\levelnumbers;}}"
        "\\listid7}"
        "{\\list{\\listlevel\\levelnfc2\\levelstartat3{\\leveltext\\'02\\'00);}}\\listid8}"
        "{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u61623 ?;}\\f9}\\listid9}"
        "{\\list{\\listlevel\\levelnfc255{\\leveltext\\'00;}\\levelfollow2}\\listid10}}"
        "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid8\\ls2}{\\listoverride\\listid9\\ls3}{\\listoverride\\listid10\\ls4}"
        "{\\listoverride\\listid7\\ls6}}";
    const auto item = [](const char *ls, const char *listText, const char *text) {
        return QByteArray("\\pard\\ls") + ls + "{\\listtext\\pard\\plain " + listText + "}" + text + "\\par";
    };
    QTextDocument doc;
    RtfReader::read(document(table + item("1\\ilvl0", " 9.\\tab", "eins") + item("1\\ilvl1", "x", "unter") +
                             item("1\\ilvl1", "", "zwei unter") + item("2", "", "roemisch") +
                             item("1\\ilvl0", "", "zwei") + item("1\\ilvl1", "", "neu unter") +
                             item("6\\ilvl1", "", "geteilt") + item("6\\ilvl0", "", "drei") +
                             item("2", "", "roemisch") + item("3", "", "Punkt") + item("4", "\\tab", "ohne") +
                             item("5", "7)\\tab", "fremd") + "\\pard kein\\par"),
                    doc);
    QStringList texts;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        texts << b.text();
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("1.\teins"), QStringLiteral("1.a unter"), QStringLiteral("1.b zwei unter"),
                           QStringLiteral("iii)\troemisch"), QStringLiteral("2.\tzwei"),
                           QStringLiteral("2.a neu unter"), QStringLiteral("2.b geteilt"), QStringLiteral("3.\tdrei"),
                           QStringLiteral("iv)\troemisch"), QString(QChar(0x2022)) + QStringLiteral("\tPunkt"),
                           QStringLiteral("ohne"), QStringLiteral("7)\tfremd"), QStringLiteral("kein")}));
    // The number in the font of the paragraph's text, not in \\listtext's (\\plain: the document's default).
    QTextDocument fonts;
    RtfReader::read(document(table + "\\pard\\ls1\\f1\\fs20{\\listtext\\pard\\plain 1.\\tab}Text\\par"), fonts);
    const QTextCharFormat number = fonts.begin().begin().fragment().charFormat();
    EXPECT_EQ(number.fontFamilies().toStringList().value(0), QStringLiteral("Times New Roman"));
    EXPECT_EQ(number.fontPointSize(), 10);
}

// The paragraph properties that the pages honour: keep with the next paragraph, widow and orphan control (of the
// paragraph or, with \\widowctrl, of the document), contextual spacing with the paragraph's style; leaders of its
// tab stops, one character a stop.
TEST(RtfReader, ParagraphPropertiesForThePages)
{
    QTextDocument doc;
    RtfReader::read(document("\\pard\\keepn\\widctlpar\\s2 a\\par\\pard\\contextualspace\\s3\\nowidctlpar "
                             "b\\par\\pard\\tldot\\tqr\\tx2880\\tx4320\\tlul\\tx5760 c\\tab d\\par"),
                    doc);
    const QTextBlockFormat a = doc.begin().blockFormat();
    const QTextBlockFormat b = doc.begin().next().blockFormat();
    const QTextBlockFormat c = doc.lastBlock().blockFormat();
    EXPECT_TRUE(a.boolProperty(RtfReader::kKeepWithNext));
    EXPECT_TRUE(a.boolProperty(RtfReader::kWidowControl));
    EXPECT_FALSE(a.boolProperty(RtfReader::kContextualSpacing));
    EXPECT_EQ(a.intProperty(RtfReader::kStyle), 2);
    EXPECT_FALSE(b.boolProperty(RtfReader::kKeepWithNext));
    EXPECT_FALSE(b.boolProperty(RtfReader::kWidowControl));
    EXPECT_TRUE(b.boolProperty(RtfReader::kContextualSpacing));
    EXPECT_EQ(b.intProperty(RtfReader::kStyle), 3);
    EXPECT_FALSE(c.boolProperty(RtfReader::kWidowControl));
    const QString leaders = c.stringProperty(RtfReader::kTabLeaders);
    ASSERT_EQ(leaders.size(), c.tabPositions().size());
    EXPECT_EQ(leaders.left(4), QStringLiteral(". _ "));

    QTextDocument whole;
    RtfReader::read(document("\\widowctrl\\pard a\\par\\pard\\nowidctlpar b\\par"), whole);
    EXPECT_TRUE(whole.begin().blockFormat().boolProperty(RtfReader::kWidowControl));
    EXPECT_FALSE(whole.lastBlock().blockFormat().boolProperty(RtfReader::kWidowControl));
    EXPECT_FALSE(whole.begin().blockFormat().hasProperty(RtfReader::kTabLeaders));
}

// Kerning as the document sets it: off with \\kerning0 (LibreOffice writes it into every run) and below the
// size \\kerningN names, else Qt's default (kerned).
TEST(RtfReader, KerningAsTheDocumentSetsIt)
{
    QTextDocument doc;
    RtfReader::read(document("a{\\kerning0 b}{\\kerning28 c{\\fs28 d}}\\par"), doc);
    QStringList kerned;
    for (auto it = doc.begin().begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        const bool on = !f.hasProperty(QTextFormat::FontKerning) || f.fontKerning();
        kerned << it.fragment().text() + (on ? QLatin1Char('+') : QLatin1Char('-'));
    }
    EXPECT_EQ(kerned, (QStringList{QStringLiteral("a+"), QStringLiteral("bc-"), QStringLiteral("d+")}));
}

TEST(RtfReader, PlainTextOfDocumentsAndOfOtherText)
{
    const struct
    {
        QByteArray input;
        QString text;
    } cases[] = {
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}{\\*\\generator x;}\\f0\\fs20 "
         "Nutzung f\\'fcr Kinder\\par Zweite \\{Zeile\\}}",
         QStringLiteral("Nutzung für Kinder\nZweite {Zeile}")},
        {"kein RTF: f\xfcr", QStringLiteral("kein RTF: für")},
        {"", QString()},
        {"{\\rtf1}", QString()},
    };
    for (const auto &c : cases) {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("alter Inhalt"));
        RtfReader::read(c.input, doc);
        EXPECT_EQ(doc.toPlainText(), c.text) << c.input.constData();
    }
}

} // namespace

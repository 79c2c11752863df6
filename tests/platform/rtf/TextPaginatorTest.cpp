#include "platform/rtf/TextPaginator.h"

#include "TestSupport.h"
#include "platform/AppException.h"
#include "platform/rtf/RtfReader.h"

#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// A4 at 100 dots per inch without unprintable offsets; margins 0.9 inch left, 0.5 inch elsewhere.
const PageGeometry kPage{100, 100, QSize(827, 1169), QMargins()};
const QMargins kMargins(90, 50, 50, 50);

QImage render(const TextPaginator &pages, int index)
{
    QImage image(pages.geometry().paper, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    pages.drawPage(painter, index);
    return image;
}

// Vertical runs of non-white pixels in one column of the picture: (first row, height).
QList<QPair<int, int>> bands(const QImage &image, int x)
{
    QList<QPair<int, int>> result;
    QColor current = Qt::white;
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (c != current && c != Qt::white)
            result.append({y, 0});
        if (c != Qt::white)
            ++result.last().second;
        current = c;
    }
    return result;
}

// The first rows of the runs of rows with dark ink between the columns left and right (excluded): the tops of the
// lines of text there.
QList<int> inkTops(const QImage &image, int left, int right)
{
    QList<int> tops;
    for (int y = 0, previous = -2; y < image.height(); ++y) {
        bool ink = false;
        for (int x = left; x < right && !ink; ++x)
            ink = image.pixelColor(x, y).lightness() < 128;
        if (ink && y != previous + 1)
            tops << y;
        if (ink)
            previous = y;
    }
    return tops;
}

// Paragraphs of one short line each with alternating backgrounds across the whole width: right of the
// text every paragraph shows as one band of its colour.
void stripes(QTextDocument &doc, int count)
{
    QTextCursor cursor(&doc);
    QTextCharFormat font;
    font.setFontFamilies({QStringLiteral("Arial")});
    font.setFontPointSize(12);
    for (int i = 1; i <= count; ++i) {
        QTextBlockFormat block;
        block.setBackground(i % 2 ? Qt::red : Qt::blue);
        if (i == 1)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        cursor.insertText(QStringLiteral("Zeile %1").arg(i), font);
    }
}

// No line straddles two pages and none is lost: each page starts at the top margin, ends above the
// bottom margin, and all lines show with their full height.
TEST(TextPaginator, LinesStayWholeOnTheirPages)
{
    QTextDocument doc;
    stripes(doc, 150);
    const TextPaginator pages(doc, kPage, kMargins);
    EXPECT_EQ(pages.textArea(), QRect(90, 50, 687, 1069));
    ASSERT_GE(pages.pageCount(), 3);

    int lines = 0;
    int lineHeight = 0;
    for (int p = 0; p < pages.pageCount(); ++p) {
        const QImage image = render(pages, p);
        const QList<QPair<int, int>> found = bands(image, 770);
        ASSERT_FALSE(found.isEmpty()) << p;
        EXPECT_EQ(found.first().first, 50) << p;
        if (lineHeight == 0)
            lineHeight = found.first().second;
        // Lines step by the font's line height unrounded, as in a word processor: on whole dots they alternate
        // between two heights.
        for (const auto &[top, height] : found) {
            EXPECT_NEAR(height, lineHeight, 1) << "page " << p << " row " << top;
            EXPECT_LE(top + height, 1169 - 50) << p;
        }
        // Pages are full except the last: no room was left for another line.
        if (p + 1 < pages.pageCount()) {
            EXPECT_GT(found.last().first + 2 * lineHeight, 1169 - 50) << p;
        }
        EXPECT_TRUE(bands(image, 85).isEmpty()) << "nothing in the left margin";
        lines += int(found.size());
    }
    EXPECT_EQ(lines, 150);
    EXPECT_GT(lineHeight, 10);

    EXPECT_EQ(render(pages, pages.pageCount()), render(pages, -1)) << "pages out of range stay empty";
}

// Indents and tab stops grow with the device's resolution, fonts keep their size in points.
TEST(TextPaginator, LengthsFollowTheResolution)
{
    QTextDocument doc;
    RtfReader::read("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                    "\\pard\\li1440\\sa200{\\highlight1 X}\\par\\pard\\tx2880 a\\tab{\\highlight1 X}\\par"
                    "\\page{\\highlight1 neu}\\par}",
                    doc);
    for (const int dpi : {100, 200}) {
        const PageGeometry page{dpi, dpi, QSize(827, 1169) * dpi / 100, QMargins()};
        const TextPaginator pages(doc, page, kMargins * dpi / 100);
        ASSERT_EQ(pages.pageCount(), 2) << dpi;
        const QImage first = render(pages, 0);
        const auto firstRed = [&first](int y) {
            for (int x = 0; x < first.width(); ++x)
                if (first.pixelColor(x, y) == Qt::red)
                    return x;
            return -1;
        };
        // The rows with a red background: one band for each of the two lines.
        QList<QPair<int, int>> lines;
        for (int y = 0, previous = -2; y < first.height(); ++y) {
            if (firstRed(y) < 0)
                continue;
            if (y != previous + 1)
                lines.append({y, 0});
            ++lines.last().second;
            previous = y;
        }
        ASSERT_EQ(lines.size(), 2) << dpi;
        const int left = kMargins.left() * dpi / 100;
        EXPECT_EQ(lines[0].first, kMargins.top() * dpi / 100) << dpi;
        EXPECT_NEAR(firstRed(lines[0].first + 1), left + dpi, 2) << dpi;
        EXPECT_NEAR(firstRed(lines[1].first + 1), left + 2 * dpi, 2) << dpi;
        EXPECT_NEAR(lines[1].first - lines[0].first - lines[0].second, dpi * 200 / 1440.0, 2) << "space after";
        // A line of 12 points (a sixth of an inch) with the font's line spacing.
        EXPECT_GE(lines[1].second, dpi / 6) << dpi;
        EXPECT_LE(lines[1].second, dpi / 6 * 1.7) << dpi;
        EXPECT_EQ(bands(render(pages, 1), kMargins.left() * dpi / 100 + 2).value(0).first, kMargins.top() * dpi / 100)
            << dpi;
    }
}

// Lines step as in LibreOffice: a font's line is its ascender, descender and line gap (Helvetica, whose
// stand-in Nimbus Sans Qt would lay out 1.374 em high, 1.2 em), unrounded, and line spacing is a multiple
// of it, at least or exactly a height. Measured from the tops of "X" lines at 288 dots per inch.
TEST(TextPaginator, LinesStepAsInLibreOffice)
{
    const struct
    {
        const char *paragraph;
        double points; // from one line to the next
    } cases[] = {
        {"\\f0\\fs22", 11 * 2355 / 2048.0}, // Liberation Sans for Arial: 1.15 em with its line gap
        {"\\f0\\fs22\\sl276\\slmult1", 1.15 * 11 * 2355 / 2048.0},
        {"\\f0\\fs22\\sl360\\slmult1", 1.5 * 11 * 2355 / 2048.0},
        {"\\f0\\fs22\\sl480\\slmult1", 2 * 11 * 2355 / 2048.0},
        {"\\f0\\fs22\\sl-400\\slmult0", 20},
        {"\\f0\\fs22\\sl400\\slmult0", 20},
        {"\\f0\\fs22\\sl100\\slmult0", 11 * 2355 / 2048.0},
        {"\\f1\\fs24", 14.4},
        {"\\f1\\fs24\\sl360\\slmult1", 21.6},
    };
    const int dpi = 288;
    const PageGeometry page{dpi, dpi, QSize(827, 1169) * dpi / 100, QMargins()};
    for (const auto &c : cases) {
        QTextDocument doc;
        RtfReader::read(QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Helvetica;}}\\pard") +
                            c.paragraph + " X\\line X\\line X\\line X\\par}",
                        doc);
        const TextPaginator pages(doc, page, kMargins * dpi / 100);
        const QImage image = render(pages, 0);
        const QList<int> tops = inkTops(image, 0, image.width() / 3);
        ASSERT_EQ(tops.size(), 4) << c.paragraph;
        EXPECT_NEAR((tops[3] - tops[0]) / 3.0 * 72 / dpi, c.points, 0.35) << c.paragraph;
    }
}

// Lines spaced wider than the font's line, one paragraph each with 10 pt after it, over several pages: every
// page begins with its first line where the first page does and its lines step evenly, as in LibreOffice, which
// drops the spacing of a multiple below the last line of a page and the space before the first line of a page,
// and moves a line of an exact or at-least height that does not fit whole. No line is lost or shown twice.
TEST(TextPaginator, SpacedLinesBeginEveryPageAtItsTop)
{
    for (const char *spacing : {"\\sl480\\slmult1", "\\sl360\\slmult1", "\\sl-400\\slmult0", "\\sl400\\slmult0"}) {
        // A paragraph of its own height after the first line moves the pages' ends against the lines.
        for (const int shift : {100, 300}) {
            const QByteArray line = QByteArray("\\pard\\fs22\\sa200") + spacing + " X\\par";
            QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}" + line + "\\pard\\fs22\\sl-" +
                             QByteArray::number(shift) + "\\slmult0 X\\par";
            for (int i = 0; i < 60; ++i)
                rtf += line;
            QTextDocument doc;
            RtfReader::read(rtf + "}", doc);
            const TextPaginator pages(doc, kPage, kMargins);
            ASSERT_GE(pages.pageCount(), 3) << spacing;
            int lines = 0;
            int firstTop = -1;
            int step = 0;
            for (int p = 0; p < pages.pageCount(); ++p) {
                const QImage image = render(pages, p);
                const QList<int> tops = inkTops(image, kMargins.left(), kMargins.left() + 20);
                ASSERT_GE(tops.size(), p == 0 ? 4 : 1) << spacing << " page " << p;
                if (p == 0) {
                    firstTop = tops.first();
                    step = tops[3] - tops[2];
                }
                EXPECT_NEAR(tops.first(), firstTop, 1) << spacing << " shift " << shift << " page " << p;
                // The lines step evenly (on the first page from the line after the one of its own height).
                for (int i = p == 0 ? 3 : 1; i < tops.size(); ++i)
                    EXPECT_NEAR(tops[i] - tops[i - 1], step, 1)
                        << spacing << " shift " << shift << " page " << p << " at " << tops[i];
                lines += int(tops.size());
            }
            EXPECT_EQ(lines, 62) << spacing << " shift " << shift;
        }
    }
}

// Wherever the page's end falls: a heading that keeps with the next paragraph stands on that paragraph's page, and
// a paragraph of three lines with widow and orphan control leaves no line alone on a page. The heading is red, the
// paragraph blue; their bands right of the text show where they stand.
TEST(TextPaginator, HeadingsKeepWithTheNextParagraphAndNoLineStandsAlone)
{
    const QByteArray heading = "\\pard\\keepn\\sb240\\cb1\\highlight1 Kopf\\par";
    const QByteArray paragraph = "\\pard\\widctlpar\\cb2\\highlight2 eins\\line zwei\\line drei\\par";
    for (int filler = 50; filler < 62; ++filler) {
        QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;"
                         "\\red0\\green0\\blue255;}\\fs24";
        for (int i = 0; i < filler; ++i)
            rtf += "\\pard Zeile\\par";
        QTextDocument doc;
        RtfReader::read(rtf + heading + paragraph + "}", doc);
        // The runs' backgrounds mark the text only: the bands are taken where the text is.
        const TextPaginator pages(doc, kPage, kMargins);
        int headingPage = -1;
        int paragraphPage = -1;
        for (int p = 0; p < pages.pageCount(); ++p) {
            const QImage image = render(pages, p);
            int blueRows = 0;
            for (int y = 0; y < image.height(); ++y) {
                const QColor c = image.pixelColor(kMargins.left() + 2, y);
                if (c.red() > 200 && c.blue() < 80 && headingPage < 0)
                    headingPage = p;
                if (c.blue() > 200 && c.red() < 80) {
                    ++blueRows;
                    if (paragraphPage < 0)
                        paragraphPage = p;
                }
            }
            // A line is about 19 dots: a page with some of the paragraph has two lines of it or all three.
            if (blueRows > 0) {
                EXPECT_GT(blueRows, 30) << "filler " << filler << " page " << p;
            }
        }
        EXPECT_GE(headingPage, 0) << filler;
        EXPECT_EQ(headingPage, paragraphPage) << "filler " << filler;
    }
}

// A table row that does not fit on the rest of a page moves whole to the next one; rows of three
// lines with alternating shading show as bands of equal height, none cut at a page's end.
TEST(TextPaginator, TableRowsStayWholeOnTheirPages)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;"
                     "\\red0\\green0\\blue255;}\\fs24 Kopf\\par";
    for (int i = 1; i <= 60; ++i) {
        const QByteArray colour = QByteArray::number(i % 2 ? 1 : 2);
        rtf += "\\trowd\\trgaph100\\clcbpat" + colour + "\\cellx2000\\clcbpat" + colour + "\\cellx9000\\pard\\intbl " +
               QByteArray::number(i) + "\\cell a\\line b\\line c\\cell\\row";
    }
    rtf += "\\pard Ende\\par}";
    QTextDocument doc;
    RtfReader::read(rtf, doc);
    const TextPaginator pages(doc, kPage, kMargins);
    ASSERT_GE(pages.pageCount(), 3);
    int rows = 0;
    int rowHeight = 0;
    for (int p = 0; p < pages.pageCount(); ++p) {
        const QList<QPair<int, int>> found = bands(render(pages, p), 700);
        for (const auto &[top, height] : found) {
            if (rowHeight == 0)
                rowHeight = height;
            EXPECT_NEAR(height, rowHeight, 1) << "page " << p << " row at " << top;
            EXPECT_LE(top + height, 1169 - 50) << p;
        }
        if (p > 0 && !found.isEmpty()) {
            EXPECT_EQ(found.first().first, 50) << "page " << p << " starts with a row";
        }
        rows += int(found.size());
    }
    EXPECT_EQ(rows, 60);
    EXPECT_GT(rowHeight, 3 * 12);
}

// An empty first paragraph keeps its size and its space before it: the text after it stands where it stands after
// a first paragraph of text of the same size.
TEST(TextPaginator, EmptyFirstParagraphKeepsItsLine)
{
    QList<int> tops;
    for (const char *first : {"\\pard\\sb400\\fs60\\par", "\\pard\\sb400\\fs60 X\\par"}) {
        QTextDocument doc;
        RtfReader::read(QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}") + first + "\\pard\\fs22 Text\\par}",
                        doc);
        const QList<int> found = inkTops(render(TextPaginator(doc, kPage, kMargins), 0), kMargins.left(), 200);
        ASSERT_FALSE(found.isEmpty()) << first;
        tops << found.last();
    }
    EXPECT_NEAR(tops.first(), tops.last(), 1);
}

// A paragraph after a table that ends near a page's end, wherever it ends: the paragraph begins the next page at its
// top, without the space before it, as a paragraph at the top of a document does (Qt's layout takes a place just
// above a page's end for the next page and would let the line run over the page's end or keep the space).
TEST(TextPaginator, ParagraphAfterATableBeginsTheNextPageAtItsTop)
{
    const QByteArray head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";
    const QByteArray ende = "\\pard\\sb400\\fs22 Ende\\par}";
    QTextDocument reference;
    RtfReader::read(head + "\\pard\\fs22 Ende\\par}", reference);
    const QList<int> first = inkTops(render(TextPaginator(reference, kPage, kMargins), 0), kMargins.left(), 200);
    ASSERT_FALSE(first.isEmpty());
    int moved = 0;
    // Two lines of exact height before the table put the table's end from 40 dots to 10 above the page's end.
    for (int lead = 7600; lead < 8050; lead += 7) {
        const QByteArray rtf = head + "\\pard\\fs22\\sl-7200\\slmult0 Kopf\\par\\pard\\fs22\\sl-" +
                               QByteArray::number(lead) +
                               "\\slmult0 Kopf\\par\\trowd\\clbrdrb\\brdrs\\brdrw10\\cellx9000\\pard\\intbl\\fs22 "
                               "Zeile\\cell\\row" +
                               ende;
        QTextDocument doc;
        RtfReader::read(rtf, doc);
        const TextPaginator pages(doc, kPage, kMargins);
        if (pages.pageCount() < 2)
            continue;
        ASSERT_EQ(pages.pageCount(), 2) << lead;
        const QList<int> tops = inkTops(render(pages, 1), kMargins.left(), 200);
        ASSERT_FALSE(tops.isEmpty()) << lead;
        EXPECT_NEAR(tops.first(), first.first(), 1) << lead;
        ++moved;
    }
    EXPECT_GT(moved, 20);
}

// A long table with a heading row and cells merged over two rows: the splits keep each merged cell
// whole on one page, every page after the first begins with the heading row, and no row is lost.
TEST(TextPaginator, TableSplitsKeepVerticallyMergedCellsWhole)
{
    // Where the merges lie decides whether a page's end falls into one of them.
    for (int shift = 1; shift < 9; ++shift) {
        QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;"
                         "\\red0\\green0\\blue255;\\red0\\green160\\blue0;\\red255\\green255\\blue0;}\\fs24 Kopf\\par";
        for (int i = 0; i < 44; ++i) {
            const QByteArray colour = QByteArray::number(i == 0 ? 3 : i % 2 ? 1 : 2);
            const QByteArray merge = i == 0                     ? ""
                                     : i % 9 == shift && i < 43 ? "\\clcbpat4\\clvmgf"
                                     : i % 9 == (shift + 1) % 9 ? "\\clcbpat4\\clvmrg"
                                                                : "";
            rtf += QByteArray("\\trowd") + (i == 0 ? "\\trhdr" : "") + "\\trgaph100" + merge + "\\cellx2000\\clcbpat" +
                   colour + "\\cellx9000\\pard\\intbl " + QByteArray::number(i) + "\\cell a\\line b\\line c\\cell\\row";
        }
        rtf += "\\pard Ende\\par}";
        QTextDocument doc;
        RtfReader::read(rtf, doc);
        const TextPaginator pages(doc, kPage, kMargins);
        ASSERT_GE(pages.pageCount(), 3) << shift;
        int rows = 0;
        for (int p = 0; p < pages.pageCount(); ++p) {
            const QImage image = render(pages, p);
            const QList<QPair<int, int>> found = bands(image, 700);
            for (const auto &[top, height] : found)
                EXPECT_LE(top + height, 1169 - 50) << shift << " page " << p;
            if (p > 0 && !found.isEmpty()) {
                EXPECT_EQ(found.first().first, 50) << shift << " page " << p;
                EXPECT_EQ(image.pixelColor(700, 51), QColor(0, 160, 0))
                    << shift << " page " << p << " begins with the heading row";
            }
            for (const auto &[top, height] : found)
                rows += image.pixelColor(700, top) == QColor(0, 160, 0) ? 0 : 1;
            // The merged cells show whole: each as tall as two rows.
            const int rowHeight = found.value(1).second;
            for (const auto &[top, height] : bands(image, 150)) {
                if (image.pixelColor(150, top) == QColor(255, 255, 0)) {
                    EXPECT_GT(height, 1.5 * rowHeight) << shift << " page " << p << " at " << top;
                }
            }
        }
        EXPECT_EQ(rows, 43) << shift;
    }
}

// A row that begins left of the margin (\\trleft below 0, as Word writes it so that the cells' text
// lines up with the paragraphs) is drawn there, not cut at the margin.
TEST(TextPaginator, TablesReachIntoTheLeftMargin)
{
    QTextDocument doc;
    RtfReader::read("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                    "\\trowd\\trgaph360\\trleft-360\\clcbpat1\\cellx2880\\pard\\intbl x\\cell\\row\\pard y\\par}",
                    doc);
    const TextPaginator pages(doc, kPage, kMargins);
    const QImage image = render(pages, 0);
    int left = -1;
    for (int x = 0; x < image.width() && left < 0; ++x)
        if (image.pixelColor(x, 60) == Qt::red)
            left = x;
    EXPECT_NEAR(left, kMargins.left() - 25, 1) << "a quarter inch left of the margin";
}

TEST(TextPaginator, RefusesAPageWithoutRoomForText)
{
    QTextDocument doc;
    EXPECT_THROW(TextPaginator(doc, kPage, QMargins(500, 50, 500, 50)), AppException);
    EXPECT_THROW(TextPaginator(doc, PageGeometry{0, 100, QSize(827, 1169), QMargins()}, kMargins), AppException);
    EXPECT_EQ(TextPaginator(doc, kPage, kMargins).pageCount(), 1);
}

// Letters far larger than any word processor sets, in a table's cell: each one a line longer than a page.
TEST(TextPaginator, RefusesATemplateOfEndlessPagesBeforeLayingItOut)
{
    const QByteArray cell = "\\trowd\\clbrdrt\\brdrs\\cellx5000\\pard\\intbl ";
    QTextDocument doc;
    RtfReader::read("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + cell + "1\\cell\\row" + cell + "\\fs257858 " +
                        QByteArray(3000, 'a') + "\\cell\\row\\pard Ende\\par}",
                    doc);
    const QTextCursor letters(doc.findBlock(doc.toPlainText().indexOf(QLatin1String("aaa")) + 1));
    EXPECT_EQ(letters.charFormat().fontPointSize(), 1638) << "Word's largest letters";
    try {
        // At a printer's resolution.
        TextPaginator pages(doc, PageGeometry{300, 300, QSize(2480, 3508), QMargins()}, kMargins * 3);
        FAIL() << pages.pageCount() << " pages";
    } catch (const AppException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Die Vorlage ergibt mehr als 500 Seiten; so lange Berichte werden nicht "
                                              "gedruckt. Bitte prüfen Sie die Vorlage."));
    }
}

} // namespace

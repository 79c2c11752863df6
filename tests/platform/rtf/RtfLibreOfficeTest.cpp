// Our pages of RTF files that word processors wrote, compared with LibreOffice's own PDF of the same
// files (made once for the build): the number of pages, the table's column lines and the logo's size.
// Both are rendered at 100 dots per inch on A4 with the margins of the report (the fixtures' pages have the
// same). The pages are saved in the build folder (screenshots/) for a person to compare.
#include "LibreOffice.h"
#include "PdfWords.h"
#include "TestSupport.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/TextPaginator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

const PageGeometry kPage{100, 100, QSize(827, 1169), QMargins()};
const QMargins kMargins(90, 50, 50, 50);

bool dark(QColor c)
{
    return c.lightness() < 110 && c.saturation() < 60;
}

// Lines and text, grey borders included.
bool ink(QColor c)
{
    return c.lightness() < 200 && c.saturation() < 60;
}

bool orange(QColor c)
{
    return c.red() > 200 && c.green() > 90 && c.green() < 170 && c.blue() < 80;
}

// The x positions (centres) of vertical lines at least minLength dots long.
QList<int> verticalLines(const QImage &page, int minLength = 30, bool (*isLine)(QColor) = dark)
{
    QList<int> columns;
    for (int x = 0; x < page.width(); ++x) {
        int run = 0;
        int longest = 0;
        for (int y = 0; y < page.height(); ++y) {
            run = isLine(page.pixelColor(x, y)) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest >= minLength)
            columns << x;
    }
    QList<int> lines;
    for (int i = 0; i < columns.size();) {
        int j = i;
        while (j + 1 < columns.size() && columns[j + 1] == columns[j] + 1)
            ++j;
        lines << (columns[i] + columns[j]) / 2;
        i = j + 1;
    }
    return lines;
}

// A band of rows with ink: a line of text, or a horizontal line (a run of 300 dots or more).
struct Band
{
    int top = 0;
    int bottom = 0; // the last row
    bool line = false;
};

// The bands of a page from top to bottom, the columns of vertical lines left out.
QList<Band> bands(const QImage &page)
{
    QList<bool> skip(page.width(), false);
    for (const int x : verticalLines(page, 30, ink))
        for (int dx = -2; dx <= 2; ++dx)
            skip[std::clamp(x + dx, 0, int(page.width()) - 1)] = true;
    QList<Band> result;
    bool inBand = false;
    for (int y = 0; y < page.height(); ++y) {
        int run = 0;
        int longest = 0;
        bool any = false;
        for (int x = 0; x < page.width(); ++x) {
            const bool on = ink(page.pixelColor(x, y));
            run = on ? run + 1 : 0;
            longest = std::max(longest, run);
            any = any || (on && !skip[x]);
        }
        if (!any) {
            inBand = false;
            continue;
        }
        if (!inBand)
            result.append({y, y, false});
        result.last().bottom = y;
        result.last().line = result.last().line || longest >= 300;
        inBand = true;
    }
    return result;
}

QRect orangeBox(const QImage &page)
{
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (orange(page.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

class RtfAgainstLibreOffice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!LibreOffice::available() || QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            GTEST_SKIP() << "soffice or pdftoppm is not installed";
    }

    static QString fixture(const char *name) { return QStringLiteral(ZF_RTF_FIXTURES "/") + QLatin1String(name); }

    QList<QImage> ours(const QString &file)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QTextDocument doc;
        RtfReader::read(f.readAll(), doc);
        const TextPaginator pages(doc, kPage, kMargins);
        QList<QImage> images;
        for (int i = 0; i < pages.pageCount(); ++i) {
            QImage image(kPage.paper, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            pages.drawPage(painter, i);
            painter.end();
            images << image;
        }
        save(images, QFileInfo(file).completeBaseName() + QStringLiteral("-ours"));
        return images;
    }

    QList<QImage> libreOffice(const QString &file)
    {
        return rendered(LibreOffice::pdfOf(file), QFileInfo(file).completeBaseName(), QStringLiteral("libreoffice"));
    }

    // The pages of a PDF at 100 dots per inch.
    QList<QImage> rendered(const QString &pdf, const QString &name, const QString &whose)
    {
        const QString prefix = name + QLatin1Char('-') + whose;
        QProcess p;
        p.start(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"), pdf, dir.file(prefix)});
        EXPECT_TRUE(p.waitForFinished(60000));
        QList<QImage> images;
        const QStringList files =
            QDir(dir.path()).entryList({prefix + QStringLiteral("-*.png")}, QDir::Files, QDir::Name);
        for (const QString &f : files)
            images << QImage(dir.file(f)).convertToFormat(QImage::Format_RGB32);
        save(images, prefix);
        return images;
    }

    static void save(const QList<QImage> &images, const QString &name)
    {
        const QString out = testBinaryDir() + QStringLiteral("/screenshots");
        QDir().mkpath(out);
        for (int i = 0; i < images.size(); ++i)
            images[i].save(QStringLiteral("%1/rtf-%2-%3.png").arg(out, name).arg(i + 1));
    }

    ScratchDir dir;
};

TEST_F(RtfAgainstLibreOffice, ReportTemplateColumnsAndLogo)
{
    const QList<QImage> mine = ours(fixture("report.rtf"));
    const QList<QImage> theirs = libreOffice(fixture("report.rtf"));
    ASSERT_EQ(mine.size(), theirs.size());
    ASSERT_EQ(mine.size(), 1);
    ASSERT_EQ(theirs.first().width(), kPage.paper.width());

    const QList<int> ourLines = verticalLines(mine.first());
    const QList<int> theirLines = verticalLines(theirs.first());
    // The table's four edges: the outer ones and those after 4 and 9 cm.
    ASSERT_EQ(theirLines.size(), 4) << "LibreOffice's lines";
    ASSERT_EQ(ourLines.size(), theirLines.size());
    for (int i = 0; i < ourLines.size(); ++i)
        EXPECT_NEAR(ourLines[i], theirLines[i], kPage.paper.width() * 0.02) << i;
    EXPECT_NEAR(ourLines[1] - ourLines[0], 4 / 2.54 * 100, 3);

    const QRect ourLogo = orangeBox(mine.first());
    const QRect theirLogo = orangeBox(theirs.first());
    ASSERT_FALSE(theirLogo.isEmpty());
    ASSERT_FALSE(ourLogo.isEmpty()) << "the logo is drawn";
    EXPECT_NEAR(ourLogo.width(), theirLogo.width(), 3);
    EXPECT_NEAR(ourLogo.height(), theirLogo.height(), 3);
    EXPECT_NEAR(ourLogo.width(), 4 / 2.54 * 100, 3);
    EXPECT_NEAR(ourLogo.left(), theirLogo.left(), kPage.paper.width() * 0.02);
}

TEST_F(RtfAgainstLibreOffice, LongTableTakesAsManyPages)
{
    const QList<QImage> mine = ours(fixture("longtable.rtf"));
    const QList<QImage> theirs = libreOffice(fixture("longtable.rtf"));
    ASSERT_GE(theirs.size(), 2);
    EXPECT_EQ(mine.size(), theirs.size());
    for (int i = 0; i < std::min(mine.size(), theirs.size()); ++i) {
        const QList<int> ourLines = verticalLines(mine[i]);
        const QList<int> theirLines = verticalLines(theirs[i]);
        ASSERT_EQ(ourLines.size(), 3) << "page " << i;
        ASSERT_EQ(ourLines.size(), theirLines.size()) << "page " << i;
        for (int j = 0; j < ourLines.size(); ++j)
            EXPECT_NEAR(ourLines[j], theirLines[j], kPage.paper.width() * 0.02) << "page " << i << " line " << j;
    }
}

} // namespace

namespace {

// A template from a web editor as LibreOffice writes it: tables of relative width (cells on a scale of
// 65534) fill the width of the text, as in LibreOffice; their columns keep their proportions.
TEST_F(RtfAgainstLibreOffice, RelativeWidthTablesFillTheText)
{
    const QList<QImage> mine = ours(fixture("relative.rtf"));
    const QList<QImage> theirs = libreOffice(fixture("relative.rtf"));
    ASSERT_EQ(theirs.size(), 1);
    ASSERT_EQ(mine.size(), theirs.size());
    const QList<int> ourLines = verticalLines(mine.first(), 30, ink);
    const QList<int> theirLines = verticalLines(theirs.first(), 30, ink);
    // The edges of both tables: the text's left and right edge, one line between the two columns and
    // two between the three.
    ASSERT_GE(theirLines.size(), 5) << "LibreOffice's lines";
    ASSERT_EQ(ourLines.size(), theirLines.size());
    for (int i = 0; i < ourLines.size(); ++i)
        EXPECT_NEAR(ourLines[i], theirLines[i], kPage.paper.width() * 0.02) << i;
    EXPECT_NEAR(ourLines.last() - ourLines.first(), kPage.paper.width() - kMargins.left() - kMargins.right(), 3);
}

// Space before and after paragraphs counts in table cells and between a paragraph and a table, and the
// two add up between paragraphs; an empty paragraph after a table keeps its line. The gaps between the
// bands of ink (lines of text and the tables' horizontal borders) are LibreOffice's within 2 pt.
TEST_F(RtfAgainstLibreOffice, SpacingInAndAroundTables)
{
    const QList<QImage> mine = ours(fixture("spacing.rtf"));
    const QList<QImage> theirs = libreOffice(fixture("spacing.rtf"));
    ASSERT_EQ(theirs.size(), 1);
    ASSERT_EQ(mine.size(), theirs.size());
    const QList<Band> ourBands = bands(mine.first());
    const QList<Band> theirBands = bands(theirs.first());
    ASSERT_GE(theirBands.size(), 10);
    ASSERT_EQ(ourBands.size(), theirBands.size());
    const double twoPoints = 2 * 100 / 72.0;
    for (int i = 1; i < ourBands.size(); ++i) {
        EXPECT_EQ(ourBands[i].line, theirBands[i].line) << i;
        EXPECT_NEAR(ourBands[i].top - ourBands[i - 1].bottom, theirBands[i].top - theirBands[i - 1].bottom, twoPoints)
            << "gap before band " << i << " at " << theirBands[i].top;
    }
}

// A row longer than a page begins where it stands and breaks at the page's end, as in LibreOffice; a
// line closes the cells at the break and opens them on the next page.
TEST_F(RtfAgainstLibreOffice, RowLongerThanAPageBreaksClosed)
{
    const QList<QImage> mine = ours(fixture("tallrow.rtf"));
    const QList<QImage> theirs = libreOffice(fixture("tallrow.rtf"));
    ASSERT_EQ(theirs.size(), 2);
    ASSERT_EQ(mine.size(), theirs.size());
    for (const QList<QImage> *pages : {&theirs, &mine}) {
        const QList<Band> first = bands(pages->first());
        const QList<Band> second = bands(pages->last());
        ASSERT_FALSE(first.isEmpty());
        ASSERT_FALSE(second.isEmpty());
        EXPECT_TRUE(first.last().line) << (pages == &mine ? "ours" : "LibreOffice's") << " page 1 ends open";
        EXPECT_TRUE(second.first().line) << (pages == &mine ? "ours" : "LibreOffice's") << " page 2 begins open";
    }
    // The row begins on the first page, right below the heading row.
    EXPECT_GE(bands(mine.first()).size(), 40);
}

} // namespace

namespace {

// The first row from the top where a column of the page has a line's colour, -1 for none.
int firstDark(const QImage &page, int x)
{
    for (int y = 0; y < page.height(); ++y)
        if (dark(page.pixelColor(x, y)))
            return y;
    return -1;
}

// Tables running over pages, from Word (a long table and a row taller than a page) and AbiWord: as many
// pages as LibreOffice's; each continued page begins with a border line at the top of the text that reaches
// the side borders, the side borders begin there, and they stand where LibreOffice's stand.
TEST_F(RtfAgainstLibreOffice, ContinuedPagesBeginAtTheTablesBorder)
{
    for (const char *name : {"tallcell.rtf", "wordtable.rtf", "abiwordtable.rtf", "gridtable.rtf", "centredrows.rtf"}) {
        SCOPED_TRACE(name);
        const QList<QImage> mine = ours(fixture(name));
        const QList<QImage> theirs = libreOffice(fixture(name));
        ASSERT_GE(theirs.size(), 2);
        ASSERT_EQ(mine.size(), theirs.size());
        for (int i = 1; i < mine.size(); ++i) {
            const QList<Band> ourBands = bands(mine[i]);
            ASSERT_FALSE(ourBands.isEmpty()) << "page " << i;
            EXPECT_TRUE(ourBands.first().line) << "page " << i << " begins with a line";
            EXPECT_NEAR(ourBands.first().top, kMargins.top(), 1) << "page " << i;
            const QList<int> ourLines = verticalLines(mine[i]);
            const QList<int> theirLines = verticalLines(theirs[i]);
            ASSERT_GE(theirLines.size(), 2) << "page " << i;
            ASSERT_EQ(ourLines.size(), theirLines.size()) << "page " << i;
            // The top line reaches the right side border.
            EXPECT_TRUE(dark(mine[i].pixelColor(ourLines.last() - 2, ourBands.first().top))) << "page " << i;
            for (int j = 0; j < ourLines.size(); ++j) {
                EXPECT_NEAR(ourLines[j], theirLines[j], kPage.paper.width() * 0.02) << "page " << i << " line " << j;
                EXPECT_LE(firstDark(mine[i], ourLines[j]), ourBands.first().bottom + 1)
                    << "page " << i << ": the side border at " << ourLines[j] << " begins at the top border";
            }
        }
    }
}

// Templates over several pages from Word, AbiWord and LibreOffice Writer: each page begins where LibreOffice's
// begins, its first band of ink (a line of text or a border) within 2 pt; a paragraph pushed onto a page begins it
// without the space before it, the spacing of a line of 1.5 or 2 lines at the end of the page before does not reach
// onto it, and the space before the document's first paragraph (Word's "Heading 1", AbiWord's 60 pt) stands on
// the first page only.
TEST_F(RtfAgainstLibreOffice, PagesBeginWhereLibreOfficesBegin)
{
    for (const char *name :
         {"linespacing.rtf", "tallcell.rtf", "wordtable.rtf", "abiwordtable.rtf", "spacedpages.rtf", "headingpages.rtf",
          "abiwordspaced.rtf", "gridtable.rtf", "centredrows.rtf", "htmltable.rtf", "writerheadings.rtf"}) {
        SCOPED_TRACE(name);
        const QList<QImage> mine = ours(fixture(name));
        const QList<QImage> theirs = libreOffice(fixture(name));
        ASSERT_GE(theirs.size(), 2);
        ASSERT_EQ(mine.size(), theirs.size());
        for (int i = 0; i < mine.size(); ++i) {
            const QList<Band> ourBands = bands(mine[i]);
            const QList<Band> theirBands = bands(theirs[i]);
            ASSERT_FALSE(theirBands.isEmpty()) << "page " << i;
            ASSERT_FALSE(ourBands.isEmpty()) << "page " << i;
            EXPECT_NEAR(ourBands.first().top, theirBands.first().top, 2 * 100 / 72.0) << "page " << i;
        }
    }
}

} // namespace

namespace {

// The darkest pixel of the band of rows at the top of the text, the columns of vertical lines left out.
int darkestAtTop(const QImage &page)
{
    QList<bool> skip(page.width(), false);
    for (const int x : verticalLines(page, 30, ink))
        for (int dx = -3; dx <= 3; ++dx)
            skip[std::clamp(x + dx, 0, int(page.width()) - 1)] = true;
    int darkest = 255;
    for (int y = kMargins.top() - 2; y <= kMargins.top() + 3; ++y)
        for (int x = 0; x < page.width(); ++x)
            if (!skip[x])
                darkest = std::min(darkest, page.pixelColor(x, y).lightness());
    return darkest;
}

// A long table whose lines are its cells' borders, each row with a line below it only (as LibreOffice writes a
// table from a web page): as many pages as LibreOffice's, each continued page begins with a line where
// LibreOffice's begins with one.
TEST_F(RtfAgainstLibreOffice, ContinuedPagesOfCellBorderedTablesBeginWithALine)
{
    const QList<QImage> mine = ours(fixture("htmltable.rtf"));
    const QList<QImage> theirs = libreOffice(fixture("htmltable.rtf"));
    ASSERT_GE(theirs.size(), 3);
    ASSERT_EQ(mine.size(), theirs.size());
    for (int i = 1; i < mine.size(); ++i) {
        ASSERT_LT(darkestAtTop(theirs[i]), 170) << "LibreOffice's page " << i;
        EXPECT_LT(darkestAtTop(mine[i]), 170) << "page " << i;
    }
}

} // namespace

namespace {

// Tables over pages as the report prints them (at 1200 dots per inch into a PDF, the report's margins), against
// LibreOffice's PDF: as many pages with the same words, each beginning where LibreOffice's begins (its first band of
// ink within 2 pt);
// where LibreOffice closes a page's last row with a line or begins a continued page with one, ours does too, the
// line across the table (a row drawn taller at a page's end has its side lines run on below its last line); the rows
// step down a page within 0.05 pt of LibreOffice's.
class PrintedPages : public RtfAgainstLibreOffice
{
protected:
    void SetUp() override
    {
        RtfAgainstLibreOffice::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext is not installed";
    }

    QString print(const QString &file)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QTextDocument doc;
        RtfReader::read(f.readAll(), doc);
        const QString pdf = dir.file(QFileInfo(file).completeBaseName() + QStringLiteral("-ours.pdf"));
        QPdfWriter writer(pdf);
        writer.setResolution(1200);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF());
        const PageGeometry printer{1200, 1200, QSize(9921, 14031), QMargins()};
        const TextPaginator pages(doc, printer, QMargins(1080, 600, 600, 600));
        QPainter painter(&writer);
        for (int i = 0; i < pages.pageCount(); ++i) {
            if (i > 0)
                writer.newPage();
            pages.drawPage(painter, i);
        }
        return pdf;
    }

    void matchesLibreOffice(const QString &file);
};

// Whether a line of ink runs across row y from x0 to x1 (on the row or one next to it: a thin line falls between
// two rows of pixels).
bool ruled(const QImage &page, int y, int x0, int x1)
{
    for (int x = x0; x <= x1; ++x) {
        bool on = false;
        for (int dy = -1; dy <= 1 && !on; ++dy)
            on = y + dy >= 0 && y + dy < page.height() && ink(page.pixelColor(x, y + dy));
        if (!on)
            return false;
    }
    return true;
}

// Whether the table's side lines end at a horizontal line below (or begin at one above) that runs from the leftmost
// side line to the rightmost: the first and last row of ink in the side lines' columns, the line within 2 rows of it.
bool closed(const QImage &page, bool below)
{
    const QList<int> sides = verticalLines(page, 30, ink);
    if (sides.size() < 2)
        return false;
    int end = below ? 0 : page.height();
    for (const int x : sides)
        for (int y = 0; y < page.height(); ++y)
            if (ink(page.pixelColor(x, y)))
                end = below ? std::max(end, y) : std::min(end, y);
    for (int y = end - 2; y <= end + 2; ++y)
        if (ruled(page, y, sides.first(), sides.last()))
            return true;
    return false;
}

// The words of a page, sorted: each line of text once, wherever the two PDFs' word orders differ.
QStringList pageText(const QList<PdfWord> &words, int page)
{
    QStringList texts;
    for (const PdfWord &w : words)
        if (w.page == page)
            texts << w.text;
    texts.sort();
    return texts;
}

// Per page, the step from row to row: from the first "Eintrag" to the last, over the rows between.
QList<qreal> rowSteps(const QList<PdfWord> &words)
{
    QList<qreal> steps;
    for (int page = 1; !words.isEmpty() && page <= words.last().page; ++page) {
        QList<qreal> bottoms;
        for (const PdfWord &w : words)
            if (w.page == page && w.text == QLatin1String("Eintrag"))
                bottoms << w.box.bottom();
        steps << (bottoms.size() > 2 ? (bottoms.last() - bottoms.first()) / (bottoms.size() - 1) : 0);
    }
    return steps;
}

void PrintedPages::matchesLibreOffice(const QString &file)
{
    const QString pdf = print(file);
    const QList<QImage> mine = rendered(pdf, QFileInfo(file).completeBaseName(), QStringLiteral("printed"));
    const QList<QImage> theirs = libreOffice(file);
    ASSERT_GE(theirs.size(), 2);
    ASSERT_EQ(mine.size(), theirs.size());
    for (int i = 0; i < mine.size(); ++i) {
        const QList<Band> ourBands = bands(mine[i]);
        const QList<Band> theirBands = bands(theirs[i]);
        ASSERT_FALSE(theirBands.isEmpty()) << "page " << i + 1;
        ASSERT_FALSE(ourBands.isEmpty()) << "page " << i + 1;
        EXPECT_NEAR(ourBands.first().top, theirBands.first().top, 2 * 100 / 72.0) << "page " << i + 1 << " begins";
        if (closed(theirs[i], true)) {
            EXPECT_TRUE(closed(mine[i], true)) << "page " << i + 1 << " ends with its last row closed";
        }
        if (i > 0 && closed(theirs[i], false)) {
            EXPECT_TRUE(closed(mine[i], false)) << "page " << i + 1 << " begins with the table's top line";
        }
    }
    const QList<PdfWord> ourWords = pdfWords(pdf);
    const QList<PdfWord> theirWords = pdfWords(LibreOffice::pdfOf(file));
    for (int page = 1; page <= mine.size(); ++page)
        EXPECT_EQ(pageText(ourWords, page), pageText(theirWords, page)) << "page " << page;
    const QList<qreal> ours = rowSteps(ourWords);
    const QList<qreal> lo = rowSteps(theirWords);
    ASSERT_EQ(ours.size(), lo.size());
    for (int i = 0; i < lo.size(); ++i)
        if (lo[i] > 0) {
            EXPECT_NEAR(ours[i], lo[i], 0.05) << "page " << i + 1;
        }
}

class PrintedTables : public PrintedPages, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(PrintedTables, RowsClosedOnEveryPageAndAsTallAsLibreOffices)
{
    matchesLibreOffice(fixture(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(WordAbiWordByHand, PrintedTables,
                         ::testing::Values(
                             // "Table Grid" in Word's Normal style since 2013: rows whose text fits at a page's end,
                             // not the space after it
                             "gridrows.rtf",
                             // the same rows by hand, each cell with its four borders
                             "closedrows.rtf",
                             // a row taller than a page
                             "tallcell.rtf", "tallrow.rtf",
                             // AbiWord's bordered rows after a heading with space before it
                             "abiwordrows.rtf",
                             // Word's long table and the paragraph after it
                             "gridtable.rtf"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return QFileInfo(QString::fromLatin1(info.param)).completeBaseName().toStdString();
                         });

} // namespace

namespace {

// AbiWord's table of 45 bordered rows after a heading: the space before the heading decides where the second page
// begins, with the last row, with the rest of the table or with the paragraphs after it. Whatever it is, the pages
// are LibreOffice's (PrintedTables).
class SpaceBeforeTable : public PrintedPages, public ::testing::WithParamInterface<int>
{
};

TEST_P(SpaceBeforeTable, PagesAsLibreOffices)
{
    QFile source(fixture("abiwordrows.rtf"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray rtf = source.readAll();
    ASSERT_TRUE(rtf.contains("\\sb150\\"));
    rtf.replace("\\sb150\\", "\\sb" + QByteArray::number(GetParam()) + '\\');
    QFile variant(dir.file(QStringLiteral("abiwordrows-sb%1.rtf").arg(GetParam())));
    ASSERT_TRUE(variant.open(QIODevice::WriteOnly));
    ASSERT_EQ(variant.write(rtf), rtf.size());
    variant.close();
    matchesLibreOffice(variant.fileName());
}

INSTANTIATE_TEST_SUITE_P(AbiWordRows, SpaceBeforeTable, ::testing::Values(0, 50, 100, 150, 200, 250),
                         [](const ::testing::TestParamInfo<int> &info) { return "sb" + std::to_string(info.param); });

} // namespace

// Tables and pictures of the RTF reader: hand-written documents in the forms Word writes, and the
// fixtures LibreOffice Writer wrote (rtf/, made by rtf/make-fixtures.py).
#include "TestSupport.h"
#include "platform/AppException.h"
#include "platform/rtf/RtfReader.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Wraps a body in an RTF header that has Arial as font 0 and the default through \deff0, and a
// color table whose entries 1, 2 and 3 are black, red and blue (entry 0 is the empty auto color).
// So \brdrcf2 means red and \clcbpat3 blue. The outer closing brace is appended here, so a body
// must not close the outermost group itself.
QByteArray document(const QByteArray &body)
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
           "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n" +
           body + "}";
}

// Collects only tables that are direct children of the root frame, so a table inside a cell or
// another frame is not counted here.
QList<QTextTable *> tables(const QTextDocument &doc)
{
    QList<QTextTable *> result;
    for (QTextFrame *f : doc.rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(f))
            result << t;
    return result;
}

// Selects from the cell's first to its last cursor position and turns paragraph separators into
// "|". A cell holding the paragraphs "A" and "zwei" therefore reads "A|zwei", and one ending in an
// empty paragraph ends in "|".
QString cellText(QTextTable *table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('|'));
}

// Returns only the raw values of the column constraints, which are pixels for fixed columns or
// percent for percentage ones. The length type is dropped, so callers compare against px() only
// where the table is known to be fixed.
QList<qreal> columnWidths(QTextTable *table)
{
    QList<qreal> widths;
    for (const QTextLength &l : table->format().columnWidthConstraints())
        widths << l.rawValue();
    return widths;
}

// The pictures of the document in order: their resource names and sizes in document pixels.
QList<QTextImageFormat> pictures(const QTextDocument &doc)
{
    // Walks every block in document order, blocks inside table cells included, so a picture in a
    // cell is listed too.
    QList<QTextImageFormat> result;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                result << it.fragment().charFormat().toImageFormat();
    return result;
}

// Converts twips, 1440 to the inch, into document pixels at RtfReader::documentDpi(). For example,
// 720 twips are half an inch, or documentDpi() / 2 pixels.
qreal px(int twips)
{
    return qreal(twips) * RtfReader::documentDpi() / 1440;
}

QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(ZF_RTF_FIXTURES "/") + QLatin1String(name));
    // An unreadable fixture yields an empty array, which the tests then catch at their emptiness
    // or count checks.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QByteArray hex(const QByteArray &data)
{
    QByteArray h = data.toHex();
    // Breaks the hex digits into lines of 64. Each insertion adds a newline, so the next break
    // lies 65 characters further on. The reader must skip these line ends within \pict data.
    for (qsizetype i = 64; i < h.size(); i += 65)
        h.insert(i, '\n'); // line ends inside the data carry nothing
    return h;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // save() leaves the array empty when the format cannot be written, which the test checks for
    // JPEG.
    image.save(&buffer, format);
    return data;
}

// Rows as Word writes them: the row definition first, a gap of 108 twips, cell borders and shading,
// a horizontal merge of the old form, a vertical merge, and paragraphs of their own format.
TEST(RtfTables, RowsBecomeOneTableWithTheCellsWidthsBordersAndMerges)
{
    // Top: single, 15 twips, in color 2 (red). Left: double, 30 twips. Bottom: single, 15 twips.
    // Right: no border.
    const QByteArray borders = "\\clbrdrt\\brdrs\\brdrw15\\brdrcf2\\clbrdrl\\brdrdb\\brdrw30\\clbrdrb\\brdrs\\brdrw15"
                               "\\clbrdrr\\brdrnone";
    QTextDocument doc;
    // Row one has edges at 1440, 2880 and 4320. Its first cell opens a vertical merge (\clvmgf),
    // its second opens a horizontal merge (\clmgf) and its third continues it (\clmrg). Row two
    // continues the vertical merge in its first cell (\clvmrg) and has edges at 1440, 3000 and
    // 4320.
    const RtfReader::Result result =
        RtfReader::read(document("\\pard vor\\par"
                                 "\\trowd\\trgaph108\\trleft-108" +
                                 borders +
                                 "\\clcbpat3\\clvmgf\\cellx1440\\clshdng2500\\clmgf\\cellx2880\\clmrg\\cellx4320"
                                 "\\pard\\intbl\\qc{\\b A}\\par zwei\\cell\\pard\\intbl B\\cell\\cell\\row"
                                 "\\trowd\\trgaph108\\trleft-108\\clvmrg\\cellx1440\\cellx3000\\cellx4320"
                                 "\\pard\\intbl\\cell C\\cell D\\cell\\row"
                                 "\\pard nach\\par"),
                        doc);
    // None of these pictures would need a placeholder, because the document has no pictures at
    // all.
    EXPECT_EQ(result.unshownPictures, 0);
    const QList<QTextTable *> found = tables(doc);
    ASSERT_EQ(found.size(), 1);
    QTextTable *t = found.first();
    // Columns at every edge of the cells of both rows: -108, 1440, 3000, 4320 (the second cell of the
    // first row, merged with the third, has no edge at 2880).
    ASSERT_EQ(t->rows(), 2);
    // Only three columns arise because the merged edge at 2880 makes no boundary, leaving the
    // edges -108, 1440, 3000 and 4320.
    ASSERT_EQ(t->columns(), 3);
    const QList<qreal> widths = columnWidths(t);
    ASSERT_EQ(widths.size(), 3);
    // Each width is the difference of neighbouring edges: 1440 - (-108) = 1548, 3000 - 1440 =
    // 1560, and 4320 - 3000 = 1320.
    EXPECT_DOUBLE_EQ(widths[0], px(1548));
    EXPECT_DOUBLE_EQ(widths[1], px(1560));
    EXPECT_DOUBLE_EQ(widths[2], px(1320));
    // The table's left margin is \trleft itself, here -108 twips.
    EXPECT_DOUBLE_EQ(t->format().leftMargin(), px(-108));

    // The first cell spans both rows, the second two columns.
    EXPECT_EQ(t->cellAt(0, 0).rowSpan(), 2);
    // The second cell spans columns 1 and 2, although the edge at 3000 from row two lies inside
    // it.
    EXPECT_EQ(t->cellAt(0, 1).columnSpan(), 2);
    EXPECT_EQ(cellText(t, 0, 0), QStringLiteral("A|zwei"));
    EXPECT_EQ(cellText(t, 0, 1), QStringLiteral("B"));
    // Row two's first \cell is the part covered by the vertical merge, so "C" lands in column 1
    // and "D" in column 2.
    EXPECT_EQ(cellText(t, 1, 1), QStringLiteral("C"));
    EXPECT_EQ(cellText(t, 1, 2), QStringLiteral("D"));

    // Paragraphs in cells keep their own formats.
    const QTextBlock a = t->cellAt(0, 0).firstCursorPosition().block();
    EXPECT_EQ(a.blockFormat().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(a.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    // The second paragraph "zwei" is still centred because \par keeps the paragraph format; only
    // \pard resets it.
    EXPECT_EQ(a.next().blockFormat().alignment(), Qt::AlignHCenter);

    const QTextTableCellFormat first = t->cellAt(0, 0).format().toTableCellFormat();
    // \clcbpat3 picks color table entry 3, which is blue.
    EXPECT_EQ(first.background().color(), QColor(0, 0, 255));
    // Qt puts half of the border between padding and edge; word processors keep the text the padding away
    // from the edge.
    EXPECT_DOUBLE_EQ(first.leftPadding(), px(108) - px(30) / 2);
    EXPECT_DOUBLE_EQ(first.topBorder(), px(15));
    EXPECT_EQ(first.topBorderBrush().color(), QColor(255, 0, 0));
    EXPECT_EQ(first.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
    EXPECT_EQ(first.leftBorderStyle(), QTextFrameFormat::BorderStyle_Double);
    EXPECT_DOUBLE_EQ(first.leftBorder(), px(30));
    // \brdrnone leaves the right border with zero width.
    EXPECT_DOUBLE_EQ(first.rightBorder(), 0);
    // 25 % black on white.
    const QColor shaded = t->cellAt(0, 1).format().background().color();
    // \clshdng2500 means 25 % in hundredths of a percent. Black at 25 % over white gives about 255
    // × 0.75 ≈ 191 in each channel, and red equals blue because the result is grey.
    EXPECT_NEAR(shaded.red(), 191, 1);
    EXPECT_EQ(shaded.red(), shaded.blue());
    // A cell with neither \clcbpat nor \clshdng gets no background brush.
    EXPECT_EQ(t->cellAt(1, 2).format().background().style(), Qt::NoBrush);

    EXPECT_EQ(doc.begin().text(), QStringLiteral("vor"));
    EXPECT_EQ(doc.lastBlock().text(), QStringLiteral("nach"));
    // "nach" occurs once, so the paragraph after the rows is neither repeated nor pulled into the
    // table.
    EXPECT_EQ(doc.toPlainText().count(QStringLiteral("nach")), 1);
}

// A row wider than 32767 twips (LibreOffice writes tables of relative width on a scale of 65534) is read
// as filling the width of the text, its columns in proportion; narrower rows keep their twips, also when
// they are wider than any paper.
TEST(RtfTables, RelativeWidthTablesFillTheText)
{
    struct Case
    {
        const char *name;
        QByteArray row;
        bool relative;
        QList<qreal> widths; // percent, or document pixels
    };
    // The factor from twips to document pixels, used for the cases that keep their twips.
    const qreal px = RtfReader::documentDpi() / 1440.0;
    // In the first case 28725 + 36809 = 65534, so each column is its share of LibreOffice's scale.
    // "just relative" ends at 32768, one past 32767, and splits as 16384 and 16384. "beyond the
    // scale" divides by the row's own 70000 (30000 and 40000), not by 65534. "widest in twips"
    // measures 34767 - 2000 = 32767, which is not above the limit, so its widths are 16000 and
    // 16767 twips.
    const QList<Case> cases = {
        {"LibreOffice's 100 %",
         "\\trowd\\cellx28725\\cellx65534",
         true,
         {100 * 28725 / 65534.0, 100 * 36809 / 65534.0}},
        {"just relative", "\\trowd\\cellx16384\\cellx32768", true, {50, 50}},
        {"beyond the scale", "\\trowd\\cellx30000\\cellx70000", true, {100 * 3 / 7.0, 100 * 4 / 7.0}},
        {"widest in twips", "\\trowd\\trleft2000\\cellx18000\\cellx34767", false, {16000 * px, 16767 * px}},
        {"wider than the paper", "\\trowd\\cellx5000\\cellx12000", false, {5000 * px, 7000 * px}},
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        RtfReader::read(document(c.row + "\\pard\\intbl a\\cell b\\cell\\row\\pard x\\par"), doc);
        const QList<QTextTable *> found = tables(doc);
        ASSERT_EQ(found.size(), 1) << c.name;
        const QTextTableFormat format = found.first()->format();
        // Relative rows give the table a percentage width with percentage columns, while the
        // others keep a variable table width with fixed columns.
        EXPECT_EQ(format.width().type(), c.relative ? QTextLength::PercentageLength : QTextLength::VariableLength)
            << c.name;
        const QList<QTextLength> columns = format.columnWidthConstraints();
        ASSERT_EQ(columns.size(), c.widths.size()) << c.name;
        for (int i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(columns[i].type(), c.relative ? QTextLength::PercentageLength : QTextLength::FixedLength);
            EXPECT_NEAR(columns[i].rawValue(), c.widths[i], 0.01) << c.name << " column " << i;
        }
    }
}

TEST(RtfTables, UnusualRowsStayReadable)
{
    const struct
    {
        const char *name;
        QByteArray body;
        int rows;
        int columns;
        // For example, "a/b/c/d" means row 0 holds a and b, and row 1 holds c and d.
        const char *cells; // row by row, parted by "/"; empty for an empty or covered cell
    } cases[] = {
        {"a row without a definition of its own takes the one before",
         "\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row\\intbl c\\cell d\\cell\\row", 2, 2, "a/b/c/d"},
        {"more cells than the definition gets further columns", "\\trowd\\cellx1000\\intbl a\\cell b\\cell\\row", 1, 2,
         "a/b"},
        {"edges running backwards", "\\trowd\\cellx2000\\cellx1000\\intbl a\\cell b\\cell\\row", 1, 2, "a/b"},
        {"a row left open at the end", "\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b", 1, 2, "a/b"},
        {"text between the last cell and the row's end", "\\trowd\\cellx1000\\intbl a\\cell b\\row", 1, 2, "a/b"},
        {"a nested table as lines of tab-separated cells",
         "\\trowd\\cellx3000\\cellx6000\\pard\\intbl x\\cell\\pard\\intbl\\itap2 p\\nestcell q\\nestcell"
         "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}"
         "\\pard\\intbl\\itap2 r\\nestcell s\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}"
         "{\\nonesttables\\par}\\pard\\intbl\\itap1\\cell\\row",
         1, 2, "x/p\tq|r\ts|"},
    };
    for (const auto &c : cases) {
        QTextDocument doc;
        RtfReader::read(document(c.body), doc);
        const QList<QTextTable *> found = tables(doc);
        ASSERT_EQ(found.size(), 1) << c.name;
        QTextTable *t = found.first();
        EXPECT_EQ(t->rows(), c.rows) << c.name;
        ASSERT_EQ(t->columns(), c.columns) << c.name;
        QStringList cells;
        for (int r = 0; r < t->rows(); ++r)
            for (int col = 0; col < t->columns(); ++col)
                cells << cellText(t, r, col);
        EXPECT_EQ(cells.join(QLatin1Char('/')), QString::fromUtf8(c.cells)) << c.name;
    }
}

TEST(RtfPictures, PngAndJpegShowAtTheirSizeOthersAsBoxes)
{
    // The image is a solid orange 40 × 20 pixels. Its red channel is checked later with a
    // tolerance of 8 for JPEG's lossy coding.
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(QColor(255, 128, 0));
    const QByteArray png = encoded(image, "PNG");
    const QByteArray jpeg = encoded(image, "JPG");
    ASSERT_FALSE(jpeg.isEmpty());

    QTextDocument doc;
    // The seven pictures in order are: PNG at its goal size; the \shppict PNG scaled 50 % by 200
    // %; raw JPEG bytes after \bin with their count; EMF; WMF; damaged PNG; PNG in a cell. The
    // second picture's expected size means 15 twips a pixel: 40 × 15 × 50 % = 300 and 20 × 15 ×
    // 200 % = 600. For the metafile, \picw5000 is 5 cm, about 2835 twips, and \pich2500 is about
    // 1417 twips.
    const RtfReader::Result result = RtfReader::read(
        document("a{\\pict\\pngblip\\picw40\\pich20\\picwgoal1200\\pichgoal600 " + hex(png) +
                 "}b"
                 // The same picture at 50 % by 200 %, its size from its pixels.
                 "{\\*\\shppict{\\pict\\picscalex50\\picscaley200\\pngblip " +
                 hex(png) + "}}{\\nonshppict{\\pict\\wmetafile8 0102}}\\par" +
                 "{\\pict\\jpegblip\\picwgoal2880\\pichgoal1440\\bin" + QByteArray::number(jpeg.size()) + " " + jpeg +
                 "}\\par"
                 // Formats we cannot draw keep their place: 2 x 1 inch, and 5 x 2.5 cm of a metafile.
                 "{\\pict\\emfblip\\picwgoal2880\\pichgoal1440 0102}"
                 "{\\pict\\wmetafile8\\picw5000\\pich2500 0102}"
                 // Damaged data.
                 "{\\pict\\pngblip\\picwgoal1440\\pichgoal1440 89504e470d0a1a0a00}\\par"
                 // A picture in a table cell.
                 "\\trowd\\cellx3000\\intbl{\\pict\\pngblip\\picwgoal720\\pichgoal360 " +
                 hex(png) + "}\\cell\\row"),
        doc);
    // Three pictures are not drawn: the EMF, the metafile and the damaged PNG.
    EXPECT_EQ(result.unshownPictures, 3);
    const QList<QTextImageFormat> found = pictures(doc);
    // Seven pictures, not eight, because the \nonshppict alternative is skipped.
    ASSERT_EQ(found.size(), 7);
    const struct
    {
        qreal width;
        qreal height;
        bool drawn;
    } expected[] = {
        {px(1200), px(600), true},   {px(300), px(600), true},    {px(2880), px(1440), true},
        {px(2880), px(1440), false}, {px(2835), px(1417), false}, {px(1440), px(1440), false},
        {px(720), px(360), true},
    };
    for (int i = 0; i < found.size(); ++i) {
        EXPECT_NEAR(found[i].width(), expected[i].width, 0.5) << i;
        EXPECT_NEAR(found[i].height(), expected[i].height, 0.5) << i;
        // Every picture, drawn or not, has an image resource under its name.
        const QImage resource = doc.resource(QTextDocument::ImageResource, QUrl(found[i].name())).value<QImage>();
        ASSERT_FALSE(resource.isNull()) << i;
        if (expected[i].drawn) {
            // A drawn resource keeps the source's 40 × 20 pixels, whatever size it is shown at.
            EXPECT_EQ(resource.size(), QSize(40, 20)) << i;
            EXPECT_NEAR(resource.pixelColor(20, 10).red(), 255, 8) << i;
        } else {
            // An undrawn picture's resource is a transparent box.
            EXPECT_EQ(resource.pixelColor(32, 32).alpha(), 0) << "an empty box " << i;
        }
    }
    // Apart from the replacement characters of its pictures, the first paragraph holds just "a"
    // and "b".
    EXPECT_EQ(doc.begin().text().remove(QChar::ObjectReplacementCharacter), QStringLiteral("ab"));
    ASSERT_EQ(tables(doc).size(), 1);
}

// Hostile documents: bounded depth, bounded cells, picture data beyond its cap not decoded.
TEST(RtfLimits, HostileDocumentsAreRefusedOrCut)
{
    QTextDocument doc;
    // 5000 open groups are refused with an AppException, while 300 balanced levels are read, so
    // the depth cap lies between the two.
    EXPECT_THROW(RtfReader::read(document(QByteArray(5000, '{') + "x"), doc), AppException);
    EXPECT_NO_THROW(RtfReader::read(document(QByteArray(300, '{') + "x" + QByteArray(300, '}')), doc));

    // One row definition of 63 cells reused by row after row without content.
    QByteArray cells = "\\trowd";
    // This builds one definition of 63 columns at every 100 twips.
    for (int i = 1; i <= 63; ++i)
        cells += "\\cellx" + QByteArray::number(i * 100);
    QByteArray rows;
    for (int i = 0; i < 2000; ++i)
        rows += "\\intbl\\cell\\cell\\cell\\cell\\cell\\cell\\cell\\cell\\cell\\cell\\row";
    // Six copies give 12000 rows. Each row takes the 63-column definition, which makes 756000
    // cells, and the reader refuses this with an AppException.
    EXPECT_THROW(RtfReader::read(document(cells + rows + rows + rows + rows + rows + rows), doc), AppException);
    try {
        RtfReader::read(document(QByteArray(5000, '{')), doc);
    } catch (const AppException &e) {
        // The refusal's message contains the word "Vorlage".
        EXPECT_TRUE(e.message().contains(QStringLiteral("Vorlage"))) << e.message().toStdString();
    }

    // 17 MiB of zero bytes go in as \bin data, beyond the cap on picture data, so they are not
    // decoded.
    const QByteArray huge(17 * 1024 * 1024, '\0');
    const RtfReader::Result result = RtfReader::read(document("{\\pict\\pngblip\\picwgoal99999999\\pichgoal1440\\bin" +
                                                              QByteArray::number(huge.size()) + " " + huge + "}x\\par"),
                                                     doc);
    // The oversized picture still gets a placeholder and is counted as unshown.
    EXPECT_EQ(result.unshownPictures, 1);
    const QList<QTextImageFormat> found = pictures(doc);
    ASSERT_EQ(found.size(), 1);
    // The width goal of 99999999 twips is cut to at most 22 inches.
    EXPECT_LE(found.first().width(), px(22 * 1440)) << "a size beyond any paper is cut";
    // Only "x" follows, which shows that \bin consumed exactly its count of bytes.
    EXPECT_EQ(doc.toPlainText().remove(QChar::ObjectReplacementCharacter), QStringLiteral("x"));
}

TEST(RtfLibreOfficeFixtures, ReportTemplateWithLogoTableAndHeader)
{
    const QByteArray rtf = fixture("report.rtf");
    ASSERT_FALSE(rtf.isEmpty());
    QTextDocument doc;
    const RtfReader::Result result = RtfReader::read(rtf, doc);
    // headersFooters reports that the document has header or footer text, which is kept out of the
    // body.
    EXPECT_TRUE(result.headersFooters);
    EXPECT_EQ(result.unshownPictures, 0);
    EXPECT_FALSE(doc.toPlainText().contains(QStringLiteral("Kopfzeile"))) << "the header is no part of the text";

    // The logo, 4 x 2 cm by its drawing object's frame; the fill picture of the object is not shown.
    const QList<QTextImageFormat> found = pictures(doc);
    ASSERT_EQ(found.size(), 1);
    // The logo measures 2266 × 1132 twips, taken from its drawing object's frame.
    EXPECT_NEAR(found.first().width(), px(2266), 1);
    EXPECT_NEAR(found.first().height(), px(1132), 1);

    const QList<QTextTable *> found2 = tables(doc);
    ASSERT_EQ(found2.size(), 1);
    QTextTable *t = found2.first();
    ASSERT_EQ(t->columns(), 3);
    ASSERT_EQ(t->rows(), 4);
    const QList<qreal> widths = columnWidths(t);
    // The column widths are the differences of the row edges at 2268, 5103 and 9298 twips.
    EXPECT_NEAR(widths[0], px(2268), 1);
    EXPECT_NEAR(widths[1], px(5103 - 2268), 1);
    EXPECT_NEAR(widths[2], px(9298 - 5103), 1);
    EXPECT_EQ(cellText(t, 0, 1), QStringLiteral("$vorname"));
    EXPECT_EQ(t->cellAt(0, 1).columnSpan(), 2);
    EXPECT_EQ(cellText(t, 1, 0), QStringLiteral("Stammdaten"));
    EXPECT_EQ(t->cellAt(1, 0).rowSpan(), 2);
    EXPECT_EQ(cellText(t, 1, 1), QStringLiteral("$stammdaten"));
    EXPECT_EQ(cellText(t, 3, 1), QStringLiteral("Teil 1|Teil 2"));
    EXPECT_EQ(cellText(t, 3, 2), QStringLiteral("Punkte\tBewertung|$punkte\t$bewertung"));
    EXPECT_EQ(t->cellAt(0, 0).format().background().color(), QColor(217, 217, 217));
    // The cell's left border is 20 twips wide.
    EXPECT_NEAR(t->cellAt(0, 0).format().toTableCellFormat().leftBorder(), px(20), 0.01);
    EXPECT_TRUE(doc.lastBlock().text().contains(QStringLiteral("Ende des Berichts")));
}

TEST(RtfLibreOfficeFixtures, PictureAnchoredToItsParagraphShowsInline)
{
    QTextDocument doc;
    const RtfReader::Result result = RtfReader::read(fixture("floating.rtf"), doc);
    // The picture anchored to its paragraph is drawn inline in the first paragraph, so it is not
    // counted as unshown.
    EXPECT_EQ(result.unshownPictures, 0);
    const QList<QTextImageFormat> found = pictures(doc);
    ASSERT_EQ(found.size(), 1);
    EXPECT_NEAR(found.first().width(), px(2266), 1);
    EXPECT_EQ(doc.begin().text().remove(QChar::ObjectReplacementCharacter), QStringLiteral("Text neben dem Logo"));
    EXPECT_EQ(doc.begin().next().text(), QStringLiteral("Zweiter Absatz"));
}

} // namespace

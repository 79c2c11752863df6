/*
 * Checks the XLS workbook writer by building workbooks in memory, saving them to a scratch
 * directory and reading them back through openWorkbook, then comparing cell values, sheet names
 * and used ranges with what was written. Where the reader cannot report a setting, such as where
 * summary rows go, the test splits the raw workbook stream into typed records instead of saving a
 * file. Other tests call the writer's own queries and refusals directly: range parsing, column
 * fitting, sheet-name rules, palette lookup, and the errors raised for invalid cells or unwritable
 * paths.
 */
#include "platform/workbook/XlsWriter.h"

#include "TestSupport.h"
#include "platform/workbook/XlsBiff8.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Saves the workbook and reads it back through our XLS reader.
std::unique_ptr<WorkbookReader> roundTrip(const XlsWorkbook &wb, const ScratchDir &dir)
{
    const QString path = dir.file(QStringLiteral("out.xls"));
    // save throws WorkbookError when it cannot write, so a failed save ends the test before a
    // reader is opened.
    wb.save(path);
    return openWorkbook(path);
}

TEST(XlsWriter, CellsAndSheetsReadBack)
{
    ScratchDir dir;
    XlsWorkbook wb;
    XlsSheet &first = wb.addSheet(QStringLiteral("Stammdaten"));
    XlsSheet &second = wb.addSheet(QStringLiteral("Legende"));
    // A case with empty text is written as a number; any non-empty text must come back as Text
    // with the same characters, even when it reads like a number or a formula.
    struct Case
    {
        int row;
        int column;
        QString text; // empty: the number
        double number;
    };
    const QList<Case> cases = {
        {1, 1, QStringLiteral("Nord"), 0},
        {2, 1, QStringLiteral("Süd, Straße"), 0},
        {3, 1, QStringLiteral("Preis 5 € – Łódź"), 0}, // beyond Latin-1: stored as UTF-16
        {4, 1, QStringLiteral("=1+2"), 0},             // text that looks like a formula
        {5, 1, QStringLiteral("0123"), 0},             // text that looks like a number
        {6, 1, QStringLiteral("St. Maria's \"Kita\""), 0},
        {1, 2, QString(), 12},
        {2, 2, QString(), -3.5},
        {3, 2, QString(), 1e10},
        {900, 200, QStringLiteral("weit draußen"), 0},
    };
    for (const Case &c : cases) {
        if (c.text.isEmpty())
            first.setNumber(c.row, c.column, c.number);
        else
            first.setText(c.row, c.column, c.text);
    }
    second.setText(2, 3, QStringLiteral("Nord")); // the same string again

    const auto reader = roundTrip(wb, dir);
    ASSERT_EQ(reader->sheetCount(), 2);
    EXPECT_EQ(reader->sheetName(0), QStringLiteral("Stammdaten"));
    EXPECT_EQ(reader->sheetName(1), QStringLiteral("Legende"));
    // Lookup by sheet name ignores case, and an unknown name gives -1.
    EXPECT_EQ(reader->sheetIndex(QStringLiteral("LEGENDE")), 1);
    EXPECT_EQ(reader->sheetIndex(QStringLiteral("fehlt")), -1);

    const Worksheet sheet = reader->sheet(0);
    for (const Case &c : cases) {
        const CellValue v = sheet.cell(c.row, c.column);
        if (c.text.isEmpty()) {
            EXPECT_EQ(v.type, CellValue::Type::Number) << c.row << "," << c.column;
            EXPECT_DOUBLE_EQ(v.number, c.number);
        } else {
            EXPECT_EQ(v.type, CellValue::Type::Text) << c.row << "," << c.column;
            EXPECT_EQ(v.text, c.text);
        }
    }
    // The used range runs from the first to the last written cell, so the far cell at row 900,
    // column 200 sets both upper bounds.
    const UsedRange used = sheet.usedRange();
    EXPECT_EQ(used.firstRow, 1);
    EXPECT_EQ(used.lastRow, 900);
    EXPECT_EQ(used.firstColumn, 1);
    EXPECT_EQ(used.lastColumn, 200);

    const Worksheet legend = reader->sheet(1);
    EXPECT_EQ(legend.cell(2, 3).text, QStringLiteral("Nord"));
    // The second sheet holds a value only in row 2, so its range has one row.
    EXPECT_EQ(legend.usedRange().rowCount(), 1);
}

// Thousands of strings overflow the first string-table record: strings then go on in continuation
// records, some split in the middle, in one-byte and in two-byte form.
TEST(XlsWriter, StringTableSpreadOverContinuationRecords)
{
    ScratchDir dir;
    XlsWorkbook wb;
    XlsSheet &sheet = wb.addSheet(QStringLiteral("Viele"));
    QStringList expected;
    // The number makes each text unique, i % 37 adds 0 to 36 extra characters to vary the length,
    // and every third entry gets a character outside Latin-1, so one-byte and two-byte strings
    // alternate.
    for (int i = 0; i < 3000; ++i) {
        QString text = QStringLiteral("Eintrag %1 ").arg(i) + QString(i % 37, QLatin1Char('x'));
        if (i % 3 == 0)
            text += QStringLiteral(" Łukasz");
        expected << text;
        sheet.setText(i + 1, 1, text);
        sheet.setText(i + 1, 2, expected[i / 2]); // repeats share their entry
    }
    // One string spread over three records, in two-byte form.
    const QString huge = QString(9000, QChar(0x0141));
    sheet.setText(1, 3, huge);

    const auto reader = roundTrip(wb, dir);
    const Worksheet back = reader->sheet(0);
    for (int i = 0; i < 3000; ++i) {
        // ASSERT stops at the first mismatch, so a shifted string table reports one failure
        // instead of thousands.
        ASSERT_EQ(back.cell(i + 1, 1).text, expected[i]) << i;
        ASSERT_EQ(back.cell(i + 1, 2).text, expected[i / 2]) << i;
    }
    EXPECT_EQ(back.cell(1, 3).text, huge);
}

// A format on cells without a value must create no cells the reader sees, and it must not widen
// the used range.
TEST(XlsWriter, FormattedEmptyCellsStayEmpty)
{
    ScratchDir dir;
    XlsWorkbook wb;
    XlsSheet &sheet = wb.addSheet(QStringLiteral("Ergebnisse"));
    sheet.setText(1, 1, QStringLiteral("ID"));
    sheet.setNumber(5, 3, 1);
    // Centring a large block of mostly empty cells, as the results export does.
    sheet.setHorizontalAlignment({1, 2, 1000, 255}, XlsAlign::Centre);
    sheet.setFillColor(XlsRange::cell(7, 2), 0xFFFFCC);
    sheet.setText(6, 4, QStringLiteral("weg"));
    sheet.setBold(XlsRange::cell(6, 4));
    sheet.setText(6, 4, QString()); // clearing keeps the cell's format, drops its value

    const Worksheet back = roundTrip(wb, dir)->sheet(0);
    EXPECT_EQ(back.cell(1, 1).text, QStringLiteral("ID"));
    EXPECT_EQ(back.cell(5, 3).type, CellValue::Type::Number);
    EXPECT_EQ(back.cell(6, 4).type, CellValue::Type::Empty);
    EXPECT_EQ(back.cell(7, 2).type, CellValue::Type::Empty);
    EXPECT_EQ(back.cell(1000, 255).type, CellValue::Type::Empty);
    const UsedRange used = back.usedRange();
    // Only (1,1) and (5,3) keep values, so the range ends at row 5 and column 3 even though the
    // formats reach row 1000 and column 255.
    EXPECT_EQ(used.lastRow, 5);
    EXPECT_EQ(used.lastColumn, 3);
}

// The records of the workbook stream: (type, body) in order, up to the padding.
QList<std::pair<quint16, QByteArray>> records(const QByteArray &stream)
{
    QList<std::pair<quint16, QByteArray>> list;
    // Each record has a four-byte little-endian header, the type and then the body size, followed
    // by the body. The loop stops when fewer than four bytes remain or at a zero type, where the
    // padding begins.
    for (qsizetype pos = 0; pos + 4 <= stream.size();) {
        const quint16 type = qFromLittleEndian<quint16>(stream.constData() + pos);
        const quint16 size = qFromLittleEndian<quint16>(stream.constData() + pos + 2);
        if (type == 0)
            break;
        // mid returns fewer bytes when the stated size runs past the end, so a truncated last
        // record comes out short instead of reading beyond the buffer.
        list.append({type, stream.mid(pos + 4, size)});
        pos += 4 + size;
    }
    return list;
}

// LibreOffice keeps no summary-row position, so the sheet option record is looked at directly.
TEST(XlsWriter, SummaryRowsAboveOrBelowTheirGroup)
{
    // No file is written here; workbookStream returns the stream bytes directly.
    XlsWorkbook wb;
    wb.addSheet(QStringLiteral("Unten"));
    XlsSheet &above = wb.addSheet(QStringLiteral("Oben"));
    above.setSummaryRowsBelow(false);
    above.groupRows(3, 19);
    QList<quint16> options;
    QList<QByteArray> guts;
    // The records appear in sheet order, so index 0 is the sheet left at its defaults and index 1
    // is the one that was changed.
    for (const auto &[type, body] : records(wb.workbookStream())) {
        if (type == 0x0081)
            options << qFromLittleEndian<quint16>(body.constData());
        if (type == 0x0080)
            guts << body;
    }
    ASSERT_EQ(options.size(), 2);
    // The default sheet carries bit 0x0040; setSummaryRowsBelow(false) must clear it.
    EXPECT_TRUE(options[0] & 0x0040);
    EXPECT_FALSE(options[1] & 0x0040);
    ASSERT_EQ(guts.size(), 2);
    EXPECT_EQ(qFromLittleEndian<quint16>(guts[0].constData() + 4), 0); // no outline
    EXPECT_EQ(qFromLittleEndian<quint16>(guts[1].constData() + 4), 2); // one level of groups
}

TEST(XlsWriter, CellsOutsideTheSheetAreRefused)
{
    XlsWorkbook wb;
    XlsSheet &sheet = wb.addSheet(QStringLiteral("S"));
    // Rows and columns count from 1. Row 65536 and column 256 form the last valid cell, and zero
    // or any step past either edge is refused.
    EXPECT_NO_THROW(sheet.setText(65536, 256, QStringLiteral("x")));
    const QList<std::pair<int, int>> outside = {{0, 1}, {1, 0}, {65537, 1}, {1, 257}};
    for (const auto &[row, column] : outside) {
        EXPECT_THROW(sheet.setText(row, column, QStringLiteral("x")), WorkbookError) << row << "," << column;
        EXPECT_THROW(sheet.setNumber(row, column, 1), WorkbookError) << row << "," << column;
        // A range is refused when its far corner lies outside the sheet, even though its first
        // corner is valid.
        EXPECT_THROW(sheet.setBold({1, 1, row, column}), WorkbookError) << row << "," << column;
    }
    // Grouping is checked against the same row limit.
    EXPECT_THROW(sheet.groupRows(3, 65537), WorkbookError);
}

TEST(XlsWriter, RangesInLetterForm)
{
    struct Case
    {
        const char *text;
        XlsRange range;
    };
    // Letters may be lower case, and corners given in either order are put in order. A column past
    // 256, such as ZZ (26 × 26 + 26 = 702), still parses, so the parser checks the form and not
    // the sheet's size. IV is 9 × 26 + 22 = 256.
    const Case cases[] = {
        {"A1", {1, 1, 1, 1}},    {"A1:U1", {1, 1, 1, 21}},
        {"b3:c7", {3, 2, 7, 3}}, {"IV65536", {65536, 256, 65536, 256}},
        {"C7:A3", {3, 1, 7, 3}}, {"AA10:ZZ12", {10, 27, 12, 702}},
    };
    for (const Case &c : cases) {
        const XlsRange r = XlsRange::fromA1(QString::fromLatin1(c.text));
        EXPECT_EQ(r.firstRow, c.range.firstRow) << c.text;
        EXPECT_EQ(r.firstColumn, c.range.firstColumn) << c.text;
        EXPECT_EQ(r.lastRow, c.range.lastRow) << c.text;
        EXPECT_EQ(r.lastColumn, c.range.lastColumn) << c.text;
    }
    // Refused forms are no text, a missing row or column, digits before letters, an empty or extra
    // range part, a sign, and four column letters.
    for (const char *bad : {"", "A", "1A", "A1:", "A1:B2:C3", "A-1", "ABCD1"})
        EXPECT_THROW(XlsRange::fromA1(QString::fromLatin1(bad)), WorkbookError) << bad;
}

// autoFitColumns sets the widths once, from the content present at that call; text written later
// does not refit them.
TEST(XlsWriter, ColumnsFitTheirContentAtTheTimeOfFitting)
{
    XlsWorkbook wb;
    XlsSheet &sheet = wb.addSheet(QStringLiteral("S"));
    sheet.setText(1, 1, QStringLiteral("kurz"));
    sheet.setText(2, 1, QStringLiteral("ein viel längerer Text"));
    sheet.setNumber(1, 2, 12345);
    sheet.setText(1, 3, QStringLiteral("Bedeutung"));
    sheet.setBold(XlsRange::cell(1, 3));
    sheet.setText(1, 4, QStringLiteral("Bedeutung"));
    sheet.setBold(XlsRange::cell(1, 5)); // formatted but empty
    sheet.autoFitColumns();

    // Expected order: the long text is widest, bold makes the same word wider than plain, and a
    // nine-letter word is wider than a five-digit number.
    EXPECT_GT(sheet.columnWidth(1), sheet.columnWidth(4));
    EXPECT_GT(sheet.columnWidth(3), sheet.columnWidth(4)); // bold is wider
    EXPECT_GT(sheet.columnWidth(4), sheet.columnWidth(2));
    EXPECT_GT(sheet.columnWidth(2), 0);
    // A column with only a format, or with nothing at all, keeps width 0.
    EXPECT_EQ(sheet.columnWidth(5), 0);
    EXPECT_EQ(sheet.columnWidth(6), 0);

    const int before = sheet.columnWidth(1);
    sheet.setText(30, 1, QStringLiteral("Spalten mit * müssen ausgefüllt werden! Und noch mehr Text."));
    EXPECT_EQ(sheet.columnWidth(1), before);
}

TEST(XlsWriter, SheetNamesFollowTheFormatsRules)
{
    XlsWorkbook wb;
    wb.addSheet(QStringLiteral("Stammdaten"));
    // Names clash regardless of case.
    EXPECT_THROW(wb.addSheet(QStringLiteral("STAMMDATEN")), WorkbookError);
    for (const QString &bad :
         {QString(), QString(32, QLatin1Char('x')), QStringLiteral("a/b"), QStringLiteral("a:b"), QStringLiteral("[x]"),
          QStringLiteral("a?"), QStringLiteral("a*"), QStringLiteral("a\\b")})
        EXPECT_THROW(wb.addSheet(bad), WorkbookError) << bad.toStdString();
    EXPECT_NO_THROW(wb.addSheet(QString(31, QLatin1Char('x'))));
    // Refused names leave no sheet behind, so only the two accepted names count.
    EXPECT_EQ(wb.sheetCount(), 2);
}

TEST(XlsWriter, FillColoursComeFromTheStandardPalette)
{
    // Colour number n of the 56-colour palette is entry n + 7 of the file's palette.
    const QList<std::pair<QRgb, int>> cases = {
        {0xFFFFCC, 19 + 7}, {0x339966, 50 + 7}, {0x99CC00, 43 + 7}, {0xFF6600, 46 + 7}, {0xCCFFCC, 35 + 7},
        {0xFF99CC, 38 + 7}, {0xFFFF99, 36 + 7}, {0x000000, 8},      {0xFF123456, 0},
    };
    // paletteIndex gives 0 for a colour outside the palette; black gives 8, which is palette
    // colour 1.
    for (const auto &[rgb, index] : cases) {
        EXPECT_EQ(Biff8::paletteIndex(rgb), index) << std::hex << rgb;
        if (index) {
            // xlsPaletteColor takes the palette number (index minus 7) and returns an opaque
            // colour, so the result is compared with qRgb, which sets alpha to 255.
            EXPECT_EQ(xlsPaletteColor(index - 7), qRgb(qRed(rgb), qGreen(rgb), qBlue(rgb))) << std::hex << rgb;
        }
    }
    // Numbers outside 1 to 56 give 0.
    EXPECT_EQ(xlsPaletteColor(0), 0u);
    EXPECT_EQ(xlsPaletteColor(57), 0u);

    XlsWorkbook wb;
    XlsSheet &sheet = wb.addSheet(QStringLiteral("S"));
    EXPECT_NO_THROW(sheet.setFillColor(XlsRange::cell(1, 1), 0xFFFF99));
    // A fill colour outside the palette is refused rather than approximated.
    EXPECT_THROW(sheet.setFillColor(XlsRange::cell(1, 1), 0x123456), WorkbookError);
}

TEST(XlsWriter, SaveReplacesWholeFilesAndReportsWhereItCannotWrite)
{
    ScratchDir dir;
    XlsWorkbook wb;
    wb.addSheet(QStringLiteral("Leer"));
    const QString path = dir.file(QStringLiteral("mappe.xls"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old file is longer than the new workbook, so the size check shows that save
        // truncates rather than overwriting in place.
        old.write(QByteArray(100000, 'x'));
    }
    wb.save(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(8).startsWith("\xD0\xCF\x11\xE0"));
    EXPECT_LT(file.size(), 100000);
    const auto reader = openWorkbook(path);
    ASSERT_EQ(reader->sheetCount(), 1);
    // A sheet with no cells reads back with an empty used range.
    EXPECT_TRUE(reader->sheet(0).usedRange().isEmpty());

    const QString missing = dir.file(QStringLiteral("fehlt/mappe.xls"));
    try {
        // The directory does not exist, so the write fails, and the error message must name the
        // path.
        wb.save(missing);
        FAIL() << "no error";
    } catch (const WorkbookError &e) {
        EXPECT_TRUE(e.message().contains(missing)) << e.message().toStdString();
    }
    // A workbook without sheets cannot be saved.
    EXPECT_THROW(XlsWorkbook().save(dir.file(QStringLiteral("ohne.xls"))), WorkbookError);
}

} // namespace

/*
 * Round-trips workbooks through an installed LibreOffice to check both directions of the workbook
 * code against an outside program. The first test builds an XLS with XlsWorkbook and has
 * LibreOffice convert it to XLSX. It then reads the cells back through openWorkbook and the
 * styles, widths and outline levels through XlsxFormats. The second test builds an XLSX with
 * XlsxBuilder, has LibreOffice convert it to XLS and reads that XLS through openWorkbook. Both run
 * under a fixture that skips them when LibreOffice is not available, and each keeps its input and
 * output in the fixture's scratch directory.
 */
#include "LibreOffice.h"

#include "TestSupport.h"
#include "XlsxBuilder.h"
#include "platform/workbook/XlsWriter.h"

#include <gtest/gtest.h>

namespace {

// Shared by both tests: the skip in SetUp keeps machines without soffice passing, and the scratch
// directory holds the input file and the converted one, since convert is told to write into
// dir.path().
class LibreOfficeCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp ends the test before its body runs, so neither test reaches
        // LibreOffice::convert when soffice is missing.
        if (!LibreOffice::available())
            GTEST_SKIP() << "soffice is not installed";
    }
    ScratchDir dir;
};

// What LibreOffice makes of our XLS: the cells, sheets and formats, seen in the XLSX it writes from it.
TEST_F(LibreOfficeCheck, ReadsOurCellsAndFormats)
{
    XlsWorkbook wb;
    XlsSheet &data = wb.addSheet(QStringLiteral("Stammdaten"));
    // Rows and columns are one-based and row comes first: (1, 3) is C1, which is why the reader
    // below checks cell(1, 3) and the formats check C1.
    data.setText(1, 1, QStringLiteral("VOR"));
    data.setText(1, 2, QStringLiteral("NACH"));
    data.setText(1, 3, QStringLiteral("GEBLANDMU"));
    data.setBold(XlsRange::fromA1(QStringLiteral("A1:C1")));
    data.setHorizontalAlignment(XlsRange::fromA1(QStringLiteral("A1:C1")), XlsAlign::Centre);
    data.setFillColor(XlsRange::fromA1(QStringLiteral("A1:C1")), 0xFFFF99);
    // Text that looks like a formula must stay text: the check below expects type Text and the
    // literal "=1+2", not the number 3.
    data.setText(2, 1, QStringLiteral("=1+2"));
    data.setText(2, 2, QStringLiteral("Łódź € Süd"));
    data.setNumber(2, 3, 12);
    // Twelve thousand copies of one non-Latin-1 character, so the fitted width of column A must
    // come out above 200 in the check below.
    const QString huge(12000, QChar(0x0141));
    data.setText(3, 1, huge);
    data.autoFitColumns();
    data.setText(3, 1, QStringLiteral("kurz")); // after the fitting: column A keeps its width

    XlsSheet &results = wb.addSheet(QStringLiteral("Ergebnisse"));
    // Each fill colour is paired with the hex text the XLSX styles should carry for it; cells B2
    // to B7 of the second sheet get one each and hold the numbers 0 to 5.
    const QList<std::pair<QRgb, QString>> fills = {
        {0xFFFFCC, QStringLiteral("FFFFCC")}, {0x339966, QStringLiteral("339966")},
        {0x99CC00, QStringLiteral("99CC00")}, {0xFF6600, QStringLiteral("FF6600")},
        {0xCCFFCC, QStringLiteral("CCFFCC")}, {0xFF99CC, QStringLiteral("FF99CC")}};
    for (int i = 0; i < fills.size(); ++i) {
        results.setNumber(i + 2, 2, i);
        results.setFillColor(XlsRange::cell(i + 2, 2), fills[i].first);
    }
    results.setText(2, 1, QStringLiteral("Stammdaten"));
    // Nested groups: rows 3 to 19 get outline level 1, and rows 5 and 6 inside them get level 2;
    // rows 2 and 20 stay at level 0, as the last checks expect.
    results.groupRows(3, 19);
    results.groupRows(5, 6);
    // The checks below expect B2 to B7 centred and A2 not centred.
    results.setHorizontalAlignment({1, 2, 30, 5}, XlsAlign::Centre);

    const QString xls = dir.file(QStringLiteral("ours.xls"));
    wb.save(xls);
    // convert returns the path of the file LibreOffice wrote; from here on it is read like any
    // XLSX a user would bring.
    const QString xlsx = LibreOffice::convert(xls, QStringLiteral("xlsx"), dir.path());

    const auto reader = openWorkbook(xlsx);
    ASSERT_EQ(reader->sheetCount(), 2);
    EXPECT_EQ(reader->sheetName(0), QStringLiteral("Stammdaten"));
    EXPECT_EQ(reader->sheetName(1), QStringLiteral("Ergebnisse"));
    const Worksheet back = reader->sheet(0);
    EXPECT_EQ(back.cell(1, 3).text, QStringLiteral("GEBLANDMU"));
    EXPECT_EQ(back.cell(2, 1).type, CellValue::Type::Text);
    EXPECT_EQ(back.cell(2, 1).text, QStringLiteral("=1+2"));
    EXPECT_EQ(back.cell(2, 2).text, QStringLiteral("Łódź € Süd"));
    EXPECT_EQ(back.cell(2, 3).type, CellValue::Type::Number);
    EXPECT_EQ(back.cell(2, 3).number, 12);
    EXPECT_EQ(back.cell(3, 1).text, QStringLiteral("kurz"));

    // XlsxFormats reads the styles straight from the converted file and counts sheets from 1,
    // while reader->sheet counts from 0.
    const XlsxFormats formats(xlsx);
    for (const char *ref : {"A1", "B1", "C1"}) {
        const auto f = formats.cell(1, QString::fromLatin1(ref));
        EXPECT_TRUE(f.bold) << ref;
        EXPECT_EQ(f.fill, QStringLiteral("FFFF99")) << ref;
        EXPECT_EQ(f.horizontal, QStringLiteral("center")) << ref;
    }
    const auto plain = formats.cell(1, QStringLiteral("A2"));
    EXPECT_FALSE(plain.bold);
    EXPECT_TRUE(plain.fill.isEmpty());
    EXPECT_TRUE(plain.horizontal.isEmpty());
    // Column A was fitted to the long text; B and C to their short ones.
    EXPECT_GT(formats.columnWidth(1, 1), 200);
    // Column B holds "NACH" and "Łódź € Süd", and column C holds "GEBLANDMU" and 12; the bounds
    // only check that each width follows its text, not exact values.
    EXPECT_GT(formats.columnWidth(1, 2), 8);
    EXPECT_LT(formats.columnWidth(1, 3), 15);

    for (int i = 0; i < fills.size(); ++i) {
        const auto f = formats.cell(2, QStringLiteral("B%1").arg(i + 2));
        EXPECT_EQ(f.fill, fills[i].second) << i;
        EXPECT_EQ(f.horizontal, QStringLiteral("center")) << i;
    }
    // A2 lies outside the centred range, so its alignment comes back empty.
    EXPECT_EQ(formats.cell(2, QStringLiteral("A2")).horizontal, QString());
    EXPECT_EQ(formats.outlineLevel(2, 2), 0);
    EXPECT_EQ(formats.outlineLevel(2, 3), 1);
    EXPECT_EQ(formats.outlineLevel(2, 5), 2);
    EXPECT_EQ(formats.outlineLevel(2, 19), 1);
    EXPECT_EQ(formats.outlineLevel(2, 20), 0);
}

// What LibreOffice writes as XLS reads through our XLS reader: dates as dates, formulas as their last
// results, thousands of shared strings spread over continuation records, every sheet.
TEST_F(LibreOfficeCheck, ItsXlsReadsWithDatesFormulasAndManyStrings)
{
    // The input XLSX is built by hand, so the XLS being read comes from LibreOffice and not from
    // our writer.
    const QString xlsx = dir.file(QStringLiteral("fixture.xlsx"));
    XlsxBuilder b;
    // Serial 39879 is 07.03.2009 in the 1900 date system, and .75 adds 18 hours; the checks read
    // this back as 07.03.2009 18:00:00.
    b.sheet(QStringLiteral("Kinder"))
        .text(QStringLiteral("A1"), QStringLiteral("GEB"))
        .date(QStringLiteral("A2"), 39879)
        .date(QStringLiteral("A3"), 39879.75, QStringLiteral("dd.mm.yyyy hh:mm:ss"))
        .number(QStringLiteral("A4"), 2.5)
        .inlineText(QStringLiteral("A5"), QStringLiteral("Süd"))
        .number(QStringLiteral("A6"), 123456789)
        .number(QStringLiteral("A7"), -0.01)
        .boolean(QStringLiteral("A8"), true);
    QStringList names;
    // This makes 3000 distinct names, each padded with i % 41 'y' characters (0 to 40), and every
    // fourth one also carries a name with a non-Latin-1 letter.
    for (int i = 0; i < 3000; ++i) {
        names << QStringLiteral("Kind %1 ").arg(i) + QString(i % 41, QLatin1Char('y')) +
                     (i % 4 == 0 ? QStringLiteral(" Łukasz") : QString());
        b.text(QStringLiteral("C%1").arg(i + 1), names.last());
    }
    // These are formulas whose cached results cover each kind: number, string, boolean, error, and
    // an empty string in B3. E1 caches "x", but its check expects the formula's own 6000-character
    // result, so the conversion must recalculate it.
    b.rawSheet(QStringLiteral("Formeln"),
               QStringLiteral("<row r=\"1\"><c r=\"A1\"><f>1+2</f><v>3</v></c>"
                              "<c r=\"B1\" t=\"str\"><f>\"Wei\"&amp;\"ß\"</f><v>Weiß</v></c>"
                              "<c r=\"C1\" t=\"b\"><f>1=1</f><v>1</v></c>"
                              "<c r=\"D1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
                              "<c r=\"E1\" t=\"str\"><f>REPT(\"ab\",3000)</f><v>x</v></c>"
                              "<c r=\"F1\"><f>A1*1000000.5</f><v>3000001.5</v></c></row>"
                              "<row r=\"3\"><c r=\"B3\" t=\"str\"><f>\"\"</f><v></v></c></row>"));
    b.save(xlsx);
    const QString xls = LibreOffice::convert(xlsx, QStringLiteral("xls"), dir.path());

    const auto reader = openWorkbook(xls);
    ASSERT_EQ(reader->sheetCount(), 2);
    EXPECT_EQ(reader->sheetName(1), QStringLiteral("Formeln"));
    const Worksheet sheet = reader->sheet(0);
    EXPECT_EQ(sheet.cell(1, 1).text, QStringLiteral("GEB"));
    EXPECT_EQ(sheet.cell(2, 1).type, CellValue::Type::Date);
    // toText writes dates day.month.year with dots and adds the time only when the date has one.
    EXPECT_EQ(sheet.cell(2, 1).toText(), QStringLiteral("07.03.2009"));
    EXPECT_EQ(sheet.cell(3, 1).toText(), QStringLiteral("07.03.2009 18:00:00"));
    // The number 2.5 shows with a decimal comma, and the truth value true shows as WAHR.
    EXPECT_EQ(sheet.cell(4, 1).toText(), QStringLiteral("2,5"));
    EXPECT_EQ(sheet.cell(5, 1).text, QStringLiteral("Süd"));
    EXPECT_EQ(sheet.cell(6, 1).toText(), QStringLiteral("123456789"));
    EXPECT_EQ(sheet.cell(7, 1).number, -0.01);
    EXPECT_EQ(sheet.cell(8, 1).toText(), QStringLiteral("WAHR"));
    // ASSERT stops at the first wrong name instead of reporting up to 3000 failures.
    for (int i = 0; i < names.size(); ++i)
        ASSERT_EQ(sheet.cell(i + 1, 3).text, names[i]) << i;
    const UsedRange used = sheet.usedRange();
    // Column C runs down to row 3000, and columns A to C give a count of 3.
    EXPECT_EQ(used.lastRow, 3000);
    EXPECT_EQ(used.columnCount(), 3);

    const Worksheet formulas = reader->sheet(1);
    EXPECT_EQ(formulas.cell(1, 1).type, CellValue::Type::Number);
    EXPECT_EQ(formulas.cell(1, 1).toText(), QStringLiteral("3"));
    EXPECT_EQ(formulas.cell(1, 2).text, QStringLiteral("Weiß"));
    EXPECT_EQ(formulas.cell(1, 3).toText(), QStringLiteral("WAHR"));
    EXPECT_TRUE(formulas.cell(1, 4).isEmpty()); // an error value reads as empty
    EXPECT_EQ(formulas.cell(1, 5).text, QStringLiteral("ab").repeated(3000));
    EXPECT_EQ(formulas.cell(1, 6).number, 3000001.5);
    // B3's formula yields an empty string, which reads as an empty cell.
    EXPECT_TRUE(formulas.cell(3, 2).isEmpty());
}

} // namespace

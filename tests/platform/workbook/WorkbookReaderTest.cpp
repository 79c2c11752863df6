/*
 * Tests openWorkbook on XLSX files built by XlsxBuilder, on raw zip archives and on files that are
 * no workbook at all, and tests CellValue's German text form. Most tests save a builder into a
 * scratch directory and read the first sheet back through firstSheet. The error tests compare
 * WorkbookError messages, which name the file and give a German reason. readError turns a
 * first-sheet read into its message so that whole sentences can be compared. writeZip and
 * ZipWriter build archives the builder cannot, such as ones without a workbook part or with a part
 * whose declared sizes do not match its data.
 */
#include "TestSupport.h"
#include "XlsxBuilder.h"
#include "ZipWriter.h"
#include "platform/workbook/Workbook.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

namespace {

// The file is saved under a fixed name, so each call replaces the file that the previous call
// wrote into the same directory.
Worksheet firstSheet(const XlsxBuilder &builder, const ScratchDir &dir)
{
    const QString path = dir.file(QStringLiteral("in.xlsx"));
    builder.save(path);
    return openWorkbook(path)->sheet(0);
}

// One cell of each kind the builder writes: shared and inline text keep their spaces and markup
// characters, booleans show as WAHR or FALSCH, and empty text and cells beyond the data read as
// empty.
TEST(XlsxReader, CellKinds)
{
    ScratchDir dir;
    XlsxBuilder b;
    b.sheet(QStringLiteral("Daten"))
        .text(QStringLiteral("A1"), QStringLiteral("Nord & <Süd>"))
        .text(QStringLiteral("A2"), QStringLiteral("  mit Blanks  "))
        .inlineText(QStringLiteral("A3"), QStringLiteral("St. Maria's"))
        .number(QStringLiteral("B1"), 12)
        .number(QStringLiteral("B2"), -0.25)
        .boolean(QStringLiteral("C1"), true)
        .boolean(QStringLiteral("C2"), false)
        .text(QStringLiteral("D1"), QString()); // an empty string counts as no value
    const Worksheet s = firstSheet(b, dir);

    EXPECT_EQ(s.name(), QStringLiteral("Daten"));
    EXPECT_EQ(s.cell(1, 1).text, QStringLiteral("Nord & <Süd>"));
    EXPECT_EQ(s.cell(2, 1).text, QStringLiteral("  mit Blanks  "));
    EXPECT_EQ(s.cell(3, 1).type, CellValue::Type::Text);
    EXPECT_EQ(s.cell(3, 1).text, QStringLiteral("St. Maria's"));
    EXPECT_EQ(s.cell(1, 2).type, CellValue::Type::Number);
    EXPECT_EQ(s.cell(1, 2).number, 12);
    EXPECT_EQ(s.cell(2, 2).number, -0.25);
    EXPECT_EQ(s.cell(1, 3).type, CellValue::Type::Bool);
    EXPECT_EQ(s.cell(1, 3).toText(), QStringLiteral("WAHR"));
    EXPECT_EQ(s.cell(2, 3).toText(), QStringLiteral("FALSCH"));
    EXPECT_TRUE(s.cell(1, 4).isEmpty());
    EXPECT_TRUE(s.cell(9, 9).isEmpty());
    // Column D holds only the empty string, so the used range stops at column C.
    EXPECT_EQ(s.usedRange().lastColumn, 3);
}

// Which number formats make a date: the built-in date formats and custom codes with a date or time part
// outside quotes, escapes and brackets.
TEST(XlsxReader, NumbersInDateFormatsAreDates)
{
    struct Case
    {
        const char *format; // empty: built-in format 14
        double serial;
        bool isDate;
        const char *text;
    };
    // The date flag comes from the format alone. [h] still counts as a time part, while the d in
    // [Red], the letters inside quotes and the text after the escaped space do not. toText ignores
    // the number format: 2.5 under 0.00 shows as 2,5, not 2,50.
    const Case cases[] = {
        {"", 39879, true, "07.03.2009"},
        {"dd/mm/yyyy", 39879, true, "07.03.2009"},
        {"d.m.yy h:mm", 39879.5, true, "07.03.2009 12:00:00"},
        {"[h]:mm:ss", 0.75, true, "18:00:00"},
        {"0.00", 2.5, false, "2,5"},
        {"[Red]0.00", 1234567, false, "1234567"},
        {"\"days\" 0", 3, false, "3"},
        {"#,##0\\ \"Std\"", 7, false, "7"},
        {"", 1, true, "01.01.1900"},  // serials before the 1900 leap-year slip
        {"", 61, true, "01.03.1900"}, // and after it
    };
    ScratchDir dir;
    XlsxBuilder b;
    b.sheet(QStringLiteral("S"));
    int row = 1;
    // Cells go down column A in case order, and the second loop reads them back in the same order.
    for (const Case &c : cases) {
        const QString ref = QStringLiteral("A%1").arg(row++);
        const QString format = QString::fromLatin1(c.format);
        if (c.isDate)
            b.date(ref, c.serial, format);
        else
            b.formatted(ref, c.serial, format);
    }
    const Worksheet s = firstSheet(b, dir);
    row = 1;
    for (const Case &c : cases) {
        const CellValue v = s.cell(row++, 1);
        EXPECT_EQ(v.type == CellValue::Type::Date, c.isDate) << c.format;
        EXPECT_EQ(v.toText(), QString::fromUtf8(c.text)) << c.format;
    }
}

// The 1904 system counts 1462 days fewer than the 1900 system, so serial 38417 here lands on the
// same day as 39879 does there: 39879 - 38417 = 1462.
TEST(XlsxReader, DateSystemOf1904)
{
    ScratchDir dir;
    XlsxBuilder b;
    b.date1904().sheet(QStringLiteral("S")).date(QStringLiteral("A1"), 38417);
    EXPECT_EQ(firstSheet(b, dir).cell(1, 1).toText(), QStringLiteral("07.03.2009"));
}

// Sheet lookup by name ignores case, so "zweites" finds index 1. A sheet that holds no cells has
// an empty used range, and an index past the last sheet throws WorkbookError.
TEST(XlsxReader, SheetsInWorkbookOrderWhereverTheWorkbookPartLies)
{
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("mappe.xlsx"));
    // The builder numbers the sheet parts backwards and can move the workbook out of xl/.
    XlsxBuilder()
        .workbookFolder(QStringLiteral("daten"))
        .sheet(QStringLiteral("Erstes"))
        .text(QStringLiteral("A1"), QStringLiteral("eins"))
        .sheet(QStringLiteral("Zweites"))
        .text(QStringLiteral("B2"), QStringLiteral("zwei"))
        .sheet(QStringLiteral("Drittes"))
        .save(path);
    const auto reader = openWorkbook(path);
    ASSERT_EQ(reader->sheetCount(), 3);
    EXPECT_EQ(reader->sheetName(0), QStringLiteral("Erstes"));
    EXPECT_EQ(reader->sheetName(2), QStringLiteral("Drittes"));
    EXPECT_EQ(reader->sheetIndex(QStringLiteral("zweites")), 1);
    EXPECT_EQ(reader->sheet(0).cell(1, 1).text, QStringLiteral("eins"));
    EXPECT_EQ(reader->sheet(1).cell(2, 2).text, QStringLiteral("zwei"));
    EXPECT_TRUE(reader->sheet(2).usedRange().isEmpty());
    EXPECT_THROW(reader->sheet(3), WorkbookError);
}

// Rows and cells may leave out their references; rich text comes in runs, phonetic runs do not count.
TEST(XlsxReader, CellsWithoutReferencesAndRichText)
{
    ScratchDir dir;
    XlsxBuilder b;
    // A cell without r takes the column after the previous cell, and a row without r takes the row
    // after the previous one. So the cell after C4 lands in D4, and the last row is row 5.
    b.rawSheet(
        QStringLiteral("S"),
        QStringLiteral("<row><c t=\"inlineStr\"><is><r><t>Kinder</t></r><r><rPr><b/></rPr><t>garten</t></r>"
                       "<rPh sb=\"0\" eb=\"1\"><t>xx</t></rPh></is></c><c><v>5</v></c></row>"
                       "<row r=\"4\"><c r=\"C4\" t=\"str\"><f>A1&amp;\"x\"</f><v>Formel</v></c><c><v>6</v></c></row>"
                       "<row><c t=\"e\"><v>#DIV/0!</v></c><c r=\"B5\"><v>nicht-zahl</v></c></row>"));
    const Worksheet s = firstSheet(b, dir);
    EXPECT_EQ(s.cell(1, 1).text, QStringLiteral("Kindergarten"));
    EXPECT_EQ(s.cell(1, 2).number, 5);
    // A formula of type str reads as its cached text.
    EXPECT_EQ(s.cell(4, 3).text, QStringLiteral("Formel"));
    EXPECT_EQ(s.cell(4, 4).number, 6);
    EXPECT_TRUE(s.cell(5, 1).isEmpty()); // an error value reads as empty
    // A value that is not a number, in a cell without a type, reads as empty.
    EXPECT_TRUE(s.cell(5, 2).isEmpty());
    const UsedRange used = s.usedRange();
    // Row 5 holds only empty cells, so the used range ends at row 4, and its columns run from A to
    // D.
    EXPECT_EQ(used.firstRow, 1);
    EXPECT_EQ(used.lastRow, 4);
    EXPECT_EQ(used.columnCount(), 4);
}

// With libzip, a buffer source created with freep 0 is not freed by libzip and is read only at
// zip_close, so the QByteArrays must live until then. An ASSERT in this void helper returns from
// the helper only, and the test goes on.
void writeZip(const QString &path, const QList<std::pair<const char *, QByteArray>> &entries)
{
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    ASSERT_NE(zip, nullptr);
    for (const auto &[name, data] : entries)
        zip_file_add(zip, name, zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0), 0);
    ASSERT_EQ(zip_close(zip), 0);
}

// Each case must fail with a message that contains both its path and its reason; the reason is
// matched as a substring, so wording around it may change.
TEST(WorkbookReader, FilesThatAreNoWorkbook)
{
    ScratchDir dir;
    struct Case
    {
        const char *name;
        QByteArray content;
        bool zip;
        const char *reason;
    };
    const QByteArray brokenXml = "<workbook><sheets><sheet name=\"a\"";
    // The expected reason for this file is the unreadable-workbook one, not the not-a-workbook one
    // given to the text file and the empty file.
    const QByteArray compound = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0');
    const Case cases[] = {
        {"text.xls", "Vorname;Nachname\n", false, "keine Excel-Arbeitsmappe"},
        {"leer.xlsx", QByteArray(), false, "keine Excel-Arbeitsmappe"},
        {"kaputt.xls", compound, false, "keine lesbare Excel-Arbeitsmappe"},
        {"ohne.xlsx", "x", true, "workbook.xml fehlt"},
        {"xml.xlsx", brokenXml, true, "der Teil xl/workbook.xml bricht mitten im Text ab"},
        {"oben.xlsx",
         "<Relationships><Relationship Id=\"r\" Type=\"x/officeDocument\" Target=\"../../../w/book.xml\"/>"
         "</Relationships>",
         true, "der Teil w/book.xml fehlt"},
        {"falsch.xlsx", "<workbook>\n</sheet>", true, "der Teil xl/workbook.xml ist kein gültiges XML (Zeile 2)"},
    };
    for (const Case &c : cases) {
        const QString path = dir.file(QString::fromLatin1(c.name));
        // The relationship case goes into _rels/.rels alone, so its target is missing. The leading
        // ../ steps do not climb above the root: "../../../w/book.xml" is reported as w/book.xml.
        // The "x" case is a lone readme.txt with no workbook part.
        if (c.zip && c.content.startsWith("<Relationships")) {
            writeZip(path, {{"_rels/.rels", c.content}});
        } else if (c.zip) {
            writeZip(path, {{c.content == "x" ? "readme.txt" : "xl/workbook.xml", c.content}});
        } else {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        try {
            const auto reader = openWorkbook(path);
            // A workbook without sheets opens; the import reports it when it asks for the first sheet.
            reader->sheet(0);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const WorkbookError &e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.message().toStdString();
        }
    }
    // A path with no file behind it raises WorkbookError already from openWorkbook.
    EXPECT_THROW(openWorkbook(dir.file(QStringLiteral("fehlt.xls"))), WorkbookError);
}

// The message of what reading the workbook's first sheet raises.
QString readError(const QString &path)
{
    // The first-sheet read is inside the try because some faults only show when a sheet is read. A
    // read without any error returns a marker text, so the EXPECT_EQ failure shows it.
    try {
        openWorkbook(path)->sheet(0);
    } catch (const WorkbookError &e) {
        return e.message();
    }
    return QStringLiteral("(kein Fehler)");
}

// An XLSX carries no password: a part that cannot be unpacked is damaged, and the archive's own sentence
// stands once, without a second closing of brackets and sentence around it.
TEST(XlsxReader, ArchiveFaultsAreSaidOnceAndAsDamage)
{
    ScratchDir dir;
    // A workbook part that inflates to far more than it declares.
    const QByteArray bomb(1 << 20, 'a');
    // qCompress puts a 4-byte length before a zlib stream, which has a 2-byte header and a 4-byte
    // checksum at its end. mid(6).chopped(4) leaves the raw deflate data that a zip entry of
    // method 8 carries.
    const QByteArray deflated = qCompress(bomb).mid(6).chopped(4);
    const QString inflating = dir.file(QStringLiteral("bombe.xlsx"));
    ZipWriter bombWriter{QByteArray()};
    // The CRC matches the full megabyte, but the last argument, 100, is far below the size the
    // data inflate to.
    bombWriter.addRaw(QStringLiteral("xl/workbook.xml"), 8, deflated,
                      quint32(crc32(0, reinterpret_cast<const Bytef *>(bomb.constData()), uInt(bomb.size()))), 100);
    bombWriter.save(inflating);
    EXPECT_EQ(readError(inflating), QStringLiteral("Die Datei %1 ist keine lesbare Excel-Arbeitsmappe (der Teil "
                                                   "xl/workbook.xml ist beschädigt).")
                                        .arg(inflating));

    // A part that declares more than a workbook may hold.
    const QString large = dir.file(QStringLiteral("gross.xlsx"));
    ZipWriter largeWriter{QByteArray()};
    // One byte of data declares 70 << 20 bytes, which is 70 MB and above the 64 MB limit in the
    // message. This fault keeps the archive's own sentence after a colon instead of brackets.
    largeWriter.addRaw(QStringLiteral("xl/workbook.xml"), 8, "\x03", 0, 70u << 20);
    largeWriter.save(large);
    EXPECT_EQ(readError(large), QStringLiteral("Die Datei %1 ist keine lesbare Excel-Arbeitsmappe: Der Eintrag "
                                               "\"xl/workbook.xml\" im Archiv \"%1\" kann nicht gelesen werden: Er "
                                               "ist zu groß (70 MB, höchstens 64 MB sind erlaubt).")
                                    .arg(large));
}

// A few hundred kilobytes of XLSX may hold millions of number cells; the reader refuses the sheet when it
// passes the limit, rather than filling memory with them.
TEST(XlsxReader, RefusesASheetOfMoreThanAMillionCells)
{
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("zahlen.xlsx"));
    QString rows;
    // Rows of 1000 cells without references, each following the one before.
    const QString row =
        QStringLiteral("<row>") + QStringLiteral("<c><v>1</v></c>").repeated(1000) + QStringLiteral("</row>");
    // There are kMaxSheetCells / 1000 + 1 rows of 1000 cells, which always gives more cells than
    // the limit. With a limit of 1,000,000 that is 1001 rows, or 1,001,000 cells.
    rows.reserve(row.size() * (kMaxSheetCells / 1000 + 1));
    for (int r = 0; r <= kMaxSheetCells / 1000; ++r)
        rows += row;
    XlsxBuilder().rawSheet(QStringLiteral("Zahlen"), rows).save(path);
    // The identical rows compress well, so the file stays under a megabyte while holding more
    // cells than the limit.
    EXPECT_LT(QFileInfo(path).size(), 1 << 20);
    EXPECT_EQ(readError(path), QStringLiteral("Die Datei %1 ist keine lesbare Excel-Arbeitsmappe (das Blatt "
                                              "\"Zahlen\" hat mehr als 1.000.000 Zellen).")
                                   .arg(path));
}

// Numbers use a decimal comma, and whole numbers show without decimals or exponent, as in
// 123456789012. The sum 0.1 + 0.2 shows as 0,3. A date at midnight drops its time, and a date on
// 30.12.1899 shows only its time.
TEST(CellValue, TextAsAGermanStationShowsIt)
{
    const QList<std::pair<CellValue, QString>> cases = {
        {CellValue(), QString()},
        {CellValue::ofText(QStringLiteral(" a ")), QStringLiteral(" a ")},
        {CellValue::ofNumber(12), QStringLiteral("12")},
        {CellValue::ofNumber(-3.5), QStringLiteral("-3,5")},
        {CellValue::ofNumber(123456789012), QStringLiteral("123456789012")},
        {CellValue::ofNumber(0.1 + 0.2), QStringLiteral("0,3")},
        {CellValue::ofDate(QDateTime(QDate(2009, 3, 7), QTime(0, 0))), QStringLiteral("07.03.2009")},
        {CellValue::ofDate(QDateTime(QDate(2009, 3, 7), QTime(8, 5, 9))), QStringLiteral("07.03.2009 08:05:09")},
        {CellValue::ofDate(QDateTime(QDate(1899, 12, 30), QTime(8, 5))), QStringLiteral("08:05:00")},
        {CellValue::ofBool(true), QStringLiteral("WAHR")},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(value.toText(), text);
}

} // namespace

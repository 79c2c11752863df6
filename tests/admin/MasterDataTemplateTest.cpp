/*
 * Exercises the master-data template export, which writes an .xls workbook with a header sheet and
 * a legend sheet, both derived from the student table's columns. ColumnLetter and TemplateColumns
 * are checked directly. The MasterDataTemplateFile fixture runs
 * MasterDataExchange::btnExpStammVorlageClick through a FakeFileDialog that answers with a path in
 * a scratch folder, then reads the workbook back. MessageRecorder captures the messages shown, so
 * each test can require silence or exactly one error. The tests also check that the database
 * connection is closed after the export, whether it succeeds or fails.
 */
#include "FakeFileDialog.h"
#include "LibreOffice.h"
#include "MessageRecorder.h"
#include "TestSupport.h"
#include "admin/MasterDataExchange.h"
#include "foundation/Tdmod.h"
#include "platform/workbook/Workbook.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Expected header order: 21 names, matching the header's last used column 21 and legend rows 2 to
// 22.
const QStringList kColumns = {
    QStringLiteral("NACH"),      QStringLiteral("VOR"),       QStringLiteral("GEB"),
    QStringLiteral("SEX"),       QStringLiteral("KIGA"),      QStringLiteral("KIGABEZ"),
    QStringLiteral("KIGASEIT"),  QStringLiteral("SCHULE"),    QStringLiteral("GEBLAND"),
    QStringLiteral("GEBLANDMU"), QStringLiteral("GEBLANDVA"), QStringLiteral("ANDERESPRA"),
    QStringLiteral("SPRAVA"),    QStringLiteral("SPRAMU"),    QStringLiteral("SPRABEST"),
    QStringLiteral("WARFOERD"),  QStringLiteral("FOERDSEIT"), QStringLiteral("KURSNUMMER"),
    QStringLiteral("NOTIZEN"),   QStringLiteral("AKTZ"),      QStringLiteral("DEMOK"),
};

TEST(MasterDataTemplate, ColumnLetter)
{
    // Letters count in base 26 with no zero digit. 27 = 1·26+1 gives AA, 52 = 1·26+26 gives AZ,
    // 702 = 26·26+26 gives ZZ, and 0 gives a null string.
    const QList<std::pair<int, QString>> cases = {{1, QStringLiteral("A")},    {26, QStringLiteral("Z")},
                                                  {27, QStringLiteral("AA")},  {52, QStringLiteral("AZ")},
                                                  {53, QStringLiteral("BA")},  {256, QStringLiteral("IV")},
                                                  {702, QStringLiteral("ZZ")}, {0, QString()}};
    for (const auto &[n, letters] : cases)
        EXPECT_EQ(ColumnLetter(n), letters) << n;
}

// The template follows the table: its master-data columns in the table's order; a column added later
// joins, and slot, id and guid columns stay out.
TEST(MasterDataTemplate, ColumnsComeFromTheTable)
{
    DataFixture data;
    // Equality with the list means the order must match too, not just the set of names.
    EXPECT_EQ(TemplateColumns(data.dmod()), kColumns);
    data.dmod().DB.connect();
    data.dmod().ExecSQL(QStringLiteral("alter table student add column Elternbrief text"));
    // Of the three added columns, only Elternbrief is expected to appear, upper-cased and appended
    // after the existing ones; lastupdate and retest2 must stay out.
    data.dmod().ExecSQL(QStringLiteral("alter table student add column lastupdate text"));
    data.dmod().ExecSQL(QStringLiteral("alter table student add column retest2 integer"));
    EXPECT_EQ(TemplateColumns(data.dmod()), kColumns + QStringList{QStringLiteral("ELTERNBRIEF")});
}

class MasterDataTemplateFile : public ::testing::Test
{
protected:
    // Runs one export to a fixed path and checks that exactly one save dialog was requested with
    // the expected title and filter. It uses EXPECT rather than ASSERT because gtest's ASSERT
    // macros can only be used in functions returning void.
    QString writeTemplate()
    {
        const QString file = dir.file(QStringLiteral("vorlage.xls"));
        FakeFileDialog dialog(file);
        MasterDataExchange(data.dmod(), dialog).btnExpStammVorlageClick();
        EXPECT_EQ(dialog.requests.size(), 1);
        EXPECT_EQ(dialog.requests.value(0).title, QStringLiteral("Stammdaten-Vorlage speichern"));
        EXPECT_EQ(dialog.requests.value(0).filter, QStringLiteral("Excel-Dateien (*.xls)"));
        EXPECT_EQ(dialog.requests.value(0).mode, FileDialogRequest::Mode::Save);
        return file;
    }

    // Fresh per test: the data fixture, a scratch folder for output files, and a recorder for
    // every message shown while the test runs.
    DataFixture data;
    ScratchDir dir;
    MessageRecorder messages;
};

TEST_F(MasterDataTemplateFile, HeaderRowAndLegend)
{
    const QString file = writeTemplate();
    EXPECT_TRUE(messages.messages().isEmpty());
    // The export must leave the database disconnected even though it read the table's columns.
    EXPECT_FALSE(data.dmod().DB.connected());

    const auto reader = openWorkbook(file);
    ASSERT_EQ(reader->sheetCount(), 2);
    EXPECT_EQ(reader->sheetName(0), QStringLiteral("Stammdaten"));
    EXPECT_EQ(reader->sheetName(1), QStringLiteral("Legende"));
    const Worksheet header = reader->sheet(0);
    // Cells are addressed 1-based as (row, column), so name i sits in row 1, column i+1.
    for (int i = 0; i < kColumns.size(); ++i)
        EXPECT_EQ(header.cell(1, i + 1).text, kColumns[i]);
    EXPECT_EQ(header.usedRange().lastRow, 1);
    EXPECT_EQ(header.usedRange().lastColumn, 21);

    const Worksheet legend = reader->sheet(1);
    EXPECT_EQ(legend.cell(1, 1).text, QStringLiteral("Spalte"));
    EXPECT_EQ(legend.cell(1, 2).text, QStringLiteral("Bedeutung"));
    // Legend rows start at 2, below the heading, so kColumns[i] sits in row i+2. VOR (index 1) is
    // row 3, KIGASEIT (index 6) is row 8, DEMOK (index 20) is row 22, and the footnote follows in
    // row 23.
    for (int i = 0; i < kColumns.size(); ++i) {
        EXPECT_EQ(legend.cell(i + 2, 1).text, kColumns[i]);
        EXPECT_EQ(legend.cell(i + 2, 2).text, LegendText(kColumns[i]));
    }
    EXPECT_EQ(legend.cell(3, 2).text, QStringLiteral("Vorname*"));
    EXPECT_EQ(legend.cell(8, 2).text, QStringLiteral("Kindergarten seit [nn] Monaten "));
    EXPECT_TRUE(legend.cell(22, 2).isEmpty()); // DEMOK has no meaning
    EXPECT_EQ(legend.cell(23, 1).text, QStringLiteral("Spalten mit * müssen ausgefüllt werden!"));
    EXPECT_EQ(legend.usedRange().lastRow, 23);
}

TEST_F(MasterDataTemplateFile, FormatsAsLibreOfficeSeesThem)
{
    if (!LibreOffice::available())
        GTEST_SKIP() << "soffice is not installed";
    // Converting to xlsx lets XlsxFormats read the styles as LibreOffice sees them; its sheet 1 is
    // the header and sheet 2 the legend.
    const QString xlsx = LibreOffice::convert(writeTemplate(), QStringLiteral("xlsx"), dir.path());
    const XlsxFormats formats(xlsx);
    // First, a middle and the last (21st, U) header cell; V1 lies past the header and must not be
    // bold.
    for (const char *ref : {"A1", "K1", "U1"}) {
        const auto f = formats.cell(1, QString::fromLatin1(ref));
        EXPECT_TRUE(f.bold) << ref;
        EXPECT_EQ(f.fill, QStringLiteral("FFFF99")) << ref;
        EXPECT_EQ(f.horizontal, QStringLiteral("center")) << ref;
    }
    EXPECT_FALSE(formats.cell(1, QStringLiteral("V1")).bold);
    // The legend's heading cells are bold and filled but keep the default alignment, unlike the
    // header sheet; data rows and columns past B get neither.
    for (const char *ref : {"A1", "B1"}) {
        const auto f = formats.cell(2, QString::fromLatin1(ref));
        EXPECT_TRUE(f.bold) << ref;
        EXPECT_EQ(f.fill, QStringLiteral("FFFF99")) << ref;
        EXPECT_TRUE(f.horizontal.isEmpty()) << ref;
    }
    EXPECT_FALSE(formats.cell(2, QStringLiteral("A2")).bold);
    EXPECT_TRUE(formats.cell(2, QStringLiteral("C1")).fill.isEmpty());
    // Column A of the legend fits the longest name, not the note written below it afterwards.
    EXPECT_LT(formats.columnWidth(2, 1), 20);
    // Column B must be wide enough for the meaning texts.
    EXPECT_GT(formats.columnWidth(2, 2), 40);
}

TEST_F(MasterDataTemplateFile, CancelAndFailure)
{
    // Built without an answer, the dialog stands for a cancelled save, which must show no message.
    FakeFileDialog cancelled;
    MasterDataExchange(data.dmod(), cancelled).btnExpStammVorlageClick();
    EXPECT_TRUE(messages.messages().isEmpty());

    const QString missing = dir.file(QStringLiteral("fehlt/vorlage.xls"));
    FakeFileDialog dialog(missing);
    // Connecting first shows that a failed save still ends with the connection closed.
    data.dmod().DB.connect();
    MasterDataExchange(data.dmod(), dialog).btnExpStammVorlageClick();
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages()[0].kind, MessageKind::Error);
    // Only the text up to the path is checked; whatever the failure adds after it is left open.
    EXPECT_TRUE(messages.messages()[0].text.startsWith(
        QStringLiteral("Beim Speichern ist ein Fehler aufgetreten:\r\n\nDie Datei ") + missing))
        << messages.messages()[0].text.toStdString();
    EXPECT_FALSE(data.dmod().DB.connected());

    // A FIFO is no file to save into: refused, and it stays a FIFO.
    const QString fifo = dir.file(QStringLiteral("fifo.xls"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    messages.clear();
    // The same dialog is reused with a new answer.
    dialog.answer = fifo;
    MasterDataExchange(data.dmod(), dialog).btnExpStammVorlageClick();
    EXPECT_EQ(
        messages.messages(),
        (QList<MessageRecorder::Message>{
            {MessageKind::Error, QStringLiteral("Beim Speichern ist ein Fehler aufgetreten:\r\n\nDie Datei ") + fifo +
                                     QStringLiteral(" wird nicht geschrieben, weil sie keine gewöhnliche Datei "
                                                    "ist, sondern eine Pipe (FIFO).")}}));
    // The FIFO must not have been replaced by a regular file.
    EXPECT_TRUE(isFifo(fifo));
}

} // namespace

/*
 * Tests of LookupListExchange, which saves one lookup list to an XLS sheet and replaces a list
 * with column A of a chosen workbook. Each test fills a table through the fixture's database and
 * points a FakeFileDialog at a scratch file. It queues the answer MessageRecorder gives to the
 * overwrite question, then calls btnTabExpExcelClick or btnTabImpExcelClick with the list's index.
 * The checks cover the dialog requests, the messages and the table afterwards. A failed import
 * must leave the old list in place with no transaction still open. A failed export must leave no
 * file behind.
 */
#include "admin/LookupListExchange.h"

#include "FakeFileDialog.h"
#include "MessageRecorder.h"
#include "TestSupport.h"
#include "XlsxBuilder.h"
#include "admin/WorkProgress.h"
#include "foundation/Tdmod.h"
#include "platform/workbook/XlsWriter.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Kind = MessageKind;
using Message = MessageRecorder::Message;

// gtest builds a new fixture for every test, so each test starts from its own database, scratch
// directory and message record.
class LookupListExchangeTest : public ::testing::Test
{
protected:
    // The list in stored order (row order of the table).
    QStringList list(const QString &table)
    {
        // Ordering by rowid returns the entries in the order they were inserted, so the import
        // checks see the order the import wrote them in, not a sorted order.
        return data.dmod().QueryList(QStringLiteral("select decode from ") + table + QStringLiteral(" order by rowid"));
    }
    // Appends and never clears; an import test relies on its import to remove what fill added.
    void fill(const QString &table, const QVariantList &entries)
    {
        // Each entry is bound to the placeholder, so quotes need no escaping, and a null QVariant
        // is stored as NULL rather than as empty text.
        data.dmod().DB.connect();
        for (const QVariant &e : entries)
            data.dmod().ExecSQL(QStringLiteral("insert into ") + table + QStringLiteral(" (decode) values (?)"), {e});
    }

    DataFixture data;
    ScratchDir dir;
    MessageRecorder messages;
};

// Indices 0 to 3 map to table names, and both sides of that range, 4 and -1, give an empty name.
// LookupListNames has only two entries, for indices 0 and 1, the two indices the exchange tests
// use.
TEST_F(LookupListExchangeTest, GetListTableName)
{
    const QList<std::pair<int, QString>> cases = {{0, QStringLiteral("schule")},
                                                  {1, QStringLiteral("kiga")},
                                                  {2, QStringLiteral("country")},
                                                  {3, QStringLiteral("language")},
                                                  {4, QString()},
                                                  {-1, QString()}};
    for (const auto &[index, table] : cases)
        EXPECT_EQ(GetListTableName(index), table) << index;
    EXPECT_EQ(LookupListNames(), (QStringList{QStringLiteral("Schulen"), QStringLiteral("Kindergärten")}));
}

// Entries go to column A in the order of decode, as text cells; empty and NULL entries leave their row
// empty.
TEST_F(LookupListExchangeTest, ExportWritesEachEntryAsText)
{
    // The entries cover a NULL, an empty text, a formula-like text, digits with a leading zero and
    // an apostrophe. Each must come out as plain text or as nothing.
    fill(QStringLiteral("kiga"),
         {QStringLiteral("Süd"), QStringLiteral(""), QStringLiteral("Nord"), QStringLiteral("=SUMME(A1)"),
          QStringLiteral("0815"), QStringLiteral("St. Maria's"), QVariant()});
    const QString file = dir.file(QStringLiteral("kiga.xls"));
    FakeFileDialog dialog(file);
    // Index 1 selects the table kiga, as GetListTableName shows.
    LookupListExchange(data.dmod(), dialog).btnTabExpExcelClick(1);

    ASSERT_EQ(dialog.requests.size(), 1);
    EXPECT_EQ(dialog.requests[0].mode, FileDialogRequest::Mode::Save);
    EXPECT_EQ(dialog.requests[0].title, QStringLiteral("Liste nach Excel speichern"));
    EXPECT_EQ(dialog.requests[0].filter, QStringLiteral("Excel-Dateien (*.xls)"));
    // Exactly one info message. The list is named by its display name for index 1, not by its
    // table name.
    EXPECT_EQ(messages.messages(), (QList<Message>{{Kind::Info, QStringLiteral("Export der Liste Kindergärten nach ") +
                                                                    file + QStringLiteral(" wurde durchgeführt.")}}));
    // The export leaves the database connection open.
    EXPECT_TRUE(data.dmod().DB.connected());

    const auto reader = openWorkbook(file);
    ASSERT_EQ(reader->sheetCount(), 1);
    EXPECT_EQ(reader->sheetName(0), QStringLiteral("Stammdaten"));
    // After the two empty rows, the texts follow in byte order: "0815" ('0') before "=SUMME(A1)"
    // ('=') before the capitals. "St. Maria's" comes before "Süd" because 't' sorts below the
    // encoded 'ü'.
    const Worksheet sheet = reader->sheet(0);
    // NULL and the empty text sort first, each taking a row.
    const QStringList expected = {QString(),
                                  QString(),
                                  QStringLiteral("0815"),
                                  QStringLiteral("=SUMME(A1)"),
                                  QStringLiteral("Nord"),
                                  QStringLiteral("St. Maria's"),
                                  QStringLiteral("Süd")};
    // Rows are counted from 1, so sheet row r holds expected[r-1]. A blank expected text must be
    // an Empty cell. Every other entry must be a Text cell, which rules out a formula for
    // "=SUMME(A1)" and a number for "0815".
    for (int row = 1; row <= expected.size(); ++row) {
        const CellValue cell = sheet.cell(row, 1);
        EXPECT_EQ(cell.text, expected[row - 1]) << row;
        EXPECT_EQ(cell.type, expected[row - 1].isEmpty() ? CellValue::Type::Empty : CellValue::Type::Text) << row;
    }
    // A last row of 7 means both empty rows still take a row each. A last column of 1 means
    // nothing is written beyond column A.
    const UsedRange used = sheet.usedRange();
    EXPECT_EQ(used.lastRow, 7);
    EXPECT_EQ(used.lastColumn, 1);
}

TEST_F(LookupListExchangeTest, ImportReplacesTheListByColumnA)
{
    struct Case
    {
        const char *name;
        XlsxBuilder sheet;
        QStringList list;
    };
    // A fresh builder with one sheet named "Liste" for each case, so no case sees another's cells.
    const auto b = [] { return XlsxBuilder().sheet(QStringLiteral("Liste")); };
    // Each expected list starts with one empty entry, which the import writes before the cells of
    // column A. In the first case the empty A2 adds nothing. In the second case spaces and repeats
    // stay as they are, and column B is ignored. Number, date and truth-value cells become their
    // displayed text, using a decimal comma and "WAHR". A sheet with no cells leaves only the
    // empty entry.
    const QList<Case> cases = {
        {"empty cell skipped",
         b().text(QStringLiteral("A1"), QStringLiteral("Nord")).text(QStringLiteral("A3"), QStringLiteral("Süd")),
         {QString(), QStringLiteral("Nord"), QStringLiteral("Süd")}},
        {"rows kept as they are",
         b().text(QStringLiteral("A1"), QStringLiteral(" Nord "))
             .text(QStringLiteral("A2"), QStringLiteral("Nord"))
             .text(QStringLiteral("A3"), QStringLiteral("Nord"))
             .text(QStringLiteral("B1"), QStringLiteral("andere Spalte")),
         {QString(), QStringLiteral(" Nord "), QStringLiteral("Nord"), QStringLiteral("Nord")}},
        {"apostrophe kept",
         b().inlineText(QStringLiteral("A1"), QStringLiteral("St. Maria's")),
         {QString(), QStringLiteral("St. Maria's")}},
        {"numbers, dates and truth values as text",
         b().number(QStringLiteral("A1"), 12)
             .number(QStringLiteral("A2"), 2.5)
             .date(QStringLiteral("A3"), 39879)
             .boolean(QStringLiteral("A4"), true),
         {QString(), QStringLiteral("12"), QStringLiteral("2,5"), QStringLiteral("07.03.2009"),
          QStringLiteral("WAHR")}},
        {"nothing in the sheet", b(), {QString()}},
    };
    // A used range from row 5 to row 14 in column B: every used row of column A is read, the last too.
    XlsxBuilder late = b();
    // Starts with the one empty entry every import writes first.
    QStringList lateList{QString()};
    late.text(QStringLiteral("B5"), QStringLiteral("x"));
    // Ten rows, 5 through 14. Row 14 is included so that the last used row is shown to be read.
    for (int row = 5; row <= 14; ++row) {
        late.text(QStringLiteral("A%1").arg(row), QStringLiteral("Eintrag %1").arg(row));
        lateList << QStringLiteral("Eintrag %1").arg(row);
    }
    // The late case is built step by step, so it is appended to a copy of the fixed cases.
    QList<Case> all = cases;
    all.append({"used range below the top", late, lateList});

    for (const Case &c : all) {
        // Each case first adds "alt" to the list. Because it is absent from every expected list,
        // the import must remove it.
        fill(QStringLiteral("schule"), {QStringLiteral("alt")});
        // The same path is overwritten in every case.
        const QString file = dir.file(QStringLiteral("liste.xlsx"));
        c.sheet.save(file);
        FakeFileDialog dialog(file);
        messages.clear();
        // The answer must be queued before the click, because the import asks its question after
        // the file is chosen.
        messages.answerNext(true);
        // Index 0 selects the table schule.
        LookupListExchange(data.dmod(), dialog).btnTabImpExcelClick(0);
        EXPECT_EQ(list(QStringLiteral("schule")), c.list) << c.name;
        // Exactly two messages: the question naming the list and the file, then the info. No
        // warning is shown for skipped cells.
        EXPECT_EQ(messages.messages(),
                  (QList<Message>{{Kind::Question, QStringLiteral("Die Liste \"Schulen\" wird mit dem Inhalt von ") +
                                                       file + QStringLiteral(" überschrieben. Fortfahren?")},
                                  {Kind::Info, QStringLiteral("Import der Liste Schulen aus ") + file +
                                                   QStringLiteral(" wurde durchgeführt.")}}))
            << c.name;
        // value(0) returns a default request if the dialog was never asked, so the checks fail
        // instead of reading past the end. The import filter accepts .xls and .xlsx, while the
        // export offers only .xls.
        EXPECT_EQ(dialog.requests.value(0).title, QStringLiteral("Liste einlesen"));
        EXPECT_EQ(dialog.requests.value(0).filter, QStringLiteral("Excel-Dateien (*.xls *.xlsx)"));
        EXPECT_EQ(dialog.requests.value(0).mode, FileDialogRequest::Mode::Open);
    }
    // The import touches only the selected table; kiga, never filled in this test, stays empty.
    EXPECT_TRUE(list(QStringLiteral("kiga")).isEmpty());
}

// What the export writes, the import reads back: the same entries after the one empty entry.
TEST_F(LookupListExchangeTest, ExportedListReadsBack)
{
    const QStringList entries = {QStringLiteral("Kita Löwenzahn"), QStringLiteral("St. Maria's"), QStringLiteral("42"),
                                 QStringLiteral("=A1")};
    // The stored empty text becomes an empty row in the export and is skipped on import. Only the
    // single empty entry the import writes itself remains, hence one empty entry and not two.
    fill(QStringLiteral("kiga"), {QStringLiteral(""), entries[0], entries[1], entries[2], entries[3]});
    const QString file = dir.file(QStringLiteral("rund.xls"));
    FakeFileDialog dialog(file);
    // One dialog answers the same file for both the export and the import.
    LookupListExchange exchange(data.dmod(), dialog);
    exchange.btnTabExpExcelClick(1);
    // The answer is queued only for the import, because the export asks no question.
    messages.answerNext(true);
    exchange.btnTabImpExcelClick(1);
    // The export writes the entries sorted, and QString's operator< gives the same order here:
    // "42" < "=A1" < "Kita Löwenzahn" < "St. Maria's".
    QStringList sorted = entries;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(list(QStringLiteral("kiga")), QStringList{QString()} + sorted);
    // Three messages: the export's info, the import's question and the import's info.
    EXPECT_EQ(messages.messages().size(), 3);
}

TEST_F(LookupListExchangeTest, CancelOrNoChangesNothing)
{
    fill(QStringLiteral("schule"), {QStringLiteral("alt")});
    const QString file = dir.file(QStringLiteral("liste.xlsx"));
    XlsxBuilder().sheet(QStringLiteral("S")).text(QStringLiteral("A1"), QStringLiteral("neu")).save(file);

    // A default FakeFileDialog answers an empty path, which counts as cancelled.
    FakeFileDialog cancelled;
    // The file is chosen before the question is asked, so cancelling the dialog shows no message
    // at all.
    LookupListExchange(data.dmod(), cancelled).btnTabImpExcelClick(0);
    LookupListExchange(data.dmod(), cancelled).btnTabExpExcelClick(0);
    EXPECT_TRUE(messages.messages().isEmpty());
    // Both buttons did open the dialog before stopping.
    EXPECT_EQ(cancelled.requests.size(), 2);

    FakeFileDialog chosen(file);
    // Answering No after a file was chosen shows only the question and keeps "alt".
    messages.answerNext(false);
    LookupListExchange(data.dmod(), chosen).btnTabImpExcelClick(0);
    EXPECT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages()[0].kind, Kind::Question);
    EXPECT_EQ(list(QStringLiteral("schule")), QStringList{QStringLiteral("alt")});
}

// A file that is no workbook (or no regular file), a damaged one, an entry that cannot be stored, or a
// failing insert leaves the old list and shows the loading error.
TEST_F(LookupListExchangeTest, FailedImportKeepsTheOldList)
{
    fill(QStringLiteral("schule"), {QStringLiteral("alt"), QStringLiteral("bleibt")});
    const QStringList old = list(QStringLiteral("schule"));
    // The trigger aborts the second insert, after "Nord" was already written. The old list can
    // only come back whole if the replacement is undone as a unit.
    data.dmod().ExecSQL(QStringLiteral("create trigger stop before insert on schule when new.decode='Fehler' "
                                       "begin select raise(abort,'Eintrag abgelehnt'); end"));
    // A text file with an .xls name must be refused by its content, not by its extension.
    const QString text = dir.file(QStringLiteral("keine.xls"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Nord;Süd\n");
    }
    const QString refused = dir.file(QStringLiteral("abgelehnt.xlsx"));
    XlsxBuilder()
        .sheet(QStringLiteral("S"))
        .text(QStringLiteral("A1"), QStringLiteral("Nord"))
        .text(QStringLiteral("A2"), QStringLiteral("Fehler"))
        .text(QStringLiteral("A3"), QStringLiteral("Süd"))
        .save(refused);

    // A name code page 1252 cannot store is refused by row and column, not stored with "?".
    const QString unstorable = dir.file(QStringLiteral("zeichen.xlsx"));
    // A3 holds the name, with A2 empty. The error names sheet row 3 and column A, not a count of
    // entries.
    XlsxBuilder()
        .sheet(QStringLiteral("S"))
        .text(QStringLiteral("A1"), QStringLiteral("Nord"))
        .text(QStringLiteral("A3"), QStringLiteral("Schule Ayşe"))
        .save(unstorable);

    // Cells that point past the shared texts are damage, not empty cells.
    const QString nowhere = dir.file(QStringLiteral("verweise.xlsx"));
    // The cells refer to shared texts by number; the second sheet's text supplies at least text 0.
    // The error names A2, the first cell in row order whose number points past the texts, so the
    // bad -5 in A3 is never reached.
    XlsxBuilder()
        .rawSheet(QStringLiteral("S"), QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                                      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>99999999</v></c></row>"
                                                      "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>-5</v></c></row>"))
        .sheet(QStringLiteral("Texte"))
        .text(QStringLiteral("A1"), QStringLiteral("Nord"))
        .save(nowhere);
    // A bad reference in column C counts as damage too, so every cell is checked and not only
    // column A. A negative number is reported as it stands.
    const QString negative = dir.file(QStringLiteral("negativ.xlsx"));
    XlsxBuilder()
        .rawSheet(QStringLiteral("Liste"), QStringLiteral("<row r=\"4\"><c r=\"C4\" t=\"s\"><v>-5</v></c></row>"))
        .save(negative);

    // Only a regular file is read: a FIFO would never end its opening, a device its reading.
    const QString fifo = dir.file(QStringLiteral("fifo.xlsx"));
    // Opening a FIFO for reading blocks until a writer appears, so the file's type has to be
    // checked before it is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zeros = dir.file(QStringLiteral("null.xls"));
    // A symbolic link to an endless character device. The error calls it a device, so the check
    // follows the link.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeros));

    const QList<std::pair<QString, QString>> cases = {
        {text, QStringLiteral("Die Datei ") + text + QStringLiteral(" ist keine Excel-Arbeitsmappe.")},
        {nowhere, QStringLiteral("Die Datei ") + nowhere +
                      QStringLiteral(" ist keine lesbare Excel-Arbeitsmappe (sie ist beschädigt: die Zelle A2 im Blatt "
                                     "\"S\" verweist auf den Text Nr. 99999999, den es nicht gibt).")},
        {negative,
         QStringLiteral("Die Datei ") + negative +
             QStringLiteral(" ist keine lesbare Excel-Arbeitsmappe (sie ist beschädigt: die Zelle C4 im Blatt "
                            "\"Liste\" verweist auf den Text Nr. -5, den es nicht gibt).")},
        {fifo,
         QStringLiteral("Die Datei ") + fifo +
             QStringLiteral(" wird nicht gelesen, weil sie keine gewöhnliche Datei ist, sondern eine Pipe (FIFO).")},
        {zeros, QStringLiteral("Die Datei ") + zeros +
                    QStringLiteral(" wird nicht gelesen, weil sie keine gewöhnliche Datei ist, sondern ein Gerät.")},
        {refused, QStringLiteral("Eine Anweisung an die Datenbank %1 ist fehlgeschlagen. Meldung von SQLite: Eintrag "
                                 "abgelehnt")
                      .arg(data.file(QStringLiteral("data.db")))},
        {unstorable, QStringLiteral("Nicht speicherbares Zeichen \"ş\" in Spalte A in Zeile 3")},
    };
    // Each case clears the record, answers Yes and imports into schule. It expects exactly the
    // question and the error, the unchanged list and no open transaction.
    for (const auto &[file, reason] : cases) {
        messages.clear();
        messages.answerNext(true);
        FakeFileDialog dialog(file);
        LookupListExchange(data.dmod(), dialog).btnTabImpExcelClick(0);
        ASSERT_EQ(messages.messages().size(), 2);
        EXPECT_EQ(messages.messages()[1],
                  (Message{Kind::Error, QStringLiteral("Beim Laden ist folgender Fehler aufgetreten: ") + reason}));
        EXPECT_EQ(list(QStringLiteral("schule")), old);
        EXPECT_FALSE(data.dmod().DB.inTransaction());
    }
}

// Something that closes the connection in the middle of the import (its disconnect commits what was done
// so far) makes the import fail: it never reports a list as imported that it could not write whole.
TEST_F(LookupListExchangeTest, AnImportCutOffInItsMiddleIsNoSuccess)
{
    fill(QStringLiteral("kiga"), {QStringLiteral("alt")});
    const QString file = dir.file(QStringLiteral("liste.xlsx"));
    XlsxBuilder()
        .sheet(QStringLiteral("S"))
        .text(QStringLiteral("A1"), QStringLiteral("Nord"))
        .text(QStringLiteral("A2"), QStringLiteral("Süd"))
        .save(file);
    messages.answerNext(true);
    FakeFileDialog dialog(file);
    // The window's progress lets timers run while the import repaints; one of them closes the connection.
    struct Repaint final : WorkProgress
    {
        void setMaximum(int) override {}
        void step() override { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
    } progress;
    // With a timeout of 0 the timer fires at the next event processing. No event loop runs before
    // the import, so it fires inside step().
    QTimer::singleShot(0, [this] { data.dmod().DB.disconnect(); });
    // The progress object is passed by pointer; the other tests construct the exchange without
    // one.
    LookupListExchange(data.dmod(), dialog, &progress).btnTabImpExcelClick(1);
    ASSERT_EQ(messages.messages().size(), 2);
    EXPECT_EQ(messages.messages()[1],
              (Message{Kind::Error, QStringLiteral("Beim Laden ist folgender Fehler aufgetreten: Der Import wurde "
                                                   "unterbrochen, die Liste ist nicht vollständig.")}));
    // Only "Süd" is checked. Whatever the disconnect committed before it may remain.
    EXPECT_FALSE(list(QStringLiteral("kiga")).contains(QStringLiteral("Süd")));
}

TEST_F(LookupListExchangeTest, FailedExportShowsTheSavingError)
{
    // The target path lies in a directory that was never created, so the file cannot be written.
    fill(QStringLiteral("kiga"), {QStringLiteral("Nord")});
    const QString missing = dir.file(QStringLiteral("fehlt/kiga.xls"));
    FakeFileDialog dialog(missing);
    LookupListExchange(data.dmod(), dialog).btnTabExpExcelClick(1);
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages()[0].kind, Kind::Error);
    // Only the start of the message is fixed here; the text after it is not checked.
    EXPECT_TRUE(messages.messages()[0].text.startsWith(
        QStringLiteral("Beim Speichern ist folgender Fehler aufgetreten: Die Datei ") + missing +
        QStringLiteral(" kann nicht geschrieben werden")))
        << messages.messages()[0].text.toStdString();

    // A FIFO is no file to save into: refused, and it stays a FIFO.
    const QString fifo = dir.file(QStringLiteral("fifo.xls"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    messages.clear();
    dialog.answer = fifo;
    // The same dialog object is reused; changing its answer points the next export at the FIFO.
    LookupListExchange(data.dmod(), dialog).btnTabExpExcelClick(1);
    EXPECT_EQ(messages.messages(),
              (QList<Message>{
                  {Kind::Error, QStringLiteral("Beim Speichern ist folgender Fehler aufgetreten: Die Datei ") + fifo +
                                    QStringLiteral(" wird nicht geschrieben, weil sie keine gewöhnliche "
                                                   "Datei ist, sondern eine Pipe (FIFO).")}}));
    // The refused export neither replaced nor removed the FIFO.
    EXPECT_TRUE(isFifo(fifo));

    messages.clear();
    // With the table dropped, reading the list fails inside SQLite, and its text appears after the
    // database path.
    data.dmod().ExecSQL(QStringLiteral("drop table kiga"));
    dialog.answer = dir.file(QStringLiteral("kiga.xls"));
    LookupListExchange(data.dmod(), dialog).btnTabExpExcelClick(1);
    EXPECT_EQ(
        messages.messages(),
        (QList<Message>{
            {Kind::Error, QStringLiteral("Beim Speichern ist folgender Fehler aufgetreten: Eine Anweisung an die "
                                         "Datenbank %1 ist fehlgeschlagen. Meldung von SQLite: no such table: kiga")
                              .arg(data.file(QStringLiteral("data.db")))}}));
    // The failed query is not left active on query1.
    EXPECT_FALSE(data.dmod().query1.active());
    // No file remains at the chosen path after the query failed.
    EXPECT_FALSE(QFile::exists(dialog.answer));
}

} // namespace

/*
 * Tests of the master data import through MasterDataExchange::btnImportStammClick, plus the date
 * parser it uses. The import first asks a confirmation question and only then opens the file
 * dialog. It reads row 1 as column headers and each later row as a child for the table student.
 * Every row is validated before anything is written, children already stored are skipped, and
 * closing updates run over all children. A reload callback passed by the fixture counts the runs
 * that finished. Sheets are built as rows of text by sheetOf or as raw sheet XML, saved to scratch
 * files, and imported with the question answered Yes.
 */
#include "admin/MasterDataImport.h"

#include "FakeFileDialog.h"
#include "MessageRecorder.h"
#include "TestSupport.h"
#include "XlsxBuilder.h"
#include "admin/MasterDataExchange.h"
#include "foundation/Tdmod.h"
#include "platform/workbook/XlsWriter.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Kind = MessageKind;
using Message = MessageRecorder::Message;

// Asked before the file dialog. The \r\n\n line breaks must match exactly.
const QString kQuestion =
    QStringLiteral("Bitte stellen Sie sicher, dass Sie die Daten im Format der exportierbaren Vorlage "
                   "formatiert haben. Alle Felder müssen Textfelder sein.\r\n\nWollen Sie fortfahren?");
const QString kDone = QStringLiteral("Der Import wurde durchgeführt.");
// Appended to a validation message when a row is refused.
const QString kNotDone = QStringLiteral("\r\n\nDer Import wurde nicht durchgeführt!");

// A sheet given as rows of texts; row 1 holds the headers.
using Rows = QList<QStringList>;

// Rows[r][c] goes to sheet row r+1 in column c+1. An empty string writes no cell at all, so "" in
// Rows means an absent cell, not an empty text cell.
XlsxBuilder sheetOf(const Rows &rows)
{
    XlsxBuilder b;
    b.sheet(QStringLiteral("Kinder"));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isEmpty())
                b.text(ColumnLetter(c + 1) + QString::number(r + 1), rows[r][c]);
    return b;
}

class MasterDataImportTest : public ::testing::Test
{
protected:
    // Runs the import of the file, answering the question with Yes.
    void runImport(const QString &file)
    {
        messages.clear();
        messages.answerNext(true);
        FakeFileDialog dialog(file);
        // The lambda is the reload callback; reloads counts how often the import reached its end.
        MasterDataExchange(data.dmod(), dialog, [this] { ++reloads; }).btnImportStammClick();
        ASSERT_EQ(dialog.requests.size(), 1);
        EXPECT_EQ(dialog.requests[0].title, QStringLiteral("Stammdaten einlesen"));
        EXPECT_EQ(dialog.requests[0].filter, QStringLiteral("Excel-Dateien (*.xls *.xlsx)"));
        EXPECT_EQ(dialog.requests[0].mode, FileDialogRequest::Mode::Open);
    }
    void runImport(const XlsxBuilder &sheet)
    {
        // Every call overwrites the same kinder.xlsx.
        const QString file = dir.file(QStringLiteral("kinder.xlsx"));
        sheet.save(file);
        runImport(file);
    }
    // Drops the question, so the checks see only the outcome messages.
    QStringList lastMessages() const
    {
        QStringList list;
        for (const Message &m : messages.messages())
            if (m.kind != Kind::Question)
                list << m.text;
        return list;
    }
    int children() { return data.dmod().QueryInt(QStringLiteral("select count(*) from student")); }
    // One column of the child with that first name.
    QString field(const QString &vor, const QString &column)
    {
        return data.dmod().QueryStr(QStringLiteral("select ") + column + QStringLiteral(" from student where vor=?"),
                                    {vor});
    }

    DataFixture data;
    ScratchDir dir;
    MessageRecorder messages;
    int reloads = 0;
};

TEST_F(MasterDataImportTest, RowsBecomeChildren)
{
    // Headers match in any letter case. The unknown "Unbekannt" is ignored rather than refused. Of
    // the two AKTZ headers, the leftmost one is read. The second data row ends after column G, so
    // its later columns read as absent.
    XlsxBuilder b = sheetOf({
        {QStringLiteral("vor"), QStringLiteral("nach"), QStringLiteral("geb"), QStringLiteral("sex"),
         QStringLiteral("kiga"), QStringLiteral("KigaSeit"), QStringLiteral("foerdseit"), QStringLiteral("Unbekannt"),
         QStringLiteral("AKTZ"), QStringLiteral("aktz")},
        {QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("7.3.2009"), QStringLiteral("w"),
         QStringLiteral("j"), QString(), QString(), QStringLiteral("egal"), QStringLiteral("links"),
         QStringLiteral("rechts")},
        {QStringLiteral("Sean"), QStringLiteral("O'Neill"), QString(), QStringLiteral("M"), QString(), QString(),
         QStringLiteral("3")},
    });
    // These replace the text cells at C3 (the birth date) and F3 (KigaSeit) with a date cell and a
    // number cell.
    b.date(QStringLiteral("C3"), 40179).number(QStringLiteral("F3"), 12); // 01.01.2010 as a date cell; a number
    runImport(b);

    EXPECT_EQ(messages.messages(), (QList<Message>{{Kind::Question, kQuestion}, {Kind::Info, kDone}}));
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(data.dmod().DB.connected());
    ASSERT_EQ(children(), 2);
    // Birth dates are stored as year-month-day without leading zeros.
    EXPECT_EQ(field(QStringLiteral("Anna"), QStringLiteral("geb")), QStringLiteral("2009-3-7"));
    EXPECT_EQ(field(QStringLiteral("Anna"), QStringLiteral("sex")), QStringLiteral("W"));      // the closing update
    EXPECT_EQ(field(QStringLiteral("Anna"), QStringLiteral("kiga")), QStringLiteral("j"));     // as read
    EXPECT_EQ(field(QStringLiteral("Anna"), QStringLiteral("aktz")), QStringLiteral("links")); // leftmost header
    // An empty cell is stored as empty text, not NULL. A column absent from the sheet, notizen, is
    // stored the same way.
    EXPECT_EQ(field(QStringLiteral("Anna"), QStringLiteral("typeof(kigaseit)||':'||kigaseit")),
              QStringLiteral("text:"));
    EXPECT_EQ(field(QStringLiteral("Anna"), QStringLiteral("typeof(notizen)||':'||notizen")), QStringLiteral("text:"));
    // Columns absent from the sheet come out as "N".
    EXPECT_EQ(field(QStringLiteral("Anna"), QStringLiteral("anderespra||warfoerd")), QStringLiteral("NN"));
    EXPECT_EQ(field(QStringLiteral("Anna"), QStringLiteral("demok")), QStringLiteral("N"));
    // Each child gets a 32-digit uppercase hex guid, and the two children's guids differ.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$"))
                    .match(field(QStringLiteral("Anna"), QStringLiteral("guid")))
                    .hasMatch());
    EXPECT_NE(field(QStringLiteral("Anna"), QStringLiteral("guid")),
              field(QStringLiteral("Sean"), QStringLiteral("guid")));
    EXPECT_EQ(field(QStringLiteral("Sean"), QStringLiteral("nach")), QStringLiteral("O'Neill"));
    EXPECT_EQ(field(QStringLiteral("Sean"), QStringLiteral("geb")), QStringLiteral("2010-1-1"));
    EXPECT_EQ(field(QStringLiteral("Sean"), QStringLiteral("kiga")), QStringLiteral("N"));
    // A number cell for KigaSeit is stored as an SQLite integer, not as text.
    EXPECT_EQ(field(QStringLiteral("Sean"), QStringLiteral("typeof(kigaseit)||':'||kigaseit")),
              QStringLiteral("integer:12"));
    EXPECT_EQ(field(QStringLiteral("Sean"), QStringLiteral("foerdseit")), QStringLiteral("3"));
    EXPECT_EQ(field(QStringLiteral("Sean"), QStringLiteral("status1||date1||test1")), QString());
}

// A birth date with a time, as a spreadsheet keeps a date typed with one, is read as its date: as text
// and as a number shown as a date with a time.
TEST_F(MasterDataImportTest, DatesWithATimeAreReadAsTheirDate)
{
    XlsxBuilder b = sheetOf({
        {QStringLiteral("VOR"), QStringLiteral("NACH"), QStringLiteral("GEB"), QStringLiteral("SEX")},
        {QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("07.03.2019 12:00:00"), QStringLiteral("w")},
        {QStringLiteral("Ben"), QStringLiteral("Kurz"), QString(), QStringLiteral("m")},
        {QStringLiteral("Cem"), QStringLiteral("Ay"), QString(), QStringLiteral("m")},
    });
    // Serial dates whose fraction is the time of day: .5 is noon and .75 is 18:00. Both, one with
    // a time format and one without, keep the date 2019-3-7. The 18:00 value shows the time is
    // dropped, not rounded to the next day.
    b.date(QStringLiteral("C3"), 43531.5, QStringLiteral("dd.mm.yyyy hh:mm:ss")).date(QStringLiteral("C4"), 43531.75);
    runImport(b);
    EXPECT_EQ(lastMessages(), QStringList{kDone});
    EXPECT_EQ(
        data.dmod().QueryList(QStringLiteral("select vor||' '||geb from student order by id")),
        (QStringList{QStringLiteral("Anna 2019-3-7"), QStringLiteral("Ben 2019-3-7"), QStringLiteral("Cem 2019-3-7")}));
}

// The rules in the order they are tested; the first failing row decides and nothing is written.
TEST_F(MasterDataImportTest, ValidationStopsBeforeAnyWrite)
{
    // Ten headers in upper case, ending with NOTIZEN at index 9.
    const QStringList header = {QStringLiteral("VOR"),    QStringLiteral("NACH"),       QStringLiteral("GEB"),
                                QStringLiteral("SEX"),    QStringLiteral("KIGASEIT"),   QStringLiteral("FOERDSEIT"),
                                QStringLiteral("KIGA"),   QStringLiteral("ANDERESPRA"), QStringLiteral("WARFOERD"),
                                QStringLiteral("NOTIZEN")};
    // A row that passes every rule. KIGASEIT holds a whole number, and KIGA and ANDERESPRA take n
    // and J in either case.
    const QStringList valid = {QStringLiteral("Anna"),
                               QStringLiteral("Berg"),
                               QStringLiteral("07.03.2009"),
                               QStringLiteral("W"),
                               QStringLiteral("12"),
                               QString(),
                               QStringLiteral("n"),
                               QStringLiteral("J"),
                               QString(),
                               QString()};
    struct Case
    {
        int column; // the cell of the row that is changed
        QString value;
        QString message;
    };
    // In every case the changed row is sheet row 10: the header is row 1 and rows 2 to 9 are
    // valid. The sex value appears in upper case in its message ("x" gives "X"). An empty value
    // leaves two spaces in the text. Lengths are shown with a German thousands separator, 30001 as
    // "30.001".
    const QList<Case> cases = {
        {0, QString(), QStringLiteral("Leerer Vorname in Zeile 10")},
        {1, QString(), QStringLiteral("Leerer Nachname in Zeile 10")},
        {2, QStringLiteral("2009-03-07"), QStringLiteral("Ungültiges Datum 2009-03-07 in Zeile 10")},
        {2, QStringLiteral("31.02.2009"), QStringLiteral("Ungültiges Datum 31.02.2009 in Zeile 10")},
        {2, QStringLiteral("7.3"), QStringLiteral("Ungültiges Datum 7.3 in Zeile 10")},
        {2, QString(), QStringLiteral("Ungültiges Datum  in Zeile 10")},
        {3, QStringLiteral("x"), QStringLiteral("Ungültiges Geschlecht X in Zeile 10")},
        {3, QString(), QStringLiteral("Ungültiges Geschlecht  in Zeile 10")},
        {4, QStringLiteral("1,5"), QStringLiteral("Ungültige Zahl KIGASEIT in Zeile 10")},
        {5, QStringLiteral("zwei"), QStringLiteral("Ungültige Zahl FOERDSEIT in Zeile 10")},
        {6, QStringLiteral("ja"), QStringLiteral("Ungültige Angabe KIGA in Zeile 10")},
        {7, QStringLiteral("x"), QStringLiteral("Ungültige Angabe ANDERESPRA in Zeile 10")},
        {8, QStringLiteral("?"), QStringLiteral("Ungültige Angabe WARFOERD in Zeile 10")},
        // Names this setting meets that code page 1252 cannot store: refused, not stored as "?".
        {0, QStringLiteral("Ayşe"), QStringLiteral("Nicht speicherbares Zeichen \"ş\" in Spalte VOR in Zeile 10")},
        {1, QStringLiteral("Łukasz"), QStringLiteral("Nicht speicherbares Zeichen \"Ł\" in Spalte NACH in Zeile 10")},
        // Longer than the record dialog takes.
        {0, QString(256, QLatin1Char('a')),
         QStringLiteral("Zu langer Text in Spalte VOR in Zeile 10: 256 Zeichen, erlaubt sind höchstens 255")},
        {9, QString(30001, QLatin1Char('n')),
         QStringLiteral("Zu langer Text in Spalte NOTIZEN in Zeile 10: 30.001 Zeichen, erlaubt sind höchstens "
                        "30.000")},
    };
    for (const Case &c : cases) {
        Rows rows{header};
        // The eight valid rows get the first names Anna2 to Anna9, so they are distinct children.
        for (int r = 2; r <= 9; ++r)
            rows << QStringList(valid).replaceInStrings(QStringLiteral("Anna"), QStringLiteral("Anna%1").arg(r));
        QStringList broken = valid;
        broken[c.column] = c.value;
        // Row 11 is valid again; the refusal of row 10 stops the whole import all the same.
        rows << broken << valid; // a later row does not matter
        runImport(sheetOf(rows));
        EXPECT_EQ(lastMessages(), QStringList{c.message + kNotDone}) << c.message.toStdString();
        // Zero children shows that the eight valid rows before row 10 were not written either.
        EXPECT_EQ(children(), 0) << c.message.toStdString();
        EXPECT_EQ(reloads, 0);
    }
    // A sheet without the column SEX fails on its first data row.
    runImport(sheetOf({header.mid(0, 3), valid.mid(0, 3)}));
    EXPECT_EQ(lastMessages(), QStringList{QStringLiteral("Ungültiges Geschlecht  in Zeile 2") + kNotDone});
}

// Texts as long as the record dialog takes are imported whole.
TEST_F(MasterDataImportTest, TextsAsLongAsTheDialogTakesAreImportedWhole)
{
    // Exactly at the limits: 255 characters for VOR and 30000 for NOTIZEN.
    runImport(sheetOf({{QStringLiteral("VOR"), QStringLiteral("NACH"), QStringLiteral("GEB"), QStringLiteral("SEX"),
                        QStringLiteral("NOTIZEN")},
                       {QString(255, QLatin1Char('v')), QStringLiteral("Berg"), QStringLiteral("07.03.2009"),
                        QStringLiteral("W"), QString(30'000, QLatin1Char('n'))}}));
    EXPECT_EQ(lastMessages(), QStringList{kDone});
    // The stored lengths prove nothing was cut.
    EXPECT_EQ(data.dmod().QueryList(QStringLiteral("select length(vor)||' '||length(notizen) from student")),
              QStringList{QStringLiteral("255 30000")});
}

// A child with the same first name, surname and birth date is passed over, in whichever form its birth
// date was stored.
TEST_F(MasterDataImportTest, ChildrenAlreadyThereAreNotAddedAgain)
{
    // The two existing children have their birth dates stored in different forms.
    data.addStudent(QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("2009-3-7"));
    data.addStudent(QStringLiteral("Ben"), QStringLiteral("Kurz"),
                    QStringLiteral("2009-03-07")); // as the record dialog writes it
    const QStringList header = {QStringLiteral("VOR"), QStringLiteral("NACH"), QStringLiteral("GEB"),
                                QStringLiteral("SEX")};
    // Rows 1 and 2 of the data match the stored children by date, whatever the stored form, so
    // they are skipped. Anna with the 8th is a new child. The two Cem rows differ only in date
    // form and sex case, and only the first is stored. The lowercase "anna" counts as another
    // child, so names are compared with case.
    runImport(
        sheetOf({header,
                 {QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("07.03.2009"), QStringLiteral("W")},
                 {QStringLiteral("Ben"), QStringLiteral("Kurz"), QStringLiteral("7.3.2009"), QStringLiteral("M")},
                 {QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("08.03.2009"), QStringLiteral("W")},
                 {QStringLiteral("Cem"), QStringLiteral("Ay"), QStringLiteral("1.2.2010"), QStringLiteral("M")},
                 {QStringLiteral("Cem"), QStringLiteral("Ay"), QStringLiteral("01.02.2010"), QStringLiteral("m")},
                 {QStringLiteral("anna"), QStringLiteral("Berg"), QStringLiteral("07.03.2009"), QStringLiteral("W")}}));
    EXPECT_EQ(lastMessages(), QStringList{kDone});
    EXPECT_EQ(
        data.dmod().QueryList(QStringLiteral("select vor||' '||geb from student order by id")),
        (QStringList{QStringLiteral("Anna 2009-3-7"), QStringLiteral("Ben 2009-03-07"), QStringLiteral("Anna 2009-3-8"),
                     QStringLiteral("Cem 2010-2-1"), QStringLiteral("anna 2009-3-7")}));
}

// The closing updates act on every child; a sheet with only its header row writes nothing else.
TEST_F(MasterDataImportTest, HeaderOnlySheetRunsTheClosingUpdates)
{
    // Neither existing child has a row in the sheet, so any change to them comes from the closing
    // updates.
    data.addStudent(QStringLiteral("Anna"), QStringLiteral("Berg"));
    data.addStudent(QStringLiteral("Demo"), QStringLiteral("Kind"));
    data.dmod().ExecSQL(QStringLiteral("update student set demok='', sex='w' where vor='Anna'"));
    data.dmod().ExecSQL(QStringLiteral("update student set demok='J' where vor='Demo'"));
    // The sheet holds only a header row, so no child is added, yet the import counts as done and
    // the reload still runs.
    runImport(sheetOf({{QStringLiteral("VOR"), QStringLiteral("NACH")}}));
    EXPECT_EQ(lastMessages(), QStringList{kDone});
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(children(), 2);
    // An empty demok became "N" and a lowercase sex became "W". Demo's "J" is left as it was.
    EXPECT_EQ(field(QStringLiteral("Anna"), QStringLiteral("demok||sex")), QStringLiteral("NW"));
    EXPECT_EQ(field(QStringLiteral("Demo"), QStringLiteral("demok")), QStringLiteral("J"));
}

// A template filled in and saved as XLS reads back; a column added to the table is imported too.
TEST_F(MasterDataImportTest, FilledTemplateAsXls)
{
    data.dmod().DB.connect();
    // A column added only to the table must still appear in the template and be imported.
    data.dmod().ExecSQL(QStringLiteral("alter table student add column elternbrief text"));
    const QString file = dir.file(QStringLiteral("vorlage.xls"));
    FakeFileDialog dialog(file);
    MasterDataExchange(data.dmod(), dialog).writeTemplate(file);

    // The user's copy: the template's header row with one data row under it.
    const auto reader = openWorkbook(file);
    const Worksheet header = reader->sheet(0);
    XlsWorkbook filled;
    XlsSheet &sheet = filled.addSheet(QStringLiteral("Stammdaten"));
    const QHash<QString, QString> values = {{QStringLiteral("VOR"), QStringLiteral("Jörg")},
                                            {QStringLiteral("NACH"), QStringLiteral("Weiß")},
                                            {QStringLiteral("GEB"), QStringLiteral("29.02.2012")},
                                            {QStringLiteral("SEX"), QStringLiteral("m")},
                                            {QStringLiteral("ELTERNBRIEF"), QStringLiteral("ja")}};
    // Copies every header of the template into a new XLS as text cells. Values are filled by
    // header name, and values.value() gives an empty text for every other header.
    for (int c = 1; c <= header.usedRange().lastColumn; ++c) {
        const QString name = header.cell(1, c).text;
        sheet.setText(1, c, name);
        sheet.setText(2, c, values.value(name));
    }
    const QString user = dir.file(QStringLiteral("ausgefuellt.xls"));
    filled.save(user);

    runImport(user);
    EXPECT_EQ(lastMessages(), QStringList{kDone});
    // ELTERNBRIEF's "ja" is stored as given. The leap day 29.02.2012 is accepted, and "m" is
    // stored upper case.
    EXPECT_EQ(field(QStringLiteral("Jörg"), QStringLiteral("nach||' '||geb||' '||sex||' '||elternbrief")),
              QStringLiteral("Weiß 2012-2-29 M ja"));
}

TEST_F(MasterDataImportTest, NoCancelAndUnreadableFile)
{
    // Answering No ends the import before the dialog is even opened.
    messages.answerNext(false);
    FakeFileDialog notAsked(dir.file(QStringLiteral("x.xlsx")));
    MasterDataExchange(data.dmod(), notAsked).btnImportStammClick();
    EXPECT_TRUE(notAsked.requests.isEmpty());
    EXPECT_EQ(messages.messages(), (QList<Message>{{Kind::Question, kQuestion}}));

    messages.clear();
    messages.answerNext(true);
    FakeFileDialog cancelled;
    MasterDataExchange(data.dmod(), cancelled).btnImportStammClick();
    EXPECT_EQ(messages.messages(), (QList<Message>{{Kind::Question, kQuestion}}));

    const QString text = dir.file(QStringLiteral("kinder.xls"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("VOR;NACH\n");
    }
    // Connected beforehand, to show that the failed import leaves the connection closed
    // afterwards.
    data.dmod().DB.connect();
    runImport(text);
    // This import puts its error after a "\r\n\n" line break, unlike the lookup list import.
    EXPECT_EQ(lastMessages(), QStringList{QStringLiteral("Beim Laden ist ein Fehler aufgetreten:\r\n\nDie Datei ") +
                                          text + QStringLiteral(" ist keine Excel-Arbeitsmappe.")});
    EXPECT_FALSE(data.dmod().DB.connected());
    EXPECT_EQ(reloads, 0);
}

// A workbook whose cells point past its shared texts is damaged, not a sheet with empty cells; a FIFO or
// a device is no workbook file at all. Either is refused and nothing is stored.
TEST_F(MasterDataImportTest, DamagedWorkbooksAndSpecialFilesStoreNothing)
{
    // The notes of the first child point nowhere: read as empty, Mia would be stored without them.
    const QStringList names = {QStringLiteral("VOR"), QStringLiteral("NACH"), QStringLiteral("GEB"),
                               QStringLiteral("SEX"), QStringLiteral("NOTIZEN")};
    const QStringList values = {QStringLiteral("Mia"), QStringLiteral("Berger"), QStringLiteral("7.3.2019"),
                                QStringLiteral("w")};
    // The header cells refer to shared texts 0 to 4 by number. The second sheet's five names put
    // those texts into the workbook.
    QString rows = QStringLiteral("<row r=\"1\">");
    for (int i = 0; i < names.size(); ++i)
        rows += QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(ColumnLetter(i + 1) + QLatin1Char('1')).arg(i);
    rows += QStringLiteral("</row><row r=\"2\">");
    // Row 2's four values are inline strings, so they need no shared text.
    for (int i = 0; i < values.size(); ++i)
        rows += QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>")
                    .arg(ColumnLetter(i + 1) + QLatin1Char('2'), values[i]);
    // Its text number: one past the texts, or none at all.
    const auto notes = [&](const QString &file, const QString &index) {
        XlsxBuilder book;
        book.rawSheet(QStringLiteral("Kinder"),
                      rows + QStringLiteral("<c r=\"E2\" t=\"s\"><v>%1</v></c></row>").arg(index))
            .sheet(QStringLiteral("Texte"));
        for (int i = 0; i < names.size(); ++i)
            book.text(ColumnLetter(i + 1) + QStringLiteral("1"), names[i]);
        book.save(file);
        return file;
    };
    // Points one far past the shared texts.
    const QString far = notes(dir.file(QStringLiteral("weit.xlsx")), QStringLiteral("99999999"));
    // A blank number names no text at all and gets an error of its own.
    const QString none = notes(dir.file(QStringLiteral("ohne.xlsx")), QStringLiteral(" "));
    const QString fifo = dir.file(QStringLiteral("fifo.xlsx"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zeros = dir.file(QStringLiteral("null.xlsx"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeros));
    const QList<std::pair<QString, QString>> cases = {
        {far, QStringLiteral("Die Datei ") + far +
                  QStringLiteral(" ist keine lesbare Excel-Arbeitsmappe (sie ist beschädigt: die Zelle E2 im Blatt "
                                 "\"Kinder\" verweist auf den Text Nr. 99999999, den es nicht gibt).")},
        {none, QStringLiteral("Die Datei ") + none +
                   QStringLiteral(" ist keine lesbare Excel-Arbeitsmappe (sie ist beschädigt: die Zelle E2 im Blatt "
                                  "\"Kinder\" verweist auf einen Text, ohne dessen Nummer zu nennen).")},
        {fifo,
         QStringLiteral("Die Datei ") + fifo +
             QStringLiteral(" wird nicht gelesen, weil sie keine gewöhnliche Datei ist, sondern eine Pipe (FIFO).")},
        {zeros, QStringLiteral("Die Datei ") + zeros +
                    QStringLiteral(" wird nicht gelesen, weil sie keine gewöhnliche Datei ist, sondern ein Gerät.")},
    };
    for (const auto &[file, reason] : cases) {
        // Every case must store no child and must not call the reload.
        runImport(file);
        EXPECT_EQ(lastMessages(), QStringList{QStringLiteral("Beim Laden ist ein Fehler aufgetreten:\r\n\n") + reason});
        EXPECT_EQ(children(), 0);
        EXPECT_EQ(reloads, 0);
    }
}

// A database error in the middle keeps the rows written before it and skips the closing updates.
TEST_F(MasterDataImportTest, DatabaseErrorKeepsEarlierRows)
{
    data.dmod().DB.connect();
    // The trigger aborts the insert of the second data row only.
    data.dmod().ExecSQL(QStringLiteral("create trigger stop before insert on student when new.vor='Fehler' "
                                       "begin select raise(abort,'abgelehnt'); end"));
    const QStringList header = {QStringLiteral("VOR"), QStringLiteral("NACH"), QStringLiteral("GEB"),
                                QStringLiteral("SEX")};
    runImport(
        sheetOf({header,
                 {QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("7.3.2009"), QStringLiteral("w")},
                 {QStringLiteral("Fehler"), QStringLiteral("Berg"), QStringLiteral("7.3.2009"), QStringLiteral("w")},
                 {QStringLiteral("Cem"), QStringLiteral("Ay"), QStringLiteral("7.3.2009"), QStringLiteral("m")}}));
    EXPECT_EQ(lastMessages(),
              QStringList{QStringLiteral("Beim Laden ist ein Fehler aufgetreten:\r\n\nEine Anweisung an "
                                         "die Datenbank %1 ist fehlgeschlagen. Meldung von SQLite: "
                                         "abgelehnt")
                              .arg(data.file(QStringLiteral("data.db")))});
    // Anna stays, written before the error, with her sex still lowercase, so the closing updates
    // did not run. Cem, after the error, was never written.
    EXPECT_EQ(data.dmod().QueryList(QStringLiteral("select vor||sex from student")),
              QStringList{QStringLiteral("Annaw")});
    EXPECT_EQ(reloads, 0);
}

TEST(MasterDataImportDates, ProgramDateFormOnly)
{
    // With the time allowed, the day and month may have one or two digits, with spaces around
    // them. An optional time of hours and minutes, with or without seconds, may follow. The parser
    // rejects 29.02 of a non-leap year, the ISO form, slashes, a text with no year, the hour 24,
    // an hour alone, trailing words and the empty text.
    const QList<std::pair<QString, QDate>> cases = {
        {QStringLiteral("7.3.2009"), QDate(2009, 3, 7)},
        {QStringLiteral("07.03.2009"), QDate(2009, 3, 7)},
        {QStringLiteral(" 7.3.2009 "), QDate(2009, 3, 7)},
        {QStringLiteral("29.02.2012"), QDate(2012, 2, 29)},
        {QStringLiteral("29.02.2013"), QDate()},
        {QStringLiteral("2009-03-07"), QDate()},
        {QStringLiteral("7/3/2009"), QDate()},
        {QStringLiteral("7.3."), QDate()},
        // A spreadsheet's date with a time, as text.
        {QStringLiteral("07.03.2009 10:00"), QDate(2009, 3, 7)},
        {QStringLiteral("07.03.2019 12:00:00"), QDate(2019, 3, 7)},
        {QStringLiteral("7.3.2019 0:00:00 "), QDate(2019, 3, 7)},
        {QStringLiteral("07.03.2019 24:00"), QDate()},
        {QStringLiteral("07.03.2019 12"), QDate()},
        {QStringLiteral("07.03.2019 12:00 Uhr"), QDate()},
        {QString(), QDate()},
    };
    for (const auto &[text, date] : cases) {
        EXPECT_EQ(parseProgramDate(text, true), date) << text.toStdString();
        // Elsewhere (the options' age limits) only the date itself is a date.
        if (text.contains(QLatin1Char(':'))) {
            EXPECT_EQ(parseProgramDate(text), QDate()) << text.toStdString();
        }
    }
}

} // namespace

/*
 * Tests the results export to an xls workbook. SetUp writes test definitions into a config folder,
 * reads them through a config file system that ctx() points at, and enables tests 1, 2 and 21 but
 * not 3. addChildren fills the data set with four children and their results. runExport drives
 * ResultsExport through a FakeFileDialog that names a file in the scratch folder and checks that
 * exactly one save request was made. The tests read the workbook back one column at a time, while
 * MessageRecorder collects the notices and answers the demonstration question. Cases cover layout,
 * formats seen through a LibreOffice conversion, names versus initials, an empty data set,
 * cancelling, errors, links and FIFOs, and the name helpers.
 */
#include "admin/ResultsExport.h"

#include "FakeFileDialog.h"
#include "LibreOffice.h"
#include "MessageRecorder.h"
#include "ReportFixture.h"
#include "TestSupport.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "foundation/TozmZipFileSys.h"
#include "platform/IniFile.h"
#include "platform/workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// ASSERT_TRUE returns only from this helper; the test goes on but is marked failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The labels of column A as the test definitions below give them.
const QStringList kLabels = {
    QStringLiteral("ID"),
    QStringLiteral("Stammdaten"),
    QStringLiteral("Geburtstag"),
    QStringLiteral("Geschlecht"),
    QStringLiteral("ID-Nr."),
    QStringLiteral("Kindergarten"),
    QStringLiteral("Einrichtung"),
    QStringLiteral("Seit (Wochen)"),
    QStringLiteral("Schule"),
    QStringLiteral("Geburtsland"),
    QStringLiteral("Geburtsland Mutter"),
    QStringLiteral("Geburtsland Vater"),
    QStringLiteral("Andere Spachen"),
    QStringLiteral("Sprache Vater"),
    QStringLiteral("Sprache Mutter"),
    QStringLiteral("Beste Sprache"),
    QStringLiteral("War in Förderung"),
    QStringLiteral("Förderung seit"),
    QStringLiteral("Sprachkursbez."),
    // Row 20 on: variants in descending order; the disabled TEST3 and TEST21 (above 20) are left out.
    QStringLiteral("ruvo-zunderfeld Zwei"),
    QStringLiteral("Nochmal "),
    QStringLiteral("i1 Ball"),
    QStringLiteral("i2 STEP3"),
    QStringLiteral("?? Haus"),
    QStringLiteral("i3 Letzter"),
    QStringLiteral("Kurztest"),
    QStringLiteral("Wortschatz "),
    QStringLiteral("i1 Ball"),
    QStringLiteral("i2 STEP3"),
    QStringLiteral("?? Haus"),
    QStringLiteral("i3 Letzter"),
    QStringLiteral("Leer "),
};

class ResultsExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(dir.file(QStringLiteral("config")));
        // Lines end in CRLF; TEST1's title has spaces at both ends and two score definitions,
        // TEST2 one, and TEST3 and TEST21 exist only to be left out.
        writeFile(dir.file(QStringLiteral("config/tests.ini")),
                  "[general]\r\nslot1=de\r\nslot2=tr\r\n"
                  "[TEST1]\r\ntitle= Ruvo-Zunderfeld Kurztest \r\nlanguage=1\r\npart1=teil1\r\npart2=teil2\r\n"
                  "score1=1\r\nscore1name=Wortschatz\r\nscore1good=3\r\nscore1ok=2\r\nscore3=2\r\nscore3name=Leer\r\n"
                  "[TEST2]\r\ntitle=ruvo-zunderfeld Zwei\r\nlanguage=2\r\npart1=teil1\r\nscore1=1\r\n"
                  "score1name=Nochmal\r\nscore1good=1\r\nscore1ok=1\r\n"
                  "[TEST3]\r\ntitle=Aus\r\npart1=teil1\r\nscore1=1\r\nscore1name=X\r\n"
                  "[TEST21]\r\ntitle=Zu hoch\r\n");
        // Unscored steps, a step without ident and desc, a gap before step 7.
        writeFile(dir.file(QStringLiteral("config/teil1.ini")),
                  "[STEP1]\r\nident=e1\r\ndesc=Einleitung\r\ndontcount=1\r\n[STEP2]\r\nident=i1\r\ndesc=Ball\r\n"
                  "[STEP3]\r\nident=i2\r\n[STEP4]\r\ndontcount=0\r\ndesc=Haus\r\n[STEP5]\r\ndontcount=ja\r\n"
                  "[STEP7]\r\nident=i3\r\ndesc=Letzter\r\n");
        writeFile(dir.file(QStringLiteral("config/teil2.ini")), "[STEP1]\r\ndontcount=1\r\n");
        // Kept in the fixture because ctx() holds only the raw pointer.
        configFS = std::make_unique<TozmZipFileSys>(dir.file(QStringLiteral("config.lib")), true);
        ctx().configFS = configFS.get();
        // Enables tests 1, 2 and 21 and disables 3; kLabels still lists no row for 21.
        for (int n : {1, 2, 3, 21})
            ctx().testEnabled[size_t(n)] = n != 3;
    }

    // Four children: Anna in slot 1 with test 1 and another variant in slot 2, one without results,
    // one with all answers right, and a demonstration entry.
    void addChildren()
    {
        Tdmod &dmod = data.dmod();
        const QString anna = data.addStudent(QStringLiteral("Anna"), QStringLiteral("berg"));
        dmod.ExecSQL(QStringLiteral("update student set sex='W', aktz='A-7', kiga='J', kigabez='Sonne', kigaseit=12, "
                                    "anderespra='N', foerdseit=3.5, test1=1, date1='2024-9-1', status1='1', "
                                    "test2=5, date2='2024-9-2', status2='1' where id=?"),
                     {anna});
        // Slot 1, first test part: steps 2 and 7 right, 3 wrong, 4 missing, the unscored step 1. Slot 2 is another
        // variant's.
        addResults(dmod, anna, {{1, 1, 1, -1, -1}, {1, 1, 2, 0, 0}, {1, 1, 3, 1, 0}, {1, 1, 7, 2, 2}, {2, 1, 2, 1, 1}});
        // A child without a first name and without results, used for empty blocks and the "?W"
        // initials.
        data.addStudent(QString(), QStringLiteral("Weber"));
        // A first name that starts with a non-ASCII letter, to check initials beyond ASCII.
        const QString emil =
            data.addStudent(QStringLiteral("ämil"), QStringLiteral("zorn"), QStringLiteral("2018-12-24"));
        dmod.ExecSQL(QStringLiteral("update student set test1=1, date1='2024-10-1' where id=?"), {emil});
        addResults(dmod, emil, {{1, 1, 2, 0, 0}, {1, 1, 3, 0, 0}, {1, 1, 4, 1, 1}, {1, 2, 1, -1, -1}});
        // The only demonstration entry; it has a slot 2 result for test 2, so it fills TEST2's
        // block.
        const QString demo = data.addStudent(QStringLiteral("Kind"), QStringLiteral("Demo"));
        dmod.ExecSQL(QStringLiteral("update student set demok='J', test2=2, date2='2024-9-3' where id=?"), {demo});
        addResults(dmod, demo, {{2, 1, 2, 1, 0}});
    }

    QString runExport(bool anonymous)
    {
        const QString file = dir.file(QStringLiteral("ergebnisse.xls"));
        FakeFileDialog dialog(file);
        ResultsExport(data.dmod(), dialog).btnErgExpExcelClick(anonymous);
        // One save dialog per export, with this German title and the xls suffix.
        EXPECT_EQ(dialog.requests.size(), 1);
        EXPECT_EQ(dialog.requests.value(0).title, QStringLiteral("Ergebnisexport speichern"));
        EXPECT_EQ(dialog.requests.value(0).mode, FileDialogRequest::Mode::Save);
        EXPECT_EQ(dialog.requests.value(0).defaultSuffix, QStringLiteral("xls"));
        return file;
    }

    static QStringList column(const Worksheet &sheet, int c)
    {
        QStringList out;
        for (int r = 1; r <= sheet.usedRange().lastRow; ++r) {
            const CellValue v = sheet.cell(r, c);
            // Number cells get a "#" in front, so a step result 1 is told apart from the text "1".
            out << (v.type == CellValue::Type::Number ? QStringLiteral("#") + v.toText() : v.text);
        }
        return out;
    }

    DataFixture data;
    ScratchDir dir;
    MessageRecorder messages;
    std::unique_ptr<TozmZipFileSys> configFS;
};

// Asked only when some child is marked as a demonstration entry; the answer decides whether such
// children get a column.
const MessageRecorder::Message kDemoQuestion{
    MessageKind::Question, QStringLiteral("Wollen Sie als Demo-Einträge markierte Kinder mit exportieren?")};
const MessageRecorder::Message kDone{MessageKind::Info, QStringLiteral("Export durchgeführt.")};

TEST_F(ResultsExportTest, OneColumnPerChildAndOneRowPerItem)
{
    addChildren();
    messages.answerNext(true);
    const QString file = runExport(true);
    EXPECT_EQ(messages.messages(), (QList<MessageRecorder::Message>{kDemoQuestion, kDone}));
    // The export closes the main connection when it is done.
    EXPECT_FALSE(data.dmod().DB.connected());

    const auto reader = openWorkbook(file);
    ASSERT_EQ(reader->sheetCount(), 1);
    EXPECT_EQ(reader->sheetName(0), QStringLiteral("Ergebnisse"));
    const Worksheet sheet = reader->sheet(0);
    // Column A holds the labels and columns B to E the four children, the demonstration entry
    // included because the question was answered yes.
    EXPECT_EQ(sheet.usedRange().lastColumn, 5);
    EXPECT_EQ(column(sheet, 1), kLabels);

    // Every value is text but the step results; the master data as stored, the birth date as shown.
    QStringList anna = {QStringLiteral("1"),
                        QStringLiteral("AB"),
                        QStringLiteral("01.05.2019"),
                        QStringLiteral("W"),
                        QStringLiteral("A-7"),
                        QStringLiteral("J"),
                        QStringLiteral("Sonne"),
                        QStringLiteral("12"),
                        QString(),
                        QString(),
                        QString(),
                        QString(),
                        QStringLiteral("N"),
                        QString(),
                        QString(),
                        QString(),
                        QString(),
                        QStringLiteral("3.5"),
                        QString()};
    // Test 2 is not Anna's: its block stays empty. Test 1: the part rated, the steps marked.
    anna += QStringList(6);
    // Wortschatz counts right steps: Anna's two reach score1ok=2 but not score1good=3, giving
    // "nicht förderbedürftig (2)"; Emil's three give "gut (3)". Leer shows "Fehlt".
    anna += {QString(),
             QStringLiteral("nicht förderbedürftig (2)"),
             QStringLiteral("#1"),
             QStringLiteral("#0"),
             QString(),
             QStringLiteral("#1"),
             QStringLiteral("Fehlt")};
    EXPECT_EQ(column(sheet, 2), anna);

    const QStringList weber = column(sheet, 3);
    // The anonymous export shows initials, with "?" for the empty first name.
    EXPECT_EQ(weber.mid(0, 3), (QStringList{QStringLiteral("2"), QStringLiteral("?W"), QStringLiteral("01.05.2019")}));
    // Without a result database, every test block of the column stays empty.
    EXPECT_EQ(weber.mid(3), QStringList(int(weber.size()) - 3)) << "no result database: empty blocks";

    const QStringList emil = column(sheet, 4);
    // The ä stays as it is while z becomes Z.
    EXPECT_EQ(emil.value(1), QStringLiteral("äZ"));
    // From row 27: the rating, then steps i1, i2 and the unnamed step 4 right, step 7 empty, and
    // Leer missing.
    EXPECT_EQ(emil.mid(26), (QStringList{QStringLiteral("gut (3)"), QStringLiteral("#1"), QStringLiteral("#1"),
                                         QStringLiteral("#1"), QString(), QStringLiteral("Fehlt")}));

    const QStringList demo = column(sheet, 5);
    EXPECT_EQ(demo.value(1), QStringLiteral("KD"));
    // The demonstration entry's only wrong step rates TEST2's Nochmal score 0.
    EXPECT_EQ(demo.mid(20, 5), (QStringList{QStringLiteral("förderbedürftig (0)"), QStringLiteral("#0"), QString(),
                                            QString(), QString()}));
}

TEST_F(ResultsExportTest, FillsBoldOutlineAndCentring)
{
    if (!LibreOffice::available())
        GTEST_SKIP() << "soffice is not installed";
    addChildren();
    messages.answerNext(true);
    // Formats are checked on an xlsx conversion, since XlsxFormats reads that format.
    const QString xlsx = LibreOffice::convert(runExport(false), QStringLiteral("xlsx"), dir.path());
    const XlsxFormats formats(xlsx);
    const struct
    {
        const char *cell;
        const char *fill;
    } fills[] = {
        {"B27", "99CC00"}, {"B28", "CCFFCC"}, {"B29", "FF99CC"}, {"B30", "FFFFCC"}, {"B32", "FFFFCC"},
        {"D27", "339966"}, {"E21", "FF6600"}, {"B21", ""},       {"C27", ""},       {"A27", ""},
    };
    for (const auto &f : fills)
        EXPECT_EQ(formats.cell(1, QLatin1String(f.cell)).fill, QLatin1String(f.fill)) << f.cell;
    for (const char *bold : {"A2", "A20", "A26"})
        EXPECT_TRUE(formats.cell(1, QLatin1String(bold)).bold) << bold;
    for (const char *plain : {"A1", "A21", "B2"})
        EXPECT_FALSE(formats.cell(1, QLatin1String(plain)).bold) << plain;
    // Centring reaches as far as column IU and row 1000, so B1001 is left general like column A.
    for (const char *centred : {"B1", "E27", "IU1000"})
        EXPECT_EQ(formats.cell(1, QLatin1String(centred)).horizontal, QStringLiteral("center")) << centred;
    for (const char *general : {"A1", "A27", "B1001"})
        EXPECT_TRUE(formats.cell(1, QLatin1String(general)).horizontal.isEmpty()) << general;
    // Master data rows and step rows sit one outline level below their heading and score rows.
    const QList<std::pair<int, int>> levels = {{2, 0},  {3, 1},  {19, 1}, {20, 0}, {21, 0}, {22, 1},
                                               {25, 1}, {26, 0}, {27, 0}, {31, 1}, {32, 0}};
    for (const auto &[row, level] : levels)
        EXPECT_EQ(formats.outlineLevel(1, row), level) << row;
    EXPECT_GT(formats.columnWidth(1, 1), 15);
}

TEST_F(ResultsExportTest, NamesAndTheDemonstrationEntries)
{
    addChildren();
    messages.answerNext(false);
    // Answering no leaves the demonstration entry out, and a named export shows "first last".
    const Worksheet sheet = readFirstSheet(runExport(false));
    EXPECT_EQ(sheet.usedRange().lastColumn, 4);
    EXPECT_EQ(sheet.cell(2, 2).text, QStringLiteral("Anna berg"));
    // An empty first name still leaves the separating space in front of the surname.
    EXPECT_EQ(sheet.cell(2, 3).text, QStringLiteral(" Weber"));
    EXPECT_EQ(sheet.cell(2, 4).text, QStringLiteral("ämil zorn"));
    EXPECT_EQ(messages.messages(), (QList<MessageRecorder::Message>{kDemoQuestion, kDone}));
}

// Without children: no question, only the labels. A child whose mark is empty is no demonstration entry.
TEST_F(ResultsExportTest, WithoutChildrenOnlyTheLabels)
{
    Worksheet sheet = readFirstSheet(runExport(true));
    EXPECT_EQ(sheet.usedRange().lastColumn, 1);
    EXPECT_EQ(column(sheet, 1), kLabels);
    EXPECT_EQ(messages.messages(), QList<MessageRecorder::Message>{kDone});

    data.addStudent(QStringLiteral("Ohne"), QStringLiteral("Marke"));
    // A null mark counts as not a demonstration entry, so the child gets its column.
    data.dmod().ExecSQL(QStringLiteral("update student set demok=null"));
    sheet = readFirstSheet(runExport(true));
    EXPECT_EQ(sheet.cell(2, 2).text, QStringLiteral("OM"));
}

TEST_F(ResultsExportTest, CancelledDialogWritesNothing)
{
    // Without an answer, the dialog acts as cancelled: no message and no file.
    FakeFileDialog dialog;
    ResultsExport(data.dmod(), dialog).btnErgExpExcelClick(true);
    EXPECT_EQ(dialog.requests.size(), 1);
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ResultsExportTest, ErrorsEndTheExportWithoutAFile)
{
    const QString prefix = QStringLiteral("Beim Speichern ist ein Fehler aufgetreten:\r\n\n");
    // 255 children fill the columns B to IV; the 256th has no column.
    data.dmod().DB.connect();
    data.dmod().DB.beginTransaction();
    for (int i = 0; i < 256; ++i)
        data.dmod().ExecSQL(QStringLiteral("insert into student(vor,nach,geb,demok) values('K',?,'2019-1-1','N')"),
                            {i});
    data.dmod().DB.commit();
    const QString file = runExport(true);
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().first().kind, MessageKind::Error);
    EXPECT_TRUE(
        messages.messages().first().text.startsWith(prefix + QStringLiteral("Die Zelle in Zeile 1, Spalte 257")))
        << messages.messages().first().text.toStdString();
    // The failed export leaves no file behind and still closes the connection.
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(data.dmod().DB.connected());

    // A variant whose language names no slot fails for the first child with results.
    messages.clear();
    // Keeps child 1 and gives it a result database, so the broken variant is reached.
    data.dmod().ExecSQL(QStringLiteral("delete from student where id>1"));
    addResults(data.dmod(), QStringLiteral("1"), {});
    // Language 7 names no slot in the rewritten definitions, so reading the variant fails and the
    // message quotes "7".
    writeFile(dir.file(QStringLiteral("config/tests.ini")), "[TEST1]\r\ntitle=Kaputt\r\nlanguage=7\r\n");
    runExport(true);
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.messages().first().text.startsWith(prefix)) << messages.messages().first().text.toStdString();
    EXPECT_TRUE(messages.messages().first().text.contains(QStringLiteral("\"7\"")));
    EXPECT_FALSE(QFile::exists(file));
    // The connection to the test definitions is closed after the error too.
    EXPECT_FALSE(data.dmod().DBTe.connected());
}

// The export goes through a link into the file it names (the link stays); a FIFO is refused before
// anything is written and stays a FIFO.
TEST_F(ResultsExportTest, WritesThroughALinkAndNeverOverAFifo)
{
    const QString file = dir.file(QStringLiteral("ergebnisse.xls"));
    const QString link = dir.file(QStringLiteral("verweis.xls"));
    // The dialog answers with a symbolic link to a file that does not exist yet.
    ASSERT_TRUE(QFile::link(file, link));
    FakeFileDialog dialog(link);
    ResultsExport(data.dmod(), dialog).btnErgExpExcelClick(true);
    EXPECT_EQ(messages.messages(), QList<MessageRecorder::Message>{kDone});
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFirstSheet(file).cell(1, 1).text, QStringLiteral("ID"));

    const QString fifo = dir.file(QStringLiteral("fifo.xls"));
    // A named pipe whose export must be refused before anything is opened for writing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);
    messages.clear();
    dialog.answer = fifo;
    ResultsExport(data.dmod(), dialog).btnErgExpExcelClick(true);
    EXPECT_EQ(
        messages.messages(),
        (QList<MessageRecorder::Message>{
            {MessageKind::Error, QStringLiteral("Beim Speichern ist ein Fehler aufgetreten:\r\n\nDie Datei ") + fifo +
                                     QStringLiteral(" wird nicht geschrieben, weil sie keine gewöhnliche Datei "
                                                    "ist, sondern eine Pipe (FIFO).")}}));
    EXPECT_TRUE(isFifo(fifo));
    // The refused export creates no files of its own, temporary ones included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden), filesBefore);
}

TEST(ResultsExportNames, InitialsAndTitles)
{
    const struct
    {
        const char *vor;
        const char *nach;
        const char *initials;
    } cases[] = {
        {"anna", "berg", "AB"}, {"", "weber", "?W"}, {"ämil", "ölmez", "äö"}, {"Eva", "", "E?"}, {"", "", "??"}};
    for (const auto &c : cases)
        EXPECT_EQ(ChildInitials(QString::fromUtf8(c.vor), QString::fromUtf8(c.nach)), QString::fromUtf8(c.initials))
            << c.vor << " " << c.nach;
    EXPECT_EQ(ExportTitle(QStringLiteral("Ruvo-Zunderfeld Kurztest")), QStringLiteral("Kurztest"));
    // Only the spelling with capital R and Z is removed; the lower-case title stays whole.
    EXPECT_EQ(ExportTitle(QStringLiteral("ruvo-zunderfeld Kurztest")), QStringLiteral("ruvo-zunderfeld Kurztest"));
    // Both joined occurrences are removed and the tab and \x01 at the ends are dropped, while the
    // two spaces between A and B stay.
    EXPECT_EQ(ExportTitle(QStringLiteral("\tA Ruvo-ZunderfeldRuvo-Zunderfeld B\x01")), QStringLiteral("A  B"));
}

} // namespace

#include "AdminFixture.h"
#include "DemoTests.h"
#include "ReportActionFixture.h"
#include "ReportFixture.h"
#include "TestSupport.h"
#include "admin/ReportContent.h"
#include "admin/ReportRating.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>

namespace {

QDate date(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy"));
}

TEST(ReportRating, AgeInMonths)
{
    const struct
    {
        const char *birth;
        const char *reference;
        int months;
    } cases[] = {
        {"15.03.2008", "14.09.2013", 65}, {"15.03.2008", "15.09.2013", 66}, {"31.01.2013", "28.02.2013", 0},
        {"31.12.2012", "01.01.2013", 0},  {"01.01.2013", "01.01.2013", 0},  {"10.05.2013", "01.05.2013", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AgeInMonths(date(c.birth), date(c.reference)), c.months) << c.birth << " " << c.reference;
}

TEST(ReportRating, RateScoreAndRatingText)
{
    const IniFile tests = IniFile::fromLines({
        QStringLiteral("[TEST4]"),
        QStringLiteral("score1good=8"),
        QStringLiteral("score1ok=5"),
        QStringLiteral("score1good55=6"),
        QStringLiteral("score1ok55=4"),
        QStringLiteral("score1good45=2"),
        QStringLiteral("score1ok45=1"),
        QStringLiteral("score2ok=3"),
        QStringLiteral("score3good=4"),
    });
    const QDate birth = date("01.01.2010");
    const struct
    {
        int entry;
        int score;
        const char *testDate;
        int rating;
    } cases[] = {
        {1, 8, "01.01.2014", 0}, // 48 months: below 50, the plain thresholds
        {1, 7, "01.01.2014", 1},
        {1, 4, "01.01.2014", 2},
        {1, 6, "01.08.2014", 0}, // 55 months: the thresholds for 55
        {1, 4, "01.12.2014", 1}, // 59 months: still those for 55
        {1, 3, "01.12.2014", 2},
        {1, 8, "01.07.2014", 0}, // 54 months: the search stops at 50, never reaching those for
                                 // 45
        {1, 7, "01.07.2014", 1},
        {2, 0, "01.01.2014", 0}, // no good threshold: always "gut"
        {3, 0, "01.01.2014", 1}, // no ok threshold: never "förderbedürftig"
    };
    for (const auto &c : cases)
        EXPECT_EQ(RateScore(tests, QStringLiteral("4"), c.entry, c.score, date(c.testDate), birth), c.rating)
            << c.entry << " " << c.score << " " << c.testDate;
    // Without a birth date no age-specific threshold applies.
    EXPECT_EQ(RateScore(tests, QStringLiteral("4"), 1, 6, date("01.08.2014"), QDate()), 1);

    const QStringList texts = {QStringLiteral("gut"), QStringLiteral("nicht förderbedürftig"),
                               QStringLiteral("förderbedürftig"), QStringLiteral("???"), QStringLiteral("???")};
    const int ratings[] = {0, 1, 2, 100, -1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(RatingText(ratings[i]), texts[i]);
}

// The norm table, the age range and the ratings of the results as the child's age selects them.
TEST(ReportContent, NormsFollowTheChildsAge)
{
    const QStringList common = {
        QStringLiteral("score1=1"),     QStringLiteral("score1name=A"), QStringLiteral("score1anz=10"),
        QStringLiteral("score1good=8"), QStringLiteral("score1ok=5"),   QStringLiteral("complete1=3"),
    };
    const struct
    {
        const char *name;
        const char *geb;
        const char *testDate;
        QStringList keys;
        QString norm;
        QString range;
        QString result;
    } cases[] = {
        {"age 64 between the thresholds for 60 and 66",
         "2008-01-10",
         "2013-5-10",
         {QStringLiteral("score1good60=6"), QStringLiteral("score1ok60=3"), QStringLiteral("score1good66=9"),
          QStringLiteral("score1ok66=7")},
         QStringLiteral("1. A\t0 .. 2\t3 .. 5\t6 .. 10"),
         QStringLiteral("(60 .. 65 Monate)"),
         QStringLiteral("1. A\tJa\t5 von 10\tnicht förderbedürftig")},
        {"age 45 with thresholds for 40: the norm uses them, the rating not",
         "2010-01-01",
         "2013-10-01",
         {QStringLiteral("score1good40=3"), QStringLiteral("score1ok40=2")},
         QStringLiteral("1. A\t0 .. 1\t2 .. 2\t3 .. 10"),
         QStringLiteral("(40 .. 78 Monate)"),
         QStringLiteral("1. A\tJa\t5 von 10\tnicht förderbedürftig")},
        {"only a later threshold",
         "2010-01-01",
         "2013-10-01",
         {QStringLiteral("score1good50=3"), QStringLiteral("testfrom=36")},
         QStringLiteral("1. A\t0 .. 4\t5 .. 7\t8 .. 10"),
         QStringLiteral("(36 .. 49 Monate)"),
         QStringLiteral("1. A\tJa\t5 von 10\tnicht förderbedürftig")},
        {"no age keys: testfrom and testto",
         "2008-01-10",
         "2013-5-10",
         {QStringLiteral("testto=90")},
         QStringLiteral("1. A\t0 .. 4\t5 .. 7\t8 .. 10"),
         QStringLiteral("(60 .. 90 Monate)"),
         QStringLiteral("1. A\tJa\t5 von 10\tnicht förderbedürftig")},
        {"no birth date: no age and the plain thresholds",
         "",
         "2013-5-10",
         {QStringLiteral("score1good1=0"), QStringLiteral("score1ok1=0")},
         QStringLiteral("1. A\t0 .. 4\t5 .. 7\t8 .. 10"),
         QStringLiteral("(60 .. 78 Monate)"),
         QStringLiteral("1. A\tJa\t5 von 10\tnicht förderbedürftig")},
        {"an ok of 0 makes the norm line incomplete",
         "2008-01-10",
         "2013-5-10",
         {QStringLiteral("score1ok=0")},
         QStringLiteral("1. A\t0 .. ??\t?? .. ??\t?? .. ??"),
         QStringLiteral("(60 .. 78 Monate)"),
         QStringLiteral("1. A\tJa\t5 von 10\tnicht förderbedürftig")},
    };
    for (const auto &c : cases) {
        DataFixture data;
        const QString id = data.addStudent(QStringLiteral("Vera"), QStringLiteral("Ohm"), QString::fromLatin1(c.geb));
        // Five of eight answered steps right; step 3 answered; an unscored row and another slot do not count.
        addResults(data.dmod(), id,
                   {{1, 1, 1, 0, 0},
                    {1, 1, 2, 1, 1},
                    {1, 1, 3, 2, 2},
                    {1, 1, 4, 0, 0},
                    {1, 1, 5, 2, 2},
                    {1, 1, 6, 0, 1},
                    {1, 1, 7, 0, 2},
                    {1, 1, 8, -1, 0},
                    {1, 1, 9, -1, -1},
                    {2, 1, 1, 0, 0}});
        data.dmod().OpenResultsDB(id, false, false, true);
        // The first of two equal keys counts: the case's keys come first.
        const IniFile tests = IniFile::fromLines(QStringList{QStringLiteral("[TEST2]")} + c.keys + common);
        QHash<QString, QString> texts;
        for (const ReportReplacement &r :
             BuildReportTexts(data.dmod(), tests, {id, 1, QStringLiteral("2"), QString::fromLatin1(c.testDate)}))
            texts.insert(r.placeholder, r.text);
        EXPECT_EQ(texts.value(QStringLiteral("$normierung")), c.norm) << c.name;
        EXPECT_EQ(texts.value(QStringLiteral("$agerange")), c.range) << c.name;
        EXPECT_EQ(texts.value(QStringLiteral("$ergebnis")), c.result) << c.name;
        if (!*c.geb) {
            EXPECT_EQ(texts.value(QStringLiteral("$altermonate")), QString());
            EXPECT_EQ(texts.value(QStringLiteral("$stammdaten")), QStringLiteral("Name:\tOhm\rVorname:\tVera"));
        }
    }
}

TEST(ReportContent, TestName)
{
    EXPECT_EQ(ReportTestName(QStringLiteral("RUVO-Zunderfeld Sprachtest (ruvo-zunderfeld)")),
              QStringLiteral("Sprachtest (ruvo-zunderfeld)"));
    EXPECT_EQ(ReportTestName(QStringLiteral("  Kurztest\t")), QStringLiteral("Kurztest"));
}

// One started slot: no choice, the preview with every placeholder replaced.
TEST_F(Report, FillsEveryPlaceholder)
{
    const QString id = addAnna({{QStringLiteral("date1"), QStringLiteral("2013-9-14")},
                                {QStringLiteral("status1"), QStringLiteral("1")},
                                {QStringLiteral("test1"), QStringLiteral("3")},
                                {QStringLiteral("date3"), QStringLiteral("2013-9-20")}});
    ResultRows rows;
    // The first test part: seven right answers, step 8 unanswered, steps 9 and 10 wrong, an unscored step.
    for (int step = 1; step <= 7; ++step)
        rows.append({1, 1, step, 2, 2});
    rows.append({{1, 1, 8, -1, 1}, {1, 1, 9, 0, 1}, {1, 1, 10, 0, 1}, {1, 1, 11, -1, -1}});
    // Right answers in another slot do not count; the second test part has no row of its step 0.
    rows.append({{2, 1, 8, 1, 1}, {2, 1, 9, 1, 1}, {1, 2, 1, 1, 1}, {1, 2, 2, 1, 1}});
    start(id);
    addResults(folder.dmod(), id, rows);

    action->CreateReport();
    EXPECT_TRUE(folder.messages().isEmpty());
    EXPECT_TRUE(shown.choices.isEmpty());
    ASSERT_EQ(shown.previews.size(), 1);
    EXPECT_EQ(shown.caption, QStringLiteral("Ruvo-Zunderfeld Druckvorschau"));
    EXPECT_EQ(shown.pages, 1);
    const QStringList expected = {
        ctx().progVersion + QStringLiteral("|Sprachtest (ruvo-zunderfeld)|14.09.2013|65|Anna"),
        QStringLiteral("Name:\tBerg"),
        QStringLiteral("Vorname:\tAnna"),
        QStringLiteral("Geburtstag:\t15.03.2008"),
        QStringLiteral("Alter in Monaten zum Test**:\t65"),
        QStringLiteral("Geschlecht:\tW"),
        QStringLiteral("Kindergarten:\tSonnenschein"),
        QStringLiteral("Geburtsland:\tDeutschland"),
        QStringLiteral("Geburtsland Mutter:\tTürkei"),
        QStringLiteral("Spricht am besten:\tDeutsch"),
        QStringLiteral("Spricht mit Mutter meist:\tTürkisch"),
        QStringLiteral("Vorschulischer Sprachkurs:\tJa"),
        QStringLiteral("Sprachkurs-Bezeichnung:\tK-12"),
        QStringLiteral("1.\tWortschatz [10 Aufgaben]"),
        QStringLiteral("\tBilder benennen"),
        QStringLiteral("2.\tVerstehen [6 Aufgaben]"),
        QStringLiteral("\tFragen"),
        QStringLiteral("4.\tWortschatz (2) []"),
        QStringLiteral("\t"),
        QStringLiteral("1. Wortschatz\t0 .. 4\t5 .. 7\t8 .. 10"),
        QStringLiteral("2. Verstehen\t0 .. ??\t?? .. ??\t?? .. ??"),
        QStringLiteral("4. Wortschatz (2)\t0 .. 0\t1 .. 1\t2 .. 10"),
        QStringLiteral("Alter (48 .. 78 Monate)"),
        // Entry 4 names the part of entry 1 and is rated with entry 1's thresholds.
        QStringLiteral("1. Wortschatz\tJa\t7 von 10\tnicht förderbedürftig"),
        QStringLiteral("2. Verstehen\tNein\t-\t-"),
        QStringLiteral("4. Wortschatz (2)\tJa\t7 von 10\tnicht förderbedürftig"),
    };
    EXPECT_EQ(shown.previews.first().split(QLatin1Char('\n')), expected);
    EXPECT_FALSE(folder.dmod().DB.connected());
    EXPECT_FALSE(folder.dmod().DBTe.connected());
}

TEST_F(Report, WithoutResultsOnlyAMessage)
{
    // A date without a status, and a status without a date, are no results.
    const QString id = addAnna(
        {{QStringLiteral("date1"), QStringLiteral("2013-9-14")}, {QStringLiteral("status3"), QStringLiteral("0")}});
    start(id);
    window->action(QStringLiteral("actReport"))->trigger();
    EXPECT_TRUE(shown.choices.isEmpty());
    EXPECT_TRUE(shown.previews.isEmpty());
    ASSERT_EQ(folder.messages().size(), 1);
    EXPECT_EQ(folder.messages().first(),
              (MessageRecorder::Message{MessageKind::Info,
                                        QStringLiteral("Leider liegen noch keine Testergebnisse vor, für die ein "
                                                       "Bericht erstellt werden kann.")}));
}

// Two slots: the choice lists them in slot order, the first preselected; a slot without a name is "?".
TEST_F(Report, TheChosenSlotIsReported)
{
    const QString id = addAnna({{QStringLiteral("date1"), QStringLiteral("2013-9-14")},
                                {QStringLiteral("status1"), QStringLiteral("0")},
                                {QStringLiteral("test1"), QStringLiteral("3")},
                                {QStringLiteral("date3"), QStringLiteral("2014-1-20")},
                                {QStringLiteral("status3"), QStringLiteral("1")},
                                {QStringLiteral("test3"), QStringLiteral("5")}});
    start(id);
    addResults(folder.dmod(), id, {{3, 1, 0, 1, 1}});

    shown.answer = false;
    action->CreateReport();
    const QStringList entries = {QStringLiteral("Deutsch") + QChar(255) + QStringLiteral("1"),
                                 QStringLiteral("?") + QChar(255) + QStringLiteral("3")};
    ASSERT_EQ(shown.choices, QList<QStringList>{entries});
    EXPECT_EQ(shown.preselected, QList<int>{0});
    EXPECT_TRUE(shown.previews.isEmpty());
    EXPECT_TRUE(folder.messages().isEmpty());

    shown.answer = true;
    shown.pick = 1;
    action->CreateReport();
    ASSERT_EQ(shown.previews.size(), 1);
    const QStringList lines = shown.previews.first().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.first(), ctx().progVersion + QStringLiteral("|Zweiter|20.01.2014|70|Anna"));
    EXPECT_EQ(lines.last(), QStringLiteral("1. Nur einer\tJa\t1 von 0\tgut"));
}

TEST_F(Report, FailuresAreReported)
{
    const QString id = addAnna({{QStringLiteral("date1"), QStringLiteral("2013-9-14")},
                                {QStringLiteral("status1"), QStringLiteral("1")},
                                {QStringLiteral("test1"), QStringLiteral("3")}});
    start(id);
    addResults(folder.dmod(), id, {});

    QFile::remove(folder.file(QStringLiteral("configdemob/berichttemplate.rtf")));
    action->CreateReport();
    EXPECT_TRUE(shown.previews.isEmpty());
    ASSERT_EQ(folder.messages().size(), 1);
    EXPECT_EQ(folder.messages().first().kind, MessageKind::Error);
    EXPECT_TRUE(folder.messages().first().text.startsWith(
        QStringLiteral("Beim Erzeugen des Berichts ist folgender Fehler aufgetreten: ")));
    EXPECT_TRUE(folder.messages().first().text.contains(QStringLiteral("berichttemplate.rtf")));
    EXPECT_FALSE(folder.dmod().DB.connected());
    EXPECT_FALSE(folder.dmod().DBTe.connected());

    // A child deleted at another station: the message of the existence check, no report.
    folder.sql(QStringLiteral("delete from student where id=") + id);
    action->CreateReport();
    ASSERT_EQ(folder.messages().size(), 2);
    EXPECT_EQ(folder.messages().last().text,
              QStringLiteral("Der gewünschte Datensatz wurde zwischenzeitlich an einer anderen Station gelöscht!"));
    EXPECT_TRUE(shown.previews.isEmpty());
}

// A template laid out as a table: the master data stay in their cell, one paragraph per line; what the
// preview cannot show is said once.
TEST_F(Report, TableTemplateKeepsValuesInTheirCells)
{
    folder.writeFile(QStringLiteral("configdemob/berichttemplate.rtf"),
                     "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\header Schule am See\\par}"
                     "\\pard Kopf {\\pict\\wmetafile8\\picwgoal1440\\pichgoal720 0102}"
                     "{\\pict\\emfblip\\picwgoal1440\\pichgoal720 0102}\\par"
                     "\\trowd\\trgaph100\\clbrdrb\\brdrs\\brdrw10\\cellx2000\\cellx9000\\pard\\intbl Kind\\cell"
                     "$STAMMDATEN\\cell\\row"
                     "\\trowd\\trgaph100\\cellx2000\\cellx9000\\pard\\intbl Vorname\\cell $vorname\\cell\\row"
                     "\\pard Ende\\par}");
    const QString id = addAnna({{QStringLiteral("date1"), QStringLiteral("2013-9-14")},
                                {QStringLiteral("status1"), QStringLiteral("1")},
                                {QStringLiteral("test1"), QStringLiteral("3")}});
    start(id);
    addResults(folder.dmod(), id, {});
    action->CreateReport();
    ASSERT_EQ(shown.previews.size(), 1);
    ASSERT_EQ(folder.messages().size(), 1);
    EXPECT_EQ(folder.messages().first().kind, MessageKind::Info);
    EXPECT_EQ(folder.messages().first().text,
              QStringLiteral("Ein Bild der Berichtsvorlage kann nicht angezeigt werden (nur PNG- und JPEG-Bilder); an "
                             "seiner Stelle bleibt ein leerer Rahmen.\n"
                             "Kopf- und Fußzeilen der Berichtsvorlage werden nicht angezeigt und nicht gedruckt."));

    QTextTable *table = nullptr;
    for (QTextFrame *f : shown.document->rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable *>(f);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    const auto cellLines = [table](int row, int column) {
        const QTextTableCell cell = table->cellAt(row, column);
        QStringList lines;
        for (QTextBlock b = cell.firstCursorPosition().block();; b = b.next()) {
            lines << b.text();
            if (b == cell.lastCursorPosition().block())
                break;
        }
        return lines;
    };
    const QStringList master = cellLines(0, 1);
    ASSERT_GE(master.size(), 5);
    EXPECT_EQ(master.first(), QStringLiteral("Name:\tBerg"));
    EXPECT_EQ(master.last(), QStringLiteral("Sprachkurs-Bezeichnung:\tK-12"));
    EXPECT_EQ(cellLines(1, 1), QStringList{QStringLiteral("Anna")});
    EXPECT_EQ(cellLines(0, 0), QStringList{QStringLiteral("Kind")});
    EXPECT_TRUE(shown.document->lastBlock().text() == QStringLiteral("Ende"));
}

// A template from a web editor: its tables of relative width fill the text as in LibreOffice, so that the
// second column with the child's age is on the paper; tab stops lie every half inch.
TEST_F(PrintedReport, RelativeWidthTableAndDefaultTabs)
{
    const auto [ours, theirs] = print("relative.rtf");
    ASSERT_EQ(pages(theirs), 1);
    EXPECT_EQ(pages(ours), pages(theirs));
    const double tolerance = 595 * 0.02;
    const QList<std::pair<QString, QString>> same = {
        {QStringLiteral("$vorname"), QStringLiteral("Anna")},
        {QStringLiteral("$altermonate"), QStringLiteral("65")},
        {QStringLiteral("Alter"), QStringLiteral("Alter")},
        {QStringLiteral("Monaten"), QStringLiteral("Monaten")},
        {QStringLiteral("Ja"), QStringLiteral("Ja")},
        {QStringLiteral("7"), QStringLiteral("7")},
        {QStringLiteral("Punkte"), QStringLiteral("Punkte")},
        {QStringLiteral("Bewertung"), QStringLiteral("Bewertung")},
    };
    for (const auto &[placeholder, value] : same) {
        const QList<PdfWord> theirWords = wordsOf(theirs, placeholder);
        const QList<PdfWord> ourWords = wordsOf(ours, value);
        ASSERT_FALSE(theirWords.isEmpty()) << placeholder.toStdString();
        ASSERT_EQ(ourWords.size(), theirWords.size()) << value.toStdString();
        for (int i = 0; i < ourWords.size(); ++i)
            EXPECT_NEAR(ourWords[i].box.left(), theirWords[i].box.left(), tolerance) << value.toStdString();
    }
}

// A row longer than a page breaks where LibreOffice breaks it; no line of it is printed twice.
TEST_F(PrintedReport, RowLongerThanAPage)
{
    const auto [ours, theirs] = print("tallrow.rtf");
    ASSERT_EQ(pages(theirs), 2);
    EXPECT_EQ(pages(ours), pages(theirs));
    for (int i = 1; i <= 80; ++i)
        EXPECT_EQ(wordsOf(ours, QString::number(i)).size(), wordsOf(theirs, QString::number(i)).size()) << i;
    EXPECT_EQ(wordsOf(ours, QStringLiteral("Zeile")).size(), wordsOf(theirs, QStringLiteral("Zeile")).size());
}

// Paragraphs in cells and around tables keep their spacing; the child's values are printed.
TEST_F(PrintedReport, SpacingAroundTables)
{
    const auto [ours, theirs] = print("spacing.rtf");
    ASSERT_EQ(pages(theirs), 1);
    EXPECT_EQ(pages(ours), pages(theirs));
    ASSERT_EQ(wordsOf(ours, QStringLiteral("Anna")).size(), 1);
    ASSERT_EQ(wordsOf(ours, QStringLiteral("65")).size(), 1);
    // The distances down the page from the first line, within 2 pt of LibreOffice's.
    const QStringList marks = {QStringLiteral("Vor"),      QStringLiteral("Name:"),    QStringLiteral("eins"),
                               QStringLiteral("zwei"),     QStringLiteral("Alter:"),   QStringLiteral("Nach"),
                               QStringLiteral("Vorname:"), QStringLiteral("Leerzeile")};
    const auto top = [](const QList<PdfWord> &words, const QString &text) {
        const QList<PdfWord> found = wordsOf(words, text);
        return found.isEmpty() ? -1000.0 : found.first().box.top();
    };
    for (int i = 1; i < marks.size(); ++i)
        EXPECT_NEAR(top(ours, marks[i]) - top(ours, marks[i - 1]), top(theirs, marks[i]) - top(theirs, marks[i - 1]), 2)
            << marks[i - 1].toStdString() << " to " << marks[i].toStdString();
}

// Templates as Word's users write them (.docx files from python-docx that LibreOffice saved as RTF), as
// AbiWord and pandoc write them, printed through the report: as many pages and lines on each page as in
// LibreOffice's PDF, none below the bottom margin, every step from a line to the next within 2 pt of
// LibreOffice's, and the words of a line up to its first replaced placeholder within 2 % of the page's width of
// LibreOffice's.
class PrintedTemplate : public PrintedReport, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(PrintedTemplate, AsLibreOfficePrintsIt)
{
    const auto [ours, theirs] = print(GetParam());
    ASSERT_EQ(pages(ours), pages(theirs));
    const QList<PdfLine> mine = pdfLines(ours);
    const QList<PdfLine> lo = pdfLines(theirs);
    // No line stands below the bottom margin (half an inch), not even one clipped there.
    for (const PdfLine &line : mine)
        EXPECT_LE(line.bottom, line.words.first().pageHeight - 36 + 0.5)
            << "page " << line.page << " \"" << text(line).toStdString() << "\"";
    ASSERT_GT(lo.size(), 3);
    ASSERT_EQ(mine.size(), lo.size());
    for (int i = 0; i < mine.size(); ++i) {
        const std::string where = "line " + std::to_string(i) + " \"" + text(lo[i]).toStdString() + "\"";
        ASSERT_EQ(mine[i].page, lo[i].page) << where << ", ours \"" << text(mine[i]).toStdString() << "\"";
        // Where a page begins, the two PDFs' fonts (their stated descents) differ; RtfAgainstLibreOffice compares
        // the ink there.
        if (i > 0 && lo[i - 1].page == lo[i].page) {
            EXPECT_NEAR(mine[i].bottom - mine[i - 1].bottom, lo[i].bottom - lo[i - 1].bottom, 2) << where;
        }
        for (int j = 0; j < std::min(mine[i].words.size(), lo[i].words.size()); ++j) {
            if (mine[i].words[j].text != lo[i].words[j].text)
                break;
            EXPECT_NEAR(mine[i].words[j].box.left(), lo[i].words[j].box.left(), 595 * 0.02)
                << where << " word " << mine[i].words[j].text.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WordAbiWordPandoc, PrintedTemplate,
                         ::testing::Values(
                             // 1.15 lines (Word's default), 1.5 and 2 lines, exactly and at least 20 pt
                             "linespacing.rtf",
                             // \htmautsp: the larger of two paragraphs' spacings between them, in cells too
                             "autospacing.rtf",
                             // tab stops from the margin in indented paragraphs and after a custom stop, a
                             // tab beyond the end of a narrow cell's line
                             "tabstops.rtf",
                             // words just narrower than their cells' text
                             "narrowcells.rtf",
                             // a row taller than a page
                             "tallcell.rtf",
                             // long tables over pages from Word and from AbiWord
                             "wordtable.rtf", "abiwordtable.rtf",
                             // Helvetica's lines as LibreOffice lays them out
                             "pandoc.rtf",
                             // pages full of lines spaced wider than the font's line
                             "spacedpages.rtf",
                             // Word's "Heading 1" (24 pt before) and AbiWord's 60 pt before the first paragraph over
                             // pages of paragraphs with widow and orphan control
                             "headingpages.rtf", "abiwordspaced.rtf",
                             // Word's headings keep with the next paragraph
                             "keepnext.rtf",
                             // Word's "Table Grid" over three pages
                             "gridtable.rtf",
                             // pandoc's Helvetica over pages: lines of a fixed height whose text reaches above them
                             "pandocpages.rtf",
                             // vertically centred cells with space after their paragraphs: no row stretched to
                             // the page's end
                             "centredrows.rtf",
                             // a web page's table through LibreOffice: a row whose text fits at a page's end but
                             // not the space below it
                             "htmltable.rtf",
                             // "Table Grid" in Word's Normal style since 2013 (1.08 lines, 8 pt after) and the same
                             // rows by hand: rows as tall as LibreOffice's, pages ending where its pages end
                             "gridrows.rtf", "closedrows.rtf",
                             // AbiWord's bordered table after a heading with space before it
                             "abiwordrows.rtf",
                             // pandoc's long paragraphs over pages: every line once, on its own page
                             "pandoclong.rtf"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return QFileInfo(QString::fromLatin1(info.param)).completeBaseName().toStdString();
                         });

// Lists as Word writes them ("List Number" and "List Bullet", contextual spacing) and as AbiWord writes them (the
// numbers in the list table only, \listtext empty): the lines as LibreOffice prints them on the same pages, their
// numbers included (Word's bullets make their lines as tall as LibreOffice's), each step from a line to the next
// within 2 pt and the words within 2 % of the page's width.
// AbiWord's page has margins of an inch, ours the report's: there the words are compared from the line's first.
class PrintedList : public PrintedReport, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(PrintedList, NumberedAndSpacedAsInLibreOffice)
{
    {
        const char *name = GetParam();
        const bool ownMargins = QLatin1String(name) == QLatin1String("listspacing.rtf");
        const auto [ours, theirs] = print(name);
        const QList<PdfLine> mine = pdfLines(ours);
        const QList<PdfLine> lo = pdfLines(theirs);
        ASSERT_GT(lo.size(), 10);
        ASSERT_EQ(mine.size(), lo.size());
        for (int i = 0; i < lo.size(); ++i) {
            const std::string where = "line " + std::to_string(i) + " \"" + text(lo[i]).toStdString() + "\"";
            // A bullet is a character of the PDF's own font: its place counts, not its code.
            const auto words = [](const PdfLine &line) {
                QString t = text(line).replace(QStringLiteral("$vorname"), QStringLiteral("Anna"));
                return t.size() > 1 && !t.at(0).isLetterOrNumber() && t.at(1) == QLatin1Char(' ') ? t.mid(1) : t;
            };
            EXPECT_EQ(words(mine[i]), words(lo[i])) << where;
            ASSERT_EQ(mine[i].page, lo[i].page) << where;
            if (i > 0 && lo[i - 1].page == lo[i].page) {
                EXPECT_NEAR(mine[i].bottom - mine[i - 1].bottom, lo[i].bottom - lo[i - 1].bottom, 2) << where;
            }
            for (int j = 0; j < std::min(mine[i].words.size(), lo[i].words.size()); ++j) {
                const qreal left = ownMargins ? 0 : mine[i].words.first().box.left() - lo[i].words.first().box.left();
                EXPECT_NEAR(mine[i].words[j].box.left() - left, lo[i].words[j].box.left(), 595 * 0.02)
                    << where << " word " << j;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WordAbiWord, PrintedList,
                         ::testing::Values("listspacing.rtf", "abiwordlist.rtf",
                                           // AbiWord's nested list: the sub-items of each item are an override
                                           // of their own of the items' list, and number on from its item
                                           "abiwordnested.rtf"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return QFileInfo(QString::fromLatin1(info.param)).completeBaseName().toStdString();
                         });

// The demo content's template and report keys give a report without a placeholder left over.
TEST_F(Report, DemoContentGivesACompleteReport)
{
    QDir(folder.file(QStringLiteral("configdemob"))).removeRecursively();
    QDir().mkpath(folder.file(QStringLiteral("configdemob")));
    DemoTests::writeDefinitions(folder.file(QStringLiteral("configdemob/")));
    const QString id = folder.addStudent(QStringLiteral("Berger"), QStringLiteral("Mia"), QStringLiteral("2019-04-12"),
                                         {{QStringLiteral("date1"), QStringLiteral("2025-6-3")},
                                          {QStringLiteral("status1"), QStringLiteral("1")},
                                          {QStringLiteral("test1"), QStringLiteral("1")}});
    start(id);
    addResults(
        folder.dmod(), id,
        {{1, 2, 2, -1, -1}, {1, 2, 3, 0, 0}, {1, 2, 4, 2, 2}, {1, 2, 5, 0, 1}, {1, 3, 2, 1, 1}, {1, 3, 3, 1, 0}});
    action->CreateReport();
    EXPECT_TRUE(folder.messages().isEmpty());
    ASSERT_EQ(shown.previews.size(), 1);
    const QString text = shown.previews.first();
    EXPECT_FALSE(text.contains(QLatin1Char('$'))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Bericht zum Kurztest Wortschatz (Demo)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1. Wortschatz\tJa\t2 von 4\tnicht förderbedürftig")));
    EXPECT_TRUE(text.contains(QStringLiteral("2. Verstehen\tJa\t1 von 2\tnicht förderbedürftig")));
    EXPECT_TRUE(text.contains(QStringLiteral("Normierung (48 .. 96 Monate)")));
    EXPECT_EQ(shown.pages, 1);
}

} // namespace

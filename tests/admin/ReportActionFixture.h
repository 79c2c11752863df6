#pragma once

// The report action of the main window with the user's answers given (Report), and the report printed to a PDF
// file beside LibreOffice's PDF of the same template (PrintedReport).

#include "AdminFixture.h"
#include "PdfWords.h"
#include "admin/ui/ReportAction.h"
#include "admin/ui/TchooseReport.h"
#include "admin/ui/TrtfPreview.h"
#include "foundation/RunContext.h"

#include <QComboBox>
#include <QPrinter>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

// Answers for the user in place of the dialogs and keeps what the report showed.
class FakeReportPrompts final : public ReportPrompts
{
public:
    struct Record
    {
        QList<QStringList> choices;
        QList<int> preselected;
        bool answer = true;
        int pick = 0;
        QStringList previews;
        QString caption;
        int pages = 0;
        std::shared_ptr<QTextDocument> document; // a copy of the last preview's document
        QString printTo;                         // when set, the preview prints to this PDF file
    };
    explicit FakeReportPrompts(Record &record) : m_record(record) {}

    bool chooseSlot(TchooseReport &dialog) override
    {
        m_record.choices << dialog.entries();
        m_record.preselected << dialog.cbb1->currentIndex();
        dialog.cbb1->setCurrentIndex(m_record.pick);
        return m_record.answer;
    }
    void showPreview(TrtfPreview &preview) override
    {
        preview.FormShow();
        m_record.previews << preview.redt1()->toPlainText();
        m_record.caption = preview.windowTitle();
        m_record.pages = preview.pages()->pageCount();
        m_record.document.reset(preview.redt1()->clone());
        if (!m_record.printTo.isEmpty()) {
            preview.printer().setOutputFormat(QPrinter::PdfFormat);
            preview.printer().setOutputFileName(m_record.printTo);
            preview.setPrintDialog([](QPrinter &, QWidget *) { return true; });
            preview.btnPrintClick();
        }
    }

private:
    Record &m_record;
};

inline const QByteArray kTemplate =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 $VERSION|$testname|$testdate|"
    "$altermonate|$vorname\\par $stammdaten\\par $testteile\\par $normierung\\par "
    "Alter $agerange\\par $ergebnis\\par}";

class Report : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.writeFile(
            QStringLiteral("configdemob/tests.ini"),
            "[general]\r\nslot1=de\r\nname1=Deutsch\r\nslot3=tr\r\n"
            "[TEST3]\r\ntitle=Kurz\r\ntlong=RUVO-Zunderfeld Sprachtest (ruvo-zunderfeld)\r\nlanguage=1\r\n"
            "testfrom=48\r\n"
            "score1=1\r\nscore1name=Wortschatz\r\nscore1aufgaben=10 Aufgaben\r\nscore1desc=Bilder benennen\r\n"
            "score1anz=10\r\nscore1good=8\r\nscore1ok=5\r\ncomplete1=10\r\n"
            "score2=2\r\nscore2name=Verstehen\r\nscore2aufgaben=6 Aufgaben\r\nscore2desc=Fragen\r\n"
            "score2anz=6\r\nscore2good=5\r\nscore2ok=0\r\n"
            "score4=1\r\nscore4name=Wortschatz (2)\r\nscore4anz=10\r\nscore4good=2\r\nscore4ok=1\r\ncomplete4=10\r\n"
            "[TEST5]\r\ntitle=Zweiter\r\nlanguage=3\r\nscore1=1\r\nscore1name=Nur einer\r\n");
        folder.writeFile(QStringLiteral("configdemob/berichttemplate.rtf"), kTemplate);
    }

    // Starts the main window with the report wired to it (which sets the data folder); the child becomes
    // the current one.
    void start(const QString &id)
    {
        window = folder.makeWindow();
        ASSERT_EQ(folder.start(*window), TmainForm::StartupResult::Started);
        action = std::make_unique<ReportAction>(folder.dmod(), *window, std::make_unique<FakeReportPrompts>(shown));
        ctx().curStudentId = id;
    }

    QString addAnna(const QList<QPair<QString, QString>> &slotColumns)
    {
        QList<QPair<QString, QString>> columns = {
            {QStringLiteral("sex"), QStringLiteral("W")},
            {QStringLiteral("schule"), QString()},
            {QStringLiteral("kigabez"), QStringLiteral("Sonnenschein")},
            {QStringLiteral("gebland"), QStringLiteral("Deutschland")},
            {QStringLiteral("geblandmu"), QStringLiteral("Türkei")},
            {QStringLiteral("sprabest"), QStringLiteral("Deutsch")},
            {QStringLiteral("spramu"), QStringLiteral("Türkisch")},
            {QStringLiteral("warfoerd"), QStringLiteral("J")},
            {QStringLiteral("kursnummer"), QStringLiteral("K-12")},
        };
        return folder.addStudent(QStringLiteral("Berg"), QStringLiteral("Anna"), QStringLiteral("2008-03-15"),
                                 columns + slotColumns);
    }

    ProgramFolder folder;
    std::unique_ptr<TmainForm> window;
    FakeReportPrompts::Record shown;
    std::unique_ptr<ReportAction> action;
};

// Templates that word processors wrote, opened through the main window's report and printed to a PDF file, beside
// LibreOffice's own PDF of the same template (made once for the build).
class PrintedReport : public Report
{
protected:
    void SetUp() override;

    // Prints the report of Anna (65 months old at the test) made from the fixture; ours and LibreOffice's words.
    std::pair<QList<PdfWord>, QList<PdfWord>> print(const char *fixture);

    static int pages(const QList<PdfWord> &words) { return words.isEmpty() ? 0 : words.last().page; }

    ScratchDir scratch;
};

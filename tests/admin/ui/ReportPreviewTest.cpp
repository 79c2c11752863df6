/*
 * Tests the RTF report preview. SetUp writes a seven-page template into a config folder, points
 * the run context's config file system at it and sends printing to a 300 dpi PDF file. It also
 * replaces the print dialog with a counter that returns printConfirmed. The tests cover the page
 * indicator in two zoom modes, printing every page, a cancelled dialog, error reporting, the
 * refusal to write through a link to a device, and the printer geometry and margins.
 */
#include "MessageRecorder.h"
#include "TestSupport.h"
#include "admin/ui/TrtfPreview.h"
#include "foundation/RunContext.h"
#include "foundation/TozmZipFileSys.h"
#include "platform/AppException.h"
#include "platform/rtf/RtfReader.h"
#include "platform/ui/PagePreview.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Seven pages: one paragraph each, separated by page breaks.
QByteArray sevenPages()
{
    // One opening page plus six more, each after a page break, gives seven pages.
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\fs24 Seite 1\\par";
    for (int i = 2; i <= 7; ++i)
        rtf += "\\page Seite " + QByteArray::number(i) + "\\par";
    return rtf + "}";
}

// Counts page objects in the PDF: [^s] leaves out the /Pages tree node. Returns -1 when the file
// cannot be opened.
int pdfPages(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(f.readAll()).count(page));
}

class ReportPreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Resetting before and after each test keeps ctx() settings from leaking between tests.
        resetRunContext();
        QDir().mkpath(dir.file(QStringLiteral("config")));
        QFile f(dir.file(QStringLiteral("config/berichttemplate.rtf")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sevenPages());
        f.close();
        configFS = std::make_unique<TozmZipFileSys>(dir.file(QStringLiteral("config.lib")), true);
        ctx().configFS = configFS.get();
        // A fixed size gives the zoom checks below defined viewport dimensions.
        preview.resize(580, 630);
        // A PDF printer at 300 dots per inch stands for the current printer.
        preview.printer().setOutputFormat(QPrinter::PdfFormat);
        preview.printer().setResolution(300);
        preview.printer().setOutputFileName(dir.file(QStringLiteral("druck.pdf")));
        preview.setPrintDialog([this](QPrinter &, QWidget *) {
            ++dialogs;
            return printConfirmed;
        });
        preview.LoadTemplate(QStringLiteral("berichttemplate.rtf"));
    }
    void TearDown() override { resetRunContext(); }

    QString indicator() const { return preview.pnl1->text(); }

    ScratchDir dir;
    MessageRecorder messages;
    std::unique_ptr<TozmZipFileSys> configFS;
    TrtfPreview preview;
    int dialogs = 0;
    bool printConfirmed = true;
};

TEST_F(ReportPreview, PageIndicatorNamesTheFirstPageOfTheTopRow)
{
    preview.show();
    preview.FormShow();
    ASSERT_EQ(preview.prv1->pageCount(), 7);
    // Rows count from 0: with one page per row, row 2 shows page 3.
    EXPECT_EQ(indicator(), QStringLiteral(" Seite 1"));
    preview.prv1->scrollToRow(2);
    EXPECT_EQ(indicator(), QStringLiteral(" Seite 3"));

    preview.btnFullpageClick();
    EXPECT_EQ(preview.prv1->columns(), 2);
    preview.prv1->scrollToRow(1);
    // With two columns, row 1 holds pages 3 and 4, and the indicator names the first of them.
    EXPECT_EQ(indicator(), QStringLiteral(" Seite 3"));
    // Two whole pages side by side.
    const QSize page = preview.prv1->pageImage(0).size();
    const QSize view = preview.prv1->viewport()->size();
    EXPECT_LE(page.height(), view.height());
    EXPECT_LE(2 * page.width(), view.width());
    // Together the two pages fill more than three quarters of the width, so the zoom is not merely
    // small enough.
    EXPECT_GT(2 * page.width(), view.width() * 3 / 4);

    preview.btnPagewidthClick();
    EXPECT_EQ(preview.prv1->columns(), 1);
    EXPECT_GT(preview.prv1->pageImage(0).width(), preview.prv1->viewport()->width() * 3 / 4);
}

TEST_F(ReportPreview, PrintsEveryPage)
{
    preview.FormShow();
    preview.btnPrintClick();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_EQ(pdfPages(dir.file(QStringLiteral("druck.pdf"))), 7);
}

TEST_F(ReportPreview, CancelledPrintDialogPrintsNothing)
{
    printConfirmed = false;
    preview.FormShow();
    preview.btnPrintClick();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(messages.messages().isEmpty());
    // A cancelled dialog writes no file at all.
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("druck.pdf"))));
}

TEST_F(ReportPreview, PrintErrorIsReportedAndThePreviewStays)
{
    preview.show();
    preview.FormShow();
    // A folder that does not exist makes writing the PDF fail.
    preview.printer().setOutputFileName(dir.file(QStringLiteral("fehlt/druck.pdf")));
    preview.btnPrintClick();
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().first().kind, MessageKind::Error);
    EXPECT_TRUE(messages.messages().first().text.startsWith(
        QStringLiteral("Beim Drucken ist folgender Fehler aufgetreten:\r\n\n")));
    EXPECT_TRUE(preview.isVisible());
}

// Printing into a file goes only into a regular file or a new name: a link to a device is refused.
TEST_F(ReportPreview, PrintingIntoADeviceIsRefused)
{
    const QString null = dir.file(QStringLiteral("null.pdf"));
    // The link points at a device, which the preview must refuse to write into.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), null));
    preview.printer().setOutputFileName(null);
    preview.FormShow();
    preview.btnPrintClick();
    EXPECT_EQ(messages.messages(),
              (QList<MessageRecorder::Message>{
                  {MessageKind::Error,
                   QStringLiteral("Beim Drucken ist folgender Fehler aufgetreten:\r\n\nDie Datei ") + null +
                       QStringLiteral(" wird nicht geschrieben, weil sie auf /dev/null verweist, "
                                      "und das ist keine gewöhnliche Datei, sondern ein Gerät.")}}));
}

TEST_F(ReportPreview, PageOfThePrinter)
{
    const PageGeometry g = TrtfPreview::printerGeometry(preview.printer());
    EXPECT_EQ(g.dpiX, 300);
    EXPECT_EQ(g.dpiY, 300);
    // 2480 × 3508 dots is 210 × 297 mm at 300 dpi.
    EXPECT_NEAR(g.paper.width(), 2480, 1);
    EXPECT_NEAR(g.paper.height(), 3508, 1);
    // The PDF printer reports no unprintable offsets.
    EXPECT_EQ(g.offsets, QMargins());
    preview.FormShow();
    // With no offsets, the text area starts at the report's own margins: 270 dots left and 150
    // dots top.
    EXPECT_EQ(preview.pages()->textArea().topLeft(), QPoint(270, 150));

    // Loading a template that does not exist throws FileError.
    EXPECT_THROW(preview.LoadTemplate(QStringLiteral("fehlt.rtf")), FileError);
}

TEST(ReportPreviewMargins, AtLeastTheReportsMarginsAndThePrintersOffsets)
{
    // At 300 dpi the report's margins are 270 dots (0.9 in) left and 150 (0.5 in) on the other
    // sides, and each side takes the larger of that and the printer offset: 300 beats 270 and 160
    // and 200 beat 150. Each axis scales with its own dpi: at 600 horizontal dpi the sides become
    // 540 and 300. At 203 dpi, 0.9 × 203 = 182.7 gives 183 and 0.5 × 203 = 101.5 gives 102.
    const struct
    {
        PageGeometry page;
        QMargins margins;
    } cases[] = {
        {{300, 300, QSize(2480, 3507), QMargins(100, 100, 100, 100)}, QMargins(270, 150, 150, 150)},
        {{300, 300, QSize(2480, 3507), QMargins(300, 0, 160, 200)}, QMargins(300, 150, 160, 200)},
        {{600, 300, QSize(4960, 3507), QMargins()}, QMargins(540, 150, 300, 150)},
        {{203, 203, QSize(1680, 2376), QMargins()}, QMargins(183, 102, 102, 102)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TrtfPreview::pageMargins(c.page), c.margins) << c.page.dpiX;
}

} // namespace

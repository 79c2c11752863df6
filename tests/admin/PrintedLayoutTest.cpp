// Templates printed through the report against LibreOffice's PDF of the same template, where the place of a line's
// text on the paper is what matters.
#include "ReportActionFixture.h"

#include <gtest/gtest.h>

namespace {

// A line of LibreOffice's PDF as ours reads with Anna's values (65 months old, tested on 14.09.2013).
QString filled(const PdfLine &line)
{
    return text(line)
        .replace(QStringLiteral("$vorname"), QStringLiteral("Anna"))
        .replace(QStringLiteral("$altermonate"), QStringLiteral("65"))
        .replace(QStringLiteral("$testdate"), QStringLiteral("14.09.2013"));
}

// A report as LibreOffice Writer's users write it: headings of three levels on Writer's outline, whose levels show
// no number (LibreOffice writes a tab before each heading for readers that know no lists). The lines as
// LibreOffice prints them on the same pages, each step from a line to the next within 2 pt, and every line,
// headings included, beginning at the margin (0.9 inch) as in LibreOffice's PDF.
TEST_F(PrintedReport, WriterHeadingsStandAtTheMargin)
{
    const auto [ours, theirs] = print("writerheadings.rtf");
    ASSERT_GE(pages(theirs), 2);
    ASSERT_EQ(pages(ours), pages(theirs));
    const QList<PdfLine> mine = pdfLines(ours);
    const QList<PdfLine> lo = pdfLines(theirs);
    ASSERT_GT(lo.size(), 20);
    ASSERT_EQ(mine.size(), lo.size());
    const qreal margin = 0.9 * 72;
    for (int i = 0; i < lo.size(); ++i) {
        const std::string where = "line " + std::to_string(i) + " \"" + text(lo[i]).toStdString() + "\"";
        EXPECT_EQ(text(mine[i]), filled(lo[i])) << where;
        ASSERT_EQ(mine[i].page, lo[i].page) << where;
        if (i > 0 && lo[i - 1].page == lo[i].page) {
            EXPECT_NEAR(mine[i].bottom - mine[i - 1].bottom, lo[i].bottom - lo[i - 1].bottom, 2) << where;
        }
        ASSERT_NEAR(lo[i].words.first().box.left(), margin, 1) << where;
        EXPECT_NEAR(mine[i].words.first().box.left(), margin, 1) << where;
    }
}

} // namespace

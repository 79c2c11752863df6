// Templates printed through the report against LibreOffice's PDF of the same template, where the place of a line's
// text on the paper is what matters: headings at the margin and leaders up to the values.
#include "ReportActionFixture.h"

#include <QRegularExpression>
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

// A form as Word's users write it ("Name ____ $vorname"): the child's values at right stops, with a line, a heavy
// line or dots up to them. LibreOffice runs the leaders from the label up to the value, touching both (pdftotext
// reads label, leaders and value as one word); ours run from the label's end to the value's beginning within 1 pt,
// the lines read alike (a run of leaders counted as one), and each value ends where LibreOffice's ends.
TEST_F(PrintedReport, FormLeadersReachTheValue)
{
    const auto [ours, theirs] = print("formleaders.rtf");
    ASSERT_EQ(pages(ours), pages(theirs));
    static const QRegularExpression run(QStringLiteral("([._])\\1{4,}"));
    const auto leaderLines = [](const QList<PdfWord> &words) {
        QList<PdfLine> found;
        for (const PdfLine &line : pdfLines(words))
            if (text(line).contains(run))
                found << line;
        return found;
    };
    const auto collapsed = [](QString line) { return line.replace(run, QStringLiteral("\\1")).remove(u' '); };
    const QList<PdfLine> mine = leaderLines(ours);
    const QList<PdfLine> lo = leaderLines(theirs);
    ASSERT_EQ(lo.size(), 6) << "LibreOffice's leaders";
    ASSERT_EQ(mine.size(), lo.size());
    static const QRegularExpression touching(QStringLiteral("^\\w+([._])\\1{4,}\\$\\w+$"));
    for (int i = 0; i < lo.size(); ++i) {
        const std::string where = text(lo[i]).toStdString();
        ASSERT_TRUE(lo[i].words.last().text.contains(touching)) << where;
        EXPECT_EQ(collapsed(text(mine[i])), collapsed(filled(lo[i]))) << where;
        EXPECT_NEAR(mine[i].words.last().box.right(), lo[i].words.last().box.right(), 1) << where;
        const QList<PdfWord> &words = mine[i].words;
        ASSERT_GE(words.size(), 3) << where;
        const PdfWord &leaders = words.at(words.size() - 2);
        ASSERT_TRUE(leaders.text.contains(run)) << where;
        EXPECT_NEAR(leaders.box.left(), words.at(words.size() - 3).box.right(), 1) << where;
        EXPECT_NEAR(leaders.box.right(), words.last().box.left(), 1) << where;
    }
}

} // namespace

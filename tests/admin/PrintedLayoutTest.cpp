// Templates printed through the report against LibreOffice's PDF of the same template, where the place of a line's
// text on the paper is what matters: headings at the margin and leaders up to the values.
#include "ReportActionFixture.h"

#include <QFileInfo>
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

// Tab stops with leaders from Word: dots, a line and a heavy line up to right stops and a line up to a left stop at
// the end of its line (leaders.rtf), and a form with the child's values at right stops ("Name ____ $vorname",
// formleaders.rtf). LibreOffice runs the leaders from the text before the tab up to the text after it, touching both
// (pdftotext reads them as one word with it); ours reach from the word before them to the word after them within
// 1 pt, the lines read alike (a run of leaders counted as one) and begin and end where LibreOffice's do within 1 pt.
class PrintedLeaders : public PrintedReport, public ::testing::WithParamInterface<std::pair<const char *, int>>
{
};

TEST_P(PrintedLeaders, ReachTheTextAfterThem)
{
    const auto [name, count] = GetParam();
    const auto [ours, theirs] = print(name);
    ASSERT_EQ(pages(ours), pages(theirs));
    static const QRegularExpression run(QStringLiteral("([._-])\\1{4,}"));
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
    ASSERT_EQ(lo.size(), count) << "LibreOffice's leaders";
    ASSERT_EQ(mine.size(), lo.size());
    for (int i = 0; i < lo.size(); ++i) {
        const std::string where = text(lo[i]).toStdString();
        EXPECT_EQ(collapsed(text(mine[i])), collapsed(filled(lo[i]))) << where;
        const QList<PdfWord> &words = mine[i].words;
        EXPECT_NEAR(words.first().box.left(), lo[i].words.first().box.left(), 1) << where;
        EXPECT_NEAR(words.last().box.right(), lo[i].words.last().box.right(), 1) << where;
        for (int j = 0; j < words.size(); ++j) {
            if (!words[j].text.contains(run))
                continue;
            if (j > 0) {
                EXPECT_NEAR(words[j].box.left(), words[j - 1].box.right(), 1) << where;
            }
            if (j + 1 < words.size()) {
                EXPECT_NEAR(words[j].box.right(), words[j + 1].box.left(), 1) << where;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Word, PrintedLeaders,
                         ::testing::Values(std::make_pair("leaders.rtf", 5), std::make_pair("formleaders.rtf", 6)),
                         [](const ::testing::TestParamInfo<std::pair<const char *, int>> &info) {
                             return QFileInfo(QString::fromLatin1(info.param.first)).completeBaseName().toStdString();
                         });

} // namespace

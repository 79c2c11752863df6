// The report's print preview on a real X display (Xvfb): grabbed from the screen at page width and in
// the two-page view and saved in the build folder (screenshots/) for a person to look at; the checks
// catch a preview without pages, text or headings.
#include "AdminFixture.h"
#include "DemoTests.h"
#include "ReportFixture.h"
#include "admin/ui/ReportAction.h"
#include "admin/ui/TchooseReport.h"
#include "admin/ui/TrtfPreview.h"
#include "foundation/RunContext.h"
#include "platform/ui/PagePreview.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Counts
{
    int white = 0;
    int dark = 0;
    int coloured = 0;
};

Counts count(const QImage &image)
{
    Counts c;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            c.white += p == Qt::white;
            c.dark += p.value() < 90;
            c.coloured += p.saturation() > 100 && p.value() > 60;
        }
    }
    return c;
}

class ScreenshotPrompts final : public ReportPrompts
{
public:
    explicit ScreenshotPrompts(QList<QImage> &shots) : m_shots(shots) {}
    void showPreview(TrtfPreview &preview) override
    {
        preview.FormShow();
        preview.show();
        if (!QTest::qWaitForWindowExposed(&preview, kStartMs))
            return;
        QTest::qWait(150);
        m_shots << preview.screen()->grabWindow(preview.winId()).toImage();
        m_indicator = preview.pnl1->text();
        preview.btnFullpageClick();
        QTest::qWait(150);
        m_shots << preview.screen()->grabWindow(preview.winId()).toImage();
        m_pageArea = preview.prv1->geometry();
        preview.close();
    }
    QString m_indicator;
    QRect m_pageArea;

private:
    QList<QImage> &m_shots;
};

TEST(Screenshot, ReportPreview)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    ProgramFolder folder;
    DemoTests::writeDefinitions(folder.file(QStringLiteral("configdemob/")));
    const QString id =
        folder.addStudent(QStringLiteral("Müller"), QStringLiteral("Jonas"), QStringLiteral("2018-09-15"),
                          {{QStringLiteral("sex"), QStringLiteral("M")},
                           {QStringLiteral("kigabez"), QStringLiteral("Kindergarten Regenbogen")},
                           {QStringLiteral("sprabest"), QStringLiteral("Deutsch")},
                           {QStringLiteral("date1"), QStringLiteral("2024-11-5")},
                           {QStringLiteral("status1"), QStringLiteral("1")},
                           {QStringLiteral("test1"), QStringLiteral("1")}});
    std::unique_ptr<TmainForm> window = folder.makeWindow();
    ASSERT_EQ(folder.start(*window), TmainForm::StartupResult::Started);
    addResults(folder.dmod(), id,
               {{1, 1, 2, 0, 0}, {1, 1, 3, 2, 2}, {1, 1, 4, 1, 1}, {1, 2, 2, 1, 1}, {1, 2, 3, 1, 0}});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kStartMs));

    QList<QImage> shots;
    auto prompts = std::make_unique<ScreenshotPrompts>(shots);
    ScreenshotPrompts *seen = prompts.get();
    ReportAction report(folder.dmod(), *window, std::move(prompts));
    ctx().curStudentId = id;
    report.CreateReport();
    EXPECT_TRUE(folder.messages().isEmpty());
    ASSERT_EQ(shots.size(), 2);
    EXPECT_EQ(seen->m_indicator, QStringLiteral(" Seite 1"));

    const QString dir = testBinaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    ASSERT_TRUE(shots[0].save(dir + QStringLiteral("/report-preview-pagewidth.png")));
    ASSERT_TRUE(shots[1].save(dir + QStringLiteral("/report-preview-twopages.png")));
    EXPECT_EQ(shots[0].size(), window->size());
    for (const QImage &shot : shots) {
        const Counts c = count(shot.copy(seen->m_pageArea));
        EXPECT_GT(c.white, seen->m_pageArea.width() * seen->m_pageArea.height() / 5) << "a page is shown";
        EXPECT_GT(c.dark, 300) << "text on it";
        EXPECT_GT(c.coloured, 100) << "blue headings";
    }

    // The slot choice shows the names without their keys.
    TchooseReport choice(window.get());
    choice.addEntry(QStringLiteral("Deutsch") + QChar(255) + QStringLiteral("1"));
    choice.addEntry(QStringLiteral("Türkisch") + QChar(255) + QStringLiteral("2"));
    choice.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&choice, kStartMs));
    QTest::qWait(100);
    const QImage dialog = choice.screen()->grabWindow(choice.winId()).toImage();
    ASSERT_TRUE(dialog.save(dir + QStringLiteral("/report-choice.png")));
    EXPECT_EQ(choice.cbb1->currentText(), QStringLiteral("Deutsch"));
    EXPECT_EQ(dialog.size(), QSize(267, 122));
    EXPECT_TRUE(choice.rect().contains(choice.btnCancel->geometry()));
}

} // namespace

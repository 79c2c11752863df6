// The main window on a real X display (Xvfb): each page is grabbed from the screen and saved in the build
// folder (screenshots/), so that a person can look at them; the checks catch a window that lost its
// size, its bar or its list.
#include "AdminFixture.h"
#include "admin/ChildrenList.h"
#include "admin/OutlookBar.h"
#include "foundation/RunContext.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

int colouredPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            count += image.pixelColor(x, y).saturation() > 80 ? 1 : 0;
    }
    return count;
}

TEST(Screenshot, EveryPageOfTheMainWindow)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    ProgramFolder folder;
    folder.addStudent(
        QStringLiteral("Müller"), QStringLiteral("Anna"), QStringLiteral("2019-3-5"),
        {{QStringLiteral("date1"), QStringLiteral("2024-9-1")}, {QStringLiteral("status1"), QStringLiteral("1")}});
    folder.addStudent(
        QStringLiteral("Schmidt"), QStringLiteral("Ben"), QStringLiteral("2018-12-24"),
        {{QStringLiteral("date3"), QStringLiteral("2024-10-02")}, {QStringLiteral("status3"), QStringLiteral("0")}});
    folder.addStudent(QStringLiteral("Demo"), QStringLiteral("Kind"), QStringLiteral("2019-01-01"),
                      {{QStringLiteral("demok"), QStringLiteral("J")}});
    std::unique_ptr<TmainForm> window = folder.makeWindow();
    ASSERT_EQ(folder.start(*window), TmainForm::StartupResult::Started);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    const QString dir = testBinaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    for (int page = 0; page < 4; ++page) {
        window->obar()->buttons().at(page)->click();
        QTest::qWait(150);
        const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
        ASSERT_TRUE(shot.save(dir + QStringLiteral("/mainform-page%1.png").arg(page + 1)));
        EXPECT_EQ(shot.size(), QSize(757, 543));
        // The bar is grey left of every page, and its pictures are drawn.
        EXPECT_EQ(shot.pixelColor(5, 500), QColor(128, 128, 128)) << page;
        EXPECT_GT(colouredPixels(shot, window->obar()->buttons().at(0)->geometry()), 100) << page;
    }
    // The list shows its rows with the person pictures.
    window->obar()->buttons().at(0)->click();
    QTest::qWait(100);
    QTableView *lv = window->lv()->view();
    EXPECT_EQ(lv->model()->rowCount(), 3);
    EXPECT_GT(colouredPixels(lv->viewport()->grab().toImage(), QRect(0, 0, 24, 54)), 20);
}

} // namespace

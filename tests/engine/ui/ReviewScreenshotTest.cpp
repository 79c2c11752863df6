// The answer review on a real X display (Xvfb): the tree of parts and steps on the left, the chosen
// step's pictures with the frames of the chosen and the right picture, saved in the build folder
// (screenshots/) so that a person can look at it.
#include "ReviewFixture.h"
#include "engine/TestRun.h"
#include "engine/ui/StagePictureRow.h"
#include "engine/ui/TQImg.h"
#include "engine/ui/TtestEngine3.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

int countExactly(const QImage &image, const QRect &area, const QColor &colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    }
    return count;
}

} // namespace

TEST(Screenshot, TheReviewOfAWrongAnswer)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    EngineHarness h;
    setUpReview(h);
    h.storeResult(2, 2, 4, 1, 0); // the second picture chosen, the first is right
    TtestEngine3 &w = h.window();
    QImage shot;
    QRect chosen;
    QRect right;
    QRect treeArea;
    h.script.at(
        TtestEngine3::ReviewWait, 2, 1,
        [&] {
            auto *tv = w.findChild<QTreeWidget *>();
            tv->setCurrentItem(tv->topLevelItem(0)->child(2));
            auto &row = dynamic_cast<StagePictureRow &>(h.run().pictures());
            right = row.at(1).geometry();
            chosen = row.at(2).geometry();
            treeArea = QRect(tv->mapTo(&w, QPoint(0, 0)), tv->size());
            QTest::qWait(300);
            shot = w.screen()->grabWindow(w.winId()).toImage();
            h.script.pressKey(Qt::Key_F5);
        },
        QStringLiteral("the step answered wrongly"));
    w.ReviewAnswers();
    EXPECT_TRUE(h.script.remaining().isEmpty());

    ASSERT_FALSE(shot.isNull());
    const QString dir = testBinaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    ASSERT_TRUE(shot.save(dir + QStringLiteral("/review-wrong-answer.png")));
    ASSERT_EQ(shot.size(), QSize(1400, 1050));

    // The tree fills the left panel; the two pictures touch right of it.
    EXPECT_EQ(treeArea.left(), 0);
    EXPECT_GE(right.left(), 230);
    EXPECT_EQ(chosen.left(), right.right() + 1);
    // The frames lie around the pictures.
    const QRect chosenFrame = chosen.adjusted(-12, -12, 12, 12);
    const QRect rightFrame = right.adjusted(-12, -12, 12, 12);
    EXPECT_GT(countExactly(shot, chosenFrame, ResultFrameColour(true, false)), 2000) << "the red frame of the choice";
    EXPECT_GT(countExactly(shot, rightFrame, ResultFrameColour(false, true)), 2000) << "the lime frame of the right one";
    EXPECT_EQ(countExactly(shot, chosenFrame.united(rightFrame), ResultFrameColour(true, true)), 0) << "no green frame";
}

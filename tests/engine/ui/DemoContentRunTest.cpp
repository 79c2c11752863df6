#include "DemoContent.h"
#include "EngineHarness.h"
#include "engine/BalloonGame.h"
#include "engine/ContentSource.h"
#include "engine/EventLog.h"
#include "engine/IntroParts.h"
#include "engine/TestDefinition.h"
#include "engine/TestRun.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/RunContext.h"
#include "foundation/Secrets.h"
#include "foundation/TozmZipFileSys.h"
#include "platform/Cp1252.h"

#include <QTest>
#include <gtest/gtest.h>

using Row = EngineHarness::Row;
using Event = EngineHarness::Event;

// The demo test runs from its content archive (and from the plain folders of developer mode) to its
// stored results.
TEST(RunTest, TheDemoTestRunsFromItsContent)
{
    ScratchDir dir;
    const QString folder = dir.file(QStringLiteral("demo/"));
    DemoContent::build(folder, Cp1252::encode(Secrets::archivePassword()));
    for (const bool folderMode : {false, true}) {
        SCOPED_TRACE(folderMode);
        const TozmZipFileSys configFS(folder + QLatin1String(DemoContent::kConfigArchive), folderMode);
        const TozmZipFileSys mediaFS(folder + QLatin1String(DemoContent::kMediaArchive), folderMode);
        const ArchiveContentSource config(configFS);
        const ArchiveContentSource media(mediaFS);
        EngineHarness h;
        h.useContent(config, media);
        h.prepareFresh(1, 1);
        h.script.click(1, 2, 1).click(1, 3, 1).click(1, 4, 2).click(2, 2, 2).click(2, 3, 2);
        ASSERT_TRUE(h.runTest());
        EXPECT_EQ(h.results(), (QList<Row>{{1, 1, 1, -1, -1},
                                           {1, 1, 2, 0, 0},
                                           {1, 1, 3, 0, 2},
                                           {1, 1, 4, 1, 1},
                                           {1, 2, 1, -1, -1},
                                           {1, 2, 2, 1, 1},
                                           {1, 2, 3, 1, 0},
                                           {1, 2, 4, -1, -1}}));
        EXPECT_EQ(h.slotStatus(1), QStringLiteral("1"));
    }
}

// The second demo test from its content archive, in navigation mode: the mouse training with four
// balloons in a row and the practice, the balloon game left with Down after two balloons, the
// vocabulary part and the farewell with its animation; the operator ends the run at its end.
TEST(RunTest, TheDemoIntroductionRunsFromItsContent)
{
    ScratchDir dir;
    const QString folder = dir.file(QStringLiteral("demo/"));
    DemoContent::build(folder, Cp1252::encode(Secrets::archivePassword()));
    const TozmZipFileSys configFS(folder + QLatin1String(DemoContent::kConfigArchive), false);
    const TozmZipFileSys mediaFS(folder + QLatin1String(DemoContent::kMediaArchive), false);
    const ArchiveContentSource config(configFS);
    const ArchiveContentSource media(mediaFS);
    EngineHarness h;
    h.useContent(config, media);
    ctx().balloonMin = 4;
    ctx().balloonMax = 7;
    ctx().balloonSerie = 3;
    h.prepareFresh(2, 1);
    TtestEngine3 &w = h.window();
    h.player->scriptedLengthMs = 400;
    int gameBalloons = 0;
    QStringList parts;
    h.clock.setPumpHook([&] {
        TestRun &run = h.run();
        const QString wait = run.currentWait();
        const QString name = ReadPartName(run.testsIni(), run.settings().test.section, ctx().curPart);
        if (ctx().curPart > 0 && (parts.isEmpty() || parts.last() != name))
            parts << name;
        if (wait == QLatin1String(BalloonGame::BalloonWait) && !w.balloonGame().flight().rising() &&
            w.balloonGame().visibleBalloon().height() > 0 && !run.state().ClickLock) {
            if (name == QLatin1String("BALLONGAME") && ++gameBalloons > 2) {
                QTest::keyClick(&w, Qt::Key_Down);
                return true;
            }
            QWidget *ball = w.findChild<QWidget *>(QStringLiteral("imgBall"));
            QTest::mouseClick(ball, Qt::LeftButton, {}, QPoint(ball->width() / 2, ball->height() / 2));
            return true;
        }
        if ((wait == QLatin1String(IntroParts::PracticeWait) || wait == QLatin1String(TestRun::AnswerWait)) &&
            !run.state().ClickLock) {
            h.script.clickPicture(wait == QLatin1String(TestRun::AnswerWait) ? 1 : 2);
            return true;
        }
        if (wait == QLatin1String(TestRun::EndOfTestWait)) {
            QTest::keyClick(&w, Qt::Key_F5);
            return true;
        }
        return false;
    });
    ASSERT_TRUE(h.runTest(true));

    EXPECT_EQ(parts, (QStringList{QStringLiteral("INTRO3"), QStringLiteral("BALLONGAME"), QStringLiteral("WORTSCHATZ"),
                                  QStringLiteral("OUTTRO3"), QString()}));
    int hits = 0;
    for (const Event &e : h.events())
        hits += e.part == -1 && e.event == evClickHit ? 1 : 0;
    EXPECT_EQ(hits, 6); // four in the introduction, two in the game
    EXPECT_TRUE(h.events().contains(Event{0, 1, evIntroItemHit, 0}));
    EXPECT_EQ(h.results().size(), 4);
    EXPECT_EQ(h.slotStatus(1), QStringLiteral("0"));
}

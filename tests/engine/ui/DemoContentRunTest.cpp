#include "ArchivePacker.h"
#include "DemoContent.h"
#include "EngineHarness.h"
#include "engine/BalloonGame.h"
#include "engine/ContentSource.h"
#include "engine/EventLog.h"
#include "engine/IntroParts.h"
#include "engine/StepDefinition.h"
#include "engine/TestDefinition.h"
#include "engine/TestRun.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/RunContext.h"
#include "foundation/Secrets.h"
#include "foundation/TozmZipFileSys.h"
#include "platform/AppException.h"
#include "platform/Cp1252.h"

#include <QFile>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using Row = EngineHarness::Row;
using Event = EngineHarness::Event;

namespace {

// The demo test runs from its content archive and from the plain folders of developer mode to its stored
// results, with every kind of step after its opening clip: the presenter's greeting with an extra picture
// and a demonstrated click, a practice question answered wrong (it jumps back to itself) and then right,
// wrong answers that raise the warning bar by the cascade rule, the teacher, a right answer that jumps
// over the extra question, a clip, a question left unanswered until it closes, one with two sound items,
// and the closing step.
void expectTheDemoTestRuns(const QString &folder)
{
    for (const bool folderMode : {false, true}) {
        SCOPED_TRACE(folderMode);
        const TozmZipFileSys configFS(folder + QLatin1String(DemoContent::kConfigArchive), folderMode);
        const TozmZipFileSys mediaFS(folder + QLatin1String(DemoContent::kMediaArchive), folderMode);
        const ArchiveContentSource config(configFS);
        const ArchiveContentSource media(mediaFS);
        EngineHarness h;
        ctx().warnPanelEnabled = true;
        h.useContent(config, media);
        h.prepareFresh(1, 1);
        bool barAtStep5 = false;
        QString counterAtPart3Step2;
        h.script.click(2, 2, 2)
            .click(2, 2, 1)
            .click(2, 3, 3)
            .click(2, 4, 1)
            .at(
                TestRun::AnswerWait, 2, 5, [&] { barAtStep5 = h.window().warnBarVisible(); },
                QStringLiteral("look at the bar"))
            .click(2, 5, 2)
            .at(
                TestRun::AnswerWait, 3, 2,
                [&] { counterAtPart3Step2 = h.window().findChild<QLabel *>(QStringLiteral("pnlCount"))->text(); },
                QStringLiteral("look at the counter"))
            .click(3, 3, 1);
        ASSERT_TRUE(h.runTest(false, false, true));

        EXPECT_EQ(h.results(), (QList<Row>{{1, 2, 1, -1, -1},
                                           {1, 2, 2, -1, -1},
                                           {1, 2, 3, 2, 0},
                                           {1, 2, 4, 0, 2},
                                           {1, 2, 5, 1, 1},
                                           {1, 3, 1, -1, -1},
                                           {1, 3, 2, -1, 1},
                                           {1, 3, 3, 0, 0},
                                           {1, 3, 4, -1, -1}}));
        EXPECT_EQ(
            h.events(),
            (QList<Event>{{0, 0, evTestStart, 0},        {2, 1, evQuestionAsked, 0},    {2, 1, evClickHit, 0},
                          {2, 2, evQuestionAsked, 0},    {2, 2, evClickMiss, 0},        {2, 2, evQuestionAsked, 0},
                          {2, 2, evClickHit, 0},         {2, 3, evQuestionAsked, 0},    {2, 3, evClickMiss, 0},
                          {2, 4, evQuestionAsked, 0},    {2, 4, evWarningBarOn, 0},     {2, 4, evClickMiss, 0},
                          {2, 5, evQuestionAsked, 0},    {2, 5, evClickHit, 0},         {3, 0, evWarningBarOff, 0},
                          {3, 1, evQuestionAsked, 0},    {3, 1, evClickHit, 0},         {3, 2, evQuestionAsked, 0},
                          {3, 2, evQuestionRepeated, 0}, {3, 2, evQuestionRepeated, 0}, {3, 2, evClickMiss, 0},
                          {3, 3, evQuestionAsked, 0},    {3, 3, evClickHit, 0},         {3, 4, evQuestionAsked, 0},
                          {3, 4, evClickHit, 0},         {3, 4, evTestEnd, 0}}));
        EXPECT_EQ(h.slotStatus(1), QStringLiteral("1"));
        EXPECT_TRUE(barAtStep5);
        EXPECT_EQ(counterAtPart3Step2, QStringLiteral("2"));
        EXPECT_TRUE(h.messages.errors.isEmpty());
    }
}

} // namespace

TEST(RunTest, TheDemoTestRunsFromItsContent)
{
    ScratchDir dir;
    const QString folder = dir.file(QStringLiteral("demo/"));
    DemoContent::build(folder, Cp1252::encode(Secrets::archivePassword()));
    expectTheDemoTestRuns(folder);
}

// A sound that a step names but the content lacks plays nothing, from the archive and from the plain
// folder alike: the run goes on as with the sound.
TEST(RunTest, TheDemoTestRunsOnWithoutASoundItNames)
{
    ScratchDir dir;
    const QString folder = dir.file(QStringLiteral("demo/"));
    const QByteArray password = Cp1252::encode(Secrets::archivePassword());
    DemoContent::build(folder, password);
    const QString mediaDir = folder + QStringLiteral("mediademob/");
    ASSERT_TRUE(QFile::remove(mediaDir + QStringLiteral("snd1de/vs_006.ogg")));
    ASSERT_TRUE(QFile::remove(folder + QLatin1String(DemoContent::kMediaFile)));
    ArchivePacker::packFolder(mediaDir, folder + QLatin1String(DemoContent::kMediaFile), password);
    expectTheDemoTestRuns(folder);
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
        // A click while the lock holds or the pointer is away would be lost.
        if ((wait == QLatin1String(IntroParts::PracticeWait) || wait == QLatin1String(TestRun::AnswerWait)) &&
            !run.state().ClickLock && !run.state().MouseHidden) {
            // The child answers right: a practice step is asked again until it is answered right.
            const bool question = wait == QLatin1String(TestRun::AnswerWait);
            h.script.clickPicture(
                question ? run.partIni().readInteger(StepSection(ctx().curStep), QStringLiteral("correct"), 0) + 1 : 2);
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
    // Every step of the vocabulary part but the question that the right answer before it jumps over.
    QList<int> steps;
    for (const Row &r : h.results())
        steps << r.step;
    EXPECT_EQ(steps, (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(h.slotStatus(1), QStringLiteral("0"));
}

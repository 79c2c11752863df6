/*
 * Builds a demo folder in a scratch directory, starts the main window on it, and runs the first
 * test for student id 2 through the real engine window, driven by a scripted operator. The
 * test-window hook wires a virtual clock, fake pointer, keyboard and audio into each window it
 * makes, so pumping the clock lets the script act on the engine's run state. After the run the
 * test checks the list cell, the student's status and the stored results, then reviews slot 1 from
 * the test button's menu. It then confirms that the review left results, log and status unchanged.
 */
#include "DemoContent.h"
#include "EngineHarness.h"
#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "admin/StudentListModel.h"
#include "admin/TestOffer.h"
#include "admin/ui/ChildrenList.h"
#include "admin/ui/EngineTestWindow.h"
#include "admin/ui/TmainForm.h"
#include "admin/ui/TstartTest.h"
#include "engine/ContentSource.h"
#include "engine/TestRun.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/RunContext.h"
#include "foundation/Secrets.h"
#include "foundation/Tdmod.h"
#include "platform/Cp1252.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

// From the main window of the demo folder an administrator runs the whole demo test for a child: the
// real test window on a virtual clock, a scripted child, and the list shows the completed slot. Then the
// administrator reviews the stored answers through the slot's entry of the test button's menu.
TEST(DemoRun, TheDemoTestRunsAndIsReviewedFromTheMainWindow)
{
    ScratchDir scratch;
    const QString demo = scratch.file(QStringLiteral("demo"));
    DemoContent::build(demo, Cp1252::encode(Secrets::archivePassword()));
    // The run context is cleared before the window is built and again after the block, once the
    // window and Tdmod are gone, so no state leaks into other tests.
    resetRunContext();
    MessageRecorder messages;
    ModalDriver driver;
    VirtualClock clock;
    FakePointer pointer;
    FakeKeyboardLock keyboard;
    ScriptedOperator script;
    // Stays null until the engine asks makePlayer for a player; the advance hook checks it for
    // that reason.
    FakeAudioPlayer *player = nullptr;
    // These are filled only after FormCreate, from ctx(); the hook captures them by reference, so
    // it reads them when a test window is made, not when the hook is defined.
    std::unique_ptr<ArchiveContentSource> config;
    std::unique_ptr<ArchiveContentSource> media;
    {
        Tdmod dmod;
        MainFormHooks hooks;
        hooks.testWindows = [&](const TestWindowSettings &settings, QWidget *owner) -> std::unique_ptr<TestWindow> {
            const auto makePlayer = [&player]() -> std::unique_ptr<AudioPlayer> {
                auto p = std::make_unique<FakeAudioPlayer>();
                player = p.get();
                return p;
            };
            auto w = std::make_unique<EngineTestWindow>(
                EngineServices{&dmod, config.get(), media.get(), &clock, &pointer, &keyboard, makePlayer, {}, {}},
                settings, owner);
            TtestEngine3 *engine = &w->window();
            script.bind(engine);
            // The hooks are set again for each window made, so the review window binds its own
            // engine. Each clock advance moves the fake audio by the same milliseconds, each pump
            // lets the script act, and the stall probe reports where the run stands.
            clock.setAdvanceHook([&player](int ms) {
                if (player)
                    player->advance(ms);
            });
            clock.setPumpHook([&script, engine] { return script.act(engine->run()); });
            clock.setStallProbe([engine] { return engine->run().where(); });
            return w;
        };
        TmainForm window(dmod, hooks);
        ASSERT_EQ(window.FormCreate(demo), TmainForm::StartupResult::Started);
        config = std::make_unique<ArchiveContentSource>(*ctx().configFS);
        media = std::make_unique<ArchiveContentSource>(*ctx().mediaFS);

        StudentListModel *m = window.lv()->model();
        const int row = m->rowOf(QStringLiteral("2"));
        ASSERT_GE(row, 0);
        window.lv()->selectRow(row);
        window.lv()->lvClick();
        window.appEventsIdle();
        // Queued before the trigger, because the start dialog opens modally inside it and must
        // find its answer waiting.
        driver.then<TstartTest>([](TstartTest &d) {
            // The demo offers two tests; the short test comes first.
            EXPECT_EQ(d.Label1->text(), QStringLiteral("Bitte wählen Sie den für Mia Berger zu startenden Test"));
            EXPECT_EQ(TestOffer::testNumber(d.chosenEntry()), 1);
            QTest::mouseClick(d.btnGo, Qt::LeftButton);
        });
        // Part 1 is the opening clip.
        script.click(2, 2, 1).click(2, 3, 1).click(2, 4, 2).click(2, 5, 2).click(3, 2, 2).click(3, 3, 2);
        // The six queued clicks are used during this call; the later check on remaining() proves
        // none was left over.
        window.action(QStringLiteral("actRunTest"))->trigger();

        EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().value(0).text.toStdString();
        EXPECT_TRUE(script.remaining().isEmpty());
        // Column 3 holds slot 1, so image 5 there marks the completed first slot.
        const int column = 3; // the first slot
        EXPECT_EQ(m->cellImage(m->rowOf(QStringLiteral("2")), column), 5);
        EXPECT_EQ(dmod.QueryStr(QStringLiteral("select status1||'/'||test1 from student where id=2")),
                  QStringLiteral("1/1"));
        dmod.OpenResultsDB(QStringLiteral("2"), false, false, true);
        EXPECT_EQ(dmod.QueryIntTe(QStringLiteral("select count(*) from ergebnis where slot=1")), 9);
        // The log count is kept so that the review can be shown to add no log rows.
        const int events = dmod.QueryIntTe(QStringLiteral("select count(*) from log"));
        dmod.DBTe.disconnect();
        EXPECT_TRUE(ctx().lockName.isEmpty());

        window.lv()->selectRow(m->rowOf(QStringLiteral("2")));
        window.lv()->lvClick();
        QAction *entry = nullptr;
        // Takes the menu entry whose data is 1, the first slot; if several match, the last one
        // wins.
        for (QAction *a : window.pmStart()->actions()) {
            if (a->data().toInt() == 1)
                entry = a;
        }
        ASSERT_NE(entry, nullptr);
        QList<int> images;
        QStringList partNames;
        bool locked = false;
        QString shownStep;
        // Runs once the engine waits in review, recording whether the lock is held, the image of
        // each child node, the name of each top-level node and the current part and step, then
        // presses F5.
        script.at(
            TtestEngine3::ReviewWait, 2, -1,
            [&] {
                locked = !ctx().lockName.isEmpty();
                const auto *tv = script.window()->findChild<QTreeWidget *>();
                for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tv)); *it; ++it) {
                    if ((*it)->parent())
                        images << (*it)->data(0, TtestEngine3::TreeNodeImageRole).toInt();
                    else
                        partNames << (*it)->text(0);
                }
                shownStep = QStringLiteral("%1/%2").arg(ctx().curPart).arg(ctx().curStep);
                script.pressKey(Qt::Key_F5);
            },
            QStringLiteral("review"));
        entry->trigger();
        EXPECT_TRUE(script.remaining().isEmpty());
        EXPECT_TRUE(locked);
        // Every counted step has its result, but for the fourth question, which the right answer before
        // it jumps over.
        EXPECT_EQ(images, QList<int>({1, 1, 2, 1, 0, 1, 1, 2, 1}));
        // The opening clip has no node; each part is named by its scoring group.
        EXPECT_EQ(partNames, (QStringList{QStringLiteral("Wortschatz"), QStringLiteral("Verstehen")}));
        EXPECT_EQ(shownStep, QStringLiteral("2/1"));
        EXPECT_TRUE(messages.messages().isEmpty());
        EXPECT_TRUE(ctx().lockName.isEmpty());
        // Reopens the results database to check that the review left the row count and log count
        // as they were.
        dmod.OpenResultsDB(QStringLiteral("2"), false, false, true);
        EXPECT_EQ(dmod.QueryIntTe(QStringLiteral("select count(*) from ergebnis where slot=1")), 9);
        EXPECT_EQ(dmod.QueryIntTe(QStringLiteral("select count(*) from log")), events);
        dmod.DBTe.disconnect();
        EXPECT_EQ(dmod.QueryStr(QStringLiteral("select status1 from student where id=2")), QStringLiteral("1"));
        window.close();
    }
    resetRunContext();
}

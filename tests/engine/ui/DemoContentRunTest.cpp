#include "DemoContent.h"
#include "EngineHarness.h"
#include "engine/ContentSource.h"
#include "engine/EventLog.h"
#include "engine/TestRun.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/RunContext.h"
#include "foundation/Secrets.h"
#include "foundation/TozmZipFileSys.h"
#include "platform/AppException.h"
#include "platform/Cp1252.h"

#include <QLabel>
#include <gtest/gtest.h>

using Row = EngineHarness::Row;
using Event = EngineHarness::Event;

// The demo test runs from its content archive to its stored results (from the plain folders of developer
// mode up to the sound it lacks), with every kind of step: the presenter's greeting with an extra picture and a
// demonstrated click, a practice question answered wrong (it jumps back to itself) and then right,
// wrong answers that raise the warning bar by the cascade rule, the teacher, a right answer that jumps
// over the extra question, a clip, a question left unanswered until it closes, one whose last sound is
// missing, and the closing step.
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
        ctx().warnPanelEnabled = true;
        h.useContent(config, media);
        h.prepareFresh(1, 1);
        bool barAtStep5 = false;
        QString counterAtPart2Step2;
        h.script.click(1, 2, 2)
            .click(1, 2, 1)
            .click(1, 3, 3)
            .click(1, 4, 1)
            .at(
                TestRun::AnswerWait, 1, 5, [&] { barAtStep5 = h.window().warnBarVisible(); },
                QStringLiteral("look at the bar"))
            .click(1, 5, 2)
            .at(
                TestRun::AnswerWait, 2, 2,
                [&] { counterAtPart2Step2 = h.window().findChild<QLabel *>(QStringLiteral("pnlCount"))->text(); },
                QStringLiteral("look at the counter"))
            .click(2, 3, 1);
        const QList<Row> rows{{1, 1, 1, -1, -1}, {1, 1, 2, -1, -1}, {1, 1, 3, 2, 0}, {1, 1, 4, 0, 2},  {1, 1, 5, 1, 1},
                              {1, 2, 1, -1, -1}, {1, 2, 2, -1, 1},  {1, 2, 3, 0, 0}, {1, 2, 4, -1, -1}};
        if (folderMode) {
            // Developer mode reads the plain folders: the missing sound is an error that ends the run.
            EXPECT_THROW(h.window().RunTest(false, false, false, true), FileError);
            EXPECT_EQ(h.results(), rows.mid(0, 7));
            EXPECT_EQ(h.slotStatus(1), QStringLiteral("0"));
            continue;
        }
        ASSERT_TRUE(h.runTest(false, false, true));

        EXPECT_EQ(h.results(), rows);
        EXPECT_EQ(
            h.events(),
            (QList<Event>{{0, 0, evTestStart, 0},        {1, 1, evQuestionAsked, 0},    {1, 1, evClickHit, 0},
                          {1, 2, evQuestionAsked, 0},    {1, 2, evClickMiss, 0},        {1, 2, evQuestionAsked, 0},
                          {1, 2, evClickHit, 0},         {1, 3, evQuestionAsked, 0},    {1, 3, evClickMiss, 0},
                          {1, 4, evQuestionAsked, 0},    {1, 4, evWarningBarOn, 0},     {1, 4, evClickMiss, 0},
                          {1, 5, evQuestionAsked, 0},    {1, 5, evClickHit, 0},         {2, 0, evWarningBarOff, 0},
                          {2, 1, evQuestionAsked, 0},    {2, 1, evClickHit, 0},         {2, 2, evQuestionAsked, 0},
                          {2, 2, evQuestionRepeated, 0}, {2, 2, evQuestionRepeated, 0}, {2, 2, evClickMiss, 0},
                          {2, 3, evQuestionAsked, 0},    {2, 3, evClickHit, 0},         {2, 4, evQuestionAsked, 0},
                          {2, 4, evClickHit, 0},         {2, 4, evTestEnd, 0}}));
        EXPECT_EQ(h.slotStatus(1), QStringLiteral("1"));
        EXPECT_TRUE(barAtStep5);
        EXPECT_EQ(counterAtPart2Step2, QStringLiteral("2"));
        EXPECT_TRUE(h.messages.errors.isEmpty());
    }
}

// The answer review: the tree of parts and steps from the stored answers, the pictures of the chosen
// step with their result frames, the replay of its question, and that nothing is written.
#include "ReviewFixture.h"
#include "engine/AnswerReview.h"
#include "engine/EngineState.h"
#include "engine/Playback.h"
#include "engine/TestRun.h"
#include "engine/ui/ReviewTree.h"
#include "engine/ui/StagePictureRow.h"
#include "engine/ui/TQImg.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/RunContext.h"
#include "platform/AppException.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// "text image state" per step, indented under "text (part)" per part.
QStringList outline(const QList<ReviewPartNode> &tree)
{
    QStringList lines;
    for (const ReviewPartNode &p : tree) {
        // The number printed in brackets is node.part, the part's position in the test, not the
        // position of the node in the list.
        lines << QStringLiteral("%1 (%2)").arg(p.text).arg(p.node.part);
        for (const ReviewStepNode &s : p.steps)
            lines << QStringLiteral("  %1 %2 %3 @%4").arg(s.text).arg(s.image).arg(s.stateIndex).arg(s.node.step);
    }
    return lines;
}

// Reads the same four values from the widget's item roles in the same format, so the shown tree
// can be compared line for line with the one AnswerReview builds.
QStringList outline(const QTreeWidget &tv)
{
    QStringList lines;
    for (int i = 0; i < tv.topLevelItemCount(); ++i) {
        const QTreeWidgetItem *p = tv.topLevelItem(i);
        lines << QStringLiteral("%1 (%2)").arg(p->text(0)).arg(p->data(0, ReviewTree::PartRole).toInt());
        for (int k = 0; k < p->childCount(); ++k) {
            const QTreeWidgetItem *s = p->child(k);
            lines << QStringLiteral("  %1 %2 %3 @%4")
                         .arg(s->text(0))
                         .arg(s->data(0, TtestEngine3::TreeNodeImageRole).toInt())
                         .arg(s->data(0, ReviewTree::StateIndexRole).toInt())
                         .arg(s->data(0, ReviewTree::StepRole).toInt());
        }
    }
    return lines;
}

// Traced from slot 2's rows: image is 1 where answer and right picture agree (i1: 1 and 1), 2
// where they differ (i9: 0 against 1, step 3: -1 against 2) and 0 with no row or a null answer
// (i4, i10). The state index is the stored answer, or -1. Score names sit one below the part
// number, TEIL1's steps 2 and 5 are absent, and step 3 without ident shows [na] and Testende.
const QStringList kOutline{
    QStringLiteral("Wortschatz (2)"),
    QStringLiteral("  [i1]: Ball 1 1 @1"),
    QStringLiteral("  [na]: Testende 2 -1 @3"),
    QStringLiteral("  [i4]: frage4 0 -1 @4"),
    QStringLiteral("Grammatik (4)"),
    QStringLiteral("  [i9]: x 2 0 @1"),
    QStringLiteral("  [i10]: y 0 -1 @2"),
    QStringLiteral("  [i11]: z 2 2 @3"),
    QStringLiteral("  [i12]: w 1 1 @4"),
};

// The pictures of the row as "c" (chosen), "r" (right), "cr" or "-".
QStringList frames(TtestEngine3 &w)
{
    // Pictures are numbered from 1 to pictureCount, and each call also checks that every one of
    // them is static and not animated.
    auto &row = dynamic_cast<StagePictureRow &>(w.run().pictures());
    QStringList list;
    for (int i = 1; i <= row.pictureCount(); ++i) {
        const PictureOptions &o = row.at(i).options();
        QString f = QString(o.chosen ? QStringLiteral("c") : QString()) + (o.correct ? QStringLiteral("r") : QString());
        list << (f.isEmpty() ? QStringLiteral("-") : f);
        EXPECT_TRUE(o.isStatic);
        EXPECT_FALSE(o.animated);
    }
    return list;
}

// Walks every item, parts and steps alike; a part node matches with step -1, and nullptr comes
// back when no item carries both values.
QTreeWidgetItem *node(QTreeWidget &tv, int part, int step)
{
    for (QTreeWidgetItemIterator it(&tv); *it; ++it) {
        if ((*it)->data(0, ReviewTree::PartRole).toInt() == part &&
            (*it)->data(0, ReviewTree::StepRole).toInt() == step)
            return *it;
    }
    return nullptr;
}

} // namespace

TEST(Review, TheTreeListsTheCountedStepsOfTheOrdinaryPartsWithTheirStoredResults)
{
    EngineHarness h;
    setUpReview(h);
    AnswerReview review(h.run());
    review.Prepare();
    // The review takes the language of the reviewed slot 2, tr.
    EXPECT_EQ(ctx().langCode, QStringLiteral("tr"));
    EXPECT_EQ(outline(review.ReadTree()), kOutline);

    // Answer and right picture come from the same row, also where the rows disagree.
    const std::optional<StoredAnswer> first = ReadStoredAnswer(h.data.dmod(), h.studentId, QStringLiteral("2"), 4, 1);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->answer, 0);
    EXPECT_EQ(first->correct, 1);
    // A slot key that matches no row gives no answer, and the table still holds its eight rows:
    // seven from storeResult and one inserted directly by the fixture.
    EXPECT_FALSE(ReadStoredAnswer(h.data.dmod(), h.studentId, QStringLiteral("x'; drop table ergebnis; --"), 2, 1));
    EXPECT_EQ(h.results().size(), 8);
}

TEST(Review, OnlyOrdinaryPartsAreReadAndAMissingPartFileEndsTheReviewWithItsError)
{
    EngineHarness h;
    setUpReview(h);
    // From here a missing part file raises instead of being passed over, so the tree size shows
    // that the special parts are not looked up.
    h.config.setMissingRaises(true);
    AnswerReview review(h.run());
    review.Prepare();
    EXPECT_EQ(review.ReadTree().size(), 2) << "no part file is read for the introduction, balloon or closing parts";

    // FEHLT has no part file, so ReviewAnswers passes on the FileError.
    h.setTests(
        QStringLiteral("[general]\nslot1=de\nslot2=tr\n[TEST1]\ntitle=T\nlanguage=2\npart1=TEIL1\npart2=FEHLT\n"));
    TtestEngine3 &w = h.window();
    EXPECT_THROW(w.ReviewAnswers(), FileError);
    // Even after that error the window ends hidden and no longer modal.
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.isModal());
}

TEST(Review, TheWindowShowsTheChosenStepsPicturesWithTheirFramesAndWritesNothing)
{
    EngineHarness h;
    setUpReview(h);
    TtestEngine3 &w = h.window();
    // This event is logged before the baseline is taken, so the later comparison only catches rows
    // the review itself adds.
    h.storeEvent(2, 1, evClickHit); // of the run reviewed
    const qint64 logBefore = h.maxLogRowId();
    QStringList tree;
    QStringList firstStep;
    QStringList afterPartNode;
    QStringList unanswered;
    QStringList touching;
    QStringList skippedKeyWrong;
    QStringList skippedKeyRight;
    int touchGap = -1;
    int curPartAfterPartNode = 0;
    h.script.at(
        TtestEngine3::ReviewWait, 2, 1,
        [&] {
            auto *tv = w.findChild<QTreeWidget *>();
            tree = outline(*tv);
            firstStep = frames(w);
            tv->setCurrentItem(node(*tv, 4, -1)); // a part node keeps the step shown before
            afterPartNode = frames(w);
            // Choosing a part node still moves the context to part 4, while the pictures stay
            // those of step 1.
            curPartAfterPartNode = ctx().curPart;
            // Part 2 step 3 has answer -1 and right picture 2, counted from 0, so only the third
            // picture is framed, as right.
            tv->setCurrentItem(node(*tv, 2, 3));
            unanswered = frames(w);
            tv->setCurrentItem(node(*tv, 2, 4));
            touching = frames(w);
            auto &row = dynamic_cast<StagePictureRow &>(w.run().pictures());
            // Geometry rectangles are inclusive, so touching pictures give left minus right minus
            // 1 = 0; TEIL1 step 4 has spacing=0 and no stored answer, leaving only its right first
            // picture framed.
            touchGap = row.at(2).geometry().left() - row.at(1).geometry().right() - 1;
            tv->setCurrentItem(node(*tv, 4, 3));
            skippedKeyWrong = frames(w);
            tv->setCurrentItem(node(*tv, 4, 4));
            skippedKeyRight = frames(w);
            // Coming back to part 2 step 4 before F5 makes it the step the context keeps after the
            // review, checked below as curStep 4.
            tv->setCurrentItem(node(*tv, 2, 4));
            h.script.pressKey(Qt::Key_F5);
        },
        QStringLiteral("look at the review"));
    w.ReviewAnswers();
    EXPECT_TRUE(h.script.remaining().isEmpty());

    EXPECT_EQ(tree, kOutline);
    // The review opens on part 2 step 1 (answer 1, right 1), so the middle one of three pictures
    // is both chosen and right.
    EXPECT_EQ(firstStep, (QStringList{QStringLiteral("-"), QStringLiteral("cr"), QStringLiteral("-")}));
    EXPECT_EQ(afterPartNode, firstStep);
    EXPECT_EQ(curPartAfterPartNode, 4);
    EXPECT_EQ(unanswered, (QStringList{QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("r")}));
    EXPECT_EQ(touching, (QStringList{QStringLiteral("r"), QStringLiteral("-")}));
    EXPECT_EQ(touchGap, 0);
    // Keys pic0, pic2, pic3: the stored 2 is pic3, the right 1 is pic2.
    EXPECT_EQ(skippedKeyWrong, (QStringList{QStringLiteral("-"), QStringLiteral("r"), QStringLiteral("c")}));
    EXPECT_EQ(skippedKeyRight, (QStringList{QStringLiteral("-"), QStringLiteral("cr")}));
    EXPECT_EQ(ctx().curStep, 4);
    EXPECT_EQ(ctx().resumeStep, 3);

    // Neither a log row nor a result row is added.
    EXPECT_EQ(h.maxLogRowId(), logBefore);
    EXPECT_EQ(h.results().size(), 8);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(ctx().testRunning);
}

TEST(Review, ThePauseEntriesEndTheReviewWithoutADialog)
{
    // Runs once with a click on the pause picture and once with the Pause key; both must end the
    // review.
    for (const bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "pause picture" : "Pause key");
        EngineHarness h;
        setUpReview(h);
        bool asked = false;
        // The pause dialog is replaced by one that records being asked, and the review must never
        // reach it.
        h.pauseDialog = [&] {
            asked = true;
            return 1;
        };
        TtestEngine3 &w = h.window();
        h.script.at(
            TtestEngine3::ReviewWait, 2, 1,
            [&] {
                if (picture)
                    QTest::mouseClick(w.findChild<QWidget *>(QStringLiteral("imgPause")), Qt::LeftButton);
                else
                    h.script.pressKey(Qt::Key_Pause);
            },
            QStringLiteral("end"));
        w.ReviewAnswers();
        EXPECT_TRUE(h.script.remaining().isEmpty());
        EXPECT_FALSE(asked);
        EXPECT_FALSE(w.isVisible());
        // Not even the start or the end of the review is logged.
        EXPECT_EQ(h.maxLogRowId(), 0);
    }
}

TEST(Review, ChoosingAnotherStepDuringTheReplayCutsItShortAndShowsTheStepAfterIt)
{
    EngineHarness h;
    setUpReview(h);
    TtestEngine3 &w = h.window();
    QStringList shownAfter;
    h.script
        .at(
            TtestEngine3::ReviewWait, 2, 1,
            [&] { QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnPlaySound")), Qt::LeftButton); },
            QStringLiteral("replay"))
        .at(
            Playback::SoundWait, 2, 1,
            [&] {
                auto *tv = w.findChild<QTreeWidget *>();
                // Choosing step 3 while the first sound item plays interrupts the replay of step
                // 1.
                tv->setCurrentItem(node(*tv, 2, 3));
                // Still the replayed step until the replay has unwound.
                EXPECT_EQ(ctx().curStep, 1);
            },
            QStringLiteral("another step during the replay"))
        .at(
            TtestEngine3::ReviewWait, 2, 3,
            [&] {
                // Reached only once the replay has unwound and the review waits again, now on part
                // 2 step 3.
                shownAfter = frames(w);
                h.script.pressKey(Qt::Key_F5);
            },
            QStringLiteral("end"));
    w.ReviewAnswers();
    EXPECT_TRUE(h.script.remaining().isEmpty());
    EXPECT_EQ(h.player->openCount, 1) << "the second item of the question is not played any more";
    EXPECT_EQ(shownAfter, (QStringList{QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("r")}));
    // The cut leaves skipSequence cleared, and the replay logs nothing.
    EXPECT_FALSE(ctx().skipSequence);
    EXPECT_EQ(h.maxLogRowId(), 0);
}

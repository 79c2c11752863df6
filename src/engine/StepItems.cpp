/*
 * Plays the spoken items of one step without the actions bound to items: the presenter's families
 * first, then the instruction items, spoken either by the teacher or as plain sounds. Every wait
 * goes through run.WaitMs. The loops check cutShort after each sound, so an abort, a skipped
 * sequence or a pending navigation key ends the step at the next item boundary. While the items
 * play, the engine state's repeat item follows the intro item in progress.
 */
#include "StepItems.h"

#include "EngineParts.h"
#include "SoundItems.h"
#include "StepDefinition.h"
#include "TestRun.h"
#include "foundation/RunContext.h"

namespace {

constexpr unsigned kItemGapMs = 450;

// The same three conditions end every loop of items in this file.
bool cutShort(const TestRun &run)
{
    const EngineState &st = run.state();
    return st.abort || ctx().skipSequence || st.pendingNavKey != NavKey::None;
}

// ExpandSoundItem may turn one item into several names for the test's version. The return leaves
// the whole family at the first interruption, not just the current item.
void presenterItems(TestRun &run, const QStringList &family)
{
    for (const QString &item : family) {
        for (const QString &name : ExpandSoundItem(item, run.settings().test.ver)) {
            run.items().PlayPresenter(name, QStringLiteral("p03"), 250, 50, -1, false, -1, true, true, false);
            run.WaitMs(kItemGapMs);
            if (cutShort(run))
                return;
        }
    }
}

} // namespace

void PlayStepItems(TestRun &run, const StepDefinition &step)
{
    EngineState &st = run.state();
    const RunContext &c = ctx();
    st.figurePlaced = false;
    if (st.prevPartIsIntro3)
        presenterItems(run, step.primofirst);
    if (!c.skipSequence)
        presenterItems(run, step.radav);
    if (!c.skipSequence && !st.nextPartIsOuttro3)
        presenterItems(run, step.primonotlast);
    run.items().HideFigure();
    if (c.skipSequence)
        return;

    // Reset again after the presenter families, so the instruction items start with no figure
    // placed.
    st.figurePlaced = false;
    bool teacherStarted = false;
    // The condition is checked again before each intro item and each name, so an interruption
    // stops the loop right after the current sound.
    for (qsizetype i = 0; i < step.intro.size() && !cutShort(run); ++i) {
        const IntroItem &intro = step.intro[i];
        st.stepRepeatItem = intro.repeat.isEmpty() ? intro.item : intro.repeat;
        const QStringList names = ExpandSoundItem(intro.item, run.settings().test.ver);
        for (qsizetype n = 0; n < names.size() && !cutShort(run); ++n) {
            // The 1500 ms lead comes only before the teacher's first name. Each teacher name is
            // then followed by two gaps, 900 ms in all.
            if (step.lehrerin == 1) {
                if (!teacherStarted)
                    run.WaitMs(1500);
                teacherStarted = true;
                run.items().PlayTeacher(names[n]);
                run.WaitMs(kItemGapMs);
                run.WaitMs(kItemGapMs);
            } else {
                run.WaitMs(kItemGapMs);
                // Only the last name of the last intro item passes true. For example, with two
                // intro items where the second expands to three names, only i = 1, n = 2 does.
                run.items().PlayItem(names[n], intro.maxFrames, i == step.intro.size() - 1 && n == names.size() - 1);
            }
        }
    }
    // A cut-short step keeps the figure and clip panel as they are, and keeps the repeat item of
    // the interrupted intro item.
    if (st.pendingNavKey != NavKey::None || c.skipSequence)
        return;
    if (!step.repeat.isEmpty())
        st.stepRepeatItem = step.repeat;
    // The 800 ms tail only follows when the teacher spoke.
    if (teacherStarted)
        run.WaitMs(800);
    run.items().HideFigure();
    run.items().HideClipPanel();
}

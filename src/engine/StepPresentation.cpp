/*
 * Runs one step of an ordinary part, in order. It clears what the previous step left behind, reads
 * STEP<curStep> from the part's ini, and sets the step's state and answer pictures. It then plays
 * the presenter families and the instruction items with their item actions. Last, it either arms
 * the question's repeat or marks the instruction step unanswered. State is shared through the
 * run's EngineState and the global RunContext, and skipSequence or pendingNavKey there cut the
 * step short between items. HandleRepeat and StoreAnswer pass the work to RepeatControl and
 * AnswerHandling.
 */
#include "StepPresentation.h"

#include "Clock.h"
#include "EngineMath.h"
#include "PlayedItems.h"
#include "RepeatControl.h"
#include "RunView.h"
#include "SoundItems.h"
#include "StepActions.h"
#include "StepDefinition.h"
#include "TestRun.h"
#include "foundation/RunContext.h"

#include <limits>

namespace {

// The presenter speaks its step items with only frame 50 of folder "p03", 250 design pixels wide.
const QString kPresenterFolder = QStringLiteral("p03");
constexpr int kPresenterWidth = 250;
constexpr int kPresenterFrame = 50;

} // namespace

bool StepPresentation::PlayStep()
{
    EngineState &st = m_run.state();
    RunContext &c = ctx();
    // Clicks are blocked without parking the cursor, before the abort check, so even an aborted
    // entry leaves clicks locked.
    m_run.SetClickMode(false, false);
    if (st.abort)
        return false;
    // skipSequence is cleared here so that a skip requested during the previous step does not end
    // this one at once.
    c.sequencePlaying = true;
    c.skipSequence = false;
    st.stepRepeatItem.clear();
    m_run.tmrRepeat().setEnabled(false);
    // Neither a repeat nor a click release left over from the step before (cut short by a key or the
    // pause) may act on this one.
    st.repeatDue = false;
    m_run.tmrEnableClick().setEnabled(false);
    m_run.items().HideDemoItems();

    if (!StepExists(m_run.partIni(), c.curStep))
        return false;
    const StepDefinition step = ReadStep(m_run.partIni(), c.curStep);
    prepareStep(step);
    showPictures(step);

    st.figurePlaced = false;
    // primofirst plays only right after an Intro3 part, radav always, and primonotlast unless the
    // next part is Outtro3. Only the first two run the item actions. After each family, a skipped
    // sequence returns true and leaves the rest unplayed.
    if (st.prevPartIsIntro3)
        presenterLoop(step.primofirst, true);
    if (c.skipSequence)
        return true;
    presenterLoop(step.radav, true);
    if (c.skipSequence)
        return true;
    if (!st.nextPartIsOuttro3)
        presenterLoop(step.primonotlast, false);
    m_run.presenter().HideFigure();
    if (c.skipSequence)
        return true;

    const bool teacherSpoke = instructionItems(step);
    // A pending navigation key or a skip returns before the repeat item, the teacher tail and the
    // end of the question are handled.
    if (st.pendingNavKey != NavKey::None || c.skipSequence)
        return true;

    if (!step.repeat.isEmpty())
        st.stepRepeatItem = step.repeat;
    if (teacherSpoke)
        m_run.WaitMs(TeacherTailMs);
    m_run.presenter().HideFigure();
    m_run.playback().HideClipPanel();

    // The waits above may have set abort. In that case the repeat timer is not armed and the
    // answer is left as it is.
    if (!st.abort && !c.skipSequence) {
        if (step.expectsAnswer())
            finishQuestion();
        else
            st.answer = -1; // the instruction step is stored unanswered at once
    }
    return true;
}

void StepPresentation::HandleRepeat()
{
    m_run.repeats().HandleRepeat();
}

void StepPresentation::prepareStep(const StepDefinition &step)
{
    EngineState &st = m_run.state();
    RunContext &c = ctx();
    c.stepIsScored = step.ident.toLower().startsWith(QLatin1Char('i'));
    c.stepRepeatCount = 0;
    if (step.end == 1)
        m_run.SetWarnBar(false);
    // jumpifcorrect is read from the ini with the current step as its default, so a missing key
    // gives navigationJump = 1. For example, step 4 with jumpifcorrect=7 gives 7 - 4 + 1 = 4.
    const int jumpTarget =
        m_run.partIni().readInteger(StepSection(c.curStep), QStringLiteral("jumpifcorrect"), c.curStep);
    st.navigationJump = jumpTarget - c.curStep + 1;
    // A label that is no whole number ("i3" as well) leaves the countdown empty.
    constexpr int noNumber = std::numeric_limits<int>::min();
    const int label = StrToIntDef(step.ident, noNumber);
    // With partItemCount 10 and ident "3", the caption shows 10 + 1 - 3 = 8. The qint64 keeps a
    // large negative label from overflowing int.
    m_run.view().setCounterCaption(label == noNumber ? QString()
                                                     : QString::number(qint64(c.partItemCount) + 1 - label));
    st.stepActions = StepActionsOf(step);
    if (m_run.view().treeVisible())
        m_run.view().selectTreeNode(c.curPart, c.curStep);
    // An unscored step (dontcount = 1) gets a repeat limit of 9999; every other step gets the
    // test's repeats setting.
    st.stepRepeatLimit = step.unscored() ? 9999 : m_run.settings().test.repeats;
}

void StepPresentation::showPictures(const StepDefinition &step)
{
    PictureRow &row = m_run.pictures();
    const TestDefinition &test = m_run.settings().test;
    row.ClearPictures();
    // An answer of 0 means no picture has been clicked yet. PictureClicked replaces it with the
    // index, and finishQuestion tests for 0.
    m_run.state().answer = 0;
    QStringList names;
    // Each name is "img\" plus the picture name passed through ChangeFileExt with an empty
    // extension. names[i] stays aligned with step.pictures[i] for the static flag.
    for (const StepPicture &p : step.pictures)
        names << QStringLiteral("img\\") + ChangeFileExt(p.name, QString());
    // PreparePictures receives the whole list before the first AddPicture call.
    row.PreparePictures(names, test.usebw);
    for (qsizetype i = 0; i < names.size(); ++i)
        row.AddPicture(names[i], test.animated, step.noSpacing(), test.usebw, step.pictures[i].isStatic, false, false);
}

void StepPresentation::presenterLoop(const QStringList &family, bool withItemActions)
{
    const QString &ver = m_run.settings().test.ver;
    for (const QString &item : family) {
        // ItemStarted and ItemFinished bracket the presenter's sound only when withItemActions is
        // set.
        for (const QString &name : PlayedNames(item, ver)) {
            if (withItemActions)
                m_run.items().ItemStarted(name);
            m_run.presenter().PlayPresenter(name, kPresenterFolder, kPresenterWidth, kPresenterFrame, -1, false, -1,
                                            true, true, false);
            if (withItemActions)
                m_run.items().ItemFinished(name);
            m_run.WaitMs(ItemGapMs);
            if (interrupted())
                break;
        }
        // The inner break only leaves the current item, so this second check is what stops the
        // rest of the family.
        if (interrupted())
            break;
    }
}

bool StepPresentation::instructionItems(const StepDefinition &step)
{
    EngineState &st = m_run.state();
    const QString &ver = m_run.settings().test.ver;
    const bool teacher = step.lehrerin == 1;
    bool teacherSpoke = false;
    st.figurePlaced = false;
    for (qsizetype i = 0; i < step.intro.size(); ++i) {
        const IntroItem &intro = step.intro[i];
        st.stepRepeatItem = intro.repeat.isEmpty() ? intro.item : intro.repeat;
        const QStringList names = PlayedNames(intro.item, ver);
        for (qsizetype n = 0; n < names.size(); ++n) {
            const QString &name = names[n];
            m_run.items().ItemStarted(name);
            if (teacher) {
                // The 1500 ms lead comes only before the teacher's first name. Each teacher name
                // is followed by two gaps, while a plain name waits one gap before it plays.
                if (!teacherSpoke)
                    m_run.WaitMs(TeacherLeadMs);
                teacherSpoke = true;
                m_run.presenter().PlayTeacher(name);
                m_run.WaitMs(ItemGapMs);
                m_run.WaitMs(ItemGapMs);
            } else {
                m_run.WaitMs(ItemGapMs);
                // True only for the last name of the last intro item. If that item expands to no
                // names, no call passes true.
                const bool last = i == step.intro.size() - 1 && n == names.size() - 1;
                m_run.playback().PlayItem(name, intro.maxFrames, last);
            }
            m_run.items().ItemFinished(name);
            if (interrupted())
                break;
        }
        if (interrupted())
            break;
    }
    // A teacher step whose items expand to no names returns false, so PlayStep adds no tail wait.
    return teacherSpoke;
}

void StepPresentation::finishQuestion()
{
    EngineState &st = m_run.state();
    // Only the last plain sound releases the clicks (shortly before its end). A question whose items
    // released nothing, or whose release a demonstrated click took back, would wait for ever: it accepts
    // clicks now, unless the release is still due or the child's own click is on its way.
    if (st.ClickLock && st.answer == 0 && !m_run.tmrEnableClick().isEnabled() && !m_run.pictures().clickInProgress())
        m_run.SetClickMode(true, false);
    // The repeat count starts at 1 and the repeat timer starts. Its interval comes from waittime,
    // set in TestRun::Begin.
    st.repeatCounter = 1;
    m_run.tmrRepeat().setEnabled(true);
}

bool StepPresentation::interrupted() const
{
    const EngineState &st = m_run.state();
    // Shared by presenterLoop and instructionItems after every sound.
    return st.abort || ctx().skipSequence || st.pendingNavKey != NavKey::None;
}

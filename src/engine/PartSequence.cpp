#include "PartSequence.h"

#include "EngineParts.h"
#include "RunView.h"
#include "StepDefinition.h"
#include "TestDefinition.h"
#include "TestRun.h"
#include "foundation/RunContext.h"

#include <QScopeGuard>

namespace {

bool isAnyOf(NavKey key, NavKey a, NavKey b)
{
    return key == a || key == b;
}

} // namespace

PartSequence::PartSequence(TestRun &run) : m_run(run) {}

void PartSequence::RunParts(bool navigationMode)
{
    EngineState &st = m_run.state();
    RunContext &c = ctx();
    if (st.abort)
        return;
    c.sequencePlaying = false;
    m_run.view().setCounterCaption(QString());
    st.keepMouseVisible = m_run.settings().test.verWrittenAsTwo;
    const IniFile &tests = m_run.testsIni();
    const QString &section = m_run.settings().test.section;

    bool done = false;
    int introPhase = 1;
    // The first pass always advances, so a continued run starts at its stored part in navigation mode
    // too; later passes in navigation mode stay on the end of the test until a key leads back.
    bool advance = true;
    while (!done && !st.abort) {
        if (!navigationMode || advance)
            ++c.curPart;
        const QString name = ReadPartName(tests, section, c.curPart);
        advance = !name.isEmpty() || c.curPart < 2;
        beginPart();
        st.prevPartIsIntro3 = ReadPartName(tests, section, c.curPart - 1) == QLatin1String("INTRO3");
        st.nextPartIsOuttro3 = ReadPartName(tests, section, c.curPart + 1) == QLatin1String("OUTTRO3");

        switch (ClassifyPart(name)) {
        case PartKind::End:
            if (navigationMode) {
                waitAtEnd(advance);
            } else {
                markComplete();
                done = true;
            }
            break;
        case PartKind::Intro3:
            c.sequencePlaying = false;
            m_run.specialParts().RunIntro3(introPhase);
            introPhase = 2;
            if (isAnyOf(st.pendingNavKey, NavKey::Right, NavKey::Down)) {
                c.resumeStep = 0;
                st.pendingNavKey = NavKey::None;
            }
            break;
        case PartKind::BallonGame:
            c.sequencePlaying = false;
            m_run.specialParts().RunBalloonGame();
            break;
        case PartKind::Intro2:
            c.sequencePlaying = false;
            m_run.specialParts().RunIntro2();
            if (isAnyOf(st.pendingNavKey, NavKey::Right, NavKey::Down)) {
                ++c.curPart; // the part after the introduction is skipped
                c.resumeStep = 0;
                st.pendingNavKey = NavKey::None;
            }
            break;
        case PartKind::Outtro3:
            if (!st.showOuttro)
                break;
            c.sequencePlaying = false;
            m_run.specialParts().RunOuttro3();
            if (isAnyOf(st.pendingNavKey, NavKey::Left, NavKey::Up)) {
                c.curPart -= 2; // back to the part before the closing sequence
                c.resumeStep = 0;
                st.pendingNavKey = NavKey::None;
            }
            break;
        case PartKind::Outtro2:
            c.sequencePlaying = false;
            m_run.specialParts().RunOuttro2();
            break;
        case PartKind::Ordinary:
            runOrdinaryPart(name);
            break;
        }
    }

    m_run.LogEvent(0, 0, evTestEnd, 0);
    if (st.waitForCtrlZ)
        m_run.view().showCompletionPanel();
    else
        c.testRunning = false;
}

void PartSequence::markComplete()
{
    // The attempts wait for another station without dispatching messages: the stage says it is busy.
    m_run.view().showStoring(true);
    const auto shown = qScopeGuard([this] { m_run.view().showStoring(false); });
    if (!m_run.database().MarkSlotComplete(m_run.settings().studentId, m_run.settings().slot))
        m_run.setCompletionFailed();
}

void PartSequence::beginPart()
{
    EngineState &st = m_run.state();
    RunContext &c = ctx();
    st.errorCounters.fill(0);
    // The bar goes off before the part's first step. Logged as step 0 of the new part: with the previous
    // part's step the event would fall among the steps that the part's own clearing removes.
    if (m_run.view().warnBarVisible()) {
        m_run.LogEvent(c.curPart, 0, evWarningBarOff, 0);
        m_run.view().setWarnBarVisible(false);
    }
    c.partItemCount = 0;
    // A part without a scoring group keeps the cascade rule of the part before.
    if (const auto group = ScoreGroupOfPart(m_run.testsIni(), m_run.settings().test.section, c.curPart)) {
        c.partItemCount = group->itemCount;
        st.cascadeRule = group->cascadeIntroErrors;
    }
}

void PartSequence::waitAtEnd(bool &advance)
{
    EngineState &st = m_run.state();
    m_run.DispatchNext(QLatin1String(TestRun::EndOfTestWait));
    if (!isAnyOf(st.pendingNavKey, NavKey::Up, NavKey::Left))
        return;
    // Back to the last part, starting at its first step; the key is used up here, so the part does
    // not see it again and go back once more.
    ctx().curPart = qMax(0, ctx().curPart - 2);
    ctx().resumeStep = 0;
    st.pendingNavKey = NavKey::None;
    advance = true;
}

void PartSequence::runOrdinaryPart(const QString &name)
{
    EngineState &st = m_run.state();
    RunContext &c = ctx();
    st.cursorParkTop = true;
    m_run.SetClickMode(false, true);
    m_run.loadPartIni(name);

    c.curStep = c.resumeStep;
    if (!StepExists(m_run.partIni(), c.curStep))
        c.curStep = 0;
    c.resumeStep = 0;
    m_run.database().ClearBehind(m_run.settings().studentId, m_run.settings().slot, c.curPart, c.curStep,
                                 m_run.settings().logAnchor);
    ++c.curStep;

    while (m_run.steps().PlayStep()) {
        // A step aborted while it was presented was never asked.
        if (st.abort)
            break;
        m_run.LogEvent(c.curPart, c.curStep, evQuestionAsked, 0);
        const auto waiting = [&] {
            return !st.abort && !c.skipSequence && st.answer == 0 && st.pendingNavKey == NavKey::None;
        };
        while (waiting()) {
            m_run.steps().HandleRepeat();
            // A repeat that closed the question ends the wait at once, not at the next message.
            if (!waiting())
                break;
            m_run.DispatchNext(QLatin1String(TestRun::AnswerWait));
        }
        c.sequencePlaying = false;
        if (st.pendingNavKey == NavKey::None) {
            // After a pause during the step (skipSequence) nothing is stored: the step starts again.
            if (!c.skipSequence)
                m_run.steps().StoreAnswer();
        } else {
            applyStepKey();
        }
    }
}

void PartSequence::applyStepKey()
{
    EngineState &st = m_run.state();
    RunContext &c = ctx();
    m_run.SetClickMode(false, true);
    switch (st.pendingNavKey) {
    case NavKey::Right:
        c.curStep += st.navigationJump;
        break;
    case NavKey::Left:
        if (c.curStep > 1)
            --c.curStep;
        break;
    case NavKey::Up:
        if (c.curPart > 1) {
            c.curStep = 9999;
            c.curPart -= 2;
        }
        break;
    case NavKey::Down:
        if (!st.nextPartIsOuttro3)
            c.curStep = 9999;
        break;
    case NavKey::None:
        break;
    }
    st.pendingNavKey = NavKey::None;
}

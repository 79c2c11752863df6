#include "StandInParts.h"

#include "Clock.h"
#include "EngineMath.h"
#include "Pointer.h"
#include "RunView.h"
#include "SoundItems.h"
#include "StepDefinition.h"
#include "StepItems.h"
#include "TestRun.h"
#include "foundation/RunContext.h"

#include <limits>

bool BasicStepPlayer::PlayStep()
{
    EngineState &st = m_run.state();
    RunContext &c = ctx();
    m_run.SetClickMode(false, false);
    if (st.abort)
        return false;
    c.sequencePlaying = true;
    c.skipSequence = false;
    m_run.tmrRepeat().setEnabled(false);
    if (!StepExists(m_run.partIni(), c.curStep))
        return false;
    const StepDefinition step = ReadStep(m_run.partIni(), c.curStep);
    c.stepIsScored = step.ident.toLower().startsWith(QLatin1Char('i'));
    c.stepRepeatCount = 0;
    const int jumpTarget =
        m_run.partIni().readInteger(StepSection(c.curStep), QStringLiteral("jumpifcorrect"), c.curStep);
    st.navigationJump = jumpTarget - c.curStep + 1;
    const int label = StrToIntDef(step.ident, std::numeric_limits<int>::min());
    m_run.view().setCounterCaption(
        label == std::numeric_limits<int>::min() ? QString() : QString::number(c.partItemCount + 1 - label));
    m_run.pictures().ClearPictures();
    st.answer = 0;
    for (const StepPicture &p : step.pictures)
        m_run.pictures().AddPicture(QStringLiteral("img\\") + ChangeFileExt(p.name, QString()),
                                    m_run.settings().test.animated, step.noSpacing(), m_run.settings().test.usebw,
                                    p.isStatic, false, false);
    PlayStepItems(m_run, step);
    if (st.abort || c.skipSequence || st.pendingNavKey != NavKey::None)
        return true;
    if (step.expectsAnswer())
        m_run.SetClickMode(true, false);
    else
        st.answer = -1;
    return true;
}

void BasicStepPlayer::StoreAnswer()
{
    EngineState &st = m_run.state();
    const RunContext &c = ctx();
    m_run.SetClickMode(false, false);
    m_run.tmrRepeat().setEnabled(false);
    if (st.abort)
        return;
    const int step = c.curStep;
    const int answer = st.answer > 0 ? st.answer - 1 : st.answer;
    const StepDefinition def = ReadStep(m_run.partIni(), step);
    m_run.LogEvent(c.curPart, step, answer == def.correct ? evClickHit : evClickMiss, 0);
    const bool unscored = def.unscored();
    m_run.database().WriteResultRow(m_run.settings().studentId, m_run.settings().slot, c.curPart, step,
                                    unscored ? -1 : answer, unscored ? -1 : def.correct);
    ctx().curStep = step + 1;
}

void AbortingPause::PauseTest()
{
    EngineState &st = m_run.state();
    m_run.tmrEnableClick().setEnabled(false);
    m_run.tmrRepeat().setEnabled(false);
    m_run.LogEvent(0, 0, evTestPause, 0);
    if (st.MouseHidden)
        m_run.mouse().ShowMouse();
    st.abort = true;
    ctx().testRunning = false;
}

void PointerMouseControl::HideMouse(bool)
{
    m_run.pointer().hide();
    m_run.state().MouseHidden = true;
}

void PointerMouseControl::ShowMouse()
{
    m_run.pointer().show();
    m_run.state().MouseHidden = false;
}

bool SilentItemPlayer::notAborted() const
{
    return !m_run.state().abort;
}

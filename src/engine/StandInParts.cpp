#include "StandInParts.h"

#include "Clock.h"
#include "EngineMath.h"
#include "Pointer.h"
#include "RepeatControl.h"
#include "RunView.h"
#include "SoundItems.h"
#include "StepDefinition.h"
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
    st.stepRepeatLimit = step.unscored() ? 9999 : m_run.settings().test.repeats;
    st.stepRepeatItem.clear();
    for (const IntroItem &item : step.intro)
        st.stepRepeatItem = item.repeat.isEmpty() ? item.item : item.repeat;
    if (!step.repeat.isEmpty())
        st.stepRepeatItem = step.repeat;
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
    if (step.expectsAnswer()) {
        m_run.SetClickMode(true, false);
        st.repeatCounter = 1;
        m_run.tmrRepeat().setEnabled(true);
    } else {
        st.answer = -1;
    }
    return true;
}

void BasicStepPlayer::HandleRepeat()
{
    m_run.repeats().HandleRepeat();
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

void SilentItemPlayback::PlayItem(const QString &, int, bool)
{
    m_run.state().presenterSpokeLast = false;
}

bool SilentItemPlayback::PlayFlash(const QString &, int, int, const QString &)
{
    return !m_run.state().abort;
}

bool SilentPresenter::PlayTeacher(const QString &)
{
    return !m_run.state().abort;
}

void SilentPresenter::ZoomPresenter(int)
{
    m_run.state().figurePlaced = false;
}

bool SilentPresenter::PlayPresenter(const QString &, const QString &folder, int designWidth, int firstFrame,
                                    int lastFrame, bool, int, bool, bool, bool)
{
    EngineState &st = m_run.state();
    if (st.pendingNavKey != NavKey::None)
        return false;
    st.presenterFolder = folder;
    st.presenterWidth = designWidth;
    st.presenterFirstFrame = firstFrame;
    st.presenterLastFrame = lastFrame;
    st.presenterSpokeLast = true;
    return !st.abort && !ctx().skipSequence;
}

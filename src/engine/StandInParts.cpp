#include "StandInParts.h"

#include "Clock.h"
#include "Pointer.h"
#include "TestRun.h"
#include "foundation/RunContext.h"

// withIcon is ignored; no off icon is shown.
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
    // PlayItem clears presenterSpokeLast and PlayPresenter sets it, so the flag follows whichever
    // of the two ran last.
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
    // Like SpeakingFigures::PlayPresenter, a pending key returns false before anything is
    // recorded.
    if (st.pendingNavKey != NavKey::None)
        return false;
    st.presenterFolder = folder;
    st.presenterWidth = designWidth;
    st.presenterFirstFrame = firstFrame;
    st.presenterLastFrame = lastFrame;
    st.presenterSpokeLast = true;
    return !st.abort && !ctx().skipSequence;
}

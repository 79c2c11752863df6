/*
 * The presenter calls only write to the run's engine state instead of showing anything; what they
 * return says whether the run goes on, that is, it is neither aborted nor skipped.
 */
#include "StandInParts.h"

#include "engine/TestRun.h"
#include "foundation/RunContext.h"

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
    // A pending navigation key ends the call at once, before any presenter field is written.
    if (st.pendingNavKey != NavKey::None)
        return false;
    st.presenterFolder = folder;
    st.presenterWidth = designWidth;
    st.presenterFirstFrame = firstFrame;
    st.presenterLastFrame = lastFrame;
    st.presenterSpokeLast = true;
    return !st.abort && !ctx().skipSequence;
}

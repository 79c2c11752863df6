#include "AnswerHandling.h"

#include "Clock.h"
#include "EventLog.h"
#include "KeyboardLock.h"
#include "PlayedItems.h"
#include "RunView.h"
#include "StepDefinition.h"
#include "TestRun.h"
#include "WarnBarRules.h"
#include "foundation/Messages.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"

void AnswerHandling::StoreAnswer()
{
    EngineState &st = m_run.state();
    RunContext &c = ctx();
    // A step closed without a click parks the cursor as a click does, so the child moves the mouse again.
    if (st.answer == -1)
        m_run.ParkCursorBesideRow(st.centreParkedCursor);
    m_run.SetClickMode(false, false);
    m_run.tmrRepeat().setEnabled(false);
    // A repeat that fell due together with the answer belongs to this step, not to the next one.
    st.repeatDue = false;
    if (st.abort)
        return;

    const int step = c.curStep;
    int answer = st.answer > 0 ? st.answer - 1 : st.answer;
    const StepDefinition def = ReadStep(m_run.partIni(), step);
    int correct = def.correct;
    int next = step + 1;
    // Instruction steps (correct -1) play no feedback, jump nowhere and count no error.
    if (correct > -1) {
        QString feedback;
        if (answer == correct) {
            feedback = def.feedback0;
            if (def.jumpifcorrect > -1)
                next = def.jumpifcorrect;
        } else {
            feedback = def.feedback1;
            if (def.jumpifwrong > -1)
                next = def.jumpifwrong;
            if (c.warnPanelEnabled &&
                CountErrorForWarnBar(st.errorCounters, ScoredItemNumber(def.ident), st.cascadeRule))
                m_run.SetWarnBar(true);
        }
        playFeedback(feedback);
    }
    m_run.LogEvent(c.curPart, step, answer == correct ? evClickHit : evClickMiss, 0);
    if (def.unscored()) {
        answer = -1;
        correct = -1;
    }

    const RunSettings &s = m_run.settings();
    const bool stored = m_run.database().StoreResultRow(s.studentId, s.slot, c.curPart, step, answer, correct);
    if (stored && m_run.view().treeVisible())
        m_run.view().setSelectedTreeNodeImage(answer == correct && correct > -1 ? 1 : (answer >= 0 ? 2 : 0));
    c.curStep = next;
    if (!stored)
        giveUp();
}

QString AnswerHandling::answerNotStoredMessage()
{
    return QStringLiteral("Die Antwort konnte leider nicht gespeichert werden. Wahscheinlich liegt eine "
                          "Netzwerkunterbrechung vor. \r\n\nAlle vorhergehenden Antworten wurden gespeichert. Der "
                          "Test kann nach Behebung der Unterbrechung und Neustart an dieser Stelle nahtlos "
                          "fortgesetzt werden.");
}

void AnswerHandling::playFeedback(const QString &feedback)
{
    const EngineState &st = m_run.state();
    for (const QString &name : PlayedNames(feedback, m_run.settings().test.ver)) {
        PlayItemWithActions(m_run, name, 999999, false);
        if (st.abort || ctx().skipSequence)
            break;
    }
}

void AnswerHandling::giveUp()
{
    {
        // The operator must be able to see the pointer and use the keyboard to confirm the box.
        if (m_run.state().MouseHidden)
            m_run.mouse().ShowMouse();
        KeyboardLockPause unlocked(m_run.keyboardLock());
        ShowError(answerNotStoredMessage());
    }
    m_run.dmod().ShutDown();
}

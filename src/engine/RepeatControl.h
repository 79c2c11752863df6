#pragma once

class TestRun;

// The question repeat. While the child has not answered, the repeat timer fires every wait time of the
// test; its handler only marks the repeat as due, and HandleRepeat, polled by every loop that waits for
// an answer, carries it out between two dispatched messages: the presenter speaks its last item again,
// or the step's repeat item is replayed, or, once the step's repeat limit is passed, the question is
// closed without an answer.
class RepeatControl
{
public:
    explicit RepeatControl(TestRun &run) : m_run(run) {}

    // Handler of tmrRepeat.
    void tmrRepeatTimer();
    // Does nothing unless a repeat is due.
    void HandleRepeat();

private:
    void carryOut();
    void replay();
    bool interrupted() const;

    TestRun &m_run;
    // The clicks were blocked at the last counted repeat of the question.
    bool m_lockedAtLastRepeat = false;
};

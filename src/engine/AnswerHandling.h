#pragma once

#include <QString>

class TestRun;

// The evaluation of a step's answer: a click on a picture, an instruction step that needs none, or a
// question closed without an answer. Plays the feedback of a right or wrong answer, applies the step's
// jump, counts the errors of scored items for the warning bar, logs the click and stores the result
// row; an answer that cannot be stored ends the program.
class AnswerHandling
{
public:
    explicit AnswerHandling(TestRun &run) : m_run(run) {}

    // Called by the part sequence after the answer wait (no navigation key pending, the step not cut
    // short). Moves curStep on to the next step or the jump target. Does not return when the row cannot
    // be written.
    void StoreAnswer();

    // The error box shown before the program ends because an answer could not be stored.
    static QString answerNotStoredMessage();

private:
    void playFeedback(const QString &feedback);
    // Tells the operator and ends the program; every earlier answer is stored.
    [[noreturn]] void giveUp();

    TestRun &m_run;
};

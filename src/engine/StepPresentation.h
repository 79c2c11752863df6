#pragma once

#include "AnswerHandling.h"
#include "EngineParts.h"

#include <QString>
#include <QStringList>

class TestRun;
struct StepDefinition;

// The presentation of one step of an ordinary part: the step's state (scored item, countdown, item
// actions, repeat limit), the row of answer pictures, the presenter's items, the instruction or question
// items (plain sounds and clips, or the teacher), and at the end the question's repeat armed or the
// instruction step closed without an answer. Answering clicks stay blocked while it runs; the last plain
// sound releases them shortly before its end, and a question whose items release nothing (a clip, the
// teacher, no item at all) accepts clicks when its presentation ends.
class StepPresentation final : public StepPlayer
{
public:
    explicit StepPresentation(TestRun &run) : m_run(run), m_answers(run) {}

    // False when the run is aborted on entry or the part has no STEP<curStep>; true otherwise, also
    // when the presentation was cut short (pause, navigation key).
    bool PlayStep() override;
    void HandleRepeat() override;
    void StoreAnswer() override { m_answers.StoreAnswer(); }

    // Waits of the presentation in milliseconds.
    static constexpr int ItemGapMs = 450;
    static constexpr int TeacherLeadMs = 1500;
    static constexpr int TeacherTailMs = 800;

private:
    void prepareStep(const StepDefinition &step);
    void showPictures(const StepDefinition &step);
    // The presenter speaks every name of the family's items, each followed by a pause.
    void presenterLoop(const QStringList &family, bool withItemActions);
    // Returns true when the teacher spoke.
    bool instructionItems(const StepDefinition &step);
    void finishQuestion();
    // The abort flag, a cut-short step or a pending navigation key ends a loop of items.
    bool interrupted() const;

    TestRun &m_run;
    AnswerHandling m_answers;
};

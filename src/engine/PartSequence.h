#pragma once

#include <QString>

class TestRun;

// The part loop of a run: walks the parts of the test, hands special parts to their routines, runs
// ordinary parts step by step with the answer wait and the navigation keys, and at the end marks the
// slot complete and logs the end of the test.
class PartSequence
{
public:
    explicit PartSequence(TestRun &run);
    void RunParts(bool navigationMode);

private:
    void beginPart();
    // Marks the slot complete, showing meanwhile that the program is storing.
    void markComplete();
    void runOrdinaryPart(const QString &name);
    void applyStepKey();
    // At the end of the test in navigation mode: waits there for a key that leads back.
    void waitAtEnd(bool &advance);

    TestRun &m_run;
};

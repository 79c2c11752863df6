#pragma once

#include <functional>
#include <memory>

class QWidget;

// The fields the main window sets on a test window before the run.
struct TestWindowSettings
{
    bool showIntro = true;
    bool showOuttro = true;
    int frameRate = 1;
};

// The test window as the main window uses it: one per run or review, created by a factory so that
// tests can record the run context instead of running the engine.
class TestWindow
{
public:
    virtual ~TestWindow();
    // Runs the test of the run context; returns when the run has ended. Raises TestRefused when the
    // test cannot run.
    virtual void RunTest(bool ShowTree, bool WaitForCtrlZ, bool NavigationMode, bool ShowCounter) = 0;
    // Shows the stored answers of the run context's child, test and slot; returns when closed.
    virtual void ReviewAnswers() = 0;
};

using TestWindowFactory = std::function<std::unique_ptr<TestWindow>(const TestWindowSettings &, QWidget *owner)>;

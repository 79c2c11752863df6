#pragma once

#include "engine/EngineServices.h"

#include <functional>
#include <memory>

class QWidget;
class TtestEngine3;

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

// The engine's full-screen test window on the given services.
class EngineTestWindow final : public TestWindow
{
public:
    EngineTestWindow(const EngineServices &services, const TestWindowSettings &settings, QWidget *owner);
    ~EngineTestWindow() override;

    void RunTest(bool ShowTree, bool WaitForCtrlZ, bool NavigationMode, bool ShowCounter) override;
    void ReviewAnswers() override;
    TtestEngine3 &window() { return *m_window; }

private:
    std::unique_ptr<TtestEngine3> m_window;
};

// Test windows on the data module and the content archives of the run context.
TestWindowFactory engineTestWindows(Tdmod &dmod);

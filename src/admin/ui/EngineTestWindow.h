#pragma once

#include "TestWindow.h"
#include "engine/EngineServices.h"

#include <memory>

class QWidget;
class Tdmod;
class TtestEngine3;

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

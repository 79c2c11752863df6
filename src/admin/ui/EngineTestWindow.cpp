/*
 * Puts the engine's test window behind the TestWindow interface and builds test windows whose
 * config and media content come from the run context's archives. EngineTestWindow copies intro,
 * outro and frame rate from the settings into the engine state once, at construction, and forwards
 * test and review calls unchanged. The factory from engineTestWindows captures the data module by
 * reference, so the data module must outlive the factory and every window it makes; each window
 * owns its own pair of content sources.
 */
#include "EngineTestWindow.h"

#include "engine/ContentSource.h"
#include "engine/EngineState.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/RunContext.h"
#include "platform/web/ClipPlayers.h"

EngineTestWindow::EngineTestWindow(const EngineServices &services, const TestWindowSettings &settings, QWidget *owner)
    : m_window(std::make_unique<TtestEngine3>(services, owner))
{
    EngineState &state = m_window->state();
    state.showIntro = settings.showIntro;
    state.showOuttro = settings.showOuttro;
    state.frameRate = settings.frameRate;
}

EngineTestWindow::~EngineTestWindow() = default;

void EngineTestWindow::RunTest(bool ShowTree, bool WaitForCtrlZ, bool NavigationMode, bool ShowCounter)
{
    m_window->RunTest(ShowTree, WaitForCtrlZ, NavigationMode, ShowCounter);
}

void EngineTestWindow::ReviewAnswers()
{
    m_window->ReviewAnswers();
}

namespace {

// The clip controls of the program, rendered through the web engine; it is started with the first clip.
ClipPlayerFactory programClipPlayers()
{
    // The real factory is made on the first call only and kept in this lambda's own copy; an empty
    // ClipPlayerFactory tests false until then.
    return [players = ClipPlayerFactory()](QWidget *parent) mutable {
        if (!players)
            players = makeClipPlayerFactory();
        return players(parent);
    };
}

// The content sources live as long as the window that reads them.
class ArchiveTestWindow final : public TestWindow
{
public:
    ArchiveTestWindow(Tdmod &dmod, const TestWindowSettings &settings, QWidget *owner)
        : m_config(*ctx().configFS), m_media(*ctx().mediaFS),
          m_window(EngineServices{&dmod, &m_config, &m_media, nullptr, nullptr, nullptr, {}, programClipPlayers(), {}},
                   settings, owner)
    {
    }
    void RunTest(bool ShowTree, bool WaitForCtrlZ, bool NavigationMode, bool ShowCounter) override
    {
        m_window.RunTest(ShowTree, WaitForCtrlZ, NavigationMode, ShowCounter);
    }
    void ReviewAnswers() override { m_window.ReviewAnswers(); }

private:
    ArchiveContentSource m_config;
    ArchiveContentSource m_media;
    // Declared after the two sources, so it is built after them and destroyed before them, while
    // the pointers it was given still hold.
    EngineTestWindow m_window;
};

} // namespace

TestWindowFactory engineTestWindows(Tdmod &dmod)
{
    return [&dmod](const TestWindowSettings &settings, QWidget *owner) -> std::unique_ptr<TestWindow> {
        return std::make_unique<ArchiveTestWindow>(dmod, settings, owner);
    };
}

// The actions of the children page and the password button, wired to their handlers.
#include "AdminPage.h"
#include "EngineTestWindow.h"
#include "PasswordPrompt.h"
#include "RunTestAction.h"
#include "StudentRecordActions.h"
#include "Tchgpw.h"
#include "TmainForm.h"
#include "foundation/Delay.h"

#include <QAction>
#include <QPushButton>

void TmainForm::createChildActions()
{
    // Hooks that are already set are kept; only empty ones get these defaults.
    if (!m_hooks.passwordPrompt)
        m_hooks.passwordPrompt = [this] { return PasswordPrompt(m_dmod, *this, &Delay).run(); };
    auto *records = new StudentRecordActions(m_dmod, *this);
    auto *runTest =
        new RunTestAction(m_dmod, *this, m_hooks.testWindows ? m_hooks.testWindows : engineTestWindows(m_dmod));
    if (!m_hooks.replay)
        m_hooks.replay = [runTest](int slot) { runTest->actReplayExecute(slot); };

    const std::pair<const char *, std::function<void()>> handlers[] = {
        {"actNew", [records] { records->actNewExecute(); }},
        {"actEdit", [records] { records->actEditExecute(); }},
        {"actDelete", [records] { records->actDeleteExecute(); }},
        {"actRunTest", [runTest] { runTest->actRunTestExecute(); }},
    };
    for (const auto &[name, handler] : handlers) {
        QAction *a = action(QLatin1String(name));
        // The handler is copied into the lambda, because the array ends with this method.
        connect(a, &QAction::triggered, this, [this, a, handler = handler] {
            // A trigger that arrives while the action is disabled or hidden does nothing.
            if (a->isEnabled() && a->isVisible())
                runGuarded(handler);
        });
    }
    connect(m_ts3->btnPW, &QPushButton::clicked, this, [this] {
        runGuarded([this] {
            // Modal on this window; the dialog ends when exec returns.
            Tchgpw dialog(m_dmod, this);
            dialog.exec();
        });
    });
}

/*
 * Routes every process exit through one point: exitNow calls the installed handler first (a test
 * handler throws, so the exit is never reached) and otherwise flushes stdio and leaves with _exit.
 * finishNow first runs the live Finalization steps, newest first. Each Finalization joins a shared
 * list when constructed and leaves it when destroyed.
 */
#include "ProcessExit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {
std::function<void(int)> g_handler;
std::vector<ProcessExit::Finalization *> g_finalization;
} // namespace

namespace ProcessExit {

void exitNow(int code)
{
    if (g_handler)
        g_handler(code);
    // _exit skips stdio's own flushing, so buffered output on every open stream would otherwise be
    // lost.
    std::fflush(nullptr);
    ::_exit(code);
}

void finishNow(int code)
{
    // A step may end its own registration; run over a copy.
    const std::vector<Finalization *> steps = g_finalization;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        // A step destroyed by an earlier step is no longer in the live list; calling it through
        // the copy would use a freed object.
        if (std::find(g_finalization.begin(), g_finalization.end(), *it) == g_finalization.end())
            continue;
        try {
            (*it)->m_step();
        } catch (...) {
        }
    }
    exitNow(code);
}

void setHandler(std::function<void(int)> handler)
{
    g_handler = std::move(handler);
}

Finalization::Finalization(std::function<void()> step) : m_step(std::move(step))
{
    g_finalization.push_back(this);
}

Finalization::~Finalization()
{
    g_finalization.erase(std::remove(g_finalization.begin(), g_finalization.end(), this), g_finalization.end());
}

} // namespace ProcessExit

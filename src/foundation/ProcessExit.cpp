#include "ProcessExit.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
std::function<void(int)> g_handler;
}

namespace ProcessExit {

void exitNow(int code)
{
    if (g_handler)
        g_handler(code);
    std::fflush(nullptr);
    ::_exit(code);
}

void setHandler(std::function<void(int)> handler)
{
    g_handler = std::move(handler);
}

} // namespace ProcessExit

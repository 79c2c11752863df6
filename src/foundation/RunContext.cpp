/*
 * Holds the single RunContext of the run; reset replaces it with default-initialised fields.
 */
#include "RunContext.h"

namespace {
RunContext g_context;
}

RunContext &ctx()
{
    return g_context;
}

void resetRunContext()
{
    g_context = RunContext();
}

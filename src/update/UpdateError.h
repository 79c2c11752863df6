#pragma once

#include "platform/AppException.h"

// A failure of the updates: a package that cannot be read, a component file that is missing, a
// request that did not succeed.
ZF_DECLARE_EXCEPTION(UpdateError)

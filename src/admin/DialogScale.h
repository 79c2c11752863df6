#pragma once

#include "foundation/RunContext.h"

// Lengths of the administration's dialogs at 96 dpi, scaled by the display scale (unchanged at 100),
// rounded to the nearest pixel.
inline int dpiScaled(int pixels)
{
    const int scale = ctx().dpiScale > 0 ? ctx().dpiScale : 100;
    return static_cast<int>((static_cast<qint64>(pixels) * scale * 2 + (pixels < 0 ? -100 : 100)) / 200);
}

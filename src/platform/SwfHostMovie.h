#pragma once

#include "platform/SwfHeader.h"

#include <QByteArray>

// The command name with which the host movie reports the clip's frame.
inline constexpr char kHostFrameCommand[] = "frame";

// A movie that loads the clip at clipUrl into level 1 and, every frame, reports the clip's 1-based
// current frame with fscommand(kHostFrameCommand, frame). It takes the clip's stage, rate and background,
// so the clip looks and runs as if it were loaded itself. Only for clips of the first script versions.
QByteArray makeHostSwf(const SwfInfo &clip, const QByteArray &clipUrl);

#pragma once

#include "platform/ui/TShockwaveFlashEx.h"

#include <QString>

// Call before the application object exists: the web engine wants shared GL contexts, and as root its
// sandbox cannot start (the sandbox is switched off then, and only then).
void prepareClipPlayers();

// The folder of the SWF player's scripts: $ZF_RUFFLE_DIR, else "ruffle" beside the program, else the one
// the build installed. Empty when none holds the player.
QString ruffleDir();

// Clip controls that render through the web engine; where it cannot run (no player scripts, no web
// engine process) the header-timed controls, with a logged warning.
ClipPlayerFactory makeClipPlayerFactory();

#pragma once

#include <QString>

// A start without console noise that a user would take for a fault: what the libraries print only for
// diagnosis goes to the diagnostics log in the user's log folder, or is switched off where its cause is
// known and handled (no sound card, no GPU for the clip player's web engine, no session bus).
namespace QuietStart {

// Before the application object exists: a private runtime folder when the session has none (Qt would
// make one itself and warn), ALSA's messages off, the web engine's logging down to fatal errors and its
// GL report off.
void prepare();
// After the application object exists: Qt's debug, info and warning messages go to the diagnostics log
// instead of the console; critical and fatal ones still reach the console as well.
void routeMessagesToLog();
// The diagnostics log: the program file's name with "-diagnose.log" in the user's log folder.
QString diagnosticsLogFile();

} // namespace QuietStart

#pragma once

#include <QProcessEnvironment>

// True when the program's windows are shown over a remote connection: an xrdp session, or an X
// display on another host (ssh X forwarding gives "localhost:10.0").
bool IsRemoteSession(const QProcessEnvironment &env);
// The same for this process's environment.
bool IsRemoteSession();

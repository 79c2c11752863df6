#pragma once

#include <QString>

// The launcher: a small program beside the program file that starts the program file named in
// [spawn] runexe. The update wizard restarts it after an update.

// File name of the launcher in the program folder.
QString LauncherFileName();

// Starts the launcher of the program folder (with a trailing separator) as a detached process, that
// folder being its current folder. False when it could not be started.
bool StartLauncher(const QString &progDir);

// The launcher's work: starts the program file that [spawn] runexe names, from progDir (with a
// trailing separator), as a detached process without a shell. "" when it was started, else the reason.
// The name must be a plain file name in that folder.
QString StartSpawnedProgram(const QString &progDir);

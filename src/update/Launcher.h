#pragma once

#include <QString>

// The launcher: a small program beside the program file. It makes the content archives that [spawn]
// config and media name the ones the program opens, and starts the program file that [spawn] runexe
// names. Every start of an installation goes through it; the update wizard restarts it after an update.

// File name of the launcher in the program folder.
QString LauncherFileName();
// The launcher's argument that makes it wait until the running program has ended before it starts the
// new one: two programs of one user never run side by side, so the new one would only bring the old
// one to the front and end.
QString LauncherWaitArgument();

// Starts the launcher of the program folder (with a trailing separator) as a detached process, that
// folder being its current folder; waitForProgramEnd passes LauncherWaitArgument(). False when it could
// not be started.
bool StartLauncher(const QString &progDir, bool waitForProgramEnd);

// Makes the installed versions take effect in progDir (with a trailing separator): each fixed archive
// name that the program opens becomes a link to the archive that [spawn] config or media names,
// replaced atomically, so a program starting meanwhile opens either the old or the new archive. A key
// that is missing, or that names the fixed name itself, leaves that archive as it is. Then checks the
// program file that [spawn] runexe names. "" when all is in place, else the reason in German.
QString PrepareSpawnedProgram(const QString &progDir);

// The launcher's work: PrepareSpawnedProgram, then, when waitMs > 0, waits up to that long until the
// running program has ended, then starts the program file as a detached process without a shell and
// without arguments, from progDir. "" when it was started, else the reason in German.
QString StartSpawnedProgram(const QString &progDir, int waitMs = 0);

#pragma once

#include <QString>

// The launcher: a small program beside the program file. It makes the content archives that [spawn]
// config and media name the ones the program opens, and starts the program file that [spawn] runexe
// names. Every start of an installation goes through it; the update wizard restarts it after an update.

// File name of the launcher in the program folder.
QString LauncherFileName();
// The launcher's argument, followed by the id of the running program's process, that makes it wait
// until that process has ended before it starts the new one: two copies must never work on one data
// folder. Without an id it waits until no program answers on the socket of the running program.
QString LauncherWaitArgument();
// How long the launcher waits for the old program, in milliseconds.
constexpr int kLauncherWaitMs = 30000;

// Starts the launcher of the program folder (with a trailing separator) as a detached process, that
// folder being its current folder; with waitForPid > 0 it waits for the end of that process first.
// False when it could not be started.
bool StartLauncher(const QString &progDir, qint64 waitForPid);

// Finishes or undoes an installation that was cut short (FileUnit), then makes the installed versions
// take effect in progDir (with a trailing separator): each fixed archive
// name that the program opens becomes a link to the archive that [spawn] config or media names,
// replaced atomically, so a program starting meanwhile opens either the old or the new archive. A key
// that is missing, or that names the fixed name itself, leaves that archive as it is. Then checks the
// program file that [spawn] runexe names. "" when all is in place, else the reason in German.
QString PrepareSpawnedProgram(const QString &progDir);

// The launcher's work: PrepareSpawnedProgram, then, when waitMs > 0, waits up to that long until the
// process waitForPid (when > 0, else the program answering on the instance socket) has ended, then
// starts the program file as a detached process without a shell and without arguments, from progDir.
// "" when it was started, else the reason in German.
QString StartSpawnedProgram(const QString &progDir, int waitMs = 0, qint64 waitForPid = 0);

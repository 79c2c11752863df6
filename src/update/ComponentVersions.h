#pragma once

#include <QString>

// The installed components of the program folder, as the section [spawn] of its zunderfeld.ini names
// them: the program file and the configuration archive (kind RZFPROG) and the media archive (kind
// RZFMEDIA), each file name carrying a six-character version. The launcher starts the program file
// named there; the update wizard compares and records versions through these routines.

// The installed version of the kind (compared without regard to case) in ctx().progDir: six
// characters, or "_" for any other kind.
QString GetComponentVersion(const QString &kind);
// Records the files of the kind's new version in [spawn] after checking that they exist in
// ctx().progDir; other kinds change nothing. Throws UpdateError ("<file> nicht vorhanden!") and then
// leaves the section as it was.
void RegisterComponentVersion(const QString &kind, const QString &version);
// Whether the station may update at all: always.
bool CanUpdate();

// The program file that [spawn] runexe of the folder's zunderfeld.ini names (default
// "kelvorn000000.exe").
QString SpawnRunExe(const QString &progDir);

#pragma once

#include <QString>

// German reasons for a file that a person chose and that is not read or written.

// What stands at a path instead of a regular file, for a message ("ein Ordner", "eine Pipe (FIFO)",
// "ein Gerät", "ein Socket"); empty for a regular file. mode: the st_mode of stat.
QString NonRegularKind(unsigned mode);

// Why opening or looking at path failed with the system's error number, as the end of a sentence
// "... kann nicht geöffnet werden, weil <reason>": a missing file, a link whose target is missing, no
// permission, links in a circle, a folder part that is none; the system's own text for anything else.
QString OpenFailureReason(int error, const QString &path);

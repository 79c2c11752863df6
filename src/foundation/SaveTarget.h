#pragma once

#include <QString>

// A file that a person chose to be written (a backup, a workbook, a printout), as a save dialog returns
// it. Links are followed to the file they name, so that this file is replaced and the link stays. What
// stands there must be a regular file or nothing yet (a new name): a folder, a FIFO, a socket or a
// device (a link to /dev/null among them) is refused, so that no device node is ever replaced and no
// write waits for a reader. Returns the path to write; throws FileError with a German message naming
// the chosen file.
QString SaveTargetPath(const QString &chosen);

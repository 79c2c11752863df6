#pragma once

#include "platform/ZipArchive.h"

#include <QByteArray>
#include <QString>

namespace ArchivePacker {

// The largest archive that a use of it takes, and the clause that names the use ("die ein Zip-Archiv
// fassen kann"): packFolder refuses a folder whose archive would grow past it, naming the folder.
struct SizeCap
{
    quint64 bytes;
    QString use;
};
// What a zip archive of the content tools' writer can hold.
SizeCap zipFormatCap();

// Packs every file below folder into an encrypted content archive at archivePath, as the program reads
// it: entry names relative to folder with "/" (case kept), sorted by name. File by file from disk, so
// memory stays small whatever the sizes. Refuses, before it writes anything, what the program's reader
// would refuse under limits (a name that leads out of the archive, an entry over the size limit, a text
// over the limits of the reader's texts), and links, so nothing from outside the folder ends up in the
// archive. A folder (or one in it) that cannot be read is refused as such, never packed as far as it
// can be seen. Throws FileError naming the folder or file as given.
void packFolder(const QString &folder, const QString &archivePath, const QByteArray &password,
                ZipArchive::Limits limits = ZipArchive::kContentLimits, const SizeCap &cap = zipFormatCap());

// Refuses in German what the reader would refuse of the file path packed as entry name (sizes as
// ZipArchive::entryRefusal takes them). Throws FileError.
void checkEntry(const QString &path, const QString &name, quint64 size, quint64 storedSize, ZipArchive::Limits limits);

} // namespace ArchivePacker

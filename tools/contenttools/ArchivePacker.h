#pragma once

#include <QByteArray>
#include <QString>

namespace ArchivePacker {

// Packs every file below folder into an encrypted content archive at archivePath, as the program reads
// it: entry names relative to folder with "/" (case kept), sorted by name. Links are
// refused, so nothing from outside the folder ends up in the archive. Throws FileError.
void packFolder(const QString &folder, const QString &archivePath, const QByteArray &password);

} // namespace ArchivePacker

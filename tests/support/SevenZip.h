#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Archives that 7-Zip writes (Debian's p7zip-full), as content authors make them: zip with every entry
// compressed with PPMd (7-Zip stores an entry that PPMd cannot shrink), encrypted with traditional PKWARE
// encryption when a password is given.
namespace SevenZip {

// True when the 7z program is on the path.
bool available();
// Packs the files below folder (names relative to it, subfolders with "/") into a new archive. Throws
// std::runtime_error with 7-Zip's output when it fails.
void packPpmd(const QString &folder, const QString &archive, const QByteArray &password);
// Paths of the entries of an archive whose method 7-Zip names "PPMd" (encrypted or not).
QStringList ppmdEntries(const QString &archive);

} // namespace SevenZip

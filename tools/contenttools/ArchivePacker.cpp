#include "ArchivePacker.h"

#include "ContentFiles.h"
#include "ZipWriter.h"
#include "platform/AppException.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

namespace ArchivePacker {

void packFolder(const QString &folder, const QString &archivePath, const QByteArray &password)
{
    // Absolute from here on: QDir::relativeFilePath keeps a relative path as it is, so a relative
    // folder would be put in front of names that already start with it.
    const QDir root(QFileInfo(folder).absoluteFilePath());
    if (!QFileInfo(root.path()).isDir())
        throw FileError(QStringLiteral("Der Ordner \"%1\" ist nicht vorhanden.").arg(folder));
    QStringList names;
    QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink())
            throw FileError(
                QStringLiteral("\"%1\" ist ein Verweis; Verweise werden nicht gepackt.").arg(info.filePath()));
        if (info.isFile())
            names << root.relativeFilePath(info.filePath());
    }
    std::sort(names.begin(), names.end());

    ZipWriter writer(password);
    for (const QString &name : names)
        writer.addFile(name, ContentFiles::read(root.filePath(name)));
    writer.save(archivePath);
}

} // namespace ArchivePacker

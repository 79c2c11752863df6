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
    const QDir root(folder);
    if (!root.exists())
        throw FileError(QStringLiteral("The folder \"%1\" does not exist.").arg(folder));
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink())
            throw FileError(QStringLiteral("\"%1\" is a link; links are not packed.").arg(info.filePath()));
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

#include "ArchivePacker.h"

#include "ContentFiles.h"
#include "ZipWriter.h"
#include "platform/AppException.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace ArchivePacker {

void checkEntry(const QString &path, const QString &name, quint64 size, quint64 storedSize, ZipArchive::Limits limits)
{
    const QString refusal = ZipArchive::entryRefusal(name, size, storedSize, limits);
    if (!refusal.isEmpty())
        throw FileError(QStringLiteral("Die Datei \"%1\" wird nicht gepackt: Als Eintrag \"%2\" könnte das Programm "
                                       "sie nicht lesen. %3.")
                            .arg(path, name, refusal));
}

void packFolder(const QString &folder, const QString &archivePath, const QByteArray &password,
                ZipArchive::Limits limits)
{
    // Absolute from here on: QDir::relativeFilePath keeps a relative path as it is, so a relative
    // folder would be put in front of names that already start with it.
    const QDir root(QFileInfo(folder).absoluteFilePath());
    if (!QFileInfo(root.path()).isDir())
        throw FileError(QStringLiteral("Der Ordner \"%1\" ist nicht vorhanden.").arg(folder));
    QStringList names;
    quint64 total = 0;
    QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink())
            throw FileError(
                QStringLiteral("\"%1\" ist ein Verweis; Verweise werden nicht gepackt.").arg(info.filePath()));
        if (info.isFile()) {
            const QString name = root.relativeFilePath(info.filePath());
            checkEntry(info.filePath(), name, quint64(info.size()), 0, limits);
            names << name;
            total += quint64(info.size());
        }
    }
    if (total > limits.total)
        throw FileError(
            QStringLiteral("Der Ordner \"%1\" wird nicht gepackt: Seine Dateien ergeben mehr als die %2 MB, "
                           "die das Programm aus einem Archiv liest.")
                .arg(folder)
                .arg((limits.total + (1 << 20) - 1) >> 20));
    std::sort(names.begin(), names.end());

    QSaveFile archive(archivePath);
    ContentFiles::openForWriting(archive);
    ZipWriter writer(archive, password, 1);
    for (const QString &name : names) {
        QFile file(root.filePath(name));
        ContentFiles::openForReading(file);
        const quint64 stored = writer.addFile(name, file);
        checkEntry(file.fileName(), name, quint64(file.size()), stored, limits);
    }
    writer.finishFile();
    ContentFiles::commit(archive);
}

} // namespace ArchivePacker

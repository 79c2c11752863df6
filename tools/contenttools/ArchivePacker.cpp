#include "ArchivePacker.h"

#include "ContentFiles.h"
#include "ZipWriter.h"
#include "foundation/TozmZipFileSys.h"
#include "platform/AppException.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <limits>

namespace ArchivePacker {

namespace {

void refuse(const QString &path, const QString &name, const QString &refusal)
{
    if (!refusal.isEmpty())
        throw FileError(QStringLiteral("Die Datei \"%1\" wird nicht gepackt: Als Eintrag \"%2\" könnte das Programm "
                                       "sie nicht lesen. %3.")
                            .arg(path, name, refusal));
}

// The bytes of a file that the program reads as text, held to the limits of its texts: read no further
// than one byte past them.
QByteArray checkedText(QFile &file, const QString &name)
{
    refuse(file.fileName(), name, TozmZipFileSys::TextSizeRefusal(quint64(file.size())));
    // Qt sets aside the whole amount asked for: no more than the file holds now, and one byte past it.
    const QByteArray bytes = file.read(std::min<qint64>(TozmZipFileSys::kMaxTextBytes + 1, file.size() + 1));
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden (%2).")
                            .arg(file.fileName(), file.errorString()));
    refuse(file.fileName(), name, TozmZipFileSys::TextRefusal(bytes));
    return bytes;
}

QString megabytes(quint64 bytes)
{
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}

} // namespace

SizeCap zipFormatCap()
{
    return {std::numeric_limits<quint32>::max(), QStringLiteral("die ein Zip-Archiv fassen kann")};
}

void checkEntry(const QString &path, const QString &name, quint64 size, quint64 storedSize, ZipArchive::Limits limits)
{
    refuse(path, name, ZipArchive::entryRefusal(name, size, storedSize, limits));
}

void packFolder(const QString &folder, const QString &archivePath, const QByteArray &password,
                ZipArchive::Limits limits, const SizeCap &cap)
{
    const QString unreadable = ContentFiles::whyUnreadable(folder, true);
    if (!unreadable.isEmpty())
        throw FileError(unreadable);
    // Absolute from here on: QDir::relativeFilePath keeps a relative path as it is, so a relative
    // folder would be put in front of names that already start with it.
    const QDir root(QFileInfo(folder).absoluteFilePath());
    QStringList names;
    quint64 total = 0;
    QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink())
            throw FileError(
                QStringLiteral("\"%1\" ist ein Verweis; Verweise werden nicht gepackt.").arg(info.filePath()));
        // The listing passes over what it cannot read without a word.
        const QString closed = ContentFiles::whyClosed(info);
        if (!closed.isEmpty())
            throw FileError(closed);
        if (info.isFile()) {
            const QString name = root.relativeFilePath(info.filePath());
            checkEntry(info.filePath(), name, quint64(info.size()), 0, limits);
            if (TozmZipFileSys::IsTextEntry(name)) {
                QFile text(info.filePath());
                ContentFiles::openForReading(text);
                checkedText(text, name);
            }
            names << name;
            total += quint64(info.size());
        }
    }
    if (total > limits.total)
        throw FileError(
            QStringLiteral("Der Ordner \"%1\" wird nicht gepackt: Seine Dateien ergeben mehr als die %2 MB, "
                           "die das Programm aus einem Archiv liest.")
                .arg(folder, megabytes(limits.total)));
    std::sort(names.begin(), names.end());

    QSaveFile archive(archivePath);
    ContentFiles::openForWriting(archive);
    ZipWriter writer(archive, password, 1);
    // How far the files compress, and so how large the archive becomes, shows only as each is packed.
    writer.setMaxSize(cap.bytes);
    try {
        for (const QString &name : names) {
            QFile file(root.filePath(name));
            ContentFiles::openForReading(file);
            // A text is packed from the bytes checked, so that what the archive holds is what passed.
            const quint64 stored = TozmZipFileSys::IsTextEntry(name) ? writer.addFile(name, checkedText(file, name))
                                                                     : writer.addFile(name, file);
            checkEntry(file.fileName(), name, quint64(file.size()), stored, limits);
        }
    } catch (const ArchiveTooLargeError &) {
        throw FileError(QStringLiteral("Der Ordner \"%1\" wird nicht gepackt: Sein Archiv würde größer als die %2 MB, "
                                       "%3.")
                            .arg(folder, megabytes(cap.bytes), cap.use));
    }
    writer.finishFile();
    ContentFiles::commit(archive);
}

} // namespace ArchivePacker

#pragma once

#include "platform/IniFile.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class ZipArchive;

// Read access to one content archive (a password-protected zip file, kept open for the whole run) or,
// in folder (developer) mode, to the plain folder beside it that carries the archive's name without
// extension. Entry names come with backslashes ("img\" + name + ".jpg") and are found without regard
// to case in both modes. A name with a ".." part is refused (ArchiveError) in both modes.
//
// Missing entries: LoadJpeg gives a null picture and GetStringList an empty list in both modes;
// GetStream and GetIni give empty results in archive mode and raise FileError in folder mode. An entry
// that cannot be read (wrong password, damaged data) raises ArchiveError, except in GetStringList.
//
// Texts (GetStringList, GetIni) are held to kMaxTextBytes and kMaxTextLines, so that a small entry of
// empty lines cannot cost gigabytes of lines; a text beyond them raises ArchiveError naming the entry,
// in GetStringList too: it is readable content that is refused, not a missing or broken entry.
class TozmZipFileSys
{
public:
    // Create: archive mode opens the archive with the archive password (ArchiveError when it is missing
    // or unreadable); folder mode only keeps the path.
    TozmZipFileSys(const QString &archivePath, bool folderMode);
    ~TozmZipFileSys();
    TozmZipFileSys(const TozmZipFileSys &) = delete;
    TozmZipFileSys &operator=(const TozmZipFileSys &) = delete;

    // The content's texts (INI files, frame descriptions) are a few KB.
    static constexpr qsizetype kMaxTextBytes = qsizetype(4) << 20;
    static constexpr qsizetype kMaxTextLines = 100000;

    static QString NormName(const QString &name);
    // The lines of an entry's bytes (code page 1252 or UTF-8, any line ends), as GetStringList gives them.
    static QStringList SplitLines(QByteArrayView bytes);
    // The folder of folder mode: the archive path without its extension, with a trailing separator.
    QString FolderPath() const;

    // Null when the entry does not exist; ImageError when it is no JPEG.
    QImage LoadJpeg(const QString &name) const;
    // The bytes LoadJpeg decodes; nothing when the entry is missing.
    std::optional<QByteArray> JpegBytes(const QString &name) const;
    // The entry's bytes; nothing when it is missing, in both modes.
    std::optional<QByteArray> ReadIfPresent(const QString &name) const;
    QByteArray GetStream(const QString &name) const;
    // The entry's lines; empty when it is missing or cannot be read. Never raises.
    QStringList GetStringList(const QString &name) const;
    // Entry names below folder whose extension is ext ("*" = any). Archive mode: every entry below it,
    // deeper ones with their inner path. Folder mode: the folder's own files and subfolders.
    QStringList ListFiles(const QString &folder, const QString &ext) const;
    IniFile GetIni(const QString &name) const;

    bool folderMode() const { return !m_zip; }

private:
    // The entry's bytes in either mode; found tells whether it exists.
    QByteArray readEntry(const QString &name, bool *found) const;
    // Raises ArchiveError naming the entry when its bytes are beyond the text limits.
    void checkText(const QString &name, QByteArrayView bytes) const;
    // Folder mode: the file of an entry, or empty when it does not exist.
    QString filePath(const QString &name) const;

    QString m_archivePath;
    std::unique_ptr<ZipArchive> m_zip;
};

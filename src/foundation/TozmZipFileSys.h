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
// in GetStringList too: it is readable content that is refused, not a missing or broken entry. Its size
// is taken from the archive's directory (or the file system) before anything is unpacked, and reading
// never gives more than that. The entries that the program reads as text are those IsTextEntry names;
// the packers and the update installer hold them to the same limits (TextRefusal, CheckReadable), so
// that what the program would refuse is never packed or installed.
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

    // Whether the program reads the entry as text: the INI files of the configuration (the test list
    // and the parts) and the frame descriptions of the media (".cfg"), by the extension, in any case.
    static bool IsTextEntry(QStringView name);
    // Why a text of size bytes is not read, as a clause ("Er ist zu groß (...)"); empty when it is.
    static QString TextSizeRefusal(quint64 size);
    // Why a text of these bytes is not read (its size or its lines); empty when it is.
    static QString TextRefusal(QByteArrayView bytes);
    // Opens the archive as the program does and reads every entry through as the program would, the
    // texts as texts: throws the ArchiveError that the program would meet with one of its entries.
    // Memory stays small whatever the sizes.
    static void CheckReadable(const QString &archivePath);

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
    // The entry's bytes as a text, its size checked before it is read. Why it is not read as text goes
    // to refusal (a message naming the entry), and the bytes stay empty; an entry that cannot be read
    // raises.
    QByteArray readText(const QString &name, bool *found, QString *refusal) const;
    // The message that refuses the entry as a text for the reason given.
    QString textRefused(const QString &name, const QString &reason) const;
    // Folder mode: raises the FileError of an entry that is not there.
    [[noreturn]] void missingFile(const QString &name) const;
    // Folder mode: the file of an entry, or empty when it does not exist.
    QString filePath(const QString &name) const;

    QString m_archivePath;
    std::unique_ptr<ZipArchive> m_zip;
};

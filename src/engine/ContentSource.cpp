/*
 * Default reads of ContentSource built on GetStream, and ArchiveContentSource, which hands every
 * call straight to its archive. Missing entries come back as empty results rather than errors,
 * with empty bytes from GetStream standing for absence.
 */
#include "ContentSource.h"

#include "foundation/TozmZipFileSys.h"
#include "platform/JpegDecoder.h"

QImage ContentSource::LoadJpeg(const QString &name) const
{
    // A missing entry gives a null picture without calling the decoder.
    const std::optional<QByteArray> bytes = JpegBytes(name);
    return bytes ? decodeJpeg(*bytes) : QImage();
}

std::optional<QByteArray> ContentSource::JpegBytes(const QString &name) const
{
    return ReadIfPresent(name);
}

std::optional<QByteArray> ContentSource::ReadIfPresent(const QString &name) const
{
    // An entry that exists but is empty is treated the same as a missing one.
    QByteArray bytes = GetStream(name);
    return bytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(std::move(bytes));
}

QByteArray ReadMediaItem(const ContentSource &media, const QString &entry)
{
    std::optional<QByteArray> bytes = media.ReadIfPresent(entry);
    // The warning is the only sign; callers get empty bytes either way.
    if (!bytes)
        qWarning("The content has no entry %s: it plays nothing.", qUtf8Printable(entry));
    return bytes ? std::move(*bytes) : QByteArray();
}

QByteArray ArchiveContentSource::GetStream(const QString &name) const
{
    return m_archive.GetStream(name);
}

IniFile ArchiveContentSource::GetIni(const QString &name) const
{
    return m_archive.GetIni(name);
}

QImage ArchiveContentSource::LoadJpeg(const QString &name) const
{
    return m_archive.LoadJpeg(name);
}

std::optional<QByteArray> ArchiveContentSource::JpegBytes(const QString &name) const
{
    return m_archive.JpegBytes(name);
}

QStringList ContentSource::GetStringList(const QString &name) const
{
    // Any std::exception from reading or splitting, such as a plain folder raising on a missing
    // entry, yields an empty list.
    try {
        return TozmZipFileSys::SplitLines(GetStream(name));
    } catch (const std::exception &) {
        return {};
    }
}

std::optional<QByteArray> ArchiveContentSource::ReadIfPresent(const QString &name) const
{
    return m_archive.ReadIfPresent(name);
}

QStringList ArchiveContentSource::GetStringList(const QString &name) const
{
    return m_archive.GetStringList(name);
}

QStringList ArchiveContentSource::ListFiles(const QString &folder, const QString &ext) const
{
    return m_archive.ListFiles(folder, ext);
}

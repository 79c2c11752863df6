#include "ContentSource.h"

#include "foundation/TozmZipFileSys.h"
#include "platform/JpegDecoder.h"

QImage ContentSource::LoadJpeg(const QString &name) const
{
    const std::optional<QByteArray> bytes = JpegBytes(name);
    return bytes ? decodeJpeg(*bytes) : QImage();
}

std::optional<QByteArray> ContentSource::JpegBytes(const QString &name) const
{
    QByteArray bytes = GetStream(name);
    return bytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(std::move(bytes));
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
    try {
        return TozmZipFileSys::SplitLines(GetStream(name));
    } catch (const std::exception &) {
        return {};
    }
}

QStringList ArchiveContentSource::GetStringList(const QString &name) const
{
    return m_archive.GetStringList(name);
}

QStringList ArchiveContentSource::ListFiles(const QString &folder, const QString &ext) const
{
    return m_archive.ListFiles(folder, ext);
}

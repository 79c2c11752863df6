#include "ContentSource.h"

#include "foundation/TozmZipFileSys.h"
#include "platform/JpegDecoder.h"

QImage ContentSource::LoadJpeg(const QString &name) const
{
    const QByteArray bytes = GetStream(name);
    return bytes.isEmpty() ? QImage() : decodeJpeg(bytes);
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

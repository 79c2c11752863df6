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

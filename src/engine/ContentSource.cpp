#include "ContentSource.h"

#include "foundation/TozmZipFileSys.h"

QByteArray ArchiveContentSource::GetStream(const QString &name) const
{
    return m_archive.GetStream(name);
}

IniFile ArchiveContentSource::GetIni(const QString &name) const
{
    return m_archive.GetIni(name);
}

/*
 * Reads the entries of a content archive from the plain folder beside it. The constructor derives
 * that folder from the archive path, GetStream reads an entry's bytes and GetIni parses them.
 * openContent returns this folder reader only in folder mode and throws otherwise.
 */
#include "ContentSource.h"

#include "foundation/StrUtils.h"
#include "platform/AppException.h"

#include <QFile>
#include <QFileInfo>

FolderContent::FolderContent(const QString &archivePath)
{
    const QFileInfo info(archivePath);
    // completeBaseName drops only the last suffix, so "x/a.b.zip" names the folder "x/a.b".
    m_folder = AddBackslash(info.path() + QLatin1Char('/') + info.completeBaseName());
}

QByteArray FolderContent::GetStream(const QString &name)
{
    QString relative = name;
    // Entry names may use backslashes; they become slashes before being joined to the folder.
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QFile f(m_folder + relative);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(f.fileName(), f.errorString()));
    return f.readAll();
}

IniFile FolderContent::GetIni(const QString &name)
{
    return IniFile::fromBytes(GetStream(name));
}

std::unique_ptr<ContentSource> openContent(const QString &path, bool folderMode)
{
    if (folderMode)
        return std::make_unique<FolderContent>(path);
    // The archive reader is not part of this build yet.
    throw FileError(QStringLiteral("Cannot open file \"%1\". Das Archiv kann nicht gelesen werden.").arg(path));
}

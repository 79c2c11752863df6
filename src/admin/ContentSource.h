#pragma once

#include "platform/IniFile.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// Read access to one content archive as the main window uses it: INI entries and raw entries. A missing
// entry reads as empty in archive mode and raises in folder mode.
class ContentSource
{
public:
    virtual ~ContentSource() = default;
    virtual IniFile GetIni(const QString &name) = 0;
    virtual QByteArray GetStream(const QString &name) = 0;
};

// Opens the archive at path (folder mode: the plain folder of the same name without extension).
// Raises when the archive is missing or unreadable.
using ContentOpener = std::function<std::unique_ptr<ContentSource>(const QString &path, bool folderMode)>;

// The plain folder beside an archive: path without extension.
class FolderContent final : public ContentSource
{
public:
    explicit FolderContent(const QString &archivePath);
    IniFile GetIni(const QString &name) override;
    QByteArray GetStream(const QString &name) override;
    QString folder() const { return m_folder; }

private:
    QString m_folder;
};

// The opener of the program: folder mode reads the plain folder; archive mode needs the archive reader.
std::unique_ptr<ContentSource> openContent(const QString &path, bool folderMode);

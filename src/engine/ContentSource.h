#pragma once

#include "platform/IniFile.h"

#include <QByteArray>
#include <QString>

// Read access to one content store (the configuration or the media content) as the engine needs it.
// Entry names use backslashes ("img\\ball.jpg"). The content archives plug in through an adapter; a
// plain folder serves the run driver and developer work.
class ContentSource
{
public:
    virtual ~ContentSource() = default;

    // The entry's bytes; a missing entry gives empty bytes or throws, depending on the store (an archive
    // reads it as empty, a folder raises).
    virtual QByteArray GetStream(const QString &name) const = 0;
    // A new in-memory INI of the entry, with GetStream's behaviour for a missing entry.
    virtual IniFile GetIni(const QString &name) const { return IniFile::fromBytes(GetStream(name)); }
};

// Content read from a plain folder: names compare without regard to ASCII case per path element, as
// they do in the archives; a missing entry raises FileError. A name never reaches outside the folder:
// absolute names, ".." elements and links that lead out are refused.
class FolderContentSource final : public ContentSource
{
public:
    explicit FolderContentSource(QString folder);

    QByteArray GetStream(const QString &name) const override;
    // The file the entry names, or empty when there is none inside the folder.
    QString resolve(const QString &name) const;
    QString folder() const { return m_folder; }

private:
    QString m_folder;
};

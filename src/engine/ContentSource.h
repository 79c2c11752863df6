#pragma once

#include "platform/IniFile.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

class TozmZipFileSys;

// Read access to one content store (the configuration or the media content) as the engine needs it.
// Entry names use backslashes ("img\\ball.jpg"). The content archives plug in through
// ArchiveContentSource; tests hold their content in memory.
class ContentSource
{
public:
    virtual ~ContentSource() = default;

    // The entry's bytes; a missing entry gives empty bytes (an archive) or raises (a plain folder).
    virtual QByteArray GetStream(const QString &name) const = 0;
    // A new in-memory INI of the entry, with GetStream's behaviour for a missing entry.
    virtual IniFile GetIni(const QString &name) const { return IniFile::fromBytes(GetStream(name)); }
    // The decoded JPEG entry; a null picture when it is missing (GetStream's behaviour otherwise),
    // ImageError when it is no JPEG.
    virtual QImage LoadJpeg(const QString &name) const;
    // The bytes LoadJpeg decodes (with decodeJpeg); nothing when the entry is missing. Lets a caller
    // decode on another thread while the content itself is read on one.
    virtual std::optional<QByteArray> JpegBytes(const QString &name) const;
    // The entry's bytes; nothing when it is missing, in both kinds of content.
    virtual std::optional<QByteArray> ReadIfPresent(const QString &name) const;
    // The entry's lines; empty when it is missing or cannot be read. Never raises.
    virtual QStringList GetStringList(const QString &name) const;
    // Names of the entries in folder (relative to it) whose extension is ext ("*" = any), in content order.
    virtual QStringList ListFiles(const QString &folder, const QString &ext) const = 0;
};

// A content archive, or its plain folder in developer mode.
class ArchiveContentSource final : public ContentSource
{
public:
    explicit ArchiveContentSource(const TozmZipFileSys &archive) : m_archive(archive) {}

    QByteArray GetStream(const QString &name) const override;
    IniFile GetIni(const QString &name) const override;
    QImage LoadJpeg(const QString &name) const override;
    std::optional<QByteArray> JpegBytes(const QString &name) const override;
    std::optional<QByteArray> ReadIfPresent(const QString &name) const override;
    QStringList GetStringList(const QString &name) const override;
    QStringList ListFiles(const QString &folder, const QString &ext) const override;
    const TozmZipFileSys &archive() const { return m_archive; }

private:
    const TozmZipFileSys &m_archive;
};

// The bytes of a sound or clip entry. A missing entry reads as empty from an archive and from a plain
// folder alike: the player does not start and an empty clip has no frames, so the run goes on; the
// log names the entry.
QByteArray ReadMediaItem(const ContentSource &media, const QString &entry);

#pragma once

#include <QByteArray>
#include <QtGlobal>

class ZipArchive;
struct zip_file;

// One entry of an open ZipArchive read piece by piece, with the checks of ZipArchive::read (password,
// declared size, CRC): memory stays small whatever the entry's size. Entries of the methods that
// libzip cannot decode (LZMA, WavPack, PPMd) are decoded whole, as read() does, within the archive's
// entry limit. The archive must outlive the stream. Throws ArchiveError naming entry and archive.
class ZipEntryStream
{
public:
    ZipEntryStream(const ZipArchive &archive, qsizetype index);
    ~ZipEntryStream();
    ZipEntryStream(const ZipEntryStream &) = delete;
    ZipEntryStream &operator=(const ZipEntryStream &) = delete;

    // Up to max bytes into data; 0 once the whole entry is read and its size and CRC are checked.
    qint64 read(char *data, qint64 max);

private:
    const ZipArchive &m_archive;
    qsizetype m_index;
    zip_file *m_file = nullptr;
    QByteArray m_decoded;
    quint64 m_done = 0;
};

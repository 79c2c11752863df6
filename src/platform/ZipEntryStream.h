#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>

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
    class Decrypter;

    qint64 readDecrypted(char *data, qint64 max);
    // The next piece of the entry's stored bytes, decrypted; 0 at their end.
    qint64 readStored(char *data, qint64 max);
    void check(quint64 produced, bool atEnd);
    // Fails the entry: "Falsches Kennwort oder beschädigte Daten (detail)".
    [[noreturn]] void damaged(const QString &detail) const;

    struct FileCloser
    {
        void operator()(zip_file *file) const;
    };

    const ZipArchive &m_archive;
    qsizetype m_index;
    std::unique_ptr<zip_file, FileCloser> m_file;
    // Entries of stored and deflated data under the traditional encryption are decrypted and inflated
    // here: libzip's decryption is several times slower.
    std::unique_ptr<Decrypter> m_decrypter;
    QByteArray m_decoded;
    // The stored bytes not read yet, and the bytes handed out.
    quint64 m_stored = 0;
    quint64 m_done = 0;
};

#pragma once

#include "platform/AppException.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class QIODevice;
class QFileDevice;

// The archive would grow past the size its writer may give it (ZipWriter::setMaxSize).
ZF_DECLARE_EXCEPTION(ArchiveTooLargeError)

// Writes zip archives the way the content archives are made: entries in the order they are added,
// one fixed time stamp, deflate where it makes an entry smaller (else stored), and traditional PKWARE
// encryption when a password is given. The encryption headers come from a seeded generator, so the
// same entries give the same bytes. Names are written in code page 1252.
//
// An archive is made in memory (finish(), save()) or written straight into a file (finishFile()); the
// latter, with entries added from files, keeps memory small whatever the entries' sizes.
class ZipWriter
{
public:
    explicit ZipWriter(QByteArray password = QByteArray(), quint32 seed = 1);
    // Writes into out, a file open for writing, from its current position.
    ZipWriter(QFileDevice &out, QByteArray password, quint32 seed);
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // The largest the archive may become, its directory included (at most what the zip format holds,
    // the default): an entry that would take it further raises ArchiveTooLargeError before any of it is
    // written.
    void setMaxSize(quint64 bytes);

    // Both return the entry's size as stored: compressed, with its encryption header.
    quint64 addFile(const QString &name, const QByteArray &data);
    // The bytes of source from its start, read twice block by block: once for the CRC (which the
    // encryption header needs before the data) and the size deflate gives, then to write them.
    // Throws FileError when source changes in between.
    quint64 addFile(const QString &name, QIODevice &source);
    // An entry whose payload is already compressed with method; crc and size describe the data it
    // stands for. Lets tests write methods this writer does not make itself.
    void addRaw(const QString &name, quint16 method, const QByteArray &payload, quint32 crc, quint64 size);

    // In memory: the archive.
    QByteArray finish() const;
    // In memory: writes finish() to path through a temporary file; throws FileError.
    void save(const QString &path) const;
    // Into a file: writes the central directory that ends the archive.
    void finishFile();

private:
    static constexpr quint64 kEndRecordSize = 22;

    struct CentralEntry
    {
        QByteArray name;
        quint16 method;
        quint16 flags;
        quint32 crc;
        quint32 compressedSize;
        quint32 size;
        quint32 offset;
    };
    class Encryption;
    class Deflater;

    CentralEntry startEntry(const QString &name, quint16 method, quint32 crc, quint64 size, quint64 payloadSize);
    void write(const QByteArray &bytes);
    // Reads source from its start block by block and hands each block to take.
    template <typename Take> void readThrough(QIODevice &source, const QString &name, Take &&take);
    QByteArray centralDirectory() const;

    QByteArray m_password;
    quint32 m_random;
    QFileDevice *m_out = nullptr;
    QByteArray m_data;
    quint64 m_offset = 0;
    std::vector<CentralEntry> m_central;
    // The central directory so far, with the record that ends it.
    quint64 m_directorySize = kEndRecordSize;
    quint64 m_maxSize;
    // Kept from entry to entry: a fresh one costs more than a small entry.
    std::unique_ptr<Deflater> m_deflater;
    QByteArray m_block;
};

// zlib's CRC-32 of the bytes.
quint32 zipCrc32(QByteArrayView bytes);

#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Writes zip archives the way the content archives are made: entries in the order they are added,
// one fixed time stamp, deflate where it makes an entry smaller (else stored), and traditional PKWARE
// encryption when a password is given. The encryption headers come from a seeded generator, so the
// same entries give the same bytes. Names are written in code page 1252.
class ZipWriter
{
public:
    explicit ZipWriter(QByteArray password = QByteArray(), quint32 seed = 1);

    void addFile(const QString &name, const QByteArray &data);
    // An entry whose payload is already compressed with method; crc and size describe the data it
    // stands for. Lets tests write methods this writer does not make itself.
    void addRaw(const QString &name, quint16 method, const QByteArray &payload, quint32 crc, quint64 size);

    QByteArray finish() const;
    // Writes finish() to path through a temporary file; throws FileError.
    void save(const QString &path) const;

private:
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

    QByteArray encrypt(const QByteArray &payload, quint32 crc);

    QByteArray m_password;
    quint32 m_random;
    QByteArray m_data;
    std::vector<CentralEntry> m_central;
};

// zlib's CRC-32 of the bytes.
quint32 zipCrc32(QByteArrayView bytes);

/*
 * Builds zip archives entry by entry, either in memory or straight onto an open file device, with
 * optional traditional PKWARE encryption. Each local header carries the entry's CRC and sizes
 * before its data, so addFile reads its source twice through readThrough. The first pass learns
 * the CRC, size and deflated size; the second writes the stored or deflated bytes, encrypted when
 * a password is set, and the two passes must agree. startEntry checks names and sizes against the
 * format and m_maxSize, writes the local header and records a CentralEntry; finish, save or
 * finishFile then append the central directory built from those records. Every entry gets the same
 * fixed date and the encryption noise comes from a seeded generator, so the same input gives the
 * same bytes.
 */
#include "ZipWriter.h"

#include "ContentFiles.h"
#include "platform/AppException.h"
#include "platform/Cp1252.h"
#include "platform/PkwareCipher.h"

#include <QBuffer>
#include <QFileDevice>
#include <algorithm>
#include <limits>
#include <optional>
#include <vector>
#include <zlib.h>

namespace {

// 1 January 2020, 00:00:00 in MS-DOS form: every entry carries it, so archives do not depend on
// when they were made.
constexpr quint16 kDosDate = ((2020 - 1980) << 9) | (1 << 5) | 1;
constexpr quint16 kDosTime = 0;
constexpr quint16 kFlagEncrypted = 0x0001;
// Eleven bytes of noise plus the check byte, written before every encrypted entry's data.
constexpr qsizetype kEncryptionHeader = 12;
// Fixed sizes of a local header and of a central header before the name; no entry here has an
// extra field or a comment.
constexpr quint64 kLocalHeaderSize = 30;
constexpr quint64 kCentralHeaderSize = 46;
// The largest offset and size the fields of a zip archive (without the 64-bit extension) hold.
constexpr quint64 kZipLimit = std::numeric_limits<quint32>::max();
// How much of a source is held at a time.
constexpr qint64 kBlock = qint64(1) << 20;

// Little-endian, as every zip field is: put32(0x04034b50) gives the bytes 50 4B 03 04.
void put16(QByteArray &out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Version needed to extract, in tenths: stored (0) and deflated (8) entries need 2.0.
quint16 versionNeeded(quint16 method)
{
    switch (method) {
    case 0:
    case 8:
        return 20;
    case 12:
        return 46;
    default:
        return 63;
    }
}

quint32 crcUpdate(quint32 crc, const char *data, qint64 size)
{
    return quint32(crc32(crc, reinterpret_cast<const Bytef *>(data), uInt(size)));
}

} // namespace

// Raw deflate at zlib's default level, fed block by block; what comes out goes to a sink. The best level
// takes three times as long for a program file and gains less than one per cent; pictures and sounds
// hardly shrink at any level.
class ZipWriter::Deflater
{
public:
    Deflater() : m_out(64 * 1024)
    {
        // Negative window bits ask zlib for raw deflate, without the zlib header and checksum, as
        // a zip entry holds it.
        if (deflateInit2(&m_zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw FileError(QStringLiteral("Das Komprimieren (deflate) kann nicht beginnen."));
    }
    ~Deflater() { deflateEnd(&m_zs); }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    // Starts a new stream.
    void reset() { deflateReset(&m_zs); }
    // The last call, with finish set, ends the stream.
    template <typename Sink> void feed(const char *data, qint64 size, bool finish, Sink &&sink)
    {
        m_zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        m_zs.avail_in = uInt(size);
        int rc = Z_OK;
        // deflate is called again as long as it filled the whole output buffer, since more output
        // may be waiting; the sink may be handed zero bytes.
        do {
            m_zs.next_out = reinterpret_cast<Bytef *>(m_out.data());
            m_zs.avail_out = uInt(m_out.size());
            rc = deflate(&m_zs, finish ? Z_FINISH : Z_NO_FLUSH);
            if (rc == Z_STREAM_ERROR)
                throw FileError(QStringLiteral("Das Komprimieren (deflate) ist fehlgeschlagen."));
            sink(m_out.data(), qint64(m_out.size() - m_zs.avail_out));
        } while (m_zs.avail_out == 0);
        // With Z_FINISH the stream must have ended; any other code means output was left behind.
        if (finish && rc != Z_STREAM_END)
            throw FileError(QStringLiteral("Das Komprimieren (deflate) ist fehlgeschlagen."));
    }

private:
    z_stream m_zs{};
    std::vector<char> m_out;
};

template <typename Take> void ZipWriter::readThrough(QIODevice &source, const QString &name, Take &&take)
{
    // Seeking to the start lets addFile read the same source twice.
    if (!source.seek(0))
        throw FileError(QStringLiteral("Die Daten für \"%1\" können nicht gelesen werden.").arg(name));
    // A block of at most kBlock bytes, smaller for a smaller source.
    const qint64 wanted = std::clamp<qint64>(source.size(), 1, kBlock);
    if (m_block.size() < wanted)
        m_block.resize(wanted);
    for (;;) {
        const qint64 n = source.read(m_block.data(), m_block.size());
        if (n < 0)
            throw FileError(QStringLiteral("Die Daten für \"%1\" können nicht gelesen werden.").arg(name));
        if (n == 0)
            return;
        take(m_block.data(), n);
    }
}

// The traditional PKWARE stream cipher of one entry, with the header that begins it.
class ZipWriter::Encryption
{
public:
    explicit Encryption(const QByteArray &password) : m_cipher(password) {}
    // Eleven bytes of noise, then the check byte a reader compares after decrypting: the CRC's high byte.
    QByteArray header(quint32 crc, quint32 &random)
    {
        QByteArray out;
        for (int i = 0; i < 11; ++i) {
            // Xorshift steps. The constructors set the lowest bit of the seed, so the state is
            // never zero, where it would stay. random is shared by reference, so each entry gets
            // new noise.
            random ^= random << 13;
            random ^= random >> 17;
            random ^= random << 5;
            out.append(char(random >> 24));
        }
        out.append(char(crc >> 24));
        // The header goes through the same cipher as the data after it, so the cipher's state
        // carries on into the entry.
        apply(out.data(), out.size());
        return out;
    }
    void apply(char *data, qint64 size) { m_cipher.encrypt(data, size); }

private:
    PkwareCipher m_cipher;
};

quint32 zipCrc32(QByteArrayView bytes)
{
    return crcUpdate(quint32(crc32(0, nullptr, 0)), bytes.data(), bytes.size());
}

ZipWriter::ZipWriter(QByteArray password, quint32 seed)
    : m_password(std::move(password)), m_random(seed | 1), m_maxSize(kZipLimit)
{
}

ZipWriter::ZipWriter(QFileDevice &out, QByteArray password, quint32 seed)
    : m_password(std::move(password)), m_random(seed | 1), m_out(&out), m_offset(quint64(out.pos())),
      m_maxSize(kZipLimit)
{
}

void ZipWriter::setMaxSize(quint64 bytes)
{
    // A cap larger than the format allows is lowered to kZipLimit.
    m_maxSize = std::min(bytes, kZipLimit);
}

ZipWriter::~ZipWriter() = default;

void ZipWriter::write(const QByteArray &bytes)
{
    if (m_out) {
        if (m_out->write(bytes) != bytes.size())
            ContentFiles::writeFailed(m_out->fileName(), *m_out);
    } else {
        m_data += bytes;
    }
    // m_offset counts in both modes; startEntry takes each entry's offset from it.
    m_offset += quint64(bytes.size());
}

quint64 ZipWriter::addFile(const QString &name, const QByteArray &data)
{
    // Wraps the bytes in a buffer so that both overloads share one path.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return addFile(name, buffer);
}

quint64 ZipWriter::addFile(const QString &name, QIODevice &source)
{
    if (!m_deflater)
        m_deflater = std::make_unique<Deflater>();
    Deflater &deflater = *m_deflater;
    quint32 crc = quint32(crc32(0, nullptr, 0));
    quint64 size = 0;
    quint64 deflatedSize = 0;
    // What deflate gives is kept while it is small, so a small entry is compressed once.
    QByteArray kept;
    const auto count = [&](const char *data, qint64 n) {
        deflatedSize += quint64(n);
        // Once the deflated size passes kBlock, kept is no longer complete, and the second pass
        // deflates again instead.
        if (deflatedSize <= quint64(kBlock))
            kept.append(data, n);
    };
    deflater.reset();
    readThrough(source, name, [&](const char *data, qint64 n) {
        crc = crcUpdate(crc, data, n);
        size += quint64(n);
        deflater.feed(data, n, false, count);
    });
    deflater.feed(nullptr, 0, true, count);
    // Deflate is kept only if it shrinks the data. An empty source gives some deflate output
    // against a size of 0, so it is stored.
    const bool deflate = deflatedSize < size;
    const CentralEntry entry = startEntry(name, deflate ? 8 : 0, crc, size, deflate ? deflatedSize : size);

    std::optional<Encryption> encryption;
    if (!m_password.isEmpty()) {
        encryption.emplace(m_password);
        // Written after the local header and before the data; startEntry has already counted its
        // 12 bytes in the stored size.
        write(encryption->header(crc, m_random));
    }
    quint64 written = 0;
    const auto put = [&](char *data, qint64 n) {
        if (encryption)
            encryption->apply(data, n);
        write(QByteArray::fromRawData(data, n));
        written += quint64(n);
    };
    quint32 crcAgain = quint32(crc32(0, nullptr, 0));
    quint64 sizeAgain = 0;
    // A small deflated entry is written from kept, and the second read then only checks that the
    // source has not changed.
    const bool deflateAgain = deflate && deflatedSize > quint64(kBlock);
    deflater.reset();
    readThrough(source, name, [&](char *data, qint64 n) {
        crcAgain = crcUpdate(crcAgain, data, n);
        sizeAgain += quint64(n);
        if (deflateAgain)
            deflater.feed(data, n, false, put);
        else if (!deflate)
            put(data, n);
    });
    if (deflateAgain)
        deflater.feed(nullptr, 0, true, put);
    else if (deflate)
        put(kept.data(), kept.size());
    // Both passes must agree with each other and with the sizes already written in the local
    // header.
    if (crcAgain != crc || sizeAgain != size || written != (deflate ? deflatedSize : size))
        throw FileError(QStringLiteral("Die Daten für \"%1\" haben sich während des Packens geändert.").arg(name));
    return entry.compressedSize;
}

void ZipWriter::addRaw(const QString &name, quint16 method, const QByteArray &payload, quint32 crc, quint64 size)
{
    // payload is already in the form that method names; crc and size describe the data before that
    // form.
    startEntry(name, method, crc, size, quint64(payload.size()));
    if (m_password.isEmpty()) {
        write(payload);
        return;
    }
    Encryption encryption(m_password);
    write(encryption.header(crc, m_random));
    // Encrypts a copy, leaving the caller's payload as it was.
    QByteArray body = payload;
    encryption.apply(body.data(), body.size());
    write(body);
}

ZipWriter::CentralEntry ZipWriter::startEntry(const QString &name, quint16 method, quint32 crc, quint64 size,
                                              quint64 payloadSize)
{
    const QByteArray encodedName = Cp1252::encode(name);
    // Names are stored in code page 1252. A name that does not come back the same after encoding
    // is refused, as is an empty name or one longer than the 16-bit length field.
    if (Cp1252::decode(encodedName) != name || encodedName.isEmpty() || encodedName.size() > 0xFFFF)
        throw FileError(QStringLiteral("Der Name \"%1\" kann im Archiv nicht gespeichert werden.").arg(name));
    const quint64 stored = payloadSize + (m_password.isEmpty() ? 0 : kEncryptionHeader);
    // The 16-bit entry count limits the archive to 65535 entries.
    if (size > kZipLimit || stored > kZipLimit || m_central.size() >= 0xFFFF)
        throw FileError(QStringLiteral("Das Archiv würde zu groß."));
    const quint64 directoryEntry = kCentralHeaderSize + quint64(encodedName.size());
    // Projects the archive's size once this entry and its directory record are added: in an empty
    // archive, a 5-byte name with 100 stored bytes gives 30 + 5 + 100 + 46 + 5 = 186.
    if (m_offset + kLocalHeaderSize + quint64(encodedName.size()) + stored + m_directorySize + directoryEntry >
        m_maxSize)
        throw ArchiveTooLargeError(QStringLiteral("Das Archiv würde größer als %1 Bytes.").arg(m_maxSize));
    // Counted only after the check passes, so a refused entry adds nothing to the directory size.
    m_directorySize += directoryEntry;

    // The offset is taken before the local header is written, so it points at that header.
    const CentralEntry entry{
        encodedName,   method,           quint16(m_password.isEmpty() ? 0 : kFlagEncrypted), crc, quint32(stored),
        quint32(size), quint32(m_offset)};
    QByteArray header;
    put32(header, 0x04034b50);
    put16(header, versionNeeded(method));
    put16(header, entry.flags);
    put16(header, method);
    put16(header, kDosTime);
    put16(header, kDosDate);
    put32(header, crc);
    put32(header, entry.compressedSize);
    put32(header, entry.size);
    put16(header, quint32(encodedName.size()));
    put16(header, 0);
    header += encodedName;
    write(header);
    m_central.push_back(entry);
    return entry;
}

QByteArray ZipWriter::centralDirectory() const
{
    // The directory's start must fit the 32-bit field of the end record.
    if (m_offset > kZipLimit)
        throw FileError(QStringLiteral("Das Archiv würde zu groß."));
    QByteArray out;
    const auto directoryStart = quint32(m_offset);
    for (const CentralEntry &e : m_central) {
        put32(out, 0x02014b50);
        put16(out, 20); // made by: MS-DOS, as the stations that read it
        put16(out, versionNeeded(e.method));
        put16(out, e.flags);
        put16(out, e.method);
        put16(out, kDosTime);
        put16(out, kDosDate);
        put32(out, e.crc);
        put32(out, e.compressedSize);
        put32(out, e.size);
        put16(out, quint32(e.name.size()));
        put16(out, 0); // extra field
        put16(out, 0); // comment
        put16(out, 0); // disk
        put16(out, 0); // internal attributes
        put32(out, 0); // external attributes
        put32(out, e.offset);
        out += e.name;
    }
    const auto directorySize = quint32(out.size());
    // End record: the disk numbers, the entry count on this disk and in all, the directory's size
    // and start, and an empty comment.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(m_central.size()));
    put16(out, quint32(m_central.size()));
    put32(out, directorySize);
    put32(out, directoryStart);
    put16(out, 0);
    return out;
}

QByteArray ZipWriter::finish() const
{
    // Only in memory mode does m_data hold the entries; finish is const and may be called more
    // than once.
    return m_data + centralDirectory();
}

void ZipWriter::save(const QString &path) const
{
    ContentFiles::write(path, finish());
}

void ZipWriter::finishFile()
{
    // In file mode the directory goes onto the device after the last entry.
    write(centralDirectory());
}

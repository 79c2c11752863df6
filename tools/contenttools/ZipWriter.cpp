#include "ZipWriter.h"

#include "ContentFiles.h"
#include "platform/AppException.h"
#include "platform/Cp1252.h"

#include <limits>
#include <zlib.h>

namespace {

// 1 January 2020, 00:00:00 in MS-DOS form: every entry carries it, so archives do not depend on
// when they were made.
constexpr quint16 kDosDate = ((2020 - 1980) << 9) | (1 << 5) | 1;
constexpr quint16 kDosTime = 0;
constexpr quint16 kFlagEncrypted = 0x0001;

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

QByteArray rawDeflate(const QByteArray &data)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw FileError(QStringLiteral("Das Komprimieren (deflate) kann nicht beginnen."));
    QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.truncate(qsizetype(zs.total_out));
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw FileError(QStringLiteral("Das Komprimieren (deflate) ist fehlgeschlagen."));
    return out;
}

// The traditional PKWARE stream cipher.
class PkwareKeys
{
public:
    explicit PkwareKeys(const QByteArray &password)
    {
        for (const char c : password)
            update(quint8(c));
    }
    quint8 encrypt(quint8 plain)
    {
        const quint32 t = (m_keys[2] | 2) & 0xFFFF;
        const auto cipher = quint8(plain ^ quint8((t * (t ^ 1)) >> 8));
        update(plain);
        return cipher;
    }

private:
    static quint32 crcByte(quint32 crc, quint8 b) { return get_crc_table()[(crc ^ b) & 0xFF] ^ (crc >> 8); }
    void update(quint8 c)
    {
        m_keys[0] = crcByte(m_keys[0], c);
        m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
        m_keys[2] = crcByte(m_keys[2], quint8(m_keys[1] >> 24));
    }
    quint32 m_keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

} // namespace

quint32 zipCrc32(QByteArrayView bytes)
{
    return quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(bytes.data()), uInt(bytes.size())));
}

ZipWriter::ZipWriter(QByteArray password, quint32 seed) : m_password(std::move(password)), m_random(seed | 1) {}

void ZipWriter::addFile(const QString &name, const QByteArray &data)
{
    const QByteArray deflated = rawDeflate(data);
    if (deflated.size() < data.size())
        addRaw(name, 8, deflated, zipCrc32(data), quint64(data.size()));
    else
        addRaw(name, 0, data, zipCrc32(data), quint64(data.size()));
}

QByteArray ZipWriter::encrypt(const QByteArray &payload, quint32 crc)
{
    PkwareKeys keys(m_password);
    QByteArray out;
    out.reserve(12 + payload.size());
    // Eleven bytes of noise, then the check byte a reader compares after decrypting: the CRC's high byte.
    for (int i = 0; i < 11; ++i) {
        m_random ^= m_random << 13;
        m_random ^= m_random >> 17;
        m_random ^= m_random << 5;
        out.append(char(keys.encrypt(quint8(m_random >> 24))));
    }
    out.append(char(keys.encrypt(quint8(crc >> 24))));
    for (const char c : payload)
        out.append(char(keys.encrypt(quint8(c))));
    return out;
}

void ZipWriter::addRaw(const QString &name, quint16 method, const QByteArray &payload, quint32 crc, quint64 size)
{
    const QByteArray encodedName = Cp1252::encode(name);
    if (Cp1252::decode(encodedName) != name || encodedName.isEmpty() || encodedName.size() > 0xFFFF)
        throw FileError(QStringLiteral("Der Name \"%1\" kann im Archiv nicht gespeichert werden.").arg(name));
    const QByteArray body = m_password.isEmpty() ? payload : encrypt(payload, crc);
    constexpr quint64 limit = std::numeric_limits<quint32>::max();
    if (size > limit || quint64(body.size()) > limit || quint64(m_data.size()) > limit || m_central.size() >= 0xFFFF)
        throw FileError(QStringLiteral("Das Archiv würde zu groß."));

    const CentralEntry entry{encodedName,
                             method,
                             quint16(m_password.isEmpty() ? 0 : kFlagEncrypted),
                             crc,
                             quint32(body.size()),
                             quint32(size),
                             quint32(m_data.size())};
    put32(m_data, 0x04034b50);
    put16(m_data, versionNeeded(method));
    put16(m_data, entry.flags);
    put16(m_data, method);
    put16(m_data, kDosTime);
    put16(m_data, kDosDate);
    put32(m_data, crc);
    put32(m_data, entry.compressedSize);
    put32(m_data, entry.size);
    put16(m_data, quint32(encodedName.size()));
    put16(m_data, 0);
    m_data += encodedName;
    m_data += body;
    m_central.push_back(entry);
}

QByteArray ZipWriter::finish() const
{
    QByteArray out = m_data;
    const auto directoryStart = quint32(out.size());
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
    const auto directorySize = quint32(out.size()) - directoryStart;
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

void ZipWriter::save(const QString &path) const
{
    ContentFiles::write(path, finish());
}

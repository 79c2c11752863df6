/*
 * Hands out one entry of a ZipArchive piece by piece in one of three modes chosen by the
 * constructor. LZMA, WavPack and PPMd entries, and entries of a method not in
 * ZipMethods::isReadable, are passed to ZipArchive::read whole and copied out of m_decoded.
 * Encrypted stored or deflated entries with at least a header's worth of stored bytes are opened
 * raw and decrypted, inflated and CRC-checked by Decrypter. All others are left to libzip. check()
 * counts the bytes handed out against the declared size, and damaged() raises the failure through
 * ZipArchive::fail.
 */
#include "ZipEntryStream.h"

#include "PkwareCipher.h"
#include "ZipArchive.h"
#include "ZipMethods.h"

#include <cstring>
#include <ctime>
#include <vector>
#include <zip.h>
#include <zlib.h>

namespace {

// The traditional encryption header in front of each encrypted entry's data.
constexpr int kHeaderSize = 12;

} // namespace

// The traditional PKWARE decryption of one entry, with inflating for deflated data and the CRC of what
// comes out.
class ZipEntryStream::Decrypter
{
public:
    Decrypter(const QByteArray &password, bool deflated) : m_cipher(password), m_deflated(deflated)
    {
        // Negative window bits select raw deflate, since zip entries carry no zlib header or
        // trailer.
        if (m_deflated && inflateInit2(&m_zs, -MAX_WBITS) != Z_OK)
            throw ArchiveError(QStringLiteral("zu wenig Speicher"));
    }
    ~Decrypter()
    {
        if (m_deflated)
            inflateEnd(&m_zs);
    }
    Decrypter(const Decrypter &) = delete;
    Decrypter &operator=(const Decrypter &) = delete;

    PkwareCipher m_cipher;
    const bool m_deflated;
    z_stream m_zs{};
    // Stored bytes waiting to be inflated; sized to 64 KiB on the first read.
    std::vector<char> m_in;
    bool m_ended = false;
    // The running CRC of the bytes handed out, compared with the entry's CRC once read() returns
    // 0.
    quint32 m_crc = quint32(crc32(0, nullptr, 0));
};

ZipEntryStream::ZipEntryStream(const ZipArchive &archive, qsizetype index) : m_archive(archive), m_index(index)
{
    const ZipArchive::Entry &entry = archive.m_entries[size_t(index)];
    if (entry.method == ZipMethods::Lzma || entry.method == ZipMethods::WavPack || entry.method == ZipMethods::Ppmd ||
        !ZipMethods::isReadable(entry.method)) {
        m_decoded = archive.read(index);
        return;
    }
    // Shorter encrypted entries, and other methods, go through libzip's own decryption.
    const bool own = entry.encrypted && entry.compressedSize >= kHeaderSize &&
                     (entry.method == ZipMethods::Stored || entry.method == ZipMethods::Deflate);
    m_file.reset(own ? zip_fopen_index(archive.m_zip, entry.zipIndex, ZIP_FL_ENCRYPTED | ZIP_FL_COMPRESSED)
                     : zip_fopen_index_encrypted(archive.m_zip, entry.zipIndex, 0, archive.m_password.constData()));
    if (!m_file)
        damaged(archive.libzipReason(zip_strerror(archive.m_zip)));
    if (!own)
        return;
    m_decrypter = std::make_unique<Decrypter>(archive.m_password, entry.method == ZipMethods::Deflate);
    m_stored = entry.compressedSize;
    char header[kHeaderSize];
    // Reading the header consumes it from m_stored, and decrypting it advances the cipher keys to
    // where the data begins.
    if (readStored(header, kHeaderSize) != kHeaderSize)
        damaged(QStringLiteral("er endet zu früh"));
    // The last byte of the header is the high byte of the CRC, or, where a zip tool wrote the CRC
    // behind the data, of the DOS time.
    const auto check = quint8(header[kHeaderSize - 1]);
    const std::time_t mtime = entry.mtime;
    std::tm local{};
    localtime_r(&mtime, &local);
    // The DOS time packs the hour, the minute and half the seconds. For 14:30:08 that is
    // (14<<11)|(30<<5)|4 = 0x73C4, so the check byte must be 0x73.
    const auto dosTime = quint16((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec >> 1));
    // Only one byte is checked, so a wrong password can still pass here. The CRC test at the end
    // of the entry then catches it.
    if (check != quint8(entry.crc >> 24) && check != quint8(dosTime >> 8))
        damaged(QStringLiteral("falsches Kennwort"));
}

ZipEntryStream::~ZipEntryStream() = default;

void ZipEntryStream::damaged(const QString &detail) const
{
    m_archive.fail(m_archive.m_entries[size_t(m_index)],
                   QStringLiteral("Falsches Kennwort oder beschädigte Daten (%1)").arg(detail));
}

void ZipEntryStream::FileCloser::operator()(zip_file *file) const
{
    zip_fclose(file);
}

qint64 ZipEntryStream::readStored(char *data, qint64 max)
{
    // Exactly the stored bytes: libzip would take the CRC of stored data at its end, which here is
    // still encrypted.
    const qint64 wanted = std::min<qint64>(max, qint64(m_stored));
    if (wanted <= 0)
        return 0;
    const zip_int64_t n = zip_fread(m_file.get(), data, zip_uint64_t(wanted));
    if (n < 0)
        damaged(m_archive.libzipReason(zip_file_strerror(m_file.get())));
    // libzip giving nothing while stored bytes remain means the data ends early.
    if (n == 0)
        damaged(QStringLiteral("unvollständige Daten"));
    m_stored -= quint64(n);
    m_decrypter->m_cipher.decrypt(data, n);
    return qint64(n);
}

qint64 ZipEntryStream::readDecrypted(char *data, qint64 max)
{
    Decrypter &d = *m_decrypter;
    if (!d.m_deflated)
        return readStored(data, max);
    if (d.m_in.empty())
        d.m_in.resize(size_t(1) << 16);
    // No more than asked for comes out at a time, however far a hostile stream would inflate.
    const auto wanted = uInt(std::min<qint64>(max, 1 << 30));
    d.m_zs.next_out = reinterpret_cast<Bytef *>(data);
    d.m_zs.avail_out = wanted;
    // Loops until at least one byte comes out or the stream ends, reading more stored bytes
    // whenever inflate has used up its input. A call may return fewer than max bytes, and 0 only
    // after Z_STREAM_END.
    while (d.m_zs.avail_out == wanted && !d.m_ended) {
        if (d.m_zs.avail_in == 0) {
            const qint64 n = readStored(d.m_in.data(), qint64(d.m_in.size()));
            if (n == 0)
                damaged(QStringLiteral("unvollständige Daten"));
            d.m_zs.next_in = reinterpret_cast<Bytef *>(d.m_in.data());
            d.m_zs.avail_in = uInt(n);
        }
        const int rc = inflate(&d.m_zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END)
            d.m_ended = true;
        else if (rc != Z_OK)
            damaged(QString::fromLatin1(d.m_zs.msg ? d.m_zs.msg : "inflate"));
    }
    return qint64(wanted - d.m_zs.avail_out);
}

void ZipEntryStream::check(quint64 produced, bool atEnd)
{
    const ZipArchive::Entry &entry = m_archive.m_entries[size_t(m_index)];
    // m_done accumulates across calls. atEnd is passed when a read returned 0, so a short entry
    // fails only then.
    m_done += produced;
    if (m_done > entry.size)
        damaged(QStringLiteral("er ergibt mehr Daten, als er angibt"));
    if (atEnd && m_done != entry.size)
        damaged(QStringLiteral("er ergibt weniger Daten, als er angibt"));
}

qint64 ZipEntryStream::read(char *data, qint64 max)
{
    if (!m_file) {
        // Once m_done reaches the decoded size, n is 0 and marks the end.
        const qint64 n = std::min<qint64>(max, m_decoded.size() - qint64(m_done));
        std::memcpy(data, m_decoded.constData() + m_done, size_t(n));
        m_done += quint64(n);
        return n;
    }
    if (m_decrypter) {
        const qint64 n = readDecrypted(data, max);
        // The size check runs before the CRC check, so a length error is reported in preference to
        // a checksum error.
        check(quint64(n), n == 0);
        Decrypter &d = *m_decrypter;
        d.m_crc = quint32(crc32(d.m_crc, reinterpret_cast<const Bytef *>(data), uInt(n)));
        // The CRC is compared only at the 0 read, when it covers every byte handed out.
        if (n == 0 && d.m_crc != m_archive.m_entries[size_t(m_index)].crc)
            damaged(QStringLiteral("Prüfsummenfehler"));
        return n;
    }
    // Reading on at the end lets libzip check the CRC there.
    const zip_int64_t n = zip_fread(m_file.get(), data, zip_uint64_t(max));
    if (n < 0)
        damaged(m_archive.libzipReason(zip_file_strerror(m_file.get())));
    check(quint64(n), n == 0);
    return qint64(n);
}

#include "ZipMethods.h"

#include "ZipArchive.h"

#include <archive.h>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <wavpack/wavpack.h>

// The LZMA SDK's decoder; its header defines macros (True, False) that must not reach Qt's headers.
#include <lzma/LzmaDec.h>

namespace ZipMethods {

bool isReadable(quint16 method)
{
    return method == Stored || method == Deflate || method == Bzip2 || method == Lzma || method == WavPack ||
           method == Ppmd;
}

QString describe(quint16 method)
{
    const QString number = QStringLiteral("Methode %1").arg(method);
    return method == Ppmd ? QStringLiteral("PPMd (%1)").arg(number) : number;
}

namespace {

void *lzmaAlloc(void *, size_t size)
{
    return std::malloc(size);
}

void lzmaFree(void *, void *address)
{
    std::free(address);
}

} // namespace

QByteArray decodeLzma(const QByteArray &payload, quint64 size)
{
    // 2 bytes encoder version, 2 bytes length of the properties (always 5), then the properties.
    constexpr qsizetype header = 4 + LZMA_PROPS_SIZE;
    const auto *bytes = reinterpret_cast<const Byte *>(payload.constData());
    if (payload.size() < header || bytes[2] != LZMA_PROPS_SIZE || bytes[3] != 0)
        throw ArchiveError(QStringLiteral("ungültiger LZMA-Kopf"));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    SizeT outLen = size;
    SizeT inLen = SizeT(payload.size() - header);
    ELzmaStatus status;
    ISzAlloc alloc{lzmaAlloc, lzmaFree};
    // The entry's size says where the data ends, whether or not an end marker follows.
    const SRes res = LzmaDecode(reinterpret_cast<Byte *>(out.data()), &outLen, bytes + header, &inLen, bytes + 4,
                                LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &alloc);
    if (res != SZ_OK || outLen != size)
        throw ArchiveError(QStringLiteral("beschädigte LZMA-Daten"));
    return out;
}

namespace {

// The WavPack library reads the payload through these callbacks.
struct MemoryStream
{
    const char *data;
    int64_t size;
    int64_t pos;
};

MemoryStream *stream(void *id)
{
    return static_cast<MemoryStream *>(id);
}

int32_t readBytes(void *id, void *data, int32_t count)
{
    MemoryStream *s = stream(id);
    const int64_t n = std::min<int64_t>(count, s->size - s->pos);
    if (n <= 0)
        return 0;
    std::memcpy(data, s->data + s->pos, size_t(n));
    s->pos += n;
    return int32_t(n);
}

int64_t getPos(void *id)
{
    return stream(id)->pos;
}

int setPosAbs(void *id, int64_t pos)
{
    MemoryStream *s = stream(id);
    if (pos < 0 || pos > s->size)
        return -1;
    s->pos = pos;
    return 0;
}

int setPosRel(void *id, int64_t delta, int mode)
{
    MemoryStream *s = stream(id);
    const int64_t base = mode == SEEK_SET ? 0 : mode == SEEK_CUR ? s->pos : s->size;
    return setPosAbs(id, base + delta);
}

int pushBackByte(void *id, int c)
{
    MemoryStream *s = stream(id);
    if (s->pos == 0)
        return EOF;
    --s->pos;
    return c;
}

int64_t getLength(void *id)
{
    return stream(id)->size;
}

int canSeek(void *)
{
    return 1;
}

using WavpackHandle = std::unique_ptr<WavpackContext, decltype(&WavpackCloseFile)>;

void appendWrapper(WavpackContext *wpc, QByteArray &out)
{
    const uint32_t n = WavpackGetWrapperBytes(wpc);
    if (n > 0)
        out.append(reinterpret_cast<const char *>(WavpackGetWrapperData(wpc)), qsizetype(n));
    WavpackFreeWrapper(wpc);
}

// One sample as the audio file stores it.
void appendSample(QByteArray &out, int32_t value, int bytesPerSample, int qmode)
{
    auto v = static_cast<uint32_t>(value);
    if (bytesPerSample == 1 && !(qmode & QMODE_SIGNED_BYTES))
        v += 0x80;
    else if (bytesPerSample > 1 && (qmode & QMODE_UNSIGNED_WORDS))
        v ^= 1u << (bytesPerSample * 8 - 1);
    char bytes[4];
    for (int i = 0; i < bytesPerSample; ++i) {
        const int shift = (qmode & QMODE_BIG_ENDIAN) ? (bytesPerSample - 1 - i) * 8 : i * 8;
        bytes[i] = char((v >> shift) & 0xFF);
    }
    out.append(bytes, bytesPerSample);
}

} // namespace

QByteArray decodeWavPack(const QByteArray &payload, quint64 size)
{
    MemoryStream source{payload.constData(), payload.size(), 0};
    WavpackStreamReader64 reader{readBytes,    nullptr,   getPos,  setPosAbs, setPosRel,
                                 pushBackByte, getLength, canSeek, nullptr,   nullptr};
    char error[128] = {};
    WavpackHandle wpc(WavpackOpenFileInputEx64(&reader, &source, nullptr, error, OPEN_WRAPPER, 0), &WavpackCloseFile);
    if (!wpc)
        throw ArchiveError(QStringLiteral("ungültige WavPack-Daten: %1").arg(QString::fromLatin1(error)));

    const int channels = WavpackGetNumChannels(wpc.get());
    const int bytesPerSample = WavpackGetBytesPerSample(wpc.get());
    const int qmode = WavpackGetQualifyMode(wpc.get());
    if (channels < 1 || bytesPerSample < 1 || bytesPerSample > 4 || (qmode & QMODE_DSD_AUDIO))
        throw ArchiveError(QStringLiteral("nicht unterstütztes WavPack-Format"));

    QByteArray out;
    out.reserve(qsizetype(size));
    appendWrapper(wpc.get(), out);
    constexpr uint32_t frames = 4096;
    std::vector<int32_t> buffer(size_t(frames) * size_t(channels));
    while (const uint32_t n = WavpackUnpackSamples(wpc.get(), buffer.data(), frames)) {
        for (size_t i = 0; i < size_t(n) * size_t(channels); ++i)
            appendSample(out, buffer[i], bytesPerSample, qmode);
        // The stream may claim more samples than the entry holds bytes: stop before it fills memory.
        if (quint64(out.size()) > size)
            throw ArchiveError(QStringLiteral("beschädigte WavPack-Daten"));
    }
    if (WavpackGetNumErrors(wpc.get()) > 0)
        throw ArchiveError(QStringLiteral("beschädigte WavPack-Daten"));
    // The audio file's trailer is often met while unpacking the last samples; only when it was not is
    // it looked for behind them (looking again would read it twice).
    if (WavpackGetWrapperBytes(wpc.get()) == 0)
        WavpackSeekTrailingWrapper(wpc.get());
    appendWrapper(wpc.get(), out);
    if (quint64(out.size()) != size)
        throw ArchiveError(QStringLiteral("beschädigte WavPack-Daten"));
    return out;
}

namespace {

// libarchive decodes PPMd only inside a zip entry, so it is handed one: a local header that declares
// the plain (no longer encrypted) entry, followed by the payload, read from memory without a copy.
constexpr char kLocalName = 'e';
constexpr qsizetype kLocalHeaderSize = 30 + 1;

std::array<char, kLocalHeaderSize> localHeader(quint32 crc, quint32 compressedSize, quint32 size)
{
    std::array<char, kLocalHeaderSize> h{};
    const auto put16 = [&h](int at, quint16 v) {
        h[size_t(at)] = char(v & 0xFF);
        h[size_t(at) + 1] = char(v >> 8);
    };
    const auto put32 = [&](int at, quint32 v) {
        put16(at, quint16(v & 0xFFFF));
        put16(at + 2, quint16(v >> 16));
    };
    put32(0, 0x04034B50);
    put16(4, 63); // version needed for PPMd
    put16(8, Ppmd);
    put32(14, crc);
    put32(18, compressedSize);
    put32(22, size);
    put16(26, 1); // name length
    h[30] = kLocalName;
    return h;
}

struct PpmdSource
{
    const std::array<char, kLocalHeaderSize> *header;
    const QByteArray *payload;
    int block = 0;
};

la_ssize_t readPpmdSource(struct archive *, void *data, const void **buffer)
{
    auto *s = static_cast<PpmdSource *>(data);
    switch (s->block++) {
    case 0:
        *buffer = s->header->data();
        return la_ssize_t(s->header->size());
    case 1:
        *buffer = s->payload->constData();
        return la_ssize_t(s->payload->size());
    default:
        return 0;
    }
}

QString archiveError(struct archive *a)
{
    const char *text = archive_error_string(a);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unbekannter Fehler");
}

} // namespace

QByteArray decodePpmd(const QByteArray &payload, quint64 size, quint32 crc)
{
    // The entry limits keep both sizes far below 4 GB; a zip64 header is not needed.
    if (size > 0xFFFFFFFFu || quint64(payload.size()) > 0xFFFFFFFFu)
        throw ArchiveError(QStringLiteral("zu große PPMd-Daten"));
    const std::array<char, kLocalHeaderSize> header = localHeader(crc, quint32(payload.size()), quint32(size));
    PpmdSource source{&header, &payload};
    using ArchiveHandle = std::unique_ptr<struct archive, decltype(&archive_read_free)>;
    ArchiveHandle a(archive_read_new(), &archive_read_free);
    if (!a)
        throw ArchiveError(QStringLiteral("zu wenig Speicher"));
    archive_entry *entry = nullptr;
    if (archive_read_support_format_zip(a.get()) != ARCHIVE_OK ||
        archive_read_open(a.get(), &source, nullptr, readPpmdSource, nullptr) != ARCHIVE_OK ||
        archive_read_next_header(a.get(), &entry) != ARCHIVE_OK)
        throw ArchiveError(QStringLiteral("beschädigte PPMd-Daten: %1").arg(archiveError(a.get())));
    // One byte more than declared: a byte there means the stream holds more than the entry declares.
    QByteArray out(qsizetype(size) + 1, Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        const la_ssize_t n = archive_read_data(a.get(), out.data() + used, size_t(out.size() - used));
        if (n < 0)
            throw ArchiveError(QStringLiteral("beschädigte PPMd-Daten: %1").arg(archiveError(a.get())));
        if (n == 0)
            break;
        used += qsizetype(n);
        if (used == out.size())
            throw ArchiveError(QStringLiteral("beschädigte PPMd-Daten"));
    }
    out.truncate(used);
    if (quint64(used) != size)
        throw ArchiveError(QStringLiteral("beschädigte PPMd-Daten"));
    return out;
}

} // namespace ZipMethods

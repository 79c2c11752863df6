#include "ZipMethods.h"

#include "ZipArchive.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <wavpack/wavpack.h>

// The LZMA SDK's decoder; its header defines macros (True, False) that must not reach Qt's headers.
#include <lzma/LzmaDec.h>

namespace ZipMethods {

bool isReadable(quint16 method)
{
    return method == Stored || method == Deflate || method == Bzip2 || method == Lzma || method == WavPack;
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

} // namespace ZipMethods

/*
 * Builds inputs for the zip reader's tests: seeded sample text, raw LZMA and PPMd entry payloads,
 * a WAVE file with the WavPack stream that carries it, archives written by libzip, and the payload
 * offset of an archive's first entry. The functions share no state. The LZMA payload is the SDK's
 * encoded stream behind a four-byte header and the properties. The PPMd payload comes from packing
 * the data with 7-Zip and reading the entry's compressed bytes back with libzip. Every failure
 * throws std::runtime_error.
 */
#include "ZipFixtures.h"

#include "SevenZip.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <lzma/LzmaEnc.h>
#include <memory>
#include <stdexcept>
#include <vector>
#include <wavpack/wavpack.h>
#include <zip.h>

namespace ZipFixtures {

QByteArray sampleBytes(int size, int seed)
{
    QByteArray out;
    out.reserve(size);
    // Unsigned arithmetic wraps modulo 2^32, so any seed, zero or negative included, gives a valid
    // start.
    quint32 x = quint32(seed) * 2654435761u + 1;
    while (out.size() < size) {
        // Linear congruential step; letters come from the high bits because the low bits of such a
        // generator repeat in short cycles.
        x = x * 1103515245u + 12345u;
        // Words from a small alphabet: compressible, but not a single repeated byte.
        out.append(char('a' + (x >> 16) % 8));
        // A space can follow a letter, so one pass may add two bytes and the result can overrun
        // size by one; the truncate below trims it.
        if ((x >> 8) % 7 == 0)
            out.append(' ');
    }
    out.truncate(size);
    return out;
}

namespace {

// The allocator argument is ignored and the requests go straight to malloc and free.
void *lzmaAlloc(void *, size_t size)
{
    return std::malloc(size);
}

void lzmaFree(void *, void *address)
{
    std::free(address);
}

// WavPack's block writer: id is the QByteArray given to WavpackOpenFileOutput, and each block is
// appended to it; returning 1 reports success.
int collectBlock(void *id, void *data, int32_t count)
{
    static_cast<QByteArray *>(id)->append(static_cast<const char *>(data), count);
    return 1;
}

} // namespace

QByteArray lzmaPayload(const QByteArray &data)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.dictSize = 1 << 16;
    ISzAlloc alloc{lzmaAlloc, lzmaFree};
    // Capacity for the encoded stream, e.g. 1000 input bytes give 1000 + 500 + 1024 = 2524;
    // LzmaEncode overwrites size with the bytes actually written.
    SizeT size = SizeT(data.size()) + SizeT(data.size()) / 2 + 1024;
    std::vector<Byte> stream(size);
    Byte encodedProps[LZMA_PROPS_SIZE];
    SizeT propsSize = LZMA_PROPS_SIZE;
    // The argument 1 makes the stream end with an end marker.
    if (LzmaEncode(stream.data(), &size, reinterpret_cast<const Byte *>(data.constData()), SizeT(data.size()), &props,
                   encodedProps, &propsSize, 1, nullptr, &alloc, &alloc) != SZ_OK)
        throw std::runtime_error("LZMA encoding failed");
    // Encoder version 9.22, then the length of the properties (16 bits, little-endian).
    QByteArray payload("\x09\x16\x05\x00", 4);
    // Layout: the four header bytes, the LZMA_PROPS_SIZE property bytes, then the stream.
    payload.append(reinterpret_cast<const char *>(encodedProps), LZMA_PROPS_SIZE);
    payload.append(reinterpret_cast<const char *>(stream.data()), qsizetype(size));
    return payload;
}

Wave makeWave(int bytesPerSample, int channels, int frames, bool trailingChunk)
{
    std::vector<int32_t> samples(size_t(frames) * size_t(channels));
    QByteArray data;
    QDataStream dataOut(&data, QIODevice::WriteOnly);
    dataOut.setByteOrder(QDataStream::LittleEndian);
    for (size_t i = 0; i < samples.size(); ++i) {
        // A falling saw tooth per channel: audio-like enough for the encoder's predictors.
        const int range = bytesPerSample == 1 ? 256 : 65536;
        // Samples are interleaved frame by frame; e.g. 16-bit stereo, i = 3: (111 + 1000) % 65536
        // − 32768 = −31657.
        const int32_t v = int32_t((i * 37 + (i % size_t(channels)) * 1000) % size_t(range)) - range / 2;
        samples[i] = v;
        if (bytesPerSample == 1)
            dataOut << quint8(v + 128); // 8-bit WAVE samples are unsigned
        else
            dataOut << qint16(v);
    }
    // An empty LIST chunk: a declared size of 4 that holds only "INFO", 12 bytes in all.
    const QByteArray trailer = trailingChunk ? QByteArray("LIST\x04\0\0\0INFO", 12) : QByteArray();
    QByteArray header;
    QDataStream headerOut(&header, QIODevice::WriteOnly);
    headerOut.setByteOrder(QDataStream::LittleEndian);
    headerOut.writeRawData("RIFF", 4);
    // The RIFF size counts everything after this field, e.g. mono 16-bit with 10 frames: 4 + 24 +
    // 8 + 20 = 56.
    headerOut << quint32(4 + 24 + 8 + data.size() + trailer.size());
    headerOut.writeRawData("WAVEfmt ", 8);
    headerOut << quint32(16) << quint16(1) << quint16(channels) << quint32(8000)
              << quint32(8000 * channels * bytesPerSample) << quint16(channels * bytesPerSample)
              << quint16(bytesPerSample * 8);
    headerOut.writeRawData("data", 4);
    headerOut << quint32(data.size());

    Wave wave;
    wave.file = header + data + trailer;
    WavpackContext *wpc = WavpackOpenFileOutput(collectBlock, &wave.wavPack, nullptr);
    WavpackConfig config{};
    config.bytes_per_sample = bytesPerSample;
    config.bits_per_sample = bytesPerSample * 8;
    config.num_channels = channels;
    // WAVE speaker bits: 4 is front centre, 3 is front left plus right.
    config.channel_mask = channels == 1 ? 4 : 3;
    config.sample_rate = 8000;
    // The header goes in as a wrapper before packing so that the stream holds the whole file; &&
    // stops at the first failing call.
    bool ok = WavpackSetConfiguration64(wpc, &config, frames, nullptr) &&
              WavpackAddWrapper(wpc, header.data(), uint32_t(header.size())) && WavpackPackInit(wpc) &&
              WavpackPackSamples(wpc, samples.data(), uint32_t(frames)) && WavpackFlushSamples(wpc);
    // The trailer is added after the samples are flushed so that it follows them in the stream.
    if (ok && trailingChunk)
        ok = WavpackAddWrapper(wpc, const_cast<char *>(trailer.constData()), uint32_t(trailer.size())) &&
             WavpackFlushSamples(wpc);
    WavpackCloseFile(wpc);
    if (!ok)
        throw std::runtime_error("WavPack encoding failed");
    return wave;
}

void writeWithLibzip(const QString &path, const QList<Entry> &entries, int method, const QByteArray &password)
{
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za)
        throw std::runtime_error("libzip cannot create the archive");
    for (const Entry &e : entries) {
        // Flag 0: libzip does not free the bytes, and it reads them only at zip_close, so entries
        // must outlive the whole loop.
        zip_source_t *source = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        const zip_int64_t index = zip_file_add(za, e.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // A source that zip_file_add rejects still belongs to the caller.
        if (index < 0)
            zip_source_free(source);
        if (index < 0 || zip_set_file_compression(za, zip_uint64_t(index), method, 0) != 0 ||
            (!password.isEmpty() &&
             zip_file_set_encryption(za, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, password.constData()) != 0)) {
            zip_discard(za);
            throw std::runtime_error("libzip cannot add the entry");
        }
    }
    // libzip writes the archive at close; if that fails the handle stays open and is discarded.
    if (zip_close(za) != 0) {
        zip_discard(za);
        throw std::runtime_error("libzip cannot write the archive");
    }
}

QByteArray ppmdPayload(const QByteArray &data)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("in/data.bin")));
    if (!QDir().mkpath(dir.filePath(QStringLiteral("in"))) || !file.open(QIODevice::WriteOnly) ||
        file.write(data) != data.size())
        throw std::runtime_error("cannot write the data to pack");
    file.close();
    const QString archive = dir.filePath(QStringLiteral("ppmd.zip"));
    // Only in/ is packed, so data.bin is the archive's sole entry, index 0.
    SevenZip::packPpmd(dir.filePath(QStringLiteral("in")), archive, QByteArray());
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, nullptr);
    if (!za)
        throw std::runtime_error("libzip cannot open 7-Zip's archive");
    // Declared before entry, so the entry is closed before the archive is discarded.
    const std::unique_ptr<zip_t, decltype(&zip_discard)> owner(za, &zip_discard);
    zip_stat_t st;
    if (zip_stat_index(za, 0, 0, &st) != 0 || st.comp_method != 98)
        throw std::runtime_error("7-Zip did not write a PPMd entry");
    // ZIP_FL_COMPRESSED yields the stored bytes without decompressing them.
    const std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(zip_fopen_index(za, 0, ZIP_FL_COMPRESSED),
                                                                   &zip_fclose);
    QByteArray payload(qsizetype(st.comp_size), Qt::Uninitialized);
    if (!entry || zip_fread(entry.get(), payload.data(), st.comp_size) != zip_int64_t(st.comp_size))
        throw std::runtime_error("libzip cannot read 7-Zip's PPMd payload");
    return payload;
}

qsizetype firstPayloadOffset(const QByteArray &archive)
{
    const auto *p = reinterpret_cast<const unsigned char *>(archive.constData());
    // A local file header is 30 bytes, with the name length at 26 and the extra length at 28, both
    // 16-bit little-endian; e.g. name 8, extra 0 gives 38.
    return 30 + (p[26] | p[27] << 8) + (p[28] | p[29] << 8);
}

} // namespace ZipFixtures

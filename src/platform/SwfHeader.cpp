#include "SwfHeader.h"

#include <QFile>
#include <algorithm>
#include <lzma.h>
#include <zlib.h>

namespace {

// What liblzma needs besides the dictionary (probability tables and state), with room to spare.
constexpr quint64 kLzmaOverhead = quint64(4) << 20;

quint32 le32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

quint16 le16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint16(u[0] | u[1] << 8);
}

// Inflates until `wanted` bytes are out or the data end; returns what came out.
QByteArray inflateZlib(const QByteArray &in, qsizetype from, qsizetype wanted)
{
    QByteArray out(wanted, Qt::Uninitialized);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return {};
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData() + from));
    zs.avail_in = uInt(in.size() - from);
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(wanted);
    int rc = Z_OK;
    while (rc == Z_OK && zs.avail_out > 0)
        rc = inflate(&zs, Z_SYNC_FLUSH);
    out.truncate(qsizetype(zs.total_out));
    inflateEnd(&zs);
    return out;
}

// The LZMA body of a "ZWS" file: 4 bytes compressed length, 5 bytes properties, the data. Decoded as an
// .lzma stream whose header we build from the properties and the known size. The properties may claim a
// dictionary of up to 4 GiB, which liblzma would allocate: no match reaches further back than the
// data's own length, so the dictionary is cut to that, and the decoder gets a memory limit to match.
QByteArray inflateLzma(const QByteArray &in, qsizetype wanted)
{
    if (in.size() < 17)
        return {};
    QByteArray stream = in.mid(12, 5);
    const quint32 dictionary = std::min(le32(stream.constData() + 1), std::max(quint32(wanted), quint32(4096)));
    for (int i = 0; i < 4; ++i)
        stream[1 + i] = char((dictionary >> (8 * i)) & 0xFF);
    const quint64 size = quint64(wanted);
    for (int i = 0; i < 8; ++i)
        stream.append(char((size >> (8 * i)) & 0xFF));
    stream.append(in.constData() + 17, in.size() - 17);

    QByteArray out(wanted, Qt::Uninitialized);
    lzma_stream ls = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&ls, quint64(dictionary) + kLzmaOverhead) != LZMA_OK)
        return {};
    ls.next_in = reinterpret_cast<const uint8_t *>(stream.constData());
    ls.avail_in = size_t(stream.size());
    ls.next_out = reinterpret_cast<uint8_t *>(out.data());
    ls.avail_out = size_t(wanted);
    lzma_ret rc = LZMA_OK;
    while (rc == LZMA_OK && ls.avail_out > 0 && ls.avail_in > 0)
        rc = lzma_code(&ls, LZMA_FINISH);
    if (rc == LZMA_OK && ls.avail_out > 0)
        rc = lzma_code(&ls, LZMA_FINISH);
    out.truncate(qsizetype(ls.total_out));
    lzma_end(&ls);
    return out;
}

// The body after the 8-byte header, uncompressed; shorter than declared when the file is cut off.
QByteArray body(const QByteArray &file, char signature, quint32 length)
{
    const qsizetype wanted = qsizetype(length) - 8;
    switch (signature) {
    case 'F':
        return file.mid(8, wanted);
    case 'C':
        return inflateZlib(file, 8, wanted);
    case 'Z':
        return inflateLzma(file, wanted);
    }
    return {};
}

} // namespace

SwfInfo parseSwf(const QByteArray &file)
{
    SwfInfo info;
    if (file.size() < 8 || file[1] != 'W' || file[2] != 'S')
        return info;
    const char sig = file[0];
    if (sig != 'F' && sig != 'C' && sig != 'Z')
        return info;
    const quint32 length = le32(file.constData() + 4);
    if (length < 8 + 5 + 4 || length > kMaxSwfLength)
        return info;
    const QByteArray data = body(file, sig, length);
    if (data.size() != qsizetype(length) - 8)
        return info; // cut off

    const int nbits = (uchar(data[0]) >> 3) & 0x1F;
    const int rectBytes = (5 + 4 * nbits + 7) / 8;
    if (data.size() < rectBytes + 4)
        return info;
    int bit = 5;
    // Up to 31 bits with the sign: computed in 64 bits, where no field can overflow.
    const auto readSigned = [&data, &bit, nbits] {
        qint64 v = 0;
        for (int i = 0; i < nbits; ++i, ++bit)
            v = (v << 1) | ((uchar(data[bit / 8]) >> (7 - bit % 8)) & 1);
        if (nbits > 0 && (v & (qint64(1) << (nbits - 1))))
            v -= qint64(1) << nbits;
        return int(v);
    };
    info.xMin = readSigned();
    info.xMax = readSigned();
    info.yMin = readSigned();
    info.yMax = readSigned();
    info.frameRate = le16(data.constData() + rectBytes) / 256.0;
    info.frameCount = le16(data.constData() + rectBytes + 2);
    info.signature = sig;
    info.version = uchar(file[3]);
    info.fileLength = length;
    info.valid = true;

    // The first tags: file attributes and the background colour.
    for (qsizetype at = rectBytes + 4; at + 2 <= data.size();) {
        const quint16 head = le16(data.constData() + at);
        const int code = head >> 6;
        qsizetype len = head & 0x3F;
        at += 2;
        if (len == 0x3F) {
            if (at + 4 > data.size())
                break;
            len = le32(data.constData() + at);
            at += 4;
        }
        if (code == 0 || len > data.size() - at)
            break;
        if (code == 69 && len >= 1)
            info.actionScript3 = info.version >= 9 && (uchar(data[at]) & 0x08);
        if (code == 9 && len >= 3) {
            info.hasBackground = true;
            info.background = quint32(uchar(data[at])) << 16 | quint32(uchar(data[at + 1])) << 8 | uchar(data[at + 2]);
            break;
        }
        if (code == 1) // the first frame's end: the colour comes before it or not at all
            break;
        at += len;
    }
    return info;
}

SwfInfo readSwfInfo(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > qint64(kMaxSwfLength))
        return {};
    return parseSwf(f.readAll());
}

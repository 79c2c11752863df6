/*
 * Builds SWF byte streams: the swf helpers append little-endian fields and records, SwfBits packs
 * bit fields most significant bit first, and SwfWriter collects a header and tags and then
 * assembles the file. The constructor writes the stage rectangle, rate and a zero frame count;
 * addTag and showFrame append tags, and finish patches the count, appends the End tag and adds the
 * signature and optional compression. The swfaction functions build action records to place in a
 * tag body.
 */
#include "SwfWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <lzma.h>
#include <zlib.h>

namespace swf {

void u8(QByteArray &out, int v)
{
    out.append(char(v & 0xFF));
}

// Only the low 16 bits are kept; larger values wrap silently.
void u16(QByteArray &out, int v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void u32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

void string(QByteArray &out, const QByteArray &text)
{
    out.append(text);
    out.append('\0');
}

// The field width comes first in 5 bits, then four fields of that width; the trailing partial byte
// is part of the result. Example: rect(0, 11000, 0, 8000) needs 15 bits each, 5 + 60 = 65 bits, so
// 9 bytes.
QByteArray rect(int xMin, int xMax, int yMin, int yMax)
{
    SwfBits b;
    const int n = SwfBits::signedBitsFor({xMin, xMax, yMin, yMax});
    b.bits(quint32(n), 5);
    for (const int v : {xMin, xMax, yMin, yMax})
        b.sbits(v, n);
    return b.bytes();
}

QByteArray translate(int x, int y)
{
    SwfBits b;
    b.bits(0, 1); // no scale
    b.bits(0, 1); // no rotation
    const int n = SwfBits::signedBitsFor({x, y});
    b.bits(quint32(n), 5);
    b.sbits(x, n);
    b.sbits(y, n);
    return b.bytes();
}

} // namespace swf

// A new zero byte is appended whenever the last byte is full, and bits are ORed in from its top.
// Example: bits(5, 3) on an empty packer gives 0xA0, with 3 bits used.
void SwfBits::bits(quint32 value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        if (m_used == 0)
            m_bytes.append('\0');
        if ((value >> i) & 1)
            m_bytes.back() = char(uchar(m_bytes.back()) | (0x80 >> m_used));
        m_used = (m_used + 1) % 8;
    }
}

void SwfBits::sbits(qint32 value, int count)
{
    // Masks to count bits in two's complement, so sbits(-1, 3) writes 111.
    bits(quint32(value) & (count >= 32 ? 0xFFFFFFFFu : ((1u << count) - 1)), count);
}

// Appends no padding: the partial byte is already in m_bytes, so the next bit simply starts a new
// byte.
void SwfBits::align()
{
    m_used = 0;
}

QByteArray &SwfBits::bytes()
{
    return m_bytes;
}

// Finds the smallest n, at least 1 and at most 32, with -2^(n-1) <= v < 2^(n-1) for every value.
// Example: 11000 lies in [-16384, 16384) but not in [-8192, 8192), so 15.
int SwfBits::signedBitsFor(std::initializer_list<qint32> values)
{
    int n = 1;
    for (const qint32 v : values) {
        int need = 1;
        while (need < 32 && (v < -(qint32(1) << (need - 1)) || v >= (qint32(1) << (need - 1))))
            ++need;
        n = std::max(n, need);
    }
    return n;
}

SwfWriter::SwfWriter(int version, int widthPx, int heightPx, double frameRate) : m_version(version)
{
    // Coordinates are in twips, 20 per pixel.
    m_header = swf::rect(0, widthPx * 20, 0, heightPx * 20);
    // The rate is 8.8 fixed point: 24 fps gives 6144, written as 0x00 0x18.
    swf::u16(m_header, int(std::lround(frameRate * 256.0)));
    // Frame-count placeholder; finish overwrites these last two bytes.
    swf::u16(m_header, 0);
}

void SwfWriter::addTag(int code, const QByteArray &body)
{
    // Tags whose readers expect the long form get it whatever their size.
    const bool longForm = body.size() >= 0x3F || code == 20 || code == 36;
    // Short form packs the length into the low 6 bits, e.g. code 9 with 3 bytes gives 0x0243; 0x3F
    // marks a 32-bit length following.
    swf::u16(m_tags, (code << 6) | (longForm ? 0x3F : int(body.size())));
    if (longForm)
        swf::u32(m_tags, quint32(body.size()));
    m_tags.append(body);
}

void SwfWriter::setBackground(quint32 rgb)
{
    QByteArray b;
    swf::u8(b, int(rgb >> 16));
    swf::u8(b, int(rgb >> 8));
    swf::u8(b, int(rgb));
    addTag(9, b);
}

void SwfWriter::showFrame()
{
    addTag(1, {});
    ++m_frames;
}

static QByteArray deflated(const QByteArray &data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
              uLong(data.size()), Z_BEST_COMPRESSION);
    out.truncate(qsizetype(size));
    return out;
}

// The LZMA form: compressed length, the 5 property bytes of the .lzma header, the raw data.
static QByteArray lzmaPacked(const QByteArray &data)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_stream ls = LZMA_STREAM_INIT;
    // Output room of the input size plus a half plus 1024 bytes.
    QByteArray alone(qsizetype(data.size() + data.size() / 2 + 1024), Qt::Uninitialized);
    if (lzma_alone_encoder(&ls, &options) != LZMA_OK)
        return {};
    ls.next_in = reinterpret_cast<const uint8_t *>(data.constData());
    ls.avail_in = size_t(data.size());
    ls.next_out = reinterpret_cast<uint8_t *>(alone.data());
    ls.avail_out = size_t(alone.size());
    while (lzma_code(&ls, LZMA_FINISH) == LZMA_OK) {
    }
    alone.truncate(qsizetype(ls.total_out));
    lzma_end(&ls);
    // .lzma header: 5 property bytes and an 8-byte size; the SWF keeps the properties only.
    QByteArray out;
    swf::u32(out, quint32(alone.size() - 13));
    out.append(alone.left(5));
    out.append(alone.mid(13));
    return out;
}

QByteArray SwfWriter::finish(Compression compression) const
{
    QByteArray body = m_header;
    // The frame count is the last two bytes of the header.
    const qsizetype countAt = body.size() - 2;
    body[countAt] = char(m_frames & 0xFF);
    body[countAt + 1] = char((m_frames >> 8) & 0xFF);
    body.append(m_tags);
    swf::u16(body, 0); // End

    QByteArray file;
    file.append(compression == Zlib ? 'C' : compression == Lzma ? 'Z' : 'F');
    file.append("WS");
    swf::u8(file, m_version);
    // The length is of the uncompressed file, counting the 8 bytes of signature, version and
    // length.
    swf::u32(file, quint32(8 + body.size()));
    if (compression == Zlib)
        file.append(deflated(body));
    else if (compression == Lzma)
        file.append(lzmaPacked(body));
    else
        file.append(body);
    return file;
}

namespace swfaction {

// Action code, 16-bit payload length, payload; the single-byte actions below have no length.
static QByteArray record(int code, const QByteArray &payload)
{
    QByteArray out;
    swf::u8(out, code);
    swf::u16(out, int(payload.size()));
    out.append(payload);
    return out;
}

QByteArray getUrl(const QByteArray &url, const QByteArray &target)
{
    QByteArray p;
    swf::string(p, url);
    swf::string(p, target);
    return record(0x83, p);
}

QByteArray pushString(const QByteArray &text)
{
    QByteArray p;
    swf::u8(p, 0);
    swf::string(p, text);
    return record(0x96, p);
}

QByteArray pushNumber(float value)
{
    QByteArray p;
    swf::u8(p, 1);
    quint32 raw = 0;
    // The float's bytes are copied, then written little-endian.
    std::memcpy(&raw, &value, sizeof raw);
    swf::u32(p, raw);
    return record(0x96, p);
}

QByteArray getProperty()
{
    return QByteArray(1, char(0x22));
}

QByteArray getUrl2()
{
    QByteArray p;
    swf::u8(p, 0);
    return record(0x9A, p);
}

QByteArray gotoFrame(int frameIndex)
{
    QByteArray p;
    swf::u16(p, frameIndex);
    return record(0x81, p);
}

QByteArray play()
{
    return QByteArray(1, char(0x06));
}

QByteArray end()
{
    return QByteArray(1, '\0');
}

} // namespace swfaction

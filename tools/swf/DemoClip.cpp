/*
 * Builds a SWF clip in memory: a square and a ball are defined once as shapes, then placed anew in
 * each frame, while given speech is streamed as uncompressed 16-bit mono PCM in one block per
 * frame. The shape helpers write SWF shape records bit by bit through SwfBits, with all
 * coordinates in twips, 20 to a pixel. readWav turns a 16-bit PCM WAV file into the mono sample
 * bytes and rate that makeDemoClip expects.
 */
#include "DemoClip.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

constexpr int kDefineShape = 2;
constexpr int kPlaceObject2 = 26;
constexpr int kSoundStreamHead2 = 45;
constexpr int kSoundStreamBlock = 19;

// A style-change record that moves the pen to (x, y) and selects fill style 1; the 5-bit field
// gives the bit width of both coordinates.
void styleChangeMoveTo(SwfBits &b, int x, int y)
{
    b.bits(0, 1);       // non-edge
    b.bits(0b00101, 5); // new styles: no, line: no, fill1: yes, fill0: no, move: yes
    const int n = SwfBits::signedBitsFor({x, y});
    b.bits(quint32(n), 5);
    b.sbits(x, n);
    b.sbits(y, n);
    b.bits(1, 1); // fill style 1 (one fill bit)
}

void straightEdge(SwfBits &b, int dx, int dy)
{
    // At least 2 bits, because the width is stored as n-2 in 4 bits, which also caps it at 17
    // bits.
    const int n = std::max(2, SwfBits::signedBitsFor({dx, dy}));
    b.bits(1, 1);
    b.bits(1, 1);
    b.bits(quint32(n - 2), 4);
    // The general-line flag means both deltas follow, so one record draws horizontal, vertical and
    // slanted edges alike.
    b.bits(1, 1); // general line
    b.sbits(dx, n);
    b.sbits(dy, n);
}

void curvedEdge(SwfBits &b, int cx, int cy, int ax, int ay)
{
    const int n = std::max(2, SwfBits::signedBitsFor({cx, cy, ax, ay}));
    b.bits(1, 1);
    // A 0 after the edge flag marks a curve; the control delta comes first, then the anchor delta
    // relative to the control point.
    b.bits(0, 1);
    b.bits(quint32(n - 2), 4);
    b.sbits(cx, n);
    b.sbits(cy, n);
    b.sbits(ax, n);
    b.sbits(ay, n);
}

// A shape with one solid fill; `edges` draws the outline starting at (x0, y0), in twips.
template <typename Edges>
QByteArray defineShape(int id, int xMin, int xMax, int yMin, int yMax, quint32 rgb, int x0, int y0, Edges edges)
{
    QByteArray body;
    swf::u16(body, id);
    body.append(swf::rect(xMin, xMax, yMin, yMax));
    swf::u8(body, 1);    // one fill style
    swf::u8(body, 0x00); // solid
    swf::u8(body, int(rgb >> 16));
    swf::u8(body, int(rgb >> 8));
    swf::u8(body, int(rgb));
    swf::u8(body, 0); // no line styles
    SwfBits b;
    // One fill bit matches the single fill style selected in styleChangeMoveTo; no line styles
    // means no line bits.
    b.bits(1, 4); // fill bits
    b.bits(0, 4); // line bits
    styleChangeMoveTo(b, x0, y0);
    edges(b);
    // Six zero bits, a non-edge flag with all five style flags clear, end the shape.
    b.bits(0, 6); // end of shape
    body.append(b.bytes());
    return body;
}

QByteArray rectangle(int id, int w, int h, quint32 rgb)
{
    // The outline runs right, down, left and up from the origin, returning to its start so the
    // fill is closed.
    return defineShape(id, 0, w, 0, h, rgb, 0, 0, [w, h](SwfBits &b) {
        straightEdge(b, w, 0);
        straightEdge(b, 0, h);
        straightEdge(b, -w, 0);
        straightEdge(b, 0, -h);
    });
}

// A circle of eight quadratic segments around (0, 0).
QByteArray circle(int id, int r, quint32 rgb)
{
    return defineShape(id, -r, r, -r, r, rgb, r, 0, [r](SwfBits &b) {
        const double step = std::numbers::pi / 4;
        // The control point lies on the bisector of each 45° arc where the two end tangents meet,
        // at r/cos(22.5°); for r = 100 that is about 108.
        const double control = r / std::cos(step / 2);
        int x = r, y = 0;
        for (int i = 0; i < 8; ++i) {
            const int cx = int(std::lround(control * std::cos(step * i + step / 2)));
            const int cy = int(std::lround(control * std::sin(step * i + step / 2)));
            // The last anchor is set to the exact start (r, 0), so rounding cannot leave the
            // outline open.
            const int ax = i == 7 ? r : int(std::lround(r * std::cos(step * (i + 1))));
            const int ay = i == 7 ? 0 : int(std::lround(r * std::sin(step * (i + 1))));
            // Both deltas are relative: control minus current point, then anchor minus control.
            curvedEdge(b, cx - x, cy - y, ax - cx, ay - cy);
            x = ax;
            y = ay;
        }
    });
}

QByteArray place(int depth, int id, int x, int y, bool first)
{
    QByteArray body;
    // Only the first placement carries the shape id; later ones just move the object already at
    // that depth.
    swf::u8(body, first ? 0x06 : 0x05); // matrix + (character | move)
    swf::u16(body, depth);
    if (first)
        swf::u16(body, id);
    body.append(swf::translate(x, y));
    return body;
}

int rateCode(int rate)
{
    switch (rate) {
    case 5512:
        return 0;
    case 11025:
        return 1;
    case 22050:
        return 2;
    case 44100:
        return 3;
    }
    throw std::runtime_error("speech rate must be 5512, 11025, 22050 or 44100 Hz");
}

} // namespace

QByteArray makeDemoClip(const DemoClipSpec &spec)
{
    // Samples per frame, e.g. 22050 Hz at 12 fps gives 1837.5.
    const qint64 samples = spec.pcm.size() / 2;
    const double perFrame = spec.pcmRate / spec.frameRate;
    int frames = std::max(1, spec.frames);
    // The frame count grows so the speech fits: 3 s at 22050 Hz is 66150 samples, which at 1837.5
    // per frame needs 36 frames instead of the default 24.
    if (samples > 0)
        frames = std::max(frames, int(std::ceil(double(samples) / perFrame)));

    SwfWriter w(spec.version, spec.widthPx, spec.heightPx, spec.frameRate);
    w.setBackground(spec.background);
    if (samples > 0) {
        const int code = rateCode(spec.pcmRate);
        QByteArray head;
        swf::u8(head, (code << 2) | 0x02);            // playback: rate, 16 bit, mono
        swf::u8(head, (3 << 4) | (code << 2) | 0x02); // stream: uncompressed little-endian, rate, 16 bit, mono
        // The head states the samples per block rounded, 1837.5 becoming 1838.
        swf::u16(head, int(std::lround(perFrame)));
        w.addTag(kSoundStreamHead2, head);
    }
    const int W = spec.widthPx * 20, H = spec.heightPx * 20;
    // For 400 x 300 pixels the stage is 8000 x 6000 twips, giving a square side of 1500 and a ball
    // radius of 750.
    const int side = std::min(W, H) / 4;
    const int radius = std::min(W, H) / 8;
    w.addTag(kDefineShape, rectangle(1, side, side, spec.shapeColor));
    w.addTag(kDefineShape, circle(2, radius, spec.secondColor));
    for (int f = 0; f < frames; ++f) {
        // t runs from 0 at the first frame to 1 at the last; a single frame stays at 0.
        const double t = frames > 1 ? double(f) / (frames - 1) : 0.0;
        // The square crosses the stage; the ball bounces along the bottom half.
        const int sx = int((W - side) * t);
        const int bx = radius + int((W - 2 * radius) * (1.0 - t));
        // |sin(3πt)| gives three bounces; with H = 6000 and radius 750 the ball's centre moves
        // between 5250 and 3000.
        const int by = H - radius - int((H / 2 - radius) * std::fabs(std::sin(t * 3 * std::numbers::pi)));
        w.addTag(kPlaceObject2, place(1, 1, sx, H / 4 - side / 2 + H / 8, f == 0));
        w.addTag(kPlaceObject2, place(2, 2, bx, by, f == 0));
        if (samples > 0) {
            // Block bounds come from rounded multiples of perFrame, so blocks of 1838 and 1837
            // samples alternate; frames past the end of the speech get no block.
            const qint64 from = std::min<qint64>(samples, std::llround(f * perFrame));
            const qint64 to = std::min<qint64>(samples, std::llround((f + 1) * perFrame));
            if (to > from)
                w.addTag(kSoundStreamBlock, spec.pcm.mid(from * 2, (to - from) * 2));
        }
        w.showFrame();
    }
    return w.finish(spec.compression);
}

WavSound readWav(const QByteArray &file)
{
    // Little-endian readers for 16- and 32-bit fields.
    const auto u16 = [&file](qsizetype at) { return int(uchar(file[at]) | uchar(file[at + 1]) << 8); };
    const auto u32 = [&](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        throw std::runtime_error("not a WAV file");
    int channels = 0, bits = 0, format = 0;
    WavSound wav;
    for (qsizetype at = 12; at + 8 <= file.size();) {
        const QByteArray id = file.mid(at, 4);
        // The chunk length is clipped to what the file holds, so a truncated data chunk yields the
        // samples that are present.
        const qsizetype len = std::min<qsizetype>(u32(at + 4), file.size() - at - 8);
        const qsizetype data = at + 8;
        // A format of 1 means PCM; the bit depth sits at offset 14 of the fmt chunk.
        if (id == "fmt " && len >= 16) {
            format = u16(data);
            channels = u16(data + 2);
            wav.rate = int(u32(data + 4));
            bits = u16(data + 14);
        } else if (id == "data") {
            // The data chunk must follow a usable fmt chunk; if it comes first, format is still 0
            // and the file is refused.
            if (format != 1 || bits != 16 || channels < 1)
                throw std::runtime_error("only 16-bit PCM WAV files are supported");
            // Each sample frame holds one 16-bit value per channel; 8 stereo bytes give 2 frames.
            const qsizetype frames = len / (2 * channels);
            wav.pcm.resize(frames * 2);
            for (qsizetype i = 0; i < frames; ++i) {
                int sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum += qint16(u16(data + (i * channels + c) * 2));
                // Channels are averaged with truncation toward zero: 100 and -51 give 24.
                const int v = sum / channels;
                wav.pcm[2 * i] = char(v & 0xFF);
                wav.pcm[2 * i + 1] = char((v >> 8) & 0xFF);
            }
            return wav;
        }
        // Chunks are padded to an even length, so an odd length skips one more byte.
        at = data + len + (len & 1);
    }
    throw std::runtime_error("the WAV file has no sound data");
}

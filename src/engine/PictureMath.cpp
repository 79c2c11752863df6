#include "PictureMath.h"

#include "EngineMath.h"

#include <algorithm>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr int kShift = 15;
constexpr int kOne = 1 << kShift;

// Where every target column (or row) is taken from: the pixels index and next, weighted (kOne -
// fraction) and fraction. A weight pair is packed as two 16-bit halves, first | second << 16; a fraction
// of 0 takes index twice at half weight, so both weights stay below kOne, which the vector code needs.
struct Tap
{
    int index;
    int next;
    int fraction;
    quint32 weights;
};

quint32 weightPair(int fraction)
{
    const quint32 first = fraction == 0 ? kOne / 2 : quint32(kOne - fraction);
    const quint32 second = fraction == 0 ? kOne / 2 : quint32(fraction);
    return first | second << 16;
}

std::vector<Tap> taps(int sourceLength, int targetLength)
{
    std::vector<Tap> result(static_cast<size_t>(targetLength));
    for (int i = 0; i < targetLength; ++i) {
        const qint64 position = (qint64(i) * (sourceLength - 1) << kShift) / targetLength;
        const int index = static_cast<int>(position >> kShift);
        const int fraction = static_cast<int>(position & (kOne - 1));
        result[static_cast<size_t>(i)] = {index, fraction == 0 ? index : std::min(index + 1, sourceLength - 1),
                                          fraction, weightPair(fraction)};
    }
    return result;
}

// (a (kOne - fraction) + b fraction) >> kShift for one channel, with the weights as packed by weightPair.
inline int mix(int a, int b, quint32 weights)
{
    return (a * int(weights & 0xFFFF) + b * int(weights >> 16)) >> kShift;
}

#ifdef __SSE2__
// The four channels of two pixels (the low 32 bits of a and b) mixed into four 32-bit lanes.
inline __m128i mixLanes(__m128i a, __m128i b, __m128i weights)
{
    const __m128i pairs = _mm_unpacklo_epi8(_mm_unpacklo_epi8(a, b), _mm_setzero_si128());
    return _mm_srai_epi32(_mm_madd_epi16(pairs, weights), kShift);
}

// Four results of mixLanes as four pixels, alpha 0xff.
inline __m128i packLanes(__m128i p0, __m128i p1, __m128i p2, __m128i p3)
{
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
    return _mm_or_si128(bytes, _mm_set1_epi32(int(0xFF000000)));
}
#endif

// One source row mixed across at every target column; alpha 0xff.
void mixRow(const QRgb *source, const std::vector<Tap> &xs, QRgb *out)
{
    const size_t width = xs.size();
    size_t x = 0;
#ifdef __SSE2__
    const auto lanes = [&](size_t i) {
        const Tap &t = xs[i];
        return mixLanes(_mm_cvtsi32_si128(int(source[t.index])), _mm_cvtsi32_si128(int(source[t.next])),
                        _mm_set1_epi32(int(t.weights)));
    };
    for (; x + 4 <= width; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x),
                         packLanes(lanes(x), lanes(x + 1), lanes(x + 2), lanes(x + 3)));
#endif
    for (; x < width; ++x) {
        const Tap &t = xs[x];
        const QRgb a = source[t.index];
        const QRgb b = source[t.next];
        out[x] = qRgb(mix(qRed(a), qRed(b), t.weights), mix(qGreen(a), qGreen(b), t.weights),
                      mix(qBlue(a), qBlue(b), t.weights));
    }
}

// Two mixed-across rows mixed down, byte by byte (every channel alike; the alpha 0xff stays).
void mixRows(const QRgb *upper, const QRgb *lower, quint32 weights, QRgb *out, int width)
{
    const auto *a = reinterpret_cast<const uchar *>(upper);
    const auto *b = reinterpret_cast<const uchar *>(lower);
    auto *o = reinterpret_cast<uchar *>(out);
    const int bytes = 4 * width;
    int i = 0;
#ifdef __SSE2__
    const __m128i w = _mm_set1_epi32(int(weights));
    for (; i + 16 <= bytes; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
        const __m128i high = _mm_unpackhi_epi64(va, va);
        const __m128i highB = _mm_unpackhi_epi64(vb, vb);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + i),
                         packLanes(mixLanes(va, vb, w), mixLanes(_mm_srli_si128(va, 4), _mm_srli_si128(vb, 4), w),
                                   mixLanes(high, highB, w),
                                   mixLanes(_mm_srli_si128(high, 4), _mm_srli_si128(highB, 4), w)));
    }
#endif
    for (; i < bytes; ++i)
        o[i] = static_cast<uchar>(mix(a[i], b[i], weights));
}

} // namespace

QImage ToStageBitmap(const QImage &picture)
{
    return picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
}

QSize FittedSize(const QSize &source, int boxWidth, int boxHeight)
{
    if (source.isEmpty())
        return {};
    const double f = std::min(double(boxWidth) / source.width(), double(boxHeight) / source.height());
    return {std::max(1, RoundHalfEven(source.width() * f)), std::max(1, RoundHalfEven(source.height() * f))};
}

void SmoothResize(const QImage &source, QImage &target)
{
    if (source.isNull() || target.isNull())
        return;
    const QImage src = ToStageBitmap(source);
    if (target.format() != QImage::Format_RGB32)
        target = target.convertToFormat(QImage::Format_RGB32);
    const int width = target.width();
    const int height = target.height();
    const std::vector<Tap> xs = taps(src.width(), width);
    const std::vector<Tap> ys = taps(src.height(), height);
    // Source rows mixed across, two at a time: neighbouring target rows often share a source row, which
    // is then mixed only once.
    std::vector<QRgb> mixed[2] = {std::vector<QRgb>(static_cast<size_t>(width)),
                                  std::vector<QRgb>(static_cast<size_t>(width))};
    int mixedRow[2] = {-1, -1};
    const auto mixedAcross = [&](int row, int keep) -> const QRgb * {
        for (int slot = 0; slot < 2; ++slot) {
            if (mixedRow[slot] == row)
                return mixed[slot].data();
        }
        const int slot = mixedRow[0] == keep ? 1 : 0;
        mixRow(reinterpret_cast<const QRgb *>(src.constScanLine(row)), xs, mixed[slot].data());
        mixedRow[slot] = row;
        return mixed[slot].data();
    };
    for (int y = 0; y < height; ++y) {
        const Tap &ty = ys[static_cast<size_t>(y)];
        const QRgb *upper = mixedAcross(ty.index, ty.next);
        auto *out = reinterpret_cast<QRgb *>(target.scanLine(y));
        if (ty.fraction == 0) // the mix would give the upper row unchanged
            std::copy(upper, upper + width, out);
        else
            mixRows(upper, mixedAcross(ty.next, ty.index), ty.weights, out, width);
    }
}

QImage SmoothResized(const QImage &source, const QSize &size)
{
    if (source.isNull() || size.isEmpty())
        return {};
    QImage target(size, QImage::Format_RGB32);
    SmoothResize(source, target);
    return target;
}

void AntiAlias(QImage &bitmap)
{
    if (bitmap.width() < 3 || bitmap.height() < 3)
        return;
    bitmap = ToStageBitmap(bitmap);
    for (int y = 1; y < bitmap.height() - 1; ++y) {
        // Non-const access first: a shared picture is copied before any pointer into it is taken.
        const auto *above = reinterpret_cast<const QRgb *>(bitmap.scanLine(y - 1));
        auto *row = reinterpret_cast<QRgb *>(bitmap.scanLine(y));
        const auto *below = reinterpret_cast<const QRgb *>(bitmap.scanLine(y + 1));
        for (int x = 1; x < bitmap.width() - 1; ++x) {
            if (qGreen(row[x]) >= 200)
                continue;
            const QRgb n[4] = {above[x], below[x], row[x - 1], row[x + 1]};
            row[x] = qRgb((qRed(n[0]) + qRed(n[1]) + qRed(n[2]) + qRed(n[3])) / 4,
                          (qGreen(n[0]) + qGreen(n[1]) + qGreen(n[2]) + qGreen(n[3])) / 4,
                          (qBlue(n[0]) + qBlue(n[1]) + qBlue(n[2]) + qBlue(n[3])) / 4);
        }
    }
}

void WhitenBitmap(QImage &bitmap, int threshold)
{
    if (bitmap.isNull())
        return;
    bitmap = ToStageBitmap(bitmap);
    for (int y = 0; y < bitmap.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x) {
            if (qRed(row[x]) > threshold && qGreen(row[x]) > threshold && qBlue(row[x]) > threshold)
                row[x] = qRgb(255, 255, 255);
        }
    }
}

void LightenTowardsWhite(QImage &bitmap, int amount)
{
    if (bitmap.isNull() || amount == 0)
        return;
    bitmap = ToStageBitmap(bitmap);
    int table[256];
    for (int c = 0; c < 256; ++c)
        table[c] = std::clamp(c + amount * (255 - c) / 255, 0, 255);
    for (int y = 0; y < bitmap.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x)
            row[x] = qRgb(table[qRed(row[x])], table[qGreen(row[x])], table[qBlue(row[x])]);
    }
}

QImage FitPicture(const QImage &source, int boxWidth, int boxHeight, bool antiAlias, int whitenThreshold)
{
    QImage target = SmoothResized(source, FittedSize(source.size(), boxWidth, boxHeight));
    if (antiAlias)
        AntiAlias(target);
    if (whitenThreshold < 255)
        WhitenBitmap(target, whitenThreshold);
    return target;
}

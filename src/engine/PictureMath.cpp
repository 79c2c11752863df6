#include "PictureMath.h"

#include "EngineMath.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kShift = 15;
constexpr int kOne = 1 << kShift;

// Source index and fraction of every target column (or row).
struct Tap
{
    int index;
    int next;
    int fraction;
};

std::vector<Tap> taps(int sourceLength, int targetLength)
{
    std::vector<Tap> result(static_cast<size_t>(targetLength));
    for (int i = 0; i < targetLength; ++i) {
        const qint64 position = (qint64(i) * (sourceLength - 1) << kShift) / targetLength;
        const int index = static_cast<int>(position >> kShift);
        result[static_cast<size_t>(i)] = {index, std::min(index + 1, sourceLength - 1),
                                          static_cast<int>(position & (kOne - 1))};
    }
    return result;
}

inline int mix(int a, int b, int fraction)
{
    return (a * (kOne - fraction) + b * fraction) >> kShift;
}

inline QRgb mixPixel(QRgb a, QRgb b, int fraction)
{
    return qRgb(mix(qRed(a), qRed(b), fraction), mix(qGreen(a), qGreen(b), fraction),
                mix(qBlue(a), qBlue(b), fraction));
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
    const std::vector<Tap> xs = taps(src.width(), target.width());
    const std::vector<Tap> ys = taps(src.height(), target.height());
    std::vector<QRgb> top(static_cast<size_t>(target.width()));
    for (int y = 0; y < target.height(); ++y) {
        const Tap &ty = ys[static_cast<size_t>(y)];
        const auto *upper = reinterpret_cast<const QRgb *>(src.constScanLine(ty.index));
        const auto *lower = reinterpret_cast<const QRgb *>(src.constScanLine(ty.next));
        auto *out = reinterpret_cast<QRgb *>(target.scanLine(y));
        for (int x = 0; x < target.width(); ++x) {
            const Tap &tx = xs[static_cast<size_t>(x)];
            const QRgb a = mixPixel(upper[tx.index], upper[tx.next], tx.fraction);
            const QRgb b = mixPixel(lower[tx.index], lower[tx.next], tx.fraction);
            out[x] = mixPixel(a, b, ty.fraction);
        }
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

#include "RtfPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>

namespace {

constexpr int kTwipsPerInch = 1440;
// Neither side of a picture on the page beyond this (22 inches): larger sizes are damage.
constexpr int kMaxTwips = 22 * kTwipsPerInch;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QImage decode(const QByteArray &data, const char *format)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > RtfPicture::kMaxPixels)
        return {};
    return reader.read();
}

// The stand-in of a picture we cannot draw: a light frame that keeps the picture's place.
QImage box()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QColor(0xb0, 0xb0, 0xb0));
    painter.drawRect(0, 0, 63, 63);
    return image;
}

} // namespace

void RtfPicture::addHex(char c)
{
    const int value = hexValue(c);
    if (value < 0)
        return;
    if (m_nibble < 0) {
        m_nibble = value;
        return;
    }
    if (data.size() < kMaxBytes)
        data.append(char(m_nibble * 16 + value));
    else
        tooLarge = true;
    m_nibble = -1;
}

void RtfPicture::addBinary(QByteArrayView bytes)
{
    if (data.size() + bytes.size() > kMaxBytes) {
        tooLarge = true;
        return;
    }
    data.append(bytes);
}

QTextImageFormat RtfPicture::place(QTextDocument &document, int dpi, int number, bool &shown) const
{
    QImage image;
    if (!tooLarge && kind == Kind::Png)
        image = decode(data, "png");
    else if (!tooLarge && kind == Kind::Jpeg)
        image = decode(data, "jpeg");
    shown = !image.isNull();

    // The size on the page: the goal size, else the picture's own (bitmaps at 96 pixels per inch,
    // metafiles in hundredths of a millimetre), scaled.
    const bool bitmap = kind == Kind::Png || kind == Kind::Jpeg;
    // In 64 bits: the sizes and scales of a damaged file can be anything an int holds.
    const auto own = [&](int given, int fromImage) -> qint64 {
        if (given > 0)
            return bitmap ? qint64(given) * kTwipsPerInch / 96 : qint64(given) * kTwipsPerInch / 2540;
        return qint64(fromImage) * kTwipsPerInch / 96;
    };
    const auto scaled = [](qint64 size, int scale) {
        return int(std::clamp(double(size) * (scale > 0 ? scale : 100) / 100, 1.0, double(kMaxTwips)));
    };
    const int width = scaled(goalWidth > 0 ? goalWidth : own(picw, image.width()), scaleX);
    const int height = scaled(goalHeight > 0 ? goalHeight : own(pich, image.height()), scaleY);

    QTextImageFormat format;
    QString name;
    if (shown) {
        name = QStringLiteral("rtfpict:%1").arg(number);
        document.addResource(QTextDocument::ImageResource, QUrl(name), image);
    } else {
        name = QStringLiteral("rtfpict:box");
        static const QImage standIn = box();
        document.addResource(QTextDocument::ImageResource, QUrl(name), standIn);
    }
    format.setName(name);
    format.setWidth(qreal(width) * dpi / kTwipsPerInch);
    format.setHeight(qreal(height) * dpi / kTwipsPerInch);
    return format;
}

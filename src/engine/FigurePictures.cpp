#include "FigurePictures.h"

#include "ContentSource.h"
#include "EngineMath.h"
#include "platform/JpegDecoder.h"

#include <QPainter>

QImage StandInFigurePictures::LoadPicture(const QString &entry, int boxWidth, int boxHeight, bool, int) const
{
    const QByteArray bytes = m_media.GetStream(entry);
    if (bytes.isEmpty())
        return {};
    const QImage source = decodeJpeg(bytes);
    if (source.isNull() || boxWidth <= 0 || boxHeight <= 0)
        return {};
    const double f = std::min(double(boxWidth) / source.width(), double(boxHeight) / source.height());
    const QSize size(qMax(1, RoundHalfEven(source.width() * f)), qMax(1, RoundHalfEven(source.height() * f)));
    return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
}

QImage StandInFigurePictures::Lightened(const QImage &picture, int amount) const
{
    QImage copy = picture.convertToFormat(QImage::Format_RGB888);
    QPainter p(&copy);
    p.fillRect(copy.rect(), QColor(255, 255, 255, qBound(0, amount, 255)));
    return copy;
}

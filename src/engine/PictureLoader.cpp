#include "PictureLoader.h"

#include "ContentSource.h"
#include "PictureMath.h"

QImage LoadPicture(const ContentSource &media, const QString &name, int boxWidth, int boxHeight, bool antiAlias,
                   int whitenThreshold)
{
    const QImage source = media.LoadJpeg(name);
    if (source.isNull())
        return {};
    return FitPicture(source, boxWidth, boxHeight, antiAlias, whitenThreshold);
}

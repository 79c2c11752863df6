/*
 * Carries out the figure picture routines with the shared picture loader and lightening routine,
 * bound to one media source.
 */
#include "FigurePictures.h"

#include "PictureLoader.h"
#include "PictureMath.h"

QImage StageFigurePictures::LoadPicture(const QString &entry, int boxWidth, int boxHeight, bool antiAlias,
                                        int whitenThreshold) const
{
    return ::LoadPicture(m_media, entry, boxWidth, boxHeight, antiAlias, whitenThreshold);
}

QImage StageFigurePictures::Lightened(const QImage &picture, int amount) const
{
    // Lightening works on this copy, so the caller's picture is left as it was.
    QImage copy = picture;
    LightenTowardsWhite(copy, amount);
    return copy;
}

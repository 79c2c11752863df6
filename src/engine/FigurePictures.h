#pragma once

#include <QImage>
#include <QString>

class ContentSource;

// The picture routines of the stage that the figures use; a seam so that tests can count loads.
class FigurePictures
{
public:
    virtual ~FigurePictures() = default;
    // LoadPicture: the JPEG entry of the media content fitted into the box (enlarged when smaller),
    // anti-aliased when asked, pixels above the whiten threshold in every channel made white (255 =
    // none); a null picture when the entry is absent.
    virtual QImage LoadPicture(const QString &entry, int boxWidth, int boxHeight, bool antiAlias,
                               int whitenThreshold) const = 0;
    // A copy lightened towards white: each channel c becomes c + amount x (255 - c) / 255.
    virtual QImage Lightened(const QImage &picture, int amount) const = 0;
};

// The answer pictures' own loader: bilinear resize, anti-alias, whitening and lightening.
class StageFigurePictures final : public FigurePictures
{
public:
    explicit StageFigurePictures(const ContentSource &media) : m_media(media) {}
    QImage LoadPicture(const QString &entry, int boxWidth, int boxHeight, bool antiAlias,
                       int whitenThreshold) const override;
    QImage Lightened(const QImage &picture, int amount) const override;

private:
    const ContentSource &m_media;
};

#pragma once

#include <QImage>
#include <QString>

class ContentSource;

// Every picture of the test screen is read through here: the JPEG entry of the media content fitted
// into the box (FitPicture). A null picture when the entry is missing; PictureEntryError (an ImageError
// that names the entry) when it is no JPEG or too large, and the content's own errors for entries that
// cannot be read.
QImage LoadPicture(const ContentSource &media, const QString &name, int boxWidth, int boxHeight, bool antiAlias,
                   int whitenThreshold);

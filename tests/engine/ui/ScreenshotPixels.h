#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

// Pixels of the area (clipped to the image) whose colour lies within the tolerance of the given one,
// summed over the three channels.
inline int pixelsLike(const QImage &image, const QRect &area, const QColor &colour, int tolerance = 60)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int distance =
                qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue());
            count += distance < tolerance ? 1 : 0;
        }
    }
    return count;
}

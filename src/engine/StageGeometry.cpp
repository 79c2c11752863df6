/*
 * Integer layout arithmetic in client pixels: the left edges of a centred row of pictures and the
 * steps and rectangles of a single picture's zoom.
 */
#include "StageGeometry.h"

#include "EngineMath.h"

#include <algorithm>

QList<int> RowLefts(const QList<int> &widths, const QList<int> &gaps, int leftPanelWidth, int clientWidth)
{
    int total = 0;
    // Each gap counts except the last one; a missing gap counts as 0, as does a missing gap when
    // stepping below.
    for (qsizetype i = 0; i < widths.size(); ++i)
        total += widths[i] + (i + 1 < widths.size() ? gaps.value(i) : 0);
    // Integer division truncates towards zero, also for a row wider than the stage.
    int x = leftPanelWidth + (clientWidth - leftPanelWidth - total) / 2;
    QList<int> lefts;
    for (qsizetype i = 0; i < widths.size(); ++i) {
        lefts << x;
        x += widths[i] + gaps.value(i);
    }
    return lefts;
}

ZoomStep NextZoomStep(int counter)
{
    if (counter > 0) {
        const int next = std::max(counter - 7, 0);
        return {next, 130 - next};
    }
    const int next = std::min(counter + 7, 0);
    // A counter of 0 gives {0, 100}, the natural size.
    return {next, 100 - next};
}

QRect ZoomedRect(const QPoint &home, const QSize &natural, int scale)
{
    const QSize size(MulDiv(natural.width(), scale, 100), MulDiv(natural.height(), scale, 100));
    // Natural 100 x 50 at scale 130 gives 130 x 65, moved 15 left and 7 up.
    return {QPoint(home.x() - (size.width() - natural.width()) / 2, home.y() - (size.height() - natural.height()) / 2),
            size};
}

#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where the pictures of the stage go, in client pixels.

// Left edges of a row of pictures centred on the stage right of the left panel: gaps[i] is the space
// right of picture i (the last picture's gap does not count). A row wider than the stage starts left of
// it.
QList<int> RowLefts(const QList<int> &widths, const QList<int> &gaps, int leftPanelWidth, int clientWidth);

// One tick of a picture's zoom: the counter moves 7 towards 0 and gives the size in percent of the
// natural size (growing from 30: 107, 114, 121, 128, 130; shrinking from -30: 123, 116, 109, 102, 100).
struct ZoomStep
{
    int counter;
    int scale;
};
ZoomStep NextZoomStep(int counter);

// The picture at scale percent of its natural size (MulDiv), grown about the centre of its home place.
QRect ZoomedRect(const QPoint &home, const QSize &natural, int scale);

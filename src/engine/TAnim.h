#pragma once

#include <QImage>
#include <QPoint>
#include <QStringList>

// One frame of an animation: the picture, fitted into the figure's box, and the mouth position that its
// description file (.cfg beside the .jpg) gives for a frame RefWidth pixels wide.
struct TAnim
{
    QImage picture;
    int RefWidth = 0;
    int MouthX = 0;
    int MouthY = 0;
};

// Fills RefWidth, MouthX and MouthY from the first three lines of a frame's description; missing lines
// (and a missing file, no lines) count as 0. A line that is no whole number raises AppException.
void ReadFrameConfig(const QStringList &lines, TAnim &frame);

// The frame's mouth position in a figure figureWidth pixels wide. A frame without a reference width
// (no description, or width 0) keeps its position unscaled.
QPoint ScaledMouth(const TAnim &frame, int figureWidth);

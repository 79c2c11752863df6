#pragma once

#include <QImage>
#include <QSize>

// The pixel routines of the test pictures: our own deterministic bilinear resize, four-neighbour
// anti-alias and lightening towards white. Every bitmap of the stage is QImage::Format_RGB32 (no alpha:
// the 24-bit bitmaps the pictures are drawn from).

// The picture in the stage format.
QImage ToStageBitmap(const QImage &picture);

// Size of a picture fitted into a box with its aspect kept: factor f = min(box width / width, box height
// / height) in floating point (smaller pictures grow), each side rounded with halves to even; at least
// 1 x 1. An empty source gives an empty size.
QSize FittedSize(const QSize &source, int boxWidth, int boxHeight);

// Resamples source into target (which keeps its size) bilinearly in 15-bit fixed point: target pixel
// (x, y) is taken at source position (x (W-1) / w, y (H-1) / h).
void SmoothResize(const QImage &source, QImage &target);
// A new bitmap of the given size resampled from source.
QImage SmoothResized(const QImage &source, const QSize &size);

// In place, row by row: every inner pixel whose green is below 200 becomes, per channel, the integer
// mean of its four direct neighbours (those above and left already smoothed).
void AntiAlias(QImage &bitmap);

// In place: every pixel whose three channels are all greater than threshold becomes pure white.
void WhitenBitmap(QImage &bitmap, int threshold);

// In place: every channel c becomes c + amount (255 - c) / 255; amount 0 keeps the picture, 255 gives
// white.
void LightenTowardsWhite(QImage &bitmap, int amount);

// The picture decoded from a JPEG fitted into the box, resampled, optionally anti-aliased and whitened
// (a threshold of 255 or more whitens nothing).
QImage FitPicture(const QImage &source, int boxWidth, int boxHeight, bool antiAlias, int whitenThreshold);

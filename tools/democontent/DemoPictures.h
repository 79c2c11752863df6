#pragma once

#include <QImage>
#include <QStringList>

// Pictures of the demo content, drawn from simple shapes on white (no text, so no fonts): answer
// pictures, some with an alternative picture (entry name + "a") that shows while the child points at
// them, and the extra instruction pictures below the row.
namespace DemoPictures {

// Upright cards: the stage fits a picture into a box of 600 x 300 design pixels, so these stand
// 200 x 300 at a layout scale of 100, and a row of four with its gaps (4 x 200 + 3 x 56) fits a
// 1024-pixel-wide screen.
inline constexpr QSize kSize{200, 300};

// The pictures there are, by entry name without folder and extension.
QStringList names();
// The picture of that name, kSize pixels; a null picture for an unknown name.
QImage draw(const QString &name);
// The pictures that have an alternative picture.
QStringList namesWithAlternative();
// The alternative picture: the same drawing on a warm background; null for a picture without one.
QImage drawAlternative(const QString &name);

} // namespace DemoPictures

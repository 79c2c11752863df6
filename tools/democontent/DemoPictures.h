#pragma once

#include <QImage>
#include <QStringList>

// Pictures of the demo content, drawn from simple shapes on white (no text, so no fonts): answer
// pictures, some with an alternative picture (entry name + "a") that shows while the child points at
// them, and the extra instruction pictures below the row.
namespace DemoPictures {

// The pictures there are, by entry name without folder and extension.
QStringList names();
// The picture of that name, 400 x 300 pixels; a null picture for an unknown name.
QImage draw(const QString &name);
// The pictures that have an alternative picture.
QStringList namesWithAlternative();
// The alternative picture: the same drawing on a warm background; null for a picture without one.
QImage drawAlternative(const QString &name);

} // namespace DemoPictures

#pragma once

#include <QImage>
#include <QStringList>

// Answer pictures of the demo content, drawn from simple shapes on white (no text, so no fonts).
namespace DemoPictures {

// The pictures there are, by entry name without folder and extension.
QStringList names();
// The picture of that name, 400 x 300 pixels; a null picture for an unknown name.
QImage draw(const QString &name);

} // namespace DemoPictures

#pragma once

#include <QByteArray>
#include <QImage>

// Encodes a picture as a baseline (or progressive) JPEG with libjpeg-turbo: greyscale pictures
// (Format_Grayscale8) as greyscale, everything else as colour. Throws ImageError.
QByteArray encodeJpeg(const QImage &image, int quality = 85, bool progressive = false);

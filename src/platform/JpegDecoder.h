#pragma once

#include "platform/AppException.h"

#include <QByteArrayView>
#include <QImage>

// A picture that cannot be decoded.
ZF_DECLARE_EXCEPTION(ImageError)

// Decodes a JPEG (colour or greyscale) with libjpeg-turbo into a 32-bit RGB picture. Throws ImageError
// with a German message (and libjpeg's own text) when the data is no JPEG it can read, or when the
// picture is larger than kMaxJpegPixels: the size is checked before anything is allocated for it. Data
// that ends early or turns corrupt gives the rows read before that point; the rest stays white.
QImage decodeJpeg(QByteArrayView data);

// Far above any content picture (a full-screen picture has about 2 megapixels).
inline constexpr quint64 kMaxJpegPixels = quint64(64) << 20;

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

// The size the JPEG's header declares, read without decoding; throws ImageError as decodeJpeg does for
// a header it cannot read or a picture that is too large.
QSize jpegSize(QByteArrayView data);

// Far above any content picture (the answer pictures have 800 x 800 pixels, a full-screen picture about
// 2 megapixels), and small enough that decoding one needs at most about 160 MB: 4 bytes a pixel for the
// picture and up to 6 more for the coefficients that a progressive JPEG keeps until its last scan.
inline constexpr quint64 kMaxJpegPixels = quint64(16) << 20;

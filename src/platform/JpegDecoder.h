#pragma once

#include "platform/AppException.h"

#include <QByteArrayView>
#include <QImage>

// A picture that cannot be decoded.
ZF_DECLARE_EXCEPTION(ImageError)

// Decodes a JPEG (colour or greyscale) with libjpeg-turbo into a 32-bit RGB picture. Throws ImageError
// with libjpeg's message when the data is no JPEG it can read. Data that ends early gives the picture
// as far as it was read, as libjpeg does.
QImage decodeJpeg(QByteArrayView data);

#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The MD5 digest of RFC 1321: 16 bytes.
QByteArray Md5Digest(QByteArrayView data);

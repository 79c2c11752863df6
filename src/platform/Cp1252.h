#pragma once

#include <QByteArray>
#include <QString>

// Text in databases, INI files and archive entries is code page 1252, as written by the stations of
// existing installations. These convert at the boundary.
namespace Cp1252 {

// Encodes to code page 1252; characters outside it become '?'.
QByteArray encode(QStringView text);
// Decodes code page 1252 bytes (every byte maps to one character).
QString decode(QByteArrayView bytes);
// Decodes bytes read from outside: valid UTF-8 with non-ASCII characters is taken as UTF-8, anything
// else as code page 1252.
QString decodeLenient(QByteArrayView bytes);
// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(QByteArrayView bytes);

} // namespace Cp1252

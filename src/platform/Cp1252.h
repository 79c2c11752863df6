#pragma once

#include <QByteArray>
#include <QString>

// Text in databases, INI files and archive entries is code page 1252, as written by the stations of
// existing installations. These convert at the boundary.
namespace Cp1252 {

// Encodes to code page 1252; characters outside it become '?'.
QByteArray encode(QStringView text);
// The first character of text that code page 1252 cannot hold (both halves of a surrogate pair), or an
// empty string when encode keeps every character. Input checks it to refuse rather than store '?'.
QString firstUnencodable(QStringView text);
// Decodes code page 1252 bytes (every byte maps to one character). Stored text (databases, the INI
// files) is read this way, strictly: "ß–" is valid UTF-8 as well, but it is 1252 all the same.
QString decode(QByteArrayView bytes);
// Decodes bytes whose writer may be another tool: valid UTF-8 with non-ASCII characters is taken as
// UTF-8, anything else as code page 1252. For zip entry names and content text entries, which other
// zip and text tools write in UTF-8, and for the update server's replies.
QString decodeLenient(QByteArrayView bytes);
// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(QByteArrayView bytes);

} // namespace Cp1252

#pragma once

#include <QString>

// A new unique id: the MD5 digest of a new GUID's braced upper-case text, as 32 upper-case
// hexadecimal digits.
QString NewGuidId();

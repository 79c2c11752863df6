#pragma once

#include "platform/AppException.h"

#include <QString>

// Enciphering of short texts and their MD5 digest. Texts are taken as code page 1252 bytes.

// A text or key outside the limits below.
ZF_DECLARE_EXCEPTION(CryptError)

// The longest plain text that EncryptToHex takes and DecryptFromHex gives, in bytes.
inline constexpr qsizetype kMaxCipherBytes = 4096;

// Blowfish-ECB encipherment of the zero-padded text, two upper-case hexadecimal digits per byte;
// "" for an empty text. Throws CryptError for an empty key or a text over kMaxCipherBytes.
QString EncryptToHex(const QString &plain, const QString &key);
// The inverse: pairs of hexadecimal digits (either case; a trailing single digit is ignored, a pair
// that is no hexadecimal number gives a zero byte) deciphered, up to the first zero byte; "" for an
// empty text. Throws CryptError for an empty key or more than kMaxCipherBytes pairs.
QString DecryptFromHex(const QString &hex, const QString &key);
// The MD5 digest of the text as 32 upper-case hexadecimal digits.
QString MD5Hex(const QString &text);

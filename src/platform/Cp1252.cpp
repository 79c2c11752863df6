/*
 * Converts between UTF-16 text and code page 1252 bytes. One 32-entry table for bytes 0x80..0x9F
 * serves both directions, and every other byte maps to the character of the same value. encodeChar
 * maps one code unit with '?' as the fallback, and encode and firstUnencodable share its
 * surrogate-pair handling. decodeLenient chooses Latin-1, UTF-8 or the table, with isValidUtf8 as
 * the strict check.
 */
#include "Cp1252.h"

namespace {

// 0x80..0x9F; the five bytes Windows leaves undefined map to the C1 control of the same value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char encodeChar(char16_t c)
{
    // These ranges are their own byte value, so only the remaining characters need the table
    // search.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

} // namespace

namespace Cp1252 {

QByteArray encode(QStringView text)
{
    QByteArray out;
    // Each UTF-16 unit gives at most one byte, so text.size() is an upper bound. The final resize
    // trims the bytes saved by surrogate pairs.
    out.resize(text.size());
    char *dst = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A surrogate pair is one character outside the code page: one '?' for both halves.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            *dst++ = '?';
            ++i;
            continue;
        }
        *dst++ = encodeChar(c);
    }
    out.resize(dst - out.constData());
    return out;
}

QString firstUnencodable(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            return text.mid(i, 2).toString();
        // A literal '?' in the text is encodable; only a '?' produced by the fallback marks a
        // failure.
        if (encodeChar(c) == '?' && c != u'?')
            return QString(QChar(c));
    }
    return {};
}

QString decode(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *dst++ = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    }
    return out;
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int len;
        unsigned int cp;
        // 0xC0 and 0xC1 would lead only overlong two-byte forms, and 0xF5..0xFF exceed U+10FFFF.
        // These, like bare continuation bytes 0x80..0xBF, fall through to failure.
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values above U+10FFFF are caught after decoding; E0 80
        // 80, for example, decodes to 0, below 0x800.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

QString decodeLenient(QByteArrayView bytes)
{
    bool ascii = true;
    for (const char ch : bytes) {
        if (static_cast<unsigned char>(ch) >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Pure ASCII reads the same under all three decodings, and Latin-1 is the quickest.
    if (ascii)
        return QString::fromLatin1(bytes.data(), bytes.size());
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes.data(), bytes.size());
    return decode(bytes);
}

} // namespace Cp1252

/*
 * Computes an MD5 digest in one call: whole 64-byte blocks go straight through transform(), then a
 * padded tail of one or two blocks carries the message length, and the four state words form the
 * digest, little-endian.
 */
#include "Md5.h"

#include <QtEndian>
#include <array>

namespace {

// RFC 1321: the integer part of 2^32 * |sin(i + 1)|.
constexpr std::array<quint32, 64> kSine = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};

constexpr std::array<int, 16> kShift = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

// n stays between 4 and 23 here, so neither shift reaches 32.
quint32 rotl(quint32 x, int n)
{
    return (x << n) | (x >> (32 - n));
}

void transform(std::array<quint32, 4> &state, const char *block)
{
    quint32 x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = qFromLittleEndian<quint32>(block + 4 * i);
    quint32 a = state[0];
    quint32 b = state[1];
    quint32 c = state[2];
    quint32 d = state[3];
    // Four rounds of sixteen steps, each with its own mixing function and order of message words;
    // kShift picks the amount by round and by step modulo 4.
    for (int i = 0; i < 64; ++i) {
        quint32 fn;
        int k;
        switch (i / 16) {
        case 0:
            fn = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            fn = (b & d) | (c & ~d);
            k = (5 * i + 1) % 16;
            break;
        case 2:
            fn = b ^ c ^ d;
            k = (3 * i + 5) % 16;
            break;
        default:
            fn = c ^ (b | ~d);
            k = (7 * i) % 16;
            break;
        }
        const quint32 rotated = rotl(a + fn + x[k] + kSine[i], kShift[(i / 16) * 4 + i % 4]);
        // Rotates the four words so that each step's new value lands in b.
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

QByteArray Md5Digest(QByteArrayView data)
{
    std::array<quint32, 4> state = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    // For 70 bytes: whole is 64, one block goes through here, and 6 bytes are left for the tail.
    const qsizetype whole = data.size() - data.size() % 64;
    for (qsizetype i = 0; i < whole; i += 64)
        transform(state, data.data() + i);

    // The tail, 0x80, zeros up to 56 modulo 64, then the length in bits (little-endian).
    char tail[128] = {};
    const qsizetype rest = data.size() - whole;
    std::copy(data.begin() + whole, data.end(), tail);
    tail[rest] = static_cast<char>(0x80);
    // The tail needs room for the 0x80 byte and the 8-byte length: with 56 or more bytes left (say
    // 60) it spills into a second block, so 128.
    const qsizetype tailSize = rest < 56 ? 64 : 128;
    qToLittleEndian(static_cast<quint64>(data.size()) * 8, tail + tailSize - 8);
    for (qsizetype i = 0; i < tailSize; i += 64)
        transform(state, tail + i);

    QByteArray digest(16, Qt::Uninitialized);
    for (int i = 0; i < 4; ++i)
        qToLittleEndian(state[i], digest.data() + 4 * i);
    return digest;
}

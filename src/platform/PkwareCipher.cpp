/*
 * Keeps three 32-bit keys, seeded with fixed values and advanced by each password byte. Each data
 * byte is XORed with a byte derived from the third key. The keys then advance on the plaintext
 * byte in both directions, so that decrypt undoes encrypt.
 */
#include "PkwareCipher.h"

#include <zlib.h>

namespace {

quint32 crcByte(quint32 crc, quint8 b)
{
    return quint32(get_crc_table()[(crc ^ b) & 0xFF]) ^ (crc >> 8);
}

} // namespace

PkwareCipher::PkwareCipher(QByteArrayView password)
{
    for (const char c : password)
        update(quint8(c));
}

quint8 PkwareCipher::keyByte() const
{
    const quint32 t = (m_keys[2] | 2) & 0xFFFF;
    // t is below 65536, so t * (t ^ 1) fits in 32 bits, and bits 8..15 of the product form the key
    // byte.
    return quint8((t * (t ^ 1)) >> 8);
}

void PkwareCipher::update(quint8 plain)
{
    m_keys[0] = crcByte(m_keys[0], plain);
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
    m_keys[2] = crcByte(m_keys[2], quint8(m_keys[1] >> 24));
}

void PkwareCipher::encrypt(char *data, qint64 size)
{
    for (qint64 i = 0; i < size; ++i) {
        const auto plain = quint8(data[i]);
        data[i] = char(plain ^ keyByte());
        update(plain);
    }
}

void PkwareCipher::decrypt(char *data, qint64 size)
{
    for (qint64 i = 0; i < size; ++i) {
        const auto plain = quint8(quint8(data[i]) ^ keyByte());
        data[i] = char(plain);
        update(plain);
    }
}

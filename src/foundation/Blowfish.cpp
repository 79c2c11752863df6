/*
 * Implements the Blowfish cipher declared beside it. The constructor copies the fixed initial
 * P-array and S-boxes from BlowfishTables and folds the key into the P-array. It then overwrites P
 * and all four S-boxes with successive encryptions, so encryptBlock gives standard results only
 * after construction. encryptEcb and decryptEcb share ecb, which reads each 8-byte group as two
 * big-endian words and hands them to the chosen block method. The destructor zeroes every subkey.
 */
#include "Blowfish.h"

#include "BlowfishTables.h"

#include <QtEndian>
#include <algorithm>

Blowfish::Blowfish(QByteArrayView key)
{
    Q_ASSERT(!key.isEmpty());
    std::copy(BlowfishTables::initialP.begin(), BlowfishTables::initialP.end(), m_p);
    for (int i = 0; i < 4; ++i)
        std::copy(BlowfishTables::initialS[i].begin(), BlowfishTables::initialS[i].end(), m_s[i]);
    // k walks the key cyclically over all 18 P words, 72 bytes in all; with a 5-byte key the first
    // word takes bytes 0 to 3 and the second bytes 4, 0, 1, 2.
    qsizetype k = 0;
    for (quint32 &p : m_p) {
        quint32 word = 0;
        for (int i = 0; i < 4; ++i) {
            word = (word << 8) | static_cast<quint8>(key[k]);
            k = (k + 1) % key.size();
        }
        p ^= word;
    }
    quint32 left = 0;
    quint32 right = 0;
    // Each encryption starts from the previous output, beginning with a zero block, and every new
    // subkey already affects the next block, so the order P, then S-boxes 0 to 3, matters.
    for (int i = 0; i < 18; i += 2) {
        encryptBlock(left, right);
        m_p[i] = left;
        m_p[i + 1] = right;
    }
    for (auto &box : m_s) {
        for (int i = 0; i < 256; i += 2) {
            encryptBlock(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

Blowfish::~Blowfish()
{
    // volatile keeps the compiler from dropping stores to memory that is about to die.
    volatile quint32 *p = m_p;
    for (int i = 0; i < 18; ++i)
        p[i] = 0;
    for (auto &box : m_s) {
        volatile quint32 *s = box;
        for (int i = 0; i < 256; ++i)
            s[i] = 0;
    }
}

quint32 Blowfish::f(quint32 x) const
{
    // The bytes of x, from most to least significant, index S-boxes 0 to 3; the additions wrap
    // modulo 2^32 through quint32.
    return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xFF]) ^ m_s[2][(x >> 8) & 0xFF]) + m_s[3][x & 0xFF];
}

void Blowfish::encryptBlock(quint32 &left, quint32 &right) const
{
    quint32 l = left ^ m_p[0];
    quint32 r = right;
    for (int i = 0; i < 8; ++i) {
        r ^= f(l) ^ m_p[2 * i + 1];
        l ^= f(r) ^ m_p[2 * i + 2];
    }
    r ^= m_p[17];
    left = r;
    right = l;
}

void Blowfish::decryptBlock(quint32 &left, quint32 &right) const
{
    quint32 l = left ^ m_p[17];
    quint32 r = right;
    // The rounds run in reverse, taking P[17] first and P[0] last, which undoes encryptBlock with
    // the same subkeys.
    for (int i = 8; i > 0; --i) {
        r ^= f(l) ^ m_p[2 * i];
        l ^= f(r) ^ m_p[2 * i - 1];
    }
    r ^= m_p[0];
    left = r;
    right = l;
}

void Blowfish::encryptEcb(char *data, qsizetype size) const
{
    ecb(data, size, &Blowfish::encryptBlock);
}

void Blowfish::decryptEcb(char *data, qsizetype size) const
{
    ecb(data, size, &Blowfish::decryptBlock);
}

void Blowfish::ecb(char *data, qsizetype size, void (Blowfish::*block)(quint32 &, quint32 &) const) const
{
    Q_ASSERT(size % 8 == 0);
    for (qsizetype i = 0; i < size; i += 8) {
        quint32 l = qFromBigEndian<quint32>(data + i);
        quint32 r = qFromBigEndian<quint32>(data + i + 4);
        (this->*block)(l, r);
        qToBigEndian(l, data + i);
        qToBigEndian(r, data + i + 4);
    }
}

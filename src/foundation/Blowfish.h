#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// The Blowfish block cipher (64-bit blocks, 16 rounds) with the standard key schedule. A block's
// first four bytes are the left word and the next four the right word, each big-endian.
class Blowfish
{
public:
    // The key bytes are used cyclically; bytes past the 72nd have no effect. The key must not be empty.
    explicit Blowfish(QByteArrayView key);
    // Wipes the subkeys.
    ~Blowfish();
    Blowfish(const Blowfish &) = delete;
    Blowfish &operator=(const Blowfish &) = delete;

    void encryptBlock(quint32 &left, quint32 &right) const;
    void decryptBlock(quint32 &left, quint32 &right) const;

    // ECB over whole 8-byte blocks, in place; data.size() must be a multiple of 8.
    void encryptEcb(char *data, qsizetype size) const;
    void decryptEcb(char *data, qsizetype size) const;

private:
    quint32 f(quint32 x) const;
    void ecb(char *data, qsizetype size, void (Blowfish::*block)(quint32 &, quint32 &) const) const;

    // Plain arrays: the round function is the hot path, also in unoptimised builds.
    quint32 m_p[18];
    quint32 m_s[4][256];
};

#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// The traditional PKWARE stream cipher of one zip entry, keyed with the password. The same keys run
// through the entry's 12-byte header and its data, in order, so one object serves exactly one entry.
class PkwareCipher
{
public:
    explicit PkwareCipher(QByteArrayView password);

    void encrypt(char *data, qint64 size);
    void decrypt(char *data, qint64 size);

private:
    quint8 keyByte() const;
    void update(quint8 plain);

    quint32 m_keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

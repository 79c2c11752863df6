/*
 * Turns texts into code page 1252 bytes, zero-pads them to whole 8-byte blocks, enciphers them
 * with Blowfish in ECB mode and writes upper-case hex. Decryption reverses these steps and cuts at
 * the first zero byte, so the padding, or any zero byte inside the text, ends the result. MD5Hex
 * uses the same encoding and hex form.
 */
#include "Crypt.h"

#include "Blowfish.h"
#include "Md5.h"
#include "platform/Cp1252.h"

namespace {

QByteArray keyBytes(const QString &key)
{
    if (key.isEmpty())
        throw CryptError(QStringLiteral("Der Schlüssel für die Verschlüsselung ist leer."));
    return Cp1252::encode(key);
}

void checkLength(qsizetype bytes)
{
    if (bytes > kMaxCipherBytes)
        throw CryptError(QStringLiteral("Der Text ist zu lang für die Verschlüsselung (%1 Bytes, höchstens %2).")
                             .arg(bytes)
                             .arg(kMaxCipherBytes));
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

QString toHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

void padToBlock(QByteArray &bytes)
{
    // Adds 0 to 7 zero bytes: 13 bytes get 3 more to reach 16, while 16 bytes get (8 - 0) % 8 = 0.
    bytes.append((8 - bytes.size() % 8) % 8, '\0');
}

} // namespace

QString EncryptToHex(const QString &plain, const QString &key)
{
    if (plain.isEmpty())
        return QString();
    QByteArray bytes = Cp1252::encode(plain);
    // The length is checked before the key, so an over-long text throws the length error even when
    // the key is empty.
    checkLength(bytes.size());
    const Blowfish cipher(keyBytes(key));
    padToBlock(bytes);
    cipher.encryptEcb(bytes.data(), bytes.size());
    return toHex(bytes);
}

QString DecryptFromHex(const QString &hex, const QString &key)
{
    if (hex.isEmpty())
        return QString();
    // Integer division drops a trailing single digit: 7 digits give 3 bytes.
    const qsizetype pairs = hex.size() / 2;
    checkLength(pairs);
    const Blowfish cipher(keyBytes(key));
    QByteArray bytes(pairs, '\0');
    for (qsizetype i = 0; i < pairs; ++i) {
        const int high = hexDigit(hex[2 * i]);
        const int low = hexDigit(hex[2 * i + 1]);
        if (high >= 0 && low >= 0)
            bytes[i] = static_cast<char>(high * 16 + low);
    }
    padToBlock(bytes);
    cipher.decryptEcb(bytes.data(), bytes.size());
    const qsizetype end = bytes.indexOf('\0');
    return Cp1252::decode(QByteArrayView(bytes).first(end < 0 ? bytes.size() : end));
}

QString MD5Hex(const QString &text)
{
    return toHex(Md5Digest(Cp1252::encode(text)));
}

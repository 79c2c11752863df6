/*
 * Tests the Blowfish class against fixed vectors, along with the hex wrappers EncryptToHex,
 * DecryptFromHex and MD5Hex. Encryption zero-pads to 8-byte blocks and writes 16 upper-case digits
 * per block. Decryption accepts lower case, tolerates bad digits and odd lengths, and cuts the
 * text at its first zero byte. Both directions throw CryptError for an empty key or more than 4096
 * bytes, and MD5Hex digests the code page 1252 bytes of the text.
 */
#include "foundation/Crypt.h"

#include "TestSupport.h"
#include "foundation/Blowfish.h"
#include "platform/Cp1252.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Wraps the expected hex and the test texts, all ASCII here.
QString latin(const char *text)
{
    return QString::fromLatin1(text);
}

// Enciphers in place in ECB mode and returns upper-case hex, so the result compares directly with
// the vector strings.
QString encipherBlock(const QByteArray &key, const QByteArray &plain)
{
    QByteArray block = plain;
    Blowfish(key).encryptEcb(block.data(), block.size());
    return QString::fromLatin1(block.toHex().toUpper());
}

// The key used in both directions by every wrapper test.
const QString kKey = QStringLiteral("{8B0C5D3E-1F2A-4B6C-9D7E-0A1B2C3D4E5F}");

} // namespace

// The published Blowfish test vectors (key, plain block, cipher block; block halves big-endian).
TEST(Blowfish, PublishedVectors)
{
    // Each field is the hex of one 8-byte block, the key included.
    struct Vector
    {
        const char *key;
        const char *plain;
        const char *cipher;
    };
    const Vector vectors[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
        {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
        {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
        {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
        {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
        {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
        {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
        {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
        {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
        {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
        {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
        {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
        {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
        {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
        {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
        {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
        {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
        {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
        {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
        {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
        {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
        {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
        {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
        {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
        {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
        {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
    };
    // Checks each vector both ways: encryption must give the cipher block, and decryption must
    // restore the plain block.
    for (const Vector &v : vectors) {
        const QByteArray key = QByteArray::fromHex(v.key);
        EXPECT_EQ(encipherBlock(key, QByteArray::fromHex(v.plain)), latin(v.cipher)) << v.key << ' ' << v.plain;
        QByteArray block = QByteArray::fromHex(v.cipher);
        Blowfish(key).decryptEcb(block.data(), block.size());
        EXPECT_EQ(block, QByteArray::fromHex(v.plain)) << v.key << ' ' << v.cipher;
    }
}

// Keys of 1 to 24 bytes, the prefixes of one key, on one block: the cyclic use of the key bytes.
TEST(Blowfish, PublishedVariableKeyLengthVectors)
{
    const QByteArray key = QByteArray::fromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
    const QByteArray plain = QByteArray::fromHex("FEDCBA9876543210");
    const char *const expected[] = {
        "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05", "B39E44481BDB1E6E",
        "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82", "15750E7A4F4EC577", "122BA70B3AB64AE0",
        "3A833C9AFFC537F6", "9409DA87A90F6BF2", "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F",
        "93142887EE3BE15C", "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
        "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
    };
    // Vector n belongs to the first n key bytes, so expected[n - 1] pairs with key.left(n).
    for (int n = 1; n <= 24; ++n)
        EXPECT_EQ(encipherBlock(key.left(n), plain), latin(expected[n - 1])) << n << " key bytes";
}

// The vectors of the cipher's author, with text keys.
TEST(Blowfish, TextKeyVectors)
{
    // Text keys and plain text are taken as their raw bytes; "BLOWFISH" is exactly one block.
    EXPECT_EQ(encipherBlock("abcdefghijklmnopqrstuvwxyz", "BLOWFISH"), QStringLiteral("324ED0FEF413A203"));
    EXPECT_EQ(encipherBlock("Who is John Galt?", QByteArray::fromHex("FEDCBA9876543210")),
              QStringLiteral("CC91732B8022F684"));
}

TEST(EncryptToHex, OneBlockOfSixteenUpperCaseDigitsPerStartedEightBytes)
{
    const QRegularExpression upperHex(QStringLiteral("^[0-9A-F]*$"));
    // Length 0 gives no digits, 1 to 8 give 16, 9 gives 32 and 25 gives 64: (length + 7) / 8 * 16.
    for (int length = 0; length <= 25; ++length) {
        const QString hex = EncryptToHex(QString(length, QLatin1Char('x')), kKey);
        EXPECT_EQ(hex.size(), (length + 7) / 8 * 16) << length;
        EXPECT_TRUE(upperHex.match(hex).hasMatch()) << hex.toStdString();
    }
    EXPECT_EQ(EncryptToHex(QString(), kKey), QString());
    // ECB with zero padding: a text of whole blocks is the padded shorter text's cipher plus its own.
    EXPECT_EQ(EncryptToHex(QStringLiteral("Kennwort"), kKey) + EncryptToHex(QStringLiteral("!"), kKey),
              EncryptToHex(QStringLiteral("Kennwort!"), kKey));
}

TEST(DecryptFromHex, ReturnsTheTextForEveryTextWithoutZeroBytes)
{
    // Covers a single byte, exactly one block, characters beyond Latin-1 that still fit code page
    // 1252, and the 4096-byte limit with byte 0xFF; 4095 leaves one padding zero in the last
    // block.
    const QString texts[] = {
        QStringLiteral("a"),
        QStringLiteral("exactly8"),
        QStringLiteral("Proxy-Benutzer Jürgen Müller-Lüdenscheidt, Straße 5 € ‰ Œ"),
        QString(4096, QChar(0xFF)),
        QString(4095, QLatin1Char('z')),
    };
    for (const QString &text : texts) {
        const QString hex = EncryptToHex(text, kKey);
        EXPECT_EQ(DecryptFromHex(hex, kKey), text) << text.size();
        // Lower-case digits must decode to the same text.
        EXPECT_EQ(DecryptFromHex(hex.toLower(), kKey), text) << text.size();
    }
    EXPECT_EQ(DecryptFromHex(QString(), kKey), QString());
}

TEST(DecryptFromHex, ToleratesMalformedCipherText)
{
    // "geheim" is 6 bytes, so its cipher is one block of 16 digits.
    const QString hex = EncryptToHex(QStringLiteral("geheim"), kKey);
    // A trailing single digit is ignored.
    EXPECT_EQ(DecryptFromHex(hex + QLatin1Char('7'), kKey), QStringLiteral("geheim"));
    // A short cipher text is padded to a whole block: no crash, some text.
    EXPECT_NO_THROW(DecryptFromHex(hex.left(5), kKey));
    EXPECT_NO_THROW(DecryptFromHex(QStringLiteral("Z"), kKey));
    // A pair that is no hexadecimal number is a zero byte.
    QString broken = hex;
    // Builds the expected result by hand: the first byte of the block becomes zero, the block is
    // decrypted with the same key bytes, and the result is cut at its first zero byte or kept
    // whole if it has none.
    broken.replace(0, 2, QStringLiteral("zz"));
    QByteArray block = QByteArray::fromHex(hex.left(16).toLatin1());
    block[0] = 0;
    Blowfish(Cp1252::encode(kKey)).decryptEcb(block.data(), block.size());
    const qsizetype end = block.indexOf('\0');
    EXPECT_EQ(DecryptFromHex(broken, kKey), Cp1252::decode(end < 0 ? block : block.left(end)));
    // The wrong key gives unreadable text, not an error.
    EXPECT_NE(DecryptFromHex(hex, QStringLiteral("anderer Schlüssel")), QStringLiteral("geheim"));
}

TEST(DecryptFromHex, TextWithZeroByteComesBackCutThere)
{
    // The zero character is encrypted like any other byte, but decryption stops at it, so only
    // "vor" comes back.
    const QString text = QStringLiteral("vor") + QChar(0) + QStringLiteral("nach");
    EXPECT_EQ(DecryptFromHex(EncryptToHex(text, kKey), kKey), QStringLiteral("vor"));
}

TEST(Crypt, RefusesTextsOverTheLimitAndEmptyKeys)
{
    // 4096 is the largest accepted length; one more throws, and so does far more.
    EXPECT_NO_THROW(EncryptToHex(QString(4096, QLatin1Char('a')), kKey));
    EXPECT_THROW(EncryptToHex(QString(4097, QLatin1Char('a')), kKey), CryptError);
    EXPECT_THROW(EncryptToHex(QString(100000, QLatin1Char('a')), kKey), CryptError);
    // 8192 digits are 4096 bytes; a 8193rd digit is ignored; 8194 are too many.
    EXPECT_NO_THROW(DecryptFromHex(QString(8193, QLatin1Char('A')), kKey));
    EXPECT_THROW(DecryptFromHex(QString(8194, QLatin1Char('A')), kKey), CryptError);
    // An empty key throws in both directions, whatever the text.
    EXPECT_THROW(EncryptToHex(QStringLiteral("x"), QString()), CryptError);
    EXPECT_THROW(DecryptFromHex(QStringLiteral("00"), QString()), CryptError);
}

TEST(MD5Hex, Rfc1321Suite)
{
    const std::pair<const char *, const char *> suite[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    // Each pair gives the digest of the ASCII text as 32 upper-case digits.
    for (const auto &[text, digest] : suite)
        EXPECT_EQ(MD5Hex(latin(text)), latin(digest)) << text;
}

TEST(MD5Hex, DigestsTheCodePage1252Bytes)
{
    // "Müller€" in code page 1252 is 4D FC 6C 6C 65 72 80.
    EXPECT_EQ(MD5Hex(QStringLiteral("Müller€")), MD5Hex(Cp1252::decode("M\xFCller\x80")));
    // Hashing the UTF-8 bytes read back as Latin-1 gives a different digest, so the encoding
    // matters.
    EXPECT_NE(MD5Hex(QStringLiteral("Müller€")), MD5Hex(QString::fromLatin1(QStringLiteral("Müller€").toUtf8())));
}

/*
 * Checks the code page 1252 conversions that the rest of the program relies on. encode writes one
 * byte per character and puts '?' where the code page has no place. decode reads each byte back,
 * and the round trip keeps every byte value. decodeLenient accepts UTF-8 where the bytes form it
 * and otherwise reads 1252. isValidUtf8 refuses overlong, surrogate, out-of-range and truncated
 * sequences. firstUnencodable names the character that encode would replace.
 */
#include "platform/Cp1252.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(Cp1252, EncodesGermanTextAsSingleBytes)
{
    // The umlaut becomes a single byte, never a two-byte UTF-8 sequence.
    EXPECT_EQ(Cp1252::encode(QStringLiteral("Müller")), QByteArray("\x4D\xFC\x6C\x6C\x65\x72"));
    // The euro sign also gets one byte of its own, in the range that 1252 uses differently from
    // Latin-1.
    EXPECT_EQ(Cp1252::encode(QStringLiteral("Größe €")), QByteArray("Gr\xF6\xDF"
                                                                    "e \x80"));
    // Outside the code page: one '?' per character, also for a surrogate pair.
    EXPECT_EQ(Cp1252::encode(QStringLiteral("a\u4E2Db\U0001F600c")), QByteArray("a?b?c"));
}

TEST(Cp1252, RoundTripsEveryByte)
{
    // All 256 byte values go through decode and then encode. No byte, not even one the code page
    // leaves unassigned, may decode to a character that encode would turn into '?'.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(Cp1252::encode(Cp1252::decode(all)), all);
    // The range from 0x80 to 0x9F decodes to the printable characters of the code page, not to C1
    // control codes.
    EXPECT_EQ(Cp1252::decode(QByteArray("\x80\x9F")), QStringLiteral("\u20AC\u0178"));
}

TEST(Cp1252, LenientDecodingAcceptsUtf8)
{
    EXPECT_EQ(Cp1252::decodeLenient(QByteArray("M\xC3\xBCller")), QStringLiteral("Müller"));
    // These bytes are not valid UTF-8, so the same text is read as 1252 instead.
    EXPECT_EQ(Cp1252::decodeLenient(QByteArray("M\xFCller")), QStringLiteral("Müller"));
    EXPECT_EQ(Cp1252::decodeLenient(QByteArray("plain")), QStringLiteral("plain"));
}

TEST(Cp1252, Utf8ValidationRejectsMalformedForms)
{
    struct Case
    {
        QByteArray bytes;
        bool valid;
    };
    const Case cases[] = {
        {QByteArray("\xC3\xBC"), true},
        {QByteArray("\xE2\x82\xAC"), true},
        {QByteArray("\xF0\x9F\x98\x80"), true},
        {QByteArray("\xC0\xAF"), false},         // overlong
        {QByteArray("\xE0\x80\xAF"), false},     // overlong
        {QByteArray("\xED\xA0\x80"), false},     // surrogate
        {QByteArray("\xF4\x90\x80\x80"), false}, // above U+10FFFF
        {QByteArray("\xC3"), false},             // truncated
        {QByteArray("\xFC"), false},
    };
    // The hex dump in the failure message shows which case failed.
    for (const Case &c : cases)
        EXPECT_EQ(Cp1252::isValidUtf8(c.bytes), c.valid) << c.bytes.toHex().constData();
}

TEST(Cp1252, FindsTheFirstCharacterItCannotHold)
{
    // The expected character is the first unencodable one in text order. It is an empty QString
    // when every character fits, and a whole surrogate pair when the character lies outside the
    // BMP.
    const struct
    {
        QString text;
        QString character;
    } cases[] = {
        {QStringLiteral("Müller-Łukasz"), QStringLiteral("Ł")},
        {QStringLiteral("Ayşe"), QStringLiteral("ş")},
        {QStringLiteral("Weiß–Schmidt? € Œ"), QString()},
        {QStringLiteral("a\U0001F600ğ"), QStringLiteral("\U0001F600")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Cp1252::firstUnencodable(c.text), c.character) << c.text.toStdString();
}

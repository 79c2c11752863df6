// Checks our own cipher and digest against OpenSSL on random inputs of every length up to the limit.
#include "TestSupport.h"
#include "foundation/Crypt.h"
#include "platform/Cp1252.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <random>

namespace {

// Loaded once for the whole process: unloading the explicitly loaded default provider would leave
// OpenSSL without any.
class OpenSsl
{
public:
    // A function-local static is built on the first call and kept until the process exits, so the
    // providers are never unloaded between tests.
    static const OpenSsl &instance()
    {
        static const OpenSsl openssl;
        return openssl;
    }

private:
    // Any of the three may come back null; ready() reports that instead of failing here.
    OpenSsl()
        : m_legacy(OSSL_PROVIDER_load(nullptr, "legacy")), m_default(OSSL_PROVIDER_load(nullptr, "default")),
          m_blowfish(EVP_CIPHER_fetch(nullptr, "BF-ECB", nullptr))
    {
    }

public:
    bool ready() const { return m_legacy && m_default && m_blowfish; }

    // Blowfish-ECB of the text zero-padded to whole blocks.
    QByteArray blowfishEcb(const QByteArray &key, QByteArray plain) const
    {
        // Zero-pads to a multiple of 8: 13 bytes get 3 zeros to make 16, while 16 bytes get none.
        plain.append((8 - plain.size() % 8) % 8, '\0');
        EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
        // One spare block beyond the input; with padding off, the final step adds nothing.
        QByteArray out(plain.size() + 8, '\0');
        int written = 0;
        int final = 0;
        // The cipher is set up first, then its variable key length, and only then the key. &&
        // stops at the first failing call, and the context is freed either way.
        const bool ok =
            EVP_EncryptInit_ex2(ctx, m_blowfish, nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size())) == 1 &&
            EVP_EncryptInit_ex2(ctx, nullptr, bytes(key), nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
            EVP_EncryptUpdate(ctx, bytes(out), &written, bytes(plain), static_cast<int>(plain.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx, bytes(out) + written, &final) == 1;
        EVP_CIPHER_CTX_free(ctx);
        EXPECT_TRUE(ok);
        // Only the bytes actually written are returned.
        return out.left(written + final);
    }

    // The digest length comes back in size: 16 bytes for MD5.
    QByteArray md5(const QByteArray &data) const
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EXPECT_EQ(EVP_Digest(data.constData(), static_cast<size_t>(data.size()), digest, &size, EVP_md5(), nullptr), 1);
        return QByteArray(reinterpret_cast<const char *>(digest), size);
    }

private:
    // OpenSSL takes unsigned bytes; these helpers only reinterpret the QByteArray's buffer.
    static unsigned char *bytes(QByteArray &a) { return reinterpret_cast<unsigned char *>(a.data()); }
    static const unsigned char *bytes(const QByteArray &a) { return reinterpret_cast<const unsigned char *>(a.data()); }

    OSSL_PROVIDER *m_legacy;
    OSSL_PROVIDER *m_default;
    EVP_CIPHER *m_blowfish;
};

// Bytes are uniform over [lowest, 255].
QByteArray randomBytes(std::mt19937 &random, qsizetype size, int lowest)
{
    std::uniform_int_distribution<int> byte(lowest, 255);
    QByteArray out(size, Qt::Uninitialized);
    for (char &c : out)
        c = static_cast<char>(byte(random));
    return out;
}

QString upperHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

} // namespace

TEST(CryptOracle, BlowfishMatchesOpenSslForEveryLengthUpToTheLimit)
{
    const OpenSsl &openssl = OpenSsl::instance();
    ASSERT_TRUE(openssl.ready()) << "OpenSSL's legacy provider (Blowfish) could not be loaded";
    // A fixed seed keeps every run's inputs identical, so a failing length reproduces.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> keyLength(1, 72);
    for (qsizetype length = 1; length <= kMaxCipherBytes; ++length) {
        // Every byte is one code page 1252 character, so the texts carry arbitrary bytes.
        const QByteArray plain = randomBytes(random, length, 1);
        // Keys of 1 to 72 bytes, zeros allowed.
        const QByteArray key = randomBytes(random, keyLength(random), 0);
        // Our output is upper-case hex, so OpenSSL's bytes are compared through upperHex; ASSERT
        // stops at the first failing length.
        const QString hex = EncryptToHex(Cp1252::decode(plain), Cp1252::decode(key));
        ASSERT_EQ(hex, upperHex(openssl.blowfishEcb(key, plain))) << length << " bytes";
        // The round trip must also restore the text; this holds because plain has no zero bytes
        // (lowest is 1).
        ASSERT_EQ(DecryptFromHex(hex, Cp1252::decode(key)), Cp1252::decode(plain)) << length << " bytes";
    }
}

TEST(CryptOracle, Md5MatchesOpenSslForEveryLengthUpToTheLimit)
{
    // A different seed; lengths start at 0, so the empty input is covered.
    std::mt19937 random(7);
    // Past the 4096 bytes the cipher takes, too: the digest has no limit of its own.
    for (qsizetype length = 0; length <= kMaxCipherBytes + 130; ++length) {
        const QByteArray data = randomBytes(random, length, 0);
        ASSERT_EQ(MD5Hex(Cp1252::decode(data)), upperHex(OpenSsl::instance().md5(data))) << length << " bytes";
    }
}

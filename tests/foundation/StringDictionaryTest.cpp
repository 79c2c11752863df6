/*
 * Tests TStringDictionary, a hash table of object pointers whose keys are upper-cased by the
 * default locale, together with HashString, IsPrime and NextPrime. A key hashes over its code page
 * 1252 bytes into one of 997 buckets at first. Each bucket holds a chain with the newest entry at
 * its head, and First/Next walk the buckets in order. When a new key pushes the count past the
 * growth limit, the table grows to NextPrime(2*(buckets-1)) and rehashes. Clear leaves the objects
 * themselves untouched.
 */
#include "TestSupport.h"
#include "foundation/TStringDictionary.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace StringDictionary;

namespace {

// First must come before the loop. Next fills key and object and returns false once past the last
// entry.
QStringList keysInOrder(TStringDictionary<int> &dict)
{
    QStringList keys;
    QString key;
    int *object = nullptr;
    dict.First();
    while (dict.Next(key, object))
        keys.append(key);
    return keys;
}

QString numbered(int i)
{
    return QStringLiteral("bild%1").arg(i);
}

} // namespace

TEST(StringDictionary, HashIsTheElfHashOfTheBytes)
{
    EXPECT_EQ(HashString(QString()), 0u);
    EXPECT_EQ(HashString(QStringLiteral("A")), 65u);
    // Each byte shifts the running value left by four bits before being added.
    EXPECT_EQ(HashString(QStringLiteral("AB")), 65u * 16 + 66);
    // "AQ" and "BA" hash alike: 65*16+81 = 66*16+65.
    EXPECT_EQ(HashString(QStringLiteral("AQ")), HashString(QStringLiteral("BA")));
    // Long texts fold the high nibble back in and stay below 2^28.
    EXPECT_EQ(HashString(QStringLiteral("ABCDEFGH")), 0x06789EE8u);
    // 300 bytes of 0xFF would exceed 28 bits without the folding of the high nibble.
    EXPECT_LT(HashString(QString(300, QChar(0xFF))), 0x10000000u);
    // Code page 1252 bytes: "Ä" is the byte C4.
    EXPECT_EQ(HashString(QStringLiteral("Ä")), 0xC4u);
}

TEST(StringDictionary, IsPrimeAgreesWithTrialDivisionAndNextPrimeGivesTheGrowthSizes)
{
    // Checked against trial division for every n below 50000; 0 and 1 count as not prime.
    for (int n = 0; n < 50000; ++n) {
        bool prime = n >= 2;
        for (int d = 2; d * d <= n && prime; ++d)
            prime = n % d != 0;
        ASSERT_EQ(IsPrime(n), prime) << n;
    }
    // Worked: 2*(997-1) = 1992, whose next prime is 1993; 2*(1993-1) = 3984, whose next prime is
    // 3989.
    EXPECT_EQ(NextPrime(2 * (997 - 1)), 1993);
    EXPECT_EQ(NextPrime(2 * (1993 - 1)), 3989);
    EXPECT_EQ(NextPrime(1993), 1997); // strictly above
    EXPECT_EQ(NextPrime(2), 3);
}

TEST(StringDictionary, KeysIgnoreCaseAndTheFirstObjectStays)
{
    int first = 1;
    int second = 2;
    TStringDictionary<int> dict;
    dict.Add(QStringLiteral("a1"), &first);
    // This key equals "a1" ignoring case, so the Add is dropped: the count stays 1 and the first
    // object remains.
    dict.Add(QStringLiteral("A1"), &second);
    EXPECT_EQ(dict.Count(), 1);
    for (const char *key : {"a1", "A1"}) {
        int *found = nullptr;
        EXPECT_TRUE(dict.Find(QLatin1String(key), found)) << key;
        EXPECT_EQ(found, &first) << key;
    }
    int *found = &second;
    // A failed Find sets the out pointer to null instead of leaving its old value.
    EXPECT_FALSE(dict.Find(QStringLiteral("a2"), found));
    EXPECT_EQ(found, nullptr);
    int bucket = -1;
    // FindEntry returns the stored entry and sets the bucket index, which is the hash modulo the
    // 997 buckets.
    EXPECT_EQ(dict.FindEntry(QStringLiteral("A1"), bucket)->key, QStringLiteral("A1"));
    EXPECT_EQ(bucket, static_cast<int>(HashString(QStringLiteral("A1")) % 997));
}

TEST(StringDictionary, KeysAreUpperCasedByTheLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    int object = 0;
    TStringDictionary<int> dict;
    dict.Add(QStringLiteral("mäuse"), &object);
    int *found = nullptr;
    EXPECT_TRUE(dict.Find(QStringLiteral("MÄUSE"), found));
    // The stored key is the locale's upper-case form, which iteration returns.
    EXPECT_EQ(keysInOrder(dict), QStringList{QStringLiteral("MÄUSE")});
    QLocale::setDefault(saved);
}

TEST(StringDictionary, IteratesBucketByBucketEachChainNewestFirst)
{
    int objects[4] = {};
    TStringDictionary<int> dict;
    // Buckets: "A" 65, "C" 67, "AQ" and "BA" both 1121.
    dict.Add(QStringLiteral("aq"), &objects[0]);
    dict.Add(QStringLiteral("c"), &objects[1]);
    dict.Add(QStringLiteral("ba"), &objects[2]);
    dict.Add(QStringLiteral("a"), &objects[3]);
    EXPECT_EQ(keysInOrder(dict),
              (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("BA"), QStringLiteral("AQ")}));
    // Each key once, with its object.
    QString key;
    int *object = nullptr;
    dict.First();
    ASSERT_TRUE(dict.Next(key, object));
    // The first entry returned belongs to "a", the key in the lowest bucket.
    EXPECT_EQ(object, &objects[3]);
}

TEST(StringDictionary, GrowsAt799And1595EntriesAndKeepsEveryKey)
{
    std::vector<int> objects(4000);
    TStringDictionary<int> dict;
    EXPECT_EQ(dict.BucketCount(), 997);
    // The 799th distinct key pushes the count past 798 and triggers growth to 1993 buckets.
    EXPECT_EQ(dict.GrowthLimit(), 798);
    for (int i = 0; i < 798; ++i)
        dict.Add(numbered(i), &objects[i]);
    EXPECT_EQ(dict.BucketCount(), 997);
    // Adding a present key leaves the count at 798, so no growth happens.
    dict.Add(numbered(0), &objects[0]); // present already: no growth
    EXPECT_EQ(dict.BucketCount(), 997);
    dict.Add(numbered(798), &objects[798]);
    EXPECT_EQ(dict.BucketCount(), 1993);
    EXPECT_EQ(dict.GrowthLimit(), 1594);
    for (int i = 799; i < 1595; ++i)
        dict.Add(numbered(i), &objects[i]);
    // The 1595th key passes the limit 1594 and grows the table to 3989 buckets, with limit 3191.
    EXPECT_EQ(dict.BucketCount(), 3989);
    EXPECT_EQ(dict.GrowthLimit(), 3191);
    EXPECT_EQ(dict.Count(), 1595);
    for (int i = 0; i < 1595; ++i) {
        int *found = nullptr;
        ASSERT_TRUE(dict.Find(numbered(i).toUpper(), found)) << i;
        EXPECT_EQ(found, &objects[i]);
    }
    EXPECT_EQ(keysInOrder(dict).size(), 1595);
}

TEST(StringDictionary, GrowingReversesTheOrderWithinAChain)
{
    std::vector<int> objects(800);
    TStringDictionary<int> dict;
    dict.Add(QStringLiteral("AQ"), &objects[0]);
    dict.Add(QStringLiteral("BA"), &objects[1]);
    auto relativeOrder = [&dict] {
        const QStringList keys = keysInOrder(dict);
        return keys.indexOf(QStringLiteral("BA")) < keys.indexOf(QStringLiteral("AQ"));
    };
    EXPECT_TRUE(relativeOrder()); // newest first
    for (int i = 2; i < 799; ++i)
        dict.Add(numbered(i), &objects[i]);
    // Keys 2..798 bring the count to 799, which triggers the growth to 1993 buckets.
    ASSERT_EQ(dict.BucketCount(), 1993);
    // The old chain BA, AQ was walked from its head, each entry put at the head of its new bucket.
    EXPECT_FALSE(relativeOrder());
}

TEST(StringDictionary, ClearKeepsTheBucketsAndEndsTheIteration)
{
    std::vector<int> objects(800);
    TStringDictionary<int> dict;
    for (int i = 0; i < 799; ++i)
        dict.Add(numbered(i), &objects[i]);
    QString key;
    int *object = nullptr;
    dict.First();
    ASSERT_TRUE(dict.Next(key, object));
    // Clearing during an iteration ends it: Next returns false right away, and also after a new
    // First.
    dict.Clear();
    EXPECT_EQ(dict.Count(), 0);
    // Clear does not shrink the table; the 1993 buckets from the earlier growth remain.
    EXPECT_EQ(dict.BucketCount(), 1993);
    EXPECT_FALSE(dict.Next(key, object));
    dict.First();
    EXPECT_FALSE(dict.Next(key, object));
    EXPECT_FALSE(dict.Find(numbered(5), object));
    EXPECT_EQ(objects[5], 0); // objects are not the dictionary's
}

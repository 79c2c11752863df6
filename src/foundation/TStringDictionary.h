#pragma once

#include <QString>
#include <algorithm>
#include <vector>

// Helpers of the dictionary's hashing and growth.
namespace StringDictionary {
// The ELF hash of the text's code page 1252 bytes (always below 0x10000000).
quint32 HashString(const QString &text);
// Exact for every n; the dictionary asks only about numbers above 1000.
bool IsPrime(int n);
// The first prime among the odd numbers above n.
int NextPrime(int n);
// Upper case by the user's locale: the form in which keys are stored, hashed and compared.
QString NormalizeKey(const QString &key);
} // namespace StringDictionary

// A chained hash table from a text key, compared without regard to case, to an object it does not
// own. Starts with 997 buckets; when the count passes 80 % of the buckets it grows to
// NextPrime(2 x (buckets - 1)) buckets (997 -> 1993 -> 3989 ...). Iteration runs bucket by bucket,
// each chain newest first, and returns the upper-case keys. Adding during an iteration is not
// supported.
template <typename T> class TStringDictionary
{
public:
    struct THashEntry
    {
        QString key; // normalised
        T *object;
        int next; // index of the next entry of the bucket; -1 at the end
    };

    TStringDictionary() { resize(997); }

    // A key that is present already keeps its object.
    void Add(const QString &key, T *object)
    {
        const QString normal = StringDictionary::NormalizeKey(key);
        int bucket = 0;
        if (findNormal(normal, bucket))
            return;
        m_entries.push_back({normal, object, m_buckets[bucket]});
        m_buckets[bucket] = static_cast<int>(m_entries.size()) - 1;
        if (Count() > m_growthLimit)
            Grow();
    }

    // True and the object when the key is present; false and nullptr otherwise.
    bool Find(const QString &key, T *&object) const
    {
        int bucket = 0;
        const THashEntry *entry = FindEntry(key, bucket);
        object = entry ? entry->object : nullptr;
        return entry != nullptr;
    }

    // The key's entry (nullptr when absent) and, in bucket, the key's bucket index.
    const THashEntry *FindEntry(const QString &key, int &bucket) const
    {
        return findNormal(StringDictionary::NormalizeKey(key), bucket);
    }

    // Removes every entry (the objects stay alive); the bucket count stays.
    void Clear()
    {
        m_entries.clear();
        std::fill(m_buckets.begin(), m_buckets.end(), -1);
        First();
    }

    void First()
    {
        m_iterBucket = -1;
        m_iterNext = -1;
    }

    // The next key and object; false after the last.
    bool Next(QString &key, T *&object)
    {
        while (m_iterNext < 0) {
            if (++m_iterBucket >= BucketCount())
                return false;
            m_iterNext = m_buckets[m_iterBucket];
        }
        const THashEntry &entry = m_entries[m_iterNext];
        key = entry.key;
        object = entry.object;
        m_iterNext = entry.next;
        return true;
    }

    int Count() const { return static_cast<int>(m_entries.size()); }
    int BucketCount() const { return static_cast<int>(m_buckets.size()); }
    int GrowthLimit() const { return m_growthLimit; }

private:
    const THashEntry *findNormal(const QString &normal, int &bucket) const
    {
        bucket = bucketOf(normal, BucketCount());
        for (int i = m_buckets[bucket]; i >= 0; i = m_entries[i].next) {
            if (m_entries[i].key == normal)
                return &m_entries[i];
        }
        return nullptr;
    }

    static int bucketOf(const QString &normal, int buckets)
    {
        return static_cast<int>(StringDictionary::HashString(normal) % static_cast<quint32>(buckets));
    }

    // Walks the old buckets from index 0 upward and each chain from its first entry, putting every
    // entry at the head of its new bucket.
    void Grow()
    {
        const std::vector<int> old = m_buckets;
        resize(StringDictionary::NextPrime(2 * (BucketCount() - 1)));
        for (int head : old) {
            for (int i = head, next = 0; i >= 0; i = next) {
                next = m_entries[i].next;
                const int bucket = bucketOf(m_entries[i].key, BucketCount());
                m_entries[i].next = m_buckets[bucket];
                m_buckets[bucket] = i;
            }
        }
    }

    void resize(int buckets)
    {
        m_buckets.assign(buckets, -1);
        // buckets x 4 / 5, rounded half away from zero.
        m_growthLimit = (8 * buckets + 5) / 10;
        First();
    }

    std::vector<THashEntry> m_entries;
    std::vector<int> m_buckets; // first entry of each chain; -1 for none
    int m_growthLimit = 0;
    int m_iterBucket = -1;
    int m_iterNext = -1;
};

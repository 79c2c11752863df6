/*
 * Supplies the hashing, prime search and key normalisation that TStringDictionary uses to pick
 * buckets and to grow.
 */
#include "TStringDictionary.h"

#include "StrUtils.h"
#include "platform/Cp1252.h"

#include <cmath>

namespace StringDictionary {

quint32 HashString(const QString &text)
{
    quint32 h = 0;
    for (const char c : Cp1252::encode(text)) {
        // Each byte shifts in four bits, and a top nibble that fills up is folded into bits 4–7
        // and then cleared.
        h = (h << 4) + static_cast<quint8>(c);
        const quint32 g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

bool IsPrime(int n)
{
    if (n < 4)
        return n >= 2;
    if (n % 2 == 0 || n % 3 == 0)
        return false;
    const int limit = static_cast<int>(std::sqrt(static_cast<double>(n))) + 1;
    // Only numbers of the form 6k±1 are tried, so 25 fails at d = 5.
    for (int d = 5; d <= limit; d += 6) {
        if (n % d == 0 || n % (d + 2) == 0)
            return false;
    }
    return true;
}

int NextPrime(int n)
{
    int candidate = n % 2 == 0 ? n + 1 : n + 2;
    while (!IsPrime(candidate))
        candidate += 2;
    return candidate;
}

QString NormalizeKey(const QString &key)
{
    return UpperStr(key);
}

} // namespace StringDictionary

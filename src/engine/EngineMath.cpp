/*
 * Integer helpers: rounded scaling, half-to-even rounding and lenient parsing.
 */
#include "EngineMath.h"

#include <cmath>
#include <cstdlib>
#include <limits>

int MulDiv(int a, int b, int c)
{
    // Division by zero gives -1.
    if (c == 0)
        return -1;
    const long long product = static_cast<long long>(a) * b;
    const long long divisor = c;
    const bool negative = (product < 0) != (divisor < 0);
    // Rounds half away from zero: MulDiv(5, 3, 2) gives (15 + 1) / 2 = 8, MulDiv(-5, 3, 2) gives
    // -8.
    const long long magnitude = (std::llabs(product) + std::llabs(divisor) / 2) / std::llabs(divisor);
    const long long result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(result);
}

int RoundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value)); // the default rounding mode is to nearest, ties to even
}

int StrToIntDef(const QString &text, int def)
{
    const QString t = text.trimmed();
    bool ok = false;
    int result = 0;
    if (t.startsWith(QLatin1Char('$'))) {
        const qulonglong v = t.mid(1).toULongLong(&ok, 16);
        // A lone "$" fails; "$FFFFFFFF" wraps to -1.
        ok = ok && t.size() > 1 && v <= 0xFFFFFFFFull;
        result = static_cast<int>(static_cast<quint32>(v));
    } else {
        result = t.toInt(&ok, 10);
    }
    return ok ? result : def;
}

bool TryStrToInt(const QString &text, int &value)
{
    const int a = StrToIntDef(text, 0);
    // A failed parse returns each default, so 0 then 1 means failure; a real "0" gives 0 both
    // times.
    if (a == 0 && StrToIntDef(text, 1) == 1)
        return false;
    value = a;
    return true;
}

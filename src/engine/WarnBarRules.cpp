/*
 * Maps a step label to its scored item number and counts errors per item, to decide when a wrong
 * or missing answer raises the warning bar.
 */
#include "WarnBarRules.h"

#include "EngineMath.h"

#include <algorithm>

int ScoredItemNumber(const QString &ident)
{
    const QString label = ident.toLower();
    if (!label.startsWith(QLatin1Char('i')))
        return 0;
    return StrToIntDef(label.mid(1), 0);
}

bool CountErrorForWarnBar(std::array<int, 11> &counters, int item, bool cascadeRule)
{
    if (item < 1 || item > 10)
        return false;
    ++counters[item];
    if (counters[item] > 1)
        return true;
    // For item 1 the checked range is empty, so only its second error raises the bar.
    return cascadeRule && std::any_of(counters.begin() + 1, counters.begin() + item, [](int n) { return n > 0; });
}

#pragma once

#include <QString>
#include <array>

// When a wrong or missing answer raises the warning bar, which tells the operator that the child is
// struggling.

// The scored item a step label names: "i" followed by the number k (any case); 0 for every other label.
int ScoredItemNumber(const QString &ident);

// Counts an error of scored item k in the part's error counters (index 0 unused) and tells whether the
// bar is to be shown: at the item's second error, or, with the cascade rule, at an error of an item
// k > 1 while one of the items 1..k-1 already has one. Items outside 1..10 have no counter.
bool CountErrorForWarnBar(std::array<int, 11> &counters, int item, bool cascadeRule);

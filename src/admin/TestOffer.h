#pragma once

#include "platform/IniFile.h"

#include <QDate>
#include <QStringList>
#include <optional>

class Tdmod;

// The tests offered for a child and the child's interrupted run.
//
// An offer entry is the test's order value (three characters), its title, the character #255 and the
// test number: sorted without regard to case, the order value sorts first and the title breaks ties.
namespace TestOffer {

inline constexpr char16_t kKeyMark = 0xFF;
// The last test number that is ever offered (test 50 never is).
inline constexpr int kLastOffered = 49;

// The tests 1..49 with a title that are enabled and whose birth-date window holds the birth date
// (testFrom <= birth date < testUntil); without a birth date (invalid) every window holds.
QStringList build(const IniFile &tests, QDate birthDate);
// The number of tests 1..49 with a title that are enabled.
int enabledCount(const IniFile &tests);
int testNumber(const QString &entry);
// The text the choice shows: without the order value and without everything from #255 on.
QString shownText(const QString &entry);

// A run that was started and not completed: slot status "0" and the slot's test.
struct InterruptedRun
{
    int slot = 0;
    int test = 0;
};
// The child's interrupted run whose test is still offered; of several, the one started last (the
// lower slot when they started on the same day). None when there is no such run.
std::optional<InterruptedRun> FindInterruptedRun(Tdmod &dmod, const QString &id, const QStringList &offer);

} // namespace TestOffer

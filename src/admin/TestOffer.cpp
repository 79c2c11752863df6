/*
 * Builds the list of tests offered to a child and finds the child's interrupted run among them.
 * build and enabledCount share the same test filter, offered. Each entry carries a three-character
 * order value, the title, the mark and the test number. testNumber and shownText split an entry
 * back apart, and FindInterruptedRun compares the child's slots against the numbers in a built
 * offer.
 */
#include "TestOffer.h"

#include "engine/TestDefinition.h"
#include "foundation/DateUtils.h"
#include "foundation/RunContext.h"
#include "foundation/StrUtils.h"
#include "foundation/Tdmod.h"

#include <QScopeGuard>
#include <algorithm>

namespace TestOffer {

namespace {

bool offered(const IniFile &tests, int n)
{
    // A test counts only if its number lies in 1..49, its enabled flag is set in the run context,
    // and its section has a non-empty title.
    return n >= 1 && n <= kLastOffered && ctx().testEnabled[static_cast<size_t>(n)] &&
           !tests.readString(TestSection(n), QStringLiteral("title")).isEmpty();
}

} // namespace

QStringList build(const IniFile &tests, QDate birthDate)
{
    const RunContext &c = ctx();
    QStringList offer;
    for (int n = 1; n <= kLastOffered; ++n) {
        if (!offered(tests, n))
            continue;
        // An invalid birth date skips the window test, so every otherwise offered test is listed.
        if (birthDate.isValid()) {
            const TDateTime birth = DateUtils::toDateTime(birthDate);
            // The lower bound is inclusive and the upper bound exclusive.
            if (birth < c.testFrom[static_cast<size_t>(n)] || birth >= c.testUntil[static_cast<size_t>(n)])
                continue;
        }
        const QString section = TestSection(n);
        // A missing order value defaults to "000". For example, order "010", title "Lesen" and
        // test 7 give "010Lesen", the mark and then "7".
        offer << tests.readString(section, QStringLiteral("order"), QStringLiteral("000")) +
                     tests.readString(section, QStringLiteral("title")) + QChar(kKeyMark) + QString::number(n);
    }
    std::sort(offer.begin(), offer.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return offer;
}

int enabledCount(const IniFile &tests)
{
    int count = 0;
    for (int n = 1; n <= kLastOffered; ++n)
        count += offered(tests, n) ? 1 : 0;
    return count;
}

int testNumber(const QString &entry)
{
    // The text after the mark becomes the number, or 0 when it is not numeric.
    return StrAfter(entry, QChar(kKeyMark)).toInt();
}

QString shownText(const QString &entry)
{
    // mid(3) drops the three-character order value.
    return StrBefore(entry, QChar(kKeyMark)).mid(3);
}

std::optional<InterruptedRun> FindInterruptedRun(Tdmod &dmod, const QString &id, const QStringList &offer)
{
    QList<int> offeredTests;
    for (const QString &entry : offer)
        offeredTests << testNumber(entry);
    SqliteStatement &q = dmod.query2;
    q.close();
    q.setSql(QStringLiteral("select status1,status2,status3,status4,status5,test1,test2,test3,test4,test5,date1,date2,"
                            "date3,date4,date5 from student where id=?"));
    q.bindAll({id});
    // The guard closes the shared statement on every return and on any exception.
    const auto close = qScopeGuard([&q] { q.close(); });
    q.open();
    std::optional<InterruptedRun> found;
    QDate foundDate;
    // When the child has no row, eof holds at once and no slot is read, so none is returned.
    for (int slot = 1; slot <= 5 && !q.eof(); ++slot) {
        bool ok = false;
        // Column slot-1 is statusN, 4+slot is testN and 9+slot is dateN. For slot 2 these are
        // status2, test2 and date2.
        const int test = q.text(4 + slot).toInt(&ok);
        if (q.text(slot - 1) != QLatin1String("0") || !ok || !offeredTests.contains(test))
            continue;
        const QDate date = DateUtils::parseDate(q.text(9 + slot));
        // The first match is always taken. A later slot replaces it only with a valid, strictly
        // later date, so same-day ties keep the lower slot and an invalid date never replaces a
        // match.
        if (!found || (date.isValid() && (!foundDate.isValid() || date > foundDate))) {
            found = InterruptedRun{slot, test};
            foundDate = date;
        }
    }
    return found;
}

} // namespace TestOffer

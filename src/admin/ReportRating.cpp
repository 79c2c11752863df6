/*
 * Derives a child's age in whole months and maps a part score onto the three ratings, using the
 * thresholds of tests.ini.
 */
#include "ReportRating.h"

#include "platform/IniFile.h"

int AgeInMonths(QDate birthDate, QDate referenceDate)
{
    // Born on the 20th and referenced on the 19th of the same month six years later gives 72 - 1 =
    // 71 months.
    return (referenceDate.year() - birthDate.year()) * 12 + referenceDate.month() - birthDate.month() -
           (referenceDate.day() < birthDate.day() ? 1 : 0);
}

int RateScore(const IniFile &tests, const QString &test, int entry, int score, QDate testDate, QDate birthDate)
{
    const QString section = QStringLiteral("TEST") + test;
    const QString key = QStringLiteral("score") + QString::number(entry);
    int good = tests.readInteger(section, key + QStringLiteral("good"), -1);
    int ok = tests.readInteger(section, key + QStringLiteral("ok"), -1);
    if (birthDate.isValid() && testDate.isValid()) {
        for (int m = AgeInMonths(birthDate, testDate); m >= 50; --m) {
            const int ageGood = tests.readInteger(section, key + QStringLiteral("good") + QString::number(m), -1);
            if (ageGood >= 0) {
                good = ageGood;
                // ok is read for the same age m as the good threshold that was found, and is -1
                // when that key is absent.
                ok = tests.readInteger(section, key + QStringLiteral("ok") + QString::number(m), -1);
                break;
            }
        }
    }
    // With good=8 and ok=5, a score of 9 rates 0, 6 rates 1 and 3 rates 2.
    if (score >= good)
        return 0;
    return score >= ok ? 1 : 2;
}

QString RatingText(int rating)
{
    switch (rating) {
    case 0:
        return QStringLiteral("gut");
    case 1:
        return QStringLiteral("nicht förderbedürftig");
    case 2:
        return QStringLiteral("förderbedürftig");
    default:
        return QStringLiteral("???");
    }
}

/*
 * Decides which number formats show dates and turns serial day numbers into dates and times in the
 * 1900 or 1904 system.
 */
#include "WorkbookDates.h"

#include <QRegularExpression>
#include <cmath>

bool isDateFormat(int id, const QString &code)
{
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty())
        return false;
    // Strips quoted text, backslash escapes, the character after _ or *, and every bracket except
    // elapsed-time forms such as [h] or [mm]; a colour like [Red] would otherwise count by its d.
    static const QRegularExpression noise(QStringLiteral(R"("[^"]*"|\\.|_.|\*.|\[(?![hms]+\])[^\]]*\])"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString bare = code;
    bare.remove(noise);
    static const QRegularExpression datePart(QStringLiteral("[dmyhs]"), QRegularExpression::CaseInsensitiveOption);
    return bare.contains(datePart);
}

QDateTime fromSerial(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return QDateTime();
    double days = std::floor(serial);
    qint64 ms = std::llround((serial - days) * 86400000.0);
    // Rounding can reach a whole day: 0.9999999999 gives 86400000 ms, which becomes the next day
    // at 00:00.
    if (ms >= 86400000) {
        ms -= 86400000;
        days += 1;
    }
    // The 1900 system counts a 29 February 1900 that never was: serials before it are one day later.
    if (date1904)
        days += 1462;
    else if (days >= 1 && days < 61)
        days += 1;
    // Serial 1.5 in the 1900 system: days 1, shifted to 2, so 1 January 1900 at 12:00; in the 1904
    // system day 0 becomes 1 January 1904.
    return QDateTime(QDate(1899, 12, 30).addDays(qint64(days)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

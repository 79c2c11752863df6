/*
 * Converts between QDate/QDateTime and TDateTime, a double that counts days from kEpoch with the
 * time of day as its fraction, and parses dates in ISO (y-m-d) or German (d.m.y) form. toDateTime
 * and fromDateTime mirror each other, also for days before the epoch. parseDate keeps only the
 * date of parseDateTime, and formatDate writes the German form.
 */
#include "DateUtils.h"

#include <QRegularExpression>

#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
} // namespace

namespace DateUtils {

TDateTime toDateTime(QDate date)
{
    return static_cast<double>(kEpoch.daysTo(date));
}

TDateTime toDateTime(const QDateTime &dt)
{
    const double days = static_cast<double>(kEpoch.daysTo(dt.date()));
    const double fraction = dt.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before the epoch the day count is negative but the fraction still counts forward within the day.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime fromDateTime(TDateTime value)
{
    const double days = std::trunc(value);
    // fabs recovers the forward fraction: -1.25 gives days -1 and fraction 0.25, so 06:00 on that
    // day.
    const double fraction = std::fabs(value - days);
    QDate date = kEpoch.addDays(static_cast<qint64>(days));
    qint64 ms = std::llround(fraction * kMsPerDay);
    // Rounding can reach a whole day, for example at 23:59:59.9996, and that carries into the next
    // date.
    if (ms >= 86400000) {
        ms -= 86400000;
        date = date.addDays(1);
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

QDateTime parseDateTime(const QString &text)
{
    static const QRegularExpression iso(QStringLiteral(
        R"(^\s*(\d{1,4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,3})\d*)?)?)?\s*$)"));
    static const QRegularExpression german(QStringLiteral(
        R"(^\s*(\d{1,2})\.(\d{1,2})\.(\d{2,4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    int y, m, d;
    QRegularExpressionMatch match = iso.match(text);
    if (match.hasMatch()) {
        y = match.captured(1).toInt();
        m = match.captured(2).toInt();
        d = match.captured(3).toInt();
    } else {
        match = german.match(text);
        if (!match.hasMatch())
            return QDateTime();
        d = match.captured(1).toInt();
        m = match.captured(2).toInt();
        y = match.captured(3).toInt();
        // Two-digit years as the short date format reads them: within 50 years of now.
        if (match.captured(3).size() <= 2) {
            const int now = QDate::currentDate().year();
            y += (now / 100) * 100;
            if (y > now + 50)
                y -= 100;
            else if (y < now - 49)
                y += 100;
        }
    }
    const QDate date(y, m, d);
    if (!date.isValid())
        return QDateTime();
    QTime time(0, 0);
    if (!match.captured(4).isEmpty()) {
        time = QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(),
                     match.captured(7).isEmpty() ? 0 : match.captured(7).leftJustified(3, QLatin1Char('0')).toInt());
        if (!time.isValid())
            return QDateTime();
    }
    return QDateTime(date, time);
}

QDate parseDate(const QString &text)
{
    return parseDateTime(text).date();
}

QString formatDate(QDate date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

} // namespace DateUtils

/*
 * Builds SQL texts by hand: quote doubling, and unpadded dates with an optional time of day.
 */
#include "SqlLiterals.h"

QString SqlQuote(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('\''), QLatin1String("''"));
    return result;
}

QString SqlDateText(QDate date)
{
    return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day());
}

QString SqlTimestampText(const QDateTime &dt)
{
    QString text = SqlDateText(dt.date());
    // Any time after midnight, even half a second, adds " 00:00:00"-style text. Milliseconds are
    // never written: 00:00:00.500 becomes "2014-3-5 00:00:00".
    if (dt.time().msecsSinceStartOfDay() > 0)
        text += QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
    return text;
}

QString SqlDate(QDate date)
{
    return QLatin1Char('\'') + SqlDateText(date) + QLatin1Char('\'');
}

QString SqlDate(const QDateTime &dt)
{
    return SqlDate(dt.date());
}

QString SqlTimestamp(const QDateTime &dt)
{
    return QLatin1Char('\'') + SqlTimestampText(dt) + QLatin1Char('\'');
}

/*
 * Checks the SQL literal helpers and the date parsing and day-count conversions of DateUtils.
 */
#include "TestSupport.h"
#include "foundation/DateUtils.h"
#include "foundation/SqlLiterals.h"

#include <gtest/gtest.h>

TEST(SqlLiterals, QuoteDoublesEverySingleQuote)
{
    EXPECT_EQ(SqlQuote(QStringLiteral("O'Brien")), QStringLiteral("O''Brien"));
    // Each quote is doubled, so two quotes in a row become four.
    EXPECT_EQ(SqlQuote(QStringLiteral("a''b")), QStringLiteral("a''''b"));
    EXPECT_EQ(SqlQuote(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(SqlLiterals, DatesHaveNoLeadingZerosAndTimesOnlyWhenNotMidnight)
{
    struct Case
    {
        QDateTime at;
        const char *date;
        const char *timestamp;
    };
    const Case cases[] = {
        {QDateTime(QDate(2014, 3, 5), QTime(0, 0)), "'2014-3-5'", "'2014-3-5'"},
        {QDateTime(QDate(2014, 3, 5), QTime(14, 7, 9)), "'2014-3-5'", "'2014-3-5 14:07:09'"},
        {QDateTime(QDate(2014, 12, 31), QTime(23, 59, 59)), "'2014-12-31'", "'2014-12-31 23:59:59'"},
        {QDateTime(QDate(2015, 1, 1), QTime(0, 0, 0, 1)), "'2015-1-1'", "'2015-1-1 00:00:00'"},
    };
    // The last case is 1 ms past midnight: the timestamp keeps its time, without the milliseconds.
    for (const Case &c : cases) {
        EXPECT_EQ(SqlDate(c.at), QLatin1String(c.date));
        EXPECT_EQ(SqlTimestamp(c.at), QLatin1String(c.timestamp));
    }
}

TEST(DateUtils, ReadsBothStoredFormsAndTheShownForm)
{
    const QDate expected(2014, 3, 5);
    for (const char *text : {"2014-3-5", "2014-03-05", "2014-03-05 10:11:12", "05.03.2014", "5.3.2014"})
        EXPECT_EQ(DateUtils::parseDate(QLatin1String(text)), expected) << text;
    // Out-of-range months and days, empty text, non-dates and a missing day all give an invalid
    // date.
    for (const char *text : {"", "2014-13-01", "2014-02-30", "abc", "2014-3"})
        EXPECT_FALSE(DateUtils::parseDate(QLatin1String(text)).isValid()) << text;
    EXPECT_EQ(DateUtils::parseDateTime(QStringLiteral("2014-3-5 14:07:09.123")),
              QDateTime(expected, QTime(14, 7, 9, 123)));
}

TEST(DateUtils, DayCountMatchesTheStoredConvention)
{
    // Day 0 is 1899-12-30, and the fraction is the time of day, so 18:00 adds 0.75.
    EXPECT_EQ(DateUtils::toDateTime(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(DateUtils::toDateTime(QDate(2000, 1, 1)), 36526.0);
    EXPECT_EQ(DateUtils::toDateTime(QDateTime(QDate(2000, 1, 1), QTime(18, 0))), 36526.75);
    EXPECT_EQ(DateUtils::fromDateTime(36526.75), QDateTime(QDate(2000, 1, 1), QTime(18, 0)));
    // For negative values the whole part picks the day and the fraction still counts forward from
    // midnight: -1.25 is 1899-12-29 06:00, not 18:00 on the 28th.
    EXPECT_EQ(DateUtils::fromDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
}

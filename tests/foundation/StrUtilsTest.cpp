/*
 * Tests the small string helpers. IIF picks by flag. AddBackslash appends '/' unless the path
 * already ends in '/' or '\\'. StrBefore and StrAfter split at the first separator and give the
 * whole text for both when it is absent. UpperStr upper-cases following the default locale.
 */
#include "foundation/StrUtils.h"

#include "TestSupport.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(StrUtils, IifPicksByFlag)
{
    EXPECT_EQ(IIF(true, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a"));
    EXPECT_EQ(IIF(false, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("b"));
}

TEST(StrUtils, AddBackslashEndsInExactlyOneSeparator)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", "/"},
        {"/daten", "/daten/"},
        {"/daten/", "/daten/"},
        {"C:\\Daten\\", "C:\\Daten\\"}, // written on Windows: already terminated
        {"C:\\Daten", "C:\\Daten/"},
        {"/", "/"},
    };
    for (const auto &[path, expected] : cases)
        EXPECT_EQ(AddBackslash(QString::fromLatin1(path)), QString::fromLatin1(expected)) << path;
}

TEST(StrUtils, StrBeforeAndAfterSplitAtTheFirstOccurrence)
{
    struct Case
    {
        const char *text;
        const char *before;
        const char *after;
    };
    const Case cases[] = {
        {"a=b=c", "a", "b=c"}, {"abc", "abc", "abc"}, // absent: the whole text for both
        {"=x", "", "x"},       {"x=", "x", ""},       {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(StrBefore(QString::fromLatin1(c.text), QLatin1Char('=')), QString::fromLatin1(c.before)) << c.text;
        EXPECT_EQ(StrAfter(QString::fromLatin1(c.text), QLatin1Char('=')), QString::fromLatin1(c.after)) << c.text;
    }
}

TEST(StrUtils, UpperStrFollowsTheLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(UpperStr(QStringLiteral("Jürgen Öztürk-ähnlich 12")), QStringLiteral("JÜRGEN ÖZTÜRK-ÄHNLICH 12"));
    // Restoring the saved default locale keeps the German setting from leaking into later tests.
    QLocale::setDefault(saved);
}

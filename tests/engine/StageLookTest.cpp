/*
 * Checks the rounding helpers the stage relies on, the layout scale taken from the client size and
 * the panel width, and how the counter and warning bar settings are read, each with a fallback for
 * text that does not parse.
 */
#include "engine/StageLook.h"

#include "TestSupport.h"
#include "engine/EngineMath.h"

#include <gtest/gtest.h>

TEST(StageLook, RoundingAsTheStageWasComputed)
{
    // MulDiv rounds halves away from zero (3/2 gives 2, -3/2 gives -2, 5/10 gives 1) and gives -1
    // for a zero divisor.
    const QList<std::tuple<int, int, int, int>> mulDiv = {
        {100, 1920, 1400, 137}, {100, 1080, 1050, 103}, {100, 1024, 1400, 73}, {100, 768, 1050, 73},
        {3, 1, 2, 2},           {-3, 1, 2, -2},         {5, 1, 10, 1},         {1, 1, 0, -1},
    };
    for (const auto &[a, b, c, r] : mulDiv)
        EXPECT_EQ(MulDiv(a, b, c), r) << a << "*" << b << "/" << c;
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(2.51), 3);
}

TEST(StageLook, LayoutScale)
{
    // The scale is the smaller of the two ratios: 1920x1080 gives 137 across but 103 down, so 103.
    EXPECT_EQ(LayoutScale(QSize(1920, 1080), 0), 103);
    EXPECT_EQ(LayoutScale(QSize(1024, 768), 0), 73);
    EXPECT_EQ(LayoutScale(QSize(1400, 1050), 0), 100);
    EXPECT_EQ(LayoutScale(QSize(1630, 1050), 230), 100); // the tree panel is not stage
    // 300 * 73 / 100 = 219.
    EXPECT_EQ(ScaleDesign(300, 73), 219);
}

TEST(StageLook, SettingsOfCounterAndWarningBar)
{
    // Six digits read as $00BBGGRR.
    EXPECT_EQ(CounterColour(QStringLiteral("e0e0e0")), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(CounterColour(QStringLiteral("0000ff")), QColor(0xFF, 0, 0));
    EXPECT_EQ(CounterColour(QStringLiteral("ff0000")), QColor(0, 0, 0xFF));
    // Text that does not parse gives light grey for the counter and yellow for the warning bar,
    // while an empty value reads as black.
    EXPECT_EQ(CounterColour(QStringLiteral("xyz")), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(CounterColour(QString()), QColor(0, 0, 0));                            // "$00" alone is the number 0
    EXPECT_EQ(CounterColour(QStringLiteral("123456789")), QColor(0xE0, 0xE0, 0xE0)); // too long for a colour
    EXPECT_EQ(WarnBarColour(QStringLiteral("??")), QColor(0xFF, 0xFF, 0));           // yellow
    EXPECT_EQ(WarnBarColour(QStringLiteral("00ff00")), QColor(0, 0xFF, 0));

    EXPECT_EQ(CounterFontSize(QStringLiteral("72")), 72);
    // Bad numbers fall back to 50 for the font size and 17 for the bar height; surrounding spaces
    // are trimmed.
    EXPECT_EQ(CounterFontSize(QStringLiteral("gross")), 50);
    EXPECT_EQ(WarnBarHeight(QStringLiteral(" 25 ")), 25);
    EXPECT_EQ(WarnBarHeight(QStringLiteral("2.5")), 17);
    // A leading $ reads hex; "$" alone gives the default.
    EXPECT_EQ(StrToIntDef(QStringLiteral("$1F"), 0), 31);
    EXPECT_EQ(StrToIntDef(QStringLiteral("$"), 7), 7);
}

/*
 * Tests the stage arithmetic: where a row of pictures starts so that it is centred, how the zoom
 * counter steps a picture's scale up and down, and how a zoomed rectangle keeps its centre. It
 * also checks which actions the keys of a step attach to the start and the end of each item, read
 * from an INI part through ReadStep and StepActionsOf.
 */
#include "engine/StageGeometry.h"

#include "engine/StepActions.h"
#include "engine/StepDefinition.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

TEST(StageGeometry, TheRowIsCentredOnTheStage)
{
    struct Case
    {
        const char *name;
        QList<int> widths;
        QList<int> gaps;
        int panel;
        int client;
        QList<int> lefts;
    };
    // The first left is (stage width - widths - gaps between pictures) / 2 plus the panel, the
    // last gap not counted: (1400 - 880 - 80) / 2 = 220, then 220 + 300 + 40 = 560.
    const QList<Case> cases = {
        {"three pictures", {300, 300, 280}, {40, 40, 40}, 0, 1400, {220, 560, 900}},
        {"without spacing they touch", {300, 300}, {0, 0}, 0, 1400, {400, 700}},
        {"right of the left panel", {300, 300, 280}, {40, 40, 40}, 230, 1630, {450, 790, 1130}},
        {"one picture", {300}, {56}, 0, 1400, {550}},
        // -513 / 2 truncates towards zero.
        {"wider than the stage", {600, 600, 601}, {56, 56, 56}, 0, 1400, {-256, 400, 1056}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RowLefts(c.widths, c.gaps, c.panel, c.client), c.lefts) << c.name;
}

TEST(StageGeometry, ZoomStepsGrowAndShrinkAboutTheCentre)
{
    QList<int> growing;
    // Each call returns the next scale and counter; the loop ends when the counter reaches 0.
    for (int counter = 30; counter != 0;) {
        const ZoomStep s = NextZoomStep(counter);
        counter = s.counter;
        growing << s.scale;
    }
    // Growing adds 7 per step up to 130; shrinking goes from 130 down by 7 to 100.
    EXPECT_EQ(growing, (QList<int>{107, 114, 121, 128, 130}));
    QList<int> shrinking;
    for (int counter = -30; counter != 0;) {
        const ZoomStep s = NextZoomStep(counter);
        counter = s.counter;
        shrinking << s.scale;
    }
    EXPECT_EQ(shrinking, (QList<int>{123, 116, 109, 102, 100}));

    // The size is scaled and the corner moves by half the growth, truncated: 321 - 300 = 21, so
    // the left edge is 100 - 10 = 90.
    EXPECT_EQ(ZoomedRect(QPoint(100, 50), QSize(300, 200), 107), QRect(90, 43, 321, 214));
    EXPECT_EQ(ZoomedRect(QPoint(100, 50), QSize(300, 200), 130), QRect(55, 20, 390, 260));
    // MulDiv rounds halves away from zero: 160.5 -> 161, 53.5 -> 54.
    EXPECT_EQ(ZoomedRect(QPoint(100, 50), QSize(150, 50), 107), QRect(95, 48, 161, 54));
}

TEST(StepActions, ItemsStartAndEndTheirActionsInTheFixedOrder)
{
    const IniFile part = IniFile::fromBytes("[STEP1]\nzuspic1=ohr\nzus1on=MM_001\nzus2on1=mm_002\nmouseoff=mm_001, "
                                            "mm_002\nmousepos=mm_002\nzus1off=mm_003\nklick0=mm_003\nanimi1=mm_004\n"
                                            "mouseon=mm_004\n");
    const StepActions actions = StepActionsOf(ReadStep(part, 1));
    EXPECT_EQ(actions.zuspic1, QStringLiteral("ohr"));
    using A = ItemAction;
    // Item names match without regard to case, and the action lists are compared in exact order.
    const QList<std::tuple<QString, QList<A>, QList<A>>> cases = {
        {QStringLiteral("mm_001"), {{A::FadeIn, 1, -1}, {A::MouseOff}}, {}},
        {QStringLiteral("Mm_002"), {{A::FadeIn, 2, 1}, {A::MouseOff}, {A::MousePos}}, {}},
        {QStringLiteral("mm_003"), {}, {{A::FadeOut, 1}, {A::DemoClick, 1}}},
        {QStringLiteral("mm_004"), {{A::MouseOn}}, {{A::DemoHover, 2}}},
        {QStringLiteral("mm_00"), {}, {}}, // whole names only
    };
    for (const auto &[item, atStart, atEnd] : cases) {
        EXPECT_EQ(ActionsAtStart(actions, item), atStart) << item.toStdString();
        EXPECT_EQ(ActionsAtEnd(actions, item), atEnd) << item.toStdString();
    }
}

/*
 * Checks SwallowedDuringRun against a table of key and modifier pairs. Combinations that switch
 * windows or open the system menu must be swallowed, while plain Tab or Escape, Alt+F4 and
 * ordinary keys must pass through.
 */
#include "engine/KeyboardLock.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(KeyboardLock, SwallowsOnlyTheCombinationsThatLeaveTheWindow)
{
    const QList<std::tuple<int, Qt::KeyboardModifiers, bool>> cases = {
        {Qt::Key_Tab, Qt::AltModifier, true},      {Qt::Key_Backtab, Qt::AltModifier | Qt::ShiftModifier, true},
        {Qt::Key_Escape, Qt::AltModifier, true},   {Qt::Key_Escape, Qt::ControlModifier, true},
        {Qt::Key_Meta, Qt::NoModifier, true},      {Qt::Key_Super_L, Qt::NoModifier, true},
        {Qt::Key_Super_R, Qt::MetaModifier, true}, {Qt::Key_F4, Qt::AltModifier, false},
        {Qt::Key_Tab, Qt::NoModifier, false},      {Qt::Key_Tab, Qt::ControlModifier, false},
        {Qt::Key_Escape, Qt::NoModifier, false},   {Qt::Key_Z, Qt::ControlModifier, false},
        {Qt::Key_F5, Qt::NoModifier, false},       {Qt::Key_Left, Qt::NoModifier, false},
    };
    // The key code and the modifier bits go into the failure message so that a failing row of the
    // table can be identified.
    for (const auto &[key, modifiers, swallowed] : cases)
        EXPECT_EQ(SwallowedDuringRun(key, modifiers), swallowed) << key << " " << modifiers.toInt();
}

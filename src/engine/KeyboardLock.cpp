/*
 * Decides per key event whether the run's keyboard lock swallows it: the Windows keys always,
 * Escape only with Ctrl or Alt, Tab only with Alt.
 */
#include "KeyboardLock.h"

bool SwallowedDuringRun(int key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return true;
    case Qt::Key_Escape:
        return modifiers.testAnyFlags(Qt::ControlModifier | Qt::AltModifier);
    case Qt::Key_Tab:
    case Qt::Key_Backtab: // Alt+Shift+Tab arrives as Backtab
        return modifiers.testFlag(Qt::AltModifier);
    default:
        return false;
    }
}

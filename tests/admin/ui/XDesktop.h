#pragma once

#include <QList>
#include <QPoint>
#include <QStringList>

class QMessageBox;
class QWidget;

// A person's hand and eyes on a real X display (Xvfb) with a window manager: keys and clicks sent to
// the X server with xdotool, and what is on top read from the window manager's own lists.
namespace XDesktop {

// True on the xcb platform; tests that need the X server skip otherwise.
bool onX();
// xdotool with the arguments; returns when the server has the input.
void xdotool(const QStringList &args);
void clickAt(const QPoint &global);
void clickOn(const QWidget *widget);
// The window ids of a root window property (a list of windows, or one).
QList<quint64> rootWindows(const char *property);
// The topmost managed window (the window manager's stacking order runs bottom to top).
quint64 topWindow();
quint64 activeWindow();
// Waits until the window manager shows the window on top and active (at most a start's time), then
// settleMs more, so that whatever would push it back (a focus timer) has had its turns. The caller then
// reads what is on top.
void waitForFront(quint64 window, int settleMs);
// The message box on screen, if any.
QMessageBox *shownBox();

} // namespace XDesktop

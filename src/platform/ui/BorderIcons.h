#pragma once

class QWidget;

// Asks the window manager for a window that can be moved but shows no border icons (no minimise,
// maximise or close button). Qt's window flags cannot say that: without a button flag Qt leaves the
// functions to the window manager, which then offers them all. On X11 this sets the Motif hints of the
// native window (call it before the window is mapped, for example from showEvent); elsewhere nothing.
void RemoveBorderIcons(QWidget *window);

#pragma once

#include <QCursor>
#include <QPixmap>
#include <QPoint>

// Our own artwork of the test window's pointers: the big hand (the window's cursor and the hand that
// glides over the stage in a click demonstration) and the icon that marks the hidden pointer's place.

// About 37 x 36 pixels, transparent around the hand; the tip of the index finger is BigHandHotSpot().
QPixmap BigHandPicture();
QPoint BigHandHotSpot();
QCursor BigHandCursor();
// 48 x 48 pixels: a pale hand whose finger tip is at (18, 12), where the pointer was.
QPixmap CursorOffPicture();

#pragma once

#include <QIcon>
#include <QPixmap>

// The pictures of the main window, drawn by our own code at start-up.
namespace AdminPictures {

// Outlook-bar pictures, 48 x 48: 0 children, 1 administration, 2 import/export, 3 information.
QPixmap outlook(int index);
// Toolbar pictures, 24 x 24: 0 new, 1 edit, 2 delete, 3 test, 4 report, 5 refresh, 6 replay.
QIcon toolbar(int index);
// Children-list pictures, 16 x 16: 0 green arrow up, 1 green arrow down, 2 grey, 3 red, 4 yellow,
// 5 green and 6 blue ball, 7 person, 8 person at a board.
QPixmap list(int index);
// Loudspeaker of the sample button, 16 x 16.
QIcon speaker();
// Hourglass of the conversion panel, 48 x 48.
QPixmap hourglass();
// The two pictures of the information page: 0 the product sign (96 x 96), 1 children with a book
// (96 x 64).
QPixmap info(int index);

} // namespace AdminPictures

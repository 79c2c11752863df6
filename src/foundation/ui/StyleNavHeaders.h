#pragma once

class QWidget;

// Gives every navigation panel header below control (depth first, in child order) the look of an
// active window caption: gradient from the caption's light to its full colour, bold 13 point Arial in
// the caption text colour. Never raises.
void StyleNavHeaders(QWidget *control);
